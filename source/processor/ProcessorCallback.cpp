// The audio callback and the editor's tick: the order in which the engines run.
#include "processor/BrivolanAudioProcessor.h"

void BrivolanAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    renderBlock (buffer, midi, false);
}

void BrivolanAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The host's bypass is a switch as any other: what the host heard through the routing fades
    // out first (a trace just ended, its fade under way). Idle, it is the framework's own.
    if (signalRouter.outputFade().bypassWaitsForFadeOut())
    {
        renderBlock (buffer, midi, true);
        return;
    }

    AudioProcessor::processBlockBypassed (buffer, midi);
    signalRouter.outputBypassBlock (buffer, traceRunner.isRenderingTrace());
}

void BrivolanAudioProcessor::renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool hostBypasses)
{
    // Stamped before the lock is tried: a host that only gets safe blocks is still calling back.
    callbackMeter.stampCallback();

    // A trace renders on its own thread, and publishes its report there once it ends: the host
    // hears silence all that while, and the lock is left to the render. Such a block neither
    // publishes nor computes, so it sets up nothing first. Asked again once the lock is held: a
    // trace may have started in between.
    if (traceRunner.isRenderingTrace())
    {
        signalRouter.outputTraceBlock (buffer, *this);
        return;
    }

    juce::ScopedNoDenormals noDenormals;
    const TraceFolderWriter::ScopedAudioThread audioThread; // publishes from here leave their files pending

    // Declared before the lock, so the block ends after the lock is let go (CallbackGate).
    const CallbackGate::Block block (callbackGate);
    const juce::ScopedTryLock tryLock (processingLock, block.isEntered());

    if (! block.isEntered() || ! tryLock.isLocked())
    {
        callbackMeter.countSafeBlock();
        signalRouter.outputSafeBlock (buffer, getMainBusNumInputChannels());
        return;
    }

    if (traceRunner.isRenderingTrace())
    {
        signalRouter.outputTraceBlock (buffer, *this);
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
    analysisIntake.readPartnerBeforeRouting();
    source.updatePauseState (signalRouter.inputLevelDb());
    if (linkedPair.getMode() != traceModeNone)
        source.updateSequenceCompletion();

    signalRouter.routeThroughTargets (out, midi, hostBypasses);

    for (int channel = getTotalNumOutputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    if (frozen)
        return;

    analysisIntake.ingestObservedBlock (signalRouter.analysisReference(), signalRouter.analysisMeasured(), signalRouter.analysisReferenceIsProbe(), signalRouter.analysisProbeReachesMeasured());
    signalRouter.feedComparePathsOfBlock();

    // A build at display rate, not on every block.
    publisher.publishIfDue();
}

//==============================================================================
namespace
{
/**
    Runs `work`, which takes the processing lock, only while the callback is held off and no
    block of it is under way: a block may be stuck in plug-in A with the lock held, and the tick
    never waits for it. True when it ran.
*/
template <typename Work>
bool whileCallbackHeldOff (CallbackGate& gate, Work&& work)
{
    const CallbackGate::HoldOff holdOff (gate, false);

    if (holdOff.isClear())
        work();

    return holdOff.isClear();
}
} // namespace

void BrivolanAudioProcessor::runOfflineTick()
{
    // While the audio callback runs, it sends the heartbeat, follows the trace mode and builds at
    // display rate. The tick then keeps off the processing lock wherever it can: each time it
    // holds it (or holds the callback off) while a block is due, the host hears the safe block
    // instead of the target. A target stuck in a block holds the processing lock: a trace's
    // render ends as timed out, and nothing here waits for the lock, neither for a render nor
    // for a callback's block.
    const auto traceStalled = traceRunner.endIfBlockStalled();

    // No build shows meanwhile what the host sets: the window follows the parameters.
    if (traceStalled || callbackGate.isBlockStalled())
        publisher.showTraceControls();

    if (traceStalled)
        return;

    // A callback stuck in a block stamps no more, yet it is no stopped host.
    const auto audioRunning = callbackMeter.isAudioRunning() || callbackGate.isInBlock();

    // A change of the trace controls the host made off this thread, or while a block held the
    // lock. A trace's render makes its own capture, and its block may stick at any time.
    if (histories.isUpdateRequested() && ! traceRunner.isRenderingTrace())
        whileCallbackHeldOff (callbackGate, [this]
            { histories.updateIfRequested(); });

    // A setting of the target moved during a trace: the trace starts again at it. Read here, on
    // the message thread, as every name and value of the target is.
    traceRunner.restartIfSettingsMoved();

    // A running trace renders and publishes on its own (FullTraceRunner), window or not.
    if (traceRunner.isRunning())
        return;

    hostedTargets.noteControlValues();

    // The publish a host's call could not make: A has returned since.
    if (publishOwed.load() && ! traceRunner.isRendering())
    {
        whileCallbackHeldOff (callbackGate, [this]
            {
            publishOwed = false;
            refreshAndPublish (true); });

        return;
    }

    if (! audioRunning)
        whileCallbackHeldOff (callbackGate, [this]
            {
            const juce::ScopedLock sl (processingLock);
            linkedPair.heartbeatAndUpdate(); });

    // A publish on the audio thread may have left files or the report to this thread.
    auto reportDue = false;

    if (publisher.mayHaveReportToEvaluate()
        && ! whileCallbackHeldOff (callbackGate, [&]
            { reportDue = publisher.hasReportToEvaluate(); }))
        return;

    if (reportDue || publisher.hasFilesLeftPending())
    {
        // A report still to evaluate needs a build off the audio thread, under the lock; the
        // files the callback's builds left are written without it.
        if (audioRunning && ! reportDue)
            publisher.writeFilesLeftPending();
        else
            whileCallbackHeldOff (callbackGate, [this]
                { refreshAndPublish (true); });

        return;
    }

    // The probe cycle waits while the callback runs.
    if (! traceRunner.isComplete() && ! audioRunning)
        whileCallbackHeldOff (callbackGate, [this]
            { probeCycle.tick (false); });
}
