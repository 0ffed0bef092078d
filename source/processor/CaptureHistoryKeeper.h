#pragma once

#include "analysis/CaptureHistories.h"
#include "analysis/LiveAnalysis.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

/**
    Keeps the live analysis's capture histories only while a capture needs them: minutes of
    samples at the prepared rate, made and dropped outside the processing lock so the audio
    thread never waits for them to be written or given back.

    Threads and lock (the processor's processing lock, re-entrant; the audio thread only tries it):
    makeIfMissing and install run on the message thread when a trace starts (install with the
    lock held already) and within update. update runs with every forced publish off the audio
    thread (message and host threads); it returns at once inside the audio callback.
    requestUpdate runs from the parameter listener on whichever thread changes trace_focus or
    reality_check_mode: a host may deliver that change on its audio thread, before our callback
    starts, so off the message thread it only sets an atomic flag, which updateIfRequested (the
    editor's tick) and every update take up.
    setCapacityForTesting runs with no audio running. Each takes the lock only to read or swap.
    prepare runs on the host's thread with the lock held. `needed` is called under the lock,
    `resetCapture` too.
*/
class CaptureHistoryKeeper
{
public:
    CaptureHistoryKeeper (juce::CriticalSection& processingLock,
        LiveAnalysis& analysis,
        std::function<bool()> needed,
        std::function<void()> resetCapture);

    /** Histories for the current rate when the analysis has none, made with the lock free; empty otherwise or when memory runs out. */
    CaptureHistories makeIfMissing();

    /** Hands made histories to an analysis that still has none (their counters at 0, as a capture reset leaves them). */
    void install (CaptureHistories&& made);

    /** Makes the histories a capture now needs, or drops them once none is needed and nothing is held. Never on the audio thread. */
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

    /** The host's new rate; histories of another capacity go into `dropped`, to be given back after the lock. Caller holds the lock. */
    void prepare (double sampleRate, CaptureHistories& dropped);

    /** Seam for tests: capture histories of `samples` each instead of 240 s, empty, until the next prepare. */
    void setCapacityForTesting (int samples);

private:
    juce::CriticalSection& lock;
    LiveAnalysis& liveAnalysis;
    std::function<bool()> captureNeedsHistories;
    std::function<void()> resetCapture;
    double sampleRate = 44100.0;
    int capacityForTesting = 0; // 0: the capacity the rate gives
    std::atomic<bool> updateRequested { false };

    JUCE_DECLARE_NON_COPYABLE (CaptureHistoryKeeper)
};
