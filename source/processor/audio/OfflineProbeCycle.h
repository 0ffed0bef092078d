#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class AnalysisIntake;
class CallbackMeter;
class HostedTargets;
class LinkedPair;
class ParameterCache;
class ParameterProbeEngine;
class ProbeSource;
class SignalRouter;

/** The offline probe cycle's settling of plug-in A's controls, on the mirrored probe instance. */
struct OfflineProbeCycleState
{
    juce::uint64 stableFingerprint = 0;
    juce::uint64 pendingFingerprint = 0;
    juce::uint64 mirroredStateFingerprint = 0;
    bool controlsSettling = false;
    double settlingStartMs = 0.0;
};

/**
    The offline probe cycle of the editor's tick: while no trace runs and the host plays no
    audio, it waits for plug-in A's controls to settle, mirrors A's state onto the mirrored
    probe instance, plays the probe sequence through that instance (and B) into the live
    analysis and, once the sequence completes, runs the parameter probe mapping.

    Threads: tick() runs on the message thread with the processing lock not held; it takes the
    lock for each step, so audio is never held off for a whole probe, and makes no step while
    the audio callback runs. The others are called with the processing lock held: reset() when
    A is loaded or unloaded and stop() by the trace runner's render thread,
    controlsSettling() by the snapshot build on whichever thread publishes. The `publish`
    binding takes the lock itself; `resetCapture` is called under it.
*/
class OfflineProbeCycle
{
public:
    /** What the cycle reads of the processor and what it sets off there. */
    struct Engines
    {
        juce::CriticalSection& processingLock;
        const ParameterCache& parameterCache;
        HostedTargets& hostedTargets;
        ProbeSource& probeSource;
        ParameterProbeEngine& probeEngine;
        SignalRouter& router; // renders the probe, and B on it
        AnalysisIntake& intake;
        CallbackMeter& meter; // the clock, the callback's last run and A's cost
        const LinkedPair& linkedPair; // the trace mode
        const double& sampleRate;
        const int& blockSize;
        std::function<void()> publish; // a forced publish; takes the lock itself
        std::function<void()> resetCapture; // every live measurement back to its start; under the lock
    };

    explicit OfflineProbeCycle (Engines enginesToUse)
        : engines (std::move (enginesToUse)) {}

    /** The tick's step when no trace runs and nothing is left to publish. */
    void tick (bool audioRunning);

    /** Forgets A's settled controls and the mirrored state, as after A changed. */
    void reset() noexcept { state = {}; }
    /** A trace starts: the controls no longer count as settling. */
    void stop() noexcept { state.controlsSettling = false; }

    bool controlsSettling() const noexcept { return state.controlsSettling; }

private:
    void run();
    void settleHostedControls (juce::uint64 fingerprint, double now);
    void mirrorSettledState (juce::AudioPluginInstance& pluginA, juce::AudioPluginInstance& mirror);
    void renderMirroredProbeBlock();
    bool sequenceCompleteUnderLock();

    Engines engines;
    OfflineProbeCycleState state;
};
