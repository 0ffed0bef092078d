#pragma once

#include "report/PlainXmlNesting.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

/*
    Reading a saved state back. The host hands over whatever its project file holds, and a
    project file may be damaged or come from someone else, so nothing in it is trusted: the
    block is bounded before it is parsed, and only the known parameters are taken from it.
*/

/** Largest state read; a real one is about 1 KB. */
constexpr int maxSavedStateBytes = 1 << 20;

/** Deepest element nesting read; a real state nests two deep. */
constexpr int maxSavedStateNesting = 16;

/**
    The XML inside a state written with copyXmlToBinary, or nullptr when the block is larger
    than maxSavedStateBytes, is not such a block, or its text is not plain, well-formed XML
    nesting at most maxSavedStateNesting deep.
*/
std::unique_ptr<juce::XmlElement> readSavedStateXml (const void* data, int sizeInBytes);

/** The number a saved value holds: the whole text, blanks aside, must be one finite number. */
std::optional<double> parseFiniteNumber (const juce::String& text);

/**
    The parameter tree's current state with the values of the known parameters that `saved`
    holds: a finite value is clamped into its parameter's range, anything else keeps the value
    in force, and nothing else of `saved` is kept. Invalid when `saved` is not the tree's type
    or holds none of the known parameters.
*/
juce::ValueTree restoredParameterState (const juce::XmlElement& saved, juce::AudioProcessorValueTreeState& tree);
