#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/*
    How a hosted plug-in's buses meet the measurement. The probe (or the live input) goes
    into its main input bus and the measured signal comes out of its main output bus, each
    stereo where the plug-in accepts it and in its own layout otherwise. Every other bus
    (a side-chain, an auxiliary input or output) stays as the plug-in has it; an input
    among them that is on hears silence, and an output among them is not listened to.

    The set-up runs on the message thread while the instance is not rendered; the channel
    helpers allocate nothing, so the audio callback uses them too.
*/

/**
    The layout an instance is measured in: its current layout with the main input and
    output on, stereo/stereo when the instance accepts that, else its own main input with
    a stereo output, else a stereo input with its own main output, else its own main buses.
*/
juce::AudioProcessor::BusesLayout measurementBusesLayout (const juce::AudioProcessor& instance);

/**
    Readies an instance for rendering at a rate and block size in the measurement layout.
    An instance that ran before is released first: a plug-in takes a new layout or rate
    only while it is not running.
*/
void prepareInstanceForMeasurement (juce::AudioProcessor& instance, double sampleRate, int blockSize);

/** Channels of the instance's main input bus; 0 without one or while it is off. */
int mainInputChannels (const juce::AudioProcessor& instance) noexcept;

/** Channels of the instance's main output bus; 0 without one or while it is off. */
int mainOutputChannels (const juce::AudioProcessor& instance) noexcept;

/**
    Fills the first `numSamples` of a buffer an instance renders: its first `mainInputs`
    channels take `source` (channel i from source channel min (i, last); a clear source
    gives silence) and every further channel is cleared, so a side-chain hears silence.
*/
void feedMainInput (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& source, int mainInputs, int numSamples) noexcept;

/**
    The main output bus of a rendered buffer, as a view of its first `mainOutputs`
    channels (at least one, at most the buffer's) and `numSamples` samples. A mono
    output is thus the mono, left and right signal of the measurement.
*/
juce::AudioBuffer<float> mainOutputOf (juce::AudioBuffer<float>& rendered, int mainOutputs, int numSamples) noexcept;

/**
    The reference of a target's measurement: what its main input was fed of `source`, as a view
    of its first `numSamples`. feedMainInput hands a mono main input the source's first channel
    alone, so that channel is its reference; an input of more channels takes the source as it is
    (a mono source on each of them). Every reference of a target, live or traced, is made here.
*/
juce::AudioBuffer<float> referenceAsFed (const juce::AudioBuffer<float>& source, int mainInputs, int numSamples) noexcept;
