// Brivolan.vst3 hosted as a DAW hosts it, its editor in a window on the X display: the keyboard
// goes where the user types. A value typed into a target parameter's field and confirmed with
// Return is applied after a trace, whether the window kept the keyboard or the host's window took
// it meanwhile; Return and Space start a trace only from the Analyze button the user put the focus on.
#include "HostedSession.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/PacedHostAudio.h"
#include "test_utils/TestUtils.h"
#include "test_utils/Waiting.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace keyboard_in_a_host_test
{
using test_utils::HostedSession;

namespace
{
// The fixture's "Model" and "Gain" fields in the parameter panel of the 900 x 580 window.
const juce::Point<int> modelFieldCentre { 803, 120 }, gainFieldCentre { 803, 150 };

/** The level of the host's latest output against its input tone, in dB (the tone's RMS is 0.1 / sqrt 2). */
double heardGainDb (const test_utils::PacedHostAudio& audio)
{
    juce::AudioBuffer<float> output;

    if (audio.latestOutput (output) < 0 || output.getNumSamples() == 0)
        return -200.0;

    return juce::Decibels::gainToDecibels ((double) output.getRMSLevel (0, 0, output.getNumSamples()) / (0.1 / std::sqrt (2.0)), -200.0);
}

/** Waits until the host hears the input `gainDb` louder (within 0.5 dB); whether it did. */
bool hostHearsGain (const test_utils::PacedHostAudio& audio, double gainDb, double& heard)
{
    return HostedSession::waitFor ([&]
        {
        heard = heardGainDb (audio);
        return std::abs (heard - gainDb) < 0.5; },
        20000);
}

/** Whether a trace started within the next two seconds, as its files tell (they are forgotten first). */
bool aTraceStarts()
{
    HostedSession::forgetTraceFiles();
    return HostedSession::waitFor ([]
        { return HostedSession::isTraceRunning() || HostedSession::reportFile().existsAsFile(); },
        2000);
}

/** A window of the host's own, which takes the keyboard as a DAW's window does when the user touches it. */
struct HostWindow : juce::Component
{
    HostWindow()
    {
        setBounds (1000, 700, 300, 200);
        setWantsKeyboardFocus (true);
        addToDesktop (0);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

/** For its lifetime the fixture target logs each change of its parameters, as set from outside it: what the typing set, read back from the target. */
struct TargetParameterLog
{
    TargetParameterLog() { setenv ("FIXTURE_TARGET_PARAMETER_LOG", file.getFullPathName().toRawUTF8(), 1); }
    ~TargetParameterLog()
    {
        unsetenv ("FIXTURE_TARGET_PARAMETER_LOG");
        file.deleteFile();
    }

    /** Each parameter set since the target was loaded, with its last value ("11.00"). */
    std::map<juce::String, juce::String> lastValues() const
    {
        std::map<juce::String, juce::String> values;
        juce::StringArray lines;
        lines.addLines (file.loadFileAsString());

        for (const auto& line : lines)
            if (const auto words = juce::StringArray::fromTokens (line, " ", ""); words.size() == 3)
                values[words[1]] = words[2];

        return values;
    }

    juce::File file = juce::File::createTempFile (".log");
};

// The saved-trace menu ("..."), its first item ("Save Current...") and the right end of the save dialog's name field, in the 900 x 580 window.
const juce::Point<int> savedTraceMenuCentre { 427, 85 }, saveMenuItemCentre { 467, 112 }, saveNameFieldEnd { 560, 314 };
constexpr int savedDataHeight = 72; // the box of a saved trace's data, which moves the parameter rows down

/** The library file in the session's home, where a saved trace's name is kept. */
juce::File libraryFile()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Tovrel Audio/Brivolan/diagnostic-library.xml");
}

/** Where the fixture's parameter `id` has its value field in the panel of the 900 x 580 window (rows 30 px apart, "Model" first). */
juce::Point<int> fieldOf (const juce::String& id)
{
    const juce::StringArray order { "model", "gain_db", "delay_samples", "comp_threshold_db", "comp_ratio", "comp_knee_db", "comp_attack_ms", "comp_release_ms" };
    return modelFieldCentre.translated (0, 30 * order.indexOf (id));
}
} // namespace

TEST (KeyboardInAHostFocus, TypedValuesAreAppliedAfterATraceAndReturnStartsNoTrace)
{
    if (! test_utils::prepareDisplayForWindows())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    HostedSession session (48000.0, 512);
    ASSERT_NE (session.get(), nullptr) << session.loadError;
    test_utils::PacedHostAudio audio (*session.get(), 48000.0, 512);
    audio.keepOutput();

    ASSERT_TRUE (session.openEditor().wasOk());
    const auto loaded = session.loadFixtureAsA();
    ASSERT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
    ASSERT_TRUE (session.setParameter ("Trace Focus", "EQ Trace"));
    ASSERT_TRUE (session.setParameter ("Reality Check", "EQ"));
    auto& window = *session.getEditor();
    HostWindow hostWindow;

    const auto photograph = [&] (const juce::String& name)
    { EXPECT_TRUE (test_utils::writeScreenshot (session.photographEditor(), "keyboard-in-a-host-" + name + ".png") != juce::File()) << name; };

    const auto typeInto = [&] (juce::Point<int> field, const juce::String& text)
    {
        ASSERT_TRUE (test_utils::clickOnScreen (window.getScreenPosition() + field));
        HostedSession::runMessageLoop (200);
        ASSERT_TRUE (test_utils::typeOnKeyboard (text));
        HostedSession::runMessageLoop (200);
    };

    auto heard = 0.0;
    ASSERT_TRUE (hostHearsGain (audio, 0.0, heard)) << heard;
    typeInto (modelFieldCentre, "Gain Delay");
    ASSERT_TRUE (test_utils::pressKey ("Return"));
    typeInto (gainFieldCentre, "-6");
    photograph ("typed-before-a-trace");
    ASSERT_TRUE (test_utils::pressKey ("Return"));
    ASSERT_TRUE (hostHearsGain (audio, -6.0, heard)) << "before any trace: " << heard;

    // A trace, started by a click on Analyze.
    ASSERT_TRUE (session.startTrace().wasOk());
    ASSERT_TRUE (HostedSession::waitFor ([]
        { return HostedSession::reportFile().existsAsFile(); },
        test_utils::patientWaitMs));
    ASSERT_TRUE (hostHearsGain (audio, -6.0, heard)) << "after the trace: " << heard;

    // The host's window takes the keyboard, then the user clicks into the field and types.
    ASSERT_TRUE (test_utils::giveKeyboardFocusTo (hostWindow));
    typeInto (gainFieldCentre, "-12");
    photograph ("typed-after-the-host-took-the-keyboard");
    ASSERT_TRUE (test_utils::pressKey ("Return"));
    EXPECT_FALSE (aTraceStarts()) << "Return in the field after the host's window had the keyboard";
    EXPECT_TRUE (hostHearsGain (audio, -12.0, heard)) << "the host's window took the keyboard: " << heard;

    // The click on Analyze left it no focus: Return and Space start nothing.
    ASSERT_TRUE (test_utils::pressKey ("Return"));
    EXPECT_FALSE (aTraceStarts()) << "Return after the click on Analyze";
    ASSERT_TRUE (test_utils::pressKey ("space"));
    EXPECT_FALSE (aTraceStarts()) << "Space after the click on Analyze";

    // The window keeps the keyboard: the typed value goes in, Return starts nothing.
    typeInto (gainFieldCentre, "-18");
    photograph ("typed-after-a-trace");
    ASSERT_TRUE (test_utils::pressKey ("Return"));
    EXPECT_FALSE (aTraceStarts()) << "Return in the field";
    EXPECT_TRUE (hostHearsGain (audio, -18.0, heard)) << "the window kept the keyboard: " << heard;

    // Tab leaves the field with its value applied and moves on; Space there starts nothing.
    typeInto (gainFieldCentre, "-3");
    ASSERT_TRUE (test_utils::pressKey ("Tab"));
    EXPECT_TRUE (hostHearsGain (audio, -3.0, heard)) << "Tab out of the field: " << heard;
    ASSERT_TRUE (test_utils::pressKey ("space"));
    EXPECT_FALSE (aTraceStarts()) << "Space after Tab";
    photograph ("after-tab-and-space");
}
} // namespace keyboard_in_a_host_test

namespace keyboard_in_a_host_test
{
// The host's window takes the keyboard whenever the user touches the DAW (a window manager moves
// it on every click); a click into a field of the window must give that field the keys all the
// same, not the field that held them before. Run under a window manager, as a user's desktop is
// (openbox is started when none runs): it gives the clicked top-level window the focus before
// the click reaches it, which a bare display never does.
TEST (ClickedFieldInAHostFocus, EachValueTypedLandsInTheFieldClickedAndNowhereElse)
{
    if (! test_utils::prepareDisplayForWindows())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    const test_utils::ScopedWindowManager windowManager;
    ASSERT_TRUE (windowManager.running) << "no window manager: install openbox";

    struct Step
    {
        const char* field; // a parameter's id; "host": the host's window is clicked; "reopen": the window is closed and opened again;
            // "save": a trace, then its name typed at the end of the save dialog's field
        const char* typed = "";
    };

    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        std::map<juce::String, juce::String> expected; // every parameter the typing set, and its value
    };

    const std::vector<Case> cases {
        { "the host between each field",
            { { "comp_attack_ms", "11" }, { "host" }, { "comp_release_ms", "50" }, { "host" }, { "comp_attack_ms", "12" } },
            { { "comp_attack_ms", "12.00" }, { "comp_release_ms", "50.00" } } },
        { "the window kept the keyboard",
            { { "comp_attack_ms", "11" }, { "comp_release_ms", "50" }, { "comp_attack_ms", "12" } },
            { { "comp_attack_ms", "12.00" }, { "comp_release_ms", "50.00" } } },
        { "closed and opened again between",
            { { "comp_attack_ms", "11" }, { "host" }, { "comp_release_ms", "50" }, { "reopen" }, { "comp_attack_ms", "12" }, { "host" }, { "comp_threshold_db", "-22" }, { "host" }, { "comp_ratio", "3" } },
            { { "comp_attack_ms", "12.00" }, { "comp_release_ms", "50.00" }, { "comp_threshold_db", "-22.00" }, { "comp_ratio", "3.00" } } },
        { "a field of the window's own between two of the target's",
            { { "comp_attack_ms", "11" }, { "host" }, { "save", "Kept" }, { "host" }, { "comp_release_ms", "50" } },
            { { "comp_attack_ms", "11.00" }, { "comp_release_ms", "50.00" } } },
        { "opened again after the host took the keyboard",
            { { "comp_release_ms", "50" }, { "host" }, { "reopen" }, { "host" }, { "comp_threshold_db", "-22" }, { "host" }, { "comp_attack_ms", "12" } },
            { { "comp_release_ms", "50.00" }, { "comp_threshold_db", "-22.00" }, { "comp_attack_ms", "12.00" } } },
    };

    for (const auto& c : cases)
    {
        const TargetParameterLog log;
        HostedSession session (48000.0, 512);
        ASSERT_NE (session.get(), nullptr) << session.loadError;
        ASSERT_TRUE (session.openEditor().wasOk());
        const auto loaded = session.loadFixtureAsA();
        ASSERT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
        ASSERT_TRUE (log.lastValues().empty()) << c.what << ": loading set a parameter";
        HostWindow hostWindow;
        HostedSession::runMessageLoop (300);
        auto panelOffset = 0;

        for (const auto& step : c.steps)
        {
            const juce::String field (step.field);

            if (field == "host")
            {
                ASSERT_TRUE (test_utils::clickOnScreen (hostWindow.getScreenBounds().getCentre()));
                HostedSession::runMessageLoop (300);
                continue;
            }

            if (field == "save")
            {
                ASSERT_TRUE (session.startTrace().wasOk()) << c.what;
                ASSERT_TRUE (HostedSession::waitFor ([]
                    { return HostedSession::reportFile().existsAsFile(); },
                    test_utils::patientWaitMs));
                HostedSession::runMessageLoop (1500);
                const auto window = session.getEditor()->getScreenPosition();
                ASSERT_TRUE (test_utils::clickOnScreen (window + savedTraceMenuCentre));
                HostedSession::runMessageLoop (800);
                ASSERT_TRUE (test_utils::clickOnScreen (window + saveMenuItemCentre));
                HostedSession::runMessageLoop (800);
                EXPECT_TRUE (test_utils::writeScreenshot (session.photographEditor(), "clicked-field-save-dialog.png") != juce::File());
                ASSERT_TRUE (test_utils::clickOnScreen (window + saveNameFieldEnd));
                HostedSession::runMessageLoop (300);
                ASSERT_TRUE (test_utils::typeOnKeyboard (juce::String (" ") + step.typed));
                ASSERT_TRUE (test_utils::pressKey ("Return"));
                EXPECT_TRUE (HostedSession::waitFor ([&]
                    { return libraryFile().loadFileAsString().contains (juce::String (" ") + step.typed + "\""); },
                    20000))
                    << c.what << ": no saved trace's name ends with what was typed; the library:\n"
                    << libraryFile().loadFileAsString();
                panelOffset = savedDataHeight; // the saved trace's data now shows above the parameters
                continue;
            }

            if (field == "reopen")
            {
                session.closeEditor();
                ASSERT_TRUE (session.openEditor().wasOk()) << c.what;
                continue;
            }

            ASSERT_TRUE (test_utils::clickOnScreen (session.getEditor()->getScreenPosition() + fieldOf (field).translated (0, panelOffset)));
            HostedSession::runMessageLoop (300);
            ASSERT_TRUE (test_utils::typeOnKeyboard (step.typed));
            ASSERT_TRUE (test_utils::pressKey ("Return"));
            HostedSession::waitFor ([&]
                { return log.lastValues()[field] == juce::String (juce::String (step.typed).getFloatValue(), 2); },
                3000);
        }

        HostedSession::runMessageLoop (500);
        EXPECT_EQ (log.lastValues(), c.expected) << c.what << "\nthe target's log:\n"
                                                 << log.file.loadFileAsString();
        EXPECT_TRUE (test_utils::writeScreenshot (session.photographEditor(), "clicked-field-" + juce::String (c.what).replace (" ", "-") + ".png") != juce::File());
    }
}
} // namespace keyboard_in_a_host_test
