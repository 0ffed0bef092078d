// The editor's side of saved traces: "Set Ref" stores the dashboard's trace where the library
// view finds the current target, and the parameter panel's caption names the chosen trace.
#include "EditorTestSupport.h"

#include "dashboard/SavedTraces.h"
#include "dashboard/TraceReportDashboard.h"
#include "editor/HostedParameterPanel.h"
#include "library/LibraryLabels.h"
#include "library/view/DiagnosticLibraryComponent.h"
#include "test_utils/FakePluginInstance.h"
#include "test_utils/LibraryFixture.h"

#include <gtest/gtest.h>

namespace saved_trace_from_editor_test
{
using namespace editor_test;

namespace
{
/** A completed Comp trace whose report captured nine parameters P1..P9. */
TraceReportSnapshot completedCompTrace()
{
    juce::StringArray parameters;

    for (int i = 1; i <= 9; ++i)
        parameters.add (R"({ "name": "P)" + juce::String (i) + R"(", "display_value": ")" + juce::String (i) + R"(" })");

    TraceReportSnapshot snapshot;
    snapshot.traceFocus = 0;
    snapshot.testSetKey = "comp";
    snapshot.traceComplete = true;
    snapshot.traceProgress = 1.0f;
    snapshot.reportJson = juce::JSON::parse (R"({ "trace_metadata": { "focus": "comp", "test_set": "comp" }, "captured_parameters": [ )" + parameters.joinIntoString (", ") + " ] }");
    return snapshot;
}

struct EmptyProcessLibrary
{
    EmptyProcessLibrary() { test_utils::useLibrary ({}); }
    ~EmptyProcessLibrary() { test_utils::useLibrary ({}); }
};
} // namespace

TEST (EditorSavedTraces, SetRefSavesWhereTheLibraryViewFindsTheTargetAndTheCaptionNamesIt)
{
    const EmptyProcessLibrary emptyLibrary;

    BrivolanAudioProcessor processor;
    auto target = std::make_unique<test_utils::FakePluginInstance> ("Glue Comp", "Acme");
    target->getLog()->spinWhileRendering = false;
    const auto description = target->getPluginDescription();
    processor.targets().installTarget (std::move (target), description);

    auto editor = openEditor (processor);
    editor->stopTimer();
    click (editor->getTraceTypeButton (0)); // Comp
    editor->timerCallback();

    auto& dashboard = *editor->getDashboard();
    ASSERT_EQ (dashboard.targetMaker, "Acme") << "the dashboard gets the maker as the host names it";

    // Nothing complete yet: "Set Ref" saves nothing.
    editor->bookmarkCurrentState();
    ASSERT_TRUE (getLibraryEntries().empty());

    dashboard.updateFromSnapshot (completedCompTrace());
    editor->bookmarkCurrentState();
    ASSERT_EQ (getLibraryEntries().size(), 1u);
    const auto& saved = *getLibraryEntries()[0];
    EXPECT_EQ (saved.label, juce::String::fromUTF8 ("Glue Comp \xe2\x80\xa2 Reference"));
    EXPECT_EQ (saved.manufacturer, "Acme") << "the maker keeps its capitals";

    // The library view, told the current target by the editor, lands on the saved trace's plug-in.
    auto& view = *editor->getLibraryView();
    view.setSize (1080, 760);
    juce::Image image (juce::Image::ARGB, 1080, 760, true);
    {
        juce::Graphics g (image);
        view.paint (g);
    }
    EXPECT_EQ (view.getSelectedPluginKey(), makeIdentityKey ("Glue Comp", "acme"));
    ASSERT_EQ (view.entriesOfSelectedPlugin (getLibraryEntries()).size(), 1u);

    // The next tick captions the chosen trace with eight of its captured parameters.
    editor->timerCallback();
    const auto& panel = *editor->getParameterPanel();
    EXPECT_EQ (panel.savedDataTitle, "Saved Data: " + saved.label);
    EXPECT_EQ (panel.savedDataText, "P1: 1  |  P2: 2  |  P3: 3  |  P4: 4  |  P5: 5  |  P6: 6  |  P7: 7  |  P8: 8");

    // "Saved" off: no caption.
    findChild (dashboard, "Saved")->triggerClick();
    pumpMessages();
    editor->timerCallback();
    EXPECT_TRUE (panel.savedDataTitle.isEmpty());
    EXPECT_TRUE (panel.savedDataText.isEmpty());
}
} // namespace saved_trace_from_editor_test
