#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    Takes a VST3 bundle's library through the steps a host's scan takes before the framework's
    hosting describes it, one named step at a time: its library opened (its static
    initialisers run), its module entry (ModuleEntry), its factory (GetPluginFactory) and its
    first component made and let go. A stall watch told of each step before it is taken names
    the one a target never returns from.

    The library stays open and entered while this lives, so the framework opens what is loaded
    already, and its own calls of these steps do not run the target's start-up again. Only a
    library that checkPluginBinary lets through is opened; a missing step (no entry point, no
    factory, no component) is left for the framework's loading to tell. Linux only; elsewhere
    nothing is taken. The calling thread (the runner's).
*/
class ModuleSteps
{
public:
    ModuleSteps() = default;
    ~ModuleSteps();

    /** Takes the steps for `bundle` (a ".vst3" folder), telling `aboutToTake` the name of each first. */
    void take (const juce::File& bundle, const std::function<void (const juce::String& step)>& aboutToTake);

private:
    void* library = nullptr;
    bool entered = false;
    void* factory = nullptr; // the module's IPluginFactory, one reference held

    JUCE_DECLARE_NON_COPYABLE (ModuleSteps)
};
