// The whole window as a user opens it, at its opening size, its smallest and 1400 x 900: every
// page of every trace type, with the target's parameters beside it, draws each text whole. A text
// cut by its box, or shortened with an ellipsis where no tooltip shows it whole, is a fault.
#include "DashboardTestSupport.h"
#include "FixtureReportSupport.h"

#include "dashboard/TraceReportDashboard.h"
#include "editor/EditorTestSupport.h"
#include "editor/HostedParameterPanel.h"
#include "test_utils/DrawnTextCheck.h"
#include "test_utils/FakePluginInstance.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

using namespace editor_test;

namespace
{
/** A target with the long names and texts real ones carry: an amp simulator's program list, a long control name. */
void installLongNamedTarget (BrivolanAudioProcessor& processor)
{
    std::vector<test_utils::FakeParameterSpec> specs {
        { "Current Program", {}, 0.3f, [] (float)
            { return juce::String ("1959 Bassman Normal Channel"); } },
        { "Input Gain Trim", "dB", 0.5f, [] (float)
            { return juce::String ("-3.5"); } },
        { "Output level after the tone stack", "dB", 0.5f, [] (float)
            { return juce::String ("0.0"); } },
    };
    auto fake = std::make_unique<test_utils::FakePluginInstance> ("Amp Room Deluxe", "Tests", specs);
    fake->getLog()->spinWhileRendering = false;
    const auto description = fake->getPluginDescription();
    processor.targets().installTarget (std::move (fake), description);
}

/** The nearest component at `point` of `window`, or a parent of it, that has a tooltip: hovering shows the text whole there. */
bool hoverShowsWhole (juce::Component& window, juce::Point<float> point)
{
    for (auto* c = window.getComponentAt (point.toInt()); c != nullptr && c != &window; c = c->getParentComponent())
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (c); client != nullptr && client->getTooltip().isNotEmpty())
            return true;

    return false;
}
/** An ellipsis on a line of its own: the mark that a list goes on, no text cut short. */
bool standsAlone (const std::vector<test_utils::DrawnGlyph>& glyphs, const test_utils::DrawnGlyph& mark)
{
    const auto i = (size_t) mark.order;
    return mark.isEllipsis && (i == 0 || std::abs (glyphs[i - 1].box.getBottom() - mark.box.getBottom()) > 2.0f || glyphs[i - 1].box.getX() > mark.box.getX());
}
} // namespace

TEST (WindowTextFitRoad, EveryPageDrawsEveryTextWholeAtTheOpeningTheSmallestAndA1400x900Window)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("window-text-fit-pictures");
    folder.deleteRecursively();
    folder.createDirectory();
    int pagesChecked = 0;

    for (const auto& kind : dashboard_test::tracedKinds)
    {
        BrivolanAudioProcessor processor;
        installLongNamedTarget (processor);
        auto editor = openEditor (processor);
        editor->stopTimer(); // the test ticks the editor itself
        editor->setVisible (true); // found under the pointer, as on the screen
        editor->timerCallback();
        editor->getParameterPanel()->refreshRows();
        auto& dashboard = *editor->getDashboard();
        dashboard.updateFromSnapshot (std::move (*dashboard_test::completedTrace (kind)));

        for (const auto& [width, height] : { std::pair { BrivolanAudioProcessorEditor::defaultWidth, BrivolanAudioProcessorEditor::defaultHeight },
                 std::pair { BrivolanAudioProcessorEditor::minWidth, BrivolanAudioProcessorEditor::minHeight },
                 std::pair { 1400, 900 } })
        {
            editor->setSize (width, height);

            for (const auto details : { false, true })
            {
                dashboard.setShowExplanationCards (details);
                const auto pageCount = (int) dashboard.buildReportPages().size();

                for (int page = 0; page < pageCount; ++page)
                {
                    dashboard.showPage (page);
                    const auto where = juce::String (kind.name) + "-" + juce::String (width) + "x" + juce::String (height) + (details ? "-details" : "") + "-p" + juce::String (page);

                    juce::Image image (juce::Image::ARGB, width, height, true);
                    std::vector<test_utils::DrawnGlyph> glyphs;
                    {
                        test_utils::GlyphRecorder recorder (image);
                        juce::Graphics g (recorder);
                        editor->paintEntireComponent (g, true);
                        glyphs = recorder.glyphs;
                    }

                    for (const auto& glyph : test_utils::cutGlyphs (glyphs))
                        ADD_FAILURE() << where << ": cut " << test_utils::describeGlyph (glyph);

                    for (const auto& glyph : test_utils::shortenedTexts (glyphs))
                        if (! hoverShowsWhole (*editor, glyph.box.getCentre()) && ! standsAlone (glyphs, glyph))
                            ADD_FAILURE() << where << ": shortened " << test_utils::describeGlyph (glyph);

                    juce::FileOutputStream out (folder.getChildFile (where + ".png"));
                    EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out)) << where;
                    ++pagesChecked;
                }
            }
        }
    }

    EXPECT_GT (pagesChecked, 200);
}
