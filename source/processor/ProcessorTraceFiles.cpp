// The session file of the AAX trace paths.
#include "processor/BrivolanAudioProcessor.h"

#include "report/TraceFolder.h"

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
