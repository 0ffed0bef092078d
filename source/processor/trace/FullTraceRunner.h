#pragma once

#include "analysis/CaptureHistories.h"
#include "processor/trace/FullTraceProgram.h"
#include "processor/trace/FullTraceState.h"
#include "processor/trace/QuietWait.h"
#include "processor/trace/RenderPace.h"
#include "processor/trace/TargetSettingsWatch.h"
#include "processor/trace/TraceBlocksAhead.h"
#include "processor/trace/TraceEnd.h"
#include "processor/trace/TraceRenderThread.h"
#include "report/TraceEvaluationInputs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>

class HostedTargets;
class ParameterCache;
class ProbeSource;
class SnapshotPublisher;
struct CostMeter;

/**
    The full trace: starting and clearing it, the program it plays sample by sample, its render,
    completion, time-outs and cancellation, and where it stands. The trace, its progress and its
    report belong here and not to a window: it runs the same whether a window is open or not,
    and whether or not the host's message loop reaches the plug-in meanwhile (a Linux host
    dispatches the plug-in's messages only while its window is open).

    How a trace renders: on a thread of its own (TraceRenderThread), at full speed, one block of
    the offline block size (getOfflineBlockSize()) at a time, each under the processor's
    processing lock, which it lets go between blocks. Nothing else plays the program: the audio
    callback, while a trace runs and until its render thread has published it
    (isRenderingTrace()), neither takes the lock nor renders plug-in A, and gives the host
    silence (the output the hosted set-up gives while its probe plays). So every program sample
    is rendered and captured once, in order, in blocks that do not depend on the host, and plug-in
    A is never rendered by two threads at once. Within a step, the next block's probe and A's
    render run on a helper beside the intake of the block before (TraceBlocksAhead), and the
    step waits for the helper before it lets the lock go; the position is that of the block
    taken in. The blocks' intake builds the snapshot at display
    rate as any capture does, so a window sees the progress. About 12 times a second the thread
    sends the linked pair's heartbeat (the callback sends none meanwhile) and writes the trace
    folder's files those builds left; once the trace has ended it publishes by force: the report
    is evaluated and written there, with A's parameters as they were read on the message thread
    when the trace started or was cleared; a setting of A that moves meanwhile starts the trace
    again at it (restartIfSettingsMoved), so every section measures the setting the report lists.

    Before its program's first sample a trace of any trace type has its target forget what the
    host played: start() (and clear() of a running trace) resets A on the message thread, as
    far as its format lets a host (a VST3 target is deactivated and activated again), and the
    render thread then renders silence through A, blocks of the offline size that nothing
    captures, until QuietWait finds its output quiet, at most QuietWait::limitMs of program
    time. The program's position stays 0 meanwhile, so every stretch keeps its offset; the
    report says how long the trace waited and from what level (getQuietBefore()).

    The trace outlives the host's release and a new preparation at the same rate (it renders
    through A at A's own block size, whatever the host's); at another rate it ends
    (endIfRateChanges()), and so it does when A changes (targetChanging(), targetChanged()),
    which also drops a completed trace's report: a report belongs to the target it measured.
    Each such end waits, with what the user is to hear of it, until the window takes it
    (takeUntoldEnd()).

    Threads: start(), clear(), cancelRendering() and targetChanging() on the message thread
    (cancelRendering() and endIfRateChanges() also on the host's thread: prepareToPlay and the
    destructor), never with the lock held: they take it themselves and start or stop the render
    thread outside it; targetChanged() on the message thread under the lock. The render step, the heartbeat and the publishes
    it sets off on the render thread (`heartbeat` under the lock, `publish` without it).
    nextSample() under the lock wherever the router plays the program (the audio callback's
    generator paths, the probe cycle's probe renders on the message thread; the render step
    plays it by position, the helper's part within the step); complete() in the snapshot build, on whichever
    thread publishes, and in the render step; estimatedSecondsLeft() and getParametersAtStart()
    in the build; isStarting() in the capture-history check. A target that never returns from a
    block holds the render thread and the lock: isBlockStalled() tells so on any thread, and
    endIfBlockStalled() (the editor's tick) ends the trace without the lock; start() and clear()
    then do nothing rather than wait. The flags and the position are
    atomics: they may be read anywhere. prepare() runs on the host's thread under the lock;
    getRequiredSamples() and getOfflineBlockSize() read what it set, so under the lock or while
    the host prepares nothing (tests). Every hook but `selectHostTracePath` and `publish` is
    called under the lock. The trace's capture histories are made on the render thread before
    its first block (CaptureHistoryKeeper), so neither the click that starts a trace nor the
    audio thread ever waits for them.
*/
class FullTraceRunner
{
public:
    /** What the runner reads of the processor and what it sets off there. */
    struct Hooks
    {
        std::function<double()> now; // milliseconds on the processor's clock
        std::function<void()> selectHostTracePath; // trace_path to Host, through the host (message thread, no lock)
        std::function<void (CaptureHistories& dropped)> dropCapture; // at the start: what was held goes into `dropped`
        std::function<bool()> prepareCapture; // before each block: the trace's capture, made when missing; false without memory for it
        std::function<void()> restartMeasurement; // profile from the trace controls, capture and mapping reset, TraceMode
        std::function<void()> stopProbing; // the probe cycle's settling and mapping stop
        std::function<const juce::AudioBuffer<float>&(int channels, int numSamples)> renderProbe; // the next probe block
        std::function<void (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured, int numSamples)> intake;
        std::function<void()> publish; // a forced publish
        std::function<void()> heartbeat; // the linked pair's, while a trace renders
    };

    FullTraceRunner (juce::CriticalSection& processingLock,
        const ParameterCache& parameterCache,
        HostedTargets& targets,
        ProbeSource& probeSource,
        SnapshotPublisher& publisher,
        CostMeter& costOfA,
        Hooks hooks);
    ~FullTraceRunner();

    /** The host's rate and block size, which the program and the offline blocks follow. */
    void prepare (double sampleRate, int blockSize) noexcept;

    /** Plays the program of the current trace_focus through A from its first sample, on the render thread; nothing without A or with A bypassed. Without memory for the capture the trace ends, cancelled, before its first block. */
    void start();

    /** Restarts the program at its first sample and drops the kept report; a running trace goes on. */
    void clear();

    /**
        A report measures one setting of A throughout, the one it lists: once a setting of A is
        no longer at the value the running trace read (from Brivolan's panel, A's own window or
        anything else that sets A), the render renders nothing more, and this starts the trace
        again from its first sample at the new setting, as clear() does; the snapshot then names
        the setting (getRestartedFor()). A start again rather than a wait for the trace's end:
        a change in A's own window or from the host reaches A at once and cannot be held back,
        so what was rendered under the old setting goes instead. Message thread, without the
        lock: it takes it only if it is free within a few milliseconds (the block that A has not
        yet returned from may be the one the new setting made hang), and otherwise tries again
        at the next tick. True when it started the trace again.
    */
    bool restartIfSettingsMoved();

    /** The name of the setting whose change last started the running trace again; empty when none did since the trace was started or cleared. Under the lock. */
    const juce::String& getRestartedFor() const noexcept { return restartedFor; }

    /** Cancels a running trace and waits for its render thread to finish its block; true when a running trace was cancelled. */
    bool cancelRendering();

    /** The host prepares us at `newSampleRate`: a running trace at another rate ends, and the window is to be told. */
    void endIfRateChanges (double newSampleRate);

    /** A is about to be replaced or unloaded: a running trace stops before anything else renders A. */
    void targetChanging();

    /** A has changed: the trace of the target before, running or complete, is cleared, and the window is to be told. */
    void targetChanged();

    /** The last end the user has not been told of, taken: the reason is traceEndNone when there is none. Any thread. */
    TraceEnd takeUntoldEnd();

    /** The next program sample; the position moves on by one (the router's paths; a trace's render plays by position). */
    float nextSample() noexcept;

    /** Marks the trace complete at `requiredSamples`, as the render step and the snapshot build do; not while a setting of A has moved since the trace read it (it starts again instead). */
    void complete (juce::int64 requiredSamples) noexcept;

    /** True between the capture reset and the first program sample of a trace being started (under the lock). */
    bool isStarting() const noexcept { return starting; }

    bool isRunning() const noexcept { return state.running.load(); }
    bool isComplete() const noexcept { return state.complete.load(); }
    bool hasTimedOut() const noexcept { return state.timedOut.load(); }
    juce::int64 getPosition() const noexcept { return state.position.load (std::memory_order_relaxed); }

    /** Blocks rendered through A since the runner was made, the silence of a wait for a quiet target included: it moves while a trace renders, even where the position stays (any thread). */
    juce::int64 getBlocksRendered() const noexcept { return blocksRendered.load (std::memory_order_relaxed); }

    /**
        The block under way has not ended for longer than the stall limit: plug-in A has not
        returned from it, and the render thread holds the processing lock meanwhile. Any thread,
        without the lock.
    */
    bool isBlockStalled() const noexcept;

    /**
        Message thread, without the lock. While the block under way is stalled, a running trace
        ends as timed out (its stall notice) and the window is shown so at once; should A ever
        return, the render thread renders no more. True while the block stays stalled: the
        caller must then not wait for the processing lock.
    */
    bool endIfBlockStalled();

    /**
        Ends a running trace as timed out and shows it so at once, without the lock: for a caller
        that gives up on a trace whose block may never return (the runner's time limit and stall
        watch). Any thread; a block under way is not waited for, and renders nothing after it.
    */
    void endAsTimedOut();

    /** The render thread is rendering silence until A falls quiet, before the program's first sample (any thread). */
    bool isWaitingForQuiet() const noexcept { return waitingForQuiet.load (std::memory_order_relaxed); }

    /** True while the render thread runs (it may still be publishing a trace that has just ended). */
    bool isRendering() const noexcept { return renderThread.isRendering(); }

    /** A trace runs, or its render thread is still publishing it: the audio callback keeps out (any thread). */
    bool isRenderingTrace() const noexcept { return isRunning() || isRendering(); }

    /** True on the render thread (tests tell the blocks it takes in from the callback's by it). */
    bool rendersOnThisThread() const noexcept { return renderThread.isCallingThread(); }

    /** How the running or last trace waited for its target to fall quiet before its program. Under the lock. */
    const QuietBeforeTrace& getQuietBefore() const noexcept { return quietWait.record(); }

    /** A's parameters as the trace's report lists them, read when the trace started or was last cleared. Under the lock. */
    const std::vector<CapturedParameter>& getParametersAtStart() const noexcept { return parametersAtStart; }

    /**
        Wall-clock seconds the running trace still needs, at the pace its render keeps lately
        (RenderPace): what the user waits for. Negative while not known (nothing rendered yet,
        or no trace running). Under the lock.
    */
    double estimatedSecondsLeft (double nowMs) const noexcept;

    /** Samples of the current trace type's program at the prepared rate. */
    juce::int64 getRequiredSamples() const noexcept;

    /** The size of the blocks a trace is rendered in, from the host's block size. */
    int getOfflineBlockSize() const noexcept;

private:
    /** The render thread's step: one block of the program through A, with the checks before it. */
    bool renderNextBlock();
    bool mustStop() const noexcept;
    void cancel() noexcept;
    void clearRecord();
    bool startOver (const juce::String& restartReason, bool onlyIfLockFree);
    bool holdsForMovedSettings() const noexcept;
    void resetForNewTrace();
    void resetTargetForProgram();
    void renderSilenceBlock();
    bool playNextBlock (juce::int64 required);
    bool hasTimedOutNow (juce::int64 position, double now) noexcept;
    float programSample (juce::int64 position) noexcept;
    bool programPlays() const noexcept;
    void playProgramBlock (int channels, int numSamples, juce::int64 required);
    void renderProgramBlock (RenderedTraceBlock& block);
    void playGeneratorBlock (int channels, int numSamples);
    void takeIn (const juce::AudioBuffer<float>& probe, juce::AudioBuffer<float>& output, int mainInputs, int mainOutputs, double renderMs, int numSamples);
    bool isProgressDue() noexcept;
    std::vector<CapturedParameter> readParametersOfA() const;
    void tellEnd (TraceEnd end);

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
    RenderPace pace; // of the program since it last started from its first sample
    juce::AudioBuffer<float> rendered; // what plug-in A gives for a block of the generator's probe
    QuietWait quietWait; // before the program's first sample: begun on the message thread, taken on the render thread
    FullTraceProgram program; // remade when the trace type or the rate changes; played by one thread at a time
    TraceBlocksAhead blocksAhead { [this] (RenderedTraceBlock& block)
        { renderProgramBlock (block); } };
    std::vector<CapturedParameter> parametersAtStart; // written on the message thread under the lock
    TargetSettingsWatch settingsWatch; // of A, from targetChanged() on
    juce::String restartedFor;
    double lastProgressMs = 0.0; // render thread only
    std::atomic<juce::int64> blocksRendered { 0 };
    std::atomic<bool> waitingForQuiet { false }; // the block under way is the quiet wait's
    std::atomic<double> blockStartedMs { -1.0 }; // on the processor's clock; negative between blocks
    TraceEnd endOfChangingTarget; // message thread, from targetChanging() to targetChanged()
    std::mutex untoldEndMutex;
    TraceEnd untoldEnd;
    TraceRenderThread renderThread { [this]
        { return renderNextBlock(); },
        [this]
        {
            blocksAhead.stop();
            hooks.publish();
        } };

    JUCE_DECLARE_NON_COPYABLE (FullTraceRunner)
};
