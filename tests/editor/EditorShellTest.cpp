#include "editor/BrivolanAudioProcessorEditor.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<BrivolanAudioProcessorEditor> openEditor (BrivolanAudioProcessor& processor)
{
    return std::unique_ptr<BrivolanAudioProcessorEditor> (dynamic_cast<BrivolanAudioProcessorEditor*> (processor.createEditor()));
}
} // namespace

TEST (EditorShell, OpensAt900x580WithinItsLimits)
{
    BrivolanAudioProcessor processor;
    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_EQ (editor->getHeight(), 580);

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 860);
    EXPECT_EQ (constrainer->getMinimumHeight(), 560);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1600);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1000);
}

TEST (EditorShell, BindsEveryParameterButLinkEnabled)
{
    BrivolanAudioProcessor processor;
    auto editor = openEditor (processor);
    EXPECT_EQ (editor->getNumAttachments(), 20);

    // A bound control follows its parameter.
    auto* parameter = processor.getParameterTree().getParameter ("generator_type");
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (6.0f));

    auto boxes = editor->getChildren();
    const auto found = std::any_of (boxes.begin(), boxes.end(), [] (juce::Component* child)
        {
        auto* box = dynamic_cast<juce::ComboBox*> (child);
        return box != nullptr && box->getText() == "Impulse"; });
    EXPECT_TRUE (found);
}

TEST (EditorShell, OpeningTheWindowEndsFreezeAndTicksAtOnce)
{
    BrivolanAudioProcessor processor;
    auto* freeze = processor.getParameterTree().getParameter ("freeze");
    freeze->setValueNotifyingHost (1.0f);

    // Changing a parameter publishes nothing by itself; only the editor's first tick can show it.
    processor.setChoiceParameterIndex ("trace_focus", traceFocusLimiter);
    TraceReportSnapshot before;
    processor.getTraceReportSnapshot (before);
    ASSERT_EQ (before.traceFocus, traceFocusComp);

    auto editor = openEditor (processor);
    EXPECT_FALSE (processor.getBoolParameter ("freeze"));
    EXPECT_EQ (editor->getLastSnapshot().traceFocus, traceFocusLimiter);
}
