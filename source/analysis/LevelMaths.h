#pragma once

#include "analysis/CurveSizes.h"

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

/**
    A peak follower that falls by the factor `fall` per sample, with its level in dB alongside.
    A fall moves the level by a fixed step, so the logarithm is taken only on a new peak and
    every anchorInterval samples; in between the level stays within a few 1e-5 dB of
    toDb (linear). `Value` is the follower's own precision.
*/
template <typename Value>
struct PeakFollowerDb
{
    static constexpr int anchorInterval = 64;

    Value linear = 0;
    double db = 20.0 * std::log10 (1.0e-9); // of max (linear, 1e-9); below the floor only while falling
    int samplesSinceAnchor = 0;

    /** Takes the next rectified sample; returns the level as toDb would give it. */
    float push (double rectified, double fall, double fallDb) noexcept
    {
        const auto fallen = (double) linear * fall;
        const auto peak = fallen < rectified; // max (fallen, rectified) is the new sample
        linear = (Value) (peak ? rectified : fallen);

        if (peak || ++samplesSinceAnchor >= anchorInterval)
        {
            db = 20.0 * std::log10 (std::max ((double) linear, 1.0e-9));
            samplesSinceAnchor = 0;
        }
        else
        {
            db += fallDb;
        }

        return (float) std::max ((double) floorDb, db);
    }
};

/** One pole: moves `value` toward `target` by the fraction k. */
inline void smoothToward (float& value, float target, float k) noexcept { value += (target - value) * k; }

/**
    The fraction k applied `steps` times over (at least once), in one step: a reading smoothed
    once per step that is brought up to date once for several steps settles as it would have
    step by step.
*/
inline float smoothingOverSteps (float k, float steps) noexcept
{
    return steps <= 1.0f ? k : 1.0f - std::pow (1.0f - k, steps);
}

/** Rise-only: a value below the current one leaves it where it is. */
inline void raiseToward (float& value, float target, float k) noexcept { value += (std::max (target, value) - value) * k; }

inline float clamp01 (float x) noexcept { return std::clamp (x, 0.0f, 1.0f); }

/** A linear gain in dB: 20 log10 (max (x, 1e-9)), and -120 below that or for a NaN. */
inline float gainToDb (float x) noexcept
{
    if (std::isnan (x))
        return floorDb;

    return std::max (floorDb, 20.0f * std::log10 (std::max (x, 1.0e-9f)));
}

/** Smooth step: c = x limited to 0..1, then (3 - 2c) c^2. */
inline float smoothStep01 (float x) noexcept
{
    const auto c = clamp01 (x);
    return (3.0f - 2.0f * c) * c * c;
}

/** Input level of bin i of the static level curve: -72 + i x 78/95 dBFS, so the 96 bins span -72..+6. */
inline float levelCurveInputDb (int bin) noexcept
{
    return (float) bin * 78.0f / (float) (curveSizes::levelCurveBins - 1) - 72.0f;
}

/** The bin whose input level lies nearest `levelDb`, 0..95. */
inline int nearestLevelCurveBin (float levelDb) noexcept
{
    constexpr int lastBin = curveSizes::levelCurveBins - 1;
    const auto position = (levelDb + 72.0f) * (float) lastBin / 78.0f;

    if (! (position > 0.0f))
        return 0;

    if (position >= (float) lastBin)
        return lastBin;

    // std::lround of a positive value, inline: this runs for every sample of the live intake.
    const auto whole = (int) position;
    return position - (float) whole >= 0.5f ? whole + 1 : whole;
}

/**
    Takes one sample into a level curve of curveSizes::levelCurveBins bins. Each bin stands
    for the input level levelCurveInputDb (bin), so the sample goes to the bin nearest its
    reference level, and its output level is taken at the bin's own input, as measured gain
    on top of it: a unity path then reads exactly 0 dB in every bin, wherever in the bin the
    reference sits. An empty bin (weight 0.001 or less) takes that level, a filled one moves
    `smoothing` of the way to it; the weight then grows by `weightStep` up to 1. References
    at -114 dB or below are left out.
*/
inline void addLevelCurveSample (float* levelDb, float* weight, float referenceDb, float measuredDb, float smoothing, float weightStep) noexcept
{
    if (referenceDb <= -114.0f)
        return;

    const auto bin = nearestLevelCurveBin (referenceDb);
    const auto outputDb = levelCurveInputDb (bin) + (measuredDb - referenceDb);

    if (weight[bin] > 0.001f)
        smoothToward (levelDb[bin], outputDb, smoothing);
    else
        levelDb[bin] = outputDb;

    weight[bin] = std::min (weight[bin] + weightStep, 1.0f);
}

/**
    addLevelCurveSample for `count` samples in order, with the same results. The bin being
    filled is held in registers while the samples stay in it, as a slow follower keeps them,
    rather than stored and loaded back on every sample.
*/
inline void addLevelCurveSamples (float* levelDb, float* weight, const float* referenceDb, const float* measuredDb, int count, float smoothing, float weightStep) noexcept
{
    auto bin = -1;
    auto level = 0.0f, binWeight = 0.0f;

    for (int i = 0; i < count; ++i)
    {
        if (referenceDb[i] <= -114.0f)
            continue;

        const auto nearest = nearestLevelCurveBin (referenceDb[i]);
        const auto outputDb = levelCurveInputDb (nearest) + (measuredDb[i] - referenceDb[i]);

        if (nearest != bin)
        {
            if (bin >= 0)
            {
                levelDb[bin] = level;
                weight[bin] = binWeight;
            }

            bin = nearest;
            level = levelDb[bin];
            binWeight = weight[bin];
        }

        if (binWeight > 0.001f)
            smoothToward (level, outputDb, smoothing);
        else
            level = outputDb;

        binWeight = std::min (binWeight + weightStep, 1.0f);
    }

    if (bin >= 0)
    {
        levelDb[bin] = level;
        weight[bin] = binWeight;
    }
}
} // namespace levelMaths
