// Every chart page of real reports: each trace type's program played through one of the
// fixture's models in-process, evaluated, and drawn by the dispatched painters.
#include "FixtureReportSupport.h"
#include "RealReportSupport.h"

#include "dashboard/ChartDispatchTable.h"
#include "dashboard/ChartRanges.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/PageTrendText.h"
#include "dashboard/ReportPageCatalogue.h"
#include "dashboard/ReportReaders.h"
#include "dashboard/TraceReportDashboard.h"
#include "drawing/InterfacePalette.h"
#include "editor/EditorTestSupport.h"
#include "processor/BrivolanAudioProcessor.h"

#include <gtest/gtest.h>

#include <map>

namespace charts_of_fixture_reports_test
{
using namespace dashboard_test;

namespace
{
/** The section a chart draws; the snapshot's impulse for chart 4. */
juce::String sectionOfChart (const ChartDispatchEntry& chart)
{
    // Charts 8, 9, 24, 28, 29 and 32 take their section from this map; every other chart falls
    // back to the section its dispatch entry names, and that section may be empty. Charts 28 and
    // 29 both read "impulse".
    static const std::map<int, const char*> ownSections { { 8, "residual" }, { 9, "static_curve" }, { 24, "level_ramp" }, { 28, "impulse" }, { 29, "impulse" }, { 32, "stereo" } };
    const auto own = ownSections.find (chart.chartNumber);
    return own != ownSections.end() ? juce::String (own->second) : chart.section;
}

/** A section counts as measured when it says so, or, without that flag (the EQ sections), when it exists. */
bool isMeasured (const juce::var& section)
{
    if (! section.isObject())
        return false;

    // Anything that is not an object, such as a missing key, is unmeasured. An object without the
    // flag counts as measured. With the flag, its truth value decides, so {
    // "measurement_available": false } is unmeasured.
    return ! section.getDynamicObject()->hasProperty ("measurement_available") || (bool) section["measurement_available"];
}

/** The pixels of `area` in a clear colour: curves, bars and fills, but not the grey grid or labels. */
int colouredPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    // Counts pixels that are both saturated above 0.3 and alpha above 100. Grey grid lines and
    // labels fail the saturation test, and the cleared background fails the alpha test.
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getSaturation() > 0.3f && image.getPixelAt (x, y).getAlpha() > 100 ? 1 : 0;

    return count;
}

// Leaves a 14 px left and 10 px top margin in the 900 x 520 picture, so the chart ends at x 886
// and y 495.
const juce::Rectangle<float> chartArea { 14.0f, 10.0f, 872.0f, 485.0f };

/** What a painter left after drawing one chart of a snapshot into `chartArea` of a 900 x 520 picture. */
struct PaintedChart
{
    // Cleared to transparent, so `colouredPixels` sees only what the painter drew.
    juce::Image image { juce::Image::ARGB, 900, 520, true };
    juce::String message;
    std::vector<LegendEntry> legend;
    bool viewValid = false;
    bool categoryBars = false;
};

// A fresh ChartInteraction and canvas for each call mean no zoom or view carries over from an
// earlier chart. The painter reports its message and legend through the canvas and its plot
// through the interaction.
PaintedChart paintChart (const TraceReportSnapshot& snapshot, const ChartDispatchEntry& chart)
{
    PaintedChart painted;
    ChartInteraction interaction;
    ChartCanvas canvas (snapshot, interaction);

    {
        // The Graphics lives only in this block, so drawing has ended before the results are
        // copied out and the image is handed back.
        juce::Graphics g (painted.image);
        chart.painter (canvas, g, chartArea, chart);
    }

    painted.message = canvas.message;
    painted.legend = canvas.legend;
    painted.viewValid = interaction.view.valid;
    painted.categoryBars = interaction.view.categoryBars;
    return painted;
}

// Writes the file beside the test executable, for example "dashboard-<kind name>-chart-9.png".
juce::File pictureOf (const TracedKind& kind, int chart)
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (juce::String ("dashboard-") + kind.name + "-chart-" + juce::String (chart) + ".png");
}

/** Every page whose section the report measured draws its chart, registers its plot and shows no message. */
void expectEveryMeasuredPageDrawsARegisteredChart (const char* name, const TraceReportSnapshot& snapshot)
{
    // Each page's section name is looked up in this object. A missing key yields a void var, which
    // `isMeasured` rejects.
    const auto measured = snapshot.reportJson["measured_behavior"];
    int drawnPages = 0;

    for (const auto& page : buildReportPages (snapshot.traceFocus))
    {
        // Pages whose chart number has no dispatch entry draw nothing here and are not counted.
        const auto* chart = findChartDispatchEntry (page.chartNumber);

        if (chart == nullptr)
            continue;

        const auto sectionName = sectionOfChart (*chart);

        // An empty section name skips the check. A page that names an unmeasured section is a
        // failure, and its chart is not drawn.
        if (sectionName.isNotEmpty() && ! isMeasured (measured[juce::Identifier (sectionName)]))
        {
            ADD_FAILURE() << name << " chart " << page.chartNumber << ": section " << sectionName << " not measured";
            continue;
        }

        // A non-empty message means the painter showed text instead of a chart.
        const auto painted = paintChart (snapshot, *chart);
        EXPECT_TRUE (painted.message.isEmpty()) << name << " chart " << page.chartNumber << ": " << painted.message;

        EXPECT_TRUE (painted.viewValid) << name << " chart " << page.chartNumber;
        // Bars by category may all stand at the baseline (pumping of thousandths of a dB); curves always show.
        if (! painted.categoryBars)
        {
            // More than 200 coloured pixels inside the plot part of `chartArea` means some curve
            // or fill was actually drawn.
            EXPECT_GT (colouredPixels (painted.image, reportPlotArea (chartArea).toNearestInt()), 200) << name << " chart " << page.chartNumber;
        }
        ++drawnPages;
    }

    // At least four drawn pages per report, so a report whose pages mostly lack dispatch entries
    // still fails.
    EXPECT_GT (drawnPages, 3) << name;
}
} // namespace

TEST (ChartsOfFixtureReports, EveryMeasuredPageDrawsARegisteredChart)
{
    for (const auto& kind : tracedKinds)
        expectEveryMeasuredPageDrawsARegisteredChart (kind.name, *completedTrace (kind));
}

TEST (ChartsOfRealReports, EveryMeasuredPageDrawsARegisteredChart)
{
    // The real reports must number at least 20, and each must carry a non-negative focus before
    // its pages are built.
    ASSERT_GE (realReports().size(), 20u);

    for (const auto& real : realReports())
    {
        ASSERT_GE (real.focus, 0) << real.name;
        expectEveryMeasuredPageDrawsARegisteredChart (real.name.toRawUTF8(), *completedRealTrace (real));
    }
}

TEST (ChartsOfFixtureReports, APictureOfOnePagePerTraceType)
{
    for (const auto& kind : tracedKinds)
    {
        BrivolanAudioProcessor processor;
        TraceReportDashboard dashboard (processor);
        // The same 900 x 700 size as the other dashboard pictures.
        dashboard.setSize (900, 700);
        dashboard.updateFromSnapshot (std::move (*completedTrace (kind)));

        const auto pages = buildReportPages (kind.focus);
        // If no page shows the pictured chart, `index` equals `pages.size()`, and the assertion
        // below stops this kind.
        const auto index = std::find_if (pages.begin(), pages.end(), [&] (const ReportPage& page)
                               { return page.chartNumber == kind.picturedChart; })
                           - pages.begin();
        ASSERT_LT ((size_t) index, pages.size()) << kind.name;

        // Steps forward one page per click from the first page. Pumping messages lets each click
        // take effect before the next.
        for (int i = 0; i < index; ++i)
        {
            editor_test::findChild (dashboard, ">")->triggerClick();
            editor_test::pumpMessages (5);
        }

        ASSERT_EQ (dashboard.getCurrentPage().chartNumber, kind.picturedChart) << kind.name;
        // Taking the snapshot paints the dashboard, and that paint registers the plot checked
        // next.
        const auto picture = dashboard.createComponentSnapshot (dashboard.getLocalBounds(), false);
        EXPECT_TRUE (dashboard.getChartInteraction().view.valid) << kind.name;

        const auto file = pictureOf (kind, kind.picturedChart);
        // Deleted first because a FileOutputStream on an existing file writes at its end, which
        // would append this PNG after an older one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }
}

TEST (ChartsOfFixtureReports, TheNoCompressionLineRunsThroughAUnityTargetsPointsAndAbove4To1Ones)
{
    // Chart 9 draws the "static_curve" section.
    const auto* chart = findChartDispatchEntry (9);
    ASSERT_NE (chart, nullptr);

    // A unity model and a hard-knee 4:1 compressor above -30 dB, both fed the same trace.
    for (const auto& [model, ratio] : { std::pair { FixtureModel::unity, 1.0f }, { FixtureModel::compressor, 4.0f } })
    {
        FixtureSettings settings;
        settings.model = model;
        settings.compressor.thresholdDb = -30.0f;
        settings.compressor.ratio = ratio;
        settings.compressor.kneeDb = 0.0f;
        auto capture = renderTraceThroughFixture (traceFocusComp, settings, 48000.0);
        // The fixture gives one channel, so it is copied to both so that stereo readers find data.
        capture.measuredLeft = capture.measuredRight = capture.measured;
        const auto snapshot = makeSnapshot (traceFocusComp, evaluateCompletedTrace (traceFocusComp, capture, 48000.0), true, 1.0f);

        const juce::Rectangle<float> area { 14.0f, 10.0f, 872.0f, 485.0f };
        juce::Image image (juce::Image::ARGB, 900, 520, true);
        ChartInteraction interaction;
        ChartCanvas canvas (*snapshot, interaction);

        {
            juce::Graphics g (image);
            // Filled with the panel colour so the grey line below is judged against the real
            // background rather than transparency.
            g.fillAll (panelFill);
            chart->painter (canvas, g, area, *chart);
        }

        const auto& view = interaction.view;
        ASSERT_TRUE (view.valid);
        const PlotMapping mapping { view.plotBounds, view.visible, false, false };
        const auto curve = finitePairs (readPairedArrays (snapshot->reportJson["measured_behavior"]["static_curve"], "measured_input_rms_db", "measured_output_rms_db"));
        int checked = 0;

        for (size_t i = 0; i < curve.size(); ++i)
        {
            const auto input = curve.x[i];
            const auto point = mapping.point (input, curve.y[i]);
            // Pixel y grows downward. A point below the line therefore has a larger y than
            // `onLine`.
            const auto onLine = mapping.y (input); // output = input at this input

            // The line sits at output = input, so it lies inside the plot only when the input
            // falls within the vertical range.
            if (input < view.visible.y0 || input > view.visible.y1)
                continue;

            if (ratio == 1.0f)
            {
                // With unity gain the measured point should sit on the line, within 1.5 px.
                EXPECT_NEAR (point.y, onLine, 1.5f) << "unity, input " << input;
            }
            else if (input > -27.0f)
            {
                EXPECT_GT (point.y - onLine, 3.0f) << "4:1, input " << input << " dB lies below the line";

                // The grey line itself is drawn there, whatever the two axes' ranges.
                const auto x = (int) std::lround (point.x);
                auto lineSeen = false;

                // Scans three pixels around the line's y in the point's column. Bright but
                // unsaturated means grey, which tells the line apart from the coloured curve and
                // the dark panel.
                for (int y = (int) onLine - 1; y <= (int) onLine + 1; ++y)
                {
                    const auto c = image.getPixelAt (x, y);
                    lineSeen = lineSeen || (c.getBrightness() > 0.25f && c.getSaturation() < 0.35f);
                }

                EXPECT_TRUE (lineSeen) << "4:1, input " << input;
            }

            ++checked;
        }

        // Each model must leave at least four points inside the visible range.
        EXPECT_GE (checked, 4) << "ratio " << ratio;
    }
}

TEST (ChartsOfFixtureReports, TheLimiterRecoveryShowsEveryEventAndTheReleaseFloorItsFirstPoint)
{
    // Builds a fresh snapshot, canvas and interaction for each call. Only the registered view is
    // returned; the pixels are discarded.
    const auto paintedView = [] (const TracedKind& kind, int chartNumber)
    {
        const auto snapshot = completedTrace (kind);
        juce::Image image (juce::Image::ARGB, 900, 520, true);
        ChartInteraction interaction;
        ChartCanvas canvas (*snapshot, interaction);
        juce::Graphics g (image);
        findChartDispatchEntry (chartNumber)->painter (canvas, g, { 14.0f, 10.0f, 872.0f, 485.0f }, *findChartDispatchEntry (chartNumber));
        return interaction.view;
    };

    // The limiter's recovery: a flat curve with a few events; every event lies inside the range.
    const auto kindOf = [] (int focus)
    { return *std::find_if (std::begin (tracedKinds), std::end (tracedKinds), [focus] (const TracedKind& kind)
          { return kind.focus == focus; }); };

    const auto& limiter = kindOf (traceFocusLimiter);
    const auto recovery = reportOf (limiter)["measured_behavior"]["low_transient_recovery"];
    const auto gains = readFloatArrayByPosition (recovery["curve_level_reduction_db"]);
    const auto view = paintedView (limiter, 14);
    ASSERT_TRUE (view.valid);
    int events = 0;

    for (const auto gain : gains)
    {
        // Only finite gains strictly between 0.05 dB and 23.5 dB count as events. The flat part
        // near zero is skipped.
        if (! std::isfinite (gain) || gain <= 0.05f || gain >= 23.5f)
            continue;

        // Every event must lie at or below the top of the vertical range.
        EXPECT_LE (gain, view.visible.y1) << "an event runs off the top";
        ++events;
    }

    EXPECT_GT (events, 0);
    // A span of more than 0.5 dB keeps the few events from squeezing into a sliver.
    EXPECT_GT (view.visible.y1 - view.visible.y0, 0.5f) << "the range does not collapse onto the flat part";

    // The compressor's release into a low-level floor: its first point is inside the range.
    const auto& comp = kindOf (traceFocusComp);
    const auto release = readResponseSeries (reportOf (comp)["measured_behavior"]["release_floor_burst"], false, true);
    ASSERT_FALSE (release.empty());
    ASSERT_TRUE (release.front().drawable());
    const auto releaseView = paintedView (comp, 26);
    const auto& curve = release.front().curve;

    // Walks the shorter of the two arrays. Only times inside the horizontal range must have gains
    // inside the vertical one.
    for (size_t i = 0; i < juce::jmin (curve.times.size(), curve.gains.size()); ++i)
    {
        if (curve.times[i] < releaseView.visible.x0 || curve.times[i] > releaseView.visible.x1)
            continue;

        EXPECT_GE (curve.gains[i], releaseView.visible.y0) << curve.times[i] << " ms";
        EXPECT_LE (curve.gains[i], releaseView.visible.y1) << curve.times[i] << " ms";
    }
}

TEST (ChartsOfFixtureReports, ATailWindowThatHeldOnlySilenceIsSaidToBeNotMeasured)
{
    // The fixture's 100 ms tail is at the level floor by the late window; a 250 ms pre-delay
    // holds the early window silent too. Last, a report whose three windows all held silence.
    struct Case
    {
        const char* name;
        FixtureReverbSettings reverb;
        juce::StringArray silent;
    };

    // The fields are tail length and pre-delay in ms. "all-silent" renders like "late-silent", and
    // the early and mid spectra are removed from the report afterwards.
    const Case cases[] { { "late-silent", { 100.0f, 0.0f }, { "Late" } }, { "early-and-late-silent", { 100.0f, 250.0f }, { "Early", "Late" } }, { "all-silent", { 100.0f, 0.0f }, { "Early", "Mid", "Late" } } };
    const auto reverbKind = tracedKinds[6];
    // The reverb kind is taken by position, so this guards the assumption that entry 6 is the
    // reverb focus.
    ASSERT_EQ (reverbKind.focus, traceFocusReverb);

    for (const auto& c : cases)
    {
        FixtureSettings settings;
        settings.model = FixtureModel::reverb;
        settings.reverb = c.reverb;
        auto capture = renderTraceThroughFixture (traceFocusReverb, settings, 48000.0);
        capture.measuredLeft = capture.measuredRight = capture.measured;
        auto report = evaluateCompletedTrace (traceFocusReverb, capture, 48000.0);

        // Only the all-silent case edits the report, setting the early and mid spectrum keys to
        // void so all three windows look unmeasured.
        if (c.silent.size() == 3)
            for (const auto* key : { "early_frequency_hz", "early_relative_db", "mid_frequency_hz", "mid_relative_db" })
                report["measured_behavior"]["impulse"].getDynamicObject()->setProperty (key, juce::var());

        const auto snapshot = makeSnapshot (traceFocusReverb, report, true, 1.0f);
        const auto* chart = findChartDispatchEntry (29);
        ASSERT_NE (chart, nullptr);

        const auto painted = paintChart (*snapshot, *chart);
        juce::StringArray legend;

        for (const auto& entry : painted.legend)
            legend.add (entry.name);

        // Silent windows appear as "<window>: not measured (silent)" and drawn ones under their
        // bare name, so each window needs exactly its own form in the legend.
        for (const auto* window : { "Early", "Mid", "Late" })
            EXPECT_TRUE (legend.contains (c.silent.contains (window) ? juce::String (window) + ": not measured (silent)" : juce::String (window))) << c.name << ": " << legend.joinIntoString (", ");

        // A drawn window is no flat 0 dB line; with none drawn the chart says why.
        EXPECT_EQ (painted.message.isEmpty(), c.silent.size() < 3) << c.name << ": " << painted.message;
        // The view stays valid even when every window is silent and a message is shown.
        EXPECT_TRUE (painted.viewValid) << c.name;

        const auto pages = buildReportPages (traceFocusReverb);
        const auto page = std::find_if (pages.begin(), pages.end(), [] (const ReportPage& p)
            { return p.chartNumber == 29; });
        ASSERT_NE (page, pages.end());

        // A completed trace at full progress, with the edited report, mirrors what the dashboard
        // would pass for this page.
        PageTrendContext context;
        context.traceKind = traceFocusReverb;
        context.traceComplete = true;
        context.traceProgress = 1.0f;
        context.report = report;
        const auto sentence = buildPageTrendText (context, *page);
        EXPECT_TRUE (sentence.contains ("held only silence")) << c.name << ": " << sentence;
        const juce::String said[] { "the late window held only silence, so its spectrum was not measured.", "the early and late windows held only silence, so their spectra were not measured.", "the early, mid and late windows held only silence, so their spectra were not measured." };
        // Indexed by the number of silent windows: one gives the late sentence, two gives early
        // and late, three gives all.
        EXPECT_TRUE (sentence.endsWith (said[c.silent.size() - 1])) << c.name << ": " << sentence;

        // The page as the user sees it.
        BrivolanAudioProcessor processor;
        TraceReportDashboard dashboard (processor);
        dashboard.setSize (900, 700);
        // A second snapshot is made from the same report, because the dashboard takes its snapshot
        // by move.
        dashboard.updateFromSnapshot (std::move (*makeSnapshot (traceFocusReverb, report, true, 1.0f)));

        // The page's position in the list is the number of forward clicks needed from the first
        // page.
        for (int i = 0; i < (int) (page - pages.begin()); ++i)
        {
            editor_test::findChild (dashboard, ">")->triggerClick();
            editor_test::pumpMessages (5);
        }

        ASSERT_EQ (dashboard.getCurrentPage().chartNumber, 29) << c.name;
        // One picture per case, named after it, beside the test executable.
        const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (juce::String ("dashboard-reverb-tail-spectrum-") + c.name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (dashboard.createComponentSnapshot (dashboard.getLocalBounds(), false), out));
    }
}
} // namespace charts_of_fixture_reports_test
