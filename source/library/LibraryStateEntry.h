#pragma once

#include "classification/MeasurementClassification.h"
#include "library/ProfileScore.h"
#include "library/StateFingerprint.h"

#include <juce_core/juce_core.h>

#include <array>

/** ARGB of the palette's accentCyan (94, 223, 232): the colour of an entry, and of a score read without one. */
constexpr juce::uint32 libraryDefaultColourArgb = 0xff5edfe8;

/** One saved trace or state of the library; member names are the attributes of the library file. */
struct LibraryStateEntry
{
    juce::String key; // unique; a saved trace's is its measurementKey with a save-time suffix
    juce::String measurementKey;
    juce::String target; // plug-in name
    juce::String manufacturer;
    juce::String label;
    juce::String stateLabel; // "Reference", "Saved Trace", a typed name ...
    juce::String contextLabel;
    juce::String hostCategory;
    int measurementProfile = 0;
    int measurementSupport = 0;
    int measurementSubtype = 0;
    int metricSet = 0;
    std::array<int, maxStimulusRecipes> stimulusRecipes {};
    int stimulusRecipeCount = 0; // the first this many recipes are valid
    juce::String personality;
    juce::String behaviorSignature;
    juce::String diagnosis;
    juce::String findingSummary;
    juce::String traitSummary;
    juce::String meaning;
    juce::String parameterProbeSummary;
    juce::String traceReport; // JSON text; empty for a state without a report
    juce::String traceFocusLabel; // "EQ Trace" ...
    juce::String traceTestSet; // "eq" ...

    bool hasMetricSnapshot = false; // the metrics below hold measured values
    float responseSpanDb = 0.0f;
    float resonanceFrequencyHz = 0.0f;
    float resonanceGainDb = 0.0f;
    float estimatedRatio = 1.0f;
    float thresholdEstimateDb = -120.0f;
    float kneeWidthEstimateDb = 0.0f;
    float makeupGainEstimateDb = 0.0f;
    float delayTimeMs = 0.0f;
    float delayFeedbackPercent = 0.0f;
    int delayTapCount = 0;
    float delayDampingDb = 0.0f;
    float delayModulationRateHz = 0.0f;
    float delayModulationDepthMs = 0.0f;
    float delayToneStabilityPercent = 0.0f;
    float reverbPreDelayMs = 0.0f;
    float reverbDecay20Ms = 0.0f;
    float reverbDecay60Ms = 0.0f;
    float reverbDensity = 0.0f;
    float reverbDampingDb = 0.0f;
    float reverbLateEnergyPercent = 0.0f;
    float pitchShiftEvidence = 0.0f;
    float pitchVoiceEvidence = 0.0f;
    float modulationSidebandEvidence = 0.0f;
    float modulationDriftEvidence = 0.0f;
    float restorationNoiseEvidence = 0.0f;
    float restorationHumEvidence = 0.0f;
    float restorationToneLossEvidence = 0.0f;
    float thdPercent = 0.0f;
    float imdPercent = 0.0f;
    float aliasRatioPercent = 0.0f;
    float stereoCorrelation = 0.0f;
    float stereoWidth = 0.0f;
    float interChannelDelayMs = 0.0f;
    float latencyMs = 0.0f;
    float realtimeLoadPercent = 0.0f;
    float driveGainChangeDb = 0.0f; // a saturation trace's gain change at its hottest 1 kHz step
    float driveCompressionDb = 0.0f; // how much less gain that step got than the quietest one; below 0 when the drive lifts the level

    /**
        The attributes of the figures above that were measured (see holdsFigure); empty in
        entries written before the list, whose metric snapshot then holds them all.
    */
    juce::StringArray measuredFigures;

    ProfileScores scores {};
    StateFingerprint axisValues;
    juce::uint32 colour = libraryDefaultColourArgb; // ARGB
    juce::int64 savedAtMs = 0; // milliseconds since 1970-01-01 UTC
};
