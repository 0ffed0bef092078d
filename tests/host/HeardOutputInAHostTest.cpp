// Brivolan.vst3 as an insert in a DAW: the host compensates the latency of what it hears from
// us, and after a trace hears the track again. Through the real VST3 path, the host's audio
// thread calling back in real time, plug-in A loaded and the trace started with the pointer in
// the editor's window.
#include "HostedBrivolan.h"
#include "HostedSession.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/PacedHostAudio.h"
#include "test_utils/TestUtils.h"
#include "test_utils/Waiting.h"

#include <gtest/gtest.h>

using test_utils::FixtureBuild;
using test_utils::HostedSession;

namespace
{
constexpr int fixtureLatency = 480; // the latent build's, on every model

/** The host's side of latency changes: its latency-changed notifications. */
struct HostLatencyWatch : juce::AudioProcessorListener
{
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++notifications;
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    std::atomic<int> notifications { 0 };
};

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == name)
            return parameter;

    return nullptr;
}

/** Waits, with the message loop running, until the host reads `latency` from us. */
bool hostReadsLatency (juce::AudioPluginInstance& plugin, int latency)
{
    return HostedSession::waitFor ([&]
        { return plugin.getLatencySamples() == latency; },
        20000);
}

/** The window as the screen shows it, beside the test executable. */
void photograph (const HostedSession& session, const juce::String& name)
{
    EXPECT_TRUE (test_utils::writeScreenshot (session.photographEditor(), name) != juce::File()) << name;
}

/** The largest difference between the host's latest output and its input tone `delay` samples earlier, on both channels. */
float largestDifferenceFromDelayedInput (const test_utils::PacedHostAudio& audio, int delay)
{
    juce::AudioBuffer<float> output;
    const auto start = audio.latestOutput (output);

    if (start < 0 || output.getNumSamples() == 0)
        return 1.0f;

    auto largest = 0.0f;

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < output.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (output.getSample (channel, i) - audio.toneAt (start + i - delay)));

    return largest;
}

/** Waits until the host hears its input through the latent fixture: the tone, 480 samples late. */
bool hostHearsInputThroughA (const test_utils::PacedHostAudio& audio, float& largestDifference)
{
    return HostedSession::waitFor ([&]
        {
        largestDifference = largestDifferenceFromDelayedInput (audio, fixtureLatency);
        return largestDifference < 1.0e-4f; },
        20000);
}
} // namespace

TEST (HeardOutputInAHostFocus, TheHostIsToldTheLatencyOfWhatItHears)
{
    if (! test_utils::prepareDisplayForWindows())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    HostedSession session (48000.0, 512);
    ASSERT_NE (session.get(), nullptr) << session.loadError;
    auto& plugin = *session.get();
    HostLatencyWatch host;
    plugin.addListener (&host);
    test_utils::PacedHostAudio audio (plugin, 48000.0, 512);
    EXPECT_EQ (plugin.getLatencySamples(), 0) << "nothing loaded: the dry input";

    ASSERT_TRUE (session.openEditor().wasOk());
    session.answerChooserWith (test_utils::fixtureBundle (FixtureBuild::latent));
    const auto loaded = session.loadFixtureAsA();
    ASSERT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
    EXPECT_TRUE (hostReadsLatency (plugin, fixtureLatency)) << plugin.getLatencySamples();
    EXPECT_EQ (host.notifications.load(), 1);

    session.answerChooserWith (test_utils::fixtureBundle (FixtureBuild::stereo));
    const auto replaced = session.replaceA();
    ASSERT_TRUE (replaced.wasOk()) << replaced.getErrorMessage();
    EXPECT_TRUE (hostReadsLatency (plugin, 0)) << plugin.getLatencySamples();
    EXPECT_EQ (host.notifications.load(), 2);

    session.answerChooserWith (test_utils::fixtureBundle (FixtureBuild::latent));
    ASSERT_TRUE (session.replaceA().wasOk());
    EXPECT_TRUE (hostReadsLatency (plugin, fixtureLatency)) << plugin.getLatencySamples();
    EXPECT_EQ (host.notifications.load(), 3);

    // The host sets Output Mode as automation does: the probe is heard, which has no latency.
    ASSERT_TRUE (session.setParameter ("Output Mode", "Generator"));
    EXPECT_TRUE (hostReadsLatency (plugin, 0)) << plugin.getLatencySamples();
    EXPECT_EQ (host.notifications.load(), 4);
    ASSERT_TRUE (session.setParameter ("Output Mode", "Pass Through"));
    EXPECT_TRUE (hostReadsLatency (plugin, fixtureLatency)) << plugin.getLatencySamples();
    EXPECT_EQ (host.notifications.load(), 5);

    audio.stop();
    plugin.removeListener (&host);
}

TEST (HeardOutputInAHostFocus, AfterATraceTheHostHearsWhatItHeardBeforeAnalyzeUnlessTheUserSetOutputMode)
{
    if (! test_utils::prepareDisplayForWindows())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    // At 44.1 kHz the 1 kHz tone is not the same 480 samples later: the output tells A's delay apart from the dry input.
    constexpr double rate = 44100.0;
    HostedSession session (rate, 512);
    ASSERT_NE (session.get(), nullptr) << session.loadError;
    auto& plugin = *session.get();
    auto* outputMode = parameterNamed (plugin, "Output Mode");
    ASSERT_NE (outputMode, nullptr);
    test_utils::PacedHostAudio audio (plugin, rate, 512);
    audio.keepOutput();

    ASSERT_TRUE (session.openEditor().wasOk());
    session.answerChooserWith (test_utils::fixtureBundle (FixtureBuild::latent));
    ASSERT_TRUE (session.loadFixtureAsA().wasOk());
    ASSERT_TRUE (session.setParameter ("Trace Focus", "Comp Trace"));
    ASSERT_TRUE (session.setParameter ("Reality Check", "Comp"));

    auto difference = 1.0f;
    ASSERT_TRUE (hostHearsInputThroughA (audio, difference)) << "before Analyze: " << difference;

    // Analyze borrows the output for the probe: the host hears silence while the trace runs.
    ASSERT_TRUE (session.startTrace().wasOk());
    EXPECT_EQ (outputMode->getCurrentValueAsText(), "Generator");
    EXPECT_TRUE (hostReadsLatency (plugin, 0));
    ASSERT_TRUE (HostedSession::waitFor ([]
        { return (double) HostedSession::traceState().getProperty ("trace_progress", 0.0) > 0.2 || HostedSession::reportFile().existsAsFile(); },
        test_utils::patientWaitMs));
    photograph (session, "heard-output-trace-running.png");

    ASSERT_TRUE (HostedSession::waitFor ([]
        { return HostedSession::reportFile().existsAsFile(); },
        test_utils::patientWaitMs));

    // Complete: Output Mode back to Pass Through, the track heard through A again, A's latency compensated.
    EXPECT_TRUE (HostedSession::waitFor ([&]
        { return outputMode->getCurrentValueAsText() == "Pass Through"; },
        20000))
        << outputMode->getCurrentValueAsText();
    EXPECT_TRUE (hostHearsInputThroughA (audio, difference)) << "after the trace: " << difference;
    EXPECT_TRUE (hostReadsLatency (plugin, fixtureLatency)) << plugin.getLatencySamples();
    session.photographSettledEditor();
    photograph (session, "heard-output-given-back.png");

    // The user had the generator on before Analyze and switches to Pass Through during the
    // trace: it stays as the user set it, not as it was before Analyze.
    HostedSession::forgetTraceFiles();
    ASSERT_TRUE (session.setParameter ("Output Mode", "Generator"));
    ASSERT_TRUE (session.startTrace().wasOk());
    ASSERT_TRUE (HostedSession::waitFor ([]
        { return (double) HostedSession::traceState().getProperty ("trace_progress", 0.0) > 0.1 || HostedSession::reportFile().existsAsFile(); },
        test_utils::patientWaitMs));
    ASSERT_TRUE (session.setParameter ("Output Mode", "Pass Through"));
    ASSERT_TRUE (HostedSession::waitFor ([]
        { return HostedSession::reportFile().existsAsFile(); },
        test_utils::patientWaitMs));

    HostedSession::runMessageLoop (1000); // a give-back would have come by now
    EXPECT_EQ (outputMode->getCurrentValueAsText(), "Pass Through");
    EXPECT_TRUE (hostHearsInputThroughA (audio, difference)) << "after the second trace: " << difference;
    session.photographSettledEditor();
    photograph (session, "heard-output-kept-as-set.png");

    // Set otherwise after the trace, the line no longer tells of it.
    ASSERT_TRUE (session.setParameter ("Output Mode", "Generator"));
    session.photographSettledEditor();
    photograph (session, "heard-output-set-after.png");

    audio.stop();
}

namespace
{
/** What the host learns of Output Mode as it learns a user's change: the edits the plug-in makes to it, with their gestures. */
struct HostEditWatch : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float newValue) override { lastValue = newValue; }
    void parameterGestureChanged (int, bool starting) override
    {
        if (starting)
            ++gestures;
    }

    std::atomic<float> lastValue { -1.0f };
    std::atomic<int> gestures { 0 };
};

/** Output Mode as the plug-in itself holds it: its index in the state it gives its host. */
int pluginsOwnOutputMode (juce::AudioPluginInstance& plugin)
{
    const auto component = componentStateOf (plugin);

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize()))
        for (auto* parameter : xml->getChildWithTagNameIterator ("PARAM"))
            if (parameter->getStringAttribute ("id") == "output_mode")
                return (int) std::lround (parameter->getDoubleAttribute ("value"));

    return -1;
}
} // namespace

TEST (HeardOutputInAHostFocus, TheHostLearnsOutputModeGivenBackAsAUsersChange)
{
    if (! test_utils::prepareDisplayForWindows())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    HostedSession session (48000.0, 512);
    ASSERT_NE (session.get(), nullptr) << session.loadError;
    auto& plugin = *session.get();
    auto* outputMode = parameterNamed (plugin, "Output Mode");
    ASSERT_NE (outputMode, nullptr);
    HostEditWatch host;
    outputMode->addListener (&host);
    test_utils::PacedHostAudio audio (plugin, 48000.0, 512);

    ASSERT_TRUE (session.openEditor().wasOk());
    ASSERT_TRUE (session.loadFixtureAsA().wasOk());
    // The shortest program: 38 s.
    ASSERT_TRUE (session.setParameter ("Trace Focus", "Reverb Trace"));
    ASSERT_TRUE (session.setParameter ("Reality Check", "Reverb"));

    const auto hostLearns = [&] (float value)
    {
        return HostedSession::waitFor ([&]
            { return host.lastValue.load() == value; },
            20000);
    };

    // "Analyze" borrows the output: the host learns of Generator as of a user's change.
    ASSERT_TRUE (session.startTrace().wasOk());
    EXPECT_TRUE (hostLearns (1.0f)) << host.lastValue.load();
    const auto gesturesAtStart = host.gestures.load();
    EXPECT_GT (gesturesAtStart, 0);

    // Given back as the trace ends, on the message thread: the host's edit, not an output parameter change.
    ASSERT_TRUE (HostedSession::waitFor ([]
        { return HostedSession::reportFile().existsAsFile(); },
        test_utils::patientWaitMs));
    EXPECT_TRUE (hostLearns (0.0f)) << host.lastValue.load();
    EXPECT_GT (host.gestures.load(), gesturesAtStart);
    EXPECT_EQ (pluginsOwnOutputMode (plugin), 0);
    EXPECT_EQ (outputMode->getCurrentValueAsText(), "Pass Through");

    // The user sets Output Mode during the trace: it stays so, and host and plug-in agree on it.
    HostedSession::forgetTraceFiles();
    ASSERT_TRUE (session.startTrace().wasOk());
    EXPECT_TRUE (hostLearns (1.0f)) << host.lastValue.load();
    ASSERT_TRUE (session.setParameter ("Output Mode", "Pass Through"));
    ASSERT_TRUE (session.setParameter ("Output Mode", "Generator"));
    ASSERT_TRUE (HostedSession::waitFor ([]
        { return HostedSession::reportFile().existsAsFile(); },
        test_utils::patientWaitMs));
    HostedSession::runMessageLoop (1000); // a give-back would have come by now
    EXPECT_EQ (host.lastValue.load(), 1.0f);
    EXPECT_EQ (pluginsOwnOutputMode (plugin), 1);
    EXPECT_EQ (outputMode->getCurrentValueAsText(), "Generator");

    audio.stop();
    outputMode->removeListener (&host);
}
