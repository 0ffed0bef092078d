#include "analysis/LevelCurveAnalysis.h"
#include "analysis/LevelMaths.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace level_curve_analysis_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int bins = curveSizes::levelCurveBins;
constexpr float gridStepDb = 78.0f / 95.0f;

using StaticCurve = std::function<double (double inputDb)>;

StaticCurve compressor (double thresholdDb, double ratio)
{
    return [=] (double x)
    { return x <= thresholdDb ? x : thresholdDb + (x - thresholdDb) / ratio; };
}

/** A live level curve holding `curve` at every bin's input level, fully covered. */
DynamicLevelCurve coveredCurve (const StaticCurve& curve)
{
    DynamicLevelCurve live;

    for (int i = 0; i < bins; ++i)
    {
        live.levelDb[(size_t) i] = (float) curve (levelMaths::levelCurveInputDb (i));
        live.weight[(size_t) i] = 1.0f;
    }

    return live;
}

/** Builds enough snapshots for the smoothed readings to settle; returns the last one. */
std::unique_ptr<TraceReportSnapshot> settle (const DynamicLevelCurve& curve, const ScopeRings& scope, StaticCurveReadings& readings)
{
    auto snapshot = std::make_unique<TraceReportSnapshot>();

    for (int build = 0; build < 120; ++build)
    {
        *snapshot = {};
        analyseLevelCurve (curve, scope, rate, readings, *snapshot);
    }

    return snapshot;
}

ScopeRings emptyScope()
{
    ScopeRings scope {};
    scope.referenceDb.fill (-120.0f);
    scope.measuredDb.fill (-120.0f);
    return scope;
}

/**
    The input level where the curve first leaves slope 1: the first grid level whose
    neighbours' chord on the closed-form curve is more than 0.12 off slope 1.
*/
float firstLevelOffSlopeOne (const StaticCurve& curve)
{
    for (int i = 1; i < bins - 1; ++i)
    {
        const auto below = levelMaths::levelCurveInputDb (i - 1), above = levelMaths::levelCurveInputDb (i + 1);
        const auto slope = (curve (above) - curve (below)) / (above - below);

        if (std::abs (slope - 1.0) > 0.12)
            return levelMaths::levelCurveInputDb (i);
    }

    return 0.0f;
}

/** A 1 kHz sine whose level ramps from `fromDb` to `toDb`, and the same through `curve` (applied to the ramp's level). */
void feedLevelRamp (LiveAnalysis& live, const StaticCurve& curve, double fromDb, double toDb, int samples)
{
    LiveAnalysisContext context;
    context.sampleRate = rate;
    juce::AudioBuffer<float> reference (1, 512), measured (1, 512);

    for (int start = 0; start < samples; start += 512)
    {
        for (int i = 0; i < 512; ++i)
        {
            const auto n = start + i;
            const auto levelDb = fromDb + (toDb - fromDb) * n / samples;
            const auto sine = std::sin (juce::MathConstants<double>::twoPi * 1000.0 * n / rate);
            reference.setSample (0, i, (float) (juce::Decibels::decibelsToGain (levelDb) * sine));
            measured.setSample (0, i, (float) (juce::Decibels::decibelsToGain (curve (levelDb)) * sine));
        }

        live.ingest (reference, measured, context);
    }
}
} // namespace

//==============================================================================
TEST (LevelCurveAnalysis, CompressorCurveReadsItsRatioThresholdAndRegions)
{
    const auto curve = compressor (-30.0, 4.0);
    StaticCurveReadings readings;
    const auto snapshot = settle (coveredCurve (curve), emptyScope(), readings);

    EXPECT_NEAR (readings.ratioLike, 4.0f, 0.1f);
    EXPECT_NEAR (readings.thresholdLikeDb, firstLevelOffSlopeOne (curve), 1.0e-3f);
    EXPECT_NEAR (readings.thresholdLikeDb, -30.0f, gridStepDb);
    EXPECT_LE (readings.kneeWidthDb, gridStepDb + 1.0e-3f) << "a hard knee is no wider than a bin";

    double offsetSum = 0.0;
    int offsetCount = 0;

    for (int i = 0; i < bins; ++i)
    {
        const auto x = levelMaths::levelCurveInputDb (i);

        if (x > -12.0f)
        {
            offsetSum += curve (x) - x;
            ++offsetCount;
        }
    }

    EXPECT_NEAR (readings.gainOffsetDb, offsetSum / offsetCount, 1.0e-3);

    // "Mid" (-18..-6) and "Hot" (-12..0) lie above the knee: slope 4, 12 dB in gives 3 dB out.
    ASSERT_EQ (snapshot->staticCurveRegionCount, 3);
    const char* names[] = { "Low", "Mid", "Hot" };

    for (int r = 0; r < 3; ++r)
    {
        const auto& region = snapshot->staticCurveRegions[r];
        EXPECT_EQ (region.name, names[r]);
        EXPECT_TRUE (region.valid);
        EXPECT_EQ (region.confidence, 1.0f);
        // "Low" starts at -30 dB, where the lookup interpolates across the knee.
        EXPECT_NEAR (region.slope, 4.0f, r == 0 ? 0.15f : 1.0e-3f) << names[r];
        EXPECT_NEAR (region.gainReductionDb, 9.0f, r == 0 ? 0.15f : 1.0e-3f) << names[r];
    }
}

TEST (LevelCurveAnalysis, UnityAndEmptyCurves)
{
    StaticCurveReadings unity;
    const auto snapshot = settle (coveredCurve ([] (double x)
                                      { return x; }),
        emptyScope(),
        unity);

    EXPECT_NEAR (unity.ratioLike, 1.0f, 1.0e-4f);
    EXPECT_EQ (unity.thresholdLikeDb, 0.0f);
    EXPECT_NEAR (unity.gainOffsetDb, 0.0f, 1.0e-5f);
    EXPECT_EQ (unity.kneeWidthDb, 0.0f);
    ASSERT_EQ (snapshot->staticCurveRegionCount, 3);
    EXPECT_NEAR (snapshot->staticCurveRegions[1].slope, 1.0f, 1.0e-4f);
    EXPECT_NEAR (snapshot->staticCurveRegions[1].gainReductionDb, 0.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (getLevelCurveCoverage (*snapshot), 1.0f);

    // Nothing covered: no region, and only the knee width moves (toward 0).
    StaticCurveReadings readings;
    readings.thresholdLikeDb = -20.0f;
    readings.gainOffsetDb = 2.0f;
    readings.ratioLike = 3.0f;
    readings.kneeWidthDb = 5.0f;
    DynamicLevelCurve empty;
    empty.levelDb.fill (-120.0f);
    empty.weight.fill (0.0f);
    TraceReportSnapshot emptySnapshot;
    analyseLevelCurve (empty, emptyScope(), rate, readings, emptySnapshot);

    EXPECT_EQ (emptySnapshot.staticCurveRegionCount, 0);
    EXPECT_EQ (readings.thresholdLikeDb, -20.0f);
    EXPECT_EQ (readings.gainOffsetDb, 2.0f);
    EXPECT_EQ (readings.ratioLike, 3.0f);
    EXPECT_FLOAT_EQ (readings.kneeWidthDb, 5.0f * 0.82f);
    EXPECT_EQ (getLevelCurveCoverage (emptySnapshot), 0.0f);
    EXPECT_EQ (emptySnapshot.stepConfidence, 0.0f);
}

TEST (LevelCurveAnalysis, LevelRampThroughTheIntakeReadsUnityAndTheCompressor)
{
    const auto unity = [] (double x)
    { return x; };

    struct Case
    {
        const char* name;
        StaticCurve curve;
        double fromDb, toDb;
        float ratio; // NAN: too few bins for a ratio
        float gainOffsetDb; // NAN: check the threshold instead
    };
    const Case cases[] = {
        { "unity ramp", unity, -60.0, 0.0, 1.0f, 0.0f },
        { "unity, steady between two bins", unity, -5.0, -5.0, NAN, 0.0f },
        { "compressor -30 dB 4:1", compressor (-30.0, 4.0), -60.0, 0.0, 4.0f, NAN },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto live = std::make_unique<LiveAnalysis>();
        feedLevelRamp (*live, c.curve, c.fromDb, c.toDb, 96000);

        StaticCurveReadings readings;
        settle (live->getLevelCurve(), live->getScopeRings(), readings);

        if (! std::isnan (c.ratio))
        {
            EXPECT_NEAR (readings.ratioLike, c.ratio, 0.1f);
        }

        // A rising ramp leaves each bin holding the level at its top edge, half a bin on, so the
        // knee may show one bin earlier than on the closed-form curve.
        if (std::isnan (c.gainOffsetDb))
        {
            EXPECT_NEAR (readings.thresholdLikeDb, firstLevelOffSlopeOne (c.curve), gridStepDb * 1.01f);
        }
        else
        {
            EXPECT_NEAR (readings.gainOffsetDb, c.gainOffsetDb, 0.05f);
        }
    }
}

TEST (LevelCurveAnalysis, ALatentPathsCurveThroughTheIntakeReadsItsStaticCurveThroughARampAndItsFallBack)
{
    // The host's own signal, a 1 kHz sine ramping from -60 to 0 dBFS over 2 s, then falling back
    // to -60 dBFS and ramping again for a second, through a path 480 samples late whose latency
    // is known. Every covered bin reads the path's static curve: the ramp is read at the level
    // that went in, not at the one going in now, and the followers' fall from the top through
    // the levels below is no level the path held. A bin holds the gain at a level within it (a
    // rising ramp's at its top edge, half a bin on), as the path has it there, or at the crest the
    // followers fell from, up to 0.15 dB above the level they read (30 ms of release over 24
    // samples of a 1 kHz sine).
    constexpr int latency = 480;
    const auto unity = [] (double x)
    { return x; };

    const struct
    {
        const char* name;
        StaticCurve curve;
    } cases[] {
        { "unity", unity },
        { "compressor -30 dB 4:1", compressor (-30.0, 4.0) },
    };

    const auto rampSamples = (int) (2.0 * rate);
    const auto levelAt = [rampSamples] (int n)
    { return -60.0 + 60.0 * (n % rampSamples) / rampSamples; };

    for (const auto& c : cases)
    {
        auto live = std::make_unique<LiveAnalysis>();
        LiveAnalysisContext context;
        context.sampleRate = rate;
        context.detectedLatencySamples = latency;
        juce::AudioBuffer<float> reference (1, 512), measured (1, 512);

        for (int start = 0; start < 3 * (int) rate; start += 512)
        {
            for (int i = 0; i < 512; ++i)
            {
                const auto n = start + i;
                const auto sine = [] (int k)
                { return std::sin (juce::MathConstants<double>::twoPi * 1000.0 * k / rate); };
                reference.setSample (0, i, (float) (juce::Decibels::decibelsToGain (levelAt (n)) * sine (n)));
                measured.setSample (0, i, n < latency ? 0.0f : (float) (juce::Decibels::decibelsToGain (c.curve (levelAt (n - latency))) * sine (n - latency)));
            }

            live->ingest (reference, measured, context);
        }

        const auto& curve = live->getLevelCurve();
        auto covered = 0;

        for (int i = 0; i < bins; ++i)
        {
            if (curve.weight[(size_t) i] < levelCurveCoveredWeight)
                continue;

            ++covered;
            const auto x = levelMaths::levelCurveInputDb (i);
            const auto gainDb = curve.levelDb[(size_t) i] - x;
            const auto gainAt = [&c] (double level)
            { return c.curve (level) - level; };
            const auto lowest = gainAt (x + gridStepDb / 2.0 + 0.15), highest = gainAt (x - gridStepDb / 2.0);
            EXPECT_TRUE (gainDb >= lowest - 0.02 && gainDb <= highest + 0.02) << c.name << ", " << x << " dBFS: " << gainDb << " dB gain, the path's " << lowest << " to " << highest;
        }

        // The ramp covers -60..0 dBFS, 73 bins, less what it rises over its settling (the
        // latency, 50 ms, then three frames of held gain: 5.6 dB at 30 dB a second).
        EXPECT_GE (covered, 65) << c.name;
    }
}

TEST (LevelCurveAnalysis, StepFiguresReadTheLevelHistoriesOfThisBuild)
{
    // A square wave at a quarter of the rate steps from -40 to -10 dBFS: the followers jump in one sample.
    auto live = std::make_unique<LiveAnalysis>();
    LiveAnalysisContext context;
    context.sampleRate = rate;
    juce::AudioBuffer<float> signal (1, 400);

    for (int i = 0; i < 400; ++i)
        signal.setSample (0, i, (float) juce::Decibels::decibelsToGain (i < 240 ? -40.0 : -10.0) * ((i / 2) % 2 == 0 ? 1.0f : -1.0f));

    live->ingest (signal, signal, context);

    StaticCurveReadings readings;
    TraceReportSnapshot snapshot; // its histories are still empty: the analysis fills them first
    analyseLevelCurve (live->getLevelCurve(), live->getScopeRings(), rate, readings, snapshot);

    EXPECT_EQ (snapshot.scopePointCount, 200);
    EXPECT_NEAR (snapshot.stepSizeDb, 30.0f, 1.0e-3f);
    EXPECT_NEAR (snapshot.stepFromDb, -40.0f, 1.0e-3f);
    EXPECT_NEAR (snapshot.stepToDb, -10.0f, 1.0e-3f);
    EXPECT_EQ (snapshot.attackMs, 0.0f) << "the output moved with the input at once";
    EXPECT_FLOAT_EQ (snapshot.stepConfidence, 0.35f) << "untimed, with a step of more than 24 dB";
}

TEST (LevelCurveAnalysis, StepResponseTimes)
{
    constexpr float pointMs = (float) (2 * 1000.0 / rate);

    struct Case
    {
        const char* name;
        bool rising;
        int points;
        float from, to; // input level before and after the step at point 10
        std::vector<float> outputAfter; // output from point 10 on; the rest follow the input
        float expectedMs;
    };
    const Case cases[] = {
        { "output follows at once", true, 30, -40.0f, -10.0f, {}, 0.0f },
        // Dips to -45 first: 63 % of the way from -40 to -45 is -43.16, reached again two points on.
        { "output dips first", true, 30, -40.0f, -10.0f, { -45.0f, -45.0f, -30.0f, -12.0f }, 2 * pointMs },
        { "release swells first", false, 30, -10.0f, -40.0f, { -5.0f, -5.0f, -5.0f, -20.0f }, 3 * pointMs },
        { "a 2 dB step is no step", true, 30, -12.0f, -10.0f, { -15.0f, -11.0f }, 0.0f },
        { "five points are too few", true, 5, -40.0f, -10.0f, { -45.0f, -45.0f, -30.0f }, 0.0f },
    };

    for (const auto& c : cases)
    {
        TraceReportSnapshot snapshot;
        snapshot.scopePointCount = c.points;

        for (int i = 0; i < curveSizes::history; ++i)
        {
            snapshot.referenceEnvelopeDb[i] = i < 10 ? c.from : c.to;
            const auto after = (size_t) (i - 10);
            snapshot.measuredEnvelopeDb[i] = i >= 10 && after < c.outputAfter.size() ? c.outputAfter[after] : snapshot.referenceEnvelopeDb[i];
        }

        EXPECT_NEAR (measureStepResponseMs (snapshot, rate, c.rising), c.expectedMs, 1.0e-4f) << c.name;
    }
}

TEST (LevelCurveAnalysis, GainToDb)
{
    EXPECT_EQ (levelMaths::gainToDb (0.0f), -120.0f);
    EXPECT_EQ (levelMaths::gainToDb (1.0f), 0.0f);
    EXPECT_FLOAT_EQ (levelMaths::gainToDb (10.0f), 20.0f);
    EXPECT_EQ (levelMaths::gainToDb (1.0e-7f), -120.0f);
    EXPECT_EQ (levelMaths::gainToDb (std::nanf ("")), -120.0f);
    EXPECT_EQ (levelMaths::gainToDb (-1.0f), -120.0f);
}

TEST (LevelCurveAnalysis, FollowersAndBatchedCurveMatchTheSampleBySampleForms)
{
    // A decaying tone with bursts, silence down past the floor and a gain step: new peaks, long
    // falls, runs within one bin and jumps between bins, and references below -114 dB.
    const auto fall = std::exp (-1.0 / (0.03 * rate));
    const auto fallDb = 20.0 * std::log10 (fall);
    std::vector<float> referenceDb, measuredDb;
    levelMaths::PeakFollowerDb<float> reference, measured;
    double exactReference = 0.0, exactMeasured = 0.0;

    for (int i = 0; i < 4 * (int) rate; ++i)
    {
        const auto envelope = i < rate ? 0.9 : (i < 2 * rate ? 0.9 * std::exp (-(i - rate) / 4000.0) : (i % 20000 < 500 ? 0.5 : 0.0));
        const auto r = (float) (envelope * std::sin (0.05 * i));
        const auto m = r * (i < 3 * rate ? 0.5f : 1.0f);

        referenceDb.push_back (reference.push (std::abs (r), fall, fallDb));
        measuredDb.push_back (measured.push (std::abs (m), fall, fallDb));

        // What the followers did before they kept their level in dB.
        exactReference = (float) std::max (exactReference * fall, (double) std::abs (r));
        exactMeasured = (float) std::max (exactMeasured * fall, (double) std::abs (m));
        ASSERT_EQ (reference.linear, (float) exactReference) << i;
        ASSERT_NEAR (referenceDb.back(), levelMaths::toDb (exactReference), 1.0e-4f) << i;
        ASSERT_NEAR (measuredDb.back(), levelMaths::toDb (exactMeasured), 1.0e-4f) << i;
    }

    std::array<float, bins> oneByOne, batched, oneByOneWeight {}, batchedWeight {};
    oneByOne.fill (levelMaths::floorDb);
    batched = oneByOne;

    for (size_t i = 0; i < referenceDb.size(); ++i)
        levelMaths::addLevelCurveSample (oneByOne.data(), oneByOneWeight.data(), referenceDb[i], measuredDb[i], 0.06f, 0.03f);

    for (size_t i = 0; i < referenceDb.size(); i += 64)
        levelMaths::addLevelCurveSamples (batched.data(), batchedWeight.data(), referenceDb.data() + i, measuredDb.data() + i, (int) std::min<size_t> (64, referenceDb.size() - i), 0.06f, 0.03f);

    EXPECT_EQ (batched, oneByOne);
    EXPECT_EQ (batchedWeight, oneByOneWeight);
}
} // namespace level_curve_analysis_test
