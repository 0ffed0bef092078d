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

bool OutputFade::isIdleOnHostAudio() const noexcept
{
    return heard == heardHostAudio && gain >= 1.0f && ! fadingOut && waitSamples == 0 && ! silenceHeld.load();
}

bool OutputFade::bypassSwitchesAtOnce() const noexcept
{
    // The framework's bypass passes the input undelayed: through a latent A, a cut to it or back
    // would jump by A's latency.
    return isIdleOnHostAudio() && latencyHeard == 0;
}

RoutingState OutputFade::routingFor (const RoutingState& wanted, int latencyOfA, bool hostBypasses) noexcept
{
    settledSilent = false;
    const auto wantedHeard = hostBypasses ? heardBypassed : silenceHeld.load() ? heardSilence
                                                                               : heardSignalOf (wanted);
    next = wantedHeard;
    latencyHeard = wanted.pluginARuns ? juce::jmax (0, latencyOfA) : 0;

    if (! started)
    {
        // The first block has nothing before it to fade from.
        started = true;
        inForce = wanted;
        heard = wantedHeard;
        gain = wantedHeard == heardSilence ? 0.0f : 1.0f;
    }

    // A bypass that came while idle ends as it came: the host's own switch.
    if (heard == heardBypassed && bypassAsIs && wantedHeard == heardHostAudio)
    {
        gain = 1.0f;
        heard = wantedHeard;
    }

    // Nothing to fade out where the host heard silence all the last block.
    if (wantedHeard != heard && lastBlockSilent)
        gain = 0.0f;

    if (wantedHeard == heard || gain <= 0.0f)
    {
        if (wantedHeard != heard)
        {
            // The probe starts as it is: its start is part of what a partner measures.
            if (wantedHeard == heardProbe)
                gain = 1.0f;

            waitSamples = wantedHeard == heardHostAudio && wanted.pluginARuns ? juce::jmax (0, latencyOfA) : 0;
        }

        inForce = wanted;
        heard = wantedHeard;
        fadingOut = false;
        bypassAsIs = false;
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
    settledSilent = false;
    const auto target = fadingOut || heard == heardSilence ? 0.0f : 1.0f;
    const auto samples = juce::jmin (numSamples, out.getNumSamples());
    auto first = 0;

    // A latent A still puts out what it was fed before: the fade-in waits for the host's audio.
    if (target > 0.0f && waitSamples > 0)
    {
        first = juce::jlimit (0, juce::jmax (0, samples), waitSamples);
        waitSamples -= first;
        gain = 0.0f;

        if (first > 0)
            out.clear (0, first);
    }

    if (gain == target)
    {
        if (target == 0.0f)
            out.clear (first, samples - first);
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

            for (int i = first; i < samples; ++i)
            {
                g = step > 0.0f ? juce::jmin (target, g + step) : juce::jmax (target, g + step);
                data[i] *= g;
            }

            rampEnd = g;
        }

        gain = out.getNumChannels() > 0 ? rampEnd : target;
    }

    tellSilent (gain <= 0.0f);
    lastBlockSilent = gain <= 0.0f || out.getNumChannels() == 0 || samples <= 0 || holdsOnlySilence (out, samples);
}

bool OutputFade::bypassWaitsForFadeOut() const noexcept
{
    return heard != heardBypassed && gain > 0.0f && ! lastBlockSilent && ! bypassSwitchesAtOnce();
}

void OutputFade::applyBypass (juce::AudioBuffer<float>& out, int numSamples, double sampleRate, bool traceRuns) noexcept
{
    settledSilent = false;
    if (heard != heardBypassed)
    {
        // Idle, the host's audio heard in full through no latency (or nothing before it, the
        // host starting bypassed): the framework's bypass as it is. Otherwise what was heard has
        // faded out (or was silent), and the bypassed input fades in.
        const auto idle = (! started || bypassSwitchesAtOnce()) && ! traceRuns;
        started = true;
        bypassAsIs = idle;
        gain = idle ? 1.0f : 0.0f;
        heard = heardBypassed;
        fadingOut = false;
        waitSamples = 0;
    }

    // A trace takes A over: the end of the bypass fades, as after any trace.
    if (traceRuns)
        bypassAsIs = false;

    if (gain >= 1.0f)
    {
        tellSilent (false);
        lastBlockSilent = false;
        return;
    }

    apply (out, numSamples, sampleRate);
}

void OutputFade::traceBlock (juce::AudioBuffer<float>& out, int mainInputChannels, double sampleRate) noexcept
{
    if (heard == heardBypassed && gain > 0.0f)
    {
        // The bypassed input the host heard fades out, as the framework's bypass passed it.
        for (int channel = juce::jmax (0, mainInputChannels); channel < out.getNumChannels(); ++channel)
            out.clear (channel, 0, out.getNumSamples());

        fadingOut = true;
        waitSamples = 0;
        apply (out, out.getNumSamples(), sampleRate);
    }
    else
    {
        out.clear();
    }

    silentBlock();
}

void OutputFade::silentBlock() noexcept
{
    lastBlockSilent = true;
    gain = 0.0f;
    heard = next = heardSilence;
    fadingOut = false;
    waitSamples = 0;
    bypassAsIs = false;
    tellSilent (true);
    settledSilent = true;
}

void OutputFade::tellSilent (bool silent) noexcept
{
    // Only this thread writes it: a block that leaves it as it was is spared the store's full barrier.
    if (silentNow.load (std::memory_order_relaxed) != silent)
        silentNow = silent;
}
