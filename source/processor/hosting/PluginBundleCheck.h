#pragma once

#include <juce_core/juce_core.h>

/**
    What stands in the way of loading a VST3 bundle's library, found before the framework opens
    it: the library the framework would load (Contents/<machine>-linux/<name>.so) is missing
    (saying what the bundle holds instead), is no regular file (a folder; a named pipe or a
    device, whose opening would wait for ever), is built for another architecture or ABI, or
    has program headers or loadable segments beyond its end (a cut-short copy, which the
    loader would map and the process die of on first touch), or has a dynamic section the
    loader would crash on (blank, as a zero-filled copy leaves it, or pointing outside what is
    mapped). Only a regular file is opened, to read its headers. Empty when the library may be loaded, and for a path that is not a
    ".vst3" bundle folder (the framework then opens nothing). Any thread.
*/
juce::String checkPluginBinary (const juce::File& bundle);

/** The library the framework loads from a VST3 bundle: Contents/<machine>-linux/<name>.so on Linux. */
juce::File pluginLibraryOf (const juce::File& bundle);

/**
    Why a VST3 bundle that gave no plug-in description could not be loaded: its library
    cannot be loaded (with the loader's own reason), has no VST3 entry point, or loads but
    offers no plug-in; or the path is not a folder where a bundle folder belongs; or one of
    the reasons of checkPluginBinary. Empty for a path that is not a ".vst3" bundle at all.
    Message thread.
*/
juce::String explainUnloadableBundle (const juce::File& bundle);
