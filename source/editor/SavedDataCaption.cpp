#include "editor/SavedDataCaption.h"

namespace
{
const ParameterReading* findReading (const std::vector<ParameterReading>& current, const juce::String& name)
{
    for (const auto& reading : current)
        if (reading.name == name)
            return &reading;

    return nullptr;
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
            const auto value = parameter.isObject() ? parameter["display_value"].toString().trim() : juce::String();

            if (name.isEmpty())
                continue;

            const auto* reading = findReading (current, name);

            if (reading != nullptr && value.isNotEmpty() && reading->valueText.trim() != value)
                differing.add (name + ": " + value + " (now " + reading->valueText.trim() + ")");
            else
                same.add (value.isNotEmpty() ? name + ": " + value : name);
        }
    }

    differing.addArray (same);

    if (differing.isEmpty())
        return "No captured target parameters.";

    differing.removeRange (juce::jmax (maximumCount, 0), differing.size());
    return differing.joinIntoString ("  |  ");
}
