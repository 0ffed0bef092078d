#pragma once

#include <juce_core/juce_core.h>

/*
    How the library's texts write numbers and counts, by the rules of numbers/NumberText.h
    (never "-0.0"), except that a reading that is not finite reads as 0.
*/

/** `value` with `decimals` fixed decimals; with 0 or less a whole number. */
juce::String formatLibraryNumber (float value, int decimals);

/** "+" before values that do not read negative, then 1 decimal. */
juce::String formatSignedLibraryNumber (float value);

/** The stream's default form: up to six significant digits, no trailing zeros (and no "-0"). */
juce::String formatPlainLibraryNumber (float value);

/** A gain change in dB with its sign, as the charts write it: "+2.5 dB", "0.0 dB" under 0.05 in magnitude. */
juce::String formatLibraryGainChange (float value, int decimals);

/** "1 state", "2 states": the count and the noun, plural except for one. */
juce::String countText (int count, const juce::String& noun);
