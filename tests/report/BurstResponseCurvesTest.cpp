/*
 * Tests the report helpers that read a gain-reduction trace sampled around an edge: the
 * response-curve section for an attack or release, the search for a level crossing, the note on
 * whether a crossing can be trusted, the extremes just after each edge, and how long a tail stays
 * above a threshold. The event sits at 1 s, and 1 s and 2 s are passed as the edges. The cases
 * give times as milliseconds after the event. Most expected numbers follow from linear
 * interpolation between neighbouring points.
 */
#include "report/BurstResponseCurves.h"

#include "test_utils/TestUtils.h"

#include "LevelCaptures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace burst_response_curves_test
{
using level_captures::arrayOf;
using test_utils::keysOf;

namespace
{
// This value marks a missing edge value and, in the windows test, a sample that must be passed
// over.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
// This is the builder's own reason when the response barely moves; the cases tell it apart from
// the reason the caller passes in.
const char* const measuredReason = "Not enough post-boundary response movement.";

/** Times 1 s + k ms for k = 0 .. count - 1: the event sits at 1 s. */
std::vector<float> msTimes (size_t count)
{
    std::vector<float> times;

    for (size_t k = 0; k < count; ++k)
        times.push_back (1.0f + 0.001f * (float) k);

    return times;
}

// Every argument is fixed except the points, the edge values, the direction and the ignored
// window. "caller's reason" is what the section reports when the edge itself cannot be measured.
juce::var responseCurve (const std::vector<float>& times, const std::vector<float>& values, float start, float end, bool release, double ignoreMs = 0.0)
{
    return juce::var (buildResponseCurveSection (times, values, 1.0, 1.0, 2.0, start, end, release, ignoreMs, "caller's reason").get());
}
} // namespace

TEST (BurstResponseCurve, EdgesThatCannotBeMeasuredGiveTheirReason)
{
    struct Case
    {
        const char* name;
        float start, end;
        bool release;
        const char* reason;
    };

    // A change of 0.4 dB, or of none, is too small and gets the caller's reason, as does a missing
    // start. An attack whose reduction falls, or a release whose reduction rises, gets the
    // builder's own wording instead.
    const Case cases[] = {
        { "delta 0.4 dB", -0.3f, 0.1f, false, "caller's reason" },
        { "attack from 5 to 1 dB", 5.0f, 1.0f, false, "Gain reduction did not rise after the event." },
        { "release from 1 to 5 dB", 1.0f, 5.0f, true, "Gain reduction did not recover after the event." },
        { "no start value", notANumber, 5.0f, false, "caller's reason" },
        { "delta 0", 0.0f, 0.0f, true, "caller's reason" },
    };

    const auto times = msTimes (100);
    const std::vector<float> values (100, 3.0f);

    for (const auto& c : cases)
    {
        const auto curve = responseCurve (times, values, c.start, c.end, c.release);

        // The unmeasured section has nine keys; the range, view and crossing figures appear only
        // once points are read.
        EXPECT_EQ (keysOf (curve), juce::StringArray ({ "available", "reliable", "reason", "start_value_db", "end_value_db", "delta_db", "time_ms", "normalized_response", "gain_reduction_db" })) << c.name;
        EXPECT_FALSE ((bool) curve["available"]) << c.name;
        EXPECT_FALSE ((bool) curve["reliable"]) << c.name;
        EXPECT_EQ (curve["reason"].toString(), c.reason) << c.name;
        EXPECT_TRUE (arrayOf (curve["time_ms"]).empty()) << c.name;
        EXPECT_TRUE (curve["normalized_response"].isArray()) << c.name;
        // The start value and delta are void only when the start is NaN; a known start is reported
        // even though no curve is.
        EXPECT_EQ (curve["start_value_db"].isVoid(), std::isnan (c.start)) << c.name;
        EXPECT_EQ (curve["delta_db"].isVoid(), std::isnan (c.start)) << c.name;
    }
}

TEST (BurstResponseCurve, PointsCrossingsAndView)
{
    struct Case
    {
        const char* name;
        std::vector<float> timesMs, response; // response in units of the edge's delta
        double ignoreMs;
        // Points inside the ignored window, points past the range and leading outliers are
        // dropped. In "three leading points" the median of the nine responses is 0.4, and the
        // leading 0.6 values, 0.2 above it, go. In "a leading point 0.17 above the median" the
        // median is 0.3 and the 0.47 stays, so the cut-off lies between those margins. The leading
        // 1.3 and -0.2 are dropped outright, while a later 1.2 is only limited to 1.
        std::vector<size_t> kept; // indices of the points the curve keeps
        bool available, reliable, crossed63, crossed90;
        float viewMaxMs;
    };

    // The view ends at the larger of 3 × the 63 % time and 2.2 × the 90 % time: 88 ms rather than
    // 60 in the first case, and 1.98 ms from 0.632 and 0.9 ms with two points. The 3.264 ms is the
    // 63 % crossing interpolated between 0.5 at 3 ms and 1.0 at 4 ms. Without a 63 % crossing the
    // view runs to the last kept point; with no kept point it is 0.
    const Case cases[] = {
        { "63 % at 20 ms and 90 % at 40 ms", { 0, 10, 20, 30, 40, 50 }, { 0.0f, 0.316f, 0.632f, 0.766f, 0.9f, 1.0f }, 0.0, { 0, 1, 2, 3, 4, 5 }, true, true, true, true, 88.0f },
        { "never reaches 63 %: view to the last point", { 0, 1, 2, 3, 4, 5 }, { 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f }, 0.0, { 0, 1, 2, 3, 4, 5 }, true, false, false, false, 5.0f },
        { "two points only", { 0, 1 }, { 0.0f, 1.0f }, 0.0, { 0, 1 }, false, false, true, true, 2.2f * 0.9f },
        { "ignored window: the first 1.5 ms are left out", { 0, 1, 2, 3, 4 }, { 0.9f, 0.9f, 0.0f, 0.5f, 1.0f }, 1.5, { 2, 3, 4 }, true, true, true, true, 3.0f * 3.264f },
        { "leading points far outside 0..1 are skipped, later ones limited", { 0, 1, 2, 3, 4, 5 }, { 1.3f, -0.2f, 0.0f, 0.5f, 1.2f, 1.0f }, 0.0, { 2, 3, 4, 5 }, true, true, true, true, 3.0f * 3.264f },
        { "three leading points at 0.6 are trimmed", { 0, 1, 2, 3, 4, 5, 6, 7, 8 }, { 0.6f, 0.6f, 0.6f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f }, 0.0, { 3, 4, 5, 6, 7, 8 }, true, false, false, false, 8.0f },
        { "a leading point 0.17 above the median stays", { 0, 1, 2, 3, 4, 5, 6 }, { 0.47f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f }, 0.0, { 0, 1, 2, 3, 4, 5, 6 }, true, false, false, false, 6.0f },
        { "past the range", { 1001, 1002 }, { 0.5f, 1.0f }, 0.0, {}, false, false, false, false, 0.0f },
    };

    for (const auto& c : cases)
    {
        for (const auto release : { false, true })
        {
            const auto label = juce::String (c.name) + (release ? " (release)" : " (attack)");

            // From 2 dB towards 12 dB for an attack, from 12 dB towards 2 dB for a release.
            std::vector<float> times, values;
            for (size_t i = 0; i < c.timesMs.size(); ++i)
            {
                times.push_back (1.0f + c.timesMs[i] / 1000.0f);
                // The same normalised responses drive both directions, so every expected figure
                // except the sign of delta_db is shared.
                values.push_back (release ? 12.0f - 10.0f * c.response[i] : 2.0f + 10.0f * c.response[i]);
            }

            const auto curve = responseCurve (times, values, release ? 12.0f : 2.0f, release ? 2.0f : 12.0f, release, c.ignoreMs);

            EXPECT_EQ (keysOf (curve), juce::StringArray ({ "available", "reliable", "reason", "start_value_db", "end_value_db", "delta_db", "ignore_ms", "response_min", "response_max", "response_range", "db_range", "view_max_ms", "crossed_63", "crossed_90", "time_ms", "normalized_response", "gain_reduction_db" })) << label;
            EXPECT_EQ ((bool) curve["available"], c.available) << label;
            EXPECT_EQ ((bool) curve["reliable"], c.reliable) << label;
            EXPECT_EQ (curve["reason"].toString(), c.available ? "" : measuredReason) << label;
            EXPECT_EQ ((bool) curve["crossed_63"], c.crossed63) << label;
            EXPECT_EQ ((bool) curve["crossed_90"], c.crossed90) << label;
            EXPECT_NEAR ((double) curve["view_max_ms"], c.viewMaxMs, 0.01) << label;
            EXPECT_EQ ((double) curve["delta_db"], release ? -10.0 : 10.0) << label;

            const auto timesMs = arrayOf (curve["time_ms"]);
            const auto response = arrayOf (curve["normalized_response"]);
            const auto gainReduction = arrayOf (curve["gain_reduction_db"]);
            ASSERT_EQ (timesMs.size(), c.kept.size()) << label;
            ASSERT_EQ (response.size(), c.kept.size()) << label;
            ASSERT_EQ (gainReduction.size(), c.kept.size()) << label;

            for (size_t i = 0; i < c.kept.size(); ++i)
            {
                EXPECT_NEAR (timesMs[i], c.timesMs[c.kept[i]], 1.0e-3f) << label << " point " << i;
                // Expected responses are limited to 0..1, so a point fed as 1.2 must read back as
                // 1.
                EXPECT_NEAR (response[i], juce::jlimit (0.0f, 1.0f, c.response[c.kept[i]]), 1.0e-5f) << label << " point " << i;
                EXPECT_EQ (gainReduction[i], values[c.kept[i]]) << label << " point " << i; // unnormalised, unlimited
            }
        }
    }
}

TEST (BurstResponseCurve, RangeFiguresAndReliability)
{
    const auto times = msTimes (5);
    // The responses (v − 2) / 10 are 0.5, 0.95, 0.9, 0.95 and 0.95. That gives a minimum of 0.5, a
    // maximum of 0.95 and a range of 0.45, which is 4.5 dB of the 10 dB delta.
    const auto high = responseCurve (times, { 7.0f, 11.5f, 11.0f, 11.5f, 11.5f }, 2.0f, 12.0f, false);
    EXPECT_TRUE ((bool) high["available"]);
    EXPECT_TRUE ((bool) high["crossed_63"]); // 0.5 .. 0.95 encloses it
    EXPECT_NEAR ((double) high["response_min"], 0.5, 1.0e-6);
    EXPECT_NEAR ((double) high["response_max"], 0.95, 1.0e-6);
    EXPECT_NEAR ((double) high["response_range"], 0.45, 1.0e-6);
    EXPECT_NEAR ((double) high["db_range"], 4.5, 1.0e-6);
    EXPECT_EQ ((double) high["ignore_ms"], 0.0);

    // The responses 0.9 to 0.915 span only 0.015, too little movement to be available, yet all
    // five points are still returned.
    const auto flat = responseCurve (times, { 11.0f, 11.1f, 11.0f, 11.15f, 11.1f }, 2.0f, 12.0f, false);
    EXPECT_FALSE ((bool) flat["available"]);
    EXPECT_FALSE ((bool) flat["reliable"]);
    EXPECT_EQ (flat["reason"].toString(), measuredReason);
    EXPECT_EQ (arrayOf (flat["time_ms"]).size(), 5u);

    // Above 0.9 from the first point on: no pair encloses either level, yet the response got there.
    const auto late = responseCurve (times, { 11.2f, 11.3f, 11.25f, 11.4f, 11.5f }, 2.0f, 12.0f, false);
    EXPECT_TRUE ((bool) late["available"]);
    EXPECT_FALSE ((bool) late["crossed_63"]);
    EXPECT_FALSE ((bool) late["crossed_90"]);
    EXPECT_TRUE ((bool) late["reliable"]);

    // More than 250 ms without a crossing: the view stops at 250 ms.
    std::vector<float> slow (400, 3.0f);
    // Responses of 0.1 with a last point of 0.3 never reach 63 %. The last point sits 399 ms after
    // the event, so the view is capped at 250 ms instead of running to it.
    slow.back() = 5.0f;
    EXPECT_EQ ((double) responseCurve (msTimes (400), slow, 2.0f, 12.0f, false)["view_max_ms"], 250.0);
}

TEST (LevelCrossing, FirstPointAtTheLevelInterpolatedFromTheOneBefore)
{
    struct Case
    {
        const char* name;
        std::vector<float> times, values;
        double from, to;
        float level;
        bool rising, found;
        double seconds;
    };

    // Only points inside [from, to] are read, and a crossing is interpolated only from a point
    // that is also inside. With from at 0.5, the point at 1 s that meets the level is reported at
    // 1.0, not 0.6. Rising values of 0, 2 and 4 cross 3 halfway between 1 s and 2 s, hence 1.5.
    const Case cases[] = {
        { "rising between two points", { 0, 1, 2 }, { 0, 2, 4 }, 0.0, 2.0, 3.0f, true, true, 1.5 },
        { "falling between two points", { 0, 1, 2 }, { 4, 2, 0 }, 0.0, 2.0, 1.0f, false, true, 1.5 },
        { "the first point in range already meets it", { 0, 1, 2 }, { 0, 5, 6 }, 0.5, 2.0, 3.0f, true, true, 1.0 },
        { "points outside the range are not read", { 0, 1, 2, 3 }, { 0, 9, 1, 5 }, 1.5, 3.0, 3.0f, true, true, 2.5 },
        { "the level exactly met", { 0, 1 }, { 1, 3 }, 0.0, 1.0, 3.0f, true, true, 1.0 },
        { "a step under 1e-6 takes the point's own time", { 0, 1 }, { 2.9999998f, 3.0f }, 0.0, 1.0, 3.0f, true, true, 1.0 },
        { "never reached", { 0, 1, 2 }, { 0, 1, 2 }, 0.0, 2.0, 3.0f, true, false, 0.0 },
        { "reached only past the range", { 0, 1, 2 }, { 0, 1, 5 }, 0.0, 1.5, 3.0f, true, false, 0.0 },
        { "no points", {}, {}, 0.0, 1.0, 3.0f, true, false, 0.0 },
        { "times without values", { 0, 1 }, {}, 0.0, 1.0, -1.0f, true, false, 0.0 },
    };

    for (const auto& c : cases)
    {
        // A step under 1e-6 between neighbours gives the later point's own time, and times that
        // have no values give no crossing.
        const auto crossing = findLevelCrossing (c.times, c.values, c.from, c.to, c.level, c.rising);
        EXPECT_EQ (crossing.found, c.found) << c.name;

        if (c.found)
        {
            EXPECT_NEAR (crossing.seconds, c.seconds, 1.0e-6) << c.name;
        }
    }
}

TEST (CrossingNote, ReliabilityAndNoteByEarlyAndFound)
{
    struct Case
    {
        const char* name;
        std::vector<float> values; // at 1 s + k ms
        float level;
        bool rising;
        double ms; // NaN: not found
        bool early;
        const char* note;
    };

    // Points 1 ms apart from the event; the first five lie in the ignored 4.5 ms.
    const Case cases[] = {
        { "found after the ignored window", { 0, 0, 0, 0, 0, 0, 2, 4, 6 }, 3.0f, true, 6.5, false, "Measured after ignoring the first boundary window." },
        { "never reached", { 0, 0, 0, 0, 0, 0, 1, 2 }, 3.0f, true, notANumber, false, "Target crossing was not found in the reliable measurement region." },
        { "reached inside the window, and again later", { 0, 5, 0, 0, 0, 0, 0, 6 }, 3.0f, true, 6.5, true, "Target was already crossed inside the ignored boundary window; reported time should be treated cautiously." },
        { "falling, met by the first point past the window", { 9, 9, 9, 9, 9, 2, 2, 2 }, 3.0f, false, 5.0, false, "Measured after ignoring the first boundary window." },
        { "falling inside the window only", { 9, 2, 9, 9, 9, 9, 9, 9 }, 3.0f, false, notANumber, true, "Target was crossed inside the ignored boundary window." },
    };

    // With times at 1 s + k ms, 6.5 is the level 3 interpolated between 2 at 6 ms and 4 at 7 ms,
    // measured from the event. A falling value met at 5 ms is not interpolated from the 9 at 4 ms,
    // because that point lies in the window.
    for (const auto& c : cases)
    {
        const auto times = msTimes (c.values.size());
        const auto note = juce::var (buildCrossingNote (times, c.values, 1.0, 2.0, c.level, c.rising, 4.5).get());

        EXPECT_EQ (keysOf (note), juce::StringArray ({ "ms", "reliable", "early_crossed", "note" })) << c.name;
        // ms is void exactly when no crossing is found after the window.
        EXPECT_EQ (note["ms"].isVoid(), std::isnan (c.ms)) << c.name;

        if (! std::isnan (c.ms))
        {
            EXPECT_NEAR ((double) note["ms"], c.ms, 1.0e-3) << c.name; // from the event, not from the window's end
        }

        EXPECT_EQ ((bool) note["early_crossed"], c.early) << c.name;
        // Reliability needs both a crossing after the window and no crossing inside it.
        EXPECT_EQ ((bool) note["reliable"], ! std::isnan (c.ms) && ! c.early) << c.name;
        EXPECT_EQ (note["note"].toString(), c.note) << c.name;
    }
}

TEST (GainReductionWindows, ExtremesJustAfterEachEdge)
{
    // The on window [1.0, 1.01] holds 3, NaN and 7; the 50 at 0.99 and the 60 at 1.011 lie outside
    // it. The off window [2.0, 2.01] holds -1 and 4, but not the 70 at 2.02.
    const std::vector<float> times { 0.99f, 1.0f, 1.005f, 1.01f, 1.011f, 2.0f, 2.004f, 2.02f };
    const std::vector<float> values { 50, 3, notANumber, 7, 60, -1, 4, 70 };

    const auto windows = juce::var (buildGainReductionWindows (times, values, 1.0, 2.0, 10.0).get());
    EXPECT_EQ (keysOf (windows), juce::StringArray ({ "window_ms", "on_max_gr_like_db", "on_min_gr_like_db", "off_max_gr_like_db", "off_min_gr_like_db" }));
    EXPECT_EQ ((double) windows["window_ms"], 10.0);
    EXPECT_EQ ((double) windows["on_max_gr_like_db"], 7.0); // both ends of [1.0, 1.01] included, NaN passed over
    EXPECT_EQ ((double) windows["on_min_gr_like_db"], 3.0);
    EXPECT_EQ ((double) windows["off_max_gr_like_db"], 4.0);
    EXPECT_EQ ((double) windows["off_min_gr_like_db"], -1.0);

    // No point lies in [3.0, 3.01], so the extreme is void rather than 0.
    EXPECT_TRUE (gainReductionWindowExtreme (times, values, 3.0, 10.0, true).isVoid());

    const auto empty = juce::var (emptyGainReductionWindows().get());
    EXPECT_EQ (keysOf (empty), keysOf (windows));
    // The empty form reports a 15 ms window, not the 10 ms passed above, and leaves all four
    // extremes void.
    EXPECT_EQ ((double) empty["window_ms"], 15.0);

    for (const auto* key : { "on_max_gr_like_db", "on_min_gr_like_db", "off_max_gr_like_db", "off_min_gr_like_db" })
        EXPECT_TRUE (empty[key].isVoid()) << key;
}

TEST (TailDuration, LastSampleAboveTheThreshold)
{
    struct Case
    {
        const char* name;
        std::vector<float> samples;
        juce::int64 start, end;
        float thresholdDb;
        float expectedMs; // at 1 kHz, one sample per ms
    };

    // The duration runs from the clamped start to one past the last sample above the threshold, at
    // one sample per ms. At -60 dB (0.001) the last such sample is 0.002 at index 2, giving 3 ms.
    // A start of -4 is clamped to 0, so the last loud index, 1, gives 2 ms rather than 6.
    const Case cases[] = {
        { "-100 dB counts every non-zero sample", { 0.5f, 1.0e-7f, 0.0f, 1.0e-9f, 0.0f }, 0, 5, -100.0f, 4.0f },
        { "-60 dB", { 0.5f, 0.01f, 0.002f, 0.0005f, 0.0f }, 0, 5, -60.0f, 3.0f },
        { "counted from the start", { 0.5f, 0.5f, 0.5f, 0.5f, 0.0f }, 2, 5, -60.0f, 2.0f },
        { "silence", { 0.0f, 0.0f, 0.0f }, 0, 3, -120.0f, 0.0f },
        { "nothing above the threshold", { 0.0005f, 0.0005f }, 0, 2, -60.0f, 0.0f },
        { "start before the samples and end past them", { 0.5f, 0.5f, 0.0f }, -4, 10, -60.0f, 2.0f },
        { "end before the start", { 0.5f, 0.5f, 0.5f }, 2, 1, -60.0f, 0.0f },
        { "start past the samples", { 0.5f }, 5, 9, -60.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (tailDurationAboveMs (c.samples, c.start, c.end, c.thresholdDb, 1000.0), c.expectedMs) << c.name;
}
} // namespace burst_response_curves_test
