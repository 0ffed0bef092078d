#pragma once

#include "classification/KeywordScoring.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** One probed control of the parameter mapping as the comparison sees it. */
struct MappedControlEvidence
{
    juce::String normalisedName;
    float bestKey = -1.0f; // the largest ordering key of the results of that name; -1 when none
};

/** Everything the measured comparison of the reality check reads, gathered by its caller. */
struct MeasuredComparisonInputs
{
    // The snapshot just built.
    std::array<float, 160> magnitudeDb {};
    std::array<float, 160> groupDelayMs {};
    std::array<float, 512> impulseResponse {}; // peak at index 256
    bool hasReference = false;
    float residualPercent = 0.0f, thdPlusNoisePercent = 0.0f, thdPercent = 0.0f, imdPercent = 0.0f;
    float correlation = 0.0f, sideMidRatio = 0.0f, interChannelDelayMs = 0.0f;
    float ratioLike = 1.0f, curvePeakDb = 0.0f, gainDb = 0.0f, kneeWidthDb = 0.0f, gainOffsetDb = 0.0f;
    float dominantFrequencyHz = 0.0f;
    float measuredRmsDb = -120.0f; // below the silence floor no tone is read from the output
    float delayTimeMs = 0.0f;
    int delayTapCount = 0;
    float delayModulationRateHz = 0.0f, delayModulationDepthMs = 0.0f, delayToneStabilityPercent = 0.0f;
    float reverbDecay20Ms = 0.0f, reverbDensity = 0.0f;
    bool sequenceStarted = false;
    float levelCurveCoverage = 0.0f; // share of level-curve bins covered

    // The processor.
    int profile = 0, subtype = 0; // the classification in force
    ClassificationScores scores;
    float pitchShift = 0.0f, separateVoice = 0.0f, modulation = 0.0f, pitchDrift = 0.0f;
    float noiseReduction = 0.0f, hum = 0.0f, restorationLevel = 0.0f;
    int traceMode = 0;
    bool sequencePaused = false;
    int generatorType = 0; // in force: the parameter's choice in the hosted set-up
    float generatorFrequencyHz = 0.0f;
    juce::String categoryToken, name; // plug-in A's
    std::vector<MappedControlEvidence> mappedControls; // the mapping's candidates, empty unless it ran
};

struct MeasuredComparisonOutcome
{
    bool changed = false; // profile or subtype differ from the inputs'
    int profile = 0;
    int subtype = 0;
    bool resetCapture = false; // the profile moved into or out of Time-Based .. Restoration
};

/** Output levels at or below this read as silence, which says nothing about pitch. */
inline constexpr float measuredSilenceFloorDb = -90.0f;

/**
    The measured side of the reality check: re-decides Delay against Reverb for a Time-Based
    target, and for targets whose category says nothing specific moves the classification
    to the profile and subtype the measured and name evidence clearly support.
*/
MeasuredComparisonOutcome runMeasuredComparison (const MeasuredComparisonInputs& in);
