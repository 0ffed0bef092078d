// The editor's tick and the processor's side of the full trace (FullTraceRunner does the work).
#include "processor/BrivolanAudioProcessor.h"

FullTraceRunner::Hooks BrivolanAudioProcessor::fullTraceHooks()
{
    FullTraceRunner::Hooks hooks;
    hooks.now = [this]
    { return nowMs(); };
    hooks.audioCallbackRunning = [this]
    { return isAudioCallbackRunning(); };
    hooks.selectHostTracePath = [this]
    { setChoiceParameterIndex (parameterId (ParameterIndex::tracePath), tracePathHost); };
    hooks.makeHistories = [this]
    { return histories.makeIfMissing(); };
    hooks.installHistories = [this] (CaptureHistories&& made)
    {
        histories.install (std::move (made));
        return ! liveAnalysis.getHistories().isEmpty();
    };
    hooks.restartMeasurement = [this]
    {
        targetClassifier.selectProfileFromTraceFocus();
        resetCaptureState();
        clearParameterMapping();
        linkedPair.updateOwnersMode();
    };
    hooks.stopProbing = [this]
    {
        probeCycle.controlsSettling = false;
        mapping.mappingRunning = false;
    };
    hooks.renderProbe = [this] (int channels, int numSamples) -> const juce::AudioBuffer<float>&
    {
        resizeInternalBuffers (channels, numSamples);
        renderGeneratorBlock (channels, numSamples);
        return generatorBuffer;
    };
    hooks.intake = [this] (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured, int numSamples)
    {
        lastBlockSamples = numSamples;
        analysisIntake.ingestObservedBlock (reference, measured);
    };
    hooks.publish = [this]
    { refreshAndPublish (true); };
    return hooks;
}

void BrivolanAudioProcessor::resetOfflineProbeCycle()
{
    probeCycle = {};
}

//==============================================================================
void BrivolanAudioProcessor::runOfflineTick()
{
    // While the audio callback runs, it sends the heartbeat, follows the trace mode and builds at
    // display rate. The tick then keeps off the processing lock wherever it can: each time it
    // holds it while a block is due, the host hears the safe block instead of the target.
    const auto audioRunning = isAudioCallbackRunning();

    if (! audioRunning)
    {
        const juce::ScopedLock sl (processingLock);
        linkedPair.heartbeatAndUpdate();
    }

    if (traceRunner.isRunning())
    {
        traceRunner.renderOfflineAndPublish (audioRunning, [this, audioRunning]
            { publishOrWriteLeftFiles (audioRunning); });
        return;
    }

    // A publish on the audio thread may have left files or the report to this thread.
    if (publisher.hasDeferredWork())
    {
        publishOrWriteLeftFiles (audioRunning);
        return;
    }

    if (traceRunner.isComplete())
        return;

    // Read without the lock: the plug-ins are replaced only on this thread, the rest are atomics.
    const auto focus = toTraceFocus (parameterCache.choice (ParameterIndex::traceFocus));
    const auto path = juce::jlimit (0, 2, parameterCache.choice (ParameterIndex::tracePath));
    const auto hostedMode = getTraceMode() == traceModeHosted;
    const auto unprobedTrace = hostedMode && path == tracePathHost && focus <= traceFocusDynamicEq;
    const auto probes = ! unprobedTrace && hostedMode && hostedTargets.target().get() != nullptr && hostedTargets.mirroredProbe() != nullptr
                        && ! hostedTargets.isTargetBypassed() && ! parameterCache.flag (ParameterIndex::freeze);

    // The probe cycle waits while the callback runs, and so can its resets: the first tick after
    // the host stops calling back makes them.
    if (audioRunning)
        return;

    // Outside the lock: the cycle takes it for each step, so audio is never held off for a whole probe.
    if (probes)
        return runOfflineProbeCycle();

    {
        const juce::ScopedLock sl (processingLock);
        probeCycle.controlsSettling = false;
        probeCycle.pendingFingerprint = 0;
        probeCycle.settlingStartMs = 0.0;

        if (unprobedTrace)
            return;

        probeCycle.mirroredStateFingerprint = 0;
        clearParameterMapping();
    }

    refreshAndPublish (true);
}

void BrivolanAudioProcessor::publishOrWriteLeftFiles (bool audioRunning)
{
    // A report still to evaluate needs a build off the audio thread, under the lock.
    if (audioRunning && ! publisher.hasReportToEvaluate())
        publisher.writeFilesLeftPending();
    else
        refreshAndPublish (true);
}
