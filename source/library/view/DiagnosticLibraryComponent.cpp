/*
 * Draws the library browser and turns pointer, wheel, key and scroll-bar input into selection,
 * scrolling and deletion. Each paint rebuilds the plug-in rows from the library, refits the scroll
 * range, follows the current target, and drops state keys that no longer belong to the selected
 * plug-in. It then paints the panels, which refill the hit areas. The mouse handlers read those
 * hit areas, so input always acts on what the last paint drew. The scroll offset lives in
 * listScrollOffset and is pushed into the scroll bar without notifications, while scrollBarMoved
 * carries drags back the other way.
 */
#include "library/view/DiagnosticLibraryComponent.h"

#include "drawing/ChartDrawing.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"
#include "library/DiagnosticLibrary.h"
#include "library/LibraryLabels.h"
#include "library/LibrarySetups.h"
#include "library/LibraryViewGeometry.h"

namespace
{
// Linear search; -1 means the identity has no row, and callers test for a negative result.
int indexOfRow (const std::vector<PluginRow>& rows, const juce::String& identityKey)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].identityKey == identityKey)
            return (int) i;

    return -1;
}

bool containsKey (const LibraryEntryList& entries, const juce::String& key)
{
    return std::any_of (entries.begin(), entries.end(), [&key] (const LibraryStateEntry* e)
        { return e != nullptr && e->key == key; });
}

/** A state marker answers the pointer 5 px around its dot. */
juce::Rectangle<float> markerReach (juce::Rectangle<float> marker) { return marker.expanded (5.0f); }

// Returns the first area in drawing order that contains the point. Markers are tested with their
// enlarged reach. The pointer points into a vector that the next paint rebuilds.
template <typename Areas>
const HitArea* findArea (const Areas& areas, juce::Point<float> position, bool isMarker)
{
    for (const auto& area : areas)
        if ((isMarker ? markerReach (area.bounds) : area.bounds).contains (position))
            return &area;

    return nullptr;
}
} // namespace

DiagnosticLibraryComponent::DiagnosticLibraryComponent (TextProvider nameProvider, TextProvider makerProvider)
    : targetNameProvider (std::move (nameProvider))
    , targetMakerProvider (std::move (makerProvider))
{
    // Keyboard focus lets the up and down keys reach keyPressed.
    setWantsKeyboardFocus (true);

    openDialogs.showInside (*this);
    // By default, failures open an asynchronous message box through openDialogs;
    // setNoticePresenterForTesting can replace this.
    noticePresenter = [this] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
    { openDialogs.showMessageBox (icon, title, text); };

    detailTextBox.setMultiLine (true, true);
    detailTextBox.setReadOnly (true);
    detailTextBox.setCaretVisible (false);
    detailTextBox.setPopupMenuEnabled (false);
    detailTextBox.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    detailTextBox.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    detailTextBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    detailTextBox.setColour (juce::TextEditor::textColourId, textPrimary);
    detailTextBox.setColour (juce::TextEditor::highlightColourId, accentViolet.withAlpha (0.28f));
    detailTextBox.setColour (juce::ScrollBar::thumbColourId, panelOutline.withAlpha (0.86f));

    // The text box's own scroll bars look up no colour of the box: they are given the view's.
    for (auto* child : detailTextBox.getChildren())
    {
        if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
        {
            for (auto* bar : { &viewport->getVerticalScrollBar(), &viewport->getHorizontalScrollBar() })
            {
                bar->setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
                bar->setColour (juce::ScrollBar::trackColourId, panelFill.brighter (0.1f).withAlpha (0.95f));
                bar->setColour (juce::ScrollBar::thumbColourId, panelOutline.withAlpha (0.86f));
            }
        }
    }
    detailTextBox.setFont (makeStyledFont (10.0f, "Medium"));
    detailTextBox.setBorder (juce::BorderSize<int> (0));
    detailTextBox.setIndents (0, 0);
    // Added without being made visible; the box stays hidden until something shows it.
    addChildComponent (detailTextBox);

    scrollBar.setAutoHide (true);
    scrollBar.setSingleStepSize (28.0);
    scrollBar.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
    scrollBar.setColour (juce::ScrollBar::trackColourId, panelFill.brighter (0.1f).withAlpha (0.95f));
    scrollBar.setColour (juce::ScrollBar::thumbColourId, panelOutline.withAlpha (0.92f));
    // The listener lets scrollBarMoved hear the user dragging the bar.
    scrollBar.addListener (this);
    addAndMakeVisible (scrollBar);

    // The repaint timer is the only way this view notices library or target changes.
    startTimerHz (8);
}

DiagnosticLibraryComponent::~DiagnosticLibraryComponent()
{
    // The listener is removed here because the scroll bar member outlives this body briefly during
    // destruction.
    scrollBar.removeListener (this);
}

juce::String DiagnosticLibraryComponent::getCurrentTargetName() const
{
    // Without a provider the name is empty, so the view behaves as if there were no current
    // target.
    return targetNameProvider != nullptr ? targetNameProvider().trim() : juce::String();
}

juce::String DiagnosticLibraryComponent::getCurrentTargetMaker() const
{
    return targetMakerProvider != nullptr ? targetMakerProvider().trim() : juce::String();
}

juce::String DiagnosticLibraryComponent::makerAsShown (const LibraryStateEntry& entry) const
{
    return makerWithCapitals (entry.manufacturer, makerSpellings (getLibraryEntries(), getCurrentTargetMaker()));
}

LibraryEntryList DiagnosticLibraryComponent::entriesOfSelectedPlugin (const LibraryEntryList& entries) const
{
    return entriesOfIdentity (entries, selectedPluginKey);
}

const LibraryStateEntry* DiagnosticLibraryComponent::focusedEntryOf (const LibraryEntryList& entries) const
{
    return pickFocusedEntry (entries, hoveredStateKey, selectedStateKey);
}

//==============================================================================
void DiagnosticLibraryComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (! bounds.isEmpty())
    {
        g.setGradientFill (juce::ColourGradient (backgroundBase, bounds.getTopLeft(), backgroundDeep, bounds.getBottomRight(), false));
        g.fillAll();
    }

    paintPanelCard (g, bounds.reduced (6.0f), {}, accentViolet);

    // The scroll range must be updated before followCurrentTarget. selectPlugin scrolls using
    // rowsBounds and listContentHeight, which updateListScrollRange sets.
    const auto entries = getLibraryEntries();
    const auto rows = buildPluginRows (entries, getCurrentTargetName(), getCurrentTargetMaker(), sortMode);
    updateListScrollRange (rows.size());
    followCurrentTarget (rows);
    // Read after followCurrentTarget, so a plug-in chosen in this same paint is already the one
    // shown.
    const auto selected = entriesOfSelectedPlugin (entries);

    // Neither state key outlives a change of plug-in.
    if (! containsKey (selected, selectedStateKey))
        selectedStateKey.clear();

    if (! containsKey (selected, hoveredStateKey))
        hoveredStateKey.clear();

    // The layout uses panelsBounds, so the panels leave room for a notice line when there is one.
    const auto layout = layoutLibraryView (panelsBounds());
    paintPluginList (g, layout.listPanel, rows);
    paintProfileWheel (g, layout.wheel, selected);
    paintComparisonMap (g, layout.map, selected);
    paintStateList (g, layout.statePanel, selected);
    paintLibraryNotice (g);
}

namespace
{
constexpr int noticeLineHeight = 15;
}

// Example: with a notice the panels lose the bottom 15 px; without one they keep the full height.
juce::Rectangle<int> DiagnosticLibraryComponent::panelsBounds() const
{
    // A notice about the library file takes a line of its own below the panels.
    return getLocalBounds().withTrimmedBottom (diagnosticLibrary().getNotice().isEmpty() ? 0 : noticeLineHeight);
}

void DiagnosticLibraryComponent::paintLibraryNotice (juce::Graphics& g)
{
    const auto& notice = diagnosticLibrary().getNotice();

    if (notice.isEmpty())
        return;

    // The line sits 16 px above the bottom edge and is inset 22 px at each side. For a 400 px view
    // it spans y 369..384. jmax keeps the top at 0 or below it on a very short view.
    const auto line = getLocalBounds().reduced (22, 0).withTrimmedTop (juce::jmax (0, getHeight() - 16 - noticeLineHeight)).withHeight (noticeLineHeight);
    g.setColour (accentAmber);
    g.setFont (makeStyledFont (11.5f, "Medium"));
    g.drawText (notice, line, juce::Justification::centredLeft, true);
}

void DiagnosticLibraryComponent::resized()
{
    const auto layout = layoutLibraryView (panelsBounds());
    listBounds = layout.listPanel;
    rowsBounds = layout.list.rows;
    scrollBar.setBounds (layout.list.scrollBar.toNearestInt());
    // Refits the range with the last row count, so a resize corrects the scroll bar before the
    // next paint rebuilds the rows.
    updateListScrollRange (rowCount);
}

void DiagnosticLibraryComponent::timerCallback()
{
    repaint();
}

//==============================================================================
void DiagnosticLibraryComponent::updateListScrollRange (size_t rows)
{
    // Stored so that resized can refit the range without rebuilding the rows.
    rowCount = rows;

    const auto layout = layoutLibraryView (panelsBounds());
    listBounds = layout.listPanel;
    sortButtonBounds = layout.list.sortButton;
    rowsBounds = layout.list.rows;

    // Paint calls this on every frame, so the bar is moved only when its bounds actually differ.
    if (const auto barBounds = layout.list.scrollBar.toNearestInt(); scrollBar.getBounds() != barBounds)
        scrollBar.setBounds (barBounds);

    const auto visible = rowsBounds.getHeight();
    listContentHeight = pluginListContentHeight (rows, visible);
    // The offset is clamped again because the content may have shrunk, for example after a
    // deletion removed rows.
    listScrollOffset = limitListScrollOffset (listScrollOffset, listContentHeight, visible);
    scrollBar.setRangeLimits (0.0, listContentHeight, juce::dontSendNotification);
    // dontSendNotification keeps these updates from calling back into scrollBarMoved. jmax gives
    // the thumb a size of at least 1 even when the rows area has no height.
    scrollBar.setCurrentRange (listScrollOffset, juce::jmax (visible, 1.0f), juce::dontSendNotification);
}

void DiagnosticLibraryComponent::setListScrollOffset (float offset)
{
    const auto visible = rowsBounds.getHeight();
    listScrollOffset = limitListScrollOffset (offset, listContentHeight, visible);
    scrollBar.setCurrentRange (listScrollOffset, juce::jmax (visible, 1.0f), juce::dontSendNotification);
    // Only the list panel repaints, because only it depends on the offset.
    repaintListPanel();
}

void DiagnosticLibraryComponent::ensurePluginRowVisible (int rowIndex)
{
    // Scrolls only when scrollOffsetShowingRow yields an offset.
    if (const auto offset = scrollOffsetShowingRow (rowIndex, listScrollOffset, rowsBounds.getHeight()))
        setListScrollOffset (*offset);
}

void DiagnosticLibraryComponent::repaintListPanel()
{
    repaint (listBounds.getSmallestIntegerContainer());
}

void DiagnosticLibraryComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The list takes the wheel only if its content is more than half a pixel taller than the
    // visible rows. Otherwise the event goes to Component's default handling. Example: a notched
    // deltaY of 0.1 lowers the offset by 11.6 px, moving toward the top.
    if (listBounds.contains (event.position) && listContentHeight > rowsBounds.getHeight() + 0.5f)
    {
        setListScrollOffset (listScrollOffset - wheel.deltaY * (wheel.isSmooth ? 72.0f : 116.0f));
        return;
    }

    Component::mouseWheelMove (event, wheel);
}

void DiagnosticLibraryComponent::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    if (bar != &scrollBar)
        return;

    const auto offset = limitListScrollOffset ((float) newRangeStart, listContentHeight, rowsBounds.getHeight());

    // Moves under half a pixel are ignored, which saves a repaint.
    if (std::abs (offset - listScrollOffset) < 0.5f)
        return;

    listScrollOffset = offset;
    repaintListPanel();
}

//==============================================================================
void DiagnosticLibraryComponent::selectPlugin (const juce::String& identityKey, int rowIndex)
{
    selectedPluginKey = identityKey;
    // Both state keys belonged to the previous plug-in, so they are cleared.
    selectedStateKey.clear();
    hoveredStateKey.clear();
    ensurePluginRowVisible (rowIndex);
}

void DiagnosticLibraryComponent::followCurrentTarget (const std::vector<PluginRow>& rows)
{
    const auto identity = makeIdentityKey (getCurrentTargetName(), getCurrentTargetMaker());

    // The view follows the target only when its identity changes, so a plug-in the user picks
    // later stays selected.
    if (identity != lastTargetIdentity)
    {
        lastTargetIdentity = identity;

        // lastTargetIdentity is updated even when the target has no row. A row that appears later
        // for the same target therefore does not trigger a jump.
        if (const auto index = indexOfRow (rows, identity); index >= 0)
        {
            selectPlugin (identity, index);
            return;
        }
    }

    // A selection whose plug-in has disappeared is dropped, and the code below then falls back to
    // the first row.
    if (selectedPluginKey.isNotEmpty() && indexOfRow (rows, selectedPluginKey) < 0)
        selectedPluginKey.clear();

    if (selectedPluginKey.isEmpty() && ! rows.empty())
        selectPlugin (rows.front().identityKey, 0);
}

bool DiagnosticLibraryComponent::moveSelectedPlugin (int step)
{
    const auto rows = buildPluginRows (getLibraryEntries(), getCurrentTargetName(), getCurrentTargetMaker(), sortMode);

    if (rows.empty())
        return false;

    // An absent selection counts as row 0. Example: with 5 rows, a selection on row 4 and step +1,
    // the target stays 4 and nothing changes.
    const auto current = juce::jmax (0, indexOfRow (rows, selectedPluginKey));
    const auto target = juce::jlimit (0, (int) rows.size() - 1, current + step);

    // The second test covers a selection missing from the rows: the selection moves even when the
    // limited target equals row 0.
    if (target != current || rows[(size_t) current].identityKey != selectedPluginKey)
    {
        selectPlugin (rows[(size_t) target].identityKey, target);
        repaint();
    }

    // Returns true even at the ends of the list, so the key still counts as handled.
    return true;
}

bool DiagnosticLibraryComponent::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::upKey)
        return moveSelectedPlugin (-1);

    if (key == juce::KeyPress::downKey)
        return moveSelectedPlugin (1);

    return false;
}

//==============================================================================
void DiagnosticLibraryComponent::mouseMove (const juce::MouseEvent& event)
{
    const auto position = event.position;
    juce::String title, detail;
    // The map group only changes when a label is hit, so moving off a label keeps the last group.
    // Negative groups become 0.
    auto group = activeAxisGroup;

    for (const auto& region : hoverRegions)
    {
        if (region.bounds.contains (position))
        {
            title = region.title;
            detail = region.detail;
            group = (size_t) juce::jmax (0, region.group);
            break;
        }
    }

    const auto* marker = findArea (stateMarkerAreas, position, true);
    const auto key = marker != nullptr ? marker->key : juce::String();

    // Nothing repaints when neither the marker nor the label changed, so hoverPosition keeps the
    // point where the hover last changed.
    if (key == hoveredStateKey && title == hoverTitle && detail == hoverDetail)
        return;

    hoveredStateKey = key;
    hoverTitle = title;
    hoverDetail = detail;
    hoverPosition = position;
    activeAxisGroup = group;
    repaint();
}

void DiagnosticLibraryComponent::mouseExit (const juce::MouseEvent&)
{
    // activeAxisGroup is kept, so the map keeps the group chosen last.
    hoveredStateKey.clear();
    hoverTitle.clear();
    hoverDetail.clear();
    repaint();
}

void DiagnosticLibraryComponent::mouseUp (const juce::MouseEvent& event)
{
    const auto position = event.position;

    if (listBounds.contains (position) && isShowing())
        grabKeyboardFocus();

    // Priority order for a click: sort button, then plug-in rows, then state markers, then the
    // delete buttons.
    if (sortButtonBounds.contains (position))
    {
        showSortMenu();
        return;
    }

    if (const auto* row = findArea (pluginRowAreas, position, false))
    {
        // Unlike selectPlugin, a click does not scroll the list, since the clicked row is already
        // visible.
        selectedPluginKey = row->key;
        hoveredStateKey.clear();
        selectedStateKey.clear();
        repaint();
        return;
    }

    if (const auto* marker = findArea (stateMarkerAreas, position, true))
    {
        selectedStateKey = marker->key;
        repaint();
        return;
    }

    // The delete buttons act on the focused entry, which is derived from both the hovered and the
    // selected state key.
    const auto* focused = focusedEntryOf (entriesOfSelectedPlugin (getLibraryEntries()));

    if (focused == nullptr)
        return;

    // A delete button acts only on a click that went down on it as well.
    const auto clicked = [&event] (juce::Rectangle<float> button)
    { return button.contains (event.position) && button.contains (event.mouseDownPosition); };

    // Deleting a state needs a key; deleting a setup needs a target and a context label. If both
    // buttons contain the click, the state button wins.
    if (clicked (deleteStateBounds) && focused->key.isNotEmpty())
        deleteState (*focused);
    else if (clicked (deleteSetupBounds) && focused->target.isNotEmpty() && focused->contextLabel.isNotEmpty())
        deleteSetup (*focused);
}

void DiagnosticLibraryComponent::showSortMenu()
{
    juce::PopupMenu menu;

    // Item ids are mode + 1, so no item uses 0, the result a dismissed menu returns;
    // applySortMenuResult undoes the offset.
    for (int mode = librarySortRecent; mode <= librarySortStates; ++mode)
        menu.addItem (mode + 1, librarySortModeName (mode), true, sortMode == mode);

    // Attached to the view, so the menu closes when the view goes.
    const auto target = localAreaToGlobal (sortButtonBounds.toNearestInt());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (target),
        [view = juce::Component::SafePointer<DiagnosticLibraryComponent> (this)] (int result)
        { applySortMenuResult (view, result); });
}

// Static and given a SafePointer, because the menu can answer after the view has been deleted.
void DiagnosticLibraryComponent::applySortMenuResult (juce::Component::SafePointer<DiagnosticLibraryComponent> view, int result)
{
    if (view == nullptr || result <= 0)
        return;

    // Ids outside 2..4, including 1, choose the Recent order.
    view->sortMode = (result >= 2 && result <= 4) ? result - 1 : librarySortRecent;
    view->repaint();
}

void DiagnosticLibraryComponent::deleteState (const LibraryStateEntry& focused)
{
    // Copied first, because `focused` refers to an entry that the deletion removes.
    const auto key = focused.key; // the entry goes with the deletion

    // A result of 0 means nothing was deleted, so the keys and the view are left alone.
    if (deleteLibraryState (key, noticeWhenNotWritten()) == 0)
        return;

    if (hoveredStateKey == key)
        hoveredStateKey.clear();

    if (selectedStateKey == key)
        selectedStateKey.clear();

    repaint();
}

DiagnosticLibraryStore::WriteDone DiagnosticLibraryComponent::noticeWhenNotWritten()
{
    // The file is written off the message thread: its outcome comes back after the deletion.
    return [view = juce::Component::SafePointer<DiagnosticLibraryComponent> (this)] (const DiagnosticLibraryStore::WriteOutcome& outcome)
    {
        // The outcome can arrive after the view has gone or after a test removed the presenter.
        if (view == nullptr || view->noticePresenter == nullptr)
            return;

        if (! outcome.written)
            view->noticePresenter (juce::MessageBoxIconType::WarningIcon,
                "Library Not Written",
                "The deletion holds for this session, but the library file could not be written:\n" + diagnosticLibrary().getFile().getFullPathName());

        // A save still on its way when the deletion was written may have made room.
        if (const auto removed = removedToMakeRoomNotice (outcome.removedFromFull, outcome.removedFilledMeanwhile); removed.isNotEmpty())
            view->noticePresenter (juce::MessageBoxIconType::InfoIcon, "Oldest Trace Removed", removed);
    };
}

void DiagnosticLibraryComponent::deleteSetup (const LibraryStateEntry& focused)
{
    // The setup is identified by its plug-in identity and its context label. Both state keys are
    // cleared, because every state of that setup goes with it.
    const auto identity = makeIdentityKey (focused.target, focused.manufacturer);
    const auto context = focused.contextLabel;

    if (deleteLibrarySetup (identity, context, noticeWhenNotWritten()) == 0)
        return;

    hoveredStateKey.clear();
    selectedStateKey.clear();
    repaint();
}
