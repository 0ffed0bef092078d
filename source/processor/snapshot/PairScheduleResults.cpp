#include "processor/snapshot/PairScheduleResults.h"

#include "analysis/LiveAnalysis.h"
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

bool placesAnImpulse (const TraceReportSnapshot& record) noexcept
{
    return std::any_of (std::begin (record.impulseResponse), std::end (record.impulseResponse), [] (float v)
        { return v != 0.0f; });
}

/** A sweep's passage or a broadband probe draws a curve; a tone only its own points. */
bool drawsACurve (int generatorType) noexcept
{
    const auto reach = probeReachOf (generatorType, true);
    return reach == ProbeReach::passage || reach == ProbeReach::everything;
}

/** The transfer's fields, which the record and the kept copy name alike. */
template <typename From, typename To>
void copyTransfer (const From& from, To& to) noexcept
{
    copyCurve (from.frequencyHz, to.frequencyHz);
    copyCurve (from.referenceSpectrumDb, to.referenceSpectrumDb);
    copyCurve (from.measuredSpectrumDb, to.measuredSpectrumDb);
    copyCurve (from.magnitudeDb, to.magnitudeDb);
    copyCurve (from.phaseDeg, to.phaseDeg);
    copyCurve (from.groupDelayMs, to.groupDelayMs);
    to.curvePeakDb = from.curvePeakDb;
    to.curvePeakFrequencyHz = from.curvePeakFrequencyHz;
    to.curveMinimumDb = from.curveMinimumDb;
    to.measuredFloorDb = from.measuredFloorDb;
}
} // namespace

void PairScheduleResults::keepFrom (const TraceReportSnapshot& record) noexcept
{
    // A sweep's curve grows with its passage: its last build holds all of it. The transfer's
    // fields are kept under the probe they were read under: in real time the build after a probe
    // change still shows the curve stage's result from before it, the sweep's top octave.
    const auto probe = record.curveProbeType;

    if (drawsACurve (probe) && drawsAnyPoint (record))
    {
        copyTransfer (record, transfer);
        transfer.probe = probe;
    }

    if (placesAnImpulse (record))
    {
        copyCurve (record.impulseResponse, impulse.response);
        copyCurve (record.impulseTimeMs, impulse.timeMs);
        impulse.probe = probe;
    }

    if (record.latencyState == latencyMeasured || record.latencyState == latencyBeyondReach)
        latency = { probe, record.latencyState, record.latencySamples, record.latencyMs };
}

bool PairScheduleResults::restoreInto (TraceReportSnapshot& record) const noexcept
{
    if (transfer.probe != 0)
    {
        copyTransfer (transfer, record);
        record.analysedProbeType = transfer.probe; // the probe the curve was read under
        record.responseState = liveFigureMeasured;
    }

    if (impulse.probe != 0)
    {
        copyCurve (impulse.response, record.impulseResponse);
        copyCurve (impulse.timeMs, record.impulseTimeMs);
    }

    if (latency.probe != 0)
    {
        record.latencyState = latency.state;
        record.latencySamples = latency.samples;
        record.latencyMs = latency.ms;
    }

    lendTo (record);
    return transfer.probe != 0 || impulse.probe != 0 || latency.probe != 0;
}

void PairScheduleResults::lendTo (TraceReportSnapshot& record) const noexcept
{
    record.keptCurveProbeType = transfer.probe;

    if (transfer.probe != 0)
    {
        copyCurve (transfer.frequencyHz, record.keptFrequencyHz);
        copyCurve (transfer.magnitudeDb, record.keptMagnitudeDb);
        copyCurve (transfer.phaseDeg, record.keptPhaseDeg);
        copyCurve (transfer.groupDelayMs, record.keptGroupDelayMs);
    }

    record.keptImpulseProbeType = impulse.probe;

    if (impulse.probe != 0)
    {
        copyCurve (impulse.response, record.keptImpulseResponse);
        copyCurve (impulse.timeMs, record.keptImpulseTimeMs);
    }

    record.keptLatencyProbeType = latency.probe;
    record.keptLatencyState = latency.state;
    record.keptLatencySamples = latency.samples;
    record.keptLatencyMs = latency.ms;
}

void PairScheduleResults::clear() noexcept
{
    transfer.probe = impulse.probe = latency.probe = 0;
}
