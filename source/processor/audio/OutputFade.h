#pragma once

#include "processor/audio/SignalRouting.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** What the host hears of a block's routing. */
enum HeardSignal : int
{
    heardSilence = 0,
    heardHostAudio = 1, // the host's input, through A or dry
    heardProbe = 2,
    heardBypassed = 3 // the host's input, as the host's own bypass passes it
};

/** What the host hears from a block routed so. */
HeardSignal heardSignalOf (const RoutingState& routing) noexcept;

/**
    The host's output never cuts from one signal to another: where it switches between the
    host's audio, silence and the probe (a trace starting and ending, the generator armed, a
    linked schedule starting and ending, the host starting or stopping its audio), the signal
    heard so far fades out over fadeMs and the host's audio fades in over fadeMs. The routing in
    force is kept until the output has faded out, so the fade-out is of what the host was
    hearing, not of the signal that replaces it; the switch then comes at the next block. Where
    the host heard silence all the last block there is nothing to fade out, and the switch comes
    at once. The probe starts as it is: its start is part of what a linked partner measures (a
    sweep starts from zero), so it waits, unplayed, while what the host heard before fades out
    (probeWaits); only its end fades, the probe playing on as it was meanwhile (fadesProbeOut).

    Through a latent A the host's audio comes back only once A's latency has passed: until then
    A still puts out what it was fed before (a trace's probe, its silence), so the fade-in
    starts that many samples after the switch.

    The host's own bypass is one more signal heard: its input, passed as the framework passes
    it. Set while the host heard its audio in full (no trace, no fade under way) through an A
    without latency, the bypass and its end switch at once, the bypassed output the framework's
    own; otherwise (a trace running or just ended, or a latent A, whose output the undelayed
    bypass would jump by its latency) they fade as any other switch.

    A measurement that takes the output over (a trace about to start) asks for silence with
    holdSilent(): the output fades out and stays silent until it lets go. isSilent() tells the
    asker once the host hears nothing.

    Threads: routingFor(), apply(), bypassWaitsForFadeOut(), applyBypass(), traceBlock() and isSettledSilent() on
    the audio thread only (the callback's block, under the processing lock or, for the bypass's
    and the trace's blocks, without it);
    holdSilent() and isSilent() on any thread (atomics). Nothing allocates.
*/
class OutputFade
{
public:
    static constexpr double fadeMs = 5.0;

    /**
        The routing to render this block with: `wanted`, unless the output must first fade out of
        the set-up in force (its trace mode, pause, Output Mode and whether a linked schedule plays; whether A runs is always
        `wanted`'s). `latencyOfA` delays the fade-in of the host's audio through A;
        `hostBypasses` says the host wants its bypass heard, once this output has faded out.
    */
    RoutingState routingFor (const RoutingState& wanted, int latencyOfA = 0, bool hostBypasses = false) noexcept;

    /** Whether the block routed last must render the host's input as its bypass passes it (the bypass fading out). */
    bool bypassedInForce() const noexcept { return heard == heardBypassed; }

    /** Applies this block's gain to the host's output (`out`, `numSamples` samples at `sampleRate`). */
    void apply (juce::AudioBuffer<float>& out, int numSamples, double sampleRate) noexcept;

    /** The host bypasses us: true while what it heard through the routing must first fade out (routed blocks, routingFor's `hostBypasses`). */
    bool bypassWaitsForFadeOut() const noexcept;

    /** A block of the host's bypass, `out` as the framework left it: it fades in unless the host heard its audio in full; `traceRuns` says a trace took A over. */
    void applyBypass (juce::AudioBuffer<float>& out, int numSamples, double sampleRate, bool traceRuns) noexcept;

    /** The callback gives the host silence without routing (a trace renders): a bypassed input still heard fades out of `out` (the host's buffer, `mainInputChannels` of input), otherwise `out` is cleared; the next signal fades in. */
    void traceBlock (juce::AudioBuffer<float>& out, int mainInputChannels, double sampleRate) noexcept;

    /** Nothing was routed or bypassed since the last traceBlock() or silentBlock(): the next trace block need only clear the output. */
    bool isSettledSilent() const noexcept { return settledSilent; }

    /** This block fades out what the host heard before the probe: the probe is not played yet. */
    bool probeWaits() const noexcept { return fadingOut && next == heardProbe; }

    /** This block fades the probe out: it plays on as the block before played it. */
    bool fadesProbeOut() const noexcept { return fadingOut && heard == heardProbe; }

    /** The callback gave the host silence without routing (a trace renders): the next signal fades in. */
    void silentBlock() noexcept;

    /** While held, the output fades out and stays silent. */
    void holdSilent (bool hold) noexcept { silenceHeld = hold; }
    bool isHoldingSilent() const noexcept { return silenceHeld.load(); }

    /** True once the host hears silence: faded out, or silent anyway. */
    bool isSilent() const noexcept { return silentNow.load(); }

    /** Whether a block has been routed or bypassed yet. The audio thread's. */
    bool hasStarted() const noexcept { return started; }

private:
    RoutingState inForce;
    bool started = false;
    int heard = heardSilence; // what inForce gives the host
    int next = heardSilence; // what the routing wanted this block gives the host
    bool fadingOut = false;
    bool lastBlockSilent = true;
    float gain = 0.0f;
    int waitSamples = 0; // of silence before the fade-in, while a latent A still puts out what it was fed before
    bool bypassAsIs = false; // the bypass came while idle: it ends at once, as it came
    int latencyHeard = 0; // of the A the host's audio last ran through
    bool settledSilent = false;

    bool isIdleOnHostAudio() const noexcept;
    void tellSilent (bool silent) noexcept;
    bool bypassSwitchesAtOnce() const noexcept;

    std::atomic<bool> silenceHeld { false };
    std::atomic<bool> silentNow { true };
};
