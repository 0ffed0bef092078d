#include "processor/hosting/CapturedParameters.h"
#include "processor/hosting/HostedParameterText.h"

std::vector<CapturedParameter> captureParametersForReport (const juce::AudioProcessor& instance)
{
    constexpr int maxParameters = 64;
    constexpr int maxNameLength = 96;
    constexpr int maxTextLength = 64;

    std::vector<CapturedParameter> captured;

    for (const auto* parameter : instance.getParameters())
    {
        // A reading (a meter) is no setting, and its value at the end of a trace would make two runs' reports differ.
        if (parameter == nullptr || parameter->isMetaParameter() || isReadingOnly (*parameter))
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
