// What the linked recorder keeps of its schedule: each transfer under the probe its spectra were
// read under, which in real time the build after a probe change still shows.
#include "processor/snapshot/PairScheduleResults.h"
#include "processor/probe/ProbeGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pair_schedule_results_test
{
namespace
{
/** A build whose curve stage read `curveProbe` while the analysis now reads `playing`: a -9 dB curve, an impulse and 480 samples of latency. */
TraceReportSnapshot buildOf (int playing, int curveProbe)
{
    TraceReportSnapshot record;
    record.analysedProbeType = playing;
    record.curveProbeType = curveProbe;
    std::fill (std::begin (record.magnitudeDb), std::end (record.magnitudeDb), std::numeric_limits<float>::quiet_NaN());
    std::fill (std::begin (record.magnitudeDb), std::begin (record.magnitudeDb) + 100, -9.0f);
    record.impulseResponse[256] = 1.0f;
    record.latencyState = latencyMeasured;
    record.latencySamples = 480.0f;
    return record;
}
} // namespace

TEST (PairScheduleResults, KeepEachResultUnderTheProbeItWasReadUnder)
{
    struct Case
    {
        const char* name;
        int playing, curveProbe;
        int keptCurve, keptImpulseAndLatency; // the probes kept with them; 0: none
    };

    const Case cases[] {
        { "the sweep's build", generatorLogSweep, generatorLogSweep, generatorLogSweep, generatorLogSweep },
        // The first build of the level sweep shows the curve stage's last result of the log sweep.
        { "the sweep's last result after the switch", generatorLevelSweep, generatorLogSweep, generatorLogSweep, generatorLogSweep },
        // The first build of a sweep still shows a tone's points: no curve of the sweep.
        { "a tone's last result after the switch", generatorLogSweep, generatorSine, 0, generatorSine },
    };

    for (const auto& c : cases)
    {
        PairScheduleResults results;
        results.keepFrom (buildOf (c.playing, c.curveProbe));

        TraceReportSnapshot after;
        std::fill (std::begin (after.magnitudeDb), std::end (after.magnitudeDb), std::numeric_limits<float>::quiet_NaN());
        const auto anyKept = results.restoreInto (after);
        EXPECT_TRUE (anyKept) << c.name;
        EXPECT_EQ (after.keptCurveProbeType, c.keptCurve) << c.name;
        EXPECT_EQ (after.keptImpulseProbeType, c.keptImpulseAndLatency) << c.name;
        EXPECT_EQ (after.keptLatencyProbeType, c.keptImpulseAndLatency) << c.name;

        if (c.keptCurve != 0)
        {
            EXPECT_EQ (after.analysedProbeType, c.keptCurve) << c.name << ": the page names the probe that drew the curve";
            EXPECT_EQ (after.magnitudeDb[50], -9.0f) << c.name;
            EXPECT_TRUE (std::isnan (after.magnitudeDb[120])) << c.name;
        }
    }
}
} // namespace pair_schedule_results_test
