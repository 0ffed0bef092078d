/*
 * Drives a full trace: start resets the capture and the program and marks the trace running, and
 * each program sample then comes from nextSample, on the audio thread or in an offline render. The
 * editor's tick renders blocks of the program through plug-in A until the budget runs out, the
 * trace is cancelled, or the required samples have been played. It then records progress for the
 * stall check and publishes. Completion, cancellation and time-outs only rewrite the shared
 * FullTraceState, which every path reads under the processing lock. The offline render also feeds
 * CostMeter for A and hands each probe block, with what A returned, to the intake hook.
 */
#include "processor/FullTraceRunner.h"

#include "processor/FullTraceProgram.h"
#include "processor/HostedBuses.h"
#include "processor/HostedTargets.h"
#include "processor/PluginParameters.h"
#include "processor/ProbeSource.h"
#include "processor/SignalRouting.h"
#include "processor/SnapshotPublisher.h"
#include "report/FullTraceSchedule.h"

namespace
{
// Five minutes for a whole trace, counted from the first tick's clock.
constexpr double traceTimeLimitMs = 300000.0;
// A trace whose position has not moved for longer than this is ended as stalled.
constexpr double stallLimitMs = 2500.0;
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

void FullTraceRunner::prepare (double newSampleRate, int newBlockSize) noexcept
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
}

//==============================================================================
float FullTraceRunner::nextSample() noexcept
{
    // The position is read before the program may be remade and stored plus one after, so a trace
    // type or rate change keeps the trace's place.
    const auto position = getPosition();
    const auto focus = parameters.choice (ParameterIndex::traceFocus);

    if (! program.plays (focus, sampleRate))
        program = FullTraceProgram (focus, sampleRate);

    const auto sample = program.sample (position, source.getGenerator());
    state.position.store (position + 1, std::memory_order_relaxed);
    return sample;
}

juce::int64 FullTraceRunner::getRequiredSamples() const noexcept
{
    // The required length follows the trace_focus now set, so changing it mid-trace changes when
    // completion is due.
    return fullTraceRequiredSamples (toTraceFocus (parameters.choice (ParameterIndex::traceFocus)), sampleRate);
}

int FullTraceRunner::getOfflineBlockSize() const noexcept
{
    // Before prepare (block size 0) a fixed 1024; otherwise the host's size clamped, so 256 gives
    // 512 and 4096 gives 2048.
    if (blockSize <= 0)
        return 1024;

    return juce::jlimit (512, 2048, blockSize);
}

bool FullTraceRunner::isCompletionDue() const noexcept
{
    if (! isRunning())
        return false;

    const auto required = getRequiredSamples();
    // A program of 0 samples is never due, so such a trace only ends by cancellation or time-out.
    return required > 0 && getPosition() >= required;
}

//==============================================================================
void FullTraceRunner::clearRecord()
{
    // Unlike start, this leaves running, timedOut and the timing fields alone, which is why clear
    // lets a running trace go on.
    state.position = 0;
    state.complete = false;
    publisher.clearKeptReport();
    source.getGenerator().resetPhaseAndPositions();
}

void FullTraceRunner::resetForNewTrace()
{
    clearRecord();
    hooks.restartMeasurement();
}

void FullTraceRunner::clear()
{
    {
        const juce::ScopedLock sl (lock);
        // The lock is let go before the publish.
        resetForNewTrace();
    }

    hooks.publish();
}

void FullTraceRunner::start()
{
    // Without A or with A bypassed, nothing is reset and no histories are made.
    if (! targets.hasTarget() || targets.isTargetBypassed())
        return;

    hooks.selectHostTracePath();

    // The capture histories exist only while a capture needs them; they are made here, before
    // the lock, so the audio thread never waits for minutes of zeros to be written.
    auto histories = hooks.makeHistories();

    // Held throughout, so that no audio block plays between the reset and the first program sample.
    const juce::ScopedLock sl (lock);
    // Set for as long as start holds the lock, and reset on every return.
    const juce::ScopedValueSetter<bool> startingNow (starting, true);

    // Without memory for the capture the trace does not start: nothing could be reported from it.
    if (! hooks.installHistories (std::move (histories)))
        return;

    // The first publish carries the reset record before running is set; the second carries the
    // running trace.
    resetForNewTrace();
    hooks.publish();

    const auto now = hooks.now();
    state.position = 0;
    state.positionAtLastProgress = 0;
    state.startMs = state.lastProgressMs = now;
    state.complete = false;
    state.timedOut = false;
    state.running = true;
    publishReserveMs = 0.0; // the last trace's final publish evaluated its report

    hooks.publish();
}

//==============================================================================
bool FullTraceRunner::mustStop() const noexcept
{
    // Freeze counts as a reason to stop just as a missing or bypassed A does.
    return targets.target().get() == nullptr || targets.isTargetBypassed() || parameters.flag (ParameterIndex::freeze);
}

void FullTraceRunner::stopIfItCannotGoOn (bool frozen) noexcept
{
    if (isRunning() && (frozen || mustStop()))
        cancel();
}

void FullTraceRunner::cancel() noexcept
{
    // The position is kept; only start or clear bring it back to 0.
    state.running = false;
    state.complete = false;
    state.timedOut = false;
}

void FullTraceRunner::complete (juce::int64 requiredSamples) noexcept
{
    // The position snaps to the required length even if the render went past it.
    state.position = requiredSamples;
    state.running = false;
    state.complete = true;
    state.timedOut = false;
    state.startMs = state.lastProgressMs = 0.0;
    state.positionAtLastProgress = requiredSamples;
    // Zeroed timing lets the next render start its clocks afresh.
    source.getSequence().markComplete(); // a completed trace also ends the automatic sequence's pass
}

bool FullTraceRunner::hasTimedOutNow (juce::int64 position, double now) noexcept
{
    // Both tests use strict greater-than: started at 1000 ms, the trace times out only after
    // 301000 ms, or when the position has stood still past 2500 ms.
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
void FullTraceRunner::renderOfflineAndPublish (bool audioRunning, const std::function<void()>& publish)
{
    renderOffline (audioRunning);

    const auto publishStartMs = budgetClock();
    publish();
    // The reserve is clamped to 0..budgetMs, so a clock going back leaves 0 and a very slow
    // publish reserves the whole budget.
    publishReserveMs = juce::jlimit (0.0, OfflineRenderBudget::budgetMs, budgetClock() - publishStartMs);
}

void FullTraceRunner::renderOffline (bool audioRunning)
{
    const juce::ScopedNoDenormals noDenormals; // as in the audio callback, which plays the same program
    const juce::ScopedLock sl (lock);

    if (mustStop())
    {
        cancel();
        return;
    }

    const auto required = getRequiredSamples();
    const auto now = hooks.now();

    // A start time of 0 means no clocks yet, so they start here rather than counting from 0.
    if (state.startMs <= 0.0)
    {
        state.startMs = state.lastProgressMs = now;
        state.positionAtLastProgress = getPosition();
    }

    if (hasTimedOutNow (getPosition(), now))
        return;

    // Progress the audio callback made since the last tick restarts the stall clock.
    if (getPosition() != state.positionAtLastProgress)
    {
        state.positionAtLastProgress = getPosition();
        state.lastProgressMs = now;
    }

    const auto blockSamples = getOfflineBlockSize();
    OfflineRenderBudget budget { budgetClock(), audioRunning, publishReserveMs };

    for (int block = 0; getPosition() < required; ++block)
    {
        // The empty scope lets the lock go and takes it back at once.
        if (block > 0)
        {
            // The audio callback may take its turn between blocks; it plays on from the same position.
            const juce::ScopedUnlock unlocked (lock);
        }

        // A host that starts calling back during the render gets the same room as one that was already.
        budget.audioRunning = budget.audioRunning || hooks.audioCallbackRunning();

        // The first block is judged at the budget's own start time; later ones at the clock now.
        if (! budget.allowsBlock (block, block > 0 ? budgetClock() : budget.startMs))
            break;

        if (! isRunning())
            return; // cancelled by the audio callback

        // While the lock was free the audio callback may have played the rest.
        if (getPosition() >= required)
            break;

        if (mustStop())
        {
            cancel();
            return;
        }

        auto* pluginA = targets.target().get();
        // At least two channels, more when A has them: mono A gets 2, six in and two out gets 6.
        const auto channels = juce::jmax (2, pluginA->getTotalNumInputChannels(), pluginA->getTotalNumOutputChannels());
        // The last block is cut to what is left: 500 samples to go with blocks of 1024 renders
        // 500.
        const auto samples = (int) juce::jmin ((juce::int64) blockSamples, required - getPosition());
        renderOfflineBlock (channels, samples);
    }

    if (! isRunning())
        return;

    if (getPosition() < required)
    {
        // This render's own progress counts too: a tick that finds the position where this one
        // left it, more than the stall limit later, ends the trace.
        state.positionAtLastProgress = getPosition();
        state.lastProgressMs = hooks.now();
        return;
    }

    // Only a render that reached the required length completes the trace; probing stops after
    // that.
    complete (required);
    hooks.stopProbing();
}

void FullTraceRunner::renderOfflineBlock (int channels, int numSamples)
{
    auto& pluginA = *targets.target().get();
    const auto& probe = hooks.renderProbe (channels, numSamples);

    // The buffer is resized without reallocating when it shrinks, then cleared, so channels the
    // probe does not feed stay silent.
    rendered.setSize (channels, numSamples, false, false, true);
    rendered.clear();
    feedMainInput (rendered, probe, mainInputChannels (pluginA), numSamples);

    const auto startMs = hooks.now();
    targets.renderInInstanceBlocks (pluginA, rendered);
    const auto renderMs = hooks.now() - startMs;

    const auto blockMs = blockDurationMs (numSamples, sampleRate);
    // Render time as a share of the block's duration: 2 ms for a 20 ms block gives 10 percent.
    const auto load = blockMs > 0.0 ? renderMs / blockMs * 100.0 : 0.0;
    // CPU moves 16 % toward each block's load and process time 20 %; the peak decays by 0.8 % a
    // block unless a render exceeds it, so 10 ms falls to 9.92 after a 2 ms render.
    costA.cpuPercent += ((float) load - costA.cpuPercent) * 0.16f;
    costA.processMs += ((float) renderMs - costA.processMs) * 0.2f;
    costA.peakMs = juce::jmax (costA.peakMs * 0.992f, (float) renderMs);

    // The probe is the reference and A's main outputs are the measurement for the intake hook.
    const auto measured = mainOutputOf (rendered, mainOutputChannels (pluginA), numSamples);
    hooks.intake (probe, measured, numSamples);
}
