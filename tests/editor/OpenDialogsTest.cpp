// Dialogs and message boxes owned by the window that opened them.
#include "EditorTestSupport.h"

#include "drawing/OpenDialogs.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/Waiting.h"

#include <gtest/gtest.h>

namespace open_dialogs_test
{
using namespace editor_test;

namespace
{
// Counts what JUCE's modal manager holds, so the tests see whether a dialog really left the screen
// and not only whether OpenDialogs' own count dropped.
int modalCount() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

// Builds a fresh rename dialog on each call: its text field "name" starts as "old", Rename exits
// with 1 and Cancel with 0.
std::unique_ptr<juce::AlertWindow> nameDialog()
{
    auto dialog = std::make_unique<juce::AlertWindow> ("Rename Measurement", "Rename the saved measurement shown in the overlay menu.", juce::MessageBoxIconType::NoIcon);
    dialog->addTextEditor ("name", "old", "Name");
    dialog->addButton ("Rename", 1);
    dialog->addButton ("Cancel", 0);
    return dialog;
}
} // namespace

TEST (OpenDialogs, AnAnswerRunsOnceWhileTheOwnerLivesAndTheDialogGoesAfterIt)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    OpenDialogs dialogs;
    std::vector<std::pair<int, juce::String>> answers;
    dialogs.showDialog (nameDialog(), [&] (juce::AlertWindow& dialog, int result)
        { answers.emplace_back (result, dialog.getTextEditorContents ("name")); });
    ASSERT_EQ (modalCount(), 1);

    // Ending the only modal component with 1 stands in for pressing Rename; the answer only
    // arrives once messages are pumped.
    juce::ModalComponentManager::getInstance()->getModalComponent (0)->exitModalState (1);
    pumpMessages (20);
    ASSERT_EQ (answers.size(), 1u);
    // The field was never edited, so the answer carries 1 and the starting text "old".
    EXPECT_EQ (answers[0], std::make_pair (1, juce::String ("old")));
    EXPECT_EQ (dialogs.getNumOpenDialogs(), 0);
    EXPECT_EQ (modalCount(), 0);
}

TEST (OpenDialogs, WhatIsOpenGoesWithItsOwnerUnanswered)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    // Counts every callback; it must stay 0, because destroying OpenDialogs closes what is open
    // without answering it.
    auto answered = 0;

    {
        OpenDialogs dialogs;
        dialogs.showDialog (nameDialog(), [&] (juce::AlertWindow&, int)
            { ++answered; });
        dialogs.showMessageBox (juce::MessageBoxIconType::WarningIcon,
            "Library Not Written",
            "The new name is kept for this session, but the library file could not be written:\n/home/user/.config/Tovrel Audio/Brivolan/diagnostic-library.xml");
        dialogs.launchFileChooser (std::make_unique<juce::FileChooser> ("Load Hosted Plugin", juce::File(), "*.vst3", false), juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, [&] (const juce::FileChooser&)
            { ++answered; });
        // The file chooser can open later than the two boxes, so messages run until all three
        // modal components (dialog, box and chooser) are up, for at most 30 s.
        test_utils::waitWhileMessagesRun ([&dialogs]
            { return modalCount() == 3 && dialogs.isFileChooserOpen(); },
            30000);
        EXPECT_EQ (modalCount(), 3);
        EXPECT_TRUE (dialogs.isFileChooserOpen());

        // The cast checks that the component at index 1 is an AlertWindow, and its own snapshot is
        // saved rather than a screen capture.
        auto* box = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (1));
        ASSERT_NE (box, nullptr);
        test_utils::writeScreenshot (box->createComponentSnapshot (box->getLocalBounds()), "library-not-written-box.png");
    }

    // The owner is gone at this point, but its modal components may only leave after further
    // messages run.
    test_utils::waitWhileMessagesRun ([]
        { return modalCount() == 0; },
        30000);
    pumpMessages (50);
    EXPECT_EQ (modalCount(), 0);
    EXPECT_EQ (answered, 0);
}

TEST (OpenDialogs, BoxesThatNoLongerHoldCloseByTheirTitleUnanswered)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    OpenDialogs dialogs;
    auto answered = 0;
    dialogs.showDialog (nameDialog(), [&] (juce::AlertWindow&, int)
        { ++answered; });
    dialogs.showDialog (OpenDialogs::makeMessageBox (juce::MessageBoxIconType::WarningIcon, "Target Not Responding", "The target has not returned."), [&] (juce::AlertWindow&, int)
        { ++answered; });
    ASSERT_EQ (modalCount(), 2);

    // Only the box with this exact title closes; the rename dialog stays open and neither callback
    // fires.
    dialogs.closeDialogsTitled ("Target Not Responding");
    pumpMessages (20);
    EXPECT_EQ (dialogs.getNumOpenDialogs(), 1);
    EXPECT_EQ (modalCount(), 1);
    EXPECT_EQ (answered, 0);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getModalComponent (0)->getName(), "Rename Measurement");
}
} // namespace open_dialogs_test
