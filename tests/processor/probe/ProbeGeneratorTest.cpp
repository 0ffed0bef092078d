/*
 * Tests ProbeGenerator's per-sample output for each signal type at 48 kHz, checking levels,
 * frequencies, sweeps, steps, impulse spacing, two-tone content and pink-noise slope. It also
 * checks that non-finite settings fall back to the defaults, that a seed reproduces noise, and
 * what reset keeps. Each sample comes from nextSample with a GeneratorInputs of type, frequency,
 * period, level and rate. Helpers render sample runs, take peaks over ranges, and measure one
 * component's amplitude by correlation. The pink filter step is tested on its own from a zero
 * state.
 */
#include "processor/probe/ProbeGenerator.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <limits>

namespace probe_generator_test
{
namespace
{
// Every test renders at this rate, and amplitudeAt assumes it too.
constexpr double rate = 48000.0;

// The order is type, frequency, period in seconds, level in dB, then rate.
GeneratorInputs inputs (int type, float hz = 1000.0f, float periodSeconds = 4.0f, float levelDb = -18.0f)
{
    return { type, hz, periodSeconds, levelDb, rate };
}

std::vector<float> render (ProbeGenerator& generator, const GeneratorInputs& in, int count)
{
    std::vector<float> out ((size_t) count);
    for (auto& sample : out)
        sample = generator.nextSample (in);
    return out;
}

float peakOf (const std::vector<float>& samples, size_t start, size_t end)
{
    float peak = 0.0f;
    for (auto i = start; i < end; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

/** Amplitude of the component at `hz`, by correlation over whole seconds. */
double amplitudeAt (const std::vector<float>& samples, double hz)
{
    // The amplitude is 2 * |sum of x * e^(jw)| / N, which is exact when the run holds whole
    // cycles. For example, 48000 samples of a 1000 Hz sine with amplitude A give A.
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto w = juce::MathConstants<double>::twoPi * hz * (double) i / rate;
        re += samples[i] * std::cos (w);
        im += samples[i] * std::sin (w);
    }
    return 2.0 * std::sqrt (re * re + im * im) / (double) samples.size();
}

// -18 dB is about 0.1259 of full scale.
const float minus18dB = std::pow (10.0f, -18.0f / 20.0f);
} // namespace

TEST (ProbeGenerator, SineStartsAtZeroAndPeaksAtTheLevel)
{
    ProbeGenerator generator (1);
    const auto samples = render (generator, inputs (generatorSine), 48000);
    // The phase starts at 0, so the first sample is exactly 0. Sample 12 then checks the phase
    // step of 2π * 1000 / 48000 per sample.
    EXPECT_EQ (samples[0], 0.0f);
    EXPECT_NEAR (samples[12], minus18dB * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * 12 / rate), 1.0e-6);
    EXPECT_NEAR (peakOf (samples, 0, samples.size()), minus18dB, 1.0e-4);
    EXPECT_NEAR (amplitudeAt (samples, 1000.0), minus18dB, 1.0e-3);
}

TEST (ProbeGenerator, FrequencyIsLimitedTo20HzAndBelowNyquist)
{
    // 10 Hz rises to 20 Hz, and 30 kHz falls to 0.475 * 48000 = 22800 Hz.
    const std::pair<float, double> cases[] = { { 10.0f, 20.0 }, { 1000.0f, 1000.0 }, { 30000.0f, 0.475 * rate } };

    for (const auto& [asked, played] : cases)
    {
        ProbeGenerator generator (1);
        generator.nextSample (inputs (generatorSine, asked));
        // After one sample the phase is one step, so the phase advances after each sample is
        // produced.
        EXPECT_NEAR (generator.getPhase(), juce::MathConstants<double>::twoPi * played / rate, 1.0e-12) << asked;
    }
}

TEST (ProbeGenerator, LogSweepRunsFrom20HzTo20kHzOncePerPeriod)
{
    ProbeGenerator generator (1);
    const auto in = inputs (generatorLogSweep, 1000.0f, 1.0f);

    generator.nextSample (in);
    EXPECT_NEAR (generator.getPhase(), juce::MathConstants<double>::twoPi * 20.0 / rate, 1.0e-12) << "first step at 20 Hz";

    // 1 + 47998 samples have been played, so the next call is the 48000th sample, the last in the
    // one-second period.
    render (generator, in, 47998);
    const auto phaseBefore = generator.getPhase();
    generator.nextSample (in); // the last sample of the period sweeps at just under 20 kHz
    auto step = generator.getPhase() - phaseBefore;
    // A negative step means the phase wrapped past 2π in that sample.
    if (step < 0.0)
        step += juce::MathConstants<double>::twoPi;
    EXPECT_NEAR (step * rate / juce::MathConstants<double>::twoPi, 20000.0, 5.0);
    const auto position = generator.getSweepPosition();
    // At the end of the period the position is within 1e-9 of 0 or of 1.
    EXPECT_LT (std::min (position, 1.0 - position), 1.0e-9) << "the period wraps after T seconds";
}

TEST (ProbeGenerator, LevelSweepAndStepFollowTheirLevelOffsets)
{
    ProbeGenerator levelSweep (1);
    const auto swept = render (levelSweep, inputs (generatorLevelSweep, 1000.0f, 1.0f), 48000);
    // The level rises 60 dB over 1 s, so in the first 480 samples (10 ms) it gains 0.6 dB. That is
    // a factor of 10^(0.6 / 20), about 1.07. Halfway through, the level sits at -30 dB.
    EXPECT_NEAR (peakOf (swept, 0, 480), minus18dB * 0.001f * 1.07f, minus18dB * 0.0001f) << "starts 60 dB down";
    EXPECT_NEAR (peakOf (swept, 47520, 48000), minus18dB, minus18dB * 0.02f) << "ends at full level";
    EXPECT_NEAR (peakOf (swept, 23760, 24240), minus18dB * std::pow (10.0f, -30.0f / 20.0f), minus18dB * 0.002f);

    ProbeGenerator step (1);
    const auto stepped = render (step, inputs (generatorStep, 1000.0f, 1.0f), 48000);
    // Over each quarter of the one-second period, the level offset is -36, 0, -18 and -36 dB.
    const std::pair<size_t, float> quarters[] = { { 0, -36.0f }, { 12000, 0.0f }, { 24000, -18.0f }, { 36000, -36.0f } };
    for (const auto& [start, offsetDb] : quarters)
        EXPECT_NEAR (peakOf (stepped, start + 100, start + 11900), minus18dB * std::pow (10.0f, offsetDb / 20.0f), 1.0e-4) << start;
}

TEST (ProbeGenerator, ImpulsesAreSpacedByTheShortestPeriod)
{
    ProbeGenerator generator (1);
    // A 0.1 s period is played as 0.25 s. At 48 kHz that is 12000 zeros between impulses, so they
    // fall at samples 0, 12001 and 24002.
    const auto samples = render (generator, inputs (generatorImpulse, 1000.0f, 0.1f), 24003);

    EXPECT_FLOAT_EQ (samples[0], minus18dB);
    EXPECT_FLOAT_EQ (samples[12001], minus18dB) << "12000 zeros at 0.25 s";
    EXPECT_FLOAT_EQ (samples[24002], minus18dB);
    // 24000 zeros out of 24003 samples means exactly three impulses.
    EXPECT_EQ (std::count (samples.begin(), samples.end(), 0.0f), 24000);
}

TEST (ProbeGenerator, TwoToneAddsALowToneAtHalfGain)
{
    // Each pair is the requested frequency and the low tone expected with it.
    const std::pair<float, double> cases[] = { { 7000.0f, 60.0 }, { 1000.0f, 20.0 } };

    for (const auto& [high, low] : cases)
    {
        ProbeGenerator generator (1);
        const auto samples = render (generator, inputs (generatorTwoTone, high), 48000);
        // Both tones come out at half the set amplitude, about 0.063.
        EXPECT_NEAR (amplitudeAt (samples, high), 0.5 * minus18dB, 2.0e-3) << high;
        EXPECT_NEAR (amplitudeAt (samples, low), 0.5 * minus18dB, 2.0e-3) << high;
        // A frequency between the tones, 2 * low + 7 Hz, must carry nothing.
        EXPECT_LT (amplitudeAt (samples, 2.0 * low + 7.0), 2.0e-3) << "nothing else";
    }
}

TEST (ProbeGenerator, PinkNoiseFallsThreeDecibelsPerOctave)
{
    // 256 Hann-windowed frames of 4096 samples are averaged into a power spectrum. The frame
    // buffer has 2 * size floats because JUCE's frequency-only transform works in place on that
    // length.
    constexpr int order = 12, size = 1 << order, frames = 256;
    ProbeGenerator generator (1234);
    juce::dsp::FFT fft (order);
    std::vector<double> power (size / 2, 0.0);
    std::vector<float> frame (2 * size);

    for (int f = 0; f < frames; ++f)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int i = 0; i < size; ++i)
        {
            const auto window = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / size);
            frame[(size_t) i] = window * generator.nextSample (inputs (generatorPinkNoise, 1000.0f, 4.0f, 0.0f));
        }
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (size_t bin = 0; bin < power.size(); ++bin)
            power[bin] += (double) frame[bin] * frame[bin];
    }

    // Mean density per third-octave band, compared with a -3 dB/octave line through their average.
    std::vector<std::pair<double, double>> bands; // (octaves above 100 Hz, dB)
    // Each band spans from low to low * 1.26, about a third of an octave, for bands from 100 Hz up
    // to 10 kHz.
    for (double low = 100.0; low * 1.26 <= 10000.0; low *= std::pow (2.0, 1.0 / 3.0))
    {
        // A frequency maps to bin f * 4096 / 48000. For example, 100 Hz is bin 8.53, so the band's
        // first bin is 9.
        const auto first = (size_t) std::ceil (low * size / rate), last = (size_t) std::floor (low * 1.26 * size / rate);
        double sum = 0.0;
        for (auto bin = first; bin <= last; ++bin)
            sum += power[bin];
        bands.emplace_back (std::log2 (low / 100.0), 10.0 * std::log10 (sum / (double) (last - first + 1)));
    }

    // The offset is the mean of db + 3 * octaves, which fits a line with a fixed -3 dB/octave
    // slope through the bands.
    double offset = 0.0;
    for (const auto& [octaves, db] : bands)
        offset += db + 3.0 * octaves;
    offset /= (double) bands.size();

    for (const auto& [octaves, db] : bands)
        EXPECT_NEAR (db, offset - 3.0 * octaves, 1.0) << 100.0 * std::pow (2.0, octaves) << " Hz";
}

TEST (ProbeGenerator, MinusHundredDecibelsIsSilentForEveryType)
{
    // This loop includes type 0, so even the off type must output exact zeros at -100 dB.
    for (int type = 0; type < generatorTypeCount; ++type)
    {
        ProbeGenerator generator (1);
        const auto samples = render (generator, inputs (type, 1000.0f, 0.25f, -100.0f), 4096);
        EXPECT_EQ (peakOf (samples, 0, samples.size()), 0.0f) << type;
    }
}

TEST (ProbeGenerator, NonFiniteSettingsPlayTheirParametersDefaults)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        float hz, periodSeconds, levelDb;
    };
    const Case cases[] = {
        { "NaN frequency", nan, 4.0f, -18.0f },
        { "+inf frequency", inf, 4.0f, -18.0f },
        { "-inf frequency", -inf, 4.0f, -18.0f },
        { "NaN level", 1000.0f, 4.0f, nan },
        { "+inf level", 1000.0f, 4.0f, inf },
        { "-inf level", 1000.0f, 4.0f, -inf },
        { "NaN sweep time", 1000.0f, nan, -18.0f },
        { "+inf sweep time", 1000.0f, inf, -18.0f },
        { "-inf sweep time", 1000.0f, -inf, -18.0f },
        { "all NaN", nan, nan, nan },
    };
    // generatorOff is only a placeholder here. Each case replaces the type with the type under
    // test.
    const auto defaults = inputs (generatorOff, defaultGeneratorFrequencyHz, defaultGeneratorSweepSeconds, defaultGeneratorLevelDb);

    // Type 0 is skipped because it plays nothing that could differ.
    for (int type = 1; type < generatorTypeCount; ++type)
    {
        for (const auto& c : cases)
        {
            // Both generators share seed 5, so a match must hold sample for sample, noise types
            // included.
            ProbeGenerator damaged (5), reference (5);
            auto expected = defaults;
            expected.type = type;
            const auto samples = render (damaged, inputs (type, c.hz, c.periodSeconds, c.levelDb), 24000);
            EXPECT_TRUE (std::all_of (samples.begin(), samples.end(), [] (float x)
                { return std::isfinite (x); }))
                << type << ", " << c.name;
            EXPECT_EQ (samples, render (reference, expected, 24000)) << type << ", " << c.name;
        }
    }

    // A NaN frequency passed straight to limitFrequency gives the 20 Hz floor, and +inf gives the
    // 0.475 * rate ceiling.
    EXPECT_EQ (ProbeGenerator::limitFrequency (nan, rate), 20.0);
    EXPECT_EQ (ProbeGenerator::limitFrequency (inf, rate), 0.475 * rate);
}

TEST (ProbeGenerator, NoiseIsReproducibleFromItsSeedAndResetKeepsTheSourceRunning)
{
    ProbeGenerator a (99), b (99);
    const auto first = render (a, inputs (generatorWhiteNoise), 64);
    // The same seed gives the same noise, and white noise stays within the set amplitude.
    EXPECT_EQ (first, render (b, inputs (generatorWhiteNoise), 64));
    EXPECT_LE (peakOf (first, 0, first.size()), minus18dB);

    a.reset();
    // After reset the noise continues from where it was instead of repeating the first 64 samples.
    EXPECT_NE (render (a, inputs (generatorWhiteNoise), 64), first) << "the noise source is never reseeded";

    ProbeGenerator impulse (1);
    render (impulse, inputs (generatorImpulse), 10);
    impulse.reset();
    // Reset does restart the impulse timing, so the next sample is an impulse again.
    EXPECT_FLOAT_EQ (impulse.nextSample (inputs (generatorImpulse)), minus18dB) << "first sample after a reset is an impulse";
}

TEST (PinkNoiseFilter, FirstStepsFollowTheSections)
{
    PinkNoiseState state;
    // A unit input into a zero state gives the sum of the section terms in the expectation, times
    // 0.11.
    const auto first = filterPinkNoise (state, 1.0f);
    EXPECT_NEAR (first, (0.0555179f + 0.0750759f + 0.153852f + 0.3104856f + 0.5329522f - 0.016898f + 0.5362f) * 0.11f, 1.0e-7);
    EXPECT_FLOAT_EQ (state.b6, 0.115926f);

    const auto second = filterPinkNoise (state, 0.0f);
    // With zero input, the expected output reuses the first step's terms, each scaled by its own
    // factor, plus the b6 value checked above, all times 0.11.
    const auto expected = (0.99886f * 0.0555179f + 0.99332f * 0.0750759f + 0.969f * 0.153852f + 0.8665f * 0.3104856f
                              + 0.55f * 0.5329522f + 0.7616f * 0.016898f + 0.115926f)
                          * 0.11f;
    EXPECT_NEAR (second, expected, 1.0e-6);
}
} // namespace probe_generator_test
