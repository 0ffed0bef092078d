/*
 * Drives the offline probe cycle from the message thread. tick() works out from the cached
 * parameters and hosted targets whether probing applies, and does nothing while the audio callback
 * runs; otherwise it runs a probe step or drops the settling state and the mapping. run() holds
 * the processing lock only in short spans: it settles A's controls by fingerprint, copies A's
 * state onto the mirrored instance once they are stable, then starts the parameter mapping if the
 * probe sequence is complete, or else renders one probe block through the mirror. run() publishes
 * only after letting go of the lock. The settling state is shared with reset(), stop() and
 * controlsSettling(), which run under that lock.
 */
#include "processor/audio/OfflineProbeCycle.h"

#include "processor/PluginParameters.h"
#include "processor/audio/AnalysisIntake.h"
#include "processor/audio/CallbackMeter.h"
#include "processor/audio/SignalRouter.h"
#include "processor/hosting/HostedBuses.h"
#include "processor/hosting/HostedParameterText.h"
#include "processor/hosting/HostedTargets.h"
#include "processor/link/LinkedPair.h"
#include "processor/mapping/ParameterProbeEngine.h"
#include "processor/probe/ProbeSource.h"

#include <cmath>

namespace
{
// A fingerprint must stay unchanged this long before the controls count as settled: one first seen
// at 1000 ms becomes stable on the first tick at or after 1650 ms that still sees it.
constexpr double controlsSettleMs = 650.0;
} // namespace

void OfflineProbeCycle::tick (bool audioRunning)
{
    // Read without the lock: the plug-ins are replaced only on this thread, the rest are atomics.
    const auto& parameters = engines.parameterCache;
    const auto& targets = engines.hostedTargets;
    const auto focus = toTraceFocus (parameters.choice (ParameterIndex::traceFocus));
    const auto path = juce::jlimit (0, 2, parameters.choice (ParameterIndex::tracePath));
    const auto hostedMode = engines.linkedPair.getMode() == traceModeHosted;
    const auto unprobedTrace = hostedMode && path == tracePathHost && focus <= traceFocusDynamicEq;
    // Probing needs A and the mirror both present, A not bypassed and freeze off; an unprobed
    // trace never probes.
    const auto probes = ! unprobedTrace && hostedMode && targets.target().get() != nullptr && targets.mirroredProbe() != nullptr
                        && ! targets.isTargetBypassed() && ! parameters.flag (ParameterIndex::freeze);

    // The cycle waits while the callback runs, and so can its resets: the first tick after
    // the host stops calling back makes them.
    if (audioRunning)
        return;

    // Outside the lock: the cycle takes it for each step, so audio is never held off for a whole probe.
    if (probes)
        return run();

    {
        const juce::ScopedLock sl (engines.processingLock);
        state.controlsSettling = false;
        state.pendingFingerprint = 0;
        state.settlingStartMs = 0.0;

        // For an unprobed trace only the settling is dropped; the mirrored fingerprint and the
        // mapping stay.
        if (unprobedTrace)
            return;

        state.mirroredStateFingerprint = 0;
        engines.probeEngine.clearParameterMapping();
    }

    engines.publish();
}

//==============================================================================
void OfflineProbeCycle::run()
{
    MappingStart start;
    bool sequenceComplete = false;

    {
        const juce::ScopedLock sl (engines.processingLock);
        auto* pluginA = engines.hostedTargets.target().get();
        auto* mirror = engines.hostedTargets.mirroredProbe();
        const auto now = engines.meter.now();

        // Checked again under the lock, because the callback may have resumed since tick() read
        // it, and A or the mirror may have gone.
        if (pluginA == nullptr || mirror == nullptr || now - engines.meter.lastCallbackMsStamp() < CallbackMeter::audioIdleMs)
            return;

        settleHostedControls (fingerprintHostedParameters (*pluginA), now);

        // A's state is copied only once the controls have settled, and only when the stable
        // fingerprint differs from the one last mirrored, so each settled change is copied once.
        if (! state.controlsSettling && state.mirroredStateFingerprint != state.stableFingerprint)
            mirrorSettledState (*pluginA, *mirror);

        engines.probeSource.updateSequenceCompletion();
        sequenceComplete = engines.probeSource.getSequence().isComplete();
        start.ready = engines.linkedPair.getMode() == traceModeHosted && ! state.controlsSettling && sequenceComplete;
        start.stableFingerprint = state.stableFingerprint;
        start.realityCheckMode = (int) std::lround (engines.parameterCache.raw (ParameterIndex::realityCheckMode));
    }

    // A complete sequence goes on to the mapping; otherwise one more probe block is rendered.
    if (sequenceComplete)
    {
        // Outside the lock: the engine takes it for each measurement, so audio is held off for one tone at most.
        engines.probeEngine.runAutomaticParameterMapping (start);
        engines.probeEngine.advanceParameterMapping();
        engines.publish();
        return;
    }

    renderMirroredProbeBlock();
    engines.publish();

    // A second publish happens only when the block just rendered completed the sequence.
    if (sequenceCompleteUnderLock())
        engines.publish();
}

bool OfflineProbeCycle::sequenceCompleteUnderLock()
{
    const juce::ScopedLock sl (engines.processingLock);
    engines.probeSource.updateSequenceCompletion();
    return engines.probeSource.getSequence().isComplete();
}

void OfflineProbeCycle::settleHostedControls (juce::uint64 fingerprint, double now)
{
    // A match with the stable fingerprint ends any settling. A new or changed fingerprint restarts
    // the wait from now. The same pending fingerprint, once held for controlsSettleMs, becomes the
    // stable one, and the capture and the mapping start over.
    if (fingerprint == state.stableFingerprint)
    {
        state.controlsSettling = false;
        state.pendingFingerprint = fingerprint;
        state.settlingStartMs = 0.0;
    }
    else if (! state.controlsSettling || fingerprint != state.pendingFingerprint)
    {
        state.pendingFingerprint = fingerprint;
        state.settlingStartMs = now;
        state.controlsSettling = true;
    }
    else if (now - state.settlingStartMs >= controlsSettleMs)
    {
        state.stableFingerprint = state.pendingFingerprint;
        state.controlsSettling = false;
        state.settlingStartMs = 0.0;
        engines.resetCapture(); // restarts the sequence's clock too
        engines.probeEngine.clearParameterMapping();
    }
}

void OfflineProbeCycle::mirrorSettledState (juce::AudioPluginInstance& pluginA, juce::AudioPluginInstance& mirror)
{
    juce::MemoryBlock stateOfA;
    pluginA.getStateInformation (stateOfA);

    // An empty state is not pushed. The fingerprint still counts as mirrored, so the copy is not
    // tried again on every tick.
    if (! stateOfA.isEmpty())
        mirror.setStateInformation (stateOfA.getData(), (int) stateOfA.getSize());

    state.mirroredStateFingerprint = state.stableFingerprint;
}

void OfflineProbeCycle::renderMirroredProbeBlock()
{
    const juce::ScopedLock sl (engines.processingLock);
    auto* mirror = engines.hostedTargets.mirroredProbe();

    if (mirror == nullptr)
        return;

    const auto n = probeBlockLength (engines.blockSize);
    // At least two channels, or more if the mirror's input or output side is wider.
    const auto channels = juce::jmax (2, mirror->getTotalNumInputChannels(), mirror->getTotalNumOutputChannels());
    const auto& probe = engines.router.renderProbe (channels, n);

    juce::AudioBuffer<float> rendered (channels, n);
    juce::MidiBuffer midi;
    feedMainInput (rendered, probe, mainInputChannels (*mirror), n);

    const auto blockMs = blockDurationMs (n, engines.sampleRate);
    auto& meter = engines.meter;
    const auto startMs = meter.now();
    ParameterProbeEngine::renderInPreparedPieces (*mirror, rendered, midi);
    const auto renderMs = meter.now() - startMs;
    auto& costA = meter.costOfA();
    // One-pole smoothing with a 0.18 step: from 10 %, a render of 5 ms in a 10 ms block (50 %)
    // moves the reading to 10 + 40 × 0.18 = 17.2 %. A zero block length counts as 0 %.
    costA.cpuPercent += ((float) (blockMs > 0.0 ? renderMs / blockMs * 100.0 : 0.0) - costA.cpuPercent) * 0.18f;

    const auto output = mainOutputOf (rendered, mainOutputChannels (*mirror), n);
    engines.intake.ingestAnalysisBlock (referenceAsFed (probe, mainInputChannels (*mirror), n), output, true);

    // B renders on the same probe, and the compare paths take the probe together with the mirror's
    // output.
    engines.router.renderCompareOnProbe (probe, channels, n);
    engines.router.feedComparePaths (probe, output, n);
}
