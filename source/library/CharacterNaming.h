#pragma once

#include "library/LibraryStateEntry.h"

#include <juce_core/juce_core.h>

#include <array>

/*
    Names the character of a measured state: an archetype title with up to two trait words,
    then, when the state carries a parameter-probe summary, how its mapped controls behave.
    Its five area scores are weighted for naming, not the live diagnosis's. Readings that are
    not finite count as 0. Message thread; no state.
*/

/** What the probe phrases of a state say about its mapped controls. */
struct ProbePhraseFlags
{
    int phraseCount = 0;
    int subtleCount = 0; // phrases holding "stays subtle"
    bool levelShift = false;
    bool lowBias = false;
    bool topBias = false;
    bool focused = false;
    bool broad = false;
    bool phaseShift = false;
    bool levelHandling = false;
    bool colourShift = false;
    bool costShift = false;
    bool feelAsymmetry = false;
    bool shapeAsymmetry = false;
    bool allSubtle = false; // two phrases or more, all of them subtle
};

/** The readings of a state that its character is named from; units as in the library entry. */
struct CharacterInputs
{
    int profile = 0; // MeasurementProfile
    int subtype = 0; // MeasurementSubtype
    bool targeted = false;
    bool hasReference = false;
    bool hasMetricSnapshot = false; // without it the five area scores are 0
    /** Tone, level, colour, space and cost: whether any figure of the area was measured; an area without one scores 0 and names no trait. */
    std::array<bool, 5> areaMeasured { true, true, true, true, true };
    float responseSpanDb = 0.0f;
    float resonanceGainDb = 0.0f;
    float estimatedRatio = 1.0f;
    float kneeWidthEstimateDb = 0.0f;
    float makeupGainEstimateDb = 0.0f;
    float thdPercent = 0.0f;
    float imdPercent = 0.0f;
    float aliasRatioPercent = 0.0f;
    float driveCompressionDb = 0.0f; // a saturation trace's gain at its quietest 1 kHz step less that at its hottest
    float stereoCorrelation = 0.0f;
    float stereoWidth = 0.0f;
    float interChannelDelayMs = 0.0f;
    float latencyMs = 0.0f;
    float realtimeLoadPercent = 0.0f;
    float delayTimeMs = 0.0f;
    float delayFeedbackPercent = 0.0f;
    int delayTapCount = 0;
    float delayDampingDb = 0.0f;
    float delayModulationRateHz = 0.0f;
    float delayModulationDepthMs = 0.0f;
    float delayToneStabilityPercent = 0.0f;
    float reverbPreDelayMs = 0.0f;
    float reverbDecay60Ms = 0.0f;
    float reverbDensity = 0.0f;
    float reverbDampingDb = 0.0f;
    float reverbLateEnergyPercent = 0.0f;
    juce::String probeSummary;
    ProbePhraseFlags probeFlags;
};

/** The inputs of a saved state; its probe summary falls back to the known trait lines of its findings. */
CharacterInputs characterInputsFromEntry (const LibraryStateEntry& entry);

/** The five area scores (tone, level, colour, space, cost), 0..100, that the character is named from. */
std::array<float, 5> characterAreaScores (const CharacterInputs& inputs);

/** The title with its trait words, then the mapped-controls sentence when there is one. */
juce::String describeCharacter (const CharacterInputs& inputs);

/** One sentence on the mapped controls, or empty when no probe phrase was read. */
juce::String describeMappedControls (const ProbePhraseFlags& flags);

/** The flags of the known trait phrases in a probe summary. */
ProbePhraseFlags probePhraseFlagsFromText (const juce::String& text);

/** The phrases of a text split at line breaks, "  •  " and " • ", trimmed, blank ones dropped. */
juce::StringArray splitPhraseList (const juce::String& text);

/** The phrases that hold a known trait phrase, stripped of leading "-", one per line. */
juce::String keepKnownTraitLines (const juce::String& text);

/** True when the text holds one of the phrases the parameter probe writes about a control. */
bool isKnownTraitPhrase (const juce::String& text);
