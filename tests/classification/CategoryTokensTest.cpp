/*
 * Checks three functions of the category stage against tables of cases. normaliseCategoryToken
 * turns category text and an instrument flag into a token. profileFromCategoryToken turns a token
 * into a profile number. subtypeFromNames picks a subtype from a profile, a token and a name. Each
 * test walks its table and streams the failing row's inputs into the message. The last test chains
 * the first two functions, because a token made by the normaliser must name the profile its
 * category stands for.
 */
#include "classification/CategoryTokens.h"
#include "classification/MeasurementClassification.h"

#include <gtest/gtest.h>

namespace category_tokens_test
{
namespace
{
// One row for normaliseCategoryToken: the raw category text, the instrument flag and the token
// expected back. The last two rows show that the instrument flag wins over any text, even empty
// text.
struct TokenCase
{
    const char* category;
    bool isInstrument;
    const char* token;
};

// Row order pins the search order: for "Fx|Dynamics|EQ" the Dynamics test runs before the EQ test,
// and the first hit decides. The cases show that matching finds a word anywhere and ignores case,
// so "Sequencer" and "Frequency Tools" both hold "eq" and give EQ, and "Model" gives Modulation.
// "Fx|Analyzer" matches no kind but holds "Fx", so it gives Effect. "Utility", blank and empty
// text give Other.
const TokenCase tokenCases[] {
    { "Fx|Dynamics|EQ", false, "Dynamics" }, // dynamics is tested before eq
    { "Fx|EQ", false, "EQ" },
    { "Fx|Reverb", false, "Rverb" },
    { "Fx|Delay", false, "Delay" },
    { "Fx|Pitch Shift", false, "PitchShift" },
    { "Fx|Distortion", false, "Harmonic" },
    { "Fx|Restoration", false, "Noise Reduction" },
    { "Fx|Spatial", false, "SoundField" },
    { "Fx|Chorus", false, "Modulation" },
    { "Fx|Dither", false, "Dither" },
    { "Fx|External", false, "Hardware" },
    { "Sequencer", false, "EQ" }, // substring tests catch words inside words
    { "Frequency Tools", false, "EQ" },
    { "Model", false, "Modulation" },
    { "Fx|Analyzer", false, "Effect" }, // "fx" before the other group
    { "Utility", false, "Other" },
    { "  Mastering  ", false, "Mastering" }, // the trimmed text, case kept
    { "   ", false, "Other" },
    { "", false, "Other" },
    { "Fx|Dynamics", true, "Instrument" },
    { "", true, "Instrument" },
};

// One row for profileFromCategoryToken. Unlike the normaliser, it compares the trimmed token as a
// whole, ignoring case. So "  Rverb  " and "DELAY" map to Time-Based. "Reverb" is not a token
// spelling and falls to Generic.
struct ProfileCase
{
    const char* token;
    int profile;
};

// Effect, Hardware, Other and Mastering all land on Generic, the same value the unknown "Reverb"
// gets.
const ProfileCase profileCases[] {
    { "EQ", measurementProfileEq },
    { "Dynamics", measurementProfileDynamics },
    { "Harmonic", measurementProfileHarmonic },
    { "  Rverb  ", measurementProfileTimeBased },
    { "DELAY", measurementProfileTimeBased },
    { "Reverb", measurementProfileGeneric }, // only the token spelling counts
    { "PitchShift", measurementProfilePitch },
    { "Modulation", measurementProfileModulation },
    { "Noise Reduction", measurementProfileRestoration },
    { "SoundField", measurementProfileSpatial },
    { "Instrument", measurementProfileInstrument },
    { "Dither", measurementProfileUtility },
    { "Effect", measurementProfileGeneric },
    { "Hardware", measurementProfileGeneric },
    { "Other", measurementProfileGeneric },
    { "Mastering", measurementProfileGeneric },
};

// One row for subtypeFromNames: the profile already chosen, the category token and the name. The
// token's text counts as evidence too, as the "Limiter" token row shows.
struct SubtypeCase
{
    int profile;
    const char* token;
    const char* name;
    int subtype;
};

// Only the given profile's rules run. An EQ always gives Equalizer, even for "Tube Limiter".
// Generic, Spatial, Instrument, Utility and -1 give None whatever the words. Inside Dynamics the
// limiter rules run first, so "Limit Gate" is a limiter. For Time-Based the token gives Delay only
// when, trimmed and in any case, it equals "Delay". "Delay Line" does not, so "Hall" makes it a
// reverb. A name such as "Echo Chamber" turns even an Rverb token into a delay.
const SubtypeCase subtypeCases[] {
    { measurementProfileEq, "EQ", "Tube Limiter", measurementSubtypeEqualizer },
    { measurementProfileDynamics, "Dynamics", "Bus Compressor", measurementSubtypeCompressor },
    { measurementProfileDynamics, "Dynamics", "MaximizerX", measurementSubtypeLimiter },
    { measurementProfileDynamics, "Dynamics", "Noise Gate", measurementSubtypeGateExpander },
    { measurementProfileDynamics, "Dynamics", "Limit Gate", measurementSubtypeLimiter }, // limiter rules first
    { measurementProfileDynamics, "Dynamics", "Upward Expander", measurementSubtypeGateExpander },
    { measurementProfileDynamics, "Limiter", "Bus", measurementSubtypeLimiter }, // the token counts for Dynamics
    { measurementProfileHarmonic, "Harmonic", "Soft Clipper", measurementSubtypeClipper },
    { measurementProfileHarmonic, "Harmonic", "Aural Exciter", measurementSubtypeExciter },
    { measurementProfileHarmonic, "Harmonic", "Tape", measurementSubtypeSaturator },
    { measurementProfileTimeBased, "Delay", "Hall", measurementSubtypeDelay },
    { measurementProfileTimeBased, " delay ", "Hall", measurementSubtypeDelay },
    { measurementProfileTimeBased, "Rverb", "Echo Chamber", measurementSubtypeDelay },
    { measurementProfileTimeBased, "Rverb", "Hall", measurementSubtypeReverb },
    { measurementProfileTimeBased, "Delay Line", "Hall", measurementSubtypeReverb }, // token compared whole
    { measurementProfilePitch, "PitchShift", "Tune Harmony", measurementSubtypePitchCorrector },
    { measurementProfilePitch, "PitchShift", "Vocal Harmony", measurementSubtypeHarmonizer },
    { measurementProfilePitch, "PitchShift", "Octaver", measurementSubtypePitchShifter },
    { measurementProfileModulation, "Modulation", "Jet Flanger", measurementSubtypeFlanger },
    { measurementProfileModulation, "Modulation", "Phaser 90", measurementSubtypePhaser },
    { measurementProfileModulation, "Modulation", "Tremolo", measurementSubtypeTremolo },
    { measurementProfileModulation, "Modulation", "Vibrato", measurementSubtypeVibrato },
    { measurementProfileModulation, "Modulation", "Dimension", measurementSubtypeChorus },
    { measurementProfileRestoration, "Noise Reduction", "Hum Noise", measurementSubtypeDehum },
    { measurementProfileRestoration, "Noise Reduction", "Click Fixer", measurementSubtypeDeclick },
    { measurementProfileRestoration, "Noise Reduction", "Denoiser", measurementSubtypeDenoise },
    { measurementProfileRestoration, "Noise Reduction", "Spectral", measurementSubtypeRepair },
    { measurementProfileGeneric, "Delay", "Delay", measurementSubtypeNone },
    { measurementProfileSpatial, "SoundField", "Noise Gate", measurementSubtypeNone },
    { measurementProfileInstrument, "Instrument", "Compressor", measurementSubtypeNone },
    { measurementProfileUtility, "Dither", "Limiter", measurementSubtypeNone },
    { -1, "Dynamics", "Limiter", measurementSubtypeNone },
};
} // namespace

TEST (CategoryTokens, CategoryTextBecomesTheFirstMatchingToken)
{
    for (const auto& c : tokenCases)
        EXPECT_EQ (normaliseCategoryToken (c.category, c.isInstrument), juce::String (c.token))
            << "category \"" << c.category << "\" instrument " << c.isInstrument;
}

TEST (CategoryTokens, TokenNamesItsProfileOnlyWhenEqualAsAWhole)
{
    for (const auto& c : profileCases)
        EXPECT_EQ (profileFromCategoryToken (c.token), c.profile) << "token \"" << c.token << "\"";
}

TEST (CategoryTokens, SubtypeFollowsTheProfilesKeywordRules)
{
    for (const auto& c : subtypeCases)
        EXPECT_EQ (subtypeFromNames (c.profile, c.token, c.name), c.subtype)
            << "profile " << c.profile << ", token \"" << c.token << "\", name \"" << c.name << "\"";
}

TEST (CategoryTokens, EveryTokenTheNormaliserMakesMapsBackToItsProfile)
{
    // The loader relies on the two functions agreeing: a token made from a category names its profile.
    const std::pair<const char*, int> made[] {
        { "Fx|EQ", measurementProfileEq },
        { "Fx|Dynamics", measurementProfileDynamics },
        { "Fx|Distortion", measurementProfileHarmonic },
        { "Fx|Reverb", measurementProfileTimeBased },
        { "Fx|Delay", measurementProfileTimeBased },
        { "Fx|Pitch Shift", measurementProfilePitch },
        { "Fx|Chorus", measurementProfileModulation },
        { "Fx|Restoration", measurementProfileRestoration },
        { "Fx|Spatial", measurementProfileSpatial },
        { "Fx|Dither", measurementProfileUtility },
    };

    // Each category goes through the normaliser and straight back into profileFromCategoryToken.
    // The token spelling must therefore match exactly: "Reverb" instead of "Rverb" would fall to
    // Generic.
    for (const auto& [category, profile] : made)
        EXPECT_EQ (profileFromCategoryToken (normaliseCategoryToken (category, false)), profile) << category;

    // With the instrument flag set, the category text is ignored, so even a bare "Fx" must map to
    // Instrument.
    EXPECT_EQ (profileFromCategoryToken (normaliseCategoryToken ("Fx", true)), measurementProfileInstrument);
}
} // namespace category_tokens_test
