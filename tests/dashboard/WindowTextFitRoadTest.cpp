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
#include "drawing/OpenDialogs.h"
#include "editor/EditorTestSupport.h"
#include "editor/HostedParameterPanel.h"
#include "editor/TargetNotices.h"
#include "library/DiagnosticLibrary.h"
#include "test_utils/DisplayUtils.h"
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

namespace
{
/** The box the window shows now: the framework's modal alert on top. */
juce::AlertWindow* shownBox()
{
    return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}

/** Why `box` does not show whole inside `window`: outside it, text cut or missing, a button outside the box or on the text; empty when it does. */
juce::String whyNotWhole (juce::AlertWindow& box, juce::Component& window)
{
    if (! window.isParentOf (&box))
        return "not inside the window but a window of its own at " + box.getScreenBounds().toString();

    const auto area = window.getLocalArea (box.getParentComponent(), box.getBounds());

    if (! window.getLocalBounds().contains (area))
        return "its box " + area.toString() + " reaches beyond the window " + window.getLocalBounds().toString();

    // Inside the window, the box is what bounds its text: painted on its own, nothing it draws may be cut.
    juce::String faults;
    const auto textArea = dialogTextArea (box, box.getWidth()).toFloat();
    int textGlyphs = 0;

    for (const auto& glyph : test_utils::recordGlyphs (box))
    {
        if (! glyph.clip.toFloat().expanded (0.5f).contains (glyph.box) || ! box.getLocalBounds().toFloat().expanded (0.5f).contains (glyph.box))
            faults << "cut " << test_utils::describeGlyph (glyph) << "; ";

        // A button's caption, a field's text and the message's label for screen readers (drawn in no colour) are drawn inside their own clips.
        const auto ofAChild = std::any_of (box.getChildren().begin(), box.getChildren().end(), [&] (juce::Component* child)
            { return child->getBounds().expanded (1).contains (glyph.clip); });

        if (! ofAChild && textArea.contains (glyph.box.getCentre()))
        {
            ++textGlyphs;

            for (auto* child : box.getChildren())
                if (dynamic_cast<juce::Button*> (child) != nullptr && child->getBounds().toFloat().intersects (glyph.box))
                    faults << "text under the button \"" << child->getName() << "\"; ";
        }
    }

    // Every character of the title and the message drawn in the text's area.
    const auto expected = (box.getName() + box.getDescription().fromFirstOccurrenceOf (". ", false, false)).removeCharacters (" \n").length();

    if (textGlyphs < expected)
        faults << textGlyphs << " of the text's " << expected << " characters drawn in its area; ";

    for (auto* child : box.getChildren())
        if (dynamic_cast<juce::Button*> (child) != nullptr && ! box.getLocalBounds().contains (child->getBounds()))
            faults << "the button \"" << child->getName() << "\" at " << child->getBounds().toString() << " lies outside its box; ";

    return faults;
}
} // namespace

TEST (WindowTextFitRoad, EveryNoticeBoxFitsInsideTheWindowAtEverySizeItsTextWholeAndItsButtonsInIt)
{
    if (! test_utils::prepareDisplayForWindows())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("notice-box-pictures");
    folder.deleteRecursively();
    folder.createDirectory();

    TraceEnd replacedTwice;
    replacedTwice.reason = traceEndTargetReplaced;
    replacedTwice.reportDropped = true;
    replacedTwice.targetName = "Fixture Target Latent";
    replacedTwice.newTargetName = "Amp Room Deluxe Channel Strip";
    TraceEnd rateChanged;
    rateChanged.reason = traceEndRateChanged;
    rateChanged.targetName = "Amp Room Deluxe Channel Strip";
    rateChanged.fromSampleRate = 48000.0;
    rateChanged.toSampleRate = 96000.0;
    const auto warning = juce::MessageBoxIconType::WarningIcon, info = juce::MessageBoxIconType::InfoIcon;
    const auto noticeOf = [] (juce::MessageBoxIconType icon, const NoticeText& notice)
    { return std::pair { icon, notice }; };

    // Every notice the window tells, with the longest names and reasons a user meets.
    const std::vector<std::pair<juce::MessageBoxIconType, NoticeText>> notices {
        noticeOf (warning, targetNotRespondingNotice (true)),
        noticeOf (warning, targetNotRespondingNotice (false)),
        noticeOf (info, traceEndNotice (replacedTwice, { 44100.0, "ZamCompX2 Stereo Compressor With Sidechain" })),
        noticeOf (info, traceEndNotice (rateChanged, { 44100.0, "" })),
        noticeOf (warning, traceFileNotSavedNotice (true, "Could not write /home/someone/.config/Brivolan/traces/last_trace_report.json: no space left on device")),
        noticeOf (warning, traceFileNotSavedNotice (false, "Could not create the folder /home/someone/.config/Brivolan/traces: permission denied")),
        noticeOf (info, { "Load Target First", "Load the VST3 target, set its controls with UI, then run the trace." }),
        noticeOf (info, { "Generator Armed", "Set the target plugin in the host first, after this Brivolan and before the recorder. Brivolan will generate the selected trace signal; wait until the recorder finishes analysis." }),
        noticeOf (warning, { "Hosted Plugin Load Failed", "Could not load /home/someone/.vst3/Some Manufacturer/Amp Room Deluxe Channel Strip (x64).vst3: the bundle has no module for this platform." }),
        noticeOf (info, { "Controls Unavailable", "Brivolan could not open either the compare plugin's own UI or a generic control panel for this target." }),
        noticeOf (warning, { "Library Not Written", "The deletion holds for this session, but the library file could not be written:\n/home/someone/.config/Brivolan/brivolan_diagnostic_library.json" }),
        noticeOf (info, { "Trace Not Ready", "Run Analyze to completion before saving this measurement." }),
    };

    BrivolanAudioProcessor processor;
    auto editor = openEditor (processor);
    editor->stopTimer();
    editor->setSize (BrivolanAudioProcessorEditor::defaultWidth, BrivolanAudioProcessorEditor::defaultHeight);
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor->timerCallback();

    const std::vector<std::pair<int, int>> sizes { { BrivolanAudioProcessorEditor::minWidth, BrivolanAudioProcessorEditor::minHeight },
        { BrivolanAudioProcessorEditor::defaultWidth, BrivolanAudioProcessorEditor::defaultHeight },
        { 1400, 900 } };

    // Opened at the window's opening size, then the window takes each size with the box open.
    const auto checkAtEverySize = [&] (const juce::String& what)
    {
        auto* box = shownBox();
        ASSERT_NE (box, nullptr) << what << ": no box showed";

        for (const auto& [width, height] : sizes)
        {
            editor->setSize (width, height);
            const auto where = what + " at " + juce::String (width) + "x" + juce::String (height);
            const auto fault = whyNotWhole (*box, *editor);
            EXPECT_TRUE (fault.isEmpty()) << where << ": " << fault;

            if (width != BrivolanAudioProcessorEditor::defaultWidth)
                test_utils::writeScreenshot (editor->createComponentSnapshot (editor->getLocalBounds(), false), "notice-box-pictures/" + what.replace (" ", "-") + "-" + juce::String (width) + "x" + juce::String (height) + ".png");
        }

        editor->setSize (BrivolanAudioProcessorEditor::defaultWidth, BrivolanAudioProcessorEditor::defaultHeight);
    };

    // The window's own way to a notice: Analyze without a target.
    auto* analyze = findChild (*editor, "Analyze");
    ASSERT_NE (analyze, nullptr);
    analyze->triggerClick();
    pumpMessages (100);
    checkAtEverySize ("Analyze without a target");

    if (auto* box = shownBox())
        box->exitModalState (0);

    pumpMessages (100);

    // Every other notice in the box the window shows it in.
    for (size_t i = 0; i < notices.size(); ++i)
    {
        OpenDialogs dialogs;
        dialogs.showInside (*editor);
        dialogs.showDialog (OpenDialogs::makeMessageBox (notices[i].first, notices[i].second.title, notices[i].second.text), {});
        checkAtEverySize (juce::String (i + 1) + " " + notices[i].second.title);
    }

    // The dialog that names a saved trace, with its field.
    auto& dashboard = *editor->getDashboard();
    const auto trace = dashboard_test::completedTrace (dashboard_test::tracedKinds[2]);
    dashboard.updateFromSnapshot (TraceReportSnapshot (*trace));
    dashboard.promptSaveCurrentTrace();
    checkAtEverySize ("Save Measurement");
    editor->removeFromDesktop();
}
} // namespace window_text_fit_road_test
