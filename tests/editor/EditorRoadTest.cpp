// The road of one measurement from the editor, loading failures and the target's control window.
#include "EditorTestSupport.h"

#include "editor/EditorWorkflow.h"
#include "report/TraceFolder.h"
#include "test_utils/DamagedBundles.h"
#include "test_utils/FakePluginInstance.h"
#include "test_utils/TestUtils.h"
#include "test_utils/TraceCompletion.h"

#include <gtest/gtest.h>

namespace editor_road_test
{
using namespace editor_test;

namespace
{
/** A target whose own editor has a fixed size. */
class SizedEditorTarget : public test_utils::FakePluginInstance
{
public:
    // Stores the size that createEditor gives every editor it builds. The name passed to the fake
    // base is what the control window later shows as its title.
    SizedEditorTarget (int w, int h)
        : FakePluginInstance ("Sized", "Tests"), width (w), height (h) {}

    // Overrides the base so that callers checking hasEditor go on to get the fixed-size editor
    // below.
    bool hasEditor() const override { return true; }

    juce::AudioProcessorEditor* createEditor() override
    {
        // A local editor whose only job is to take a fixed size. It adds no children, so only
        // these numbers decide the size of the window around it.
        struct Sized : juce::AudioProcessorEditor
        {
            Sized (juce::AudioProcessor& p, int w, int h)
                : AudioProcessorEditor (p) { setSize (w, h); }
        };

        // Builds a new editor on each call, and the caller owns it, as with any
        // AudioProcessor::createEditor. The size is the one given at construction, for example 300
        // x 200 in the size test.
        return new Sized (*this, width, height);
    }

private:
    // Set once at construction and read only by createEditor.
    int width, height;
};

// Finds the processor whose editor a control window holds, so tests can tell one target's editor
// from another. Returns null for a null window or for content that is not an AudioProcessorEditor.
juce::AudioProcessor* processorShownIn (FloatingToolWindow* window)
{
    if (window == nullptr)
        return nullptr;

    // dynamic_cast gives null for any other kind of content, and the next line turns that null
    // into a null result.
    auto* content = dynamic_cast<juce::AudioProcessorEditor*> (window->getContentComponent());
    return content != nullptr ? content->getAudioProcessor() : nullptr;
}
} // namespace

// Walks one full measurement: load the fixture target, choose Reverb, press Analyze, tick by hand
// until the render thread is done, then check the snapshot, the status line and the report file on
// disk.
TEST (EditorRoad, LoadChooseAnalyzeAndTickUntilTheTraceCompletes)
{
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 1024);
    auto editor = openEditor (processor);
    // With the timer stopped, the snapshot changes only when the test calls timerCallback, so
    // nothing refreshes between assertions.
    editor->stopTimer(); // the test ticks the editor itself
    CapturedNotices notices (*editor);
    // Removes any report left by an earlier run, so the existence check at the end proves this
    // trace wrote it.
    lastTraceReportFile().deleteFile();

    // The chooser's callback hands its result to this call.
    editor->loadChosenPluginFile (test_utils::fixtureBundle(), false);
    // gtest evaluates the streamed message only on failure, which here means the vector is not
    // empty, so reading element 0 has something to read.
    ASSERT_TRUE (notices.notices.empty()) << notices.notices[0].text;
    ASSERT_TRUE (processor.targets().hasTarget());
    // After a load, the load button reads "Replace", the A controls button shows, and the guide
    // moves on to choosing a trace type.
    EXPECT_EQ (findChild (*editor, "Load A...")->getButtonText(), "Replace");
    EXPECT_TRUE (findChild (*editor, "A Controls")->isVisible());
    EXPECT_EQ (editor->getNextStep(), nextStepChooseTraceType);

    click (*findChild (*editor, "Reverb"));
    auto* analyze = findChild (*editor, "Analyze");
    ASSERT_TRUE (analyze->isVisible());
    click (*analyze);
    ASSERT_TRUE (processor.fullTrace().isRunning());
    // Choosing Reverb and starting the analysis is expected to leave generator_type at choice
    // index 6.
    EXPECT_EQ (processor.getChoiceIndex ("generator_type"), 6);

    // While the trace runs the guide highlights nothing and the status says so.
    editor->timerCallback();
    // The test reads the snapshot only after a tick, because the test itself drives every refresh.
    EXPECT_TRUE (editor->getLastSnapshot().traceRunning);
    EXPECT_EQ (editor->getNextStep(), nextStepNone);
    EXPECT_TRUE (juce::String (editor->getStatusLabel().getText()).endsWith ("Analyzing"));

    // The trace renders on its own thread; each tick shows how far it has got, never less than before.
    auto progress = editor->getLastSnapshot().traceProgress;
    // Counts the ticks on which progress rose. If none did, the display never moved and the check
    // after the loop fails.
    auto moves = 0;
    // Each poll ticks once and checks that progress never falls. The stop condition needs both
    // isRunning and isRendering to be false, so a render that is still finishing keeps the polling
    // going.
    ASSERT_TRUE (test_utils::waitUntil ([&]
        {
        editor->timerCallback();
        const auto shown = editor->getLastSnapshot().traceProgress;
        EXPECT_GE (shown, progress);
        // Example: shown values 0.2, 0.2, 0.5 count one move; an equal value passes the GE check
        // but adds nothing.
        moves += shown > progress ? 1 : 0;
        progress = shown;
        return ! processor.fullTrace().isRunning() && ! processor.fullTrace().isRendering(); }));
    EXPECT_GT (moves, 0);
    EXPECT_TRUE (processor.fullTrace().isComplete());
    EXPECT_FALSE (processor.fullTrace().hasTimedOut());

    // The next tick evaluates the report and hands it to the dashboard.
    editor->timerCallback();
    // Taken after the extra tick that evaluates the report; the last tick of the render loop alone
    // is not relied on.
    const auto& snapshot = editor->getLastSnapshot();
    EXPECT_TRUE (snapshot.traceComplete);
    EXPECT_FALSE (snapshot.traceRunning);
    EXPECT_EQ (snapshot.traceFocus, traceFocusReverb);
    EXPECT_EQ (snapshot.traceMode, traceModeHosted);
    // ASSERT stops the test here if reportJson is not an object, before the code indexes
    // trace_metadata.
    ASSERT_TRUE (snapshot.reportJson.isObject());
    EXPECT_EQ (snapshot.reportJson["trace_metadata"]["focus"].toString(), "reverb");
    EXPECT_TRUE (lastTraceReportFile().existsAsFile());

    // Only the two ends are checked, the target's name at the start and "Complete" at the end, so
    // the text between them may change.
    const auto status = juce::String (editor->getStatusLabel().getText());
    EXPECT_TRUE (status.startsWith ("Fixture Target")) << status;
    EXPECT_TRUE (status.endsWith ("Complete")) << status;
    EXPECT_EQ (editor->getNextStep(), nextStepNone);
}

// A folder standing at the report path must give exactly one warning, however many ticks follow,
// while the results stay in the snapshot. The second part blocks the whole trace folder and
// expects two notices, in order.
TEST (EditorRoad, AReportThatCannotBeSavedIsToldOnceAndTheResultsStayOnScreen)
{
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 1024);
    auto editor = openEditor (processor);
    editor->stopTimer(); // the test ticks the editor itself
    CapturedNotices notices (*editor);

    // A folder the user keeps stands where the report goes.
    const auto report = lastTraceReportFile();
    // deleteRecursively clears a stale file or folder at the report path before a folder is built
    // there.
    report.deleteRecursively();
    // A child file makes the report path an existing, non-empty folder, so no report file can be
    // written there. The child is checked later to show it was kept.
    ASSERT_TRUE (report.getChildFile ("kept").create().wasOk());

    editor->loadChosenPluginFile (test_utils::fixtureBundle(), false);
    ASSERT_TRUE (processor.targets().hasTarget());
    click (*findChild (*editor, "Reverb"));
    click (*findChild (*editor, "Analyze"));
    ASSERT_TRUE (processor.fullTrace().isRunning());
    ASSERT_TRUE (test_utils::waitUntil ([&]
        {
        editor->timerCallback();
        return ! processor.fullTrace().isRunning() && ! processor.fullTrace().isRendering(); }));

    // Five extra ticks after the render ends. A notice raised on every tick instead of once would
    // show up as a count above one.
    for (int tick = 0; tick < 5; ++tick)
        editor->timerCallback();

    ASSERT_EQ (notices.notices.size(), 1u) << "told once, however often the window ticks";
    EXPECT_EQ (notices.notices[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (notices.notices[0].title, "Report Not Saved");
    // The text must name the blocked path and its cause, and say that an older report at that path
    // is not this trace's.
    EXPECT_EQ (notices.notices[0].text, "Brivolan could not save this trace's report. Could not write " + report.getFullPathName() + ": a folder stands in its place. The trace's results stay on screen; a report file left at that path by an earlier trace is not this trace's report.");
    EXPECT_TRUE (report.getChildFile ("kept").existsAsFile());

    const auto& snapshot = editor->getLastSnapshot();
    EXPECT_TRUE (snapshot.traceComplete);
    ASSERT_TRUE (snapshot.reportJson.isObject()) << "the results stay";
    EXPECT_EQ (snapshot.reportJson["trace_metadata"]["focus"].toString(), "reverb");
    // Clears the folder so the second part starts with only its own obstacle in place.
    report.deleteRecursively();

    // No trace folder can be made: the folder is told as its files first fail, then the report.
    const auto support = traceFolder().getParentDirectory();
    support.deleteRecursively();
    ASSERT_TRUE (support.replaceWithText ("a file where the folder goes"));
    // Old notices are dropped so that indices 0 and 1 refer only to the second trace.
    notices.notices.clear();
    click (*findChild (*editor, "Analyze"));
    ASSERT_TRUE (test_utils::waitUntil ([&]
        {
        editor->timerCallback();
        return ! processor.fullTrace().isRunning() && ! processor.fullTrace().isRendering(); }));

    for (int tick = 0; tick < 5; ++tick)
        editor->timerCallback();

    // The same cause sentence is expected in both notices: first in the folder warning, then
    // quoted inside the report warning.
    const auto because = "Could not create " + traceFolder().getFullPathName() + ": " + support.getFullPathName() + " is a file, not a folder.";
    ASSERT_EQ (notices.notices.size(), 2u);
    EXPECT_EQ (notices.notices[0].title, "Trace Folder Not Writable");
    EXPECT_EQ (notices.notices[0].text, "Brivolan could not write to its trace folder. " + because + " The trace's results stay on screen.");
    EXPECT_EQ (notices.notices[1].title, "Report Not Saved");
    EXPECT_TRUE (notices.notices[1].text.contains (because)) << notices.notices[1].text;
    EXPECT_TRUE (editor->getLastSnapshot().reportJson.isObject()) << "the results stay";

    // Removes the blocking file so the support folder can be created again afterwards.
    support.deleteFile();
}

// A failed load must show the loader's own message unchanged and leave both the loaded target and
// the empty compare slot as they were.
TEST (EditorRoad, FailedLoadShowsTheLoadersTextAndKeepsTheTarget)
{
    // A plain text file serves as input the loader refuses.
    const auto notAPlugin = test_utils::testHome().getChildFile ("notes.txt");
    notAPlugin.replaceWithText ("not a plug-in");

    juce::String loadersText;
    {
        BrivolanAudioProcessor reference;
        ASSERT_FALSE (reference.targets().loadTargetFromFile (notAPlugin, loadersText));
        ASSERT_TRUE (loadersText.isNotEmpty());
    }

    BrivolanAudioProcessor processor;
    auto editor = openEditor (processor);
    CapturedNotices notices (*editor);
    editor->loadChosenPluginFile (test_utils::fixtureBundle(), false);
    ASSERT_TRUE (processor.targets().hasTarget());

    // A cancelled chooser does nothing.
    editor->loadChosenPluginFile (juce::File(), false);
    // An empty juce::File, as a cancelled chooser gives, must raise no notice.
    EXPECT_TRUE (notices.notices.empty());

    // With false the file goes to slot A. The fixture target's name must still be there
    // afterwards.
    editor->loadChosenPluginFile (notAPlugin, false);
    ASSERT_EQ (notices.notices.size(), 1u);
    EXPECT_EQ (notices.notices[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (notices.notices[0].title, "Hosted Plugin Load Failed");
    EXPECT_EQ (notices.notices[0].text, loadersText);
    EXPECT_EQ (processor.targets().getTargetName(), "Fixture Target");

    // With true the same file goes to the compare slot. That failure still warns and leaves no
    // compare target.
    editor->loadChosenPluginFile (notAPlugin, true);
    ASSERT_EQ (notices.notices.size(), 2u);
    EXPECT_EQ (notices.notices[1].title, "Hosted Plugin Load Failed");
    EXPECT_FALSE (processor.targets().hasCompare());
}

// Every damaged bundle must be refused with its own cause, and the current target must stay
// loaded.
TEST (EditorRoad, ReplacingTheTargetWithADamagedBundleTellsWhyAndKeepsTheTarget)
{
    const auto root = test_utils::testHome().getChildFile ("window-binaries");
    // Starts from an empty folder so makeDamagedBundles builds every case fresh.
    root.deleteRecursively();

    BrivolanAudioProcessor processor;
    auto editor = openEditor (processor);
    CapturedNotices notices (*editor);
    editor->loadChosenPluginFile (test_utils::fixtureBundle(), false);
    ASSERT_TRUE (processor.targets().hasTarget());

    // A cut-short library killed the host here; each is refused with its cause, A kept.
    for (const auto& c : test_utils::makeDamagedBundles (root))
    {
        // Cleared for each case so each expects exactly one notice. c.what labels the failing case
        // in the messages.
        notices.notices.clear();
        editor->loadChosenPluginFile (c.bundle, false);
        ASSERT_EQ (notices.notices.size(), 1u) << c.what;
        EXPECT_EQ (notices.notices[0].title, "Hosted Plugin Load Failed");
        // The expected sentence is built from the case's cause and ends with a full stop.
        EXPECT_TRUE (test_utils::holdsCause (notices.notices[0].text, "The bundle could not be loaded: " + c.cause + ".")) << notices.notices[0].text;
        EXPECT_EQ (processor.targets().getTargetName(), "Fixture Target") << c.what;
    }

    // Removes the generated bundles.
    root.deleteRecursively();
}

// Needs real windows. Reloading or unloading the target must close the A controls window, and
// deleting the editor with that window open must leave the target loaded.
TEST (EditorControlWindowFocus, ReplacingOrUnloadingTheTargetClosesItsControlsFirst)
{
    // Without a display no window can be made, so the test is skipped rather than failed.
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto editor = openEditor (processor);
    // Puts the editor on the desktop and shows it, so the controls window is opened from a showing
    // editor.
    editor->addToDesktop (0);
    editor->setVisible (true);
    CapturedNotices notices (*editor);

    editor->loadChosenPluginFile (test_utils::fixtureBundle(), false);
    ASSERT_TRUE (processor.targets().hasTarget());
    // EQ is chosen first so the guide has reached Analyze by the check below.
    click (*findChild (*editor, "EQ"));
    click (*findChild (*editor, "A Controls"));

    // The editor holds this window. The pointer is compared later to prove that hiding and showing
    // reuse the same window.
    auto* window = editor->getPluginAControlsWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_EQ (window->getName(), "Fixture Target");
    // Kept to check that the window shows an editor for a processor at all.
    auto* firstTarget = processorShownIn (window);
    ASSERT_NE (firstTarget, nullptr);
    EXPECT_EQ (editor->getNextStep(), nextStepAnalyze);
    // Lets the window's posted messages settle before the close button is pressed.
    pumpMessages (200);

    // The close button hides the window; "UI" shows the same one again.
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    click (*findChild (*editor, "A Controls"));
    // The same pointer means closing only hid the window and did not delete it.
    EXPECT_EQ (editor->getPluginAControlsWindow(), window);
    EXPECT_TRUE (window->isVisible());

    // Reloading with the window open: the old target's editor goes before the old target does.
    editor->loadChosenPluginFile (test_utils::fixtureBundle(), false);
    pumpMessages (200);
    EXPECT_TRUE (notices.notices.empty());
    EXPECT_EQ (editor->getPluginAControlsWindow(), nullptr);
    ASSERT_TRUE (processor.targets().hasTarget());
    // A fresh target sends the guide back to choosing a trace type.
    EXPECT_EQ (editor->getNextStep(), nextStepChooseTraceType);

    // Opens the controls directly rather than by click, and the new window must show a processor.
    editor->showPluginAControls();
    ASSERT_NE (editor->getPluginAControlsWindow(), nullptr);
    EXPECT_NE (processorShownIn (editor->getPluginAControlsWindow()), nullptr);
    pumpMessages (200);

    // Unloading must drop the window too, and hasTarget turns false.
    editor->unloadPluginA();
    pumpMessages (100);
    EXPECT_EQ (editor->getPluginAControlsWindow(), nullptr);
    EXPECT_FALSE (processor.targets().hasTarget());

    // Closing the plug-in window with the controls open deletes them with the editor.
    editor->loadChosenPluginFile (test_utils::fixtureBundle(), false);
    editor->showPluginAControls();
    ASSERT_NE (editor->getPluginAControlsWindow(), nullptr);
    pumpMessages (100);
    // Destroys the editor while its controls window is open. The pump afterwards lets posted work
    // run, and the target must still be loaded.
    editor.reset();
    pumpMessages (100);
    EXPECT_TRUE (processor.targets().hasTarget());
}

// The control window takes the editor's size but is never smaller than 560 x 420: 300 x 200 grows
// to 560 x 420, while 900 x 700 stays 900 x 700.
TEST (EditorControlWindowFocus, WindowIsAtLeast560x420AroundTheTargetsEditor)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    // Each tuple holds the target editor's width and height, then the expected window width and
    // height.
    for (auto [w, h, windowW, windowH] : { std::tuple { 300, 200, 560, 420 }, std::tuple { 900, 700, 900, 700 } })
    {
        // A new processor for each case, so the first case's window cannot affect the second.
        BrivolanAudioProcessor processor;
        auto target = std::make_unique<SizedEditorTarget> (w, h);
        target->getLog()->spinWhileRendering = false;
        // The description is copied before the move, because target is empty afterwards.
        const auto description = target->getPluginDescription();
        // The processor takes ownership of the fake without going through the file loader.
        processor.targets().installTarget (std::move (target), description);

        auto editor = openEditor (processor);
        editor->showPluginAControls();
        auto* window = editor->getPluginAControlsWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getWidth(), windowW) << w << " x " << h;
        EXPECT_EQ (window->getHeight(), windowH) << w << " x " << h;
        // The window title is the target's name, "Sized", as given in its constructor.
        EXPECT_EQ (window->getName(), "Sized");
        pumpMessages (50);
    }
}

// Destroying an editor with open controls must release the target's own editor, so a new editor
// can open it again without any notice.
TEST (EditorControlWindowFocus, TargetsOwnEditorOpensAgainInTheNextWindow)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    BrivolanAudioProcessor processor;
    auto target = std::make_unique<SizedEditorTarget> (400, 300);
    target->getLog()->spinWhileRendering = false;
    // A raw pointer kept from before the move. The processor now owns the target, and the pointer
    // is used only while it stays installed.
    auto* targetProcessor = target.get();
    const auto description = target->getPluginDescription();
    processor.targets().installTarget (std::move (target), description);

    // Closing the plug-in window with the target's controls open lets the target's editor go.
    {
        // The end of this scope destroys the editor while its controls window is still open.
        auto editor = openEditor (processor);
        editor->showPluginAControls();
        ASSERT_NE (editor->getPluginAControlsWindow(), nullptr);
        // While the window shows, the target reports an active editor.
        EXPECT_NE (targetProcessor->getActiveEditor(), nullptr);
        pumpMessages (50);
    }

    // Checked before reopening, so the second window starts with the target having no active
    // editor.
    EXPECT_EQ (targetProcessor->getActiveEditor(), nullptr);

    auto reopened = openEditor (processor);
    CapturedNotices notices (*reopened);
    reopened->showPluginAControls();
    EXPECT_TRUE (notices.notices.empty());
    // The reopened window must show the very same target object.
    EXPECT_EQ (processorShownIn (reopened->getPluginAControlsWindow()), targetProcessor);
    pumpMessages (50);
}
} // namespace editor_road_test
