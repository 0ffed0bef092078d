// The capture histories: filling minutes of them, and the helper that works on the four side by side.
#include "analysis/CaptureHistories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>

TEST (CaptureHistories, EachHistoryIsWorkedOnOnceAndAllBeforeTheHelperReturns)
{
    for (const auto sideBySide : { false, true })
    {
        std::array<std::atomic<int>, 4> calls {};
        std::atomic<int> finished { 0 };

        CaptureHistories::forEachHistory (sideBySide, [&] (size_t i)
            {
            ++calls[i];
            ++finished; });

        EXPECT_EQ (finished.load(), 4) << "side by side: " << sideBySide;

        for (size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ (calls[i].load(), 1) << "history " << i << ", side by side: " << sideBySide;
    }
}

TEST (CaptureHistories, MinutesOfHistoriesAreFilledWithZerosAndCountNothing)
{
    CaptureHistories histories;
    histories.count = histories.writeIndex = 5;
    const auto capacity = CaptureHistories::capacityFor (48000.0);
    ASSERT_GE ((size_t) capacity, CaptureHistories::sideBySideFrom);

    ASSERT_TRUE (histories.allocate (capacity));
    EXPECT_EQ (histories.count, 0);
    EXPECT_EQ (histories.writeIndex, 0);

    for (const auto* history : { &histories.reference, &histories.measured, &histories.measuredLeft, &histories.measuredRight })
    {
        ASSERT_EQ (history->size(), (size_t) capacity);
        EXPECT_TRUE (std::all_of (history->begin(), history->end(), [] (float x)
            { return x == 0.0f; }));
    }
}
