#pragma once

#include "analysis/CaptureHistories.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/ProcessorParameters.h"
#include "test_utils/TestUtils.h"
#include "test_utils/TraceCompletion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

/**
    What the truth tests of real targets share: a target's bundle, the target loaded as plug-in A
    through the real VST3 path and traced as the runner traces it, and a second instance of the
    same bundle, set as plug-in A is set, played here block by block. Message thread only.
*/
namespace target_truth
{
using Settings = std::vector<std::pair<juce::String, juce::String>>;

/** A real target's bundle in BRIVOLAN_REAL_TARGETS; none when that names no folder. */
inline std::optional<juce::File> realTargetBundle (const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("BRIVOLAN_REAL_TARGETS", {});

    if (! juce::File::isAbsolutePath (folder))
        return std::nullopt;

    return juce::File (folder).getChildFile (name + ".vst3");
}

/** The real target named (as realTargetBundle finds it), or the fixture of `build` when the name is empty. */
inline std::optional<juce::File> realTargetOrFixture (const char* realName, test_utils::FixtureBuild build = test_utils::FixtureBuild::stereo)
{
    if (juce::String (realName).isEmpty())
        return test_utils::fixtureBundle (build);

    return realTargetBundle (realName);
}

/** The index of plug-in A's parameter called `name`; -1 when it has none. */
inline int indexOfTargetParameter (const BrivolanAudioProcessor& processor, const juce::String& name)
{
    for (const auto& snapshot : processor.targets().getParameterSnapshots (256))
        if (snapshot.name == name)
            return snapshot.index;

    return -1;
}

/** Loads the bundle as plug-in A and sets its parameters from texts by name. Failures are test failures; false when it did not load. */
inline bool loadAsPluginA (BrivolanAudioProcessor& processor, const juce::File& bundle, const Settings& settings)
{
    juce::String error;

    if (! processor.targets().loadTargetFromFile (bundle, error))
    {
        ADD_FAILURE() << bundle.getFullPathName() << ": " << error;
        return false;
    }

    for (const auto& [name, text] : settings)
        EXPECT_TRUE (processor.targets().setParameterFromText (indexOfTargetParameter (processor, name), text)) << name << " = " << text;

    return true;
}

/** The program a trace played and plug-in A's output, as the capture histories held them when the trace took them. */
struct TraceCapture
{
    std::vector<float> reference, measured;
};

/**
    A full trace of `focus` with Output Mode "Generator", run to its end as the runner runs it:
    the snapshot it published. With `capture`, the capture histories are copied into it when the
    trace takes them.
*/
inline std::unique_ptr<TraceReportSnapshot> traceAsGenerator (BrivolanAudioProcessor& processor, int focus, TraceCapture* capture = nullptr)
{
    if (capture != nullptr)
        processor.captureHistories().setTakeObserverForTesting ([capture] (const CaptureHistories& histories)
            {
                capture->reference.assign (histories.reference.begin(), histories.reference.begin() + histories.count);
                capture->measured.assign (histories.measured.begin(), histories.measured.begin() + histories.count); });

    processor.setChoiceParameterIndex ("trace_focus", focus);
    test_utils::setRawParameter (processor.getParameterTree(), "output_mode", 1.0f); // "Generator"
    processor.fullTrace().start();
    EXPECT_TRUE (test_utils::finishTrace (processor));

    auto snapshot = std::make_unique<TraceReportSnapshot>();
    processor.publishing().copyOut (*snapshot);
    return snapshot;
}

/**
    A second instance of the bundle made as plug-in A is made, its settings' parameters at the
    values plug-in A holds for them (not prepared); null when none is made, `error` saying why
    where the hosting says.
*/
inline std::unique_ptr<juce::AudioPluginInstance> secondInstanceSetAsPluginA (BrivolanAudioProcessor& processor, const juce::File& bundle, const Settings& settings, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat().findAllTypesForFile (found, bundle.getFullPathName());
    auto instance = found.isEmpty() ? nullptr : processor.targets().createInstance (*found.getFirst(), error);

    if (instance == nullptr)
        return nullptr;

    for (const auto& setting : settings)
        for (const auto& snapshot : processor.targets().getParameterSnapshots (96))
            if (snapshot.name == setting.first)
                for (auto* parameter : instance->getParameters())
                    if (parameter->getName (96) == snapshot.name)
                        parameter->setValueNotifyingHost (snapshot.value);

    return instance;
}

/**
    Plays `input` through the prepared instance, fed to each of its inputs and silence after it,
    in blocks of `blockSize` until `samples` are played (rounded up to whole blocks): each of its
    channels' output.
*/
inline std::vector<std::vector<float>> playBlockByBlock (juce::AudioPluginInstance& instance, const std::vector<float>& input, size_t samples, int blockSize)
{
    const auto channels = std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    std::vector<std::vector<float>> output ((size_t) channels);

    for (size_t start = 0; start < samples; start += (size_t) blockSize)
    {
        buffer.clear();

        for (int c = 0; c < instance.getTotalNumInputChannels(); ++c)
            for (int n = 0; n < blockSize && start + (size_t) n < input.size(); ++n)
                buffer.setSample (c, n, input[start + (size_t) n]);

        instance.processBlock (buffer, midi);

        for (int c = 0; c < channels; ++c)
            output[(size_t) c].insert (output[(size_t) c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + blockSize);
    }

    return output;
}
} // namespace target_truth
