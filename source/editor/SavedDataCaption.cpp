/*
 * Builds the saved-data caption by walking a report's captured parameters, matching each one by
 * name against the current readings and sorting it into differing or unchanged items. Differing
 * items go first, then the list is cut to maximumCount and joined.
 */
#include "editor/SavedDataCaption.h"

#include "report/CapturedParameterText.h"

namespace
{
// A linear search, so when two readings share a name the first one wins.
const ParameterReading* findReading (const std::vector<ParameterReading>& current, const juce::String& name)
{
    for (const auto& reading : current)
        if (reading.name == name)
            return &reading;

    return nullptr;
}

/** The same setting: equal texts, or the same number with the same words ("4.00" and "4", "-6 dB" and "-6.0 dB"). */
bool sameSetting (const juce::String& saved, const juce::String& current)
{
    const auto a = saved.trim(), b = current.trim();

    if (a == b)
        return true;

    // Keeps only letters and percent signs, so "-6 dB" and "-6.0 dB" both give "dB" and a bare
    // number gives nothing.
    const auto words = [] (const juce::String& text)
    { return text.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ%"); };

    // The digit test keeps texts of words alone, which parse as 0, from matching as numbers: they
    // match only through the equal-text test above.
    return a.containsAnyOf ("0123456789") && b.containsAnyOf ("0123456789") && a.getDoubleValue() == b.getDoubleValue() && words (a) == words (b);
}
} // namespace

juce::String describeSavedDataAgainstCurrent (const juce::var& report, const std::vector<ParameterReading>& current, int maximumCount)
{
    juce::StringArray differing, same;

    if (const auto* parameters = report.isObject() ? report["captured_parameters"].getArray() : nullptr)
    {
        for (const auto& parameter : *parameters)
        {
            const auto name = parameter.isObject() ? parameter["name"].toString() : juce::String();
            const auto value = capturedParameterValue (parameter);

            if (name.isEmpty())
                continue;

            // A parameter the target no longer has (no reading) is listed among the unchanged
            // ones, as is a read-only one.
            const auto* reading = findReading (current, name);

            // A report saved before units were kept holds the bare value: either form is the same setting.
            if (reading != nullptr && ! reading->isReadOnly && value.isNotEmpty() && ! sameSetting (value, valueWithUnit (reading->valueText, reading->unit))
                && ! sameSetting (value, reading->valueText))
                differing.add (name + ": " + value + " (now " + valueWithUnit (reading->valueText, reading->unit) + ")");
            else
                same.add (value.isNotEmpty() ? name + ": " + value : name);
        }
    }

    differing.addArray (same);

    if (differing.isEmpty())
        return "No captured target parameters.";

    // A negative maximumCount counts as 0, which removes every item and returns an empty string.
    // With 3 differing, 2 unchanged and a maximum of 4, the last unchanged item is dropped.
    differing.removeRange (juce::jmax (maximumCount, 0), differing.size());
    return differing.joinIntoString ("  |  ");
}
