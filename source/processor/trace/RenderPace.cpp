#include "processor/trace/RenderPace.h"

void RenderPace::restart (double nowMs, juce::int64 position) noexcept
{
    first = 0;
    count = 1;
    points[0] = { nowMs, position };
}

void RenderPace::note (double nowMs, juce::int64 position) noexcept
{
    if (count == 0)
    {
        restart (nowMs, position);
        return;
    }

    const auto size = (int) points.size();
    const auto& newest = points[(size_t) ((first + count - 1) % size)];

    if (nowMs - newest.ms < spacingMs)
        return;

    if (count == size)
        first = (first + 1) % size;
    else
        ++count;

    points[(size_t) ((first + count - 1) % size)] = { nowMs, position };

    // Points older than the window are not read once a newer one is at least that old.
    while (count > 1 && nowMs - points[(size_t) ((first + 1) % size)].ms >= windowMs)
    {
        first = (first + 1) % size;
        --count;
    }
}

double RenderPace::samplesPerMs (double nowMs, juce::int64 position) const noexcept
{
    if (count == 0)
        return 0.0;

    // The newest point at least a window old, else the oldest.
    const auto size = (int) points.size();
    auto from = points[(size_t) first];

    for (int i = 1; i < count; ++i)
    {
        const auto& point = points[(size_t) ((first + i) % size)];

        if (nowMs - point.ms < windowMs)
            break;

        from = point;
    }

    const auto spanMs = nowMs - from.ms;

    if (spanMs <= 0.0 || position <= from.position)
        return 0.0;

    return (double) (position - from.position) / spanMs;
}
