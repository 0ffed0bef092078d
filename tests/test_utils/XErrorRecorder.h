#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace test_utils
{
/** One X error as the server reported it: the request it answered and why it failed. */
struct XErrorSeen
{
    int requestCode = 0, errorCode = 0;
    unsigned long resource = 0;
};

/**
    While it lives, every X error of the process goes to it instead of the tolerant handler the
    window tests install, as in a host that ends the process on one (a GTK 2 host does). It keeps
    those of the connections the process made for itself (the framework's, the test's own)
    apart from the rest: a loaded plug-in's. Message thread only; one at a time.
*/
class XErrorRecorder
{
public:
    XErrorRecorder();
    ~XErrorRecorder();

    /** The errors of connections other than the framework's and the test's own, so far. */
    std::vector<XErrorSeen> errorsOfOtherConnections() const;

    /**
        Makes a request fail on the test's own connection that plays another client; whether the
        error reached this recorder (a plug-in must leave the errors of the host's own
        connections to the host's handler).
    */
    bool ownConnectionErrorReachesIt();

    /** "request 15, error 3 (window 0x...)", one a line. */
    static juce::String describe (const std::vector<XErrorSeen>&);

private:
    using Handler = int (*) (void*, void*);
    Handler previous = nullptr;

    JUCE_DECLARE_NON_COPYABLE (XErrorRecorder)
};

/**
    Destroys the top-level X window of `window` through a connection of another client, as the
    window manager or the host's toolkit destroys a window of theirs whenever they like, then
    moves a top-level window of that client: every framework with a window hears the move and
    looks its windows' ancestors up again. False without a display or a native window.
*/
bool destroyNativeWindowFromAnotherClient (juce::Component& window);

/**
    Makes the framework's own connection send a request that the server refuses, as the
    framework's every new window does on a display that no window manager has served: a
    property of `window` named by atom None. Waits for the server's answer. False without a
    display or a native window.
*/
bool refuseRequestOfFramework (juce::Component& window);
} // namespace test_utils
