#pragma once

#include <juce_core/juce_core.h>

/*
    How the library's texts write numbers and counts. A reading that is not finite reads as 0,
    and a value that rounds to zero is written without a sign: never "-0.0".
*/

/** `value` with `decimals` fixed decimals. */
juce::String formatLibraryNumber (float value, int decimals);

/** "+" before values that do not read negative, then 1 decimal. */
juce::String formatSignedLibraryNumber (float value);

/** "1 state", "2 states": the count and the noun, plural except for one. */
juce::String countText (int count, const juce::String& noun);
