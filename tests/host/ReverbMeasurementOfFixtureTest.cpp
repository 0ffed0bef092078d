// The live reverb figures of a real target: the fixture's comb reverb loaded through the real
// VST3 path, fed an impulse every 3 s, with blocks on one thread and publishes from another as
// a host and the editor would. The comb falls exactly 60 dB per RT60.
#include "FixtureTraceRoad.h"
#include "processor/BrivolanAudioProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace reverb_measurement_of_fixture_test
{
TEST (ReverbMeasurementOfFixture, LiveDecayFiguresSettleOnTheCombsDecay)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double audioSeconds = 20.0;
    constexpr double speedUp = 20.0; // audio runs this much faster than real time

    BrivolanAudioProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    ASSERT_TRUE (loadFixtureAsTarget (processor, { { "Model", "Reverb" }, { "Reverb RT60", "1200" }, { "Reverb Pre-delay", "0" } }));

    setRawParameter (processor, "reality_check_mode", 2.0f); // Reverb: Time-Based, subtype Reverb
    setRawParameter (processor, "output_mode", 1.0f); // Generator
    setRawParameter (processor, "generator_type", 6.0f); // Impulse
    setRawParameter (processor, "generator_sweep_seconds", 3.0f); // one impulse every 3 s
    setRawParameter (processor, "generator_level_db", -6.0f);

    std::mutex readersLock;
    std::set<std::thread::id> readers;
    processor.getCurveStage().setHistoryReadObserver ([&]
        {
        const std::lock_guard<std::mutex> lock (readersLock);
        readers.insert (std::this_thread::get_id()); });

    // A block that finds the publisher holding the lock is skipped, and slow builds (sanitizers)
    // skip most of them: the audio thread runs until the blocks taken in make up the whole time.
    constexpr int audioBlocks = (int) (audioSeconds * rate / blockSize);
    std::atomic<int> blocksTakenIn { 0 };
    processor.intake().setObserverForTesting ([&] (auto&, auto&)
        { ++blocksTakenIn; });

    std::atomic<bool> audioDone { false };
    std::thread::id audioThreadId;

    std::thread audio ([&]
        {
        audioThreadId = std::this_thread::get_id();
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto blockTime = std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> (blockSize / rate / speedUp));
        auto next = std::chrono::steady_clock::now();
        const auto giveUp = next + std::chrono::minutes (5);

        while (blocksTakenIn < audioBlocks && std::chrono::steady_clock::now() < giveUp)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            next += blockTime;
            std::this_thread::sleep_until (next);
        }

        audioDone = true; });

    // The editor's 12 Hz tick, sped up alike.
    const auto tickTime = std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> (1.0 / 12.0 / speedUp));

    while (! audioDone)
    {
        processor.refreshAndPublish (true);
        std::this_thread::sleep_for (tickTime);
    }

    audio.join();
    ASSERT_EQ (blocksTakenIn.load(), audioBlocks);

    TraceReportSnapshot snapshot;
    processor.publishing().copyOut (snapshot);
    EXPECT_EQ (snapshot.classification.measurementProfile, measurementProfileTimeBased);
    EXPECT_EQ (snapshot.classification.measurementSubtype, measurementSubtypeReverb);
    EXPECT_NEAR (snapshot.reverbDecay20Ms, 400.0f, 400.0f * 0.05f);
    EXPECT_NEAR (snapshot.reverbDecay60Ms, 1200.0f, 1200.0f * 0.05f);
    EXPECT_NEAR (snapshot.reverbPreDelayMs, 0.0f, 1.0f);

    const std::lock_guard<std::mutex> lock (readersLock);
    EXPECT_EQ (readers.count (audioThreadId), 0u) << "the histories are never read inside the audio callback";
    EXPECT_EQ (readers.count (std::this_thread::get_id()), 1u) << "the publishing thread reads them";
}
} // namespace reverb_measurement_of_fixture_test
