// Running a full trace: start, clear, the offline render of the editor's tick, completion,
// time-outs and cancellation.
//
// The audio callback and the offline render both play the program: they advance one position
// and write the same generator state, work buffers and capture histories. Each renders only
// under processingLock (the callback only tries it and skips its block while it is busy), so
// every program sample is rendered and captured once, in order, and plug-in A is never
// rendered by two threads at once.
#include "processor/BrivolanAudioProcessor.h"
#include "processor/FullTraceProgram.h"
#include "processor/HostedBuses.h"

namespace
{
constexpr double traceTimeLimitMs = 300000.0;
constexpr double stallLimitMs = 2500.0;
} // namespace

//==============================================================================
float BrivolanAudioProcessor::nextFullTraceSample() noexcept
{
    const auto position = fullTrace.position.load (std::memory_order_relaxed);
    const auto focus = parameterCache.choice (ParameterIndex::traceFocus);
    const auto sample = fullTraceProgramSample (focus, position, sampleRate, generator);
    fullTrace.position.store (position + 1, std::memory_order_relaxed);
    return sample;
}

juce::int64 BrivolanAudioProcessor::getFullTraceRequiredSamples() const noexcept
{
    return fullTraceRequiredSamples (toTraceFocus (parameterCache.choice (ParameterIndex::traceFocus)), sampleRate);
}

int BrivolanAudioProcessor::getOfflineTraceBlockSize() const noexcept
{
    if (blockSize <= 0)
        return 1024;

    return juce::jlimit (512, 2048, blockSize);
}

//==============================================================================
void BrivolanAudioProcessor::clearTraceRecord()
{
    fullTrace.position = 0;
    fullTrace.complete = false;
    keptReportJson = juce::var();
    keptReportCards = juce::var (juce::Array<juce::var>());
    generator.resetPhaseAndPositions();
}

void BrivolanAudioProcessor::resetForNewTrace()
{
    clearTraceRecord();
    selectProfileFromTraceFocus();
    resetCaptureState();
    clearParameterMapping();
    updateTraceMode();
}

void BrivolanAudioProcessor::clearTrace()
{
    {
        const juce::ScopedLock sl (processingLock);

        resetForNewTrace();
    }

    refreshAndPublish (true);
}

void BrivolanAudioProcessor::startFullTrace()
{
    if (! hasHostedPlugin() || isHostedPluginBypassed())
        return;

    setChoiceParameterIndex (parameterId (ParameterIndex::tracePath), tracePathHost);

    // Held throughout, so that no audio block plays between the reset and the first program sample.
    const juce::ScopedLock sl (processingLock);

    resetForNewTrace();
    refreshAndPublish (true);

    const auto now = nowMs();
    fullTrace.position = 0;
    fullTrace.positionAtLastProgress = 0;
    fullTrace.startMs = fullTrace.lastProgressMs = now;
    fullTrace.complete = false;
    fullTrace.timedOut = false;
    fullTrace.running = true;

    refreshAndPublish (true);
}

//==============================================================================
bool BrivolanAudioProcessor::fullTraceMustStop() const noexcept
{
    return hosted.a.get() == nullptr || hosted.bypassA.load() || parameterCache.flag (ParameterIndex::freeze);
}

void BrivolanAudioProcessor::cancelFullTrace() noexcept
{
    fullTrace.running = false;
    fullTrace.complete = false;
    fullTrace.timedOut = false;
}

void BrivolanAudioProcessor::completeFullTrace (juce::int64 requiredSamples) noexcept
{
    fullTrace.position = requiredSamples;
    fullTrace.running = false;
    fullTrace.complete = true;
    fullTrace.timedOut = false;
    fullTrace.startMs = fullTrace.lastProgressMs = 0.0;
    fullTrace.positionAtLastProgress = requiredSamples;
    sequence.markComplete(); // a completed trace also ends the automatic sequence's pass
}

void BrivolanAudioProcessor::resetOfflineProbeCycle()
{
    probeCycle = {};
}

//==============================================================================
void BrivolanAudioProcessor::runOfflineTick()
{
    {
        const juce::ScopedLock sl (processingLock);
        sendLinkHeartbeat();
        updateTraceMode();
    }

    if (isFullTraceRunning())
    {
        renderFullTraceOffline();
        refreshAndPublish (true);
        return;
    }

    // A publish on the audio thread may have left files or the report to this thread.
    if (hasDeferredPublishWork())
    {
        refreshAndPublish (true);
        return;
    }

    if (isFullTraceComplete())
        return;

    const auto focus = toTraceFocus (parameterCache.choice (ParameterIndex::traceFocus));
    const auto path = juce::jlimit (0, 2, parameterCache.choice (ParameterIndex::tracePath));
    auto probes = false;

    {
        const juce::ScopedLock sl (processingLock);

        if (traceMode == traceModeHosted && path == tracePathHost && focus <= traceFocusDynamicEq)
        {
            probeCycle.controlsSettling = false;
            probeCycle.pendingFingerprint = 0;
            probeCycle.settlingStartMs = 0.0;
            return;
        }

        probes = traceMode == traceModeHosted && hosted.a.get() != nullptr && hosted.mirroredProbe != nullptr
                 && ! hosted.bypassA.load() && ! parameterCache.flag (ParameterIndex::freeze);

        if (! probes)
        {
            probeCycle.controlsSettling = false;
            probeCycle.pendingFingerprint = 0;
            probeCycle.mirroredStateFingerprint = 0;
            probeCycle.settlingStartMs = 0.0;
            clearParameterMapping();
        }
    }

    // Outside the lock: the cycle takes it for each step, so audio is never held off for a whole probe.
    if (probes)
        return runOfflineProbeCycle();

    refreshAndPublish (true);
}

void BrivolanAudioProcessor::renderFullTraceOffline()
{
    const juce::ScopedLock sl (processingLock);

    if (fullTraceMustStop())
    {
        cancelFullTrace();
        return;
    }

    const auto required = getFullTraceRequiredSamples();
    const auto now = nowMs();

    if (fullTrace.startMs <= 0.0)
    {
        fullTrace.startMs = fullTrace.lastProgressMs = now;
        fullTrace.positionAtLastProgress = getFullTracePosition();
    }

    const auto position = getFullTracePosition();
    const auto stalled = position == fullTrace.positionAtLastProgress && now - fullTrace.lastProgressMs > stallLimitMs;

    if (now - fullTrace.startMs > traceTimeLimitMs || stalled)
    {
        fullTrace.timedOut = true;
        fullTrace.running = false;
        fullTrace.complete = false;
        fullTrace.startMs = fullTrace.lastProgressMs = 0.0;
        fullTrace.positionAtLastProgress = position;
        probeCycle.controlsSettling = false;
        mapping.mappingRunning = false;
        return;
    }

    if (position != fullTrace.positionAtLastProgress)
    {
        fullTrace.positionAtLastProgress = position;
        fullTrace.lastProgressMs = now;
    }

    const auto blockSamples = getOfflineTraceBlockSize();

    for (int block = 0; block < maxOfflineBlocksPerTick && getFullTracePosition() < required; ++block)
    {
        if (block > 0)
        {
            // The audio callback may take its turn between blocks; it plays on from the same position.
            const juce::ScopedUnlock unlocked (processingLock);
        }

        if (! isFullTraceRunning())
            return; // cancelled by the audio callback

        if (getFullTracePosition() >= required)
            break;

        if (fullTraceMustStop())
        {
            cancelFullTrace();
            return;
        }

        auto* pluginA = hosted.a.get();
        const auto channels = juce::jmax (2, pluginA->getTotalNumInputChannels(), pluginA->getTotalNumOutputChannels());
        const auto samples = (int) juce::jmin ((juce::int64) blockSamples, required - getFullTracePosition());
        renderOfflineTraceBlock (channels, samples);
    }

    if (! isFullTraceRunning())
        return;

    if (getFullTracePosition() < required)
    {
        // This render's own progress counts too: a tick that finds the position where this one
        // left it, more than the stall limit later, ends the trace.
        fullTrace.positionAtLastProgress = getFullTracePosition();
        fullTrace.lastProgressMs = nowMs();
        return;
    }

    completeFullTrace (required);
    probeCycle.controlsSettling = false;
    mapping.mappingRunning = false;
}

void BrivolanAudioProcessor::renderOfflineTraceBlock (int channels, int numSamples)
{
    auto& pluginA = *hosted.a.get();

    resizeInternalBuffers (channels, numSamples);
    renderGeneratorBlock (channels, numSamples);

    juce::AudioBuffer<float> rendered (channels, numSamples);
    feedMainInput (rendered, generatorBuffer, mainInputChannels (pluginA), numSamples);

    const auto startMs = nowMs();
    renderHostedInPreparedSize (pluginA, rendered);
    const auto renderMs = nowMs() - startMs;

    const auto blockMs = sampleRate > 0.0 ? numSamples * 1000.0 / sampleRate : 0.0;
    const auto load = blockMs > 0.0 ? renderMs / blockMs * 100.0 : 0.0;
    costA.cpuPercent += ((float) load - costA.cpuPercent) * 0.16f;
    costA.processMs += ((float) renderMs - costA.processMs) * 0.2f;
    costA.peakMs = juce::jmax (costA.peakMs * 0.992f, (float) renderMs);
    lastBlockSamples = numSamples;

    const auto measured = mainOutputOf (rendered, mainOutputChannels (pluginA), numSamples);

    if (intakeObserver)
        intakeObserver (generatorBuffer, measured);

    ingestAnalysisBlock (generatorBuffer, measured);
}

void BrivolanAudioProcessor::renderHostedInPreparedSize (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer)
{
    // The offline block may be larger than the block A was prepared with: A gets it in pieces.
    const auto n = buffer.getNumSamples();
    const auto prepared = instance.getBlockSize() > 0 ? instance.getBlockSize() : n;

    for (int start = 0; start < n; start += prepared)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, juce::jmin (prepared, n - start));
        hostedMidi.clear();
        renderHostedInstance (instance, piece, hostedMidi);
    }
}
