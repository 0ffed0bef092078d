/*
 * Works out what the probe generator plays and how the automatic sequence runs. It reads the trace
 * mode and the clock through the hooks, the parameters through the cache, and the target's
 * classification through the classifier. In hosted mode the parameters give the generator
 * settings. In the two linked modes the schedule of the effective profile and subtype gives them,
 * at the time elapsed in the sequence. The sequence queries compute the duration the same way on
 * each call, and a preset writes its parameters through the host and then forces a publish.
 */
#include "processor/probe/ProbeSource.h"

#include "processor/link/LinkedPair.h"

// The tree, cache and classifier are held by reference, so they must outlive this source; the
// hooks are moved in.
ProbeSource::ProbeSource (juce::AudioProcessorValueTreeState& parameterTree, const ParameterCache& cache, const TargetClassifier& targetClassifier, Hooks newHooks)
    : parameters (parameterTree), parameterCache (cache), classifier (targetClassifier), hooks (std::move (newHooks))
{
}

//==============================================================================
GeneratorSettings ProbeSource::getEffectiveGeneratorSettings() const noexcept
{
    switch (hooks.traceMode())
    {
        case traceModeHosted:
        {
            GeneratorSettings settings;
            // The analysis mode is limited to 0..3 and the generator type to its valid range, so
            // an out-of-range choice never reaches the generator; the three float parameters pass
            // as read.
            settings.analysisMode = juce::jlimit (0, 3, parameterCache.choice (ParameterIndex::analysisMode));
            settings.generatorType = juce::jlimit (0, generatorTypeCount - 1, parameterCache.choice (ParameterIndex::generatorType));
            settings.frequencyHz = parameterCache.raw (ParameterIndex::generatorFrequency);
            settings.levelDb = parameterCache.raw (ParameterIndex::generatorLevelDb);
            settings.stepSeconds = parameterCache.raw (ParameterIndex::generatorSweepSeconds);
            return settings;
        }

        case traceModeLinkedGenerator:
        case traceModeLinkedRecorder:
            // The schedule is read at the sequence's elapsed time only while the linked pass
            // plays; otherwise the settings are default-constructed.
            if (sequence.linkedPassPlays())
                return linkedScheduleSettings (getEffectiveMeasurementProfile(), timeBasedSubtypeInForce(), sequence.elapsedSeconds (hooks.now()));
            return {};

        // Any other mode, none included, gives default-constructed settings.
        default:
            return {};
    }
}

int ProbeSource::getEffectiveGeneratorType() const noexcept
{
    const auto mode = hooks.traceMode();

    // This check comes before every other case: no trace, the recorder role and a paused sequence
    // all give generatorOff, even in hosted mode.
    if (mode == traceModeNone || mode == traceModeLinkedRecorder || sequence.isPaused())
        return generatorOff;

    // While a completed trace's report stands, it is what the window shows: nothing reads a
    // live probe, which would drive A on and on (its meters moving while the host is silent).
    if (mode == traceModeHosted)
        return hooks.traceComplete() ? generatorOff : juce::jlimit (0, generatorTypeCount - 1, parameterCache.choice (ParameterIndex::generatorType));

    // Linked generator: the type its schedule gives at this moment, or the default settings' type
    // when the pass does not play.
    return getEffectiveGeneratorSettings().generatorType;
}

float ProbeSource::getEffectiveGeneratorFrequency() const noexcept
{
    // Hosted mode reads the parameter directly rather than building the whole settings.
    if (hooks.traceMode() == traceModeHosted)
        return parameterCache.raw (ParameterIndex::generatorFrequency);

    return getEffectiveGeneratorSettings().frequencyHz;
}

bool ProbeSource::linkedSchedulePlays() const noexcept
{
    return LinkedPair::isLinkedMode (hooks.traceMode()) && sequence.linkedPassPlays();
}

int ProbeSource::getEffectiveMeasurementProfile() const noexcept
{
    // The reality-check parameter is limited first; it then picks the profile together with the
    // trace mode and the classifier's profile and scores.
    return effectiveMeasurementProfile (hooks.traceMode(),
        limitRealityCheckMode (parameterCache.raw (ParameterIndex::realityCheckMode)),
        classifier.getClassification().measurementProfile,
        classifier.getScores());
}

int ProbeSource::timeBasedSubtypeInForce() const noexcept
{
    const auto subtype = classifier.getClassification().measurementSubtype;

    // A subtype the classification names wins; only without one do the delay and reverb scores
    // choose between the two.
    if (subtype != measurementSubtypeNone)
        return subtype;

    const auto& scores = classifier.getScores();
    return timeBasedSubtypeFromScores (scores.subtype (measurementSubtypeDelay), scores.subtype (measurementSubtypeReverb));
}

GeneratorInputs ProbeSource::getEffectiveGeneratorInputs (double sampleRate) const noexcept
{
    GeneratorInputs in;
    in.sampleRate = sampleRate;
    in.type = getEffectiveGeneratorType();
    in.frequencyHz = getEffectiveGeneratorFrequency();

    // Type and frequency come from the getters above; the period and level follow the same hosted
    // or linked split.
    if (hooks.traceMode() == traceModeHosted)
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

//==============================================================================
double ProbeSource::getSequenceDuration() const noexcept
{
    // The hosted sweep length is passed in every mode, and the profile and subtype are read on
    // each call, so the duration follows the classification as it changes.
    return sequenceDurationSeconds (hooks.traceMode(),
        parameterCache.raw (ParameterIndex::generatorSweepSeconds),
        getEffectiveMeasurementProfile(),
        timeBasedSubtypeInForce());
}

int ProbeSource::getSequenceStep() const noexcept
{
    return sequence.step (hooks.traceMode(), getSequenceDuration(), hooks.now());
}

void ProbeSource::updateSequenceCompletion() noexcept
{
    sequence.updateCompletion (hooks.traceMode(), getSequenceDuration(), hooks.now());
}

int ProbeSource::updatePauseState (float inputLevelDb) noexcept
{
    PauseInputs in;
    in.traceMode = hooks.traceMode();
    in.pluginAActive = hooks.targetActive();
    // The output mode is limited to 0..1 and returned, so the caller uses the same value the pause
    // logic saw.
    in.outputMode = juce::jlimit (0, 1, parameterCache.choice (ParameterIndex::outputMode));
    in.inputLevelDb = inputLevelDb;
    in.hostPlaying = hooks.hostPlaying();

    sequence.updatePause (in, hooks.now());
    return in.outputMode;
}

//==============================================================================
void ProbeSource::applyMeasurementPreset (int index)
{
    // An index outside 0..measurementPresetCount-1 changes nothing and skips the publish as well.
    if (index < 0 || index >= measurementPresetCount)
        return;

    const auto& preset = getMeasurementPresets()[(size_t) index];
    using P = ParameterIndex;

    setChoiceIndexNotifyingHost (parameters, parameterId (P::analysisMode), preset.analysisMode);
    setChoiceIndexNotifyingHost (parameters, parameterId (P::referenceSource), preset.referenceSource);
    setChoiceIndexNotifyingHost (parameters, parameterId (P::measuredSource), preset.measuredSource);
    setChoiceIndexNotifyingHost (parameters, parameterId (P::generatorType), preset.generatorType);
    setFloatNotifyingHost (parameters, P::generatorFrequency, preset.generatorFrequency);
    setFloatNotifyingHost (parameters, P::generatorLevelDb, preset.generatorLevelDb);
    setFloatNotifyingHost (parameters, P::generatorSweepSeconds, preset.generatorSweepSeconds);
    setFloatNotifyingHost (parameters, P::analysisAveraging, preset.analysisAveraging);
    setBoolNotifyingHost (parameters, P::latencyCompensation, preset.latencyCompensation);
    setBoolNotifyingHost (parameters, P::phaseUnwrap, preset.phaseUnwrap);
    setBoolNotifyingHost (parameters, P::phaseNormalize, preset.phaseNormalize);
    setChoiceIndexNotifyingHost (parameters, parameterId (P::magnitudeSmoothing), preset.magnitudeSmoothing);
    setBoolNotifyingHost (parameters, P::precisionHarmonics, preset.precisionHarmonics);

    // The single publish follows all thirteen writes, so it sees the whole preset rather than a
    // part of it.
    hooks.publish();
}
