#pragma once

#include <juce_core/juce_core.h>

/*
    A parameter's value as people read it: the target's own text with the unit the target
    gives beside it. Pure functions; any thread.
*/

/**
    `valueText` followed by `unit` (both trimmed): "50 ms", "-6 dB"; a percent or degree sign
    follows without a space ("80%"). The text alone when the unit is empty or the text
    already ends with it, and empty when the text is.
*/
juce::String valueWithUnit (const juce::String& valueText, const juce::String& unit);

/** A report's captured parameter (one object of "captured_parameters") as valueWithUnit of its "display_value" and "unit". */
juce::String capturedParameterValue (const juce::var& parameter);
