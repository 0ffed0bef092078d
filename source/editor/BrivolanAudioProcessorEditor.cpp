#include "editor/BrivolanAudioProcessorEditor.h"

#include "processor/MeasurementPresets.h"

using APVTS = juce::AudioProcessorValueTreeState;

/** One labelled control with its attachment to a parameter. */
struct BrivolanAudioProcessorEditor::ParameterControl
{
    juce::Label label;
    std::unique_ptr<juce::Component> control;
    std::unique_ptr<APVTS::SliderAttachment> sliderAttachment;
    std::unique_ptr<APVTS::ButtonAttachment> buttonAttachment;
    std::unique_ptr<APVTS::ComboBoxAttachment> comboAttachment;

    bool isAttached() const noexcept { return sliderAttachment || buttonAttachment || comboAttachment; }
};

BrivolanAudioProcessorEditor::BrivolanAudioProcessorEditor (BrivolanAudioProcessor& processorToEdit)
    : AudioProcessorEditor (processorToEdit), processor (processorToEdit)
{
    buildParameterControls();

    presetBox.addItem ("Custom", 1);
    presetBox.addItemList (measurementPresetNames(), 2);
    presetBox.setSelectedItemIndex (0, juce::dontSendNotification);
    addAndMakeVisible (presetBox);

    // Opening the window ends a frozen state.
    if (auto* freeze = processor.getParameterTree().getParameter (parameterId (ParameterIndex::freeze)))
        freeze->setValueNotifyingHost (0.0f);

    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    setSize (defaultWidth, defaultHeight);

    tick();
    startTimerHz (tickHz);
}

BrivolanAudioProcessorEditor::~BrivolanAudioProcessorEditor()
{
    stopTimer();
}

void BrivolanAudioProcessorEditor::buildParameterControls()
{
    auto& tree = processor.getParameterTree();

    for (int i = 0; i < parameterCount; ++i)
    {
        const auto index = static_cast<ParameterIndex> (i);

        // link_enabled is saved and shown by the host only.
        if (index == ParameterIndex::linkEnabled)
            continue;

        auto* parameter = tree.getParameter (parameterId (index));
        auto entry = std::make_unique<ParameterControl>();
        entry->label.setText (parameter->getName (64), juce::dontSendNotification);

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        {
            auto box = std::make_unique<juce::ComboBox>();
            box->addItemList (choice->choices, 1);
            entry->comboAttachment = std::make_unique<APVTS::ComboBoxAttachment> (tree, parameterId (index), *box);
            entry->control = std::move (box);
        }
        else if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
        {
            auto toggle = std::make_unique<juce::ToggleButton>();
            entry->buttonAttachment = std::make_unique<APVTS::ButtonAttachment> (tree, parameterId (index), *toggle);
            entry->control = std::move (toggle);
        }
        else
        {
            auto slider = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
            entry->sliderAttachment = std::make_unique<APVTS::SliderAttachment> (tree, parameterId (index), *slider);
            entry->control = std::move (slider);
        }

        addAndMakeVisible (entry->label);
        addAndMakeVisible (*entry->control);
        controls.push_back (std::move (entry));
    }
}

int BrivolanAudioProcessorEditor::getNumAttachments() const noexcept
{
    return (int) std::count_if (controls.begin(), controls.end(), [] (const auto& c)
        { return c->isAttached(); });
}

void BrivolanAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff16181d));
}

void BrivolanAudioProcessorEditor::resized()
{
    auto area = getLocalBounds().reduced (12);
    presetBox.setBounds (area.removeFromTop (24).removeFromLeft (220));
    area.removeFromTop (8);

    const auto columnWidth = area.getWidth() / 2;
    const auto rowsPerColumn = ((int) controls.size() + 1) / 2;
    const auto rowHeight = juce::jmin (28, area.getHeight() / juce::jmax (1, rowsPerColumn));

    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto column = (int) i / rowsPerColumn;
        const auto row = (int) i % rowsPerColumn;
        auto cell = juce::Rectangle<int> (area.getX() + column * columnWidth, area.getY() + row * rowHeight, columnWidth - 8, rowHeight - 4);
        controls[i]->label.setBounds (cell.removeFromLeft (160));
        controls[i]->control->setBounds (cell);
    }
}

void BrivolanAudioProcessorEditor::timerCallback()
{
    tick();
}

void BrivolanAudioProcessorEditor::tick()
{
    processor.runOfflineTick();
    processor.getTraceReportSnapshot (snapshot);
}
