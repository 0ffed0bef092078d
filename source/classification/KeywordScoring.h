#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/**
    Name evidence about plug-in A: how strongly its category token, name, maker and
    parameter texts point to each profile and subtype. Never the classification itself.
*/
struct ClassificationScores
{
    static constexpr int profileCount = 7; // EQ .. Restoration, profiles 1..7
    static constexpr int subtypeCount = 20;
    static constexpr float maxScore = 1.35f;

    int categoryProfile = 0; // MeasurementProfile of A's category token
    int categorySubtype = 0; // MeasurementSubtype of that profile, token and A's name
    std::array<float, profileCount> profileScores {}; // profiles 1..7 in order
    // Delay, Reverb, Compressor, Limiter, Gate / Expander, Saturator, Clipper, Exciter,
    // Pitch Shifter .. Repair: subtypes 8, 9, then 2..7, then 10..21.
    std::array<float, subtypeCount> subtypeScores {};

    /** Score of profile 1..7; 0 for every other value. */
    float profile (int measurementProfile) const noexcept;

    /** Score of a subtype that has one (2..21); 0 for None, Equalizer and unlisted values. */
    float subtype (int measurementSubtype) const noexcept;

    /** Adds to a profile's or subtype's score, limited at once to 0..maxScore; no-op for values without a score. */
    void addToProfile (int measurementProfile, float amount) noexcept;
    void addToSubtype (int measurementSubtype, float amount) noexcept;

    /** Zeroes the 27 scores, keeping the category's verdict. */
    void zeroScores() noexcept;
};

/** The texts of plug-in A that keyword scoring reads. */
struct TargetNames
{
    struct Parameter
    {
        juce::String name; // at most 64 characters
        juce::String label; // unit label
    };

    juce::String categoryToken;
    juce::String name;
    juce::String maker; // trimmed
    std::vector<Parameter> parameters; // in index order, missing entries left out
};

constexpr int nameKeywordGroupCount = 37;

/** How many scored texts hit each keyword group of scoreNameKeywords (group k at index k - 1). */
using KeywordHitCounts = std::array<int, nameKeywordGroupCount>;

/**
    Lower-case letters and digits with every other run of characters turned into one blank,
    trimmed and padded with one blank each side so that a contained keyword is a whole word
    or run of words. Empty when the text has no letter or digit.
*/
juce::String normaliseKeywordText (const juce::String& text);

/** True when the (already normalised) text holds the keyword, normalised here, as whole words; false when either is empty. */
bool containsKeyword (const juce::String& normalisedText, const juce::String& keyword);

/** containsKeyword for any keyword of the list, tested in order. */
bool containsAnyKeyword (const juce::String& normalisedText, const juce::StringArray& keywords);

/** Scores one text at weight `w` against the 37 name groups, counting each group it hits once. */
void scoreNameKeywords (const juce::String& text, float w, ClassificationScores& scores, KeywordHitCounts& hits);

/** Scores one text at weight `w` against the four plug-in type groups. */
void scorePluginTypeKeywords (const juce::String& text, float w, ClassificationScores& scores);

/** Rebuilds the 27 scores from A's texts (the category fields are left as they are). */
void classifyByNames (const TargetNames& target, ClassificationScores& scores);

/** The profile the seven profile scores clearly point to; 0 when undecided. */
int guessProfileFromScores (const ClassificationScores& scores) noexcept;

/** The subtype inside `profile` the subtype scores clearly point to; `defaultSubtype` when undecided or outside 1..7. */
int guessSubtypeFromScores (const ClassificationScores& scores, int profile, int defaultSubtype) noexcept;
