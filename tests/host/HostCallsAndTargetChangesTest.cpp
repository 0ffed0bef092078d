// What a host does all the while, and what a user does to the target, meet a trace: the host
// releases and prepares us again (at the same rate or another), the target is replaced or
// unloaded mid-trace or after it, the target gets stuck in the host's own audio block. Each
// through the real VST3 path, the host's audio thread calling back in real time, the window
// open and ticking as its timer does.
#include "FixtureTraceRoad.h"
#include "dashboard/TraceReportDashboard.h"
#include "drawing/OpenDialogs.h"
#include "editor/EditorTestSupport.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/PacedHostAudio.h"
#include "test_utils/TestUtils.h"
#include "test_utils/Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <map>
#include <thread>

namespace host_calls_and_target_changes_test
{
using namespace editor_test;

namespace
{
constexpr double hostRate = 48000.0;

const std::vector<std::pair<juce::String, juce::String>> fixtureCompressor { { "Model", "Compressor" }, { "Comp Threshold", "-30" }, { "Comp Ratio", "4" }, { "Comp Knee", "0" }, { "Comp Makeup", "0" }, { "Comp Attack", "20" }, { "Comp Release", "150" }, { "Comp Detector", "Cycle RMS" } };

int indexOfParameter (const BrivolanAudioProcessor& processor, const juce::String& name)
{
    for (const auto& snapshot : processor.targets().getParameterSnapshots (96))
        if (snapshot.name == name)
            return snapshot.index;

    return -1;
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** A processor as a DAW runs it: prepared, its audio thread calling back, the window open and ticked as its timer ticks. */
struct HostedRig
{
    explicit HostedRig (const std::vector<std::pair<juce::String, juce::String>>& settings = {}, int blockSize = 512)
    {
        // The window is not put on screen, but the framework may still speak to the display.
        test_utils::prepareDisplayForWindows();
        processor.prepareToPlay (hostRate, blockSize);
        audio = std::make_unique<test_utils::PacedHostAudio> (processor, hostRate, blockSize);
        loaded = loadFixtureAsTarget (processor, settings);
        editor = openEditor (processor);
        editor->stopTimer(); // the test ticks it
        notices.attach (*editor);
    }

    ~HostedRig()
    {
        // A test that ended while the fixture hangs lets it go, or its audio thread never returns.
        if (const auto model = indexOfParameter (processor, "Model"); loaded && model >= 0 && processor.targets().hasTarget())
            processor.targets().setParameterFromText (model, "Unity");

        audio.reset();
        editor.reset();
    }

    /** What the host does when the user changes the buffer size or the device: stops calling back, releases us, prepares us again, calls back anew. */
    void prepareAgain (double rate, int blockSize)
    {
        audio.reset();
        processor.releaseResources();
        processor.prepareToPlay (rate, blockSize);
        audio = std::make_unique<test_utils::PacedHostAudio> (processor, rate, blockSize);
    }

    /** Ticks the window as its timer does until `done` holds. */
    bool tickUntil (const std::function<bool()>& done, int timeoutMs = test_utils::patientWaitMs)
    {
        return test_utils::waitStepping (done, timeoutMs, [this]
            {
            editor->timerCallback();
            pumpMessages (20); });
    }

    const TraceReportSnapshot& shown() const { return editor->getDashboard()->getSnapshot(); }

    /** The window as it paints itself, beside the test executable. */
    void photograph (const juce::String& fileName)
    {
        pumpMessages (300); // the parameter panel follows on its own timer
        test_utils::writeScreenshot (editor->createComponentSnapshot (editor->getLocalBounds(), false), fileName);
    }

    bool traceUnderWay (float beyond)
    {
        return tickUntil ([this, beyond]
            { return shown().traceProgress > beyond || ! processor.fullTrace().isRunning(); });
    }

    bool traceComplete()
    {
        return tickUntil ([this]
            { return shown().traceComplete && shown().reportJson.isObject(); });
    }

    void analyze() { click (*findChild (*editor, "Analyze")); }

    BrivolanAudioProcessor processor;
    std::unique_ptr<test_utils::PacedHostAudio> audio;
    std::unique_ptr<BrivolanAudioProcessorEditor> editor;
    CapturedNotices notices;
    bool loaded = false;
};

/** A notice as the window shows it, in its message box (painted, not put on the screen), written beside the test executable. */
void photographNotice (const CapturedNotices::Notice& notice, const juce::String& fileName)
{
    const auto box = OpenDialogs::makeMessageBox (notice.icon, notice.title, notice.text);
    test_utils::writeScreenshot (box->createComponentSnapshot (box->getLocalBounds(), false), fileName);
}

/** The fixture compressor's static curve as the report reads it. */
void expectCompressorCurve (const juce::var& report, const juce::String& what)
{
    const auto staticCurve = report["measured_behavior"]["static_curve"];
    EXPECT_NEAR ((double) staticCurve["ratio_like"], 4.0, 0.1) << what;
    EXPECT_NEAR ((double) staticCurve["threshold_like_db"], -30.0, 0.2) << what;
    EXPECT_NEAR ((double) report["measured_behavior"]["release_floor_burst"]["release_63_percent_ms"], 150.0, 150.0 * 0.08) << what;
}
} // namespace

TEST (HostCallsMidTrace, APreparationAtTheSameRateKeepsTheTraceAndAnotherRateEndsItAndSaysSo)
{
    HostedRig rig (fixtureCompressor);
    ASSERT_TRUE (rig.loaded);
    click (*findChild (*rig.editor, "Comp"));

    // The user changes the host's buffer size mid-trace: the trace goes on, and what it measures holds.
    rig.analyze();
    ASSERT_TRUE (rig.traceUnderWay (0.25f));
    ASSERT_TRUE (rig.processor.fullTrace().isRunning());
    rig.prepareAgain (hostRate, 256);
    EXPECT_TRUE (rig.processor.fullTrace().isRunning()) << "the trace outlives the host's new preparation";
    ASSERT_TRUE (rig.traceComplete());
    expectCompressorCurve (rig.shown().reportJson, "through a new buffer size");
    EXPECT_TRUE (rig.editor->getDashboard()->getPageStatusLine().contains ("  |  Complete")) << rig.editor->getDashboard()->getPageStatusLine();
    EXPECT_TRUE (rig.notices.notices.empty()) << rig.notices.notices[0].text;

    // Another device at another rate: the trace ends, and the window says why and what Analyze does now.
    rig.analyze();
    ASSERT_TRUE (rig.traceUnderWay (0.25f));
    rig.prepareAgain (44100.0, 512);
    rig.editor->timerCallback();
    EXPECT_FALSE (rig.processor.fullTrace().isRunning());
    EXPECT_FALSE (rig.processor.fullTrace().isComplete());
    ASSERT_EQ (rig.notices.notices.size(), 1u);
    EXPECT_EQ (rig.notices.notices[0].title, "Trace Stopped");
    EXPECT_EQ (rig.notices.notices[0].text,
        "The host changed the sample rate from 48000 Hz to 44100 Hz while the Comp Trace of Fixture Target ran, so the trace stopped: what it had captured was at the old rate. Analyze runs it again at 44100 Hz.");
    EXPECT_EQ (rig.shown().traceStateLabel, "Idle");
    EXPECT_FALSE (rig.editor->getDashboard()->getPageStatusLine().contains ("% done")) << rig.editor->getDashboard()->getPageStatusLine();
    photographNotice (rig.notices.notices[0], "notice-trace-stopped-new-rate.png");
    rig.photograph ("brivolan-trace-stopped-new-rate.png");

    rig.analyze();
    ASSERT_TRUE (rig.traceComplete());
    expectCompressorCurve (rig.shown().reportJson, "at the new rate");
    EXPECT_EQ (rig.notices.notices.size(), 1u) << "told once";
}

TEST (TargetChangesAroundATrace, AReplacedOrUnloadedTargetEndsItsTraceAndTakesItsReportAlong)
{
    HostedRig rig;
    ASSERT_TRUE (rig.loaded);
    click (*findChild (*rig.editor, "Comp"));
    auto& dashboard = *rig.editor->getDashboard();
    const auto lastNotice = [&rig]
    { return rig.notices.notices.empty() ? CapturedNotices::Notice {} : rig.notices.notices.back(); };

    // Replaced mid-trace: the trace stops and the window says so.
    rig.analyze();
    ASSERT_TRUE (rig.traceUnderWay (0.1f));
    rig.editor->loadChosenPluginFile (test_utils::fixtureBundle (test_utils::FixtureBuild::latent), false);
    rig.editor->timerCallback();
    EXPECT_FALSE (rig.processor.fullTrace().isRunning());
    ASSERT_EQ (rig.notices.notices.size(), 1u);
    EXPECT_EQ (lastNotice().title, "Trace Stopped");
    EXPECT_EQ (lastNotice().text, "The target changed from Fixture Target to Fixture Target Latent while its Comp Trace ran, so the trace stopped. Analyze traces Fixture Target Latent.");
    EXPECT_EQ (rig.shown().traceStateLabel, "Idle");
    photographNotice (lastNotice(), "notice-trace-stopped-replaced.png");

    // A trace of the new target completes under its name.
    rig.analyze();
    ASSERT_TRUE (rig.traceComplete());
    EXPECT_TRUE (dashboard.targetName.startsWith ("Fixture Target Latent"));
    EXPECT_TRUE (dashboard.getPageStatusLine().contains ("  |  Complete"));
    EXPECT_TRUE (dashboard.isTraceSaveable());

    // Replaced after it: its report never stands under the next target's name, nor can it be saved as that target's.
    rig.editor->loadChosenPluginFile (test_utils::fixtureBundle(), false);
    rig.editor->timerCallback();
    EXPECT_EQ (dashboard.targetName, "Fixture Target");
    EXPECT_FALSE (rig.shown().traceComplete);
    EXPECT_FALSE (rig.shown().reportJson.isObject());
    EXPECT_FALSE (dashboard.getPageStatusLine().contains ("  |  Complete")) << dashboard.getPageStatusLine();
    EXPECT_FALSE (dashboard.isTraceSaveable());
    EXPECT_FALSE (dashboard.saveCurrentTrace ("Mislabelled"));
    ASSERT_EQ (rig.notices.notices.size(), 2u);
    EXPECT_EQ (lastNotice().title, "Report Cleared");
    EXPECT_EQ (lastNotice().text,
        "The Comp Trace report measured Fixture Target Latent, and the target is now Fixture Target, so the report was cleared rather than shown as Fixture Target's. Saved traces stay in the library. Analyze traces Fixture Target.");
    photographNotice (lastNotice(), "notice-report-cleared.png");
    rig.photograph ("brivolan-report-cleared-after-replace.png");

    // Unloaded mid-trace.
    rig.analyze();
    ASSERT_TRUE (rig.traceUnderWay (0.1f));
    rig.editor->unloadPluginA();
    rig.editor->timerCallback();
    EXPECT_FALSE (rig.processor.fullTrace().isRunning());
    ASSERT_EQ (rig.notices.notices.size(), 3u);
    EXPECT_EQ (lastNotice().title, "Trace Stopped");
    EXPECT_EQ (lastNotice().text, "The target Fixture Target was unloaded while its Comp Trace ran, so the trace stopped.");
    photographNotice (lastNotice(), "notice-trace-stopped-unloaded.png");

    // A window that opens later tells nothing again.
    rig.editor = openEditor (rig.processor);
    rig.editor->stopTimer();
    rig.notices.attach (*rig.editor);
    rig.editor->timerCallback();
    EXPECT_EQ (rig.notices.notices.size(), 3u);

    // Unloaded after a trace: its report goes with it.
    rig.editor->loadChosenPluginFile (test_utils::fixtureBundle(), false);
    rig.analyze();
    ASSERT_TRUE (rig.traceComplete());
    rig.editor->unloadPluginA();
    rig.editor->timerCallback();
    EXPECT_FALSE (rig.shown().reportJson.isObject());
    EXPECT_EQ (rig.editor->getDashboard()->targetName, "");
    ASSERT_EQ (rig.notices.notices.size(), 4u);
    EXPECT_EQ (lastNotice().title, "Report Cleared");
    EXPECT_EQ (lastNotice().text, "The Comp Trace report measured Fixture Target, which was unloaded, so the report was cleared. Saved traces stay in the library.");
    photographNotice (lastNotice(), "notice-report-cleared-unloaded.png");
}

TEST (TargetChangesAroundATrace, AnEndTheWindowDidNotSeeIsToldByTheNextWindow)
{
    HostedRig rig;
    ASSERT_TRUE (rig.loaded);
    click (*findChild (*rig.editor, "Comp"));
    rig.analyze();
    ASSERT_TRUE (rig.traceUnderWay (0.1f));

    // The window is closed; the host moves to another rate meanwhile.
    rig.editor.reset();
    rig.prepareAgain (96000.0, 512);
    EXPECT_FALSE (rig.processor.fullTrace().isRunning());

    rig.editor = openEditor (rig.processor);
    rig.editor->stopTimer();
    rig.notices.attach (*rig.editor);
    rig.editor->timerCallback();
    ASSERT_EQ (rig.notices.notices.size(), 1u);
    EXPECT_TRUE (rig.notices.notices[0].text.contains ("from 48000 Hz to 96000 Hz")) << rig.notices.notices[0].text;
}

TEST (TargetChangesAroundATrace, ANoticeSaysWhatHoldsWhenTheWindowTellsIt)
{
    HostedRig rig;
    ASSERT_TRUE (rig.loaded);
    click (*findChild (*rig.editor, "Comp"));
    const auto lastNotice = [&rig]
    { return rig.notices.notices.empty() ? CapturedNotices::Notice {} : rig.notices.notices.back(); };

    // The host goes to 96 kHz and back before the window's next tick: the trace stopped, and
    // Analyze runs it at the rate the host is at now.
    rig.analyze();
    ASSERT_TRUE (rig.traceUnderWay (0.02f));
    rig.prepareAgain (96000.0, 512);
    rig.prepareAgain (hostRate, 512);
    rig.editor->timerCallback();
    ASSERT_EQ (rig.notices.notices.size(), 1u);
    EXPECT_EQ (lastNotice().text,
        "The host changed the sample rate from 48000 Hz to 96000 Hz while the Comp Trace of Fixture Target ran, so the trace stopped: what it had captured was at the old rate. The host is back at 48000 Hz: Analyze runs it again at 48000 Hz.");
    photographNotice (lastNotice(), "notice-trace-stopped-rate-back.png");

    rig.analyze();
    ASSERT_TRUE (rig.traceUnderWay (0.01f));
    EXPECT_EQ (rig.shown().sampleRateHz, 48000.0f) << "the trace runs at the host's rate";

    // The same bundle loaded again mid-trace is told as that, not as a change to itself.
    rig.editor->loadChosenPluginFile (test_utils::fixtureBundle(), false);
    rig.editor->timerCallback();
    EXPECT_FALSE (rig.processor.fullTrace().isRunning());
    ASSERT_EQ (rig.notices.notices.size(), 2u);
    EXPECT_EQ (lastNotice().title, "Trace Stopped");
    EXPECT_EQ (lastNotice().text, "Fixture Target was loaded again while its Comp Trace ran, so the trace stopped. Analyze traces the newly loaded Fixture Target.");
    photographNotice (lastNotice(), "notice-trace-stopped-loaded-again.png");
}

TEST (TargetStuckInALiveBlock, TheWindowKeepsAnsweringAndSaysWhy)
{
    // Live playback through A: the host's tone at the input, A rendering it in every callback block.
    HostedRig rig;
    ASSERT_TRUE (rig.loaded);
    const auto model = indexOfParameter (rig.processor, "Model");
    ASSERT_GE (model, 0);
    ASSERT_TRUE (rig.tickUntil ([&rig]
        { return rig.shown().sequencePaused; }))
        << "A plays the host's audio";

    // Chosen in A's own parameters, as in the panel: the next callback block does not come back.
    ASSERT_TRUE (rig.processor.targets().setParameterFromText (model, "Hang"));
    ASSERT_TRUE (test_utils::waitUntil ([&rig]
        { return rig.processor.gate().isBlockStalled(); }));
    const auto callbacksWhenStuck = rig.audio->callbacks();

    // The window's tick and every action answer at once, and say why they do nothing. The block
    // never returns until the test lets it go, so one that waited for it would not answer at all;
    // on a quiet machine they answer within a small part of a second, on two busy cores within a
    // good part of one.
    static constexpr double answersAtOnceSeconds = 5.0;
    auto slowest = 0.0;

    for (int tick = 0; tick < 5; ++tick)
    {
        const auto start = std::chrono::steady_clock::now();
        rig.editor->timerCallback();
        slowest = juce::jmax (slowest, secondsSince (start));
    }

    EXPECT_LT (slowest, answersAtOnceSeconds) << "the slowest tick";

    ASSERT_EQ (rig.notices.notices.size(), 1u) << "told once while it lasts";
    EXPECT_EQ (rig.notices.notices[0].title, "Target Not Responding");
    EXPECT_TRUE (rig.notices.notices[0].text.startsWith ("The target has not returned from processing the host's audio.")) << rig.notices.notices[0].text;
    photographNotice (rig.notices.notices[0], "notice-target-not-responding-live.png");
    rig.photograph ("brivolan-target-stuck-in-a-live-block.png");

    // Each refuses, and the one notice already showing says why: a box per refusal would stack.
    const auto answersWithin = [&rig, &slowest] (const std::function<void()>& action, const char* what)
    {
        const auto start = std::chrono::steady_clock::now();
        action();
        slowest = juce::jmax (slowest, secondsSince (start));
        EXPECT_LT (secondsSince (start), answersAtOnceSeconds) << what;
        EXPECT_EQ (rig.notices.notices.size(), 1u) << what;
    };

    answersWithin ([&rig]
        { rig.analyze(); },
        "Analyze");
    answersWithin ([&rig]
        { click (*findChild (*rig.editor, "EQ")); },
        "a trace type");
    answersWithin ([&rig]
        { rig.editor->unloadPluginA(); },
        "Unload A");
    answersWithin ([&rig]
        { rig.editor->loadChosenPluginFile (test_utils::fixtureBundle (test_utils::FixtureBuild::latent), false); },
        "Replace");

    std::cout << "A stuck live block: the slowest tick or action took " << slowest << " s" << std::endl;
    EXPECT_FALSE (rig.processor.fullTrace().isRunning());
    EXPECT_EQ (rig.processor.targets().getTargetName(), "Fixture Target") << "the stuck target stays";
    EXPECT_EQ (rig.audio->callbacks(), callbacksWhenStuck) << "the host's audio thread is the one stuck";

    // Once the target lets go, the host calls back again and the window works as before.
    ASSERT_TRUE (rig.processor.targets().setParameterFromText (model, "Unity"));
    ASSERT_TRUE (rig.tickUntil ([&rig, callbacksWhenStuck]
        { return rig.audio->callbacks() > callbacksWhenStuck + 10; }));
    const auto told = rig.notices.notices.size();
    click (*findChild (*rig.editor, "Comp"));
    rig.analyze();
    EXPECT_TRUE (rig.processor.fullTrace().isRunning());
    EXPECT_EQ (rig.notices.notices.size(), told);
}

namespace
{
/** `state` with the raw values of `values` set in it, as another project's state of ours would hold them. */
juce::MemoryBlock stateWith (const juce::MemoryBlock& state, const std::map<juce::String, float>& values)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    juce::MemoryBlock changed;

    if (xml == nullptr)
        return changed;

    for (auto* parameter : xml->getChildWithTagNameIterator ("PARAM"))
        if (const auto it = values.find (parameter->getStringAttribute ("id")); it != values.end())
            parameter->setAttribute ("value", it->second);

    juce::AudioProcessor::copyXmlToBinary (*xml, changed);
    return changed;
}

float rawValue (BrivolanAudioProcessor& processor, const juce::String& id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}
} // namespace

TEST (TargetStuckInABlock, TheHostsCallsReturnAtOnceAndWhatTheHostSetHoldsOnceTheTargetReturns)
{
    // What a DAW does meanwhile: restores a preset, saves the project, automates five controls.
    const std::map<juce::String, float> restored { { "generator_frequency", 440.0f }, { "generator_sweep_seconds", 7.0f }, { "analysis_averaging", 0.5f } };
    const std::map<juce::String, float> automated { { "trace_focus", (float) traceFocusEq }, { "reality_check_mode", 0.0f }, { "generator_level_db", -24.0f }, { "output_mode", 1.0f }, { "precision_harmonics", 0.0f } };

    // A call that waited for the stuck block would never return; one that does not returns in
    // microseconds, within a second even on two busy cores. The window's ticks and clicks do more.
    static constexpr double hostCallSeconds = 1.0, tickSeconds = 5.0;

    for (const auto duringTrace : { false, true })
    {
        SCOPED_TRACE (duringTrace ? "stuck in a trace's render" : "stuck in a live block");
        HostedRig rig;
        ASSERT_TRUE (rig.loaded);
        const auto model = indexOfParameter (rig.processor, "Model");
        ASSERT_GE (model, 0);

        if (duringTrace)
        {
            click (*findChild (*rig.editor, "Comp"));
            rig.analyze();
            ASSERT_TRUE (rig.traceUnderWay (0.02f));
        }
        else
        {
            ASSERT_TRUE (rig.tickUntil ([&rig]
                { return rig.shown().sequencePaused; }))
                << "A plays the host's audio";
        }

        // A setting moved during a trace starts it again at the window's next tick: that trace sticks.
        ASSERT_TRUE (rig.processor.targets().setParameterFromText (model, "Hang"));
        ASSERT_TRUE (rig.tickUntil ([&rig, duringTrace]
            { return duringTrace ? rig.processor.fullTrace().isBlockStalled() : rig.processor.gate().isBlockStalled(); }));

        juce::MemoryBlock before;
        rig.processor.getStateInformation (before);
        const auto hostState = stateWith (before, restored);
        ASSERT_GT (hostState.getSize(), 0u);

        const auto returnsWithin = [] (double seconds, const std::function<void()>& call, const juce::String& what)
        {
            const auto start = std::chrono::steady_clock::now();
            call();
            EXPECT_LT (secondsSince (start), seconds) << what.toStdString();
        };
        const auto returnsAtOnce = [&returnsWithin] (const std::function<void()>& call, const juce::String& what)
        { returnsWithin (hostCallSeconds, call, what); };

        returnsAtOnce ([&]
            { rig.processor.setStateInformation (hostState.getData(), (int) hostState.getSize()); },
            "setStateInformation");

        juce::MemoryBlock saved;
        returnsAtOnce ([&]
            { rig.processor.getStateInformation (saved); },
            "getStateInformation");
        EXPECT_GT (saved.getSize(), 0u);

        for (const auto& [id, raw] : automated)
            returnsAtOnce ([&rig, id = id, raw = raw]
                {
                auto* parameter = rig.processor.getParameterTree().getParameter (id);
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw)); },
                "a host change of " + id);

        // The window follows the host's changes and ticks on; it tells once why nothing happens.
        const auto tickFiveTimes = [&]
        {
            for (int tick = 0; tick < 5; ++tick)
                returnsWithin (
                    tickSeconds, [&rig]
                    {
                    pumpMessages (20);
                    rig.editor->timerCallback(); },
                    "a tick");
        };

        // While A is still stuck: the trace type the host set, its button lit, its pages' heading.
        const auto expectTheWindowToShow = [&rig] (int focus, const juce::String& traceTypeButton, const juce::String& heading)
        {
            EXPECT_TRUE (rig.processor.gate().isBlockStalled() || rig.processor.fullTrace().isBlockStalled()) << "still stuck";
            EXPECT_EQ (rig.shown().traceFocus, focus);
            EXPECT_EQ (rig.editor->getDashboard()->getSnapshot().traceFocus, focus);
            const auto* button = findChild (*rig.editor, traceTypeButton);
            ASSERT_NE (button, nullptr) << traceTypeButton;
            EXPECT_TRUE (button->getToggleState()) << traceTypeButton;
            EXPECT_EQ (rig.editor->getDashboard()->getCurrentPage().title, heading);
        };

        tickFiveTimes();
        expectTheWindowToShow (traceFocusEq, "EQ", "EQ Trace Summary");

        returnsAtOnce ([&rig]
            {
                auto* parameter = rig.processor.getParameterTree().getParameter ("trace_focus");
                parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) traceFocusReverb)); },
            "a host change of trace_focus to Reverb");
        auto hostSet = automated;
        hostSet["trace_focus"] = (float) traceFocusReverb;
        tickFiveTimes();
        expectTheWindowToShow (traceFocusReverb, "Reverb", "Reverb Trace Summary");
        rig.photograph (duringTrace ? "brivolan-stuck-in-a-render-host-chose-reverb.png" : "brivolan-stuck-in-a-live-block-host-chose-reverb.png");

        returnsWithin (
            tickSeconds, [&rig]
            { rig.analyze(); },
            "Analyze");
        ASSERT_EQ (rig.notices.notices.size(), 1u) << "one notice while it lasts";
        EXPECT_EQ (rig.notices.notices[0].title, "Target Not Responding");

        // A lets go: what the host set is in force, the window shows it, and nothing more is told.
        ASSERT_TRUE (rig.processor.targets().setParameterFromText (model, "Unity"));
        ASSERT_TRUE (rig.tickUntil ([&rig]
            { return ! rig.processor.fullTrace().isRendering() && ! rig.processor.gate().isBlockStalled() && rig.shown().traceFocus == traceFocusReverb; }));

        for (const auto& values : { restored, hostSet })
            for (const auto& [id, raw] : values)
                EXPECT_NEAR (rawValue (rig.processor, id), raw, 1.0e-3f) << id;

        juce::MemoryBlock after;
        rig.processor.getStateInformation (after);
        const auto afterXml = juce::AudioProcessor::getXmlFromBinary (after.getData(), (int) after.getSize());
        ASSERT_NE (afterXml, nullptr);
        EXPECT_NEAR (afterXml->getChildByAttribute ("id", "generator_frequency")->getDoubleAttribute ("value"), 440.0, 1.0e-3) << "saved as set";

        for (int tick = 0; tick < 5; ++tick)
            rig.editor->timerCallback();

        EXPECT_EQ (rig.notices.notices.size(), 1u);
    }
}

TEST (AfterATrace, NothingDrivesTheTargetWhileItsReportStands)
{
    // The host feeds its tone; with the generator chosen the hosted set-up gives the host
    // silence, and after the trace A hears nothing either: its own output meter stays at its
    // floor. (The trace gives back the Output Mode it found, here the generator.)
    HostedRig rig;
    ASSERT_TRUE (rig.loaded);
    const auto meter = indexOfParameter (rig.processor, "Output Level");
    ASSERT_GE (meter, 0);
    click (*findChild (*rig.editor, "Comp"));
    rig.processor.setChoiceParameterIndex ("output_mode", 1);
    rig.analyze();
    ASSERT_TRUE (rig.traceComplete());

    // Longer than the live probe's 4 s sweep, which drove A on and on before.
    const auto readingOf = [&rig, meter]
    {
        for (const auto& snapshot : rig.processor.targets().getParameterSnapshots (96))
            if (snapshot.index == meter)
                return snapshot.value;
        return -1.0f;
    };

    // The meter may still show the trace's last block until A's first silent block is read back.
    ASSERT_TRUE (rig.tickUntil ([&]
        { return readingOf() == 0.0f; },
        30000)) // a silent block is read back within a second; a target driven on never gets there
        << "A's Output Level never fell to its floor after the trace";

    rig.audio->watch (true);
    auto loudest = 0.0f;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (6);
    rig.tickUntil ([&]
        {
        loudest = juce::jmax (loudest, readingOf());
        return std::chrono::steady_clock::now() > until; });
    rig.audio->watch (false);

    EXPECT_EQ (loudest, 0.0f) << "A's Output Level left its floor";
    EXPECT_GT (rig.audio->callbacksWatched(), 100);
    EXPECT_EQ (rig.audio->audibleCallbacksWatched(), 0);
    EXPECT_TRUE (rig.shown().traceComplete) << "the report stands";

    // A new trace type clears the report, and the live probe plays again for the live view.
    click (*findChild (*rig.editor, "EQ"));
    ASSERT_TRUE (rig.tickUntil ([&]
        { return readingOf() > 0.0f; }));
}
} // namespace host_calls_and_target_changes_test
