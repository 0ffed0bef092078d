// The editor as the host opens it: size, bindings, the freeze rule, the first tick and what shows.
#include "EditorTestSupport.h"

#include "dashboard/TraceReportDashboard.h"
#include "editor/HostedParameterPanel.h"
#include "library/view/DiagnosticLibraryComponent.h"

#include <gtest/gtest.h>

namespace editor_shell_test
{
using namespace editor_test;

namespace
{
/** Counts the parameter changes the host is told about, per parameter index. */
struct HostParameterLog : juce::AudioProcessorListener
{
    // Records each change as an index and value, in call order. The freeze test searches this list
    // for freeze's index with value 0.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes.emplace_back (index, value); }
    // Other kinds of processor change are ignored.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<std::pair<int, float>> changes;
};

// Turns a parameter ID into the index that listeners receive. Only IDs present in the tree are
// passed here.
int parameterIndexOf (BrivolanAudioProcessor& processor, const juce::String& id)
{
    return processor.getParameterTree().getParameter (id)->getParameterIndex();
}
} // namespace

// Checks the opening size, the resize limits from 860 x 560 to 1600 x 1000, and the timer.
TEST (EditorShell, OpensAt900x580WithinItsLimitsAndTicksAt12Hz)
{
    BrivolanAudioProcessor processor;
    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_EQ (editor->getHeight(), 580);
    EXPECT_TRUE (editor->isResizable());

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 860);
    EXPECT_EQ (constrainer->getMinimumHeight(), 560);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1600);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1000);

    EXPECT_TRUE (editor->isTimerRunning());
    // 1000 / 12 is integer division, so the expected interval is 83 ms.
    EXPECT_EQ (editor->getTimerInterval(), 1000 / 12);
}

// Freeze is set before any editor exists. Opening one must clear it, tell listeners the new value
// 0, and run a first tick that publishes the focus set beforehand.
TEST (EditorShell, OpeningTheWindowEndsFreezeTellsTheHostAndTicksAtOnce)
{
    BrivolanAudioProcessor processor;
    processor.getParameterTree().getParameter ("freeze")->setValueNotifyingHost (1.0f);

    // Changing a parameter publishes nothing by itself; only the editor's first tick can show it.
    processor.setChoiceParameterIndex ("trace_focus", traceFocusLimiter);
    // Copied out before any editor exists, so it still holds the Comp focus even though the
    // parameter now says Limiter.
    TraceReportSnapshot before;
    processor.publishing().copyOut (before);
    ASSERT_EQ (before.traceFocus, traceFocusComp);

    // The listener is attached only while openEditor runs, so it catches only the changes made
    // during opening.
    HostParameterLog host;
    processor.addListener (&host);
    auto editor = openEditor (processor);
    processor.removeListener (&host);

    EXPECT_FALSE (processor.getBoolParameter ("freeze"));
    const auto freezeIndex = parameterIndexOf (processor, "freeze");
    // any_of is used because other parameters may also be reported; only a freeze change to 0.0
    // counts.
    EXPECT_TRUE (std::any_of (host.changes.begin(), host.changes.end(), [freezeIndex] (auto change)
        { return change.first == freezeIndex && change.second == 0.0f; }));

    // The first tick handed the dashboard a fresh snapshot.
    EXPECT_EQ (editor->getLastSnapshot().traceFocus, traceFocusLimiter);
}

// Expects 20 bindings, and bound controls that are hidden must still follow parameter changes.
TEST (EditorShell, BindsTwentyParametersThatHiddenControlsFollow)
{
    BrivolanAudioProcessor processor;
    auto editor = openEditor (processor);
    EXPECT_EQ (editor->getNumAttachments(), 20);

    // "Pause" is bound but never placed in the window.
    EXPECT_EQ (findChild (*editor, "Freeze"), nullptr);

    auto* generator = processor.getParameterTree().getParameter ("generator_type");
    // convertTo0to1 turns choice 6 into the normalized value the host sends. The box then reads
    // "Impulse" but stays hidden.
    generator->setValueNotifyingHost (generator->convertTo0to1 (6.0f));
    auto* stimulusBox = findChildShowing (*editor, "Impulse");
    ASSERT_NE (stimulusBox, nullptr);
    EXPECT_FALSE (stimulusBox->isVisible());

    auto* phaseUnwrap = findChild (*editor, "Phase Unwrap");
    ASSERT_NE (phaseUnwrap, nullptr);
    // Setting phase_unwrap to 0 and then 1 must flip the hidden toggle each time.
    processor.getParameterTree().getParameter ("phase_unwrap")->setValueNotifyingHost (0.0f);
    EXPECT_FALSE (phaseUnwrap->getToggleState());
    processor.getParameterTree().getParameter ("phase_unwrap")->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (phaseUnwrap->getToggleState());
}

// Setting trace_focus alone, with no button click, must still drive reality_check_mode.
TEST (EditorShell, TraceFocusAutomationRunsTheTraceBoxHandler)
{
    BrivolanAudioProcessor processor;
    auto editor = openEditor (processor);

    // Reality box follows: Multiband Comp checks against compressor controls, Dynamic EQ against EQ ones; Reverb leaves it.
    const std::vector<std::pair<int, int>> cases { { traceFocusMultibandComp, 1 }, { traceFocusDynamicEq, 0 }, { traceFocusReverb, 0 }, { traceFocusComp, 1 }, { traceFocusSaturation, 1 } };

    // Order matters: Reverb comes right after Dynamic EQ, so leaving the mode alone shows up as it
    // staying at 0.
    for (const auto& [focus, reality] : cases)
    {
        processor.setChoiceParameterIndex ("trace_focus", focus);
        EXPECT_EQ (processor.getChoiceIndex ("reality_check_mode"), reality) << "trace focus " << focus;
    }
}

// Tags each visible child with readable text and compares the tags with the expected set.
TEST (EditorShell, ShowsOnlyTheWorkflowControls)
{
    BrivolanAudioProcessor processor;
    auto editor = openEditor (processor);

    juce::StringArray shown;

    for (auto* child : visibleChildren (*editor))
    {
        // The dashboard and parameter panel are tagged by identity, labels by their text, the
        // corner resizer by its type, and all others by component name.
        if (child == editor->getDashboard())
            shown.add ("(dashboard)");
        else if (child == editor->getParameterPanel())
            shown.add ("(parameter panel)");
        else if (auto* label = dynamic_cast<juce::Label*> (child))
            shown.add ("label " + label->getText());
        else if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            shown.add ("(corner resizer)");
        else
            shown.add (child->getName());
    }

    // Both lists are sorted with case counted, so the comparison does not depend on child order.
    shown.sort (false);
    juce::StringArray expected { "(corner resizer)", "(dashboard)", "(parameter panel)", "Comp", "Dynamic EQ", "EQ", "label Brivolan", "Limiter", "Load A...", "Multiband", "Reverb", "Saturation" };
    expected.sort (false);
    EXPECT_EQ (shown.joinIntoString (", "), expected.joinIntoString (", "));

    auto* loadButton = findChild (*editor, "Load A...");
    ASSERT_NE (loadButton, nullptr);
    // Found by its name "Load A...", but with no target loaded the button's text reads "Target".
    EXPECT_EQ (loadButton->getButtonText(), "Target");
    EXPECT_FALSE (editor->getLibraryView()->isVisible());
}

// The preset box opens at "Custom" every time, keeps an applied preset while the bound controls
// move, and goes back to "Custom" when the user changes one of them.
TEST (EditorShell, PresetBoxShowsCustomOnEveryOpeningAndKeepsAnAppliedPreset)
{
    BrivolanAudioProcessor processor;

    {
        auto editor = openEditor (processor);
        // getPresetBox returns const, but the test must select items.
        auto& presetBox = const_cast<juce::ComboBox&> (editor->getPresetBox());
        EXPECT_EQ (presetBox.getText(), "Custom");

        // "Stereo Read" sets its thirteen parameters; the bound boxes moving must not undo the choice.
        const auto& preset = ProbeSource::getMeasurementPresets()[3];
        // Box item 4 is expected to apply preset 3 from the list, one slot further on.
        presetBox.setSelectedItemIndex (4, juce::sendNotificationSync);
        EXPECT_EQ (presetBox.getText(), "Stereo Read");
        EXPECT_EQ (processor.getChoiceIndex ("analysis_mode"), preset.analysisMode);
        EXPECT_EQ (processor.getChoiceIndex ("generator_type"), preset.generatorType);

        // A later change of a bound control by the user goes back to "Custom".
        auto* stimulusBox = dynamic_cast<juce::ComboBox*> (findChildShowing (*editor, generatorTypeNames()[preset.generatorType]));
        ASSERT_NE (stimulusBox, nullptr);
        // Picking item 1 in the stimulus box counts as a user change.
        stimulusBox->setSelectedItemIndex (1, juce::sendNotificationSync);
        EXPECT_EQ (presetBox.getText(), "Custom");

        // Applies the preset again before closing, so the reopening check shows the box resets
        // rather than remembers.
        presetBox.setSelectedItemIndex (4, juce::sendNotificationSync);
    }

    // A new editor on the same processor must still show "Custom".
    auto reopened = openEditor (processor);
    EXPECT_EQ (reopened->getPresetBox().getText(), "Custom");
}
} // namespace editor_shell_test
