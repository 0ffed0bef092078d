#pragma once

#include "processor/ProbeGenerator.h"
#include "report/FullTraceSchedule.h"

#include <vector>

/** One segment of a trace program as it plays at a given rate. */
struct FullTraceSegment
{
    juce::String name;
    juce::int64 startSample = 0;
    juce::int64 lengthSamples = 0;
};

/** The segments of a trace type's program with the sample counts the renderer plays at `sampleRate`. */
std::vector<FullTraceSegment> fullTraceSegments (int traceFocus, double sampleRate);

/**
    Sample `position` of a trace type's program at `sampleRate` (taken as at least 1 Hz).

    Tones, sweeps and noise draw on `generator`'s shared phase, noise source and pink-noise
    filter, so the samples of a trace are asked for in order and each once. The EQ, Reverb,
    Limiter and Saturation programs repeat; the Comp programs play 0 after their end.
    Allocates nothing.
*/
float fullTraceProgramSample (int traceFocus, juce::int64 position, double sampleRate, ProbeGenerator& generator) noexcept;
