#include "processor/trace/FullTraceRunner.h"

#include "processor/PluginParameters.h"
#include "processor/audio/SignalRouting.h"
#include "processor/hosting/CapturedParameters.h"
#include "processor/hosting/HostedBuses.h"
#include "processor/hosting/HostedTargets.h"
#include "processor/probe/ProbeSource.h"
#include "processor/snapshot/SnapshotPublisher.h"
#include "processor/trace/FullTraceProgram.h"
#include "report/FullTraceSchedule.h"

#include <optional>

#include <utility>

namespace
{
constexpr double traceTimeLimitMs = 300000.0;
constexpr double stallLimitMs = 2500.0;
constexpr double progressIntervalMs = 1000.0 / 12.0; // the rate a window shows
} // namespace

FullTraceRunner::FullTraceRunner (juce::CriticalSection& processingLock,
    const ParameterCache& parameterCache,
    HostedTargets& hostedTargets,
    ProbeSource& probeSource,
    SnapshotPublisher& snapshotPublisher,
    CostMeter& costOfA,
    Hooks hooksToUse)
    : lock (processingLock), parameters (parameterCache), targets (hostedTargets), source (probeSource), publisher (snapshotPublisher), costA (costOfA), hooks (std::move (hooksToUse))
{
}

FullTraceRunner::~FullTraceRunner()
{
    renderThread.stop();
    blocksAhead.stop();
}

void FullTraceRunner::prepare (double newSampleRate, int newBlockSize) noexcept
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
}

//==============================================================================
float FullTraceRunner::nextSample() noexcept
{
    const auto position = getPosition();
    const auto sample = programSample (position);
    state.position.store (position + 1, std::memory_order_relaxed);
    return sample;
}

float FullTraceRunner::programSample (juce::int64 position) noexcept
{
    const auto focus = parameters.choice (ParameterIndex::traceFocus);

    if (! program.plays (focus, sampleRate))
        program = FullTraceProgram (focus, sampleRate);

    return program.sample (position, source.getGenerator());
}

bool FullTraceRunner::programPlays() const noexcept
{
    // As the router decides for a running trace: the parameter probe's focus plays the generator.
    return parameters.choice (ParameterIndex::traceFocus) != traceFocusParameterProbe;
}

juce::int64 FullTraceRunner::getRequiredSamples() const noexcept
{
    return fullTraceRequiredSamples (toTraceFocus (parameters.choice (ParameterIndex::traceFocus)), sampleRate);
}

int FullTraceRunner::getOfflineBlockSize() const noexcept
{
    if (blockSize <= 0)
        return 1024;

    return juce::jlimit (512, 2048, blockSize);
}

//==============================================================================
double FullTraceRunner::estimatedSecondsLeft (double nowMs) const noexcept
{
    const auto position = getPosition();
    const auto required = getRequiredSamples();

    if (! isRunning())
        return -1.0;

    if (position >= required)
        return 0.0;

    const auto samplesPerMs = pace.samplesPerMs (nowMs, position);

    if (position <= 0 || samplesPerMs <= 0.0)
        return -1.0;

    return 0.001 * (double) (required - position) / samplesPerMs;
}

//==============================================================================
void FullTraceRunner::clearRecord()
{
    blocksAhead.forget();
    state.position = 0;
    state.complete = false;
    pace.restart (hooks.now(), 0);
    publisher.clearKeptReport();
    source.getGenerator().resetPhaseAndPositions();
}

void FullTraceRunner::resetForNewTrace()
{
    clearRecord();
    hooks.restartMeasurement();
}

std::vector<CapturedParameter> FullTraceRunner::readParametersOfA() const
{
    // Names and texts, read here on the message thread: the report is evaluated off it.
    if (auto* pluginA = targets.target().get())
        return captureParametersForReport (*pluginA);

    return {};
}

void FullTraceRunner::clear()
{
    startOver ({}, false);
}

namespace
{
/** The lock entered: within `ms` where bounded (polling, which a busy render may outrun), else waited for; left when it goes. */
struct LockEnteredWithin
{
    LockEnteredWithin (juce::CriticalSection& lockToEnter, std::optional<double> ms)
        : lock (lockToEnter)
    {
        if (! ms.has_value())
        {
            lock.enter();
            entered = true;
            return;
        }

        const auto until = juce::Time::getMillisecondCounterHiRes() + *ms;

        while (! (entered = lock.tryEnter()) && juce::Time::getMillisecondCounterHiRes() < until)
            juce::Thread::sleep (1);
    }

    ~LockEnteredWithin()
    {
        if (entered)
            lock.exit();
    }

    juce::CriticalSection& lock;
    bool entered = false;
};

/** A render held for a moved setting lets the lock go every few milliseconds; one stuck in A does not. */
constexpr double restartLockWaitMs = 50.0;
} // namespace

bool FullTraceRunner::startOver (const juce::String& restartReason, bool onlyIfLockFree)
{
    if (isBlockStalled())
        return false; // the lock is held by a block that has not returned

    auto parametersOfA = readParametersOfA();
    CaptureHistories dropped; // given back after the lock

    {
        const LockEnteredWithin entered (lock, onlyIfLockFree ? std::optional<double> (restartLockWaitMs) : std::nullopt);

        if (! entered.entered)
            return false;

        // What moved from here on is a change of the setting this start reads.
        settingsWatch.take();
        parametersAtStart = std::move (parametersOfA);
        restartedFor = restartReason;

        // A running trace starts over, perhaps as another type: the render thread makes its capture afresh.
        if (isRunning())
            hooks.dropCapture (dropped);

        resetForNewTrace();

        if (isRunning())
            resetTargetForProgram();

        // Published before the render goes on: its next block may be the one that never returns.
        hooks.publish();
    }

    return true;
}

void FullTraceRunner::start()
{
    if (! targets.hasTarget() || targets.isTargetBypassed() || isBlockStalled())
        return;

    // From its first publish on, the trace folder tells how the trace stands and how it ended.
    publisher.writeTraceFilesFromNowOn();

    // A trace started again begins afresh: the one before renders no more.
    cancelRendering();
    hooks.selectHostTracePath();
    settingsWatch.take();
    auto parametersOfA = readParametersOfA();

    // What the last capture held is given back once the lock is let go; the render thread makes the trace's own.
    CaptureHistories dropped;

    {
        // Held throughout, so that no audio block plays between the reset and the first program sample.
        const juce::ScopedLock sl (lock);
        const juce::ScopedValueSetter<bool> startingNow (starting, true);

        hooks.dropCapture (dropped);
        parametersAtStart = std::move (parametersOfA);
        restartedFor = {};
        resetForNewTrace();
        hooks.publish();

        const auto now = hooks.now();
        state.position = 0;
        state.positionAtLastProgress = 0;
        state.startMs = state.lastProgressMs = now;
        pace.restart (now, 0);
        state.complete = false;
        state.timedOut = false;
        resetTargetForProgram();
        state.running = true;

        hooks.publish();
    }

    lastProgressMs = juce::Time::getMillisecondCounterHiRes();
    renderThread.start();
}

void FullTraceRunner::resetTargetForProgram()
{
    // Message thread, under the lock: nothing renders A meanwhile, and a VST3 target is
    // deactivated and activated only from there.
    if (! programPlays())
    {
        quietWait.skip();
        return;
    }

    if (auto* pluginA = targets.target().get())
        pluginA->reset();

    quietWait.begin (sampleRate);
}

bool FullTraceRunner::cancelRendering()
{
    renderThread.stop();
    blocksAhead.stop();

    if (! isRunning())
        return false;

    const juce::ScopedLock sl (lock);
    cancel();
    return true;
}

void FullTraceRunner::endIfRateChanges (double newSampleRate)
{
    if (! isRunning() || newSampleRate == sampleRate)
        return;

    TraceEnd end;
    end.reason = traceEndRateChanged;
    end.fromSampleRate = sampleRate;
    end.toSampleRate = newSampleRate;

    if (! cancelRendering())
        return; // it completed meanwhile: its report stands

    {
        // The names are the message thread's; under the lock they hold still.
        const juce::ScopedLock sl (lock);
        end.focus = toTraceFocus (parameters.choice (ParameterIndex::traceFocus));
        end.targetName = targets.target().getName();
    }

    tellEnd (std::move (end));
}

void FullTraceRunner::targetChanging()
{
    TraceEnd end;
    end.focus = toTraceFocus (parameters.choice (ParameterIndex::traceFocus));
    end.targetName = targets.target().getName();

    // Nothing renders A once it is being replaced or unloaded; a trace of it has no more to measure.
    const auto stopped = cancelRendering();
    end.reportDropped = ! stopped && isComplete();
    end.reason = stopped || end.reportDropped ? traceEndTargetReplaced : traceEndNone;
    endOfChangingTarget = std::move (end);
}

bool FullTraceRunner::restartIfSettingsMoved()
{
    if (! isRunning() || isBlockStalled())
        return false;

    // The message thread's own: it alone replaces A and writes what the trace read of it.
    const auto* pluginA = targets.target().get();

    if (pluginA == nullptr)
        return false;

    // A value set without telling A's listeners is found here; one told may have moved back since.
    auto moved = firstMovedSetting (*pluginA, parametersAtStart);

    if (moved.isEmpty() && settingsWatch.hasMoved())
        if (const auto* parameter = pluginA->getParameters()[settingsWatch.movedParameterIndex()])
            moved = parameter->getName (96);

    if (moved.isEmpty() && ! settingsWatch.hasMoved())
        return false;

    return startOver (moved, true);
}

bool FullTraceRunner::holdsForMovedSettings() const noexcept
{
    return settingsWatch.hasMoved();
}

void FullTraceRunner::targetChanged()
{
    // The instance before is still alive here (it goes once the lock is let go).
    settingsWatch.watch (targets.target().get());

    auto end = std::exchange (endOfChangingTarget, {});

    if (end.reason == traceEndNone)
        return;

    // A report says what the target it measured does: it does not stay under another target's name.
    clearRecord();

    if (targets.hasTarget())
        end.newTargetName = targets.target().getName();
    else
        end.reason = traceEndTargetUnloaded;

    tellEnd (std::move (end));
}

void FullTraceRunner::tellEnd (TraceEnd end)
{
    const std::lock_guard<std::mutex> hold (untoldEndMutex);
    untoldEnd = std::move (end);
}

TraceEnd FullTraceRunner::takeUntoldEnd()
{
    const std::lock_guard<std::mutex> hold (untoldEndMutex);
    return std::exchange (untoldEnd, {});
}

//==============================================================================
bool FullTraceRunner::mustStop() const noexcept
{
    return targets.target().get() == nullptr || targets.isTargetBypassed() || parameters.flag (ParameterIndex::freeze);
}

void FullTraceRunner::cancel() noexcept
{
    blocksAhead.forget();
    state.running = false;
    state.complete = false;
    state.timedOut = false;
}

void FullTraceRunner::complete (juce::int64 requiredSamples) noexcept
{
    // Its last blocks may have rendered under a setting that has moved: it starts again instead.
    if (holdsForMovedSettings())
        return;

    state.position = requiredSamples;
    state.running = false;
    state.complete = true;
    state.timedOut = false;
    state.startMs = state.lastProgressMs = 0.0;
    state.positionAtLastProgress = requiredSamples;
    source.getSequence().markComplete(); // a completed trace also ends the automatic sequence's pass
}

bool FullTraceRunner::hasTimedOutNow (juce::int64 position, double now) noexcept
{
    const auto stalled = position == state.positionAtLastProgress && now - state.lastProgressMs > stallLimitMs;

    if (! (now - state.startMs > traceTimeLimitMs || stalled))
        return false;

    state.timedOut = true;
    state.running = false;
    state.complete = false;
    state.startMs = state.lastProgressMs = 0.0;
    state.positionAtLastProgress = position;
    hooks.stopProbing();
    return true;
}

//==============================================================================
bool FullTraceRunner::renderNextBlock()
{
    auto held = false;

    {
        const juce::ScopedNoDenormals noDenormals; // as in the audio callback, which plays the same probes
        const juce::ScopedLock sl (lock);

        if (! isRunning())
        {
            if (hasTimedOut()) // ended while this thread was stuck in its last block
                hooks.stopProbing();
            return false;
        }

        if (mustStop())
        {
            cancel();
            return false;
        }

        const auto required = getRequiredSamples();
        const auto now = hooks.now();

        if (state.startMs <= 0.0)
        {
            state.startMs = state.lastProgressMs = now;
            state.positionAtLastProgress = getPosition();
        }

        if (hasTimedOutNow (getPosition(), now))
            return false;

        if (getPosition() != state.positionAtLastProgress)
        {
            state.positionAtLastProgress = getPosition();
            state.lastProgressMs = now;
        }

        waitingForQuiet.store (quietWait.isWaiting(), std::memory_order_relaxed);
        held = holdsForMovedSettings();

        if (! held)
        {
            if (quietWait.isWaiting())
            {
                renderSilenceBlock();
            }
            else if (getPosition() >= required)
            {
                complete (required);

                if (isRunning())
                    return true; // held: a setting moved just now

                hooks.stopProbing();
                return false;
            }
            else if (! playNextBlock (required))
            {
                return false;
            }
            else
            {
                pace.note (hooks.now(), getPosition());
            }

            if (! isProgressDue())
                return true;

            hooks.heartbeat();
        }
    }

    // Nothing renders under a setting the trace did not read: the message thread starts it
    // again (restartIfSettingsMoved), and takes the lock for it.
    if (held)
    {
        juce::Thread::sleep (2);
        return true;
    }

    // The files the blocks' builds left, from the record they handed over, without the lock.
    publisher.writeFilesLeftPending();
    return true;
}

bool FullTraceRunner::playNextBlock (juce::int64 required)
{
    // Without memory for the capture nothing could be reported from the trace.
    if (! hooks.prepareCapture())
    {
        cancel();
        return false;
    }

    auto* pluginA = targets.target().get();
    const auto channels = juce::jmax (2, pluginA->getTotalNumInputChannels(), pluginA->getTotalNumOutputChannels());
    const auto samples = (int) juce::jmin ((juce::int64) getOfflineBlockSize(), required - getPosition());
    blockStartedMs = hooks.now();

    if (programPlays())
        playProgramBlock (channels, samples, required);
    else
        playGeneratorBlock (channels, samples);

    blockStartedMs = -1.0;
    blocksRendered.fetch_add (1, std::memory_order_relaxed);
    return true;
}

void FullTraceRunner::renderSilenceBlock()
{
    auto& pluginA = *targets.target().get();
    const auto channels = juce::jmax (2, pluginA.getTotalNumInputChannels(), pluginA.getTotalNumOutputChannels());
    const auto samples = getOfflineBlockSize();

    rendered.setSize (channels, samples, false, false, true);
    rendered.clear();

    const auto now = hooks.now();
    blockStartedMs = now;
    targets.renderInInstanceBlocks (pluginA, rendered);
    blockStartedMs = -1.0;
    blocksRendered.fetch_add (1, std::memory_order_relaxed);

    // Silence rendered is progress: the stall check looks for blocks that end, not for the position.
    state.lastProgressMs = now;

    if (quietWait.takeBlock (rendered, mainOutputChannels (pluginA), samples))
        pace.restart (hooks.now(), 0); // what is left is told by the program's own pace
}

bool FullTraceRunner::isBlockStalled() const noexcept
{
    const auto started = blockStartedMs.load();
    return started >= 0.0 && hooks.now() - started > stallLimitMs;
}

bool FullTraceRunner::endIfBlockStalled()
{
    if (! isBlockStalled())
        return false;

    endAsTimedOut();
    return true;
}

void FullTraceRunner::endAsTimedOut()
{
    if (! isRunning())
        return;

    // Only the atomics: the rest of the trace state is the lock's, and a stuck block holds it.
    state.timedOut = true;
    state.running = false;
    state.complete = false;
    publisher.showTraceTimedOut();
}

bool FullTraceRunner::isProgressDue() noexcept
{
    // Wall time on the render thread: the files follow the render whatever clock the processor keeps.
    const auto nowMs = juce::Time::getMillisecondCounterHiRes();

    if (nowMs - lastProgressMs < progressIntervalMs)
        return false;

    lastProgressMs = nowMs;
    return true;
}

void FullTraceRunner::playProgramBlock (int channels, int numSamples, juce::int64 required)
{
    // This block was rendered ahead in the last step, as a rule; the next renders while it is taken in.
    const auto start = getPosition();
    auto& block = blocksAhead.take (start, numSamples, channels);
    const auto next = start + numSamples;

    // A trace ended while A was stuck in this block (endIfBlockStalled) renders no more.
    if (next < required && isRunning())
        blocksAhead.renderAhead (next, (int) juce::jmin ((juce::int64) getOfflineBlockSize(), required - next), channels);

    state.position.store (next, std::memory_order_relaxed);
    takeIn (block.probe, block.output, block.mainInputs, block.mainOutputs, block.renderMs, numSamples);
    blocksAhead.waitForAhead();
}

void FullTraceRunner::renderProgramBlock (RenderedTraceBlock& block)
{
    auto& pluginA = *targets.target().get();
    auto* first = block.probe.getWritePointer (0);

    for (int i = 0; i < block.numSamples; ++i)
        first[i] = programSample (block.start + i);

    for (int channel = 1; channel < block.channels; ++channel)
        block.probe.copyFrom (channel, 0, block.probe, 0, 0, block.numSamples);

    block.mainInputs = mainInputChannels (pluginA);
    block.mainOutputs = mainOutputChannels (pluginA);
    block.output.clear();
    feedMainInput (block.output, block.probe, block.mainInputs, block.numSamples);

    const auto startMs = hooks.now();
    targets.renderInInstanceBlocks (pluginA, block.output);
    block.renderMs = hooks.now() - startMs;
}

void FullTraceRunner::playGeneratorBlock (int channels, int numSamples)
{
    auto& pluginA = *targets.target().get();
    const auto& probe = hooks.renderProbe (channels, numSamples);

    rendered.setSize (channels, numSamples, false, false, true);
    rendered.clear();
    feedMainInput (rendered, probe, mainInputChannels (pluginA), numSamples);

    const auto startMs = hooks.now();
    targets.renderInInstanceBlocks (pluginA, rendered);
    takeIn (probe, rendered, mainInputChannels (pluginA), mainOutputChannels (pluginA), hooks.now() - startMs, numSamples);
}

void FullTraceRunner::takeIn (const juce::AudioBuffer<float>& probe, juce::AudioBuffer<float>& output, int mainInputs, int mainOutputs, double renderMs, int numSamples)
{
    const auto blockMs = blockDurationMs (numSamples, sampleRate);
    const auto load = blockMs > 0.0 ? renderMs / blockMs * 100.0 : 0.0;
    costA.cpuPercent += ((float) load - costA.cpuPercent) * 0.16f;
    costA.processMs += ((float) renderMs - costA.processMs) * 0.2f;
    costA.peakMs = juce::jmax (costA.peakMs * 0.992f, (float) renderMs);

    hooks.intake (referenceAsFed (probe, mainInputs, numSamples), mainOutputOf (output, mainOutputs, numSamples), numSamples);
}
