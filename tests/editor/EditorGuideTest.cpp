// The next-step guide on a real window: when its highlight moves or goes, the screen keeps nothing of it.
#include "EditorTestSupport.h"

#include "editor/EditorWorkflow.h"
#include "test_utils/FakePluginInstance.h"

#include <gtest/gtest.h>

using namespace editor_test;

namespace
{
/** Pixels of `a` and `b` (same size) that differ in some channel by more than `tolerance`. */
int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    int count = 0;

    for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
    {
        for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const auto channel = juce::jmax (std::abs ((int) p.getRed() - (int) q.getRed()), std::abs ((int) p.getGreen() - (int) q.getGreen()), std::abs ((int) p.getBlue() - (int) q.getBlue()));
            count += channel > tolerance ? 1 : 0;
        }
    }

    return count;
}
} // namespace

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
    pumpMessages (200);

    auto* controls = findChild (*editor, "A Controls");
    auto* analyze = findChild (*editor, "Analyze");
    ASSERT_TRUE (controls != nullptr && analyze != nullptr);
    const auto watched = controls->getBounds().getUnion (analyze->getBounds()).expanded (12).getIntersection (editor->getLocalBounds());

    // What the screen shows of the toolbar against the window painted whole at that moment.
    const auto screenMatchesAFullPaint = [&] (const char* when)
    {
        editor->timerCallback();
        pumpMessages (250);
        editor->toFront (false);
        pumpMessages (100);
        const auto onScreen = test_utils::captureScreenArea (watched + editor->getScreenPosition());
        const auto painted = editor->createComponentSnapshot (watched);
        ASSERT_FALSE (onScreen.isNull()) << when;
        EXPECT_LE (differingPixels (onScreen, painted, 48), 12) << when;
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
