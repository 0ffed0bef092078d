#pragma once

#include <juce_core/juce_core.h>

/*
    The one-line JSON of the report, debug-state and session files.

    Objects keep their keys in the order they were first set; void, undefined and
    non-finite numbers are written as null; ints and int64s as integers; booleans as
    true or false; every other number as a double with at most 15 decimal places, so a
    float reading widened to double shows its single-precision value (0.1f is written
    0.100000001490116). Text is UTF-8 without a byte-order mark: '"', '\\' and the
    control characters below 32 are escaped, everything else is written as it is.
    Separators are ", " and ": ", and the text holds no line end.
*/

/** The JSON text of a double: "null" when it is not finite. */
juce::String formatJsonDouble (double value);

/** Appends one value as JSON. */
void writeJson (juce::OutputStream& out, const juce::var& value);

/** One value as one line of JSON. */
juce::String toJsonText (const juce::var& value);
