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
