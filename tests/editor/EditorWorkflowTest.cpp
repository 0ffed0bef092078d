// The workflow rules: trace-type buttons, "Analyze", the status line, visibility and the next-step guide.
#include "EditorTestSupport.h"

#include "dashboard/TraceReportDashboard.h"
#include "editor/EditorLayout.h"
#include "editor/EditorStatusTexts.h"
#include "editor/EditorWorkflow.h"
#include "test_utils/FakePluginInstance.h"
#include "test_utils/TraceCompletion.h"

#include <gtest/gtest.h>

namespace editor_workflow_test
{
using namespace editor_test;

namespace
{
void installFakeTarget (BrivolanAudioProcessor& processor, const juce::String& name = "Fake Target", const juce::String& maker = "Tests")
{
    auto fake = std::make_unique<test_utils::FakePluginInstance> (name, maker);
    fake->getLog()->spinWhileRendering = false;
    const auto description = fake->getPluginDescription();
    processor.targets().installTarget (std::move (fake), description);
}

struct Choices
{
    int traceFocus, realityCheckMode, analysisMode, generatorType;
};

Choices currentChoices (const BrivolanAudioProcessor& processor)
{
    return { processor.getChoiceIndex ("trace_focus"), processor.getChoiceIndex ("reality_check_mode"), processor.getChoiceIndex ("analysis_mode"), processor.getChoiceIndex ("generator_type") };
}

const std::string bullet = "  \xe2\x80\xa2  ";
} // namespace

TEST (EditorWorkflow, TraceTypeButtonsSetFourChoicesAndClearTheTrace)
{
    // button, trace_focus, reality_check_mode, analysis_mode, generator_type
    const std::vector<std::pair<const char*, Choices>> table {
        { "Comp", { 0, 1, 1, 2 } },
        { "EQ", { 1, 0, 0, 3 } },
        { "Multiband", { 2, 1, 1, 2 } },
        { "Dynamic EQ", { 3, 0, 0, 3 } },
        { "Limiter", { 4, 1, 1, 2 } },
        { "Saturation", { 5, 3, 2, 1 } },
        { "Reverb", { 6, 2, 0, 6 } },
    };

    BrivolanAudioProcessor processor;
    // A prepared processor with a target lets the full trace actually advance before each click,
    // which the position checks below depend on.
    processor.prepareToPlay (48000.0, 512);
    installFakeTarget (processor);
    auto editor = openEditor (processor);
    editor->stopTimer(); // the test drives the ticks

    for (const auto& [name, expected] : table)
    {
        // Put every choice elsewhere first, and let a trace play a while, so the click has everything to do.
        processor.setChoiceParameterIndex ("trace_focus", expected.traceFocus == 0 ? 1 : 0);
        // Picks a reality-check value the row does not expect: 1 when the row wants 2 (Reverb),
        // otherwise 2, so Saturation, which wants 3, gets 2.
        processor.setChoiceParameterIndex ("reality_check_mode", expected.realityCheckMode == 2 ? 1 : 2);
        // Analysis 3 and generator 8 match no row, where analysis is at most 2 and generator at
        // most 6, so each later check proves the click wrote that field.
        processor.setChoiceParameterIndex ("analysis_mode", 3);
        processor.setChoiceParameterIndex ("generator_type", 8);
        // trace_focus goes back to the row's own value before the trace starts. The click
        // therefore sees no change of focus, and must still clear the trace and set the other
        // three choices by itself.
        processor.setChoiceParameterIndex ("trace_focus", expected.traceFocus);
        processor.fullTrace().start();
        ASSERT_TRUE (test_utils::waitUntil ([&processor]
            { return processor.fullTrace().getPosition() > 0; }));
        processor.fullTrace().cancelRendering(); // so that no block plays after the click
        // Confirms the trace is still past zero after cancelling, so the zero checked after the
        // click can only come from the click.
        ASSERT_GT (processor.fullTrace().getPosition(), 0);

        // Buttons are found by their visible names, the table's first column; a missing button
        // fails with its name.
        auto* button = findChild (*editor, name);
        ASSERT_NE (button, nullptr) << name;
        click (*button);

        const auto actual = currentChoices (processor);
        EXPECT_EQ (actual.traceFocus, expected.traceFocus) << name;
        EXPECT_EQ (actual.realityCheckMode, expected.realityCheckMode) << name;
        EXPECT_EQ (actual.analysisMode, expected.analysisMode) << name;
        EXPECT_EQ (actual.generatorType, expected.generatorType) << name;
        EXPECT_EQ (processor.fullTrace().getPosition(), 0) << name << ": the trace was not cleared";

        // The click does not toggle the button; the next refresh marks the selected type.
        editor->timerCallback();

        // Button index i corresponds to trace-focus index i, so after the refresh exactly one
        // button is on: the one at the row's traceFocus.
        for (int i = 0; i < traceTypeButtonCount; ++i)
            EXPECT_EQ (editor->getTraceTypeButton (i).getToggleState(), i == expected.traceFocus) << name << ", button " << i;
    }
}

// analyzeSettingsFor takes analysis and generator from the focus alone, and the mode only changes
// the measured source. The pairs match those the buttons set in the first test, and the focus
// index 7, past the named ones, gets 0 and 3.
TEST (EditorWorkflow, AnalyzeSettingsByTraceTypeAndRole)
{
    // trace focus -> analysis_mode, generator_type
    const std::vector<std::tuple<int, int, int>> byType {
        { traceFocusComp, 1, 2 },
        { traceFocusEq, 0, 3 },
        { traceFocusMultibandComp, 1, 2 },
        { traceFocusDynamicEq, 0, 3 },
        { traceFocusLimiter, 1, 2 },
        { traceFocusSaturation, 2, 1 },
        { traceFocusReverb, 0, 6 },
        { 7, 0, 3 },
    };

    for (const auto& [focus, analysis, generator] : byType)
    {
        // Every mode gives path 0 and reference source 0. Only the linked recorder measures source
        // 0; every other mode here, none included, measures source 1.
        for (const auto mode : { traceModeNone, traceModeHosted, traceModeLinkedGenerator, traceModeLinkedRecorder })
        {
            const auto s = analyzeSettingsFor (focus, mode);
            EXPECT_EQ (s.tracePath, 0);
            EXPECT_EQ (s.referenceSource, 0);
            EXPECT_EQ (s.measuredSource, mode == traceModeLinkedRecorder ? 0 : 1) << "mode " << mode;
            EXPECT_EQ (s.analysisMode, analysis) << "focus " << focus;
            EXPECT_EQ (s.generatorType, generator) << "focus " << focus;
        }
    }
}

// With a hosted target, clicking Analyze replaces the settings a user left elsewhere with the
// chosen type's own, starts the full trace, turns freeze off and raises no notice.
TEST (EditorWorkflow, AnalyzeStartsTheTraceWithTheTypesSettings)
{
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    installFakeTarget (processor);
    auto editor = openEditor (processor);
    CapturedNotices notices;
    // The captured list starts empty, so an empty list after the click means Analyze raised no
    // notice at all.
    notices.attach (*editor);

    // Saturation is focus 5, whose settings in the table test are analysis 2 and generator 1, the
    // values checked after the click.
    click (*findChild (*editor, "Saturation"));
    // These writes move every setting Analyze controls off the value it will choose; output_mode
    // already holds the 0 it is expected to keep.
    processor.setChoiceParameterIndex ("trace_path", 2);
    processor.setChoiceParameterIndex ("output_mode", 0);
    processor.setChoiceParameterIndex ("reference_source", 2);
    processor.setChoiceParameterIndex ("measured_source", 0);
    processor.setChoiceParameterIndex ("generator_type", 0);

    auto* analyze = findChild (*editor, "Analyze");
    // Analyze shows only for a hosted target or a linked recorder, so the fake target must be
    // installed before this check.
    ASSERT_TRUE (analyze->isVisible());
    click (*analyze);

    EXPECT_TRUE (notices.notices.empty());
    EXPECT_TRUE (processor.fullTrace().isRunning());
    EXPECT_EQ (processor.getChoiceIndex ("trace_path"), 0);
    EXPECT_EQ (processor.getChoiceIndex ("output_mode"), 0) << "the trace takes the output over without the parameter";
    EXPECT_EQ (processor.getChoiceIndex ("reference_source"), 0);
    EXPECT_EQ (processor.getChoiceIndex ("measured_source"), 1);
    EXPECT_EQ (processor.getChoiceIndex ("analysis_mode"), 2);
    EXPECT_EQ (processor.getChoiceIndex ("generator_type"), 1);
    EXPECT_FALSE (processor.getBoolParameter ("freeze"));
}

// With neither a target nor prepareToPlay, Analyze raises one information notice asking for a
// target, starts nothing and still turns freeze off.
TEST (EditorWorkflow, AnalyzeWithoutTargetAsksForOneAndClearsTheTrace)
{
    BrivolanAudioProcessor processor;
    auto editor = openEditor (processor);
    CapturedNotices notices;
    notices.attach (*editor);
    // Turns freeze on through the host path, where normalised 1.0 means on, so the final check
    // shows the refused Analyze cleared it.
    processor.getParameterTree().getParameter ("freeze")->setValueNotifyingHost (1.0f);

    // Hidden without a target, but its action still holds.
    editor->runAnalyze();

    ASSERT_EQ (notices.notices.size(), 1u);
    EXPECT_EQ (notices.notices[0].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (notices.notices[0].title, "Load Target First");
    EXPECT_EQ (notices.notices[0].text, "Load the VST3 target, set its controls with UI, then run the trace.");
    EXPECT_FALSE (processor.fullTrace().isRunning());
    EXPECT_FALSE (processor.getBoolParameter ("freeze"));
}

TEST (EditorWorkflow, TheRecordersWindowOpenedOnAPairAlreadyFormedShowsAnalyzeInItsToolbar)
{
    // The later instance's window opens before its first block, the earlier one playing: the
    // window's first tick pairs it, after the window has laid itself out without a partner.
    LinkRegistry::shared().reset();
    // LinkRegistry and LinkExchange are shared across instances, so both are reset to keep
    // instances from earlier tests out of this pairing.
    LinkExchange::shared().reset();
    BrivolanAudioProcessor generator, recorder;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    generator.prepareToPlay (48000.0, 512);
    // One block from the generator makes it the earlier, playing instance; the recorder gets no
    // block before its window opens.
    generator.processBlock (buffer, midi);

    auto editor = openEditor (recorder);
    // This first tick is what pairs the recorder; the assertion after it stops the test if no pair
    // formed.
    editor->timerCallback();
    ASSERT_EQ (recorder.link().getMode(), traceModeLinkedRecorder);
    auto* analyze = findChild (*editor, "Analyze");
    ASSERT_TRUE (analyze->isVisible());
    // The right edge can equal the toolbar's right edge from editorFrameFor only if the window
    // laid itself out again after the pairing.
    EXPECT_EQ (analyze->getRight(), editorFrameFor (editor->getLocalBounds()).toolbarX + editorFrameFor (editor->getLocalBounds()).toolbarWidth)
        << "laid out where a click finds it: " << analyze->getBounds().toString();
    EXPECT_GE (analyze->getWidth(), analyzeButtonMinimumWidth);
}

// A linked recorder has no target of its own. Analyze shows while the target controls stay hidden,
// and every click restarts the pair's probe schedule from zero instead of asking for a target.
TEST (EditorWorkflow, LinkedRecorderShowsAnalyzeAndMeasuresTheInternalSignal)
{
    BrivolanAudioProcessor processor;
    double now = 1000.0;
    // The meter reads its time from this lambda, which captures `now` by reference, so adding to
    // `now` below moves the clock.
    processor.meter().setClockForTesting ([&now]
        { return now; });
    // The mode is forced directly instead of pairing two instances.
    processor.link().forceModeForTesting (traceModeLinkedRecorder);
    auto editor = openEditor (processor);
    CapturedNotices notices;
    notices.attach (*editor);

    auto* analyze = findChild (*editor, "Analyze");
    EXPECT_TRUE (analyze->isVisible());
    EXPECT_FALSE (findChild (*editor, "A Controls")->isVisible());
    EXPECT_EQ (editor->getNextStep(), nextStepAnalyze);

    // A pair just formed plays nothing until Analyze starts its schedule.
    editor->timerCallback();
    EXPECT_TRUE (juce::String (editor->getStatusLabel().getText()).endsWith ("Waiting for Analyze")) << editor->getStatusLabel().getText();
    click (*analyze);
    // The first click sets the linked schedule playing.
    EXPECT_TRUE (processor.probeSource().linkedSchedulePlays());

    // Five seconds into the schedule, Analyze starts it again: there is no target to ask for.
    now += 5000.0;
    click (*analyze);
    // Measured source 0 is the linked recorder's setting, as analyzeSettingsFor gave in the table
    // test.
    EXPECT_EQ (processor.getChoiceIndex ("measured_source"), 0);
    EXPECT_TRUE (notices.notices.empty());
    // Elapsed time read at the advanced clock is zero, so the second click restarted the sequence
    // at the moment of the click.
    EXPECT_EQ (processor.probeSource().getSequence().elapsedSeconds (now), 0.0);
    EXPECT_EQ (analyze->getTooltip(), "Starts the linked pair's probe schedule (again, for a fresh reading): while it plays, the generator's track carries the probes "
                                      "into the target and this track is silent; before and after, both tracks keep their own sound.");
    editor->timerCallback();
    // trace_focus was never set in this test, and the line names Comp Trace. Once the schedule has
    // restarted, the routed state reads as scanning.
    EXPECT_EQ (juce::String (editor->getStatusLabel().getText()).toStdString(),
        "Target: routed chain" + bullet + "Comp Trace" + bullet + "Sandwich Reader" + bullet + "Scanning routed state");
}

TEST (EditorWorkflow, StatusLineTexts)
{
    TraceActivity idle, analysing, complete;
    analysing.analysing = true;
    complete.complete = true;

    struct Case
    {
        const char* what;
        StatusLineInputs inputs;
        std::string status, tooltip;
    };

    // Each row fills StatusLineInputs by position: target loaded, name, maker, focus, mode, a flag
    // set only in the routed, ready row, activity and, in the last two rows, one more flag. The
    // long name loses its leading space and is cut to 23 characters plus "...". The 22-character
    // maker becomes "Maker With A...", and a maker of blanks is dropped. Tooltips keep both names
    // whole and untrimmed, and rows without a target have an empty tooltip.
    const std::vector<Case> cases {
        { "nothing loaded", { false, {}, {}, traceFocusEq, traceModeNone, false, idle }, "Load target -> choose trace mode -> set the sound in Target UI -> Analyze.", "" },
        { "target ready", { true, "Fixture Target", "Fixture Works", traceFocusEq, traceModeHosted, false, idle }, "Fixture Target" + bullet + "Fixture Works" + bullet + "EQ Trace" + bullet + "Set Target UI -> Analyze" + bullet + "Ready", "Fixture Target / Fixture Works / EQ Trace / Choose the trace mode, set the parameter state you want to measure in Target UI, then Analyze." },
        { "long names cut", { true, " An Exceedingly Long Target Name ", "Maker With A Long Name", traceFocusReverb, traceModeHosted, false, analysing }, "An Exceedingly Long Tar..." + bullet + "Maker With A..." + bullet + "Reverb Trace" + bullet + "Set Target UI -> Analyze" + bullet + "Analyzing", " An Exceedingly Long Target Name  / Maker With A Long Name / Reverb Trace / Choose the trace mode, set the parameter state you want to measure in Target UI, then Analyze." },
        { "no maker", { true, "Solo", "  ", traceFocusLimiter, traceModeHosted, false, complete }, "Solo" + bullet + "Limiter Trace" + bullet + "Set Target UI -> Analyze" + bullet + "Complete", "Solo / Limiter Trace / Choose the trace mode, set the parameter state you want to measure in Target UI, then Analyze." },
        { "routed, scanning", { false, {}, {}, traceFocusComp, traceModeLinkedGenerator, false, idle }, "Target: routed chain" + bullet + "Comp Trace" + bullet + "Sandwich Source" + bullet + "Scanning routed state", "" },
        { "routed, ready", { false, {}, {}, traceFocusMultibandComp, traceModeLinkedRecorder, true, idle }, "Target: routed chain" + bullet + "Multiband Comp Trace" + bullet + "Sandwich Reader" + bullet + "Ready", "" },
        { "routed, recorder not started", { false, {}, {}, traceFocusEq, traceModeLinkedRecorder, false, idle, true }, "Target: routed chain" + bullet + "EQ Trace" + bullet + "Sandwich Reader" + bullet + "Waiting for Analyze", "" },
        { "routed, generator not started", { false, {}, {}, traceFocusEq, traceModeLinkedGenerator, false, idle, true }, "Target: routed chain" + bullet + "EQ Trace" + bullet + "Sandwich Source" + bullet + "Waiting for the recorder's Analyze", "" },
    };

    for (const auto& c : cases)
    {
        const auto texts = buildStatusLine (c.inputs);
        EXPECT_EQ (texts.status.toStdString(), c.status) << c.what;
        EXPECT_EQ (texts.tooltip.toStdString(), c.tooltip) << c.what;
    }

    // 26 characters stay whole, 27 are cut to 23 and "...".
    EXPECT_EQ (shortenForStatus ("abcdefghijklmnopqrstuvwxyz", 26, 23), "abcdefghijklmnopqrstuvwxyz");
    // 27 characters exceed the limit of 26, so the first 23 are kept and "..." is added, giving 26
    // characters in all.
    EXPECT_EQ (shortenForStatus ("abcdefghijklmnopqrstuvwxyz1", 26, 23), "abcdefghijklmnopqrstuvw...");
    EXPECT_EQ (traceModeName (0), "Awaiting Target");
    EXPECT_EQ (traceModeName (1), "Hosted Auto-Probe");
    // An index without a name, such as 9, falls back to the same text as index 0.
    EXPECT_EQ (traceModeName (9), "Awaiting Target");
}

// traceActivityOf counts progress 0.999 as complete even while traceRunning is still set.
// bookmarkReady needs a trace mode, and a linked generator only counts once its sequence has
// started.
TEST (EditorWorkflow, TraceActivityCountsNinetyNineNinePercentAsComplete)
{
    TraceReportSnapshot snapshot;
    snapshot.traceRunning = true;
    snapshot.traceProgress = 0.5f;
    // At progress 0.5 with the trace running, the activity is analysing and not complete.
    EXPECT_TRUE (traceActivityOf (snapshot).analysing);
    EXPECT_FALSE (traceActivityOf (snapshot).complete);

    snapshot.traceProgress = 0.999f;
    EXPECT_FALSE (traceActivityOf (snapshot).analysing);
    EXPECT_TRUE (traceActivityOf (snapshot).complete);
    EXPECT_FALSE (traceActivityOf (snapshot).bookmarkReady); // no TraceMode

    snapshot.traceMode = traceModeHosted;
    EXPECT_TRUE (traceActivityOf (snapshot).bookmarkReady);

    TraceReportSnapshot scanning;
    scanning.traceMode = traceModeLinkedGenerator;
    EXPECT_FALSE (traceActivityOf (scanning).bookmarkReady);
    scanning.sequenceStarted = true;
    // The scanning snapshot has no trace progress at all; sequenceStarted alone makes it ready for
    // a bookmark.
    EXPECT_TRUE (traceActivityOf (scanning).bookmarkReady);
}

// Analyze shows for a hosted target or for a linked recorder without one, and the target controls
// follow whether plug-in A is loaded. The window's status line, load-button text and Analyze
// tooltip change as a target comes and goes.
TEST (EditorWorkflow, VisibilityFollowsTargetAndRole)
{
    // has A, TraceMode -> Analyze shown, UI shown
    const std::vector<std::tuple<bool, int, bool, bool>> table {
        { false, traceModeNone, false, false },
        { false, traceModeLinkedGenerator, false, false },
        { false, traceModeLinkedRecorder, true, false },
        { true, traceModeHosted, true, true },
    };

    for (const auto& [hasA, mode, analyze, controls] : table)
    {
        // In the table, a linked generator shows no Analyze, while a linked recorder shows it
        // without any target.
        EXPECT_EQ (analyzeButtonShown (hasA, mode), analyze) << hasA << " " << mode;
        EXPECT_EQ (pluginAControlsShown (hasA), controls);
    }

    BrivolanAudioProcessor processor;
    auto editor = openEditor (processor);
    EXPECT_FALSE (findChild (*editor, "Analyze")->isVisible());
    EXPECT_FALSE (findChild (*editor, "A Controls")->isVisible());
    EXPECT_EQ (editor->getStatusLabel().getText(), "Load target -> choose trace mode -> set the sound in Target UI -> Analyze.");
    // With nothing loaded, the status line is drawn at about 0.7 alpha.
    EXPECT_NEAR (editor->getStatusLabel().getAlpha(), 0.7f, 0.005f);

    installFakeTarget (processor);
    // The editor picks up the installed target on its tick, so visibility is checked only after
    // calling it.
    editor->timerCallback();
    EXPECT_TRUE (findChild (*editor, "Analyze")->isVisible());
    EXPECT_TRUE (findChild (*editor, "A Controls")->isVisible());
    EXPECT_EQ (findChild (*editor, "Load A...")->getButtonText(), "Replace");
    EXPECT_EQ (findChild (*editor, "Analyze")->getTooltip(), "Runs Comp Trace on the currently loaded target state.");
    // Once a hosted target is loaded, the status line is hidden.
    EXPECT_FALSE (editor->getStatusLabel().isVisible());

    processor.targets().unloadTarget();
    // After unloading, another tick is needed before the window hides Analyze and renames the load
    // button back to "Target".
    editor->timerCallback();
    EXPECT_FALSE (findChild (*editor, "Analyze")->isVisible());
    EXPECT_EQ (findChild (*editor, "Load A...")->getButtonText(), "Target");
}

TEST (EditorWorkflow, NextStepGuideTable)
{
    TraceActivity idle, analysing, complete;
    analysing.analysing = true;
    complete.complete = true;

    struct Case
    {
        bool hasA;
        int mode;
        TraceActivity activity;
        bool chosen, opened;
        int step;
    };

    // With no target and no mode the guide asks for a target, even after a complete trace. A
    // linked recorder asks for Analyze, and a linked generator for nothing. With a hosted target
    // the steps run choose type, open controls, Analyze; any analysing or complete trace shows no
    // step, even if type and controls were never touched.
    const Case cases[] {
        { false, traceModeNone, idle, false, false, nextStepLoadTarget },
        { false, traceModeNone, complete, false, false, nextStepLoadTarget },
        { false, traceModeLinkedRecorder, idle, false, false, nextStepAnalyze },
        { false, traceModeLinkedGenerator, complete, false, false, nextStepNone },
        { true, traceModeHosted, idle, false, false, nextStepChooseTraceType },
        { true, traceModeHosted, idle, true, false, nextStepOpenControls },
        { true, traceModeHosted, idle, true, true, nextStepAnalyze },
        { true, traceModeHosted, analysing, true, true, nextStepNone },
        { true, traceModeHosted, complete, false, false, nextStepNone },
        { true, traceModeHosted, complete, true, true, nextStepNone },
    };

    for (const auto& c : cases)
        EXPECT_EQ (nextStepGuideStep (c.hasA, c.mode, c.activity, c.chosen, c.opened), c.step) << c.hasA << " " << c.mode << " " << c.chosen << " " << c.opened;

    // Step 1 sits just inside its button; later steps grow with the pulse.
    const juce::Rectangle<float> target (100.0f, 10.0f, 60.0f, 30.0f);
    // Step 1 is inset by 1 px on each side, so 100,10,60,30 becomes 101,11,58,28.
    EXPECT_EQ (nextStepHighlight (target, 1, 1.0f), juce::Rectangle<float> (101.0f, 11.0f, 58.0f, 28.0f));
    // Step 3 at full pulse grows 7 px left and right and 6 px above and below: x 100 - 7 = 93,
    // width 60 + 14 = 74, y 10 - 6 = 4, height 30 + 12 = 42.
    EXPECT_EQ (nextStepHighlight (target, 3, 1.0f), juce::Rectangle<float> (93.0f, 4.0f, 74.0f, 42.0f));
    // Step 4 with the pulse at zero still grows 4 px on every side, to 96,6,68,38.
    EXPECT_EQ (nextStepHighlight (target, 4, 0.0f), juce::Rectangle<float> (96.0f, 6.0f, 68.0f, 38.0f));

    // The badge keeps its place beside the highlight unless that lies outside the window, ring included.
    const juce::Rectangle<float> window (0.0f, 0.0f, 900.0f, 580.0f);
    // When it fits, the 20 by 20 badge sits 6 px left of and 8 px above the highlight's corner, so
    // 100,40 gives 94,32.
    EXPECT_EQ (nextStepBadge ({ 100.0f, 40.0f, 60.0f, 30.0f }, window), juce::Rectangle<float> (94.0f, 32.0f, 20.0f, 20.0f));
    // Here 5 - 8 = -3 would leave the window, so only y moves, to 1, while x keeps its 6 px offset
    // at 183.
    EXPECT_EQ (nextStepBadge ({ 189.0f, 5.0f, 60.0f, 42.0f }, window), juce::Rectangle<float> (183.0f, 1.0f, 20.0f, 20.0f)) << "the trace buttons' badge at the top edge";
    // Both offsets would go below zero, so both coordinates are held at 1.
    EXPECT_EQ (nextStepBadge ({ 2.0f, 2.0f, 60.0f, 30.0f }, window), juce::Rectangle<float> (1.0f, 1.0f, 20.0f, 20.0f));
    // From 895,575 the badge would end at 909 and 587, past the 900 by 580 window. It is pulled
    // back to 879,559, ending 1 px inside the right and bottom edges.
    EXPECT_EQ (nextStepBadge ({ 895.0f, 575.0f, 4.0f, 4.0f }, window), juce::Rectangle<float> (879.0f, 559.0f, 20.0f, 20.0f));

    EXPECT_NEAR (nextStepPulse (0.0), 0.5f, 1.0e-6f);
    // The pulse is midway, 0.5, at zero, and reaches its peak of 1 at 1000 / 1.35 / 4.
    EXPECT_NEAR (nextStepPulse (1000.0 / 1.35 / 4.0), 1.0f, 1.0e-5f);
}

// nextStepGuideArea must contain every highlight and badge a step can draw at any pulse. The
// targets are wide in the middle, narrow near the right, and at the window's corner.
TEST (EditorWorkflow, TheGuidesAreaHoldsEveryShapeAtEveryPulse)
{
    const juce::Rectangle<float> window (0.0f, 0.0f, 860.0f, 560.0f);

    // The third target, at 2,2, is the one whose badge is clamped into the window, as in the table
    // test.
    for (const auto& target : { juce::Rectangle<float> (195.0f, 11.0f, 380.0f, 32.0f), juce::Rectangle<float> (700.0f, 11.0f, 38.0f, 32.0f), juce::Rectangle<float> (2.0f, 2.0f, 40.0f, 20.0f) })
    {
        for (const auto step : { nextStepLoadTarget, nextStepChooseTraceType, nextStepOpenControls, nextStepAnalyze })
        {
            const auto area = nextStepGuideArea (target, step, window).toFloat();

            // Steps of 0.125 are exact in float, so the nine samples include 0 and exactly 1.
            for (auto pulse = 0.0f; pulse <= 1.0f; pulse += 0.125f)
            {
                const auto highlight = nextStepHighlight (target, step, pulse);
                // The outline is at most 2.4 px wide, half of it outside the shape.
                EXPECT_TRUE (area.contains (highlight.expanded (1.2f))) << step << " at " << pulse << ": " << highlight.toString() << " in " << area.toString();

                // The badge is checked for every step except loading a target, with 0.6 px allowed
                // for its outline.
                if (step != nextStepLoadTarget)
                {
                    EXPECT_TRUE (area.contains (nextStepBadge (highlight, window).expanded (0.6f))) << step << " at " << pulse;
                }
            }
        }
    }

    EXPECT_TRUE (nextStepGuideArea ({ 10.0f, 10.0f, 40.0f, 20.0f }, nextStepNone, window).isEmpty());
    // An empty target rectangle, as a hidden control has, gives an empty area.
    EXPECT_TRUE (nextStepGuideArea ({}, nextStepAnalyze, window).isEmpty()) << "a hidden control draws nothing";
}

// The window's next step follows the workflow: load, choose a type, open controls. Unloading
// returns to the start, and installing a new target starts again at choosing a type.
TEST (EditorWorkflow, GuideFollowsTheRoadInTheWindow)
{
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto editor = openEditor (processor);
    EXPECT_EQ (editor->getNextStep(), nextStepLoadTarget);

    installFakeTarget (processor);
    editor->timerCallback();
    EXPECT_EQ (editor->getNextStep(), nextStepChooseTraceType);

    // Clicking a trace-type button counts as choosing a type, with no tick needed.
    click (*findChild (*editor, "Reverb"));
    EXPECT_EQ (editor->getNextStep(), nextStepOpenControls);

    // A new target starts the road again at the trace type.
    editor->loadChosenPluginFile (juce::File(), false);
    EXPECT_EQ (editor->getNextStep(), nextStepOpenControls);
    editor->unloadPluginA();
    // unloadPluginA returns the guide to loading a target and forgets the earlier choice of type,
    // as the step after reinstalling shows.
    EXPECT_EQ (editor->getNextStep(), nextStepLoadTarget);
    installFakeTarget (processor);
    // No tick runs between the install and this check, so the step comes from the processor's
    // state at the moment it is asked for.
    EXPECT_EQ (editor->getNextStep(), nextStepChooseTraceType);
}

TEST (EditorWorkflow, ABoxCatchingUpWithItsParameterLeavesTheTraceAlone)
{
    // Where a host opens the window off the plug-in's message thread, the boxes receive their
    // parameters' values only after the window is built: a finished trace must survive that.
    BrivolanAudioProcessor processor;
    // The trace runs at 16 kHz here, and finishTrace must leave it complete before the window
    // opens.
    processor.prepareToPlay (16000.0, 512);
    installFakeTarget (processor);
    processor.setChoiceParameterIndex ("trace_focus", traceFocusReverb);
    processor.setChoiceParameterIndex ("reality_check_mode", 2);
    processor.fullTrace().start();
    ASSERT_TRUE (test_utils::finishTrace (processor));
    ASSERT_TRUE (processor.fullTrace().isComplete());

    auto editor = openEditor (processor);

    // Each box is emptied silently, then set back synchronously to what it showed, as a late
    // catch-up would do; the trace must still be complete after each one.
    for (auto* box : { &editor->getTraceBox(), &editor->getRealityModeBox(), &editor->getPathBox() })
    {
        const auto shown = box->getSelectedItemIndex();
        box->setSelectedItemIndex (-1, juce::dontSendNotification); // not yet set...
        box->setSelectedItemIndex (shown, juce::sendNotificationSync); // ...then set to what the parameter holds
        EXPECT_TRUE (processor.fullTrace().isComplete()) << box->getText();
    }

    // A change of the parameter itself, as automation makes it, clears the trace.
    processor.setChoiceParameterIndex ("trace_path", tracePathAaxGenerator);
    EXPECT_FALSE (processor.fullTrace().isComplete());
    EXPECT_EQ (processor.fullTrace().getPosition(), 0);
}

// diagnosisActivityText chooses one phrase by priority from the snapshot and activity, and
// buildDiagnosisLine joins the parts of the diagnosis line.
TEST (EditorWorkflow, DiagnosisLineParts)
{
    TraceReportSnapshot snapshot;
    TraceActivity none;
    EXPECT_EQ (diagnosisActivityText (snapshot, none), "Passive observation");

    snapshot.traceMode = traceModeHosted;
    snapshot.sequenceProgress = 0.426f;
    // Progress 0.426 is shown rounded to a whole percentage, 43%.
    EXPECT_EQ (diagnosisActivityText (snapshot, none), "Scanning 43%");

    snapshot.sequenceStarted = true;
    // Once the sequence has started, the scanning percentage gives way to the ready text.
    EXPECT_EQ (diagnosisActivityText (snapshot, none).toStdString(), "Diagnosis ready \xe2\x80\xa2 watching changes");

    snapshot.traceProgress = 0.125f;
    // The braces fill analysing first and complete second; 0.125 shows as 13%, with 12.5 rounded
    // up.
    EXPECT_EQ (diagnosisActivityText (snapshot, { true, false, false }), "Analyzing 13%");
    EXPECT_EQ (diagnosisActivityText (snapshot, { false, true, false }), "Trace complete");

    snapshot.sequencePaused = true;
    // A paused sequence takes precedence over everything set before it, giving the live playback
    // phrase.
    EXPECT_EQ (diagnosisActivityText (snapshot, none), "Live playback through hosted plugin");

    DiagnosisLineParts parts { "Hosted Auto-Probe", "EQ Trace", "eq", "Trace complete", "EQ", "Targeted", "Title", "Tags", true };
    // Parts are joined with a bar that has three spaces on each side. The key follows the trace
    // name after a slash, the sixth part goes in parentheses after the fifth, and the final true
    // adds "Hosted bypassed".
    EXPECT_EQ (buildDiagnosisLine (parts), "Hosted Auto-Probe   |   EQ Trace / eq   |   Trace complete   |   EQ (Targeted)   |   Title   |   Tags   |   Hosted bypassed");
}

// The dashboard gets plug-in B's name and maker while B is the only plug-in, and plug-in A's once
// A is installed, each on the next tick.
TEST (EditorWorkflow, TickHandsTheDashboardTheTargetsNames)
{
    BrivolanAudioProcessor processor;
    auto editor = openEditor (processor);
    // Before any plug-in is installed, the dashboard's target name is empty.
    EXPECT_EQ (editor->getDashboard()->targetName, "");

    // Only plug-in B: its names stand in for the target's.
    auto compare = std::make_unique<test_utils::FakePluginInstance> ("Compare Target", "B Makers");
    compare->getLog()->spinWhileRendering = false;
    const auto compareDescription = compare->getPluginDescription();
    processor.targets().installCompare (std::move (compare), compareDescription);
    editor->timerCallback();
    EXPECT_EQ (editor->getDashboard()->targetName, "Compare Target");
    EXPECT_EQ (editor->getDashboard()->targetMaker, processor.targets().getCompareMaker());

    installFakeTarget (processor, "Main Target", "A Makers");
    editor->timerCallback();
    EXPECT_EQ (editor->getDashboard()->targetName, "Main Target");
    EXPECT_EQ (editor->getDashboard()->targetMaker, processor.targets().getTargetMaker());
}
} // namespace editor_workflow_test
