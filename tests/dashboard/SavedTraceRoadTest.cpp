// A saved trace from end to end: two Comp traces of the fixture's compressor (played through
// its model in-process and evaluated), the first saved through the overlay menu's dialog and
// drawn over the second's static curve, then read back from the library file.
#include "SavedTraceTestSupport.h"

#include "dashboard/ReportSections.h"
#include "dashboard/SavedTraces.h"
#include "library/LibraryTestSupport.h"
#include "report/FixtureTraceRender.h"

#include <gtest/gtest.h>

namespace saved_trace_road_test
{
using namespace dashboard_test;
using editor_test::click;
using editor_test::findChild;

namespace
{
FixtureCompressorSettings compressorWithRatio (float ratio)
{
    FixtureCompressorSettings compressor;
    compressor.thresholdDb = -30.0f;
    compressor.ratio = ratio;
    compressor.kneeDb = 0.0f;
    return compressor;
}

juce::var compReportOfRatio (float ratio)
{
    FixtureSettings settings;
    settings.model = FixtureModel::compressor;
    settings.compressor = compressorWithRatio (ratio);
    auto capture = renderTraceThroughFixture (traceFocusComp, settings, 48000.0);
    capture.measuredLeft = capture.measuredRight = capture.measured;
    return evaluateCompletedTrace (traceFocusComp, capture, 48000.0);
}

std::unique_ptr<TraceReportSnapshot> completedComp (const juce::var& report)
{
    auto snapshot = makeSnapshot (traceFocusComp, report, true, 1.0f);
    snapshot->testSetKey = "comp";
    return snapshot;
}

/** The bright rows of pixel column `x` between `top` and `bottom`. */
std::vector<int> brightRows (const juce::Image& image, int x, int top, int bottom)
{
    std::vector<int> rows;

    for (int y = top; y < bottom; ++y)
        if (image.getPixelAt (x, y).getBrightness() > 0.45f)
            rows.push_back (y);

    return rows;
}
} // namespace

TEST (SavedTraceRoad, ARatio2TraceOverTheRatio4TraceAndBackFromTheFile)
{
    if (! editor_test::hasDisplay())
        GTEST_SKIP() << "no display";

    const auto ratio2 = compReportOfRatio (2.0f);
    const auto ratio4 = compReportOfRatio (4.0f);

    SavedTraceBench bench;
    bench.dashboard->targetName = "Fixture Comp";
    bench.dashboard->targetMaker = "Fixture Works";
    bench.take (completedComp (ratio2));

    TraceReportDashboard::applyOverlayMenuResult (bench.dashboard.get(), 1);
    answerDialog (1, "Ratio 2");
    ASSERT_EQ (bench.entries().size(), 1u);

    bench.take (completedComp (ratio4));
    ASSERT_TRUE (bench.dashboard->isShowingSaved());
    bench.showPageOfChart (9);
    click (*findChild (*bench.dashboard, "Current")); // inside the plot only the saved curve is bright now

    const auto image = bench.paint();
    test_utils::writeScreenshot (image, "dashboard-saved-overlay.png");

    // Each point of the saved curve above the threshold sits where ratio 2 puts it, clear of ratio 4.
    const auto view = bench.dashboard->getChartInteraction().view;
    ASSERT_TRUE (view.valid);
    const PlotMapping mapping { view.plotBounds, view.visible, false, false };
    const auto saved = readPairedArrays (getMeasuredSection (parseSavedTraceReport (bench.entries()[0]), "static_curve"), "measured_input_rms_db", "measured_output_rms_db");
    const auto plot = view.plotBounds.toNearestInt();
    int checked = 0;

    for (size_t i = 0; i < saved.size(); ++i)
    {
        const auto input = saved.x[i];

        if (! saved.isFinitePair (i) || input < -24.0f)
            continue;

        const auto x = (int) std::lround (mapping.x (input));
        const auto atRatio2 = mapping.y (fixtureCompressorCurveDb (input, compressorWithRatio (2.0f)));
        const auto atRatio4 = mapping.y (fixtureCompressorCurveDb (input, compressorWithRatio (4.0f)));
        ASSERT_GT (atRatio4 - atRatio2, 12.0f) << "input " << input;

        // The range is fitted to the 4:1 curve: louder saved points sit on its top edge.
        if (atRatio2 < view.plotBounds.getY() + 4.0f)
            continue;

        const auto rows = brightRows (image, x, plot.getY(), plot.getBottom());
        const auto near = [&rows] (float y, float distance)
        { return std::any_of (rows.begin(), rows.end(), [y, distance] (int row)
              { return std::abs ((float) row - y) <= distance; }); };

        EXPECT_TRUE (near (atRatio2, 3.0f)) << "input " << input << " dB: saved curve at y " << atRatio2;
        EXPECT_FALSE (near (atRatio4, 3.0f)) << "input " << input << " dB";
        ++checked;
    }

    EXPECT_GE (checked, 3);

    // A fresh store reads the same trace back, and a fresh dashboard draws it the same way.
    DiagnosticLibraryStore reread (bench.store.getFile());
    ASSERT_EQ (reread.entries().size(), 1u);
    {
        // The loader gives an entry without a behaviour signature its character (the saving store
        // takes in what the file holds too); the report is compared apart (it is long).
        auto back = reread.entries()[0];
        auto kept = bench.entries()[0];
        EXPECT_TRUE (back.traceReport == kept.traceReport);
        EXPECT_TRUE (back.behaviorSignature.isNotEmpty());
        back.behaviorSignature = kept.behaviorSignature = back.traceReport = kept.traceReport = {};
        EXPECT_EQ (library_tests::describe (back), library_tests::describe (kept));
        EXPECT_EQ (back.manufacturer, "Fixture Works");
    }

    TraceReportDashboard fresh (bench.processor, reread);
    fresh.setBounds (bench.dashboard->getBounds());
    fresh.updateFromSnapshot (std::move (*completedComp (ratio4)));
    ASSERT_EQ (fresh.getSavedTraceKeys(), juce::StringArray (reread.entries()[0].key));

    for (auto* child : fresh.getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            box->setSelectedId (1, juce::sendNotificationSync);

    while (fresh.getCurrentPage().chartNumber != 9)
        click (*findChild (fresh, ">"));

    click (*findChild (fresh, "Current"));
    const auto again = fresh.createComponentSnapshot (fresh.getLocalBounds(), false);

    for (int y = plot.getY(); y < plot.getBottom(); ++y)
        for (int x = plot.getX(); x < plot.getRight(); ++x)
            ASSERT_EQ (again.getPixelAt (x, y), image.getPixelAt (x, y)) << x << ", " << y;
}
} // namespace saved_trace_road_test
