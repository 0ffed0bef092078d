/*
 * Table-driven checks of the report helpers. They read ring histories oldest first, optionally
 * keeping only the oldest N samples, and copying or moving a CaptureHistories into a TraceCapture
 * with its capacity and valid counts. They also cover RMS and peak levels over a clamped sample
 * range with a −120 dB floor, and rounding of seconds to samples and of decimal text with halves
 * away from zero. The remaining checks are an upper-middle median and JSON objects whose
 * properties keep their insertion order. Each table is a namespace-local array looped over by one
 * test.
 */
#include "report/TraceReportHelpers.h"
#include "report/TraceEvaluationInputs.h"
#include "report/TraceReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>

namespace trace_report_helpers_test
{
namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Each slot holds its own index, so an expected copy reads directly as the order of slots visited.
std::vector<float> ringOfEight()
{
    std::vector<float> ring (8);
    std::iota (ring.begin(), ring.end(), 0.0f);
    return ring;
}

// A maxCount left at the int64 maximum places no limit on the copy.
struct ChronologicalCase
{
    int validCount;
    int writeIndex;
    std::vector<float> expected;
    juce::int64 maxCount = std::numeric_limits<juce::int64>::max();
};

// A full ring of eight with write position 3 holds its oldest sample at slot 3, giving 3..7 then
// 0..2. Below capacity the copy starts at slot 0. A maxCount keeps the oldest samples first, and
// zero or negative keeps none.
const ChronologicalCase chronologicalCases[] = {
    { 5, 5, { 0, 1, 2, 3, 4 } }, // not yet filled: from the start of the ring
    { 0, 0, {} },
    { -1, 0, {} },
    { 8, 3, { 3, 4, 5, 6, 7, 0, 1, 2 } }, // filled and wrapped at 3
    { 8, 0, { 0, 1, 2, 3, 4, 5, 6, 7 } },
    { 20, 7, { 7, 0, 1, 2, 3, 4, 5, 6 } }, // a count past the capacity reads the capacity
    { 8, 11, { 3, 4, 5, 6, 7, 0, 1, 2 } }, // a write position past the end wraps instead of reading past it
    { 5, 5, { 0, 1, 2 }, 3 }, // the oldest three
    { 8, 6, { 6, 7, 0 }, 3 },
    { 5, 5, {}, 0 },
    { 5, 5, {}, -2 },
};

struct RangeCase
{
    std::vector<float> values;
    juce::int64 start, end;
    float rmsDb, peakDb;
};

const RangeCase rangeCases[] = {
    { {}, 0, 10, -120.0f, -120.0f },
    { { 1.0f, 1.0f, 1.0f, 1.0f }, 0, 4, 0.0f, 0.0f },
    { { 0.1f, 1.0f, 1.0f, 0.1f }, 1, 3, 0.0f, 0.0f },
    { { 0.5f, 1.0f, 0.25f }, 1, 1, 0.0f, 0.0f }, // end at the start reads the one sample there
    { { 0.5f, 1.0f, 0.25f }, 1, -4, 0.0f, 0.0f }, // so does an end before it
    { { 0.5f, 1.0f, 0.25f }, 3, 9, -120.0f, -120.0f }, // a start at the end reads nothing
    { { 0.5f, 1.0f, 0.25f }, 7, 9, -120.0f, -120.0f },
    { { 1.0f, 0.0f, 0.0f }, -3, 2, -3.0103f, 0.0f }, // start limited to 0: RMS of 1 and 0
    { { 0.0f, 0.0f, -0.5f }, 1, 100, -9.0309f, -6.0206f }, // end limited to the values; magnitude of a negative peak
    { { 0.0f, 0.0f }, 0, 2, -120.0f, -120.0f }, // silence floors at -120
    { { 1.0e-7f }, 0, 1, -120.0f, -120.0f },
};

struct SecondsCase
{
    double sampleRate, seconds;
    juce::int64 expected;
};

// Each case is seconds × rate rounded: 80.15 × 44100 gives 3534615, and 0.002 × 22050 is 44.1,
// giving 44.
const SecondsCase secondsCases[] = {
    { 48000.0, 1.0, 48000 },
    { 1.0, 2.5, 3 }, // halves away from zero, not to even
    { 1.0, 3.5, 4 },
    { 1.0, -2.5, -3 },
    { 1.0, 2.49, 2 },
    { 44100.0, 80.15, 3534615 },
    { 48000.0, 0.02, 960 },
    { 22050.0, 0.002, 44 }, // 44.1
};

struct MedianCase
{
    std::vector<float> values;
    float expected;
};

// The upper middle is sorted index size / 2: {1,2,3,4} gives index 2, value 3, and {9,−1,4} sorts
// to {−1,4,9}, giving 4. An empty input yields 0.
const MedianCase medianCases[] = {
    { { 1, 2, 3, 4 }, 3 }, // even count: the upper middle, no averaging
    { { 5 }, 5 },
    { {}, 0 },
    { { 9, -1, 4 }, 4 },
    { { 2, nan, 1 }, 2 }, // a NaN sorts last instead of upsetting the sort
};
} // namespace

TEST (TraceReportHelpers, CopiesRingsOldestFirst)
{
    const auto ring = ringOfEight();

    for (const auto& c : chronologicalCases)
        EXPECT_EQ (copyHistoryChronological (ring, c.validCount, c.writeIndex, c.maxCount), c.expected) << "valid " << c.validCount << ", write " << c.writeIndex;

    // A ring with no storage gives an empty copy even when it claims 5 valid samples.
    EXPECT_TRUE (copyHistoryChronological (std::vector<float>(), 5, 0).empty());
}

TEST (TraceReportHelpers, CopiesAllFourHistoriesWithTheirFigures)
{
    CaptureHistories histories;
    ASSERT_TRUE (histories.allocate (8));

    // Eleven writes into a ring of eight, as the live intake makes them.
    for (int sample = 0; sample < 11; ++sample)
    {
        // Values 0..10 go into eight slots, so 8, 9 and 10 overwrite slots 0 to 2, writeIndex ends
        // at 3, and count stops at 8.
        histories.reference[(size_t) histories.writeIndex] = (float) sample;
        histories.measured[(size_t) histories.writeIndex] = (float) -sample;
        histories.measuredLeft[(size_t) histories.writeIndex] = (float) sample * 2.0f;
        histories.measuredRight[(size_t) histories.writeIndex] = (float) sample * 3.0f;
        histories.writeIndex = (histories.writeIndex + 1) % histories.capacity();
        histories.count = std::min (histories.count + 1, histories.capacity());
    }

    // Reading from writeIndex 3 yields values 3 to 10; left is twice each value and right three
    // times, hence 6 at the front and 30 at the back.
    const auto capture = copyTraceCapture (histories);
    EXPECT_EQ (capture.historyCapacitySamples, 8);
    EXPECT_EQ (capture.historyValidSamples, 8);
    EXPECT_EQ (capture.reference, (std::vector<float> { 3, 4, 5, 6, 7, 8, 9, 10 }));
    EXPECT_EQ (capture.measured, (std::vector<float> { -3, -4, -5, -6, -7, -8, -9, -10 }));
    EXPECT_EQ (capture.measuredLeft.front(), 6.0f);
    EXPECT_EQ (capture.measuredRight.back(), 30.0f);

    // Keeping the oldest three takes values 3, 4 and 5, so right holds 9, 12 and 15.
    const auto oldest = copyTraceCapture (histories, 3);
    EXPECT_EQ (oldest.historyValidSamples, 3) << "the valid count is that of the copies";
    EXPECT_EQ (oldest.historyCapacitySamples, 8);
    EXPECT_EQ (oldest.measuredRight, (std::vector<float> { 9, 12, 15 }));

    // After the counters are reset the capacity is still reported, but nothing is copied.
    histories.resetCounters();
    const auto cleared = copyTraceCapture (histories);
    EXPECT_EQ (cleared.historyCapacitySamples, 8);
    EXPECT_TRUE (cleared.reference.empty() && cleared.measured.empty());
}

TEST (TraceReportHelpers, TakingTheHistoriesOverGivesWhatACopyGives)
{
    // The NaN goes to the left channel on the fifth write (i == 4), so it is present only when at
    // least five writes are made.
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* name;
        bool channelsKept;
        int writes;
        juce::int64 maxSamples;
    };

    // Rings of eight: filling, wrapped, and cut to the oldest three.
    const Case cases[] {
        { "channels kept, filling", true, 5, std::numeric_limits<juce::int64>::max() },
        { "channels kept, wrapped", true, 11, std::numeric_limits<juce::int64>::max() },
        { "mono only, wrapped", false, 11, std::numeric_limits<juce::int64>::max() },
        { "mono only, oldest three", false, 11, 3 },
        { "nothing written", false, 0, std::numeric_limits<juce::int64>::max() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CaptureHistories histories;
        ASSERT_TRUE (histories.forTrace (8, c.channelsKept));

        for (int i = 0; i < c.writes; ++i)
            histories.write ((float) i, (float) -i, i == 4 ? nan : (float) (2 * i), (float) (3 * i));

        // The copy is taken first because the take moves the histories out.
        const auto copied = copyTraceCapture (histories, c.maxSamples);
        const auto taken = takeTraceCapture (std::move (histories), c.maxSamples);

        EXPECT_EQ (taken.reference, copied.reference);
        EXPECT_EQ (taken.measured, copied.measured);
        // The left channel is compared by size only, since a NaN never compares equal to itself.
        EXPECT_EQ (taken.measuredLeft.size(), copied.measuredLeft.size());
        EXPECT_EQ (taken.measuredRight, copied.measuredRight);
        EXPECT_EQ (taken.historyCapacitySamples, 8);
        EXPECT_EQ (taken.historyValidSamples, copied.historyValidSamples);
        EXPECT_EQ (taken.unkeptChannels.nonFinite, copied.unkeptChannels.nonFinite);
        // The NaN is counted as non-finite in the unkept channels only when the channels are not
        // kept and it was written.
        EXPECT_EQ (taken.unkeptChannels.nonFinite, ! c.channelsKept && c.writes > 4 ? 1 : 0);
        EXPECT_TRUE (histories.isEmpty()) << "taken over, not copied";
        // Taking over must release the reference storage, not just clear it.
        EXPECT_EQ (histories.reference.capacity(), 0u);
    }
}

TEST (TraceReportHelpers, RangeLevels)
{
    for (const auto& c : rangeCases)
    {
        EXPECT_NEAR (rangeRmsDb (c.values, c.start, c.end), c.rmsDb, 1.0e-3) << "range " << c.start << ".." << c.end;
        EXPECT_NEAR (rangePeakDb (c.values, c.start, c.end), c.peakDb, 1.0e-3) << "range " << c.start << ".." << c.end;
    }
}

TEST (TraceReportHelpers, SecondsToSamplesRoundsHalvesAwayFromZero)
{
    for (const auto& c : secondsCases)
        EXPECT_EQ (secondsToSamples (c.sampleRate, c.seconds), c.expected) << c.seconds << " s at " << c.sampleRate;
}

TEST (TraceReportHelpers, FixedDecimalsRoundHalvesAwayFromZero)
{
    // Each value here except 12.34 is exact in binary, so the half really is a tie that rounding
    // must move away from zero.
    const std::tuple<double, int, const char*> cases[] = {
        { -47.25, 1, "-47.3" }, // an exact tie, which the stream would round to even
        { 12.25, 1, "12.3" },
        { 0.75, 1, "0.8" },
        { 12.34, 1, "12.3" },
        { -120.0, 1, "-120.0" },
        { 1.125, 2, "1.13" },
    };

    for (const auto& [value, places, expected] : cases)
        EXPECT_EQ (fixedDecimalsText (value, places), expected) << value;
}

TEST (TraceReportHelpers, MedianTakesTheUpperMiddle)
{
    for (const auto& c : medianCases)
        EXPECT_EQ (medianOf (c.values), c.expected) << c.values.size() << " values";
}

TEST (TraceReportHelpers, FloatArraysWidenAndReplaceInPlace)
{
    juce::DynamicObject object;
    object.setProperty ("first", 1);
    object.setProperty ("curve", "earlier");
    object.setProperty ("last", 2);

    // Replacing "curve" must keep it at index 1 between "first" and "last", because properties
    // keep insertion order.
    setFloatArrayProperty (object, "curve", { 0.1f, -120.0f });

    const auto& properties = object.getProperties();
    ASSERT_EQ (properties.size(), 3);
    EXPECT_EQ (properties.getName (1).toString(), "curve");

    const auto* curve = object.getProperty ("curve").getArray();
    ASSERT_NE (curve, nullptr);
    ASSERT_EQ (curve->size(), 2);
    EXPECT_TRUE (curve->getReference (0).isDouble());
    EXPECT_EQ ((double) curve->getReference (0), (double) 0.1f); // widened, not rounded to 0.1
    EXPECT_EQ ((double) curve->getReference (1), -120.0);
}

TEST (TraceReportHelpers, FindingsKeepTheirFieldOrder)
{
    // The four strings become tag, title, detail and severity, in that order.
    const auto finding = makeFinding ({ "ceiling_measured", "Ceiling / peak control", "Sample peak measured around -0.50 dBFS.", "info" });

    auto* object = finding.getDynamicObject();
    ASSERT_NE (object, nullptr);
    const auto& properties = object->getProperties();
    ASSERT_EQ (properties.size(), 4);

    const char* const keys[] = { "tag", "title", "detail", "severity" };
    const char* const values[] = { "ceiling_measured", "Ceiling / peak control", "Sample peak measured around -0.50 dBFS.", "info" };

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (properties.getName (i).toString(), keys[i]);
        EXPECT_EQ (properties.getValueAt (i).toString(), values[i]);
    }
}
} // namespace trace_report_helpers_test
