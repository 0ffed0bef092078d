// The charts of reports of third-party plug-ins (tests/dashboard/data), drawn by the dashboard
// with another setting of the same target as the saved trace: gaps in the data, the ranges that
// show the data's shape, and the saved curves inside them.
#include "RealReportSupport.h"
#include "SavedTraceTestSupport.h"

#include "dashboard/ChartPlotting.h"

#include <gtest/gtest.h>

namespace charts_of_real_reports_test
{
using namespace dashboard_test;
using editor_test::click;
using editor_test::findChild;

namespace
{
const RealReport& realReport (const juce::String& name)
{
    for (const auto& real : realReports())
        if (real.name == name)
            return real;

    ADD_FAILURE() << "no report " << name;
    return realReports().front();
}

/** A page as the dashboard shows it: its pixels and the plot it registered. */
struct ShownPage
{
    juce::Image image;
    ChartView view;
};

/** The chart of the report, with its partner (or itself) saved beside it when `withSaved`, the current trace shown or hidden. */
ShownPage showChart (const RealReport& real, int chart, bool withSaved, bool currentShown = true)
{
    SavedTraceBench bench;
    const auto* partner = partnerOf (real);
    bench.take (completedRealTrace (partner != nullptr ? *partner : real));
    EXPECT_TRUE (bench.dashboard->saveCurrentTrace ("other setting"));
    bench.take (completedRealTrace (real));

    if (bench.dashboard->isShowingSaved() != withSaved)
        click (*findChild (*bench.dashboard, "Saved"));

    if (! currentShown)
        click (*findChild (*bench.dashboard, "Current"));

    bench.showPageOfChart (chart);
    auto image = bench.paint();
    return { image, bench.dashboard->getChartInteraction().view };
}

bool isAmberOrViolet (juce::Colour c)
{
    const auto amber = c.getRed() > 180 && c.getGreen() > 120 && c.getBlue() < 130;
    const auto violet = c.getBlue() > 150 && c.getBlue() > c.getGreen() + 30;
    return amber || violet;
}

/** The vertical extent of every current curve's points, as a share of the plot's height. */
float shareOfHeight (const ChartView& view, size_t curves)
{
    auto top = std::numeric_limits<float>::infinity(), bottom = -top;

    for (size_t c = 0; c < juce::jmin (curves, view.curves.size()); ++c)
    {
        for (const auto& p : view.curves[c])
        {
            top = juce::jmin (top, p.y);
            bottom = juce::jmax (bottom, p.y);
        }
    }

    return (bottom - top) / view.plotBounds.getHeight();
}
} // namespace

TEST (RealReportCharts, AStretchWithoutDataIsAGapInTheCurve)
{
    // The broadband pumping curves hold no point from 0.51 s to 1.99 s: nothing is drawn across it, current or saved.
    for (const auto* name : { "ZamChild670_comp_default", "ZamChild670_comp_ac-threshold-1", "ZamGateX2_comp_threshold-30" })
    {
        for (const auto withSaved : { false, true })
        {
            SCOPED_TRACE (juce::String (name) + (withSaved ? " with saved" : ""));
            const auto page = showChart (realReport (name), 25, withSaved);
            ASSERT_TRUE (page.view.valid);
            const PlotMapping mapping { page.view.plotBounds, page.view.visible, false, false };
            const auto plot = page.view.plotBounds.toNearestInt();
            int columns = 0, marked = 0;

            // A line across would mark every column; the value box's dots mark a few.
            for (auto x = (int) mapping.x (0.6f); x < (int) mapping.x (1.9f); ++x, ++columns)
            {
                auto any = false;

                for (int y = plot.getY(); y < plot.getBottom() && ! any; ++y)
                    any = isAmberOrViolet (page.image.getPixelAt (x, y));

                marked += any ? 1 : 0;
            }

            EXPECT_LT (marked, columns / 20) << "of " << columns << " columns";
            EXPECT_GT (page.view.curves.size(), withSaved ? 1u : 0u);
        }
    }
}

TEST (RealReportCharts, RangesShowTheShapeOfTheData)
{
    const struct
    {
        const char* report;
        int chart;
        float minShare, maxShare; // of the plot's height the current curves span
        float maxX1; // the x range's end, where a decay settles (0: not checked)
    } rows[] {
        { "ZamChild670_limiter_input-0dB-time-1", 15, 0.6f, 1.0f, 0.0f }, // crest steps of 3 to 7 dB
        { "ZamAutoSat_saturation_default", 16, 0.6f, 1.0f, 0.0f }, // the drive curve's bend
        { "SoulForce_saturation_shape-0.9", 16, 0.6f, 1.0f, 0.0f },
        { "3BandEQ_eq_low6dB-high-6dB", 2, 0.6f, 1.0f, 0.0f }, // phase within half a radian
        { "ZamPhono_eq_riaa-playback", 3, 0.6f, 1.0f, 0.0f }, // group delay of 2.5 ms
        { "ZamGateX2_comp_threshold-60", 25, 0.6f, 1.0f, 0.0f }, // a gate opening
        { "ZamChild670_comp_default", 10, 0.0f, 0.4f, 0.0f }, // an attack of 0.2 dB stays small on 1 dB at least
        { "ZamChild670_dynamic_eq_default", 7, 0.6f, 1.0f, 0.0f }, // a level dependency of 21 dB
        { "ZamPhono_eq_riaa-playback", 7, 0.0f, 0.1f, 0.0f }, // none (0.1 dB) stays flat
        { "DragonflyEarlyReflections_reverb_size-20", 28, 0.6f, 1.0f, 0.5f }, // a decay at its floor by 0.19 s
        { "ZamDelay_reverb_time-160", 31, 0.6f, 1.0f, 0.5f }, // band envelopes gone after the echo
        { "MVerb_reverb_decay-50", 28, 0.6f, 1.0f, 6.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.report) + " chart " + juce::String (row.chart));
        const auto page = showChart (realReport (row.report), row.chart, false);
        ASSERT_TRUE (page.view.valid);
        ASSERT_FALSE (page.view.curves.empty());

        const auto share = shareOfHeight (page.view, page.view.curves.size());
        EXPECT_GE (share, row.minShare);
        EXPECT_LE (share, row.maxShare);

        if (row.maxX1 > 0.0f)
        {
            EXPECT_LE (page.view.visible.x1, row.maxX1);
        }
    }
}

TEST (RealReportCharts, SavedCurvesLieInsideThePlotInEveryState)
{
    // Another setting's curves reach far beyond the current ones: the ranges hold them, current shown or hidden.
    const struct
    {
        const char* report;
        int chart;
    } rows[] {
        { "ZamChild670_comp_default", 9 }, // a harder static curve
        { "ZamChild670_comp_default", 10 }, // 17 dB of attack over 11 dB, in ms after the event
        { "ZamChild670_comp_default", 25 }, // pumping around 12 dB over 3 dB
        { "ZamChild670_comp_default", 26 }, // a release from 17 dB over one from 8 dB
        { "SoulForce_saturation_shape-0.5", 16 }, // a drive curve up to 17 dB
        { "MVerb_reverb_decay-50", 28 }, // a decay twice as long
    };

    for (const auto& row : rows)
    {
        for (const auto currentShown : { true, false })
        {
            SCOPED_TRACE (juce::String (row.report) + " chart " + juce::String (row.chart) + (currentShown ? "" : ", current hidden"));
            const auto page = showChart (realReport (row.report), row.chart, true, currentShown);
            ASSERT_TRUE (page.view.valid);
            ASSERT_GE (page.view.curves.size(), 2u) << "current and saved";

            for (const auto& curve : page.view.curves)
                for (const auto& p : curve)
                    ASSERT_TRUE (page.view.plotBounds.expanded (0.5f).contains (p)) << p.toString();
        }
    }
}
} // namespace charts_of_real_reports_test
