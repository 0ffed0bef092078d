#pragma once

#include "analysis/MappedControlRead.h"
#include "processor/mapping/ProbeResponse.h"

#include <juce_core/juce_core.h>

#include <vector>

/** A parameter of the mirrored probe instance chosen for probing. */
struct MappingCandidate
{
    int parameterIndex = -1;
    int bandNumber = -1; // -1 when the name holds no digit
    juce::String name; // trimmed, at most 64 characters
    juce::String normalisedName;
    juce::String label; // trimmed unit label
    int stepCount = 0;
    float currentValue = 0.0f; // normalised, when ranked
    float probeStep = 0.0f; // normalised size of one trial move
    float roleScore = 0.0f;
    int enableParameterIndex = -1; // the band's enable switch
    int frequencyParameterIndex = -1;
    int qParameterIndex = -1;
    float neutralValue = -1.0f; // normalised value reading 0 dB; -1 for no gain control
    float plusSixValue = -1.0f;
    float minusSixValue = -1.0f;
    float frequencyProbeValue = -1.0f; // the band's frequency parameter at 1000 Hz
    float qProbeValue = -1.0f; // the band's Q parameter at 0.7
};

/** The outcome of probing one candidate. */
struct MappingProbeResult
{
    int parameterIndex = -1;
    int bandNumber = -1;
    juce::String name;
    juce::String summary; // empty when the read failed the reliability gate
    float weight = 0.0f; // strength of the chosen move
    MappedControlRead read;
};

/**
    What plug-in A's own texts say of a candidate's band, read on the message thread when the
    mapping starts (A's settled values; a change of them starts the mapping afresh).
*/
struct DeclaredBandTexts
{
    bool hasGain = false; // the candidate's text at its current value reads a number
    float gainDb = 0.0f;
    float frequencyHz = 0.0f; // the band's frequency parameter; 0 when it has none or no number
    float q = 0.0f; // the band's Q parameter; 0 when it has none or no number
    bool hasEnable = false; // the band's switch exists on A
    float enableValue = 0.0f;
};

/** The parameter probe mapping's state; default-constructed is the cleared state. */
struct ParameterMappingState
{
    std::vector<MappingCandidate> mappingCandidates; // ranked, at most 8
    std::vector<MappingProbeResult> mappingResults; // in probing order
    std::vector<DeclaredBandTexts> declaredBandTexts; // one per candidate
    ProbeResponse baselineResponse;
    juce::MemoryBlock baselineState;
    int mappingCandidateIndex = 0;
    juce::uint64 mappingFingerprint = 0;
    bool mappingRunning = false;
    bool mappingDone = false;
    float mappingProgress = 0.0f; // 0..1
    juce::String mappingControlName;
    juce::String parameterProbeSummary;
};

/** Greater role score first; equal scores keep the lower parameter index first. */
void sortMappingCandidates (std::vector<MappingCandidate>& candidates);

/** Ordering key of a result: (0.35 + 0.65 x confidence limited to 0..1) x weight. */
float mappingResultKey (const MappingProbeResult& result) noexcept;

/** Greater key first; equal keys keep their order. */
void sortMappingProbeResults (std::vector<MappingProbeResult>& results);

/** "- " + summary of the three best results with a summary, one per line; empty without results. */
juce::String shortlistMappingResults (const std::vector<MappingProbeResult>& results);
