#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/*
    The body of the parameter panel's saved-data box: what a saved trace's target was set to,
    told against what the target is set to now. Message thread only.
*/

/** One parameter of the current target as the panel reads it. */
struct ParameterReading
{
    juce::String name, valueText;
    juce::String unit; // trimmed; empty without one
    bool isReadOnly = false; // a value the target reports, not a setting
};

/**
    The report's captured parameters as "name: value unit" items joined with "  |  ", at most
    `maximumCount`: those whose saved setting differs from the current target's setting of the
    same name come first, as "name: saved (now current)"; the others follow in report order.
    Values the target reports (meters) are no settings and never count as differing.
    "No captured target parameters." when the report holds none.
*/
juce::String describeSavedDataAgainstCurrent (const juce::var& report, const std::vector<ParameterReading>& current, int maximumCount);
