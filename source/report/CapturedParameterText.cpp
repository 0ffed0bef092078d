/*
 * Joins a captured parameter's display text and its unit into one readable string.
 */
#include "report/CapturedParameterText.h"

juce::String valueWithUnit (const juce::String& valueText, const juce::String& unit)
{
    const auto text = valueText.trim();
    const auto suffix = unit.trim();

    // Case is ignored in this check, so "12 MS" with unit "ms" comes back unchanged, with no
    // second unit added.
    if (text.isEmpty() || suffix.isEmpty() || text.endsWithIgnoreCase (suffix))
        return text;

    const auto joinsTight = suffix.startsWithChar ('%') || suffix.startsWithChar (0xb0); // degree sign
    return text + (joinsTight ? "" : " ") + suffix;
}

juce::String capturedParameterValue (const juce::var& parameter)
{
    if (! parameter.isObject())
        return {};

    return valueWithUnit (parameter["display_value"].toString(), parameter["unit"].toString());
}
