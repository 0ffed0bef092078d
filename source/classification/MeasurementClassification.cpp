/*
 * Turns the integer vocabulary that describes a target into display names, and derives the parts
 * of a classification that follow from its profile and subtype. Every name lookup goes through one
 * table helper that sends any out-of-range value to entry 0, so a saved value outside the
 * enumerations still yields a name. classificationFor combines the derivations: support comes from
 * the profile, while the metric set and stimulus recipes come from the subtype. The two inputs are
 * not checked against each other, so a pairing such as a Dynamics profile with a Reverb subtype is
 * stored as given.
 */
#include "classification/MeasurementClassification.h"

#include <algorithm>
#include <initializer_list>

namespace
{
// The bound comes from the array type, so each table is checked against its own length. For
// example, profile 11 against the 11-entry profile table fails the check and returns "Generic", as
// does any negative value.
template <size_t size>
juce::String nameFromTable (const std::array<const char*, size>& table, int value)
{
    const auto index = (value >= 0 && value < (int) size) ? value : 0;
    return table[(size_t) index];
}

// Only the first recipes.size() slots are written, so the caller clears the rest beforehand. The
// assert checks, in debug builds only, that the list fits the four slots. The returned count is
// what callers store as stimulusRecipeCount.
int writeRecipes (int (&slots)[maxStimulusRecipes], std::initializer_list<int> recipes) noexcept
{
    jassert (recipes.size() <= (size_t) maxStimulusRecipes);
    std::copy (recipes.begin(), recipes.end(), slots);
    return (int) recipes.size();
}
} // namespace

juce::String measurementProfileName (int profile) { return nameFromTable (measurementProfileNames, profile); }
juce::String measurementSupportName (int support) { return nameFromTable (measurementSupportNames, support); }
juce::String measurementSubtypeName (int subtype) { return nameFromTable (measurementSubtypeNames, subtype); }
juce::String metricSetName (int metricSet) { return nameFromTable (metricSetNames, metricSet); }
juce::String stimulusRecipeName (int recipe) { return nameFromTable (stimulusRecipeNames, recipe); }

// Generic, Spatial, Instrument, Utility and any unlisted value all fall through to Unsupported.
int supportForProfile (int profile) noexcept
{
    switch (profile)
    {
        case measurementProfileEq:
        case measurementProfileDynamics:
        case measurementProfileHarmonic:
            return measurementSupportTargeted;

        case measurementProfileTimeBased:
        case measurementProfilePitch:
        case measurementProfileModulation:
        case measurementProfileRestoration:
            return measurementSupportBaseline;

        default:
            return measurementSupportUnsupported;
    }
}

// Defined through supportForProfile so that the set of targeted profiles is kept in one switch
// only.
bool isTargetedProfile (int profile) noexcept
{
    return supportForProfile (profile) == measurementSupportTargeted;
}

// Subtype None and any value outside the enumeration both get Shared Observables. A classification
// built through classificationFor therefore never carries metricSetNone.
int metricSetForSubtype (int subtype) noexcept
{
    switch (subtype)
    {
        case measurementSubtypeEqualizer:
            return metricSetEqCore;

        case measurementSubtypeCompressor:
        case measurementSubtypeLimiter:
        case measurementSubtypeGateExpander:
            return metricSetDynamicsCore;

        case measurementSubtypeSaturator:
        case measurementSubtypeClipper:
        case measurementSubtypeExciter:
            return metricSetHarmonicCore;

        case measurementSubtypeDelay:
            return metricSetDelayCore;

        case measurementSubtypeReverb:
            return metricSetReverbCore;

        case measurementSubtypePitchShifter:
        case measurementSubtypeHarmonizer:
            return metricSetPitchCore;

        case measurementSubtypePitchCorrector:
            return metricSetPitchCorrectionCore;

        case measurementSubtypeChorus:
        case measurementSubtypeFlanger:
        case measurementSubtypePhaser:
        case measurementSubtypeTremolo:
        case measurementSubtypeVibrato:
            return metricSetModulationCore;

        case measurementSubtypeDenoise:
        case measurementSubtypeDehum:
        case measurementSubtypeDeclick:
        case measurementSubtypeRepair:
            return metricSetRestorationCore;

        default:
            return metricSetSharedObservables;
    }
}

// Clearing first means every slot past the returned count reads stimulusRecipeNone. For example,
// Equalizer writes Transfer Sweep and Impulse Response into slots 0 and 1, returns 2, and slots 2
// and 3 stay 0. An unlisted subtype leaves all four cleared and returns 0.
int recommendedStimulusRecipes (int subtype, int (&slots)[maxStimulusRecipes]) noexcept
{
    std::fill (std::begin (slots), std::end (slots), (int) stimulusRecipeNone);

    switch (subtype)
    {
        case measurementSubtypeEqualizer:
            return writeRecipes (slots, { stimulusRecipeTransferSweep, stimulusRecipeImpulseResponse });

        case measurementSubtypeCompressor:
        case measurementSubtypeLimiter:
        case measurementSubtypeGateExpander:
            return writeRecipes (slots, { stimulusRecipeLevelSweep, stimulusRecipeBurstEnvelope });

        case measurementSubtypeSaturator:
        case measurementSubtypeClipper:
        case measurementSubtypeExciter:
            return writeRecipes (slots, { stimulusRecipeHarmonicSine, stimulusRecipeAliasSine, stimulusRecipeImdTwoTone });

        case measurementSubtypeDelay:
            return writeRecipes (slots, { stimulusRecipeImpulseTail, stimulusRecipeFeedbackTrace, stimulusRecipeModulatedTone });

        case measurementSubtypeReverb:
            return writeRecipes (slots, { stimulusRecipeImpulseTail, stimulusRecipeBurstDecay });

        case measurementSubtypePitchShifter:
        case measurementSubtypeHarmonizer:
            return writeRecipes (slots, { stimulusRecipeNoteSweep, stimulusRecipeIntervalPair, stimulusRecipeHarmonicSine });

        case measurementSubtypePitchCorrector:
            return writeRecipes (slots, { stimulusRecipeNoteSweep, stimulusRecipeIntervalPair });

        case measurementSubtypeChorus:
        case measurementSubtypeFlanger:
        case measurementSubtypePhaser:
        case measurementSubtypeVibrato:
            return writeRecipes (slots, { stimulusRecipeModulatedTone, stimulusRecipeStereoPhasePass });

        case measurementSubtypeTremolo:
            return writeRecipes (slots, { stimulusRecipeModulatedTone, stimulusRecipeBurstEnvelope });

        case measurementSubtypeDenoise:
            return writeRecipes (slots, { stimulusRecipeDegradedReferencePair, stimulusRecipeNoiseProfilePair });

        case measurementSubtypeDehum:
            return writeRecipes (slots, { stimulusRecipeDegradedReferencePair, stimulusRecipeNoiseProfilePair, stimulusRecipeHarmonicSine });

        case measurementSubtypeDeclick:
            return writeRecipes (slots, { stimulusRecipeDegradedReferencePair, stimulusRecipeTransientRecoveryPair });

        case measurementSubtypeRepair:
            return writeRecipes (slots, { stimulusRecipeDegradedReferencePair, stimulusRecipeNoiseProfilePair, stimulusRecipeTransientRecoveryPair });

        default:
            return 0;
    }
}

// Worked example: x = 15 in 10..20 gives (15 − 10) / 10 = 0.5. x = 25 is clamped to 1, and x = 5
// to 0. When lo equals hi the early return gives 0 instead of dividing by zero.
float normaliseToRange (float x, float lo, float hi) noexcept
{
    if (lo >= hi)
        return 0.0f;

    const auto v = (x - lo) / (hi - lo);
    return v < 0.0f ? 0.0f : std::min (1.0f, v);
}

// Each derived field is recomputed from the two arguments, so a stored classification can be
// rebuilt from profile and subtype alone. The recipe count is whatever recommendedStimulusRecipes
// wrote into the struct's own slots.
MeasurementClassification classificationFor (int profile, int subtype) noexcept
{
    MeasurementClassification c;
    c.measurementProfile = profile;
    c.measurementSupport = supportForProfile (profile);
    c.measurementSubtype = subtype;
    c.metricSet = metricSetForSubtype (subtype);
    c.stimulusRecipeCount = recommendedStimulusRecipes (subtype, c.stimulusRecipes);
    return c;
}
