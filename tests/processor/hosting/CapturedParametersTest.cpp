#include "processor/hosting/CapturedParameters.h"
#include "test_utils/FakePluginInstance.h"

#include <gtest/gtest.h>

namespace captured_parameters_test
{
using test_utils::FakeParameterSpec;
using test_utils::FakePluginInstance;

namespace
{
/** Seventy parameters, two of them meta (1 and 10), with a long name, an out-of-range value and long, untidy texts. */
std::vector<FakeParameterSpec> seventyParameters()
{
    std::vector<FakeParameterSpec> specs;

    for (int i = 0; i < 70; ++i)
    {
        FakeParameterSpec spec;
        spec.name = "Param " + juce::String (i);
        spec.value = 0.5f;
        specs.push_back (spec);
    }

    specs[0].name = juce::String::repeatedString ("n", 120);
    specs[1].isMeta = true;
    specs[10].isMeta = true;
    specs[2].value = 1.25f;
    specs[2].display = [] (float value)
    { return juce::String (value * 1000.0f, 2) + " Hz"; };
    specs[3].display = [] (float)
    { return juce::String::repeatedString ("t", 80); };
    specs[4].label = " ms ";
    specs[5].isAutomatable = false; // readings: no settings, left out
    specs[6].category = juce::AudioProcessorParameter::outputMeter;
    return specs;
}
} // namespace

TEST (CapturedParameters, SkipsMetaParametersAndReadingsAndStopsAtSixtyFour)
{
    FakePluginInstance instance ("Fixture Target", "Fixture Works", seventyParameters());
    const auto captured = captureParametersForReport (instance);

    ASSERT_EQ (captured.size(), 64u);

    // In list order without the two meta parameters and the two readings: 0, 2..4, 7..9, 11..67.
    juce::StringArray expectedNames;

    for (int i = 0; i <= 67; ++i)
        if (i != 1 && i != 10 && i != 5 && i != 6)
            expectedNames.add ("Param " + juce::String (i));

    for (size_t i = 1; i < captured.size(); ++i)
        EXPECT_EQ (captured[i].name, expectedNames[(int) i]) << i;

    EXPECT_EQ (captured[0].name.length(), 96);

    // The value as reported; its text at the value limited to 1, with the number tidied.
    EXPECT_EQ (captured[1].normalisedValue, 1.25f);
    EXPECT_EQ (captured[1].displayValue, "1000 Hz");
    EXPECT_EQ (captured[2].displayValue.length(), 64);
    EXPECT_EQ (captured[3].displayValue, "0.5");

    // The unit apart from the text, trimmed; none where the target gives none.
    EXPECT_EQ (captured[3].unit, "ms");
    EXPECT_EQ (captured[1].unit, "");
}
} // namespace captured_parameters_test
