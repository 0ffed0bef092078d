#pragma once

#include "analysis/CaptureHistories.h"

#include <juce_core/juce_core.h>

#include <limits>
#include <vector>

/** One of plug-in A's parameters as the report lists it. */
struct CapturedParameter
{
    juce::String name; // at most 96 characters
    float normalisedValue = 0.0f; // as the parameter reports it, not limited to 0..1
    juce::String displayValue; // its text at the value limited to 0..1: at most 64 characters, numbers tidied
    juce::String unit; // its unit label, trimmed; empty without one
};

/**
    The capture histories, each oldest sample first, with the ring's own figures. The measured
    channels are empty where the capture did not keep them (a trace type whose evaluation does
    not read them); their frames with unusable samples are then counted in `unkeptChannels`.
*/
struct TraceCapture
{
    std::vector<float> reference, measured, measuredLeft, measuredRight;
    juce::int64 historyCapacitySamples = 0; // length of the reference-mono ring
    juce::int64 historyValidSamples = 0; // the histories' count of valid samples
    juce::int64 reportedLatencySamples = 0; // plug-in A's latency as it reports it to its host; stands in where the capture cannot tell
    juce::int64 alignedLatencySamples = 0; // how far the measured copies have been moved earlier (alignCaptureToLatency)
    UnusableOutput unkeptChannels; // the frames counted as they passed, where the channels were not kept
    UnusableOutput unusable; // the frames in which silenceUnusableSamples replaced samples by silence, with unkeptChannels
};

/**
    Copies the histories, the oldest `maxSamples` of each at most; the valid count is then
    that of the copies. Nothing may write them meanwhile, and the copies may run to minutes
    of samples, so this never runs on the audio thread. Without the memory for them the
    copies are empty and the evaluation reports no capture.
*/
TraceCapture copyTraceCapture (const CaptureHistories& histories, juce::int64 maxSamples = std::numeric_limits<juce::int64>::max());

/**
    The same without a copy: the histories' samples become the capture's, put oldest first
    where they are, the oldest `maxSamples` of each at most, and the histories are left empty.
    The evaluation of a completed trace takes its capture over so: nothing captures into it
    after the program's end.
*/
TraceCapture takeTraceCapture (CaptureHistories&& histories, juce::int64 maxSamples = std::numeric_limits<juce::int64>::max()) noexcept;

/**
    Sets every sample of the measured copies that is not a finite number (NaN, infinity) or
    lies beyond maxSaneOutputLevel to 0 and counts the output frames that held them, each once
    (UnusableOutput), so that no level reads as a number that is not one, or as the target's
    work; the report then says the target put them out. The counts, with those of the channels
    not kept, are also kept on the capture.
*/
UnusableOutput silenceUnusableSamples (TraceCapture& capture) noexcept;

/** How a trace's wait for a quiet target ended. */
enum QuietWaitOutcome : int
{
    quietWaitQuiet = 0, // the output stayed below the quiet level for the hold time
    quietWaitSteady = 1, // it stayed at a steady floor of its own, under the floor limit
    quietWaitNotQuiet = 2 // neither within the bound: the trace started on what it still played
};

/**
    The silence a trace rendered through its target, reset, before the program's first sample,
    until the target's output had fallen quiet. `carried` is false where the output was quiet
    from its first block on and the wait ended quiet: then there was nothing to wait for, and
    the report says nothing. A wait that did not end quiet is told whatever its first block held
    (a reverb's pre-delay leaves that block silent).
*/
struct QuietBeforeTrace
{
    bool carried = false;
    int outcome = quietWaitQuiet;
    double waitedMs = 0.0; // the silence rendered, the hold included
    double fromLevelDbfs = 0.0; // the output's peak in the first block of silence (-240: silent)
    double endLevelDbfs = 0.0; // its peak over the last hold time, when the program started
    bool fromNotFinite = false; // the first block held samples that were no finite number: it had no level
    bool endNotFinite = false; // so did the last hold time
};

/**
    What the evaluation of a trace reads of the processor, taken while the processor is
    held still; the evaluation itself then needs nothing but these and the snapshot.
*/
struct TraceEvaluationInputs
{
    TraceCapture capture; // copyTraceCapture of the processor's capture histories
    double sampleRate = 44100.0; // the processor's rate; the evaluation uses at least 1 Hz
    juce::String pluginName; // plug-in A's stored name (may be empty)
    std::vector<CapturedParameter> capturedParameters; // at most 64; empty without a plug-in A instance
    int magnitudeSmoothing = 0; // the magnitude_smoothing choice: 0 Off, 1 "1/24 Oct", 2 "1/12 Oct", 3 "1/6 Oct"
    QuietBeforeTrace quietBefore; // what the target still played when the trace started
};
