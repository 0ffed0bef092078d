#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/*
    Reading numbers, flags and curves out of the trace report's JSON, and three operations on
    float lists. An object that is not a JSON object counts as absent; numbers go through the
    variant's own conversion (true reads 1, a numeric text its number, an array or object 0).
    Nothing here fails: missing data gives NaN, 0, false, an empty list or the caller's default.
*/

/** The property as float; NaN when the object or property is absent or the value is not finite. */
float readFloat (const juce::var& object, const juce::String& key);

/** The property as float, finite or not; `fallback` when the object or property is absent. */
float readFloatOrDefault (const juce::var& object, const juce::String& key, float fallback);

/** The property as float when finite; `fallback` otherwise. */
float readNumberProperty (const juce::var& object, const juce::String& key, float fallback);

/** The property's truth value; false when absent. */
bool readBool (const juce::var& object, const juce::String& key);

/** Whether the object holds the key, even as null: a key that switches a feature on counts by its presence. */
bool holdsKey (const juce::var& object, const juce::String& key);

/** The element count of an array property; 0 for anything else. */
int readArraySize (const juce::var& object, const juce::String& key);

/** The elements of an array as floats in order, void elements skipped; empty for a non-array. */
std::vector<float> readFloatArray (const juce::var& value);

/**
    The elements of an array as floats by position, a void element reading NaN: arrays read
    side by side this way keep their pairs even where one of them holds a null.
*/
std::vector<float> readFloatArrayByPosition (const juce::var& value);

/** The largest finite value; 0 when there is none. */
float findMaxFinite (const std::vector<float>& values);

/** The smallest finite value; 0 when there is none. */
float findMinFinite (const std::vector<float>& values);

/** The finite values' element at round((n - 1) q) in ascending order; `fallback` when none is finite. */
float finiteQuantile (std::vector<float> values, float q, float fallback);

/**
    outputs at `at` by linear interpolation over the first rising segment of `inputs` (at least
    1e-4 wide) that holds it; none when no segment does.
*/
std::optional<float> interpolateCurveAt (const std::vector<float>& outputs, const std::vector<float>& inputs, float at);
