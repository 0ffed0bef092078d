// The editor's tick and the processor's side of the full trace (FullTraceRunner does the work).
#include "processor/BrivolanAudioProcessor.h"

void BrivolanAudioProcessor::startFullTrace()
{
    traceRunner.start();
}

void BrivolanAudioProcessor::clearTrace()
{
    traceRunner.clear();
}

void BrivolanAudioProcessor::resetOfflineProbeCycle()
{
    probeCycle = {};
}

void BrivolanAudioProcessor::runOfflineProbeCycle()
{
    // The mirrored probe instance exists only for the parameter-probe focus, which trace_focus
    // never selects; its cycle comes with the parameter probe mapping.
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
        traceRunner.renderOffline();
        refreshAndPublish (true);
        return;
    }

    // A publish on the audio thread may have left files or the report to this thread.
    if (publisher.hasDeferredWork())
    {
        refreshAndPublish (true);
        return;
    }

    if (isFullTraceComplete())
        return;

    const auto focus = toTraceFocus (parameterCache.choice (ParameterIndex::traceFocus));
    const auto path = juce::jlimit (0, 2, parameterCache.choice (ParameterIndex::tracePath));

    {
        const juce::ScopedLock sl (processingLock);

        if (getTraceMode() == traceModeHosted && path == tracePathHost && focus <= traceFocusDynamicEq)
        {
            probeCycle.controlsSettling = false;
            probeCycle.pendingFingerprint = 0;
            probeCycle.settlingStartMs = 0.0;
            return;
        }

        if (getTraceMode() == traceModeHosted && hosted.a.get() != nullptr && hosted.mirroredProbe != nullptr
            && ! hosted.bypassA.load() && ! parameterCache.flag (ParameterIndex::freeze))
        {
            runOfflineProbeCycle();
            return;
        }

        probeCycle.controlsSettling = false;
        probeCycle.pendingFingerprint = 0;
        probeCycle.mirroredStateFingerprint = 0;
        probeCycle.settlingStartMs = 0.0;
        clearParameterMapping();
    }

    refreshAndPublish (true);
}
