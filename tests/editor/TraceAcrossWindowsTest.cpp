// Hosts close and reopen plug-in windows all the time: a trace, its progress, its report and the
// step the user reached belong to the processor and outlive any window; the header follows
// plug-in A at once.
#include "EditorTestSupport.h"

#include "dashboard/DashboardTestSupport.h"
#include "dashboard/DashboardTexts.h"
#include "dashboard/ReportSections.h"
#include "dashboard/TextRecordingContext.h"
#include "dashboard/TraceReportDashboard.h"
#include "drawing/OpenDialogs.h"
#include "editor/EditorWorkflow.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/FakePluginInstance.h"
#include "test_utils/PacedHostAudio.h"
#include "test_utils/TestUtils.h"
#include "test_utils/TraceCompletion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace trace_across_windows_test
{
using namespace editor_test;

using dashboard_test::drawnTexts;

namespace
{
/** A window as the host opens it, ticked by the test. */
std::unique_ptr<BrivolanAudioProcessorEditor> reopen (BrivolanAudioProcessor& processor)
{
    auto editor = openEditor (processor);
    editor->stopTimer(); // its first tick ran in the constructor
    return editor;
}

TraceReportSnapshot publishedSnapshot (const BrivolanAudioProcessor& processor)
{
    TraceReportSnapshot snapshot;
    processor.publishing().copyOut (snapshot);
    return snapshot;
}

void photograph (juce::Component& component, const juce::String& name)
{
    test_utils::writeScreenshot (component.createComponentSnapshot (component.getLocalBounds(), false), name);
}
} // namespace

TEST (TraceAcrossWindows, ATraceOutlivesItsWindowAndEveryWindowShowsItAsItStands)
{
    if (! test_utils::prepareDisplayForWindows())
        GTEST_SKIP() << "needs a display (run under xvfb-run): the target's controls open in a window";

    // The host calls back in real time throughout, as a DAW does whether or not its transport plays.
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    test_utils::PacedHostAudio audio (processor, 48000.0, 512);

    auto editor = reopen (processor);
    CapturedNotices notices (*editor);
    editor->loadChosenPluginFile (test_utils::fixtureBundle(), false);
    ASSERT_TRUE (processor.targets().hasTarget());
    click (*findChild (*editor, "Comp"));

    // The step reached stays with the processor: a new window does not ask for it again.
    editor = reopen (processor);
    EXPECT_EQ (editor->getNextStep(), nextStepOpenControls);
    click (*findChild (*editor, "A Controls"));
    editor = reopen (processor);
    EXPECT_EQ (editor->getNextStep(), nextStepAnalyze);

    click (*findChild (*editor, "Analyze"));
    ASSERT_TRUE (processor.fullTrace().isRunning());

    // Under way, with the window open.
    ASSERT_TRUE (test_utils::waitUntil ([&]
        {
        editor->timerCallback();
        return editor->getLastSnapshot().traceProgress > 0.1f || ! processor.fullTrace().isRunning(); }));
    ASSERT_TRUE (editor->getLastSnapshot().traceRunning);
    photograph (*editor, "brivolan-trace-progress-line.png");
    const auto progressAtClose = editor->getLastSnapshot().traceProgress;

    // The window closes: the trace goes on without it.
    editor.reset();
    ASSERT_TRUE (test_utils::waitWhileMessagesRun ([&]
        { return publishedSnapshot (processor).traceProgress > progressAtClose + 0.1f || ! processor.fullTrace().isRunning(); },
        test_utils::patientWaitMs));

    // A window opened mid-trace shows it running, further on, with nothing for the guide to point at.
    editor = reopen (processor);
    const auto& midway = editor->getLastSnapshot();
    EXPECT_TRUE (midway.traceRunning);
    EXPECT_GT (midway.traceProgress, progressAtClose);
    EXPECT_EQ (editor->getNextStep(), nextStepNone);
    EXPECT_TRUE (editor->getDashboard()->getPageStatusLine().contains ("% done")) << editor->getDashboard()->getPageStatusLine();
    pumpMessages (300); // the parameter panel fills on its own timer
    photograph (*editor, "brivolan-trace-reopened-midway.png");

    // A page whose chapter is still to come says how long that takes at the render's pace.
    for (int page = 0; page < 6; ++page)
        click (*findChild (*editor->getDashboard(), ">"));
    ASSERT_FALSE (isPageLive (midway, editor->getDashboard()->getCurrentPage().chartNumber));
    EXPECT_TRUE (drawnTexts (*editor->getDashboard()).joinIntoString ("\n").contains ("Remaining: "));
    photograph (*editor, "brivolan-trace-pending-page.png");
    editor.reset();

    // It completes with no window: the processor evaluates and hands over the report itself.
    ASSERT_TRUE (test_utils::waitWhileMessagesRun ([&]
        {
        const auto snapshot = publishedSnapshot (processor);
        return snapshot.traceComplete && snapshot.reportJson.isObject(); },
        test_utils::patientWaitMs));

    // Every window opened after that shows the same report, every page of it, and no page claims to render.
    juce::var shownReport;

    for (int window = 0; window < 2; ++window)
    {
        editor.reset(); // the host closes a window before it opens the next
        editor = reopen (processor);
        auto& dashboard = *editor->getDashboard();
        const auto& snapshot = dashboard.getSnapshot();
        EXPECT_EQ (dashboard.getPageIndex(), window == 0 ? 6 : 7) << "the page the window before showed";
        click (*findChild (dashboard, "Summary"));
        ASSERT_TRUE (snapshot.traceComplete) << "window " << window;
        ASSERT_TRUE (snapshot.reportJson.isObject()) << "window " << window;
        EXPECT_TRUE (window == 0 || snapshot.reportJson.getDynamicObject() == shownReport.getDynamicObject()) << "the same report object";
        shownReport = snapshot.reportJson;
        // The trace gave the host its output back as it ended, window or not, and the line says so.
        EXPECT_TRUE (dashboard.getPageStatusLine().endsWith ("  |  Complete  |  Output back to Pass Through")) << dashboard.getPageStatusLine();
        EXPECT_EQ (editor->getNextStep(), nextStepNone);

        const auto pages = dashboard.buildReportPages();
        ASSERT_EQ (pages.size(), 8u);

        for (size_t i = 1; i < pages.size(); ++i)
        {
            EXPECT_TRUE (isPageLive (snapshot, pages[i].chartNumber)) << pages[i].title;
            click (*findChild (dashboard, ">"));
            EXPECT_EQ (dashboard.getPageIndex(), (int) i);

            for (const auto& text : drawnTexts (dashboard))
                EXPECT_FALSE (text.containsIgnoreCase ("rendering")) << pages[i].title << ": " << text;

            if (window == 1 && i == 1)
            {
                pumpMessages (300);
                photograph (*editor, "brivolan-trace-reopened-complete.png");
            }
        }
    }

    EXPECT_TRUE (notices.notices.empty());
    audio.stop();
}

TEST (TraceAcrossWindowsOnScreen, TheHeaderFollowsPluginAAtOnce)
{
    if (! test_utils::prepareDisplayForWindows() || test_utils::capturableScreenArea().isEmpty())
        GTEST_SKIP() << "needs a 24-bit display (run under xvfb-run)";

    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto editor = reopen (processor);
    CapturedNotices notices (*editor);
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);
    test_utils::waitForWindowToSettle (*editor);
    auto& dashboard = *editor->getDashboard();

    // What the window shows of the header strip once the repaints an action asked for are done,
    // against the strip painted afresh: a header left unpainted shows the name before for good,
    // while a busy machine only delays the repaint.
    const auto headerOnScreenIsCurrent = [&]
    {
        const auto strip = juce::Rectangle<int> (0, 0, dashboard.getWidth(), 62);
        const auto painted = dashboard.createComponentSnapshot (strip, false);

        return test_utils::waitWhileMessagesRun ([&]
            {
            const auto shown = test_utils::captureScreenArea (strip + dashboard.getScreenPosition());
            return shown.isValid() && test_utils::differingPixels (shown, painted, 13) < 20; },
            20000,
            50);
    };
    const auto header = [&dashboard]
    { return drawnTexts (dashboard)[0]; };

    ASSERT_EQ (header(), "No target loaded");
    ASSERT_TRUE (headerOnScreenIsCurrent());

    editor->loadChosenPluginFile (test_utils::fixtureBundle(), false);
    EXPECT_EQ (header(), "Fixture Target / Fixture Works");
    EXPECT_TRUE (headerOnScreenIsCurrent()) << "loaded";

    editor->loadChosenPluginFile (test_utils::fixtureBundle (test_utils::FixtureBuild::latent), false);
    EXPECT_TRUE (header().startsWith ("Fixture Target Latent")) << header();
    EXPECT_TRUE (headerOnScreenIsCurrent()) << "replaced";
    photograph (*editor, "brivolan-header-after-replace.png");

    editor->unloadPluginA();
    EXPECT_EQ (header(), "No target loaded");
    EXPECT_TRUE (headerOnScreenIsCurrent()) << "unloaded";

    // A change the window did not make shows from its next tick on.
    juce::String error;
    ASSERT_TRUE (processor.targets().loadTargetFromFile (test_utils::fixtureBundle(), error)) << error;
    editor->timerCallback();
    EXPECT_EQ (header(), "Fixture Target / Fixture Works");
    EXPECT_TRUE (headerOnScreenIsCurrent()) << "loaded by the host's side";
    EXPECT_TRUE (notices.notices.empty());
}

TEST (TraceAcrossWindows, TheWindowOpensAgainOnThePageTheUserWasReading)
{
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto editor = reopen (processor);
    click (*findChild (*editor, "Comp"));

    for (int page = 0; page < 3; ++page)
        click (*findChild (*editor->getDashboard(), ">"));

    ASSERT_EQ (editor->getDashboard()->getPageIndex(), 3);
    const auto title = editor->getDashboard()->getCurrentPage().title;

    editor.reset(); // the host closes a window before it opens the next
    editor = reopen (processor);
    EXPECT_EQ (editor->getDashboard()->getPageIndex(), 3);
    EXPECT_EQ (editor->getDashboard()->getCurrentPage().title, title);
    EXPECT_TRUE (editor->getDashboard()->getPageStatusLine().startsWith ("3 / ")) << editor->getDashboard()->getPageStatusLine();
    photograph (*editor, "brivolan-reopened-on-its-page.png");

    // Another trace type chosen meanwhile (by the host): its pages start at the summary.
    editor.reset();
    processor.setChoiceParameterIndex ("trace_focus", traceFocusReverb);
    editor = reopen (processor);
    EXPECT_EQ (editor->getDashboard()->getPageIndex(), 0);
}

TEST (TraceAcrossWindows, ATargetStuckInABlockEndsTheTraceAsTimedOutAndTheWindowGoesOn)
{
    // The fake target stops returning from its block once the trace is under way; it is let go
    // at the end, or after 20 s should anything here wait for it (the test then fails on time).
    std::atomic<bool> stuck { false }, inside { false };
    auto log = std::make_shared<test_utils::FakePluginLog>();
    log->spinWhileRendering = false;
    log->onRender = [&] (const juce::AudioBuffer<float>&)
    {
        inside = stuck.load();
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (stuck.load() && std::chrono::steady_clock::now() < giveUpAt)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    };

    std::atomic<double> now { 1000.0 };
    BrivolanAudioProcessor processor;
    processor.meter().setClockForTesting ([&now]
        { return now.load(); });
    processor.prepareToPlay (48000.0, 512);
    auto fake = std::make_unique<test_utils::FakePluginInstance> ("Stuck", "Tests", std::vector<test_utils::FakeParameterSpec> {}, log);
    const auto description = fake->getPluginDescription();
    processor.targets().installTarget (std::move (fake), description);

    auto editor = reopen (processor);
    CapturedNotices notices (*editor);
    click (*findChild (*editor, "Comp"));
    stuck = true;
    click (*findChild (*editor, "Analyze"));
    ASSERT_TRUE (test_utils::waitUntil ([&]
        { return inside.load(); },
        test_utils::patientWaitMs));
    ASSERT_TRUE (processor.fullTrace().isRunning());

    // Within the stall limit the trace still runs; past it, the next tick ends it without the lock.
    // A tick or action that waited for the block would take the full 20 s; on a busy two-core
    // machine one that does not still takes a good part of a second, hence the bound of 5 s.
    constexpr double answersAtOnceSeconds = 5.0;
    const auto tickTakes = [&]
    {
        const auto start = std::chrono::steady_clock::now();
        editor->timerCallback();
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    };

    now = now.load() + 2000.0;
    EXPECT_LT (tickTakes(), answersAtOnceSeconds);
    EXPECT_TRUE (processor.fullTrace().isRunning());
    EXPECT_FALSE (processor.fullTrace().isBlockStalled());

    now = now.load() + 1000.0;
    EXPECT_TRUE (processor.fullTrace().isBlockStalled());
    EXPECT_LT (tickTakes(), answersAtOnceSeconds);
    EXPECT_FALSE (processor.fullTrace().isRunning());
    EXPECT_TRUE (processor.fullTrace().hasTimedOut());
    EXPECT_EQ (editor->getLastSnapshot().traceStateLabel, "Timed out");
    EXPECT_FALSE (editor->getLastSnapshot().traceRunning);
    EXPECT_FALSE (editor->getDashboard()->getPageStatusLine().contains ("% done")) << editor->getDashboard()->getPageStatusLine();
    ASSERT_EQ (notices.notices.size(), 1u) << "the window says why the trace ended";
    EXPECT_LT (tickTakes(), answersAtOnceSeconds);
    EXPECT_EQ (notices.notices.size(), 1u) << "once";
    photograph (*editor, "brivolan-trace-target-stuck.png");

    if (hasDisplay())
    {
        OpenDialogs dialogs; // the box the window shows the notice in
        dialogs.showMessageBox (notices.notices[0].icon, notices.notices[0].title, notices.notices[0].text);
        pumpMessages (200);

        if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)))
            photograph (*box, "brivolan-target-not-responding-box.png");
    }

    // The host's callback keeps its silence; a window closed and reopened, and every action that
    // would wait for the block, answer at once.
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (block.getWritePointer (channel), 0.5f, 512);
    processor.processBlock (block, midi);
    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);

    editor = reopen (processor);
    notices.attach (*editor);
    EXPECT_EQ (editor->getLastSnapshot().traceStateLabel, "Timed out");

    for (const auto* name : { "Analyze", "EQ", "Unload A" })
    {
        const auto start = std::chrono::steady_clock::now();
        click (*findChild (*editor, name));
        editor->timerCallback();
        EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(), answersAtOnceSeconds) << name;
    }

    const auto beforeLoad = std::chrono::steady_clock::now();
    editor->loadChosenPluginFile (test_utils::fixtureBundle(), false);
    EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - beforeLoad).count(), answersAtOnceSeconds);

    EXPECT_EQ (processor.targets().getTargetName(), "Stuck") << "the stuck target stays where it is";
    ASSERT_EQ (notices.notices.size(), 2u) << "Analyze, Unload A and the load are refused, told by one box in the reopened window";

    for (const auto& notice : notices.notices)
        EXPECT_EQ (notice.title, "Target Not Responding");

    // Once the target returns, the render thread renders no more, and the next trace runs.
    stuck = false;
    ASSERT_TRUE (test_utils::waitUntil ([&]
        { return ! processor.fullTrace().isRendering(); },
        test_utils::patientWaitMs));
    EXPECT_EQ (log->blocksRendered.load(), 1);
    EXPECT_TRUE (processor.fullTrace().hasTimedOut());

    click (*findChild (*editor, "Analyze"));
    ASSERT_TRUE (test_utils::waitUntil ([&]
        {
        now = now.load() + 1.0;
        return ! processor.fullTrace().isRenderingTrace(); }));
    editor->timerCallback();
    EXPECT_TRUE (processor.fullTrace().isComplete());
    EXPECT_EQ (editor->getLastSnapshot().traceStateLabel, "Complete");
}

TEST (TraceAcrossWindows, TheWindowOpensAgainOnTheSavedTraceTheUserComparedWith)
{
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto editor = reopen (processor);
    click (*findChild (*editor, "Comp"));

    // A Comp trace in the library, saved by another window.
    {
        BrivolanAudioProcessor other;
        TraceReportDashboard saving (other);
        auto saved = dashboard_test::makeSnapshot (traceFocusComp, dashboard_test::makeReport ("comp", testSetKey (traceFocusComp)), true, 1.0f);
        saved->testSetKey = testSetKey (traceFocusComp);
        saving.updateFromSnapshot (std::move (*saved));
        ASSERT_TRUE (saving.saveCurrentTrace ("Reference"));
    }

    // The host's audio goes on: the window's next ticks list it.
    const auto playAndTick = [&processor] (BrivolanAudioProcessorEditor& window)
    {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;

        for (int b = 0; b < 16; ++b)
        {
            block.clear();
            processor.processBlock (block, midi);
        }

        window.timerCallback();
    };

    auto* dashboard = editor->getDashboard();

    // The library is read off the message thread; the window lists what the read brought.
    test_utils::waitWhileMessagesRun ([&]
        {
        playAndTick (*editor);
        return ! dashboard->getSavedTraceKeys().isEmpty(); },
        60000);

    ASSERT_EQ (dashboard->getSavedTraceKeys().size(), 1);
    const auto key = dashboard->getSavedTraceKeys()[0];

    juce::ComboBox* savedData = nullptr;
    for (auto* child : dashboard->getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            savedData = box;
    ASSERT_NE (savedData, nullptr);
    savedData->setSelectedId (1, juce::sendNotificationSync);
    ASSERT_EQ (dashboard->getSelectedSavedKey(), key);
    ASSERT_TRUE (dashboard->isShowingSaved());
    click (*findChild (*dashboard, "Current")); // the saved trace alone
    ASSERT_FALSE (dashboard->isShowingCurrent());
    click (*findChild (*dashboard, ">"));

    // Closed and opened again: the same page, the same saved trace chosen, the same toggles.
    editor.reset();
    editor = reopen (processor);
    dashboard = editor->getDashboard();
    EXPECT_EQ (dashboard->getPageIndex(), 1);
    EXPECT_EQ (dashboard->getSelectedSavedKey(), key);
    EXPECT_TRUE (dashboard->isShowingSaved());
    EXPECT_FALSE (dashboard->isShowingCurrent());
    EXPECT_TRUE (findChild (*dashboard, "Saved")->isEnabled());
    EXPECT_TRUE (findChild (*dashboard, "Saved")->getToggleState());
    photograph (*editor, "brivolan-reopened-on-its-comparison.png");

    for (auto* child : dashboard->getChildren())
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
        {
            EXPECT_EQ (box->getSelectedId(), 1);
        }
    }

    // Another trace type's pages compare with none of it.
    editor.reset();
    processor.setChoiceParameterIndex ("trace_focus", traceFocusReverb);
    editor = reopen (processor);
    playAndTick (*editor);
    EXPECT_TRUE (editor->getDashboard()->getSelectedSavedKey().isEmpty());
    EXPECT_FALSE (editor->getDashboard()->isShowingSaved());
}
} // namespace trace_across_windows_test
