// The built Brivolan.vst3's editor opened in a real window through VST3 hosting, as a DAW opens it.
#include "HostCheck.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

namespace editor_window_test
{
namespace
{
/** Pixels of `area` bright enough to be text (both text colours are far brighter than the dark fills). */
int brightPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    return test_utils::countBrightPixels (image, area, 0.6f);
}
} // namespace

TEST (EditorWindowOnScreen, OpensInARealWindowAndShowsTheToolbar)
{
    if (! test_utils::prepareDisplayForWindows())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    // Bottom right, clear of the windows that tests running alongside open around the top left.
    const auto screen = test_utils::capturableScreenArea();

    if (screen.getWidth() < 1900 || screen.getHeight() < 1000)
        GTEST_SKIP() << "needs a 24-bit screen of at least 1900 x 1000 (the test script's xvfb-run gives 1920 x 1080)";

    PluginHost host;
    juce::String error;
    auto plugin = host.load (test_utils::brivolanBundle(), 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (plugin->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_EQ (editor->getHeight(), 580);

    editor->setTopLeftPosition (screen.getRight() - 920, screen.getBottom() - 600);
    editor->addToDesktop (0);
    editor->setVisible (true);
    test_utils::waitForWindowToSettle (*editor);

    const auto shot = test_utils::captureScreenArea (editor->getScreenBounds());
    ASSERT_TRUE (shot.isValid());
    ASSERT_EQ (shot.getWidth(), 900);

    const auto file = test_utils::writeScreenshot (shot, "brivolan-editor-window.png");
    ASSERT_TRUE (file.existsAsFile());

    // The title, the seven trace-type captions and "Target" are drawn.
    EXPECT_GT (brightPixels (shot, { 21, 6, 146, 42 }), 150) << "title, see " << file.getFullPathName();
    EXPECT_GT (brightPixels (shot, { 195, 11, 580, 32 }), 300) << "trace-type buttons, see " << file.getFullPathName();
    EXPECT_GT (brightPixels (shot, { 825, 11, 64, 32 }), 20) << "Target, see " << file.getFullPathName();

    // The background is the dark gradient, not an empty window.
    const auto corner = shot.getPixelAt (3, 570);
    EXPECT_LT (corner.getBrightness(), 0.15f);

    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}
} // namespace editor_window_test
