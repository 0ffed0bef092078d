#pragma once

#include "editor/HostedParameterLayout.h"
#include "processor/BrivolanAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/**
    The editor's pane that lists plug-in A's parameters and edits them: a row per parameter
    with its name and a value field (type, or drag on it) or a toggle for two-state ones.
    A 4 Hz timer follows the target live, rebuilding the rows only when the list's shape
    changes and never overwriting a field being typed in or dragged. Message thread only.
*/
class HostedParameterPanel : public juce::Component,
                             private juce::Timer
{
public:
    static constexpr int maxRows = 96;
    static constexpr int refreshHz = 4;

    explicit HostedParameterPanel (BrivolanAudioProcessor& processorToUse);
    ~HostedParameterPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Re-reads plug-in A's parameters and brings the rows up to date. */
    void refreshRows();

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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostedParameterPanel)
};

//==============================================================================
/** One parameter of plug-in A: its name, and a value field or a toggle. */
class HostedParameterPanel::Row : public juce::Component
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

        /** Called with each dragged value; returns the text to show for it. */
        std::function<juce::String (float)> onDragValue;

        float currentValue = 0.0f, dragStartValue = 0.0f;
        juce::Point<float> mouseDownPosition;
        bool isDragging = false;

        /** Return applied the text; the focus loss it causes must not apply it again. */
        bool returnApplied = false;
    };

    Row (BrivolanAudioProcessor& processorToUse, const Snapshot& snapshot);
    ~Row() override;

    /** Applies a fresh reading of the parameter; true when anything visible changed. */
    bool updateRow (const Snapshot& snapshot);

    void paint (juce::Graphics&) override;
    void resized() override;

    const int parameterIndex;
    const bool isToggle;
    const HostedParameterControl control;
    float value = 0.0f;
    juce::String name, label, valueText;

    DragValueEditor valueEditor;
    juce::ToggleButton toggle;
    juce::ComboBox stepChoice; // item 1 the step at 0, item 2 the step at 1

private:
    void applyTypedText();

    BrivolanAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
};
