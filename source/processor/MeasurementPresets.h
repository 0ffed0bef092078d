#pragma once

#include <juce_core/juce_core.h>

/** Names of the six measurement presets, in table order. */
juce::StringArray measurementPresetNames();
