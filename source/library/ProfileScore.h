#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The slots of an entry's five scores; readers take a score by its slot. */
enum ProfileScoreSlot : int
{
    profileScoreTone = 0, // transfer
    profileScoreLevel, // dynamics
    profileScoreNonlinear,
    profileScoreStereo, // space
    profileScoreCost, // latency and load
    profileScoreCount
};

/** One score of a saved state, shown by the diagnosis texts and stored with library entries. */
struct ProfileScore
{
    juce::String label; // short name
    juce::String detail; // what the score is made of
    juce::uint32 colour = 0; // ARGB; 0 is transparent
    float value = 0.0f; // 0..100
};

using ProfileScores = std::array<ProfileScore, profileScoreCount>;
