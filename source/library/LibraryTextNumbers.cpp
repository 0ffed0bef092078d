/*
 * Wraps the shared number formatting so that each reading first passes through finiteReading and
 * is then written by formatFixed, formatGainChange or a plain stream.
 */
#include "library/LibraryTextNumbers.h"

#include "library/DiagnosisNumbers.h"
#include "numbers/NumberText.h"

#include <sstream>

using diagnosisNumbers::finiteReading;

juce::String formatLibraryNumber (float value, int decimals)
{
    return formatFixed (finiteReading (value), decimals);
}

juce::String formatSignedLibraryNumber (float value)
{
    const auto text = formatLibraryNumber (value, 1);
    // Only a leading minus counts, so values that round to zero get a plus: 0.02 gives "+0.0".
    return text.startsWithChar ('-') ? text : "+" + text;
}

juce::String formatPlainLibraryNumber (float value)
{
    std::ostringstream stream;
    stream << (double) finiteReading (value) + 0.0; // + 0.0 turns -0 into 0
    return stream.str();
}

juce::String formatLibraryGainChange (float value, int decimals)
{
    return formatGainChange (finiteReading (value), decimals);
}

juce::String countText (int count, const juce::String& noun)
{
    return juce::String (count) + " " + noun + (count == 1 ? "" : "s");
}
