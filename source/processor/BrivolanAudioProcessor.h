#pragma once

#include "analysis/LiveAnalysis.h"
#include "processor/PluginParameters.h"
#include "processor/WorkflowProgress.h"
#include "processor/audio/AnalysisIntake.h"
#include "processor/audio/CallbackGate.h"
#include "processor/audio/CallbackMeter.h"
#include "processor/audio/ComparePaths.h"
#include "processor/audio/HeardOutput.h"
#include "processor/audio/OfflineProbeCycle.h"
#include "processor/audio/SignalRouter.h"
#include "processor/hosting/HostedTargets.h"
#include "processor/hosting/TargetClassifier.h"
#include "processor/link/LinkedPair.h"
#include "processor/mapping/ParameterProbeEngine.h"
#include "processor/probe/ProbeSource.h"
#include "processor/snapshot/CurveStage.h"
#include "processor/snapshot/SnapshotPublisher.h"
#include "processor/trace/CaptureHistoryKeeper.h"
#include "processor/trace/FullTraceRunner.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The plug-in: runs the audio callback and the editor's tick, keeps the parameters and the
    saved state, and owns the engines that do the work. It hands the engines themselves to the
    editor, the tools and the tests (targets(), probeSource(), fullTrace(), publishing(), ...);
    each engine's header states which threads call it and under which lock. The processing
    lock guards everything the audio thread shares with the message and host threads; the
    audio thread only ever tries it.

    Threads: the AudioProcessor overrides run where the host calls them (processBlock on the
    audio thread); a running full trace renders on its own thread (FullTraceRunner);
    runOfflineTick on the message thread; refreshAndPublish and
    resetCaptureState on the message and host threads (resetCaptureState with the lock held).
    The parameter helpers run on any thread.
*/
class BrivolanAudioProcessor : public juce::AudioProcessor
{
public:
    BrivolanAudioProcessor();
    ~BrivolanAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;
    /** The host's own bypass (there is no bypass parameter of ours): the framework's, faded during and after a trace. */
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    const ParameterCache& getParameterCache() const noexcept { return parameterCache; }

    /** Raw value above 0.5; false for an unknown identifier. */
    bool getBoolParameter (const juce::String& identifier) const;
    /** Raw value rounded to the nearest integer, not limited to the choices; 0 for an unknown identifier. */
    int getChoiceIndex (const juce::String& identifier) const;
    /** Sets a choice by index (clamped to its choices), notifying the host and attachments. */
    void setChoiceParameterIndex (const juce::String& identifier, int index);
    /** reality_check_mode rounded and limited to 0..3. */
    int getRealityCheckMode() const;

    juce::int64 getInstanceId() const noexcept { return instanceId; }
    double getPreparedSampleRate() const noexcept { return sampleRate; }
    int getPreparedBlockSize() const noexcept { return blockSize; }

    //==============================================================================
    // The engines

    CallbackMeter& meter() noexcept { return callbackMeter; }
    const CallbackMeter& meter() const noexcept { return callbackMeter; }
    CallbackGate& gate() noexcept { return callbackGate; }
    SignalRouter& router() noexcept { return signalRouter; }
    const SignalRouter& router() const noexcept { return signalRouter; }
    HostedTargets& targets() noexcept { return hostedTargets; }
    const HostedTargets& targets() const noexcept { return hostedTargets; }
    ProbeSource& probeSource() noexcept { return source; }
    const ProbeSource& probeSource() const noexcept { return source; }
    TargetClassifier& classifier() noexcept { return targetClassifier; }
    const TargetClassifier& classifier() const noexcept { return targetClassifier; }
    LinkedPair& link() noexcept { return linkedPair; }
    const LinkedPair& link() const noexcept { return linkedPair; }
    const ComparePaths& comparison() const noexcept { return comparePaths; }
    AnalysisIntake& intake() noexcept { return analysisIntake; }
    const LiveAnalysis& getLiveAnalysis() const noexcept { return liveAnalysis; }
    CurveStage& getCurveStage() noexcept { return curveStage; }
    const CurveStage& getCurveStage() const noexcept { return curveStage; }
    CaptureHistoryKeeper& captureHistories() noexcept { return histories; }
    ParameterProbeEngine& getParameterProbeEngine() noexcept { return probeEngine; }
    const ParameterProbeEngine& getParameterProbeEngine() const noexcept { return probeEngine; }
    FullTraceRunner& fullTrace() noexcept { return traceRunner; }
    const FullTraceRunner& fullTrace() const noexcept { return traceRunner; }
    SnapshotPublisher& publishing() noexcept { return publisher; }
    const SnapshotPublisher& publishing() const noexcept { return publisher; }
    WorkflowProgress& workflow() noexcept { return workflowProgress; }
    HeardOutput& heardOutput() noexcept { return heardOutputEngine; }
    const HeardOutput& heardOutput() const noexcept { return heardOutputEngine; }

    /**
        A trace is about to take the host's output over: the output fades out and stays silent
        until `hold` is false again. With `hold`, waits until the host hears silence, at most a
        few of its blocks (not at all while its audio does not run). Message thread, before the
        callback is held off: the fade-out is made by the callback's own blocks.
    */
    void holdOutputSilentForTrace (bool hold);

    //==============================================================================
    /** Returns every live measurement to its initial state; parameters, plug-ins and the trace stay. */
    void resetCaptureState();

    /**
        Builds and hands over a snapshot now. Forced: waits for the snapshot lock and writes the
        trace-folder files; otherwise tries the lock once. Blocks taken in publish at display rate
        on their own (SnapshotPublisher).
    */
    void refreshAndPublish (bool force);

    /** The editor's tick (message thread, 12 Hz): the probe cycle and the publishes while no trace runs (a running one publishes itself). */
    void runOfflineTick();

private:
    static juce::int64 takeNextInstanceId() noexcept;

    /** The audio callback's block; `hostBypasses` when the host bypasses us and what it heard through the routing fades out first. */
    void renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool hostBypasses);

    /** The forced publish after a host's call, unless a block inside A may hold the processing lock: then it is owed to the tick. */
    void publishForHostCall();
    /** After A changed: the workflow, the probe cycle, the capture state and the TraceMode start again. Caller holds processingLock. */
    void resetAfterTargetChange();
    /** What the curve stage of the build under way reads besides the spectra. */
    CurveStage::Settings curveStageSettings() const noexcept;
    /** True while the live view captures: the profile (or the trace controls with A loaded) is Time-Based and no trace starts or runs. */
    bool liveViewNeedsHistories() const noexcept;

    // How each engine is bound to the others and to the processor (ProcessorEngines.cpp).
    HostedTargets::Hooks hostedTargetsHooks();
    LinkedPair::Owner linkOwner();
    ParameterProbeEngine::TargetSource probeTarget();
    TargetClassifier::Hooks classifierHooks();
    ProbeSource::Hooks probeSourceHooks();
    SnapshotPublisher::Sources publisherSources();
    FullTraceRunner::Hooks fullTraceHooks();
    AnalysisIntake::Hooks intakeHooks();
    SignalRouter::Engines routerEngines();
    OfflineProbeCycle::Engines probeCycleEngines();
    HeardOutput::Hooks heardOutputHooks();

    juce::AudioProcessorValueTreeState parameters;
    ParameterCache parameterCache;
    const juce::int64 instanceId = takeNextInstanceId();
    double sampleRate = 44100.0;
    int blockSize = 0;

    // Guards everything the audio thread shares with the message and host threads; the audio thread
    // only ever tries it, and the window holds the callback off before it waits for it (CallbackGate).
    juce::CriticalSection processingLock;

    CallbackMeter callbackMeter;
    CallbackGate callbackGate { callbackMeter };
    WorkflowProgress workflowProgress;
    ComparePaths comparePaths;
    LiveAnalysis liveAnalysis;
    CurveStage curveStage;
    HostedTargets hostedTargets { processingLock, hostedTargetsHooks() };
    LinkedPair linkedPair { instanceId, [this]
        { return callbackMeter.now(); },
        LinkRegistry::shared(),
        LinkExchange::shared(),
        linkOwner() };
    ParameterProbeEngine probeEngine { processingLock, probeTarget() };
    TargetClassifier targetClassifier { processingLock, classifierHooks() };
    ProbeSource source { parameters, parameterCache, targetClassifier, probeSourceHooks() };
    SnapshotPublisher publisher { publisherSources() };
    FullTraceRunner traceRunner { processingLock, parameterCache, hostedTargets, source, publisher, callbackMeter.costOfA(), fullTraceHooks() };
    CaptureHistoryKeeper histories { processingLock, liveAnalysis, [this]
        { return liveViewNeedsHistories(); },
        [this]
        { return traceRunner.isStarting() || traceRunner.isRunning(); } };
    AnalysisIntake analysisIntake { liveAnalysis, curveStage, linkedPair, publisher, intakeHooks() };
    SignalRouter signalRouter { routerEngines() };
    OfflineProbeCycle probeCycle { probeCycleEngines() };
    // After the hosted targets: it stops listening to A before A goes.
    HeardOutput heardOutputEngine { heardOutputHooks() };

    // A forced publish a host's call left to the editor's tick: a block inside A held the lock.
    std::atomic<bool> publishOwed { false };

    // Makes the capture histories when a change of the trace controls turns live capture on: at
    // once unless a block that holds the lock may be stuck in A (a callback's block under way, or
    // a trace's render, whose block may stick before it shows as stalled), then at the next tick.
    ParameterChangeCallback traceControlListener { [this]
        {
            const CallbackGate::HoldOff holdOff (callbackGate, false);
            histories.requestUpdate (holdOff.isClear() && ! traceRunner.isRenderingTrace());
        } };

    ParameterChangeCallback outputModeListener { [this]
        { heardOutputEngine.outputModeChanged(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrivolanAudioProcessor)
};
