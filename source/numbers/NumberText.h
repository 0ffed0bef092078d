#pragma once

#include <juce_core/juce_core.h>

/*
    How a number is written into any text, the charts' and the library's alike: fixed decimals,
    about n significant digits, a gain change with its sign. A value that rounds to zero is
    written without a minus sign, never "-0" or "-0.0"; a value that is not finite reads "--",
    so a caller that reads such a value otherwise (as 0, say) says so before it writes.
    Any thread; no state.
*/

/** `value` with exactly `decimals` decimals; with 0 or less a whole number, halves rounded away from zero. */
juce::String formatFixed (double value, int decimals);

/**
    `value` with about `digits` significant digits: 317, 16.1, 1.53, 0.0234; whole numbers
    from 10^(digits - 1) up (1528). Never more than `maxDecimals` decimals (at most 9); zero,
    and whatever rounds to it there, reads "0".
*/
juce::String formatSignificant (double value, int digits = 3, int maxDecimals = 9);

/** As `formatSignificant`, without trailing zeros after the point: 4.1, 0.5, 12.7, 0. */
juce::String formatCompact (double value, int digits = 3, int maxDecimals = 9);

/** With `decimals` > 0 `formatFixed`, otherwise at most six significant digits without trailing zeros. */
juce::String formatNumber (double value, int decimals);

/** A gain change in dB with its sign: "+2.5 dB", "0.0 dB" for magnitudes under 0.05, "-3.0 dB". */
juce::String formatGainChange (float value, int decimals);
