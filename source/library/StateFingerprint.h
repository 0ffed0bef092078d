#pragma once

#include "library/ProfileScore.h"

#include <array>

constexpr int fingerprintAxisCount = 12;

/**
    Twelve axis values 0..100 that condense a saved state, in this order: tone contour, band
    focus, phase movement, level reactivity, peak grip, timing smoothness, harmonic color,
    artifact edge, stereo width, mono fragility, buffered timing, CPU weight.
*/
struct StateFingerprint
{
    std::array<float, fingerprintAxisCount> values {};

    float& operator[] (int axis) { return values[(size_t) axis]; }
    float operator[] (int axis) const { return values[(size_t) axis]; }
};

/**
    The fingerprint of five scores: axes 0, 3, 6, 8 and 11 copy the tone, level, nonlinear,
    stereo and cost scores as they are; the others are weighted mixes limited to 0..100.
*/
StateFingerprint deriveFingerprint (const ProfileScores& scores);

/** The axis's name as the texts print it; "character" outside 0..11. */
juce::String fingerprintAxisName (int axis);

/** How a state that moved up on the axis reads ("adds more tone contour"); "changes" outside 0..11. */
juce::String fingerprintAxisIncreaseWords (int axis);

/** How a state that moved down on the axis reads ("moves closer to flat"); "changes" outside 0..11. */
juce::String fingerprintAxisDecreaseWords (int axis);
