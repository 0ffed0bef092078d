#pragma once

#include "DashboardTestSupport.h"

#include "dashboard/TraceReportDashboard.h"
#include "editor/EditorTestSupport.h"
#include "processor/BrivolanAudioProcessor.h"
#include "report/AtomicFileWrite.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace dashboard_test
{
/** A notice a dashboard showed, caught instead of shown. */
struct Notice
{
    juce::MessageBoxIconType icon;
    juce::String title, text;
};

/**
    A dashboard 900 x 700 px whose saved traces go to a library file of its own in an empty
    folder under the test HOME; the file's writes fail while `failWrites` is set.
*/
struct SavedTraceBench
{
    SavedTraceBench()
        : folder (test_utils::testHome().getChildFile ("saved-trace-tests").getNonexistentChildFile ("case", {}, false)), store (folder.getChildFile ("diagnostic-library.xml"), [this] (const juce::File& target, const void* data, size_t size)
                                                                                                                              { return ! failWrites && replaceFileAtomically (target, data, size); })
    {
        folder.createDirectory();
        parent.setSize (900, 700);
        parent.addAndMakeVisible (*dashboard);
        dashboard->setBounds (parent.getLocalBounds());
        dashboard->setNoticePresenterForTesting ([this] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
            { notices.push_back ({ icon, title, text }); });
    }

    ~SavedTraceBench()
    {
        dashboard.reset();
        folder.deleteRecursively();
    }

    void take (std::unique_ptr<TraceReportSnapshot> snapshot) { dashboard->updateFromSnapshot (std::move (*snapshot)); }

    /** A completed trace of `kind` carrying `report`. */
    void takeCompleted (int kind, const juce::var& report) { take (makeSnapshot (kind, report, true, 1.0f)); }

    /** The trace of `kind` running again, its report gone. */
    void takeRunning (int kind)
    {
        auto running = makeSnapshot (kind, {}, false, 0.2f);
        running->traceRunning = true;
        take (std::move (running));
    }

    juce::Image paint() { return dashboard->createComponentSnapshot (dashboard->getLocalBounds(), false); }

    void showPageOfChart (int chartNumber)
    {
        while (dashboard->getCurrentPage().chartNumber != chartNumber && dashboard->getPageIndex() + 1 < (int) dashboard->buildReportPages().size())
            editor_test::click (*editor_test::findChild (*dashboard, ">"));

        ASSERT_EQ (dashboard->getCurrentPage().chartNumber, chartNumber);
    }

    std::vector<LibraryStateEntry>& entries() { return store.entries(); }

    juce::File folder;
    bool failWrites = false;
    DiagnosticLibraryStore store;
    BrivolanAudioProcessor processor;
    juce::Component parent;
    std::unique_ptr<TraceReportDashboard> dashboard = std::make_unique<TraceReportDashboard> (processor, store);
    std::vector<Notice> notices;
};

/** The modal dialog the dashboard opened, or nullptr. */
inline juce::AlertWindow* openDialog()
{
    return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}

/** Closes the open dialog with `result`, after typing `name` when one is given, as a click on one of its buttons does. */
inline void answerDialog (int result, std::optional<juce::String> name = {})
{
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);

    if (name)
        dialog->getTextEditor ("name")->setText (*name);

    dialog->exitModalState (result);
    editor_test::pumpMessages (20);
}
} // namespace dashboard_test
