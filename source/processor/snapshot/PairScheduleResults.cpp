#include "processor/snapshot/PairScheduleResults.h"

#include "processor/probe/ProbeGenerator.h"

#include <algorithm>
#include <cmath>

namespace
{
template <size_t size>
void copyCurve (const float (&from)[size], float (&to)[size]) noexcept
{
    std::copy (std::begin (from), std::end (from), std::begin (to));
}

bool drawsAnyPoint (const TraceReportSnapshot& record) noexcept
{
    return std::any_of (std::begin (record.magnitudeDb), std::end (record.magnitudeDb), [] (float db)
        { return std::isfinite (db); });
}

/** The sweep's transfer fields, which the record and the kept copy name alike. */
template <typename From, typename To>
void copyTransfer (const From& from, To& to) noexcept
{
    copyCurve (from.frequencyHz, to.frequencyHz);
    copyCurve (from.referenceSpectrumDb, to.referenceSpectrumDb);
    copyCurve (from.measuredSpectrumDb, to.measuredSpectrumDb);
    copyCurve (from.magnitudeDb, to.magnitudeDb);
    copyCurve (from.phaseDeg, to.phaseDeg);
    copyCurve (from.groupDelayMs, to.groupDelayMs);
    copyCurve (from.impulseResponse, to.impulseResponse);
    copyCurve (from.impulseTimeMs, to.impulseTimeMs);
    to.curvePeakDb = from.curvePeakDb;
    to.curvePeakFrequencyHz = from.curvePeakFrequencyHz;
    to.curveMinimumDb = from.curveMinimumDb;
    to.measuredFloorDb = from.measuredFloorDb;
}
} // namespace

void PairScheduleResults::keepFrom (const TraceReportSnapshot& record) noexcept
{
    // The sweep's curve grows with its passage: its last build holds all of it.
    if (record.analysedProbeType == generatorLogSweep && drawsAnyPoint (record))
    {
        copyTransfer (record, transfer);
        transferKept = true;
    }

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
        copyTransfer (transfer, record);
        record.analysedProbeType = generatorLogSweep; // the probe the curve was read under
    }

    if (latencyKept)
    {
        record.latencyState = latency.state;
        record.latencySamples = latency.samples;
        record.latencyMs = latency.ms;
    }

    return transferKept || latencyKept;
}

void PairScheduleResults::lendCurveTo (TraceReportSnapshot& record) const noexcept
{
    if (! transferKept)
        return;

    record.keptCurveProbeType = generatorLogSweep;
    copyCurve (transfer.frequencyHz, record.keptFrequencyHz);
    copyCurve (transfer.magnitudeDb, record.keptMagnitudeDb);
    copyCurve (transfer.phaseDeg, record.keptPhaseDeg);
    copyCurve (transfer.groupDelayMs, record.keptGroupDelayMs);
}

void PairScheduleResults::clear() noexcept
{
    transferKept = latencyKept = false;
}
