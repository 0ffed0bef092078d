/*
 * Makes, frees and exchanges the storage behind the capture histories, and counts output frames
 * that hold no level. A trace's capture is only reserved, so write fills it page by page on the
 * render thread. The live view's ring and allocate's four histories are written to zeros up front,
 * on helper threads once they are long enough. storageOfFirst and makeResident let another thread
 * fault in a trace's pages ahead of that writer. Every path that runs out of memory ends in
 * release, so a failed call leaves no histories.
 */
#include "analysis/CaptureHistories.h"

#include "analysis/SideBySide.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Non-finite is checked first, so a frame such as (0.5, NaN, 2000) counts once, as nonFinite;
// false only when all three samples are levels.
bool UnusableOutput::countFrame (float mono, float left, float right) noexcept
{
    if (! std::isfinite (mono) || ! std::isfinite (left) || ! std::isfinite (right))
        ++nonFinite;
    else if (isUnusable (mono) || isUnusable (left) || isUnusable (right))
        ++overLimit;
    else
        return false;

    return true;
}

namespace
{
int samplesFor (double seconds, double sampleRate)
{
    // For example, 240 s at 48 kHz rounds to 11,520,000 samples; anything under 4096 is raised to
    // 4096, and anything past int's range is held at its maximum.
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

/**
    A trace's capture grows by minutes of samples on the render thread, one fresh page at a time;
    in a virtual machine each small page costs microseconds of the kernel's time. Large pages
    take those faults about five hundred at a time. Only advice: the kernel may refuse it.
*/
void adviseLargePages (const std::vector<float>& history) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only whole 2 MiB pages inside the reservation are advised, so a capacity spanning 3 MiB to 9
    // MiB rounds in to 4..8 MiB. A history with no reservation gives an empty range and is
    // skipped. Capacity is used because a trace's histories are reserved but still empty.
    constexpr uintptr_t largePage = 2u << 20;
    const auto begin = (uintptr_t) history.data();
    const auto end = begin + history.capacity() * sizeof (float);
    const auto first = (begin + largePage - 1) & ~(largePage - 1);
    const auto last = end & ~(largePage - 1);

    if (last > first)
        madvise ((void*) first, last - first, MADV_HUGEPAGE);
#else
    (void) history;
#endif
}
} // namespace

int CaptureHistories::capacityFor (double sampleRate)
{
    // A rate below 44.1 kHz, zero included, still gets 240 s at 44.1 kHz: 10,584,000 samples.
    return samplesFor (240.0, std::max (sampleRate, 44100.0));
}

int CaptureHistories::liveCapacityFor (double sampleRate)
{
    // At 48 kHz this is 1,920,000 samples, past sideBySideFrom, so forLiveView fills that ring on
    // helpers.
    return samplesFor (liveSecondsHeld, std::max (sampleRate, 44100.0));
}

void CaptureHistories::forEachHistory (bool sideBySide, const std::function<void (size_t)>& work) noexcept
{
    runSideBySide (4, sideBySide, work);
}

bool CaptureHistories::forTrace (int length, bool keepChannels) noexcept
{
    // Releasing first means a failure below leaves no histories rather than the previous ones.
    release();

    try
    {
        // Address space for the whole ring; pages are taken only as samples are written.
        const auto size = (size_t) std::max (0, length);
        reference.reserve (size);
        measured.reserve (size);

        // Without channels these two stay unreserved, and write then only counts the unusable
        // frames among them.
        if (keepChannels)
        {
            measuredLeft.reserve (size);
            measuredRight.reserve (size);
        }

        for (const auto* history : { &reference, &measured, &measuredLeft, &measuredRight })
            adviseLargePages (*history);
    }
    catch (const std::exception&)
    {
        // Without histories no trace can capture; the host carries on.
        release();
        return false;
    }

    // Set only once every reservation has succeeded.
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
        // forEachHistory calls for all four indices; only the first two have a history here.
        if (i < histories.size())
            filled[i] = fillWithZeros (*histories[i], size); });

    if (! (filled[0] && filled[1]))
    {
        release();
        return false;
    }

    // keepsChannels stays false from release, so write counts the live view's unusable channel
    // frames.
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

std::vector<CaptureHistories::StorageSpan> CaptureHistories::storageOfFirst (int samples) const
{
    std::vector<StorageSpan> spans;

    for (const auto* history : { &reference, &measured, &measuredLeft, &measuredRight })
    {
        // Capacity rather than size, since a trace's storage is reserved before it is written; a
        // negative count or an unreserved history gives no span.
        const auto kept = std::min ((std::size_t) std::max (0, samples), history->capacity());

        if (kept > 0)
            spans.push_back ({ (void*) history->data(), kept * sizeof (float) });
    }

    return spans;
}

bool CaptureHistories::makeResident (const std::vector<StorageSpan>& spans, const std::atomic<bool>& stop) noexcept
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr uintptr_t pageSize = 4096, chunk = 4u << 20;

    for (const auto& span : spans)
    {
        // The span's start is rounded down to its page, so the first chunk also covers the bytes
        // before it on that page.
        const auto begin = (uintptr_t) span.start & ~(pageSize - 1);
        const auto end = (uintptr_t) span.start + span.bytes;

        // `stop` is read before each 4 MiB call, so it takes effect once the call in progress
        // returns, and a stopped run still returns true.
        for (auto at = begin; at < end && ! stop.load (std::memory_order_relaxed); at += chunk)
            if (madvise ((void*) at, std::min (chunk, end - at), MADV_POPULATE_WRITE) != 0)
                return false; // an older kernel: the writer takes the pages itself
    }

    return true;
#else
    (void) spans;
    (void) stop;
    return false;
#endif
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
    // ringLength is already 0 here, so resetCounters clears nothing more; it only zeroes the
    // counters and bumps resets.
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

// clear keeps the reservation, so write's push_back path starts again at slot 0 without
// allocating. A ring of 1000 holding 400 is emptied; one holding 1000 is kept and overwritten from
// index 0, with readers bounded by count.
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
