#pragma once
#include "test_utils/Waiting.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>
#include <time.h>

namespace test_utils
{
/**
    A host's audio thread as a DAW runs it: one callback of `blockSize` stereo samples of a
    -20 dBFS 1 kHz tone every blockSize / sampleRate seconds, in real time, until stopped,
    whatever the plug-in does meanwhile. While watching, it keeps the longest callback, in wall
    time and in the thread's own processor time (which leaves out the time others had the
    processor: on a loaded machine the wall time holds that too), and counts the callbacks and
    those whose output was not silent. Works with the processor in-process and with a hosted
    plug-in instance alike.
*/
class PacedHostAudio
{
public:
    /** `counts`, when given, also has to hold at a callback's start for it to be counted (it runs on the audio thread). */
    PacedHostAudio (juce::AudioProcessor& p, double rate, int samplesPerBlock, std::function<bool()> counts = {})
        : processor (p), sampleRate (rate), blockSize (samplesPerBlock), countsAlso (std::move (counts)), thread ([this]
                                                                                                              { run(); })
    {
    }

    ~PacedHostAudio() { stop(); }

    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();
    }

    /** Starts or ends the stretch whose callbacks are counted and timed. */
    void watch (bool shouldWatch) { watching = shouldWatch; }

    double worstCallbackMs() const noexcept { return worstMs.load(); }
    double worstCallbackCpuMs() const noexcept { return worstCpuMs.load(); }

    /** Watched callbacks that took more than half their block's time in processor time. */
    int heavyCallbacksWatched() const noexcept { return heavy.load(); }
    int callbacksWatched() const noexcept { return watched.load(); }
    int audibleCallbacksWatched() const noexcept { return audible.load(); }
    int callbacks() const noexcept { return total.load(); }
    double budgetMs() const noexcept { return blockSize * 1000.0 / sampleRate; }

    /** While on, the host plays loud programme material in place of the tone: white noise at about -11 dBFS RMS, peaks at -6 dBFS. */
    void playLoud (bool loud) { loudInput = loud; }

    /** The tone's frequency from the next callback on (1 kHz until set); toneAt() assumes 1 kHz. */
    void setToneHz (double hz) { toneHz = hz; }

    /**
        The largest step between consecutive output samples of a channel, across the blocks'
        seams, over the watched callbacks; and the index (in samples since the first callback)
        where it was met.
    */
    float largestOutputStep() const noexcept { return largestStep.load(); }
    juce::int64 largestOutputStepAt() const noexcept { return largestStepAt.load(); }

    /**
        From the next callback on, every output sample of both channels is recorded, up to
        `samples` of each (the room is made here, before); what was recorded is read once
        stopped.
    */
    void record (int samples)
    {
        recording.setSize (2, samples);
        recording.clear();
        recordedSamples = 0;
        recordingOn = true;
    }

    /** The output recorded since record(), once stopped; its first sample's index in samples since the first callback. */
    const juce::AudioBuffer<float>& recordedOutput (int& recordedLength, juce::int64& firstIndex) const
    {
        recordedLength = recordedSamples.load();
        firstIndex = recordingStart;
        return recording;
    }

    /** From now on the output of each callback is kept, for latestOutput(). */
    void keepOutput() { keeping = true; }

    /** Copies the output of the latest kept callback; returns the index of its first sample in the tone (-1 before any). */
    juce::int64 latestOutput (juce::AudioBuffer<float>& destination) const
    {
        const std::lock_guard<std::mutex> hold (keptMutex);
        destination.makeCopyOf (kept);
        return keptStart;
    }

    /** The tone the host plays at its input, at sample `index`. */
    float toneAt (juce::int64 index) const
    {
        return 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * std::fmod ((double) index * 1000.0 / sampleRate, 1.0));
    }

private:
    void run()
    {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / sampleRate));
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random noise (7);
        auto phase = 0.0;
        auto next = Clock::now();

        while (running.load())
        {
            const auto loud = loudInput.load();

            const auto hz = toneHz.load();

            for (int i = 0; i < blockSize; ++i, phase = std::fmod (phase + hz / sampleRate, 1.0))
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, loud ? noise.nextFloat() - 0.5f : 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * phase));

            const auto countThis = watching.load() && (countsAlso == nullptr || countsAlso());
            const auto start = Clock::now();
            const auto cpuStart = threadProcessorMs();
            processor.processBlock (buffer, midi);
            const auto cpuMs = threadProcessorMs() - cpuStart;
            const auto ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();

            if (keeping.load())
            {
                const std::lock_guard<std::mutex> hold (keptMutex);
                kept.makeCopyOf (buffer);
                keptStart = (juce::int64) total.load() * blockSize;
            }

            if (recordingOn.load())
            {
                const auto at = recordedSamples.load();

                if (at == 0)
                    recordingStart = (juce::int64) total.load() * blockSize;

                const auto room = juce::jmin (blockSize, recording.getNumSamples() - at);

                for (int channel = 0; channel < 2 && room > 0; ++channel)
                    recording.copyFrom (channel, at, buffer, channel, 0, room);

                recordedSamples = at + juce::jmax (0, room);
            }

            ++total;

            if (countThis)
            {
                ++watched;
                worstMs = std::max (worstMs.load(), ms);
                worstCpuMs = std::max (worstCpuMs.load(), cpuMs);

                if (cpuMs > 0.5 * budgetMs())
                    ++heavy;

                if (buffer.getMagnitude (0, blockSize) > 0.0f)
                    ++audible;

                noteSteps (buffer, (juce::int64) (total.load() - 1) * blockSize);
            }

            for (int channel = 0; channel < 2; ++channel)
                lastOutput[channel] = buffer.getSample (channel, blockSize - 1);

            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    void noteSteps (const juce::AudioBuffer<float>& output, juce::int64 firstIndex)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            auto previous = lastOutput[channel];

            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = output.getSample (channel, i);
                const auto step = std::abs (sample - previous);

                if (step > largestStep.load())
                {
                    largestStep = step;
                    largestStepAt = firstIndex + i;
                }

                previous = sample;
            }
        }
    }

    juce::AudioProcessor& processor;
    const double sampleRate;
    const int blockSize;
    const std::function<bool()> countsAlso;
    std::atomic<bool> running { true }, watching { false }, keeping { false }, loudInput { false }, recordingOn { false };
    juce::AudioBuffer<float> recording;
    std::atomic<int> recordedSamples { 0 };
    juce::int64 recordingStart = 0;
    mutable std::mutex keptMutex;
    juce::AudioBuffer<float> kept;
    juce::int64 keptStart = -1;
    std::atomic<double> worstMs { 0.0 }, worstCpuMs { 0.0 }, toneHz { 1000.0 };
    float lastOutput[2] {};
    std::atomic<float> largestStep { 0.0f };
    std::atomic<juce::int64> largestStepAt { -1 };
    std::atomic<int> watched { 0 }, audible { 0 }, heavy { 0 }, total { 0 };
    std::thread thread;
};
} // namespace test_utils
