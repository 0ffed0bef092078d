#include "processor/hosting/CapturedParameters.h"
#include "processor/hosting/HostedParameterText.h"

bool isCapturedSetting (const juce::AudioProcessorParameter& parameter)
{
    // A reading (a meter) is no setting, and its value at the end of a trace would make two runs' reports differ.
    return ! parameter.isMetaParameter() && ! isReadingOnly (parameter);
}

std::vector<CapturedParameter> captureParametersForReport (const juce::AudioProcessor& instance)
{
    constexpr int maxParameters = 64;
    constexpr int maxNameLength = 96;
    constexpr int maxTextLength = 64;

    std::vector<CapturedParameter> captured;

    for (const auto* parameter : instance.getParameters())
    {
        if (parameter == nullptr || ! isCapturedSetting (*parameter))
            continue;

        CapturedParameter entry;
        entry.name = parameter->getName (maxNameLength).substring (0, maxNameLength);
        entry.normalisedValue = parameter->getValue();
        // Plug-ins may ignore the length asked for; the report's limit holds all the same.
        const auto text = parameter->getText (limitToUnit (entry.normalisedValue), maxTextLength).substring (0, maxTextLength);
        entry.displayValue = tidyDisplayNumbers (text);
        entry.unit = parameter->getLabel().trim().substring (0, maxTextLength);
        captured.push_back (std::move (entry));

        if ((int) captured.size() >= maxParameters)
            break;
    }

    return captured;
}

juce::String firstMovedSetting (const juce::AudioProcessor& instance, const std::vector<CapturedParameter>& captured)
{
    size_t listed = 0;

    for (const auto* parameter : instance.getParameters())
    {
        if (parameter == nullptr || ! isCapturedSetting (*parameter))
            continue;

        if (listed == captured.size())
            return {}; // beyond what a report lists

        if (parameter->getValue() != captured[listed].normalisedValue)
            return captured[listed].name;

        ++listed;
    }

    return {};
}
