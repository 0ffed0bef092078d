// The editor's tooltip window: without one no control's tooltip would ever show.
#include "EditorTestSupport.h"
#include "test_utils/Waiting.h"

#include <gtest/gtest.h>

namespace editor_tooltip_test
{
using namespace editor_test;

TEST (EditorTooltipFocus, HoveringAToolbarButtonShowsItsText)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    BrivolanAudioProcessor processor;
    auto editor = openEditor (processor);
    // The toolbar and a strip below it, top right: clear of the windows other tests show meanwhile.
    editor->setBounds (1020, 0, 900, 150);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pumpMessages (100);

    auto* button = findChild (*editor, "Load A...");
    ASSERT_NE (button, nullptr);
    ASSERT_TRUE (button->isShowing());
    const auto& tip = editor->getTooltipWindow();
    EXPECT_FALSE (tip.isVisible());

    // Tips show only while the window is the active one, as a host's plug-in window is in use.
    ASSERT_NE (editor->getPeer(), nullptr);

    // On a busy machine other tests' windows can take the focus for a while.
    ASSERT_TRUE (test_utils::waitStepping ([&tip]
        { return tip.isVisible(); },
        30000,
        [&]
        {
        editor->getPeer()->grabFocus();
        juce::Desktop::setMousePosition (button->getScreenBounds().getCentre());
        pumpMessages (50); }))
        << "no tooltip after 30 s over the button";
    EXPECT_EQ (tip.getParentComponent(), editor.get());

    // The window is sized for the button's own text.
    const auto expected = tip.getLookAndFeel().getTooltipBounds (button->getTooltip(), tip.getPosition(), editor->getLocalBounds());
    EXPECT_EQ (tip.getWidth(), expected.getWidth());
    EXPECT_EQ (tip.getHeight(), expected.getHeight());
    EXPECT_NE (tip.getWidth(), tip.getLookAndFeel().getTooltipBounds ("Open Brivolan release notes.", {}, editor->getLocalBounds()).getWidth());

    juce::Desktop::setMousePosition ({ 0, 0 });
    pumpMessages (300);
}
} // namespace editor_tooltip_test
