// Where the library view puts its panels and how its list scrolls, the chart geometry and the focused views' numbers.
#include "LibraryTestSupport.h"

#include "library/LibraryChartGeometry.h"
#include "library/LibraryViewGeometry.h"
#include "library/view/FocusedStateTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace library_view_geometry_test
{
using namespace library_tests;

namespace
{
// NaN is fed to the scroll limits, the chart geometry and the metric lines, to check that it never
// reaches a coordinate or a shown number.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
// The separator expected between the parts of a focused-state metric line.
const juce::String bullet = juce::String::fromUTF8 ("  \xe2\x80\xa2  ");

using Points = std::vector<juce::Point<float>>;

// Each edge is compared within 1e-3 px rather than exactly, because the layout works in fractions
// of the window (0.24 × 1048 = 251.52). The name tags a failure with the panel it belongs to.
void expectRect (juce::Rectangle<float> actual, float x, float y, float w, float h, const char* name)
{
    EXPECT_NEAR (actual.getX(), x, 1.0e-3f) << name;
    EXPECT_NEAR (actual.getY(), y, 1.0e-3f) << name;
    EXPECT_NEAR (actual.getWidth(), w, 1.0e-3f) << name;
    EXPECT_NEAR (actual.getHeight(), h, 1.0e-3f) << name;
}

// Used to check that NaN or infinite metrics give no point with a NaN or infinite coordinate.
bool isFinite (juce::Point<float> p) { return std::isfinite (p.x) && std::isfinite (p.y); }

// The entry gets a metric snapshot and the four compressor estimates that the curve, the map
// position and the dynamics metric line read.
LibraryStateEntry compressor (float threshold, float ratio, float knee, float makeup)
{
    return entryWith ([=] (LibraryStateEntry& e)
        { e.hasMetricSnapshot = true; e.thresholdEstimateDb = threshold; e.estimatedRatio = ratio; e.kneeWidthEstimateDb = knee; e.makeupGainEstimateDb = makeup; });
}

/** The output level (dBFS) of a curve point on a 780 px chart: 10 px per dB from -72 at the bottom. */
float outputDbAt (juce::Point<float> p) { return (780.0f - p.y) / 10.0f - 72.0f; }
// This inverts the chart's x mapping at 10 px per dB from -72 dB at the left edge. So x = 0 is -72
// dB and x = 780 is +6 dB.
float inputDbAt (juce::Point<float> p) { return p.x / 10.0f - 72.0f; }
} // namespace

// A 1080 × 760 window less a 16 px margin leaves 1048 × 728. The list takes 24 % of that width
// (251.52 px) and 8 px gaps separate the panels. The top right row is 312 px tall and is split
// into the wheel and the map. The state panel fills the rest below: 336 = 16 + 312 + 8, and 408 =
// 728 - 312 - 8.
TEST (LibraryViewLayout, PanelsOfTheWindowSizedView)
{
    const auto layout = layoutLibraryView ({ 0, 0, 1080, 760 });
    const auto listWidth = 0.24f * 1048.0f;

    expectRect (layout.listPanel, 16, 16, listWidth, 728, "list");
    // The list's inner area starts 14 px in (30 = 16 + 14) and is 28 px narrower than the panel.
    // The 92 px sort button sits against its right edge.
    expectRect (layout.list.sortButton, 30 + (listWidth - 28) - 92, 47, 92, 22, "sort");
    expectRect (layout.list.scrollBar, 30 + (listWidth - 28) - 10, 75, 10, 657, "scroll bar");
    // The rows stop 16 px short of the inner right edge, which leaves room for the 10 px scroll
    // bar beside them.
    expectRect (layout.list.rows, 30, 75, listWidth - 28 - 16, 657, "rows");

    // right is the width beside the list: 1048 - 251.52 - 8 = 788.48 px.
    const auto right = 1048.0f - listWidth - 8.0f;
    // The wheel gets 48 % of what remains after the 8 px gap between wheel and map: 0.48 × 780.48
    // = 374.63 px.
    const auto wheelWidth = 0.48f * (right - 8.0f);
    expectRect (layout.wheel, 16 + listWidth + 8, 16, wheelWidth, 312, "wheel");
    expectRect (layout.map, 16 + listWidth + 8 + wheelWidth + 8, 16, right - wheelWidth - 8, 312, "map");
    expectRect (layout.statePanel, 16 + listWidth + 8, 336, right, 408, "state panel");

    // Small views: the list keeps its 164 px floor while there is room, and nothing goes negative.
    for (const auto size : { juce::Point<int> { 0, 0 }, { 20, 20 }, { 60, 40 }, { 200, 300 }, { 400, 900 } })
    {
        // The offset origin (3, 4) is used for every size, from empty to tall and narrow. Only
        // widths and heights are checked, so a panel may collapse to zero but must never turn
        // negative.
        const auto small = layoutLibraryView ({ 3, 4, size.x, size.y });

        for (const auto& r : { small.listPanel, small.list.title, small.list.sortButton, small.list.scrollBar, small.list.rows, small.wheel, small.map, small.statePanel })
            EXPECT_TRUE (r.getWidth() >= 0.0f && r.getHeight() >= 0.0f) << size.x << " x " << size.y << ": " << r.toString();
    }

    // The list widens with the window up to 420 px.
    EXPECT_FLOAT_EQ (layoutLibraryView ({ 0, 0, 1600, 1000 }).listPanel.getWidth(), 0.24f * 1568.0f);
    // At 1600 px the list is 0.24 × 1568 = 376.32, still under the cap. At 2400 px it would be
    // 0.24 × 2368 = 568.32, so it clamps to 420.
    EXPECT_FLOAT_EQ (layoutLibraryView ({ 0, 0, 2400, 1000 }).listPanel.getWidth(), 420.0f);
}

// Rows are 54 px tall with 5 px between them, so n rows need 54n + 5(n - 1) px. The content height
// is never less than the visible height, and never less than 1.
TEST (LibraryViewLayout, ListScrollMath)
{
    EXPECT_FLOAT_EQ (pluginListContentHeight (0, 300.0f), 300.0f);
    EXPECT_FLOAT_EQ (pluginListContentHeight (0, 0.0f), 1.0f);
    // A single row in a 20 px view still needs its full 54 px.
    EXPECT_FLOAT_EQ (pluginListContentHeight (1, 20.0f), 54.0f);
    // 540 + 45 = 585, the content height used in the limit cases below.
    EXPECT_FLOAT_EQ (pluginListContentHeight (10, 300.0f), 54.0f * 10 + 5.0f * 9);

    const struct
    {
        // Each case clamps the offset into 0 to content minus visible, or to 0 when everything
        // fits. For example, 585 px of content in a 300 px view allows at most 285.
        float offset, content, visible, expected;
    } limits[] {
        { -20.0f, 585.0f, 300.0f, 0.0f },
        { 100.0f, 585.0f, 300.0f, 100.0f },
        { 400.0f, 585.0f, 300.0f, 285.0f },
        { 50.0f, 200.0f, 300.0f, 0.0f }, // everything fits
        { 50.0f, 10.0f, 0.0f, 9.0f }, // visible counts as at least 1
        { notANumber, 585.0f, 300.0f, 0.0f },
    };

    // The NaN case shows that a non-finite offset falls back to 0 instead of propagating into the
    // scroll position.
    for (const auto& c : limits)
        EXPECT_FLOAT_EQ (limitListScrollOffset (c.offset, c.content, c.visible), c.expected) << c.offset << " in " << c.content;

    // A negative row index yields no offset at all rather than a clamped one.
    EXPECT_FALSE (scrollOffsetShowingRow (-1, 0.0f, 200.0f).has_value());
    // Row 2 starts at 2 × 59 = 118. An unchanged view returns nullopt, so the caller can leave the
    // scroll position alone.
    EXPECT_FALSE (scrollOffsetShowingRow (2, 0.0f, 200.0f).has_value()); // 118..172 is in view
    // Row 10 starts at 590, below the view, so the offset brings its bottom (644) to the view's
    // bottom: 644 - 200 = 444.
    EXPECT_FLOAT_EQ (*scrollOffsetShowingRow (10, 0.0f, 200.0f), 590.0f + 54.0f - 200.0f); // bottom meets bottom
    // With the view scrolled to 500, row 2 lies above it, so the offset becomes the row's top,
    // 118.
    EXPECT_FLOAT_EQ (*scrollOffsetShowingRow (2, 500.0f, 200.0f), 118.0f); // top meets top

    // The rows area spans y 100 to 300. The value passed is a row's top, and the row reaches down
    // 54 px from it.
    const juce::Rectangle<float> rows { 0.0f, 100.0f, 150.0f, 200.0f };
    // A row whose top is at 46 ends at 100, exactly the area's top, and still counts. At 45 it
    // ends at 99 and does not.
    EXPECT_TRUE (pluginRowReachesArea (46.0f, rows)); // touches the top
    EXPECT_FALSE (pluginRowReachesArea (45.0f, rows));
    EXPECT_TRUE (pluginRowReachesArea (300.0f, rows)); // touches the bottom
    EXPECT_FALSE (pluginRowReachesArea (300.5f, rows));
}

// In a 500 px panel at (10, 20), the header is inset 12 px at the sides and 10 px at the top, with
// a 100 px title and 24 px tall controls. The two 96 px delete buttons are laid from the right
// edge (498) leftwards with 6 px between them. The name fills from the title's end to 8 px before
// Delete State: 122 to 292.
TEST (LibraryViewLayout, StatePanelButtonsShrinkBesideTheTitle)
{
    const auto wide = statePanelHeader ({ 10, 20, 500, 200 });
    expectRect (wide.title, 22, 30, 100, 24, "title");
    expectRect (wide.deleteSetup, 22 + 100 + 376 - 96, 30, 96, 24, "Delete Setup");
    expectRect (wide.deleteState, 22 + 100 + 274 - 96, 30, 96, 24, "Delete State");
    expectRect (wide.stateName, 122, 30, 170, 24, "name"); // 8 px clear of "Delete State"

    // A 274 px panel leaves 150 px beside the title and its insets. Delete Setup keeps its 96 px
    // and Delete State shrinks to 150 - 96 - 6 = 48, leaving nothing for the name. The 30 px
    // height less the 10 px insets above and below gives a 10 px title.
    const auto narrow = statePanelHeader ({ 0, 0, 124 + 150, 30 });
    EXPECT_FLOAT_EQ (narrow.deleteSetup.getWidth(), 96.0f);
    EXPECT_FLOAT_EQ (narrow.deleteState.getWidth(), 150.0f - 96.0f - 6.0f);
    EXPECT_FLOAT_EQ (narrow.stateName.getWidth(), 0.0f);
    EXPECT_FLOAT_EQ (narrow.title.getHeight(), 10.0f);

    // At 124 px nothing is left beside the title, so both buttons come out empty rather than
    // negative.
    const auto none = statePanelHeader ({ 0, 0, 124, 10 });
    EXPECT_TRUE (none.deleteState.isEmpty() && none.deleteSetup.isEmpty());
}

//==============================================================================
TEST (LibraryChartGeometry, ConvexHull)
{
    // The cases show that interior points and points lying on an edge are dropped, and that
    // duplicates collapse. All-equal input gives one point, yet exactly two points come back as
    // given even when equal.
    const struct
    {
        const char* name;
        Points input;
        Points expected; // in the chain's order
    } cases[] {
        { "square with an inner point", { { 0, 0 }, { 10, 0 }, { 5, 5 }, { 10, 10 }, { 0, 10 } }, { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } } },
        { "collinear", { { 0, 0 }, { 2, 2 }, { 1, 1 }, { 3, 3 } }, { { 0, 0 }, { 3, 3 } } },
        { "collinear points on the edges left out", { { 0, 0 }, { 5, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } } },
        { "duplicates down to two", { { 4, 4 }, { 1, 2 }, { 4, 4 } }, { { 1, 2 }, { 4, 4 } } },
        { "all equal", { { 3, 3 }, { 3, 3 }, { 3, 3 } }, { { 3, 3 } } },
        { "two points as given", { { 5, 5 }, { 5, 5 } }, { { 5, 5 }, { 5, 5 } } },
        { "none", {}, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (computeConvexHull (c.input), c.expected) << c.name;

    // Each corner of the 10 × 10 square moves 8 px outward along its line from the centroid (5,
    // 5). So (0, 0) moves to (-8/√2, -8/√2), and (10, 10) gets y = 10 + 8/√2.
    const auto pushed = pushAwayFromCentroid ({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, 8.0f);
    EXPECT_NEAR (pushed[0].x, -8.0f / std::sqrt (2.0f), 1.0e-4f);
    EXPECT_NEAR (pushed[2].y, 10.0f + 8.0f / std::sqrt (2.0f), 1.0e-4f);
}

// The chart is 780 px square, so one dB is 10 px on both axes. That lets inputDbAt and outputDbAt
// read every curve point back in dB.
TEST (LibraryChartGeometry, CompressorCurveWithHardAndSoftKnee)
{
    const juce::Rectangle<float> chart { 0.0f, 0.0f, 780.0f, 780.0f };

    const auto hard = compressorCurvePoints (compressor (-20.0f, 4.0f, 0.0f, 0.0f), chart);
    ASSERT_EQ (hard.size(), 72u);
    EXPECT_FLOAT_EQ (inputDbAt (hard.front()), -72.0f);
    EXPECT_NEAR (inputDbAt (hard.back()), 6.0f, 1.0e-4f);
    // With threshold -20 and ratio 4, an input of +6 dB is 26 dB over the threshold. It comes out
    // 26 / 4 = 6.5 dB over it: -13.5 dB.
    EXPECT_NEAR (outputDbAt (hard.back()), -13.5f, 1.0e-4f);

    for (const auto& p : hard)
    {
        const auto in = inputDbAt (p);
        const auto expected = in < -20.0f ? in : -20.0f + (in + 20.0f) / 4.0f; // bends exactly at the threshold
        EXPECT_NEAR (outputDbAt (p), expected, 1.0e-3f) << "in " << in;
    }

    // A 6 dB knee is centred on the threshold, spanning -23 to -17 dB. Below it the output must
    // follow unity, above it the compressed line, and inside it lie strictly between the two.
    const auto soft = compressorCurvePoints (compressor (-20.0f, 4.0f, 6.0f, 0.0f), chart);
    auto previous = -1000.0f;

    for (size_t i = 0; i < soft.size(); ++i)
    {
        const auto in = inputDbAt (soft[i]);
        const auto out = outputDbAt (soft[i]);
        const auto compressed = -20.0f + (in + 20.0f) / 4.0f;

        if (in <= -23.0f)
            EXPECT_NEAR (out, in, 1.0e-3f) << "below the knee, in " << in;
        else if (in >= -17.0f)
            EXPECT_NEAR (out, compressed, 1.0e-3f) << "above the knee, in " << in;
        else
            EXPECT_TRUE (out > juce::jmin (in, compressed) && out < juce::jmax (in, compressed)) << "inside the knee, in " << in << " out " << out;

        // Each output must rise above the previous one, so the blend inside the knee can never dip
        // or flatten.
        EXPECT_GT (out, previous);
        previous = out;
    }

    // A ratio below 1 draws unity, lifted by the makeup; the chart clamps at +6 dBFS.
    const auto lifted = compressorCurvePoints (compressor (-20.0f, 0.5f, 0.0f, 6.0f), chart);
    // A ratio of 0.5 is drawn as unity lifted by the 6 dB makeup: -72 + 6 = -66 dB at the left
    // edge.
    EXPECT_NEAR (outputDbAt (lifted[0]), -66.0f, 1.0e-3f);
    // At +6 dB input the lifted output would be +12, so it is clamped to the chart's +6 dBFS top.
    EXPECT_NEAR (outputDbAt (lifted.back()), 6.0f, 1.0e-3f);
    // -80 dB lies below the chart's -72 dB floor, so its x clamps to the left edge instead of
    // going negative.
    EXPECT_NEAR (compressorChartX (-80.0f, chart), 0.0f, 1.0e-4f);
}

TEST (LibraryChartGeometry, ReverbTailWithEveryMetricZero)
{
    // The lambda sets nothing, so every metric keeps its default of zero.
    const LibraryStateEntry silent = entryWith ([] (LibraryStateEntry&) {});
    // A null pointer in the list is accepted, and the span stays at its 220 ms floor.
    const auto span = reverbTailSpanMs ({ &silent, nullptr });
    EXPECT_FLOAT_EQ (span, 220.0f);

    // A 220 px wide chart for a 220 ms span makes x read directly in milliseconds. Each expected y
    // is written as 100 minus its height above the bottom.
    const juce::Rectangle<float> chart { 0.0f, 0.0f, 220.0f, 100.0f }; // 1 px per ms
    const auto points = reverbTailPoints (silent, chart, span);
    const Points expected { { 0, 100 }, { 0, 100 }, { 18, 100 - 97.91667f }, { 10, 100 - 72.22222f }, { 30, 100 - 16.666667f }, { 220, 100 } };
    ASSERT_EQ (points.size(), expected.size());

    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_NEAR (points[i].x, expected[i].x, 1.0e-3f) << i;
        EXPECT_NEAR (points[i].y, expected[i].y, 1.0e-3f) << i;
    }

    const auto longTail = entryWith ([] (LibraryStateEntry& e)
        { e.reverbPreDelayMs = 40.0f; e.reverbDecay20Ms = 500.0f; e.reverbDecay60Ms = 1200.0f; });
    // A long tail lifts the span above the 220 ms floor: this entry expects its 40 ms pre-delay
    // plus 1500 ms.
    EXPECT_FLOAT_EQ (reverbTailSpanMs ({ &silent, &longTail }), 40.0f + 1500.0f);
}

TEST (LibraryChartGeometry, MapPositionsArrowsAndHoverBox)
{
    // The plot sits at (100, 50) and is 200 × 100, so its corners are distinct from the origin's
    // and clamping shows up as exact corner points.
    const juce::Rectangle<float> plot { 100.0f, 50.0f, 200.0f, 100.0f };

    // The two compressor settings land on opposite corners of the dynamics map, which shows that
    // both ends of its ranges are clamped to the plot.
    EXPECT_EQ (computeMapPosition (displayProfileDynamics, compressor (-6.0f, 1.0f, 0.0f, 0.0f), plot), plot.getBottomLeft());
    EXPECT_EQ (computeMapPosition (displayProfileDynamics, compressor (-48.0f, 20.0f, 0.0f, 0.0f), plot), plot.getTopRight());
    // A 120 ms pre-delay with a 9000 ms decay reaches the reverb map's top right corner.
    EXPECT_EQ (computeMapPosition (displayProfileReverb, entryWith ([] (LibraryStateEntry& e)
                                                             { e.reverbPreDelayMs = 120.0f; e.reverbDecay60Ms = 9000.0f; }),
                   plot),
        plot.getTopRight());
    EXPECT_STREQ (historyMapAxisEnds (displayProfileDynamics).xHigh, "Working");
    EXPECT_STREQ (historyMapAxisEnds (displayProfileReverb).yHigh, "Long");

    // Axis values beyond 0..100 land on the plot's edge.
    const auto& map = getProfileLayout (displayProfileShared).maps[0];
    const auto outside = entryWith ([] (LibraryStateEntry& e)
        { e.axisValues[0] = 140.0f; e.axisValues[1] = -20.0f; });
    // 140 clamps to 100 and -20 to 0. The expected bottom right shows that the first axis value
    // runs along x, and the second puts 0 at the bottom.
    EXPECT_EQ (mapPointOf (outside, plot, map), plot.getBottomRight());

    // A 3.9 px line at scale 1 is too short for a head, so none is returned.
    EXPECT_FALSE (mapArrowHead ({ 0, 0 }, { 3.9f, 0 }, 1.0f).has_value());
    // At scale 2 the head's tip is the line's end, and each wing reaches 10 px back at ±0.45 rad
    // from the line.
    const auto head = mapArrowHead ({ 0, 0 }, { 100, 0 }, 2.0f);
    ASSERT_TRUE (head.has_value());
    EXPECT_EQ ((*head)[0], (juce::Point<float> { 100, 0 }));
    EXPECT_NEAR ((*head)[1].x, 100.0f - 10.0f * std::cos (0.45f), 1.0e-4f);
    EXPECT_NEAR ((*head)[1].y, -10.0f * std::sin (0.45f), 1.0e-4f);
    EXPECT_NEAR ((*head)[2].y, 10.0f * std::sin (0.45f), 1.0e-4f);

    const juce::Rectangle<float> area { 0.0f, 0.0f, 400.0f, 300.0f };
    // The box sits 14 px right of and below the pointer: (20, 30) gives (34, 44).
    EXPECT_EQ (hoverBoxPosition ({ 20, 30 }, area), (juce::Point<float> { 34, 44 }));
    // A pointer near the bottom right corner pulls the box back inside the area, to (144, 200).
    EXPECT_EQ (hoverBoxPosition ({ 390, 290 }, area), (juce::Point<float> { 144, 200 }));
    // A pointer outside the top left still keeps the box 8 px inside the area.
    EXPECT_EQ (hoverBoxPosition ({ -50, -50 }, area), (juce::Point<float> { 8, 8 }));
}

TEST (LibraryChartGeometry, NonFiniteMetricsNeverReachACoordinate)
{
    // Every metric the charts and maps read is set to NaN or an infinity, including all axis
    // values.
    auto broken = entryWith ([] (LibraryStateEntry& e)
        {
            e.thresholdEstimateDb = notANumber;
            e.estimatedRatio = std::numeric_limits<float>::infinity();
            e.kneeWidthEstimateDb = notANumber;
            e.makeupGainEstimateDb = -std::numeric_limits<float>::infinity();
            e.reverbPreDelayMs = notANumber;
            e.reverbDecay20Ms = notANumber;
            e.reverbDecay60Ms = std::numeric_limits<float>::infinity();
            e.reverbDensity = notANumber;
            e.axisValues.values.fill (notANumber); });

    const juce::Rectangle<float> chart { 10.0f, 10.0f, 300.0f, 200.0f };
    const auto span = reverbTailSpanMs ({ &broken });
    // With nothing finite to read, the span falls back to the same 220 ms floor as an all-zero
    // entry.
    EXPECT_FLOAT_EQ (span, 220.0f);

    Points all = compressorCurvePoints (broken, chart);

    for (const auto& p : reverbTailPoints (broken, chart, span))
        all.push_back (p);

    all.push_back (computeMapPosition (displayProfileDynamics, broken, chart));
    all.push_back (computeMapPosition (displayProfileReverb, broken, chart));
    all.push_back (mapPointOf (broken, chart, getProfileLayout (displayProfileShared).maps[2]));

    for (const auto& p : all)
        EXPECT_TRUE (isFinite (p)) << p.toString();

    // The wheel polygon and the curve path are checked through their bounds, which a single
    // non-finite vertex would make non-finite.
    EXPECT_TRUE (buildWheelPolygon (broken, { 50, 50 }, 40.0f, displayProfileShared).getBounds().isFinite());
    EXPECT_TRUE (buildCompressorCurvePath (broken, chart).getBounds().isFinite());
}

//==============================================================================
TEST (FocusedStateTexts, NumberLines)
{
    const struct
    {
        float makeup;
        const char* shown;
    } makeups[] { { 0.04f, "0.0 dB" }, { 0.06f, "+0.1 dB" }, { -0.3f, "-0.3 dB" }, { notANumber, "0.0 dB" } };

    for (const auto& m : makeups)
        EXPECT_EQ (dynamicsMetricLine (compressor (-80.0f, 4.0f, 30.0f, m.makeup)),
            "Thresh -80.0 dB" + bullet + "Ratio 4.00:1" + bullet + "Knee 30.0 dB" + bullet + "Makeup " + m.shown)
            << m.makeup;

    const auto reverb = entryWith ([] (LibraryStateEntry& e)
        {
            e.hasMetricSnapshot = true;
            e.reverbPreDelayMs = 12.5f;
            e.reverbDecay20Ms = 250.0f;
            e.reverbDecay60Ms = 1234.56f;
            e.reverbDensity = 1.26f;
            e.reverbLateEnergyPercent = 45.5f;
            e.reverbDampingDb = 2.0f;
            e.stereoWidth = 0.4219f; });

    // With no measured figures listed, the line shows the damping signed with one decimal and the
    // width with two (0.4219 gives 0.42).
    EXPECT_EQ (reverbMetricLine (reverb), "Damp +2.0 dB" + bullet + "Width 0.42");

    // The pre-delay shows two decimals, the decays one, the density one (1.26 gives 1.3), and the
    // late energy one decimal followed by " %".
    const char* expected[][2] { { "Pre", "12.50 ms" }, { "-20 dB", "250.0 ms" }, { "RT-like", "1234.6 ms" }, { "Dense", "1.3" }, { "Late", "45.5 %" } };
    const auto rows = reverbValueRows (reverb);
    ASSERT_EQ (rows.size(), std::size (expected));

    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i].key, expected[i][0]);
        EXPECT_EQ (rows[i].value, expected[i][1]);
    }

    auto whole = reverb;
    whole.reverbLateEnergyPercent = 40.0f;
    // 40.0 shows as "40 %" with its ".0" dropped, as the plain formatter does with whole numbers.
    EXPECT_EQ (reverbValueRows (whole)[4].value, "40 %");

    // A saved trace shows only what its report measured: no density, late energy or damping read as 0.
    auto saved = reverb;
    // Once measuredFigures is set, only the listed figures appear. Decay -20 is not listed, so its
    // row goes too, and damping leaves the metric line.
    saved.measuredFigures = { "reverbPreDelayMs", "reverbDecay60Ms", "stereoWidth" };
    const auto savedRows = reverbValueRows (saved);
    ASSERT_EQ (savedRows.size(), 2u);
    EXPECT_EQ (savedRows[0].key, "Pre");
    EXPECT_EQ (savedRows[1].key, "RT-like");
    EXPECT_EQ (reverbMetricLine (saved), "Width 0.42");

    auto savedCompressor = compressor (-80.0f, 4.0f, 30.0f, 0.5f);
    savedCompressor.measuredFigures = { "estimatedRatio" };
    // Only the ratio is listed, so the line holds just it, with no separators.
    EXPECT_EQ (dynamicsMetricLine (savedCompressor), "Ratio 4.00:1");
    savedCompressor.measuredFigures = { "thresholdEstimateDb" };
    savedCompressor.thresholdEstimateDb = -120.0f;
    // Only the threshold is listed, and it holds -120, so the line comes out empty.
    EXPECT_EQ (dynamicsMetricLine (savedCompressor), "") << "the default threshold is no reading";
}
} // namespace library_view_geometry_test
