// Brivolan.vst3 as an insert in a DAW: the host compensates the latency of what it hears from
// us, hears the track fade out and back in around a trace, and records no parameter move of it. Through the real VST3 path, the host's audio
// thread calling back in real time, plug-in A loaded and the trace started with the pointer in
// the editor's window.
#include "HostedBrivolan.h"
#include "HostedSession.h"
#include "processor/BrivolanAudioProcessor.h"
#include "processor/audio/OutputFade.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/FakePluginInstance.h"
#include "test_utils/PacedHostAudio.h"
#include "test_utils/TestUtils.h"
#include "test_utils/Waiting.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>

namespace heard_output_in_a_host_test
{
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

    // The trace takes the output over on its own: the host hears silence while it runs, and
    // holds Output Mode as the user set it, with the latency of what it hears after.
    ASSERT_TRUE (session.startTrace().wasOk());
    EXPECT_EQ (outputMode->getCurrentValueAsText(), "Pass Through");
    EXPECT_EQ (plugin.getLatencySamples(), fixtureLatency);
    ASSERT_TRUE (HostedSession::waitFor ([]
        { return (double) HostedSession::traceState().getProperty ("trace_progress", 0.0) > 0.2 || HostedSession::reportFile().existsAsFile(); },
        test_utils::patientWaitMs));
    photograph (session, "heard-output-trace-running.png");

    ASSERT_TRUE (HostedSession::waitFor ([]
        { return HostedSession::reportFile().existsAsFile(); },
        test_utils::patientWaitMs));

    // Complete: the track heard through A again, A's latency compensated.
    EXPECT_EQ (outputMode->getCurrentValueAsText(), "Pass Through");
    EXPECT_TRUE (hostHearsInputThroughA (audio, difference)) << "after the trace: " << difference;
    EXPECT_TRUE (hostReadsLatency (plugin, fixtureLatency)) << plugin.getLatencySamples();
    session.photographSettledEditor();
    photograph (session, "heard-output-given-back.png");

    // The user had the generator on before Analyze and switches to Pass Through during the
    // trace: the output follows what the user set.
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

    HostedSession::runMessageLoop (1000);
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
/** What the host learns of one parameter as it learns a user's change: the edits the plug-in makes to it, with their gestures. */
struct HostEditWatch : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float newValue) override
    {
        lastValue = newValue;
        ++edits;
    }

    void parameterGestureChanged (int, bool starting) override
    {
        if (starting)
            ++gestures;
    }

    std::atomic<float> lastValue { -1.0f };
    std::atomic<int> edits { 0 }, gestures { 0 };
};

/** A watch on every parameter of the hosted plug-in. */
struct HostEditWatches
{
    explicit HostEditWatches (juce::AudioPluginInstance& p)
        : plugin (p), watches ((size_t) p.getParameters().size())
    {
        for (int i = 0; i < p.getParameters().size(); ++i)
            p.getParameters()[i]->addListener (&watches[(size_t) i]);
    }

    ~HostEditWatches()
    {
        for (int i = 0; i < plugin.getParameters().size(); ++i)
            plugin.getParameters()[i]->removeListener (&watches[(size_t) i]);
    }

    HostEditWatch& of (const juce::String& name)
    {
        for (int i = 0; i < plugin.getParameters().size(); ++i)
            if (plugin.getParameters()[i]->getName (64) == name)
                return watches[(size_t) i];

        ADD_FAILURE() << "no parameter " << name;
        return watches.front();
    }

    void reset()
    {
        for (auto& watch : watches)
            watch.edits = watch.gestures = 0;
    }

    /** The parameters the host heard an edit or a gesture of since the last reset, by name. */
    juce::StringArray moved() const
    {
        juce::StringArray names;

        for (int i = 0; i < plugin.getParameters().size(); ++i)
            if (watches[(size_t) i].edits.load() > 0 || watches[(size_t) i].gestures.load() > 0)
                names.add (plugin.getParameters()[i]->getName (64));

        return names;
    }

    juce::AudioPluginInstance& plugin;
    std::vector<HostEditWatch> watches;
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

/** Where a trace-type button sits in a window of `size` with a target loaded: the same editor, made here. */
juce::Point<int> traceTypeButtonCentre (const juce::String& caption, juce::Rectangle<int> size)
{
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto fake = std::make_unique<test_utils::FakePluginInstance> ("Fixture Target", "Tests");
    const auto description = fake->getPluginDescription();
    processor.targets().installTarget (std::move (fake), description);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (size.getWidth(), size.getHeight());

    for (auto* child : editor->getChildren())
        if (child->getName() == caption && dynamic_cast<juce::Button*> (child) != nullptr)
            return child->getBounds().getCentre();

    return {};
}
} // namespace

TEST (HeardOutputInAHostFocus, ATraceMovesNoParameterOfTheHostWhileTheUsersOwnClickDoes)
{
    if (! test_utils::prepareDisplayForWindows())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    HostedSession session (48000.0, 512);
    ASSERT_NE (session.get(), nullptr) << session.loadError;
    auto& plugin = *session.get();
    HostEditWatches host (plugin);
    test_utils::PacedHostAudio audio (plugin, 48000.0, 512);

    ASSERT_TRUE (session.openEditor().wasOk());
    ASSERT_TRUE (session.loadFixtureAsA().wasOk());
    test_utils::waitForWindowToSettle (*session.getEditor());

    // The user's own click on "Reverb" (the shortest program, 38 s) reaches the host as a
    // user's change: Trace Focus moves, in a gesture. Output Mode is no part of it.
    host.reset();
    const auto reverb = traceTypeButtonCentre ("Reverb", session.getEditor()->getLocalBounds());
    ASSERT_FALSE (reverb.isOrigin());
    ASSERT_TRUE (test_utils::clickOnScreen (session.getEditor()->getScreenPosition() + reverb));
    EXPECT_TRUE (HostedSession::waitFor ([&]
        { return plugin.getParameters()[(int) ParameterIndex::traceFocus]->getCurrentValueAsText() == "Reverb Trace"; },
        20000));
    HostedSession::runMessageLoop (500);
    EXPECT_GT (host.of ("Trace Focus").gestures.load(), 0);
    EXPECT_GT (host.of ("Trace Focus").edits.load(), 0);
    EXPECT_EQ (host.of ("Output Mode").gestures.load(), 0);
    EXPECT_EQ (host.of ("Output Mode").edits.load(), 0);

    // Analyze, the trace and its end: the host hears of no parameter at all, and holds Output
    // Mode as the plug-in does throughout.
    host.reset();
    ASSERT_TRUE (session.startTrace().wasOk());
    EXPECT_EQ (pluginsOwnOutputMode (plugin), 0);
    ASSERT_TRUE (HostedSession::waitFor ([]
        { return HostedSession::reportFile().existsAsFile(); },
        test_utils::patientWaitMs));
    HostedSession::runMessageLoop (1000); // a late edit would have come by now
    EXPECT_TRUE (host.moved().isEmpty()) << host.moved().joinIntoString (", ");
    EXPECT_EQ (pluginsOwnOutputMode (plugin), 0);
    EXPECT_EQ (plugin.getParameters()[(int) ParameterIndex::outputMode]->getCurrentValueAsText(), "Pass Through");

    // The host's own automation of Output Mode during a trace is the plug-in's value after it.
    HostedSession::forgetTraceFiles();
    ASSERT_TRUE (session.startTrace().wasOk());
    ASSERT_TRUE (session.setParameter ("Output Mode", "Generator"));
    ASSERT_TRUE (HostedSession::waitFor ([]
        { return HostedSession::reportFile().existsAsFile(); },
        test_utils::patientWaitMs));
    HostedSession::runMessageLoop (1000);
    EXPECT_EQ (pluginsOwnOutputMode (plugin), 1);
    EXPECT_EQ (plugin.getParameters()[(int) ParameterIndex::outputMode]->getCurrentValueAsText(), "Generator");

    audio.stop();
}

namespace
{
/** What Analyze, a linked schedule and the trace-type buttons set: the measurement's own set-up. */
const juce::StringArray measurementSetUp { "Trace Focus", "Reality Check", "Analysis Mode", "Generator Type", "Trace Path", "Reference Source", "Measured Source", "Freeze" };

/** The set-up parameters the host's value of differs from the plug-in's own (its state's), by name. */
juce::StringArray setUpTheHostHoldsOtherwise (juce::AudioPluginInstance& plugin)
{
    std::map<juce::String, double> own;
    const auto component = componentStateOf (plugin);

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize()))
        for (auto* parameter : xml->getChildWithTagNameIterator ("PARAM"))
            own[parameter->getStringAttribute ("id")] = parameter->getDoubleAttribute ("value");

    juce::StringArray differing;

    // The host lists the parameters in the plug-in's own order; every set-up parameter is a choice or a switch.
    for (int i = 0; i < parameterCount; ++i)
    {
        auto* parameter = plugin.getParameters()[i];

        if (! measurementSetUp.contains (parameter->getName (64)))
            continue;

        const auto hostsIndex = std::lround (parameter->getValue() * (float) (parameter->getNumSteps() - 1));
        const auto found = own.find (parameterIds[(size_t) i]);

        if (found == own.end() || std::lround (found->second) != hostsIndex)
            differing.add (parameter->getName (64));
    }

    return differing;
}
} // namespace

TEST (HeardOutputInAHostFocus, TheMeasurementSetUpHasNoAutomationLaneYetEachChangeOfItReachesTheHost)
{
    if (! test_utils::prepareDisplayForWindows())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    HostedSession session (48000.0, 512);
    ASSERT_NE (session.get(), nullptr) << session.loadError;
    auto& plugin = *session.get();

    // The flag the edit controller's parameter info gives (kCanAutomate) is what a host that
    // records automation offers a lane for: none for the set-up, one for every other parameter.
    juce::StringArray setUpFound;

    for (auto* parameter : plugin.getParameters())
    {
        const auto name = parameter->getName (64);
        EXPECT_EQ (parameter->isAutomatable(), ! measurementSetUp.contains (name)) << name;

        if (measurementSetUp.contains (name))
            setUpFound.add (name);
    }

    EXPECT_EQ (setUpFound.size(), measurementSetUp.size()) << setUpFound.joinIntoString (", ");

    HostEditWatches host (plugin);
    test_utils::PacedHostAudio audio (plugin, 48000.0, 512);
    ASSERT_TRUE (session.openEditor().wasOk());
    ASSERT_TRUE (session.loadFixtureAsA().wasOk());
    test_utils::waitForWindowToSettle (*session.getEditor());

    // The host (its generic controls, say) set the four a trace-type button sets otherwise; the
    // click on "Reverb" sets each back, and the host hears each as a user's change.
    for (const auto& [name, text] : { std::pair<const char*, const char*> { "Trace Focus", "EQ Trace" }, { "Reality Check", "EQ" }, { "Analysis Mode", "Harmonics" }, { "Generator Type", "Sine" } })
        ASSERT_TRUE (session.setParameter (name, text));

    HostedSession::runMessageLoop (500);
    host.reset();
    const auto reverb = traceTypeButtonCentre ("Reverb", session.getEditor()->getLocalBounds());
    ASSERT_FALSE (reverb.isOrigin());
    ASSERT_TRUE (test_utils::clickOnScreen (session.getEditor()->getScreenPosition() + reverb));
    EXPECT_TRUE (HostedSession::waitFor ([&]
        { return plugin.getParameters()[(int) ParameterIndex::generatorType]->getCurrentValueAsText() == "Impulse"; },
        20000));
    HostedSession::runMessageLoop (500);

    for (const auto* name : { "Trace Focus", "Reality Check", "Analysis Mode", "Generator Type" })
    {
        EXPECT_GT (host.of (name).gestures.load(), 0) << name;
        EXPECT_GT (host.of (name).edits.load(), 0) << name;
    }

    EXPECT_TRUE (setUpTheHostHoldsOtherwise (plugin).isEmpty()) << setUpTheHostHoldsOtherwise (plugin).joinIntoString (", ");

    // The same for what Analyze sets: each value it changes reaches the host in a gesture.
    for (const auto& [name, text] : { std::pair<const char*, const char*> { "Trace Path", "AAX Recorder" }, { "Reference Source", "Sidechain" }, { "Measured Source", "Internal" }, { "Freeze", "On" }, { "Analysis Mode", "Harmonics" }, { "Generator Type", "Sine" } })
        ASSERT_TRUE (session.setParameter (name, text));

    HostedSession::runMessageLoop (500);
    host.reset();
    ASSERT_TRUE (session.startTrace().wasOk());
    HostedSession::runMessageLoop (500);

    for (const auto* name : { "Trace Path", "Reference Source", "Measured Source", "Freeze", "Analysis Mode", "Generator Type" })
    {
        EXPECT_GT (host.of (name).gestures.load(), 0) << name;
        EXPECT_GT (host.of (name).edits.load(), 0) << name;
    }

    EXPECT_EQ (host.of ("Output Mode").edits.load(), 0);
    EXPECT_TRUE (setUpTheHostHoldsOtherwise (plugin).isEmpty()) << setUpTheHostHoldsOtherwise (plugin).joinIntoString (", ");

    ASSERT_TRUE (HostedSession::waitFor ([]
        { return HostedSession::reportFile().existsAsFile(); },
        test_utils::patientWaitMs));
    HostedSession::runMessageLoop (1000);
    EXPECT_TRUE (setUpTheHostHoldsOtherwise (plugin).isEmpty()) << setUpTheHostHoldsOtherwise (plugin).joinIntoString (", ");

    audio.stop();
}

namespace
{
/** How far a host's tone may step between two samples across a fade: the tone's own largest step, a linear fade's, and float rounding. */
struct ToneStepAllowance
{
    float ownStep, fadeStep, allowed;
};

ToneStepAllowance toneStepAllowance (float amplitude, double toneHz, double rate)
{
    const auto ownStep = amplitude * (float) (juce::MathConstants<double>::twoPi * toneHz / rate);
    const auto fadeStep = amplitude / (float) std::round (OutputFade::fadeMs * 0.001 * rate);
    return { ownStep, fadeStep, ownStep + fadeStep + 1.0e-5f };
}
} // namespace

TEST (HeardOutputInAHostFocus, TheHostsAudioFadesOutAndBackInAroundATrace)
{
    if (! test_utils::prepareDisplayForWindows())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    // A 100 Hz tone at -20 dBFS through the fixture at unity: its own largest step is 0.0013, and
    // a cut anywhere but near a zero crossing steps far more.
    constexpr double rate = 48000.0;
    constexpr double toneHz = 100.0;
    constexpr float amplitude = 0.1f;
    HostedSession session (rate, 512);
    ASSERT_NE (session.get(), nullptr) << session.loadError;
    auto& plugin = *session.get();
    test_utils::PacedHostAudio audio (plugin, rate, 512);
    audio.setToneHz (toneHz);

    ASSERT_TRUE (session.openEditor().wasOk());
    ASSERT_TRUE (session.loadFixtureAsA().wasOk());
    ASSERT_TRUE (session.setParameter ("Trace Focus", "Reverb Trace"));
    ASSERT_TRUE (session.setParameter ("Reality Check", "Reverb"));
    HostedSession::runMessageLoop (500);

    audio.watch (true);
    ASSERT_TRUE (HostedSession::waitFor ([&]
        { return audio.audibleCallbacksWatched() > 20; },
        20000))
        << "the host hears the tone before Analyze";
    ASSERT_TRUE (session.startTrace().wasOk());
    ASSERT_TRUE (HostedSession::waitFor ([]
        { return HostedSession::reportFile().existsAsFile(); },
        test_utils::patientWaitMs));
    const auto audibleAtEnd = audio.audibleCallbacksWatched();
    ASSERT_TRUE (HostedSession::waitFor ([&]
        { return audio.audibleCallbacksWatched() > audibleAtEnd + 20; },
        20000))
        << "the host hears the tone again after the trace";
    audio.watch (false);

    EXPECT_LT (audio.audibleCallbacksWatched(), audio.callbacksWatched()) << "silent while the trace ran";

    const auto allowed = toneStepAllowance (amplitude, toneHz, rate).allowed;
    EXPECT_LE (audio.largestOutputStep(), allowed) << "at sample " << audio.largestOutputStepAt();
    std::cout << "largest step " << audio.largestOutputStep() << " (allowed " << allowed << ") at sample " << audio.largestOutputStepAt() << std::endl;

    audio.stop();
}

namespace
{
/** Where the output goes silent or comes back: each end, inside the recording, of a run of at least `minimumRun` samples of exact silence on both channels. */
std::vector<int> switchesOfSilence (const juce::AudioBuffer<float>& out, int length, int minimumRun)
{
    std::vector<int> switches;
    auto runStart = -1;

    for (int i = 0; i <= length; ++i)
    {
        const auto silent = i < length && out.getSample (0, i) == 0.0f && out.getSample (1, i) == 0.0f;

        if (silent && runStart < 0)
            runStart = i;

        if (! silent && runStart >= 0)
        {
            if (i - runStart >= minimumRun)
            {
                if (runStart > 0)
                    switches.push_back (runStart);
                if (i < length)
                    switches.push_back (i);
            }

            runStart = -1;
        }
    }

    return switches;
}

/** The largest step between consecutive samples of either channel within `halfWidth` samples of `at`. */
float largestStepAround (const juce::AudioBuffer<float>& out, int length, int at, int halfWidth)
{
    auto largest = 0.0f;

    for (int channel = 0; channel < 2; ++channel)
        for (int i = juce::jmax (1, at - halfWidth); i < juce::jmin (length, at + halfWidth); ++i)
            largest = juce::jmax (largest, std::abs (out.getSample (channel, i) - out.getSample (channel, i - 1)));

    return largest;
}

/** Sets the host's own bypass of the plug-in (the parameter its VST3 interface flags as the bypass) and lets a few of the host's blocks pass. */
void setHostBypass (juce::AudioPluginInstance& plugin, bool bypassed)
{
    auto* bypass = plugin.getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
    HostedSession::runMessageLoop (150);
}
} // namespace

TEST (HeardOutputInAHostFocus, TheHostsAudioComesBackWithoutAStepThroughALatentTargetAndAcrossTheHostsBypass)
{
    if (! test_utils::prepareDisplayForWindows())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    // A 110 Hz tone at -20 dBFS through the latent fixture (480 samples, unity). The tone's own
    // largest step is 0.1 x 2 pi x 110 / 48000 = 0.0014; a linear fade over 5 ms (240 samples)
    // adds at most 0.1 / 240 = 0.00042. A cut anywhere but near a zero crossing steps far more,
    // and so does a cut between the bypassed input and A's output (480 samples later, which is
    // not a whole number of the tone's periods).
    constexpr double rate = 48000.0;
    constexpr double toneHz = 110.0;
    constexpr float amplitude = 0.1f;
    const auto [ownStep, fadeStep, allowed] = toneStepAllowance (amplitude, toneHz, rate);
    const auto window = (int) (0.020 * rate); // +-20 ms around each switch

    struct Case
    {
        const char* name;
        bool saveMidTrace, bypass, bypassOnceIdle;
        size_t switches; // into silence and back out of it, at the least
    };

    for (const auto& c : { Case { "a trace's end", false, false, false, 2 },
             Case { "a trace's end, saved mid-trace", true, false, false, 2 },
             Case { "the host's bypass set, cleared and set again during a trace, cleared after it", false, true, false, 6 },
             Case { "the host's bypass set and cleared once the tone is back after a trace", false, false, true, 2 } })
    {
        SCOPED_TRACE (c.name);
        HostedSession session (rate, 512);
        ASSERT_NE (session.get(), nullptr) << session.loadError;
        auto& plugin = *session.get();
        test_utils::PacedHostAudio audio (plugin, rate, 512);
        audio.setToneHz (toneHz);

        ASSERT_TRUE (session.openEditor().wasOk());
        session.answerChooserWith (test_utils::fixtureBundle (FixtureBuild::latent));
        ASSERT_TRUE (session.loadFixtureAsA().wasOk());
        ASSERT_TRUE (hostReadsLatency (plugin, fixtureLatency)) << plugin.getLatencySamples();
        ASSERT_TRUE (session.setParameter ("Trace Focus", "Comp Trace"));
        ASSERT_TRUE (session.setParameter ("Reality Check", "Comp"));
        HostedSession::runMessageLoop (500);

        audio.record ((int) (120.0 * rate));
        HostedSession::runMessageLoop (200);
        ASSERT_TRUE (session.startTrace().wasOk());
        HostedSession::runMessageLoop (200);

        if (c.saveMidTrace)
        {
            juce::MemoryBlock saved;
            plugin.getStateInformation (saved);
            EXPECT_GT (saved.getSize(), 0u);
        }

        if (c.bypass)
        {
            setHostBypass (plugin, true);
            setHostBypass (plugin, false);
            setHostBypass (plugin, true);
        }

        EXPECT_FALSE (HostedSession::reportFile().existsAsFile()) << "the trace still runs";
        ASSERT_TRUE (HostedSession::waitFor ([]
            { return HostedSession::reportFile().existsAsFile(); },
            test_utils::patientWaitMs));
        HostedSession::runMessageLoop (300);

        if (c.bypass)
            setHostBypass (plugin, false);

        HostedSession::runMessageLoop (500);

        if (c.bypassOnceIdle)
        {
            setHostBypass (plugin, true);
            setHostBypass (plugin, false);
            HostedSession::runMessageLoop (300);
        }
        audio.stop();

        int length = 0;
        juce::int64 first = 0;
        const auto& out = audio.recordedOutput (length, first);
        ASSERT_GT (length, (int) rate);
        EXPECT_GT (out.getMagnitude (0, length - 4800, 4800), 0.5f * amplitude) << "the host hears its tone again";

        // Each switch into silence and back out of it, and every sample between: a step where
        // the output cuts without one (the bypass's end into a fade-in) is caught as well.
        const auto switches = switchesOfSilence (out, length, 64);
        EXPECT_GE (switches.size(), c.switches);

        for (const auto at : switches)
            std::cout << c.name << ": switch at " << (double) at / rate << " s, largest step within 20 ms "
                      << largestStepAround (out, length, at, window) << std::endl;

        const auto largest = largestStepAround (out, length, 0, length);
        EXPECT_LE (largest, allowed) << "the tone's own " << ownStep << " + a 5 ms fade's " << fadeStep;
        std::cout << c.name << ": largest step " << largest << " (allowed " << allowed << ")" << std::endl;
    }
}
} // namespace heard_output_in_a_host_test
