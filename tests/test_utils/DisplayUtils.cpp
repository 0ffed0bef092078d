#include "test_utils/DisplayUtils.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
} // namespace test_utils
