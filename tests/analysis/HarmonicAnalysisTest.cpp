// The tone analysers run by the hop, fed through the live analysis as the processor feeds it:
// linear paths read clean, closed-form distortions read what they are.
#include "analysis/FrequencyGrid.h"
#include "analysis/LiveAnalysis.h"

#include <gtest/gtest.h>

#include <iostream>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace harmonic_analysis_test
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double minus18Dbfs = 0.12589254117941673;
constexpr double secondToneRatio = 0.008571428; // as the generator plays it

double dbOf (double ratio) { return 20.0 * std::log10 (ratio); }

/** The probe signal at sample n. */
using Signal = std::function<double (int n)>;

/** What the target returns at sample n, given the probe. */
using Path = std::function<double (const Signal& probe, int n)>;

Signal sine (double hz, double amplitude, double rate)
{
    return [=] (int n)
    { return amplitude * std::sin (twoPi * hz * n / rate); };
}

/** The two-tone probe: tone 2 at 60/7000 of tone 1 (at least 20 Hz), each at half the level. */
Signal twoTone (double hz, double level, double rate)
{
    const auto second = std::max (hz * secondToneRatio, 20.0);
    return [=] (int n)
    { return 0.5 * level * (std::sin (twoPi * hz * n / rate) + std::sin (twoPi * second * n / rate)); };
}

Path gainAndDelay (double gain, int delay)
{
    return [=] (const Signal& probe, int n)
    { return n >= delay ? gain * probe (n - delay) : 0.0; };
}

Path curve (std::function<double (double)> shape)
{
    return [=] (const Signal& probe, int n)
    { return shape (probe (n)); };
}

struct ProbeRun
{
    std::unique_ptr<LiveAnalysis> analysis = std::make_unique<LiveAnalysis>();
    LiveAnalysisContext context;

    ProbeRun (double rate, int generatorType, double hz)
    {
        context.sampleRate = rate;
        context.generatorType = generatorType;
        context.referenceIsProbe = true;
        context.generatorFrequencyHz = (float) hz;
        context.precisionHarmonics = true;
    }

    /** Feeds `seconds` of the probe as reference and the path's output as measured, in 512-sample blocks. */
    const HarmonicReadings& feed (const Signal& probe, const Path& path, double seconds = 2.0)
    {
        const auto blocks = (int) std::ceil (seconds * context.sampleRate / 512.0);
        juce::AudioBuffer<float> reference (1, 512), measured (1, 512);

        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 512; ++i)
            {
                reference.setSample (0, i, (float) probe (start + i));
                measured.setSample (0, i, (float) path (probe, start + i));
            }

            start += 512;
            analysis->ingest (reference, measured, context);
            analysis->completeBlock (measured, context, -120.0f);
        }

        return analysis->getHarmonicReadings();
    }

    int start = 0;
};

constexpr int sineType = LiveAnalysisContext::sineGenerator;
constexpr int twoToneType = LiveAnalysisContext::twoToneGenerator;
constexpr int logSweepType = ToneProbe::logSweep;
} // namespace

//==============================================================================
TEST (HarmonicAnalysis, LinearPathsReadClean)
{
    struct LinearPath
    {
        const char* name;
        double gain;
        int delay;
    };
    const LinearPath paths[] = { { "unity", 1.0, 0 }, { "-6 dB", 0.5, 0 }, { "10-sample delay", 1.0, 10 } };

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto binHz = rate / hopSizes::frame;
        const auto onBin = std::round (1000.0 / binHz) * binHz;
        const double sines[] = { 1000.0, onBin, onBin + 0.5 * binHz };

        for (const auto& path : paths)
        {
            const auto where = [&] (double hz)
            { return ::testing::Message() << path.name << " at " << rate << " Hz, probe " << hz << " Hz"; };

            for (const auto hz : sines)
            {
                ProbeRun run (rate, sineType, hz);
                const auto& r = run.feed (sine (hz, 0.5, rate), gainAndDelay (path.gain, path.delay));

                EXPECT_NEAR (r.harmonicLevelsDb[0], 0.0f, 1.0e-3f) << where (hz);
                for (int h = 2; h <= 10; ++h)
                    EXPECT_LE (r.harmonicLevelsDb[(size_t) h - 1], -90.0f) << "harmonic " << h << ", " << where (hz);

                EXPECT_LE (r.thdReadingPercent, 0.01f) << where (hz);
                EXPECT_LE (r.thdPlusNoiseReadingPercent, 0.1f) << where (hz);
                EXPECT_LE (r.residualReadingPercent, 0.01f) << where (hz);
                EXPECT_EQ (r.residualPeakHz[0], 0.0f) << where (hz);
            }

            for (const auto hz : { 7000.0, 1000.0 })
            {
                ProbeRun run (rate, twoToneType, hz);
                const auto& r = run.feed (twoTone (hz, minus18Dbfs, rate), gainAndDelay (path.gain, path.delay));

                // A second tone within two bins of 0 Hz (1 kHz's 20 Hz partner; 7 kHz's 60 Hz at
                // 96 kHz) has its products read from the long frame, whose bins are a quarter as
                // wide; where they lie within two of those too (1 kHz's at 96 kHz), no product is
                // told apart: not measured.
                const auto second = std::max (hz * secondToneRatio, 20.0);
                const auto longRate = rate / hopSizes::longDecimation;
                const auto resolved = second * hopSizes::frame / rate >= 2.0 || (second * hopSizes::frame / longRate >= 2.0 && hz + 4.0 * second < 0.475 * longRate);

                if (! resolved)
                    EXPECT_TRUE (std::isnan (r.imdReadingPercent)) << "two-tone, " << where (hz) << ": " << r.imdReadingPercent;
                else
                    EXPECT_LE (r.imdReadingPercent, 0.1f) << "two-tone, " << where (hz);

                for (const auto db : r.imdProductDb)
                    EXPECT_LE (db, -70.0f) << "two-tone, " << where (hz);
            }
        }
    }
}

TEST (HarmonicAnalysis, KnownDistortionsReadTheirClosedForm)
{
    // A sine of amplitude a through y = x + c2 x^2 + c3 x^3: harmonic 2 at c2 a^2 / 2, harmonic 3
    // at c3 a^3 / 4, the fundamental at a + 3 c3 a^3 / 4. A tenth-bin-off row and a ninth
    // harmonic far from the rounded bin's multiples check the lookup; without a reference the
    // measured spectrum alone is read.
    struct Case
    {
        const char* name;
        double hz, c2, c3, ninth; // ninth: amplitude of an added harmonic 9
        bool reference;
    };
    const Case cases[] = {
        { "x + 0.1x^2 + 0.05x^3", 1000.0, 0.1, 0.05, 0.0, true },
        { "the same, no reference", 1000.0, 0.1, 0.05, 0.0, false },
        { "x + 0.1x^2 off the bins", 1234.5, 0.1, 0.0, 0.0, true },
        { "harmonic 9 at -60 dB", 1000.0, 0.0, 0.0, 0.0005, true },
    };
    constexpr double a = 0.5; // -6 dBFS

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& c : cases)
        {
            ProbeRun run (rate, sineType, c.hz);
            const auto probe = sine (c.hz, a, rate);
            const auto ninth = sine (9.0 * c.hz, c.ninth, rate);
            const Path path = [&] (const Signal& x, int n)
            { return x (n) + c.c2 * x (n) * x (n) + c.c3 * x (n) * x (n) * x (n) + ninth (n); };
            const Signal reference = c.reference ? probe : Signal ([] (int)
                                         { return 0.0; });

            // The path still needs the probe: feed it the probe, but hand the analysis the chosen reference.
            const auto& r = run.feed (reference, [&] (const Signal&, int n)
                { return path (probe, n); });

            const auto fundamental = a + 0.75 * c.c3 * a * a * a;
            const double expected[] = { c.c2 * a * a * 0.5 / fundamental, c.c3 * a * a * a * 0.25 / fundamental };
            const auto where = ::testing::Message() << c.name << " at " << rate << " Hz";

            for (int h = 2; h <= 3; ++h)
            {
                if (expected[h - 2] > 0.0)
                {
                    EXPECT_NEAR (r.harmonicLevelsDb[(size_t) h - 1], dbOf (expected[h - 2]), 0.2) << "harmonic " << h << ", " << where;
                }
            }

            if (c.ninth > 0.0)
            {
                EXPECT_NEAR (r.harmonicLevelsDb[8], dbOf (c.ninth / a), 0.2) << where;
            }

            const auto thd = 100.0 * std::hypot (expected[0], expected[1], c.ninth / fundamental);
            EXPECT_NEAR (r.thdReadingPercent, thd, 0.02 * thd) << where;
            // Without a reference the fundamental's far window leakage (about -40 dB beyond its
            // lobe when it lies between bins) is read as noise.
            EXPECT_NEAR (r.thdPlusNoiseReadingPercent, thd, c.reference ? 0.02 * thd : 1.0) << "DC is not noise, " << where;
            EXPECT_NEAR (r.harmonicFrequenciesHz[1], 2.0 * c.hz, 0.05) << where;
        }
    }
}

TEST (HarmonicAnalysis, LatencyCompensationDoesNotCutTheFramesTheTonesAreReadFrom)
{
    // The compensated measured frame wraps its last samples round to the oldest; a latency
    // read wrongly (as a distorting target can make it) would cut the tone mid-frame.
    constexpr double rate = 48000.0, a = 0.5, c2 = 0.1;
    const auto harmonic2Db = dbOf (c2 * a / 2.0);

    for (const auto latency : { 10, 700, -300 })
    {
        for (const auto distorted : { false, true })
        {
            ProbeRun run (rate, sineType, 1000.0);
            run.context.detectedLatencySamples = latency;
            const auto& r = run.feed (sine (1000.0, a, rate), [&] (const Signal& x, int n)
                { const auto y = n >= 10 ? x (n - 10) : 0.0; return y + (distorted ? c2 * y * y : 0.0); });
            const auto where = ::testing::Message() << "latency " << latency << (distorted ? ", x + 0.1x^2" : ", delay only");

            EXPECT_NEAR (r.harmonicLevelsDb[1], distorted ? harmonic2Db : -120.0, distorted ? 0.2 : 30.0) << where;
            EXPECT_NEAR (r.thdPlusNoiseReadingPercent, distorted ? 100.0 * c2 * a / 2.0 : 0.0, distorted ? 0.05 : 0.1) << where;
        }
    }
}

TEST (HarmonicAnalysis, EvenOrderCurveReadsItsFirstProductPairUnderTheImdProbe)
{
    // Two tones of amplitude t through y = x + a x^2: products at f1 +- f2, each a t re tone 1;
    // x^2 makes no higher-order products.
    constexpr double amount = 0.5, tone = 0.5 * minus18Dbfs;
    const auto productDb = dbOf (amount * tone);

    for (const auto rate : { 44100.0, 48000.0 })
    {
        ProbeRun run (rate, twoToneType, 7000.0);
        run.context.analysisAveraging = 0.88f;
        const auto& r = run.feed (twoTone (7000.0, minus18Dbfs, rate), curve ([] (double x)
                                                                           { return x + amount * x * x; }));

        EXPECT_NEAR (r.imdProductDb[0], productDb, 0.5) << rate;
        EXPECT_NEAR (r.imdProductDb[1], productDb, 0.5) << rate;
        // The others read only the first pair's window leakage, 2.6 bins away.
        for (int i = 2; i < 8; ++i)
            EXPECT_LE (r.imdProductDb[(size_t) i], productDb - 25.0) << "product " << i << " at " << rate;

        const auto percent = std::sqrt (2.0) * amount * tone * 100.0;
        EXPECT_NEAR (r.imdReadingPercent, percent, 0.05 * percent) << rate;
    }
}

TEST (HarmonicAnalysis, TwoToneProductsLieAtTheToneLessAndMoreWholeMultiplesOfTheSecond)
{
    ProbeRun run (48000.0, twoToneType, 1000.0);
    const auto& r = run.feed (twoTone (1000.0, minus18Dbfs, 48000.0), gainAndDelay (1.0, 0), 0.5);
    const float expected[] = { 980, 1020, 960, 1040, 940, 1060, 920, 1080 };

    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR (r.imdProductHz[i], expected[i], 0.05f) << i;
}

TEST (HarmonicAnalysis, TwoToneProductsAreReadOnlyWhereTheFrameTellsThemApart)
{
    // y = x + 0.5 x^2 makes f1 +- f2 alone, each 0.5 t re tone 1. 60 Hz apart (2.56 bins at
    // 48 kHz) the hop's frame reads the first pair, and the fourth, beyond the first pair's
    // leakage; the second and third hold only that leakage and are not read. 20 Hz apart (0.85
    // bins) the hop's frame tells none apart, the long frame's quarter-width bins (3.4 bins
    // apart at 48 kHz) tell every one: the pair reads its level and the IMD its total, and THD
    // stays not measured (a harmonic's own products lie 20 Hz from it). At 96 kHz the long
    // frame's bins are 1.7 apart: none is read, and the IMD is not measured, never 0.
    constexpr double amount = 0.5, tone = 0.5 * minus18Dbfs;
    const auto productDb = dbOf (amount * tone);
    const auto percent = std::sqrt (2.0) * amount * tone * 100.0;

    const struct
    {
        double rate, hz;
        bool read;
    } cases[] = { { 48000.0, 7000.0, true }, { 48000.0, 1000.0, true }, { 44100.0, 1000.0, true }, { 96000.0, 1000.0, false } };

    for (const auto& c : cases)
    {
        const auto name = ::testing::Message() << c.hz << " Hz at " << c.rate;
        ProbeRun run (c.rate, twoToneType, c.hz);
        const auto& r = run.feed (twoTone (c.hz, minus18Dbfs, c.rate), curve ([] (double x)
                                                                           { return x + amount * x * x; }));

        if (! c.read)
        {
            EXPECT_EQ (r.imdResolvedProducts, 0) << name;
            EXPECT_TRUE (std::isnan (r.imdReadingPercent)) << "not measured, not " << r.imdReadingPercent << ", " << name;
            for (size_t i = 0; i < 8; ++i)
                EXPECT_EQ (r.imdProductDb[i], -120.0f) << "product " << i << ", " << name;
            continue;
        }

        EXPECT_GE (r.imdResolvedProducts, 4) << name;
        EXPECT_NEAR (r.imdProductDb[0], productDb, 0.5) << name;
        EXPECT_NEAR (r.imdProductDb[1], productDb, 0.5) << name;
        EXPECT_LT (r.imdProductDb[2], r.imdProductDb[0] - 25.0f) << "no third-order product, " << name;
        EXPECT_NEAR (r.imdReadingPercent, percent, 0.05 * percent) << name;

        if (c.hz < 2333.0)
        {
            EXPECT_TRUE (std::isnan (r.thdReadingPercent)) << "THD not measured, not " << r.thdReadingPercent << ", " << name;
        }
    }
}

TEST (HarmonicAnalysis, HarmonicsFromHalfTheRateOnAreNotRead)
{
    // At 48 kHz a 7 kHz tone's harmonics 2 and 3 lie below 24 kHz, its 4th above; a 12 kHz
    // tone's 2nd lies at 24 kHz itself, where no sine is sampled. A harmonic not there to read has
    // no frequency and no level.
    const struct
    {
        double hz;
        int lastReadHarmonic;
    } cases[] = { { 7000.0, 3 }, { 12000.0, 1 } };

    for (const auto& c : cases)
    {
        ProbeRun run (48000.0, sineType, c.hz);
        const auto& r = run.feed (sine (c.hz, 0.5, 48000.0), curve ([] (double x)
                                                                 { return std::tanh (2.0 * x); }),
            0.5);

        for (int h = 1; h <= 10; ++h)
        {
            const auto i = (size_t) h - 1;

            if (h <= c.lastReadHarmonic)
                EXPECT_NEAR (r.harmonicFrequenciesHz[i], h * c.hz, 0.5) << c.hz << " Hz, harmonic " << h;
            else
                EXPECT_TRUE (r.harmonicFrequenciesHz[i] == 0.0f && r.harmonicLevelsDb[i] == -120.0f) << c.hz << " Hz, harmonic " << h << ": "
                                                                                                     << r.harmonicFrequenciesHz[i] << " Hz, " << r.harmonicLevelsDb[i] << " dB";
        }
    }
}

TEST (HarmonicAnalysis, UnderTwoTonesTheIntermodulationBesideAHarmonicIsNotReadAsIt)
{
    // y = x + 0.5 x^3 under two tones: nothing at 2 f1, products at 2 f1 +- f2 (about -40 dB re
    // tone 1). Under 7 kHz and 60 Hz they lie 2.56 bins either side and their lobes reach into
    // the harmonic's: what its bin holds is their leakage, so it is not read. Under 3 kHz and
    // 25.7 Hz, or 1 kHz and 20 Hz (about a bin), the frame cannot tell them from it: no harmonic
    // is read, as no product is, and the THD is not measured. Either way the distortion is not
    // made of them. (Through y = x + a x^2, whose 14 kHz is a true harmonic, the fixture's Even
    // Order reads it: ImdProbeOfFixture.)
    for (const auto hz : { 7000.0, 3000.0, 1000.0 })
    {
        ProbeRun run (48000.0, twoToneType, hz);
        const auto& r = run.feed (twoTone (hz, minus18Dbfs, 48000.0), curve ([] (double x)
                                                                          { return x + 0.5 * x * x * x; }));

        EXPECT_TRUE (r.harmonicFrequenciesHz[1] == 0.0f && r.harmonicLevelsDb[1] == -120.0f) << hz << " Hz: " << r.harmonicFrequenciesHz[1] << " Hz, " << r.harmonicLevelsDb[1] << " dB";

        if (hz == 7000.0)
        {
            EXPECT_GT (r.imdReadingPercent, 0.1f);
        }
        else
        {
            for (size_t i = 1; i < 10; ++i)
                EXPECT_TRUE (r.harmonicFrequenciesHz[i] == 0.0f && r.harmonicLevelsDb[i] == -120.0f) << hz << " Hz, harmonic " << i + 1 << ": "
                                                                                                     << r.harmonicFrequenciesHz[i] << " Hz, " << r.harmonicLevelsDb[i] << " dB";

            EXPECT_TRUE (std::isnan (r.thdReadingPercent)) << hz << " Hz: " << r.thdReadingPercent;
        }

        EXPECT_FALSE (r.thdReadingPercent >= 0.1f) << hz;
    }
}

namespace
{
/** Amplitude of the component at `hz` of a path's output to `probe`, from a transform over a whole second (1 Hz bins, no leakage). */
double truthAmplitude (const Signal& probe, const Path& path, double hz, double rate)
{
    const auto n = (int) rate;
    std::complex<double> sum;

    for (int i = 0; i < n; ++i)
        sum += path (probe, i) * std::polar (1.0, -twoPi * hz * i / rate);

    return 2.0 * std::abs (sum) / n;
}
} // namespace

TEST (HarmonicAnalysis, AComponentWithinItsNeighboursWindowLeakageIsNotRead)
{
    // tanh, whose products and harmonics are all odd, under tones whose neighbours lie 2 to 3
    // bins apart: a Hann window's first side lobe (-31 dB) carries a strong neighbour's level into
    // a component that is not there (the 7 kHz + 60 Hz pair's 14 kHz and f1 +- f2 beside the
    // f1 +- 2 f2 products and 2 f1 +- f2; a 50 Hz sine's 100 Hz beside its 150 Hz). Such a
    // component is not read (-120 dB, no frequency); every one read lies within 0.5 dB of the
    // truth (a transform of a whole second of the output), and THD and IMD within 5 % of theirs.
    // Under 1 kHz + 20 Hz the hop's frame tells nothing apart: the products are read from the
    // long frame, and THD is not measured, never 0 (each harmonic has its own products beside it).
    struct Case
    {
        const char* name;
        int type;
        double hz, level;
        std::vector<int> harmonicsWithheld, productsWithheld, harmonicsRead, productsRead;
        bool thdMeasured;
        double productToleranceDb = 0.5; // the long frame's: its decimation folds what lies above its band onto them
    };

    const Case cases[] {
        { "7 kHz + 60 Hz at -6 dBFS", twoToneType, 7000.0, 0.5, { 2 }, { 0, 1 }, { 3 }, { 2, 3 }, true },
        { "1 kHz + 20 Hz at -6 dBFS", twoToneType, 1000.0, 0.5, { 2, 3, 4, 5 }, { 0, 1, 4, 5 }, {}, { 2, 3, 6, 7 }, false, 1.0 },
        { "50 Hz sine at -6 dBFS", sineType, 50.0, 0.5, { 2, 4 }, {}, { 3, 5 }, {}, true },
    };

    constexpr double rate = 48000.0;
    const auto saturator = curve ([] (double x)
        { return std::tanh (x); });

    for (const auto& c : cases)
    {
        ProbeRun run (rate, c.type, c.hz);
        const auto probe = c.type == twoToneType ? twoTone (c.hz, c.level, rate) : sine (c.hz, c.level, rate);
        const auto& r = run.feed (probe, saturator);
        const auto fundamental = truthAmplitude (probe, saturator, c.hz, rate);
        const auto second = std::max (c.hz * secondToneRatio, 20.0);
        const auto truthDb = [&] (double hz)
        { return dbOf (truthAmplitude (probe, saturator, hz, rate) / fundamental); };

        for (const auto h : c.harmonicsWithheld)
            EXPECT_TRUE (r.harmonicFrequenciesHz[(size_t) h - 1] == 0.0f && r.harmonicLevelsDb[(size_t) h - 1] == -120.0f)
                << c.name << ", harmonic " << h << " (truth " << truthDb (h * c.hz) << " dB): " << r.harmonicLevelsDb[(size_t) h - 1] << " dB";

        for (const auto h : c.harmonicsRead)
            EXPECT_NEAR (r.harmonicLevelsDb[(size_t) h - 1], truthDb (h * c.hz), 0.5) << c.name << ", harmonic " << h;

        for (const auto i : c.productsWithheld)
            EXPECT_EQ (r.imdProductDb[(size_t) i], -120.0f) << c.name << ", product " << i << " (truth " << truthDb (r.imdProductHz[(size_t) i]) << " dB)";

        for (const auto i : c.productsRead)
            EXPECT_NEAR (r.imdProductDb[(size_t) i], truthDb (r.imdProductHz[(size_t) i]), c.productToleranceDb) << c.name << ", product " << i;

        double harmonics = 0.0, products = 0.0;

        for (int h = 2; h * c.hz < rate / 2; ++h)
            harmonics += std::pow (truthAmplitude (probe, saturator, h * c.hz, rate), 2.0);

        for (int order = 1; order <= 4 && c.type == twoToneType; ++order)
            for (const auto sign : { -1.0, 1.0 })
                products += std::pow (truthAmplitude (probe, saturator, c.hz + sign * order * second, rate), 2.0);

        const auto thd = 100.0 * std::sqrt (harmonics) / fundamental;

        if (c.thdMeasured)
            EXPECT_NEAR (r.thdReadingPercent, thd, 0.05 * thd) << c.name;
        else
            EXPECT_TRUE (std::isnan (r.thdReadingPercent)) << c.name << ": THD " << r.thdReadingPercent;

        if (c.type == twoToneType)
        {
            const auto imd = 100.0 * std::sqrt (products) / fundamental;
            EXPECT_NEAR (r.imdReadingPercent, imd, 0.05 * imd) << c.name;
        }
    }
}

TEST (HarmonicAnalysis, ResidualStartsAboveTheFundamentalsNeighbourhoodAndFillsSlotsStrongestFirst)
{
    // A spur 60 dB below a -6 dBFS fundamental, on a bin: its lobe fills three slots.
    constexpr double rate = 48000.0, binHz = rate / hopSizes::frame, spur = 0.0005;
    struct Case
    {
        double fundamentalHz, spurHz;
        bool counted;
    };
    const Case cases[] = {
        { 1100.0, 64 * binHz, false }, // 1.5 kHz: below 2 kHz
        { 1100.0, 213 * binHz, true }, // 4.99 kHz
        { 3000.0, 171 * binHz, false }, // 4.01 kHz: below 1.5 x 3 kHz
        { 3000.0, 213 * binHz, true },
    };

    for (const auto& c : cases)
    {
        ProbeRun run (rate, sineType, c.fundamentalHz);
        const auto spurSignal = sine (c.spurHz, spur, rate);
        const auto& r = run.feed (sine (c.fundamentalHz, 0.5, rate), [&] (const Signal& x, int n)
            { return x (n) + spurSignal (n); });
        const auto where = ::testing::Message() << c.spurHz << " Hz spur on " << c.fundamentalHz << " Hz";

        if (! c.counted)
        {
            EXPECT_LE (r.residualReadingPercent, 0.01f) << where;
            EXPECT_EQ (r.residualPeakHz[0], 0.0f) << where;
            EXPECT_EQ (r.residualPeakDb[0], -120.0f) << where;
            continue;
        }

        EXPECT_NEAR (r.residualReadingPercent, 100.0 * spur / 0.5, 0.002) << where;
        EXPECT_NEAR (r.residualReadingDb, dbOf (spur), 0.05) << "dBFS, " << where;
        EXPECT_FLOAT_EQ (r.residualPeakHz[0], (float) c.spurHz) << where;
        // The on-bin lobe puts 2/3 of the spur's power into its own bin and 1/6 into each neighbour.
        EXPECT_NEAR (r.residualPeakDb[0], dbOf (spur / 0.5) + 10.0 * std::log10 (2.0 / 3.0), 0.05) << where;
        EXPECT_NEAR (r.residualPeakDb[1], dbOf (spur / 0.5) + 10.0 * std::log10 (1.0 / 6.0), 0.05) << where;
        EXPECT_FLOAT_EQ (r.residualPeakHz[1] + r.residualPeakHz[2], (float) (2.0 * c.spurHz)) << "its two neighbours, " << where;

        for (size_t s = 3; s < 6; ++s)
        {
            EXPECT_EQ (r.residualPeakHz[s], 0.0f) << "slot " << s << ", " << where;
            EXPECT_EQ (r.residualPeakDb[s], -120.0f) << "slot " << s << ", " << where;
        }
    }
}

TEST (HarmonicAnalysis, LogSweepFoldsHarmonicsAboveHalfTheRate)
{
    struct Case
    {
        double harmonicHz, rate, aliasHz;
    };
    const Case cases[] = {
        { 30000.0, 48000.0, 18000.0 },
        { 50000.0, 48000.0, 2000.0 },
        { 20000.0, 48000.0, 20000.0 },
        { 48000.0, 48000.0, 0.0 },
        { 70000.0, 44100.0, 18200.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (aliasFrequencyHz (c.harmonicHz, c.rate), c.aliasHz, 1.0e-9) << c.harmonicHz << " at " << c.rate;

    // A 10 kHz tone with products at 18 kHz (-40 dB) and 2 kHz (-50 dB): harmonics 3 and 5 as they fold.
    constexpr double rate = 48000.0;
    ProbeRun run (rate, logSweepType, 10000.0);
    const auto third = sine (18000.0, 0.005, rate), fifth = sine (2000.0, 0.0015811, rate);
    const auto& r = run.feed (sine (10000.0, 0.5, rate), [&] (const Signal& x, int n)
        { return x (n) + third (n) + fifth (n); });

    const auto g = (size_t) nearestGridPoint (10000.0);
    EXPECT_NEAR (r.sweepAliasDb[2][g], -40.0f, 0.2f);
    EXPECT_NEAR (r.sweepAliasDb[4][g], -50.0f, 0.2f);
    for (const size_t k : { 0, 1 }) // the fundamental and harmonic 2 (20 kHz) do not fold
        EXPECT_EQ (r.sweepAliasDb[k][g], -120.0f) << k;
    EXPECT_NEAR (r.sweepFundamentalDb[g], dbOf (0.5), 0.01f) << "dBFS";
    EXPECT_NEAR (r.sweepHarmonicDb[0][g], 0.0f, 1.0e-3f);
    EXPECT_EQ (r.sweepFundamentalDb[g - 1], -120.0f) << "only the grid point the tone lies on";
}

TEST (HarmonicAnalysis, LogSweepReadsFoldedHarmonicsFromEachFrame)
{
    // A -6 dBFS sweep, played once through x + 0.2 x^3: harmonic 3 at 0.2 x 0.5^3 / 4 over the
    // fundamental's 0.5 + 0.75 x 0.2 x 0.5^3, -38.4 dB, below 8 kHz where it lies and above where
    // it folds to 48 kHz less 3 f, read over three times the stretch the frame's sweep covers.
    constexpr double rate = 48000.0, level = 0.5;
    const auto harmonic3Db = dbOf (0.2 * level * level * level / 4.0 / (level + 0.75 * 0.2 * level * level * level));

    for (const auto seconds : { 3.0, 10.0 })
    {
        const Signal sweep = [seconds] (int n)
        {
            const auto t = n / rate;
            return t >= seconds ? 0.0 : level * std::sin (twoPi * 20.0 * seconds / std::log (1000.0) * (std::pow (1000.0, t / seconds) - 1.0));
        };

        ProbeRun run (rate, logSweepType, 1000.0);
        const auto& r = run.feed (sweep, curve ([] (double x)
                                             { return x + 0.2 * x * x * x; }),
            seconds + 0.1);
        int inBand = 0, folded = 0;

        for (int g = 0; g < curveSizes::frequencyGrid; ++g)
        {
            const auto hz = gridFrequencyHz (g);
            const auto where = ::testing::Message() << seconds << " s at " << hz << " Hz";

            if (r.sweepFundamentalDb[(size_t) g] <= -120.0f)
                continue;

            // Harmonic 2 has nothing to fold, until near the top harmonic 3 folds onto its place.
            if (hz <= 15000.0)
            {
                EXPECT_LE (r.sweepAliasDb[1][(size_t) g], -90.0f) << "harmonic 2, " << where;
            }

            // Away from where the folded harmonic meets the fundamental's stretch (12 kHz). A slow
            // sweep's frame reads its harmonic up to 0.5 dB low: the tails of three times its
            // stretch reach a little beyond the band.
            if (hz >= 2000.0 && hz <= 7500.0)
            {
                ++inBand;
                EXPECT_NEAR (r.sweepHarmonicDb[2][(size_t) g], harmonic3Db, 0.75) << where;
                EXPECT_EQ (r.sweepAliasDb[2][(size_t) g], -120.0f) << where;
            }
            else if ((hz >= 8500.0 && hz <= 11000.0) || (hz >= 13000.0 && hz <= 15000.0))
            {
                ++folded;
                EXPECT_NEAR (r.sweepAliasDb[2][(size_t) g], harmonic3Db, 0.75) << where;
            }
        }

        EXPECT_GE (inBand, 25) << seconds;
        EXPECT_GE (folded, 8) << seconds;
    }
}

TEST (HarmonicAnalysis, LogSweepThroughALinearPathLeavesTheDistortionCurvesClean)
{
    // 20 Hz to 20 kHz in 3 s through -6 dB: with a 10-sample delay uncompensated each frame
    // holds a moving tone, and the measured one a slightly earlier stretch of it; with a 10 ms
    // latency compensated, the reference frame is the stretch that went into the measured one.
    constexpr double rate = 48000.0, seconds = 3.0;
    const Signal sweep = [] (int n)
    {
        // The phase of a tone rising from 20 Hz by 1000 x every `seconds`.
        const auto t = n / rate;
        return 0.125 * std::sin (twoPi * 20.0 * seconds / std::log (1000.0) * (std::pow (1000.0, t / seconds) - 1.0));
    };

    const struct
    {
        int delay;
        bool compensated;
    } cases[] = { { 10, false }, { 480, true } };

    for (const auto& c : cases)
    {
        ProbeRun run (rate, logSweepType, 1000.0);
        run.context.latencyCompensation = c.compensated;
        run.context.detectedLatencySamples = c.delay;
        const auto& r = run.feed (sweep, gainAndDelay (0.5, c.delay), seconds);
        int pointsPassed = 0;

        for (size_t g = 0; g < (size_t) curveSizes::frequencyGrid; ++g)
        {
            if (r.sweepFundamentalDb[g] <= -120.0f)
                continue;

            const auto where = ::testing::Message() << gridFrequencyHz ((int) g) << " Hz, delay " << c.delay;

            if (c.compensated)
            {
                EXPECT_LE (r.sweepThdPercent[g], 0.1f) << where;
            }

            // Below about 6 bins (140 Hz) harmonic 2 lies within the fundamental's own window lobe.
            if (gridFrequencyHz ((int) g) < 150.0)
                continue;

            // A point reads its frame whole (not smoothed up from the floor): the uncompensated
            // delay leaves about -88 dB of the moving tone's sidelobes unexplained near harmonic 2.
            ++pointsPassed;
            EXPECT_LE (r.sweepThdPercent[g], 0.01f) << where;
            for (size_t k = 1; k < 7; ++k)
                EXPECT_LE (r.sweepHarmonicDb[k][g], -85.0f) << "harmonic " << k + 1 << " at " << where;
        }

        EXPECT_GT (pointsPassed, 80) << c.delay;
    }
}

TEST (HarmonicAnalysis, LogSweepTransferOfALatentPathReadsItsGainInEveryBin)
{
    // -6.02 dB, plain and 10 ms late (compensated), under sweeps of 3 s and 10 s from 20 Hz to
    // 20 kHz: the frames lined up without wrapping, every bin the sweep passed reads the gain,
    // just after the sweep and while its next pass is halfway up (a bin keeps what it measured
    // until the sweep comes back, however long ago that passage was).
    constexpr double rate = 48000.0;

    for (const auto seconds : { 3.0, 10.0 })
    {
        for (const auto delay : { 0, 480 })
        {
            const Signal sweep = [seconds] (int n)
            {
                const auto t = std::fmod (n / rate, seconds);
                return 0.125 * std::sin (twoPi * 20.0 * seconds / std::log (1000.0) * (std::pow (1000.0, t / seconds) - 1.0));
            };

            ProbeRun run (rate, logSweepType, 1000.0);
            run.context.detectedLatencySamples = delay;
            double fed = 0.0;

            for (const auto until : { seconds + 0.2, 1.5 * seconds })
            {
                run.feed (sweep, gainAndDelay (0.5, delay), until - fed);
                fed = until;
                const auto& spectra = run.analysis->getSpectra();
                auto worstDb = 0.0;

                for (int k = (int) std::ceil (20.0 * hopSizes::frame / rate); k <= (int) (20000.0 * hopSizes::frame / rate); ++k)
                {
                    const auto gainDb = dbOf (std::abs (spectra.crossSpectrum[(size_t) k]) / std::max (1.0e-12f, spectra.referencePowerDenominator[(size_t) k]));
                    if (std::abs (gainDb - dbOf (0.5)) > std::abs (worstDb))
                        worstDb = gainDb - dbOf (0.5);
                }

                EXPECT_LT (std::abs (worstDb), 0.5) << seconds << " s, delay " << delay << ", after " << until << " s";
                std::cout << seconds << " s sweep, delay " << delay << ", after " << until << " s: worst magnitude error " << worstDb << " dB\n";
            }
        }
    }
}

TEST (HarmonicAnalysis, LogSweepCurvesReadTheWholeFundamentalAndTheClosedFormThd)
{
    // A -6 dBFS sweep from 20 Hz to 20 kHz, played once: at 3 s it moves about 40 bins within a
    // frame near 10 kHz, and at 20 Hz a 2048-sample frame holds less than a cycle. Through unity,
    // plain and 10 ms late (compensated), and through x + 0.2 x^2 (harmonic 2 at 0.2 x 0.5 / 2 =
    // 5 % of the fundamental, and a DC offset) the fundamental reads the sweep's level
    // everywhere; the curve's THD reads 5 % from 20 Hz up to where harmonic 2 passes Nyquist.
    constexpr double rate = 48000.0, level = 0.5;
    const struct
    {
        const char* name;
        double seconds;
        int delay;
        double x2, thdPercent;
    } cases[] = {
        { "unity, 3 s", 3.0, 0, 0.0, 0.0 },
        { "unity, 10 s", 10.0, 0, 0.0, 0.0 },
        { "latent unity, 3 s", 3.0, 480, 0.0, 0.0 },
        { "latent unity, 10 s", 10.0, 480, 0.0, 0.0 },
        { "even-order curve, 3 s", 3.0, 0, 0.2, 5.0 },
        { "even-order curve, 10 s", 10.0, 0, 0.2, 5.0 },
        { "latent even-order curve, 3 s", 3.0, 480, 0.2, 5.0 },
    };

    for (const auto& c : cases)
    {
        const auto seconds = c.seconds;
        const Signal sweep = [seconds] (int n)
        {
            const auto t = n / rate;
            return t >= seconds ? 0.0 : level * std::sin (twoPi * 20.0 * seconds / std::log (1000.0) * (std::pow (1000.0, t / seconds) - 1.0));
        };
        const auto x2 = c.x2;
        const auto delay = c.delay;
        const Path path = [x2, delay] (const Signal& probe, int n)
        {
            const auto x = n >= delay ? probe (n - delay) : 0.0;
            return x + x2 * x * x;
        };

        ProbeRun run (rate, logSweepType, 1000.0);
        run.context.latencyCompensation = delay > 0;
        run.context.detectedLatencySamples = delay;
        const auto& r = run.feed (sweep, path, seconds + 0.1);
        double worstFundamentalDb = 0.0, lowestThd = 1.0e9, highestThd = 0.0;
        int pointsRead = 0;

        for (int g = 0; g < curveSizes::frequencyGrid; ++g)
        {
            const auto hz = gridFrequencyHz (g);
            const auto where = ::testing::Message() << c.name << " at " << hz << " Hz";

            if (r.sweepFundamentalDb[(size_t) g] <= -120.0f)
                continue;

            ++pointsRead;
            const auto errorDb = r.sweepFundamentalDb[(size_t) g] - dbOf (level);
            if (std::abs (errorDb) > std::abs (worstFundamentalDb))
                worstFundamentalDb = errorDb;

            EXPECT_NEAR (errorDb, 0.0, 0.1) << where;

            if (c.x2 == 0.0)
            {
                EXPECT_LE (r.sweepThdPercent[(size_t) g], 0.1f) << where;
            }
            else if (hz < 0.45 * rate / 2.0)
            {
                EXPECT_NEAR (r.sweepThdPercent[(size_t) g], c.thdPercent, 0.1 * c.thdPercent) << where;
                lowestThd = std::min (lowestThd, (double) r.sweepThdPercent[(size_t) g]);
                highestThd = std::max (highestThd, (double) r.sweepThdPercent[(size_t) g]);
            }
        }

        EXPECT_GE (pointsRead, curveSizes::frequencyGrid - 4) << c.name;
        std::cout << c.name << ": " << pointsRead << " points, worst fundamental " << worstFundamentalDb << " dB";
        if (c.x2 != 0.0)
            std::cout << ", THD " << lowestThd << ".." << highestThd << " %";
        std::cout << "\n";
    }
}

TEST (HarmonicAnalysis, NearestGridPointOnALogScale)
{
    const auto midway = std::sqrt (gridFrequencyHz (40) * gridFrequencyHz (41));
    const std::pair<double, int> cases[] = { { 20.0, 0 }, { 5.0, 0 }, { 1000.0, 90 }, { 20000.0, 159 }, { 96000.0, 159 }, { midway * 0.9999, 40 }, { midway * 1.0001, 41 } };

    for (const auto& [hz, point] : cases)
        EXPECT_EQ (nearestGridPoint (hz), point) << hz;
}

TEST (HarmonicAnalysis, FramesHoldingNoLevelOrAHugeOneLocateNothingOutOfRange)
{
    // A target's NaN, infinity or overflow reaches the frames the tone figures read (a sweep's
    // reference too, where the trace records the target's output as it): every bin made of them
    // stays within the spectrum, and a sweep point is read only where its frequency is a number.
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr auto huge = std::numeric_limits<float>::max();
    struct Case
    {
        const char* name;
        float referenceBin, measuredBin; // bin 300 of each frame, beside a steady tone at bin 43
    };
    const Case cases[] = {
        { "NaN in the reference", nan, 1.0f },
        { "infinity in the reference", inf, 1.0f },
        { "the float's largest in the reference", huge, 1.0f },
        { "NaN in the measured", 1.0f, nan },
        { "minus infinity in the measured", 1.0f, -inf },
        { "the float's largest in both", huge, huge },
    };

    for (const auto type : { sineType, twoToneType, logSweepType })
    {
        for (const auto& c : cases)
        {
            std::vector<std::complex<float>> reference ((size_t) hopSizes::bins), measured ((size_t) hopSizes::bins);
            reference[43] = measured[43] = 600.0f;
            reference[300] = { c.referenceBin, c.referenceBin };
            measured[300] = { c.measuredBin, c.measuredBin };

            ToneProbe probe;
            probe.sampleRate = 48000.0;
            probe.generatorType = type;
            probe.averaging = 0.0f;
            ToneSpectra spectra;
            spectra.takeFrame (reference.data(), measured.data(), probe);

            const auto point = measureSweepPoint (spectra, probe);
            EXPECT_TRUE (! point.present || (point.hz >= 0.0 && point.hz <= 24000.0)) << c.name << ", " << point.hz << " Hz";
            const auto stretch = measureSweepStretch (spectra);
            EXPECT_TRUE (stretch.power <= 0.0 || (stretch.centreBin >= 0.0 && stretch.centreBin <= hopSizes::bins)) << c.name;
            measureHarmonicSeries (spectra, 1000.0f, probe);
            measureTwoToneImd (spectra, probe);
            measureResidualSpectrum (spectra, 1000.0f, probe);
        }
    }

    // A position beyond the spectrum, or none, spans no bin.
    std::vector<float> power ((size_t) hopSizes::bins, 1.0f);

    for (const auto position : { (double) nan, (double) inf, (double) -inf, 1.0e300, -1.0e300 })
    {
        EXPECT_EQ (toneLobePower (power.data(), position), 0.0) << position;
        toneBinPower (power.data(), position);
    }
}

TEST (HarmonicAnalysis, TheProductsOfTwoTonesAreNotShownOnceAnotherProbePlays)
{
    constexpr double rate = 48000.0;
    ProbeRun run (rate, twoToneType, 7000.0);
    const auto& r = run.feed (twoTone (7000.0, minus18Dbfs, rate), curve ([] (double x)
                                                                       { return x + 0.5 * x * x; }),
        1.0);
    ASSERT_GT (r.imdReadingPercent, 1.0f);

    // From the sine's first hop on, and once its own series is shown: what the two tones left
    // in the averages is no figure of the sine.
    run.context.generatorType = sineType;
    run.context.referenceIsProbe = true;

    for (const auto seconds : { 512 / rate, 1.0 })
    {
        run.feed (sine (7000.0, 0.25, rate), gainAndDelay (1.0, 0), seconds);
        EXPECT_TRUE (std::isnan (r.imdReadingPercent)) << seconds << " s";
        EXPECT_EQ (r.imdProductHz[1], 0.0f) << seconds << " s";
        EXPECT_EQ (r.imdProductDb[0], -120.0f) << seconds << " s";
    }

    EXPECT_LE (r.thdPlusNoiseReadingPercent, 0.1f);
}

TEST (HarmonicAnalysis, SilenceReadsNoToneAndResetRestoresTheStart)
{
    for (const auto type : { sineType, twoToneType, logSweepType })
    {
        ProbeRun run (48000.0, type, 1000.0);
        const auto& r = run.feed ([] (int)
            { return 0.0; },
            gainAndDelay (1.0, 0),
            0.5);

        // A log sweep reads no series of its own (its distortion curves instead), nor products.
        if (type == logSweepType)
        {
            EXPECT_TRUE (std::isnan (r.thdReadingPercent) && std::isnan (r.thdPlusNoiseReadingPercent) && std::isnan (r.imdReadingPercent));
        }
        else
        {
            EXPECT_EQ (r.thdReadingPercent, 0.0f) << type;
            EXPECT_EQ (r.thdPlusNoiseReadingPercent, 0.0f) << type;

            // The 1 kHz pair's products are read from the long frame, which silence never fills.
            if (type == twoToneType)
                EXPECT_TRUE (std::isnan (r.imdReadingPercent)) << "no products of silence";
            else
                EXPECT_TRUE (std::isnan (r.imdReadingPercent)) << "products shown under one tone";
        }

        EXPECT_EQ (r.residualReadingPercent, 0.0f) << type;
        EXPECT_EQ (r.harmonicLevelsDb[1], -120.0f) << type;
        EXPECT_EQ (r.imdProductDb[0], -120.0f) << type;
    }

    // A target that puts out NaN or infinity spoils the averages, never where they are looked up.
    for (const auto type : { sineType, twoToneType, logSweepType })
    {
        ProbeRun run (48000.0, type, 1000.0);
        const auto& r = run.feed (
            sine (1000.0, 0.5, 48000.0), [] (const Signal& x, int n)
            { return n == 3000 ? std::numeric_limits<double>::quiet_NaN() : n == 5000 ? HUGE_VAL
                                                                                      : x (n); },
            0.5);

        for (const auto hz : r.harmonicFrequenciesHz)
            EXPECT_TRUE (hz >= 0.0f && hz <= 24000.0f) << type;
    }

    ProbeRun run (48000.0, logSweepType, 1000.0);
    run.feed (sine (1000.0, 0.5, 48000.0), curve ([] (double x)
                                               { return x + 0.1 * x * x; }),
        0.5);
    run.analysis->reset();

    const HarmonicReadings initial;
    const auto& r = run.analysis->getHarmonicReadings();
    EXPECT_EQ (r.harmonicLevelsDb, initial.harmonicLevelsDb);
    EXPECT_EQ (r.sweepFundamentalDb, initial.sweepFundamentalDb);
    EXPECT_EQ (r.sweepHarmonicDb, initial.sweepHarmonicDb);
    EXPECT_EQ (r.thdReadingPercent, 0.0f);
    EXPECT_EQ (run.analysis->getHarmonicReadings().residualReadingDb, -120.0f);
}
} // namespace harmonic_analysis_test
