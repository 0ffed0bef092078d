// The processor's side of the live analysis.
#include "processor/BrivolanAudioProcessor.h"

// The analysis tells these apart by value.
static_assert (LiveAnalysisContext::linkedRecorderMode == traceModeLinkedRecorder);
static_assert (LiveAnalysisContext::sineGenerator == generatorSine);
static_assert (LiveAnalysisContext::whiteNoiseGenerator == generatorWhiteNoise);
static_assert (LiveAnalysisContext::pinkNoiseGenerator == generatorPinkNoise);
static_assert (LiveAnalysisContext::twoToneGenerator == generatorTwoTone);
// Both sweep kinds are checked in one assert, since the tone probe and the generator must number
// them the same.
static_assert (ToneProbe::levelSweep == generatorLevelSweep && ToneProbe::logSweep == generatorLogSweep);
static_assert (timeBasedConstants::timeBasedProfile == measurementProfileTimeBased);
static_assert (timeBasedConstants::delaySubtype == measurementSubtypeDelay);
static_assert (timeBasedConstants::reverbSubtype == measurementSubtypeReverb);

// Each hook captures this, so the processor must outlive the intake that holds them. Every call to
// context builds a fresh snapshot from the state at that moment.
AnalysisIntake::Hooks BrivolanAudioProcessor::intakeHooks()
{
    AnalysisIntake::Hooks hooks;
    hooks.context = [this]
    {
        LiveAnalysisContext context;
        context.sampleRate = sampleRate;
        // Capturing also stays on without a trace while the target is classified as time-based.
        context.capturing = traceRunner.isRunning() || targetClassifier.getClassification().measurementProfile == measurementProfileTimeBased;
        context.traceMode = getTraceMode();
        const auto& partner = linkedPair.getPartnerWindow();
        context.partnerValid = partner.valid;
        context.partnerSampleCount = partner.sampleCount;
        // Points into the partner window's own storage instead of copying the samples.
        context.partnerSamples = partner.samples.data();
        context.partnerGeneratorType = partner.probe.generatorType;
        context.partnerGeneratorFrequencyHz = partner.probe.frequencyHz;
        context.generatorType = source.getEffectiveGeneratorType();
        context.generatorFrequencyHz = source.getEffectiveGeneratorFrequency();
        context.measurementProfile = source.getEffectiveMeasurementProfile();
        context.pitchProfileScore = targetClassifier.getScores().profile (measurementProfilePitch);
        context.modulationProfileScore = targetClassifier.getScores().profile (measurementProfileModulation);
        // The raw averaging value, which the parameter layout keeps between 0.2 and 0.995.
        context.analysisAveraging = parameterCache.raw (ParameterIndex::analysisAveraging);
        context.latencyCompensation = parameterCache.flag (ParameterIndex::latencyCompensation);
        context.precisionHarmonics = parameterCache.flag (ParameterIndex::precisionHarmonics);
        context.detectedLatencySamples = detectedLatencySamples();
        return context;
    };
    // Reports the same effective generator type and frequency that the context gets.
    hooks.probeInForce = [this]
    { return LinkProbe { source.getEffectiveGeneratorType(), source.getEffectiveGeneratorFrequency() }; };
    return hooks;
}

// Reads parameters through the cached atomics, so no parameter is looked up by identifier here.
CurveStage::Settings BrivolanAudioProcessor::curveStageSettings() const noexcept
{
    CurveStage::Settings settings;
    settings.sampleRate = sampleRate;
    settings.phaseUnwrap = parameterCache.flag (ParameterIndex::phaseUnwrap);
    settings.phaseNormalize = parameterCache.flag (ParameterIndex::phaseNormalize);
    settings.magnitudeSmoothing = parameterCache.choice (ParameterIndex::magnitudeSmoothing);
    settings.latencyHidden = ! traceRunner.isRunning() && isSteadyToneGenerator (source.getEffectiveGeneratorType());
    // The reference counts as present only above -90 dB RMS; for example, a reading of -95 dB
    // gives false.
    settings.referencePresent = liveAnalysis.getReadings().referenceRmsReadingDb > -90.0f;
    const auto& classification = targetClassifier.getClassification();
    settings.profile = classification.measurementProfile;
    settings.subtype = classification.measurementSubtype;
    settings.timeBased = classification.measurementProfile == measurementProfileTimeBased;
    settings.smoothingSteps = publisher.getSmoothingSteps();
    // Hands over a pointer to the live histories, not a copy; mayReadHistories below decides
    // whether they may be read.
    settings.histories = &liveAnalysis.getHistories();
    // Never inside the audio callback, and not for the display-rate builds of blocks taken in
    // (an offline tick renders its blocks, then publishes by force).
    settings.mayReadHistories = publisher.isBuildingForcedPublish() && TraceFolderWriter::mayWriteNow();
    return settings;
}
