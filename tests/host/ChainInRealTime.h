#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <thread>

/**
    A host's audio thread playing a chain of processors in order: one block of `blockSize` every
    blockSize / rate seconds, from silence, until it is destroyed. A late block is played at once,
    so a busy machine delays the chain but never thins it out.
*/
class ChainInRealTime
{
public:
    ChainInRealTime (std::vector<juce::AudioProcessor*> chainToPlay, double rate, int blockSize)
        : chain (std::move (chainToPlay)), period (std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / rate))), buffer (2, blockSize)
    {
        thread = std::thread ([this]
            { run(); });
    }

    ~ChainInRealTime()
    {
        running = false;
        thread.join();
    }

private:
    using Clock = std::chrono::steady_clock;

    void run()
    {
        juce::MidiBuffer midi;
        auto next = Clock::now();

        while (running.load())
        {
            buffer.clear();

            for (auto* processor : chain)
                processor->processBlock (buffer, midi);

            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    std::vector<juce::AudioProcessor*> chain;
    const Clock::duration period;
    juce::AudioBuffer<float> buffer;
    std::atomic<bool> running { true };
    std::thread thread;
};
