// Brivolan.vst3 hosted as a DAW hosts it, its target stuck in the host's own audio block: the
// host's calls through the plug-in's VST3 interfaces (its state restored and saved, five of its
// parameters automated) return at once, the window keeps answering and shows one notice, and
// what the host set is in force once the target returns.
#include "HostedBrivolan.h"
#include "HostedSession.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/PacedHostAudio.h"
#include "test_utils/Waiting.h"

#include <chrono>
#include <cstdlib>

namespace stuck_target_in_a_host_test
{
using test_utils::HostedSession;

namespace
{
/** For the scope's lifetime every fixture instance made meanwhile waits in its process call while the file exists. */
struct HangFile
{
    HangFile() { setenv ("FIXTURE_TARGET_HANG_FILE", file.getFullPathName().toRawUTF8(), 1); }
    ~HangFile()
    {
        file.deleteFile();
        unsetenv ("FIXTURE_TARGET_HANG_FILE");
    }

    juce::File file = juce::File::createTempFile ("fixture-hang");
};

/** The component state with the value of the parameter `id` set to `value`. */
juce::MemoryBlock componentStateWith (const juce::MemoryBlock& component, const juce::String& id, double value)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    juce::MemoryBlock changed;

    if (xml == nullptr)
        return changed;

    if (auto* parameter = xml->getChildByAttribute ("id", id))
        parameter->setAttribute ("value", value);

    juce::AudioProcessor::copyXmlToBinary (*xml, changed);
    return changed;
}

double savedValue (const juce::MemoryBlock& component, const juce::String& id)
{
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize()))
        if (auto* parameter = xml->getChildByAttribute ("id", id))
            return parameter->getDoubleAttribute ("value");

    return -1.0e9;
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

TEST (TargetStuckInAHostFocus, TheHostsCallsReturnAtOnceAndWhatItSetHoldsOnceTheTargetReturns)
{
    if (! test_utils::prepareDisplayForWindows())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    HostedSession session (48000.0, 512);
    ASSERT_NE (session.get(), nullptr) << session.loadError;
    auto& plugin = *session.get();

    // The host's tone plays through A in every callback block.
    test_utils::PacedHostAudio audio (plugin, 48000.0, 512);
    HangFile hang; // gone first, whatever fails: the host's audio thread can then stop
    ASSERT_TRUE (session.openEditor().wasOk());
    const auto loaded = session.loadFixtureAsA();
    ASSERT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
    HostedSession::runMessageLoop (500);
    EXPECT_FALSE (session.showsWarningNotice()) << "a warning before the target stuck";

    // A sticks in the host's next block, and the host's audio thread with it.
    ASSERT_TRUE (hang.file.create().wasOk());
    auto callbacks = audio.callbacks();
    auto lastCallbackSeen = std::chrono::steady_clock::now();
    ASSERT_TRUE (HostedSession::waitFor ([&]
        {
            if (const auto now = audio.callbacks(); now != callbacks)
            {
                callbacks = now;
                lastCallbackSeen = std::chrono::steady_clock::now();
            }

            return secondsSince (lastCallbackSeen) > 0.5; },
        60000))
        << "the host's callbacks never stopped";
    HostedSession::runMessageLoop (1500); // past the stall limit: the window has told it
    const auto stuckCallbacks = audio.callbacks();

    // A call that waited for the stuck block would never return; one that does not returns in
    // microseconds, within a second even on two busy cores.
    const auto returnsAtOnce = [] (const std::function<void()>& call, const juce::String& what)
    {
        const auto start = std::chrono::steady_clock::now();
        call();
        EXPECT_LT (secondsSince (start), 1.0) << what.toStdString();
    };

    const auto restored = hostState (componentStateWith (componentStateOf (plugin), "generator_frequency", 440.0));
    returnsAtOnce ([&]
        { plugin.setStateInformation (restored.getData(), (int) restored.getSize()); },
        "setStateInformation");

    juce::MemoryBlock saved;
    returnsAtOnce ([&]
        { plugin.getStateInformation (saved); },
        "getStateInformation");
    EXPECT_GT (saved.getSize(), 0u);

    const std::vector<std::pair<juce::String, juce::String>> automated { { "Trace Focus", "EQ Trace" }, { "Reality Check", "EQ" }, { "Generator Level", "-24" }, { "Output Mode", "Generator" }, { "Precision Harmonics", "Off" } };

    for (const auto& [name, text] : automated)
        returnsAtOnce ([&session, name = name, text = text]
            { EXPECT_TRUE (session.setParameter (name, text)) << name; },
            "a host change of " + name);

    // The window follows the host's changes meanwhile, and one box says why nothing happens:
    // the record it shows holds the trace type the host chose, EQ and then Reverb.
    const auto loopStart = std::chrono::steady_clock::now();
    HostedSession::runMessageLoop (2000);
    EXPECT_LT (secondsSince (loopStart), 10.0) << "the message loop kept running";
    EXPECT_TRUE (session.showsWarningNotice()) << "the notice box";
    const auto showsTraceType = [] (const char* key)
    {
        return HostedSession::waitFor ([key]
            { return HostedSession::traceState()["trace_focus"].toString() == key; },
            10000);
    };
    EXPECT_TRUE (showsTraceType ("eq"));

    returnsAtOnce ([&session]
        { EXPECT_TRUE (session.setParameter ("Trace Focus", "Reverb Trace")); },
        "a host change of Trace Focus to Reverb");
    EXPECT_TRUE (showsTraceType ("reverb"));
    HostedSession::runMessageLoop (500);
    EXPECT_EQ (audio.callbacks(), stuckCallbacks) << "A is still stuck";
    test_utils::writeScreenshot (test_utils::captureScreenArea (test_utils::capturableScreenArea()), "brivolan-hosted-target-stuck.png");

    // A returns: the host calls back again, and what it set is what the plug-in holds and saves.
    hang.file.deleteFile();
    const auto stuckAt = audio.callbacks();
    ASSERT_TRUE (HostedSession::waitFor ([&]
        { return audio.callbacks() > stuckAt + 20; },
        60000));

    // Its publishes show the host's settings again: the trace type it chose among them.
    EXPECT_TRUE (HostedSession::waitFor ([]
        { return HostedSession::traceState()["trace_focus"].toString() == "reverb"; },
        60000));
    HostedSession::runMessageLoop (1000); // the live view moves on: it never stands still to be photographed
    test_utils::writeScreenshot (session.photographEditor(), "brivolan-hosted-target-returned.png");

    const auto inForce = componentStateOf (plugin);
    EXPECT_NEAR (savedValue (inForce, "generator_frequency"), 440.0, 1.0e-3);
    EXPECT_NEAR (savedValue (inForce, "trace_focus"), 6.0, 1.0e-6);
    EXPECT_NEAR (savedValue (inForce, "reality_check_mode"), 0.0, 1.0e-6);
    EXPECT_NEAR (savedValue (inForce, "generator_level_db"), -24.0, 1.0e-3);
    EXPECT_NEAR (savedValue (inForce, "output_mode"), 1.0, 1.0e-6);
    EXPECT_NEAR (savedValue (inForce, "precision_harmonics"), 0.0, 1.0e-6);
    EXPECT_FALSE (session.showsWarningNotice()) << "its notice went with the stall, and nothing more was told";
}
} // namespace stuck_target_in_a_host_test
