// The saved traces of the dashboard: the overlay menu, saving, renaming, deleting, the
// saved-data list and its controls.
#include "dashboard/TraceReportDashboard.h"

#include "dashboard/SavedTraces.h"
#include "library/LibraryLabels.h"
#include "library/LibrarySetups.h"

namespace
{
// The item ids start at 1 because the async popup-menu callback reports 0 when the menu is
// dismissed without a choice, and that 0 falls to the switch's default in applyOverlayMenuResult.
enum OverlayMenuItem : int
{
    overlayMenuSave = 1,
    overlayMenuRename = 2,
    overlayMenuDelete = 3
};
} // namespace

// The leading :: calls the namespace-scope function on the current snapshot; without it the call
// would resolve to this member and recurse.
bool TraceReportDashboard::isTraceSaveable() const
{
    return ::isTraceSaveable (snapshot);
}

// The menu is rebuilt on each opening, so Save follows whether the trace is saveable right now and
// Rename and Delete are enabled only while a saved key is selected.
void TraceReportDashboard::showTraceOverlayMenu()
{
    const auto hasSelection = selectedSavedKey.isNotEmpty();

    juce::PopupMenu menu;
    menu.addItem (overlayMenuSave, "Save Current...", isTraceSaveable());
    menu.addSeparator();
    menu.addItem (overlayMenuRename, "Rename Selected...", hasSelection);
    menu.addItem (overlayMenuDelete, "Delete Selected", hasSelection);

    // The callback captures a SafePointer rather than this, because the menu answers
    // asynchronously and the dashboard may have been deleted by then.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&overlayMenuButton),
        [dashboard = juce::Component::SafePointer<TraceReportDashboard> (this)] (int result)
        { applyOverlayMenuResult (dashboard, result); });
}

// A null pointer means the dashboard went away while the menu was open. Any result other than the
// three item ids, such as 0 for a dismissed menu, does nothing.
void TraceReportDashboard::applyOverlayMenuResult (juce::Component::SafePointer<TraceReportDashboard> dashboard, int result)
{
    if (dashboard == nullptr)
        return;

    // A menu still showing when its answer arrives would stay drawn behind the dialog it opens.
    juce::PopupMenu::dismissAllActiveMenus();

    switch (result)
    {
        case overlayMenuSave: dashboard->promptSaveCurrentTrace(); break;
        case overlayMenuRename: dashboard->renameSelectedTrace(); break;
        case overlayMenuDelete: dashboard->deleteSelectedTrace(); break;
        default: break;
    }
}

// The text field starts with name. Return triggers the accept button (result 1) and Escape
// triggers Cancel (result 0). onAccept receives the field's text exactly as typed, which may be
// empty.
void TraceReportDashboard::showNameDialog (const juce::String& title, const juce::String& message, const juce::String& name, const juce::String& acceptButton, NameAction onAccept)
{
    auto dialog = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon, this);
    dialog->addTextEditor ("name", name, "Name");
    dialog->addButton (acceptButton, 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The dashboard owns the dialog: when the editor window closes, the dialog goes with it unanswered.
    openDialogs.showDialog (std::move (dialog), [this, onAccept] (juce::AlertWindow& answered, int result)
        {
            if (result == 1)
                onAccept (*this, answered.getTextEditorContents ("name")); });
}

// With no presenter set, the notice is dropped without being shown.
void TraceReportDashboard::showNotice (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
{
    if (noticePresenter != nullptr)
        noticePresenter (icon, title, text);
}

// Builds the completion callback for library.save. whatIsKept opens the warning sentence: "The
// measurement is kept" becomes "The measurement is kept for this session, but the library file
// could not be written:" followed by the file path.
DiagnosticLibraryStore::WriteDone TraceReportDashboard::noticeWhenNotWritten (const juce::String& whatIsKept)
{
    // The file is written off the message thread: its outcome comes back after the change,
    // with the entries that write took out of the file to keep 96.
    return [dashboard = juce::Component::SafePointer<TraceReportDashboard> (this), whatIsKept] (const DiagnosticLibraryStore::WriteOutcome& outcome)
    {
        if (dashboard == nullptr)
            return;

        if (! outcome.written)
            dashboard->showNotice (juce::MessageBoxIconType::WarningIcon,
                "Library Not Written",
                whatIsKept + " for this session, but the library file could not be written:\n" + dashboard->library.getFile().getFullPathName());

        // This check is separate from the failed-write warning, so one outcome can raise both
        // notices, one after the other.
        if (const auto removed = removedToMakeRoomNotice (outcome.removedFromFull, outcome.removedFilledMeanwhile); removed.isNotEmpty())
            dashboard->showNotice (juce::MessageBoxIconType::InfoIcon, "Oldest Trace Removed", removed);
    };
}

void TraceReportDashboard::updateLibraryNotice()
{
    const auto& notice = library.getNotice();
    libraryNoticeLabel.setText (notice, juce::dontSendNotification);
    // The tooltip adds the library folder's path below the notice. The label is hidden while the
    // notice is empty.
    libraryNoticeLabel.setTooltip (notice.isEmpty() ? juce::String() : notice + "\n" + library.getFile().getParentDirectory().getFullPathName());
    libraryNoticeLabel.setVisible (notice.isNotEmpty());
}

//==============================================================================
void TraceReportDashboard::promptSaveCurrentTrace()
{
    if (! isTraceSaveable())
    {
        showNotice (juce::MessageBoxIconType::InfoIcon, "Trace Not Ready", "Run Analyze to completion before saving this measurement.");
        return;
    }

    showNameDialog ("Save Measurement",
        "Name this measurement so it is recognizable in the overlay menu.",
        proposedTraceName (targetName, snapshot.traceFocus, juce::Time::getCurrentTime()),
        "Save",
        [] (TraceReportDashboard& dashboard, const juce::String& name)
        { dashboard.saveCurrentTrace (name); });
}

// The library is loaded before anything else, so the new entry is built against the entries now in
// the file. The call returns false with nothing changed when the trace is not saveable or no entry
// is made; otherwise it returns library.save's result.
bool TraceReportDashboard::saveCurrentTrace (const juce::String& name)
{
    library.load();

    if (! isTraceSaveable())
        return false;

    const SavedTraceRequest request { targetName, targetMaker, snapshot.traceFocus, snapshot.testSetKey, snapshot.reportJson, name, juce::Time::currentTimeMillis() };
    auto entry = makeSavedTraceEntry (library.entries(), request);

    if (! entry)
        return false;

    // The key is read before the entry is moved into the library, because the moved-from entry is
    // not read afterwards.
    const auto key = entry->key;
    library.append (std::move (*entry));

    // The new trace becomes the selected, shown overlay. refreshSavedTraceList then lists it and
    // selects its box item.
    selectedSavedKey = key;
    showSaved = true;
    refreshSavedTraceList();
    repaint();

    // The library keeps 96: the write that makes room tells the user which saved trace went.
    return library.save (noticeWhenNotWritten ("The measurement is kept"));
}

void TraceReportDashboard::renameSelectedTrace()
{
    // The lookup goes through the library by key rather than through findSelectedLibraryEntry. A
    // selection can therefore be renamed even while the Saved overlay is off.
    const auto* entry = selectedSavedKey.isNotEmpty() ? findLibraryEntryByKey (library, selectedSavedKey) : nullptr;

    if (entry == nullptr)
        return;

    showNameDialog ("Rename Measurement",
        "Rename the saved measurement shown in the overlay menu.",
        entry->label,
        "Rename",
        [] (TraceReportDashboard& dashboard, const juce::String& name)
        { dashboard.renameSelectedTraceTo (name); });
}

void TraceReportDashboard::renameSelectedTraceTo (const juce::String& name)
{
    // When renameSavedTrace reports no change, for example for a key it does not find, nothing is
    // refreshed or written.
    if (selectedSavedKey.isEmpty() || ! renameSavedTrace (library.entries(), selectedSavedKey, name))
        return;

    refreshSavedTraceList();
    repaint();
    library.save (noticeWhenNotWritten ("The new name is kept"));
}

void TraceReportDashboard::deleteSelectedTrace()
{
    if (selectedSavedKey.isEmpty())
        return;

    const auto key = selectedSavedKey;

    // The selection is cleared only when at least one entry was actually removed. Removing nothing
    // leaves the state and the file untouched.
    if (removeEntriesWithKey (library.entries(), key) == 0)
        return;

    selectedSavedKey.clear();
    // With the entry gone there is nothing to overlay, so the Saved toggle is reset along with the
    // key before the list is rebuilt.
    showSaved = false;
    refreshSavedTraceList();
    repaint();
    library.save (noticeWhenNotWritten ("The measurement is deleted"));
}

//==============================================================================
void TraceReportDashboard::refreshSavedTraceList()
{
    // Only items for the current trace focus are listed. Box ids are index + 1 because a combo box
    // uses id 0 for no selection, so id k maps back to savedTraceKeys[k - 1].
    const auto items = savedTraceItems (library.entries(), snapshot.traceFocus);
    shownLibraryRevision = library.getRevision();
    updateLibraryNotice();
    savedTraceKeys.clear();

    // The flag stays true only while the box is rebuilt and is restored when this function
    // returns.
    const juce::ScopedValueSetter<bool> updating (updatingSavedList, true);
    savedDataBox.clear (juce::dontSendNotification);

    for (size_t i = 0; i < items.size(); ++i)
    {
        savedTraceKeys.add (items[i].key);
        savedDataBox.addItem (items[i].text, (int) i + 1);
    }

    // If the selected key is not among the listed items, for example after a deletion or under
    // another focus, the selection is cleared. The index is then -1, which gives id 0, so no item
    // shows as selected.
    const auto index = selectedSavedKey.isNotEmpty() ? savedTraceKeys.indexOf (selectedSavedKey) : -1;

    if (index < 0)
    {
        selectedSavedKey.clear();
        showSaved = false;
    }

    savedDataBox.setSelectedId (index + 1, juce::dontSendNotification);
    updateOverlayControls();
}

void TraceReportDashboard::restoreComparison (const Comparison& comparison)
{
    selectedSavedKey = comparison.savedKey;
    // showSaved is kept only together with a non-empty key. The refresh below also drops the key
    // if the current list no longer holds it.
    showSaved = comparison.showSaved && comparison.savedKey.isNotEmpty();
    showCurrent = comparison.showCurrent;
    refreshSavedTraceList();
    repaint();
}

void TraceReportDashboard::updateOverlayControls()
{
    const auto hasKey = selectedSavedKey.isNotEmpty();

    currentToggle.setButtonText ("Current");
    savedToggle.setButtonText ("Saved");
    currentToggle.setToggleState (showCurrent, juce::dontSendNotification);
    savedToggle.setEnabled (hasKey);
    savedToggle.setAlpha (hasKey ? 1.0f : 0.48f);
    // The Saved toggle is greyed and disabled without a key, and it shows on only when showSaved
    // and a key are both set.
    savedToggle.setToggleState (showSaved && hasKey, juce::dontSendNotification);
    overlayMenuButton.setEnabled (true);
    savedDataBox.setEnabled (! savedTraceKeys.isEmpty());
    savedDataBox.setAlpha (savedTraceKeys.isEmpty() ? 0.55f : 1.0f);

    // A name of any length is shortened in the box; hovering it shows the name whole.
    const juce::String boxTooltip ("Choose saved measurement data for this chart.");
    // A selected item's full text sits above the fixed hint. With id 0, only the hint is shown.
    savedDataBox.setTooltip (savedDataBox.getSelectedId() > 0 ? savedDataBox.getText() + "\n" + boxTooltip : boxTooltip);
}

const LibraryStateEntry* TraceReportDashboard::findSelectedLibraryEntry() const
{
    // An entry is returned only while the overlay is shown and a key is selected. The first entry
    // with that key that also matches the current trace focus wins.
    if (! showSaved || selectedSavedKey.isEmpty())
        return nullptr;

    for (const auto& entry : library.entries())
        if (entry.key == selectedSavedKey && entryMatchesFocus (entry, snapshot.traceFocus))
            return &entry;

    return nullptr;
}

const juce::var& TraceReportDashboard::getSavedReport (const LibraryStateEntry& entry) const
{
    // A held copy of the text keeps its buffer, so the same buffer means the same text.
    if (entry.key != savedReportKey || entry.traceReport.getCharPointer() != savedReportText.getCharPointer())
    {
        savedReportKey = entry.key;
        savedReportText = entry.traceReport;
        savedReport = parseSavedTraceReport (entry);
    }

    return savedReport;
}
