// The hosted-parameter panel on a fake target and on the fixture target: rows, refresh, drags and typing.
#include "EditorTestSupport.h"

#include "dashboard/TraceReportDashboard.h"
#include "drawing/StyledFont.h"
#include "editor/HostedParameterLayout.h"
#include "editor/HostedParameterPanel.h"
#include "editor/SavedDataCaption.h"
#include "test_utils/DrawnTextCheck.h"
#include "test_utils/FakePluginInstance.h"
#include "test_utils/LibraryFixture.h"
#include "test_utils/TestUtils.h"
#include "test_utils/Waiting.h"

#include <gtest/gtest.h>

namespace hosted_parameter_panel_test
{
using namespace editor_test;
using test_utils::FakeParameter;
using test_utils::FakeParameterSpec;
using test_utils::FakePluginInstance;

namespace
{
// Builds a spec with only a name and a value set; every other field keeps its default.
FakeParameterSpec plainParameter (const juce::String& name, float value)
{
    FakeParameterSpec spec;
    spec.name = name;
    spec.value = value;
    return spec;
}

/** A parameter whose step count a test changes, as a target may when its mode changes. */
class SteppedParameter : public FakeParameter
{
public:
    // Index 0 and value 0.25, which shows as off once the parameter has two steps.
    SteppedParameter()
        : FakeParameter (plainParameter ("Mode", 0.25f), 0) {}

    // Reads the public `steps` on every call, so a test can change the count after the panel has
    // built its rows.
    int getNumSteps() const override { return steps; }

    // Eight steps start the row as a value field; the tests below set 2 to make it a toggle.
    int steps = 8;
};

/** What a fake parameter was told, in order: "begin", "end" and the values set. */
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    // Values are formatted to four decimals, so the log compares directly with juce::String
    // (expected, 4).
    void parameterValueChanged (int, float newValue) override { events.add (juce::String (newValue, 4)); }
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }

    juce::StringArray events;
};

/** A processor with a fake plug-in A: a stepped "Mode" first, then `count - 1` plain parameters. */
struct FakeTarget
{
    // Parameter 0 is the stepped "Mode" and parameter i is "Param i" at index i, so row and
    // parameter indices match.
    explicit FakeTarget (int count)
    {
        auto target = std::make_unique<FakePluginInstance> ("Fake", "Tests");
        target->getLog()->spinWhileRendering = false;
        auto mode = std::make_unique<SteppedParameter>();
        // Raw pointers are taken before the unique_ptrs are moved, because the moved-from pointers
        // are empty afterwards.
        stepped = mode.get();
        target->addHostedParameter (std::move (mode));

        for (int i = 1; i < count; ++i)
            target->addHostedParameter (std::make_unique<FakeParameter> (plainParameter ("Param " + juce::String (i), 0.3f), i));

        instance = target.get();
        const auto description = target->getPluginDescription();
        // Members are built before the constructor body runs, so processor exists when the target
        // is installed into it.
        processor.targets().installTarget (std::move (target), description);
    }

    FakeParameter& parameter (int index) { return instance->parameter (index); }

    BrivolanAudioProcessor processor;
    FakePluginInstance* instance = nullptr;
    SteppedParameter* stepped = nullptr;
};

/** Presses on the field, moves by `offset` and lets go. */
void dragField (HostedParameterPanel::Row::DragValueEditor& field, juce::Point<float> offset, bool shift)
{
    // All three events keep `start` as the press position, so the drag's distance from the press
    // is exactly `offset`.
    const juce::Point<float> start { 10.0f, 10.0f };
    // Shift is held alike through press, drag and release.
    const auto modifiers = shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
    field.mouseDown (mouseEventOn (field, start, start, modifiers));
    field.mouseDrag (mouseEventOn (field, start + offset, start, modifiers));
    field.mouseUp (mouseEventOn (field, start + offset, start, modifiers));
}

// Returns the first row with the given name, or nullptr when no row matches.
HostedParameterPanel::Row* findRow (HostedParameterPanel& panel, const juce::String& name)
{
    for (int i = 0; i < panel.getNumRows(); ++i)
        if (panel.getRow (i).name == name)
            return &panel.getRow (i);

    return nullptr;
}

/** Gives `field` the keyboard focus, which the display hands over through the message loop; whether it took it. */
bool takesTheFocus (juce::Component& field)
{
    // Grabs the focus again and pumps messages between checks, until the field or one of its
    // children has the focus or the 30000 timeout passes.
    return test_utils::waitStepping ([&field]
        { return field.hasKeyboardFocus (true); },
        30000,
        [&field]
        {
        field.grabKeyboardFocus();
        pumpMessages (50); });
}
} // namespace

// Checks the layout of a 248 by 519 panel with and without the saved-data box, a panel too small
// for anything, the scrolling content, the rows, and one row's controls.
TEST (HostedParameterLayout, PanelRowsAndFieldsAt248x519)
{
    const juce::Rectangle<int> panel { 0, 0, 248, 519 };

    // A saved-data title alone draws no box: only the text decides.
    for (auto [saved, box, help, viewport] : { std::tuple { false, juce::Rectangle<int>(), juce::Rectangle<int> { 16, 62, 216, 441 }, juce::Rectangle<int> { 10, 48, 228, 461 } },
             std::tuple { true, juce::Rectangle<int> { 12, 54, 224, 64 }, juce::Rectangle<int> { 16, 134, 216, 369 }, juce::Rectangle<int> { 10, 120, 228, 389 } } })
    {
        // Title and subtitle are 224 wide (248 less 12 on each side) and 17 high, so the subtitle
        // starts at 12 + 17 = 29. With the box at 54, 64 high, the help text moves from 62 to 134
        // and the viewport from 48 to 120, losing 72 px of height. Both viewports end at 509, 10
        // px above the panel's bottom.
        const auto frame = hostedParameterPanelFrame (panel, saved);
        EXPECT_EQ (frame.title, juce::Rectangle<int> (12, 12, 224, 17));
        EXPECT_EQ (frame.subtitle, juce::Rectangle<int> (12, 29, 224, 17));
        EXPECT_EQ (frame.savedDataBox, box) << saved;
        EXPECT_EQ (frame.helpText, help) << saved;
        EXPECT_EQ (frame.viewport, viewport) << saved;
    }

    // In a 20 by 30 panel, widths and heights are clamped at zero instead of going negative.
    const auto small = hostedParameterPanelFrame ({ 0, 0, 20, 30 }, true);
    EXPECT_EQ (small.title, juce::Rectangle<int> (12, 12, 0, 6));
    EXPECT_EQ (small.savedDataBox.getHeight(), 0);
    EXPECT_EQ (small.viewport, juce::Rectangle<int> (10, 20, 0, 0));

    // Content is 16 px narrower than the viewport, and 96 rows need 3 + 96 * 30 + 3 = 2886 px;
    // with 3 rows the content still fills the viewport's 461.
    EXPECT_EQ (hostedParameterContentBounds ({ 10, 48, 228, 461 }, 96), juce::Rectangle<int> (0, 0, 212, 2886));
    const auto content = hostedParameterContentBounds ({ 10, 48, 228, 461 }, 3);
    EXPECT_EQ (content, juce::Rectangle<int> (0, 0, 212, 461));
    // Rows start 3 px down and follow one another every 30 px.
    EXPECT_EQ (hostedParameterRowBounds (content, 3), (std::vector<juce::Rectangle<int>> { { 0, 3, 212, 30 }, { 0, 33, 212, 30 }, { 0, 63, 212, 30 } }));
    // In a 50 px content the second row is cut to 14 px, ending 3 px above the bottom.
    EXPECT_EQ (hostedParameterRowBounds ({ 0, 0, 100, 50 }, 2), (std::vector<juce::Rectangle<int>> { { 0, 3, 100, 30 }, { 0, 33, 100, 14 } }));

    const auto row = hostedParameterRowFrame ({ 0, 0, 212, 30 });
    // The value field ends 8 px from the row's right edge (130 + 74 = 204), and the toggle shares
    // that edge and height. The name runs from 8 to 126, 4 px short of the field, and the card
    // leaves 3 px above and below.
    EXPECT_EQ (row.valueEditor, juce::Rectangle<int> (130, 5, 74, 20));
    EXPECT_EQ (row.toggle, juce::Rectangle<int> (148, 5, 56, 20));
    EXPECT_EQ (row.name, juce::Rectangle<int> (8, 7, 118, 16));
    EXPECT_EQ (row.card, juce::Rectangle<int> (0, 3, 212, 24));
}

// 120 parameters give maxRows rows. A value change updates its row in place, a change in step
// count rebuilds every row, and unloading the target empties the panel.
TEST (HostedParameterPanel, ShowsAtMost96RowsAndRebuildsOnlyWhenTheShapeChanges)
{
    FakeTarget target (120);
    HostedParameterPanel panel (target.processor);
    panel.setSize (248, 519);
    // Rows come only from refreshRows, not from construction or setSize.
    EXPECT_EQ (panel.getNumRows(), 0); // nothing before the first refresh

    panel.refreshRows();
    ASSERT_EQ (panel.getNumRows(), HostedParameterPanel::maxRows);
    EXPECT_EQ (panel.getRow (0).name, "Mode");
    // Since parameter and row indices match, the last row shown, index 95, is "Param 95".
    EXPECT_EQ (panel.getRow (95).name, "Param 95");
    EXPECT_EQ (panel.getRow (95).valueEditor.getText(), "0.3"); // the target's "0.300", tidied
    EXPECT_TRUE (panel.getRow (95).valueEditor.isVisible());
    EXPECT_EQ (panel.getRow (95).getBounds(), juce::Rectangle<int> (0, 3 + 95 * 30, 212, 30));

    // A SafePointer turns null when its component is deleted, so the checks below tell an update
    // in place from a rebuild.
    const juce::Component::SafePointer<juce::Component> firstRow (&panel.getRow (0));
    const juce::Component::SafePointer<juce::Component> lastRow (&panel.getRow (95));

    // An unchanged tick touches nothing; a changed value updates its row in place.
    panel.refreshRows();
    target.parameter (7).setValueNotifyingHost (0.8f);
    panel.refreshRows();
    // Both rows survive the unchanged tick and the value change.
    EXPECT_NE (firstRow.getComponent(), nullptr);
    EXPECT_NE (lastRow.getComponent(), nullptr);
    EXPECT_EQ (panel.getRow (7).valueEditor.getText(), "0.8");

    // Two steps make the first parameter a toggle: the whole list is built again.
    target.stepped->steps = 2;
    target.stepped->setValueNotifyingHost (0.5f);
    panel.refreshRows();
    // Both pointers are null, so every old row was deleted.
    EXPECT_EQ (firstRow.getComponent(), nullptr);
    EXPECT_EQ (lastRow.getComponent(), nullptr);
    ASSERT_EQ (panel.getNumRows(), HostedParameterPanel::maxRows);
    EXPECT_TRUE (panel.getRow (0).toggle.isVisible());
    EXPECT_FALSE (panel.getRow (0).valueEditor.isVisible());
    EXPECT_TRUE (panel.getRow (0).toggle.getToggleState()); // 0.5 shows on

    // Once plug-in A goes, one refresh clears the rows.
    target.processor.targets().unloadTarget();
    panel.refreshRows();
    EXPECT_EQ (panel.getNumRows(), 0);
}

// Dragging a value field moves its parameter in one gesture per drag, with upward movement
// counting like movement to the right and the result clamped to 0..1; a 3 px drag sets nothing.
TEST (HostedParameterPanel, DragsSetTheValueInOneGestureEach)
{
    // Worked from the table: 0.3 + 100 px gives 0.65, so 0.35 per 100 px; with Shift it gives
    // 0.42, so 0.12; 50 px up gives 0.3 + 0.175 = 0.475. 0.9 + 0.35 is clamped to 1, and 0.1 -
    // 0.35 to 0.
    const struct
    {
        float start;
        juce::Point<float> offset;
        bool shift;
        float expected;
        bool sets;
    } cases[] {
        { 0.3f, { 3.0f, 0.0f }, false, 0.3f, false }, // under 4 px: text selection
        { 0.3f, { 100.0f, 0.0f }, false, 0.65f, true },
        { 0.3f, { 100.0f, 0.0f }, true, 0.42f, true },
        { 0.3f, { 0.0f, -50.0f }, false, 0.475f, true }, // up raises
        { 0.3f, { 20.0f, 20.0f }, false, 0.3f, true }, // right and down cancel out
        { 0.9f, { 100.0f, 0.0f }, false, 1.0f, true },
        { 0.1f, { -100.0f, 0.0f }, false, 0.0f, true },
    };

    for (const auto& c : cases)
    {
        // Each case gets a fresh target and panel, so no value or log carries over from an earlier
        // case.
        FakeTarget target (3);
        target.parameter (1).setValueNotifyingHost (c.start);
        HostedParameterPanel panel (target.processor);
        panel.setSize (248, 519);
        panel.refreshRows();
        auto& row = panel.getRow (1);

        GestureLog log;
        // The log is attached only around the drag, so it records the drag's events alone.
        target.parameter (1).addListener (&log);
        dragField (row.valueEditor, c.offset, c.shift);
        target.parameter (1).removeListener (&log);

        const auto what = "drag " + c.offset.toString() + (c.shift ? " with Shift" : "") + " from " + juce::String (c.start);
        EXPECT_NEAR (target.parameter (1).getValue(), c.expected, 1.0e-5f) << what;

        if (c.sets)
        {
            // One begin, one value and one end: the drag set the parameter exactly once.
            EXPECT_EQ (log.events.joinIntoString (" "), "begin " + juce::String (c.expected, 4) + " end") << what;
            EXPECT_EQ (row.valueEditor.getText(), target.processor.targets().getParameterText (1, c.expected)) << what;
        }
        else
        {
            // Below the threshold the parameter hears nothing, and the text still shows the
            // starting value.
            EXPECT_TRUE (log.events.isEmpty()) << what;
            EXPECT_EQ (row.valueEditor.getText(), target.processor.targets().getParameterText (1, c.start)) << what;
        }

        // The next refresh keeps what the drag set.
        panel.refreshRows();
        // After the refresh, the row's value must be what the drag set, not an older value the row
        // held.
        EXPECT_NEAR (row.value, c.expected, 1.0e-5f) << what;
    }
}

// A two-step parameter shows as a toggle, and each click sets it fully on (1) or fully off (0).
TEST (HostedParameterPanel, ToggleClickSetsOnOrOff)
{
    FakeTarget target (2);
    // The steps are set before the first refresh, so the row is built as a toggle from the start.
    target.stepped->steps = 2;
    HostedParameterPanel panel (target.processor);
    panel.refreshRows();
    auto& toggle = panel.getRow (0).toggle;
    ASSERT_TRUE (toggle.isVisible());
    EXPECT_FALSE (toggle.getToggleState()); // 0.25

    toggle.triggerClick();
    // juce::Button::triggerClick delivers the click through the message queue, so messages are
    // pumped before the value is read.
    pumpMessages();
    EXPECT_EQ (target.stepped->getValue(), 1.0f);
    toggle.triggerClick();
    pumpMessages();
    EXPECT_EQ (target.stepped->getValue(), 0.0f);
}

// Typed text is applied once, on Return or on losing the focus, and a focused field keeps the
// user's text while the parameter changes from outside.
TEST (HostedParameterPanelFocus, TypedTextIsAppliedOnceAndAFocusedFieldKeepsItsText)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    // Return applies the text and takes the focus away; losing the focus applies it otherwise.
    for (auto [typed, byReturn, expected] : { std::tuple { "50%", true, 0.5f }, std::tuple { "25%", false, 0.25f } })
    {
        FakeTarget target (3);
        HostedParameterPanel panel (target.processor);
        panel.setBounds (100, 100, 248, 519);
        // The panel is put on the desktop because keyboard focus needs a real window.
        panel.addToDesktop (0);
        panel.setVisible (true);
        panel.refreshRows();
        pumpMessages (50);

        // The display gives the window the focus through the message loop.
        auto& field = panel.getRow (2).valueEditor;
        ASSERT_TRUE (takesTheFocus (field));

        // A change from outside while the field has the focus leaves the user's text alone.
        field.setText (typed, false);
        target.parameter (2).setValueNotifyingHost (0.9f);
        panel.refreshRows();
        // The outside change to 0.9 has reached the parameter, but the focused field keeps the
        // typed text.
        EXPECT_EQ (field.getText(), typed);

        GestureLog log;
        // The log is attached after the outside change, so the record holds only what the typed
        // text applies.
        target.parameter (2).addListener (&log);

        if (byReturn)
            field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        else
        {
            // The field is told of its focus loss by a message; a refresh tick may come first.
            juce::Component::unfocusAllComponents();
            panel.refreshRows();
        }

        // Waits until the focus is gone and the gesture has ended, whichever happens first.
        test_utils::waitWhileMessagesRun ([&]
            { return ! field.hasKeyboardFocus (true) && log.events.contains ("end"); },
            30000);
        pumpMessages (100);
        target.parameter (2).removeListener (&log);

        EXPECT_FALSE (field.hasKeyboardFocus (true)) << typed;
        // Exactly one gesture, turning "50%" into 0.5 or "25%" into 0.25.
        EXPECT_EQ (log.events.joinIntoString (" "), "begin " + juce::String (expected, 4) + " end") << typed;
        EXPECT_FLOAT_EQ (target.parameter (2).getValue(), expected) << typed;

        panel.refreshRows();
        // Unfocused again, the field shows the target's own text for the new value.
        EXPECT_EQ (field.getText(), target.processor.targets().getParameterText (2, expected)) << typed;
    }
}

// A value text too wide for its field is shown from its start and cut with the ellipsis, while the
// shown value, the tooltip and a focused field keep it whole; leaving the field without typing
// applies nothing.
TEST (HostedParameterPanelFocus, ALongValueShowsItsStartCutWithAnEllipsisAndWholeWhileTypedIn)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    // A choice whose text is wider than the field, as an amp model's name is.
    const juce::String model ("1959 Bassman 5F6-A");
    auto instance = std::make_unique<FakePluginInstance> ("Amp", "Tests");
    instance->getLog()->spinWhileRendering = false;
    auto spec = plainParameter ("Amp Model", 0.5f);
    // Twelve steps keep the row a value field, and the display gives the same text for every
    // value.
    spec.numSteps = 12;
    spec.display = [model] (float)
    { return model; };
    instance->addHostedParameter (std::make_unique<FakeParameter> (spec, 0));
    auto* fake = instance.get();
    BrivolanAudioProcessor processor;
    const auto description = instance->getPluginDescription();
    processor.targets().installTarget (std::move (instance), description);

    HostedParameterPanel panel (processor);
    panel.setBounds (100, 100, 248, 519);
    panel.addToDesktop (0);
    panel.setVisible (true);
    panel.refreshRows();
    pumpMessages (50);

    auto& row = panel.getRow (0);
    auto& field = row.valueEditor;
    const auto shown = field.getText();
    EXPECT_TRUE (shown.startsWith ("1959 ")) << shown;
    EXPECT_TRUE (shown.endsWith (juce::String::fromUTF8 ("\xe2\x80\xa6"))) << shown;
    EXPECT_LE (field.getTextBounds ({ 0, field.getTotalNumChars() }).getBounds().getRight(), field.getWidth()) << "the whole cut text in view";
    EXPECT_GE (field.getTextBounds ({ 0, 1 }).getBounds().getX(), 0) << "from its first character";
    EXPECT_EQ (row.getShownValue(), model);
    // The tooltip begins with the whole text followed by a newline.
    EXPECT_TRUE (field.getTooltip().startsWith (model + "\n"));
    // Writes the panel's picture to a file for inspection.
    test_utils::writeScreenshot (panel.createComponentSnapshot (panel.getLocalBounds(), false), "parameter-panel-long-value.png");

    // Typed in, the field holds the whole text; left alone, it applies nothing new and is cut again.
    ASSERT_TRUE (takesTheFocus (field));
    // Once focused, the field holds the whole text instead of the cut one.
    EXPECT_EQ (field.getText(), model);
    juce::Component::unfocusAllComponents();
    test_utils::waitWhileMessagesRun ([&field]
        { return ! field.hasKeyboardFocus (true); },
        30000);
    // The untouched text applied no new value, so the parameter keeps 0.5.
    EXPECT_FLOAT_EQ (fake->parameter (0).getValue(), 0.5f);
    panel.refreshRows();
    // After the refresh, the field shows the same cut text as before it was focused.
    EXPECT_EQ (field.getText(), shown);
}

// hostedParameterControl chooses from read-only, two-step and the two step texts. Both read-only
// rows give a reading, and the rows that are not two-step give a value field even with texts. A
// two-step parameter gets a tick box when its texts are empty or read as off then on, and a choice
// otherwise, reversed pairs included.
TEST (HostedParameterLayout, TwoStepParametersWithTextsOfTheirOwnAreChosenByNameAndReadingsAreNeverSet)
{
    using C = HostedParameterControl;
    // The pairs accepted for a tick box ignore case and surrounding spaces, as " OFF " with "on"
    // shows.
    const std::tuple<bool, bool, const char*, const char*, C> cases[] {
        { false, false, "", "", C::valueField },
        { false, false, "Bell", "Shelf", C::valueField }, // only two steps count
        { false, true, "", "", C::tickBox }, // a boolean gives no texts
        { false, true, "Off", "On", C::tickBox },
        { false, true, " OFF ", "on", C::tickBox },
        { false, true, "false", "true", C::tickBox },
        { false, true, "No", "Yes", C::tickBox },
        { false, true, "0", "1", C::tickBox },
        { false, true, "Disabled", "Enabled", C::tickBox },
        { false, true, "RMS 5 ms", "Cycle RMS", C::stepChoice },
        { false, true, "On", "Off", C::stepChoice }, // reversed: a tick would say the opposite
        { false, true, "Stereo", "Mono", C::stepChoice },
        { true, false, "", "", C::reading },
        { true, true, "Off", "On", C::reading }, // a reported switch is read, not ticked
    };

    for (const auto& [readOnly, twoStep, off, on, expected] : cases)
        EXPECT_EQ (hostedParameterControl (readOnly, twoStep, off, on), expected) << off << " / " << on;
}

// hostedParameterUnitColumnWidth gives one width for all the units, 0 when every unit is blank.
// The row frame moves the field left by that width, puts the unit in the space freed and takes the
// same width from the name.
TEST (HostedParameterLayout, UnitsTakeOneColumnBesideTheFields)
{
    EXPECT_EQ (hostedParameterUnitColumnWidth ({ "", " ", "" }), 0);

    const auto ms = hostedParameterUnitColumnWidth ({ "", "ms", "dB" });
    EXPECT_GT (ms, 14);
    EXPECT_LT (ms, 30);
    // A long unit's column is held at 44.
    EXPECT_EQ (hostedParameterUnitColumnWidth ({ "semitones per octave" }), 44) << "a long unit is cut, not the field";

    // The field moves left by the column and the name gives it up; without units nothing moves.
    const auto plain = hostedParameterRowFrame ({ 0, 0, 212, 30 });
    const auto withUnit = hostedParameterRowFrame ({ 0, 0, 212, 30 }, ms);
    EXPECT_TRUE (plain.unit.isEmpty());
    EXPECT_EQ (withUnit.valueEditor, plain.valueEditor.translated (-ms, 0));
    // The unit starts 4 px right of the field at the same height and is 4 px narrower than the
    // column, so it ends where the plain field ended.
    EXPECT_EQ (withUnit.unit, juce::Rectangle<int> (withUnit.valueEditor.getRight() + 4, 5, ms - 4, 20));
    EXPECT_EQ (withUnit.unit.getRight(), plain.valueEditor.getRight());
    EXPECT_EQ (withUnit.name.getWidth(), plain.name.getWidth() - ms);

    // A 40 px row with a 44 px unit column must still give no negative widths.
    const auto narrow = hostedParameterRowFrame ({ 0, 0, 40, 30 }, 44);
    EXPECT_GE (narrow.valueEditor.getWidth(), 0);
    EXPECT_GE (narrow.name.getWidth(), 0);
}

// splitSavedDataItems splits on the separator with two spaces either side and drops empty items.
// wrapSavedDataItems packs items into lines no wider than the given width, and ends the last line
// with the ellipsis when items are left out by the line limit.
TEST (HostedParameterLayout, SavedDataItemsWrapWithinTheBoxAndSayWhenItemsAreLeftOut)
{
    const auto font = makeStyledFont (9.8f, "Medium");
    const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    const juce::StringArray items { "Comp Threshold: -30.0 (now -20.0)", "Comp Ratio: 4.00", "Comp Knee: 6.00", "Comp Attack: 10.0", "Comp Release: 100", "Comp Makeup: 0.00", "Model: Compressor" };

    // The trailing separator leaves no empty item.
    EXPECT_EQ (splitSavedDataItems ("A: 1  |  B: 2  |  "), juce::StringArray ("A: 1", "B: 2"));
    EXPECT_TRUE (splitSavedDataItems ({}).isEmpty());

    for (const auto width : { 206.0f, 150.0f, 90.0f })
    {
        // Enough lines: every item once, in order, no line wider than the box.
        const auto all = wrapSavedDataItems (items, font, width, 20);
        // Joining the lines with the separator and splitting them again must give back as many
        // items as went in, so no item was lost or doubled at this width.
        EXPECT_EQ (splitSavedDataItems (all.joinIntoString ("  |  ")).size(), items.size()) << width;

        for (const auto& line : all)
            EXPECT_LE (font.getStringWidthFloat (line), width) << line;

        // Three lines: the last says that items were left out.
        const auto three = wrapSavedDataItems (items, font, width, 3);
        ASSERT_EQ (three.size(), 3) << width;
        EXPECT_TRUE (three[2].endsWith (ellipsis)) << three[2];

        for (const auto& line : three)
            EXPECT_LE (font.getStringWidthFloat (line), width) << line;
    }

    // At the panel's width every item fits whole and each line starts with an item.
    const auto lines = wrapSavedDataItems (items, font, 206.0f, 20);
    EXPECT_EQ (splitSavedDataItems (lines.joinIntoString ("  |  ")), items);
    // A limit of zero lines gives no lines.
    EXPECT_TRUE (wrapSavedDataItems (items, font, 206.0f, 0).isEmpty());
}

// describeSavedDataAgainstCurrent lists first the saved values that differ from the target, with
// "(now ...)", then the matching ones, then the names the target lacks, each group in report
// order, up to the item limit.
TEST (SavedDataCaption, ParametersThatDifferFromTheTargetComeFirst)
{
    const auto report = juce::JSON::parse (R"({ "captured_parameters": [
        { "name": "Model", "display_value": "Compressor" },
        { "name": "Comp Threshold", "display_value": "-30.0" },
        { "name": "Comp Ratio", "display_value": "4.00" },
        { "name": "Comp Detector", "display_value": "Cycle RMS" },
        { "name": "Gone", "display_value": "1" } ] })");

    // Ratio "4.00" and " 4 " count as the same value, while Threshold and Detector differ; the
    // fourth field is false in every reading here.
    const std::vector<ParameterReading> current { { "Model", "Compressor", "", false }, { "Comp Threshold", "-20.0", "", false }, { "Comp Ratio", " 4 ", "", false }, { "Comp Detector", "RMS 5 ms", "", false } };

    EXPECT_EQ (describeSavedDataAgainstCurrent (report, current, 8),
        "Comp Threshold: -30.0 (now -20.0)  |  Comp Detector: Cycle RMS (now RMS 5 ms)  |  Model: Compressor  |  Comp Ratio: 4.00  |  Gone: 1");
    // A limit of 2 keeps only the two differing items.
    EXPECT_EQ (describeSavedDataAgainstCurrent (report, current, 2), "Comp Threshold: -30.0 (now -20.0)  |  Comp Detector: Cycle RMS (now RMS 5 ms)");
    // With no current readings nothing is compared, so the report's own order holds and no "(now
    // ...)" appears.
    EXPECT_EQ (describeSavedDataAgainstCurrent (report, {}, 3), "Model: Compressor  |  Comp Threshold: -30.0  |  Comp Ratio: 4.00") << "no target: the report's order";
    // A report without captured_parameters gives the fixed message.
    EXPECT_EQ (describeSavedDataAgainstCurrent (juce::JSON::parse ("{}"), current, 8), "No captured target parameters.");
}

// Values carry their units on both sides, a saved value without a unit matches the same number
// with one, and a reading never counts as different.
TEST (SavedDataCaption, ValuesCarryTheirUnitsAndReadingsNeverDiffer)
{
    const auto report = juce::JSON::parse (R"({ "captured_parameters": [
        { "name": "Attack", "display_value": "10", "unit": "ms" },
        { "name": "Threshold", "display_value": "-30", "unit": "dB" },
        { "name": "Release", "display_value": "100" },
        { "name": "Output Level", "display_value": "-45", "unit": "dB" },
        { "name": "Mode", "display_value": "Fast", "unit": "" } ] })");

    // Release was saved before units were kept: its bare value is the same setting as the target's.
    const std::vector<ParameterReading> current { { "Attack", "10", "ms", false },
        { "Threshold", "-20", "dB", false },
        { "Release", "100", "ms", false },
        { "Output Level", "-12", "dB", true },
        { "Mode", "Fast", "", false } };

    // Output Level's fourth field is true, so -45 against -12 is not shown as a difference, and
    // only Threshold leads. The rest keep report order, with Release unitless because none was
    // saved and Mode unitless because its unit is empty.
    EXPECT_EQ (describeSavedDataAgainstCurrent (report, current, 8),
        "Threshold: -30 dB (now -20 dB)  |  Attack: 10 ms  |  Release: 100  |  Output Level: -45 dB  |  Mode: Fast");
}

// With the fixture target, named parameters get rows, a value typed into Gain reads back from the
// target, and a two-step choice is a combo box set by picking an item.
TEST (HostedParameterPanel, FixtureParametersAppearAndATypedValueReadsBack)
{
    BrivolanAudioProcessor processor;
    juce::String error;
    // Loads the fixture bundle, and prints the error text if that fails.
    ASSERT_TRUE (processor.targets().loadTargetFromFile (test_utils::fixtureBundle(), error)) << error;

    HostedParameterPanel panel (processor);
    panel.setSize (248, 519);
    panel.refreshRows();

    for (const auto* name : { "Model", "Gain", "Delay" })
        EXPECT_NE (findRow (panel, name), nullptr) << name;

    auto* gain = findRow (panel, "Gain");
    ASSERT_NE (gain, nullptr);
    gain->valueEditor.setText ("-6", false);
    // onReturnKey is called directly, so no focus or display is needed.
    gain->valueEditor.onReturnKey();
    panel.refreshRows();

    EXPECT_NEAR (gain->valueText.getFloatValue(), -6.0f, 0.01f) << gain->valueText;
    // After the refresh, the field shows exactly the target's text for the new value.
    EXPECT_EQ (gain->valueEditor.getText(), gain->valueText);
    // -6 sits 42 above the bottom of a range 72 wide, so the normalised value is 42 / 72, about
    // 0.583.
    EXPECT_NEAR (gain->value, 42.0f / 72.0f, 1.0e-4f); // -6 dB on -48..24

    // The field's text sits on the name's line.
    const auto frame = hostedParameterRowFrame (gain->getLocalBounds());
    const auto text = gain->valueEditor.getTextBounds ({ 0, gain->valueEditor.getTotalNumChars() }).getBounds();
    // The centre of the field's text must lie within 1.5 px of the name's centre.
    EXPECT_NEAR ((float) (gain->valueEditor.getY() + text.getCentreY()), (float) frame.name.getCentreY(), 1.5f) << text.toString();

    // A two-step choice shows its two texts and is set by choosing one; a many-step choice keeps its field.
    auto* detector = findRow (panel, "Comp Detector");
    ASSERT_NE (detector, nullptr);
    EXPECT_EQ (detector->control, HostedParameterControl::stepChoice);
    EXPECT_TRUE (detector->stepChoice.isVisible());
    EXPECT_FALSE (detector->toggle.isVisible());
    EXPECT_EQ (detector->stepChoice.getItemText (0), "RMS 5 ms");
    EXPECT_EQ (detector->stepChoice.getItemText (1), "Cycle RMS");
    EXPECT_EQ (detector->stepChoice.getText(), "RMS 5 ms");

    // ComboBox IDs start at 1, so ID 2 is the second item, "Cycle RMS", whose normalised value is
    // 1.
    detector->stepChoice.setSelectedId (2, juce::sendNotificationSync);
    panel.refreshRows();
    EXPECT_FLOAT_EQ (detector->value, 1.0f);
    EXPECT_EQ (detector->valueText, "Cycle RMS");
    // Picking a choice updates the row in place, so findRow returns the same row object.
    EXPECT_EQ (findRow (panel, "Comp Detector"), detector) << "no rebuild";

    EXPECT_EQ (findRow (panel, "Model")->control, HostedParameterControl::valueField);
}

// Units show in a column beside the value fields, and the fixture's output meter is a read-only
// row whose value follows audio processed through the target.
TEST (HostedParameterPanel, FixtureUnitsShowBesideTheValuesAndItsMeterIsAReadingThatFollowsIt)
{
    BrivolanAudioProcessor processor;
    // prepareToPlay is needed for the processBlock calls below.
    processor.prepareToPlay (48000.0, 512);
    juce::String error;
    ASSERT_TRUE (processor.targets().loadTargetFromFile (test_utils::fixtureBundle(), error)) << error;

    HostedParameterPanel panel (processor);
    panel.setSize (248, 519);
    panel.refreshRows();

    auto* attack = findRow (panel, "Comp Attack");
    auto* gain = findRow (panel, "Gain");
    auto* meter = findRow (panel, "Output Level");
    ASSERT_TRUE (attack != nullptr && gain != nullptr && meter != nullptr);

    // A value with a unit shows it beside its field; one without shows the value alone, its field in the same column.
    EXPECT_EQ (attack->label, "ms");
    EXPECT_EQ (attack->getShownValue(), attack->valueEditor.getText() + " ms");
    EXPECT_EQ (gain->label, "");
    EXPECT_EQ (gain->getShownValue(), gain->valueEditor.getText());
    // A field with a unit and one without share the same bounds, since the unit column is reserved
    // across the rows.
    EXPECT_EQ (attack->valueEditor.getBounds(), gain->valueEditor.getBounds());

    // Counts the glyphs drawn at or beyond the field's right edge, which only a unit can occupy.
    const auto glyphsRightOfField = [] (HostedParameterPanel::Row& row)
    {
        const auto glyphs = test_utils::recordGlyphs (row);
        return std::count_if (glyphs.begin(), glyphs.end(), [&row] (const test_utils::DrawnGlyph& glyph)
            { return glyph.box.getX() >= (float) row.valueEditor.getRight(); });
    };

    // Gain, with no unit, draws nothing to the right of its field.
    EXPECT_EQ (glyphsRightOfField (*attack), 2) << "m, s";
    EXPECT_EQ (glyphsRightOfField (*gain), 0);

    // The meter is a reading: nothing to type, drag, tick or choose, and it says so.
    EXPECT_EQ (meter->control, HostedParameterControl::reading);
    EXPECT_FALSE (meter->valueEditor.isVisible() || meter->toggle.isVisible() || meter->stepChoice.isVisible());
    EXPECT_TRUE (meter->getTooltip().contains ("cannot be set")) << meter->getTooltip();
    EXPECT_EQ (meter->getShownValue(), "-96 dB");
    // Readings are not counted as controls: the subtitle gives every row but one as a control,
    // plus one reading.
    EXPECT_EQ (panel.getSubtitle(), juce::String (panel.getNumRows() - 1) + " controls, 1 reading live-synced");

    // The host's audio through the target moves its meter, and the panel's next refresh shows where it went.
    juce::AudioBuffer<float> buffer (4, 512);
    juce::MidiBuffer midi;

    // Fills four channels with a sine of amplitude 0.5, about 20 log10 (0.5), roughly -6 dB, then
    // processes, pumps messages and refreshes until the meter text leaves -96 or the 30000 timeout
    // passes.
    test_utils::waitStepping ([&]
        { return meter->valueText != "-96"; },
        30000,
        [&]
        {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, 0.5f * std::sin ((float) i * 0.1f));

        processor.processBlock (buffer, midi);
        pumpMessages (20);
        panel.refreshRows(); });

    EXPECT_NEAR (meter->valueText.getFloatValue(), -6.0f, 0.5f) << meter->valueText;
    EXPECT_EQ (meter->getShownValue(), meter->valueText + " dB");
    // The reading moved, yet the row is the same object as before.
    EXPECT_EQ (findRow (panel, "Output Level"), meter) << "a moving reading rebuilds nothing";
}

// With the fixture in the editor, the saved-data caption leads with a bookmarked Comp trace's
// differences. With each non-field row scrolled into view, no text is cut or overlapping.
TEST (HostedParameterPanel, EditorWithTheFixtureShowsEveryChoiceAndTheSavedDataBoxWhole)
{
    // useLibrary is called with an empty argument here and again at the end; the check that
    // bookmarking leaves exactly one entry relies on the state this sets.
    test_utils::useLibrary ({});
    BrivolanAudioProcessor processor;
    juce::String error;
    ASSERT_TRUE (processor.targets().loadTargetFromFile (test_utils::fixtureBundle(), error)) << error;

    auto editor = openEditor (processor);
    // The timer is stopped so that only the explicit ticks below update the window.
    editor->stopTimer();
    auto& panel = *editor->getParameterPanel();
    panel.refreshRows();

    // A saved Comp reference whose threshold differs from the target's current one.
    click (editor->getTraceTypeButton (0));
    editor->timerCallback();
    auto snapshot = std::make_unique<TraceReportSnapshot>();
    snapshot->traceFocus = 0;
    snapshot->testSetKey = "comp";
    snapshot->traceComplete = true;
    snapshot->traceProgress = 1.0f;
    snapshot->reportJson = juce::JSON::parse (R"({ "trace_metadata": { "focus": "comp", "test_set": "comp" }, "captured_parameters": [
        { "name": "Model", "display_value": "Unity" }, { "name": "Gain", "display_value": "0.00" }, { "name": "Delay", "display_value": "0" },
        { "name": "Comp Threshold", "display_value": "-30" }, { "name": "Comp Ratio", "display_value": "4.00" }, { "name": "Comp Knee", "display_value": "6" },
        { "name": "Comp Attack", "display_value": "10" }, { "name": "Comp Release", "display_value": "100" }, { "name": "Comp Detector", "display_value": "Cycle RMS" } ] })");
    // The dashboard receives the snapshot, bookmarkCurrentState saves it as a library entry, and
    // the next tick fills the saved-data caption.
    editor->getDashboard()->updateFromSnapshot (std::move (*snapshot));
    editor->bookmarkCurrentState();
    ASSERT_EQ (getLibraryEntries().size(), 1u);
    editor->timerCallback();

    // The caption starts with Comp Knee and Comp Detector, the saved values that differ from the
    // fixture's current ones, followed by Model, the first value in report order that matches.
    EXPECT_TRUE (panel.savedDataText.startsWith ("Comp Knee: 6 (now 0)  |  Comp Detector: Cycle RMS (now RMS 5 ms)  |  Model: Unity")) << panel.savedDataText;

    // Each two-step row in view in turn: photographed, and no text of the panel cut or on other text.
    int shots = 0;

    for (int i = 0; i < panel.getNumRows(); ++i)
    {
        auto& row = panel.getRow (i);

        // Rows with a value field are skipped except row 0, Model, so the loop covers Model and
        // every toggle, choice and reading row.
        if (row.control == HostedParameterControl::valueField && i != 0)
            continue;

        auto* viewport = row.findParentComponentOfClass<juce::Viewport>();
        ASSERT_NE (viewport, nullptr);
        // Scrolls so the row sits 30 px below the top of the view, or at the top for the first
        // row.
        viewport->setViewPosition (0, juce::jmax (0, row.getY() - 30));

        const auto glyphs = test_utils::recordGlyphs (panel);
        // More than 100 glyphs shows that the panel actually drew its text.
        EXPECT_GT (glyphs.size(), 100u);

        for (const auto& glyph : test_utils::cutGlyphs (glyphs))
            ADD_FAILURE() << row.name << ": cut " << test_utils::describeGlyph (glyph);

        for (const auto& [a, b] : test_utils::overlappingGlyphs (glyphs))
            ADD_FAILURE() << row.name << ": " << test_utils::describeGlyph (a) << " lies on " << test_utils::describeGlyph (b);

        const auto shot = editor->createComponentSnapshot (editor->getLocalBounds());
        test_utils::writeScreenshot (shot, "brivolan-editor-fixture-" + row.name.replaceCharacter (' ', '-').toLowerCase() + ".png");
        ++shots;
    }

    EXPECT_GE (shots, 2) << "Model and Comp Detector at least";
    // The editor is destroyed before useLibrary is called again.
    editor.reset();
    test_utils::useLibrary ({});
}
} // namespace hosted_parameter_panel_test
