#include "test_utils/DisplayUtils.h"

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#if BRIVOLAN_HAS_XTEST
#include <X11/extensions/XTest.h>
#endif

#include <cstdlib>

namespace test_utils
{
namespace
{
int tolerateXError (Display*, XErrorEvent*)
{
    return 0;
}

/** One connection for the whole run, so the server keeps its atoms between windows. */
Display* testDisplay()
{
    static Display* display = std::getenv ("DISPLAY") != nullptr ? XOpenDisplay (nullptr) : nullptr;
    return display;
}
} // namespace

bool prepareDisplayForWindows()
{
    if (testDisplay() == nullptr)
        return false;

    static const bool installed = []
    {
        XSetErrorHandler (tolerateXError);
        return true;
    }();

    return installed;
}

juce::Rectangle<int> capturableScreenArea()
{
    auto* display = testDisplay();

    if (display == nullptr || DefaultDepth (display, DefaultScreen (display)) < 24)
        return {};

    return { DisplayWidth (display, DefaultScreen (display)), DisplayHeight (display, DefaultScreen (display)) };
}

juce::Image captureScreenArea (juce::Rectangle<int> area)
{
    auto* display = testDisplay();

    if (display == nullptr || area.isEmpty() || ! capturableScreenArea().contains (area))
        return {};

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
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel & captured->red_mask) >> 16), (juce::uint8) ((pixel & captured->green_mask) >> 8), (juce::uint8) (pixel & captured->blue_mask)));
        }
    }

    XDestroyImage (captured);
    return image;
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
