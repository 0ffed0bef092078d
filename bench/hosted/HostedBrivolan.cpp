#include "HostedBrivolan.h"

#include "test_utils/DisplayUtils.h"
#include "test_utils/TestUtils.h"

#include <cstdlib>

namespace bench
{
namespace
{
// Where the editor's buttons sit in its 900 x 580 window, before and after plug-in A is loaded.
const juce::Point<int> loadAButtonCentre { 857, 27 };
const juce::Point<int> analyzeButtonCentre { 854, 27 };

std::string environmentValue (const char* name)
{
    const auto* value = std::getenv (name);
    return value != nullptr ? value : "";
}

void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Waits for `done` while the message loop runs, up to `timeoutMs`. */
bool waitFor (const std::function<bool()>& done, int timeoutMs)
{
    for (const auto start = juce::Time::getMillisecondCounter(); juce::Time::getMillisecondCounter() - start < (juce::uint32) timeoutMs;)
    {
        if (done())
            return true;

        runMessageLoop (20);
    }

    return done();
}

juce::File chooserAnsweredMarker() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("chooser-answered"); }

juce::File traceFilesFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Application Support/Brivolan");
}

bool isTraceRunning()
{
    const auto state = juce::JSON::parse (traceFilesFolder().getChildFile ("trace_debug_state.json"));
    return (bool) state.getProperty ("trace_running", false);
}

} // namespace

HostedBrivolan::Environment::Environment()
    : savedHome (environmentValue ("HOME")), savedPath (environmentValue ("PATH"))
{
    home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brivolan-bench-home", "", false);
    const auto bin = home.getChildFile ("bin");
    bin.createDirectory();

    // The desktop's file dialog program as the framework runs it: the chosen path on its output.
    const auto dialog = bin.getChildFile ("zenity");
    dialog.replaceWithText ("#!/bin/sh\ntouch \"$HOME/chooser-answered\"\nprintf '%s\\n' '" + test_utils::fixtureBundle().getFullPathName() + "'\n", false, false, "\n");
    dialog.setExecutePermission (true);

    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("PATH", (bin.getFullPathName() + ":" + juce::String (savedPath)).toRawUTF8(), 1);
}

HostedBrivolan::Environment::~Environment()
{
    setenv ("HOME", savedHome.c_str(), 1);
    setenv ("PATH", savedPath.c_str(), 1);
    savedWorkingDirectory.setAsCurrentWorkingDirectory(); // the file chooser moves it
    home.deleteRecursively();
}

HostedBrivolan::HostedBrivolan (double sampleRate, int blockSize)
{
    plugin = host.load (test_utils::brivolanBundle(), sampleRate, blockSize, loadError);

    if (plugin != nullptr)
        plugin->prepareToPlay (sampleRate, blockSize);
}

HostedBrivolan::~HostedBrivolan()
{
    if (plugin != nullptr)
        plugin->releaseResources();

    plugin.reset();
    runMessageLoop (50);
}

bool HostedBrivolan::setParameter (const juce::String& name, const juce::String& text)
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

juce::Result HostedBrivolan::loadFixtureAsA()
{
    chooserAnsweredMarker().deleteFile();
    return clickInEditor (
        loadAButtonCentre, []
        { return chooserAnsweredMarker().existsAsFile(); },
        "the file chooser for plug-in A");
}

juce::Result HostedBrivolan::startTrace()
{
    // The editor closes as soon as the trace runs: each further tick would render half its
    // interval of the program, and the timed blocks need most of it still to play.
    return clickInEditor (analyzeButtonCentre, isTraceRunning, "a running trace in the trace's files", 0);
}

juce::Result HostedBrivolan::checkTraceRunning()
{
    // The trace's files are written on the editor's ticks: a fresh state needs the editor open.
    traceFilesFolder().getChildFile ("trace_debug_state.json").deleteFile();
    return clickInEditor ({}, isTraceRunning, "a running trace in the trace's files");
}

juce::Result HostedBrivolan::clickInEditor (std::optional<juce::Point<int>> position, const std::function<bool()>& done, const juce::String& what, int settleMs)
{
    if (plugin == nullptr)
        return juce::Result::fail (loadError);

    if (! test_utils::prepareDisplayForWindows())
        return juce::Result::fail ("needs an X display: run under xvfb-run");

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());

    if (editor == nullptr)
        return juce::Result::fail ("the editor did not open");

    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);

    // The window settles on screen before a click; a look at the files only needs the editor's
    // first tick, before later ticks (each rendering a running trace for half its interval) move on.
    if (position.has_value())
    {
        runMessageLoop (1500);
        test_utils::clickOnScreen (editor->getScreenPosition() + *position);
    }

    const auto happened = waitFor (done, 10000);

    // What the click set off finishes in the editor: the chooser's answer is read on its next timer tick.
    if (settleMs > 0)
        runMessageLoop (settleMs);

    // What the screen showed, beside the executable, for a click that set nothing off.
    if (! happened)
        test_utils::writeScreenshot (test_utils::captureScreenArea (test_utils::capturableScreenArea()), "hosted-bench-missed-click.png");

    editor.reset();
    runMessageLoop (100);
    return happened ? juce::Result::ok() : juce::Result::fail ("no sign of " + what + " after the click");
}
} // namespace bench
