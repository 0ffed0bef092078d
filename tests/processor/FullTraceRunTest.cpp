// Running a full trace through a fake plug-in A: start, offline ticks, completion, time-outs,
// cancellation, and the audio callback and the offline render sharing one program.
#include "processor/BrivolanAudioProcessor.h"
#include "processor/FullTraceProgram.h"
#include "test_utils/FakePluginInstance.h"
#include "test_utils/ProcessorParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

using test_utils::FakeParameterSpec;
using test_utils::FakePluginInstance;
using test_utils::FakePluginLog;

namespace
{
// Rebuilds the full-trace program independently, one sample at a time, from a ProbeGenerator
// seeded with (seed, seed). The tests compare captures against this list, so a capture only
// matches when its seed, focus and rate match the trace that played.
std::vector<float> programSamples (int focus, double rate, juce::int64 count, juce::int64 seed)
{
    ProbeGenerator generator (seed, seed);
    std::vector<float> out ((size_t) count);
    for (juce::int64 i = 0; i < count; ++i)
        out[(size_t) i] = fullTraceProgramSample (focus, i, rate, generator);
    return out;
}

/** The first `count` samples of a capture history, oldest first (the tests never fill the ring). */
std::vector<float> capturedStart (const std::vector<float>& history, const CaptureHistories& histories, juce::int64 count)
{
    // The count is clamped to what has been captured, so asking for more than histories.count
    // returns only the samples that exist.
    const auto available = std::min<juce::int64> (count, histories.count);
    return { history.begin(), history.begin() + (std::ptrdiff_t) available };
}

/**
    A processor with a fake plug-in A, set up as "Analyze" leaves it, on a clock the test moves.
    The offline render's budget is measured on a clock of its own that each offline block moves
    on by `offlineBlockCostMs`, as if rendering it took that long.
*/
class TraceRig
{
public:
    // Both clocks are replaced before anything else runs. The meter reads the atomic `now`, which
    // the tests move by hand, and the budget clock reads renderNow. A hostBlockSize of 0 skips
    // prepareToPlay altogether, which is the "never prepared" case.
    TraceRig (double rate, int hostBlockSize, int focus, float pluginGain = 1.0f)
    {
        processor.meter().setClockForTesting ([this]
            { return now.load(); });
        processor.fullTrace().setBudgetClockForTesting ([this]
            { return renderNow; });

        if (hostBlockSize > 0)
            processor.prepareToPlay (rate, hostBlockSize);

        log->spinWhileRendering = false;
        log->gain = pluginGain;
        auto fake = std::make_unique<FakePluginInstance> ("Target", "Tests", std::vector<FakeParameterSpec> {}, log);
        const auto description = fake->getPluginDescription();
        processor.targets().installTarget (std::move (fake), description);

        // trace_focus picks the program type; output_mode 1 routes the generator into A.
        setRaw ("trace_focus", (float) focus);
        setRaw ("output_mode", 1.0f); // Generator

        // Runs under the processor's lock, on whichever thread renders.
        processor.intake().setObserverForTesting ([this] (const auto&, const auto&)
            {
            // A block counts as offline when it arrives on the thread that built the rig. Blocks
            // that the test thread pushes through audioBlock therefore also move renderNow and
            // count in offlineBlocks; only blocks from other threads count as audio blocks.
            const auto offline = std::this_thread::get_id() == messageThread;
            if (offline)
                renderNow += offlineBlockCostMs;
            // Blocks are only counted while a trace is running, so ordinary probe audio played
            // before start or after the end is left out.
            if (processor.fullTrace().isRunning())
                ++(offline ? offlineBlocks : audioBlocks);
            if (offline && afterOfflineBlock)
                afterOfflineBlock(); });
    }

    /** Blocks one offline tick renders at offlineBlockCostMs each. */
    static constexpr int blocksPerTick = 42; // the 42nd block starts at 41 ms, inside the 41.7 ms budget

    // Goes through the shared helper, which takes the raw (unnormalised) value.
    void setRaw (const char* id, float raw)
    {
        test_utils::setRawParameter (processor.getParameterTree(), id, raw);
    }

    /** One audio block of silence through the processor. */
    void audioBlock (int samples)
    {
        // A fresh buffer is made for each call, so the block length can differ from the prepared
        // size, as it does for the 300-sample blocks below.
        juce::AudioBuffer<float> buffer (2, samples);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    /** Offline ticks until the trace stops running; returns how many ran. */
    int tickUntilStopped (int limit = 10000)
    {
        // The limit keeps a trace that never stops from hanging the test; the caller gets the tick
        // count back either way.
        int ticks = 0;
        while (processor.fullTrace().isRunning() && ticks < limit)
        {
            processor.runOfflineTick();
            ++ticks;
        }
        return ticks;
    }

    void expectState (bool running, bool complete, bool timedOut, const std::string& where) const
    {
        EXPECT_EQ (processor.fullTrace().isRunning(), running) << where;
        EXPECT_EQ (processor.fullTrace().isComplete(), complete) << where;
        EXPECT_EQ (processor.fullTrace().hasTimedOut(), timedOut) << where;
    }

    // The capture histories that the live analysis keeps; reference holds the program that was
    // sent, and measured holds A's output.
    const CaptureHistories& histories() const { return processor.getLiveAnalysis().getHistories(); }

    // Starts at 5000 ms rather than zero. It is atomic because the meter can read it from an audio
    // thread that a test starts.
    std::atomic<double> now { 5000.0 };
    double renderNow = 0.0; // read and moved on the message thread only
    // Each offline block moves renderNow on by this many milliseconds, so the tests choose how
    // costly A appears to the budget.
    double offlineBlockCostMs = 1.0;
    std::function<void()> afterOfflineBlock; // under the lock, as the render takes each block in
    std::shared_ptr<FakePluginLog> log = std::make_shared<FakePluginLog>();
    BrivolanAudioProcessor processor;
    // Guarded only by the processor's lock, since the intake observer is the only code that
    // changes them.
    int audioBlocks = 0, offlineBlocks = 0; // blocks of a running trace handed to the intake
    // Captured at construction, so it identifies the test's own thread.
    const std::thread::id messageThread = std::this_thread::get_id();
};
} // namespace

TEST (FullTraceRun, StartsOnlyWithPluginAActive)
{
    // With no A installed at all, start does nothing and publishes nothing.
    BrivolanAudioProcessor bare;
    const auto barePublishes = bare.publishing().getPublishCount();
    bare.fullTrace().start();
    EXPECT_FALSE (bare.fullTrace().isRunning());
    EXPECT_EQ (bare.publishing().getPublishCount(), barePublishes);

    TraceRig rig (48000.0, 512, traceFocusComp);
    // trace_path is set to 2 first, so the test can see whether start switches the path; while A
    // is bypassed, the path stays at 2.
    rig.setRaw ("trace_path", 2.0f);
    rig.processor.targets().setTargetBypassed (true);
    const auto published = rig.processor.publishing().getPublishCount();
    rig.processor.fullTrace().start();
    rig.expectState (false, false, false, "A bypassed");
    EXPECT_EQ (rig.processor.publishing().getPublishCount(), published) << "nothing happens, not even a publish";
    EXPECT_EQ (rig.processor.getChoiceIndex ("trace_path"), 2);

    rig.processor.targets().setTargetBypassed (false);
    rig.processor.fullTrace().start();
    rig.expectState (true, false, false, "A active");
    EXPECT_EQ (rig.processor.fullTrace().getPosition(), 0);
    EXPECT_EQ (rig.processor.getChoiceIndex ("trace_path"), (int) tracePathHost);
    // A start that succeeds switches the path to the host path and publishes exactly twice.
    EXPECT_EQ (rig.processor.publishing().getPublishCount(), published + 2);
}

TEST (FullTraceRun, OfflineTicksRenderTheWholeProgramOnceAndComplete)
{
    // At 16 kHz the Reverb program is 38 s long: 38 * 16000 = 608000 samples.
    constexpr double rate = 16000.0;
    TraceRig rig (rate, 256, traceFocusReverb, 0.5f);
    // Seed 21 is passed to programSamples below, so the independent rebuild matches this run's
    // noise.
    rig.processor.probeSource().setNoiseSeedForTesting (21);
    rig.processor.fullTrace().start();

    const auto required = rig.processor.fullTrace().getRequiredSamples();
    ASSERT_EQ (required, 38 * 16000);
    // 42 blocks * 512 samples = 21504 samples per tick at the default 1 ms per block.
    const auto perTick = TraceRig::blocksPerTick * rig.processor.fullTrace().getOfflineBlockSize();
    EXPECT_EQ (rig.processor.fullTrace().getOfflineBlockSize(), 512) << "host blocks below 512 render as 512";

    const auto ticks = rig.tickUntilStopped();
    // Ceiling division: (608000 + 21503) / 21504 = 29 ticks, because 28 ticks cover only 602112
    // samples.
    EXPECT_EQ (ticks, (int) ((required + perTick - 1) / perTick));
    rig.expectState (false, true, false, "after the last tick");
    EXPECT_EQ (rig.processor.fullTrace().getPosition(), required);
    EXPECT_TRUE (rig.processor.probeSource().getSequence().isComplete());
    // 608000 % 512 = 256, so the final offline block is 256 samples long.
    EXPECT_EQ (rig.processor.meter().lastBlockLength(), (int) (required % 512)) << "the last block holds what is left";
    // Offline blocks are 512 samples, but A was prepared for 256, so the offline blocks must reach
    // A in pieces of at most 256.
    EXPECT_EQ (rig.log->largestBlock.load(), 256) << "A gets no block larger than it was prepared for";

    const auto& histories = rig.histories();
    ASSERT_EQ (histories.count, required);
    const auto reference = capturedStart (histories.reference, histories, required);
    EXPECT_TRUE (reference == programSamples (traceFocusReverb, rate, required, 21)) << "every program sample captured once, in order";
    // The fake A has a gain of 0.5, so each measured sample must be exactly half the reference
    // sample at the same index.
    for (juce::int64 i = 0; i < required; ++i)
        ASSERT_EQ (histories.measured[(size_t) i], 0.5f * reference[(size_t) i]) << "A's output at " << i;

    // A complete trace's tick renders and publishes nothing.
    const auto published = rig.processor.publishing().getPublishCount();
    const auto rendered = rig.log->blocksRendered.load();
    rig.processor.runOfflineTick();
    EXPECT_EQ (rig.processor.publishing().getPublishCount(), published);
    EXPECT_EQ (rig.log->blocksRendered.load(), rendered);
}

TEST (FullTraceRun, OfflineBlocksFollowTheHostBlockSize)
{
    // The rows show the offline block size as the host block size held between 512 and 2048, with
    // 1024 when the processor was never prepared; A keeps the size it was prepared with, which is
    // 512 in the unprepared case.
    const struct
    {
        int hostBlock; // 0: never prepared
        int offlineBlock;
        int preparedBlock; // what A was prepared with
    } cases[] {
        { 0, 1024, 512 },
        { 300, 512, 300 },
        { 1024, 1024, 1024 },
        { 4096, 2048, 4096 },
        { 8192, 2048, 8192 },
    };

    for (const auto& c : cases)
    {
        TraceRig rig (48000.0, c.hostBlock, traceFocusComp);
        EXPECT_EQ (rig.processor.fullTrace().getOfflineBlockSize(), c.offlineBlock) << c.hostBlock;
        EXPECT_EQ (rig.log->preparedBlockSize.load(), c.preparedBlock) << c.hostBlock;

        rig.processor.fullTrace().start();
        // One tick at the default 1 ms per block renders blocksPerTick blocks of the offline size,
        // and no piece handed to A may exceed its prepared size.
        rig.processor.runOfflineTick();

        EXPECT_EQ (rig.processor.fullTrace().getPosition(), TraceRig::blocksPerTick * c.offlineBlock) << c.hostBlock;
        EXPECT_EQ (rig.processor.meter().lastBlockLength(), c.offlineBlock) << c.hostBlock;
        EXPECT_LE (rig.log->largestBlock.load(), c.preparedBlock) << c.hostBlock;
    }
}

// Worked counts: a block starts only while less than 41.7 ms has passed. At 0.25 ms, the starts 0,
// 0.25, ... 41.5 give 167 blocks; at 5 ms, the starts 0 to 40 give 9; at 30 ms, the starts 0 and
// 30 give 2; at 200 ms, only the first block plays. While audio is playing the count is capped at
// 48.
TEST (FullTraceRun, OfflineTicksPlayBlocksUntilHalfTheTickIsUsed)
{
    // The budget is 41.7 ms: blocks start while less has passed, and the first always plays.
    const struct
    {
        const char* target;
        double blockCostMs;
        bool audioRunning;
        int blocks;
    } cases[] {
        { "cheap", 0.25, false, 167 },
        { "moderate", 1.0, false, 42 },
        { "heavy", 5.0, false, 9 },
        { "heavier than half the budget", 30.0, false, 2 },
        { "slower than the whole tick", 200.0, false, 1 },
        // While the host plays, each block under the lock may cost it a safe block: never more than 48.
        { "cheap, audio playing", 0.25, true, 48 },
        { "heavy, audio playing", 5.0, true, 9 },
    };

    for (const auto& c : cases)
    {
        constexpr int block = 512;
        TraceRig rig (48000.0, block, traceFocusComp);
        rig.offlineBlockCostMs = c.blockCostMs;
        rig.processor.fullTrace().start();
        juce::int64 position = 0;

        // Three ticks are checked. When audio is running, the audio block played before each tick
        // adds one block of program to the position, which is why `position` adds `block` as well.
        for (int tick = 0; tick < 3; ++tick)
        {
            if (c.audioRunning)
                rig.audioBlock (block);

            const auto before = rig.processor.fullTrace().getPosition();
            // renderStart is read after the audio block, so that block's cost on renderNow is not
            // charged to the tick.
            const auto renderStart = rig.renderNow;
            rig.processor.runOfflineTick();
            const auto rendered = rig.processor.fullTrace().getPosition() - before;

            EXPECT_EQ (rendered, (juce::int64) c.blocks * block) << c.target << ", tick " << tick;
            // The last block may start just under the budget, so a tick can take up to the budget
            // plus one block's cost.
            EXPECT_LE (rig.renderNow - renderStart, OfflineRenderBudget::budgetMs + c.blockCostMs) << c.target << ": no longer than the budget and one block";
            position += rendered + (c.audioRunning ? block : 0);
        }

        EXPECT_EQ (rig.processor.fullTrace().getPosition(), position) << c.target;
        // Three ticks cover only part of the program, so the trace must still be running.
        rig.expectState (true, false, false, c.target);
    }
}

TEST (FullTraceRun, AHostThatStartsCallingBackDuringATickHoldsItTo48Blocks)
{
    constexpr int block = 512;
    TraceRig rig (48000.0, block, traceFocusComp);
    rig.offlineBlockCostMs = 0.25; // 167 blocks fit the budget

    // The host's first callback comes while the render holds the lock after its tenth block.
    int offlineBlocks = 0;
    // After the 10th offline block, with the render still holding the lock, a separate thread runs
    // one audio callback and is joined in place. The join only returns because that callback does
    // not wait for the lock: it plays the safe block instead of handing a block to the intake.
    rig.afterOfflineBlock = [&]
    {
        if (++offlineBlocks == 10)
            std::thread ([&]
                { rig.audioBlock (block); })
                .join();
    };

    rig.processor.fullTrace().start();
    rig.processor.runOfflineTick();

    EXPECT_EQ (rig.audioBlocks, 0) << "the callback found the lock held and played the safe block";
    // Although 167 blocks would fit the budget, the tick stops at 48 blocks in all once the host
    // has called back.
    EXPECT_EQ (rig.processor.fullTrace().getPosition(), 48 * block) << "from then on the render holds back as it does while the host plays";
}

TEST (FullTraceRun, OfflineTicksKeepTheTimeOfTheirPublishFree)
{
    // Each file the tick's publish writes takes 8 ms: from the second tick on, render and publish together keep to the budget.
    constexpr int block = 512;
    TraceRig rig (48000.0, block, traceFocusComp);
    // Every file that a publish writes adds 8 ms to the budget clock, as if the write took that
    // long.
    rig.processor.publishing().getTraceFolderWriter().setWriteObserverForTesting ([&rig] (int, std::thread::id)
        { rig.renderNow += 8.0; });
    rig.processor.fullTrace().start();

    for (int tick = 0; tick < 4; ++tick)
    {
        const auto before = rig.processor.fullTrace().getPosition();
        const auto tickStart = rig.renderNow;
        rig.processor.runOfflineTick();
        const auto tickMs = rig.renderNow - tickStart;

        // Every tick must still make progress, even when the publish takes up much of its time.
        EXPECT_GT (rig.processor.fullTrace().getPosition(), before) << "tick " << tick;
        // The first tick exceeds the budget, while every later tick, render and publish together,
        // stays within it.
        if (tick == 0)
            EXPECT_GT (tickMs, OfflineRenderBudget::budgetMs + rig.offlineBlockCostMs) << "the first publish's time is not known yet";
        else
            EXPECT_LE (tickMs, OfflineRenderBudget::budgetMs + rig.offlineBlockCostMs) << "tick " << tick;
    }
}

TEST (FullTraceRun, TimesOutAfterFiveMinutesOrAStall)
{
    constexpr int block = 512;

    {
        // Five minutes from the start, however much progress there is.
        TraceRig rig (48000.0, block, traceFocusComp);
        rig.processor.fullTrace().start();
        rig.processor.runOfflineTick();
        // 299000 ms after the first tick; the audio block moves the position, so the tick sees
        // progress and only the total time is tested.
        rig.now = rig.now + 299000.0;
        rig.audioBlock (block); // the callback moves the position, so this is no stall
        rig.processor.runOfflineTick();
        rig.expectState (true, false, false, "at 299 s");

        // 299000 + 1001 ms brings the total past 300000 ms, so the next tick times out whatever
        // progress the audio block made.
        rig.now = rig.now + 1001.0;
        rig.audioBlock (block);
        const auto position = rig.processor.fullTrace().getPosition();
        rig.processor.runOfflineTick();
        rig.expectState (false, false, true, "past 300 s");
        EXPECT_EQ (rig.processor.fullTrace().getPosition(), position) << "a timed-out tick renders nothing";

        // A timed-out trace can be started again, which clears the time-out state.
        rig.processor.fullTrace().start();
        rig.expectState (true, false, false, "started again");
    }

    {
        // No progress from either renderer for more than 2.5 s.
        TraceRig rig (48000.0, block, traceFocusComp);
        rig.processor.fullTrace().start();
        // 2.4 s is under the 2.5 s stall limit. The tick itself renders blocks, so its rendering
        // counts as progress for the next check.
        rig.now = rig.now + 2400.0;
        rig.processor.runOfflineTick();
        rig.expectState (true, false, false, "2.4 s after the start");

        rig.now = rig.now + 2400.0;
        rig.processor.runOfflineTick();
        rig.expectState (true, false, false, "2.4 s after the last tick");

        // Here more than 2.5 s has passed since the last tick, but the audio block just before the
        // tick counts as a move.
        rig.now = rig.now + 2600.0;
        rig.audioBlock (block);
        rig.processor.runOfflineTick();
        rig.expectState (true, false, false, "the audio callback moved it meanwhile");

        // 2.6 s with neither an audio block nor a tick in between: the stall check fires before
        // the tick renders anything.
        rig.now = rig.now + 2600.0;
        rig.processor.runOfflineTick();
        rig.expectState (false, false, true, "2.6 s without a move");
    }

    {
        // The editor was closed while the host was stopped: the first tick ends the trace.
        TraceRig rig (48000.0, block, traceFocusComp);
        // The first tick comes 2.6 s after start with nothing played, so the trace ends at
        // position 0.
        rig.processor.fullTrace().start();
        rig.now = rig.now + 2600.0;
        rig.processor.runOfflineTick();
        rig.expectState (false, false, true, "first tick after 2.6 s");
        EXPECT_EQ (rig.processor.fullTrace().getPosition(), 0);
    }
}

TEST (FullTraceRun, CompletionInTheAudioCallbackIsPublishedWithinOneBuildInterval)
{
    // Blocks of 300 samples do not divide the 608,000-sample program: the last one overruns its end.
    constexpr double rate = 16000.0;
    constexpr int block = 300;
    TraceRig rig (rate, block, traceFocusReverb);
    rig.processor.fullTrace().start();
    const auto required = rig.processor.fullTrace().getRequiredSamples();
    // A complete trace must show up in a copied-out snapshot within this many samples of the
    // program's end.
    const auto interval = SnapshotPublisher::displayIntervalSamples (rate);

    TraceReportSnapshot snapshot;
    juce::int64 played = 0;

    // The loop bound of the program length plus four display intervals keeps a trace that never
    // completes from looping forever.
    while (played < required + 4 * interval)
    {
        rig.audioBlock (block);
        played += block;
        rig.processor.publishing().copyOut (snapshot);

        if (snapshot.traceComplete)
            break;

        // Until completion is published, the samples played must stay below the program length; an
        // earlier "complete" would break this.
        ASSERT_LT (played, required) << "a build between two display intervals shows the trace still running";
    }

    EXPECT_TRUE (snapshot.traceComplete);
    EXPECT_EQ (snapshot.traceStateLabel, "Complete");
    // 608000 / 300 is not a whole number, so `played` passes `required` by part of a block before
    // the completion can be seen.
    EXPECT_LE (played - required, interval) << "published within one build interval of the program's end";
}

TEST (FullTraceRun, FreezeAndLosingPluginACancel)
{
    enum class Cause
    {
        freeze,
        bypass,
        unload
    };

    for (const auto cause : { Cause::freeze, Cause::bypass, Cause::unload })
    {
        for (const auto byCallback : { false, true })
        {
            // Builds a label such as "bypass in the audio callback" for the failure messages.
            const auto where = std::string (cause == Cause::freeze ? "freeze" : cause == Cause::bypass ? "bypass"
                                                                                                       : "unload")
                               + (byCallback ? " in the audio callback" : " at the next tick");
            TraceRig rig (48000.0, 512, traceFocusComp);
            rig.processor.fullTrace().start();
            // One tick puts the trace part of the way through; the position and capture count are
            // recorded so that any sample played after the cause would show up.
            rig.processor.runOfflineTick();
            const auto position = rig.processor.fullTrace().getPosition();
            const auto captured = rig.histories().count;

            switch (cause)
            {
                case Cause::freeze: rig.setRaw ("freeze", 1.0f); break;
                case Cause::bypass: rig.processor.targets().setTargetBypassed (true); break;
                case Cause::unload: rig.processor.targets().unloadTarget(); break;
            }

            // The cause is noticed either by the next audio callback or by the next offline tick;
            // both must stop the trace before they play any program sample.
            if (byCallback)
                rig.audioBlock (512);
            else
                rig.processor.runOfflineTick();

            // A cancelled trace is neither running, complete nor timed out.
            rig.expectState (false, false, false, where);
            EXPECT_EQ (rig.processor.fullTrace().getPosition(), position) << where << ": no program sample played after the cause";
            if (cause != Cause::unload) // unloading A clears the capture itself
            {
                EXPECT_EQ (rig.histories().count, captured) << where << ": nor captured";
            }
        }
    }
}

TEST (FullTraceRun, ClearTraceRestartsTheProgram)
{
    constexpr double rate = 8000.0;
    TraceRig rig (rate, 1024, traceFocusComp);
    rig.processor.fullTrace().start();
    rig.processor.runOfflineTick();
    ASSERT_GT (rig.processor.fullTrace().getPosition(), 0);

    // Clearing while running sends the position back to 0, keeps the trace running and empties the
    // capture.
    rig.processor.fullTrace().clear();
    rig.expectState (true, false, false, "cleared while running");
    EXPECT_EQ (rig.processor.fullTrace().getPosition(), 0);

    // The Comp program opens with noise-free tones, so its start is known sample for sample.
    EXPECT_EQ (rig.histories().count, 0);
    rig.processor.runOfflineTick();
    // Seed 1 is used here because the comment above says this opening contains no noise, so the
    // seed does not change these samples.
    const auto opening = programSamples (traceFocusComp, rate, 4096, 1);
    EXPECT_TRUE (capturedStart (rig.histories().reference, rig.histories(), 4096) == opening);

    // Clearing the capture state leaves the trace where it is.
    const auto position = rig.processor.fullTrace().getPosition();
    // resetCaptureState empties the capture but leaves the trace's position and running state as
    // they were.
    rig.processor.resetCaptureState();
    EXPECT_EQ (rig.processor.fullTrace().getPosition(), position);
    EXPECT_TRUE (rig.processor.fullTrace().isRunning());

    rig.tickUntilStopped();
    rig.expectState (false, true, false, "complete");
    // Clearing a completed trace returns it to idle with the position at 0.
    rig.processor.fullTrace().clear();
    rig.expectState (false, false, false, "cleared when complete");
    EXPECT_EQ (rig.processor.fullTrace().getPosition(), 0);
}

TEST (FullTraceRun, EachTracePlaysTheProgramOfItsOwnTypeAndRate)
{
    TraceRig rig (8000.0, 1024, traceFocusComp);
    rig.processor.fullTrace().start();
    rig.tickUntilStopped();
    rig.expectState (false, true, false, "the first trace");

    const struct
    {
        int focus;
        double rate;
    } traces[] { { traceFocusEq, 8000.0 }, { traceFocusEq, 16000.0 }, { traceFocusComp, 16000.0 } };

    for (const auto& trace : traces)
    {
        // Preparing again at the new rate before each start means the program must be built for
        // that rate and the chosen focus, not for the previous trace.
        rig.processor.prepareToPlay (trace.rate, 1024);
        rig.setRaw ("trace_focus", (float) trace.focus);
        rig.processor.fullTrace().start();
        rig.processor.runOfflineTick();

        // Both programs open with noise-free tones or sweeps, so their starts are known sample for sample.
        EXPECT_TRUE (capturedStart (rig.histories().reference, rig.histories(), 4096) == programSamples (trace.focus, trace.rate, 4096, 1))
            << "trace type " << trace.focus << " at " << trace.rate << " Hz";
    }
}

// No trace is started here: these are idle ticks. They publish once per tick only for the Limiter
// and Reverb foci, or on the AAX recorder path; the other focus and path pairs publish nothing.
TEST (FullTraceRun, IdleTicksPublishByTraceFocus)
{
    const struct
    {
        int focus;
        int path;
        bool publishes;
    } cases[] {
        { traceFocusComp, tracePathHost, false },
        { traceFocusEq, tracePathHost, false },
        { traceFocusMultibandComp, tracePathHost, false },
        { traceFocusDynamicEq, tracePathHost, false },
        { traceFocusLimiter, tracePathHost, true },
        { traceFocusReverb, tracePathHost, true },
        { traceFocusEq, tracePathAaxRecorder, true },
    };

    for (const auto& c : cases)
    {
        TraceRig rig (48000.0, 512, c.focus);
        rig.setRaw ("trace_path", (float) c.path);
        const auto published = rig.processor.publishing().getPublishCount();

        for (int tick = 0; tick < 3; ++tick)
            rig.processor.runOfflineTick();

        EXPECT_EQ (rig.processor.publishing().getPublishCount(), published + (c.publishes ? 3 : 0)) << "focus " << c.focus << ", path " << c.path;
    }
}

TEST (FullTraceRun, AudioCallbackAndOfflineTicksPlayOneProgramTogether)
{
    constexpr double rate = 16000.0;
    constexpr int block = 256;
    TraceRig rig (rate, block, traceFocusReverb);
    rig.processor.probeSource().setNoiseSeedForTesting (33);
    rig.processor.fullTrace().start();

    std::atomic<bool> stop { false };
    // A second thread plays 256-sample callbacks about every 100 microseconds, while the test
    // thread runs ticks every 2 ms, so both renderers keep advancing the same program.
    std::thread audio ([&]
        {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            buffer.clear();
            rig.processor.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        } });

    int ticks = 0;
    // At most 5000 ticks, so a trace that never completes still ends the loop.
    while (rig.processor.fullTrace().isRunning() && ticks++ < 5000)
    {
        rig.processor.runOfflineTick();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    stop = true;
    audio.join();

    rig.expectState (false, true, false, "after both renderers");
    const auto required = rig.processor.fullTrace().getRequiredSamples();
    // Seed 33 matches setNoiseSeedForTesting above, and the default gain of 1 means A's output
    // should equal the program.
    const auto expected = programSamples (traceFocusReverb, rate, required, 33);

    // The callback may play a little past the end before a tick completes the trace, and a
    // Time-Based profile goes on capturing after it.
    const auto& histories = rig.histories();
    ASSERT_GE (histories.count, required);
    EXPECT_TRUE (capturedStart (histories.reference, histories, required) == expected) << "each program sample captured once, in order";
    EXPECT_TRUE (capturedStart (histories.measured, histories, required) == expected) << "through the unity target";
    // Both renderers must actually have played part of the program; otherwise this test would not
    // be testing the shared program.
    EXPECT_GT (rig.audioBlocks, 0);
    EXPECT_GT (rig.offlineBlocks, 0);
    // The fake's overlaps count must stay at 0 while the two threads render.
    EXPECT_EQ (rig.log->overlaps.load(), 0);
}

TEST (FullTraceRun, StartedDuringTimeBasedCaptureTheProgramBeginsAtIndexZero)
{
    constexpr double rate = 16000.0;
    constexpr int block = 256;
    constexpr juce::int64 seed = 5;
    const auto expected = programSamples (traceFocusReverb, rate, 16000, seed);

    // The start and the audio thread race, so ten rounds give different orderings a chance to show
    // up.
    for (int round = 0; round < 10; ++round)
    {
        // With the Reverb reality check, as the Reverb trace type sets it, the target is
        // classified Time-Based: ordinary probe audio is captured before any trace.
        TraceRig rig (rate, block, traceFocusReverb);
        rig.setRaw ("reality_check_mode", 2.0f);
        rig.processor.probeSource().setNoiseSeedForTesting (seed);

        // Four ordinary blocks put non-program probe audio into the capture before any trace
        // starts.
        for (int i = 0; i < 4; ++i)
            rig.audioBlock (block);

        const auto& histories = rig.histories();
        ASSERT_GT (histories.count, 0);
        ASSERT_TRUE (std::any_of (histories.reference.begin(), histories.reference.begin() + histories.count, [] (float x)
            { return x != 0.0f; }));

        // The audio thread starts trying for the lock as soon as the start's first publish writes
        // its file, so it plays the first block it can get from the middle of the start on.
        std::atomic<bool> stop { false };
        std::atomic<int> played { 0 };
        std::thread audio;
        // The observer replaces the rig's own, so from here on it only counts the blocks that
        // reach the intake.
        rig.processor.intake().setObserverForTesting ([&played] (const auto&, const auto&)
            { ++played; });
        // The audio thread is started on the first file write during start, and the joinable check
        // stops later writes from starting a second one. The thread plays until three blocks have
        // reached the intake.
        rig.processor.publishing().getTraceFolderWriter().setWriteObserverForTesting ([&] (int, std::thread::id)
            {
            if (audio.joinable())
                return;

            audio = std::thread ([&]
                {
                juce::AudioBuffer<float> buffer (2, block);
                juce::MidiBuffer midi;
                while (! stop.load() && played.load() < 3)
                {
                    buffer.clear();
                    rig.processor.processBlock (buffer, midi);
                } }); });

        rig.processor.fullTrace().start();
        ASSERT_TRUE (audio.joinable()) << "the start publishes";
        audio.join();
        // The write observer is removed after the join, so no later publish can start another
        // thread that uses this round's locals.
        rig.processor.publishing().getTraceFolderWriter().setWriteObserverForTesting (nullptr);

        ASSERT_TRUE (rig.processor.fullTrace().isRunning()) << "round " << round;
        // Exactly three blocks remain, so the ordinary audio captured before the trace was dropped
        // and only the three callback blocks of the program are held.
        ASSERT_EQ (histories.count, 3 * block) << "round " << round;
        // The comparison is clamped to the 16000 samples that were rebuilt in `expected`.
        const auto captured = std::min<juce::int64> (histories.count, (juce::int64) expected.size());
        EXPECT_TRUE (capturedStart (histories.reference, histories, captured) == std::vector<float> (expected.begin(), expected.begin() + (std::ptrdiff_t) captured))
            << "round " << round << ": the capture starts with the program's first sample, not ordinary audio";
    }
}
