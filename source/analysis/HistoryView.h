#pragma once

#include "analysis/CaptureHistories.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

/**
    The reference and measured capture histories read oldest first. An index is clamped to
    0..count - 1 and read through the ring once it has wrapped; an empty history reads 0.
    The view holds pointers: the histories must outlive it and stay still while it is used.
*/
struct HistoryView
{
    const std::vector<float>* reference = nullptr;
    const std::vector<float>* measured = nullptr;
    int size = 0; // of the reference history
    int count = 0; // valid samples, at most size
    int writeIndex = 0; // where the oldest sample sits once the ring has wrapped
    bool wrapped = false;

    /** A view of two rings written together: `historyCount` samples written, the next at `writeIndex`. */
    static HistoryView over (const std::vector<float>& reference, const std::vector<float>& measured, int writeIndex, int historyCount) noexcept;
    static HistoryView of (const CaptureHistories& histories) noexcept;

    float read (const std::vector<float>& history, int i) const noexcept
    {
        if (count < 1)
            return 0.0f;

        const auto clamped = std::clamp (i, 0, count - 1);
        auto index = clamped;

        if (wrapped)
        {
            index += writeIndex;
            if (index >= size)
                index -= size;
        }

        return index < (int) history.size() ? history[(size_t) index] : 0.0f;
    }

    float ref (int i) const noexcept { return read (*reference, i); }
    float meas (int i) const noexcept { return read (*measured, i); }

    /**
        Steps through a history one sample at a time, without the clamping of read(): the
        caller keeps to samples 0..count - 1 (it may stand one past the last without reading).
    */
    class Cursor
    {
    public:
        Cursor (const std::vector<float>& history, int physicalIndex) noexcept
            : data (history.data()), size ((int) history.size()), physical (physicalIndex)
        {
        }

        float operator*() const noexcept { return data[physical]; }

        void forward() noexcept
        {
            if (++physical == size)
                physical = 0;
        }

        void back() noexcept
        {
            if (--physical < 0)
                physical = size - 1;
        }

    private:
        const float* data;
        int size, physical;
    };

    /** A cursor on sample i (0..count) of a non-empty history of the view. */
    Cursor cursorAt (const std::vector<float>& history, int i) const noexcept
    {
        auto index = i;

        if (wrapped && (index += writeIndex) >= size)
            index -= size;

        return { history, index };
    }

    /**
        Calls fn (const float* samples, int length) for the stored runs that hold samples
        start .. end - 1 in order, the range first limited to 0..count.
    */
    template <typename Fn>
    void forEachRun (const std::vector<float>& history, int start, int end, Fn&& fn) const
    {
        start = std::max (start, 0);
        end = std::min ({ end, count, (int) history.size() });

        if (start >= end)
            return;

        if (! wrapped)
        {
            fn (history.data() + start, end - start);
            return;
        }

        // Oldest first: from writeIndex to the end of the ring, then from its start.
        const auto firstRun = size - writeIndex;

        if (start < firstRun)
            fn (history.data() + writeIndex + start, std::min (end, firstRun) - start);

        if (end > firstRun)
        {
            const auto from = std::max (start, firstRun) - firstRun;
            fn (history.data() + from, end - firstRun - from);
        }
    }
};

/** The sum of the squares of samples start .. end - 1 of `history` that are valid. */
double sumOfSquares (const HistoryView& view, const std::vector<float>& history, int start, int end) noexcept;

/** Root mean square of samples start .. start + length - 1 of `history` read through the view (clamped, every one counted); 0 when length <= 0. */
double historyRangeRms (const HistoryView& view, const std::vector<float>& history, int start, int length) noexcept;

/** The largest |sample| of `history` over samples start .. end - 1 that are valid; 0 when there are none. */
float largestMagnitude (const HistoryView& view, const std::vector<float>& history, int start = 0, int end = std::numeric_limits<int>::max()) noexcept;

/**
    The impulse searches of the reference history. The half-width is max(6, round(0.0012 x rate))
    samples; the threshold max(0.55 x the largest |reference| sample, 0.035).
*/
class ImpulseSearch
{
public:
    ImpulseSearch (const HistoryView& view, double sampleRate, float largestReference) noexcept;

    /**
        The latest i before `position` (and no later than count - 1 - halfWidth, no earlier
        than halfWidth + 1) where |ref (i)| reaches the threshold and its neighbours within
        the half-width, the three middle ones left out, average at most 0.08 of it; -1 when none.
    */
    int findLastImpulseBefore (int position) const noexcept;

    /** The first index from start + halfWidth on where |ref| reaches the threshold; count when none. */
    int findHistoryOnset (int start) const noexcept;

    int getHalfWidth() const noexcept { return halfWidth; }
    float getThreshold() const noexcept { return threshold; }

private:
    double neighbourhoodSum (int i) const noexcept;

    const HistoryView& view;
    int halfWidth;
    float threshold;
};

/**
    The largest |reference sample| over the capture histories' valid samples, kept per block so
    that each update reads only the blocks written since the last one (a full read after a reset
    or a change of size). Threads: whoever reads the histories, while nothing writes them.
*/
class HistoryPeakTracker
{
public:
    float update (const CaptureHistories& histories);
    void reset() noexcept;

private:
    static constexpr int blockLength = 4096;

    void rescanBlock (const CaptureHistories& histories, int block) noexcept;

    std::vector<float> blockPeaks;
    int trackedCapacity = -1;
    std::int64_t trackedWritten = 0;
    std::uint32_t trackedResets = 0;
};
