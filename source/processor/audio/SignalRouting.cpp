/*
 * Decides, from one RoutingState, which signal feeds A, which signals the analysis takes as
 * reference and measured, and whether the host's output is silenced. It also holds the buffer
 * helpers the router uses and CostMeter's smoothing. The routing functions are plain switches on
 * the state's fields. The copy helpers map each destination channel to a source channel, repeating
 * the source's last channel on wider destinations.
 */
#include "processor/audio/SignalRouting.h"

#include "processor/link/TraceMode.h"

RoutedSignal pluginAInputSignal (const RoutingState& s) noexcept
{
    switch (s.traceMode)
    {
        case traceModeHosted:
            // A paused hosted trace feeds A the host's input.
            if (s.paused)
                return RoutedSignal::input;
            // Output Mode 1 feeds A the generator; any other mode feeds it the host's input.
            return s.outputMode == 1 ? RoutedSignal::generator : RoutedSignal::input;
        // Out of its schedule the generator's track keeps its own sound.
        case traceModeLinkedGenerator: return s.schedulePlays ? RoutedSignal::generator : RoutedSignal::input;
        default: return RoutedSignal::input;
    }
}

RoutedSignal analysisReferenceSignal (const RoutingState& s) noexcept
{
    switch (s.traceMode)
    {
        case traceModeHosted:
            if (s.paused)
                return RoutedSignal::input;
            // referenceSource 0 is the probe, 1 the host's input, 2 the reference bus.
            if (s.referenceSource == 0)
                return RoutedSignal::generator;
            return s.referenceSource == 1 ? RoutedSignal::input : RoutedSignal::reference;
        case traceModeLinkedGenerator: return RoutedSignal::generator;
        default: return RoutedSignal::input;
    }
}

RoutedSignal analysisMeasuredSignal (const RoutingState& s) noexcept
{
    // Outside hosted mode the measured-source choice is ignored.
    if (s.traceMode != traceModeHosted)
        return RoutedSignal::input;

    switch (s.measuredSource)
    {
        case 0: return RoutedSignal::generator;
        case 2: return RoutedSignal::reference;
        default: return RoutedSignal::input;
    }
}

bool outputIsSilenced (const RoutingState& s) noexcept
{
    // Silenced while the linked recorder's schedule plays, or while a hosted trace is not paused.
    return (s.traceMode == traceModeLinkedRecorder && s.schedulePlays) || (s.traceMode == traceModeHosted && ! s.paused);
}

void copySelectedChannels (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, int numSamples) noexcept
{
    const auto sourceChannels = source.getNumChannels();
    const auto samples = juce::jmin (numSamples, destination.getNumSamples(), source.getNumSamples());

    for (int channel = 0; channel < destination.getNumChannels(); ++channel)
    {
        // A source flagged as cleared is written as zeros without reading its data.
        if (sourceChannels == 0 || source.hasBeenCleared())
            destination.clear (channel, 0, samples);
        else
            destination.copyFrom (channel, 0, source, juce::jmin (channel, sourceChannels - 1), 0, samples);
    }
}

void shapeBuffer (juce::AudioBuffer<float>& buffer, int channels, int samples) noexcept
{
    buffer.setSize (channels, samples, false, false, true);
}

void reserveBuffer (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    // The current shape, at least 1 x 1, is kept: 2 x 512 reserved for 8 x 2048 gets storage for 8
    // x 2048 and returns to 2 x 512.
    const auto keepChannels = juce::jmax (1, buffer.getNumChannels());
    const auto keepSamples = juce::jmax (1, buffer.getNumSamples());
    buffer.setSize (juce::jmax (1, channels), juce::jmax (1, samples), false, false, true);
    buffer.setSize (keepChannels, keepSamples, false, false, true);
}

void addSelectedChannels (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, int numSamples, float gain) noexcept
{
    const auto sourceChannels = source.getNumChannels();

    // Adding a cleared or channel-less source would change nothing, so it is skipped.
    if (sourceChannels == 0 || source.hasBeenCleared())
        return;

    const auto samples = juce::jmin (numSamples, destination.getNumSamples(), source.getNumSamples());

    for (int channel = 0; channel < destination.getNumChannels(); ++channel)
        destination.addFrom (channel, 0, source, juce::jmin (channel, sourceChannels - 1), 0, samples, gain);
}

void CostMeter::update (double renderMs, double blockMs, bool counts) noexcept
{
    // 1 ms of render in a 10 ms block is 10% load; each call moves the meter 18% of the way there,
    // so from 0 it shows 1.8.
    const auto load = (counts && blockMs > 0.0) ? renderMs / blockMs * 100.0 : 0.0;
    cpuPercent += ((float) load - cpuPercent) * 0.18f;
    processMs += ((float) renderMs - processMs) * 0.2f;
    // The peak follows any higher render at once and otherwise falls by 0.8% per call.
    peakMs = juce::jmax (peakMs * 0.992f, (float) renderMs);
}

void CostMeter::decay() noexcept
{
    // The same factors as update, aimed at zero.
    cpuPercent += (0.0f - cpuPercent) * 0.18f;
    processMs += (0.0f - processMs) * 0.2f;
    peakMs *= 0.992f;
}
