#pragma once

#include "processor/audio/SignalRouting.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

/**
    The processor's clock, and what the audio callback costs and when it last ran.

    Threads: now() and isAudioRunning() on any thread; setClockForTesting() only while no other
    thread reads the clock. The audio thread stamps every callback and counts the safe blocks
    it hands out (atomics, no lock): the stamp and the count may be read on any thread. The
    costs and the last block's length are written under the processing lock, by the audio
    thread, the full trace's render thread and the message thread's probe cycle, and read under that lock (the publisher, the compare paths' feed) or once the
    callback has stopped.
*/
class CallbackMeter
{
public:
    /** The audio callback counts as stopped once it has not run for this long. */
    static constexpr double audioIdleMs = 180.0;

    /** Milliseconds: the time every sequence, link and cost reading uses. */
    double now() const { return clock(); }
    void setClockForTesting (std::function<double()> newClock) { clock = std::move (newClock); }

    /** At the start of every callback, before the processing lock is tried. */
    void stampCallback() { lastCallbackMs.store (now(), std::memory_order_release); } // no fence: nothing else is published with it
    double lastCallbackMsStamp() const noexcept { return lastCallbackMs.load(); }

    /** True while the host's audio callback runs: it ran within the last audioIdleMs. */
    bool isAudioRunning() const { return now() - lastCallbackMs.load() < audioIdleMs; }

    /** A block that found the processing lock busy and so gave the host the safe block. */
    void countSafeBlock() noexcept { safeBlocks.fetch_add (1, std::memory_order_relaxed); }
    juce::int64 safeBlockCount() const noexcept { return safeBlocks.load(); }

    CostMeter& costOfA() noexcept { return costA; }
    CostMeter& costOfB() noexcept { return costB; }
    const CostMeter& costOfA() const noexcept { return costA; }
    const CostMeter& costOfB() const noexcept { return costB; }

    void setLastBlockSamples (int samples) noexcept { lastBlockSamples = samples; }
    const int& lastBlockLength() const noexcept { return lastBlockSamples; }

    /** Both costs and the last block's length back to nothing. Caller holds the processing lock. */
    void resetCosts() noexcept
    {
        costA = {};
        costB = {};
        lastBlockSamples = 0;
    }

private:
    std::function<double()> clock { []
        { return juce::Time::getMillisecondCounterHiRes(); } };
    std::atomic<double> lastCallbackMs { 0.0 };
    std::atomic<juce::int64> safeBlocks { 0 };

    CostMeter costA, costB;
    int lastBlockSamples = 0;
};
