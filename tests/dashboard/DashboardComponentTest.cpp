// The dashboard component on made-up snapshots: snapshot intake, page buttons, tiles, the
// mouse over charts and over the summary page, the hidden-current frame, the band box and the
// column of explanation cards.
#include "DashboardTestSupport.h"
#include "TextRecordingContext.h"

#include "dashboard/DashboardLayout.h"
#include "dashboard/TraceReportDashboard.h"
#include "drawing/InterfacePalette.h"
#include "editor/EditorTestSupport.h"
#include "processor/BrivolanAudioProcessor.h"

#include <gtest/gtest.h>

namespace dashboard_component_test
{
using namespace dashboard_test;
using editor_test::findChild;
using editor_test::mouseEventOn;

namespace
{
/** Records the wheel events that reach it from its child. */
struct WheelRecorder : juce::Component
{
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    int wheels = 0;
};

/** A dashboard 900 x 700 px in a parent; with that height the summary tiles leave the plot's lower part free. */
struct DashboardFixture
{
    DashboardFixture()
    {
        parent.setSize (900, 700);
        parent.addAndMakeVisible (dashboard);
        dashboard.setBounds (parent.getLocalBounds());
    }

    void take (std::unique_ptr<TraceReportSnapshot> snapshot) { dashboard.updateFromSnapshot (std::move (*snapshot)); }

    juce::Image paint() { return dashboard.createComponentSnapshot (dashboard.getLocalBounds(), false); }

    void press (const char* name)
    {
        findChild (dashboard, name)->triggerClick();
        editor_test::pumpMessages (10);
    }

    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        dashboard.mouseDown (mouseEventOn (dashboard, from, from));
        dashboard.mouseDrag (mouseEventOn (dashboard, to, from));
        dashboard.mouseUp (mouseEventOn (dashboard, to, from));
    }

    void wheel (juce::Point<float> at, float deltaY)
    {
        juce::MouseWheelDetails details { 0.0f, deltaY, false, false, false };
        dashboard.mouseWheelMove (mouseEventOn (dashboard, at, at), details);
    }

    BrivolanAudioProcessor processor;
    WheelRecorder parent;
    TraceReportDashboard dashboard { processor };
};

// Chart area (14, 129, 872, 485) and its plot, with the dashboard 900 x 700 px; the static
// curve of a Comp report's first chart page maps into the plot narrowed by 9 px at each side.
const juce::Rectangle<float> plot { 64.0f, 179.0f, 800.0f, 402.0f };
const juce::Rectangle<float> staticCurvePlot { 73.0f, 179.0f, 782.0f, 402.0f };

/** A Comp report whose static curve has three steps. */
juce::var compReport()
{
    return makeReport ("comp", "comp", R"({ "static_curve": { "measured_input_rms_db": [ -60, -30, 0 ], "measured_output_rms_db": [ -60, -30, -10 ] } })");
}

} // namespace

TEST (DashboardComponent, OnlyALaterSnapshotOfAnotherKindReturnsToTheSummary)
{
    DashboardFixture f;
    f.press (">");
    f.press (">");
    ASSERT_EQ (f.dashboard.getPageIndex(), 2);

    f.take (makeSnapshot (3)); // the first snapshot, whatever its kind, keeps the page
    EXPECT_EQ (f.dashboard.getPageIndex(), 2);
    EXPECT_EQ (f.dashboard.buildReportPages().size(), 9u);

    f.take (makeSnapshot (3));
    EXPECT_EQ (f.dashboard.getPageIndex(), 2);

    f.take (makeSnapshot (6));
    EXPECT_EQ (f.dashboard.getPageIndex(), 0);
    EXPECT_FALSE (findChild (f.dashboard, "<")->isEnabled());
    EXPECT_FALSE (findChild (f.dashboard, "Summary")->isEnabled());
    EXPECT_TRUE (findChild (f.dashboard, ">")->isEnabled());
}

TEST (DashboardComponent, AZoomLastsUntilThePageOrTheReportObjectChanges)
{
    DashboardFixture f;
    const auto report = compReport();
    f.take (makeSnapshot (0, report, true, 1.0f));
    f.press (">");
    f.paint();
    ASSERT_TRUE (f.dashboard.getChartInteraction().view.valid);
    EXPECT_EQ (f.dashboard.getChartInteraction().view.plotBounds, staticCurvePlot);

    f.drag (plot.getCentre(), plot.getCentre() + juce::Point<float> (120.0f, 80.0f));
    ASSERT_TRUE (f.dashboard.getChartInteraction().zoom.active);

    // The same report object again (as a completed trace republishes it), with progress moving.
    for (int i = 0; i < 3; ++i)
    {
        f.take (makeSnapshot (0, report, true, 1.0f));
        f.paint();
        EXPECT_TRUE (f.dashboard.getChartInteraction().zoom.active) << i;
    }

    f.take (makeSnapshot (0, compReport(), true, 1.0f)); // a new evaluation
    EXPECT_FALSE (f.dashboard.getChartInteraction().zoom.active);

    f.wheel (plot.getCentre(), 1.0f);
    ASSERT_TRUE (f.dashboard.getChartInteraction().zoom.active);
    f.press (">");
    EXPECT_FALSE (f.dashboard.getChartInteraction().zoom.active);

    // A double click in the plot returns to the full view.
    f.paint();
    f.wheel (plot.getCentre(), 1.0f);
    ASSERT_TRUE (f.dashboard.getChartInteraction().zoom.active);
    f.dashboard.mouseDoubleClick (mouseEventOn (f.dashboard, plot.getCentre(), plot.getCentre()));
    EXPECT_FALSE (f.dashboard.getChartInteraction().zoom.active);
}

TEST (DashboardComponent, TheSummaryPageLeavesNoPlotBehindForTheMouse)
{
    DashboardFixture f;
    f.take (makeSnapshot (0, compReport(), true, 1.0f));
    f.press (">");
    f.paint(); // chart 9 registers its plot
    ASSERT_TRUE (f.dashboard.getChartInteraction().view.valid);

    f.press ("Summary");
    f.paint();
    ASSERT_EQ (f.dashboard.getSummaryTiles().size(), 7u);
    const auto belowTiles = juce::Point<float> (400.0f, 520.0f);
    ASSERT_TRUE (plot.contains (belowTiles));
    ASSERT_GT (belowTiles.y, f.dashboard.getSummaryTiles().back().bounds.getBottom());

    f.drag (belowTiles, belowTiles + juce::Point<float> (200.0f, 40.0f));
    EXPECT_FALSE (f.dashboard.getChartInteraction().zoom.active);
    EXPECT_FALSE (f.dashboard.getChartInteraction().drag.active);
    EXPECT_EQ (f.dashboard.getPageIndex(), 0);

    // The wheel there is the parent's.
    f.wheel (belowTiles, 1.0f);
    EXPECT_FALSE (f.dashboard.getChartInteraction().zoom.active);
    EXPECT_EQ (f.parent.wheels, 1);

    // A tile over the old plot opens its page.
    const auto tile = f.dashboard.getSummaryTiles()[2];
    f.dashboard.mouseDown (mouseEventOn (f.dashboard, tile.bounds.getCentre(), tile.bounds.getCentre()));
    EXPECT_EQ (f.dashboard.getPageIndex(), 3);
    EXPECT_FALSE (f.dashboard.getChartInteraction().drag.active);
}

TEST (DashboardComponent, APendingPageLeavesNoPlotBehind)
{
    DashboardFixture f;
    f.take (makeSnapshot (0, compReport(), true, 1.0f));
    f.press (">");
    f.paint();
    ASSERT_TRUE (f.dashboard.getChartInteraction().view.valid);

    // A new trace starts: the same page now waits for its chapter.
    auto running = makeSnapshot (0, {}, false, 0.1f);
    running->traceRunning = true;
    f.take (std::move (running));
    ASSERT_EQ (f.dashboard.getPageIndex(), 1);
    f.paint();
    EXPECT_FALSE (f.dashboard.getChartInteraction().view.valid);

    f.drag (plot.getCentre(), plot.getCentre() + juce::Point<float> (120.0f, 80.0f));
    EXPECT_FALSE (f.dashboard.getChartInteraction().zoom.active);
}

TEST (DashboardComponent, HidingTheCurrentMeasurementDrawsTheFrameBadge)
{
    DashboardFixture f;
    f.take (makeSnapshot (0, compReport(), true, 1.0f));
    f.press (">");
    const juce::Rectangle<int> badgeText { 88, 189, 102, 16 };

    const auto shown = f.paint();
    f.press ("Current");
    ASSERT_FALSE (f.dashboard.isShowingCurrent());
    const auto hidden = f.paint();

    EXPECT_EQ (brightPixels (shown, badgeText), 0);
    EXPECT_GT (brightPixels (hidden, badgeText), 40);
}

TEST (DashboardComponent, TheBandBoxOfADynamicEqLevelPage)
{
    // The bands' peaks, which the curve shows; their means would call a narrow 2.5 dB dip mild.
    const auto measured = R"({ "level_dependency": { "band_summary": { "low_mean_abs_db": 0, "mid_mean_abs_db": 0, "high_mean_abs_db": 0.3, "low_peak_abs_db": 0.005, "mid_peak_abs_db": 0.05, "high_peak_abs_db": 2.5 } } })";

    for (const auto& [kind, key, boxed] : { std::tuple { 3, "dynamic_eq", true }, std::tuple { 1, "eq", false } })
    {
        DashboardFixture f;
        f.take (makeSnapshot (kind, makeReport (key, key, measured), true, 1.0f));

        for (int i = 0; i < 7; ++i)
            f.press (">");

        ASSERT_EQ (f.dashboard.getCurrentPage().chartNumber, 7);
        const auto image = f.paint();

        // Row dots at (box x + 9.2, box top + 11.5 + 15 i), the box 8 px inside the plot's top right.
        const auto dot = [&] (int row)
        { return image.getPixelAt (715, 218 + 15 * row); };
        EXPECT_EQ (isAmberish (dot (2)), boxed) << "High, 2.5 dB: strong";
        EXPECT_EQ (isAmberish (dot (3)), boxed) << "Result: strong";
        EXPECT_FALSE (isAmberish (dot (0))) << "Low, 0.005 dB: flat";
    }
}

TEST (DashboardComponent, TheCardColumnKeepsItsTextsInsideItsCardAndItsToggles)
{
    DashboardFixture f;
    f.take (makeSnapshot (0)); // no findings yet: the notice, then the provenance lines

    // Tall enough for every provenance line, and so short that only some fit.
    for (const auto height : { 700, 420 })
    {
        f.dashboard.setSize (631, height);
        f.dashboard.setShowExplanationCards (true);
        const auto areas = dashboardPaintAreas (631.0f, (float) height, true);

        for (const auto* name : { "Current", "Saved" })
            EXPECT_TRUE (areas.pagePanel.contains (findChild (f.dashboard, name)->getBounds().toFloat())) << name << " at " << height;

        juce::Image image (juce::Image::ARGB, 631, height, true);
        TextRecordingContext context (image);
        {
            juce::Graphics g (context);
            f.dashboard.paintEntireComponent (g, false);
        }

        std::vector<DrawnText> column;

        for (const auto& text : context.texts())
            if (text.box.getX() >= areas.cards.getX() && text.box.getY() >= areas.cards.getY())
                column.push_back (text);

        ASSERT_FALSE (column.empty());
        EXPECT_EQ (column.front().text, "Chapter Summary") << height; // whole, no toggle over it

        for (const auto& text : column)
            EXPECT_TRUE (areas.cards.reduced (4.0f).contains (text.box)) << "\"" << text.text << "\" leaves the card at " << height;

        const auto cut = column.back().text == juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
        EXPECT_EQ (cut, height == 420) << "last line \"" << column.back().text << "\"";
    }

    // Without the column the toggles go back beside the full-width page title.
    f.dashboard.setShowExplanationCards (false);
    EXPECT_EQ (findChild (f.dashboard, "Saved")->getRight(), 631 - 24);
}
} // namespace dashboard_component_test
