#pragma once

#include "drawing/OpenDialogs.h"
#include "library/DiagnosticLibraryStore.h"
#include "library/DisplayProfile.h"
#include "library/PluginRows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** A plug-in card or a state marker drawn in the last paint; `key` is the row's identity key or the state's key. */
struct HitArea
{
    juce::String key;
    juce::Rectangle<float> bounds;
};

/** A profile-wheel axis label drawn in the last paint. */
struct HoverRegion
{
    juce::Rectangle<float> bounds;
    juce::String title; // axis name
    juce::String detail; // axis description
    int group = 0; // the comparison map hovering it chooses (0..3)
};

/**
    The browser of the diagnostic library: the measured plug-ins at the left, the profile wheel
    and the comparison map of the selected plug-in's states, and the panel of the focused state
    with its detail text and the two delete buttons.

    Every paint reads the library afresh and keeps no entry: states are remembered by their
    keys, plug-ins by their identity keys. The view repaints itself 8 times a second, so it
    follows the library and the current target without notifications; the list jumps to the
    current target once each time the target changes. Message thread only.
*/
class DiagnosticLibraryComponent : public juce::Component, private juce::Timer, private juce::ScrollBar::Listener
{
public:
    using TextProvider = std::function<juce::String()>;

    /** The providers give the current target's name and maker; empty texts without a target. */
    DiagnosticLibraryComponent (TextProvider targetNameProvider, TextProvider targetMakerProvider);
    ~DiagnosticLibraryComponent() override;

    /** The provider's text trimmed; empty without a provider. */
    juce::String getCurrentTargetName() const;
    juce::String getCurrentTargetMaker() const;

    /** The maker of `entry` with its capitals, as any save of the library or the current target writes it. */
    juce::String makerAsShown (const LibraryStateEntry& entry) const;

    /** Moves the selection `step` rows (limited to the list) and scrolls it into view; false without rows. */
    bool moveSelectedPlugin (int step);

    /** The entries of the selected plug-in in their order; every entry while none is selected. */
    LibraryEntryList entriesOfSelectedPlugin (const LibraryEntryList& entries) const;

    /** What a sort-menu result does: items 1..4 choose Recent, Name, Maker, States; nothing once the view is gone or for a dismissed menu. */
    static void applySortMenuResult (juce::Component::SafePointer<DiagnosticLibraryComponent> view, int result);

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    //==============================================================================
    // The selection and what the last paint left behind.
    const juce::String& getSelectedPluginKey() const noexcept { return selectedPluginKey; }
    const juce::String& getSelectedStateKey() const noexcept { return selectedStateKey; }
    const juce::String& getHoveredStateKey() const noexcept { return hoveredStateKey; }
    int getSortMode() const noexcept { return sortMode; }
    size_t getActiveAxisGroup() const noexcept { return activeAxisGroup; }
    const std::vector<HitArea>& getPluginRowAreas() const noexcept { return pluginRowAreas; }
    const std::vector<HitArea>& getStateMarkerAreas() const noexcept { return stateMarkerAreas; }
    const std::vector<HoverRegion>& getHoverRegions() const noexcept { return hoverRegions; }
    juce::Rectangle<float> getSortButtonBounds() const noexcept { return sortButtonBounds; }
    juce::Rectangle<float> getDeleteStateBounds() const noexcept { return deleteStateBounds; }
    juce::Rectangle<float> getDeleteSetupBounds() const noexcept { return deleteSetupBounds; }
    juce::Rectangle<float> getListBounds() const noexcept { return listBounds; }
    juce::Rectangle<float> getRowsBounds() const noexcept { return rowsBounds; }
    float getListScrollOffset() const noexcept { return listScrollOffset; }
    float getListContentHeight() const noexcept { return listContentHeight; }
    const juce::ScrollBar& getScrollBar() const noexcept { return scrollBar; }
    const juce::TextEditor& getDetailTextBox() const noexcept { return detailTextBox; }

    /** Shows a failure; an asynchronous message box owned by the view unless a test replaced it. */
    using NoticePresenter = std::function<void (juce::MessageBoxIconType, const juce::String& title, const juce::String& text)>;
    void setNoticePresenterForTesting (NoticePresenter presenter) { noticePresenter = std::move (presenter); }

    /** The message boxes open inside `window` (the window holding the view) rather than inside the view. */
    void showDialogsInside (juce::Component& window) { openDialogs.showInside (window); }

private:
    void timerCallback() override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

    // Scrolling and selection of the plug-in list.
    void updateListScrollRange (size_t rows);
    void setListScrollOffset (float offset);
    void ensurePluginRowVisible (int rowIndex);
    void repaintListPanel();
    void followCurrentTarget (const std::vector<PluginRow>& rows);
    void selectPlugin (const juce::String& identityKey, int rowIndex);
    void showSortMenu();
    void deleteState (const LibraryStateEntry& focused);
    void deleteSetup (const LibraryStateEntry& focused);
    DiagnosticLibraryStore::WriteDone noticeWhenNotWritten();
    juce::Rectangle<int> panelsBounds() const;
    void paintLibraryNotice (juce::Graphics& g);

    // Panels; each rebuilds the hit areas it draws.
    void paintPluginList (juce::Graphics& g, juce::Rectangle<float> panel, const std::vector<PluginRow>& rows);
    void paintPluginCard (juce::Graphics& g, juce::Rectangle<float> card, juce::Rectangle<float> rowsArea, const PluginRow& row);
    void paintProfileWheel (juce::Graphics& g, juce::Rectangle<float> area, const LibraryEntryList& entries);
    void paintComparisonMap (juce::Graphics& g, juce::Rectangle<float> area, const LibraryEntryList& entries);
    void paintSharedMapMarkers (juce::Graphics& g, juce::Rectangle<float> plot, const LibraryEntryList& plotted, const LibraryStateEntry& focused, const juce::String& currentIdentity);
    void paintStateList (juce::Graphics& g, juce::Rectangle<float> panel, const LibraryEntryList& entries);
    void showDetailText (juce::Rectangle<float> box, const LibraryStateEntry& focused);
    void paintFocusedStateView (juce::Graphics& g, juce::Rectangle<float> panel, const LibraryStateEntry& focused, int displayProfile);
    void paintStateHistoryView (juce::Graphics& g, juce::Rectangle<float> panel, const LibraryEntryList& entries, const LibraryStateEntry& focused, int displayProfile);

    const LibraryStateEntry* focusedEntryOf (const LibraryEntryList& entries) const;

    TextProvider targetNameProvider;
    TextProvider targetMakerProvider;
    size_t activeAxisGroup = 0;
    int sortMode = librarySortRecent;
    std::vector<HitArea> stateMarkerAreas;
    std::vector<HitArea> pluginRowAreas;
    std::vector<HoverRegion> hoverRegions;
    juce::String hoveredStateKey;
    juce::String selectedStateKey;
    juce::String selectedPluginKey;
    juce::String lastTargetIdentity;
    juce::String hoverTitle;
    juce::String hoverDetail;
    juce::Point<float> hoverPosition;
    juce::Rectangle<float> sortButtonBounds;
    juce::Rectangle<float> deleteStateBounds;
    juce::Rectangle<float> deleteSetupBounds;
    juce::Rectangle<float> listBounds;
    juce::Rectangle<float> rowsBounds;
    float listScrollOffset = 0.0f;
    float listContentHeight = 1.0f;
    size_t rowCount = 0;
    juce::ScrollBar scrollBar { true };
    juce::TextEditor detailTextBox;
    NoticePresenter noticePresenter;
    OpenDialogs openDialogs; // message boxes go with the view

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiagnosticLibraryComponent)
};
