#pragma once

#include "analysis/CaptureHistories.h"
#include "analysis/LevelCurveAnalysis.h"
#include "analysis/LiveAnalysis.h"
#include "processor/AnalysisIntake.h"
#include "processor/CaptureHistoryKeeper.h"
#include "processor/ComparePaths.h"
#include "processor/CurveStage.h"
#include "processor/FullTraceRunner.h"
#include "processor/HostedTargets.h"
#include "processor/LinkedPair.h"
#include "processor/ParameterMapping.h"
#include "processor/ParameterProbeEngine.h"
#include "processor/PluginParameters.h"
#include "processor/ProbeSource.h"
#include "processor/SignalRouting.h"
#include "processor/SnapshotPublisher.h"
#include "processor/TargetClassifier.h"
#include "processor/TraceReportSnapshot.h"
#include "report/TraceCatalogue.h"
#include "report/TraceFolderWriter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>
#include <vector>

struct MeasuredComparisonInputs;

/**
    The plug-in: runs the audio callback and the routing, keeps the parameters and the saved
    state, and owns the engines that do the work: the hosted targets, the probe source, the
    classifier, the live analysis and its curve stage, the compare paths, the linked pair, the
    parameter probe engine, the full-trace runner, the capture histories and the publisher.
    It hands the engines themselves to the editor, the tools and the tests (targets(),
    probeSource(), fullTrace(), publishing(), ...); each engine's header states which threads
    call it and under which lock. The processing lock guards everything the audio thread
    shares with the message and host threads; the audio thread only ever tries it.
*/
class BrivolanAudioProcessor : public juce::AudioProcessor
{
public:
    BrivolanAudioProcessor();
    ~BrivolanAudioProcessor() override;

    /**
        Moves the heavy part of the display-rate builds off the audio thread onto a worker of
        this instance's own (the plug-in does this; a processor made without it computes that
        part inside its callback, one build at a time, as tests rely on).
    */
    void startCurveStageWorker() { curveStage.startWorker(); }

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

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

    //==============================================================================
    juce::int64 getInstanceId() const noexcept { return instanceId; }
    double getPreparedSampleRate() const noexcept { return sampleRate; }
    int getPreparedBlockSize() const noexcept { return blockSize; }

    /** Shapes each work buffer to max(1, channels) x max(1, samples), keeping allocations where possible. */
    void resizeInternalBuffers (int channels, int samples);

    //==============================================================================
    // Probe generator and automatic sequence

    /**
        Fills channels 0..channels-1 of the generator buffer with the next n probe samples: the
        full-trace program while it plays, otherwise the generator, with the settings in force
        at the block's start.
    */
    void renderGeneratorBlock (int channels, int n) noexcept;

    /** Generator, sequence, pause state and the settings in force (ProbeSource.h states its threads). */
    ProbeSource& probeSource() noexcept { return source; }
    const ProbeSource& probeSource() const noexcept { return source; }

    const juce::AudioBuffer<float>& getGeneratorBuffer() const noexcept { return generatorBuffer; }

    int getTraceMode() const noexcept { return linkedPair.getMode(); }

    /** The linked pair: TraceMode, heartbeat and the partner's window (LinkedPair.h states its threads). */
    LinkedPair& link() noexcept { return linkedPair; }
    const LinkedPair& link() const noexcept { return linkedPair; }

    /** The time every sequence and cost reading uses, in milliseconds. */
    double nowMs() const { return clock(); }

    // Seam for tests: the clock every engine reads.
    void setClockForTesting (std::function<double()> newClock) { clock = std::move (newClock); }

    //==============================================================================
    // Audio callback

    const CostMeter& getPluginACost() const noexcept { return costA; }
    const CostMeter& getPluginBCost() const noexcept { return costB; }
    int getLastBlockSamples() const noexcept { return lastBlockSamples; }
    double getLastAudioCallbackMs() const noexcept { return lastAudioCallbackMs.load(); }

    /** True while the host's audio callback runs: it ran within the last 180 ms. */
    bool isAudioCallbackRunning() const noexcept;

    /** Blocks that found the processing lock busy and so gave the host the safe block. */
    juce::int64 getSafeBlockCount() const noexcept { return safeBlocks.load(); }
    /** B's path and the A/B difference as the last snapshot build measured them (ComparePaths.h states its threads). */
    const ComparePaths& comparison() const noexcept { return comparePaths; }

    //==============================================================================
    // Live analysis

    /** Takes blocks into the live analysis and the link exchange (AnalysisIntake.h states its threads). */
    AnalysisIntake& intake() noexcept { return analysisIntake; }

    /** Readings, spectra, rings and histories of the live analysis. */
    const LiveAnalysis& getLiveAnalysis() const noexcept { return liveAnalysis; }
    const CurveStage& getCurveStage() const noexcept { return curveStage; }
    CurveStage& getCurveStage() noexcept { return curveStage; }

    /** The capture histories, kept only while a capture needs them (CaptureHistoryKeeper.h states its threads). */
    CaptureHistoryKeeper& captureHistories() noexcept { return histories; }

    //==============================================================================
    /** Plug-ins A and B and the mirrored probe instance (HostedTargets.h states its threads). */
    HostedTargets& targets() noexcept { return hostedTargets; }
    const HostedTargets& targets() const noexcept { return hostedTargets; }

    //==============================================================================
    // Classification of plug-in A and the parameter probe mapping

    /** Scores, classification and reality check (TargetClassifier.h states its threads). */
    TargetClassifier& classifier() noexcept { return targetClassifier; }
    const TargetClassifier& classifier() const noexcept { return targetClassifier; }

    /** Empties the parameter probe mapping's state. */
    void clearParameterMapping();

    /** The parameter probe mapping, measuring through the mirrored probe instance (message thread). */
    ParameterProbeEngine& getParameterProbeEngine() noexcept { return probeEngine; }
    const ParameterProbeEngine& getParameterProbeEngine() const noexcept { return probeEngine; }

    //==============================================================================
    // Full trace

    /** Starting, clearing and rendering the full trace (FullTraceRunner.h states its threads). */
    FullTraceRunner& fullTrace() noexcept { return traceRunner; }
    const FullTraceRunner& fullTrace() const noexcept { return traceRunner; }

    /** Returns every live measurement to its initial state; parameters, plug-ins and the trace stay. */
    void resetCaptureState();

    /**
        Builds and hands over a snapshot now. Forced: waits for the snapshot lock and writes the
        trace-folder files; otherwise tries the lock once. Blocks taken in publish at display rate
        on their own (SnapshotPublisher).
    */
    void refreshAndPublish (bool force);

    /** The editor's tick (message thread, 12 Hz): renders a running trace offline and publishes. */
    void runOfflineTick();

    /** Publishing: the shared snapshot, its counts and the trace folder's files (SnapshotPublisher.h states its threads). */
    SnapshotPublisher& publishing() noexcept { return publisher; }
    const SnapshotPublisher& publishing() const noexcept { return publisher; }

private:
    static juce::int64 takeNextInstanceId() noexcept;

    // Work of other stages that loading and unloading set off; empty until those stages exist.
    void resetOfflineProbeCycle();
    /** After A changed: the probe cycle, the capture state and the TraceMode start again. Caller holds processingLock. */
    void resetAfterTargetChange();
    /** B's path labels for its name, and both paths back to no result and no sweep. Caller holds processingLock. */
    void resetComparePaths();

    juce::AudioProcessorValueTreeState parameters;
    ParameterCache parameterCache;

    double sampleRate = 44100.0;
    int blockSize = 0;

    juce::AudioBuffer<float> inputCopy, referenceCopy, generatorBuffer;
    // Per-block routing buffers, reserved in prepareToPlay so the callback does not allocate.
    juce::AudioBuffer<float> pluginABuffer, pluginBBuffer;
    std::atomic<bool> passesInputWhenBusy { true };

    CostMeter costA, costB;
    int lastBlockSamples = 0;
    std::atomic<double> lastAudioCallbackMs { 0.0 };
    std::atomic<juce::int64> safeBlocks { 0 };

    ComparePaths comparePaths; // B's path and the A/B difference: taken in per block, measured per build

    LiveAnalysis liveAnalysis;
    CurveStage curveStage; // transfer, delay and reverb figures and stereo curves of each build

    // Guards everything the audio thread shares with the message and host threads;
    // the audio thread only ever tries it.
    juce::CriticalSection processingLock;

    HostedTargets::Hooks hostedTargetsHooks();
    HostedTargets hostedTargets { processingLock, hostedTargetsHooks() };

    const juce::int64 instanceId = takeNextInstanceId();

    OfflineProbeCycleState probeCycle;

    std::function<double()> clock { []
        { return juce::Time::getMillisecondCounterHiRes(); } };
    LinkedPair::Owner linkOwner();
    LinkedPair linkedPair { instanceId, [this]
        { return nowMs(); },
        LinkRegistry::shared(),
        LinkExchange::shared(),
        linkOwner() };

    ParameterProbeEngine probeEngine { processingLock, [this]
        { return probeTarget(); } };
    ParameterMappingState& mapping = probeEngine.getState(); // the engine's, where the snapshot builder reads it

    TargetClassifier::Hooks classifierHooks();
    TargetClassifier targetClassifier { processingLock, classifierHooks() };
    ProbeSource::Hooks probeSourceHooks();
    ProbeSource source { parameters, parameterCache, targetClassifier, probeSourceHooks() };
    SnapshotPublisher::Sources publisherSources();
    SnapshotPublisher publisher { publisherSources() };
    FullTraceRunner::Hooks fullTraceHooks();
    FullTraceRunner traceRunner { processingLock, parameterCache, hostedTargets, source, publisher, costA, fullTraceHooks() };
    CaptureHistoryKeeper histories { processingLock, liveAnalysis, [this]
        { return captureNeedsHistories(); },
        [this]
        { resetCaptureState(); } };
    AnalysisIntake::Hooks intakeHooks();
    AnalysisIntake analysisIntake { liveAnalysis, curveStage, linkedPair, publisher, intakeHooks() };

    int detectedLatencySamples() const noexcept { return curveStage.detectedLatencySamples(); }

    /** Makes the capture histories when a change of the trace controls off the audio thread turns live capture on. */
    struct TraceControlListener : juce::AudioProcessorValueTreeState::Listener
    {
        explicit TraceControlListener (BrivolanAudioProcessor& p)
            : processor (p) {}
        void parameterChanged (const juce::String&, float) override;
        BrivolanAudioProcessor& processor;
    };

    TraceControlListener traceControlListener { *this };

    /** The tick's publish: while the audio callback builds, only the files it left pending. */
    void publishOrWriteLeftFiles (bool audioRunning);

    /** What the curve stage of the build under way reads besides the spectra. */
    CurveStage::Settings curveStageSettings() const noexcept;

    void reserveRoutingBuffers (int samples);
    const juce::AudioBuffer<float>& bufferFor (RoutedSignal signal) const noexcept;
    RoutingState currentRoutingState() const noexcept;
    void outputSafeBlock (juce::AudioBuffer<float>& buffer) noexcept;
    void updateComparePaths (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& outputA, int n);
    bool fullTraceProgramPlays() const noexcept;
    void runOfflineProbeCycle();
    void settleHostedControls (juce::uint64 fingerprint, double now);
    void renderMirroredProbeBlock();
    ProbeTarget probeTarget() const;
    MeasuredComparisonInputs gatherMeasuredComparisonInputs (const TraceReportSnapshot& snapshot) const;

    /** True while a capture needs the histories: a trace starts, runs or is complete, or the profile (or the trace controls with A loaded) is Time-Based. */
    bool captureNeedsHistories() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrivolanAudioProcessor)
};
