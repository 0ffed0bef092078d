// Reading the capture rings oldest first, the impulse searches over the reference, and the
// reference peak kept across writes, wraps and resets.
#include "analysis/HistoryView.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

namespace history_view_test
{
TEST (HistoryView, ReadsOldestFirstAndClampsEveryRead)
{
    const std::vector<float> ring { 0, 1, 2, 3, 4, 5, 6, 7 };

    struct Case
    {
        const char* name;
        int writeIndex, historyCount;
        std::vector<int> indices;
        std::vector<float> expected;
        int rmsStart, rmsLength;
        double rms;
    };

    const Case cases[] {
        // Wrapped at 3: the oldest sample is ring[3]. Reads before 0 give the oldest, after the end the newest.
        { "wrapped", 3, 8, { 0, 4, 5, 7, -5, 100 }, { 3, 7, 0, 2, 3, 2 }, -2, 4, std::sqrt ((9 + 9 + 9 + 16) / 4.0) },
        { "wrapped, past the end", 3, 20, { 0, 7, 9 }, { 3, 2, 2 }, 6, 4, std::sqrt ((1 + 4 + 4 + 4) / 4.0) },
        { "filling", 5, 5, { 0, 4, 9, -1 }, { 0, 4, 4, 0 }, 3, 3, std::sqrt ((9 + 16 + 16) / 3.0) },
        { "empty", 0, 0, { 0, 3 }, { 0, 0 }, 0, 4, 0.0 },
        { "no length", 3, 8, {}, {}, 2, 0, 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto view = HistoryView::over (ring, ring, c.writeIndex, c.historyCount);

        for (size_t i = 0; i < c.indices.size(); ++i)
        {
            EXPECT_EQ (view.ref (c.indices[i]), c.expected[i]) << c.name << ", index " << c.indices[i];
            EXPECT_EQ (view.meas (c.indices[i]), c.expected[i]) << c.name << ", index " << c.indices[i];
        }

        EXPECT_NEAR (historyRangeRms (view, ring, c.rmsStart, c.rmsLength), c.rms, 1.0e-12) << c.name;
    }

    const std::vector<float> empty, shorter { 1, 2 };
    EXPECT_EQ (HistoryView::over (empty, empty, 0, 10).ref (0), 0.0f);
    EXPECT_EQ (largestMagnitude (HistoryView::over (empty, empty, 0, 10), empty), 0.0f);
    EXPECT_EQ (HistoryView::over (ring, shorter, 0, 8).count, 0) << "rings of different sizes read nothing";
}

TEST (HistoryView, ImpulseSearchTellsImpulsesFromLoudPassages)
{
    // 48 kHz: half-width 58 samples, threshold 0.55 x 0.5. An impulse at 1000, a loud block
    // (every sample over the threshold, but so are its neighbours) over [2500, 3000).
    constexpr double rate = 48000.0;
    std::vector<float> reference (4000, 0.0f);
    reference[1000] = -0.5f;
    std::fill (reference.begin() + 2500, reference.begin() + 3000, 0.45f);
    const auto view = HistoryView::over (reference, reference, 0, (int) reference.size());
    const ImpulseSearch search (view, rate, largestMagnitude (view, reference));

    ASSERT_EQ (search.getHalfWidth(), 58);
    ASSERT_FLOAT_EQ (search.getThreshold(), 0.275f);

    EXPECT_EQ (search.findLastImpulseBefore (4000), 1000) << "the block is no impulse";
    EXPECT_EQ (search.findLastImpulseBefore (1001), 1000);
    EXPECT_EQ (search.findLastImpulseBefore (1000), -1) << "only before the position";
    EXPECT_EQ (search.findHistoryOnset (1000), 2500);
    EXPECT_EQ (search.findHistoryOnset (2950), 4000) << "the search starts a half-width on: none";

    // Near the ends an impulse's neighbourhood does not fit, and below 0.035 nothing counts.
    std::vector<float> edges (4000, 0.0f);
    edges[50] = edges[3950] = 0.5f;
    edges[2000] = 0.03f;
    const auto edgeView = HistoryView::over (edges, edges, 0, (int) edges.size());
    EXPECT_EQ (ImpulseSearch (edgeView, rate, 0.0f).findLastImpulseBefore (4000), -1);
}

TEST (HistoryView, PeakTrackerFollowsWritesWrapsAndResets)
{
    // A ring of three blocks and a bit, written in runs of every kind: short, across the wrap,
    // almost the whole ring, more than the ring; with loud samples that later wrap away.
    CaptureHistories histories;
    ASSERT_TRUE (histories.allocate (10000));
    HistoryPeakTracker tracker;
    juce::Random random (11);

    const auto write = [&] (int samples)
    {
        for (int i = 0; i < samples; ++i)
        {
            const auto loud = random.nextInt (5000) == 0;
            const auto value = (random.nextFloat() - 0.5f) * (loud ? 2.0f : 0.2f);
            const auto index = (size_t) histories.writeIndex;
            histories.reference[index] = histories.measured[index] = value;
            histories.writeIndex = (histories.writeIndex + 1) % histories.capacity();
            histories.count = std::min (histories.count + 1, histories.capacity());
            ++histories.written;
        }
    };

    const int runs[] { 1, 700, 4096, 9000, 3, 5999, 12000, 10000, 50, 4100, 0, 7 };

    for (int step = 0; step < 40; ++step)
    {
        if (step % 13 == 12)
            histories.resetCounters();

        write (runs[(size_t) step % std::size (runs)]);
        const auto view = HistoryView::of (histories);
        EXPECT_EQ (tracker.update (histories), largestMagnitude (view, histories.reference)) << "step " << step;
    }
}
} // namespace history_view_test
