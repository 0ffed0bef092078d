// The whole window as a user opens it, at its opening size, its smallest and 1400 x 900: every
// page of every trace type, with the target's parameters beside it and with a saved trace of a
// long name drawn beside the current one, draws each text whole. A text cut by its box, or
// shortened with an ellipsis where hovering it shows no tooltip, is a fault; where a saved
// trace's name is shortened, hovering it shows the name whole.
#include "DashboardTestSupport.h"
#include "FixtureReportSupport.h"
#include "TextRecordingContext.h"

#include "dashboard/SavedTraces.h"
#include "dashboard/TraceReportDashboard.h"
#include "editor/EditorTestSupport.h"
#include "editor/HostedParameterPanel.h"
#include "library/DiagnosticLibrary.h"
#include "test_utils/DrawnTextCheck.h"
#include "test_utils/FakePluginInstance.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

namespace window_text_fit_road_test
{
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

/** What hovering `point` of `window` shows: the tooltip of the component the pointer moved onto there, or of the nearest parent that has one. */
juce::String hoverTooltip (juce::Component& window, juce::Point<float> point)
{
    for (auto* c = window.getComponentAt (point.toInt()); c != nullptr && c != &window; c = c->getParentComponent())
    {
        if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
        {
            c->mouseMove (mouseEventOn (*c, c->getLocalPoint (&window, point)));

            if (const auto tip = client->getTooltip(); tip.isNotEmpty())
                return tip;
        }
    }

    return {};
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
        processor.setChoiceParameterIndex ("trace_focus", kind.focus); // a tick keeps the kind's saved traces in the list
        installLongNamedTarget (processor);
        auto editor = openEditor (processor);
        editor->stopTimer(); // the test ticks the editor itself
        editor->setVisible (true); // found under the pointer, as on the screen
        editor->timerCallback();
        editor->getParameterPanel()->refreshRows();
        auto& dashboard = *editor->getDashboard();
        const auto trace = dashboard_test::completedTrace (kind);
        dashboard.updateFromSnapshot (TraceReportSnapshot (*trace));
        ASSERT_TRUE (dashboard.saveCurrentTrace ("with the drive pushed, bright switch on and the cab's mic off axis")) << kind.name;
        const auto savedKey = dashboard.getSelectedSavedKey();

        for (const auto& [width, height] : { std::pair { BrivolanAudioProcessorEditor::defaultWidth, BrivolanAudioProcessorEditor::defaultHeight },
                 std::pair { BrivolanAudioProcessorEditor::minWidth, BrivolanAudioProcessorEditor::minHeight },
                 std::pair { 1400, 900 } })
        {
            editor->setSize (width, height);

            for (const auto& [details, saved] : { std::pair { false, false }, std::pair { true, false }, std::pair { false, true }, std::pair { true, true } })
            {
                dashboard.setShowExplanationCards (details);
                // The tick names the saved trace in the parameter panel, and hands the dashboard the processor's (empty) trace.
                dashboard.restoreComparison ({ savedKey, saved, true });
                editor->timerCallback();
                dashboard.updateFromSnapshot (TraceReportSnapshot (*trace));
                const auto pageCount = (int) dashboard.buildReportPages().size();

                for (int page = 0; page < pageCount; ++page)
                {
                    dashboard.showPage (page);
                    const auto where = juce::String (kind.name) + "-" + juce::String (width) + "x" + juce::String (height) + (details ? "-details" : "") + (saved ? "-saved" : "") + "-p" + juce::String (page);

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
                        if (hoverTooltip (*editor, glyph.box.getCentre()).isEmpty() && ! standsAlone (glyphs, glyph))
                            ADD_FAILURE() << where << ": shortened " << test_utils::describeGlyph (glyph);

                    juce::FileOutputStream out (folder.getChildFile (where + ".png"));
                    EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out)) << where;
                    ++pagesChecked;
                }
            }
        }
    }

    EXPECT_GT (pagesChecked, 400);
}

TEST (WindowTextFitRoad, HoveringASavedTracesShortenedNameShowsItWhole)
{
    BrivolanAudioProcessor processor;
    installLongNamedTarget (processor);
    auto editor = openEditor (processor);
    editor->stopTimer();
    editor->setVisible (true);
    editor->timerCallback();
    auto& dashboard = *editor->getDashboard();
    const auto& kind = dashboard_test::tracedKinds[2]; // comp, the window's trace type as it opens
    const auto trace = dashboard_test::completedTrace (kind);
    dashboard.updateFromSnapshot (TraceReportSnapshot (*trace));
    ASSERT_TRUE (dashboard.saveCurrentTrace ("with the drive pushed, bright switch on, the cab's mic off axis and the room mics blended in at -12 dB, take 3"));
    editor->timerCallback(); // names the saved trace in the parameter panel
    dashboard.updateFromSnapshot (TraceReportSnapshot (*trace));
    const auto* entry = findLibraryEntryByKey (diagnosticLibrary(), dashboard.getSelectedSavedKey());
    ASSERT_NE (entry, nullptr);
    const auto label = entry->label;

    editor->setSize (BrivolanAudioProcessorEditor::minWidth, BrivolanAudioProcessorEditor::minHeight);
    dashboard.setShowExplanationCards (true);
    const auto pages = dashboard.buildReportPages();
    const auto page = std::find_if (pages.begin(), pages.end(), [&kind] (const ReportPage& p)
        { return p.chartNumber == kind.picturedChart; });
    ASSERT_NE (page, pages.end());
    dashboard.showPage ((int) (page - pages.begin()));

    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    dashboard_test::TextRecordingContext context (image);
    {
        juce::Graphics g (context);
        editor->paintEntireComponent (g, true);
    }

    // The chart key's name of the saved trace, the "Saved Data" box showing it and the parameter panel's heading naming it.
    const auto texts = context.texts();
    const auto caption = std::find_if (texts.begin(), texts.end(), [] (const dashboard_test::DrawnText& t)
        { return t.text.startsWith ("Saved: "); });
    ASSERT_NE (caption, texts.end());
    EXPECT_TRUE (caption->text.endsWith ("...")) << "the name is long enough to be shortened: " << caption->text;
    EXPECT_EQ (hoverTooltip (*editor, caption->box.getCentre()), "Saved: " + label);

    const auto boxes = dashboard.getChildren();
    const auto box = std::find_if (boxes.begin(), boxes.end(), [] (juce::Component* c)
        { return dynamic_cast<juce::ComboBox*> (c) != nullptr; });
    ASSERT_NE (box, boxes.end());
    const auto boxText = std::find_if (texts.begin(), texts.end(), [&] (const dashboard_test::DrawnText& t)
        { return editor->getLocalArea (&dashboard, (*box)->getBounds()).toFloat().contains (t.box.getCentre()); });
    ASSERT_NE (boxText, texts.end());
    EXPECT_TRUE (boxText->text.endsWith ("...")) << boxText->text;
    EXPECT_TRUE (hoverTooltip (*editor, boxText->box.getCentre()).startsWith (label + "\n")) << hoverTooltip (*editor, boxText->box.getCentre());

    const auto heading = std::find_if (texts.begin(), texts.end(), [] (const dashboard_test::DrawnText& t)
        { return t.text.startsWith ("SavedData:") || t.text.startsWith ("Saved Data:"); });
    ASSERT_NE (heading, texts.end());
    EXPECT_TRUE (heading->text.endsWith ("...")) << heading->text;
    EXPECT_EQ (hoverTooltip (*editor, heading->box.getCentre()), "Saved Data: " + label);
}
} // namespace window_text_fit_road_test
