#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    Main input equal to main output and mono or stereo; a second input ("Reference")
    either disabled or equal to the main input.
*/
bool isSupportedBusLayout (const juce::AudioProcessor::BusesLayout& layouts);
