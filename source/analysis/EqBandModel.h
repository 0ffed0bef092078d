#pragma once

#include <juce_core/juce_core.h>

/**
    One band of the EQ band model, declared by a mapped control or fitted to the measured
    magnitude ("Measured fit"). The flags are copied from the control read the band came
    from and are all false for a band made without one.
*/
struct EqBandModel
{
    juce::String name;
    float centreHz = 0.0f; // centre or corner frequency
    float gainDb = 0.0f; // gain at the centre
    float q = 0.0f;
    float widthOctaves = 0.0f; // width of the bell
    float confidence = 0.0f; // 0..1
    float consistency = 0.0f; // 0..1, of the read behind the band
    bool active = false; // an inactive band responds 0 dB everywhere
    bool darker = false; // with centre <= 220 Hz: a low shelf
    bool brighter = false; // with centre >= 2500 Hz: a high shelf
    bool focused = false;
    bool broad = false;
    bool phaseMoves = false;
    bool asymmetric = false;
    bool boostBroader = false;
    bool boostTighter = false;
};
