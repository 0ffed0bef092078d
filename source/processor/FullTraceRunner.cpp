#include "processor/FullTraceRunner.h"

#include "processor/BrivolanAudioProcessor.h"
#include "processor/FullTraceProgram.h"
#include "processor/HostedBuses.h"
#include "report/FullTraceSchedule.h"

namespace
{
constexpr double traceTimeLimitMs = 300000.0;
constexpr double stallLimitMs = 2500.0;
} // namespace

//==============================================================================
float FullTraceRunner::nextSample() noexcept
{
    auto& p = processor;
    const auto position = getPosition();
    const auto focus = p.parameterCache.choice (ParameterIndex::traceFocus);

    if (! program.plays (focus, p.sampleRate))
        program = FullTraceProgram (focus, p.sampleRate);

    const auto sample = program.sample (position, p.probeSource().getGenerator());
    state.position.store (position + 1, std::memory_order_relaxed);
    return sample;
}

juce::int64 FullTraceRunner::getRequiredSamples() const noexcept
{
    return fullTraceRequiredSamples (BrivolanAudioProcessor::toTraceFocus (processor.parameterCache.choice (ParameterIndex::traceFocus)), processor.sampleRate);
}

int FullTraceRunner::getOfflineBlockSize() const noexcept
{
    if (processor.blockSize <= 0)
        return 1024;

    return juce::jlimit (512, 2048, processor.blockSize);
}

bool FullTraceRunner::isCompletionDue() const noexcept
{
    if (! isRunning())
        return false;

    const auto required = getRequiredSamples();
    return required > 0 && getPosition() >= required;
}

//==============================================================================
void FullTraceRunner::clearRecord()
{
    state.position = 0;
    state.complete = false;
    processor.publisher.clearKeptReport();
    processor.probeSource().getGenerator().resetPhaseAndPositions();
}

void FullTraceRunner::resetForNewTrace()
{
    auto& p = processor;
    clearRecord();
    p.classifier().selectProfileFromTraceFocus();
    p.resetCaptureState();
    p.clearParameterMapping();
    p.updateTraceMode();
}

void FullTraceRunner::clear()
{
    {
        const juce::ScopedLock sl (processor.processingLock);
        resetForNewTrace();
    }

    processor.refreshAndPublish (true);
}

void FullTraceRunner::start()
{
    auto& p = processor;

    if (! p.hostedTargets.hasTarget() || p.hostedTargets.isTargetBypassed())
        return;

    p.setChoiceParameterIndex (parameterId (ParameterIndex::tracePath), tracePathHost);

    // The capture histories exist only while a capture needs them; they are made here, before
    // the lock, so the audio thread never waits for minutes of zeros to be written.
    auto histories = p.makeHistoriesIfMissing();

    // Held throughout, so that no audio block plays between the reset and the first program sample.
    const juce::ScopedLock sl (p.processingLock);
    const juce::ScopedValueSetter<bool> starting (p.startingTrace, true);

    p.installHistories (std::move (histories));

    // Without memory for the capture the trace does not start: nothing could be reported from it.
    if (p.liveAnalysis.getHistories().isEmpty())
        return;

    resetForNewTrace();
    p.refreshAndPublish (true);

    const auto now = p.nowMs();
    state.position = 0;
    state.positionAtLastProgress = 0;
    state.startMs = state.lastProgressMs = now;
    state.complete = false;
    state.timedOut = false;
    state.running = true;
    publishReserveMs = 0.0; // the last trace's final publish evaluated its report

    p.refreshAndPublish (true);
}

//==============================================================================
bool FullTraceRunner::mustStop() const noexcept
{
    const auto& p = processor;
    return p.hostedTargets.target().get() == nullptr || p.hostedTargets.isTargetBypassed() || p.parameterCache.flag (ParameterIndex::freeze);
}

void FullTraceRunner::stopIfItCannotGoOn (bool frozen) noexcept
{
    if (isRunning() && (frozen || mustStop()))
        cancel();
}

void FullTraceRunner::cancel() noexcept
{
    state.running = false;
    state.complete = false;
    state.timedOut = false;
}

void FullTraceRunner::complete (juce::int64 requiredSamples) noexcept
{
    state.position = requiredSamples;
    state.running = false;
    state.complete = true;
    state.timedOut = false;
    state.startMs = state.lastProgressMs = 0.0;
    state.positionAtLastProgress = requiredSamples;
    processor.probeSource().getSequence().markComplete(); // a completed trace also ends the automatic sequence's pass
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
    processor.probeCycle.controlsSettling = false;
    processor.mapping.mappingRunning = false;
    return true;
}

//==============================================================================
void FullTraceRunner::renderOfflineAndPublish (bool audioRunning, const std::function<void()>& publish)
{
    renderOffline (audioRunning);

    const auto publishStartMs = budgetClock();
    publish();
    publishReserveMs = juce::jlimit (0.0, OfflineRenderBudget::budgetMs, budgetClock() - publishStartMs);
}

void FullTraceRunner::renderOffline (bool audioRunning)
{
    auto& p = processor;
    const juce::ScopedNoDenormals noDenormals; // as in the audio callback, which plays the same program
    const juce::ScopedLock sl (p.processingLock);

    if (mustStop())
    {
        cancel();
        return;
    }

    const auto required = getRequiredSamples();
    const auto now = p.nowMs();

    if (state.startMs <= 0.0)
    {
        state.startMs = state.lastProgressMs = now;
        state.positionAtLastProgress = getPosition();
    }

    if (hasTimedOutNow (getPosition(), now))
        return;

    if (getPosition() != state.positionAtLastProgress)
    {
        state.positionAtLastProgress = getPosition();
        state.lastProgressMs = now;
    }

    const auto blockSamples = getOfflineBlockSize();
    OfflineRenderBudget budget { budgetClock(), audioRunning, publishReserveMs };

    for (int block = 0; getPosition() < required; ++block)
    {
        if (block > 0)
        {
            // The audio callback may take its turn between blocks; it plays on from the same position.
            const juce::ScopedUnlock unlocked (p.processingLock);
        }

        // A host that starts calling back during the render gets the same room as one that was already.
        budget.audioRunning = budget.audioRunning || p.isAudioCallbackRunning();

        if (! budget.allowsBlock (block, block > 0 ? budgetClock() : budget.startMs))
            break;

        if (! isRunning())
            return; // cancelled by the audio callback

        if (getPosition() >= required)
            break;

        if (mustStop())
        {
            cancel();
            return;
        }

        auto* pluginA = p.hostedTargets.target().get();
        const auto channels = juce::jmax (2, pluginA->getTotalNumInputChannels(), pluginA->getTotalNumOutputChannels());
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
        state.lastProgressMs = p.nowMs();
        return;
    }

    complete (required);
    p.probeCycle.controlsSettling = false;
    p.mapping.mappingRunning = false;
}

void FullTraceRunner::renderOfflineBlock (int channels, int numSamples)
{
    auto& p = processor;
    auto& pluginA = *p.hostedTargets.target().get();

    p.resizeInternalBuffers (channels, numSamples);
    p.renderGeneratorBlock (channels, numSamples);

    rendered.setSize (channels, numSamples, false, false, true);
    rendered.clear();
    feedMainInput (rendered, p.generatorBuffer, mainInputChannels (pluginA), numSamples);

    const auto startMs = p.nowMs();
    p.hostedTargets.renderInInstanceBlocks (pluginA, rendered);
    const auto renderMs = p.nowMs() - startMs;

    const auto blockMs = p.sampleRate > 0.0 ? numSamples * 1000.0 / p.sampleRate : 0.0;
    const auto load = blockMs > 0.0 ? renderMs / blockMs * 100.0 : 0.0;
    auto& cost = p.costA;
    cost.cpuPercent += ((float) load - cost.cpuPercent) * 0.16f;
    cost.processMs += ((float) renderMs - cost.processMs) * 0.2f;
    cost.peakMs = juce::jmax (cost.peakMs * 0.992f, (float) renderMs);
    p.lastBlockSamples = numSamples;

    const auto measured = mainOutputOf (rendered, mainOutputChannels (pluginA), numSamples);

    if (p.intakeObserver)
        p.intakeObserver (p.generatorBuffer, measured);

    p.ingestAnalysisBlock (p.generatorBuffer, measured);
}
