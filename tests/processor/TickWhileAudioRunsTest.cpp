#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/AudioThreadLoop.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

namespace tick_while_audio_runs_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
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
        processor.meter().setClockForTesting ([]
            { return 10000.0; });
        processor.prepareToPlay (rate, blockSize);
        processor.setChoiceParameterIndex ("trace_focus", c.traceFocus);
        processor.runOfflineTick(); // before audio: the tick makes its resets under the lock

        test_utils::AudioThreadLoop audio (processor, 0.5f);

        while (audio.blocks() < 10)
            std::this_thread::yield();

        // Ticks, at least 400 of them, until a few hundred blocks met them.
        for (int tick = 0; tick < 400 || audio.blocks() < 300; ++tick)
            processor.runOfflineTick();

        audio.stop();
        EXPECT_EQ (processor.meter().safeBlockCount(), 0) << c.name;
    }
}
} // namespace tick_while_audio_runs_test
