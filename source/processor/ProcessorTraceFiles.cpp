// The processor's trace-folder files: the debug state of each build and the session file of the AAX paths.
#include "processor/BrivolanAudioProcessor.h"

#include "report/TraceDebugState.h"
#include "report/TraceFolder.h"

void BrivolanAudioProcessor::rewriteTraceDebugFile (const TraceReportSnapshot& record)
{
    if (traceFiles.deferredOnAudioThread (TraceFolderWriter::traceFileDebugState))
        return;

    const auto& histories = getCaptureHistories();
    TraceCaptureFacts facts;
    facts.historyCapacitySamples = histories.capacity();
    facts.historyValidSamples = histories.count;

    // A failed write is not an error of the publish: the next build writes the file again.
    writeTraceDebugState (traceFiles, makeTraceDebugState (record, facts, juce::Time::getCurrentTime()));
}

void BrivolanAudioProcessor::writeSessionState()
{
    const auto path = parameterCache.choice (ParameterIndex::tracePath);

    // Off the AAX paths no session file is due, even one an audio-thread publish left pending.
    if (path <= tracePathHost)
    {
        traceFiles.clearPending (TraceFolderWriter::traceFileSession);
        return;
    }

    if (traceFiles.deferredOnAudioThread (TraceFolderWriter::traceFileSession))
        return;

    TraceSession session;
    session.sessionId = "A";
    session.focus = toTraceFocus (parameterCache.choice (ParameterIndex::traceFocus));
    session.path = juce::jmin (path, (int) tracePathAaxRecorder);
    session.state = "armed";
    session.updatedAt = juce::Time::getCurrentTime();

    juce::String ignoredError;
    writeSessionFile (session, ignoredError, traceFiles);
}
