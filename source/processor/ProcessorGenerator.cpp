// The processor's probe generator, measurement presets, automatic sequence and its side of the linked pair.
#include "processor/BrivolanAudioProcessor.h"

namespace
{
constexpr int outputModeGenerator = 1;
} // namespace

//==============================================================================
void BrivolanAudioProcessor::sendLinkHeartbeat()
{
    linkedPair.sendHeartbeat (hasHostedPlugin(), linkLocking());
}

void BrivolanAudioProcessor::updateTraceMode()
{
    if (! linkedPair.updateMode (hasHostedPlugin(), linkLocking()))
        return;

    // A new set-up measures afresh: the sequence restarts and the capture is cleared by its counters.
    resetCaptureState();
}

void BrivolanAudioProcessor::forceTraceModeForTesting (int mode)
{
    const juce::ScopedLock sl (processingLock);
    linkedPair.forceModeForTesting (mode);
    updateTraceMode();
}

LinkLocking BrivolanAudioProcessor::linkLocking() noexcept
{
    return TraceFolderWriter::mayWriteNow() ? LinkLocking::wait : LinkLocking::tryOnly;
}

//==============================================================================
GeneratorSettings BrivolanAudioProcessor::getEffectiveGeneratorSettings() const noexcept
{
    switch (getTraceMode())
    {
        case traceModeHosted:
        {
            GeneratorSettings settings;
            settings.analysisMode = juce::jlimit (0, 3, parameterCache.choice (ParameterIndex::analysisMode));
            settings.generatorType = juce::jlimit (0, generatorTypeCount - 1, parameterCache.choice (ParameterIndex::generatorType));
            settings.frequencyHz = parameterCache.raw (ParameterIndex::generatorFrequency);
            settings.levelDb = parameterCache.raw (ParameterIndex::generatorLevelDb);
            settings.stepSeconds = parameterCache.raw (ParameterIndex::generatorSweepSeconds);
            return settings;
        }

        case traceModeLinkedGenerator:
        case traceModeLinkedRecorder:
            if (! sequence.isComplete())
                return linkedScheduleSettings (getEffectiveMeasurementProfile(), timeBasedSubtypeInForce(), sequence.elapsedSeconds (nowMs()));
            return {};

        default:
            return {};
    }
}

int BrivolanAudioProcessor::getEffectiveGeneratorType() const noexcept
{
    if (getTraceMode() == traceModeNone || getTraceMode() == traceModeLinkedRecorder || sequence.isPaused())
        return generatorOff;

    if (getTraceMode() == traceModeHosted)
        return juce::jlimit (0, generatorTypeCount - 1, parameterCache.choice (ParameterIndex::generatorType));

    return getEffectiveGeneratorSettings().generatorType;
}

float BrivolanAudioProcessor::getEffectiveGeneratorFrequency() const noexcept
{
    if (getTraceMode() == traceModeHosted)
        return parameterCache.raw (ParameterIndex::generatorFrequency);

    return getEffectiveGeneratorSettings().frequencyHz;
}

int BrivolanAudioProcessor::getEffectiveMeasurementProfile() const noexcept
{
    return effectiveMeasurementProfile (getTraceMode(), getRealityCheckMode(), targetClassifier.getClassification().measurementProfile, targetClassifier.getScores());
}

int BrivolanAudioProcessor::timeBasedSubtypeInForce() const noexcept
{
    const auto subtype = targetClassifier.getClassification().measurementSubtype;

    if (subtype != measurementSubtypeNone)
        return subtype;

    const auto& scores = targetClassifier.getScores();
    return timeBasedSubtypeFromScores (scores.subtype (measurementSubtypeDelay), scores.subtype (measurementSubtypeReverb));
}

//==============================================================================
bool BrivolanAudioProcessor::fullTraceProgramPlays() const noexcept
{
    if (parameterCache.choice (ParameterIndex::traceFocus) == traceFocusParameterProbe)
        return false;

    if (isFullTraceRunning())
        return true;

    const auto path = juce::jlimit (0, 2, parameterCache.choice (ParameterIndex::tracePath));

    return getEffectiveGeneratorType() != generatorOff
           && parameterCache.choice (ParameterIndex::outputMode) == outputModeGenerator
           && (path == tracePathAaxGenerator || path == tracePathAaxRecorder);
}

GeneratorInputs BrivolanAudioProcessor::generatorInputsForSample() const noexcept
{
    GeneratorInputs in;
    in.sampleRate = sampleRate;
    in.type = getEffectiveGeneratorType();
    in.frequencyHz = getEffectiveGeneratorFrequency();

    if (getTraceMode() == traceModeHosted)
    {
        in.periodSeconds = parameterCache.raw (ParameterIndex::generatorSweepSeconds);
        in.levelDb = parameterCache.raw (ParameterIndex::generatorLevelDb);
    }
    else
    {
        const auto settings = getEffectiveGeneratorSettings();
        in.periodSeconds = settings.stepSeconds;
        in.levelDb = settings.levelDb;
    }

    return in;
}

void BrivolanAudioProcessor::renderGeneratorBlock (int channels, int n) noexcept
{
    generatorBuffer.clear();

    const auto usedChannels = juce::jmin (channels, generatorBuffer.getNumChannels());
    const auto usedSamples = juce::jmin (n, generatorBuffer.getNumSamples());

    if (usedChannels <= 0 || usedSamples <= 0)
        return;

    // What plays is settled once for the block: the parameters, the trace state and the
    // sequence's clock are those of the block's start for each of its samples.
    auto* first = generatorBuffer.getWritePointer (0);

    if (fullTraceProgramPlays())
    {
        for (int i = 0; i < usedSamples; ++i)
            first[i] = traceRunner.nextSample();
    }
    else
    {
        const auto inputs = generatorInputsForSample();

        for (int i = 0; i < usedSamples; ++i)
            first[i] = generator.nextSample (inputs);
    }

    for (int channel = 1; channel < usedChannels; ++channel)
        generatorBuffer.copyFrom (channel, 0, generatorBuffer, 0, 0, usedSamples);
}

//==============================================================================
void BrivolanAudioProcessor::setFloatParameter (ParameterIndex index, float value)
{
    if (auto* parameter = parameters.getParameter (parameterId (index)))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void BrivolanAudioProcessor::setBoolParameter (ParameterIndex index, bool value)
{
    if (auto* parameter = parameters.getParameter (parameterId (index)))
        parameter->setValueNotifyingHost (value ? 1.0f : 0.0f);
}

void BrivolanAudioProcessor::applyMeasurementPreset (int index)
{
    if (index < 0 || index >= measurementPresetCount)
        return;

    const auto& preset = getMeasurementPresets()[(size_t) index];
    using P = ParameterIndex;

    setChoiceParameterIndex (parameterId (P::analysisMode), preset.analysisMode);
    setChoiceParameterIndex (parameterId (P::referenceSource), preset.referenceSource);
    setChoiceParameterIndex (parameterId (P::measuredSource), preset.measuredSource);
    setChoiceParameterIndex (parameterId (P::generatorType), preset.generatorType);
    setFloatParameter (P::generatorFrequency, preset.generatorFrequency);
    setFloatParameter (P::generatorLevelDb, preset.generatorLevelDb);
    setFloatParameter (P::generatorSweepSeconds, preset.generatorSweepSeconds);
    setFloatParameter (P::analysisAveraging, preset.analysisAveraging);
    setBoolParameter (P::latencyCompensation, preset.latencyCompensation);
    setBoolParameter (P::phaseUnwrap, preset.phaseUnwrap);
    setBoolParameter (P::phaseNormalize, preset.phaseNormalize);
    setChoiceParameterIndex (parameterId (P::magnitudeSmoothing), preset.magnitudeSmoothing);
    setBoolParameter (P::precisionHarmonics, preset.precisionHarmonics);

    refreshAndPublish (true);
}

//==============================================================================
double BrivolanAudioProcessor::getSequenceDuration() const noexcept
{
    return sequenceDurationSeconds (getTraceMode(),
        parameterCache.raw (ParameterIndex::generatorSweepSeconds),
        getEffectiveMeasurementProfile(),
        timeBasedSubtypeInForce());
}

int BrivolanAudioProcessor::getSequenceStep() const noexcept
{
    return sequence.step (getTraceMode(), getSequenceDuration(), nowMs());
}

void BrivolanAudioProcessor::updateSequenceCompletion() noexcept
{
    sequence.updateCompletion (getTraceMode(), getSequenceDuration(), nowMs());
}

int BrivolanAudioProcessor::updatePauseState (float inputLevelDb) noexcept
{
    PauseInputs in;
    in.traceMode = getTraceMode();
    in.pluginAActive = hasHostedPlugin() && ! isHostedPluginBypassed();
    in.outputMode = juce::jlimit (0, 1, parameterCache.choice (ParameterIndex::outputMode));
    in.inputLevelDb = inputLevelDb;

    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            in.hostPlaying = position->getIsPlaying();

    sequence.updatePause (in, nowMs());
    return in.outputMode;
}
