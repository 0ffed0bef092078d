#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/**
    How far the user has got with the measurement for the current plug-in A: a trace type chosen,
    A's controls opened. The window's next-step guide reads it. It is kept by the processor, not
    the window, so that a window opened again (hosts close and reopen plug-in windows all the
    time) shows the step the user has reached, and the page they were reading; loading,
    replacing or unloading A starts the steps over.

    Threads: the window sets and reads it on the message thread; the processor starts it over when
    A changes, on the message thread under the processing lock. Atomics: any thread may read it.
*/
struct WorkflowProgress
{
    std::atomic<bool> traceTypeChosen { false };
    std::atomic<bool> controlsOpened { false };

    // The dashboard page the window showed when it closed, and the trace type whose pages
    // those were (-1: none yet); a window opened again on that trace type shows it again.
    std::atomic<int> dashboardPage { 0 };
    std::atomic<int> dashboardPageFocus { -1 };

    // With it, the saved trace its charts were compared with and the Saved and Current toggles;
    // only the message thread touches these.
    juce::String dashboardSavedKey;
    bool dashboardShowsSaved = false, dashboardShowsCurrent = true;

    void startOver() noexcept
    {
        traceTypeChosen = false;
        controlsOpened = false;
    }
};
