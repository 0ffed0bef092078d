// The framework's X declarations (its display, its X library bindings) come with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "editor/X11ErrorsKeptFromHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD

#include <atomic>
#include <dlfcn.h>

namespace
{
std::atomic<Display*> ownDisplay { nullptr }; // the framework's connection, while it is open
std::atomic<XErrorHandler> replacedHandler { nullptr };
bool inChain = false; // message thread: the handler sits somewhere in the process's chain

int dropOwnErrors (Display* display, XErrorEvent* event)
{
    if (display != nullptr && display == ownDisplay.load())
        return 0;

    if (auto* handler = replacedHandler.load())
        return handler (display, event);

    return 0;
}

/** This library stays loaded for the rest of the process: a handler installed after ours may still call it. */
void keepLibraryLoaded()
{
    Dl_info info {};

    if (dladdr (reinterpret_cast<void*> (&dropOwnErrors), &info) != 0 && info.dli_fname != nullptr)
        dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

/** Lives from the first window until the framework shuts down, just before its display closes. */
class ChainedHandler : public juce::DeletedAtShutdown
{
public:
    ChainedHandler()
    {
        ownDisplay = juce::XWindowSystem::getInstance()->getDisplay();

        // Still in the chain from an earlier life of the framework: it serves the new display as it is.
        if (ownDisplay.load() != nullptr && ! inChain)
        {
            replacedHandler = juce::X11Symbols::getInstance()->xSetErrorHandler (dropOwnErrors);
            inChain = true;
        }
    }

    ~ChainedHandler() override
    {
        ownDisplay = nullptr;

        if (inChain)
        {
            auto* symbols = juce::X11Symbols::getInstance();
            const auto current = symbols->xSetErrorHandler (replacedHandler.load());

            if (current == dropOwnErrors)
            {
                inChain = false;
            }
            else
            {
                // Another handler came after ours and may hand errors on to it: it stays, passing everything on.
                symbols->xSetErrorHandler (current);
                keepLibraryLoaded();
            }
        }

        clearSingletonInstance();
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ChainedHandler)
};

JUCE_IMPLEMENT_SINGLETON (ChainedHandler)
} // namespace

void keepOwnX11ErrorsFromHost()
{
    ChainedHandler::getInstance();
}

#else

void keepOwnX11ErrorsFromHost() {}

#endif
