/*
 * Tests two report text helpers. valueWithUnit trims the value and unit, joins them with a space
 * except before "%" and the second case's unit, and leaves the value alone when it already ends in
 * the unit (matched case-insensitively) or when either side is blank. capturedParameterValue reads
 * display_value, plus any unit, from one captured parameter object.
 */
#include "report/CapturedParameterText.h"

#include <gtest/gtest.h>

namespace captured_parameter_text_test
{
TEST (CapturedParameterText, ValueTakesItsUnitOnce)
{
    // Each tuple is value text, unit label and the expected result; " -6 " with " dB " shows that
    // both sides are trimmed before they are joined.
    const std::tuple<const char*, const char*, const char*> cases[] {
        { "50", "ms", "50 ms" },
        { " -6 ", " dB ", "-6 dB" },
        { "80", "%", "80%" },
        { "45", "\xc2\xb0", "45\xc2\xb0" },
        { "1000 Hz", "Hz", "1000 Hz" }, // the target's text already says it
        { "1 khz", "kHz", "1 khz" },
        { "Concert Venue", "", "Concert Venue" },
        { "0", " ", "0" }, // a blank label is no unit
        { "", "ms", "" }, // no value, no unit
    };

    // The strings go through fromUTF8 because one unit is a multi-byte UTF-8 sequence.
    for (const auto& [text, unit, expected] : cases)
        EXPECT_EQ (valueWithUnit (juce::String::fromUTF8 (text), juce::String::fromUTF8 (unit)), juce::String::fromUTF8 (expected)) << text << " / " << unit;
}

TEST (CapturedParameterText, ReportsWithoutUnitsReadAsBefore)
{
    // The third parameter's display_value is a JSON number, so the helper must turn it into text
    // itself.
    const auto parameters = juce::JSON::parse (R"([ { "name": "Attack", "display_value": "10", "unit": "ms" },
                                                    { "name": "Mode", "display_value": "Fast" },
                                                    { "name": "Q", "display_value": 2 } ])");

    EXPECT_EQ (capturedParameterValue (parameters[0]), "10 ms");
    EXPECT_EQ (capturedParameterValue (parameters[1]), "Fast");
    EXPECT_EQ (capturedParameterValue (parameters[2]), "2");
    // A bare string in place of a parameter object yields empty text.
    EXPECT_EQ (capturedParameterValue (juce::var ("10")), "");
}
} // namespace captured_parameter_text_test
