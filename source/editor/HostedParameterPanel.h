#pragma once

#include "editor/HostedParameterLayout.h"
#include "processor/BrivolanAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/**
    The editor's pane that lists plug-in A's parameters and edits them: a row per parameter
    with its name and a value field (type, or drag on it) or a toggle for two-state ones, the
    unit the target gives beside the value, and a plain reading for values the target reports.
    A 4 Hz timer follows the target live, rebuilding the rows only when the list's shape
    changes and never overwriting a field being typed in or dragged. Message thread only.
*/
class HostedParameterPanel : public juce::Component,
                             public juce::TooltipClient,
                             private juce::Timer
{
public:
    static constexpr int maxRows = 96;
    static constexpr int refreshHz = 4;

    explicit HostedParameterPanel (BrivolanAudioProcessor& processorToUse);
    ~HostedParameterPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** The saved-data heading whole while the pointer is over it and it is drawn shortened (a saved trace's name can be any length); else none. */
    juce::String getTooltip() override;

    /** Re-reads plug-in A's parameters and brings the rows up to date. */
    void refreshRows();

    /** The header's second line: the rows' count, or how to get a target's parameters here. */
    juce::String getSubtitle() const;

    /** What the panel says while no target is loaded. */
    static const char* const helpText;

    /** The saved-data box's heading and body; whoever changes them lays the panel out again and repaints it. */
    juce::String savedDataTitle, savedDataText;

    class Row;
    int getNumRows() const noexcept { return (int) rows.size(); }
    Row& getRow (int index) const { return *rows[(size_t) index]; }

private:
    class Content;

    void timerCallback() override;

    BrivolanAudioProcessor& processor;
    std::vector<std::unique_ptr<Row>> rows;
    std::unique_ptr<Content> content;
    juce::Viewport viewport;
    bool lastHadPlugin = false;
    int unitColumnWidth = 0; // shared by the rows, so that their fields line up
    juce::Rectangle<float> shortenedHeadingBox; // of the saved-data heading as last painted, when it did not fit whole
    juce::Point<float> hoverPosition { -1.0f, -1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostedParameterPanel)
};

//==============================================================================
/** One parameter of plug-in A: its name, a value field, a toggle or a reading, and its unit. */
class HostedParameterPanel::Row : public juce::Component,
                                  public juce::SettableTooltipClient
{
public:
    using Snapshot = HostedParameterSnapshot;

    /** A one-line text field that also sets its value by dragging on it. */
    class DragValueEditor : public juce::TextEditor
    {
    public:
        DragValueEditor();
        ~DragValueEditor() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void focusGained (FocusChangeType) override;
        void focusLost (FocusChangeType) override;
        void resized() override;

        /** Shows the value's text: whole while the field is typed in, else cut at its end with an ellipsis where it does not fit. */
        void setValueText (const juce::String& text);

        /** The value's whole text (what is typed, while the field has the focus). */
        juce::String getValueText() const;

        /** Called with each dragged value; returns the text to show for it. */
        std::function<juce::String (float)> onDragValue;

        float currentValue = 0.0f, dragStartValue = 0.0f;
        juce::Point<float> mouseDownPosition;
        bool isDragging = false;

        /** Return applied the text; the focus loss it causes must not apply it again. */
        bool returnApplied = false;
        // What the field held as it lost focus: the loss is told later, after a refresh may have shown the target's text.
        juce::String typedAtFocusLoss;

    private:
        void showFitted();

        juce::String valueText;
    };

    Row (BrivolanAudioProcessor& processorToUse, const Snapshot& snapshot);
    ~Row() override;

    /** Applies a fresh reading of the parameter; true when anything visible changed. */
    bool updateRow (const Snapshot& snapshot);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The width of the unit column beside the value (its gap included); lays the row out again. */
    void setUnitColumnWidth (int width);

    /** The value as the row shows it: the value text and the unit beside it. */
    juce::String getShownValue() const;

    const int parameterIndex;
    const bool isToggle;
    const HostedParameterControl control;
    float value = 0.0f;
    juce::String name, label, valueText; // label: the unit, trimmed

    DragValueEditor valueEditor;
    juce::ToggleButton toggle;
    juce::ComboBox stepChoice; // item 1 the step at 0, item 2 the step at 1

private:
    void applyTypedText (const juce::String& typed);

    BrivolanAudioProcessor& processor;
    int unitColumnWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
};
