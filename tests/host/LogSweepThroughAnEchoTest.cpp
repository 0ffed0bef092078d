// What the live view publishes of a log sweep, from its very start, through the fixture's dry
// path with an echo 160 ms later: the echo of the sweep's start, and of its passage a moment
// before, comes back while the sweep is still within a bin of its slowest points and beats with
// it there; what it moves is never shown as the path.
#include "FixtureTraceRoad.h"
#include "analysis/FrequencyGrid.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/PublishedBlocks.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace log_sweep_through_an_echo_test
{
TEST (LogSweepThroughAnEcho, EveryPointShownIsTheDirectPathsAtEveryHostBlockAndSweepLength)
{
    // A fresh instance each, the sweep from the target's first block, over its first pass and
    // into its second, at host blocks that hold a fraction of a hop, a hop and several hops, and
    // sweeps whose lowest octave beats with its echo from fast to slow. The direct path is 0 dB;
    // the echo 6 dB down moves a point by up to 20 log10 (1.5) = 3.5 dB. Every point shown at
    // every publish lies within 1 dB of the path, and the points the first pass has left are shown.
    struct Case
    {
        double sweepSeconds;
        int blockSize;
    };

    std::vector<Case> cases;

    for (const auto sweepSeconds : { 3.0, 8.0, 12.0 })
        for (const auto blockSize : { 64, 512, 4096 })
            cases.push_back ({ sweepSeconds, blockSize });

    constexpr double rate = 48000.0, toleranceDb = 1.0;

    for (const auto& c : cases)
    {
        const auto name = ::testing::Message() << "a " << c.sweepSeconds << " s sweep at host blocks of " << c.blockSize;
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, c.blockSize);
        ASSERT_TRUE (loadFixtureAsTarget (processor, { { "Model", "Gain Delay" }, { "Gain", "-6" }, { "Delay", "7680" }, { "Delay Dry Path", "On" } })) << name;
        setRawParameter (processor, "output_mode", 1.0f); // the probe feeds the target
        setRawParameter (processor, "generator_sweep_seconds", (float) c.sweepSeconds);
        setRawParameter (processor, "generator_type", 3.0f); // Log Sweep

        juce::AudioBuffer<float> buffer (2, c.blockSize);
        TraceReportSnapshot record;
        juce::String fault;

        test_utils::playPublishing (processor, buffer, c.sweepSeconds + 1.0, rate, [&] (double seconds)
            {
                processor.publishing().copyOut (record);

                for (int i = 0; i < curveSizes::frequencyGrid; ++i)
                {
                    if (! std::isfinite (record.magnitudeDb[i]))
                        continue;

                    if (std::abs (record.magnitudeDb[i]) > toleranceDb && fault.isEmpty())
                        fault = juce::String (record.magnitudeDb[i], 2) + " dB at " + juce::String (record.frequencyHz[i], 1) + " Hz at " + juce::String (seconds, 2) + " s";
                } });

        // The first pass has left these points and the second has not come back to them.
        for (auto i = nearestGridPoint (1000.0); i <= nearestGridPoint (10000.0); ++i)
            if (! std::isfinite (record.magnitudeDb[i]) && fault.isEmpty())
                fault = "nothing shown at " + juce::String (record.frequencyHz[i], 1) + " Hz at the end";

        EXPECT_TRUE (fault.isEmpty()) << name << ": " << fault;
    }
}
} // namespace log_sweep_through_an_echo_test
