#pragma once

#include "library/LibraryStateEntry.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/*
    The number lines of the focused dynamics and reverb views. Readings that are not finite
    print as 0, as in every diagnosis text; a figure the entry does not hold is left out.
*/

/** "Thresh -20.0 dB  •  Ratio 4.00:1  •  Knee 6.0 dB  •  Makeup +1.5 dB"; threshold and knee as stored, not limited. */
juce::String dynamicsMetricLine (const LibraryStateEntry& entry);

/** "Damp -3.0 dB  •  Width 0.42". */
juce::String reverbMetricLine (const LibraryStateEntry& entry);

/** One row beside the reverb chart: key, value and the value's colour. */
struct KeyValueText
{
    juce::String key;
    juce::String value;
    juce::Colour colour;
};

/** Pre, -20 dB (the noise burst's fall), RT-like, Dense and Late with their values, those the entry holds. */
std::vector<KeyValueText> reverbValueRows (const LibraryStateEntry& entry);
