// Every chart page of real reports: each trace type's program played through one of the
// fixture's models in-process, evaluated, and drawn by the dispatched painters.
#include "DashboardTestSupport.h"

#include "dashboard/ChartDispatchTable.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/ReportPageCatalogue.h"
#include "dashboard/TraceReportDashboard.h"
#include "editor/EditorTestSupport.h"
#include "processor/BrivolanAudioProcessor.h"
#include "report/FixtureTraceRender.h"

#include <gtest/gtest.h>

#include <map>

using namespace dashboard_test;

namespace
{
constexpr double sampleRate = 48000.0;

struct TracedKind
{
    const char* name;
    int focus;
    FixtureModel model;
    int picturedChart; // the page written as a picture
};

const TracedKind tracedKinds[] {
    { "eq", traceFocusEq, FixtureModel::eq, 6 },
    { "comp", traceFocusComp, FixtureModel::compressor, 10 },
    { "multiband", traceFocusMultibandComp, FixtureModel::compressor, 25 },
    { "limiter", traceFocusLimiter, FixtureModel::limiter, 15 },
    { "saturation", traceFocusSaturation, FixtureModel::tanhSaturator, 17 },
    { "reverb", traceFocusReverb, FixtureModel::reverb, 29 },
};

/** The report of one kind, rendered once per test run. */
const juce::var& reportOf (const TracedKind& kind)
{
    static std::map<int, juce::var> reports;
    auto& report = reports[kind.focus];

    if (report.isVoid())
    {
        FixtureSettings settings;
        settings.model = kind.model;
        settings.eq = { FixtureEqShape::bell, 1000.0f, 6.0f, 1.0f, -24.0f };
        auto capture = renderTraceThroughFixture (kind.focus, settings, sampleRate);
        capture.measuredLeft = capture.measuredRight = capture.measured; // the mono model feeds both channels
        report = evaluateCompletedTrace (kind.focus, capture, sampleRate);
    }

    return report;
}

/** A completed trace of the kind; chart 4 reads the live impulse, here that of a clean path at 48 kHz. */
std::unique_ptr<TraceReportSnapshot> completedTrace (const TracedKind& kind)
{
    auto snapshot = makeSnapshot (kind.focus, reportOf (kind), true, 1.0f);

    for (int i = 0; i < curveSizes::impulse; ++i)
    {
        snapshot->impulseTimeMs[i] = (float) (i - 256) / 48.0f;
        snapshot->impulseResponse[i] = i == 256 ? 1.0f : 0.0f;
    }

    return snapshot;
}

/** The section a chart draws; the snapshot's impulse for chart 4. */
juce::String sectionOfChart (const ChartDispatchEntry& chart)
{
    static const std::map<int, const char*> ownSections { { 8, "residual" }, { 9, "static_curve" }, { 24, "level_ramp" }, { 28, "impulse" }, { 29, "impulse" }, { 32, "stereo" } };
    const auto own = ownSections.find (chart.chartNumber);
    return own != ownSections.end() ? juce::String (own->second) : chart.section;
}

/** A section counts as measured when it says so, or, without that flag (the EQ sections), when it exists. */
bool isMeasured (const juce::var& section)
{
    if (! section.isObject())
        return false;

    return ! section.getDynamicObject()->hasProperty ("measurement_available") || (bool) section["measurement_available"];
}

/** The pixels of `area` in a clear colour: curves, bars and fills, but not the grey grid or labels. */
int colouredPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getSaturation() > 0.3f && image.getPixelAt (x, y).getAlpha() > 100 ? 1 : 0;

    return count;
}

juce::File pictureOf (const TracedKind& kind, int chart)
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (juce::String ("dashboard-") + kind.name + "-chart-" + juce::String (chart) + ".png");
}
} // namespace

TEST (ChartsOfFixtureReports, EveryMeasuredPageDrawsARegisteredChart)
{
    for (const auto& kind : tracedKinds)
    {
        const auto snapshot = completedTrace (kind);
        const auto measured = snapshot->reportJson["measured_behavior"];
        int drawnPages = 0;

        for (const auto& page : buildReportPages (kind.focus))
        {
            const auto* chart = findChartDispatchEntry (page.chartNumber);

            if (chart == nullptr)
                continue;

            const auto sectionName = sectionOfChart (*chart);

            if (sectionName.isNotEmpty() && ! isMeasured (measured[juce::Identifier (sectionName)]))
            {
                ADD_FAILURE() << kind.name << " chart " << page.chartNumber << ": section " << sectionName << " not measured";
                continue;
            }

            const juce::Rectangle<float> area { 14.0f, 10.0f, 872.0f, 485.0f };
            juce::Image image (juce::Image::ARGB, 900, 520, true);
            ChartInteraction interaction;
            ChartCanvas canvas (*snapshot, interaction);

            {
                juce::Graphics g (image);
                chart->painter (canvas, g, area, *chart);
            }

            EXPECT_TRUE (canvas.message.isEmpty()) << kind.name << " chart " << page.chartNumber << ": " << canvas.message;

            // The residual bars are the one chart without a zoomable plot.
            EXPECT_EQ (interaction.view.valid, page.chartNumber != 8) << kind.name << " chart " << page.chartNumber;
            EXPECT_GT (colouredPixels (image, reportPlotArea (area).toNearestInt()), 200) << kind.name << " chart " << page.chartNumber;
            ++drawnPages;
        }

        EXPECT_GT (drawnPages, 5) << kind.name;
    }
}

TEST (ChartsOfFixtureReports, APictureOfOnePagePerTraceType)
{
    for (const auto& kind : tracedKinds)
    {
        BrivolanAudioProcessor processor;
        TraceReportDashboard dashboard (processor);
        dashboard.setSize (900, 700);
        dashboard.updateFromSnapshot (std::move (*completedTrace (kind)));

        const auto pages = buildReportPages (kind.focus);
        const auto index = std::find_if (pages.begin(), pages.end(), [&] (const ReportPage& page)
                               { return page.chartNumber == kind.picturedChart; })
                           - pages.begin();
        ASSERT_LT ((size_t) index, pages.size()) << kind.name;

        for (int i = 0; i < index; ++i)
        {
            editor_test::findChild (dashboard, ">")->triggerClick();
            editor_test::pumpMessages (5);
        }

        ASSERT_EQ (dashboard.getCurrentPage().chartNumber, kind.picturedChart) << kind.name;
        const auto picture = dashboard.createComponentSnapshot (dashboard.getLocalBounds(), false);
        EXPECT_TRUE (dashboard.getChartInteraction().view.valid) << kind.name;

        const auto file = pictureOf (kind, kind.picturedChart);
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }
}
