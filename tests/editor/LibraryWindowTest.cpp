// The state-library window, opened through the hidden "Library" button, on a library of saved states.
#include "EditorTestSupport.h"

#include "editor/FloatingToolWindow.h"
#include "library/LibraryViewGeometry.h"
#include "library/view/DiagnosticLibraryComponent.h"
#include "test_utils/LibraryFixture.h"

#include <gtest/gtest.h>

namespace library_window_test
{
using namespace editor_test;

namespace
{
/** Pixels of `area` bright enough to be text or a drawn mark (the panel fills are far darker). */
int brightPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    return test_utils::countBrightPixels (image, area, 0.55f);
}
} // namespace

// "Focus": showing the window brings it to the front with the keyboard focus.
TEST (LibraryWindowFocus, LibraryButtonOpensTheWindowWithListWheelMapAndStatePanel)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    test_utils::useLibrary (test_utils::makeFixtureLibrary (96));

    BrivolanAudioProcessor processor;
    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);

    auto* libraryButton = findChild (*editor, "Library");
    ASSERT_NE (libraryButton, nullptr);
    EXPECT_FALSE (libraryButton->isVisible());
    libraryButton->onClick();

    auto* window = editor->getStateLibraryWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Brivolan State Library");
    auto* view = dynamic_cast<DiagnosticLibraryComponent*> (window->getContentComponent());
    ASSERT_NE (view, nullptr);
    EXPECT_TRUE (window->isOnDesktop() && window->isShowing());

    // It cannot be made so small that a panel vanishes.
    ASSERT_NE (window->getConstrainer(), nullptr);
    EXPECT_EQ (window->getConstrainer()->getMinimumWidth(), libraryViewMinimumWidth);
    EXPECT_EQ (window->getConstrainer()->getMinimumHeight(), libraryViewMinimumHeight);
    pumpMessages (1000);

    // A second click brings the same window forward.
    libraryButton->onClick();
    EXPECT_EQ (editor->getStateLibraryWindow(), window);

    // The window's own rendering: a capture of the screen could catch other tests' windows over it.
    const auto shot = view->createComponentSnapshot (view->getLocalBounds());
    ASSERT_EQ (shot.getBounds(), view->getLocalBounds());
    const auto file = test_utils::writeScreenshot (shot, "brivolan-state-library-window.png");
    ASSERT_TRUE (file.existsAsFile());

    // Air EQ holds the newest state: its card is selected, its state shown on the shared wheel and map.
    EXPECT_EQ (view->getSelectedPluginKey(), makeIdentityKey ("Air EQ", "acme"));
    EXPECT_EQ (view->getPluginRowAreas().size(), 6u);
    EXPECT_EQ (view->getHoverRegions().size(), 6u);
    EXPECT_EQ (view->getStateMarkerAreas().size(), 16u);
    EXPECT_TRUE (view->getDetailTextBox().isVisible());
    EXPECT_FALSE (view->getDeleteStateBounds().isEmpty());

    const auto layout = layoutLibraryView (view->getLocalBounds());
    const auto where = " see " + file.getFullPathName();
    EXPECT_GT (brightPixels (shot, layout.list.rows.toNearestInt()), 800) << "list," << where;
    EXPECT_GT (brightPixels (shot, layout.wheel.toNearestInt()), 400) << "wheel," << where;
    EXPECT_GT (brightPixels (shot, layout.map.toNearestInt()), 400) << "map," << where;
    EXPECT_GT (brightPixels (shot, layout.statePanel.toNearestInt()), 800) << "state panel," << where;

    editor.reset();
    pumpMessages (100);
    test_utils::useLibrary ({});
}
} // namespace library_window_test
