#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** Renders blocks back to back on a thread of its own until stopped, as a busy host's audio thread would. */
class BusyAudioThread
{
public:
    explicit BusyAudioThread (BrivolanAudioProcessor& p)
        : processor (p)
        , thread ([this]
              { run(); })
    {
    }

    ~BusyAudioThread() { stop(); }

    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();
    }

    int blocks() const noexcept { return rendered.load(); }

private:
    void run()
    {
        auto buffer = test_utils::makeSine (2, blockSize, rate, 1000.0, 0.5f);
        juce::MidiBuffer midi;

        while (running)
        {
            processor.processBlock (buffer, midi);
            ++rendered;
            std::this_thread::yield();
        }
    }

    BrivolanAudioProcessor& processor;
    std::atomic<bool> running { true };
    std::atomic<int> rendered { 0 };
    std::thread thread;
};
} // namespace

TEST (TickWhileAudioRuns, NoBlockGetsTheSafeOutputWhateverTheTraceType)
{
    // The audio thread holds the processing lock nearly all the time here: any tick that takes it
    // is met by a block that finds it busy.
    struct Case
    {
        const char* name;
        int traceFocus;
    };
    const Case cases[] = { { "Comp (the probe cycle is left alone)", 0 }, { "Reverb (the probe cycle is reset)", 6 } };

    for (const auto& c : cases)
    {
        BrivolanAudioProcessor processor;
        // A still clock: the callback counts as running however the machine schedules the threads.
        processor.setClockForTesting ([]
            { return 10000.0; });
        processor.prepareToPlay (rate, blockSize);
        processor.setChoiceParameterIndex ("trace_focus", c.traceFocus);
        processor.runOfflineTick(); // before audio: the tick makes its resets under the lock

        BusyAudioThread audio (processor);

        while (audio.blocks() < 10)
            std::this_thread::yield();

        // Ticks, at least 400 of them, until a few hundred blocks met them.
        for (int tick = 0; tick < 400 || audio.blocks() < 300; ++tick)
            processor.runOfflineTick();

        audio.stop();
        EXPECT_EQ (processor.getSafeBlockCount(), 0) << c.name;
    }
}
