#include "analysis/CaptureHistories.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

int CaptureHistories::capacityFor (double sampleRate)
{
    constexpr double seconds = 240.0;
    const auto samples = std::llround (std::max (sampleRate, 44100.0) * seconds);
    return (int) std::clamp<long long> (samples, 4096, std::numeric_limits<int>::max());
}

bool CaptureHistories::allocate (int capacity) noexcept
{
    resetCounters();

    try
    {
        for (auto* history : { &reference, &measured, &measuredLeft, &measuredRight })
            history->assign ((size_t) std::max (0, capacity), 0.0f);
        return true;
    }
    catch (const std::exception&)
    {
        // Without histories no trace can capture; the host carries on.
        release();
        return false;
    }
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
