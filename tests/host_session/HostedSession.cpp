#include "HostedSession.h"

#include "report/TraceFolder.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/TestUtils.h"
#include "test_utils/Waiting.h"

#include <cstdlib>

namespace test_utils
{
namespace
{
// Where the editor's buttons sit in its 900 x 580 window, before and after plug-in A is loaded.
const juce::Point<int> loadAButtonCentre { 857, 27 };
const juce::Point<int> analyzeButtonCentre { 854, 27 };
const juce::Point<int> replaceAButtonCentre { 750, 27 }; // left of "UI" and "Analyze"

std::string environmentValue (const char* name)
{
    const auto* value = std::getenv (name);
    return value != nullptr ? value : "";
}

juce::File chooserAnsweredMarker() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("chooser-answered"); }

juce::File traceFilesFolder()
{
    return traceFolder();
}
} // namespace

HostedSession::Environment::Environment()
    : savedPath (environmentValue ("PATH"))
{
    const auto bin = home.folder.getChildFile ("bin");
    bin.createDirectory();
    writeChooser (fixtureBundle());

    setenv ("PATH", (bin.getFullPathName() + ":" + juce::String (savedPath)).toRawUTF8(), 1);
}

void HostedSession::Environment::writeChooser (const juce::File& bundle)
{
    // The desktop's file dialog program as the framework runs it: the chosen path on its output.
    const auto dialog = home.folder.getChildFile ("bin").getChildFile ("zenity");
    dialog.replaceWithText ("#!/bin/sh\ntouch \"$HOME/chooser-answered\"\nprintf '%s\\n' '" + bundle.getFullPathName() + "'\n", false, false, "\n");
    dialog.setExecutePermission (true);
}

HostedSession::Environment::~Environment()
{
    setenv ("PATH", savedPath.c_str(), 1);
    savedWorkingDirectory.setAsCurrentWorkingDirectory(); // the file chooser moves it
}

HostedSession::HostedSession (double sampleRate, int blockSize)
{
    plugin = host.load (brivolanBundle(), sampleRate, blockSize, loadError);

    if (plugin != nullptr)
        plugin->prepareToPlay (sampleRate, blockSize);
}

HostedSession::~HostedSession()
{
    closeEditor();

    if (plugin != nullptr)
        plugin->releaseResources();

    plugin.reset();
    runMessageLoop (50);
}

bool HostedSession::setParameter (const juce::String& name, const juce::String& text)
{
    for (auto* parameter : plugin->getParameters())
    {
        if (parameter->getName (64) == name)
        {
            parameter->setValueNotifyingHost (parameter->getValueForText (text));
            return true;
        }
    }

    return false;
}

//==============================================================================
juce::Result HostedSession::openEditor()
{
    if (plugin == nullptr)
        return juce::Result::fail (loadError);

    if (editor != nullptr)
        return juce::Result::ok();

    if (! prepareDisplayForWindows())
        return juce::Result::fail ("needs an X display: run under xvfb-run");

    editor.reset (plugin->createEditorIfNeeded());

    if (editor == nullptr)
        return juce::Result::fail ("the editor did not open");

    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);

    // The window settles on screen before it is clicked or photographed.
    waitForWindowToSettle (*editor);
    return juce::Result::ok();
}

void HostedSession::closeEditor()
{
    if (editor == nullptr)
        return;

    editor.reset();
    runMessageLoop (100);
}

juce::Image HostedSession::photographEditor() const
{
    return editor != nullptr ? captureScreenArea (editor->getScreenBounds()) : juce::Image();
}

bool HostedSession::showsWarningNotice() const
{
    const auto shot = photographEditor();

    if (! shot.isValid())
        return false;

    // The sign's translucent red over the box's grey: a red the window's own palette never draws.
    int signPixels = 0;

    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            if (const auto c = shot.getPixelAt (x, y); c.getRed() > 90 && c.getGreen() < 70 && c.getBlue() < 60 && c.getRed() > 2 * c.getGreen())
                ++signPixels;

    return signPixels > 400;
}

juce::Image HostedSession::photographSettledEditor()
{
    if (editor == nullptr)
        return {};

    waitForWindowToSettle (*editor, patientWaitMs, 1000);
    return photographEditor();
}

juce::Result HostedSession::loadFixtureAsA (int waitMs)
{
    return chooseTargetAt (loadAButtonCentre, waitMs);
}

juce::Result HostedSession::replaceA (int waitMs)
{
    return chooseTargetAt (replaceAButtonCentre, waitMs);
}

void HostedSession::answerChooserWith (const juce::File& bundle)
{
    environment.writeChooser (bundle);
}

juce::Result HostedSession::chooseTargetAt (juce::Point<int> position, int waitMs)
{
    chooserAnsweredMarker().deleteFile();
    return clickAndWait (
        position, []
        { return chooserAnsweredMarker().existsAsFile(); },
        "the file chooser for plug-in A",
        1000,
        waitMs);
}

juce::Result HostedSession::startTrace()
{
    // A short trace may have ended by the first look, its report written.
    return clickAndWait (
        analyzeButtonCentre, []
        { return isTraceRunning() || reportFile().existsAsFile(); },
        "a trace in the trace's files",
        0);
}

juce::Result HostedSession::checkTraceRunning()
{
    // A running trace's files are written while the host's message loop runs, window or not.
    const auto debugState = traceFilesFolder().getChildFile ("trace_debug_state.json");
    debugState.deleteFile();

    if (waitFor ([&debugState]
            { return debugState.existsAsFile(); },
            60000)
        && isTraceRunning())
        return juce::Result::ok();

    return juce::Result::fail ("no running trace in the trace's files");
}

juce::Result HostedSession::clickAndWait (juce::Point<int> position, const std::function<bool()>& done, const juce::String& what, int settleMs, int waitMs)
{
    const auto wasOpen = editor != nullptr;

    if (const auto opened = openEditor(); opened.failed())
        return opened;

    clickOnScreen (editor->getScreenPosition() + position);
    const auto happened = waitFor (done, waitMs);

    // What the click set off finishes in the editor: the chooser's answer is read on its next timer tick.
    if (settleMs > 0)
        runMessageLoop (settleMs);

    // The chooser moves the working folder, which the executable's own path is resolved against.
    environment.savedWorkingDirectory.setAsCurrentWorkingDirectory();

    // What the screen showed, beside the executable, for a click that set nothing off.
    if (! happened)
        writeScreenshot (captureScreenArea (capturableScreenArea()), "hosted-missed-click.png");

    if (! wasOpen)
        closeEditor();

    return happened ? juce::Result::ok() : juce::Result::fail ("no sign of " + what + " after the click");
}

//==============================================================================
juce::var HostedSession::traceState()
{
    // Read while the plug-in replaces it many times a second.
    return readJsonFile (traceFilesFolder().getChildFile ("trace_debug_state.json"));
}

bool HostedSession::isTraceRunning()
{
    return (bool) traceState().getProperty ("trace_running", false);
}

juce::File HostedSession::reportFile()
{
    return traceFilesFolder().getChildFile ("last_trace_report.json");
}

void HostedSession::forgetTraceFiles()
{
    reportFile().deleteFile();
    traceFilesFolder().getChildFile ("trace_debug_state.json").deleteFile();
}

bool HostedSession::waitFor (const std::function<bool()>& done, int timeoutMs)
{
    return waitWhileMessagesRun (done, timeoutMs, 5);
}

void HostedSession::runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace test_utils
