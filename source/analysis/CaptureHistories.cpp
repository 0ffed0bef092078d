#include "analysis/CaptureHistories.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

int CaptureHistories::capacityFor (double sampleRate)
{
    constexpr double seconds = 240.0;
    const auto samples = std::llround (std::max (sampleRate, 44100.0) * seconds);
    return (int) std::clamp<long long> (samples, 4096, std::numeric_limits<int>::max());
}

namespace
{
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

bool CaptureHistories::allocate (int capacity) noexcept
{
    resetCounters();

    const auto size = (size_t) std::max (0, capacity);
    const std::array<std::vector<float>*, 4> histories { &reference, &measured, &measuredLeft, &measuredRight };
    std::array<bool, 4> filled {};

    forEachHistory (size >= sideBySideFrom, [&] (size_t i)
        { filled[i] = fillWithZeros (*histories[i], size); });

    if (std::all_of (filled.begin(), filled.end(), [] (bool made)
            { return made; }))
        return true;

    // Without histories no trace can capture; the host carries on.
    release();
    return false;
}

void CaptureHistories::release() noexcept
{
    for (auto* history : { &reference, &measured, &measuredLeft, &measuredRight })
    {
        history->clear();
        history->shrink_to_fit();
    }

    resetCounters();
}
