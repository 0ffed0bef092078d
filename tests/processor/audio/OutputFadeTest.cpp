// The host's output fades between its audio, silence and the probe instead of cutting.
#include "processor/audio/OutputFade.h"
#include "processor/link/TraceMode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace output_fade_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr float amplitude = 0.5f;
const float fadeSamples = (float) std::round (OutputFade::fadeMs * 0.001 * rate);

RoutingState hostedPlaying() // the host plays through A: its audio is heard
{
    RoutingState state;
    state.traceMode = traceModeHosted;
    state.paused = true;
    state.pluginARuns = true;
    return state;
}

RoutingState hostedProbing() // A takes the probe: the host hears nothing
{
    auto state = hostedPlaying();
    state.paused = false;
    state.outputMode = 1;
    return state;
}

RoutingState linkedGenerator (bool schedulePlays = true) // the probe is heard while the schedule plays, the host's audio otherwise
{
    RoutingState state;
    state.traceMode = traceModeLinkedGenerator;
    state.schedulePlays = schedulePlays;
    return state;
}

RoutingState linkedRecorder (bool schedulePlays) // silent while the schedule plays, the host's audio otherwise
{
    RoutingState state;
    state.traceMode = traceModeLinkedRecorder;
    state.schedulePlays = schedulePlays;
    return state;
}

/** A block of what the routing gives the host: a 1 kHz sine (the probe's from its own start), silence where the routing silences it. */
void routedBlock (juce::AudioBuffer<float>& out, const RoutingState& routing, juce::int64 first, juce::int64 probeStart = 0)
{
    const auto heard = heardSignalOf (routing);
    const auto origin = heard == heardProbe ? probeStart : 0;

    for (int channel = 0; channel < out.getNumChannels(); ++channel)
        for (int i = 0; i < out.getNumSamples(); ++i)
            out.setSample (channel, i, heard == heardSilence ? 0.0f : amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) (first + i - origin) / rate));
}

/** Plays `blocks` blocks wanting `wanted`; the largest sample-to-sample step of the output, across the seams. */
struct Player
{
    float play (OutputFade& fade, const RoutingState& wanted, int blocks)
    {
        juce::AudioBuffer<float> out (2, blockSize);
        auto largest = 0.0f;

        for (int b = 0; b < blocks; ++b, position += blockSize)
        {
            const auto routing = fade.routingFor (wanted);

            if (heardSignalOf (routing) == heardProbe && heardSignalOf (lastRouting) != heardProbe)
                probeStart = position;

            lastRouting = routing;
            routedBlock (out, lastRouting, position, probeStart);
            fade.apply (out, blockSize, rate);

            for (int i = 0; i < blockSize; ++i)
            {
                largest = juce::jmax (largest, std::abs (out.getSample (0, i) - previous));
                previous = out.getSample (0, i);
            }
        }

        return largest;
    }

    juce::int64 position = 0, probeStart = 0;
    float previous = 0.0f;
    RoutingState lastRouting;
};
} // namespace

TEST (OutputFade, EverySwitchOfWhatTheHostHearsFadesOutAndInWithinItsSlope)
{
    // The probe starts as it is, from its own start; everything else fades.
    // The sine's own largest step, and what a linear fade of fadeMs adds to it.
    const auto allowed = amplitude * (float) (juce::MathConstants<double>::twoPi * 1000.0 / rate) + amplitude / fadeSamples + 1.0e-5f;

    struct Case
    {
        const char* name;
        RoutingState from, to;
    };

    for (const auto& c : { Case { "host audio to silence", hostedPlaying(), hostedProbing() },
             Case { "silence to host audio", hostedProbing(), hostedPlaying() },
             Case { "host audio to the probe", RoutingState {}, linkedGenerator() },
             Case { "the probe to host audio", linkedGenerator(), RoutingState {} },
             Case { "a pair's generator, its schedule starting", linkedGenerator (false), linkedGenerator() },
             Case { "a pair's generator, its schedule over", linkedGenerator(), linkedGenerator (false) },
             Case { "a pair's recorder, its schedule starting", linkedRecorder (false), linkedRecorder (true) },
             Case { "a pair's recorder, its schedule over", linkedRecorder (true), linkedRecorder (false) } })
    {
        OutputFade fade;
        Player player;
        player.play (fade, c.from, 4);
        EXPECT_LE (player.play (fade, c.to, 6), allowed) << c.name;
        EXPECT_EQ (heardSignalOf (player.lastRouting), heardSignalOf (c.to)) << c.name << ": switched once faded";
    }
}

TEST (OutputFade, TheSetUpInForceStaysUntilItsOutputHasFadedOut)
{
    OutputFade fade;
    Player player;
    player.play (fade, RoutingState {}, 2);

    // The first block of the switch still routes the host's audio, faded out to nothing within it.
    auto wanted = linkedGenerator();
    wanted.pluginARuns = true; // A's presence is always the present one
    const auto first = fade.routingFor (wanted);
    EXPECT_EQ (first.traceMode, traceModeNone);
    EXPECT_TRUE (first.pluginARuns);

    juce::AudioBuffer<float> out (1, blockSize);
    routedBlock (out, first, 0);
    fade.apply (out, blockSize, rate);
    EXPECT_EQ (out.getMagnitude (0, (int) fadeSamples, blockSize - (int) fadeSamples), 0.0f);
    EXPECT_GT (out.getMagnitude (0, 0, (int) fadeSamples / 2), 0.0f);
    EXPECT_TRUE (fade.isSilent());

    EXPECT_EQ (fade.routingFor (wanted).traceMode, traceModeLinkedGenerator);
}

TEST (OutputFade, AfterASilentBlockTheSwitchComesAtOnce)
{
    // A linked generator whose host played nothing: its probe is heard from the first block paired.
    OutputFade fade;
    juce::AudioBuffer<float> out (2, blockSize);
    out.clear();
    fade.routingFor (RoutingState {});
    fade.apply (out, blockSize, rate);

    EXPECT_EQ (fade.routingFor (linkedGenerator()).traceMode, traceModeLinkedGenerator);
    routedBlock (out, linkedGenerator(), 0);
    const auto probe = out.getSample (0, 10);
    fade.apply (out, blockSize, rate);
    EXPECT_EQ (out.getSample (0, 10), probe) << "the probe as it is";
}

TEST (OutputFade, ATraceHoldsTheOutputSilentAndTheHostsAudioFadesBackIn)
{
    const auto allowed = amplitude * (float) (juce::MathConstants<double>::twoPi * 1000.0 / rate) + amplitude / fadeSamples + 1.0e-5f;
    OutputFade fade;
    Player player;
    player.play (fade, hostedPlaying(), 3);
    EXPECT_FALSE (fade.isSilent());

    // Asked before the trace starts: the host's audio fades out, and stays out while held.
    fade.holdSilent (true);
    EXPECT_LE (player.play (fade, hostedPlaying(), 3), allowed);
    EXPECT_TRUE (fade.isSilent());

    // The trace renders: the callback gives silence without routing. Then the audio fades back in.
    fade.silentBlock();
    fade.holdSilent (false);
    player.previous = 0.0f;
    EXPECT_LE (player.play (fade, hostedPlaying(), 3), allowed);
    EXPECT_FALSE (fade.isSilent());
}

namespace
{
/** The sine the host plays, as a block from sample `first` on. */
void hostsSine (juce::AudioBuffer<float>& out, juce::int64 first)
{
    routedBlock (out, RoutingState {}, first);
}

/** What the host hears block by block, as the callback gives it; the largest step across every seam. */
struct Listener
{
    enum Block
    {
        routed, // the callback routes the host's audio through A
        trace, // a trace renders: silence, or the bypassed input fading out
        bypassed, // the host's bypass, during a trace
        bypassedIdle // the host's bypass, no trace
    };

    void hear (OutputFade& fade, Block block, int count = 1)
    {
        for (int b = 0; b < count; ++b, position += blockSize)
        {
            juce::AudioBuffer<float> out (2, blockSize);
            hostsSine (out, position);

            if (block == routed)
            {
                const auto routing = fade.routingFor (hostedPlaying(), latency);
                const auto switched = heardSignalOf (routing) == heardHostAudio && ! fade.bypassedInForce() && ! hearingRouted;
                hearingRouted = heardSignalOf (routing) == heardHostAudio && ! fade.bypassedInForce();

                if (switched)
                    switchedAt = position;

                // A latent A still puts out the silence a trace left in it.
                for (int i = 0; i < blockSize && ! fade.bypassedInForce(); ++i)
                    if (position + i < switchedAt + latency)
                        for (int channel = 0; channel < 2; ++channel)
                            out.setSample (channel, i, 0.0f);

                fade.apply (out, blockSize, rate);
            }
            else if (block == trace)
            {
                // As the callback does: a trace block after a settled one is only cleared.
                hearingRouted = false;

                if (fade.isSettledSilent())
                    out.clear();
                else
                    fade.traceBlock (out, 2, rate);
            }
            else
            {
                hearingRouted = false;
                fade.applyBypass (out, blockSize, rate, block == bypassed);
            }

            juce::AudioBuffer<float> source (2, blockSize);
            hostsSine (source, position);

            for (int i = 0; i < blockSize; ++i)
            {
                largest = juce::jmax (largest, std::abs (out.getSample (0, i) - previous));
                previous = out.getSample (0, i);
                identical = identical && out.getSample (0, i) == source.getSample (0, i);
            }
        }
    }

    int latency = 0;
    juce::int64 position = 0, switchedAt = 0;
    bool hearingRouted = true, identical = true;
    float previous = 0.0f, largest = 0.0f;
};
} // namespace

TEST (OutputFade, ThroughALatentTargetTheHostsAudioFadesInWhereItComesOutOfTheTarget)
{
    // After a trace, A puts out the silence the trace left in it for its latency (480 samples,
    // two blocks and a bit), and the host's audio at full level after.
    const auto allowed = amplitude * (float) (juce::MathConstants<double>::twoPi * 1000.0 / rate) + amplitude / fadeSamples + 1.0e-5f;
    OutputFade fade;
    Listener host;
    host.latency = 480;
    host.hear (fade, Listener::routed, 3);
    fade.holdSilent (true);
    host.hear (fade, Listener::routed, 2);
    host.hear (fade, Listener::trace, 3);
    fade.holdSilent (false);
    host.hear (fade, Listener::routed, 4);

    EXPECT_LE (host.largest, allowed);
    EXPECT_FALSE (fade.isSilent());
}

TEST (OutputFade, TheHostsBypassIsTheFrameworksWhileIdleAndFadesDuringATraceAndAfterIt)
{
    const auto allowed = amplitude * (float) (juce::MathConstants<double>::twoPi * 1000.0 / rate) + amplitude / fadeSamples + 1.0e-5f;

    {
        // Idle: the bypass and its end switch at once, every sample the host's own.
        OutputFade fade;
        Listener host;
        host.hear (fade, Listener::routed, 2);
        EXPECT_FALSE (fade.bypassWaitsForFadeOut());
        host.hear (fade, Listener::bypassedIdle, 3);
        host.hear (fade, Listener::routed, 2);
        EXPECT_TRUE (host.identical);

        // A host that starts bypassed: nothing before to fade from.
        OutputFade fresh;
        Listener fromStart;
        fromStart.hear (fresh, Listener::bypassedIdle, 2);
        fromStart.hear (fresh, Listener::routed, 2);
        EXPECT_TRUE (fromStart.identical);

        // Idle through a latent A: the undelayed bypass would jump by A's latency, so it fades.
        OutputFade latentFade;
        Listener latentHost;
        latentHost.latency = 480;
        latentHost.hear (latentFade, Listener::routed, 4);
        EXPECT_TRUE (latentFade.bypassWaitsForFadeOut());
    }

    struct Case
    {
        const char* name;
        int latency;
    };

    for (const auto& c : { Case { "unlatent", 0 }, Case { "latent", 480 } })
    {
        // Set during a trace, cleared during it, set again, cleared after it: each switch fades.
        OutputFade fade;
        Listener host;
        host.latency = c.latency;
        host.hear (fade, Listener::routed, 2);
        fade.holdSilent (true);
        host.hear (fade, Listener::routed, 1);
        fade.holdSilent (false);
        host.hear (fade, Listener::trace, 2);
        host.hear (fade, Listener::bypassed, 2);
        host.hear (fade, Listener::trace, 2);
        host.hear (fade, Listener::bypassed, 2);
        host.hear (fade, Listener::bypassedIdle, 2); // the trace ended while bypassed
        host.hear (fade, Listener::routed, 5);

        EXPECT_LE (host.largest, allowed) << c.name;
        EXPECT_FALSE (host.identical) << c.name << ": faded";
        EXPECT_FALSE (fade.isSilent()) << c.name;
    }

    {
        // The host's audio still fading back in after a trace: the bypass waits for it to fade out.
        OutputFade fade;
        Listener host;
        host.hear (fade, Listener::routed, 1);
        host.hear (fade, Listener::trace, 1);
        const auto routing = fade.routingFor (hostedPlaying(), 0);
        juce::AudioBuffer<float> out (2, 64);
        hostsSine (out, 0);
        fade.apply (out, 64, rate);
        EXPECT_EQ (heardSignalOf (routing), heardHostAudio);
        EXPECT_TRUE (fade.bypassWaitsForFadeOut());
        EXPECT_EQ (heardSignalOf (fade.routingFor (hostedPlaying(), 0, true)), heardHostAudio) << "what is heard first fades out";
    }
}
} // namespace output_fade_test
