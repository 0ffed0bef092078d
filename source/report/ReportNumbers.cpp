/*
 * Looks a number up in the report's measured_behavior first and its raw_analysis second, taking
 * the first finite number found.
 */
#include "report/ReportNumbers.h"

#include <cmath>

std::optional<double> reportNumber (const juce::var& report, const juce::String& section, const juce::String& key)
{
    for (const auto* part : { "measured_behavior", "raw_analysis" })
    {
        auto value = report[part];

        // With no section, the key is read straight under the part.
        if (section.isNotEmpty())
            value = value[juce::Identifier (section)];

        value = value[juce::Identifier (key)];

        if ((value.isDouble() || value.isInt() || value.isInt64()) && std::isfinite ((double) value))
            return (double) value;
    }

    return std::nullopt;
}
