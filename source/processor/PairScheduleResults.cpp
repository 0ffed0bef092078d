/*
 * Carries two parts of a trace report over from one record to a later one: the log sweep's
 * transfer curve with its summary values, and a finished latency reading. keepFrom copies each
 * part out of a record when that record has it, restoreInto writes whatever was kept into another
 * record, and clear forgets both. Each part has its own kept flag, so either can be held without
 * the other. A later keepFrom overwrites only the part its record supplies, and leaves the other
 * part as it was.
 */
#include "processor/PairScheduleResults.h"

#include "processor/ProbeGenerator.h"

#include <algorithm>
#include <cmath>

namespace
{
// The size is deduced from both arrays, so copying between curves of different lengths does not
// compile.
template <size_t size>
void copyCurve (const float (&from)[size], float (&to)[size]) noexcept
{
    std::copy (std::begin (from), std::end (from), std::begin (to));
}

// True when at least one magnitude point is finite; a curve whose points are all NaN or infinite
// gives false.
bool drawsAnyPoint (const TraceReportSnapshot& record) noexcept
{
    return std::any_of (std::begin (record.magnitudeDb), std::end (record.magnitudeDb), [] (float db)
        { return std::isfinite (db); });
}
} // namespace

// A sweep record with no finite point does not replace a curve kept earlier, so a later empty
// build cannot wipe it.
void PairScheduleResults::keepFrom (const TraceReportSnapshot& record) noexcept
{
    // The sweep's curve grows with its passage: its last build holds all of it.
    if (record.analysedProbeType == generatorLogSweep && drawsAnyPoint (record))
    {
        copyCurve (record.frequencyHz, transfer.frequencyHz);
        copyCurve (record.referenceSpectrumDb, transfer.referenceSpectrumDb);
        copyCurve (record.measuredSpectrumDb, transfer.measuredSpectrumDb);
        copyCurve (record.magnitudeDb, transfer.magnitudeDb);
        copyCurve (record.phaseDeg, transfer.phaseDeg);
        copyCurve (record.groupDelayMs, transfer.groupDelayMs);
        transfer.curvePeakDb = record.curvePeakDb;
        transfer.curvePeakFrequencyHz = record.curvePeakFrequencyHz;
        transfer.curveMinimumDb = record.curveMinimumDb;
        transfer.measuredFloorDb = record.measuredFloorDb;
        transferKept = true;
    }

    // Only these two latency states are kept; a record in any other state leaves the latency kept
    // before in place.
    if (record.latencyState == latencyMeasured || record.latencyState == latencyBeyondReach)
    {
        latency = { record.latencyState, record.latencySamples, record.latencyMs };
        latencyKept = true;
    }
}

bool PairScheduleResults::restoreInto (TraceReportSnapshot& record) const noexcept
{
    if (transferKept)
    {
        copyCurve (transfer.frequencyHz, record.frequencyHz);
        copyCurve (transfer.referenceSpectrumDb, record.referenceSpectrumDb);
        copyCurve (transfer.measuredSpectrumDb, record.measuredSpectrumDb);
        copyCurve (transfer.magnitudeDb, record.magnitudeDb);
        copyCurve (transfer.phaseDeg, record.phaseDeg);
        copyCurve (transfer.groupDelayMs, record.groupDelayMs);
        record.curvePeakDb = transfer.curvePeakDb;
        record.curvePeakFrequencyHz = transfer.curvePeakFrequencyHz;
        record.curveMinimumDb = transfer.curveMinimumDb;
        record.measuredFloorDb = transfer.measuredFloorDb;
        // The restored record then reads as a sweep analysis, whatever probe the record itself was
        // analysed under.
        record.analysedProbeType = generatorLogSweep; // the probe the curve was read under
    }

    if (latencyKept)
    {
        record.latencyState = latency.state;
        record.latencySamples = latency.samples;
        record.latencyMs = latency.ms;
    }

    // False means the record was left untouched because nothing has been kept since construction
    // or the last clear.
    return transferKept || latencyKept;
}

void PairScheduleResults::clear() noexcept
{
    // Only the flags are reset; the stored values stay in memory but are ignored until keepFrom
    // sets a flag again.
    transferKept = latencyKept = false;
}
