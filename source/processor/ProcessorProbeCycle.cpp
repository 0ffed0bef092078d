// The offline tick's probe cycle on the mirrored probe instance, and the measured comparison of
// the reality check. The parameter probe engine does the measuring; this is the processor's side.
#include "processor/BrivolanAudioProcessor.h"

#include "analysis/LevelCurveAnalysis.h"
#include "classification/MeasuredComparison.h"
#include "processor/HostedBuses.h"
#include "processor/HostedParameterText.h"

#include <cmath>

namespace
{
// A last audio-callback stamp younger than this counts as running audio, and the offline cycle
// then does nothing; a stamp 100 ms old means running, and one 200 ms old means stopped.
constexpr double audioIdleMs = 180.0; // the audio callback counts as stopped after this
// A changed fingerprint of A's parameters must stay the same for this long before
// settleHostedControls takes it as the stable one and resets capture and mapping.
constexpr double controlsSettleMs = 650.0;
} // namespace

// This is the same test as the early return in runOfflineProbeCycle, read from the same atomic
// stamp.
bool BrivolanAudioProcessor::isAudioCallbackRunning() const noexcept
{
    return nowMs() - lastAudioCallbackMs.load() < audioIdleMs;
}

// Bundles the mirrored probe instance, plug-in A, and the current sample rate and block size for
// the probe engine.
ProbeTarget BrivolanAudioProcessor::probeTarget() const
{
    return { hostedTargets.mirroredProbe(), hostedTargets.target().get(), sampleRate, blockSize };
}

//==============================================================================
void BrivolanAudioProcessor::runOfflineProbeCycle()
{
    // The first locked section settles A's controls, mirrors A's state and fills `start`. After
    // that the cycle either runs the parameter mapping, once the sequence is complete, or renders
    // one more probe block on the mirror.
    MappingStart start;
    bool sequenceComplete = false;

    {
        const juce::ScopedLock sl (processingLock);
        auto* pluginA = hostedTargets.target().get();
        auto* mirror = hostedTargets.mirroredProbe();
        const auto now = nowMs();

        // Does nothing unless both A and its mirror exist and the host's audio callback has been
        // idle for at least audioIdleMs, so the mirror is driven only while host audio is stopped.
        if (pluginA == nullptr || mirror == nullptr || now - lastAudioCallbackMs.load() < audioIdleMs)
            return;

        // The settle state machine advances on every tick, so the settling time is measured across
        // ticks.
        settleHostedControls (fingerprintHostedParameters (*pluginA), now);

        // A's state is copied into the mirror once per stable fingerprint and never while controls
        // settle. mirroredStateFingerprint records which fingerprint was copied, so unchanged
        // controls do not cause a copy on every tick.
        if (! probeCycle.controlsSettling && probeCycle.mirroredStateFingerprint != probeCycle.stableFingerprint)
        {
            juce::MemoryBlock stateOfA;
            pluginA->getStateInformation (stateOfA);

            // An empty state leaves the mirror as it was, but the fingerprint is still recorded as
            // mirrored, so the copy is not retried.
            if (! stateOfA.isEmpty())
                mirror->setStateInformation (stateOfA.getData(), (int) stateOfA.getSize());

            probeCycle.mirroredStateFingerprint = probeCycle.stableFingerprint;
        }

        source.updateSequenceCompletion();
        sequenceComplete = source.getSequence().isComplete();
        // Mapping may start only in hosted trace mode, with the controls settled and the probe
        // sequence complete.
        start.ready = getTraceMode() == traceModeHosted && ! probeCycle.controlsSettling && sequenceComplete;
        start.stableFingerprint = probeCycle.stableFingerprint;
        // The stored float choice is rounded to the nearest int.
        start.realityCheckMode = (int) std::lround (parameterCache.raw (ParameterIndex::realityCheckMode));
    }

    if (sequenceComplete)
    {
        // Outside the lock: the engine takes it for each measurement, so audio is held off for one tone at most.
        probeEngine.runAutomaticParameterMapping (start);
        // Advancing runs after the automatic mapping call, so the mapping's progress moves on by
        // one step per tick.
        probeEngine.advanceParameterMapping();
        refreshAndPublish (true);
        return;
    }

    // The sequence is not yet complete, so the mirror renders one probe block and the result is
    // published.
    renderMirroredProbeBlock();
    refreshAndPublish (true);

    // Completion is checked again after the render because that block may have finished the
    // sequence; an extra publish then shows the completed state on this same tick.
    bool completedNow;
    {
        const juce::ScopedLock sl (processingLock);
        source.updateSequenceCompletion();
        completedNow = source.getSequence().isComplete();
    }

    if (completedNow)
        refreshAndPublish (true);
}

// Three cases. Example: the stable fingerprint is X and Y arrives at t=1000, so Y becomes pending
// and settling starts. If Z arrives at 1300, the clock restarts. If Y is still present at 1650, Y
// becomes stable and capture and mapping are reset. A return to X cancels settling with no reset.
void BrivolanAudioProcessor::settleHostedControls (juce::uint64 fingerprint, double now)
{
    auto& cycle = probeCycle;

    if (fingerprint == cycle.stableFingerprint)
    {
        cycle.controlsSettling = false;
        cycle.pendingFingerprint = fingerprint;
        cycle.settlingStartMs = 0.0;
    }
    else if (! cycle.controlsSettling || fingerprint != cycle.pendingFingerprint)
    {
        // A first change, or a fingerprint different from the pending one, restarts the settle
        // clock.
        cycle.pendingFingerprint = fingerprint;
        cycle.settlingStartMs = now;
        cycle.controlsSettling = true;
    }
    else if (now - cycle.settlingStartMs >= controlsSettleMs)
    {
        // Capture and mapping are reset only here, after the full settle time, so a control being
        // dragged does not reset them on every tick.
        cycle.stableFingerprint = cycle.pendingFingerprint;
        cycle.controlsSettling = false;
        cycle.settlingStartMs = 0.0;
        resetCaptureState(); // restarts the sequence's clock too
        clearParameterMapping();
    }
}

void BrivolanAudioProcessor::renderMirroredProbeBlock()
{
    const juce::ScopedLock sl (processingLock);
    auto* mirror = hostedTargets.mirroredProbe();

    if (mirror == nullptr)
        return;

    // The channel count is at least 2 and covers both the mirror's inputs and its outputs.
    const auto n = probeBlockLength (blockSize);
    const auto channels = juce::jmax (2, mirror->getTotalNumInputChannels(), mirror->getTotalNumOutputChannels());
    resizeInternalBuffers (channels, n);
    renderGeneratorBlock (channels, n);

    juce::AudioBuffer<float> rendered (channels, n);
    juce::MidiBuffer midi;
    feedMainInput (rendered, generatorBuffer, mainInputChannels (*mirror), n);

    // The block duration in ms is 0 when the sample rate is unknown. Example: 512 samples at 48000
    // Hz gives about 10.67 ms, and a 2 ms render reads as 18.75%.
    const auto blockMs = sampleRate > 0.0 ? n * 1000.0 / sampleRate : 0.0;
    const auto startMs = nowMs();
    ParameterProbeEngine::renderInPreparedPieces (*mirror, rendered, midi);
    const auto renderMs = nowMs() - startMs;
    // Exponential smoothing: each block moves cpuPercent 18% of the way toward the new reading, so
    // 10% followed by a reading of 20% gives 11.8%. With no block duration, the reading is 0.
    costA.cpuPercent += ((float) (blockMs > 0.0 ? renderMs / blockMs * 100.0 : 0.0) - costA.cpuPercent) * 0.18f;

    const auto output = mainOutputOf (rendered, mainOutputChannels (*mirror), n);
    // The analysis compares the generator's block with the mirror's main output only.
    analysisIntake.ingestAnalysisBlock (generatorBuffer, output);

    // Plug-in B, when present, gets the same generator block. Its buffer is sized to cover
    // channels and B's own channel counts, and it is not reallocated when it is already large
    // enough.
    if (auto* pluginB = hostedTargets.compare().get())
    {
        pluginBBuffer.setSize (juce::jmax (channels, pluginB->getTotalNumInputChannels(), pluginB->getTotalNumOutputChannels()), n, false, false, true);
        feedMainInput (pluginBBuffer, generatorBuffer, mainInputChannels (*pluginB), n);

        const auto startB = nowMs();
        ParameterProbeEngine::renderInPreparedPieces (*pluginB, pluginBBuffer, midi);
        costB.update (nowMs() - startB, blockMs, true);
    }

    updateComparePaths (generatorBuffer, output, n);
}

//==============================================================================
MeasuredComparisonInputs BrivolanAudioProcessor::gatherMeasuredComparisonInputs (const TraceReportSnapshot& s) const
{
    // The destination arrays must hold at least as many elements as the snapshot's arrays, because
    // std::copy writes with no bound check.
    MeasuredComparisonInputs in;
    std::copy (std::begin (s.magnitudeDb), std::end (s.magnitudeDb), in.magnitudeDb.begin());
    std::copy (std::begin (s.groupDelayMs), std::end (s.groupDelayMs), in.groupDelayMs.begin());
    std::copy (std::begin (s.impulseResponse), std::end (s.impulseResponse), in.impulseResponse.begin());
    in.hasReference = s.hasReference;
    in.residualPercent = s.residualPercent;
    in.thdPlusNoisePercent = s.thdPlusNoisePercent;
    in.thdPercent = s.thdPercent;
    in.imdPercent = s.imdPercent;
    in.correlation = s.correlation;
    in.sideMidRatio = s.sideMidRatio;
    in.interChannelDelayMs = s.interChannelDelayMs;
    in.ratioLike = s.ratioLike;
    in.curvePeakDb = s.curvePeakDb;
    in.gainDb = s.gainDb;
    in.kneeWidthDb = s.kneeWidthDb;
    in.gainOffsetDb = s.gainOffsetDb;
    in.dominantFrequencyHz = s.dominantFrequencyHz;
    in.measuredRmsDb = s.measuredRmsDb;
    in.delayTimeMs = s.delayTimeMs;
    in.delayTapCount = s.delayTapCount;
    in.delayModulationRateHz = s.delayModulationRateHz;
    in.delayModulationDepthMs = s.delayModulationDepthMs;
    in.delayToneStabilityPercent = s.delayToneStabilityPercent;
    in.reverbDecay20Ms = s.reverbDecay20Ms;
    in.reverbDensity = s.reverbDensity;
    in.sequenceStarted = s.sequenceStarted;
    in.levelCurveCoverage = getLevelCurveCoverage (s);

    // Behaviour cues come from the live analysis at call time, not from the snapshot.
    const auto& cues = liveAnalysis.getBehaviourCues();
    in.pitchShift = cues.pitchShift;
    in.separateVoice = cues.separateVoice;
    in.modulation = cues.modulation;
    in.pitchDrift = cues.pitchDrift;
    in.noiseReduction = cues.noiseReduction;
    in.hum = cues.hum;
    in.restorationLevel = cues.restorationLevel;

    in.traceMode = getTraceMode();
    in.sequencePaused = source.getSequence().isPaused();
    in.generatorType = source.getEffectiveGeneratorType();
    in.generatorFrequencyHz = source.getEffectiveGeneratorFrequency();
    in.categoryToken = hostedTargets.target().getCategoryToken();
    in.name = hostedTargets.target().getName();

    // For each mapping candidate, bestKey is the largest mappingResultKey among results with the
    // same name. It stays -1 when no result matches, and several matching results keep only the
    // maximum.
    for (const auto& candidate : mapping.mappingCandidates)
    {
        MappedControlEvidence control { candidate.normalisedName, -1.0f };

        for (const auto& result : mapping.mappingResults)
            if (result.name == candidate.name)
                control.bestKey = juce::jmax (control.bestKey, mappingResultKey (result));

        in.mappedControls.push_back (control);
    }

    return in;
}

TargetClassifier::Hooks BrivolanAudioProcessor::classifierHooks()
{
    // Every hook captures this, so the processor must outlive the hooks it returns.
    TargetClassifier::Hooks hooks;
    hooks.hasTarget = [this]
    { return hostedTargets.hasTarget(); };
    hooks.targetCategoryToken = [this]
    { return hostedTargets.target().getCategoryToken(); };
    hooks.targetName = [this]
    { return hostedTargets.target().getName(); };
    hooks.traceControls = [this]
    {
        return TargetClassifier::TraceControls { toTraceFocus (parameterCache.choice (ParameterIndex::traceFocus)),
            getRealityCheckMode(),
            parameterCache.choice (ParameterIndex::realityCheckMode) };
    };
    // A full trace counts as holding both while it runs and after it completes.
    hooks.fullTraceHolds = [this]
    { return traceRunner.isRunning() || traceRunner.isComplete(); };
    hooks.resetCapture = [this]
    { resetCaptureState(); };
    hooks.clearMapping = [this]
    { clearParameterMapping(); };
    hooks.measuredInputs = [this] (const TraceReportSnapshot& snapshot)
    { return gatherMeasuredComparisonInputs (snapshot); };
    return hooks;
}

void BrivolanAudioProcessor::clearParameterMapping()
{
    probeEngine.clearParameterMapping();
}
