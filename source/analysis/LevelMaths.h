#pragma once

#include <algorithm>
#include <cmath>

/** The level conversion and one-pole smoothing that every live reading uses. */
namespace levelMaths
{
constexpr float floorDb = -120.0f;

/** 20 log10 of a linear level, no lower than -120 dB. */
inline float toDb (double linear) noexcept
{
    return (float) std::max ((double) floorDb, 20.0 * std::log10 (std::max (linear, 1.0e-9)));
}

/** One pole: moves `value` toward `target` by the fraction k. */
inline void smoothToward (float& value, float target, float k) noexcept { value += (target - value) * k; }

/** Rise-only: a value below the current one leaves it where it is. */
inline void raiseToward (float& value, float target, float k) noexcept { value += (std::max (target, value) - value) * k; }

inline float clamp01 (float x) noexcept { return std::clamp (x, 0.0f, 1.0f); }
} // namespace levelMaths
