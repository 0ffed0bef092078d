#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** A named set of values for thirteen measurement parameters. */
struct MeasurementPreset
{
    juce::String name;
    int analysisMode = 0;
    int referenceSource = 0;
    int measuredSource = 1;
    int generatorType = 0;
    float generatorFrequency = 1000.0f;
    float generatorLevelDb = -18.0f;
    float generatorSweepSeconds = 4.0f;
    float analysisAveraging = 0.86f;
    bool latencyCompensation = true;
    bool phaseUnwrap = true;
    bool phaseNormalize = true;
    int magnitudeSmoothing = 1;
    bool precisionHarmonics = true;
};

constexpr int measurementPresetCount = 6;

/** The six fixed presets, built once on first use. */
const std::array<MeasurementPreset, measurementPresetCount>& getMeasurementPresets();

/** Names of the six presets, in table order. */
juce::StringArray measurementPresetNames();
