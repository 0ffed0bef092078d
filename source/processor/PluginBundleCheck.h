#pragma once

#include <juce_core/juce_core.h>

/**
    Why a VST3 bundle that gave no plug-in description could not be loaded: its library is
    missing, cannot be loaded (with the loader's own reason), has no VST3 entry point, or
    loads but offers no plug-in; or the path is a file where a bundle folder belongs.
    Empty for a path that is not a ".vst3" bundle at all. Message thread.
*/
juce::String explainUnloadableBundle (const juce::File& bundle);
