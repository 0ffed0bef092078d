#pragma once

#include "processor/audio/OutputFade.h"
#include "processor/audio/SignalRouting.h"
#include "processor/probe/ProbeGenerator.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class CallbackMeter;
class ComparePaths;
class FullTraceRunner;
class HostedTargets;
class LinkedPair;
class ParameterCache;
class ProbeSource;
class SnapshotPublisher;

/**
    The routing of one block: copies of the host's input and reference, the probe, plug-ins A
    and B with their costs, the host's output, and the signals the analysis and the compare
    paths take in. Owns the work buffers, which prepareToPlay and every change of A or B
    reserve so that the callback allocates nothing.

    Threads: everything but outputSafeBlock() runs under the processor's processing lock: on
    the audio thread (the callback's block: takeHostInput, inputLevelDb, routeThroughTargets,
    the analysis signals and feedComparePathsOfBlock; outputTraceBlock without the lock, while a
    trace renders, and outputBypassBlock without it, in the host's bypass); on the host's thread (reserve,
    resizeWorkBuffers and release, from prepareToPlay and releaseResources); on the message
    thread (reserve when A is loaded or B changes; renderProbe in the offline probe cycle;
    renderCompareOnProbe and feedComparePaths in the probe
    cycle); on the full trace's render thread (renderProbe). probe() is read by tests between the blocks they play. outputSafeBlock() runs on
    the audio thread when the lock is busy and touches only the host's buffer and an atomic.
*/
class SignalRouter
{
public:
    /** What the routing reads and times; bound once by the processor. */
    struct Engines
    {
        const ParameterCache& parameterCache;
        HostedTargets& hostedTargets;
        ProbeSource& probeSource;
        FullTraceRunner& traceRunner; // its program plays while it runs
        const LinkedPair& linkedPair; // the trace mode
        CallbackMeter& meter; // the costs of A and B
        ComparePaths& comparePaths;
        SnapshotPublisher& publisher; // a new B builds at once
        const double& sampleRate;
    };

    explicit SignalRouter (Engines enginesToUse)
        : engines (enginesToUse) {}

    /** Gives every work buffer storage for the channels A and B use and `samples` samples. */
    void reserve (int samples);
    /** Shapes the input, reference and probe buffers to max(1, channels) x max(1, samples), keeping allocations where possible. */
    void resizeWorkBuffers (int channels, int samples);
    void release();

    /**
        Shapes the work buffers to `channels` x `n`, renders the next `n` probe samples into
        each channel of the probe buffer and returns it: the full-trace program while it plays, otherwise the generator, with the
        settings in force at the block's start.
    */
    const juce::AudioBuffer<float>& renderProbe (int channels, int n);
    const juce::AudioBuffer<float>& probe() const noexcept { return generatorBuffer; }

    //==============================================================================
    // The audio callback's block, in this order

    /** Copies the host's main input and reference (the main input again when there is none) for a block of `outChannels` outputs. */
    void takeHostInput (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& reference, int outChannels);
    /** RMS level of the copied input in dB, at least -120. */
    float inputLevelDb() const noexcept;
    /** Renders the probe, runs A and B on what the routing feeds them and writes the host's output; `hostBypasses` when the host bypasses us and what it heard fades out first. */
    void routeThroughTargets (juce::AudioBuffer<float>& out, juce::MidiBuffer& midi, bool hostBypasses = false);
    /** The reference and measured signals of the block routed last, for the live analysis: with A running, what A was fed and its main output. */
    const juce::AudioBuffer<float>& analysisReference() const noexcept;
    const juce::AudioBuffer<float>& analysisMeasured() const noexcept;
    /** Whether that reference is the probe, rather than the host's input or reference bus. */
    bool analysisReferenceIsProbe() const noexcept;
    /** Whether the probe goes into the measured signal (through A, or as it): not in Pass Through with the internal reference. */
    bool analysisProbeReachesMeasured() const noexcept;
    /** Hands the block routed last to the compare paths (B against A on the analysis reference). */
    void feedComparePathsOfBlock();

    /** The host's block while the lock is busy: the dry input where the routing passes input through, else silence. */
    void outputSafeBlock (juce::AudioBuffer<float>& buffer, int mainInputChannels) const noexcept;

    /**
        The host's block while a trace renders: silence (a bypassed input still heard fading out
        into it), from which the next routed block fades in. `host` is asked for its main input
        channels only on a trace's first block: every later one is a clear and no more.
    */
    void outputTraceBlock (juce::AudioBuffer<float>& buffer, const juce::AudioProcessor& host) noexcept
    {
        if (fade.isSettledSilent())
            buffer.clear();
        else
            fade.traceBlock (buffer, host.getMainBusNumInputChannels(), engines.sampleRate);
    }

    /** The host's bypass block, `buffer` as the framework's bypass left it: faded in where the host did not hear its audio in full. */
    void outputBypassBlock (juce::AudioBuffer<float>& buffer, bool traceRuns) noexcept;

    /** The fade between what the host hears (holdSilent() and isSilent() on any thread). */
    OutputFade& outputFade() noexcept { return fade; }

    //==============================================================================
    // The offline probe cycle's block

    /** Renders B, when loaded, on `probe` and times it. */
    void renderCompareOnProbe (const juce::AudioBuffer<float>& probe, int channels, int n);
    /** Hands B's output and `outputA` against `reference` to the compare paths; clears them without B. */
    void feedComparePaths (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& outputA, int n);

private:
    /** What a block's probe plays: the settings in force, the last block's again (its end fading out), or nothing yet. */
    enum class ProbeBlock
    {
        inForce,
        asBefore,
        held
    };

    const juce::AudioBuffer<float>& renderProbeBlock (int channels, int n, ProbeBlock kind);
    RoutingState currentRoutingState() const noexcept;
    const juce::AudioBuffer<float>& bufferFor (RoutedSignal signal) const noexcept;
    bool fullTraceProgramPlays() const noexcept;

    Engines engines;

    juce::AudioBuffer<float> inputCopy, referenceCopy, generatorBuffer;
    juce::AudioBuffer<float> pluginABuffer, pluginBBuffer;
    juce::AudioBuffer<float> outputOfA; // A's main output: a view into pluginABuffer
    juce::AudioBuffer<float> referenceOfA; // what A's main input was fed: a view into the routed reference
    RoutingState routing;
    OutputFade fade;
    GeneratorInputs probeInputs; // what the generator played last
    int blockChannels = 1, blockSamples = 0;
    std::atomic<bool> passesInputWhenBusy { true };
};
