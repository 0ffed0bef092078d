#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The processor's three signals a routing decision picks from. */
enum class RoutedSignal
{
    input, // the main input of the block
    reference, // the "Reference" bus, or the main input again
    generator // the probe signal
};

/** What the routing decisions of one block depend on. */
struct RoutingState
{
    int traceMode = 0;
    bool paused = false;
    int outputMode = 0; // 0 Pass Through, 1 Generator
    int referenceSource = 0; // 0 Internal, 1 Main Input, 2 Sidechain
    int measuredSource = 1; // 0 Internal, 1 Main Input, 2 Sidechain
    bool pluginARuns = false; // loaded and not bypassed
    bool schedulePlays = false; // a linked role's schedule, which the user started, plays
};

/** The signal that goes into plug-in A (and out of the processor when A does not run). */
RoutedSignal pluginAInputSignal (const RoutingState& state) noexcept;

/** The reference of the live analysis. */
RoutedSignal analysisReferenceSignal (const RoutingState& state) noexcept;

/** The measured signal of the live analysis when plug-in A does not run (A's output otherwise). */
RoutedSignal analysisMeasuredSignal (const RoutingState& state) noexcept;

/** True when the host hears nothing: the recorder role while its schedule plays, and the hosted set-up unless paused. */
bool outputIsSilenced (const RoutingState& state) noexcept;

/**
    Copies `source` into the first `numSamples` of `destination`: channel i takes source channel
    min(i, source channels - 1); a source marked clear clears the destination instead.
*/
void copySelectedChannels (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, int numSamples) noexcept;

/** Adds `gain` x the selected channels of `source` to the first `numSamples` of `destination`. */
void addSelectedChannels (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, int numSamples, float gain) noexcept;

/** Shapes a buffer without giving back or (when it fits) taking new storage. */
void shapeBuffer (juce::AudioBuffer<float>& buffer, int channels, int samples) noexcept;

/** Gives a buffer storage for `channels` x `samples` (at least 1 each), keeping its shape: later shapes up to that size allocate nothing. */
void reserveBuffer (juce::AudioBuffer<float>& buffer, int channels, int samples);

/** A block's duration in milliseconds; 0 for an empty block or an unknown rate. */
inline double blockDurationMs (int numSamples, double sampleRate) noexcept
{
    return (numSamples > 0 && sampleRate > 0.0) ? numSamples * 1000.0 / sampleRate : 0.0;
}

/** Processing cost of one hosted plug-in, smoothed per block. */
struct CostMeter
{
    float cpuPercent = 0.0f;
    float processMs = 0.0f;
    float peakMs = 0.0f;

    /** One block: `renderMs` spent, `blockMs` the block's duration, `counts` whether the load is measured. */
    void update (double renderMs, double blockMs, bool counts) noexcept;

    /** A block without the plug-in: the readings decay towards 0. */
    void decay() noexcept;
};
