#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace test_utils
{
/**
    Keeps X errors from ending the process. A bare virtual display has no window manager, so
    some of the atoms the framework asks for do not exist, and it sets a property of every
    window it makes named by one of them (WM_PROTOCOLS) all the same; the framework only
    tolerates the resulting X errors in stand-alone applications. The test programs' main calls
    it before any test; any program that makes windows with these helpers calls it through
    prepareDisplayForWindows.
*/
void tolerateXErrors();

/**
    True when an X display is there for window tests: the process's own connection to it (kept
    for the whole run) is open. Tolerates X errors either way.
*/
bool prepareDisplayForWindows();

/** The screen's area when it is a true-colour screen of 24 bits or more that screenshots can read; empty otherwise. */
juce::Rectangle<int> capturableScreenArea();

/** The pixels of `area` brighter than `minBrightness` (0..1): text and marks on the interface's dark fills. */
int countBrightPixels (const juce::Image& image, juce::Rectangle<int> area, float minBrightness);

/** Writes a window test's screenshot as a PNG beside the test executable (in the build folder); the file, or none when it could not be written. */
juce::File writeScreenshot (const juce::Image& shot, const juce::String& fileName);

/** What the X server shows in `area` of the screen (its root window), or a null image. */
juce::Image captureScreenArea (juce::Rectangle<int> area);

/** A press and release of the first button at `screenPoint`, through the X server as a pointer would; false without XTest or a display. */
bool clickOnScreen (juce::Point<int> screenPoint);

/**
    Presses and releases keys through the X server as a keyboard would: each character of `text`
    ("-", digits, letters, space), or one named key ("Return", "Tab"). The keys go to whichever
    window holds the keyboard focus. False without XTest or a display.
*/
bool typeOnKeyboard (const juce::String& text);
bool pressKey (const juce::String& keyName);

/** Gives the X keyboard focus to `window`'s own X window at once, as a window manager does when the user turns to another window. */
bool giveKeyboardFocusTo (juce::Component& window);

/** Pixels of `a` and `b` that differ in some channel by more than `tolerance`, over the size they share. */
int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance);

/**
    Runs the message loop until `window` is mapped and what the screen shows of it has stopped
    changing and is not blank (two looks `steadyMs` apart alike but for a pulsing highlight or a
    live reading: under 1 % of the pixels), or until `timeoutMs` has passed;
    whether it settled. Use it in place of a fixed wait before a click or a photograph: a busy
    machine outlasts any fixed wait, a quiet one need not sit through it.
*/
bool waitForWindowToSettle (juce::Component& window, int timeoutMs = 60000, int steadyMs = 100);

/** Whether a window manager runs on the display (it names its check window on the root, as the desktop's rules ask). */
bool windowManagerRuns();

/**
    For its lifetime a window manager (openbox, when installed) runs on the display, when none
    did: it frames the top-level windows and moves the keyboard focus to the one clicked, as a
    user's desktop does. Whether one runs is `running`. Only for tests that run alone: it changes
    where every window's keys go.
*/
class ScopedWindowManager
{
public:
    ScopedWindowManager();
    ~ScopedWindowManager();

    bool running = false;

private:
    std::unique_ptr<juce::ChildProcess> process;
};

/** The top-level windows the X display shows now, of this process and others (windows of a bare display have no titles to tell them by). */
int countShownTopLevelWindows();
} // namespace test_utils
