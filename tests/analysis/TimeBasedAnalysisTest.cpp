// What the delay and reverb measurement keeps between snapshot builds: the reverb hold, and the
// history figures that builds on the audio thread show without reading the histories.
#include "analysis/TimeBasedAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace time_based_analysis_test
{
namespace
{
// Every duration and sample count below is worked at this rate: 0.1 s is sample 4800, and 1 ms is
// 48 samples.
constexpr double rate = 48000.0;
constexpr int reverbSubtype = timeBasedConstants::reverbSubtype;
constexpr int delaySubtype = timeBasedConstants::delaySubtype;
constexpr int timeBasedProfile = timeBasedConstants::timeBasedProfile;
constexpr int eqProfile = 1;

// The six reverb figures of a snapshot, gathered so that one case can write, scale and compare
// them together.
struct ReverbFigures
{
    float preDelayMs, decay20Ms, decay60Ms, density, dampingDb, lateEnergyPercent;

    static ReverbFigures of (const TraceReportSnapshot& s)
    {
        return { s.reverbPreDelayMs, s.reverbDecay20Ms, s.reverbDecay60Ms, s.reverbDensity, s.reverbDampingDb, s.reverbLateEnergyPercent };
    }

    void writeInto (TraceReportSnapshot& s) const
    {
        s.reverbPreDelayMs = preDelayMs;
        s.reverbDecay20Ms = decay20Ms;
        s.reverbDecay60Ms = decay60Ms;
        s.reverbDensity = density;
        s.reverbDampingDb = dampingDb;
        s.reverbLateEnergyPercent = lateEnergyPercent;
    }

    // Multiplies each figure by the same factor, damping included, so an expected smoothed value
    // is written as a fraction of the measured one. For example, -2 dB at 0.3 is -0.6 dB.
    ReverbFigures scaled (float k) const { return { preDelayMs * k, decay20Ms * k, decay60Ms * k, density * k, dampingDb * k, lateEnergyPercent * k }; }
};

// Times are compared to 1e-3 ms, density and damping to 1e-5, and late energy to 1e-4 percent;
// `when` names the stage in any failure message.
void expectFigures (const TraceReportSnapshot& snapshot, const ReverbFigures& expected, const char* when)
{
    const auto got = ReverbFigures::of (snapshot);
    EXPECT_NEAR (got.preDelayMs, expected.preDelayMs, 1.0e-3f) << when;
    EXPECT_NEAR (got.decay20Ms, expected.decay20Ms, 1.0e-3f) << when;
    EXPECT_NEAR (got.decay60Ms, expected.decay60Ms, 1.0e-3f) << when;
    EXPECT_NEAR (got.density, expected.density, 1.0e-5f) << when;
    EXPECT_NEAR (got.dampingDb, expected.dampingDb, 1.0e-5f) << when;
    EXPECT_NEAR (got.lateEnergyPercent, expected.lateEnergyPercent, 1.0e-4f) << when;
}

// By default a build has no histories and may read them; passing false for `mayRead` gives the
// build the audio thread makes.
TimeBasedAnalysis::Build buildOf (int profile, int subtype, const CaptureHistories* histories = nullptr, bool mayRead = true)
{
    TimeBasedAnalysis::Build build;
    build.sampleRate = rate;
    build.profile = profile;
    build.subtype = subtype;
    build.histories = histories;
    build.mayReadHistories = mayRead;
    return build;
}

/** `seconds` of histories holding an impulse at 0.1 s and a tail falling 100 dB/s from it. */
CaptureHistories reverbHistories (double seconds)
{
    CaptureHistories histories;
    histories.allocate ((int) std::lround (seconds * rate));
    // The impulse sits at round(0.1 x 48000) = 4800, and the tail starts on that same sample.
    const auto start = (int) std::lround (0.1 * rate);
    histories.reference[(size_t) start] = 0.5f;

    // The sign alternates by sample parity under an envelope of 10^(-5 t), where t is seconds
    // after the impulse. That envelope loses 100 dB per second, so the tail is at -20 dB after 200
    // ms and at -60 dB after 600 ms.
    for (int i = start; i < histories.capacity(); ++i)
        histories.measured[(size_t) i] = (i % 2 == 0 ? 0.5f : -0.5f) * (float) std::pow (10.0, -5.0 * (i - start) / rate);

    // For 1 s of histories this sets count, writeIndex and written all to 47999.
    histories.count = histories.writeIndex = histories.capacity() - 1;
    histories.written = histories.count;
    return histories;
}
} // namespace

TEST (TimeBasedAnalysis, HoldFollowsPassingBuildsAndStandsInForFailingOnes)
{
    // At 0.3 these figures become 3, 120, 360, 0.3, -0.6 and 15.
    const ReverbFigures measured { 10.0f, 400.0f, 1200.0f, 1.0f, -2.0f, 50.0f };
    TimeBasedAnalysis analysis;
    analysis.beginBuild (buildOf (timeBasedProfile, reverbSubtype));

    TraceReportSnapshot first;
    measured.writeInto (first);
    // This curve value differs from the second build's, so each check can tell which passing
    // build's curve is held.
    first.decayCurveDb[5] = -6.0f;
    analysis.holdReverbFigures (first);
    expectFigures (first, measured.scaled (0.3f), "the first passing build shows 0.3 of its figures");
    ASSERT_TRUE (analysis.isHeld());

    TraceReportSnapshot second;
    measured.writeInto (second);
    second.decayCurveDb[5] = -12.0f; // the curves are held as the last passing build had them
    second.decayCurveTimeMs[511] = 900.0f;
    analysis.holdReverbFigures (second);
    expectFigures (second, measured.scaled (0.51f), "the next one 0.3 of the rest further");

    // A failing build (every figure below the test) with the target Reverb or Time-Based shows the held ones.
    struct Case
    {
        int profile, subtype;
        bool held;
    };

    // A build is held when its profile or its subtype is the time-based or reverb one. The last
    // case matches neither, so its failing figures pass through untouched.
    for (const auto& c : { Case { eqProfile, reverbSubtype, true }, Case { timeBasedProfile, 0, true }, Case { eqProfile, 0, false } })
    {
        analysis.beginBuild (buildOf (c.profile, c.subtype));
        TraceReportSnapshot failing;
        // Only these two figures are set; every other figure stays at zero.
        failing.reverbDecay20Ms = 2.9f;
        failing.reverbLateEnergyPercent = 1.9f;
        analysis.holdReverbFigures (failing);

        // When held, the figures stay at 0.51: a failing build does not move the hold.
        const auto expected = c.held ? measured.scaled (0.51f) : ReverbFigures { 0.0f, 2.9f, 0.0f, 0.0f, 0.0f, 1.9f };
        expectFigures (failing, expected, c.held ? "held" : "another profile keeps its own figures");
        EXPECT_EQ (failing.decayCurveDb[5], c.held ? -12.0f : 0.0f);
    }

    // Every new snapshot starts from the hold, curves included; a reset drops it.
    TraceReportSnapshot fresh;
    analysis.copyHeldFigures (fresh);
    expectFigures (fresh, measured.scaled (0.51f), "copied into a new snapshot");
    EXPECT_EQ (fresh.decayCurveTimeMs[511], 900.0f);

    analysis.reset();
    TraceReportSnapshot afterReset;
    analysis.copyHeldFigures (afterReset);
    EXPECT_FALSE (analysis.isHeld());
    // With nothing held, copyHeldFigures leaves every figure at zero, which is what the default
    // ReverbFigures holds.
    expectFigures (afterReset, {}, "nothing held after a reset");
}

TEST (TimeBasedAnalysis, AudioThreadBuildsShowTheLastHistoryFiguresWithoutReading)
{
    auto histories = reverbHistories (1.0);
    TimeBasedAnalysis analysis;
    int reads = 0;
    // Each read of the histories calls this observer, so `reads` counts them.
    analysis.setHistoryReadObserver ([&reads]
        { ++reads; });

    TraceReportSnapshot beforeAnyRead;
    // No build has read the histories yet, so a build that may not read them has nothing to show.
    analysis.beginBuild (buildOf (timeBasedProfile, reverbSubtype, &histories, false));
    analysis.measureDelayAndReverb (nullptr, 0, 0, beforeAnyRead);
    EXPECT_EQ (beforeAnyRead.reverbDecay20Ms, 0.0f) << "no figures before a build that may read";

    TraceReportSnapshot read;
    analysis.beginBuild (buildOf (timeBasedProfile, reverbSubtype, &histories, true));
    analysis.measureDelayAndReverb (nullptr, 0, 0, read);
    EXPECT_EQ (reads, 1);
    // From the -100 dB/s tail: 200 ms to -20 dB, and 600 ms to -60 dB.
    EXPECT_NEAR (read.reverbDecay20Ms, 200.0f, 1.0f);
    EXPECT_NEAR (read.reverbDecay60Ms, 600.0f, 1.0f);

    // The audio thread's build: the histories may change under it, it never looks.
    histories.resetCounters();
    TraceReportSnapshot reused;
    analysis.beginBuild (buildOf (timeBasedProfile, reverbSubtype, &histories, false));
    analysis.measureDelayAndReverb (nullptr, 0, 0, reused);
    EXPECT_EQ (reads, 1);
    EXPECT_EQ (reused.reverbDecay20Ms, read.reverbDecay20Ms);
    EXPECT_EQ (reused.reverbDecay60Ms, read.reverbDecay60Ms);
    EXPECT_EQ (reused.decayCurveDb[100], read.decayCurveDb[100]);

    // Figures of one subtype never stand in for another's.
    TraceReportSnapshot delay;
    // The cached figures belong to the reverb subtype, so a delay build shows a zero reverb decay.
    analysis.beginBuild (buildOf (timeBasedProfile, delaySubtype, &histories, false));
    analysis.measureDelayAndReverb (nullptr, 0, 0, delay);
    EXPECT_EQ (delay.reverbDecay20Ms, 0.0f);
}

TEST (TimeBasedAnalysis, ShortHistoriesKeepTheImpulseFigures)
{
    // The impulse gives a plateau reverb: 2 ms pre-delay, 20.8 ms decay to -20 dB. Histories
    // of max(2048, round(0.35 x 48000)) = 16800 samples or more replace it.
    std::vector<float> impulse (timeBasedConstants::impulseLength, 0.0f);
    impulse[0] = 1.0f;
    // The plateau starts 96 samples (2 ms) after the peak and ends 1000 samples later. That end
    // gives the 1000 / 48 ms decay.
    std::fill (impulse.begin() + 96, impulse.begin() + 1096, 0.25f);

    // The impulse figures are kept one sample below the history length limit and replaced at that
    // limit. From the histories, the pre-delay is 0 because the tail starts on the impulse, and
    // the decay is 200 ms.
    for (const auto& [samples, fromHistories] : { std::pair { 16799, false }, std::pair { 16800, true } })
    {
        auto histories = reverbHistories (1.0);
        // Only the first `samples` samples of the 1 s histories count as written.
        histories.count = histories.writeIndex = samples;
        histories.written = samples;

        TimeBasedAnalysis analysis;
        analysis.beginBuild (buildOf (timeBasedProfile, reverbSubtype, &histories, true));
        TraceReportSnapshot snapshot;
        analysis.measureDelayAndReverb (impulse.data(), 0, 0, snapshot);

        EXPECT_NEAR (snapshot.reverbPreDelayMs, fromHistories ? 0.0f : 2.0f, 1.0e-4f) << samples;
        EXPECT_NEAR (snapshot.reverbDecay20Ms, fromHistories ? 200.0f : 1000.0f / 48.0f, 1.0f) << samples;
    }
}
} // namespace time_based_analysis_test
