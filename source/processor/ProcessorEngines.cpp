// How the processor binds its engines to each other: the hooks each engine calls and the
// sources it reads. Constructed once with the processor; the hooks run on the threads the
// engines' headers name.
#include "processor/BrivolanAudioProcessor.h"

#include "classification/MeasuredComparison.h"
#include "report/TraceTypeEvaluations.h"

// The analysis tells these apart by value.
static_assert (LiveAnalysisContext::linkedRecorderMode == traceModeLinkedRecorder);
static_assert (LiveAnalysisContext::sineGenerator == generatorSine);
static_assert (LiveAnalysisContext::whiteNoiseGenerator == generatorWhiteNoise);
static_assert (LiveAnalysisContext::pinkNoiseGenerator == generatorPinkNoise);
static_assert (LiveAnalysisContext::twoToneGenerator == generatorTwoTone);
static_assert (ToneProbe::levelSweep == generatorLevelSweep && ToneProbe::logSweep == generatorLogSweep);
static_assert (timeBasedConstants::timeBasedProfile == measurementProfileTimeBased);
static_assert (timeBasedConstants::delaySubtype == measurementSubtypeDelay);
static_assert (timeBasedConstants::reverbSubtype == measurementSubtypeReverb);

namespace
{
// What the reality check's measured comparison reads: the snapshot's figures and what the
// analysis, the probe and A's mapped controls add.
MeasuredComparisonInputs gatherMeasuredComparisonInputs (const TraceReportSnapshot& s,
    const BehaviourCues& cues,
    int traceMode,
    const ProbeSource& source,
    const HostedSlot& target,
    const ParameterMappingState& mapping)
{
    MeasuredComparisonInputs in;
    std::copy (std::begin (s.magnitudeDb), std::end (s.magnitudeDb), in.magnitudeDb.begin());
    std::copy (std::begin (s.groupDelayMs), std::end (s.groupDelayMs), in.groupDelayMs.begin());
    std::copy (std::begin (s.impulseResponse), std::end (s.impulseResponse), in.impulseResponse.begin());
    in.hasReference = s.hasReference;
    in.residualPercent = s.residualPercent;
    // Readings not measured (a mono output's stereo ones, a response with no point yet, a THD or
    // IMD whose components the frame cannot tell apart, a series still being measured) count as
    // no evidence.
    const auto measuredOr = [] (float value, float none)
    { return std::isfinite (value) ? value : none; };
    in.thdPlusNoisePercent = measuredOr (s.thdPlusNoisePercent, 0.0f);
    in.thdPercent = measuredOr (s.thdPercent, 0.0f);
    in.imdPercent = measuredOr (s.imdPercent, 0.0f);
    in.correlation = measuredOr (s.correlation, 1.0f);
    in.sideMidRatio = measuredOr (s.sideMidRatio, 0.0f);
    in.interChannelDelayMs = measuredOr (s.interChannelDelayMs, 0.0f);
    in.ratioLike = s.ratioLike;
    in.curvePeakDb = measuredOr (s.curvePeakDb, 0.0f);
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

    in.pitchShift = cues.pitchShift;
    in.separateVoice = cues.separateVoice;
    in.modulation = cues.modulation;
    in.pitchDrift = cues.pitchDrift;
    in.noiseReduction = cues.noiseReduction;
    in.hum = cues.hum;
    in.restorationLevel = cues.restorationLevel;

    in.traceMode = traceMode;
    in.sequencePaused = source.getSequence().isPaused();
    in.generatorType = source.getEffectiveGeneratorType();
    in.generatorFrequencyHz = source.getEffectiveGeneratorFrequency();
    in.categoryToken = target.getCategoryToken();
    in.name = target.getName();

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
} // namespace

//==============================================================================
HostedTargets::Hooks BrivolanAudioProcessor::hostedTargetsHooks()
{
    HostedTargets::Hooks hooks;
    hooks.wantsMirroredProbe = [this]
    { return toTraceFocus (parameterCache.choice (ParameterIndex::traceFocus)) == traceFocusParameterProbe; };
    hooks.targetChanging = [this]
    { traceRunner.targetChanging(); };
    hooks.targetInstalled = [this] (const ClassificationScores& scores)
    {
        signalRouter.reserve (juce::jmax (1, blockSize));
        targetClassifier.classifyTarget (scores);
        resetAfterTargetChange();
        traceRunner.targetChanged();
        heardOutputEngine.targetChanged (hostedTargets.target().get());
    };
    hooks.targetRemoved = [this]
    {
        targetClassifier.clearTarget();
        resetAfterTargetChange();
        traceRunner.targetChanged();
        heardOutputEngine.targetChanged (nullptr);
    };
    hooks.compareChanged = [this]
    {
        // A new or absent B starts from nothing: no result and no sweep of the one before.
        comparePaths.restart (hostedTargets.compare().getName());
        signalRouter.reserve (juce::jmax (1, blockSize));
    };
    hooks.mirroredProbeReplaced = [this]
    { probeEngine.clearParameterMapping(); };
    hooks.publish = [this]
    {
        refreshAndPublish (true);
        heardOutputEngine.updateLatency(); // the host compensates what it now hears
    };
    return hooks;
}

LinkedPair::Owner BrivolanAudioProcessor::linkOwner()
{
    LinkedPair::Owner owner;
    owner.processingLock = &processingLock;
    owner.hostsPluginA = [this]
    { return hostedTargets.hasTarget(); };
    // A new set-up measures afresh: the sequence restarts and the capture is cleared by its
    // counters. A pair just formed plays nothing until the user starts its schedule.
    owner.modeChanged = [this]
    {
        resetCaptureState();
        source.getSequence().awaitLinkedStart();
    };
    owner.scheduleStartsAt = [this] (double startMs)
    {
        resetCaptureState();
        source.getSequence().startLinkedPass (startMs);
    };
    return owner;
}

ProbeSource::Hooks BrivolanAudioProcessor::probeSourceHooks()
{
    ProbeSource::Hooks hooks;
    hooks.traceMode = [this]
    { return linkedPair.getMode(); };
    hooks.now = [this]
    { return callbackMeter.now(); };
    hooks.targetActive = [this]
    { return hostedTargets.hasTarget() && ! hostedTargets.isTargetBypassed(); };
    hooks.hostPlaying = [this]
    {
        if (auto* head = getPlayHead())
            if (const auto position = head->getPosition())
                return position->getIsPlaying();
        return false;
    };
    hooks.traceComplete = [this]
    { return traceRunner.isComplete(); };
    hooks.publish = [this]
    { refreshAndPublish (true); };
    return hooks;
}

TargetClassifier::Hooks BrivolanAudioProcessor::classifierHooks()
{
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
    hooks.fullTraceHolds = [this]
    { return traceRunner.isRunning() || traceRunner.isComplete(); };
    hooks.resetCapture = [this]
    { resetCaptureState(); };
    hooks.clearMapping = [this]
    { probeEngine.clearParameterMapping(); };
    hooks.measuredInputs = [this] (const TraceReportSnapshot& snapshot)
    {
        return gatherMeasuredComparisonInputs (snapshot, liveAnalysis.getBehaviourCues(), linkedPair.getMode(), source, hostedTargets.target(), probeEngine.getState());
    };
    return hooks;
}

SnapshotPublisher::Sources BrivolanAudioProcessor::publisherSources()
{
    return { processingLock,
        parameterCache,
        sampleRate,
        callbackMeter.lastBlockLength(),
        callbackMeter.costOfA(),
        liveAnalysis,
        curveStage,
        comparePaths,
        hostedTargets,
        source,
        targetClassifier,
        traceRunner,
        probeEngine.getState(),
        probeCycle,
        linkedPair,
        [this]
        { return callbackMeter.now(); },
        [this]
        { return curveStageSettings(); },
        [this]
        { return histories.takeForEvaluation(); } };
}

FullTraceRunner::Hooks BrivolanAudioProcessor::fullTraceHooks()
{
    FullTraceRunner::Hooks hooks;
    hooks.now = [this]
    { return callbackMeter.now(); };
    hooks.selectHostTracePath = [this]
    { setChoiceParameterIndex (parameterId (ParameterIndex::tracePath), tracePathHost); };
    hooks.dropCapture = [this] (CaptureHistories& dropped)
    { histories.dropForTrace (dropped); };
    hooks.prepareCapture = [this]
    { return histories.ensureTraceCapture (traceEvaluationReadsChannels (toTraceFocus (parameterCache.choice (ParameterIndex::traceFocus))), traceRunner.getRequiredSamples()); };
    hooks.restartMeasurement = [this]
    {
        targetClassifier.selectProfileFromTraceFocus();
        resetCaptureState();
        probeEngine.clearParameterMapping();
        if (source.linkedSchedulePlays())
            linkedPair.noteOwnScheduleRestart(); // the partner starts over with it
        linkedPair.updateOwnersMode();
    };
    hooks.stopProbing = [this]
    {
        probeCycle.stop();
        probeEngine.getState().mappingRunning = false;
    };
    hooks.renderProbe = [this] (int channels, int numSamples) -> const juce::AudioBuffer<float>&
    {
        return signalRouter.renderProbe (channels, numSamples);
    };
    hooks.intake = [this] (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured, int numSamples)
    {
        callbackMeter.setLastBlockSamples (numSamples);
        analysisIntake.ingestObservedBlock (reference, measured, true);
    };
    hooks.publish = [this]
    {
        refreshAndPublish (true);
        // A trace that has ended gives the host its output back once its report is published.
        heardOutputEngine.noteIfTraceEnded();
    };
    // The audio callback stays out of a running trace: the heartbeat comes from its render.
    hooks.heartbeat = [this]
    { linkedPair.heartbeatAndUpdate(); };
    return hooks;
}

AnalysisIntake::Hooks BrivolanAudioProcessor::intakeHooks()
{
    AnalysisIntake::Hooks hooks;
    hooks.context = [this]
    {
        LiveAnalysisContext context;
        context.sampleRate = sampleRate;
        context.traceProgram = traceRunner.isRunning();
        context.capturing = context.traceProgram || targetClassifier.getClassification().measurementProfile == measurementProfileTimeBased;
        context.traceMode = linkedPair.getMode();
        const auto& partner = linkedPair.getPartnerWindow();
        context.partnerValid = partner.valid;
        context.partnerSampleCount = partner.sampleCount;
        context.partnerSamples = partner.samples.data();
        context.partnerGeneratorType = partner.probe.generatorType;
        context.partnerGeneratorFrequencyHz = partner.probe.frequencyHz;
        context.generatorType = source.getEffectiveGeneratorType();
        context.generatorFrequencyHz = source.getEffectiveGeneratorFrequency();
        context.measurementProfile = source.getEffectiveMeasurementProfile();
        context.pitchProfileScore = targetClassifier.getScores().profile (measurementProfilePitch);
        context.modulationProfileScore = targetClassifier.getScores().profile (measurementProfileModulation);
        context.analysisAveraging = parameterCache.raw (ParameterIndex::analysisAveraging);
        context.latencyCompensation = parameterCache.flag (ParameterIndex::latencyCompensation);
        context.precisionHarmonics = parameterCache.flag (ParameterIndex::precisionHarmonics);
        context.detectedLatencySamples = curveStage.detectedLatencySamples();
        context.alignmentHeld = curveStage.alignmentHeld();
        context.echoBeyondFrames = curveStage.echoHeard() != 0;
        return context;
    };
    hooks.probeInForce = [this]
    { return LinkProbe { source.getEffectiveGeneratorType(), source.getEffectiveGeneratorFrequency() }; };
    return hooks;
}

CurveStage::Settings BrivolanAudioProcessor::curveStageSettings() const noexcept
{
    CurveStage::Settings settings;
    settings.sampleRate = sampleRate;
    settings.phaseUnwrap = parameterCache.flag (ParameterIndex::phaseUnwrap);
    settings.phaseNormalize = parameterCache.flag (ParameterIndex::phaseNormalize);
    settings.magnitudeSmoothing = parameterCache.choice (ParameterIndex::magnitudeSmoothing);
    // The latency is read only under a probe that places a delay (not a steady tone's, whose phase
    // repeats every period), and stays as it is over silent blocks, which add nothing to averages
    // that still hold the last probe; clicks far apart leave most blocks silent while the averages
    // hold the last one. The probe is the one the analysis read: in the recorder role the
    // partner's, not its own. A trace's own program is read as it always was.
    const auto& probe = liveAnalysis.getAnalysedProbe();
    const auto tracing = traceRunner.isRunning();
    settings.traceProgram = tracing;
    settings.analysedProbeType = probe.generatorType;
    settings.impulsiveProbe = ! tracing && probe.referenceIsProbe && probe.generatorType == generatorImpulse;
    settings.broadbandProbe = ! tracing && probe.referenceIsProbe
                              && (probe.generatorType == generatorWhiteNoise || probe.generatorType == generatorPinkNoise || probe.generatorType == generatorImpulse);
    settings.latencyPlaceable = probePlacesDelay (probe.reach);
    settings.latencyHeld = probe.referenceSilent && ! settings.impulsiveProbe;
    // A reference the target never heard is no probe of it: nothing read from it is evidence.
    settings.referencePresent = probe.reachesMeasured && liveAnalysis.getReadings().referenceRmsReadingDb > AnalysedProbe::silentReferenceDb;
    settings.targetControls = hostedTargets.controlValuesFingerprint();
    settings.analysisAveraging = parameterCache.raw (ParameterIndex::analysisAveraging);
    const auto& classification = targetClassifier.getClassification();
    settings.profile = classification.measurementProfile;
    settings.subtype = classification.measurementSubtype;
    settings.timeBased = classification.measurementProfile == measurementProfileTimeBased;
    settings.smoothingSteps = publisher.getSmoothingSteps();
    settings.histories = &liveAnalysis.getHistories();
    // Never inside the audio callback, and not for the display-rate builds of blocks taken in
    // (a trace's render thread renders its blocks, then publishes by force).
    settings.mayReadHistories = publisher.isBuildingForcedPublish() && TraceFolderWriter::mayWriteNow();
    return settings;
}

ParameterProbeEngine::TargetSource BrivolanAudioProcessor::probeTarget()
{
    return [this]
    { return ProbeTarget { hostedTargets.mirroredProbe(), hostedTargets.target().get(), sampleRate, blockSize }; };
}

SignalRouter::Engines BrivolanAudioProcessor::routerEngines()
{
    return { parameterCache, hostedTargets, source, traceRunner, linkedPair, callbackMeter, comparePaths, publisher, sampleRate };
}

OfflineProbeCycle::Engines BrivolanAudioProcessor::probeCycleEngines()
{
    return { processingLock,
        parameterCache,
        hostedTargets,
        source,
        probeEngine,
        signalRouter,
        analysisIntake,
        callbackMeter,
        linkedPair,
        sampleRate,
        blockSize,
        [this]
        { refreshAndPublish (true); },
        [this]
        { resetCaptureState(); } };
}

HeardOutput::Hooks BrivolanAudioProcessor::heardOutputHooks()
{
    HeardOutput::Hooks hooks;
    hooks.targetLoaded = [this]
    { return hostedTargets.hasTarget(); };
    hooks.targetBypassed = [this]
    { return hostedTargets.isTargetBypassed(); };
    hooks.outputMode = [this]
    { return juce::jlimit (0, 1, parameterCache.choice (ParameterIndex::outputMode)); };
    hooks.traceRuns = [this]
    { return traceRunner.isRunning(); };
    hooks.reportedLatency = [this]
    { return getLatencySamples(); };
    hooks.reportLatency = [this] (int samples)
    { setLatencySamples (samples); };
    return hooks;
}
