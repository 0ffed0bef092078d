/*
 * Builds the bus layout a hosted instance is measured in, and the channel views the render uses
 * around it. measurementBusesLayout tries four main-bus pairings on top of the instance's current
 * layout, and prepareInstanceForMeasurement then releases, relayouts and prepares the instance in
 * that order. At render time feedMainInput fills the instance's buffer from a source, while
 * mainOutputOf and referenceAsFed wrap the channel pointers of existing buffers without
 * allocating, so those views stay valid only while the wrapped buffers keep their storage.
 */
#include "processor/hosting/HostedBuses.h"

#include "processor/audio/SignalRouting.h"

#include <utility>

namespace
{
using ChannelSet = juce::AudioChannelSet;
using BusesLayout = juce::AudioProcessor::BusesLayout;

/** The main bus's own layout: its current one, or the one it last had on (its default before that). */
ChannelSet ownMainLayout (const juce::AudioProcessor& instance, bool isInput)
{
    const auto* bus = instance.getBus (isInput, 0);

    if (bus == nullptr)
        return {};

    // Falls back from the current layout to the last enabled one to the default; a bus whose three
    // layouts are all disabled gives an empty set, which measurementBusesLayout then offers as a
    // main layout.
    for (const auto& set : { bus->getCurrentLayout(), bus->getLastEnabledLayout(), bus->getDefaultLayout() })
        if (! set.isDisabled())
            return set;

    return {};
}

BusesLayout withMainBuses (BusesLayout layout, const ChannelSet& input, const ChannelSet& output)
{
    // Only bus 0 of each direction is replaced; side-chain and auxiliary buses keep what `layout`
    // had, and a direction without buses passes through unchanged.
    if (! layout.inputBuses.isEmpty())
        layout.inputBuses.getReference (0) = input;

    if (! layout.outputBuses.isEmpty())
        layout.outputBuses.getReference (0) = output;

    return layout;
}

int channelsOfMainBus (const juce::AudioProcessor& instance, bool isInput) noexcept
{
    const auto* bus = instance.getBus (isInput, 0);
    return bus != nullptr ? bus->getNumberOfChannels() : 0;
}
} // namespace

BusesLayout measurementBusesLayout (const juce::AudioProcessor& instance)
{
    const auto current = instance.getBusesLayout();
    const auto ownInput = ownMainLayout (instance, true);
    const auto ownOutput = ownMainLayout (instance, false);
    const auto stereo = ChannelSet::stereo();

    // Tried in order until one is supported: a mono-in, stereo-out effect rejects the first pair
    // and takes its own mono input with a stereo output; when none is supported the current layout
    // is kept.
    const std::pair<ChannelSet, ChannelSet> preferences[] { { stereo, stereo }, { ownInput, stereo }, { stereo, ownOutput }, { ownInput, ownOutput } };

    for (const auto& [input, output] : preferences)
    {
        const auto candidate = withMainBuses (current, input, output);

        if (instance.checkBusesLayoutSupported (candidate))
            return candidate;
    }

    return current;
}

void prepareInstanceForMeasurement (juce::AudioProcessor& instance, double sampleRate, int blockSize)
{
    // A positive sample rate is taken as the sign that the instance was prepared before and must
    // be released.
    if (instance.getSampleRate() > 0.0)
        instance.releaseResources();

    const auto layout = measurementBusesLayout (instance);

    if (layout != instance.getBusesLayout())
        instance.setBusesLayout (layout);

    // The rate and block size are set before prepareToPlay so the instance already reports them
    // while it prepares.
    instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance.prepareToPlay (sampleRate, blockSize);
}

int mainInputChannels (const juce::AudioProcessor& instance) noexcept
{
    return channelsOfMainBus (instance, true);
}

int mainOutputChannels (const juce::AudioProcessor& instance) noexcept
{
    return channelsOfMainBus (instance, false);
}

void feedMainInput (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& source, int mainInputs, int numSamples) noexcept
{
    const auto samples = juce::jmin (numSamples, buffer.getNumSamples());
    // The count is clamped to the buffer: two main inputs in a six-channel buffer fill channels 0
    // and 1 from `source` and clear channels 2 to 5.
    const auto fed = juce::jlimit (0, buffer.getNumChannels(), mainInputs);

    juce::AudioBuffer<float> mainInput (buffer.getArrayOfWritePointers(), fed, samples);
    copySelectedChannels (mainInput, source, samples);

    for (int channel = fed; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, samples);
}

juce::AudioBuffer<float> mainOutputOf (juce::AudioBuffer<float>& rendered, int mainOutputs, int numSamples) noexcept
{
    // At least one channel unless the buffer has none: mainOutputs 0 on a two-channel buffer gives
    // one channel, and mainOutputs 4 gives two.
    const auto channels = juce::jlimit (juce::jmin (1, rendered.getNumChannels()), rendered.getNumChannels(), mainOutputs);
    return juce::AudioBuffer<float> (rendered.getArrayOfWritePointers(), channels, juce::jmin (numSamples, rendered.getNumSamples()));
}

juce::AudioBuffer<float> referenceAsFed (const juce::AudioBuffer<float>& source, int mainInputs, int numSamples) noexcept
{
    // The const_cast only satisfies the view constructor; the returned view aliases the const
    // source and must not be written through.
    const auto channels = mainInputs == 1 ? juce::jmin (1, source.getNumChannels()) : source.getNumChannels();
    return juce::AudioBuffer<float> (const_cast<float* const*> (source.getArrayOfReadPointers()), channels, juce::jmin (numSamples, source.getNumSamples()));
}
