// The audio callback and the editor's tick: the order in which the engines run.
#include "processor/BrivolanAudioProcessor.h"

void BrivolanAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const TraceFolderWriter::ScopedAudioThread audioThread; // publishes from here leave their files pending

    // Stamped before the lock is tried: a host that only gets safe blocks is still calling back.
    callbackMeter.stampCallback();

    // A trace renders on its own thread, and publishes its report there once it ends: the host
    // hears silence all that while, and the lock is left to the render. Asked again once the
    // lock is held: a trace may have started in between.
    if (traceRunner.isRenderingTrace())
    {
        buffer.clear();
        return;
    }

    const juce::ScopedTryLock tryLock (processingLock);

    if (! tryLock.isLocked())
    {
        callbackMeter.countSafeBlock();
        signalRouter.outputSafeBlock (buffer, getMainBusNumInputChannels());
        return;
    }

    if (traceRunner.isRenderingTrace())
    {
        buffer.clear();
        return;
    }

    const AnalysisIntake::CallbackBlock inBlock (analysisIntake); // the intake's publish waits for the block's end

    const auto frozen = parameterCache.flag (ParameterIndex::freeze);

    auto out = getBusBuffer (buffer, false, 0);
    const auto hasReference = getBusCount (true) >= 2 && getBus (true, 1)->getNumberOfChannels() > 0;
    signalRouter.takeHostInput (getBusBuffer (buffer, true, 0),
        hasReference ? getBusBuffer (buffer, true, 1) : juce::AudioBuffer<float>(),
        out.getNumChannels());

    linkedPair.heartbeatAndUpdate();
    source.updatePauseState (signalRouter.inputLevelDb());
    if (linkedPair.getMode() != traceModeNone)
        source.updateSequenceCompletion();

    signalRouter.routeThroughTargets (out, midi);

    for (int channel = getTotalNumOutputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    if (frozen)
        return;

    analysisIntake.ingestObservedBlock (signalRouter.analysisReference(), signalRouter.analysisMeasured(), signalRouter.analysisReferenceIsProbe());
    signalRouter.feedComparePathsOfBlock();

    // A build at display rate, not on every block.
    publisher.publishIfDue();
}

//==============================================================================
void BrivolanAudioProcessor::runOfflineTick()
{
    // While the audio callback runs, it sends the heartbeat, follows the trace mode and builds at
    // display rate. The tick then keeps off the processing lock wherever it can: each time it
    // holds it while a block is due, the host hears the safe block instead of the target.
    // A target stuck in a block holds the processing lock: the trace ends as timed out, and
    // nothing here waits for that lock.
    if (traceRunner.endIfBlockStalled())
        return;

    const auto audioRunning = callbackMeter.isAudioRunning();
    histories.updateIfRequested(); // a change of the trace controls the host made off this thread

    // A running trace renders and publishes on its own (FullTraceRunner), window or not.
    if (traceRunner.isRunning())
        return;

    if (! audioRunning)
    {
        const juce::ScopedLock sl (processingLock);
        linkedPair.heartbeatAndUpdate();
    }

    // A publish on the audio thread may have left files or the report to this thread.
    if (publisher.hasDeferredWork())
    {
        publishOrWriteLeftFiles (audioRunning);
        return;
    }

    if (! traceRunner.isComplete())
        probeCycle.tick (audioRunning);
}

void BrivolanAudioProcessor::publishOrWriteLeftFiles (bool audioRunning)
{
    // A report still to evaluate needs a build off the audio thread, under the lock.
    if (audioRunning && ! publisher.hasReportToEvaluate())
        publisher.writeFilesLeftPending();
    else
        refreshAndPublish (true);
}
