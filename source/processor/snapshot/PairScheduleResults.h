#pragma once

#include "processor/snapshot/TraceReportSnapshot.h"

/**
    What the linked recorder read over its pair's schedule, kept for the pages once the schedule has
    played: the transfer and impulse its log sweep drew (the later tone stages draw only their own
    tones and no impulse, and the silence after them nothing) and the last latency a probe placed. The level curve needs no
    keeping: in the recorder only the level sweep writes it.

    Threads: the snapshot publisher calls everything in its builds and its reset, under the
    processor's processing lock (on whichever thread builds, the audio thread included); nothing
    here allocates.
*/
class PairScheduleResults
{
public:
    /** Takes what the record (a build while the schedule plays) holds of the schedule's results. */
    void keepFrom (const TraceReportSnapshot& record) noexcept;

    /** Writes the kept results over the record's live ones (a build after the schedule); true when there were any. */
    bool restoreInto (TraceReportSnapshot& record) const noexcept;

    /** Gives the record the kept sweep's curve beside its own readings (a build under a probe that gives points only). */
    void lendCurveTo (TraceReportSnapshot& record) const noexcept;

    /** Forgets them: the schedule starts again. */
    void clear() noexcept;

private:
    static constexpr int grid = curveSizes::frequencyGrid;

    struct Transfer
    {
        float frequencyHz[grid] {}, referenceSpectrumDb[grid] {}, measuredSpectrumDb[grid] {};
        float magnitudeDb[grid] {}, phaseDeg[grid] {}, groupDelayMs[grid] {};
        float impulseResponse[curveSizes::impulse] {}, impulseTimeMs[curveSizes::impulse] {};
        float curvePeakDb = 0.0f, curvePeakFrequencyHz = 0.0f, curveMinimumDb = 0.0f, measuredFloorDb = 0.0f;
    };

    struct Latency
    {
        int state = latencyUnmeasured;
        float samples = 0.0f, ms = 0.0f;
    };

    Transfer transfer;
    Latency latency;
    bool transferKept = false, latencyKept = false;
};
