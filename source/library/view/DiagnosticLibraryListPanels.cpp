// The library view's measured-plugins list and the panel of the focused state.
#include "library/view/DiagnosticLibraryComponent.h"

#include "drawing/ChartDrawing.h"
#include "drawing/ChartDrawingRules.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"
#include "library/DiagnosticLibrary.h"
#include "library/LibrarySetups.h"
#include "library/LibraryViewGeometry.h"
#include "library/ProfileInference.h"
#include "library/StateColours.h"
#include "library/StateDetailText.h"
#include "library/view/LibraryPainting.h"

namespace
{
// Separator placed between the parts of a state's meta line.
const juce::String listBullet = juce::String::fromUTF8 ("  \xe2\x80\xa2  ");

/** The three text lines of a plug-in card: maker at the top, title, meta at the bottom. */
struct CardLines
{
    juce::Rectangle<float> maker, title, meta;
};

// The card is inset 10 on each side and 8 top and bottom. The meta line gets up to 14 and the
// title up to 16, and the maker takes what remains, possibly nothing. For example, a card 60 high
// gives a 44 band split 14, 16 and 14.
CardLines cardLines (juce::Rectangle<float> card)
{
    const auto left = card.getX() + 10.0f;
    const auto width = juce::jmax (0.0f, card.getWidth() - 20.0f);
    const auto top = card.getY() + 8.0f;
    const auto band = juce::jmax (0.0f, card.getHeight() - 16.0f);
    const auto metaHeight = juce::jmin (band, 14.0f);
    const auto titleHeight = juce::jmin (band - metaHeight, 16.0f);
    const auto makerHeight = band - metaHeight - titleHeight;

    return { { left, top, width, makerHeight }, { left, top + makerHeight, width, titleHeight }, { left, top + makerHeight + titleHeight, width, metaHeight } };
}

/** The line under the state's name, and a shorter one without the state label (the name above says it). */
juce::StringArray stateMetaLines (const LibraryStateEntry& entry, const juce::String& maker)
{
    // Without a maker, the line starts at the context label. Callers hand both lines to
    // paintFittingLine, which uses the first that fits.
    const auto texts = describeFamilyAndSupport (entry);
    const auto start = maker.isNotEmpty() ? maker + listBullet + entry.contextLabel : entry.contextLabel;
    const auto end = listBullet + texts.family + listBullet + texts.support;
    return { start + listBullet + entry.stateLabel + end, start + end };
}
} // namespace

//==============================================================================
void DiagnosticLibraryComponent::paintPluginList (juce::Graphics& g, juce::Rectangle<float> panel, const std::vector<PluginRow>& rows)
{
    paintLibraryPanel (g, panel);
    const auto geometry = pluginListGeometry (panel);

    g.setColour (textSecondary);
    g.setFont (makeStyledFont (11.0f, "SemiBold"));
    g.drawText ("Measured Plugins (" + juce::String ((int) rows.size()) + ")", textBoxFor (geometry.title), juce::Justification::centredLeft, false);

    // Stored so that clicks can be matched against the button as it was last painted.
    sortButtonBounds = geometry.sortButton;
    g.setColour (panelFill.brighter (0.08f));
    g.fillRoundedRectangle (sortButtonBounds, 10.0f);
    g.setColour (panelOutline.withAlpha (0.85f));
    g.drawRoundedRectangle (sortButtonBounds, 10.0f, 1.0f);
    g.setColour (textSecondary);
    g.setFont (makeStyledFont (10.5f, "SemiBold"));
    g.drawText ("Sort: " + librarySortModeName (sortMode), textBoxFor (sortButtonBounds), juce::Justification::centred, false);

    // Cleared before the empty case returns, so no stale rows stay clickable.
    pluginRowAreas.clear();
    const auto area = geometry.rows;

    if (rows.empty())
    {
        paintLibraryTextBlock (g, area, "No measured plugins have been saved yet.", textSecondary, 12.0f, "Medium", juce::Justification::topLeft);
        return;
    }

    // The saved state restores the clip once the loop ends, so later painting is not confined to
    // the rows area.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area.toNearestInt());

    for (size_t i = 0; i < rows.size(); ++i)
    {
        // Each row sits one pitch below the last, shifted up by the scroll offset. Only rows
        // reaching the area are painted, and so only they register click areas.
        const auto top = area.getY() - listScrollOffset + pluginRowPitch * (float) i;

        if (pluginRowReachesArea (top, area))
            paintPluginCard (g, { area.getX(), top, area.getWidth(), pluginRowHeight }, area, rows[i]);
    }
}

void DiagnosticLibraryComponent::paintPluginCard (juce::Graphics& g, juce::Rectangle<float> card, juce::Rectangle<float> rowsArea, const PluginRow& row)
{
    const auto accent = row.isCurrentTarget ? accentGreen : accentViolet;
    // Selection is matched by identity key, so the highlight follows the plug-in rather than its
    // position in the list.
    const auto selected = row.identityKey == selectedPluginKey;

    g.setColour (selected ? accent : panelFill.brighter (0.03f).withAlpha (0.92f));
    g.fillRoundedRectangle (card, 12.0f);
    g.setColour (selected ? accent.withAlpha (0.9f) : panelOutline.withAlpha (0.75f));
    g.drawRoundedRectangle (card, 12.0f, selected ? 1.3f : 1.0f);

    const auto lines = cardLines (card);
    // On the selected card's solid accent the text takes the colour that keeps it legible (dark on green and violet).
    const auto onSelected = textColourOn (accent);
    const auto secondary = selected ? onSelected.withAlpha (0.85f) : textSecondary.withAlpha (0.9f);

    // A narrow card takes smaller letters for long names and shorter tags; only what is still too wide ends in an ellipsis.
    const auto width = lines.title.getWidth();

    if (row.maker.isNotEmpty())
    {
        g.setColour (secondary);
        g.setFont (fontToFit (row.maker, width, "Medium", 10.5f, 9.0f));
        g.drawText (row.maker, textBoxFor (lines.maker), juce::Justification::centredLeft, true);
    }

    g.setColour (selected ? onSelected : textPrimary.withAlpha (0.96f));
    // The title shrinks from 12.5 to no less than 10.5 before it is cut.
    g.setFont (fontToFit (row.target, width, selected ? "SemiBold" : "Medium", 12.5f, 10.5f));
    g.drawText (row.target, textBoxFor (lines.title), juce::Justification::centredLeft, true);

    g.setColour (secondary);
    paintFittingLine (g, pluginRowMetaTexts (row), makeStyledFont (10.5f, "Medium"), lines.meta);

    // A card scrolled partly out of the list answers clicks only where it shows.
    pluginRowAreas.push_back ({ row.identityKey, card.getIntersection (rowsArea) });
}

//==============================================================================
void DiagnosticLibraryComponent::paintStateList (juce::Graphics& g, juce::Rectangle<float> panel, const LibraryEntryList& entries)
{
    paintLibraryPanel (g, panel);

    const auto header = statePanelHeader (panel);
    const auto left = header.title.getX();
    const auto width = juce::jmax (0.0f, panel.getWidth() - 24.0f);
    auto rest = juce::jmax (0.0f, panel.getHeight() - 20.0f) - header.title.getHeight();
    auto top = header.title.getBottom();

    g.setColour (textSecondary);
    g.setFont (makeStyledFont (11.0f, "SemiBold"));
    // The title follows the same priority as the focused entry: hovered over selected, selected
    // over latest.
    const auto title = hoveredStateKey.isNotEmpty() ? "Hovered State" : (selectedStateKey.isNotEmpty() ? "Selected State" : "Latest State");
    g.drawText (title, textBoxFor (header.title), juce::Justification::centredLeft, false);

    const auto* focused = focusedEntryOf (entries);
    // Reset first, so that with no state the delete buttons have no clickable area.
    deleteStateBounds = {};
    deleteSetupBounds = {};

    if (focused == nullptr)
    {
        // Hidden here because only showDetailText makes the box visible again.
        detailTextBox.setVisible (false);
        const auto gap = juce::jmin (rest, 6.0f);
        paintLibraryTextBlock (g, { left, top + gap, width, rest - gap }, "No saved states yet.", textSecondary, 12.0f, "Medium", juce::Justification::topLeft);
        return;
    }

    deleteStateBounds = header.deleteState;
    deleteSetupBounds = header.deleteSetup;
    paintLibraryButton (g, deleteStateBounds, "Delete State", accentRed, true);
    paintLibraryButton (g, deleteSetupBounds, "Delete Setup", accentAmber, true);

    // The state's name in smaller letters where it is long; in the narrowest panel without the target, which the list names.
    const auto nameFont = fontToFit (focused->label, header.stateName.getWidth(), "Bold", 16.5f, 12.0f);
    g.setColour (textPrimary);
    // Where the full label does not fit, the shorter state label is used.
    paintFittingLine (g, { focused->label, focused->stateLabel }, nameFont, header.stateName);

    const auto metaGap = juce::jmin (rest, 2.0f);
    const auto metaHeight = juce::jmin (rest - metaGap, 13.0f);
    g.setColour (textSecondary);
    paintFittingLine (g, stateMetaLines (*focused, makerAsShown (*focused)), makeStyledFont (10.0f, "Medium"), { left, top + metaGap, width, metaHeight });

    top += metaGap + metaHeight;
    rest -= metaGap + metaHeight;
    const auto boxGap = juce::jmin (rest, 3.0f);
    // The detail box takes all the height that remains under the meta line.
    const juce::Rectangle<float> box { left, top + boxGap, width, rest - boxGap };

    g.setColour (panelFill.brighter (0.04f));
    g.fillRoundedRectangle (box, 14.0f);
    g.setColour (juce::Colour (stateDisplayColour (focused->colour)).withAlpha (0.48f));
    g.drawRoundedRectangle (box, 14.0f, 1.0f);

    showDetailText (box, *focused);
}

void DiagnosticLibraryComponent::showDetailText (juce::Rectangle<float> box, const LibraryStateEntry& focused)
{
    // Written only when changed, not on every repaint.
    const auto textBounds = juce::Rectangle<float> (box.getX() + 10.0f, box.getY() + 8.0f, juce::jmax (0.0f, box.getWidth() - 20.0f), juce::jmax (0.0f, box.getHeight() - 16.0f)).toNearestInt();

    // Bounds and text are compared first, so a repaint with nothing changed does not touch the
    // editor.
    if (detailTextBox.getBounds() != textBounds)
        detailTextBox.setBounds (textBounds);

    const auto library = getLibraryEntries();
    // The copy changes the maker only for the text. The lookup below still uses the stored
    // manufacturer, so it matches saved entries.
    auto shown = focused; // its maker as the view writes it
    shown.manufacturer = makerAsShown (focused);
    const auto text = buildStateDetailText (shown, findLatestFreshLoad (library, focused.target, focused.manufacturer, focused.contextLabel), findPreviousState (library, focused));

    // False means the change sends no text-changed notification.
    if (detailTextBox.getText() != text)
        detailTextBox.setText (text, false);

    detailTextBox.setVisible (true);
}
