// What the host hears of us: the latency it is told, and what it hears once a trace has held the output.
#include "processor/audio/HeardOutput.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/FakePluginInstance.h"
#include "test_utils/Waiting.h"

#include <gtest/gtest.h>

#include <thread>

namespace heard_output_test
{
using test_utils::FakePluginInstance;

namespace
{
/** The latency-changed notifications a host would get, with the thread each came on. */
struct LatencyNotifications : juce::AudioProcessorListener
{
    void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override
    {
        if (! details.latencyChanged)
            return;

        ++count;
        lastLatency = processor->getLatencySamples();
        allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    std::atomic<int> count { 0 };
    std::atomic<int> lastLatency { -1 };
    std::atomic<bool> allOnMessageThread { true };
};

std::unique_ptr<FakePluginInstance> fakeWithLatency (const char* name, int latency)
{
    auto fake = std::make_unique<FakePluginInstance> (name, "Fake Works");
    fake->setLatencySamples (latency);
    return fake;
}

void install (BrivolanAudioProcessor& processor, std::unique_ptr<FakePluginInstance> fake, bool asCompare = false)
{
    const auto description = fake->getPluginDescription();

    if (asCompare)
        processor.targets().installCompare (std::move (fake), description);
    else
        processor.targets().installTarget (std::move (fake), description);
}

void setOutputMode (BrivolanAudioProcessor& processor, int mode)
{
    processor.setChoiceParameterIndex ("output_mode", mode);
}
} // namespace

TEST (HeardOutput, LatencyIsThatOfWhatTheHostHears)
{
    struct Case
    {
        const char* what;
        HeardPath path;
        int latency;
    };
    const Case cases[] = {
        { "A heard in Pass Through", { true, false, 0, 480 }, 480 },
        { "the generator", { true, false, 1, 480 }, 0 },
        { "A bypassed: the dry input", { true, true, 0, 480 }, 0 },
        { "no A: the dry input, or a linked role", { false, false, 0, 480 }, 0 },
        { "a non-latent A", { true, false, 0, 0 }, 0 },
        { "a negative report counts as none", { true, false, 0, -5 }, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (heardLatencySamples (c.path), c.latency) << c.what;
}

TEST (HeardOutput, TheHostIsToldTheLatencyOfWhatItHearsOnTheMessageThreadOnly)
{
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    LatencyNotifications host;
    processor.addListener (&host);

    // A latent A heard in Pass Through; B beside it is never heard.
    install (processor, fakeWithLatency ("Latent", 480));
    EXPECT_EQ (processor.getLatencySamples(), 480);
    EXPECT_EQ (host.count.load(), 1);
    install (processor, fakeWithLatency ("Compare", 1000), true);
    EXPECT_EQ (processor.getLatencySamples(), 480) << "B is not heard";

    // A changes its own latency (a VST3 target tells us on the message thread).
    auto* target = processor.targets().target().get();
    target->setLatencySamples (256);
    EXPECT_EQ (processor.getLatencySamples(), 256);
    EXPECT_EQ (host.count.load(), 2);

    setOutputMode (processor, 1);
    EXPECT_EQ (processor.getLatencySamples(), 0) << "the generator";
    setOutputMode (processor, 0);
    EXPECT_EQ (processor.getLatencySamples(), 256);

    // Replaced by a target without latency, then unloaded.
    install (processor, fakeWithLatency ("Plain", 0));
    EXPECT_EQ (processor.getLatencySamples(), 0);
    install (processor, fakeWithLatency ("Latent again", 64));
    EXPECT_EQ (processor.getLatencySamples(), 64);
    EXPECT_EQ (host.count.load(), 6);

    // The old A is no longer listened to.
    processor.targets().unloadTarget();
    EXPECT_EQ (processor.getLatencySamples(), 0);

    // A change made off the message thread (a host automating Output Mode within its audio
    // block, bypass) is told by the message thread, at the engine's next turn.
    install (processor, fakeWithLatency ("Latent", 480));
    const auto before = host.count.load();
    std::thread audioThread ([&processor]
        { setOutputMode (processor, 1); });
    audioThread.join();
    EXPECT_EQ (processor.getLatencySamples(), 480) << "not told on the thread that changed it";
    EXPECT_TRUE (test_utils::waitWhileMessagesRun ([&]
        { return processor.getLatencySamples() == 0; },
        10000));
    setOutputMode (processor, 0);
    processor.targets().setTargetBypassed (true);
    EXPECT_TRUE (test_utils::waitWhileMessagesRun ([&]
        { return processor.getLatencySamples() == 0 && host.count.load() == before + 3; },
        10000));

    EXPECT_TRUE (host.allOnMessageThread.load());
    processor.removeListener (&host);
}

//==============================================================================
namespace
{
/** The engine on its own, with the parameter and the trace as plain values. */
struct TraceHoldRig
{
    TraceHoldRig()
    {
        HeardOutput::Hooks hooks;
        hooks.targetLoaded = []
        { return true; };
        hooks.targetBypassed = []
        { return false; };
        hooks.outputMode = [this]
        { return mode.load(); };
        hooks.traceRuns = [this]
        { return running.load(); };
        hooks.reportedLatency = []
        { return 0; };
        hooks.reportLatency = [] (int) {};
        engine = std::make_unique<HeardOutput> (std::move (hooks));
    }

    /** Output Mode changes, as the parameter listener hears it. */
    void change (int newMode)
    {
        if (mode.exchange (newMode) != newMode)
            engine->outputModeChanged();
    }

    /** "Analyze": the trace starts (or does not). */
    void analyze (bool traceStarts)
    {
        engine->analyzeStarting();
        running = traceStarts;
        engine->analyzeDone();
    }

    void traceEnds()
    {
        running = false;
        engine->noteIfTraceEnded();
    }

    std::atomic<int> mode { 0 };
    std::atomic<bool> running { false };
    std::unique_ptr<HeardOutput> engine;
};
} // namespace

TEST (HeardOutput, ATraceLeavesOutputModeAsSetAndTellsWhatTheHostHearsOnceItEnds)
{
    {
        TraceHoldRig rig;
        rig.analyze (true);
        rig.engine->noteIfTraceEnded();
        EXPECT_EQ (rig.mode.load(), 0) << "the trace never touches the parameter";
        EXPECT_EQ (rig.engine->told().outcome, HeardOutput::outcomeNone);

        rig.traceEnds();
        EXPECT_EQ (rig.mode.load(), 0);
        EXPECT_EQ (rig.engine->told().outcome, HeardOutput::outcomeGivenBack);
        EXPECT_EQ (rig.engine->told().outputMode, 0);

        // Told only while it still stands.
        rig.change (1);
        EXPECT_EQ (rig.engine->told().outcome, HeardOutput::outcomeNone);
    }
    {
        TraceHoldRig rig; // the user sets Output Mode during the trace: the output follows it
        rig.analyze (true);
        rig.change (1);
        rig.traceEnds();
        EXPECT_EQ (rig.mode.load(), 1);
        EXPECT_EQ (rig.engine->told().outcome, HeardOutput::outcomeKeptAsSet);
        EXPECT_EQ (rig.engine->told().outputMode, 1);
    }
    {
        TraceHoldRig rig; // Analyze again while the first trace runs: a change made during the first still counts
        rig.analyze (true);
        rig.change (1);
        rig.analyze (true);
        rig.traceEnds();
        EXPECT_EQ (rig.engine->told().outcome, HeardOutput::outcomeKeptAsSet);
    }
    {
        TraceHoldRig rig; // the generator before Analyze is the generator after
        rig.change (1);
        rig.analyze (true);
        rig.traceEnds();
        EXPECT_EQ (rig.mode.load(), 1);
        EXPECT_EQ (rig.engine->told().outcome, HeardOutput::outcomeGivenBack);
        EXPECT_EQ (rig.engine->told().outputMode, 1);
    }
    {
        TraceHoldRig rig; // no trace started (no target, a bypassed one): the output is the host's at once
        rig.analyze (false);
        EXPECT_EQ (rig.engine->told().outcome, HeardOutput::outcomeGivenBack);
    }
    {
        TraceHoldRig rig; // a trace ending on its render thread is told as well
        rig.analyze (true);
        std::thread ([&rig]
            { rig.traceEnds(); })
            .join();
        EXPECT_EQ (rig.engine->told().outcome, HeardOutput::outcomeGivenBack);
    }
}
} // namespace heard_output_test
