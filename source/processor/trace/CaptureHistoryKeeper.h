#pragma once

#include "analysis/CaptureHistories.h"
#include "analysis/LiveAnalysis.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <thread>

/**
    Keeps the live analysis's capture histories only while a capture needs them. What a trace
    holds, for how long, and when it is freed:

    - A trace's capture is made by its render thread when it renders its first block (never by
      the audio thread, never in the window's click): the reference and measured mono of the
      program, and the measured channels only for a trace type whose evaluation reads them
      (the Reverb trace). Its storage is reserved for a 240 s ring but taken only as the
      program's samples are written, so it holds the program's own length at the rate. Once
      the trace is complete, the report's evaluation takes it over without a copy and frees
      it when the report is made; a trace cancelled or timed out leaves it until the capture
      is cleared or the next trace starts. Starting a trace drops whatever was held.
    - The live view's ring is made for a Time-Based target while no trace runs: the last
      CaptureHistories::liveSecondsHeld of reference and measured mono, written to zeros here,
      off the audio thread. It is dropped once no Time-Based capture needs it and it holds
      nothing since the last reset.
    So an instance holding a finished report holds no capture but the live view's, if any.
    A new trace capture's pages for the program's length are made resident by a thread of the
    keeper's own (the prefaulter) beside the render, so the render thread does not wait for the
    kernel to zero them; every call that swaps or drops the histories stops and joins it first,
    so it never outlives the storage it touches.

    Threads and lock (the processor's processing lock, re-entrant; the audio thread only tries it):
    ensureTraceCapture runs on a trace's render thread with the lock held, before each block;
    dropForTrace and takeForEvaluation with the lock held (a trace's start on the message
    thread; the report's evaluation in a publish off the audio thread). update runs with every
    forced publish off the audio thread (message, host and render threads); it returns at once
    inside the audio callback. requestUpdate runs from the parameter listener on whichever
    thread changes trace_focus or reality_check_mode: a host may deliver that change on its
    audio thread, before our callback starts, so off the message thread it only sets an atomic
    flag, which updateIfRequested (the editor's tick) and every update take up. update takes
    the lock only to read or swap: the live view's ring is written to zeros outside it.
    prepare runs on the host's thread with the lock held. `liveViewNeeds` and `traceCaptures`
    are called under the lock.
*/
class CaptureHistoryKeeper
{
public:
    CaptureHistoryKeeper (juce::CriticalSection& processingLock,
        LiveAnalysis& analysis,
        std::function<bool()> liveViewNeeds,
        std::function<bool()> traceCaptures);

    ~CaptureHistoryKeeper();

    /**
        The render thread, before a block: makes the trace's capture when none is held, and has
        the pages for `programSamples` made resident beside the render; false when memory runs out.
        Lock held.
    */
    bool ensureTraceCapture (bool keepChannels, juce::int64 programSamples);

    /** A trace starts: whatever is held goes into `dropped`, to be given back after the lock. Lock held. */
    void dropForTrace (CaptureHistories& dropped);

    /** The host releases us: whatever is held goes into `dropped`, to be given back after the lock. Lock held. */
    void dropOnRelease (CaptureHistories& dropped);

    /** The report's evaluation takes the histories over (none are left); their samples become the capture's. Lock held. */
    CaptureHistories takeForEvaluation();

    /** Makes the live view's ring when it needs one, or drops histories once nothing needs them and nothing is held. Never on the audio thread. */
    void update();

    /**
        On the message thread, update() when it may wait for the lock (not while a block that
        holds it has stalled); otherwise, and on any other thread, a flag for the next
        updateIfRequested() or update(). Never waits or allocates off the message thread.
    */
    void requestUpdate (bool mayWaitForLock = true);
    /** The update a change off the message thread asked for. Message thread. */
    void updateIfRequested();
    bool isUpdateRequested() const noexcept { return updateRequested.load(); }

    /** The host's rate; histories made for another go into `dropped`, to be given back after the lock. Caller holds the lock. */
    void prepare (double sampleRate, CaptureHistories& dropped);

    /** Seam for tests: sees the histories the report's evaluation takes over, just before it does (where it does, lock held). */
    void setTakeObserverForTesting (std::function<void (const CaptureHistories&)> observer) { takeObserver = std::move (observer); }

private:
    void stopPrefaulting();

    juce::CriticalSection& lock;
    LiveAnalysis& liveAnalysis;
    std::function<bool()> liveViewNeedsHistories;
    std::function<bool()> traceIsCapturing;
    double sampleRate = 44100.0;
    std::atomic<bool> updateRequested { false };
    std::function<void (const CaptureHistories&)> takeObserver;
    std::thread prefaulter;
    std::atomic<bool> prefaultStop { false };

    JUCE_DECLARE_NON_COPYABLE (CaptureHistoryKeeper)
};
