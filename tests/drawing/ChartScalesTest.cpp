// The scale rules shared by every chart: nice ticks, polylines cut at a plot's edge and broken
// at gaps in their data, ranges fitted to what is drawn, and labels placed clear of the curves.
#include "drawing/ChartScales.h"
#include "drawing/ChartAxes.h"
#include "drawing/StyledFont.h"
#include "numbers/NumberText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace chart_scales_test
{
TEST (ChartScales, TicksFallOnNiceStepsWithTheDecimalsTheStepNeeds)
{
    const struct
    {
        double min, max;
        int maxCount;
        std::vector<double> values;
        int decimals;
    } cases[] {
        { -70.0, 0.0, 8, { -70, -60, -50, -40, -30, -20, -10, 0 }, 0 },
        { -70.0, 0.0, 5, { -60, -40, -20, 0 }, 0 },
        { -32.5, 2.5, 8, { -30, -25, -20, -15, -10, -5, 0 }, 0 },
        { 0.5, 3.5, 4, { 1, 2, 3 }, 0 },
        { -0.0005, 0.0005, 5, { -0.0005, 0, 0.0005 }, 4 },
        { 0.0, 1.0, 6, { 0, 0.2, 0.4, 0.6, 0.8, 1.0 }, 1 },
        { -0.15, 0.15, 7, { -0.15, -0.1, -0.05, 0, 0.05, 0.1, 0.15 }, 2 },
    };

    for (const auto& c : cases)
    {
        const auto ticks = niceLinearTicks (c.min, c.max, c.maxCount);
        ASSERT_EQ (ticks.values.size(), c.values.size()) << c.min << ".." << c.max;

        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR (ticks.values[i], c.values[i], 1.0e-9) << c.min << ".." << c.max << " tick " << i;

        EXPECT_EQ (ticks.decimals, c.decimals) << c.min << ".." << c.max;
    }

    // A zero tick is exactly zero: it never reads "-0".
    const auto around = niceLinearTicks (-0.3, 0.30000001, 7);
    // Here the step is 0.1, so the fourth of seven ticks is the zero, printed with one decimal.
    EXPECT_EQ (formatFixed (around.values[3], around.decimals), "0.0");
    // A range of no width still gets one tick, at its only value.
    EXPECT_EQ (niceLinearTicks (3.0, 3.0, 5).values, std::vector<double> { 3.0 });
}

TEST (ChartScales, FrequencyTicksStepOneTwoFivePerDecadeOrEvenlyWhenNarrow)
{
    juce::StringArray wide, narrow;

    // Twenty to twenty thousand spans three decades. It gets 1-2-5 steps in each decade, ten
    // labels in all, even though 6 is the count passed in.
    for (const auto& tick : logFrequencyTicks (20.0, 20000.0, 6))
        wide.add (formatFrequencyTick (tick));

    EXPECT_EQ (wide.joinIntoString (" | "), "20 Hz | 50 Hz | 100 Hz | 200 Hz | 500 Hz | 1 kHz | 2 kHz | 5 kHz | 10 kHz | 20 kHz");

    // A range narrower than a decade gets even steps instead, here 200 Hz. Its labels then show
    // one decimal of kHz.
    for (const auto& tick : logFrequencyTicks (1000.0, 1900.0, 6))
        narrow.add (formatFrequencyTick (tick));

    EXPECT_EQ (narrow.joinIntoString (" | "), "1.0 kHz | 1.2 kHz | 1.4 kHz | 1.6 kHz | 1.8 kHz");
}

TEST (ChartScales, PolylinesLeaveThePlotAtItsEdgeWithTheirSlope)
{
    const juce::Rectangle<float> plot { 0.0f, 0.0f, 100.0f, 100.0f };

    // Up from the middle to far above: cut where it crosses the top, not pressed along it.
    const auto parts = clipPolyline ({ { 0.0f, 50.0f }, { 50.0f, -50.0f }, { 100.0f, 50.0f } }, plot);
    // The first segment falls 2 px in y per px in x, so it reaches y 0 at x 25. The second climbs
    // back and leaves the top at x 75. The part above the plot is dropped, leaving two parts.
    ASSERT_EQ (parts.size(), 2u);
    EXPECT_EQ (parts[0].back(), (juce::Point<float> { 25.0f, 0.0f }));
    EXPECT_EQ (parts[1].front(), (juce::Point<float> { 75.0f, 0.0f }));

    // Wholly inside: one part with every point; wholly outside: none.
    EXPECT_EQ (clipPolyline ({ { 10.0f, 10.0f }, { 20.0f, 20.0f }, { 30.0f, 10.0f } }, plot).front().size(), 3u);
    EXPECT_TRUE (clipPolyline ({ { 10.0f, -10.0f }, { 90.0f, -20.0f } }, plot).empty());
}

TEST (ChartAxes, LabelsOfANarrowOrShortPlotNeverTouch)
{
    const auto font = makeStyledFont (10.0f, "Medium");

    // The tuples give width, height, log x, x start and x end. They cover a wide and a tiny linear
    // plot, a wide and a small log frequency plot, and a linear x range only 0.0011 wide.
    for (const auto& [width, height, logX, x0, x1] : { std::tuple { 500.0f, 300.0f, false, -70.0f, 0.0f }, { 120.0f, 60.0f, false, -70.0f, 0.0f }, { 500.0f, 300.0f, true, 20.0f, 20000.0f }, { 160.0f, 80.0f, true, 20.0f, 20000.0f }, { 300.0f, 200.0f, false, 0.0f, 0.0011f } })
    {
        // The second rectangle is the first narrowed by 9 px on each side. The y range is -70 to
        // -20 in every case.
        const ChartAxes axes { { 50.0f, 50.0f, width, height }, { 59.0f, 50.0f, width - 18.0f, height }, x0, x1, -70.0f, -20.0f, logX };
        const auto layout = layoutAxisLabels (axes, font);
        // Even at 120 x 60 each axis keeps at least two labels.
        EXPECT_GE (layout.x.size(), 2u) << width << " x " << height;
        EXPECT_GE (layout.y.size(), 2u) << width << " x " << height;

        // Labels come in order along their axis, so testing each against the one before it checks
        // every neighbouring pair for overlap.
        for (const auto* labels : { &layout.x, &layout.y })
            for (size_t i = 1; i < labels->size(); ++i)
                EXPECT_FALSE ((*labels)[i].box.intersects ((*labels)[i - 1].box)) << width << " x " << height << ": " << (*labels)[i - 1].text << " and " << (*labels)[i].text;

        // Each label sits where its value lies in the plot data are mapped into.
        for (const auto& label : layout.y)
            EXPECT_NEAR (axes.yOf (label.text.getDoubleValue()), (float) label.box.getCentreY(), 1.0f) << label.text;
    }

    // Rows above the plot: series, key and y title in that order, never sharing a pixel.
    const auto rows = legendAreaRows ({ 50.0f, 50.0f, 300.0f, 200.0f });
    EXPECT_LE (rows.series.getBottom(), rows.key.getY());
    EXPECT_LE (rows.key.getBottom(), rows.yTitle.getY());
    EXPECT_LE (rows.yTitle.getBottom(), 50.0f);
    // All three rows fit between the top of the window and the plot, which starts at y 50.
    EXPECT_GE (rows.series.getY(), 0.0f);
}

TEST (ChartScales, AGapInTheDataBreaksTheLine)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // x at steps of 5 px, with `jumps` where the next point lies further on, `missing` where a point is not finite.
    const auto polyline = [nan] (int count, std::vector<std::pair<int, float>> jumps, std::vector<int> missing)
    {
        std::vector<juce::Point<float>> points;
        auto x = 0.0f;

        for (int i = 0; i < count; ++i)
        {
            for (const auto& [at, by] : jumps)
                x += i == at ? by : 0.0f;

            const auto gone = std::find (missing.begin(), missing.end(), i) != missing.end();
            points.push_back (gone ? juce::Point<float> { nan, nan } : juce::Point<float> { x, (float) (i % 3) });
            x += 5.0f;
        }

        return points;
    };

    // A 1500 px jump splits the line, but a 45 px step, nine usual steps, does not. A non-finite
    // point is dropped and ends its run, so a point at 7 gives runs of 7 and 12. Missing points at
    // the ends only shorten the one run. A point between two missing ones stands as a run of its
    // own. No points give no runs.
    const struct
    {
        const char* situation;
        std::vector<juce::Point<float>> points;
        std::vector<size_t> runs;
    } cases[] {
        { "evenly spread", polyline (20, {}, {}), { 20 } },
        { "a stretch without data (300 steps)", polyline (20, { { 10, 1500.0f } }, {}), { 10, 10 } },
        { "a step just under ten", polyline (20, { { 10, 40.0f } }, {}), { 20 } },
        { "a missing point", polyline (20, {}, { 7 }), { 7, 12 } },
        { "missing at both ends", polyline (20, {}, { 0, 19 }), { 18 } },
        { "a lone point between gaps", polyline (20, {}, { 9, 11 }), { 9, 1, 8 } },
        // Few points are steps of a test program, never broken by their spacing.
        { "eight drive steps with a wide one", polyline (8, { { 6, 15.0f } }, {}), { 8 } },
        { "no point", {}, {} },
    };

    for (const auto& c : cases)
    {
        std::vector<size_t> sizes;

        for (const auto& run : splitAtGaps (c.points))
            sizes.push_back (run.size());

        EXPECT_EQ (sizes, c.runs) << c.situation;
    }
}

// With minimum span 2, -10 to 10 keeps its span of 20 and gains 8 % of it, 1.6, on each side. Half
// a dB around -5.05 is widened to the minimum span of 2, giving -6.05 to -4.05. That span then
// gains 0.16 on each side: -6.21 to -3.89. Reversed bounds are swapped first, so 3 to 1 becomes 1
// to 3 and then 0.84 to 3.16.
TEST (ChartScales, RangesFitTheirDataAndWidenToHoldWhatIsDrawnOverThem)
{
    const struct
    {
        const char* situation;
        float low, high, minSpan;
        float start, end;
    } fits[] {
        { "spread wider than the minimum", -10.0f, 10.0f, 2.0f, -11.6f, 11.6f },
        { "a drive curve of half a dB gets 2 dB", -5.3f, -4.8f, 2.0f, -6.21f, -3.89f },
        { "all zero gets the minimum about zero", 0.0f, 0.0f, 1.0f, -0.58f, 0.58f },
        { "given upside down", 3.0f, 1.0f, 1.0f, 0.84f, 3.16f },
    };

    for (const auto& f : fits)
    {
        const auto range = fitRangeToData (f.low, f.high, f.minSpan);
        EXPECT_NEAR (range.getStart(), f.start, 1.0e-4f) << f.situation;
        EXPECT_NEAR (range.getEnd(), f.end, 1.0e-4f) << f.situation;
    }

    // Only a side the data passes is moved, and the data then sits 6 % of the new span inside it.
    // For -10 below 0 to 10, the new span is 20 / 0.94 ≈ 21.28, so the bottom becomes about
    // -11.28.
    const struct
    {
        const char* situation;
        float low, high;
        float start, end;
    } widenings[] {
        { "inside: unchanged", 2.0f, 8.0f, 0.0f, 10.0f },
        { "below: only the bottom moves, by 6 % of the new span", -10.0f, 5.0f, -10.0f - 0.06f * 20.0f / 0.94f, 10.0f },
        { "both sides", -10.0f, 20.0f, -10.0f - 0.06f * 30.0f / 0.88f, 20.0f + 0.06f * 30.0f / 0.88f },
        { "not finite: unchanged", std::nanf (""), 20.0f, 0.0f, 10.0f },
    };

    for (const auto& w : widenings)
    {
        // The existing range is always 0 to 10.
        const auto range = widenRangeToHold ({ 0.0f, 10.0f }, w.low, w.high);
        EXPECT_NEAR (range.getStart(), w.start, 1.0e-4f) << w.situation;
        EXPECT_NEAR (range.getEnd(), w.end, 1.0e-4f) << w.situation;
    }
}

TEST (ChartScales, LabelsGoWhereNoCurveRuns)
{
    // A curve along y = 50 from x 0 to 100, and a steep one from (60, 0) to (70, 100) with no point inside the box it crosses.
    const std::vector<std::vector<juce::Point<float>>> curves { { { 0.0f, 50.0f }, { 100.0f, 50.0f } }, { { 60.0f, 0.0f }, { 70.0f, 100.0f } } };
    // The steep curve crosses onSteep's y band (10 to 20) between x 61 and 62, with neither end
    // point inside.
    const juce::Rectangle<float> onFlat { 10.0f, 45.0f, 20.0f, 10.0f }, onSteep { 55.0f, 10.0f, 20.0f, 10.0f }, clear { 10.0f, 10.0f, 20.0f, 10.0f }, clearToo { 10.0f, 70.0f, 20.0f, 10.0f };

    // The result is a count of segments that cross the box, not of points inside it, so onSteep
    // still counts 1.
    EXPECT_EQ (segmentsCrossing (onFlat, curves), 1);
    EXPECT_EQ (segmentsCrossing (onSteep, curves), 1);
    EXPECT_EQ (segmentsCrossing (clear, curves), 0);

    // Both clear and clearToo are crossed by nothing, and the earlier candidate wins the tie.
    EXPECT_EQ (placeClearOf ({ onFlat, onSteep, clear, clearToo }, curves), clear);
    // The third argument lists boxes already taken. `clear` shifted by 5 px overlaps `clear`, so
    // `clear` is ruled out before any curve is counted.
    EXPECT_EQ (placeClearOf ({ onFlat, clear }, curves, { clear.translated (5.0f, 0.0f) }), onFlat) << "a curve through it is better than a label over a label";
    EXPECT_EQ (placeClearOf ({ onFlat, { 55.0f, 45.0f, 20.0f, 10.0f } }, curves), onFlat) << "crossed by one rather than by two";
    // With no candidates the result is an empty rectangle.
    EXPECT_TRUE (placeClearOf ({}, curves).isEmpty());
}
} // namespace chart_scales_test
