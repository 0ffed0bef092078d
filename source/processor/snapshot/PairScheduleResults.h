#pragma once

#include "processor/snapshot/TraceReportSnapshot.h"

/**
    What the linked recorder read over its pair's schedule, kept with the probe that read each: the
    transfer a probe that draws a curve drew last (a sweep's or the clicks'), the last impulse
    response a probe placed and the last latency. The stages after them show them beside their own
    readings (a tone draws only its own points and places no delay), and once the schedule has
    played the pages show them until it starts again. The level curve needs no keeping: in the
    recorder only the level sweep writes it.

    Threads: the snapshot publisher calls everything in its builds and its reset, under the
    processor's processing lock (on whichever thread builds, the audio thread included); nothing
    here allocates.
*/
class PairScheduleResults
{
public:
    /** Takes what the record (a build while the schedule plays) holds of the schedule's results. */
    void keepFrom (const TraceReportSnapshot& record) noexcept;

    /** Writes the kept results over the record's live ones (a build after the schedule), and lends them too; true when there were any. */
    bool restoreInto (TraceReportSnapshot& record) const noexcept;

    /** Gives the record the kept results beside its own readings, in its kept fields, each with its probe. */
    void lendTo (TraceReportSnapshot& record) const noexcept;

    /** Forgets them: the schedule starts again. */
    void clear() noexcept;

private:
    static constexpr int grid = curveSizes::frequencyGrid;

    struct Transfer
    {
        int probe = 0;
        float frequencyHz[grid] {}, referenceSpectrumDb[grid] {}, measuredSpectrumDb[grid] {};
        float magnitudeDb[grid] {}, phaseDeg[grid] {}, groupDelayMs[grid] {};
        float curvePeakDb = 0.0f, curvePeakFrequencyHz = 0.0f, curveMinimumDb = 0.0f, measuredFloorDb = 0.0f;
    };

    struct Impulse
    {
        int probe = 0;
        float response[curveSizes::impulse] {}, timeMs[curveSizes::impulse] {};
    };

    struct Latency
    {
        int probe = 0;
        int state = latencyUnmeasured;
        float samples = 0.0f, ms = 0.0f;
    };

    Transfer transfer;
    Impulse impulse;
    Latency latency;
};
