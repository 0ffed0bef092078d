/*
 * Reads the reference and measured capture rings oldest first through HistoryView, and builds
 * range measures on it: sums of squares, clamped RMS and largest magnitude, each walking the
 * contiguous stored runs that forEachRun hands out. ImpulseSearch holds its view by reference, so
 * the view must outlive it; it scans the reference history backward for a peak standing alone in
 * its window, or forward for the first sample at its threshold. HistoryPeakTracker caches
 * per-block peaks of the reference ring and rescans only the blocks written since its last update,
 * rebuilding everything when the cache can no longer be trusted.
 */
#include "analysis/HistoryView.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace
{
float largestMagnitudeOf (const float* samples, int n) noexcept
{
    const auto range = juce::FloatVectorOperations::findMinAndMax (samples, n);
    // The larger of -min and max is the largest |sample|: a range of -0.7..0.4 gives 0.7.
    return std::max (-range.getStart(), range.getEnd());
}
} // namespace

HistoryView HistoryView::over (const std::vector<float>& reference, const std::vector<float>& measured, int writeIndex, int historyCount) noexcept
{
    HistoryView view;
    view.reference = &reference;
    view.measured = &measured;
    view.size = (int) reference.size();

    // The two rings are written together; rings of different sizes cannot be read alike.
    if (view.size == 0 || measured.size() != reference.size())
        return view;

    // Wrapped once as many samples as slots were written; writeIndex is then the oldest slot.
    // Negative indices normalise too: -1 with size 8 becomes 7.
    view.count = std::clamp (historyCount, 0, view.size);
    view.wrapped = historyCount >= view.size;
    view.writeIndex = ((writeIndex % view.size) + view.size) % view.size;
    return view;
}

HistoryView HistoryView::of (const CaptureHistories& histories) noexcept
{
    return over (histories.reference, histories.measured, histories.writeIndex, histories.count);
}

double sumOfSquares (const HistoryView& view, const std::vector<float>& history, int start, int end) noexcept
{
    double sum = 0.0;
    view.forEachRun (history, start, end, [&sum] (const float* samples, int n)
        {
            for (int i = 0; i < n; ++i)
                sum += (double) samples[i] * samples[i]; });
    return sum;
}

double historyRangeRms (const HistoryView& view, const std::vector<float>& history, int start, int length) noexcept
{
    if (length <= 0)
        return 0.0;

    // Held in 64 bits so start + length cannot overflow int.
    const auto end = (std::int64_t) start + length;
    double sum = 0.0;

    // Reads before the first sample or after the last one are clamped to it.
    if (start < 0)
    {
        const auto first = (double) view.read (history, 0);
        // Positions before 0 each count the first sample once: start -3, length 5 gives end 2, so
        // three copies here, and sumOfSquares covers 0..1.
        sum += first * first * (double) (std::min<std::int64_t> (end, 0) - start);
    }

    if (end > view.count)
    {
        const auto last = (double) view.read (history, view.count - 1);
        // Positions at or past count each count the last sample: count 10, start 8, length 5 gives
        // end 13, three copies here, and 8..9 below; the sum is divided by all 5.
        sum += last * last * (double) (end - std::max<std::int64_t> (start, view.count));
    }

    sum += sumOfSquares (view, history, start, (int) std::min<std::int64_t> (end, view.count));
    return std::sqrt (sum / length);
}

float largestMagnitude (const HistoryView& view, const std::vector<float>& history, int start, int end) noexcept
{
    auto largest = 0.0f;

    view.forEachRun (history, start, end, [&largest] (const float* samples, int n)
        { largest = std::max (largest, largestMagnitudeOf (samples, n)); });

    return largest;
}

//==============================================================================
ImpulseSearch::ImpulseSearch (const HistoryView& historyView, double sampleRate, float largestReference) noexcept
    : view (historyView)
    , halfWidth (std::max (6, (int) std::lround (0.0012 * sampleRate)))
    , threshold (std::max (0.55f * largestReference, 0.035f))
{
}

// Sums |ref| over the 2 x halfWidth + 1 samples centred on i.
double ImpulseSearch::neighbourhoodSum (int i) const noexcept
{
    double sum = 0.0;

    for (int k = -halfWidth; k <= halfWidth; ++k)
        sum += std::abs (view.ref (i + k));

    return sum;
}

int ImpulseSearch::findLastImpulseBefore (int position) const noexcept
{
    // Together with the limit on first, this keeps the whole window of every tried sample inside
    // the history, so no read is clamped.
    const auto lowest = halfWidth + 1;
    // For halfWidth 6 the window has 13 samples, 10 of them neighbours.
    const auto neighbours = 2 * halfWidth - 2; // the window without the three middle samples
    constexpr int resyncSteps = 4096;

    // Only samples at the threshold are tried, so their neighbourhood sums are slid from one
    // tried sample to the next while those lie close together, and summed afresh otherwise.
    int summedAt = -1, slidSteps = 0;
    double sum = 0.0;

    const auto first = std::min (position - 1, view.count - 1 - halfWidth);

    if (first < lowest)
        return -1;

    auto cursor = view.cursorAt (*view.reference, first);

    for (int i = first; i >= lowest; --i, cursor.back())
    {
        const auto peak = std::abs (*cursor);

        // Written as a negation so a NaN sample is skipped too.
        if (! (peak >= threshold))
            continue;

        // Sliding from summedAt down to i adds each sample entering on the left and drops the one
        // leaving on the right. It is used only for gaps up to the window width, and resyncSteps
        // forces a fresh sum so rounding errors cannot build up.
        if (summedAt >= 0 && summedAt - i <= 2 * halfWidth && slidSteps < resyncSteps)
        {
            for (int j = summedAt - 1; j >= i; --j)
                sum += (double) std::abs (view.ref (j - halfWidth)) - std::abs (view.ref (j + halfWidth + 1));

            slidSteps += summedAt - i;
        }
        else
        {
            sum = neighbourhoodSum (i);
            slidSteps = 0;
        }

        summedAt = i;
        const auto others = sum - std::abs (view.ref (i - 1)) - peak - std::abs (view.ref (i + 1));

        // For halfWidth 6 and a peak of 0.5, the ten neighbours may total at most 0.4.
        if (others / neighbours <= 0.08 * peak)
            return i;
    }

    return -1;
}

int ImpulseSearch::findHistoryOnset (int start) const noexcept
{
    // In 64 bits against overflow; a negative result is raised to 0 below.
    const auto first = (std::int64_t) start + halfWidth;

    if (first >= view.count)
        return view.count;

    auto i = (int) std::max<std::int64_t> (first, 0);

    for (auto cursor = view.cursorAt (*view.reference, i); i < view.count; ++i, cursor.forward())
        if (std::abs (*cursor) >= threshold)
            return i;

    return view.count;
}

//==============================================================================
void HistoryPeakTracker::reset() noexcept
{
    // No real capacity is -1, so the next update rebuilds every block.
    trackedCapacity = -1;
}

void HistoryPeakTracker::rescanBlock (const CaptureHistories& histories, int block) noexcept
{
    const auto& samples = histories.reference;
    // Blocks beyond the written samples get 0 below.
    const auto valid = histories.count >= histories.capacity() ? histories.capacity() : histories.count;
    const auto start = block * blockLength;
    const auto end = std::min (start + blockLength, valid);
    blockPeaks[(size_t) block] = end > start ? largestMagnitudeOf (samples.data() + start, end - start) : 0.0f;
}

float HistoryPeakTracker::update (const CaptureHistories& histories)
{
    const auto capacity = histories.capacity();

    if (capacity == 0 || histories.count < 1)
    {
        trackedCapacity = -1;
        return 0.0f;
    }

    const auto blocks = (capacity + blockLength - 1) / blockLength;
    const auto fresh = histories.written - trackedWritten;

    // A full rescan runs when the size or reset count changed, written went back, or the fresh
    // samples come near a whole ring.
    if (capacity != trackedCapacity || histories.resets != trackedResets || fresh < 0 || fresh > capacity - blockLength)
    {
        blockPeaks.assign ((size_t) blocks, 0.0f);

        for (int block = 0; block < blocks; ++block)
            rescanBlock (histories, block);
    }
    else if (fresh > 0)
    {
        // The samples written since the last update end just before writeIndex, perhaps wrapping.
        const auto first = (int) ((histories.writeIndex - fresh + capacity) % capacity);
        const auto last = (histories.writeIndex - 1 + capacity) % capacity;
        const auto firstBlock = first / blockLength, lastBlock = last / blockLength;

        // Walks the blocks circularly and inclusively: capacity 12288, writeIndex 100 and 200
        // fresh samples give first 12188 in block 2 and last 99 in block 0, so blocks 2 and 0 are
        // rescanned.
        for (int block = firstBlock;; block = (block + 1) % blocks)
        {
            rescanBlock (histories, block);

            if (block == lastBlock)
                break;
        }
    }

    trackedCapacity = capacity;
    trackedWritten = histories.written;
    trackedResets = histories.resets;

    // Before wrapping, only blocks holding samples count: 5000 samples give 2 blocks. The count is
    // at least 1, so the range is never empty.
    const auto validBlocks = histories.count >= capacity ? blocks : (histories.count + blockLength - 1) / blockLength;
    return *std::max_element (blockPeaks.begin(), blockPeaks.begin() + validBlocks);
}
