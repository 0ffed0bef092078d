#pragma once

#include "processor/probe/ProbeGenerator.h"
#include "report/FullTraceSchedule.h"

#include <array>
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

/**
    A trace type's program at one rate, with its segments' sample counts worked out once: the
    same samples as fullTraceProgramSample, without finding every segment's length on every
    sample. Allocates nothing, so the audio thread may make and use one.
*/
class FullTraceProgram
{
public:
    FullTraceProgram() noexcept
        : FullTraceProgram (0, 44100.0) {}

    FullTraceProgram (int traceFocus, double sampleRate) noexcept;

    /** Sample `position` of the program; asked for in order and each once, as fullTraceProgramSample. */
    float sample (juce::int64 position, ProbeGenerator& generator) const noexcept;

    bool plays (int traceFocus, double sampleRate) const noexcept { return focus == traceFocus && rate == sampleRate; }

    static constexpr int maxSegments = 16;

private:
    int focus = 0;
    double rate = 44100.0;
    int count = 0;
    std::array<juce::int64, maxSegments> lengths {};
    juce::int64 cycle = 0; // where the program starts again; 0 when it plays 0 after its end
};
