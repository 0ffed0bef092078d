/*
 * Returns the names of the six measurement presets as a fixed list.
 */
#include "processor/MeasurementPresets.h"

juce::StringArray measurementPresetNames()
{
    return { "Tone Sweep", "Level Sweep", "Color Probe", "Stereo Read", "IMD Probe", "Alias Probe" };
}
