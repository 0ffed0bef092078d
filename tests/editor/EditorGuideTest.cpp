// The next-step guide on a real window: when its highlight moves or goes, the screen keeps nothing of it.
#include "EditorTestSupport.h"

#include "editor/EditorWorkflow.h"
#include "test_utils/FakePluginInstance.h"
#include "test_utils/Waiting.h"

#include <gtest/gtest.h>

namespace editor_guide_test
{
using namespace editor_test;

TEST (EditorGuideOnScreen, AHighlightThatMovesOrGoesLeavesNothingBehind)
{
    if (! hasDisplay() || test_utils::capturableScreenArea().isEmpty())
        GTEST_SKIP() << "needs a 24-bit display (run under xvfb-run)";

    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto fake = std::make_unique<test_utils::FakePluginInstance> ("Fake Target", "Tests");
    fake->getLog()->spinWhileRendering = false;
    const auto description = fake->getPluginDescription();
    processor.targets().installTarget (std::move (fake), description);

    auto editor = openEditor (processor);
    editor->stopTimer(); // the test ticks, so that the pulse moves only between a tick and the pictures after it
    // Low on the screen, clear of the corners other tests' windows use; the controls window opens below the toolbar.
    editor->setTopLeftPosition (20, 480);
    editor->addToDesktop (0);
    editor->setVisible (true);
    test_utils::waitForWindowToSettle (*editor);

    auto* controls = findChild (*editor, "A Controls");
    auto* analyze = findChild (*editor, "Analyze");
    ASSERT_TRUE (controls != nullptr && analyze != nullptr);
    const auto watched = controls->getBounds().getUnion (analyze->getBounds()).expanded (12).getIntersection (editor->getLocalBounds());

    // What the screen shows of the toolbar against the window painted whole at that moment.
    // A highlight the repaints missed stays on screen for good; a busy machine only delays the match.
    const auto screenMatchesAFullPaint = [&] (const char* when)
    {
        // A click shows its button down for a moment: the picture is of the window after that.
        EXPECT_TRUE (test_utils::waitWhileMessagesRun ([&]
            { return ! controls->isDown() && ! analyze->isDown(); },
            test_utils::patientWaitMs));
        editor->timerCallback();
        editor->toFront (false);
        const auto painted = editor->createComponentSnapshot (watched);
        auto differing = -1;
        juce::Image onScreen;
        test_utils::waitWhileMessagesRun ([&]
            {
            onScreen = test_utils::captureScreenArea (watched + editor->getScreenPosition());
            differing = onScreen.isNull() ? -1 : test_utils::differingPixels (onScreen, painted, 48);
            return differing >= 0 && differing <= 12; },
            20000,
            50);
        EXPECT_GE (differing, 0) << when << ": the screen could not be read";
        EXPECT_LE (differing, 12) << when << ", see guide-on-screen.png and guide-painted.png";

        if (differing > 12)
        {
            test_utils::writeScreenshot (onScreen, "guide-on-screen.png");
            test_utils::writeScreenshot (painted, "guide-painted.png");
            test_utils::writeScreenshot (test_utils::captureScreenArea (test_utils::capturableScreenArea()), "guide-whole-screen.png");
        }
    };

    click (*findChild (*editor, "Comp"));
    EXPECT_EQ (editor->getNextStep(), nextStepOpenControls);
    screenMatchesAFullPaint ("highlight on UI");

    click (*controls);
    EXPECT_EQ (editor->getNextStep(), nextStepAnalyze);
    screenMatchesAFullPaint ("highlight moved to Analyze");

    click (*analyze);
    EXPECT_EQ (editor->getNextStep(), nextStepNone);
    screenMatchesAFullPaint ("highlight gone while the trace runs");

    editor.reset();
    pumpMessages (100);
}
} // namespace editor_guide_test
