#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** Loads VST3 plug-ins through JUCE's hosting, as a DAW would, on the calling (message) thread. */
class PluginHost
{
public:
    PluginHost();

    /** The description of the first plug-in class in the bundle, or an error text. */
    juce::Result describe (const juce::File& bundle, juce::PluginDescription& description);

    /** A new instance of the bundle's plug-in, or nullptr with `error` set. */
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error);

private:
    juce::AudioPluginFormatManager formats;
};

/** What a host needs to know about a plug-in before it uses it. */
struct HostCheckReport
{
    bool passed = false;
    juce::StringArray lines;
};

/**
    Loads the bundle, prints its identity, buses and parameters, and runs blocks of
    several sizes at several rates, checking that the output stays finite. A plug-in that stays
    inside one call for `stallSeconds` (a step of its loading, from its library's start-up code
    to its instance, one block, its preparation or release) ends the process with exit code 1
    and a line saying where (StallWatch).
*/
HostCheckReport runHostCheck (const juce::File& bundle, double stallSeconds = 10.0);

/** True when every sample of the first `numSamples` of every channel is finite. */
bool isFinite (const juce::AudioBuffer<float>& buffer, int numSamples);
