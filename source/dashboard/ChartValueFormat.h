#pragma once

#include <juce_core/juce_core.h>

/*
    The short value texts of the report charts, pages and cards: one writer per unit, so that
    a figure reads the same in a value box and in a sentence. Levels in dB carry about three
    significant digits, to a hundredth of a dB at the finest, without trailing zeros; zero
    reads "0". A value that cannot be shown reads "--": sentences say in words what was not
    measured instead.
*/

/** The magnitude in dB, without a sign: "6.02 dB", "12.7 dB", "120 dB", "0 dB". */
juce::String formatDb (float value);

/** The value in dB with a "+" above 0: "+4.1 dB", "0 dB", "-0.55 dB", "-120 dB"; never "-0". */
juce::String formatSignedDb (float value);

/** A level re full scale, signed as formatSignedDb: "-13.1 dBFS", "+4.86 dBFS". */
juce::String formatSignedDbfs (float value);

/** The value in dB as the value boxes show it: the sign only when negative ("-2.5 dB", "0.55 dB", "0 dB"). */
juce::String formatDbAdaptive (float value);

/** About three significant digits, to a hundredth of a hertz at the finest: "79.6 Hz", "317 Hz", "1.26 kHz", "20.0 kHz". */
juce::String formatFrequency (float hz);

/** A level ratio, about three significant digits to a hundredth: "4.00:1", "1.94:1", "20.0:1". */
juce::String formatRatio (float ratio);

/** A time in ms, about three significant digits down to a microsecond: "9.50 ms", "16.1 ms", "1528 ms", "0 ms". */
juce::String formatMilliseconds (float ms);

/** A duration from 0 up, about three significant digits to a hundredth of a second: "0 s", "1.53 s", "42.7 s", "3.39 min". */
juce::String formatDuration (float seconds);

/** A fraction 0..1 as a percentage with 1 decimal (whole at 100), without the sign: "42.3", "100". */
juce::String formatPercent (float fraction);

/** The words a sentence uses for a figure the report does not hold. */
inline const juce::String notMeasured ("not measured");

/** `text` when `value` is finite, else "not measured". */
juce::String orNotMeasured (float value, const juce::String& text);
