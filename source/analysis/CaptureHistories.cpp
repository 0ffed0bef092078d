#include "analysis/CaptureHistories.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

bool UnusableOutput::count (float sample) noexcept
{
    if (! std::isfinite (sample))
        ++nonFinite;
    else if (std::abs (sample) > maxSaneOutputLevel)
        ++overLimit;
    else
        return false;

    return true;
}

namespace
{
int samplesFor (double seconds, double sampleRate)
{
    const auto samples = std::llround (sampleRate * seconds);
    return (int) std::clamp<long long> (samples, 4096, std::numeric_limits<int>::max());
}

bool fillWithZeros (std::vector<float>& history, size_t size) noexcept
{
    try
    {
        history.assign (size, 0.0f);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}
} // namespace

int CaptureHistories::capacityFor (double sampleRate)
{
    return samplesFor (240.0, std::max (sampleRate, 44100.0));
}

int CaptureHistories::liveCapacityFor (double sampleRate)
{
    return samplesFor (liveSecondsHeld, std::max (sampleRate, 44100.0));
}

void CaptureHistories::forEachHistory (bool sideBySide, const std::function<void (size_t)>& work) noexcept
{
    std::array<std::thread, 3> helpers;

    if (sideBySide)
    {
        for (size_t i = 1; i <= helpers.size(); ++i)
        {
            try
            {
                helpers[i - 1] = std::thread (work, i);
            }
            catch (const std::exception&)
            {
            }
        }
    }

    for (size_t i = 0; i <= helpers.size(); ++i)
        if (i == 0 || ! helpers[i - 1].joinable())
            work (i);

    for (auto& helper : helpers)
        if (helper.joinable())
            helper.join();
}

bool CaptureHistories::forTrace (int length, bool keepChannels) noexcept
{
    release();

    try
    {
        // Address space for the whole ring; pages are taken only as samples are written.
        const auto size = (size_t) std::max (0, length);
        reference.reserve (size);
        measured.reserve (size);

        if (keepChannels)
        {
            measuredLeft.reserve (size);
            measuredRight.reserve (size);
        }
    }
    catch (const std::exception&)
    {
        // Without histories no trace can capture; the host carries on.
        release();
        return false;
    }

    ringLength = std::max (0, length);
    keepsChannels = keepChannels;
    return true;
}

bool CaptureHistories::forLiveView (int length) noexcept
{
    release();
    const auto size = (size_t) std::max (0, length);
    const std::array<std::vector<float>*, 2> histories { &reference, &measured };
    std::array<bool, 2> filled {};

    forEachHistory (size >= sideBySideFrom, [&] (size_t i)
        {
        if (i < histories.size())
            filled[i] = fillWithZeros (*histories[i], size); });

    if (! (filled[0] && filled[1]))
    {
        release();
        return false;
    }

    ringLength = (int) size;
    return true;
}

bool CaptureHistories::allocate (int capacity) noexcept
{
    release();
    const auto size = (size_t) std::max (0, capacity);
    const std::array<std::vector<float>*, 4> histories { &reference, &measured, &measuredLeft, &measuredRight };
    std::array<bool, 4> filled {};

    forEachHistory (size >= sideBySideFrom, [&] (size_t i)
        { filled[i] = fillWithZeros (*histories[i], size); });

    if (! std::all_of (filled.begin(), filled.end(), [] (bool made)
            { return made; }))
    {
        release();
        return false;
    }

    ringLength = (int) size;
    keepsChannels = true;
    return true;
}

void CaptureHistories::release() noexcept
{
    for (auto* history : { &reference, &measured, &measuredLeft, &measuredRight })
    {
        history->clear();
        history->shrink_to_fit();
    }

    ringLength = 0;
    keepsChannels = false;
    resetCounters();
}

void CaptureHistories::swap (CaptureHistories& other) noexcept
{
    reference.swap (other.reference);
    measured.swap (other.measured);
    measuredLeft.swap (other.measuredLeft);
    measuredRight.swap (other.measuredRight);
    std::swap (ringLength, other.ringLength);
    std::swap (keepsChannels, other.keepsChannels);
    std::swap (writeIndex, other.writeIndex);
    std::swap (count, other.count);
    std::swap (written, other.written);
    std::swap (unkeptChannels, other.unkeptChannels);
}

void CaptureHistories::resetCounters() noexcept
{
    // A capture still growing into its reservation starts again from its first slot.
    if ((int) reference.size() < ringLength)
        for (auto* history : { &reference, &measured, &measuredLeft, &measuredRight })
            history->clear();

    writeIndex = count = 0;
    written = 0;
    unkeptChannels = {};
    ++resets;
}
