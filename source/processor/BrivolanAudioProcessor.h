#pragma once

#include "analysis/CaptureHistories.h"
#include "analysis/LiveAnalysis.h"
#include "classification/MeasurementClassification.h"
#include "processor/MeasurementPresets.h"
#include "processor/PluginParameters.h"
#include "processor/ProbeGenerator.h"
#include "processor/ProbeSequence.h"
#include "processor/TraceReportSnapshot.h"
#include "report/TraceCatalogue.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The plug-in: owns every piece of measurement state and the hosted plug-ins,
    and publishes a TraceReportSnapshot for the editor.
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

    static juce::StringArray getGeneratorTypeNames() { return generatorTypeNames(); }
    static juce::StringArray getLinkRoleNames() { return linkRoleNames(); }
    static juce::StringArray getOutputModeNames() { return outputModeNames(); }
    static juce::StringArray getLinkPairSlotNames() { return linkPairSlotNames(); }
    static juce::StringArray getRealityCheckModeNames() { return realityCheckModeNames(); }
    static juce::StringArray getSourceNames() { return sourceNames(); }
    static juce::StringArray getTraceFocusNames() { return traceDisplayNames(); }
    static juce::StringArray getTracePathNames() { return tracePathDisplayNames(); }

    /** Raw value above 0.5; false for an unknown identifier. */
    bool getBoolParameter (const juce::String& identifier) const;

    /** Raw value rounded to the nearest integer, not limited to the choices; 0 for an unknown identifier. */
    int getChoiceIndex (const juce::String& identifier) const;

    /** Sets a choice by index (clamped to its choices), notifying the host and attachments. */
    void setChoiceParameterIndex (const juce::String& identifier, int index);

    /** reality_check_mode rounded and limited to 0..3. */
    int getRealityCheckMode() const;

    /** 1..6 map to themselves; every other value reads as Comp. */
    static TraceFocus toTraceFocus (int value) noexcept;

    //==============================================================================
    juce::int64 getInstanceId() const noexcept { return instanceId; }
    double getPreparedSampleRate() const noexcept { return sampleRate; }
    int getPreparedBlockSize() const noexcept { return blockSize; }
    const CaptureHistories& getCaptureHistories() const noexcept { return liveAnalysis.getHistories(); }

    /** Shapes each work buffer to max(1, channels) x max(1, samples), keeping allocations where possible. */
    void resizeInternalBuffers (int channels, int samples);

    /** Readies a hosted instance at the given rate and block size with stereo main buses where it accepts them. */
    static void prepareHostedInstance (juce::AudioProcessor& instance, double rate, int samplesPerBlock);

    //==============================================================================
    // Probe generator and automatic sequence

    /** The next probe sample: the full-trace program while it plays, otherwise the generator. */
    float nextGeneratorSample() noexcept;

    /** Fills channels 0..channels-1 of the generator buffer with the next n probe samples. */
    void renderGeneratorBlock (int channels, int n) noexcept;

    GeneratorSettings getEffectiveGeneratorSettings() const noexcept;
    int getEffectiveGeneratorType() const noexcept;
    float getEffectiveGeneratorFrequency() const noexcept;

    /** The profile that picks the linked schedule and the pass length. */
    int getEffectiveMeasurementProfile() const noexcept;

    static const std::array<MeasurementPreset, measurementPresetCount>& getMeasurementPresets() { return ::getMeasurementPresets(); }

    /** Sets the thirteen parameters of preset `index` (0..5) and publishes; other indices do nothing. */
    void applyMeasurementPreset (int index);

    double getSequenceDuration() const noexcept;
    int getSequenceStep() const noexcept;
    void updateSequenceCompletion() noexcept;

    /** Once per block with the block's input level; returns output_mode limited to 0..1. */
    int updatePauseState (float inputLevelDb) noexcept;

    const ProbeSequence& getSequence() const noexcept { return sequence; }
    const juce::AudioBuffer<float>& getGeneratorBuffer() const noexcept { return generatorBuffer; }

    int getTraceMode() const noexcept { return traceMode; }
    const MeasurementClassification& getMeasurementClassification() const noexcept { return classification; }

    /** Recomputes the TraceMode; a change restarts the sequence and clears the capture state. */
    void updateTraceMode();

    /** The time every sequence and cost reading uses, in milliseconds. */
    double nowMs() const { return clock(); }

    // Seams for tests: a clock, the noise seed, and a TraceMode that overrides the computed one.
    void setClockForTesting (std::function<double()> newClock) { clock = std::move (newClock); }
    void setNoiseSeedForTesting (juce::int64 seed) noexcept { generator.setNoiseSeed (seed); }
    void forceTraceModeForTesting (int mode);

    //==============================================================================
    // Live analysis

    /** Takes one block of reference and measured signal into the live analysis and asks for an unforced publish. */
    void ingestAnalysisBlock (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured);

    /** Readings, spectra, rings and histories of the live analysis. */
    const LiveAnalysis& getLiveAnalysis() const noexcept { return liveAnalysis; }

    //==============================================================================
    void resetCaptureState();
    void refreshAndPublish (bool force);
    void runOfflineTick();

    /** Copies the last published snapshot into `destination` under the snapshot lock. */
    TraceReportSnapshot& getTraceReportSnapshot (TraceReportSnapshot& destination) const;

private:
    static juce::int64 takeNextInstanceId() noexcept;

    juce::AudioProcessorValueTreeState parameters;
    ParameterCache parameterCache;

    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownPlugins;

    double sampleRate = 44100.0;
    int blockSize = 0;

    juce::AudioBuffer<float> inputCopy, referenceCopy, generatorBuffer;
    LiveAnalysis liveAnalysis;

    // Guards everything the audio thread shares with the message and host threads;
    // the audio thread only ever tries it.
    juce::CriticalSection processingLock;

    TraceReportSnapshot sharedSnapshot;
    mutable juce::SpinLock snapshotLock;
    int publishRequestCount = 100; // blocks taken in since the last publish attempt

    juce::int64 instanceId = 0;

    std::function<double()> clock { []
        { return juce::Time::getMillisecondCounterHiRes(); } };
    MeasurementClassification classification;
    ProbeGenerator generator;
    ProbeSequence sequence;
    int traceMode = traceModeNone;
    int forcedTraceMode = -1;

    // Filled in by hosting, classification, the transfer analysis and the full trace.
    bool hasHostedPluginA() const noexcept { return false; }
    bool isHostedPluginABypassed() const noexcept { return false; }
    float delaySubtypeScore() const noexcept { return 0.0f; }
    float reverbSubtypeScore() const noexcept { return 0.0f; }
    bool isFullTraceRunning() const noexcept { return false; }
    float pitchProfileScore() const noexcept { return 0.0f; }
    float modulationProfileScore() const noexcept { return 0.0f; }
    int detectedLatencySamples() const noexcept { return 0; }

    // The linked pair's exchange around each analysed block; the partner window it fills.
    void writeLinkExchange (const juce::AudioBuffer<float>& /*reference*/) noexcept {}
    void readLinkExchange() noexcept {}
    float partnerBlockRmsDb() const noexcept { return -120.0f; }

    LiveAnalysisContext makeLiveAnalysisContext() const noexcept;
    GeneratorInputs generatorInputsForSample() const noexcept;
    int computeTraceMode() const noexcept;
    bool fullTraceProgramPlays() const noexcept;
    float nextFullTraceSample() noexcept;
    int timeBasedSubtypeInForce() const noexcept;
    void setFloatParameter (ParameterIndex index, float value);
    void setBoolParameter (ParameterIndex index, bool value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrivolanAudioProcessor)
};
