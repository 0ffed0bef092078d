/*
 * Checks the text helpers used when hosting a plug-in's parameters: tidying the numbers inside
 * display strings, formatting a number with trimmed decimals, finding the first number in a text
 * with a unit-aware scale, turning typed text into a normalised value by searching the parameter's
 * own display texts, and fingerprinting a plug-in's parameter values. Each test either runs a
 * table of cases through one function or builds a FakePluginInstance from FakeParameterSpec
 * entries, whose display lambdas give each fake parameter its text.
 */
#include "processor/hosting/HostedParameterText.h"
#include "test_utils/FakePluginInstance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hosted_parameter_text_test
{
using test_utils::FakeParameterSpec;
using test_utils::FakePluginInstance;

namespace
{
// One tidy case: the raw display text, and the text expected once every number in it is shortened.
struct TextCase
{
    const char* input;
    const char* expected;
};

// The expected strings show these rules: trailing zeros and a leading plus sign go, values near
// zero such as -0.0004 or 1e-05 print as 0, surrounding blanks are trimmed, and each number in a
// text is handled on its own ("L 12.000 / R -3.250"). Text with no point or exponent, such as
// "Ratio 4:1" or a bare "2e", comes back as given.
constexpr TextCase tidyCases[] = {
    { "1000.00 Hz", "1000 Hz" },
    { "1234.5678 Hz", "1234.57 Hz" },
    { "12.500 dB", "12.5 dB" },
    { "-0.0004", "0" },
    { "3.14159", "3.14" },
    { "0.123456 ms", "0.123 ms" },
    { "Ratio 4:1", "Ratio 4:1" },
    { "1e-05", "0" },
    { "  -6.00 dB  ", "-6 dB" },
    { "+.50", "0.5" },
    { "L 12.000 / R -3.250", "L 12 / R -3.25" },
    { "2e", "2e" },
    { "", "" },
    // A large value keeps its exponent's digits.
    { "15000000000.0 Hz", "1.5e+10 Hz" },
};

// Input value, decimal count and the text formatTrimmedNumber is expected to give.
struct FormatCase
{
    double x;
    int decimals;
    const char* expected;
};

// A decimal count of 0 gives six significant digits and switches to exponent form for large values
// (1234567 gives 1.23457e+06). Other counts round to that many places and then drop trailing zeros
// (2.0 with 2 gives "2"). Infinity and NaN give empty text.
constexpr FormatCase formatCases[] = {
    { 1234.5678, 0, "1234.57" },
    { 1234567.0, 0, "1.23457e+06" },
    { 1.5e10, 0, "1.5e+10" },
    { 12.5, 1, "12.5" },
    { 2.0, 2, "2" },
    { -0.0004, 3, "0" },
    { 0.1, 3, "0.1" },
    { 100.0, 0, "100" },
    { INFINITY, 2, "" },
    { NAN, 0, "" },
};

// Text to scan, the display-number kind that decides how a unit prefix is read, whether a number
// should be found, and the value expected if so.
struct NumberCase
{
    const char* text;
    int kind;
    bool found;
    float value;
};

// With the frequency kind a k prefix multiplies by 1000, even across a space (2.5 k Hz gives
// 2500), while the plain kind keeps 2.5. A comma ends the run, so "1,200 Hz" reads as 1. A sign
// split from its digits is dropped ("- 3" gives 3). A digit run too large for a float counts as
// not found.
constexpr NumberCase numberCases[] = {
    { "2.5 kHz", displayNumberFrequency, true, 2500.0f },
    { "2.5 kHz", displayNumberPlain, true, 2.5f },
    { "2.5 k Hz", displayNumberFrequency, true, 2500.0f },
    { "1,200 Hz", displayNumberFrequency, true, 1.0f },
    { "abc", displayNumberPlain, false, 0.0f },
    { "", displayNumberPlain, false, 0.0f },
    { "Gain: -6.5 dB", displayNumberPlain, true, -6.5f },
    { "Q .7", displayNumberQ, true, 0.7f },
    { "- 3", displayNumberPlain, true, 3.0f },
    { "1e40", displayNumberPlain, true, 1.0f }, // the run stops at "e"
    { "9999999999999999999999999999999999999999", displayNumberPlain, false, 0.0f },
};

// Builds a fake parameter spec from a name, a unit label, a normalised starting value and a
// value-to-text function; parsesOwnText marks a parameter whose own text parser is used.
FakeParameterSpec spec (const char* name, const char* label, float value, std::function<juce::String (float)> display, bool parsesOwnText = false)
{
    FakeParameterSpec s;
    s.name = name;
    s.label = label;
    s.value = value;
    s.display = std::move (display);
    s.parsesOwnText = parsesOwnText;
    return s;
}

// Log frequency scale: 0 shows 20 Hz, 1 shows 20000 Hz and 0.5 shows about 632.5 Hz, printed with
// one decimal.
juce::String frequencyText (float v) { return juce::String (20.0 * std::pow (1000.0, (double) v), 1) + " Hz"; }
// Linear from -24 to +24 dB, so 0.375 shows -6 dB and 0.625 shows 6 dB.
juce::String gainText (float v) { return juce::String (-24.0 + 48.0 * v, 2) + " dB"; }
// Q from 0.1 to 10, so 0.5 shows 5.05.
juce::String qText (float v) { return juce::String (0.1 + 9.9 * v, 2); }
// Whole percent, so 0.5 shows 50%.
juce::String percentText (float v) { return juce::String (100.0 * v, 0) + "%"; }
// The normalised value itself with three decimals, so 0.3 shows 0.300.
juce::String unitText (float v) { return juce::String (v, 3); }
} // namespace

TEST (HostedParameterText, TidyShortensNumbersWithPointOrExponent)
{
    for (const auto& c : tidyCases)
        EXPECT_EQ (tidyDisplayNumbers (c.input), c.expected) << "'" << c.input << "'";
}

TEST (HostedParameterText, FormatTrimmedNumber)
{
    for (const auto& c : formatCases)
        EXPECT_EQ (formatTrimmedNumber (c.x, c.decimals), c.expected) << c.x << " with " << c.decimals;
}

// The value is compared only when a number is expected, because a miss carries no meaningful
// value.
TEST (HostedParameterText, ParseDisplayNumberFindsTheFirstNumber)
{
    for (const auto& c : numberCases)
    {
        const auto result = parseDisplayNumber (c.text, c.kind);
        EXPECT_EQ (result.found, c.found) << "'" << c.text << "' kind " << c.kind;

        if (c.found)
        {
            EXPECT_FLOAT_EQ (result.value, c.value) << "'" << c.text << "' kind " << c.kind;
        }
    }
}

// Each case builds a one-parameter plug-in and types text into it. Cases whose answer comes from a
// search over display texts allow a tolerance.
TEST (HostedParameterText, TypedTextReachesTheValueWhoseDisplayFits)
{
    struct Case
    {
        const char* what;
        FakeParameterSpec parameter;
        const char* text;
        float expected;
        float tolerance;
    };

    // Worked numbers: 100 Hz on the 20 Hz to 20 kHz scale is log base 1000 of 5, about 0.23299; -6
    // dB is (-6 + 24) / 48 = 0.375; 5.05 as a Q is (5.05 - 0.1) / 9.9 = 0.5. A plain value outside
    // 0..1, text without a number and blank text all leave the current 0.2.
    const Case cases[] = {
        { "percent the parameter's parser refuses", spec ("Mix", "%", 0.2f, percentText), "50%", 0.5f, 0.0f },
        { "percent before frequency", spec ("Frequency", "", 0.2f, frequencyText), "50 %", 0.5f, 0.0f },
        // 3000 Hz lies between fine steps; the search lands on the closer display (2924 Hz).
        { "kHz on a log scale", spec ("Frequency", "", 0.2f, frequencyText), "3 kHz", 0.721667f, 1.0e-4f },
        { "Hz in the text marks a frequency", spec ("Band", "", 0.2f, frequencyText), "100 Hz", 0.23299f, 0.0067f },
        { "level by name", spec ("Output Gain", "", 0.2f, gainText), "-6 dB", 0.375f, 0.0f },
        { "level by label", spec ("Amount", "dB", 0.2f, gainText), "6", 0.625f, 0.0f },
        { "Q by name", spec ("Q", "", 0.2f, qText), "2", 0.195f, 1.0e-4f },
        { "resonance is a Q", spec ("Filter Resonance", "", 0.2f, qText), "5.05", 0.5f, 1.0e-4f },
        { "the parameter's own parser wins", spec ("Drive", "", 0.2f, unitText, true), "40", 0.4f, 1.0e-6f },
        { "plain unit value", spec ("Amount", "", 0.2f, unitText), "0.3", 0.3f, 1.0e-6f },
        { "plain value outside 0..1 keeps current", spec ("Amount", "", 0.2f, unitText), "7", 0.2f, 0.0f },
        { "no number keeps current", spec ("Frequency", "", 0.2f, frequencyText), "bright", 0.2f, 0.0f },
        { "empty keeps current", spec ("Gain", "", 0.2f, gainText), "   ", 0.2f, 0.0f },
    };

    for (const auto& c : cases)
    {
        FakePluginInstance plugin ("Fake", "Maker", { c.parameter });
        EXPECT_NEAR (parseHostedParameterText (plugin.parameter (0), c.text), c.expected, c.tolerance) << c.what;
    }
}

// The search runs a coarse pass and then a finer one. The Mode parameter's text never holds a
// number, and its two calls cost 50 texts, so the coarse pass costs 25 texts per call. The
// frequency search therefore used 19 more in its fine pass.
TEST (HostedParameterText, SearchAsksForAtMost44TextsAndKeepsTheFallbackWithoutNumbers)
{
    FakePluginInstance plugin ("Fake",
        "Maker",
        { spec ("Frequency", "", 0.0f, frequencyText), spec ("Mode", "", 0.0f, [] (float)
                                                           { return juce::String ("Smooth"); }) });

    // The fine steps must move past the coarse grid: 0.37 is 1/3 of the way between 8/24 and 9/24.
    const auto target = (float) (20.0 * std::pow (1000.0, 0.37));
    // 0.9 is the fallback, returned when no display number matches.
    const auto value = findValueForDisplayNumber (plugin.parameter (0), displayNumberFrequency, target, 0.9f);
    EXPECT_NEAR (value, 0.37f, 0.24f / 18.0f / 2.0f);
    EXPECT_EQ (plugin.parameter (0).textRequests.load(), 44);

    EXPECT_FLOAT_EQ (findValueForDisplayNumber (plugin.parameter (1), displayNumberPlain, 3.0f, 0.6f), 0.6f);
    // A fallback outside 0..1 is limited, so 4.0 comes back as 1.0.
    EXPECT_FLOAT_EQ (findValueForDisplayNumber (plugin.parameter (1), displayNumberPlain, 3.0f, 4.0f), 1.0f);
    EXPECT_EQ (plugin.parameter (1).textRequests.load(), 50); // coarse pass only, twice

    // Zero and negative frequencies have no place on a log scale.
    EXPECT_FLOAT_EQ (findValueForDisplayNumber (plugin.parameter (0), displayNumberFrequency, 0.0f, 0.3f), 0.3f);
}

TEST (HostedParameterText, FingerprintFollowsControlsAndLeavesMetersOut)
{
    const auto control = [] (const char* name, float value)
    { return spec (name, "", value, unitText); };
    const auto withCategory = [&] (const char* name, float value, juce::AudioProcessorParameter::Category category)
    {
        auto s = control (name, value);
        s.category = category;
        return s;
    };

    // The hash constants pin the exact fingerprint of an empty plug-in and of a one-control
    // plug-in, so any change to the hashing shows here.
    EXPECT_EQ (fingerprintHostedParameters (FakePluginInstance ("Empty", "Maker")), 0x14650FB0739D0383ULL);
    EXPECT_EQ (fingerprintHostedParameters (FakePluginInstance ("One", "Maker", { control ("Drive", 0.5f) })), 0xBE2B36A83786CFE7ULL);

    auto notAutomatable = control ("Hidden", 0.3f);
    notAutomatable.isAutomatable = false;
    auto meta = control ("Macro", 0.3f);
    meta.isMeta = true;

    FakePluginInstance plugin ("Mixed",
        "Maker",
        {
            control ("Threshold", 0.25f),
            control ("Output Level Meter", 0.7f),
            withCategory ("Out", 0.7f, juce::AudioProcessorParameter::outputMeter),
            control ("Spectrum Display", 0.7f),
            notAutomatable,
            meta,
            withCategory ("Gate GR", 1.0f, juce::AudioProcessorParameter::expanderGateGainReductionMeter),
        });

    // Only the threshold and the gate's gain reduction count: {0.25, 1.0}.
    const auto initial = fingerprintHostedParameters (plugin);
    EXPECT_EQ (initial, 0xB3BD723F0C5462F9ULL);

    // Parameters 1 to 5 are a meter by name, a meter by category, a display by name, a
    // non-automatable control and a meta control. Each is moved to 0.1 and must leave the
    // fingerprint unchanged; parameter 6 is not moved.
    for (int index : { 1, 2, 3, 4, 5 })
    {
        plugin.parameter (index).setValue (0.1f);
        EXPECT_EQ (fingerprintHostedParameters (plugin), initial) << "parameter " << index;
    }

    plugin.parameter (0).setValue (0.2500011f); // a change of one millionth still shows
    EXPECT_NE (fingerprintHostedParameters (plugin), initial);
}

// A parameter counts as a reading when the host may not automate it, or when its category is any
// of the meter kinds; outputGain is not a meter.
TEST (HostedParameterText, MetersAndWhatTheHostMayNotAutomateAreReadings)
{
    using C = juce::AudioProcessorParameter::Category;
    const std::tuple<bool, C, bool> cases[] {
        { true, C::genericParameter, false },
        { true, C::outputGain, false },
        { false, C::genericParameter, true }, // what VST3 hosting shows of a read-only parameter
        { true, C::inputMeter, true },
        { true, C::outputMeter, true },
        { true, C::compressorLimiterGainReductionMeter, true },
        { true, C::expanderGateGainReductionMeter, true },
        { true, C::analysisMeter, true },
        { true, C::otherMeter, true },
    };

    for (const auto& [automatable, category, reading] : cases)
    {
        auto s = spec ("P", "", 0.5f, unitText);
        s.isAutomatable = automatable;
        s.category = category;
        const FakePluginInstance plugin ("One", "Maker", { s });
        // Each row builds its own one-parameter plug-in, so automation and category are the only
        // differences between rows.
        EXPECT_EQ (isReadingOnly (*plugin.getParameters()[0]), reading) << automatable << " " << (int) category;
    }
}

// With no control to follow, the readings still feed the fingerprint: it differs from the empty
// plug-in's value, and it moves when the non-automatable meter goes from 0.5 to 0.6.
TEST (HostedParameterText, FingerprintOfMetersOnlyStillMoves)
{
    auto hiddenMeter = spec ("GR Meter", "", 0.5f, unitText);
    hiddenMeter.isAutomatable = false;

    FakePluginInstance plugin ("Meters", "Maker", { spec ("Input Meter", "", 0.2f, unitText), hiddenMeter });
    const auto before = fingerprintHostedParameters (plugin);
    EXPECT_NE (before, 0x14650FB0739D0383ULL);

    plugin.parameter (1).setValue (0.6f);
    EXPECT_NE (fingerprintHostedParameters (plugin), before);
}
} // namespace hosted_parameter_text_test
