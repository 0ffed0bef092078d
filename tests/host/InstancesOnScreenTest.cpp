// Two Brivolan instances loaded through VST3 hosting as a DAW loads them, their windows opened,
// closed and the instances removed in the orders a user takes: the window left keeps painting and
// answering clicks, whatever became of the other instance, and no X error of a plug-in's own
// connection reaches the host's handler (a GTK 2 host ends the process on one).
#include "HostCheck.h"
#include "HostedBrivolan.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/TestUtils.h"
#include "test_utils/XErrorRecorder.h"

#include <gtest/gtest.h>

#include <array>

namespace instances_on_screen_test
{
namespace
{
// Where the editor's title and trace-type buttons sit in its 900 x 580 window.
const juce::Rectangle<int> titleArea { 21, 6, 146, 42 }, traceButtonsArea { 195, 11, 580, 32 }, eqButtonArea { 258, 11, 50, 32 };

enum class Step
{
    load,
    open,
    close,
    remove,
    hostWindowGone // another client destroys the host's window that holds the view, before the host closes the view
};

struct Action
{
    Step step;
    int instance;
};

juce::AudioProcessorParameter* traceFocusOf (juce::AudioPluginInstance& plugin)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == "Trace Focus")
            return parameter;

    return nullptr;
}

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace

TEST (InstancesOnScreen, AWindowKeepsPaintingAndAnsweringWhateverBecomesOfAnotherInstance)
{
    if (! test_utils::prepareDisplayForWindows())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    const auto screen = test_utils::capturableScreenArea();

    if (screen.getWidth() < 1900 || screen.getHeight() < 1000)
        GTEST_SKIP() << "needs a 24-bit screen of at least 1900 x 1000 (the test script's xvfb-run gives 1920 x 1080)";

    struct Case
    {
        const char* name;
        std::vector<Action> actions;
        int survivor;
    };

    // The survivor's window is opened at the end unless it is open already.
    const Case cases[] {
        { "other-closed-then-removed", { { Step::load, 0 }, { Step::load, 1 }, { Step::open, 0 }, { Step::close, 0 }, { Step::open, 1 }, { Step::close, 1 }, { Step::remove, 1 } }, 0 },
        { "other-closed-while-this-open", { { Step::load, 0 }, { Step::load, 1 }, { Step::open, 0 }, { Step::open, 1 }, { Step::close, 1 } }, 0 },
        { "other-removed-with-window-open", { { Step::load, 0 }, { Step::load, 1 }, { Step::open, 0 }, { Step::open, 1 }, { Step::close, 1 }, { Step::remove, 1 } }, 0 },
        { "other-never-opened", { { Step::load, 0 }, { Step::open, 0 }, { Step::load, 1 }, { Step::remove, 1 } }, 0 },
        { "first-made-removed", { { Step::load, 0 }, { Step::load, 1 }, { Step::open, 0 }, { Step::open, 1 }, { Step::close, 0 }, { Step::remove, 0 } }, 1 },
        { "other-made-and-removed-before-opening", { { Step::load, 0 }, { Step::load, 1 }, { Step::open, 1 }, { Step::close, 1 }, { Step::remove, 1 } }, 0 },
        // A window above a view vanishes while the framework of the plug-in still looks its
        // ancestors up: in Ardour a window manager's frame, going as the window was closed.
        { "other-host-window-gone-first", { { Step::load, 0 }, { Step::load, 1 }, { Step::open, 0 }, { Step::open, 1 }, { Step::hostWindowGone, 1 }, { Step::close, 1 }, { Step::remove, 1 } }, 0 },
        { "first-made-host-window-gone-first", { { Step::load, 0 }, { Step::load, 1 }, { Step::open, 0 }, { Step::open, 1 }, { Step::hostWindowGone, 0 }, { Step::close, 0 }, { Step::open, 0 }, { Step::close, 0 }, { Step::remove, 0 } }, 1 },
    };

    const std::array<juce::Point<int>, 2> places { juce::Point<int> { screen.getRight() - 920, screen.getBottom() - 600 }, juce::Point<int> { screen.getRight() - 1850, screen.getBottom() - 600 } };

    for (const auto& c : cases)
    {
        test_utils::XErrorRecorder xErrors;
        PluginHost host;
        std::array<std::unique_ptr<juce::AudioPluginInstance>, 2> plugins;
        std::array<std::unique_ptr<juce::AudioProcessorEditor>, 2> windows;

        const auto openWindow = [&] (int i)
        {
            windows[(size_t) i].reset (plugins[(size_t) i]->createEditorIfNeeded());
            ASSERT_NE (windows[(size_t) i], nullptr) << c.name;
            windows[(size_t) i]->setTopLeftPosition (places[(size_t) i]);
            windows[(size_t) i]->addToDesktop (0);
            windows[(size_t) i]->setVisible (true);
            test_utils::waitForWindowToSettle (*windows[(size_t) i], 10000);
        };

        for (const auto& action : c.actions)
        {
            const auto i = (size_t) action.instance;

            switch (action.step)
            {
                case Step::load:
                    plugins[i] = loadBrivolan();
                    ASSERT_NE (plugins[i], nullptr) << c.name;
                    plugins[i]->prepareToPlay (48000.0, 512);
                    break;
                case Step::open:
                    openWindow (action.instance);
                    break;
                case Step::close:
                    windows[i].reset();
                    break;
                case Step::remove:
                    windows[i].reset();
                    plugins[i]->releaseResources();
                    plugins[i].reset();
                    break;
                case Step::hostWindowGone:
                    ASSERT_TRUE (test_utils::destroyNativeWindowFromAnotherClient (*windows[i])) << c.name;
                    break;
            }

            pump (100);
        }

        const auto s = (size_t) c.survivor;
        ASSERT_NE (plugins[s], nullptr) << c.name;

        if (windows[s] == nullptr)
            openWindow (c.survivor);

        auto& window = *windows[s];
        window.toFront (false);
        test_utils::waitForWindowToSettle (window, 5000);

        // Drawn: the title and the trace-type captions are there, not an empty or see-through region.
        const auto before = test_utils::captureScreenArea (window.getScreenBounds());
        ASSERT_TRUE (before.isValid()) << c.name;
        const auto beforeFile = test_utils::writeScreenshot (before, juce::String ("instances-on-screen-") + c.name + "-before-click.png");
        EXPECT_GT (test_utils::countBrightPixels (before, titleArea, 0.6f), 150) << c.name << ": title, see " << beforeFile.getFullPathName();
        EXPECT_GT (test_utils::countBrightPixels (before, traceButtonsArea, 0.6f), 300) << c.name << ": trace-type buttons, see " << beforeFile.getFullPathName();

        // Answering: a click on "EQ" chooses it, and the window draws the button chosen.
        auto* traceFocus = traceFocusOf (*plugins[s]);
        ASSERT_NE (traceFocus, nullptr);
        const auto focusBefore = traceFocus->getCurrentValueAsText();
        ASSERT_TRUE (test_utils::clickOnScreen (window.getScreenPosition() + eqButtonArea.getCentre())) << c.name;
        test_utils::waitForWindowToSettle (window, 5000);

        const auto after = test_utils::captureScreenArea (window.getScreenBounds());
        const auto afterFile = test_utils::writeScreenshot (after, juce::String ("instances-on-screen-") + c.name + "-after-click.png");
        EXPECT_NE (traceFocus->getCurrentValueAsText(), focusBefore) << c.name << ": the click on EQ went unanswered";
        EXPECT_GT (test_utils::differingPixels (before.getClippedImage (eqButtonArea), after.getClippedImage (eqButtonArea), 16), 40) << c.name << ": the EQ button was not drawn again, see " << afterFile.getFullPathName();

        // While a window of the plug-in is open: the host's own errors still reach the host's handler.
        EXPECT_TRUE (xErrors.ownConnectionErrorReachesIt()) << c.name << ": the host no longer hears the errors of its own connections";

        for (auto& w : windows)
            w.reset();

        for (auto& p : plugins)
            if (p != nullptr)
                p->releaseResources();

        for (auto& p : plugins)
            p.reset();

        pump (100);

        const auto errors = xErrors.errorsOfOtherConnections();
        EXPECT_TRUE (errors.empty()) << c.name << ": X errors of a plug-in's connection reached the host's handler:\n"
                                     << test_utils::XErrorRecorder::describe (errors);
    }
}
} // namespace instances_on_screen_test
