// What the live view publishes of a real target while the first log sweep plays, at every
// host block size: the frequencies the sweep has passed, nothing of those it has not reached,
// and a peak reading that has found the response's peak once the sweep has played.
#include "FixtureEq.h"
#include "FixtureTraceRoad.h"
#include "FixtureVariants.h"
#include "analysis/FrequencyGrid.h"
#include "analysis/LevelCurveAnalysis.h"
#include "processor/BrivolanAudioProcessor.h"
#include "processor/probe/ProbeGenerator.h"
#include "test_utils/LiveViewChecks.h"
#include "test_utils/PublishedBlocks.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <iostream>

namespace live_view_of_fixture_test
{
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

namespace
{
/** A generator type and the frequencies its steady tones reach (none for the others). */
struct ProbeKind
{
    const char* name;
    int generatorType;
    std::vector<double> toneHz;
    bool placesDelay;
};

const std::vector<ProbeKind> probeKinds {
    { "Off", 0, {}, false },
    { "Sine", 1, { 1000.0 }, false },
    { "Level Sweep", 2, { 1000.0 }, false },
    { "Log Sweep", 3, {}, true },
    { "White Noise", 4, {}, true },
    { "Pink Noise", 5, {}, true },
    { "Impulse", 6, {}, true },
    { "Step", 7, { 1000.0 }, false },
    { "Two-Tone", 8, { 1000.0, 20.0 }, false }, // below 2333 Hz the second tone stays at 20 Hz
};

/**
    Plays `seconds` of silence through the processor in blocks of `buffer`'s size; after each
    block that published, calls `afterPublish` (if any) with the time played so far.
*/
void playSilence (BrivolanAudioProcessor& processor, juce::AudioBuffer<float>& buffer, double seconds, const std::function<void (double)>& afterPublish)
{
    test_utils::playPublishing (processor, buffer, seconds, rate, afterPublish);
}

int indexOfFixtureParameter (BrivolanAudioProcessor& processor, const juce::String& name)
{
    for (const auto& parameter : processor.targets().getParameterSnapshots (96))
        if (parameter.name == name)
            return parameter.index;

    return -1;
}

/** What the publishes of one probe kind broke; empty texts when nothing. */
struct ProbeFaults
{
    juce::String curve, place, latency, peak;

    void note (juce::String& fault, const juce::String& what)
    {
        if (fault.isEmpty())
            fault = what;
    }
};
} // namespace

TEST (LiveViewOfFixture, EveryProbeKindShowsOnlyWhatItMeasured)
{
    // The fixture in its mono, stereo and latent builds, loaded once each through the real VST3
    // path, at host blocks 256 and 4096, as a +6 dB bell at 1 kHz and as a pure 7682-sample
    // (160 ms) delay, under every probe kind for 3 s (sweeps, steps and impulse periods of 2 s;
    // clicks for 5 s, since a response needs two clicks that agree, and a latent path's first
    // click is taken before the frames are lined up).
    // At every publish from 0.5 s on: every shown point lies within 0.5 dB of the response
    // (a tone whose level moves included, through the delay too);
    // nothing shows where the probe gave no energy (a tone's own bins, ahead of a first sweep,
    // anything under Off; no impulse response where the probe places no delay); the latency is
    // the build's exact one or no figure at all. Once the probe has played: a probe that places
    // a delay shows the latency (the bell) or that it lies beyond reach (the delay, whose
    // response is then not shown either; a tone may say so too once it has seen its output come
    // out that late); the peak reading is the largest shown point's.
    struct Build
    {
        const char* name;
        test_utils::FixtureBuild build;
        int latency;
    };

    const Build builds[] { { "mono", test_utils::FixtureBuild::monoSidechain, 0 }, { "stereo", test_utils::FixtureBuild::stereo, 0 }, { "latent", test_utils::FixtureBuild::latent, fixtureFixedLatencySamples } };
    const auto band = FixtureBiquad::equaliser (FixtureEqShape::bell, 1000.0, 6.0, 1.0, rate);
    constexpr double periodSeconds = 2.0, playSeconds = 3.0, settledAfterSeconds = 0.5;

    for (const auto& build : builds)
    {
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        ASSERT_TRUE (loadFixtureAsTarget (processor, { { "Model", "EQ" }, { "EQ Shape", "Bell" }, { "EQ Frequency", "1000" }, { "EQ Q", "1" } }, build.build)) << build.name;
        setRawParameter (processor, "output_mode", 1.0f); // the probe feeds the target
        setRawParameter (processor, "generator_sweep_seconds", (float) periodSeconds);
        auto& targets = processor.targets();

        for (const auto blockSize : { 256, 4096 })
        {
            processor.prepareToPlay (rate, blockSize);
            juce::AudioBuffer<float> buffer (2, blockSize);
            const auto play = [&] (double seconds, const std::function<void (double)>& afterPublish)
            { playSilence (processor, buffer, seconds, afterPublish); };

            for (const auto delayed : { false, true })
            {
                // The bell as it is, or a 0 dB path 160 ms late.
                ASSERT_TRUE (targets.setParameterFromText (indexOfFixtureParameter (processor, "Model"), delayed ? "Gain Delay" : "EQ"));
                ASSERT_TRUE (targets.setParameterFromText (indexOfFixtureParameter (processor, "Gain"), "0"));
                ASSERT_TRUE (targets.setParameterFromText (indexOfFixtureParameter (processor, "EQ Gain"), "6"));
                ASSERT_TRUE (targets.setParameterFromText (indexOfFixtureParameter (processor, "Delay"), delayed ? "7682" : "0"));
                const auto truthDb = [&] (double hz)
                { return delayed ? 0.0 : 20.0 * std::log10 (std::abs (band.responseAt (hz, rate))); };

                for (const auto& kind : probeKinds)
                {
                    const auto name = ::testing::Message() << build.name << ", block " << blockSize << ", " << (delayed ? "160 ms delay" : "bell") << ", " << kind.name;

                    // What the last probe left in the target dies away before this one starts.
                    setRawParameter (processor, "generator_type", 0.0f);
                    play (delayed ? 0.25 : 0.05, {});
                    setRawParameter (processor, "generator_type", (float) kind.generatorType);
                    processor.resetCaptureState();

                    ProbeFaults faults;
                    TraceReportSnapshot record;
                    auto shownAfterSettling = false;

                    play (kind.generatorType == 6 ? 2.0 * periodSeconds + 1.0 : playSeconds, [&] (double seconds)
                        {
                        processor.publishing().copyOut (record);
                        const auto latencyShown = std::isfinite (record.latencySamples);

                        if (latencyShown && record.latencySamples != (float) build.latency)
                            faults.note (faults.latency, "latency " + juce::String (record.latencySamples) + " at " + juce::String (seconds, 2) + " s");

                        // A tone cannot place a delay: it reads none, or that its output came out beyond reach.
                        if (! kind.placesDelay && record.latencyState != latencyUnmeasured && ! (delayed && record.latencyState == latencyBeyondReach))
                            faults.note (faults.latency, "a state other than not measured at " + juce::String (seconds, 2) + " s");

                        if (! kind.placesDelay && std::any_of (std::begin (record.impulseResponse), std::end (record.impulseResponse), [] (float v) { return v != 0.0f; }))
                            faults.note (faults.place, "an impulse response at " + juce::String (seconds, 2) + " s");

                        const auto sweepFront = 20.0 * std::pow (1000.0, seconds / periodSeconds) + 1.5 * binHz;

                        for (int i = 0; i < curveSizes::frequencyGrid; ++i)
                        {
                            const double hz = record.frequencyHz[i];

                            if (! std::isfinite (record.magnitudeDb[i]))
                                continue;

                            // A tone excites its own bins, a first sweep what it has passed, Off nothing.
                            auto excited = kind.generatorType != 0;

                            if (! kind.toneHz.empty())
                                excited = std::any_of (kind.toneHz.begin(), kind.toneHz.end(), [hz] (double tone)
                                    { return std::abs (hz - tone) <= binHz; });

                            if (kind.generatorType == 3 && seconds < periodSeconds)
                                excited = hz <= sweepFront;

                            if (! excited)
                                faults.note (faults.place, "a point at " + juce::String (hz, 1) + " Hz at " + juce::String (seconds, 2) + " s");

                            if (seconds >= settledAfterSeconds)
                                shownAfterSettling = true;

                            if (seconds >= settledAfterSeconds && std::abs (record.magnitudeDb[i] - truthDb (hz)) > 0.5)
                                faults.note (faults.curve, juce::String (record.magnitudeDb[i] - truthDb (hz), 2) + " dB off at " + juce::String (hz, 1) + " Hz, " + juce::String (seconds, 2) + " s");
                        } });

                    // Once the probe has played.
                    if (kind.placesDelay)
                    {
                        const auto expected = delayed ? latencyBeyondReach : latencyMeasured;

                        if (record.latencyState != expected)
                            faults.note (faults.latency, "ends in state " + juce::String ((int) record.latencyState));
                    }

                    // A tone whose level holds long enough is read once its level has held over
                    // the frame (a step's levels hold 0.5 s; the level sweep moves 0.6 dB within
                    // the frame's reach: it need not be). Through the delay alone there is no
                    // direct path: what the tone would read is its echo.
                    const auto heldTone = kind.generatorType == 1 || kind.generatorType == 7 || kind.generatorType == 8;

                    if (heldTone && ! delayed && ! shownAfterSettling)
                        faults.note (faults.curve, "the tone's point never shown");

                    auto shownMaxDb = -1000.0;

                    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
                        if (std::isfinite (record.magnitudeDb[i]))
                            shownMaxDb = std::max (shownMaxDb, (double) record.magnitudeDb[i]);

                    if (std::isfinite (record.curvePeakDb) != (shownMaxDb > -1000.0) || (std::isfinite (record.curvePeakDb) && std::abs (record.curvePeakDb - shownMaxDb) > 0.5))
                        faults.note (faults.peak, "peak reading " + juce::String (record.curvePeakDb, 2) + " dB, largest shown point " + juce::String (shownMaxDb, 2));

                    EXPECT_TRUE (faults.curve.isEmpty()) << name << ": " << faults.curve;
                    EXPECT_TRUE (faults.place.isEmpty()) << name << ": " << faults.place;
                    EXPECT_TRUE (faults.latency.isEmpty()) << name << ": " << faults.latency;
                    EXPECT_TRUE (faults.peak.isEmpty()) << name << ": " << faults.peak;
                }
            }
        }
    }
}

TEST (LiveViewOfFixture, ADelayBeyondTheFramesShowsNoLatencyOfItsEchoAndNoCurveOffItsDirectPath)
{
    // The fixture's delay at 0.5 s and 1 s, its echo at -6 dB alone or on a dry path at 0 dB,
    // under every probe kind for the delay and 2.5 s more (clicks a period more: a response needs
    // two of them that agree), at the probes' own period (4 s) and,
    // for the echo alone, at their shortest (0.25 s: sweeps and clicks repeat within the delay,
    // and a later period lines up with the echo of an earlier one). At every publish: no
    // latency figure but the dry path's 0 samples (the echo lies far beyond the frames' reach),
    // and every drawn point within 1 dB of the direct path: the dry path where there is one,
    // else the echo, which is then the only path. Alone, the echo ends read as beyond reach by
    // every probe.
    constexpr double playAfterDelaySeconds = 2.5, echoDb = -6.0;

    BrivolanAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    ASSERT_TRUE (loadFixtureAsTarget (processor, { { "Model", "Gain Delay" }, { "Gain", juce::String (echoDb) } }));
    setRawParameter (processor, "output_mode", 1.0f); // the probe feeds the target
    auto& targets = processor.targets();

    juce::AudioBuffer<float> buffer (2, 512);
    const auto play = [&] (double seconds, const std::function<void (double)>& afterPublish)
    { playSilence (processor, buffer, seconds, afterPublish); };

    struct Path
    {
        double delaySeconds;
        bool dryPath;
        float periodSeconds;
    };

    const Path paths[] { { 0.5, false, defaultGeneratorSweepSeconds }, { 0.5, true, defaultGeneratorSweepSeconds }, { 1.0, false, defaultGeneratorSweepSeconds }, { 1.0, true, defaultGeneratorSweepSeconds }, { 0.5, false, 0.25f }, { 1.0, false, 0.25f } };

    for (const auto& [delaySeconds, dryPath, periodSeconds] : paths)
    {
        ASSERT_TRUE (targets.setParameterFromText (indexOfFixtureParameter (processor, "Delay"), juce::String (juce::roundToInt (delaySeconds * rate))));
        ASSERT_TRUE (targets.setParameterFromText (indexOfFixtureParameter (processor, "Delay Dry Path"), dryPath ? "On" : "Off"));
        setRawParameter (processor, "generator_sweep_seconds", periodSeconds);
        const auto truthDb = dryPath ? 0.0 : echoDb;

        for (const auto& kind : probeKinds)
        {
            const auto name = ::testing::Message() << delaySeconds << " s delay, " << (dryPath ? "with its dry path" : "echo only") << ", period " << periodSeconds << " s, " << kind.name;

            // The last probe's echo has come out before this one starts.
            setRawParameter (processor, "generator_type", 0.0f);
            play (delaySeconds + 0.1, {});
            setRawParameter (processor, "generator_type", (float) kind.generatorType);
            processor.resetCaptureState();

            ProbeFaults faults;
            TraceReportSnapshot record;

            play (delaySeconds + playAfterDelaySeconds + (kind.generatorType == 6 ? periodSeconds : 0.0f), [&] (double seconds)
                {
                processor.publishing().copyOut (record);

                if (std::isfinite (record.latencySamples) && ! (dryPath && record.latencySamples == 0.0f))
                    faults.note (faults.latency, "latency " + juce::String (record.latencySamples) + " samples at " + juce::String (seconds, 2) + " s");

                for (int i = 0; i < curveSizes::frequencyGrid; ++i)
                {
                    if (! std::isfinite (record.magnitudeDb[i]))
                        continue;

                    const auto error = record.magnitudeDb[i] - truthDb;

                    if (std::abs (error) > 1.0)
                        faults.note (faults.curve, juce::String (error, 2) + " dB off at " + juce::String (record.frequencyHz[i], 1) + " Hz, " + juce::String (seconds, 2) + " s");
                } });

            // Alone, the echo came out later than the frames reach, and every probe says so.
            if (! dryPath && kind.generatorType != 0 && record.latencyState != latencyBeyondReach)
                faults.note (faults.latency, "ends in state " + juce::String ((int) record.latencyState));

            // Beside the dry path, the probes that keep the echo out of their frames (a sweep's
            // passage, clicks farther apart than the delay) read that path; the clicks its
            // latency too (the sweep has not yet passed the band that places it).
            if (dryPath && (kind.generatorType == 3 || kind.generatorType == 6))
            {
                if (std::none_of (std::begin (record.magnitudeDb), std::end (record.magnitudeDb), [] (float m)
                        { return std::isfinite (m); }))
                    faults.note (faults.curve, "no point shown");

                if (kind.generatorType == 6 && (record.latencyState != latencyMeasured || record.latencySamples != 0.0f))
                    faults.note (faults.latency, "ends in state " + juce::String ((int) record.latencyState));
            }

            EXPECT_TRUE (faults.curve.isEmpty()) << name << ": " << faults.curve;
            EXPECT_TRUE (faults.latency.isEmpty()) << name << ": " << faults.latency;
        }
    }
}

TEST (LiveViewOfFixture, ASteadyTonesPointFollowsAControlTurnedUnderTheSameProbe)
{
    // A tone's point that settles elsewhere under an unchanged probe is withheld (an echo may
    // have joined it), but not when the user turned a control of the target: the point then
    // settles again where the new setting puts it.
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    ASSERT_TRUE (loadFixtureAsTarget (processor, { { "Model", "Gain Delay" }, { "Gain", "-6" } }));
    setRawParameter (processor, "output_mode", 1.0f); // the probe feeds the target
    auto& targets = processor.targets();
    const auto gain = indexOfFixtureParameter (processor, "Gain");

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto play = [&] (double seconds)
    {
        for (juce::int64 samples = 0; samples < seconds * rate; samples += buffer.getNumSamples())
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            processor.runOfflineTick();
        }
    };

    const auto shownNear = [&] (double truthDb)
    {
        TraceReportSnapshot record;
        processor.publishing().copyOut (record);
        const auto near = std::any_of (std::begin (record.magnitudeDb), std::end (record.magnitudeDb), [truthDb] (float m)
            { return std::isfinite (m) && std::abs (m - truthDb) < 0.5; });
        const auto off = std::any_of (std::begin (record.magnitudeDb), std::end (record.magnitudeDb), [truthDb] (float m)
            { return std::isfinite (m) && std::abs (m - truthDb) >= 0.5; });
        return near && ! off;
    };

    for (const auto& kind : probeKinds)
    {
        if (juce::String (kind.name) != "Sine" && juce::String (kind.name) != "Step")
            continue;

        ASSERT_TRUE (targets.setParameterFromText (gain, "-6"));
        setRawParameter (processor, "generator_type", (float) kind.generatorType);
        processor.resetCaptureState();
        play (2.0);
        EXPECT_TRUE (shownNear (-6.0)) << kind.name << ", before the control is turned";

        ASSERT_TRUE (targets.setParameterFromText (gain, "-12"));
        play (2.0);
        EXPECT_TRUE (shownNear (-12.0)) << kind.name << ", after the control is turned";
    }
}

namespace
{
/** The path's impulse response from its first sample on, `length` samples, as the fixture plays it. */
std::vector<double> bellImpulse (const FixtureBiquad& band, int length)
{
    FixtureBiquadState state;
    std::vector<double> response;

    for (int n = 0; n < length; ++n)
        response.push_back (state.process (band, n == 0 ? 1.0f : 0.0f));

    return response;
}
} // namespace

TEST (LiveViewOfFixture, ProbesPlayedInTurnShowOnlyWhatThePlayingProbeMeasured)
{
    // Each probe kind after another with nothing in between, as a user picks them: Sine, Impulse,
    // White Noise, Log Sweep, Impulse, Sine (sweeps and clicks 2 s apart unless a path says; the
    // clicks for two periods and a half), through the fixture's delay at 500 ms with its dry
    // path, through its echo alone, through its echo alone with the first click let through the
    // dry path (Impulse chosen from the first block, then the others in turn), through its dry
    // path with an echo as loud at 500, 800 and 1500 ms (dry and wet at 0.5 make the same path
    // 6 dB down; the clicks 4 s apart, as they are by default, from a fresh instance's first
    // block, then the others), and through its +6 dB bell. At every publish: a latency only
    // where a probe that places one plays and the path has a direct one (0 samples);
    // an impulse response only as the path's own; every drawn point within 1 dB of the direct
    // path (the echo's -6 dB where it is the only path). Once each probe has played, what it
    // measures is shown: the clicks' and the noise's curve and the clicks' latency of a path
    // within the frames, the sine's point where the path has a direct one (through an echo, only
    // the first sine's: once the echo has been heard the tones it overlaps are withheld).
    const auto band = FixtureBiquad::equaliser (FixtureEqShape::bell, 1000.0, 6.0, 1.0, rate);
    const auto bellResponse = bellImpulse (band, curveSizes::impulse / 2);

    struct Stage
    {
        const ProbeKind* kind;
        double seconds;
    };

    const auto kindNamed = [] (const char* name)
    { return &*std::find_if (probeKinds.begin(), probeKinds.end(), [name] (const ProbeKind& k)
          { return juce::String (k.name) == name; }); };

    constexpr double clicks = -1.0; // a stage's length: two periods of clicks and half of one more
    const std::vector<Stage> stagesInTurn { { kindNamed ("Sine"), 2.0 }, { kindNamed ("Impulse"), clicks }, { kindNamed ("White Noise"), 3.0 }, { kindNamed ("Log Sweep"), 3.0 }, { kindNamed ("Impulse"), clicks }, { kindNamed ("Sine"), 2.0 } };

    enum class Path
    {
        delayWithDryPath,
        echoAlone,
        echoAloneFirstClickLetThrough,
        bell
    };

    struct PathCase
    {
        Path path;
        const char* name;
        double echoSeconds = 0.5, echoDb = -6.0;
        bool clicksFirst = false; // Impulse chosen from the first block
        double periodSeconds = 2.0;
    };

    const PathCase paths[] {
        { Path::delayWithDryPath, "delay with its dry path" },
        { Path::echoAlone, "echo alone" },
        { Path::echoAloneFirstClickLetThrough, "echo alone, the first click let through", 0.5, -6.0, true },
        { Path::delayWithDryPath, "dry path and an echo as loud at 500 ms", 0.5, 0.0, true, defaultGeneratorSweepSeconds },
        { Path::delayWithDryPath, "dry path and an echo as loud at 800 ms", 0.8, 0.0, true, defaultGeneratorSweepSeconds },
        { Path::delayWithDryPath, "dry path and an echo as loud at 1500 ms", 1.5, 0.0, true, defaultGeneratorSweepSeconds },
        { Path::bell, "bell" },
    };

    for (const auto& row : paths)
    {
        const auto path = row.path;
        const auto* pathName = row.name;
        const auto echoSeconds = row.echoSeconds, echoDb = row.echoDb;
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        const auto isBell = path == Path::bell;
        ASSERT_TRUE (loadFixtureAsTarget (processor, isBell ? std::vector<std::pair<juce::String, juce::String>> { { "Model", "EQ" }, { "EQ Shape", "Bell" }, { "EQ Frequency", "1000" }, { "EQ Gain", "6" }, { "EQ Q", "1" } } : std::vector<std::pair<juce::String, juce::String>> { { "Model", "Gain Delay" }, { "Gain", juce::String (echoDb) }, { "Delay", juce::String (juce::roundToInt (echoSeconds * rate)) }, { "Delay Dry Path", path == Path::delayWithDryPath ? "On" : "Off" } }))
            << pathName;
        setRawParameter (processor, "output_mode", 1.0f); // the probe feeds the target
        setRawParameter (processor, "generator_sweep_seconds", (float) row.periodSeconds);
        auto& targets = processor.targets();
        const auto dryPath = indexOfFixtureParameter (processor, "Delay Dry Path");

        const auto direct = path == Path::delayWithDryPath || isBell;
        const auto truthDb = [&] (double hz)
        { return isBell ? 20.0 * std::log10 (std::abs (band.responseAt (hz, rate))) : path == Path::delayWithDryPath ? 0.0
                                                                                                                     : echoDb; };

        // Clicks first: Impulse chosen from the first block (the click let through is the very first).
        auto stages = stagesInTurn;

        if (row.clicksFirst)
            stages.insert (stages.begin(), { kindNamed ("Impulse"), clicks });

        juce::AudioBuffer<float> buffer (2, 512);
        auto firstImpulseStage = true, sineBefore = false;

        for (const auto& stage : stages)
        {
            const auto& kind = *stage.kind;
            const auto name = ::testing::Message() << pathName << ", " << kind.name << " at " << (&stage - stages.data()) + 1;
            setRawParameter (processor, "generator_type", (float) kind.generatorType);

            // The clicks' first one goes through the dry path as well, then only the echo comes out.
            const auto letThrough = path == Path::echoAloneFirstClickLetThrough && kind.generatorType == 6 && firstImpulseStage;
            firstImpulseStage = firstImpulseStage && kind.generatorType != 6;

            if (letThrough)
            {
                ASSERT_TRUE (targets.setParameterFromText (dryPath, "On"));
            }

            ProbeFaults faults;
            TraceReportSnapshot record;
            auto pointShown = false, dryPathOn = letThrough;

            playSilence (processor, buffer, stage.seconds == clicks ? 2.5 * row.periodSeconds : stage.seconds, [&] (double seconds)
                {
                    if (dryPathOn && seconds > 0.1)
                    {
                        dryPathOn = false;
                        ASSERT_TRUE (targets.setParameterFromText (dryPath, "Off"));
                    }

                    processor.publishing().copyOut (record);
                    const auto at = " at " + juce::String (seconds, 2) + " s";

                    if (std::isfinite (record.latencySamples) && ! (direct && kind.placesDelay && record.latencySamples == 0.0f))
                        faults.note (faults.latency, "latency " + juce::String (record.latencySamples) + " samples" + at);

                    // The impulse response drawn is the path's: the bell's, or a single spike.
                    const auto drawsImpulse = std::any_of (std::begin (record.impulseResponse), std::end (record.impulseResponse), [] (float v)
                        { return v != 0.0f; });

                    if (drawsImpulse && ! (direct && kind.placesDelay))
                        faults.note (faults.place, "an impulse response" + at);

                    // A first sweep's impulse holds only the band it has passed: its shape is not the path's.
                    const auto wholeBand = kind.generatorType == 4 || kind.generatorType == 5 || kind.generatorType == 6;

                    for (int n = 0; drawsImpulse && wholeBand && n < curveSizes::impulse; ++n)
                    {
                        const auto lag = n - curveSizes::impulse / 2;
                        const auto truth = lag < 0 ? 0.0 : isBell ? bellResponse[(size_t) lag] / bellResponse[0] : (lag == 0 ? 1.0 : 0.0);

                        if (std::abs (record.impulseResponse[n] - truth) > 0.1)
                        {
                            faults.note (faults.place, "impulse " + juce::String (record.impulseResponse[n], 2) + " at " + juce::String (lag) + " samples, truth " + juce::String (truth, 2) + at);
                            break;
                        }
                    }

                    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
                    {
                        if (! std::isfinite (record.magnitudeDb[i]))
                            continue;

                        pointShown = true;
                        const auto error = record.magnitudeDb[i] - truthDb (record.frequencyHz[i]);

                        if (std::abs (error) > 1.0)
                            faults.note (faults.curve, juce::String (error, 2) + " dB off at " + juce::String (record.frequencyHz[i], 1) + " Hz" + at);
                    } });

            // What the probe measures once it has played.
            if (direct && kind.generatorType == 6 && (record.latencyState != latencyMeasured || record.latencySamples != 0.0f))
                faults.note (faults.latency, "ends in latency state " + juce::String (record.latencyState));

            if (isBell && kind.generatorType != 1 && ! std::isfinite (record.magnitudeDb[nearestGridPoint (1000.0)]))
                faults.note (faults.curve, "ends with no point at 1 kHz");

            // Through an echo, only before it has been heard: later tones are withheld, as the echo overlaps them.
            if (kind.generatorType == 1 && direct && ! pointShown && (isBell || ! sineBefore))
                faults.note (faults.curve, "the tone's point never shown");

            sineBefore = sineBefore || kind.generatorType == 1;

            EXPECT_TRUE (faults.curve.isEmpty()) << name << ": " << faults.curve;
            EXPECT_TRUE (faults.place.isEmpty()) << name << ": " << faults.place;
            EXPECT_TRUE (faults.latency.isEmpty()) << name << ": " << faults.latency;
        }
    }
}

TEST (LiveViewOfFixture, ClicksFarApartShowASharpBellUnderEveryMagnitudeSmoothing)
{
    // Clicks 2 s apart through a +12 dB bell at 1 kHz of Q 8, whose peak the 1/6 octave
    // smoothing lowers by more than a decibel: two clicks through the same path agree whatever
    // the smoothing, so after three of them the peak's point and the latency are shown.
    const auto band = FixtureBiquad::equaliser (FixtureEqShape::bell, 1000.0, 12.0, 8.0, rate);
    const auto peakPoint = nearestGridPoint (1000.0);
    const char* smoothings[] { "Off", "1/24 Oct", "1/12 Oct", "1/6 Oct" };

    for (int smoothing = 0; smoothing < (int) std::size (smoothings); ++smoothing)
    {
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        ASSERT_TRUE (loadFixtureAsTarget (processor, { { "Model", "EQ" }, { "EQ Shape", "Bell" }, { "EQ Frequency", "1000" }, { "EQ Gain", "12" }, { "EQ Q", "8" } }));
        setRawParameter (processor, "output_mode", 1.0f); // the probe feeds the target
        setRawParameter (processor, "generator_sweep_seconds", 2.0f);
        setRawParameter (processor, "magnitude_smoothing", (float) smoothing);
        setRawParameter (processor, "generator_type", 6.0f); // Impulse

        juce::AudioBuffer<float> buffer (2, 512);
        playSilence (processor, buffer, 5.0, {});

        TraceReportSnapshot record;
        processor.publishing().copyOut (record);
        const auto truthDb = 20.0 * std::log10 (std::abs (band.responseAt (record.frequencyHz[peakPoint], rate)));

        EXPECT_TRUE (std::isfinite (record.magnitudeDb[peakPoint])) << smoothings[smoothing];
        EXPECT_NEAR (record.magnitudeDb[peakPoint], truthDb, 3.0) << smoothings[smoothing];
        EXPECT_EQ (record.latencyState, latencyMeasured) << smoothings[smoothing];
    }
}

TEST (LiveViewOfFixture, ClicksTurnedDownStillFollowTheTarget)
{
    // Clicks 2 s apart at -6 dBFS through a +6 dB bell; then the clicks are turned down and the
    // bell set to -6 dB. However far the clicks were turned down, the response shown at 1 kHz
    // follows the bell within 10 s.
    for (const auto levelDb : { -10.0f, -60.0f })
    {
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        ASSERT_TRUE (loadFixtureAsTarget (processor, { { "Model", "EQ" }, { "EQ Shape", "Bell" }, { "EQ Frequency", "1000" }, { "EQ Gain", "6" }, { "EQ Q", "1" } }));
        setRawParameter (processor, "output_mode", 1.0f); // the probe feeds the target
        setRawParameter (processor, "generator_sweep_seconds", 2.0f);
        setRawParameter (processor, "generator_level_db", -6.0f);
        setRawParameter (processor, "generator_type", 6.0f); // Impulse

        juce::AudioBuffer<float> buffer (2, 512);
        TraceReportSnapshot record;
        const auto shownAt1kHz = [&]
        {
            processor.publishing().copyOut (record);
            return record.magnitudeDb[nearestGridPoint (1000.0)];
        };

        playSilence (processor, buffer, 5.0, {});
        EXPECT_NEAR (shownAt1kHz(), 6.0, 0.5) << levelDb << " dBFS, before";

        setRawParameter (processor, "generator_level_db", levelDb);
        ASSERT_TRUE (processor.targets().setParameterFromText (indexOfFixtureParameter (processor, "EQ Gain"), "-6"));
        playSilence (processor, buffer, 10.0, {});
        EXPECT_NEAR (shownAt1kHz(), -6.0, 0.5) << levelDb << " dBFS, after";
    }
}

TEST (LiveViewOfFixture, ClicksPlaceTheLatencyAsSoonAsTwoClicksAgreeAndAsTheSweepDoes)
{
    // Clicks at their own period (4 s) through the fixture's limiter in its latent build (480
    // samples, as a lookahead limiter runs late) and through its bell, from a fresh instance's
    // first block and after each other probe kind that plays before them (as a user and a linked
    // schedule switch). Clicks chosen while another probe plays start a quarter second later,
    // once what that probe left in the target has come out. The clicks' first two agree once the
    // second has played: from then on (and half a second for the lead and the frames) the
    // latency shown is the target's; before it none is, nor ever another figure or "beyond
    // reach". The log sweep, played after them, reads the same latency.
    struct Row
    {
        const char* name;
        test_utils::FixtureBuild build;
        std::vector<std::pair<juce::String, juce::String>> settings;
        int latency;
        const ProbeKind* before; // nullptr: clicks from the first block
    };

    const auto kindNamed = [] (const char* name)
    { return &*std::find_if (probeKinds.begin(), probeKinds.end(), [name] (const ProbeKind& k)
          { return juce::String (k.name) == name; }); };

    const std::vector<std::pair<juce::String, juce::String>> limiter { { "Model", "Limiter" } };
    const std::vector<std::pair<juce::String, juce::String>> bell { { "Model", "EQ" }, { "EQ Shape", "Bell" }, { "EQ Frequency", "1000" }, { "EQ Gain", "6" }, { "EQ Q", "1" } };
    std::vector<Row> rows;

    for (const auto* before : { (const ProbeKind*) nullptr, kindNamed ("Sine"), kindNamed ("Level Sweep"), kindNamed ("Log Sweep"), kindNamed ("White Noise"), kindNamed ("Pink Noise"), kindNamed ("Step"), kindNamed ("Two-Tone") })
        rows.push_back ({ "latent limiter", test_utils::FixtureBuild::latent, limiter, fixtureFixedLatencySamples, before });

    rows.push_back ({ "bell", test_utils::FixtureBuild::stereo, bell, 0, nullptr });
    rows.push_back ({ "bell", test_utils::FixtureBuild::stereo, bell, 0, kindNamed ("White Noise") });

    constexpr double period = defaultGeneratorSweepSeconds, beforeSeconds = 6.0, takenInSeconds = 0.5;

    for (const auto& row : rows)
    {
        const auto name = ::testing::Message() << row.name << ", clicks " << (row.before != nullptr ? juce::String ("after ") + row.before->name : juce::String ("from the first block"));
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        ASSERT_TRUE (loadFixtureAsTarget (processor, row.settings, row.build)) << name;
        setRawParameter (processor, "output_mode", 1.0f); // the probe feeds the target
        juce::AudioBuffer<float> buffer (2, 512);

        if (row.before != nullptr)
        {
            setRawParameter (processor, "generator_type", (float) row.before->generatorType);
            playSilence (processor, buffer, beforeSeconds, {});
        }

        setRawParameter (processor, "generator_type", 6.0f); // Impulse
        juce::String fault;
        double firstShownAt = -1.0;
        TraceReportSnapshot record;

        playSilence (processor, buffer, period + 2.0, [&] (double seconds)
            {
                processor.publishing().copyOut (record);
                const auto at = " at " + juce::String (seconds, 2) + " s";

                if (record.latencyState == latencyMeasured && record.latencySamples != (float) row.latency && fault.isEmpty())
                    fault = "latency " + juce::String (record.latencySamples) + at;

                if (record.latencyState == latencyBeyondReach && fault.isEmpty())
                    fault = "beyond reach" + at;

                if (record.latencyState == latencyMeasured && firstShownAt < 0.0)
                    firstShownAt = seconds;

                if (seconds > period + takenInSeconds && record.latencyState != latencyMeasured && fault.isEmpty())
                    fault = "state " + juce::String (record.latencyState) + at; });

        EXPECT_TRUE (fault.isEmpty()) << name << ": " << fault;
        std::cout << name << ": latency first shown at " << firstShownAt << " s\n";

        setRawParameter (processor, "generator_type", 3.0f); // Log Sweep
        playSilence (processor, buffer, period + 1.0, {});
        processor.publishing().copyOut (record);
        EXPECT_EQ (record.latencyState, latencyMeasured) << name << ", the sweep after the clicks";
        EXPECT_EQ (record.latencySamples, (float) row.latency) << name << ", the sweep after the clicks";
    }
}

TEST (LiveViewOfFixture, EveryPublishedFigureIsThePathsOrWithheldUnderEveryProbeInTurn)
{
    // Linear paths of the fixture, each in one hosted session from a fresh instance: probes in
    // the linked schedule's order (and round again), then in a user's order, each switched from
    // the one before with nothing in between. At every publish, each figure shown is the path's
    // within a stated tolerance or is withheld: the latency exactly, or none; no THD+N above
    // 0.1 % (the path adds no noise: an onset, a probe change or a level step read as
    // distortion), no THD or IMD above 0.01 %, no harmonic or product above -80 dB; a response
    // point of the plain gain and of the latent limiter within 0.5 dB (the probe before comes
    // out of the latent path into the new one's first frames). Where a direct path is, each
    // probe that measures it has shown it by the end of its stage: a steady sine's point and its
    // THD+N, noise's curve, unless an echo overlaps them (they are then withheld). Through an
    // echo, every point shown is the direct path's, whatever probe came before (its echo still
    // comes out into the new probe's first frames); through an echo alone none is, after any
    // probe, and neither for each tone played first.
    struct Row
    {
        const char* name;
        test_utils::FixtureBuild build;
        std::vector<std::pair<juce::String, juce::String>> settings;
        double truthDb; // of the direct path
        int latency;
        bool direct; // a direct path: none under an echo alone
        double toleranceDb;
        bool echoOverlaps = false; // a sine's point and noise's curve are then withheld: the echo adds to them
        bool curveHeld = false; // the response is checked at every publish (see below for the others)
        double linearBelowDb = 6.0; // input level (dBFS) up to which the path is linear
    };

    const Row rows[] {
        { "-6 dB gain", test_utils::FixtureBuild::stereo, { { "Model", "Gain Delay" }, { "Gain", "-6" } }, -6.0, 0, true, 0.5, false, true },
        { "latent limiter below its ceiling", test_utils::FixtureBuild::latent, { { "Model", "Limiter" } }, 0.0, fixtureFixedLatencySamples, true, 0.5, false, true, -3.0 },
        { "dry path with an echo at -6 dB, 160 ms", test_utils::FixtureBuild::stereo, { { "Model", "Gain Delay" }, { "Gain", "-6" }, { "Delay", "7680" }, { "Delay Dry Path", "On" } }, 0.0, 0, true, 1.0, true, true },
        { "echo alone at -6 dB, 500 ms", test_utils::FixtureBuild::stereo, { { "Model", "Gain Delay" }, { "Gain", "-6" }, { "Delay", "24000" } }, -6.0, 0, false, 0.0, false, true },
    };

    const auto kindNamed = [] (const char* name)
    { return &*std::find_if (probeKinds.begin(), probeKinds.end(), [name] (const ProbeKind& k)
          { return juce::String (k.name) == name; }); };

    struct Stage
    {
        const ProbeKind* kind;
        double seconds;
    };

    // The schedule's order at its own lengths, round again, then a user's picks, then another
    // user's, which switches each kind from others than the first user did (clicks after a tone
    // and before the tones, a step after the level sweep, the level sweep after noise).
    const Stage stages[] { { kindNamed ("Log Sweep"), 3.0 }, { kindNamed ("Level Sweep"), 3.0 }, { kindNamed ("Sine"), 2.5 }, { kindNamed ("Two-Tone"), 2.5 }, { kindNamed ("Log Sweep"), 3.0 }, { kindNamed ("White Noise"), 2.0 }, { kindNamed ("Sine"), 2.0 }, { kindNamed ("Step"), 4.0 }, { kindNamed ("Pink Noise"), 2.0 }, { kindNamed ("Level Sweep"), 4.0 }, { kindNamed ("Impulse"), 5.0 }, { kindNamed ("Two-Tone"), 2.0 }, { kindNamed ("Sine"), 2.0 }, { kindNamed ("Impulse"), 5.0 }, { kindNamed ("Level Sweep"), 4.0 }, { kindNamed ("Step"), 4.0 }, { kindNamed ("Two-Tone"), 2.5 }, { kindNamed ("Impulse"), 5.0 }, { kindNamed ("White Noise"), 2.0 }, { kindNamed ("Level Sweep"), 3.0 }, { kindNamed ("Sine"), 2.0 } };

    for (const auto& row : rows)
    {
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        ASSERT_TRUE (loadFixtureAsTarget (processor, row.settings, row.build)) << row.name;
        setRawParameter (processor, "output_mode", 1.0f); // the probe feeds the target
        setRawParameter (processor, "generator_sweep_seconds", 3.0f);
        juce::AudioBuffer<float> buffer (2, 512);

        for (const auto& stage : stages)
        {
            const auto& kind = *stage.kind;
            const auto name = ::testing::Message() << row.name << ", " << kind.name << " at stage " << (&stage - stages) + 1;
            setRawParameter (processor, "generator_type", (float) kind.generatorType);

            juce::String curve, latency, distortion, levels, states;
            TraceReportSnapshot record;
            auto pointShown = false;

            const auto note = [] (juce::String& fault, const juce::String& what)
            {
                if (fault.isEmpty())
                    fault = what;
            };

            playSilence (processor, buffer, stage.seconds, [&] (double seconds)
                {
                    processor.publishing().copyOut (record);
                    const auto at = " at " + juce::String (seconds, 2) + " s";

                    if (const auto text = test_utils::stateAndValueDisagreement (record); text.isNotEmpty())
                        note (states, text + at);

                    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
                    {
                        if (! std::isfinite (record.magnitudeDb[i]))
                            continue;

                        pointShown = true;
                        const auto error = record.magnitudeDb[i] - row.truthDb;

                        if (! row.curveHeld)
                            continue;

                        if (! row.direct)
                            note (curve, "a point of " + juce::String (record.magnitudeDb[i], 2) + " dB at " + juce::String (record.frequencyHz[i], 1) + " Hz" + at);
                        else if (std::abs (error) > row.toleranceDb)
                            note (curve, juce::String (error, 2) + " dB off at " + juce::String (record.frequencyHz[i], 1) + " Hz" + at);
                    }

                    if (std::isfinite (record.latencySamples) && ! (row.direct && record.latencySamples == (float) row.latency))
                        note (latency, "latency " + juce::String (record.latencySamples) + " samples" + at);

                    // Each level-curve point shown is the path's gain over the input level (the
                    // limiter's below its ceiling), whatever the probe: none where there is no direct path.
                    for (int i = 0; i < curveSizes::levelCurveBins; ++i)
                    {
                        if (! (record.levelCurveCoverage[i] >= levelCurveCoveredWeight) || record.levelCurveInputDb[i] > row.linearBelowDb)
                            continue;

                        const auto gainDb = record.levelCurveOutputDb[i] - record.levelCurveInputDb[i];

                        if (! row.direct || std::abs (gainDb - row.truthDb) > row.toleranceDb)
                            note (levels, "a level-curve point of " + juce::String (gainDb, 2) + " dB gain at " + juce::String (record.levelCurveInputDb[i], 1) + " dBFS" + at);
                    }

                    if (std::isfinite (record.thdPlusNoisePercent) && record.thdPlusNoisePercent > 0.1f)
                        note (distortion, "THD+N " + juce::String (record.thdPlusNoisePercent, 3) + " %" + at);

                    if (std::isfinite (record.thdPercent) && record.thdPercent > 0.01f)
                        note (distortion, "THD " + juce::String (record.thdPercent, 3) + " %" + at);

                    if (std::isfinite (record.imdPercent) && record.imdPercent > 0.01f)
                        note (distortion, "IMD " + juce::String (record.imdPercent, 3) + " %" + at);

                    for (int h = 1; h < curveSizes::displayHarmonics; ++h)
                        if (record.harmonicDisplayDb[h] > -80.0f)
                            note (distortion, "harmonic " + juce::String (h + 1) + " at " + juce::String (record.harmonicDisplayDb[h], 1) + " dB" + at);

                    for (int p = 0; p < curveSizes::imdProducts; ++p)
                        if (record.imdLevelDb[p] > -80.0f)
                            note (distortion, "product " + juce::String (p + 1) + " at " + juce::String (record.imdLevelDb[p], 1) + " dB" + at); });

            // What each probe measures of a direct path by the end of its stage.
            const auto type = kind.generatorType;

            if (row.direct && (type == 1 || type == 4 || type == 5) && ! row.echoOverlaps && ! pointShown)
                note (curve, "nothing shown by the end");

            if (row.direct && type == 1 && ! std::isfinite (record.thdPlusNoisePercent))
                note (distortion, "THD+N not measured by the end");

            // A level sweep through a direct path with no echo has drawn the curve by the end of its stage.
            if (row.direct && ! row.echoOverlaps && type == 2 && std::none_of (std::begin (record.levelCurveCoverage), std::end (record.levelCurveCoverage), [] (float c)
                    { return c >= levelCurveCoveredWeight; }))
                note (levels, "no level-curve point by the end");

            EXPECT_TRUE (curve.isEmpty()) << name << ": " << curve;
            EXPECT_TRUE (latency.isEmpty()) << name << ": " << latency;
            EXPECT_TRUE (distortion.isEmpty()) << name << ": " << distortion;
            EXPECT_TRUE (levels.isEmpty()) << name << ": " << levels;
            EXPECT_TRUE (states.isEmpty()) << name << ": " << states;
        }
    }

    // Each steady tone first, through the echo alone (its output comes out 500 ms late: no point
    // of the response, nor of the level curve) and through the dry path with its echo (a level
    // curve point only of the direct path, which it reads until the echo comes back).
    for (const auto* row : { &rows[2], &rows[3] })
    {
        for (const auto* kind : { kindNamed ("Sine"), kindNamed ("Step"), kindNamed ("Two-Tone"), kindNamed ("Level Sweep") })
        {
            BrivolanAudioProcessor processor;
            processor.prepareToPlay (rate, 512);
            ASSERT_TRUE (loadFixtureAsTarget (processor, row->settings, row->build)) << kind->name;
            setRawParameter (processor, "output_mode", 1.0f); // the probe feeds the target
            setRawParameter (processor, "generator_sweep_seconds", 3.0f);
            setRawParameter (processor, "generator_type", (float) kind->generatorType);
            juce::AudioBuffer<float> buffer (2, 512);
            TraceReportSnapshot record;
            juce::String shown, levels;

            playSilence (processor, buffer, 3.0, [&] (double seconds)
                {
                    processor.publishing().copyOut (record);
                    const auto at = " at " + juce::String (seconds, 2) + " s";

                    for (int i = 0; i < curveSizes::frequencyGrid && shown.isEmpty() && ! row->direct; ++i)
                        if (std::isfinite (record.magnitudeDb[i]))
                            shown = juce::String (record.magnitudeDb[i], 2) + " dB at " + juce::String (record.frequencyHz[i], 1) + " Hz" + at;

                    for (int i = 0; i < curveSizes::levelCurveBins && levels.isEmpty(); ++i)
                    {
                        const auto gainDb = record.levelCurveOutputDb[i] - record.levelCurveInputDb[i];

                        if (record.levelCurveCoverage[i] >= levelCurveCoveredWeight && ! (row->direct && std::abs (gainDb - row->truthDb) <= row->toleranceDb))
                            levels = "a level-curve point of " + juce::String (gainDb, 2) + " dB gain at " + juce::String (record.levelCurveInputDb[i], 1) + " dBFS" + at;
                    } });

            EXPECT_TRUE (shown.isEmpty()) << row->name << ", " << kind->name << " first: " << shown;
            EXPECT_TRUE (levels.isEmpty()) << row->name << ", " << kind->name << " first: " << levels;
        }
    }
}

TEST (LiveViewOfFixture, EveryFigureShownIsTheTargetsAndItsStateSaysSo)
{
    // Paths of the fixture whose figures the live view once showed wrong, or showed under a state
    // that said they were not measured, each hosted from a fresh instance through the probes in
    // the order a user plays them. At every publish, a family's figures show exactly while its
    // state reads "measured", and every figure shown is the path's within the row's tolerance:
    // THD and THD+N of a linear path at most 0.01 % and 0.1 % (what an echo of the probe before
    // or the host's music reads as distortion is none of the path's); the IMD of y = x + a x^2
    // under two tones of amplitude A each is sqrt (2) a A (its f1 +- f2 products, each a A re the
    // first tone), within 5 %; a compressor's own level steps are no echo.
    struct Stage
    {
        int generatorType; // 0 with hostSignal: the host's own signal passes through
        double seconds;
    };

    struct Row
    {
        const char* name;
        std::vector<std::pair<juce::String, juce::String>> settings;
        std::vector<Stage> stages;
        bool linear;
        double imdPercent = -1.0; // the truth once the last stage has played; < 0: no products
        bool hostSignal = false;
        bool compressor = false;
        float sweepSeconds = 2.0f;
        std::function<double (double hz)> responseTruthDb = nullptr; // checked within a sixth of an octave of 1 kHz
    };

    const auto narrowCut = FixtureBiquad::equaliser (FixtureEqShape::bell, 1000.0, -12.0, 6.0, rate);
    const auto narrowCutTruthDb = [narrowCut] (double hz)
    { return 20.0 * std::log10 (std::abs (narrowCut.responseAt (hz, rate))); };

    // The fixture's reverb: the comb y[n] = x[n] + g y[n - 37], g for an RT60 of 1.2 s.
    const auto combTruthDb = [] (double hz)
    {
        const auto g = std::pow (10.0, -3.0 * 37.0 / (1.2 * rate));
        const auto w = juce::MathConstants<double>::twoPi * hz * 37.0 / rate;
        return -20.0 * std::log10 (std::abs (std::complex<double> (1.0 - g * std::cos (w), g * std::sin (w))));
    };

    const auto evenAmount = 0.5;
    const auto toneAmplitude = 0.5 * std::pow (10.0, -18.0 / 20.0);

    const Row rows[] {
        // The sweep's echo comes out into the tone's first 500 ms: as loud as the dry path, from
        // the sweep's fast top passage, and 3 dB below it, from a long sweep's slow low end.
        { "a 2 s Log Sweep's top, then Sine, through a 500 ms echo as loud as its dry path", { { "Model", "Gain Delay" }, { "Gain", "0" }, { "Delay", "24000" }, { "Delay Dry Path", "On" } }, { { 3, 1.5 }, { 1, 3.0 } }, true },
        { "a 9.4 s Log Sweep's low end, then Sine, through a 500 ms echo 3 dB below its dry path", { { "Model", "Gain Delay" }, { "Gain", "-3" }, { "Delay", "24000" }, { "Delay Dry Path", "On" } }, { { 3, 2.0 }, { 1, 3.0 } }, true, -1.0, false, false, 9.4f },
        { "two tones through y = x + 0.5 x^2", { { "Model", "Even Order" }, { "Even Order Amount", "0.5" } }, { { 8, 3.0 } }, false, std::sqrt (2.0) * evenAmount * toneAmplitude * 100.0 },
        { "music through a narrow cut", { { "Model", "EQ" }, { "EQ Shape", "Bell" }, { "EQ Frequency", "1000" }, { "EQ Gain", "-12" }, { "EQ Q", "6" } }, { { 0, 6.0 } }, true, -1.0, true, false, 2.0f, narrowCutTruthDb },
        { "compressor at -30 dB, 4:1 under Step and Level Sweep", { { "Model", "Compressor" } }, { { 7, 6.0 }, { 2, 6.0 } }, false, -1.0, false, true },
        { "Sine then Pink Noise through a reverb", { { "Model", "Reverb" } }, { { 1, 2.0 }, { 5, 3.0 } }, true, -1.0, false, false, 2.0f, combTruthDb },
    };

    for (const auto& row : rows)
    {
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        ASSERT_TRUE (loadFixtureAsTarget (processor, row.settings, test_utils::FixtureBuild::stereo)) << row.name;
        setRawParameter (processor, "output_mode", row.hostSignal ? 0.0f : 1.0f);
        setRawParameter (processor, "generator_sweep_seconds", row.sweepSeconds);
        setRawParameter (processor, "generator_frequency", 1000.0f);
        setRawParameter (processor, "generator_level_db", -18.0f);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (7);
        juce::int64 played = 0;
        TraceReportSnapshot record;
        auto pointsChecked = 0;

        for (const auto& stage : row.stages)
        {
            const auto name = ::testing::Message() << row.name << ", stage " << (&stage - row.stages.data()) + 1;
            setRawParameter (processor, "generator_type", (float) stage.generatorType);
            juce::String disagreement, figure, echo;
            const auto stageStart = played;

            while (played - stageStart < (juce::int64) (stage.seconds * rate))
            {
                const auto published = processor.publishing().getPublishCount();

                if (row.hostSignal)
                    test_utils::fillWithMusic (buffer, played, rate, random);
                else
                    buffer.clear();

                processor.processBlock (buffer, midi);
                played += buffer.getNumSamples();

                if (processor.publishing().getPublishCount() == published)
                    continue;

                processor.publishing().copyOut (record);
                const auto at = " at " + juce::String ((double) (played - stageStart) / rate, 2) + " s";

                if (const auto text = test_utils::stateAndValueDisagreement (record); text.isNotEmpty() && disagreement.isEmpty())
                    disagreement = text + at;

                if (row.linear && figure.isEmpty() && (record.thdPlusNoisePercent > 0.1f || record.thdPercent > 0.01f))
                    figure = "THD+N " + juce::String (record.thdPlusNoisePercent, 3) + " %, THD " + juce::String (record.thdPercent, 3) + " % measured" + at;

                if (row.imdPercent > 0.0 && figure.isEmpty() && std::isfinite (record.imdPercent) && std::abs (record.imdPercent - row.imdPercent) > 0.05 * row.imdPercent)
                    figure = "IMD " + juce::String (record.imdPercent, 3) + " % against " + juce::String (row.imdPercent, 3) + " %" + at;

                for (int i = 0; i < curveSizes::frequencyGrid && row.responseTruthDb != nullptr && figure.isEmpty(); ++i)
                {
                    const auto hz = (double) record.frequencyHz[i];

                    if (! std::isfinite (record.magnitudeDb[i]) || std::abs (std::log2 (hz / 1000.0)) > 1.0 / 6.0)
                        continue;

                    ++pointsChecked;

                    if (std::abs (record.magnitudeDb[i] - row.responseTruthDb (hz)) > 3.0)
                        figure = "a point of " + juce::String (record.magnitudeDb[i], 1) + " dB at " + juce::String (hz, 0) + " Hz against " + juce::String (row.responseTruthDb (hz), 1) + " dB" + at;
                }

                if (row.compressor && echo.isEmpty() && record.responseState == liveFigureWithheldEcho)
                    echo = "the response withheld as an echo" + at;
            }

            EXPECT_TRUE (disagreement.isEmpty()) << name << ": " << disagreement;
            EXPECT_TRUE (figure.isEmpty()) << name << ": " << figure;
            EXPECT_TRUE (echo.isEmpty()) << name << ": " << echo;
        }

        // The probe that gives the response has shown it near 1 kHz.
        if (row.responseTruthDb != nullptr)
        {
            EXPECT_GT (pointsChecked, 0) << row.name;
        }

        // Steady products are measured by the end of their stage.
        if (row.imdPercent > 0.0)
        {
            EXPECT_EQ (record.productsState, liveFigureMeasured) << row.name << ": products " << liveFigureReadingName (record.productsState);
        }
    }
}

TEST (LiveViewOfFixture, ATonesEchoAloneShowsNoPointAtAnyHostBlockSize)
{
    // The fixture's pure 160 ms delay, no dry path, in its mono, stereo and latent builds, one
    // instance each prepared again at host blocks that split the frames and hops unevenly (64,
    // 1000) and that hold several hops (4096): each steady tone, started after the echo of the
    // one before has come out (with the capture reset, and without), comes out only as an echo,
    // and no publish shows a point of it.
    const test_utils::FixtureBuild builds[] { test_utils::FixtureBuild::monoSidechain, test_utils::FixtureBuild::stereo, test_utils::FixtureBuild::latent };

    for (const auto build : builds)
    {
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        ASSERT_TRUE (loadFixtureAsTarget (processor, { { "Model", "Gain Delay" }, { "Gain", "0" }, { "Delay", "7682" } }, build));
        setRawParameter (processor, "output_mode", 1.0f); // the probe feeds the target
        setRawParameter (processor, "generator_sweep_seconds", 2.0f);

        for (const auto blockSize : { 64, 256, 1000, 4096 })
        {
            processor.prepareToPlay (rate, blockSize);
            juce::AudioBuffer<float> buffer (2, blockSize);

            for (const auto resetCapture : { false, true })
            {
                for (const auto& kind : probeKinds)
                {
                    if (kind.toneHz.empty())
                        continue;

                    setRawParameter (processor, "generator_type", 0.0f);
                    playSilence (processor, buffer, 0.3, {});
                    setRawParameter (processor, "generator_type", (float) kind.generatorType);

                    if (resetCapture)
                        processor.resetCaptureState();

                    juce::String shown;
                    TraceReportSnapshot record;

                    playSilence (processor, buffer, 3.0, [&] (double seconds)
                        {
                            processor.publishing().copyOut (record);

                            for (int i = 0; i < curveSizes::frequencyGrid && shown.isEmpty(); ++i)
                                if (std::isfinite (record.magnitudeDb[i]))
                                    shown = juce::String (record.magnitudeDb[i], 2) + " dB at " + juce::String (record.frequencyHz[i], 1) + " Hz, " + juce::String (seconds, 2) + " s"; });

                    EXPECT_TRUE (shown.isEmpty()) << (int) build << " build, block " << blockSize << (resetCapture ? ", capture reset, " : ", ") << kind.name << ": " << shown;
                }
            }
        }
    }
}
TEST (LiveViewOfFixture, NoiseShowsALatentPathOnlyFromFramesLinedUpByItsLatency)
{
    // A fresh instance round the fixture's latent limiter below its ceiling (0 dB, 480 samples
    // late): a probe that places no delay plays first (or nothing), then noise, which finds the
    // latency and lines the frames up by it. Frames taken before that hold another stretch of the
    // output; blended into the averages they read up to 0.5 dB off at random points for a third of
    // a second, where a linear path's frames lined up right read it exactly. Every point shown is
    // the path's within 0.05 dB, and noise's curve shows within its 1.5 s.
    const char* firstProbes[] { "Off", "Sine", "Step", "Two-Tone", "Level Sweep" };

    for (const auto* first : firstProbes)
    {
        for (const auto* noise : { "White Noise", "Pink Noise" })
        {
            const auto kindNamed = [] (const char* name)
            { return std::find_if (probeKinds.begin(), probeKinds.end(), [name] (const ProbeKind& k)
                  { return juce::String (k.name) == name; })
                  ->generatorType; };

            BrivolanAudioProcessor processor;
            processor.prepareToPlay (rate, 512);
            ASSERT_TRUE (loadFixtureAsTarget (processor, { { "Model", "Limiter" } }, test_utils::FixtureBuild::latent));
            setRawParameter (processor, "output_mode", 1.0f); // the probe feeds the target
            juce::AudioBuffer<float> buffer (2, 512);
            setRawParameter (processor, "generator_type", (float) kindNamed (first));
            playSilence (processor, buffer, 1.0, {});
            setRawParameter (processor, "generator_type", (float) kindNamed (noise));

            juce::String off;
            auto shown = false;
            TraceReportSnapshot record;

            playSilence (processor, buffer, 1.5, [&] (double seconds)
                {
                    processor.publishing().copyOut (record);

                    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
                    {
                        if (! std::isfinite (record.magnitudeDb[i]))
                            continue;

                        shown = true;

                        if (off.isEmpty() && std::abs (record.magnitudeDb[i]) > 0.05f)
                            off = juce::String (record.magnitudeDb[i], 2) + " dB at " + juce::String (record.frequencyHz[i], 1) + " Hz at " + juce::String (seconds, 2) + " s";
                    } });

            EXPECT_TRUE (off.isEmpty()) << first << " then " << noise << ": " << off;
            EXPECT_TRUE (shown) << first << " then " << noise << ": no curve";
        }
    }
}

TEST (LiveViewOfFixture, WhatPlaysWhileTheProbeReachesNoTargetWithholdsNothingLater)
{
    // A fresh instance idles in its default set-up (Pass Through: the target hears the host, here
    // silence or a -120 dBFS hiss, while the reference is the generator's sweep), then the probe
    // is sent to the target, the sweep untouched or a Sine picked, and further probes follow. At
    // every publish each figure shown is the path's (response points and level-curve points within
    // 0.5 dB of the gain, the latency exactly 0), no figure is withheld (the path has no echo),
    // and each probe shows the response within 1 s of its start.
    struct Row
    {
        const char* name;
        float gainDb;
        float idleHissDb; // of the host's signal while idle (dBFS RMS); below -200: silence
        int firstProbe; // the generator type once the probe reaches the target; -1: as it was while idle
        int idleProbe = -1; // the generator type picked before idling; -1: the default, untouched
    };

    const Row rows[] {
        { "flat, idle then the sweep untouched", 0.0f, -300.0f, -1 },
        { "flat, idle then Sine", 0.0f, -300.0f, 1 },
        { "-6 dB, idling at -120 dBFS, then the sweep untouched", -6.0f, -120.0f, -1 },
        { "-6 dB, idling at -120 dBFS, then Sine", -6.0f, -120.0f, 1 },
        // The probe picked first, the target still hearing the host, then sent to it.
        { "flat, Sine picked while idle, then sent", 0.0f, -300.0f, -1, 1 },
        { "flat, Two-Tone picked while idle, then sent", 0.0f, -300.0f, -1, 8 },
    };

    constexpr double toleranceDb = 0.5;
    constexpr double showsWithinSeconds = 1.0;

    for (const auto& row : rows)
    {
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        ASSERT_TRUE (loadFixtureAsTarget (processor, { { "Model", "Gain Delay" }, { "Gain", juce::String (row.gainDb) } }, test_utils::FixtureBuild::stereo)) << row.name;
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (99);
        const auto hiss = (float) juce::Decibels::decibelsToGain ((double) row.idleHissDb, -400.0) * std::sqrt (3.0f);
        TraceReportSnapshot record;
        juce::String faults;

        const auto note = [&faults] (const juce::String& what)
        {
            if (faults.isEmpty())
                faults = what;
        };

        // Plays `seconds`; returns when the response first showed (seconds into the stage; -1: never).
        const auto play = [&] (double seconds, const juce::String& stage, bool idle)
        {
            auto firstShown = -1.0;

            for (juce::int64 samples = 0; samples < seconds * rate;)
            {
                const auto published = processor.publishing().getPublishCount();

                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (c, i, idle ? hiss * (2.0f * random.nextFloat() - 1.0f) : 0.0f);

                processor.processBlock (buffer, midi);
                samples += buffer.getNumSamples();

                if (processor.publishing().getPublishCount() == published)
                    continue;

                processor.publishing().copyOut (record);
                const auto at = (double) samples / rate;
                const auto where = " under " + stage + " at " + juce::String (at, 2) + " s";

                for (int i = 0; i < curveSizes::frequencyGrid; ++i)
                {
                    if (! std::isfinite (record.magnitudeDb[i]))
                        continue;

                    if (firstShown < 0.0)
                        firstShown = at;

                    if (std::abs (record.magnitudeDb[i] - row.gainDb) > toleranceDb)
                        note ("a point of " + juce::String (record.magnitudeDb[i], 2) + " dB at " + juce::String (record.frequencyHz[i], 1) + " Hz" + where);
                }

                if (std::isfinite (record.latencySamples) && record.latencySamples != 0.0f)
                    note ("latency " + juce::String (record.latencySamples) + " samples" + where);

                if (record.latencyState == latencyBeyondReach)
                    note ("latency beyond reach" + where);

                for (int i = 0; i < curveSizes::levelCurveBins; ++i)
                {
                    const auto gainDb = record.levelCurveOutputDb[i] - record.levelCurveInputDb[i];

                    if (record.levelCurveCoverage[i] >= levelCurveCoveredWeight && std::abs (gainDb - row.gainDb) > toleranceDb)
                        note ("a level-curve point of " + juce::String (gainDb, 2) + " dB gain at " + juce::String (record.levelCurveInputDb[i], 1) + " dBFS" + where);
                }

                for (const auto state : { record.responseState, record.levelCurveState })
                    if (state == liveFigureWithheldEcho || state == liveFigureWithheldNoDirectAnswer)
                        note (liveFigureReadingNames[(size_t) state] + where);
            }

            return firstShown;
        };

        if (row.idleProbe >= 0)
            setRawParameter (processor, "generator_type", (float) row.idleProbe);

        play (2.0, "the idle default set-up", true);
        EXPECT_TRUE (faults.isEmpty()) << row.name << ": " << faults;

        setRawParameter (processor, "output_mode", 1.0f);

        if (row.firstProbe >= 0)
            setRawParameter (processor, "generator_type", (float) row.firstProbe);

        const std::pair<int, double> probes[] { { row.firstProbe, 3.0 }, { 2, 3.0 }, { 1, 2.0 }, { 4, 2.0 }, { 3, 3.0 } };

        for (const auto& [type, seconds] : probes)
        {
            if (type >= 0)
                setRawParameter (processor, "generator_type", (float) type);

            const auto stage = juce::String (type < 0 ? "the probe picked while idle" : probeKinds[(size_t) type].name);
            const auto shown = play (seconds, stage, false);
            EXPECT_TRUE (shown >= 0.0 && shown <= showsWithinSeconds) << row.name << ": " << stage << " first showed the response at " << shown << " s";
        }

        EXPECT_TRUE (faults.isEmpty()) << row.name << ": " << faults;
    }
}

} // namespace live_view_of_fixture_test
