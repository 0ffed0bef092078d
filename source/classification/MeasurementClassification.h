#pragma once

#include <juce_core/juce_core.h>

#include <array>

/*
    The vocabulary that describes a target. Every enumeration is stored as a plain int:
    values are saved in library files and reports, so a value outside the listed range
    is legal and reads as the fallback name (entry 0 of its table).
*/

/** What kind of processor the target is. */
enum MeasurementProfile : int
{
    measurementProfileGeneric = 0,
    measurementProfileEq = 1,
    measurementProfileDynamics = 2,
    measurementProfileHarmonic = 3,
    measurementProfileTimeBased = 4,
    measurementProfilePitch = 5,
    measurementProfileModulation = 6,
    measurementProfileRestoration = 7,
    measurementProfileSpatial = 8,
    measurementProfileInstrument = 9,
    measurementProfileUtility = 10
};

/** How well the measurement program covers a profile. */
enum MeasurementSupport : int
{
    measurementSupportUnsupported = 0,
    measurementSupportBaseline = 1,
    measurementSupportTargeted = 2
};

/** The narrower kind of target. */
enum MeasurementSubtype : int
{
    measurementSubtypeNone = 0,
    measurementSubtypeEqualizer = 1,
    measurementSubtypeCompressor = 2,
    measurementSubtypeLimiter = 3,
    measurementSubtypeGateExpander = 4,
    measurementSubtypeSaturator = 5,
    measurementSubtypeClipper = 6,
    measurementSubtypeExciter = 7,
    measurementSubtypeDelay = 8,
    measurementSubtypeReverb = 9,
    measurementSubtypePitchShifter = 10,
    measurementSubtypePitchCorrector = 11,
    measurementSubtypeHarmonizer = 12,
    measurementSubtypeChorus = 13,
    measurementSubtypeFlanger = 14,
    measurementSubtypePhaser = 15,
    measurementSubtypeTremolo = 16,
    measurementSubtypeVibrato = 17,
    measurementSubtypeDenoise = 18,
    measurementSubtypeDehum = 19,
    measurementSubtypeDeclick = 20,
    measurementSubtypeRepair = 21
};

/** The group of metrics that applies to a subtype. */
enum MetricSet : int
{
    metricSetNone = 0,
    metricSetSharedObservables = 1,
    metricSetEqCore = 2,
    metricSetDynamicsCore = 3,
    metricSetHarmonicCore = 4,
    metricSetDelayCore = 5,
    metricSetReverbCore = 6,
    metricSetPitchCore = 7,
    metricSetPitchCorrectionCore = 8,
    metricSetModulationCore = 9,
    metricSetRestorationCore = 10
};

/** A probe stimulus suited to a subtype. */
enum StimulusRecipe : int
{
    stimulusRecipeNone = 0,
    stimulusRecipeTransferSweep = 1,
    stimulusRecipeImpulseResponse = 2,
    stimulusRecipeLevelSweep = 3,
    stimulusRecipeBurstEnvelope = 4,
    stimulusRecipeHarmonicSine = 5,
    stimulusRecipeAliasSine = 6,
    stimulusRecipeImdTwoTone = 7,
    stimulusRecipeImpulseTail = 8,
    stimulusRecipeBurstDecay = 9,
    stimulusRecipeFeedbackTrace = 10,
    stimulusRecipeNoteSweep = 11,
    stimulusRecipeIntervalPair = 12,
    stimulusRecipeModulatedTone = 13,
    stimulusRecipeStereoPhasePass = 14,
    stimulusRecipeDegradedReferencePair = 15,
    stimulusRecipeNoiseProfilePair = 16,
    stimulusRecipeTransientRecoveryPair = 17
};

//==============================================================================
/** Display names indexed by value; entry 0 is also the name of every unlisted value. */
inline constexpr std::array<const char*, 11> measurementProfileNames {
    "Generic",
    "EQ",
    "Dynamics",
    "Harmonic",
    "Time-Based",
    "Pitch",
    "Modulation",
    "Restoration",
    "Spatial",
    "Instrument",
    "Utility"
};

inline constexpr std::array<const char*, 3> measurementSupportNames { "Unsupported", "Baseline", "Targeted" };

inline constexpr std::array<const char*, 22> measurementSubtypeNames {
    "None",
    "Equalizer",
    "Compressor",
    "Limiter",
    "Gate / Expander",
    "Saturator",
    "Clipper",
    "Exciter",
    "Delay",
    "Reverb",
    "Pitch Shifter",
    "Pitch Corrector",
    "Harmonizer",
    "Chorus",
    "Flanger",
    "Phaser",
    "Tremolo",
    "Vibrato",
    "Denoise",
    "Dehum",
    "Declick",
    "Repair"
};

inline constexpr std::array<const char*, 11> metricSetNames {
    "None",
    "Shared Observables",
    "EQ Core",
    "Dynamics Core",
    "Harmonic Core",
    "Delay Core",
    "Reverb Core",
    "Pitch Core",
    "Pitch Correction Core",
    "Modulation Core",
    "Restoration Core"
};

inline constexpr std::array<const char*, 18> stimulusRecipeNames {
    "None",
    "Transfer Sweep",
    "Impulse Response",
    "Level Sweep",
    "Burst Envelope",
    "Harmonic Sine",
    "Alias Sine",
    "IMD Two-Tone",
    "Impulse Tail",
    "Burst Decay",
    "Feedback Trace",
    "Note Sweep",
    "Interval Pair",
    "Modulated Tone",
    "Stereo Phase Pass",
    "Degraded Reference Pair",
    "Noise Profile Pair",
    "Transient Recovery Pair"
};

static_assert (measurementProfileNames.size() == measurementProfileUtility + 1);
static_assert (measurementSupportNames.size() == measurementSupportTargeted + 1);
static_assert (measurementSubtypeNames.size() == measurementSubtypeRepair + 1);
static_assert (metricSetNames.size() == metricSetRestorationCore + 1);
static_assert (stimulusRecipeNames.size() == stimulusRecipeTransientRecoveryPair + 1);

juce::String measurementProfileName (int profile);
juce::String measurementSupportName (int support);
juce::String measurementSubtypeName (int subtype);
juce::String metricSetName (int metricSet);
juce::String stimulusRecipeName (int recipe);

//==============================================================================
/** Most stimulus recipes any subtype recommends is three; the fourth slot stays 0. */
constexpr int maxStimulusRecipes = 4;

/** A target's classification. Support, metric set and recipes always follow from profile and subtype once set. */
struct MeasurementClassification
{
    int measurementProfile = measurementProfileGeneric;
    int measurementSupport = measurementSupportUnsupported;
    int measurementSubtype = measurementSubtypeNone;
    int metricSet = metricSetNone;
    int stimulusRecipes[maxStimulusRecipes] {};
    int stimulusRecipeCount = 0;
};

/** Targeted for EQ, Dynamics and Harmonic; Baseline for Time-Based, Pitch, Modulation and Restoration; else Unsupported. */
int supportForProfile (int profile) noexcept;

/** True exactly for the profiles whose support is Targeted. */
bool isTargetedProfile (int profile) noexcept;

/** Never metricSetNone: an unlisted subtype gets Shared Observables. */
int metricSetForSubtype (int subtype) noexcept;

/** Zeroes all four slots, writes the subtype's recipes in order and returns their count (0 for an unlisted subtype). */
int recommendedStimulusRecipes (int subtype, int (&slots)[maxStimulusRecipes]) noexcept;

/** x placed in lo..hi as a fraction limited to 0..1; 0 for an empty or reversed range. */
float normaliseToRange (float x, float lo, float hi) noexcept;

/** The classification of a profile and subtype, with support, metric set and recipes derived from them. */
MeasurementClassification classificationFor (int profile, int subtype) noexcept;
