/*
 * Turns a plug-in's category text and name into a category token, a measurement profile and a
 * subtype, all by case-insensitive substring or exact-text tests where the first match wins.
 * normaliseCategoryToken maps free category text to a fixed token. profileFromCategoryToken maps
 * that token to a profile. subtypeFromNames then picks a subtype within the profile from the token
 * and the name. The functions keep no state, so they can be called in any order.
 */
#include "classification/CategoryTokens.h"

#include "classification/MeasurementClassification.h"

#include <initializer_list>

namespace
{
// Plain substring tests: category texts are paths like "Fx|Dynamics", not words.
bool containsAny (const juce::String& text, std::initializer_list<const char*> words)
{
    for (auto* word : words)
        if (text.contains (word))
            return true;

    return false;
}

// Both texts arrive lowercased from subtypeFromNames. Limiter words are tested before gate words,
// so a name holding both counts as a limiter, and anything else is a compressor.
int dynamicsSubtype (const juce::String& token, const juce::String& name)
{
    if (token.contains ("limit") || containsAny (name, { "limit", "maxim" }))
        return measurementSubtypeLimiter;

    if (token.contains ("gate") || containsAny (name, { "gate", "expand" }))
        return measurementSubtypeGateExpander;

    return measurementSubtypeCompressor;
}

int harmonicSubtype (const juce::String& name)
{
    if (name.contains ("clip"))
        return measurementSubtypeClipper;

    if (name.contains ("excit"))
        return measurementSubtypeExciter;

    return measurementSubtypeSaturator;
}

// The token must equal "delay" exactly, so a "rverb" token gives a reverb unless the name mentions
// delay or echo.
int timeBasedSubtype (const juce::String& token, const juce::String& name)
{
    if (token == "delay" || containsAny (name, { "delay", "echo" }))
        return measurementSubtypeDelay;

    return measurementSubtypeReverb;
}

// "auto" alone is enough for a corrector, and correction is tested before harmony, so "auto
// harmony" gives a pitch corrector.
int pitchSubtype (const juce::String& name)
{
    if (containsAny (name, { "tune", "correct", "auto" }))
        return measurementSubtypePitchCorrector;

    if (containsAny (name, { "harmon", "voice" }))
        return measurementSubtypeHarmonizer;

    return measurementSubtypePitchShifter;
}

int modulationSubtype (const juce::String& name)
{
    if (name.contains ("flanger"))
        return measurementSubtypeFlanger;
    if (name.contains ("phaser"))
        return measurementSubtypePhaser;
    if (name.contains ("tremolo"))
        return measurementSubtypeTremolo;
    if (name.contains ("vibrato"))
        return measurementSubtypeVibrato;

    return measurementSubtypeChorus;
}

// Hum is tested before click and noise, so a name mentioning both hum and noise counts as dehum; a
// name with none of these words gives repair.
int restorationSubtype (const juce::String& name)
{
    if (containsAny (name, { "dehum", "hum" }))
        return measurementSubtypeDehum;
    if (containsAny (name, { "declick", "click" }))
        return measurementSubtypeDeclick;
    if (containsAny (name, { "denoise", "noise" }))
        return measurementSubtypeDenoise;

    return measurementSubtypeRepair;
}
} // namespace

// The instrument flag overrides any category, and empty or all-blank text gives "Other". Text
// matching no list comes back trimmed with its case kept, so profileFromCategoryToken maps it to
// the generic profile unless it equals a token.
juce::String normaliseCategoryToken (const juce::String& category, bool isInstrument)
{
    if (isInstrument)
        return "Instrument";

    const auto trimmed = category.trim();

    if (trimmed.isEmpty())
        return "Other";

    // For example, "Fx|Dynamics" lowercases to "fx|dynamics" and matches "dynamic" long before
    // "fx" could give "Effect"; "Mod Delay" becomes "Delay" because delay is tested before "mod".
    const auto text = trimmed.toLowerCase();

    // The order decides when a category names several kinds.
    if (containsAny (text, { "dynamic", "compress", "limiter", "gate", "expander" }))
        return "Dynamics";
    if (containsAny (text, { "eq", "equalizer", "equaliser" }))
        return "EQ";
    if (containsAny (text, { "pitch", "tune", "formant" }))
        return "PitchShift";
    if (containsAny (text, { "reverb", "rverb" }))
        return "Rverb";
    if (containsAny (text, { "delay", "echo" }))
        return "Delay";
    if (containsAny (text, { "mod", "chorus", "flanger", "phaser", "vibrato", "tremolo" }))
        return "Modulation";
    if (containsAny (text, { "harm", "satur", "distort", "clip", "drive", "exciter" }))
        return "Harmonic";
    if (containsAny (text, { "noise", "restor", "denoise", "reduction" }))
        return "Noise Reduction";
    if (text.contains ("dither"))
        return "Dither";
    if (containsAny (text, { "soundfield", "surround", "spatial", "immersive", "ambisonic" }))
        return "SoundField";
    if (containsAny (text, { "hardware", "external", "insert" }))
        return "Hardware";
    if (containsAny (text, { "effect", "fx" }))
        return "Effect";
    if (containsAny (text, { "other", "utility", "meter", "analysis" }))
        return "Other";

    return trimmed;
}

// Only exact tokens count once trimmed and lowercased, so "Effect", "Hardware", "Other" and any
// passed-through category text all give the generic profile; "Rverb" and "Delay" share the
// time-based profile.
int profileFromCategoryToken (const juce::String& token)
{
    const auto text = token.trim().toLowerCase();

    if (text == "eq")
        return measurementProfileEq;
    if (text == "dynamics")
        return measurementProfileDynamics;
    if (text == "harmonic")
        return measurementProfileHarmonic;
    if (text == "rverb" || text == "delay")
        return measurementProfileTimeBased;
    if (text == "pitchshift")
        return measurementProfilePitch;
    if (text == "modulation")
        return measurementProfileModulation;
    if (text == "noise reduction")
        return measurementProfileRestoration;
    if (text == "soundfield")
        return measurementProfileSpatial;
    if (text == "instrument")
        return measurementProfileInstrument;
    if (text == "dither")
        return measurementProfileUtility;

    return measurementProfileGeneric;
}

int subtypeFromNames (int profile, const juce::String& token, const juce::String& name)
{
    // The helpers test lowercase words only, so both texts are lowered here first.
    const auto lowerToken = token.trim().toLowerCase();
    const auto lowerName = name.trim().toLowerCase();

    switch (profile)
    {
        case measurementProfileEq: return measurementSubtypeEqualizer;
        case measurementProfileDynamics: return dynamicsSubtype (lowerToken, lowerName);
        case measurementProfileHarmonic: return harmonicSubtype (lowerName);
        case measurementProfileTimeBased: return timeBasedSubtype (lowerToken, lowerName);
        case measurementProfilePitch: return pitchSubtype (lowerName);
        case measurementProfileModulation: return modulationSubtype (lowerName);
        case measurementProfileRestoration: return restorationSubtype (lowerName);
        // The spatial, instrument, utility and generic profiles have no subtypes.
        default: return measurementSubtypeNone;
    }
}
