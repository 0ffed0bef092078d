// Two linked instances as a host runs them: each on its own audio thread, and one message thread
// ticking both editors' ticks, copying their snapshots and loading and unloading a plug-in A.
// Run under ThreadSanitizer, it shows the registry, the exchange and the modes shared safely.
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/AudioThreadLoop.h"
#include "test_utils/FakePluginInstance.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <set>

namespace linked_pair_threads_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
} // namespace

TEST (LinkedPairThreads, TwoAudioThreadsAndATickingMessageThreadForNineSecondsAtLeast)
{
    BrivolanAudioProcessor generator;
    BrivolanAudioProcessor recorder;
    generator.prepareToPlay (rate, blockSize);
    recorder.prepareToPlay (rate, blockSize);

    // Modes each snapshot showed, by phase: paired, A loaded into the generator, A gone again.
    std::set<int> generatorModes[3], recorderModes[3];
    bool recorderSawPartner[3] {};

    {
        test_utils::AudioThreadLoop generatorAudio (generator, 0.1f, std::chrono::milliseconds (2)), recorderAudio (recorder, 0.1f, std::chrono::milliseconds (2));
        auto phase = 0;
        TraceReportSnapshot copy;

        // What each phase is there to show, seen in the snapshots.
        const auto phaseShown = [&]
        {
            if (phase == 1)
                return recorderModes[1].count (traceModeNone) > 0;

            return generatorModes[phase].count (traceModeLinkedGenerator) > 0 && recorderModes[phase].count (traceModeLinkedRecorder) > 0 && recorderSawPartner[phase];
        };

        // Each phase runs 3 s, and on a busy machine on until what it is there to show has shown
        // (a minute at most: the checks below then say what did not).
        for (auto phaseStart = juce::Time::getMillisecondCounterHiRes(); phase < 3;)
        {
            for (auto* processor : { &generator, &recorder })
            {
                processor->runOfflineTick();
                processor->publishing().copyOut (copy);
                (processor == &generator ? generatorModes : recorderModes)[phase].insert (copy.traceMode);

                if (processor == &recorder && copy.partnerValid)
                    recorderSawPartner[phase] = true;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (83));

            const auto inPhase = juce::Time::getMillisecondCounterHiRes() - phaseStart;

            if ((inPhase > 3000.0 && phaseShown()) || inPhase > 60000.0)
            {
                if (++phase == 1)
                {
                    auto fake = std::make_unique<test_utils::FakePluginInstance> ("Target", "Tests");
                    fake->getLog()->spinWhileRendering = false;
                    const auto description = fake->getPluginDescription();
                    generator.targets().installTarget (std::move (fake), description);
                }
                else if (phase == 2)
                {
                    generator.targets().unloadTarget();
                }

                phaseStart = juce::Time::getMillisecondCounterHiRes();
            }
        }

        EXPECT_GT (generatorAudio.blocks(), 200) << "each audio thread kept rendering";
        EXPECT_GT (recorderAudio.blocks(), 200);
    }

    EXPECT_TRUE (generatorModes[0].count (traceModeLinkedGenerator));
    EXPECT_TRUE (recorderModes[0].count (traceModeLinkedRecorder));
    EXPECT_TRUE (recorderSawPartner[0]);
    EXPECT_EQ (generatorModes[1], std::set<int> { traceModeHosted });
    EXPECT_TRUE (recorderModes[1].count (traceModeNone)) << "A in the generator ends the pair";
    EXPECT_TRUE (generatorModes[2].count (traceModeLinkedGenerator));
    EXPECT_TRUE (recorderModes[2].count (traceModeLinkedRecorder)) << "and its unloading restores it";
    EXPECT_TRUE (recorderSawPartner[2]);
}
} // namespace linked_pair_threads_test
