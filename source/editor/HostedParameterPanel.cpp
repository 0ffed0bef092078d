#include "editor/HostedParameterPanel.h"

#include "drawing/ChartDrawing.h"
#include "editor/HostedParameterLayout.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"

#include <utility>

namespace
{
const char* const helpText = "AU/VST3: load a target and its parameters appear here.\n"
                             "AAX: set the target AAX plugin directly in the host, then run Analyze and wait for the trace to finish.";

bool shapeDiffers (const std::vector<BrivolanAudioProcessor::HostedParameterSnapshot>& snapshots, const std::vector<std::unique_ptr<HostedParameterPanel::Row>>& rows)
{
    if (snapshots.size() != rows.size())
        return true;

    for (size_t i = 0; i < rows.size(); ++i)
        if (snapshots[i].index != rows[i]->parameterIndex || snapshots[i].isToggle != rows[i]->isToggle)
            return true;

    return false;
}
} // namespace

//==============================================================================
/** Holds the rows inside the viewport and stacks them. */
class HostedParameterPanel::Content : public juce::Component
{
public:
    explicit Content (const std::vector<std::unique_ptr<Row>>& rowsToPlace)
        : rows (rowsToPlace) {}
    ~Content() override = default;

    void resized() override
    {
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
    viewport.setViewedComponent (content.get(), false);
    viewport.setScrollBarsShown (true, false);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, panelOutline.withAlpha (0.86f));
    addAndMakeVisible (viewport);
    startTimerHz (refreshHz);
}

HostedParameterPanel::~HostedParameterPanel()
{
    stopTimer();
}

void HostedParameterPanel::timerCallback()
{
    const auto hasPlugin = processor.hasHostedPlugin();

    if (hasPlugin || hasPlugin != lastHadPlugin)
        refreshRows();
    else
        repaint();
}

void HostedParameterPanel::refreshRows()
{
    const auto snapshots = processor.getHostedParameterSnapshots (maxRows);
    const auto rebuild = shapeDiffers (snapshots, rows);

    if (rebuild)
    {
        rows.clear();
        content->removeAllChildren();

        for (const auto& snapshot : snapshots)
        {
            rows.push_back (std::make_unique<Row> (processor, snapshot));
            content->addAndMakeVisible (*rows.back());
        }
    }

    auto anyChanged = false;

    for (size_t i = 0; i < rows.size(); ++i)
        anyChanged |= rows[i]->updateRow (snapshots[i]);

    lastHadPlugin = processor.hasHostedPlugin();

    if (rebuild)
        resized();

    if (rebuild || anyChanged)
        repaint();
}

void HostedParameterPanel::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    const auto hasPlugin = processor.hasHostedPlugin();
    const auto hasSavedData = savedDataText.isNotEmpty();
    const auto frame = hostedParameterPanelFrame (bounds, hasSavedData);

    paintPanelCard (g, bounds.toFloat(), {}, accentViolet);

    g.setColour (textPrimary);
    g.setFont (makeStyledFont (14.0f, "Bold"));
    g.drawText ("Target Parameters", frame.title, juce::Justification::centredLeft, false);

    g.setColour (textSecondary);
    g.setFont (makeStyledFont (10.5f, "Medium"));
    g.drawText (hasPlugin ? juce::String ((int) rows.size()) + " controls live-synced" : juce::String ("AAX: set the target plugin in the host"),
        frame.subtitle,
        juce::Justification::centredLeft,
        true);

    if (hasSavedData)
    {
        const auto box = frame.savedDataBox.toFloat();
        g.setColour (juce::Colour (13, 25, 35));
        g.fillRoundedRectangle (box, 6.0f);
        g.setColour (accentViolet.withAlpha (0.62f));
        g.drawRoundedRectangle (box, 6.0f, 1.0f);

        auto inner = juce::Rectangle<int> (frame.savedDataBox.getX() + 9, frame.savedDataBox.getY() + 6, juce::jmax (frame.savedDataBox.getWidth() - 18, 0), juce::jmax (frame.savedDataBox.getHeight() - 12, 0));
        const auto heading = inner.removeFromTop (juce::jmin (inner.getHeight(), 15));

        g.setColour (textPrimary);
        g.setFont (makeStyledFont (10.8f, "Bold"));
        g.drawText (savedDataTitle.isNotEmpty() ? savedDataTitle : juce::String ("Saved Data Parameters"), heading, juce::Justification::centredLeft, true);

        g.setColour (textSecondary);
        g.setFont (makeStyledFont (9.8f, "Medium"));
        g.drawFittedText (savedDataText, inner, juce::Justification::topLeft, 2);
    }

    if (! hasPlugin)
    {
        g.setColour (textSecondary);
        g.setFont (makeStyledFont (12.0f, "Medium"));
        g.drawFittedText (helpText, frame.helpText, juce::Justification::topLeft, 5);
    }
}

void HostedParameterPanel::resized()
{
    const auto frame = hostedParameterPanelFrame (getLocalBounds(), savedDataText.isNotEmpty());
    viewport.setBounds (frame.viewport);

    // Placing the rows again even when the list keeps its size: a rebuild brings new rows.
    const auto contentBounds = hostedParameterContentBounds (frame.viewport, (int) rows.size());

    if (content->getBounds() == contentBounds)
        content->resized();
    else
        content->setBounds (contentBounds);
}

//==============================================================================
HostedParameterPanel::Row::Row (BrivolanAudioProcessor& processorToUse, const Snapshot& snapshot)
    : parameterIndex (snapshot.index)
    , isToggle (snapshot.isToggle)
    , processor (processorToUse)
{
    valueEditor.onDragValue = [this] (float newValue)
    {
        value = newValue;
        processor.setHostedParameterValue (parameterIndex, newValue);
        repaint();
        return processor.getHostedParameterText (parameterIndex, newValue);
    };

    valueEditor.onReturnKey = [this]
    {
        applyTypedText();
        valueEditor.returnApplied = true;
        juce::Component::unfocusAllComponents();
    };

    valueEditor.onFocusLost = [this]
    {
        // The focus loss that Return itself caused: the text is applied already.
        if (std::exchange (valueEditor.returnApplied, false))
            return;

        if (valueEditor.isVisible() && ! valueEditor.isDragging)
            applyTypedText();
    };

    toggle.setColour (juce::ToggleButton::textColourId, textPrimary);
    toggle.onClick = [this]
    { processor.setHostedParameterValue (parameterIndex, toggle.getToggleState() ? 1.0f : 0.0f); };

    addChildComponent (valueEditor);
    addChildComponent (toggle);
    updateRow (snapshot);
}

HostedParameterPanel::Row::~Row() = default;

bool HostedParameterPanel::Row::updateRow (const Snapshot& snapshot)
{
    auto changed = snapshot.name != name || snapshot.label != label || snapshot.valueText != valueText || std::abs (value - snapshot.value) > 0.0005f;

    name = snapshot.name;
    label = snapshot.label;
    valueText = snapshot.valueText;
    value = snapshot.value;
    valueEditor.currentValue = juce::jlimit (0.0f, 1.0f, snapshot.value);

    if (isToggle)
    {
        const auto on = snapshot.value >= 0.5f;
        changed |= toggle.getToggleState() != on;
        toggle.setToggleState (on, juce::dontSendNotification);
        toggle.setVisible (true);
        valueEditor.setVisible (false);
    }
    else
    {
        // A field being typed in or dragged keeps what the user is doing.
        if (! valueEditor.hasKeyboardFocus (true) && ! valueEditor.isDragging && valueEditor.getText() != snapshot.valueText)
        {
            valueEditor.setText (snapshot.valueText, false);
            changed = true;
        }

        valueEditor.setVisible (true);
        toggle.setVisible (false);
    }

    if (changed)
        repaint();

    return changed;
}

void HostedParameterPanel::Row::applyTypedText()
{
    processor.setHostedParameterFromText (parameterIndex, valueEditor.getText());
}

void HostedParameterPanel::Row::paint (juce::Graphics& g)
{
    const auto frame = hostedParameterRowFrame (getLocalBounds());
    const auto card = frame.card.toFloat();

    g.setColour (juce::Colour (10, 24, 32));
    g.fillRoundedRectangle (card, 7.0f);
    g.setColour (panelOutline.withAlpha (0.42f));
    g.drawRoundedRectangle (card, 7.0f, 1.0f);

    g.setColour (textPrimary);
    g.setFont (makeStyledFont (11.0f, "SemiBold"));
    g.drawText (name, frame.name, juce::Justification::centredLeft, true);
}

void HostedParameterPanel::Row::resized()
{
    const auto frame = hostedParameterRowFrame (getLocalBounds());
    valueEditor.setBounds (frame.valueEditor);
    toggle.setBounds (frame.toggle);
}

//==============================================================================
HostedParameterPanel::Row::DragValueEditor::DragValueEditor()
{
    setMultiLine (false);
    setSelectAllWhenFocused (true);
    setJustification (juce::Justification::centredLeft);
    setFont (makeStyledFont (11.0f, "Medium"));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (7, 18, 25));
    setColour (juce::TextEditor::outlineColourId, panelOutline.withAlpha (0.65f));
    setColour (juce::TextEditor::focusedOutlineColourId, accentCyan);
    setColour (juce::TextEditor::textColourId, textPrimary);
    setTooltip ("Type a value, or drag horizontally/vertically to change the target parameter.");
}

HostedParameterPanel::Row::DragValueEditor::~DragValueEditor() = default;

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

    if (! isDragging && ! isValueDrag (offset))
    {
        juce::TextEditor::mouseDrag (event);
        return;
    }

    isDragging = true;
    juce::Component::unfocusAllComponents();
    currentValue = draggedValue (dragStartValue, offset, event.mods.isShiftDown());

    if (onDragValue != nullptr)
        if (const auto text = onDragValue (currentValue); text.isNotEmpty())
            setText (text, false);
}

void HostedParameterPanel::Row::DragValueEditor::mouseUp (const juce::MouseEvent& event)
{
    if (! isDragging)
        juce::TextEditor::mouseUp (event);

    isDragging = false;
}

void HostedParameterPanel::Row::DragValueEditor::focusGained (FocusChangeType cause)
{
    returnApplied = false;
    juce::TextEditor::focusGained (cause);
}
