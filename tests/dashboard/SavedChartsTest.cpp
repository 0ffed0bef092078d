// Saved traces on the report charts: the saved-chart and overlay tables against real reports,
// the saved chart's ranges and marks, and what a paint shows with a saved trace selected.
#include "SavedTraceTestSupport.h"

#include "dashboard/ChartPlotting.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/ReportSections.h"
#include "dashboard/SavedChartSeries.h"
#include "drawing/InterfacePalette.h"
#include "report/FixtureTraceRender.h"
#include "report/TraceCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace saved_charts_test
{
using namespace dashboard_test;
using editor_test::click;
using editor_test::findChild;

namespace
{
/** A report of trace kind `kind` whose measured_behavior is the JSON object `measured`. */
juce::var reportWith (int kind, const juce::String& measured)
{
    // The same type key fills both of makeReport's first two arguments, so a report is fully
    // described by its trace kind plus the measured_behavior text.
    const auto key = measurementTypeKey (kind);
    return makeReport (key, key, measured);
}

/** Pixels whose colour differs clearly between two paints, inside `area`. */
std::vector<juce::Point<int>> changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // Alpha is ignored: a pixel counts only when the summed absolute red, green and blue
    // differences exceed 40, e.g. (200,100,50) against (180,90,40) sums to exactly 40 and is not
    // counted. The area's right and bottom edges are exclusive.
    std::vector<juce::Point<int>> changed;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);

            if (std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue()) > 40)
                changed.push_back ({ x, y });
        }
    }

    return changed;
}

// True when blue is above 150 and beats both red and green by more than 30, e.g. (120,80,200)
// passes but (180,80,200) fails because 200 is not above 210.
bool isVioletish (juce::Colour c)
{
    return c.getBlue() > 150 && c.getBlue() > c.getRed() + 30 && c.getBlue() > c.getGreen() + 30;
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, bool (*test) (juce::Colour))
{
    // Counts pixels inside `area` (right and bottom edges exclusive) for which `test` holds; the
    // tests below use it to find the saved curve's violet.
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += test (image.getPixelAt (x, y)) ? 1 : 0;

    return count;
}

/** A burst section whose gain reduction the attack-release charts draw as their fallback curve (no response objects). */
juce::String burstSection (const char* name)
{
    // Returns only the quoted section name and its object, without enclosing braces, so callers
    // wrap it in "{ ... }" or splice more entries into it.
    juce::StringArray times, gains;

    // A smooth bump, so that the saved curve through the points and the live lines between them coincide.
    for (int i = 0; i <= 48; ++i)
    {
        // 49 samples from 0 to 0.6 s; the gain 6·sin²(π·t/0.6) is 0 dB at both ends and peaks at 6
        // dB at t = 0.3 s.
        const auto t = 0.0125 * i; // 0 .. 0.6 s
        times.add (juce::String (t, 4));
        gains.add (juce::String (6.0 * std::pow (std::sin (juce::MathConstants<double>::pi * t / 0.6), 2.0), 4));
    }

    // The selected burst spans 0 to 0.3 s, which is the rising half of the bump up to its peak.
    return juce::String ("\"") + name + R"(": { "measurement_available": true, "selected_burst_start_sec": 0.0, "selected_burst_end_sec": 0.3, "curve_time_sec": [ )"
           + times.joinIntoString (", ") + R"( ], "curve_level_reduction_db": [ )" + gains.joinIntoString (", ") + " ] }";
}
} // namespace

TEST (SavedCharts, SeriesOfEveryChartNumber)
{
    // Overlay series per chart number 0..34; a saved chart exists where there is at least one.
    const int overlayCounts[35] { 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 3, 1, 1, 1, 1, 1, 1, 2, 1, 1, 2, 1, 3, 1, 3, 2, 4, 0 };
    // An empty measured object: whether a saved chart exists is then decided by the chart number
    // alone, not by data in the report.
    const auto report = reportWith (traceFocusComp, "{}");

    for (int chart = 0; chart <= 34; ++chart)
    {
        const auto series = getSavedOverlaySeries (chart);
        const auto saved = getSavedChartSeries (report, chart);
        EXPECT_EQ ((int) series.size(), overlayCounts[chart]) << "chart " << chart;
        EXPECT_EQ (saved.has_value(), overlayCounts[chart] > 0) << "chart " << chart;

        // Only charts with exactly one overlay series can be matched against the saved chart's own
        // axis keys; that series is always index 1.
        if (series.size() == 1 && saved)
        {
            EXPECT_EQ (series[0].xKey, saved->xKey) << "chart " << chart;
            EXPECT_EQ (series[0].yKey, saved->yKey) << "chart " << chart;
            EXPECT_EQ (series[0].seriesIndex, 1);
        }
    }

    // The two ramp curves share the violet: the ascending one lighter and thinner.
    const auto ramp = getSavedOverlaySeries (24);
    // Chart 24 is one of the two-series charts, so both ramp[0] and ramp[1] exist.
    EXPECT_EQ (ramp[0].colour, accentViolet.withAlpha (0.72f));
    EXPECT_LT (ramp[0].width, ramp[1].width);
    EXPECT_EQ (ramp[1].colour, accentViolet);
}

TEST (SavedCharts, EveryMeasuredPageOfARealReportHasItsSavedCurves)
{
    const struct
    {
        const char* name;
        int focus;
        FixtureModel model;
    } kinds[] {
        { "eq", traceFocusEq, FixtureModel::eq },
        { "comp", traceFocusComp, FixtureModel::compressor },
        { "limiter", traceFocusLimiter, FixtureModel::limiter },
        { "saturation", traceFocusSaturation, FixtureModel::tanhSaturator },
        { "reverb", traceFocusReverb, FixtureModel::reverb },
    };

    for (const auto& kind : kinds)
    {
        FixtureSettings settings;
        settings.model = kind.model;
        settings.eq = { FixtureEqShape::bell, 1000.0f, 6.0f, 1.0f, -24.0f };
        auto capture = renderTraceThroughFixture (kind.focus, settings, 48000.0);
        // Both stereo channels get the mono measurement before the report is evaluated.
        capture.measuredLeft = capture.measuredRight = capture.measured;
        const auto report = evaluateCompletedTrace (kind.focus, capture, 48000.0);

        for (const auto& page : buildReportPages (kind.focus))
        {
            const auto saved = getSavedChartSeries (report, page.chartNumber);

            // Pages with no saved chart are skipped; every other page must carry an object section
            // with at least two finite points.
            if (! saved)
                continue;

            ASSERT_TRUE (saved->section.isObject()) << kind.name << " chart " << page.chartNumber;
            EXPECT_GE (finitePairs (readPairedArrays (saved->section, saved->xKey, saved->yKey)).size(), 2u) << kind.name << " chart " << page.chartNumber;

            const auto curves = savedCurvesOfChart (report, page.chartNumber, SavedUnits::savedChart);
            // Each overlay series of the chart must yield exactly one saved curve, and each curve
            // needs at least two finite points.
            EXPECT_EQ (curves.size(), getSavedOverlaySeries (page.chartNumber).size()) << kind.name << " chart " << page.chartNumber;

            for (const auto& curve : curves)
                EXPECT_GE (finitePairs (curve.points).size(), 2u) << kind.name << " chart " << page.chartNumber;
        }
    }
}

TEST (SavedCharts, RangesOfASavedChart)
{
    // Dereferenced without a check, which holds only for charts with overlay series: 6, 9 and 27
    // here, and also 25, which the rows use.
    const auto section = [] (int chart)
    { return *getSavedChartSeries (reportWith (traceFocusComp, "{}"), chart); };

    const struct
    {
        const char* situation;
        int chart; // 6: log frequency, fixed y; 9: linear, fitted y; 27: linear, fixed y
        std::vector<float> x, y;
        ChartRange expected;
    } rows[] {
        { "log 100 Hz..10 kHz shows 20..20000", 6, { 100.0f, 1000.0f, 10000.0f }, { 0.0f, 1.0f, 2.0f }, { 20.0f, 20000.0f, -24.0f, 24.0f } },
        { "5 Hz widens the log axis", 6, { 5.0f, 1000.0f }, { 0.0f, 1.0f }, { 5.0f, 20000.0f, -24.0f, 24.0f } },
        { "the log axis never goes below 1 Hz", 6, { 0.5f, 1000.0f }, { 0.0f, 1.0f }, { 1.0f, 20000.0f, -24.0f, 24.0f } },
        // A level curve is at least 12 dB tall, as the live static chart draws a flat one; then padded by 18 %.
        { "constant 3 is 12 dB tall", 9, { -40.0f, -20.0f, 0.0f }, { 3.0f, 3.0f, 3.0f }, { -40.0f, 0.0f, -5.16f, 11.16f } },
        { "0..20 in eleven steps", 9, { 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20 }, { 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20 }, { 0.0f, 20.0f, -3.6f, 23.6f } },
        { "constant 0.5 dB of gain reduction is 1 dB tall", 25, { 0.0f, 1.0f }, { 0.5f, 0.5f }, { 0.0f, 1.0f, -0.18f, 1.18f } },
        { "no finite y keeps the defaults", 9, { 0.0f, 1.0f }, { NAN, INFINITY }, { 0.0f, 1.0f, -60.0f, 0.0f } },
        { "one finite x falls back to 0..1", 27, { 2.0f, NAN }, { -10.0f, -20.0f }, { 0.0f, 1.0f, -80.0f, 5.0f } },
    };

    for (const auto& row : rows)
    {
        SavedCurve curve;
        curve.points = { row.x, row.y };
        // Each row passes a single curve; the eleven-step row pads its 0..20 span by 3.6 on each
        // side, which shows the 18 % padding without the minimum height.
        const auto range = savedChartRange (section (row.chart), { curve });
        EXPECT_NEAR (range.x0, row.expected.x0, 1e-4f) << row.situation;
        EXPECT_NEAR (range.x1, row.expected.x1, 1e-4f) << row.situation;
        EXPECT_NEAR (range.y0, row.expected.y0, 1e-4f) << row.situation;
        EXPECT_NEAR (range.y1, row.expected.y1, 1e-4f) << row.situation;
    }

    // Every saved curve of a chart counts: the second reaches further and deeper than the fixed range.
    SavedCurve envelope, decay;
    envelope.points = { { 0.0f, 1.0f }, { 0.0f, -10.0f } };
    decay.points = { { 0.0f, 3.0f }, { -5.0f, -95.0f } };
    // With several curves the x range runs to the furthest point (3), the fixed −80 floor gives
    // way below −95, and the fixed top of 5 stays.
    const auto both = savedChartRange (section (27), { envelope, decay });
    EXPECT_FLOAT_EQ (both.x1, 3.0f);
    EXPECT_LT (both.y0, -95.0f);
    EXPECT_FLOAT_EQ (both.y1, 5.0f);

    // Markers on every (count / 5)-th point, at least every second.
    EXPECT_EQ (savedSeriesMarkerPoints (4), (std::vector<size_t> { 0, 2 }));
    EXPECT_EQ (savedSeriesMarkerPoints (160), (std::vector<size_t> { 0, 32, 64, 96, 128 }));
}

TEST (SavedCharts, SavedCurvesRunStraightBetweenTheirPoints)
{
    // A knee into a flat top: a smooth curve through these points would bulge above the flat part.
    const auto knee = R"({ "static_curve": { "measured_input_rms_db": [ -60, -50, -40, -30, -20, -10, 0 ], "measured_output_rms_db": [ -60, -50, -40, -30, -30, -30, -30 ] } })";
    const auto unity = R"({ "static_curve": { "measured_input_rms_db": [ -60, -30, 0 ], "measured_output_rms_db": [ -60, -30, 0 ] } })";

    SavedTraceBench bench;
    bench.takeCompleted (traceFocusComp, reportWith (traceFocusComp, knee));
    ASSERT_TRUE (bench.dashboard->saveCurrentTrace ("knee"));
    bench.takeCompleted (traceFocusComp, reportWith (traceFocusComp, unity));
    bench.showPageOfChart (9);
    // Turning off "Current" dims the live curve, so bright pixels inside the plot belong to the
    // saved knee curve.
    click (*findChild (*bench.dashboard, "Current")); // inside the plot only the saved curve is bright now

    const auto image = bench.paint();
    const auto& view = bench.dashboard->getChartInteraction().view;
    ASSERT_TRUE (view.valid);
    // Maps values from the chart's visible range into the plot rectangle; the x pixel range
    // scanned below is input −28..−2 dB, where the knee's output is flat at −30 dB.
    const PlotMapping mapping { view.plotBounds, view.visible, false, false };
    const auto flat = mapping.y (-30.0f);
    int above = 0, along = 0;

    for (auto x = (int) mapping.x (-28.0f); x < (int) mapping.x (-2.0f); ++x)
    {
        // Scans rows from 32 px below the plot top down to 4 px above the flat line, leaving room
        // for line thickness; any bright pixel there means the curve overshoots.
        for (auto y = (int) view.plotBounds.getY() + 32; y < (int) flat - 4; ++y)
            above += image.getPixelAt (x, y).getBrightness() > 0.45f ? 1 : 0;

        // Counts columns whose pixel exactly on the −30 dB row is bright; more than half the
        // columns must be lit for the flat top to count as drawn.
        along += image.getPixelAt (x, (int) std::lround (flat)).getBrightness() > 0.45f ? 1 : 0;
    }

    EXPECT_EQ (above, 0) << "the saved curve swings above its flat top";
    EXPECT_GT (along, (int) (mapping.x (-2.0f) - mapping.x (-28.0f)) / 2) << "the flat top itself";
}

TEST (SavedCharts, APendingPageShowsTheSavedChart)
{
    SavedTraceBench bench;
    bench.takeCompleted (traceFocusComp, reportWith (traceFocusComp, R"({ "static_curve": { "measured_input_rms_db": [ -60, -30, 0 ], "measured_output_rms_db": [ -60, -30, -22 ] } })"));
    ASSERT_TRUE (bench.dashboard->saveCurrentTrace ("ratio"));

    // A new trace of the same type runs: its pages wait, the saved trace stays chosen.
    bench.takeRunning (traceFocusComp);
    ASSERT_TRUE (bench.dashboard->isShowingSaved());
    bench.showPageOfChart (9);

    const auto shown = bench.paint();
    const auto& view = bench.dashboard->getChartInteraction().view;
    ASSERT_TRUE (view.valid);
    // Fixed pixel bounds from the dashboard layout at the bench's size; any layout change shifts
    // these numbers.
    EXPECT_EQ (view.plotBounds, juce::Rectangle<float> (73.0f, 179.0f, 782.0f, 402.0f));
    EXPECT_FLOAT_EQ (view.visible.x0, -60.0f);
    EXPECT_FLOAT_EQ (view.visible.x1, 0.0f);
    // Output −60..−22 spans 38 dB, so 18 % padding adds 6.84: −66.84..−15.16, while x keeps the
    // input's −60..0.
    EXPECT_NEAR (view.visible.y0, -66.84f, 1e-4f);
    EXPECT_NEAR (view.visible.y1, -15.16f, 1e-4f);

    const auto plot = view.plotBounds.toNearestInt();
    EXPECT_GT (countPixels (shown, plot, isVioletish), 40) << "the dashed saved curve";

    // "Saved" off: the pending notice and no plot.
    click (*findChild (*bench.dashboard, "Saved"));
    const auto pending = bench.paint();
    EXPECT_FALSE (bench.dashboard->getChartInteraction().view.valid);
    EXPECT_EQ (countPixels (pending, plot, isVioletish), 0);

    // A page whose section the saved report lacks gets the message and no plot.
    click (*findChild (*bench.dashboard, "Saved"));
    bench.showPageOfChart (10);
    const auto message = bench.paint();
    EXPECT_FALSE (bench.dashboard->getChartInteraction().view.valid);
    EXPECT_EQ (countPixels (message, plot, isVioletish), 0);
}

TEST (SavedCharts, AnAttackReleaseTraceOverlaidOnItselfLiesOnTheLiveCurve)
{
    // The live charts show milliseconds around the event; 26 puts 0 ms at the burst's end.
    for (const auto& [chart, section] : { std::pair { 10, "short_burst" }, std::pair { 26, "release_floor_burst" } })
    {
        SCOPED_TRACE (chart);
        SavedTraceBench bench;
        bench.takeCompleted (traceFocusComp, reportWith (traceFocusComp, "{ " + burstSection (section) + " }"));
        ASSERT_TRUE (bench.dashboard->saveCurrentTrace ("self"));
        bench.showPageOfChart (chart);

        const auto withSaved = bench.paint();
        const auto plot = bench.dashboard->getChartInteraction().view.plotBounds.toNearestInt();
        click (*findChild (*bench.dashboard, "Saved"));
        const auto liveOnly = bench.paint();

        // Every pixel that differs between the two paints is drawn by the saved overlay; more than
        // 150 of them must exist for the check below to mean anything.
        const auto changed = changedPixels (withSaved, liveOnly, plot);
        ASSERT_GT (changed.size(), 150u);

        int offCurve = 0;

        for (const auto& p : changed)
        {
            bool nearLive = false;

            // Each changed pixel needs an amber live-curve pixel within a 9 × 9 window around it;
            // a single miss counts as off the curve.
            for (int dy = -4; dy <= 4 && ! nearLive; ++dy)
                for (int dx = -4; dx <= 4 && ! nearLive; ++dx)
                    nearLive = isAmberish (liveOnly.getPixelAt (p.x + dx, p.y + dy));

            offCurve += nearLive ? 0 : 1;
        }

        EXPECT_EQ (offCurve, 0) << "of " << changed.size() << " changed pixels";
    }
}

TEST (SavedCharts, NoSavedCurveOnBarsByCategory)
{
    const auto bands = R"("band_limited_pumping": { "bands": [ { "band": "Low", "pumping_depth_db": 2.0 }, { "band": "High", "pumping_depth_db": 1.0 } ] })";
    // dropLastCharacters(2) removes the closing " }" of the burst section, so the bands entry
    // lands inside pink_noise_burst, and the trailing " } }" closes that section and then the
    // outer object.
    const auto pumping = "{ " + burstSection ("pink_noise_burst").dropLastCharacters (2) + ", " + bands + " } }";
    const auto waveforms = R"({ "stereo": { "time_sec": [ 0.5, 1, 2, 3, 4 ], "left_waveform": [ 0.1, -0.1, 0.2, -0.2, 0.05 ], "right_waveform": [ 0.05, -0.05, 0.1, -0.1, 0.02 ] } })";
    // Stereo metrics without waveform arrays make chart 32 draw bars, so the saved waveforms are
    // not overlaid on them.
    const auto metrics = R"({ "stereo": { "late_tail_width_like": 0.4, "late_tail_correlation": 0.7 } })";

    const struct
    {
        const char* situation;
        int kind, chart;
        juce::String saved, live;
        bool overlaid;
    } rows[] {
        { "band pumping bars of a Multiband Comp trace", traceFocusMultibandComp, 25, pumping, pumping, false },
        { "stereo metric bars of a Reverb trace", traceFocusReverb, 32, waveforms, metrics, false },
        { "the broadband pumping curve of a Comp trace", traceFocusComp, 25, pumping, pumping, true },
        { "stereo waveforms of a Reverb trace", traceFocusReverb, 32, waveforms, waveforms, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.situation);
        SavedTraceBench bench;
        bench.takeCompleted (row.kind, reportWith (row.kind, row.saved));
        ASSERT_TRUE (bench.dashboard->saveCurrentTrace ("saved"));
        bench.takeCompleted (row.kind, reportWith (row.kind, row.live));
        // A newly completed trace of the same kind leaves the saved trace selected, so the first
        // paint includes the saved curve wherever it can be overlaid.
        ASSERT_TRUE (bench.dashboard->isShowingSaved());
        bench.showPageOfChart (row.chart);

        const auto withSaved = bench.paint();
        const auto plot = bench.dashboard->getChartInteraction().view.plotBounds.toNearestInt();
        click (*findChild (*bench.dashboard, "Saved"));
        // Overlaid rows must show at least one pixel that changes when "Saved" is switched off;
        // rows drawn as bars must not change at all.
        EXPECT_EQ (changedPixels (withSaved, bench.paint(), plot).empty(), ! row.overlaid);
    }
}
} // namespace saved_charts_test
