// The same target at the same settings gives the same report, byte for byte, run after run:
// once with no host calling back, as the runner renders, and once with the host's audio thread
// calling back in real time throughout, as in a window whose host plays.
#include "FixtureTraceRoad.h"

#include "report/JsonWriter.h"

#include <gtest/gtest.h>

namespace reproducible_reports_of_fixture_test
{
TEST (ReproducibleReportsOfFixture, TwoRunsOfEveryTraceTypeWriteTheSameReport)
{
    using Settings = std::vector<std::pair<juce::String, juce::String>>;

    const std::pair<int, Settings> traces[] {
        { traceFocusComp, { { "Model", "Compressor" } } },
        { traceFocusMultibandComp, { { "Model", "Compressor" } } },
        { traceFocusEq, { { "Model", "EQ" }, { "EQ Gain", "6" }, { "EQ Q", "4" } } },
        { traceFocusDynamicEq, { { "Model", "Dynamic EQ" }, { "EQ Gain", "6" } } },
        { traceFocusLimiter, { { "Model", "Limiter" } } },
        { traceFocusSaturation, { { "Model", "Tanh" } } },
        { traceFocusReverb, { { "Model", "Reverb" } } },
    };

    for (const auto& [focus, settings] : traces)
    {
        const auto offline = traceFixture (settings, focus);
        const auto withCallback = traceFixture (settings, focus, test_utils::FixtureBuild::stereo, false, true);
        ASSERT_TRUE (offline.written.isObject()) << traceFocusKey (focus);

        EXPECT_TRUE (offline.writtenText == withCallback.writtenText) << traceFocusKey (focus);

        // Where they differ, which measured keys do.
        if (offline.writtenText != withCallback.writtenText)
            for (const auto& section : test_utils::keysOf (offline.written["measured_behavior"]))
                for (const auto& key : test_utils::keysOf (offline.written["measured_behavior"][juce::Identifier (section)]))
                    if (toJsonText (offline.written["measured_behavior"][juce::Identifier (section)][juce::Identifier (key)]) != toJsonText (withCallback.written["measured_behavior"][juce::Identifier (section)][juce::Identifier (key)]))
                        ADD_FAILURE() << traceFocusKey (focus) << ": " << section << "." << key;
    }
}
} // namespace reproducible_reports_of_fixture_test
