// Brivolan.vst3 loaded twice through VST3 hosting as a DAW loads it: the instances pair up by
// creation order, wherever they sit in a chain, and leave the tracks' sound alone until the user
// starts the pair's schedule with the recorder's Analyze.
#include "HostCheck.h"
#include "HostedBrivolan.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

namespace linked_pair_in_host_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** A plug-in of `bundle` through VST3 hosting, prepared to play; null, and a failure, when it does not load. */
std::unique_ptr<juce::AudioPluginInstance> load (PluginHost& host, const juce::File& bundle)
{
    auto plugin = loadPlugin (host, bundle, rate, blockSize);

    if (plugin != nullptr)
        plugin->prepareToPlay (rate, blockSize);

    return plugin;
}

/** What each plug-in of a chain took in and gave out in one block. */
struct ChainBlock
{
    std::vector<juce::AudioBuffer<float>> inputs, outputs;
};

/** One block through the chain in order, from a quiet tone that a pass-through keeps. */
ChainBlock renderChain (const std::vector<juce::AudioPluginInstance*>& chain, int blockIndex)
{
    auto buffer = test_utils::makeSine (2, blockSize * (blockIndex + 1), rate, 440.0, 0.03f);
    juce::AudioBuffer<float> block (2, blockSize);
    for (int c = 0; c < 2; ++c)
        block.copyFrom (c, 0, buffer, c, blockSize * blockIndex, blockSize);

    ChainBlock result;
    juce::MidiBuffer midi;

    for (auto* plugin : chain)
    {
        result.inputs.push_back (block);
        plugin->processBlock (block, midi);
        result.outputs.push_back (block);
    }

    return result;
}

bool isSilent (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, blockSize) == 0.0f;
}

bool isUnchanged (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            if (output.getSample (c, i) != input.getSample (c, i))
                return false;
    return true;
}

/** The probe: the same on both channels, nothing of the input, within the schedule's -18 dB sweep level. */
::testing::AssertionResult isProbe (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input)
{
    const auto peak = output.getMagnitude (0, blockSize);

    // A block of the slow low-frequency start need not reach a crest.
    if (peak > juce::Decibels::decibelsToGain (-18.0f) + 1.0e-4f || peak < juce::Decibels::decibelsToGain (-24.0f))
        return ::testing::AssertionFailure() << "peak " << peak;

    for (int i = 0; i < blockSize; ++i)
        if (output.getSample (0, i) != output.getSample (1, i))
            return ::testing::AssertionFailure() << "channels differ at " << i;

    if (isUnchanged (output, input))
        return ::testing::AssertionFailure() << "the input passed through";

    return ::testing::AssertionSuccess();
}

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

void runMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** A plug-in's window on the screen, where the user opens it; null, and a failure, when it has none. */
std::unique_ptr<juce::AudioProcessorEditor> openWindow (juce::AudioPluginInstance& plugin, juce::Point<int> topLeft)
{
    std::unique_ptr<juce::AudioProcessorEditor> window (plugin.createEditorIfNeeded());
    EXPECT_NE (window, nullptr);

    if (window != nullptr)
    {
        window->setTopLeftPosition (topLeft);
        window->addToDesktop (0);
        window->setVisible (true);
        test_utils::waitForWindowToSettle (*window, 10000);
    }

    return window;
}

/** The user's click on the recorder's "Analyze", through the X server, once its window has shown the role. */
::testing::AssertionResult clickAnalyze (juce::Component& recorderWindow)
{
    recorderWindow.toFront (false);
    runMessages (200);

    if (! test_utils::clickOnScreen (recorderWindow.getScreenPosition() + analyzeButtonCentre()))
        return ::testing::AssertionFailure() << "no click could be made";

    runMessages (100);
    return ::testing::AssertionSuccess();
}

/** What a window shows now, in front of the others, as a PNG beside the tests; the file. */
juce::File photograph (juce::Component& window, const juce::String& name)
{
    window.toFront (false);
    runMessages (300); // a tick or three
    return test_utils::writeScreenshot (test_utils::captureScreenArea (window.getScreenBounds()), name);
}

/**
    Two tracks that a host's audio thread plays in real time, one block of each every blockSize /
    rate seconds, each its own tone through its own plug-in; every sample each track gave out is
    kept, up to `seconds`.
*/
class TwoTracksInRealTime
{
public:
    static constexpr float toneAmplitude = 0.1f; // -20 dBFS
    static constexpr std::array<double, 2> toneHz { 500.0, 700.0 };

    TwoTracksInRealTime (std::array<juce::AudioPluginInstance*, 2> pluginsToPlay, double seconds)
        : plugins (pluginsToPlay), capacityBlocks ((int) (seconds * rate / blockSize))
    {
        for (auto& track : outputs)
            for (auto& channel : track)
                channel.assign ((size_t) capacityBlocks * blockSize, 0.0f);

        thread = std::thread ([this]
            { run(); });
    }

    ~TwoTracksInRealTime() { stop(); }

    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();
    }

    int blocksPlayed() const noexcept { return played.load(); }

    static float toneAt (int track, juce::int64 index)
    {
        return toneAmplitude * (float) std::sin (juce::MathConstants<double>::twoPi * toneHz[(size_t) track] * (double) index / rate);
    }

    /** What `track` gave out on `channel`, its first `blocksPlayed()` blocks. */
    const std::vector<float>& output (int track, int channel) const { return outputs[(size_t) track][(size_t) channel]; }

private:
    void run()
    {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / rate));
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        auto next = Clock::now();

        for (int block = 0; running.load() && block < capacityBlocks; ++block)
        {
            const auto first = (juce::int64) block * blockSize;

            for (int track = 0; track < 2; ++track)
            {
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (channel, i, toneAt (track, first + i));

                plugins[(size_t) track]->processBlock (buffer, midi);

                for (int channel = 0; channel < 2; ++channel)
                    std::copy (buffer.getReadPointer (channel), buffer.getReadPointer (channel) + blockSize, outputs[(size_t) track][(size_t) channel].begin() + first);
            }

            played = block + 1;
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    std::array<juce::AudioPluginInstance*, 2> plugins;
    const int capacityBlocks;
    std::array<std::array<std::vector<float>, 2>, 2> outputs;
    std::atomic<int> played { 0 };
    std::atomic<bool> running { true };
    std::thread thread;
};

/** Samples of blocks [from, to) of `track` that are not its own tone, on either channel; the first of them in `first`. */
int samplesNotTheTone (const TwoTracksInRealTime& tracks, int track, int fromBlock, int toBlock, juce::int64& first)
{
    auto count = 0;
    first = -1;

    for (int channel = 0; channel < 2; ++channel)
        for (auto i = (juce::int64) fromBlock * blockSize; i < (juce::int64) toBlock * blockSize; ++i)
            if (tracks.output (track, channel)[(size_t) i] != TwoTracksInRealTime::toneAt (track, i))
            {
                first = first < 0 ? i : juce::jmin (first, i);
                ++count;
            }

    return count;
}

/** The largest step between consecutive samples of channel 0 of `track` over blocks [from, to). */
float largestStep (const TwoTracksInRealTime& tracks, int track, int fromBlock, int toBlock)
{
    const auto& samples = tracks.output (track, 0);
    auto largest = 0.0f;

    for (auto i = (size_t) juce::jmax (1, fromBlock * blockSize); i < (size_t) toBlock * blockSize; ++i)
        largest = juce::jmax (largest, std::abs (samples[i] - samples[i - 1]));

    return largest;
}
} // namespace

TEST (LinkedPairInHostFocus, TwoInstancesOnTwoTracksLeaveBothTracksAloneUntilTheRecordersAnalyzeAndAfterItsSchedule)
{
    if (! test_utils::prepareDisplayForWindows() || test_utils::capturableScreenArea().getHeight() < 1060)
        GTEST_SKIP() << "needs a 24-bit display of at least 1060 px height (run under xvfb-run)";

#if ! BRIVOLAN_HAS_XTEST
    GTEST_SKIP() << "needs XTest (libxtst-dev) to click in the editor";
#endif

    // Instances of earlier tests in this process count for 1500 ms after their last block.
    std::this_thread::sleep_for (std::chrono::milliseconds (1600));

    // Two tracks, each playing its own tone through an instance without a target: a pair by
    // creation order, the earlier the generator, the later the recorder.
    PluginHost host;
    auto earlier = load (host, test_utils::brivolanBundle());
    auto later = load (host, test_utils::brivolanBundle());
    ASSERT_TRUE (earlier != nullptr && later != nullptr);

    const auto generatorWindow = openWindow (*earlier, { 1000, 40 });
    const auto recorderWindow = openWindow (*later, { 40, 480 });
    ASSERT_TRUE (generatorWindow != nullptr && recorderWindow != nullptr);

    constexpr int generatorTrack = 0, recorderTrack = 1;
    constexpr double scheduleSeconds = 13.0; // no target is classified: the default schedule
    TwoTracksInRealTime tracks ({ earlier.get(), later.get() }, 22.0);
    const auto blocksIn = [] (double seconds)
    { return (int) std::ceil (seconds * rate / blockSize); };

    runMessages (3000);
    const auto before = std::array { photograph (*generatorWindow, "linked-pair-on-two-tracks-generator-before-start.png"),
        photograph (*recorderWindow, "linked-pair-on-two-tracks-recorder-before-start.png") };

    const auto startBlock = tracks.blocksPlayed();
    ASSERT_TRUE (clickAnalyze (*recorderWindow));
    runMessages (1000);
    const auto after = std::array { photograph (*generatorWindow, "linked-pair-on-two-tracks-generator-after-start.png"),
        photograph (*recorderWindow, "linked-pair-on-two-tracks-recorder-after-start.png") };

    while (tracks.blocksPlayed() < startBlock + blocksIn (scheduleSeconds + 3.0))
        runMessages (100);

    const auto over = std::array { photograph (*generatorWindow, "linked-pair-on-two-tracks-generator-after-schedule.png"),
        photograph (*recorderWindow, "linked-pair-on-two-tracks-recorder-after-schedule.png") };
    tracks.stop();
    const auto played = tracks.blocksPlayed();

    for (const auto& file : { before[0], before[1], after[0], after[1], over[0], over[1] })
        std::cout << "photograph: " << file.getFullPathName() << "\n";

    // Paired, not started: each track hears its own tone, sample for sample, on both channels.
    juce::int64 first = -1;

    for (const auto track : { generatorTrack, recorderTrack })
        EXPECT_EQ (samplesNotTheTone (tracks, track, 0, startBlock, first), 0)
            << "track " << track << ", first at " << (double) first / rate << " s of the " << (double) startBlock * blockSize / rate << " s before the start";

    // The schedule as the pair plays it: the generator's probe on its own track, the same on both
    // channels and at most -18 dBFS under the log sweep, and silence on the recorder's.
    const auto probePeak = juce::Decibels::decibelsToGain (-18.0f) + 1.0e-4f;
    auto probeBlocks = 0, silentBlocks = 0;
    const auto playing = std::pair { startBlock + blocksIn (0.5), startBlock + blocksIn (scheduleSeconds - 0.5) };

    for (int block = playing.first; block < playing.second; ++block)
    {
        const auto at = (size_t) block * blockSize;
        const auto& left = tracks.output (generatorTrack, 0);
        const auto& right = tracks.output (generatorTrack, 1);
        auto peak = 0.0f;
        auto silent = true, same = true, tone = true;

        for (size_t i = at; i < at + blockSize; ++i)
        {
            peak = juce::jmax (peak, std::abs (left[i]));
            same = same && left[i] == right[i];
            tone = tone && left[i] == TwoTracksInRealTime::toneAt (generatorTrack, (juce::int64) i);
            silent = silent && tracks.output (recorderTrack, 0)[i] == 0.0f && tracks.output (recorderTrack, 1)[i] == 0.0f;
        }

        const auto underTheLogSweep = block < startBlock + blocksIn (2.5);
        probeBlocks += (same && ! tone && peak > 0.0f && (! underTheLogSweep || peak <= probePeak)) ? 1 : 0;
        silentBlocks += silent ? 1 : 0;
    }

    EXPECT_EQ (probeBlocks, playing.second - playing.first) << "blocks of the generator's track that carried the probe";
    EXPECT_EQ (silentBlocks, playing.second - playing.first) << "blocks of the recorder's track that were silent";

    // Once the schedule is over, each track hears its own tone again.
    const auto backFrom = startBlock + blocksIn (scheduleSeconds + 0.5);
    ASSERT_GT (played, backFrom + blocksIn (1.0));

    for (const auto track : { generatorTrack, recorderTrack })
        EXPECT_EQ (samplesNotTheTone (tracks, track, backFrom, played, first), 0) << "track " << track << ", first at " << (double) first / rate << " s";

    // Every switch fades: no step larger than the tone's own plus what a 5 ms fade of it adds.
    // The generator's probe starts as it is, a sweep rising from 20 Hz: its steps are far smaller.
    const auto fadeAllows = TwoTracksInRealTime::toneAmplitude / (float) (0.005 * rate) + 1.0e-6f;
    const auto toneStep = [] (int track)
    { return TwoTracksInRealTime::toneAmplitude * (float) (juce::MathConstants<double>::twoPi * TwoTracksInRealTime::toneHz[(size_t) track] / rate); };

    EXPECT_LE (largestStep (tracks, recorderTrack, 0, played), toneStep (recorderTrack) + fadeAllows) << "the recorder's track, into the schedule's silence and out";
    EXPECT_LE (largestStep (tracks, generatorTrack, 0, startBlock + blocksIn (0.3)), toneStep (generatorTrack) + fadeAllows) << "the generator's track, into the probe";
}

TEST (LinkedPairInHostFocus, CreationOrderDecidesRolesAndAThirdOrALostPartnerEndsThePair)
{
    // Instances of earlier tests in this process count for 1500 ms after their last block.
    std::this_thread::sleep_for (std::chrono::milliseconds (1600));

    if (! test_utils::prepareDisplayForWindows())
        GTEST_SKIP() << "needs a display (run under xvfb-run): the recorder's Analyze starts the schedule";

#if ! BRIVOLAN_HAS_XTEST
    GTEST_SKIP() << "needs XTest (libxtst-dev) to click the recorder's Analyze";
#endif

    PluginHost host;
    auto earlier = load (host, test_utils::brivolanBundle());
    auto later = load (host, test_utils::brivolanBundle());
    auto target = load (host, test_utils::fixtureBundle());
    ASSERT_TRUE (earlier != nullptr && later != nullptr && target != nullptr);
    const auto recorderWindow = openWindow (*later, { 40, 480 });
    ASSERT_NE (recorderWindow, nullptr);

    auto& parameters = target->getParameters();
    parameters[0]->setValueNotifyingHost (parameters[0]->getValueForText ("Gain Delay"));
    parameters[1]->setValueNotifyingHost (parameters[1]->getValueForText ("-6"));
    parameters[2]->setValueNotifyingHost (parameters[2]->getValueForText ("48"));
    target->prepareToPlay (rate, blockSize);

    int blockIndex = 0;

    // Paired at their first blocks; the recorder's Analyze starts the schedule, which the
    // generator follows at its next block, after its track's tone has faded out.
    renderChain ({ earlier.get(), target.get(), later.get() }, blockIndex++);
    renderChain ({ earlier.get(), target.get(), later.get() }, blockIndex++);
    ASSERT_TRUE (clickAnalyze (*recorderWindow));

    // Roles by creation order, with the generator before and then after the target.
    for (const auto earlierFirst : { true, false })
    {
        const std::vector<juce::AudioPluginInstance*> chain = earlierFirst ? std::vector { earlier.get(), target.get(), later.get() }
                                                                           : std::vector { later.get(), target.get(), earlier.get() };
        const auto earlierPlace = earlierFirst ? 0 : 2, laterPlace = earlierFirst ? 2 : 0;

        for (int block = 0; block < 10; ++block)
        {
            const auto rendered = renderChain (chain, blockIndex++);

            if (block < 5)
                continue; // the start reaches the generator two blocks later, its probe a fade later still

            EXPECT_TRUE (isProbe (rendered.outputs[(size_t) earlierPlace], rendered.inputs[(size_t) earlierPlace]))
                << (earlierFirst ? "generator first" : "generator last") << ", block " << block;
            EXPECT_TRUE (isSilent (rendered.outputs[(size_t) laterPlace])) << "the recorder is silent, block " << block;
        }
    }

    // A third live instance: nobody is paired, each passes its input through.
    auto third = load (host, test_utils::brivolanBundle());
    ASSERT_NE (third, nullptr);
    const std::vector<juce::AudioPluginInstance*> withThird { earlier.get(), target.get(), later.get(), third.get() };

    for (int block = 0; block < 6; ++block)
    {
        const auto rendered = renderChain (withThird, blockIndex++);

        // The next heartbeat ends the pair; the probe then fades out over a block and the input in over the next.
        if (block < 3)
            continue;

        for (const auto place : { 0, 2, 3 })
            EXPECT_TRUE (isUnchanged (rendered.outputs[(size_t) place], rendered.inputs[(size_t) place])) << "place " << place << ", block " << block;
    }

    // The third stops: 1500 ms later the pair forms again, and the recorder's Analyze starts its schedule.
    const std::vector<juce::AudioPluginInstance*> pair { earlier.get(), target.get(), later.get() };

    for (const auto stoppedMs = nowMs(); nowMs() - stoppedMs < 1700.0;)
    {
        renderChain (pair, blockIndex++);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    renderChain (pair, blockIndex++);
    ASSERT_TRUE (clickAnalyze (*recorderWindow));
    auto paired = false;

    for (const auto start = nowMs(); ! paired && nowMs() - start < 20000.0;)
    {
        paired = isSilent (renderChain (pair, blockIndex++).outputs[2]);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    ASSERT_TRUE (paired);

    // The generator stops: the recorder stays silent for 1500 ms, then passes its input through.
    // The generator's last heartbeat is stamped while its block renders, so the wait counts from before it.
    const auto generatorStoppedMs = nowMs();
    renderChain (pair, blockIndex++);
    const std::vector<juce::AudioPluginInstance*> recorderOnly { target.get(), later.get() };
    auto passedAfterMs = -1.0;

    while (passedAfterMs < 0.0 && nowMs() - generatorStoppedMs < 20000.0)
    {
        const auto rendered = renderChain (recorderOnly, blockIndex++);
        const auto elapsed = nowMs() - generatorStoppedMs;

        // The input fades in over the first block it is heard, and passes unchanged from the next.
        if (! isSilent (rendered.outputs[1]))
        {
            passedAfterMs = elapsed;
            const auto next = renderChain (recorderOnly, blockIndex++);
            EXPECT_TRUE (isUnchanged (next.outputs[1], next.inputs[1]) && ! isSilent (next.inputs[1])) << "at " << elapsed << " ms";
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    RecordProperty ("recorderPassesInputAfterMs", juce::String (passedAfterMs, 1).toStdString());
    // Not before the 1500 ms, and soon after: the first block seen passing comes a block or two
    // later on a quiet machine (under 1700 ms) and can come a good deal later on a busy one.
    EXPECT_GT (passedAfterMs, 1500.0);
    EXPECT_LT (passedAfterMs, 3000.0);
}
} // namespace linked_pair_in_host_test
