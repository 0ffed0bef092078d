#pragma once

#include "processor/BrivolanAudioProcessor.h"

#include <functional>

namespace test_utils
{
/**
    Plays `seconds` of silent host blocks the size of `buffer` (cleared before each, as a host
    hands its input) and, after each block that published a record, calls `afterPublish` with the
    seconds played so far: what a window would have drawn then.
*/
inline void playPublishing (BrivolanAudioProcessor& processor, juce::AudioBuffer<float>& buffer, double seconds, double sampleRate, const std::function<void (double)>& afterPublish)
{
    juce::MidiBuffer midi;

    for (juce::int64 samples = 0; samples < seconds * sampleRate;)
    {
        const auto published = processor.publishing().getPublishCount();
        buffer.clear();
        processor.processBlock (buffer, midi);
        samples += buffer.getNumSamples();

        if (afterPublish && processor.publishing().getPublishCount() != published)
            afterPublish ((double) samples / sampleRate);
    }
}
} // namespace test_utils
