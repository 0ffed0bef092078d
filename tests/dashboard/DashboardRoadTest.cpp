// A Comp trace of the fixture's compressor driven by the editor's ticks, seen on the dashboard:
// the header while it runs, the pages once complete, and a zoom that outlives later ticks.
#include "DashboardTestSupport.h"

#include "dashboard/ChartValueFormat.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/TraceReportDashboard.h"
#include "editor/EditorTestSupport.h"
#include "drawing/InterfacePalette.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

using namespace editor_test;
using dashboard_test::brightPixels;
using dashboard_test::isAmberish;

namespace
{
int indexOfParameter (const BrivolanAudioProcessor& processor, const juce::String& name)
{
    for (const auto& parameter : processor.getHostedParameterSnapshots (96))
        if (parameter.name == name)
            return parameter.index;

    return -1;
}

juce::File pagePicture()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("dashboard-comp-summary-page.png");
}
} // namespace

TEST (DashboardRoad, CompTraceOfTheFixtureCompressorThroughEditorTicks)
{
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 1024);
    auto editor = openEditor (processor);
    editor->stopTimer(); // the test ticks the editor itself
    editor->setSize (1280, 800);
    CapturedNotices notices (*editor);

    editor->loadChosenPluginFile (test_utils::fixtureBundle(), false);
    ASSERT_TRUE (notices.notices.empty()) << notices.notices[0].text;

    for (const auto& [name, text] : { std::pair { "Model", "Compressor" }, { "Comp Threshold", "-30" }, { "Comp Ratio", "4" }, { "Comp Attack", "20" }, { "Comp Release", "150" } })
        ASSERT_TRUE (processor.setHostedParameterFromText (indexOfParameter (processor, name), text)) << name;

    click (*findChild (*editor, "Comp"));
    click (*findChild (*editor, "Analyze"));
    ASSERT_TRUE (processor.isFullTraceRunning());

    auto& dashboard = *editor->getDashboard();
    const auto& snapshot = dashboard.getSnapshot();

    // Running: the header's bar and the status line follow the trace.
    int ticks = 0;

    while (snapshot.traceProgress < 0.4f && ticks++ < 400)
        editor->timerCallback();

    ASSERT_TRUE (snapshot.traceRunning);
    ASSERT_LT (snapshot.traceProgress, 0.999f);
    EXPECT_EQ (dashboard.getPageStatusLine(),
        "1 / 8  |  Chapter-level interpretation  |  " + formatDuration (snapshot.traceElapsedSeconds) + " / 3.4 min  " + formatPercent (snapshot.traceProgress) + "%");

    {
        const auto image = dashboard.createComponentSnapshot (dashboard.getLocalBounds(), false);
        const auto track = headerProgressTrack ({ 0.0f, 0.0f, (float) dashboard.getWidth(), 62.0f });
        const auto filled = snapshot.traceProgress * track.getWidth();
        const auto y = (int) track.getCentreY();
        EXPECT_TRUE (isAmberish (image.getPixelAt ((int) (track.getX() + filled * 0.5f), y))) << "the bar's filled part";
        EXPECT_EQ (image.getPixelAt ((int) (track.getX() + filled + (track.getWidth() - filled) * 0.5f), y), juce::Colour (15, 31, 40)) << "the rest of the track";
    }

    while (! processor.isFullTraceComplete() && ticks++ < 600)
        editor->timerCallback();

    editor->timerCallback(); // the tick after completion publishes the evaluated report
    ASSERT_TRUE (processor.isFullTraceComplete());
    ASSERT_TRUE (snapshot.reportJson.isObject());

    // Complete: eight pages, the buttons enabled where they lead somewhere.
    ASSERT_EQ (dashboard.buildReportPages().size(), 8u);
    EXPECT_TRUE (dashboard.getPageStatusLine().endsWith ("  |  Complete"));
    EXPECT_FALSE (findChild (dashboard, "<")->isEnabled());
    EXPECT_FALSE (findChild (dashboard, "Summary")->isEnabled());
    EXPECT_TRUE (findChild (dashboard, ">")->isEnabled());

    const auto summaryPage = dashboard.createComponentSnapshot (dashboard.getLocalBounds(), false);
    {
        juce::FileOutputStream out (pagePicture());
        ASSERT_TRUE (out.openedOk() && out.setPosition (0) && out.truncate().wasOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (summaryPage, out));
    }

    ASSERT_EQ (dashboard.getSummaryTiles().size(), 7u);
    const auto lastTile = dashboard.getSummaryTiles().back().bounds.getCentre();
    dashboard.mouseDown (mouseEventOn (dashboard, lastTile, lastTile));
    EXPECT_EQ (dashboard.getPageIndex(), 7);
    EXPECT_EQ (dashboard.getCurrentPage().chartNumber, 26);
    EXPECT_TRUE (findChild (dashboard, "<")->isEnabled());
    EXPECT_TRUE (findChild (dashboard, "Summary")->isEnabled());
    EXPECT_FALSE (findChild (dashboard, ">")->isEnabled());

    click (*findChild (dashboard, "Summary"));
    dashboard.createComponentSnapshot (dashboard.getLocalBounds(), false);
    const auto firstTile = dashboard.getSummaryTiles().front().bounds.getCentre();
    dashboard.mouseDown (mouseEventOn (dashboard, firstTile, firstTile));
    ASSERT_EQ (dashboard.getCurrentPage().chartNumber, 9);

    // The static-curve page shows the current measurement; hiding it draws the frame's badge.
    dashboard.createComponentSnapshot (dashboard.getLocalBounds(), false);
    const auto& view = dashboard.getChartInteraction().view;
    ASSERT_TRUE (view.valid);
    const auto plot = view.plotBounds;
    const auto badgeText = juce::Rectangle<float> (plot.getX() + 15.0f, plot.getY() + 10.0f, 102.0f, 16.0f).toNearestInt();
    EXPECT_EQ (brightPixels (dashboard.createComponentSnapshot (dashboard.getLocalBounds(), false), badgeText), 0);

    click (*findChild (dashboard, "Current"));
    EXPECT_GT (brightPixels (dashboard.createComponentSnapshot (dashboard.getLocalBounds(), false), badgeText), 40);
    click (*findChild (dashboard, "Current"));
    ASSERT_TRUE (dashboard.isShowingCurrent());

    // A zoom stays while audio blocks and ticks keep republishing the same report.
    const auto from = plot.getCentre();
    const auto to = from + juce::Point<float> (plot.getWidth() * 0.25f, plot.getHeight() * 0.25f);
    dashboard.mouseDown (mouseEventOn (dashboard, from, from));
    dashboard.mouseDrag (mouseEventOn (dashboard, to, from));
    dashboard.mouseUp (mouseEventOn (dashboard, to, from));
    ASSERT_TRUE (dashboard.getChartInteraction().zoom.active);
    const auto window = dashboard.getChartInteraction().zoom.window;
    const auto report = snapshot.reportJson;

    juce::AudioBuffer<float> block (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), 1024);
    juce::MidiBuffer midi;
    const auto publishesBefore = processor.getPublishCount();

    for (int tick = 0; tick < 24; ++tick)
    {
        for (int b = 0; b < 4; ++b)
        {
            block.clear();
            processor.processBlock (block, midi);
        }

        editor->timerCallback();
        dashboard.createComponentSnapshot (dashboard.getLocalBounds(), false);

        ASSERT_TRUE (dashboard.getChartInteraction().zoom.active) << "tick " << tick;
        EXPECT_EQ (dashboard.getChartInteraction().zoom.window.x0, window.x0);
        EXPECT_EQ (dashboard.getChartInteraction().zoom.window.y1, window.y1);
        EXPECT_EQ (dashboard.getChartInteraction().view.visible.x1, window.x1);
    }

    // Blocks publish at display rate: at least once per display interval of the audio they carried.
    EXPECT_GE (processor.getPublishCount() - publishesBefore, 24 * 4 * 1024 / SnapshotPublisher::displayIntervalSamples (processor.getPreparedSampleRate()));
    EXPECT_TRUE (snapshot.reportJson.equals (report)) << "the completed trace republishes its one report object";
}
