#pragma once

#include "processor/mapping/ParameterMapping.h"
#include "processor/mapping/ProbeResponse.h"

#include <juce_core/juce_core.h>

/** One measured move of one control: numbers, character flags and sentences. An empty read is all zero. */
struct ControlMoveRead
{
    juce::String moveText; // the move's sentences joined by " "
    juce::String directionLabel; // "Upward" or "Downward"
    float targetValue = 0.0f; // normalised value the control was moved to
    bool withCompanions = false; // the band's frequency, Q and gain were set first
    float strength = 0.0f;
    float peakChangeDb = 0.0f;
    float levelDependencyChangeDb = 0.0f;
    float breadth = 0.0f; // share of tones that moved clearly
    float peakPhaseChangeDeg = 0.0f;
    float residueChangePercent = 0.0f;
    float latencyChangeMs = 0.0f;
    float costChangePercent = 0.0f;
    float peakFrequencyHz = 0.0f;
    bool subtle = false, uniformShift = false, darker = false, brighter = false, focused = false, broad = false;
    bool phaseMoves = false, levelControlChanges = false, harmonicsChange = false, costRises = false;
    bool valid = false;
    int toneCount = 0;
    float toneFrequencies[ProbeResponse::toneCount] {};
    float levelChangesDb[ProbeResponse::toneCount] {};
};

/**
    A move's response against its reference. Invalid when either is invalid, when the move's
    latency exceeds the mapping's baseline latency by more than 120 ms, or its cost the
    reference's by more than 250 points.
*/
ControlMoveRead compareMoveWithReference (const ProbeResponse& move,
    const ProbeResponse& reference,
    float baselineLatencyMs,
    float targetValue,
    const juce::String& directionLabel,
    bool withCompanions);

/** Whether a search's current best move gives way to `move` (the same rule in sweeps and role values). */
bool moveReplacesBest (const ControlMoveRead& move, const ControlMoveRead& best) noexcept;

struct MoveRepeatability
{
    float consistency = 0.0f;
    float confidence = 0.0f;
};

/** How well a repeated move agrees with the first; (0, 0) when either is invalid. */
MoveRepeatability compareRepeatedMove (const ControlMoveRead& move, const ControlMoveRead& repeat) noexcept;

/** A parameter's value text, and whether the parameter gave it (the percentage fallback is no reading). */
struct MirroredValueText
{
    juce::String text;
    bool fromParameter = false;
};

/** The texts and numbers a read of one control needs besides its moves. */
struct MappedControlTexts
{
    MirroredValueText from, to; // the control at its current value and at the chosen move
    MirroredValueText frequency; // the band's frequency parameter at its probe value; empty when none
    MirroredValueText q; // the band's Q parameter at its probe value; empty when none
};

/** The moves of one control's read: both sweeps and the role values, any of them invalid. */
struct ControlMoves
{
    ControlMoveRead down, up, role;
};

/** The best and the second-best valid move, in the order down, up, role; ties keep the earlier. */
void pickBestMoves (const ControlMoves& moves, ControlMoveRead& best, ControlMoveRead& second);

/** The signed level change at the tone of the largest absolute change (a cut is negative). */
float signedPeakChangeDb (const ControlMoveRead& read) noexcept;

/** Whether a read with these figures goes into the mapping's results; a subtle best move never does. */
bool passesReliabilityGate (const ControlMoveRead& best, const MoveRepeatability& repeatability) noexcept;

/**
    The result of a read that passed the reliability gate: summary, notes, the claim of a gain
    control against what was observed, and the symmetry remarks.
*/
MappingProbeResult describeReliableRead (const MappingCandidate& candidate,
    const ControlMoves& moves,
    const ControlMoveRead& best,
    const ControlMoveRead& second,
    const MoveRepeatability& repeatability,
    const MappedControlTexts& texts);

//==============================================================================
/** x with d fixed decimals, or for d = 0 in the general form with at most six significant digits. */
juce::String formatProbeNumber (double x, int decimals);

/** formatProbeNumber with "+" in front of values >= 0, then the unit. */
juce::String formatSignedValue (double value, const juce::String& unit, int decimals);

/** "250 Hz", "1.0 kHz", "12.5 kHz". */
juce::String probeFrequencyText (double frequencyHz);

/** `large` decimals when |value| >= limit, else `small`. */
int decimalsBySize (double value, int large, int small, double limit) noexcept;
