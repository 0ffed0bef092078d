// The key of a comparison with a saved trace: its "Current" swatch is drawn in the colour of the
// current curve the saved one is dashed against, never a grey that no curve of the chart has.
#include "FixtureReportSupport.h"
#include "PageMeaning.h"
#include "TextRecordingContext.h"

#include "dashboard/TraceReportDashboard.h"
#include "editor/EditorTestSupport.h"
#include "library/DiagnosticLibraryStore.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

namespace comparison_key_test
{
using namespace dashboard_test;

TEST (ComparisonKey, TheCurrentSwatchHasTheCurrentCurvesColour)
{
    const struct
    {
        const TracedKind& kind;
        int chart;
        Hue current; // the colour of the current curve the saved one overlays
    } cases[] {
        { tracedKinds[2], 9, Hue::amber }, // comp static curve
        { tracedKinds[0], 1, Hue::cyan }, // EQ magnitude
        { tracedKinds[0], 4, Hue::cyan }, // EQ impulse
        { tracedKinds[5], 16, Hue::cyan }, // saturation drive curve
    };

    for (const auto& c : cases)
    {
        const auto libraryFile = test_utils::testHome().getChildFile ("comparison-key.xml");
        libraryFile.deleteFile();
        DiagnosticLibraryStore store (libraryFile);
        BrivolanAudioProcessor processor;
        TraceReportDashboard dashboard (processor, store);
        dashboard.setSize (1083, 839);

        for (int i = 0; i < 2; ++i)
        {
            auto trace = completedTrace (c.kind);
            trace->testSetKey = testSetKey (c.kind.focus);
            dashboard.updateFromSnapshot (std::move (*trace));
        }

        ASSERT_TRUE (dashboard.saveCurrentTrace ("Reference")) << c.kind.name;
        ASSERT_TRUE (dashboard.isShowingSaved() && dashboard.isShowingCurrent());

        const auto pages = dashboard.buildReportPages();
        const auto page = std::find_if (pages.begin(), pages.end(), [&c] (const ReportPage& p)
            { return p.chartNumber == c.chart; });
        ASSERT_NE (page, pages.end()) << c.kind.name << " chart " << c.chart;
        dashboard.showPage ((int) (page - pages.begin()));

        juce::Image image (juce::Image::ARGB, dashboard.getWidth(), dashboard.getHeight(), true);
        TextRecordingContext context (image);
        {
            juce::Graphics g (context);
            dashboard.paintEntireComponent (g, false);
        }

        // The key's "Current", in the legend area above the chart's frame (not the toggle's).
        const auto texts = context.texts();
        const auto frame = dashboard.getChartInteraction().view.frameBounds;
        const auto current = std::find_if (texts.begin(), texts.end(), [&frame] (const DrawnText& t)
            { return t.text == "Current" && t.box.getBottom() <= frame.getY() + 1.0f && t.box.getY() > frame.getY() - 80.0f; });
        ASSERT_NE (current, texts.end()) << c.kind.name << " chart " << c.chart;
        EXPECT_EQ (nameOf (swatchHue (image, *current)), std::string (nameOf (c.current))) << c.kind.name << " chart " << c.chart;
    }
}
} // namespace comparison_key_test
