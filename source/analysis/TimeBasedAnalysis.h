#pragma once

#include "analysis/TimeBasedMeasurement.h"
#include "analysis/TransferAnalysis.h"

#include <functional>

/**
    The delay and reverb measurement of the snapshot builds, and what it keeps from one build
    to the next: the reverb hold, the figures of the last measurement from the histories, and
    the peak of the reference history.

    Threads: the snapshot build calls it on whichever thread publishes, and the clearing of the
    capture state resets it, always under the processor's processing lock, which also keeps the
    capture histories still. A build on the audio thread never reads the histories: it shows the
    history figures of the last build that did.
*/
class TimeBasedAnalysis : public TimeBasedSteps
{
public:
    /** What the next build measures with. */
    struct Build
    {
        double sampleRate = 44100.0;
        int profile = 0;
        int subtype = 0;
        const CaptureHistories* histories = nullptr;
        bool mayReadHistories = false; // false on the audio thread
        float smoothingSteps = 1.0f; // hops' worth of samples taken in since the last build: the hold moves once for each
    };

    void beginBuild (const Build& nextBuild) noexcept { build = nextBuild; }

    /** While held: the six held reverb figures and both curves into a new snapshot. */
    void copyHeldFigures (TraceReportSnapshot& snapshot) const noexcept;

    void measureDelayAndReverb (const float* impulse, int peakIndex, int detectedLatencySamples, TraceReportSnapshot& snapshot) override;

    /**
        A snapshot whose reverb figures pass (decay20 >= 3 ms, decay60 >= 12 ms, density >= 0.05
        or late energy >= 2 %) moves the held figures 0.3 of the way to them, takes its curves
        into the hold and shows the held figures; one that does not shows the held ones while
        the target is Reverb or Time-Based.
    */
    void holdReverbFigures (TraceReportSnapshot& snapshot) override;

    /** Drops the hold and the history figures. */
    void reset() noexcept;

    bool isHeld() const noexcept { return hold.held; }

    /** Seam for tests: called on the reading thread just before each read of the histories. */
    void setHistoryReadObserver (std::function<void()> observer) { historyReadObserver = std::move (observer); }

private:
    struct ReverbHold
    {
        bool held = false;
        float preDelayMs = 0.0f, decay20Ms = 0.0f, decay60Ms = 0.0f, density = 0.0f, dampingDb = 0.0f, lateEnergyPercent = 0.0f;
        std::array<float, timeBasedConstants::decayCurvePoints> curveDb {}, curveTimeMs {};
    };

    void showHeldFigures (TraceReportSnapshot& snapshot) const noexcept;

    Build build;
    ReverbHold hold;

    TimeBasedFigures historyFigures; // of the last build that read the histories
    bool hasHistoryFigures = false;
    int historyFiguresSubtype = 0;
    HistoryPeakTracker referencePeak;

    std::function<void()> historyReadObserver;
};
