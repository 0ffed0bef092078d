// The capture histories: what each kind keeps and rings over, filling minutes of them, and the
// helpers that work on them side by side and make their pages resident ahead of the writer.
#include "analysis/CaptureHistories.h"
#include "analysis/HistoryView.h"
#include "analysis/SideBySide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <limits>

namespace capture_histories_test
{
TEST (CaptureHistories, EachPartIsWorkedOnOnceAndAllBeforeTheHelperReturns)
{
    // most sizes the call counters past the largest count, so indices a run must not touch can be
    // checked to stay at zero.
    constexpr size_t most = 5;

    for (const auto count : { (size_t) 0, (size_t) 1, (size_t) 4, most })
    {
        for (const auto sideBySide : { false, true })
        {
            // The counters are atomic because the side-by-side run may call work from several
            // threads at once, and they are made fresh for each pass so one run's calls never show
            // up in the next.
            std::array<std::atomic<int>, most> calls {};
            std::atomic<int> finished { 0 };
            const auto work = [&] (size_t i)
            {
                ++calls[i];
                ++finished;
            };

            // With four parts the test goes through forEachHistory instead, expecting it to reach
            // indices 0 to 3, one for each history, each once.
            if (count == 4)
                CaptureHistories::forEachHistory (sideBySide, work);
            else
                runSideBySide (count, sideBySide, work);

            // finished is read as soon as the helper returns, so a part still running elsewhere
            // would show up as a shortfall here.
            EXPECT_EQ (finished.load(), (int) count) << count << " parts, side by side: " << sideBySide;

            // Every index below count must be hit exactly once, with no part skipped or repeated,
            // and every index at or past count not at all.
            for (size_t i = 0; i < most; ++i)
                EXPECT_EQ (calls[i].load(), i < count ? 1 : 0) << "part " << i << " of " << count << ", side by side: " << sideBySide;
        }
    }
}

TEST (CaptureHistories, MinutesOfHistoriesAreFilledWithZerosAndCountNothing)
{
    CaptureHistories histories;
    // Both are made nonzero first, so allocate is seen to reset them rather than merely start from
    // defaults.
    histories.count = histories.writeIndex = 5;
    const auto capacity = CaptureHistories::capacityFor (48000.0);
    // The capacity must reach sideBySideFrom, so the zero fill is large enough to take the
    // side-by-side route.
    ASSERT_GE ((size_t) capacity, CaptureHistories::sideBySideFrom);

    ASSERT_TRUE (histories.allocate (capacity));
    EXPECT_EQ (histories.count, 0);
    EXPECT_EQ (histories.writeIndex, 0);

    // allocate sizes all four histories, the channel ones included, to the full capacity and
    // zeroes them.
    for (const auto* history : { &histories.reference, &histories.measured, &histories.measuredLeft, &histories.measuredRight })
    {
        ASSERT_EQ (history->size(), (size_t) capacity);
        EXPECT_TRUE (std::all_of (history->begin(), history->end(), [] (float x)
            { return x == 0.0f; }));
    }
}

TEST (CaptureHistories, EachKindHoldsItsSignalsAndRingsAtItsLength)
{
    constexpr int ring = 8;
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* kind;
        std::function<bool (CaptureHistories&)> make;
        bool channelsKept;
        size_t storedBeforeWriting; // what a reader could find before the first write
    };

    // A live view sizes reference to the whole ring before any write, while a trace starts empty
    // and grows with each write.
    const Case cases[] {
        { "trace, channels kept", [] (CaptureHistories& h)
            { return h.forTrace (ring, true); },
            true,
            0 },
        { "trace, mono only", [] (CaptureHistories& h)
            { return h.forTrace (ring, false); },
            false,
            0 },
        { "live view", [] (CaptureHistories& h)
            { return h.forLiveView (ring); },
            false,
            (size_t) ring },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        CaptureHistories histories;
        ASSERT_TRUE (c.make (histories));
        EXPECT_EQ (histories.capacity(), ring);
        EXPECT_EQ (histories.reference.size(), c.storedBeforeWriting);
        EXPECT_GE (histories.reference.capacity(), (size_t) ring) << "room for the whole ring: writing never allocates";

        // Eleven samples, the channels' first two unusable.
        for (int i = 0; i < 11; ++i)
            histories.write ((float) i, (float) -i, i == 0 ? nan : (float) (2 * i), i == 1 ? 2000.0f : (float) (3 * i));

        // Eleven writes into an eight-slot ring: count stops at eight and the stored size never
        // grows past it.
        EXPECT_EQ (histories.count, ring);
        EXPECT_TRUE (histories.hasWrapped());
        EXPECT_EQ (histories.reference.size(), (size_t) ring) << "never more than the ring";

        const auto view = HistoryView::of (histories);
        // Writes 0 to 10 leave 3 to 10 in the ring, so ref (0) is 3 and meas (7) is the negated
        // 10.
        EXPECT_EQ (view.ref (0), 3.0f) << "the oldest of the last eight";
        EXPECT_EQ (view.meas (7), -10.0f);

        // Only histories that drop the channels count them: the NaN at write 0 once as non-finite
        // and the 2000 at write 1 once as over the limit.
        EXPECT_EQ (histories.measuredLeft.size(), c.channelsKept ? (size_t) ring : 0u);
        EXPECT_EQ (histories.measuredRight.size(), c.channelsKept ? (size_t) ring : 0u);
        EXPECT_EQ (histories.unkeptChannels.nonFinite, c.channelsKept ? 0 : 1);
        EXPECT_EQ (histories.unkeptChannels.overLimit, c.channelsKept ? 0 : 1);

        // Cleared, the ring starts again at its first slot, and the count of unkept channels with it.
        histories.resetCounters();
        // The NaN here brings nonFinite back to exactly 1, not 2, which shows that resetCounters
        // cleared it.
        histories.write (42.0f, 43.0f, nan, 0.0f);
        EXPECT_EQ (HistoryView::of (histories).ref (0), 42.0f);
        EXPECT_EQ (histories.count, 1);
        EXPECT_EQ (histories.unkeptChannels.nonFinite, c.channelsKept ? 0 : 1);
    }
}

TEST (CaptureHistories, ATraceCaptureHoldsWhatWasWrittenAndNoMore)
{
    // A 240 s ring at 48 kHz, of which a short program writes a second.
    CaptureHistories histories;
    ASSERT_TRUE (histories.forTrace (CaptureHistories::capacityFor (48000.0), false));

    for (int i = 0; i < 48000; ++i)
        histories.write (0.5f, 0.25f, 0.25f, 0.25f);

    // That is 240 s at 48 kHz: 240 x 48000 = 11520000 slots.
    EXPECT_EQ (histories.capacity(), 11520000);
    EXPECT_FALSE (histories.hasWrapped());
    // A trace holds only what was written, here 48000 samples, not its whole capacity.
    EXPECT_EQ (histories.reference.size(), 48000u);
    EXPECT_EQ (histories.measured.size(), 48000u);
    EXPECT_TRUE (histories.measuredLeft.empty() && histories.measuredRight.empty());

    // A trace started again: the capture grows afresh from its first slot.
    histories.resetCounters();

    for (int i = 0; i < 100; ++i)
        histories.write ((float) i, 0.0f, 0.0f, 0.0f);

    EXPECT_EQ (histories.reference.size(), 100u);
    EXPECT_EQ (HistoryView::of (histories).ref (99), 99.0f);

    // Its pages made resident ahead of the writer, beside it: what was written stays as it was.
    const auto spans = histories.storageOfFirst (48000 * 10);
    // The spans cover the first ten seconds, 480000 floats of 4 bytes each; the channel histories
    // are empty and add no span.
    ASSERT_EQ (spans.size(), 2u) << "reference and measured; no channels kept";
    EXPECT_EQ (spans[0].bytes, 48000u * 10u * sizeof (float));
    // goOn starts false; whatever makeResident does under it, the hundred samples already written
    // must read back unchanged.
    const std::atomic<bool> goOn { false };
    CaptureHistories::makeResident (spans, goOn);

    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (histories.reference[(size_t) i], (float) i);

    for (int i = 100; i < 48000 * 10; ++i)
        histories.write (1.0f, 0.0f, 0.0f, 0.0f);

    // Writing on up to ten seconds keeps sample 99 as it was and puts the new value at the last
    // slot.
    EXPECT_EQ (HistoryView::of (histories).ref (99), 99.0f);
    EXPECT_EQ (HistoryView::of (histories).ref (48000 * 10 - 1), 1.0f);

    histories.release();
    EXPECT_TRUE (histories.isEmpty());
    // release gives the storage back: the histories are empty and no reserved capacity is left.
    EXPECT_EQ (histories.reference.capacity(), 0u) << "given back";
}
} // namespace capture_histories_test
