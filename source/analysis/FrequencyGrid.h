#pragma once

#include "analysis/CurveSizes.h"
#include "analysis/HopAnalysis.h"

#include <algorithm>
#include <array>
#include <cmath>

/** Frequency of point i of the shared 160-point grid: 20 x 1000^(i/159) Hz. */
inline double gridFrequencyHz (int index) noexcept
{
    const auto computed = [] (int i)
    { return 20.0 * std::pow (1000.0, (double) i / (curveSizes::frequencyGrid - 1)); };

    // Every curve of every build walks the grid: the powers are taken once.
    static const auto grid = [&computed]
    {
        std::array<double, curveSizes::frequencyGrid> table {};
        for (int i = 0; i < curveSizes::frequencyGrid; ++i)
            table[(size_t) i] = computed (i);
        return table;
    }();

    return index >= 0 && index < curveSizes::frequencyGrid ? grid[(size_t) index] : computed (index);
}

/** The grid point nearest max (hz, 20) on a log scale; the lower one on a tie. The grid's top does not limit it. */
inline int nearestGridPoint (double hz) noexcept
{
    constexpr int lastPoint = curveSizes::frequencyGrid - 1;

    if (! std::isfinite (hz))
        return hz > 0.0 ? lastPoint : 0;

    hz = std::max (hz, 20.0);
    const auto octaves = [hz] (int index)
    { return std::abs (std::log2 (hz / gridFrequencyHz (index))); };
    const auto position = std::log (hz / 20.0) / std::log (1000.0) * lastPoint;
    const auto below = (int) std::clamp (std::floor (position), 0.0, (double) lastPoint);
    const auto above = std::min (below + 1, lastPoint);
    return octaves (above) < octaves (below) ? above : below;
}

/**
    10 log10 (max (1e-12, power[bin])) of a power spectrum's bins, each taken once while a curve
    walks up the grid: the grid's low points share their bins, and each point's upper bin is the
    next point's lower one. Remembers the last two bins read.
*/
class SpectrumBinLevels
{
public:
    explicit SpectrumBinLevels (const float* powerToRead) noexcept
        : power (powerToRead) {}

    float at (int bin) noexcept
    {
        for (int slot = 0; slot < 2; ++slot)
            if (bins[slot] == bin)
                return levels[slot];

        bins[older] = bin;
        levels[older] = 10.0f * std::log10 (std::max (1.0e-12f, power[bin]));
        const auto level = levels[older];
        older ^= 1;
        return level;
    }

private:
    const float* power;
    int bins[2] = { -1, -1 };
    float levels[2] = {};
    int older = 0;
};

/** Where a frequency falls between two bins of the 2048-point spectra. */
struct SpectrumBinPosition
{
    int lower = 0; // 0..1024
    int upper = 0; // lower + 1, at most 1024
    float fraction = 0.0f; // 0..1, weight of `upper`

    static SpectrumBinPosition of (double frequencyHz, double sampleRate) noexcept
    {
        constexpr int lastBin = hopSizes::bins - 1;
        auto x = frequencyHz * hopSizes::frame / sampleRate;

        if (! std::isfinite (x))
            x = 0.0;

        SpectrumBinPosition position;
        position.lower = (int) std::clamp (std::floor (x), 0.0, (double) lastBin);
        position.upper = std::min (position.lower + 1, lastBin);
        position.fraction = (float) std::clamp (x - position.lower, 0.0, 1.0);
        return position;
    }

    /** Linear interpolation of `values` between the two bins. */
    template <typename Value>
    Value interpolate (const Value* values) const noexcept
    {
        return values[lower] + (values[upper] - values[lower]) * fraction;
    }

    /** The level of a power spectrum here: interpolated in dB (powers floored at 1e-12), limited to -120..+24 dB. */
    float levelDb (const float* power) const noexcept
    {
        SpectrumBinLevels levels (power);
        return levelDb (levels);
    }

    /** levelDb, with the bins' levels read through `levels`. */
    float levelDb (SpectrumBinLevels& levels) const noexcept
    {
        const auto below = levels.at (lower);
        const auto above = levels.at (upper);
        return std::clamp (below + (above - below) * fraction, -120.0f, 24.0f);
    }
};

/** A power spectrum (bins 0..frame/2) as a grid curve in dB, -120..+24, read at the grid's points limited to 0.475 x the rate. */
inline void gridSpectrumCurveDb (const float* power, double sampleRate, float* curve) noexcept
{
    const auto topHz = 0.475 * sampleRate;
    SpectrumBinLevels levels (power);

    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
        curve[i] = SpectrumBinPosition::of (std::min (gridFrequencyHz (i), topHz), sampleRate).levelDb (levels);
}
