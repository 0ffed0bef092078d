#pragma once

#include "processor/PluginParameters.h"
#include "processor/hosting/TargetClassifier.h"
#include "processor/probe/MeasurementPresets.h"
#include "processor/probe/ProbeGenerator.h"
#include "processor/probe/ProbeSequence.h"

#include <functional>

/**
    The probe signal's source: the generator, the automatic sequence and its pause state, and
    the generator settings in force, which follow the parameters in hosted mode and the linked
    schedule of the effective profile otherwise.

    Threads and lock: the audio thread calls updatePauseState, updateSequenceCompletion and
    getEffectiveGeneratorInputs and draws samples from the generator while it holds the
    processor's processing lock (it only tries it). updatePauseState runs there only: its
    `hostPlaying` hook reads the host's play head, which is valid only inside the callback. The
    offline renders (the probe cycle on the message thread, the full trace on its render thread) call the other two and
    draw from the generator under the lock too. Every other thread reads or restarts the
    sequence and the generator only under that lock (a publish, which also reads the
    sequence's step and duration, a trace start or clear, a reset of the capture state). The
    effective settings read the parameter atomics, the sequence and the classification, so
    they are read under the lock or on the audio thread. Nothing here allocates or waits,
    except applyMeasurementPreset: the message thread sets the preset's parameters through the
    host and publishes, which waits for the lock. getMeasurementPresets is a constant table,
    read anywhere; setNoiseSeedForTesting runs with no audio running.
*/
class ProbeSource
{
public:
    /** What the source reads of its surroundings. */
    struct Hooks
    {
        std::function<int()> traceMode;
        std::function<double()> now; // milliseconds on the processor's clock
        std::function<bool()> targetActive; // plug-in A loaded and not bypassed
        std::function<bool()> hostPlaying; // the host's transport, where the host tells it
        std::function<bool()> traceComplete; // a full trace has completed and its report stands
        std::function<void()> publish; // a forced publish, after a preset
    };

    ProbeSource (juce::AudioProcessorValueTreeState& parameters, const ParameterCache& parameterCache, const TargetClassifier& classifier, Hooks hooks);

    static const std::array<MeasurementPreset, measurementPresetCount>& getMeasurementPresets() { return ::getMeasurementPresets(); }

    /** Sets the thirteen parameters of preset `index` (0..5) and publishes; other indices do nothing. Message thread. */
    void applyMeasurementPreset (int index);

    GeneratorSettings getEffectiveGeneratorSettings() const noexcept;
    int getEffectiveGeneratorType() const noexcept;
    float getEffectiveGeneratorFrequency() const noexcept;

    /** A linked role's schedule plays: the user started it and it is not over. The host hears the pair's roles only then. */
    bool linkedSchedulePlays() const noexcept;

    /** The profile that picks the linked schedule and the pass length. */
    int getEffectiveMeasurementProfile() const noexcept;

    /** What the generator plays each sample of a block with, at `sampleRate`. */
    GeneratorInputs getEffectiveGeneratorInputs (double sampleRate) const noexcept;

    double getSequenceDuration() const noexcept;
    int getSequenceStep() const noexcept;
    void updateSequenceCompletion() noexcept;

    /** Once per block with the block's input level; returns output_mode limited to 0..1. */
    int updatePauseState (float inputLevelDb) noexcept;

    ProbeGenerator& getGenerator() noexcept { return generator; }
    ProbeSequence& getSequence() noexcept { return sequence; }
    const ProbeSequence& getSequence() const noexcept { return sequence; }

    /** Seam for tests: the noise seed, of the live generator and of the trace programs. */
    void setNoiseSeedForTesting (juce::int64 seed) noexcept
    {
        generator.setNoiseSeed (seed);
        generator.setProgramNoiseSeed (seed);
    }

private:
    int timeBasedSubtypeInForce() const noexcept;

    juce::AudioProcessorValueTreeState& parameters;
    const ParameterCache& parameterCache;
    const TargetClassifier& classifier;
    Hooks hooks;
    ProbeGenerator generator;
    ProbeSequence sequence;

    JUCE_DECLARE_NON_COPYABLE (ProbeSource)
};
