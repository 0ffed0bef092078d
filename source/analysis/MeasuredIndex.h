#pragma once

/**
    `value` as an int within lo..hi (NaN as lo): for a bin, an index or a count made from a
    figure computed from a measurement. A target's non-finite or huge output takes such a
    figure beyond any int, and casting it unchecked is undefined.
*/
inline int limitedInt (double value, int lo, int hi) noexcept
{
    if (! (value > (double) lo))
        return lo;

    return value < (double) hi ? (int) value : hi;
}
