#pragma once

#include <juce_core/juce_core.h>

/**
    What moving one of the target's controls did, as read by the parameter probe mapping.
    An empty read has empty texts, every number 0 and every flag false.
*/
struct MappedControlRead
{
    /** Probe tones of a filled read. */
    static constexpr int maxTones = 16;

    juce::String name;
    juce::String changeText; // name, value text now " -> " value text at the chosen move
    juce::String notes; // joined by " / "
    juce::String moveText; // the sentences of the chosen move

    float strength = 0.0f;
    float confidence = 0.0f; // 0..1
    float consistency = 0.0f; // 0..1, repeat read against the chosen move
    int sweepDirectionCount = 0;
    float peakFrequencyHz = 0.0f;
    float peakChangeDb = 0.0f; // not negative
    float claimedChangeDb = 0.0f; // announced by a gain control's own texts
    float observedChangeDb = 0.0f; // peak change with the sign of the claim
    float displayedFrequencyHz = 0.0f;
    float displayedQ = 0.0f;
    int toneCount = 0;
    float toneFrequencies[maxTones] {}; // Hz
    float levelChangesDb[maxTones] {}; // move minus reference
    float levelDependencyChangeDb = 0.0f;
    float breadth = 0.0f; // share of tones that moved clearly, 0..1
    float peakPhaseChangeDeg = 0.0f; // not negative
    float residueChangePercent = 0.0f; // percentage points at 250 Hz
    float latencyChangeMs = 0.0f;
    float costChangePercent = 0.0f; // percent of real time

    bool subtle = false;
    bool uniformShift = false;
    bool darker = false;
    bool brighter = false;
    bool focused = false;
    bool broad = false;
    bool phaseMoves = false;
    bool levelControlChanges = false;
    bool harmonicsChange = false;
    bool costRises = false;
    bool asymmetric = false; // the two best moves differ clearly
    bool boostBroader = false; // the upward move is broader
    bool boostTighter = false; // the upward move is narrower
    bool phaseSwingAsymmetric = false; // phase change differs between directions
    bool claimChecked = false; // a claimed gain change was compared
};
