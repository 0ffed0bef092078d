/*
 * Classifies plug-in A into a measurement profile and subtype. scoreTarget gathers name evidence
 * from A's description and parameter names without touching any state; classifyTarget stores those
 * scores and then picks the classification the trace controls select, and clearTarget empties
 * both. On each snapshot, runRealityCheck moves the classification back to the pair the controls
 * select. Only when it already matches, and the raw reality-check mode is below zero, does the
 * measured comparison get to move it. Every writer takes the shared processing lock, which is
 * re-entrant, so a writer calling another writer under it does not deadlock.
 */
#include "processor/hosting/TargetClassifier.h"

#include "classification/CategoryTokens.h"
#include "classification/MeasuredComparison.h"

namespace
{
// A measurement profile with its subtype, as traceControlPair returns them.
struct TraceControlPair
{
    int profile;
    int subtype;
};

/** What the trace controls select: the focus decides for Limiter and Saturation, the reality-check mode otherwise. */
TraceControlPair traceControlPair (const TargetClassifier::TraceControls& controls) noexcept
{
    // The focus is checked before the mode, so focus Limiter with reality-check mode 2 still gives
    // Dynamics/Limiter, not Time-Based/Reverb.
    if (controls.focus == traceFocusLimiter)
        return { measurementProfileDynamics, measurementSubtypeLimiter };
    if (controls.focus == traceFocusSaturation)
        return { measurementProfileHarmonic, measurementSubtypeSaturator };

    switch (controls.realityCheckMode)
    {
        case 1: return { measurementProfileDynamics, measurementSubtypeCompressor };
        case 2: return { measurementProfileTimeBased, measurementSubtypeReverb };
        case 3: return { measurementProfileHarmonic, measurementSubtypeSaturator };
        // Mode 0 and any value the switch does not name fall back to EQ/Equalizer.
        default: return { measurementProfileEq, measurementSubtypeEqualizer };
    }
}
} // namespace

TargetClassifier::TargetClassifier (juce::CriticalSection& processingLock, Hooks newHooks)
    : lock (processingLock), hooks (std::move (newHooks))
{
}

//==============================================================================
juce::String TargetClassifier::categoryTokenFor (const juce::PluginDescription& description)
{
    return normaliseCategoryToken (description.category, description.isInstrument);
}

ClassificationScores TargetClassifier::scoreTarget (const juce::AudioPluginInstance& instance, const juce::PluginDescription& description)
{
    TargetNames target;
    target.categoryToken = categoryTokenFor (description);
    target.name = description.name;
    target.maker = description.manufacturerName.trim();

    // Null entries are skipped, and each name is cut to at most 64 characters.
    for (const auto* parameter : instance.getParameters())
        if (parameter != nullptr)
            target.parameters.push_back ({ parameter->getName (64), parameter->getLabel() });

    ClassificationScores result;
    // The profile must come first, because the subtype lookup depends on it; classifyByNames then
    // adds the name scores into the same result.
    result.categoryProfile = profileFromCategoryToken (target.categoryToken);
    result.categorySubtype = subtypeFromNames (result.categoryProfile, target.categoryToken, target.name);
    classifyByNames (target, result);
    return result;
}

void TargetClassifier::classifyTarget (const ClassificationScores& newScores)
{
    const juce::ScopedLock sl (lock);

    // The scores are stored before the profile is selected, because the re-entrant lock lets
    // selectProfileFromTraceFocus run inside this one. The mapping is cleared because it belonged
    // to the earlier target.
    scores = newScores;
    selectProfileFromTraceFocus();
    hooks.clearMapping();
}

void TargetClassifier::clearTarget()
{
    const juce::ScopedLock sl (lock);

    scores = {};
    classification = {};
    hooks.clearMapping();
}

//==============================================================================
void TargetClassifier::setMeasurementClassification (int profile, int subtype)
{
    const juce::ScopedLock sl (lock);

    // A subtype of none is replaced by the one A's category token and name point to; both hooks
    // are called here under the lock.
    if (subtype == measurementSubtypeNone)
        subtype = subtypeFromNames (profile, hooks.targetCategoryToken(), hooks.targetName());

    classification = classificationFor (profile, subtype);
}

void TargetClassifier::selectProfileFromTraceFocus()
{
    const juce::ScopedLock sl (lock);

    // Without a target, the existing classification is left untouched.
    if (! hooks.hasTarget())
        return;

    const auto pair = traceControlPair (hooks.traceControls());
    setMeasurementClassification (pair.profile, pair.subtype);
}

bool TargetClassifier::traceControlsSelectTimeBased() const noexcept
{
    // Takes no lock: only the hasTarget and traceControls hooks are read.
    if (! hooks.hasTarget())
        return false;

    return traceControlPair (hooks.traceControls()).profile == measurementProfileTimeBased;
}

void TargetClassifier::runRealityCheck (const TraceReportSnapshot& snapshot)
{
    const juce::ScopedLock sl (lock);

    // While a full trace runs or has finished, the classification stays as it is.
    if (! hooks.hasTarget() || hooks.fullTraceHolds())
        return;

    const auto controls = hooks.traceControls();
    const auto pair = traceControlPair (controls);

    if (classification.measurementProfile != pair.profile || classification.measurementSubtype != pair.subtype)
    {
        // The controls changed the pair, so the capture restarts under the new classification.
        // Returning here keeps the measured comparison from judging this snapshot under the old
        // one.
        setMeasurementClassification (pair.profile, pair.subtype);
        hooks.resetCapture();
        return;
    }

    // The parameter's own choices are 0..3, so only a value from outside them gets here.
    if (controls.rawRealityCheckMode < 0)
        runMeasuredRealityComparison (snapshot);
}

std::pair<int, int> TargetClassifier::classifiedProfileAndSubtype() const
{
    const juce::ScopedLock sl (lock);
    return { classification.measurementProfile, classification.measurementSubtype };
}

void TargetClassifier::runMeasuredRealityComparison (const TraceReportSnapshot& snapshot)
{
    // Runs under the lock taken in runRealityCheck. The profile, subtype and scores in the hook's
    // inputs are always overwritten with the classifier's own.
    auto in = hooks.measuredInputs (snapshot);
    in.profile = classification.measurementProfile;
    in.subtype = classification.measurementSubtype;
    in.scores = scores;

    const auto outcome = runMeasuredComparison (in);

    // Changing the classification and resetting the capture are decided separately, so the capture
    // can restart with the classification unchanged.
    if (outcome.changed)
        setMeasurementClassification (outcome.profile, outcome.subtype);

    if (outcome.resetCapture)
        hooks.resetCapture();
}
