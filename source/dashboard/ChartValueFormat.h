#pragma once

#include <juce_core/juce_core.h>

/*
    The short value texts of the report charts, pages and cards. A value that cannot be
    shown reads "--".
*/

/** The magnitude in dB with 1 decimal (whole from 100 dB up), without a sign: "6.0 dB", "120 dB". */
juce::String formatDb (float value);

/** The value in dB with 1 decimal (whole from 100 dB up) and a "+" above 0: "+4.1 dB", "0.0 dB", "-120 dB"; never "-0.0". */
juce::String formatSignedDb (float value);

/** The value in dB with 4 decimals below 0.01 in magnitude, 3 below 0.1, else 1. */
juce::String formatDbAdaptive (float value);

/** About three significant digits: "79.6 Hz", "317 Hz", "1.26 kHz", "20.0 kHz". */
juce::String formatFrequency (float hz);

/** A time above 0 in ms, about three significant digits: "9.50 ms", "16.1 ms", "1528 ms". */
juce::String formatMilliseconds (float ms);

/** A duration from 0 up, about three significant digits: "0 s", "42.7 s", "3.39 min". */
juce::String formatDuration (float seconds);

/** A fraction 0..1 as a percentage with 1 decimal (whole at 100), without the sign: "42.3", "100". */
juce::String formatPercent (float fraction);
