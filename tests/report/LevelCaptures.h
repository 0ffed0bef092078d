#pragma once

// Captures of known levels and gains for the dynamics sections, and readers of their JSON.
#include "report/TraceEvaluationInputs.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <functional>
#include <vector>

namespace level_captures
{
/** A JSON array of numbers as floats; empty for anything else. */
inline std::vector<float> arrayOf (const juce::var& value)
{
    std::vector<float> values;

    if (const auto* array = value.getArray())
        for (const auto& item : *array)
            values.push_back ((float) (double) item);

    return values;
}

inline juce::var asVar (const juce::DynamicObject::Ptr& object)
{
    return juce::var (object.get());
}

inline float gainOf (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

/**
    A capture of samples alternating +a, -a (RMS and peak both a, steady in any window) whose
    level in dB follows `levelAt` (seconds), and the output of a target whose gain in dB
    follows `gainAt` (level dB, seconds). Levels below -200 dB are silence.
*/
inline TraceCapture levelCapture (double sampleRate, double seconds, const std::function<float (double)>& levelAt, const std::function<float (float, double)>& gainAt)
{
    TraceCapture capture;
    const auto length = (size_t) std::llround (seconds * sampleRate);
    capture.reference.resize (length);
    capture.measured.resize (length);

    for (size_t i = 0; i < length; ++i)
    {
        const auto t = (double) i / sampleRate;
        const auto level = levelAt (t);
        const auto sign = (i % 2 == 0) ? 1.0f : -1.0f;
        capture.reference[i] = level < -200.0f ? 0.0f : sign * gainOf (level);
        capture.measured[i] = capture.reference[i] * gainOf (gainAt (level, t));
    }

    return capture;
}
} // namespace level_captures
