/*
 * Lists the target's parameters in a scrolling viewport and writes edits back through
 * processor.targets(). A timer calls refreshRows, which compares fresh snapshots with the current
 * rows and rebuilds them only when the list's shape differs; otherwise each Row's updateRow takes
 * in the new name, unit, value and text. One unit column width is worked out from every row's
 * trimmed unit and given to all rows, so their fields line up. Content keeps a reference to the
 * panel's rows vector and only places them; the vector owns the rows. DragValueEditor keeps the
 * whole value text apart from the cut text it shows while unfocused.
 */
#include "editor/HostedParameterPanel.h"

#include "drawing/ChartDrawing.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"
#include "editor/HostedParameterLayout.h"
#include "library/LibraryTextNumbers.h"
#include "report/CapturedParameterText.h"

#include <algorithm>
#include <utility>

// Both set-ups of this build: a target loaded here, or the linked pair around a target in the host's chain.
const char* const HostedParameterPanel::helpText = "Hosted: load a target and its parameters appear here.\n"
                                                   "Linked pair: set the target plugin directly in the host, with one Brivolan before it and one after it; the later one reads what the target does.";

namespace
{
// Set on reading rows, and added under a cut name in Row::resized.
const juce::String readingTooltip ("A value the target reports: it follows the target and cannot be set here.");
const juce::String fieldTooltip ("Type a value, or drag horizontally/vertically to change the target parameter.");

// The same classification a Row gets at construction, so shapeDiffers compares like with like.
HostedParameterControl controlOf (const HostedParameterSnapshot& snapshot)
{
    return hostedParameterControl (snapshot.isReadOnly, snapshot.isToggle, snapshot.offText, snapshot.onText);
}

// True when updating is not enough: a different count, another parameter at a position, or a
// changed toggle flag or control kind, all fixed in a Row at construction. Names, values and texts
// are left to updateRow.
bool shapeDiffers (const std::vector<HostedParameterSnapshot>& snapshots, const std::vector<std::unique_ptr<HostedParameterPanel::Row>>& rows)
{
    if (snapshots.size() != rows.size())
        return true;

    for (size_t i = 0; i < rows.size(); ++i)
        if (snapshots[i].index != rows[i]->parameterIndex || snapshots[i].isToggle != rows[i]->isToggle || controlOf (snapshots[i]) != rows[i]->control)
            return true;

    return false;
}

/** The step choice box in the value field's size: the field's font, a small arrow, the text given the rest. */
class StepChoiceLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // 11 px Medium is also the value field's font, so a choice box and a field look alike.
    juce::Font getComboBoxFont (juce::ComboBox&) override { return makeStyledFont (11.0f, "Medium"); }
    juce::Font getPopupMenuFont() override { return makeStyledFont (12.0f, "Medium"); }

    void positionComboBoxText (juce::ComboBox& box, juce::Label& text) override
    {
        // The text label leaves arrowWidth on the right for the arrow drawn below; jmax keeps the
        // size at zero rather than negative in a tiny box.
        text.setBounds (1, 1, juce::jmax (box.getWidth() - arrowWidth, 0), juce::jmax (box.getHeight() - 2, 0));
        text.setFont (getComboBoxFont (box));
        text.setMinimumHorizontalScale (1.0f); // cut with an ellipsis rather than squeezed
    }

    // Ignores the pressed state and button area; only the outline changes, to the focused colour
    // while the box or a child has focus.
    void drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box) override
    {
        const auto bounds = juce::Rectangle<int> (width, height).toFloat().reduced (0.5f);
        g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
        g.fillRoundedRectangle (bounds, 3.0f);
        g.setColour (box.findColour (box.hasKeyboardFocus (true) ? juce::ComboBox::focusedOutlineColourId : juce::ComboBox::outlineColourId));
        g.drawRoundedRectangle (bounds, 3.0f, 1.0f);

        // The arrow is centred in the right 14 px strip: a box 80 wide gives cx 73 and a triangle
        // 7 px wide and 4.5 px tall.
        const auto cx = (float) width - arrowWidth * 0.5f, cy = (float) height * 0.5f;
        juce::Path arrow;
        arrow.addTriangle (cx - 3.5f, cy - 2.0f, cx + 3.5f, cy - 2.0f, cx, cy + 2.5f);
        g.setColour (box.findColour (juce::ComboBox::arrowColourId));
        g.fillPath (arrow);
    }

private:
    static constexpr int arrowWidth = 14;
};

// A single function-local static shared by every step choice box; each Row detaches it in its
// destructor.
StepChoiceLookAndFeel& stepChoiceLookAndFeel()
{
    static StepChoiceLookAndFeel look;
    return look;
}
} // namespace

//==============================================================================
/** Holds the rows inside the viewport and stacks them. */
class HostedParameterPanel::Content : public juce::Component
{
public:
    // Holds a reference, so it sees rebuilt rows without being told; content is declared after
    // rows in the panel, so it is destroyed first.
    explicit Content (const std::vector<std::unique_ptr<Row>>& rowsToPlace)
        : rows (rowsToPlace) {}
    ~Content() override = default;

    void resized() override
    {
        // Indexing bounds[i] relies on one rectangle per row.
        const auto bounds = hostedParameterRowBounds (getLocalBounds(), (int) rows.size());

        for (size_t i = 0; i < rows.size(); ++i)
            rows[i]->setBounds (bounds[i]);
    }

private:
    const std::vector<std::unique_ptr<Row>>& rows;
};

//==============================================================================
HostedParameterPanel::HostedParameterPanel (BrivolanAudioProcessor& processorToUse)
    : processor (processorToUse)
    , content (std::make_unique<Content> (rows))
{
    // false: the viewport does not delete content, since the panel's unique_ptr owns it.
    viewport.setViewedComponent (content.get(), false);
    // Vertical bar only; the content takes the viewport's width.
    viewport.setScrollBarsShown (true, false);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, panelOutline.withAlpha (0.86f));
    addAndMakeVisible (viewport);
    // At refreshHz 4 the first refresh comes about 250 ms after construction.
    startTimerHz (refreshHz);
}

HostedParameterPanel::~HostedParameterPanel()
{
    // Stops the ticks before the members the callback reads are destroyed.
    stopTimer();
}

// With a target, every tick re-reads its parameters; without one, only the tick where presence
// changes refreshes, and other ticks just repaint the header and help text.
void HostedParameterPanel::timerCallback()
{
    const auto hasPlugin = processor.targets().hasTarget();

    if (hasPlugin || hasPlugin != lastHadPlugin)
        refreshRows();
    else
        repaint();
}

void HostedParameterPanel::refreshRows()
{
    // At most maxRows (96) snapshots are read.
    const auto snapshots = processor.targets().getParameterSnapshots (maxRows);
    const auto rebuild = shapeDiffers (snapshots, rows);

    // Old rows are destroyed before new ones are made, so Content never places a mix.
    if (rebuild)
    {
        rows.clear();
        content->removeAllChildren();

        for (const auto& snapshot : snapshots)
        {
            // The Row constructor already calls updateRow; the loop below calls it again, which is
            // harmless.
            rows.push_back (std::make_unique<Row> (processor, snapshot));
            content->addAndMakeVisible (*rows.back());
        }
    }

    auto anyChanged = false;
    juce::StringArray units;

    // snapshots and rows have the same size here: either shapeDiffers found them equal, or rows
    // were just built from snapshots.
    for (size_t i = 0; i < rows.size(); ++i)
    {
        anyChanged |= rows[i]->updateRow (snapshots[i]);
        // label is trimmed by updateRow, as hostedParameterUnitColumnWidth expects.
        units.add (rows[i]->label);
    }

    // New rows start at width 0, so after a rebuild they must be told even when the width is
    // unchanged: if it stays 30, new rows still go from 0 to 30.
    if (const auto width = hostedParameterUnitColumnWidth (units); rebuild || width != unitColumnWidth)
    {
        unitColumnWidth = width;

        for (auto& row : rows)
            row->setUnitColumnWidth (width);
    }

    // Recorded after the refresh so the next timerCallback can tell whether presence changed.
    lastHadPlugin = processor.targets().hasTarget();

    // New rows need content bounds and their own places.
    if (rebuild)
        resized();

    if (rebuild || anyChanged)
        repaint();
}

void HostedParameterPanel::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    const auto hasPlugin = processor.targets().hasTarget();
    const auto hasSavedData = savedDataText.isNotEmpty();
    const auto frame = hostedParameterPanelFrame (bounds, hasSavedData);
    // Cleared on each paint and set only when the heading is drawn cut, so getTooltip stops once
    // the box or the cut goes.
    shortenedHeadingBox = {};

    paintPanelCard (g, bounds.toFloat(), {}, accentViolet);

    g.setColour (textPrimary);
    g.setFont (makeStyledFont (14.0f, "Bold"));
    g.drawText ("Target Parameters", frame.title, juce::Justification::centredLeft, false);

    g.setColour (textSecondary);
    g.setFont (makeStyledFont (10.5f, "Medium"));
    g.drawText (getSubtitle(), frame.subtitle, juce::Justification::centredLeft, true);

    if (hasSavedData)
    {
        const auto box = frame.savedDataBox.toFloat();
        g.setColour (juce::Colour (13, 25, 35));
        g.fillRoundedRectangle (box, 6.0f);
        g.setColour (accentViolet.withAlpha (0.62f));
        g.drawRoundedRectangle (box, 6.0f, 1.0f);

        // Padding of 9 px at the sides and 6 px top and bottom: a 300 x 80 box gives 282 x 68
        // inside, and after the 15 px heading 53 px for the body.
        auto inner = juce::Rectangle<int> (frame.savedDataBox.getX() + 9, frame.savedDataBox.getY() + 6, juce::jmax (frame.savedDataBox.getWidth() - 18, 0), juce::jmax (frame.savedDataBox.getHeight() - 12, 0));
        const auto heading = inner.removeFromTop (juce::jmin (inner.getHeight(), 15));

        g.setColour (textPrimary);
        g.setFont (makeStyledFont (10.8f, "Bold"));
        const auto title = savedDataTitle.isNotEmpty() ? savedDataTitle : juce::String ("Saved Data Parameters");
        g.drawText (title, heading, juce::Justification::centredLeft, true);
        // Rounded-up text width against the heading width less 1: a heading 120 wide and a title
        // 119.4 wide give 120 > 119, so the box is kept for the tooltip.
        shortenedHeadingBox = std::ceil (measureTextWidth (g.getCurrentFont(), title)) > (float) heading.getWidth() - 1.0f ? heading.toFloat() : juce::Rectangle<float>();

        // The body wraps at its items within the box, as many lines as its height holds.
        const auto font = makeStyledFont (9.8f, "Medium");
        const auto lineHeight = (int) std::ceil (font.getHeight());
        // Lines allowed are body height over line height: 53 px at 12 px a line gives 4; jmax
        // avoids dividing by zero.
        const auto lines = wrapSavedDataItems (splitSavedDataItems (savedDataText), font, (float) inner.getWidth(), inner.getHeight() / juce::jmax (lineHeight, 1));

        g.setColour (textSecondary);
        g.setFont (font);

        // Each line takes its height off the top, and there are no more lines than the height
        // allows.
        for (const auto& line : lines)
            g.drawText (line, inner.removeFromTop (lineHeight), juce::Justification::centredLeft, false);
    }

    if (! hasPlugin)
    {
        g.setColour (textSecondary);
        g.setFont (makeStyledFont (12.0f, "Medium"));
        // Fitted into at most 5 lines.
        g.drawFittedText (helpText, frame.helpText, juce::Justification::topLeft, 5);
    }
}

// Without a target, a hint; with one, rows are split into readings and controls, so 10 rows with 3
// readings give 7 controls and 3 readings.
juce::String HostedParameterPanel::getSubtitle() const
{
    if (! processor.targets().hasTarget())
        return "Linked pair: set the target plugin in the host";

    const auto readings = (int) std::count_if (rows.begin(), rows.end(), [] (const std::unique_ptr<Row>& row)
        { return row->control == HostedParameterControl::reading; });

    if (readings == 0)
        return countText ((int) rows.size(), "control") + " live-synced";

    return countText ((int) rows.size() - readings, "control") + ", " + countText (readings, "reading") + " live-synced";
}

void HostedParameterPanel::mouseMove (const juce::MouseEvent& event)
{
    // Only stored for getTooltip; nothing is repainted.
    hoverPosition = event.position;
}

void HostedParameterPanel::mouseExit (const juce::MouseEvent&)
{
    // A point outside the panel, so the heading box does not contain it.
    hoverPosition = { -1.0f, -1.0f };
}

juce::String HostedParameterPanel::getTooltip()
{
    // Only while the heading was painted cut and the pointer is on it.
    return shortenedHeadingBox.contains (hoverPosition) ? savedDataTitle : juce::String();
}

// Whether saved data exists changes the frame, so this must run again when savedDataText changes.
void HostedParameterPanel::resized()
{
    const auto frame = hostedParameterPanelFrame (getLocalBounds(), savedDataText.isNotEmpty());
    viewport.setBounds (frame.viewport);

    // Placing the rows again even when the list keeps its size: a rebuild brings new rows.
    const auto contentBounds = hostedParameterContentBounds (frame.viewport, (int) rows.size());

    // In JUCE, setBounds with unchanged bounds does not call resized, so Content is told directly.
    if (content->getBounds() == contentBounds)
        content->resized();
    else
        content->setBounds (contentBounds);
}

//==============================================================================
HostedParameterPanel::Row::Row (BrivolanAudioProcessor& processorToUse, const Snapshot& snapshot)
    : parameterIndex (snapshot.index)
    , isToggle (snapshot.isToggle)
    , control (controlOf (snapshot))
    , processor (processorToUse)
{
    // A drag sets the target at once and returns the target's text for the value, which the field
    // shows when not empty.
    valueEditor.onDragValue = [this] (float newValue)
    {
        value = newValue;
        processor.targets().setParameterValue (parameterIndex, newValue);
        repaint();
        return processor.targets().getParameterText (parameterIndex, newValue);
    };

    // Return applies the text, then drops focus; returnApplied makes the focus loss that follows
    // skip a second apply.
    valueEditor.onReturnKey = [this]
    {
        applyTypedText (valueEditor.getText());
        valueEditor.returnApplied = true;
        juce::Component::unfocusAllComponents();
    };

    valueEditor.onFocusLost = [this]
    {
        // The focus loss that Return itself caused: the text is applied already.
        if (std::exchange (valueEditor.returnApplied, false))
            return;

        // A hidden field, or one that lost focus because a drag began (mouseDrag unfocuses it),
        // must not apply text.
        if (valueEditor.isVisible() && ! valueEditor.isDragging)
            applyTypedText (valueEditor.typedAtFocusLoss);
    };

    toggle.setColour (juce::ToggleButton::textColourId, textPrimary);
    // A tick box writes the ends of the range: 1 on, 0 off.
    toggle.onClick = [this]
    { processor.targets().setParameterValue (parameterIndex, toggle.getToggleState() ? 1.0f : 0.0f); };

    // Detached in ~Row, as the static look outlives every box.
    stepChoice.setLookAndFeel (&stepChoiceLookAndFeel());
    stepChoice.setColour (juce::ComboBox::backgroundColourId, juce::Colour (7, 18, 25));
    stepChoice.setColour (juce::ComboBox::textColourId, textPrimary);
    stepChoice.setColour (juce::ComboBox::outlineColourId, panelOutline.withAlpha (0.65f));
    stepChoice.setColour (juce::ComboBox::focusedOutlineColourId, accentCyan);
    stepChoice.setColour (juce::ComboBox::arrowColourId, accentAmber);
    stepChoice.setTooltip ("Chooses between the target parameter's two settings.");
    stepChoice.onChange = [this]
    {
        // Id 0 means nothing is selected, as after clear; item 2 writes 1.0 and item 1 writes 0.0,
        // matching updateRow's 0.5 split.
        if (const auto id = stepChoice.getSelectedId(); id > 0)
            processor.targets().setParameterValue (parameterIndex, id == 2 ? 1.0f : 0.0f);
    };

    // Row::resized replaces this with a tooltip that also names a cut name.
    if (control == HostedParameterControl::reading)
        setTooltip (readingTooltip);

    // Added hidden; updateRow shows the one this control needs.
    addChildComponent (valueEditor);
    addChildComponent (toggle);
    addChildComponent (stepChoice);
    // Fills name, label and value for the first time.
    updateRow (snapshot);
}

HostedParameterPanel::Row::~Row()
{
    // Detached before the box is destroyed, since the look is a static that outlives it.
    stepChoice.setLookAndFeel (nullptr);
}

bool HostedParameterPanel::Row::updateRow (const Snapshot& snapshot)
{
    const auto unit = snapshot.label.trim();
    // Values closer than 0.0005 count as unchanged: 0.5 to 0.5004 is no change, 0.5 to 0.501 is
    // one.
    auto changed = snapshot.name != name || unit != label || snapshot.valueText != valueText || std::abs (value - snapshot.value) > 0.0005f;

    name = snapshot.name;
    label = unit;
    valueText = snapshot.valueText;
    value = snapshot.value;
    // Clamped to 0..1 because a drag starts from this value.
    valueEditor.currentValue = juce::jlimit (0.0f, 1.0f, snapshot.value);

    if (control == HostedParameterControl::reading)
    {
        // Painted by the row: nothing here takes a value.
        valueEditor.setVisible (false);
        toggle.setVisible (false);
        stepChoice.setVisible (false);
    }
    else if (control == HostedParameterControl::stepChoice)
    {
        // Items are rebuilt only when a step text differs, so a steady row keeps its items and
        // selection.
        if (stepChoice.getItemText (0) != snapshot.offText || stepChoice.getItemText (1) != snapshot.onText)
        {
            stepChoice.clear (juce::dontSendNotification);
            stepChoice.addItem (snapshot.offText, 1);
            stepChoice.addItem (snapshot.onText, 2);
            changed = true;
        }

        // 0.5 or more selects the second step: 0.5 gives item 2, 0.49 item 1.
        const auto id = snapshot.value >= 0.5f ? 2 : 1;
        changed |= stepChoice.getSelectedId() != id;
        stepChoice.setSelectedId (id, juce::dontSendNotification);
        stepChoice.setVisible (true);
        toggle.setVisible (false);
        valueEditor.setVisible (false);
    }
    else if (isToggle)
    {
        // A two-step row that is not a step choice shows the tick box, on at 0.5 or more.
        const auto on = snapshot.value >= 0.5f;
        changed |= toggle.getToggleState() != on;
        toggle.setToggleState (on, juce::dontSendNotification);
        toggle.setVisible (true);
        valueEditor.setVisible (false);
    }
    else
    {
        // A field being typed in or dragged keeps what the user is doing.
        if (! valueEditor.hasKeyboardFocus (true) && ! valueEditor.isDragging && valueEditor.getValueText() != snapshot.valueText)
        {
            // Comparing with getValueText first avoids resetting the field's text on every tick.
            valueEditor.setValueText (snapshot.valueText);
            changed = true;
        }

        valueEditor.setVisible (true);
        toggle.setVisible (false);
    }

    if (changed)
        repaint();

    return changed;
}

void HostedParameterPanel::Row::applyTypedText (const juce::String& typed)
{
    // The target parses the text; the field shows the target's own text on a later refresh.
    processor.targets().setParameterFromText (parameterIndex, typed);
}

void HostedParameterPanel::Row::paint (juce::Graphics& g)
{
    // The same frame as resized, so painted text lines up with the child controls.
    const auto frame = hostedParameterRowFrame (getLocalBounds(), unitColumnWidth);
    const auto card = frame.card.toFloat();

    g.setColour (juce::Colour (10, 24, 32));
    g.fillRoundedRectangle (card, 7.0f);
    g.setColour (panelOutline.withAlpha (0.42f));
    g.drawRoundedRectangle (card, 7.0f, 1.0f);

    g.setColour (textPrimary);
    g.setFont (makeStyledFont (11.0f, "SemiBold"));
    g.drawText (name, frame.name, juce::Justification::centredLeft, true);

    if (control == HostedParameterControl::reading)
    {
        // No field: a reading is text on the card, in the value's place, indented as a field's text is.
        g.setColour (accentCyan);
        g.setFont (makeStyledFont (11.0f, "Medium"));
        // The 4 px trim matches the field's left indent of 4.
        g.drawText (valueText, frame.valueEditor.withTrimmedLeft (4), juce::Justification::centredLeft, true);
    }

    // With no unit column, frame.unit is empty and no unit is drawn.
    if (label.isNotEmpty() && ! frame.unit.isEmpty())
    {
        g.setColour (textSecondary);
        g.setFont (hostedParameterUnitFont());
        g.drawText (label, frame.unit, juce::Justification::centredLeft, true);
    }
}

void HostedParameterPanel::Row::resized()
{
    const auto frame = hostedParameterRowFrame (getLocalBounds(), unitColumnWidth);
    valueEditor.setBounds (frame.valueEditor);
    stepChoice.setBounds (frame.valueEditor);
    toggle.setBounds (frame.toggle);

    // A name cut short in its column shows whole while the pointer rests on the row.
    const auto nameIsCut = makeStyledFont (11.0f, "SemiBold").getStringWidthFloat (name) > (float) frame.name.getWidth();
    const auto about = control == HostedParameterControl::reading ? juce::String (readingTooltip) : juce::String();
    // A cut name on a reading row gives the name, a line break, then readingTooltip; an uncut name
    // on a field row gives no tooltip.
    setTooltip (nameIsCut ? name + (about.isEmpty() ? juce::String() : "\n" + about) : about);
}

void HostedParameterPanel::Row::setUnitColumnWidth (int width)
{
    // Returns early so a refresh with an unchanged width does not lay out and repaint again.
    if (width == unitColumnWidth)
        return;

    unitColumnWidth = width;
    resized();
    repaint();
}

juce::String HostedParameterPanel::Row::getShownValue() const
{
    // A field row gives the field's text, which is the typed text while it has focus; other rows
    // give the stored text.
    const auto shown = control == HostedParameterControl::valueField ? valueEditor.getValueText() : valueText;
    return valueWithUnit (shown, label);
}

//==============================================================================
HostedParameterPanel::Row::DragValueEditor::DragValueEditor()
{
    setMultiLine (false);
    setSelectAllWhenFocused (true);
    setJustification (juce::Justification::centredLeft);
    // No top indent: the text centres on the row's name line rather than sitting below it.
    setIndents (4, 0);
    setFont (makeStyledFont (11.0f, "Medium"));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (7, 18, 25));
    setColour (juce::TextEditor::outlineColourId, panelOutline.withAlpha (0.65f));
    setColour (juce::TextEditor::focusedOutlineColourId, accentCyan);
    setColour (juce::TextEditor::textColourId, textPrimary);
    setTooltip (fieldTooltip);
}

HostedParameterPanel::Row::DragValueEditor::~DragValueEditor() = default;

// Press position and value are kept for mouseDrag; the base call still places the caret.
void HostedParameterPanel::Row::DragValueEditor::mouseDown (const juce::MouseEvent& event)
{
    dragStartValue = currentValue;
    mouseDownPosition = event.position;
    isDragging = false;
    juce::TextEditor::mouseDown (event);
}

void HostedParameterPanel::Row::DragValueEditor::mouseDrag (const juce::MouseEvent& event)
{
    const auto offset = event.position - mouseDownPosition;

    // Under dragValueThreshold the press is still a text selection.
    if (! isDragging && ! isValueDrag (offset))
    {
        juce::TextEditor::mouseDrag (event);
        return;
    }

    // isDragging is set before focus is dropped, so onFocusLost sees a drag and applies no text.
    isDragging = true;
    juce::Component::unfocusAllComponents();
    // Measured from the press, not the last event: from 0.5, a move 20 px right gives 0.5 + 20 ×
    // 0.0035 = 0.57.
    currentValue = draggedValue (dragStartValue, offset, event.mods.isShiftDown());

    if (onDragValue != nullptr)
        if (const auto text = onDragValue (currentValue); text.isNotEmpty())
            setValueText (text);
}

void HostedParameterPanel::Row::DragValueEditor::mouseUp (const juce::MouseEvent& event)
{
    // Releasing after a drag skips the base mouseUp, so caret and selection stay as they were.
    if (! isDragging)
        juce::TextEditor::mouseUp (event);

    isDragging = false;
}

void HostedParameterPanel::Row::DragValueEditor::focusGained (FocusChangeType cause)
{
    // Typed over whole: the cut text was only for showing.
    returnApplied = false;
    // Focus shows the whole value text in place of the cut one.
    setText (valueText, false);
    juce::TextEditor::focusGained (cause);
}

void HostedParameterPanel::Row::DragValueEditor::focusLost (FocusChangeType cause)
{
    typedAtFocusLoss = getText();
    valueText = typedAtFocusLoss; // what was typed shows until the target's own text comes back
    juce::TextEditor::focusLost (cause);
    // After the base call the field is unfocused, so the cut text is shown again.
    showFitted();
}

void HostedParameterPanel::Row::DragValueEditor::resized()
{
    juce::TextEditor::resized();

    // A focused field keeps its whole text while resized.
    if (! hasKeyboardFocus (true))
        showFitted();
}

void HostedParameterPanel::Row::DragValueEditor::setValueText (const juce::String& text)
{
    valueText = text;

    // While typing the field shows the whole text; otherwise the cut one.
    if (hasKeyboardFocus (true))
        setText (text, false);
    else
        showFitted();
}

juce::String HostedParameterPanel::Row::DragValueEditor::getValueText() const
{
    return hasKeyboardFocus (true) ? getText() : valueText;
}

void HostedParameterPanel::Row::DragValueEditor::showFitted()
{
    // A field scrolls a long text to its end and cuts its start unmarked: it shows the start, marked where cut.
    const auto width = (float) (getWidth() - getLeftIndent() - getBorder().getLeftAndRight() - 2);
    const auto shown = width > 0.0f ? fitWithEllipsis (valueText, getFont(), width) : valueText;

    if (getText() != shown)
        setText (shown, false);

    // When the text is cut, the tooltip puts the whole text above the usual help.
    setTooltip ((shown != valueText ? valueText + "\n" : juce::String()) + fieldTooltip);
}
