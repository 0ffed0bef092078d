#include "processor/audio/OutputFade.h"

#include "processor/link/TraceMode.h"

#include <cmath>

namespace
{
constexpr float silentBelow = 1.0e-5f; // -100 dBFS
}

HeardSignal heardSignalOf (const RoutingState& routing) noexcept
{
    if (outputIsSilenced (routing))
        return heardSilence;

    return pluginAInputSignal (routing) == RoutedSignal::generator ? heardProbe : heardHostAudio;
}

namespace
{
bool holdsOnlySilence (const juce::AudioBuffer<float>& out, int samples) noexcept
{
    for (int channel = 0; channel < out.getNumChannels(); ++channel)
        if (out.getMagnitude (channel, 0, samples) > silentBelow)
            return false;

    return true;
}
} // namespace

RoutingState OutputFade::routingFor (const RoutingState& wanted) noexcept
{
    const auto wantedHeard = silenceHeld.load() ? heardSilence : heardSignalOf (wanted);
    next = wantedHeard;

    if (! started)
    {
        // The first block has nothing before it to fade from.
        started = true;
        inForce = wanted;
        heard = wantedHeard;
        gain = wantedHeard == heardSilence ? 0.0f : 1.0f;
    }

    // Nothing to fade out where the host heard silence all the last block.
    if (wantedHeard != heard && lastBlockSilent)
        gain = 0.0f;

    if (wantedHeard == heard || gain <= 0.0f)
    {
        // The probe starts as it is: its start is part of what a partner measures.
        if (wantedHeard != heard && wantedHeard == heardProbe)
            gain = 1.0f;

        inForce = wanted;
        heard = wantedHeard;
        fadingOut = false;
    }
    else
    {
        fadingOut = true; // what the host hears now fades out before anything else is routed
    }

    // Only what decides the signal heard is kept: whether A runs is always as it is now (A may be gone).
    auto routing = wanted;
    routing.traceMode = inForce.traceMode;
    routing.paused = inForce.paused;
    routing.outputMode = inForce.outputMode;
    routing.schedulePlays = inForce.schedulePlays;
    return routing;
}

void OutputFade::apply (juce::AudioBuffer<float>& out, int numSamples, double sampleRate) noexcept
{
    const auto target = fadingOut || heard == heardSilence ? 0.0f : 1.0f;
    const auto samples = juce::jmin (numSamples, out.getNumSamples());

    if (gain == target)
    {
        if (target == 0.0f)
            out.clear (0, samples);
    }
    else
    {
        const auto fadeSamples = juce::jmax (1.0, std::round (fadeMs * 0.001 * sampleRate));
        const auto step = (float) (1.0 / fadeSamples) * (target > gain ? 1.0f : -1.0f);
        auto rampEnd = gain;

        for (int channel = 0; channel < out.getNumChannels(); ++channel)
        {
            auto* data = out.getWritePointer (channel);
            auto g = gain;

            for (int i = 0; i < samples; ++i)
            {
                g = step > 0.0f ? juce::jmin (target, g + step) : juce::jmax (target, g + step);
                data[i] *= g;
            }

            rampEnd = g;
        }

        gain = out.getNumChannels() > 0 ? rampEnd : target;
    }

    silentNow = gain <= 0.0f;
    lastBlockSilent = gain <= 0.0f || out.getNumChannels() == 0 || samples <= 0 || holdsOnlySilence (out, samples);
}

void OutputFade::silentBlock() noexcept
{
    lastBlockSilent = true;
    gain = 0.0f;
    heard = next = heardSilence;
    fadingOut = false;
    silentNow = true;
}
