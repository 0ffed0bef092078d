// The built Brivolan.vst3 released by its host while its "Target" file chooser is open: the
// framework's own chooser (no desktop dialog program on PATH) and a desktop program's.
#include "HostCheck.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/TestUtils.h"
#include "test_utils/Waiting.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace chooser_on_release_test
{
namespace
{
// "Target" in the editor's 900 x 580 window without plug-in A.
const juce::Point<int> targetButtonCentre { 857, 27 };

void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

enum class Chooser
{
    frameworks, // no zenity or kdialog on PATH
    desktopProgram // a zenity that stays open until it is ended
};

juce::File chooserOpenMarker() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("chooser-open"); }

/** PATH without a desktop dialog program, or with a stand-in zenity that marks itself open and waits. */
void preparePath (Chooser chooser)
{
    if (chooser == Chooser::frameworks)
    {
        setenv ("PATH", "/usr/bin:/bin", 1);
        return;
    }

    const auto bin = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("bin");
    bin.createDirectory();
    const auto dialog = bin.getChildFile ("zenity");
    dialog.replaceWithText ("#!/bin/sh\ntouch \"$HOME/chooser-open\"\nexec sleep 120\n", false, false, "\n");
    dialog.setExecutePermission (true);
    setenv ("PATH", (bin.getFullPathName() + ":/usr/bin:/bin").toRawUTF8(), 1);
}

/**
    Opens the chooser through the editor, closes the editor and releases the instance: 0 when
    all of that ended cleanly, 2 when the chooser never opened, 3 when the plug-in did not load,
    4 when a window stayed on screen.
*/
int releaseWithChooserOpenAndSay (Chooser chooser, const juce::String& shotName)
{
    preparePath (chooser);

    PluginHost host;
    juce::String error;
    auto plugin = host.load (test_utils::brivolanBundle(), 48000.0, 512, error);

    if (plugin == nullptr)
        return 3;

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);
    test_utils::waitForWindowToSettle (*editor);
    const auto windowsBefore = test_utils::countShownTopLevelWindows();
    test_utils::clickOnScreen (editor->getScreenPosition() + targetButtonCentre);

    const auto opened = test_utils::waitWhileMessagesRun ([chooser, windowsBefore]
        { return chooser == Chooser::frameworks ? test_utils::countShownTopLevelWindows() > windowsBefore : chooserOpenMarker().existsAsFile(); },
        60000,
        20);
    runMessageLoop (500);
    test_utils::writeScreenshot (test_utils::captureScreenArea (test_utils::capturableScreenArea().withSize (1000, 700)), shotName);

    if (! opened)
        return 2;

    editor.reset();
    plugin.reset();

    // The editor's window and the chooser's are gone.
    const auto closed = test_utils::waitWhileMessagesRun ([windowsBefore]
        { return test_utils::countShownTopLevelWindows() < windowsBefore; },
        30000,
        20);
    return closed ? 0 : 4;
}

/** Exits with what the release said, once the framework's threads have stopped (the statics go at exit). */
[[noreturn]] void releaseWithChooserOpen (Chooser chooser, const juce::String& shotName)
{
    const auto code = releaseWithChooserOpenAndSay (chooser, shotName);
    juce::shutdownJuce_GUI();
    std::exit (code);
}
} // namespace

TEST (ChooserOnReleaseFocus, TheHostReleasesTheInstanceWhileTheTargetChooserIsOpen)
{
    if (! test_utils::prepareDisplayForWindows())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

#if ! BRIVOLAN_HAS_XTEST
    GTEST_SKIP() << "needs XTest (libxtst-dev) to click in the editor";
#endif

    // Each run in a process of its own, which must end normally: the crash came as the module let go.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT (releaseWithChooserOpen (Chooser::frameworks, "chooser-open-framework.png"), ::testing::ExitedWithCode (0), "")
        << "the framework's own chooser; exit code 2: it never opened, 4: it stayed on screen";
#if defined(__SANITIZE_THREAD__)
    // The sanitizer's runtime can deadlock in the child forked to start the dialog program, before its exec.
    GTEST_SKIP() << "the desktop dialog program's case does not run under ThreadSanitizer";
#else
    EXPECT_EXIT (releaseWithChooserOpen (Chooser::desktopProgram, "chooser-open-desktop-program.png"), ::testing::ExitedWithCode (0), "")
        << "a desktop dialog program; exit code 2: it never started";
#endif
}
} // namespace chooser_on_release_test
