#pragma once

#include "analysis/CaptureHistories.h"
#include "processor/FullTraceProgram.h"
#include "processor/FullTraceState.h"
#include "processor/OfflineRenderBudget.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class HostedTargets;
class ParameterCache;
class ProbeSource;
class SnapshotPublisher;
struct CostMeter;

/**
    The full trace: starting and clearing it, the program it plays sample by sample, its
    offline render on the editor's tick, completion, time-outs and cancellation.

    Threads: start(), clear() and renderOfflineAndPublish() run on the message thread and take
    the lock themselves (the publish after the render takes it as it needs it).
    stopIfItCannotGoOn() and isCompletionDue() run on the audio thread inside processBlock;
    nextSample() there and in the message thread's offline renders (the full trace's, and the
    probe cycle's while the program plays); complete() in the snapshot build, on whichever
    thread publishes, and in the offline render; isStarting() in the capture-history check.
    All of them run under the processor's processing lock, which the audio callback only
    tries, so every program sample is rendered and captured once, in order, and plug-in A is
    never rendered by two threads at once. The flags and the position are atomics: they may be
    read anywhere. prepare() runs on the host's thread under the lock; getRequiredSamples() and
    getOfflineBlockSize() read what it set, so under the lock or while the host prepares
    nothing (tests). setBudgetClockForTesting() runs before any tick. Every hook but
    `selectHostTracePath`, `makeHistories` and `publish` is called under the lock.
*/
class FullTraceRunner
{
public:
    /** What the runner reads of the processor and what it sets off there. */
    struct Hooks
    {
        std::function<double()> now; // milliseconds on the processor's clock
        std::function<bool()> audioCallbackRunning;
        std::function<void()> selectHostTracePath; // trace_path to Host, through the host (message thread, no lock)
        std::function<CaptureHistories()> makeHistories; // the capture histories when missing (no lock)
        std::function<bool (CaptureHistories&&)> installHistories; // installs them; true when the capture has histories
        std::function<void()> restartMeasurement; // profile from the trace controls, capture and mapping reset, TraceMode
        std::function<void()> stopProbing; // the probe cycle's settling and mapping stop
        std::function<const juce::AudioBuffer<float>&(int channels, int numSamples)> renderProbe; // the next probe block
        std::function<void (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured, int numSamples)> intake;
        std::function<void()> publish; // a forced publish
    };

    FullTraceRunner (juce::CriticalSection& processingLock,
        const ParameterCache& parameterCache,
        HostedTargets& targets,
        ProbeSource& probeSource,
        SnapshotPublisher& publisher,
        CostMeter& costOfA,
        Hooks hooks);

    /** The host's rate and block size, which the program and the offline blocks follow. */
    void prepare (double sampleRate, int blockSize) noexcept;

    /** Plays the program of the current trace_focus through A from its first sample; nothing without A, with A bypassed, or without memory for the capture. */
    void start();

    /** Restarts the program at its first sample and drops the kept report; a running trace goes on. */
    void clear();

    /** The editor's tick while a trace runs: blocks of the program through A for as long as OfflineRenderBudget allows, with the time-outs, then `publish`. */
    void renderOfflineAndPublish (bool audioRunning, const std::function<void()>& publish);

    /** The next program sample; the position moves on by one. */
    float nextSample() noexcept;

    /** Cancels a running trace that can no longer be captured through A (A gone or bypassed, or freeze on). */
    void stopIfItCannotGoOn (bool frozen) noexcept;

    /** A running trace has played its whole program: the next build completes it. */
    bool isCompletionDue() const noexcept;

    /** Marks the trace complete at `requiredSamples`, as the offline render and the snapshot build do. */
    void complete (juce::int64 requiredSamples) noexcept;

    /** True between the capture reset and the first program sample of a trace being started (under the lock). */
    bool isStarting() const noexcept { return starting; }

    bool isRunning() const noexcept { return state.running.load(); }
    bool isComplete() const noexcept { return state.complete.load(); }
    bool hasTimedOut() const noexcept { return state.timedOut.load(); }
    juce::int64 getPosition() const noexcept { return state.position.load (std::memory_order_relaxed); }

    /** Samples of the current trace type's program at the prepared rate. */
    juce::int64 getRequiredSamples() const noexcept;

    /** The size of the blocks a trace is rendered offline in, from the host's block size. */
    int getOfflineBlockSize() const noexcept;

    /** Seam for tests: the clock the offline render's budget is measured on, in milliseconds. */
    void setBudgetClockForTesting (std::function<double()> clock) { budgetClock = std::move (clock); }

private:
    bool mustStop() const noexcept;
    void cancel() noexcept;
    void clearRecord();
    void resetForNewTrace();
    bool hasTimedOutNow (juce::int64 position, double now) noexcept;
    void renderOffline (bool audioRunning);
    void renderOfflineBlock (int channels, int numSamples);

    juce::CriticalSection& lock;
    const ParameterCache& parameters;
    HostedTargets& targets;
    ProbeSource& source;
    SnapshotPublisher& publisher;
    CostMeter& costA;
    Hooks hooks;
    double sampleRate = 44100.0;
    int blockSize = 0;
    bool starting = false;
    FullTraceState state;
    juce::AudioBuffer<float> rendered; // what plug-in A gives for an offline block
    FullTraceProgram program; // remade when the trace type or the rate changes
    std::function<double()> budgetClock { []
        { return juce::Time::getMillisecondCounterHiRes(); } };
    double publishReserveMs = 0.0; // what the last tick's publish took, kept free on the next

    JUCE_DECLARE_NON_COPYABLE (FullTraceRunner)
};
