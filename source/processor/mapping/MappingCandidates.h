#pragma once

#include "processor/mapping/ParameterMapping.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** The most candidates a mapping probes. */
inline constexpr size_t maxMappingCandidates = 8;

/**
    The number of the last run of decimal digits in the text, -1 when it has none. A run
    too long for an int reads as the largest int rather than overflowing.
*/
int parseTrailingBandNumber (const juce::String& text) noexcept;

/**
    How much a control's name and label say it shapes the sound, leaning toward the words of
    the reality-check mode (rounded, at most 3; negative values count as 0).
*/
float scoreControlRole (int numSteps, const juce::String& normalisedName, const juce::String& label, int realityCheckMode);

/**
    The controls of an instance worth probing, ranked and cut to maxMappingCandidates. Reads
    names, labels, values and value texts of the parameters: message thread.
*/
std::vector<MappingCandidate> collectMappingCandidates (const juce::Array<juce::AudioProcessorParameter*>& parameters, int realityCheckMode);
