// The framework's X declarations (its display among them) are only declared with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "test_utils/XErrorRecorder.h"

#include <mutex>

namespace test_utils
{
namespace
{
// This state is shared between the handler, which may run on any thread, and the recorder. Every
// access holds the lock. Errors on frameworkDisplay are dropped, and errors on otherClient are
// only counted.
struct Recorded
{
    std::mutex lock;
    Display* frameworkDisplay = nullptr;
    Display* otherClient = nullptr;
    std::vector<XErrorSeen> others;
    // The count lets ownConnectionErrorReachesIt see that a new error arrived on the test's own
    // connection.
    int otherClientErrors = 0;
};

Recorded& recorded()
{
    // It is built on first use and lives until exit, so a handler call from any thread finds it.
    static Recorded instance;
    return instance;
}

// Any thread: the framework of a loaded plug-in may run its own message thread.
int recordXError (Display* display, XErrorEvent* event)
{
    auto& r = recorded();
    const std::scoped_lock hold (r.lock);

    if (display == r.otherClient)
        ++r.otherClientErrors;
    else if (display != r.frameworkDisplay)
        r.others.push_back ({ event->request_code, event->error_code, event->resourceid });

    // Nothing here ends the process: every error is either recorded, counted or dropped, and the
    // handler returns.
    return 0;
}

/** The connection that plays another client (the window manager, the host's toolkit). */
Display* otherClientDisplay()
{
    // The display is opened once and kept open for the process. Without DISPLAY it stays null, and
    // both helpers that use it return false.
    static Display* display = std::getenv ("DISPLAY") != nullptr ? XOpenDisplay (nullptr) : nullptr;
    return display;
}
} // namespace

XErrorRecorder::XErrorRecorder()
{
    auto& r = recorded();
    {
        const std::scoped_lock hold (r.lock);
        // Both displays are set under the lock so that a concurrent handler call never sees only
        // one of them. Errors left from an earlier recorder are cleared.
        r.frameworkDisplay = juce::XWindowSystem::getInstance()->getDisplay();
        r.otherClient = otherClientDisplay();
        r.others.clear();
    }

    // The handler is installed only after the displays are known, so the first error is already
    // sorted correctly. The previous handler is kept for the destructor.
    previous = reinterpret_cast<Handler> (XSetErrorHandler (recordXError));
}

XErrorRecorder::~XErrorRecorder()
{
    // Whatever handler was set before this recorder comes back, which is why only one recorder may
    // live at a time.
    XSetErrorHandler (reinterpret_cast<XErrorHandler> (previous));
}

std::vector<XErrorSeen> XErrorRecorder::errorsOfOtherConnections() const
{
    auto& r = recorded();
    const std::scoped_lock hold (r.lock);
    return r.others;
}

bool XErrorRecorder::ownConnectionErrorReachesIt()
{
    auto* display = otherClientDisplay();

    if (display == nullptr)
        return false;

    auto& r = recorded();
    // The count is read under the lock each time, because the error arrives through the handler.
    const auto countNow = [&r]
    {
        const std::scoped_lock hold (r.lock);
        return r.otherClientErrors;
    };
    const auto before = countNow();

    // A window that no longer exists.
    const auto gone = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
    // Mapping the destroyed window makes the server refuse the request on this connection. XSync
    // waits for the reply, so the handler has run before the count is read again.
    XDestroyWindow (display, gone);
    XMapWindow (display, gone);
    XSync (display, False);

    return countNow() > before;
}

juce::String XErrorRecorder::describe (const std::vector<XErrorSeen>& errors)
{
    juce::StringArray lines;

    for (const auto& e : errors)
        lines.add ("request " + juce::String (e.requestCode) + ", error " + juce::String (e.errorCode) + " (resource 0x" + juce::String::toHexString ((juce::int64) e.resource) + ")");

    return lines.joinIntoString ("\n");
}

bool destroyNativeWindowFromAnotherClient (juce::Component& window)
{
    auto* display = otherClientDisplay();
    auto* peer = window.getPeer();

    if (display == nullptr || peer == nullptr)
        return false;

    // The window was made on the framework's connection, but it is destroyed here through the
    // separate connection, as another client would do.
    XDestroyWindow (display, (Window) (juce::pointer_sized_uint) peer->getNativeHandle());

    // A small override-redirect window of this client, mapped and moved: the root window's
    // listeners hear its configuration change.
    XSetWindowAttributes attributes {};
    // Override-redirect keeps a window manager from intercepting the map and move, so the
    // configuration change reaches the root window's listeners directly.
    attributes.override_redirect = True;
    const auto root = DefaultRootWindow (display);
    const auto moved = XCreateWindow (display, root, 0, 0, 8, 8, 0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow (display, moved);
    XMoveWindow (display, moved, 4, 4);
    XDestroyWindow (display, moved);
    // XSync makes sure every request above has reached the server and been answered before this
    // returns.
    XSync (display, False);
    return true;
}

bool refuseRequestOfFramework (juce::Component& window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* peer = window.getPeer();

    if (display == nullptr || peer == nullptr)
        return false;

    // Two zero atoms are written under property name None. The error lands on the framework's
    // connection, which the recorder ignores; XSync waits until it has been handled.
    const unsigned long protocols[2] {};
    XChangeProperty (display, (Window) (juce::pointer_sized_uint) peer->getNativeHandle(), None, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (protocols), 2);
    XSync (display, False);
    return true;
}
} // namespace test_utils
