#include "library/LibraryTextNumbers.h"

#include <cmath>

juce::String formatLibraryNumber (float value, int decimals)
{
    const auto v = std::isfinite (value) ? (double) value : 0.0;
    const auto text = juce::String (v, juce::jmax (decimals, 0));
    return text.containsAnyOf ("123456789") ? text : juce::String (0.0, juce::jmax (decimals, 0));
}

juce::String formatSignedLibraryNumber (float value)
{
    const auto text = formatLibraryNumber (value, 1);
    return text.startsWithChar ('-') ? text : "+" + text;
}

juce::String countText (int count, const juce::String& noun)
{
    return juce::String (count) + " " + noun + (count == 1 ? "" : "s");
}
