#pragma once

#include "report/TraceEvaluationInputs.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/*
    The latency a trace report states. Every trace program plays an impulse or a broadband
    (pink-noise) stretch, and the latency is read from the capture there: the EQ programs
    by the impulse peaks, the others by cross-correlating the first pink-noise burst. A
    capture that cannot give it (not the whole program, a silent stretch, nothing of the
    probe in the output) and the Reverb program, where a latency and a pre-delay look alike,
    leave the latency the target reports to its host, which is what a host compensates.
    Sample positions index the capture copies from 0 = the oldest sample.
*/

/** A latency in samples and in milliseconds at the evaluation's rate. */
struct TraceLatency
{
    juce::int64 samples = 0;
    double ms = 0.0;
    bool measured = false; // false: the target's reported latency stands in
};

/** The first index of the largest magnitude in [start, end) of each copy; `start` while nothing exceeds 0. */
struct ImpulsePeaks
{
    juce::int64 reference = 0, measured = 0;
};

ImpulsePeaks findImpulsePeaks (const std::vector<float>& reference, const std::vector<float>& measured, juce::int64 start, juce::int64 end);

/**
    The lag in [-maxLag, maxLag] samples at which measured[start + lag, + length) matches
    reference[start, + length) best (the largest |cross-correlation|, the earliest lag on
    ties). Nothing when the windows do not lie inside the copies, either side is silent,
    or the best match correlates less than 0.1 (normalised), so that no copy of the
    reference shows in the measured signal.
*/
std::optional<juce::int64> findCrossCorrelationLag (const std::vector<float>& reference,
    const std::vector<float>& measured,
    juce::int64 start,
    juce::int64 length,
    juce::int64 maxLag);

/**
    The latency a report of `focus` states: measured on the capture of the focus's program
    once the trace has progressed to at least 0.98 and both copies hold samples, otherwise
    the capture's `reportedLatencySamples`. `sampleRate` is the evaluation's rate (at least 1 Hz).
*/
TraceLatency traceLatencyOf (int focus, const TraceCapture& capture, double sampleRate, float traceProgress);

/**
    Moves the measured copies `latencySamples` earlier (later for a negative latency), so that
    every window the evaluations place on the program's timetable reads the target's response
    to the probe played there; the samples moved in at the far end are silence. Adds the
    latency to the capture's `alignedLatencySamples`.
*/
void alignCaptureToLatency (TraceCapture& capture, juce::int64 latencySamples) noexcept;

/** The end of the measured copies' response to the program: their length, less the latency they were moved back by. */
juce::int64 respondedEndOf (const TraceCapture& capture) noexcept;
