/*
 * Test helpers for an X11 display. Most queries share one process-wide connection from
 * testDisplay, opened with retries while a virtual display restarts. Clicks, key presses and the
 * top-level window count open and close a connection of their own. Screen captures become JUCE
 * images, which waitForWindowToSettle compares across message-loop runs until a window is mapped,
 * shows more than one colour and stops changing. ScopedWindowManager starts openbox only when no
 * EWMH window manager is found, and kills it on destruction.
 */
#include "test_utils/DisplayUtils.h"
#include "test_utils/Waiting.h"

#include <juce_events/juce_events.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#if BRIVOLAN_HAS_XTEST
#include <X11/extensions/XTest.h>
#endif

#include <cstdlib>
#include <vector>

namespace test_utils
{
namespace
{
int tolerateXError (Display*, XErrorEvent*)
{
    // Returning 0 discards the error; Xlib's default handler would print it and exit the process.
    return 0;
}

/**
    A bare virtual display resets when its last client leaves, and refuses connections until it
    is back: a process whose first connection comes just as another test's process ends waits
    that out. A display that never answers is given up after 10 s.
*/
Display* openConnectionToDisplay()
{
    // With no DISPLAY set, XOpenDisplay(nullptr) has no server to reach, so this returns at once
    // instead of retrying for 10 s.
    if (std::getenv ("DISPLAY") == nullptr)
        return nullptr;

    const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + 10000.0;

    for (;;)
    {
        if (auto* display = XOpenDisplay (nullptr))
            return display;

        if (juce::Time::getMillisecondCounterHiRes() > giveUpAt)
            return nullptr;

        juce::Thread::sleep (20);
    }
}

/** One connection for the whole run, so the server keeps its atoms between windows and is never reset under them. */
Display* testDisplay()
{
    // The static is initialised once, so a failed first open stays null for the rest of the run
    // and is never retried.
    static Display* display = openConnectionToDisplay();
    return display;
}
} // namespace

void tolerateXErrors()
{
    // The static initialiser runs the lambda once, however many times this function is called.
    static const bool installed = []
    {
        XSetErrorHandler (tolerateXError);
        return true;
    }();

    juce::ignoreUnused (installed);
}

bool prepareDisplayForWindows()
{
    // Whether or not this process's own connection comes: the framework's windows make errors of theirs.
    tolerateXErrors();
    return testDisplay() != nullptr;
}

juce::Rectangle<int> capturableScreenArea()
{
    auto* display = testDisplay();

    // Screens shallower than 24 bits report an empty area, so captureScreenArea refuses every
    // capture. The channel shifts below read 8-bit fields at bits 16, 8 and 0.
    if (display == nullptr || DefaultDepth (display, DefaultScreen (display)) < 24)
        return {};

    return { DisplayWidth (display, DefaultScreen (display)), DisplayHeight (display, DefaultScreen (display)) };
}

juce::Image captureScreenArea (juce::Rectangle<int> area)
{
    auto* display = testDisplay();

    // An empty area, or one not wholly inside the screen, yields an invalid image.
    if (display == nullptr || area.isEmpty() || ! capturableScreenArea().contains (area))
        return {};

    // XSync waits until the server has handled every request already sent on this connection.
    XSync (display, False);
    auto* captured = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

    if (captured == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

    for (int y = 0; y < area.getHeight(); ++y)
    {
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (captured, x, y);
            // A pixel of 0xFF8040 gives red 0xFF, green 0x80 and blue 0x40.
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel & captured->red_mask) >> 16), (juce::uint8) ((pixel & captured->green_mask) >> 8), (juce::uint8) (pixel & captured->blue_mask)));
        }
    }

    XDestroyImage (captured);
    return image;
}

// Only the overlap of the two images is compared, and a pixel counts when its largest channel
// difference exceeds the tolerance, so 0 counts any change.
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

namespace
{
bool isMappedOnScreen (const juce::Component& window)
{
    auto* display = testDisplay();
    auto* peer = window.getPeer();

    if (display == nullptr || peer == nullptr || ! window.isShowing())
        return false;

    XWindowAttributes attributes {};
    // IsViewable needs the window and all its ancestors to be mapped.
    return XGetWindowAttributes (display, (Window) (juce::pointer_sized_uint) peer->getNativeHandle(), &attributes) != 0
           && attributes.map_state == IsViewable;
}

/** Whether the image holds more than one colour: a window not yet drawn shows one fill. */
bool showsSomething (const juce::Image& image)
{
    // Only every third pixel in each direction is checked; a second colour that falls only between
    // those points is missed.
    const auto first = image.getPixelAt (0, 0);

    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            if (image.getPixelAt (x, y) != first)
                return true;

    return false;
}
} // namespace

// Succeeds once two captures taken one steadyMs apart differ in at most 1% of their pixels and the
// newer one shows more than one colour. For a 400 × 300 window that is 1200 pixels.
bool waitForWindowToSettle (juce::Component& window, int timeoutMs, int steadyMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    juce::Image previous;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        // Running the message loop lets the window paint, and sets the interval between the two
        // captures compared.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (steadyMs);

        if (! isMappedOnScreen (window))
        {
            // Clearing the previous capture means an image from before the window was unmapped is
            // never compared with one after.
            previous = {};
            continue;
        }

        // Clipping to the screen lets a partly off-screen window be captured by its visible part.
        const auto shown = captureScreenArea (window.getScreenBounds().getIntersection (capturableScreenArea()));

        // A pulsing highlight or a live reading keeps changing a few pixels for good.
        const auto stillChanging = shown.getWidth() * shown.getHeight() / 100;

        if (shown.isValid() && previous.isValid() && showsSomething (shown) && differingPixels (shown, previous, 0) <= stillChanging)
            return true;

        previous = shown;
    }

    return false;
}

int countBrightPixels (const juce::Image& image, juce::Rectangle<int> area, float minBrightness)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > minBrightness)
                ++count;

    return count;
}

juce::File writeScreenshot (const juce::Image& shot, const juce::String& fileName)
{
    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (fileName);
    // JUCE's FileOutputStream appends to an existing file, so any old file is removed first.
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (shot, out))
        return {};

    return file;
}

bool clickOnScreen (juce::Point<int> screenPoint)
{
#if BRIVOLAN_HAS_XTEST
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    const auto pump = [] (int milliseconds)
    { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); };

    // The pointer moves and the app gets 200 ms to see it before button 1 is pressed, then
    // released 50 ms later. Screen −1 tells XTest to use the current screen.
    XTestFakeMotionEvent (display, -1, screenPoint.x, screenPoint.y, CurrentTime);
    XFlush (display);
    pump (200);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XFlush (display);
    pump (50);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XFlush (display);
    XCloseDisplay (display);
    return true;
#else
    juce::ignoreUnused (screenPoint);
    return false;
#endif
}

namespace
{
/** Each key pressed and released, a capital letter with Shift held. */
bool sendKeys (const std::vector<KeySym>& keys)
{
#if BRIVOLAN_HAS_XTEST
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    auto allSent = true;

    for (const auto key : keys)
    {
        const auto code = XKeysymToKeycode (display, key);
        // Only the keysyms A to Z get Shift held around them.
        const auto shift = key >= XK_A && key <= XK_Z ? XKeysymToKeycode (display, XK_Shift_L) : 0;
        // A keysym with no keycode makes the result false, but the loop still sends the remaining
        // keys.
        allSent = allSent && code != 0;

        if (shift != 0)
            XTestFakeKeyEvent (display, shift, True, CurrentTime);

        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);

        if (shift != 0)
            XTestFakeKeyEvent (display, shift, False, CurrentTime);

        XFlush (display);
        // The pause after each key lets the app handle it before the next one arrives.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    XCloseDisplay (display);
    return allSent;
#else
    juce::ignoreUnused (keys);
    return false;
#endif
}
} // namespace

bool typeOnKeyboard (const juce::String& text)
{
    std::vector<KeySym> keys;

    // Space, minus and period need their keysym names; other characters are cast directly, since
    // Latin-1 keysyms share the character codes.
    for (const auto character : text)
        keys.push_back (character == ' ' ? XK_space : character == '-' ? XK_minus
                                                  : character == '.'   ? XK_period
                                                                       : (KeySym) character);

    return sendKeys (keys);
}

bool pressKey (const juce::String& keyName)
{
    // The key is named as X names it, such as "Return"; an unknown name gives NoSymbol and nothing
    // is sent.
    const auto key = XStringToKeysym (keyName.toRawUTF8());
    return key != NoSymbol && sendKeys ({ key });
}

bool giveKeyboardFocusTo (juce::Component& window)
{
    auto* display = testDisplay();
    auto* peer = window.getPeer();

    if (display == nullptr || peer == nullptr)
        return false;

    // RevertToParent moves focus to the parent if this window later stops being viewable.
    XSetInputFocus (display, (Window) (juce::pointer_sized_uint) peer->getNativeHandle(), RevertToParent, CurrentTime);
    XSync (display, False);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    return true;
}

bool windowManagerRuns()
{
    auto* display = testDisplay();

    if (display == nullptr)
        return false;

    // Passing True makes XInternAtom return None when no client has ever created the atom, and
    // then no EWMH window manager can have set it.
    const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", True);

    if (check == None)
        return false;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // It counts only when the root window holds exactly one WINDOW-typed item under that property.
    const auto found = XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, XA_WINDOW, &type, &format, &count, &left, &data) == Success
                       && type == XA_WINDOW && count == 1;

    if (data != nullptr)
        XFree (data);

    return found;
}

ScopedWindowManager::ScopedWindowManager()
{
    // An already running manager is used as it is, and process stays null so the destructor leaves
    // it alone.
    if (windowManagerRuns())
    {
        running = true;
        return;
    }

    process = std::make_unique<juce::ChildProcess>();

    // If openbox cannot start, process is reset to null and running stays false.
    if (! process->start (juce::StringArray { "openbox", "--sm-disable" }, 0))
    {
        process.reset();
        return;
    }

    // running becomes true only if windowManagerRuns reports the new manager within the wait.
    running = waitWhileMessagesRun ([]
        { return windowManagerRuns(); },
        10000,
        20);
}

ScopedWindowManager::~ScopedWindowManager()
{
    if (process == nullptr)
        return;

    process->kill();
    process->waitForProcessToFinish (5000);

    // The windows it framed are the display's own again before the next test looks at them.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
}

int countShownTopLevelWindows()
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return 0;

    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    auto shown = 0;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};

            // Windows of 1 × 1 pixels or smaller are skipped even when viewable.
            if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable && attributes.width > 1 && attributes.height > 1)
                ++shown;
        }

        if (children != nullptr)
            XFree (children);
    }

    XCloseDisplay (display);
    return shown;
}
} // namespace test_utils
