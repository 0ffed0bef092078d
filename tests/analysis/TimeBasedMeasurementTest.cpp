// Delay and reverb figures from an impulse response and from capture histories, on hand-made
// signals whose answers follow from the rules.
#include "analysis/TimeBasedMeasurement.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace time_based_measurement_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr double msPerSample = 1000.0 / rate;
constexpr int delaySubtype = timeBasedConstants::delaySubtype;
constexpr int reverbSubtype = timeBasedConstants::reverbSubtype;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

TimeBasedSettings settingsFor (int subtype, int latencySamples = 0, double sampleRate = rate)
{
    TimeBasedSettings settings;
    settings.sampleRate = sampleRate;
    settings.subtype = subtype;
    settings.detectedLatencySamples = latencySamples;
    settings.dampingDb = -3.0f;
    return settings;
}

struct Reflection
{
    int offset; // from the peak
    float value; // relative to the peak
};

/** A 2048-point circular impulse: 1 at `peak`, each reflection at peak + offset, and `value` over [from, to) from the peak. */
struct HandMadeImpulse
{
    int peak = 0;
    std::vector<Reflection> reflections;
    int plateauFrom = 0, plateauTo = 0;
    float plateauValue = 0.0f;

    std::vector<float> samples() const
    {
        std::vector<float> y (timeBasedConstants::impulseLength, 0.0f);
        const auto at = [&] (int offset) -> float&
        { return y[(size_t) ((peak + offset) % timeBasedConstants::impulseLength)]; };

        for (int k = plateauFrom; k < plateauTo; ++k)
            at (k) = plateauValue;

        for (const auto& r : reflections)
            at (r.offset) = r.value;

        at (0) = 1.0f;
        return y;
    }
};

/** Reference and measured histories at 48 kHz (or `sampleRate`), all samples valid. */
struct SyntheticHistories
{
    double sampleRate;
    std::vector<float> reference, measured;

    explicit SyntheticHistories (double seconds, double newRate = rate)
        : sampleRate (newRate)
        , reference ((size_t) std::lround (seconds * newRate), 0.0f)
        , measured (reference.size(), 0.0f)
    {
    }

    int at (double seconds) const { return (int) std::lround (seconds * sampleRate); }

    HistoryView view() const { return HistoryView::over (reference, measured, 0, (int) reference.size()); }

    TimeBasedFigures measure (int subtype) const
    {
        return measureFromHistories (view(), largestMagnitude (view(), reference), settingsFor (subtype, 0, sampleRate));
    }

    void addImpulse (double seconds, float amplitude = 0.5f) { reference[(size_t) at (seconds)] = amplitude; }

    /** Random signs under an exact envelope: `level` at `fromSeconds`, falling `dbPerSecond`, until `toSeconds`. */
    void addDecayingTail (double fromSeconds, double toSeconds, float level, double dbPerSecond, juce::int64 seed)
    {
        juce::Random random (seed);
        const auto from = at (fromSeconds);

        for (int i = from; i < std::min (at (toSeconds), (int) measured.size()); ++i)
        {
            const auto envelope = level * std::pow (10.0, -dbPerSecond * (i - from) / sampleRate / 20.0);
            measured[(size_t) i] = (float) (random.nextBool() ? envelope : -envelope);
        }
    }

    /** Sparse reflections, one every `spacing` samples, under the same kind of envelope. */
    void addSparseTail (double fromSeconds, double toSeconds, float level, double dbPerSecond, int spacing)
    {
        const auto from = at (fromSeconds);

        for (int i = from; i < std::min (at (toSeconds), (int) measured.size()); i += spacing)
            measured[(size_t) i] = (float) (level * std::pow (10.0, -dbPerSecond * (i - from) / sampleRate / 20.0));
    }
};

constexpr float noValue = -1.0f;

float valueOr (const std::optional<float>& figure) { return figure.value_or (noValue); }
} // namespace

//==============================================================================
TEST (TimeBasedFromImpulse, DelayEchoesTimesTapsAndFeedback)
{
    struct Case
    {
        const char* name;
        HandMadeImpulse impulse;
        int latencySamples;
        float timeMs, feedbackPercent;
        int taps;
    };

    // At 48 kHz an echo must lie at least round(0.0007 x 48000) = 34 samples after the peak.
    const Case cases[] {
        { "dry peak, echoes at 300 and 600", { 0, { { 300, 0.5f }, { 600, 0.25f } } }, 0, 6.25f, 50.0f, 2 },
        { "wet-only peak at 480", { 480, {} }, 480, 10.0f, 0.0f, 1 },
        { "wet-only peak with a repeat", { 480, { { 480, 0.5f } } }, 480, 10.0f, 50.0f, 2 },
        { "lone echo", { 0, { { 300, 0.5f } } }, 0, 6.25f, 0.0f, 1 },
        // No second echo: sqrt (100 x 0.03^2) x 100 x 0.45 / 0.5 = 27 %.
        { "lone echo with a faint tail", { 0, { { 300, 0.5f } }, 400, 500, 0.03f }, 0, 6.25f, 27.0f, 1 },
        { "echo too near and echo too weak", { 0, { { 20, 0.5f }, { 300, 0.07f } } }, 0, noValue, noValue, 0 },
    };

    for (const auto& c : cases)
    {
        const auto y = c.impulse.samples();
        const auto figures = measureFromImpulse (y.data(), c.impulse.peak, settingsFor (delaySubtype, c.latencySamples));

        EXPECT_NEAR (valueOr (figures.delayTimeMs), c.timeMs, 1.0e-4f) << c.name;
        EXPECT_NEAR (valueOr (figures.delayFeedbackPercent), c.feedbackPercent, 1.0e-3f) << c.name;
        EXPECT_EQ (figures.delayTapCount.value_or (0), c.taps) << c.name;
        EXPECT_EQ (valueOr (figures.delayDampingDb), c.timeMs == noValue ? noValue : -3.0f) << c.name;
        EXPECT_FALSE (figures.reverbDecay20Ms.has_value()) << c.name;
    }
}

TEST (TimeBasedFromImpulse, ReverbOnsetDecayDensityAndLateEnergy)
{
    struct Case
    {
        const char* name;
        int latencySamples;
        float preDelayMs, decay20Ms, density, lateEnergyPercent;
    };

    // A peak and a plateau of 0.25 over [96, 1096). Echo candidates on a plateau are kept one
    // per 34 samples: 96, 130, 164, ...; windows are 58 samples, the density span 576, the
    // early span 384.
    const Case cases[] {
        // Onset on the first reflection (96 = 2 ms); the window RMS first falls to a tenth of
        // 0.25 once past the plateau (1000 samples); 17 kept reflections within 576 samples
        // (12 ms); late/early = (1096 - 480) / 384.
        { "dry", 0, 2.0f, 1000.0f / 48.0f, 17.0f / 12.0f * 10.0f, 616.0f / 384.0f * 100.0f },
        // A peak 2 ms late is the onset itself: its window holds the peak alone (RMS 1/sqrt 58
        // above a tenth) and the next none; 15 reflections below 576; early = 1 + 288 x 0.0625,
        // late = 712 x 0.0625, 234 % clamped to 200.
        { "latent", 96, 2.0f, 1.0f / 48.0f, 15.0f / 12.0f * 10.0f, 200.0f },
    };

    for (const auto& c : cases)
    {
        const HandMadeImpulse impulse { 0, {}, 96, 1096, 0.25f };
        const auto y = impulse.samples();
        const auto figures = measureFromImpulse (y.data(), 0, settingsFor (reverbSubtype, c.latencySamples));

        EXPECT_NEAR (valueOr (figures.reverbPreDelayMs), c.preDelayMs, 1.0e-4f) << c.name;
        EXPECT_NEAR (valueOr (figures.reverbDecay20Ms), c.decay20Ms, 1.0e-3f) << c.name;
        EXPECT_NEAR (valueOr (figures.reverbDensity), c.density, 1.0e-3f) << c.name;
        EXPECT_NEAR (valueOr (figures.reverbLateEnergyPercent), c.lateEnergyPercent, 1.0e-2f) << c.name;
        EXPECT_EQ (valueOr (figures.reverbDampingDb), -3.0f) << c.name;
        EXPECT_FALSE (figures.reverbDecay60Ms.has_value()) << c.name << ": the impulse is too short for -60 dB";
        EXPECT_FALSE (figures.delayTimeMs.has_value()) << c.name;
    }
}

TEST (TimeBasedFromImpulse, ReverbDecayComparesWindowsWithWindows)
{
    // A noisy tail right after the peak with a 30 ms RT60: 20 dB in 10 ms. Its onset is a
    // reflection, a local peak well above the tail's RMS; the decay compares window with window.
    juce::Random random (11);
    std::vector<float> y (timeBasedConstants::impulseLength, 0.0f);
    y[0] = 1.0f;

    for (size_t k = 1; k < y.size(); ++k)
    {
        const auto gaussian = std::sqrt (-2.0 * std::log (1.0 - random.nextDouble())) * std::cos (twoPi * random.nextDouble());
        y[k] = (float) (0.3 * gaussian * std::pow (10.0, -60.0 * (double) k / (0.03 * rate) / 20.0));
    }

    const auto figures = measureFromImpulse (y.data(), 0, settingsFor (reverbSubtype));
    EXPECT_NEAR (valueOr (figures.reverbDecay20Ms), 10.0f, 1.0f);
}

//==============================================================================
TEST (TimeBasedFromHistories, ReverbTailDecayAndPreDelay)
{
    // Windows of round(0.0045 x 48000) = 216 samples. The onset's window ends at the onset and
    // reaches 4 % of the tail's first sample as soon as it holds that one sample (0.5^2 / 216
    // >= 0.02^2): the onset is the tail's first sample.
    constexpr int window = 216;
    const auto expectedPreDelayMs = 12.0;
    const auto tolerance = (window + 1) * msPerSample;

    struct Case
    {
        const char* name;
        double seconds;
        std::function<void (SyntheticHistories&)> make;
        float decay20Ms, decay60Ms, preDelayMs, toleranceMs;
    };

    const Case cases[] {
        { "T60 600 ms after 12 ms", 1.6, [] (SyntheticHistories& h)
            {
                h.addImpulse (0.1);
                h.addDecayingTail (0.112, 1.6, 0.5f, 100.0, 1);
            },
            200.0f,
            600.0f,
            (float) expectedPreDelayMs,
            (float) tolerance },
        { "the last impulse's tail under 0.18 s: the one before is measured", 1.6, [] (SyntheticHistories& h)
            {
                h.addImpulse (0.1);
                h.addDecayingTail (0.112, 1.3, 0.5f, 100.0, 2);
                h.addImpulse (1.5);
                h.addDecayingTail (1.512, 1.6, 0.5f, 20.0, 3);
            },
            200.0f,
            600.0f,
            (float) expectedPreDelayMs,
            (float) tolerance },
        { "only a tail under 0.18 s: nothing", 1.6, [] (SyntheticHistories& h)
            {
                h.addImpulse (1.45);
                h.addDecayingTail (1.45, 1.6, 0.5f, 100.0, 4);
            },
            noValue,
            noValue,
            noValue,
            0.0f },
        // Reflections 37 samples apart, still sounding when the history ends 0.25 s after the
        // impulse: windows cut short by that end would read the gaps as silence.
        { "a sparse tail still in progress", 0.35, [] (SyntheticHistories& h)
            {
                h.addImpulse (0.1);
                h.addSparseTail (0.1, 0.35, 0.5f, 50.0, 37);
            },
            400.0f,
            1200.0f,
            0.0f,
            20.0f },
        // Never -20 dB within the 0.45 s before the next impulse: both from the fitted slope.
        { "-40 dB/s, never reaching -20 dB", 0.65, [] (SyntheticHistories& h)
            {
                h.addImpulse (0.1);
                h.addDecayingTail (0.1, 0.55, 0.5f, 40.0, 5);
                h.addImpulse (0.55);
            },
            500.0f,
            1500.0f,
            0.0f,
            2.0f },
    };

    for (const auto& c : cases)
    {
        SyntheticHistories histories (c.seconds);
        c.make (histories);
        const auto figures = histories.measure (reverbSubtype);

        EXPECT_NEAR (valueOr (figures.reverbDecay20Ms), c.decay20Ms, c.toleranceMs) << c.name;
        EXPECT_NEAR (valueOr (figures.reverbDecay60Ms), c.decay60Ms, 3.0f * c.toleranceMs) << c.name;
        EXPECT_NEAR (valueOr (figures.reverbPreDelayMs), c.preDelayMs, 1.0e-3f) << c.name;
        EXPECT_EQ (figures.hasDecayCurve, c.decay20Ms != noValue) << c.name;
    }
}

TEST (TimeBasedFromHistories, PreDelayIsTheSoundsFirstSample)
{
    // A tail, or a pure delay's single repeat, `preDelay` after the impulse: the onset's window
    // does not reach ahead of the sound, and the decay is timed from it.
    const struct
    {
        double preDelayMs;
        bool pureDelay;
    } cases[] = { { 20.0, false }, { 30.0, false }, { 50.0, false }, { 50.0, true }, { 20.0, true } };

    for (const auto& c : cases)
    {
        const auto where = ::testing::Message() << c.preDelayMs << " ms" << (c.pureDelay ? ", pure delay" : "");
        SyntheticHistories histories (1.6);
        histories.addImpulse (0.1);
        const auto soundAt = 0.1 + c.preDelayMs / 1000.0;

        if (c.pureDelay)
            histories.measured[(size_t) histories.at (soundAt)] = 0.5f;
        else
            histories.addDecayingTail (soundAt, 1.6, 0.5f, 100.0, 7);

        const auto figures = histories.measure (reverbSubtype);
        EXPECT_NEAR (valueOr (figures.reverbPreDelayMs), c.preDelayMs, 1.0) << where;

        if (! c.pureDelay)
        {
            EXPECT_NEAR (valueOr (figures.reverbDecay20Ms), 200.0f, 1.0f) << where;
        }
    }
}

TEST (TimeBasedFromHistories, ReverbDecayCurveFallsFromZeroAlongTheTail)
{
    SyntheticHistories histories (1.6);
    histories.addImpulse (0.1);
    histories.addDecayingTail (0.1, 1.6, 0.5f, 100.0, 6);
    const auto figures = histories.measure (reverbSubtype);

    ASSERT_TRUE (figures.hasDecayCurve);
    EXPECT_NEAR (figures.decayCurveDb.front(), 0.0f, 0.3f);
    EXPECT_EQ (figures.decayCurveTimeMs.front(), 0.0f);
    EXPECT_NEAR (figures.decayCurveTimeMs.back(), 1500.0f, 0.1f) << "the whole tail, up to its last window";

    // Along the curve the level follows the tail's -100 dB/s until the -84 dB floor.
    for (size_t n = 1; n < figures.decayCurveDb.size(); ++n)
    {
        const auto expected = std::max (-84.0f, -0.1f * figures.decayCurveTimeMs[n]);
        EXPECT_NEAR (figures.decayCurveDb[n], expected, 0.5f) << figures.decayCurveTimeMs[n] << " ms";
    }
}

TEST (TimeBasedFromHistories, DelayEchoesAfterTheLastImpulse)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        int directOffset; // of the direct sound from the impulse
        int firstEcho; // samples
        float timeMs;
    };

    // At 8 kHz echoes lie at least 6 samples apart and an entry within 6 samples of the impulse
    // is the direct sound; at 48 kHz the echo search starts 34 samples after it.
    const Case cases[] {
        { "48 kHz, direct sound with the impulse", rate, 0, 300, 6.25f },
        { "8 kHz, direct sound 6 samples late", 8000.0, 6, 50, 6.25f },
    };

    for (const auto& c : cases)
    {
        SyntheticHistories histories (1.0, c.sampleRate);
        const auto i0 = histories.at (0.5);
        histories.addImpulse (0.5);
        histories.measured[(size_t) (i0 + c.directOffset)] = 0.5f;
        histories.measured[(size_t) (i0 + c.firstEcho)] = 0.25f;
        histories.measured[(size_t) (i0 + 2 * c.firstEcho)] = 0.125f;

        const auto figures = histories.measure (delaySubtype);
        EXPECT_NEAR (valueOr (figures.delayTimeMs), c.timeMs, 1.0e-4f) << c.name;
        EXPECT_EQ (figures.delayTapCount.value_or (0), 2) << c.name;
        EXPECT_NEAR (valueOr (figures.delayFeedbackPercent), 50.0f, 1.0e-3f) << c.name;
        EXPECT_FALSE (figures.delayModulationDepthMs.has_value()) << c.name << ": no burst";
    }
}

TEST (TimeBasedFromHistories, DelayModulationOfA900HzBurst)
{
    // 2 s of 900 Hz through a delay of 2 ms +- 0.3 ms at 1 Hz; the last 1.8 s are read in
    // 40 ms windows every 10 ms, so the rate resolves to one hop of the period.
    SyntheticHistories histories (2.6);
    const auto burstFrom = histories.at (0.2), burstTo = histories.at (2.2);
    const auto probe = [] (double seconds)
    { return 0.5 * std::sin (twoPi * 900.0 * seconds); };

    for (int i = 0; i < (int) histories.reference.size(); ++i)
    {
        const auto t = i / rate;
        const auto delayed = t - (2.0 + 0.3 * std::sin (twoPi * t)) / 1000.0;

        if (i >= burstFrom && i < burstTo)
            histories.reference[(size_t) i] = (float) probe (t);

        if (delayed * rate >= burstFrom && delayed * rate < burstTo)
            histories.measured[(size_t) i] = (float) probe (delayed);
    }

    const auto figures = histories.measure (delaySubtype);
    const auto hopSeconds = 0.01;
    EXPECT_NEAR (valueOr (figures.delayModulationDepthMs), 0.3f, 0.005f);
    EXPECT_NEAR (valueOr (figures.delayModulationRateHz), 1.0f, 1.0 / (1.0 - hopSeconds) - 1.0);
    // Depth 0.3 of 1.2 ms costs 0.25 x 68 %, the steady level nothing.
    EXPECT_NEAR (valueOr (figures.delayToneStabilityPercent), 83.0f, 0.5f);
    EXPECT_FALSE (figures.delayTimeMs.has_value()) << "no impulse, no echoes";
}

TEST (TimeBasedFromHistories, TooFewSamplesOrAnotherSubtypeMeasureNothing)
{
    // max(2048, round(0.35 x 48000)) = 16800 samples.
    for (const auto& [seconds, subtype, measures] : { std::tuple { 16799.0 / rate, reverbSubtype, false },
             std::tuple { 16800.0 / rate, reverbSubtype, true },
             std::tuple { 1.0, 0, false } })
    {
        SyntheticHistories histories (seconds);
        histories.addImpulse (0.05);
        histories.addDecayingTail (0.05, seconds, 0.5f, 100.0, 7);
        EXPECT_EQ (histories.measure (subtype).reverbDecay20Ms.has_value(), measures) << seconds << " s, subtype " << subtype;
    }
}
} // namespace time_based_measurement_test
