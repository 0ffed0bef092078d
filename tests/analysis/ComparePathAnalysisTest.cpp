// The compare paths, one block at a time: the record's shape, known paths at every block size,
// the tone figures of a linear path, the sweep curves each path keeps, and the step times.
#include "analysis/ComparePathAnalysis.h"
#include "RecordFields.h"
#include "analysis/FrequencyGrid.h"
#include "analysis/LevelCurveAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>

namespace compare_path_analysis_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = juce::MathConstants<double>::twoPi;
// These are the generator type codes the engine reads; type 0 is the default that settingsFor
// uses.
constexpr int sineType = 1, logSweepType = 3, twoToneType = 8;

// An amplitude ratio in dB, for example 0.5 gives -6.02 dB.
double dbOf (double ratio) { return 20.0 * std::log10 (ratio); }

/** `channels` x `samples` of x (n), the same on every channel. */
juce::AudioBuffer<float> block (int channels, int samples, const std::function<double (int)>& x)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (channel, i, (float) x (i));

    return buffer;
}

// The phase uses the file-wide 48 kHz rate, so one 1 kHz cycle takes 48 samples.
std::function<double (int)> sine (double hz, double amplitude)
{
    return [=] (int n)
    { return amplitude * std::sin (twoPi * hz * n / rate); };
}

/** A 1 kHz sine whose level climbs from -60 to 0 dBFS, evenly in dB, over `samples`. */
std::function<double (int)> levelRamp (int samples)
{
    // At n = 0 the level is -60 dB, an amplitude of 0.001, and halfway through it is -30 dB.
    // Because n stays below samples, the block never quite reaches 0 dBFS.
    return [=] (int n)
    { return std::pow (10.0, (-60.0 + 60.0 * n / samples) / 20.0) * std::sin (twoPi * 1000.0 * n / rate); };
}

std::function<double (int)> scaled (std::function<double (int)> x, double gain)
{
    return [=] (int n)
    { return gain * x (n); };
}

ComparePathSettings settingsFor (int generatorType = 0, float generatorHz = 1000.0f)
{
    ComparePathSettings settings;
    settings.sampleRate = rate;
    settings.generatorType = generatorType;
    settings.generatorFrequencyHz = generatorHz;
    // Every test runs with precisionHarmonics on.
    settings.precisionHarmonics = true;
    return settings;
}

// One engine is kept across runs, so its delay estimate, averages and sweep curves carry from
// block to block. run writes into the same result each time and returns a reference to it, so a
// reference taken earlier sees later runs.
struct Analysis
{
    std::unique_ptr<ComparePathAnalysis> engine = std::make_unique<ComparePathAnalysis>();
    CompareTraceResult result;

    const CompareTraceResult& run (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured, const ComparePathSettings& settings = settingsFor(), int path = ComparePathAnalysis::pluginBPath)
    {
        ComparePathSource source;
        source.label = "B: Half";
        // The block size recorded in the result is taken from the measured block's length.
        source.blockSize = measured.getNumSamples();
        engine->analyseComparePath (path, settings, source, reference, measured, result);
        return result;
    }
};
} // namespace

//==============================================================================
TEST (ComparePaths, AnEmptyBlockOrNoRateLeavesTheWholeDefaultRecord)
{
    const auto tone = block (2, 512, sine (1000.0, 0.5));
    struct Case
    {
        const char* name;
        int referenceSamples, measuredSamples;
        double sampleRate;
    };
    const Case cases[] = {
        { "no samples", 0, 0, rate },
        { "no measured samples", 512, 0, rate },
        { "no reference samples", 0, 512, rate },
        { "rate 0", 512, 512, 0.0 },
        { "rate NaN", 512, 512, std::numeric_limits<double>::quiet_NaN() },
    };

    for (const auto& c : cases)
    {
        Analysis analysis;
        // This first, valid run fills the record, so the bad block that follows must put every
        // field back to its default rather than simply leave stale values.
        analysis.run (tone, tone); // whatever a block left must go

        auto settings = settingsFor();
        settings.sampleRate = c.sampleRate;
        const auto& r = analysis.run (block (2, c.referenceSamples, sine (1000.0, 0.5)), block (2, c.measuredSamples, sine (1000.0, 0.5)), settings);

        EXPECT_FALSE (r.valid) << c.name;
        // differingFields names every field that differs from a default-built record; an empty
        // list means the whole record is back to default.
        EXPECT_EQ (record_fields::differingFields (r, CompareTraceResult {}), std::vector<std::string> {}) << c.name;
    }
}

TEST (ComparePaths, BlockLengthSetsTheDecimatedPointsAndChannelsTheStereoCurves)
{
    struct Case
    {
        int samples, measuredChannels, decimation, points;
    };
    // Up to 256 samples each sample gives one point; longer blocks are decimated down to 256
    // points. At 511 samples the decimation is still 1, so only the first 256 samples are taken.
    const Case cases[] = {
        { 1, 1, 1, 1 },
        { 100, 1, 1, 100 },
        { 100, 2, 1, 100 },
        { 511, 2, 1, 256 },
        { 1024, 2, 4, 256 },
        { 4096, 1, 16, 256 },
    };

    for (const auto& c : cases)
    {
        // A measured ramp shows which sample each waveform point took.
        const auto ramp = [] (int n)
        { return 0.1 + n * 1.0e-4; };
        Analysis analysis;
        const auto& r = analysis.run (block (2, c.samples, ramp), block (c.measuredChannels, c.samples, ramp));
        const auto where = ::testing::Message() << c.samples << " samples, " << c.measuredChannels << " measured channels";

        ASSERT_TRUE (r.valid) << where;
        EXPECT_EQ (r.blockSize, c.samples) << where;
        EXPECT_EQ (r.label, "B: Half") << where;

        for (int p = 0; p < curveSizes::history; ++p)
        {
            if (p < c.points)
            {
                EXPECT_FLOAT_EQ (r.measuredWaveform[p], (float) ramp (p * c.decimation)) << "point " << p << ", " << where;
                EXPECT_GT (r.measuredEnvelopeDb[p], -72.0f) << "point " << p << ", " << where;
            }
            else
            {
                // Points past the filled ones keep the empty values of 0 in the waveform and -120
                // dB in the envelope.
                EXPECT_EQ (r.measuredWaveform[p], 0.0f) << "point " << p << ", " << where;
                EXPECT_EQ (r.measuredEnvelopeDb[p], -120.0f) << "point " << p << ", " << where;
            }
        }

        // Identical channels: no side signal, and left, right and mid alike.
        for (int i = 0; i < curveSizes::frequencyGrid; ++i)
        {
            if (c.measuredChannels == 1)
            {
                // With a mono measured block none of the stereo curves is computed, and all stay
                // at the -120 dB floor.
                for (const auto* curve : { r.leftSpectrumDb, r.rightSpectrumDb, r.midSpectrumDb, r.sideSpectrumDb })
                    EXPECT_EQ (curve[i], -120.0f) << "point " << i << ", " << where;
            }
            else
            {
                EXPECT_LE (r.sideSpectrumDb[i], -100.0f) << "point " << i << ", " << where;
                EXPECT_NEAR (r.leftSpectrumDb[i], r.midSpectrumDb[i], 1.0e-3f) << "point " << i << ", " << where;
                EXPECT_NEAR (r.rightSpectrumDb[i], r.midSpectrumDb[i], 1.0e-3f) << "point " << i << ", " << where;
            }
        }
    }
}

TEST (ComparePaths, KnownPathsReadTheirGainAtEveryBlockSize)
{
    const auto toneIndex = nearestGridPoint (1000.0);

    for (const auto samples : { 64, 512, 2048, 4096 })
    {
        for (const auto gain : { 1.0, 0.5 })
        {
            const auto where = ::testing::Message() << "gain " << gain << ", " << samples << " samples";
            // The expected gain is 0 dB for unity and -6.02 dB for half.
            const auto expectedDb = dbOf (gain);
            Analysis analysis;

            const auto tone = sine (1000.0, 0.5);
            const auto& steady = analysis.run (block (2, samples, tone), block (2, samples, scaled (tone, gain)), settingsFor (sineType));
            EXPECT_NEAR (steady.gainDb, expectedDb, 0.01) << where;
            // A sine of amplitude 0.5 x gain has an RMS of 0.5 x gain / sqrt 2, so half gain gives
            // -15.05 dBFS. Blocks shorter than 1000 samples hold only part of a 48-sample cycle at
            // their end, hence the wider tolerance.
            EXPECT_NEAR (steady.measuredRmsDb, dbOf (0.5 * gain / std::sqrt (2.0)), samples < 1000 ? 0.3 : 0.02) << where;

            // Within a sixth of an octave of the tone.
            for (int i = toneIndex - 3; i <= toneIndex + 3; ++i)
                EXPECT_NEAR (steady.magnitudeDb[i], expectedDb, 0.1) << gridFrequencyHz (i) << " Hz, " << where;

            // A steady sine has no level step, so the attack and release times read 0.
            EXPECT_EQ (steady.attackMs, 0.0f) << where;
            EXPECT_EQ (steady.releaseMs, 0.0f) << where;

            const auto ramp = levelRamp (samples);
            const auto& climbing = analysis.run (block (2, samples, ramp), block (2, samples, scaled (ramp, gain)));
            // A linear gain follows the input dB for dB, so ratioLike is 1. gainOffsetDb is only
            // read from 512 samples up and is 0 below that.
            EXPECT_NEAR (climbing.ratioLike, 1.0f, 0.02f) << where;
            EXPECT_NEAR (climbing.gainOffsetDb, samples >= 512 ? expectedDb : 0.0, 0.1) << where;
            EXPECT_NEAR (climbing.gainDb, expectedDb, 0.01) << where;
        }
    }
}

TEST (ComparePaths, LinearPathReadsCleanInOneBlock)
{
    constexpr int samples = 2048;
    const auto binHz = rate / hopSizes::frame;

    // The three frequencies are 1 kHz, the bin centre nearest it, and a point halfway between
    // bins, where window leakage is worst.
    for (const auto hz : { 1000.0, std::round (1000.0 / binHz) * binHz, (std::round (1000.0 / binHz) + 0.5) * binHz })
    {
        const auto where = ::testing::Message() << hz << " Hz";
        Analysis analysis;
        const auto tone = sine (hz, 0.5);
        const auto& r = analysis.run (block (1, samples, tone), block (1, samples, scaled (tone, 0.5)), settingsFor (sineType, (float) hz));

        EXPECT_LE (r.thdPercent, 0.01f) << where;
        EXPECT_LE (r.thdPlusNoisePercent, 0.1f) << where;
        EXPECT_LE (r.residualPercent, 0.01f) << where;
        // Harmonic 1 is the reference: 0 dB and 100 %.
        EXPECT_EQ (r.harmonicLevelDb[0], 0.0f) << where;
        EXPECT_EQ (r.harmonicDisplayPercent[0], 100.0f) << where;

        for (int h = 2; h <= 10; ++h)
            EXPECT_LE (r.harmonicLevelDb[h - 1], -90.0f) << "harmonic " << h << ", " << where;

        for (int h = 2; h <= 7; ++h)
            EXPECT_LE (r.harmonicDisplayPercent[h - 1], 0.01f) << "harmonic " << h << ", " << where;
    }

    for (const auto hz : { 1000.0, 7000.0 })
    {
        // The second tone is the first times 0.008571428, but at least 20 Hz: 1 kHz gives 8.57 Hz,
        // so 20 Hz is used, and 7 kHz gives 60 Hz.
        const auto second = std::max (hz * 0.008571428, 20.0);
        const auto twoTone = [=] (int n)
        { return 0.0625 * (std::sin (twoPi * hz * n / rate) + std::sin (twoPi * second * n / rate)); };
        Analysis analysis;
        const auto& r = analysis.run (block (1, samples, twoTone), block (1, samples, scaled (twoTone, 0.5)), settingsFor (twoToneType, (float) hz));
        // 1 kHz's 20 Hz partner lies too close for any product to be told apart: not measured, not 0.
        if (hz == 1000.0)
            EXPECT_TRUE (std::isnan (r.imdPercent)) << "two-tone at " << hz << " Hz: " << r.imdPercent;
        else
            EXPECT_LE (r.imdPercent, 0.1f) << "two-tone at " << hz << " Hz";
    }
}

TEST (ComparePaths, ADelayedLinearPathReadsCleanAtEveryBlockSize)
{
    // A -6.02 dB B behind the reference by `delay` samples, block after block of one steady
    // 1.1 kHz sine: the frames hold the path's last samples and are lined up by the delay.
    const auto tone = sine (1100.0, 0.5);

    for (const auto samples : { 256, 512 })
    {
        for (const auto delay : { 0, 30, 48, 480 })
        {
            const auto where = ::testing::Message() << samples << " samples, delay " << delay;
            Analysis analysis;
            // r points at the engine's single result, which each run overwrites, so after the loop
            // it holds the last block's figures.
            const CompareTraceResult* r = nullptr;

            // The 6144 samples make 24 blocks of 256 or 12 of 512. A 480-sample delay is longer
            // than either block, so the engine has to carry samples across blocks.
            for (int start = 0; start < 6144; start += samples)
            {
                // Each block is cut from one continuous signal at offset start, so the phase runs
                // on unbroken from block to block.
                const auto reference = block (2, samples, [&] (int i)
                    { return tone (start + i); });
                const auto delayed = block (2, samples, [&] (int i)
                    { return start + i >= delay ? 0.5 * tone (start + i - delay) : 0.0; });
                r = &analysis.run (reference, delayed, settingsFor (sineType, 1100.0f));
            }

            EXPECT_LT (r->thdPercent, 0.1f) << where;
            EXPECT_LT (r->thdPlusNoisePercent, 0.1f) << where;
            EXPECT_LT (r->residualPercent, 0.1f) << where;
            EXPECT_NEAR (r->gainDb, -6.02f, 0.05f) << where;
            std::cout << where << ": THD " << r->thdPercent << " %, THD+N " << r->thdPlusNoisePercent << " %, residual " << r->residualPercent
                      << " %, gain " << r->gainDb << " dB\n";

            // Broadband, the delay is found exactly, and the lined-up frames leave no residual.
            juce::Random random (delay + samples);
            std::vector<float> noise (6144);
            for (auto& x : noise)
                x = random.nextFloat() - 0.5f;

            Analysis noiseAnalysis;
            for (int start = 0; start < (int) noise.size(); start += samples)
            {
                r = &noiseAnalysis.run (block (1, samples, [&] (int i)
                                            { return noise[(size_t) (start + i)]; }),
                    block (1, samples, [&] (int i)
                        { return start + i >= delay ? 0.5 * noise[(size_t) (start + i - delay)] : 0.0; }));
            }

            // Noise has no period, so only one lag lines the frames up, and the estimate must
            // equal the delay exactly.
            EXPECT_EQ (noiseAnalysis.engine->getMeasuredDelaySamples (ComparePathAnalysis::pluginBPath), delay) << where;
            EXPECT_LT (r->residualPercent, 0.1f) << "noise, " << where;
            EXPECT_NEAR (r->gainDb, -6.02f, 0.05f) << "noise, " << where;
        }
    }
}

TEST (ComparePaths, ProductsOnlyUnderTwoToneAndTheResidualOtherwise)
{
    constexpr int samples = 2048;
    const auto twoTone = [] (int n)
    { return 0.0625 * (std::sin (twoPi * 1000.0 * n / rate) + std::sin (twoPi * 20.0 * n / rate)); };
    // A 5.5 kHz spur 40 dB under a 1 kHz tone, between its harmonics: residual to a sine probe.
    const auto spurred = [] (int n)
    { return 0.5 * std::sin (twoPi * 1000.0 * n / rate) + 0.005 * std::sin (twoPi * 5500.0 * n / rate); };

    Analysis analysis;
    const auto& products = analysis.run (block (1, samples, twoTone), block (1, samples, twoTone), settingsFor (twoToneType));
    // The products sit at 1 kHz minus and plus k x 20 Hz for k = 1 to 4, lower one first: 980,
    // 1020, 960 and so on.
    const float expectedHz[] = { 980, 1020, 960, 1040, 940, 1060, 920, 1080 };

    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR (products.imdFrequencyHz[i], expectedHz[i], 0.5f) << "product " << i;

    // Under two-tone the residual reads 0 and its first frequency slot is left empty.
    EXPECT_EQ (products.residualPercent, 0.0f) << "no residual under Two-Tone";
    EXPECT_EQ (products.residualFrequencyHz[0], 0.0f);

    for (const auto type : { 0, sineType })
    {
        // For type 0 and for a sine, a 0.005 spur against 0.5 is 1 %, found within one bin (rate
        // over frame) of 5.5 kHz, while every IMD field keeps its empty value.
        const auto& residual = analysis.run (block (1, samples, sine (1000.0, 0.5)), block (1, samples, spurred), settingsFor (type));
        EXPECT_NEAR (residual.residualPercent, 1.0f, 0.02f) << "type " << type;
        EXPECT_NEAR (residual.residualFrequencyHz[0], 5500.0f, rate / hopSizes::frame) << "type " << type;
        EXPECT_EQ (residual.imdPercent, 0.0f) << "type " << type;
        EXPECT_EQ (residual.imdLevelDb[0], -120.0f) << "type " << type;
        EXPECT_EQ (residual.imdFrequencyHz[0], 0.0f) << "type " << type;
    }
}

TEST (ComparePaths, EachPathGathersItsOwnSweepCurvesUntilReset)
{
    constexpr int samples = 2048;
    const auto tone = block (1, samples, sine (1000.0, 0.5));
    const auto point = nearestGridPoint (1000.0);
    const auto fundamentalDb = (float) dbOf (0.5);

    Analysis analysis;
    const auto sweep = settingsFor (logSweepType);
    analysis.run (tone, tone, sweep);
    const auto& twice = analysis.run (tone, tone, sweep);
    // The expected value is what two steps of 0.74 smoothing from 0 dB give: -6.02 x (1 - 0.5476)
    // is about -2.72 dB.
    const auto expected = fundamentalDb * (1.0f - 0.74f * 0.74f);
    EXPECT_NEAR (twice.sweepFundamentalDb[point], expected, 0.02f);
    EXPECT_NEAR (twice.sweepThdPercent[point], 0.0f, 0.01f);

    // A plug-in's NaN block leaves the curves as they were.
    const auto broken = block (1, samples, [] (int)
        { return std::numeric_limits<double>::quiet_NaN(); });
    // A block of NaN output under the sweep must leave the curves as they were.
    analysis.run (tone, broken, sweep);

    const auto& later = analysis.run (tone, tone, settingsFor (sineType));
    EXPECT_NEAR (later.sweepFundamentalDb[point], expected, 0.02f) << "copied in while no sweep plays";

    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
    {
        // Every grid point stays finite, and every point but the tone's keeps its starting value
        // of 0.
        EXPECT_TRUE (std::isfinite (later.sweepFundamentalDb[i]) && std::isfinite (later.sweepThdPercent[i])) << "point " << i;

        if (i != point)
        {
            EXPECT_EQ (later.sweepFundamentalDb[i], 0.0f) << "point " << i;
        }
    }

    // The difference path keeps its own curves, which this test never swept, so its value at the
    // tone's point is 0.
    const auto& difference = analysis.run (tone, tone, settingsFor (sineType), ComparePathAnalysis::differencePath);
    EXPECT_EQ (difference.sweepFundamentalDb[point], 0.0f) << "the other path keeps its own";

    analysis.engine->reset();
    // After reset, a fresh run shows the curves back at 0.
    EXPECT_EQ (analysis.run (tone, tone, settingsFor (sineType)).sweepFundamentalDb[point], 0.0f);
}

TEST (ComparePaths, DelayedPathReadsItsGroupDelayAndACentredImpulse)
{
    // A click mid-frame and the same click 10 samples later: the window weighs them alike.
    constexpr int samples = 2048, click = 1019, delay = 10;
    const auto clickAt = [] (int at)
    {
        return [at] (int n)
        { return n == at ? 0.5 : 0.0; };
    };

    auto settings = settingsFor();
    settings.phaseUnwrap = settings.phaseNormalize = true;
    Analysis analysis;
    // Both clicks sit near the middle of the 2048-sample frame, at 1019 and 1029, so the window
    // weighs them about alike and the gain reads 0 dB.
    const auto& r = analysis.run (block (1, samples, clickAt (click)), block (1, samples, clickAt (click + delay)), settings);

    // The impulse response peaks at 1 in its centre slot, 256, with its neighbours near 0.
    EXPECT_EQ (r.impulseResponse[256], 1.0f);
    EXPECT_NEAR (r.impulseResponse[255], 0.0f, 1.0e-4f);
    EXPECT_NEAR (r.impulseResponse[257], 0.0f, 1.0e-4f);
    EXPECT_EQ (r.phaseDeg[nearestGridPoint (1000.0)], 0.0f) << "normalised at 1 kHz";
    // Group delay reads 0 at the two end points of the grid; every point between them reads 10 x
    // 1000 / 48000, about 0.208 ms.
    EXPECT_EQ (r.groupDelayMs[0], 0.0f);
    EXPECT_EQ (r.groupDelayMs[curveSizes::frequencyGrid - 1], 0.0f);

    for (int i = 1; i < curveSizes::frequencyGrid - 1; ++i)
    {
        EXPECT_NEAR (r.groupDelayMs[i], delay * 1000.0 / rate, 1.0e-3) << gridFrequencyHz (i) << " Hz";
        EXPECT_NEAR (r.magnitudeDb[i], 0.0f, 0.01f) << gridFrequencyHz (i) << " Hz";
    }
}

TEST (ComparePaths, EnvelopeStepTimes)
{
    // Ten points before the step at point 10; decimation 4 at 48 kHz: a point is 1/12 ms.
    struct Case
    {
        const char* name;
        bool rising;
        float stepDb; // of the reference at point 10
        std::vector<float> measured; // from point 9 on; the points before hold the first value
        float expectedMs;
    };
    const Case cases[] = {
        { "rise, output dips and takes 3 points back", true, 30.0f, { -40, -50, -48, -47, -46, -40 }, 0.25f },
        { "rise, output moves with the input", true, 30.0f, { -40, -10, -10, -10 }, 0.0f },
        { "rise under 3 dB", true, 2.9f, { -40, -50, -48, -47, -46, -40 }, 0.0f },
        { "rise, output moves less than 1 dB", true, 30.0f, { -40, -40.9f, -30, -30 }, 0.0f },
        { "rise, output never gets back", true, 30.0f, { -40, -50, -50, -50 }, 0.0f },
        { "fall, output swells and takes 2 points down", false, 30.0f, { -10, -5, -6, -7, -20 }, 2.0f / 12.0f },
        { "fall, output moves with the input", false, 30.0f, { -10, -40, -40, -40 }, 0.0f },
    };

    for (const auto& c : cases)
    {
        constexpr int points = 16, stepPoint = 10;
        float reference[points], measured[points];

        for (int i = 0; i < points; ++i)
        {
            const auto before = c.rising ? -40.0f : -10.0f;
            // A rise goes from -40 dB to -10 dB at point 10; a fall goes from -10 dB to -40 dB.
            reference[i] = i < stepPoint ? before : before + (c.rising ? c.stepDb : -c.stepDb);
            // j maps point 9 to the first measured value and point 10 to the second, holding the
            // last value beyond the end. In the first case points 10 to 13 read -50, -48, -47 and
            // -46, and points 14 and 15 read -40.
            const auto j = std::clamp (i - (stepPoint - 1), 0, (int) c.measured.size() - 1);
            measured[i] = i < stepPoint - 1 ? c.measured.front() : c.measured[(size_t) j];
        }

        // The first case takes 3 points back at 1/12 ms each, 0.25 ms; the swelling fall takes 2
        // points, 2/12 ms. A rise under 3 dB, a dip under 1 dB, or no recovery all read 0.
        EXPECT_NEAR (measureEnvelopeStepMs (points, reference, measured, 4, rate, c.rising), c.expectedMs, 1.0e-5f) << c.name;
        // With five points the run ends before the step at point 10, so no step is found and the
        // result is 0.
        EXPECT_EQ (measureEnvelopeStepMs (5, reference, measured, 4, rate, c.rising), 0.0f) << "five points, " << c.name;
    }
}

TEST (ComparePaths, RelativeDifferenceIsTheDifferenceOverTheLouderOfAAndB)
{
    struct Case
    {
        float aDb, bDb, differenceDb, expectedDb;
    };
    // The result is the difference minus the louder of A and B: -12.0206 - (-6) = -6.0206. When
    // both are silent the floor is 1e-6, -120 dB, so -20 dB reads as +100. A NaN difference reads
    // as -120 dB.
    const Case cases[] = {
        { -6.0f, -12.0206f, -12.0206f, -6.0206f }, // B 6 dB under a unity A
        { -12.0f, -6.0f, -12.0f, -6.0f }, // B the louder
        { -6.0f, -6.0f, -120.0f, -120.0f }, // B identical to A
        { -6.0f, -6.0f, -100.0f, -120.0f }, // -100 dB counts as silence
        { -120.0f, -120.0f, -20.0f, 100.0f }, // both silent: re 1e-6
        { -6.0f, -6.0f, std::numeric_limits<float>::quiet_NaN(), -120.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (relativeDifferenceDb (c.aDb, c.bDb, c.differenceDb), c.expectedDb, 1.0e-3f) << c.aDb << " " << c.bDb << " " << c.differenceDb;
}
} // namespace compare_path_analysis_test
