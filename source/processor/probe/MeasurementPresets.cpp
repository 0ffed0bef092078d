/*
 * Holds six fixed measurement presets in one table that is built on first use and shared
 * afterwards, and lists their names in table order. The source and smoothing fields are choice
 * indices given by the local constants. The analysis and generator fields use the probe
 * generator's enumerations.
 */
#include "processor/probe/MeasurementPresets.h"

#include "processor/probe/ProbeGenerator.h"

namespace
{
// Choice indices of the source and smoothing parameters.
constexpr int internal = 0, mainInput = 1;
constexpr int smoothingOff = 0, smoothing24 = 1, smoothing12 = 2;

// Aggregate initialisation is positional, so each value must sit in the column the comment above
// names; a value shifted by one lands in the neighbouring parameter.
std::array<MeasurementPreset, measurementPresetCount> buildPresets()
{
    // name, analysis, reference, measured, type, Hz, dB, sweep s, averaging, latency comp, unwrap, normalise, smoothing, precision
    return { {
        { "Tone Sweep", analysisStatic, internal, mainInput, generatorLogSweep, 1000.0f, -18.0f, 6.0f, 0.90f, true, true, true, smoothing12, true },
        { "Level Sweep", analysisDynamics, internal, mainInput, generatorLevelSweep, 1000.0f, -18.0f, 6.0f, 0.82f, true, true, false, smoothingOff, true },
        { "Color Probe", analysisHarmonics, internal, mainInput, generatorSine, 1000.0f, -18.0f, 4.0f, 0.86f, true, true, false, smoothingOff, true },
        { "Stereo Read", analysisStereo, mainInput, mainInput, generatorOff, 1000.0f, -18.0f, 4.0f, 0.86f, true, true, true, smoothing24, false },
        { "IMD Probe", analysisHarmonics, internal, mainInput, generatorTwoTone, 7000.0f, -18.0f, 4.0f, 0.88f, true, true, false, smoothingOff, true },
        { "Alias Probe", analysisHarmonics, internal, mainInput, generatorSine, 12000.0f, -18.0f, 4.0f, 0.90f, true, true, false, smoothingOff, true },
    } };
}
} // namespace

const std::array<MeasurementPreset, measurementPresetCount>& getMeasurementPresets()
{
    static const auto presets = buildPresets(); // thread-safe one-time construction
    return presets;
}

juce::StringArray measurementPresetNames()
{
    juce::StringArray names;

    // Walking the shared table keeps name i aligned with preset i.
    for (const auto& preset : getMeasurementPresets())
        names.add (preset.name);

    return names;
}
