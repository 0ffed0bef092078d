#include "processor/trace/TargetSettingsWatch.h"

#include "processor/hosting/CapturedParameters.h"

TargetSettingsWatch::~TargetSettingsWatch()
{
    watch (nullptr);
}

void TargetSettingsWatch::watch (juce::AudioProcessor* target)
{
    if (target == watched.load())
        return;

    if (auto* previous = watched.exchange (nullptr))
        previous->removeListener (this);

    // Made before listening starts, and left alone while it goes on: the callback reads them on any thread.
    parameterCount = 0;
    isSetting.reset();
    valueTaken.reset();
    moved = false;
    movedIndex = -1;

    if (target == nullptr)
        return;

    const auto& parameters = target->getParameters();
    parameterCount = parameters.size();
    isSetting = std::make_unique<bool[]> ((size_t) parameterCount);
    valueTaken = std::make_unique<std::atomic<float>[]> ((size_t) parameterCount);

    for (int index = 0; index < parameterCount; ++index)
    {
        isSetting[(size_t) index] = parameters[index] != nullptr && isCapturedSetting (*parameters[index]);
        valueTaken[(size_t) index] = parameters[index] != nullptr ? parameters[index]->getValue() : 0.0f;
    }

    watched = target;
    target->addListener (this);
}

void TargetSettingsWatch::take()
{
    // Cleared first: a change told while the values are read is seen against them.
    moved = false;
    movedIndex = -1;

    if (auto* target = watched.load())
    {
        const auto& parameters = target->getParameters();

        for (int index = 0; index < juce::jmin (parameterCount, parameters.size()); ++index)
            if (parameters[index] != nullptr)
                valueTaken[(size_t) index] = parameters[index]->getValue();
    }
}

void TargetSettingsWatch::audioProcessorParameterChanged (juce::AudioProcessor* processor, int parameterIndex, float newValue)
{
    if (processor != watched.load() || parameterIndex < 0 || parameterIndex >= parameterCount || ! isSetting[(size_t) parameterIndex])
        return;

    // A plug-in may tell its values again unchanged (a reset, a restart of its component).
    if (newValue != valueTaken[(size_t) parameterIndex].load())
    {
        movedIndex = parameterIndex;
        moved = true;
    }
}
