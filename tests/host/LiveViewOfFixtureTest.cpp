// What the live view publishes of a real target while the first log sweep plays, at every
// host block size: the frequencies the sweep has passed, nothing of those it has not reached,
// and a peak reading that has found the response's peak once the sweep has played.
#include "FixtureEq.h"
#include "FixtureTraceRoad.h"
#include "analysis/FrequencyGrid.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>

namespace
{
constexpr double rate = 48000.0;
constexpr double sweepSeconds = 3.0;
constexpr double binHz = rate / hopSizes::frame;

/** The generator's log sweep, from 20 Hz at the capture reset. */
double sweepHzAfter (double seconds)
{
    return 20.0 * std::pow (1000.0, seconds / sweepSeconds);
}

struct Path
{
    juce::String name;
    std::vector<std::pair<juce::String, juce::String>> settings;
    std::function<double (double hz)> truthDb;
    int latencySamples = 0;
};

Path delayedGain (int delay)
{
    return { "-6 dB, " + juce::String (delay) + " samples late",
        { { "Model", "Gain Delay" }, { "Gain", "-6" }, { "Delay", juce::String (delay) } },
        [] (double)
        { return -6.0; },
        delay };
}

Path bell()
{
    const auto band = FixtureBiquad::equaliser (FixtureEqShape::bell, 1000.0, 6.0, 1.0, rate);
    return { "+6 dB bell at 1 kHz",
        { { "Model", "EQ" }, { "EQ Shape", "Bell" }, { "EQ Frequency", "1000" }, { "EQ Gain", "6" }, { "EQ Q", "1" } },
        [band] (double hz)
        { return 20.0 * std::log10 (std::abs (band.responseAt (hz, rate))); },
        0 };
}

/** What one published record breaks: points above their truth, and points set ahead of the sweep. */
struct FirstSweepFaults
{
    double worstExcessDb = -100.0, worstExcessHz = 0.0;
    int pointsAhead = 0;
    double firstAheadHz = 0.0, firstAheadAtSeconds = 0.0;

    void check (const TraceReportSnapshot& record, const Path& path, double seconds)
    {
        // A point is reached once the sweep has come within about a bin of it.
        const auto reachedHz = seconds < sweepSeconds ? sweepHzAfter (seconds) + 1.5 * binHz : 1.0e9;

        for (int i = 0; i < curveSizes::frequencyGrid; ++i)
        {
            const auto hz = (double) record.frequencyHz[i];

            if (std::isfinite (record.magnitudeDb[i]))
            {
                const auto excess = record.magnitudeDb[i] - path.truthDb (hz);

                if (excess > worstExcessDb)
                {
                    worstExcessDb = excess;
                    worstExcessHz = hz;
                }

                if (hz > reachedHz && pointsAhead++ == 0)
                {
                    firstAheadHz = hz;
                    firstAheadAtSeconds = seconds;
                }
            }
        }
    }
};

/** The grid point where the truth peaks. */
int truthPeakPoint (const Path& path)
{
    int peak = 0;

    for (int i = 1; i < curveSizes::frequencyGrid; ++i)
        if (path.truthDb (gridFrequencyHz (i)) > path.truthDb (gridFrequencyHz (peak)))
            peak = i;

    return peak;
}
} // namespace

TEST (LiveViewOfFixture, FirstSweepShowsWhatItHasPassedAndNothingAhead)
{
    struct Case
    {
        int blockSize;
        Path path;
    };

    std::vector<Case> cases;

    for (const auto size : { 256, 512, 1024, 4096 })
    {
        for (const auto delay : { 0, 48, 480 })
            cases.push_back ({ size, delayedGain (delay) });

        cases.push_back ({ size, bell() });
    }

    const auto gridStepOctaves = std::log2 (gridFrequencyHz (1) / gridFrequencyHz (0));

    for (const auto& c : cases)
    {
        const auto name = ::testing::Message() << c.path.name << ", block " << c.blockSize;
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, c.blockSize);
        ASSERT_TRUE (loadFixtureAsTarget (processor, c.path.settings)) << name;
        setRawParameter (processor, "output_mode", 1.0f); // the probe feeds the target
        setRawParameter (processor, "generator_type", 3.0f);
        setRawParameter (processor, "generator_sweep_seconds", (float) sweepSeconds);
        processor.resetCaptureState(); // the sweep starts at 20 Hz here

        juce::AudioBuffer<float> buffer (2, c.blockSize);
        juce::MidiBuffer midi;
        TraceReportSnapshot record;
        FirstSweepFaults faults;
        juce::int64 samples = 0;

        // The first sweep, and its last passage through the path and the frames.
        while (samples < (sweepSeconds + 0.25) * rate)
        {
            const auto published = processor.publishing().getPublishCount();
            buffer.clear();
            processor.processBlock (buffer, midi);
            samples += c.blockSize;

            if (processor.publishing().getPublishCount() != published)
            {
                processor.publishing().copyOut (record);
                faults.check (record, c.path, (double) samples / rate);
            }
        }

        EXPECT_LT (faults.worstExcessDb, 0.5) << name << ": at " << faults.worstExcessHz << " Hz";
        EXPECT_EQ (faults.pointsAhead, 0) << name << ": first at " << faults.firstAheadHz << " Hz, " << faults.firstAheadAtSeconds << " s";

        // Once the sweep has played, every point reads its truth, and the peak reading finds the peak.
        auto worstDb = 0.0, worstHz = 0.0;

        for (int i = 0; i < curveSizes::frequencyGrid; ++i)
        {
            const auto error = record.magnitudeDb[i] - c.path.truthDb (record.frequencyHz[i]);

            if (! (std::abs (error) <= std::abs (worstDb)))
            {
                worstDb = error;
                worstHz = record.frequencyHz[i];
            }
        }

        const auto peak = truthPeakPoint (c.path);
        EXPECT_LT (std::abs (worstDb), 0.5) << name << ": at " << worstHz << " Hz (NaN: unmeasured)";
        EXPECT_NEAR (record.curvePeakDb, c.path.truthDb (record.frequencyHz[peak]), 0.3) << name;
        EXPECT_EQ (record.latencySamples, (float) c.path.latencySamples) << name;

        if (peak > 0) // the flat paths peak anywhere
        {
            EXPECT_LE (std::abs (std::log2 (record.curvePeakFrequencyHz / record.frequencyHz[peak])), gridStepOctaves) << name;
        }

        std::cout << name << ": worst excess " << faults.worstExcessDb << " dB during the sweep; after it worst error " << worstDb << " dB at "
                  << worstHz << " Hz, peak reading " << record.curvePeakDb << " dB at " << record.curvePeakFrequencyHz << " Hz\n";
    }
}
