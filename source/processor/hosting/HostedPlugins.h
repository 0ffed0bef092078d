#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

/**
    One hosted plug-in slot: the instance and the names its description gave it.
    Written by the message thread under the processor's lock; `isLoaded` may be asked anywhere.
*/
class HostedSlot
{
public:
    bool isLoaded() const noexcept { return loaded.load(); }
    juce::AudioPluginInstance* get() const noexcept { return instance.get(); }

    const juce::PluginDescription& getDescription() const noexcept { return description; }
    const juce::String& getName() const noexcept { return name; }
    const juce::String& getMaker() const noexcept { return maker; }
    const juce::String& getCategoryToken() const noexcept { return categoryToken; }

    /** Takes a new instance with its description; returns the previous instance so it can be deleted outside the lock. */
    std::unique_ptr<juce::AudioPluginInstance> replace (std::unique_ptr<juce::AudioPluginInstance> newInstance,
        const juce::PluginDescription& newDescription,
        const juce::String& newCategoryToken);

    /** Empties the slot and its names; returns the instance it held. */
    std::unique_ptr<juce::AudioPluginInstance> clear();

private:
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;
    juce::String name, maker, categoryToken;
    std::atomic<bool> loaded { false };
};

/**
    The plug-ins the processor hosts, A (the target), the mirrored probe instance and B,
    with the format manager that creates them. Only VST3 is registered.
*/
class HostedPlugins
{
public:
    HostedPlugins();

    /** The ".vst3" or ".component" bundle holding `chosen` (letter case ignored), or `chosen` itself. */
    static juce::File findPluginBundle (const juce::File& chosen);

    /** True for the format names the loaders accept: "VST3", "AudioUnit" and "AU". */
    static bool isLoadableFormatName (const juce::String& formatName);

    /** The first plug-in description in the chosen file's bundle, or false with the error text. */
    bool findFirstDescription (const juce::File& chosen, juce::PluginDescription& description, juce::String& error) const;

    /** A new, unprepared instance; the format manager's own error text on failure. */
    std::unique_ptr<juce::AudioPluginInstance> createInstance (const juce::PluginDescription& description,
        double sampleRate,
        int blockSize,
        juce::String& error) const;

private:
    // Declared before the instances so that it outlives them.
    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownPlugins;

public:
    // Destroyed in reverse: B, the mirrored probe instance, then A.
    HostedSlot a;
    std::unique_ptr<juce::AudioPluginInstance> mirroredProbe;
    HostedSlot b;

    std::atomic<bool> bypassA { false };
};
