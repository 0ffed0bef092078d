#pragma once

#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/TestUtils.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace test_utils
{
/**
    A host's audio thread: renders 512-sample stereo blocks of a 1 kHz tone through the processor
    on a thread of its own until stopped, either back to back (a busy host that holds the
    processing lock nearly all the time) or with a pause after each block.
*/
class AudioThreadLoop
{
public:
    AudioThreadLoop (BrivolanAudioProcessor& p, float toneLevel, std::chrono::milliseconds pauseAfterEachBlock = {})
        : processor (p)
        , level (toneLevel)
        , pause (pauseAfterEachBlock)
        , thread ([this]
              { run(); })
    {
    }

    ~AudioThreadLoop() { stop(); }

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
        constexpr int blockSize = 512;
        const auto tone = makeSine (2, blockSize, 48000.0, 1000.0, level);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        while (running)
        {
            buffer.makeCopyOf (tone, true);
            processor.processBlock (buffer, midi);
            ++rendered;

            if (pause.count() > 0)
                std::this_thread::sleep_for (pause);
            else
                std::this_thread::yield();
        }
    }

    BrivolanAudioProcessor& processor;
    const float level;
    const std::chrono::milliseconds pause;
    std::atomic<bool> running { true };
    std::atomic<int> rendered { 0 };
    std::thread thread;
};
} // namespace test_utils
