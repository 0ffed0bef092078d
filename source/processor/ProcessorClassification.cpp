// Classification of plug-in A: name evidence on load, the classification that follows the
// trace controls, and the reality check that keeps it there.
//
// Scores, classification and mapping state are written under processingLock. The lock is
// re-entrant and the audio thread only publishes while it holds it already, so the
// ScopedLocks below never wait on the audio thread.
#include "processor/BrivolanAudioProcessor.h"

#include "classification/CategoryTokens.h"

#include <cmath>

namespace
{
struct TraceControlPair
{
    int profile;
    int subtype;
};

/** What the trace controls select: the focus decides for Limiter and Saturation, the reality-check mode otherwise. */
TraceControlPair traceControlPair (TraceFocus focus, int realityCheckMode) noexcept
{
    if (focus == traceFocusLimiter)
        return { measurementProfileDynamics, measurementSubtypeLimiter };
    if (focus == traceFocusSaturation)
        return { measurementProfileHarmonic, measurementSubtypeSaturator };

    switch (realityCheckMode)
    {
        case 1: return { measurementProfileDynamics, measurementSubtypeCompressor };
        case 2: return { measurementProfileTimeBased, measurementSubtypeReverb };
        case 3: return { measurementProfileHarmonic, measurementSubtypeSaturator };
        default: return { measurementProfileEq, measurementSubtypeEqualizer };
    }
}
} // namespace

//==============================================================================
juce::String BrivolanAudioProcessor::categoryTokenFor (const juce::PluginDescription& description) const
{
    return normaliseCategoryToken (description.category, description.isInstrument);
}

// Builds the name evidence from A's description and from the name (cut to 64 characters) and label
// of each non-null parameter. The category profile and subtype come from the category token before
// classifyByNames adds its name scores. It takes no lock and writes no member state.
ClassificationScores BrivolanAudioProcessor::scoreHostedTarget (const juce::AudioPluginInstance& instance,
    const juce::PluginDescription& description) const
{
    TargetNames target;
    target.categoryToken = categoryTokenFor (description);
    target.name = description.name;
    target.maker = description.manufacturerName.trim();

    for (const auto* parameter : instance.getParameters())
        if (parameter != nullptr)
            target.parameters.push_back ({ parameter->getName (64), parameter->getLabel() });

    ClassificationScores scores;
    scores.categoryProfile = profileFromCategoryToken (target.categoryToken);
    scores.categorySubtype = subtypeFromNames (scores.categoryProfile, target.categoryToken, target.name);
    classifyByNames (target, scores);
    return scores;
}

// Scores are stored first, then the classification is re-chosen from the trace controls; with no
// plug-in hosted that step returns early and leaves the previous classification. The mapping is
// always cleared because it was built against the target just replaced.
void BrivolanAudioProcessor::classifyHostedTarget (const ClassificationScores& newScores)
{
    const juce::ScopedLock sl (processingLock);

    classificationScores = newScores;
    selectProfileFromTraceFocus();
    clearParameterMapping();
}

// Resets both the scores and the classification, unlike classifyHostedTarget, which keeps a
// classification only the trace controls decide.
void BrivolanAudioProcessor::clearHostedTargetClassification()
{
    const juce::ScopedLock sl (processingLock);

    classificationScores = {};
    classification = {};
    clearParameterMapping();
}

//==============================================================================
void BrivolanAudioProcessor::setMeasurementClassification (int profile, int subtype)
{
    const juce::ScopedLock sl (processingLock);

    // A subtype of None is filled in from A's category token and name under the given profile;
    // traceControlPair never yields None, so only other callers reach this.
    if (subtype == measurementSubtypeNone)
        subtype = subtypeFromNames (profile, hosted.a.getCategoryToken(), hosted.a.getName());

    classification = classificationFor (profile, subtype);
}

void BrivolanAudioProcessor::selectProfileFromTraceFocus()
{
    const juce::ScopedLock sl (processingLock);

    // Without a hosted plugin the current classification stays as it is.
    if (! hasHostedPlugin())
        return;

    const auto pair = traceControlPair (toTraceFocus (parameterCache.choice (ParameterIndex::traceFocus)), getRealityCheckMode());
    setMeasurementClassification (pair.profile, pair.subtype);
}

// Reads the same controls as selectProfileFromTraceFocus but without the lock. For example, a
// focus other than Limiter or Saturation with reality-check mode 2 gives true.
bool BrivolanAudioProcessor::traceControlsSelectTimeBased() const noexcept
{
    if (! hasHostedPlugin())
        return false;

    return traceControlPair (toTraceFocus (parameterCache.choice (ParameterIndex::traceFocus)), getRealityCheckMode()).profile == measurementProfileTimeBased;
}

void BrivolanAudioProcessor::runRealityCheck (const TraceReportSnapshot& snapshot)
{
    const juce::ScopedLock sl (processingLock);

    // A running or completed full trace holds the classification, so the check changes nothing
    // then.
    if (! hasHostedPlugin() || isFullTraceRunning() || isFullTraceComplete())
        return;

    const auto pair = traceControlPair (toTraceFocus (parameterCache.choice (ParameterIndex::traceFocus)), getRealityCheckMode());

    // When the controls no longer match, e.g. the mode moved from 1 to 2, A is reclassified and
    // the capture reset. Returning here keeps the measured comparison off a capture taken under
    // the old classification.
    if (classification.measurementProfile != pair.profile || classification.measurementSubtype != pair.subtype)
    {
        setMeasurementClassification (pair.profile, pair.subtype);
        resetCaptureState();
        return;
    }

    // The parameter's own choices are 0..3, so only a value from outside them gets here.
    if (std::lround (parameterCache.raw (ParameterIndex::realityCheckMode)) < 0)
        runMeasuredRealityComparison (snapshot);
}

// Both values are read under the lock so they come from the same classification.
std::pair<int, int> BrivolanAudioProcessor::classifiedProfileAndSubtype() const
{
    const juce::ScopedLock sl (processingLock);
    return { classification.measurementProfile, classification.measurementSubtype };
}

//==============================================================================
void BrivolanAudioProcessor::clearParameterMapping()
{
    probeEngine.clearParameterMapping();
}
