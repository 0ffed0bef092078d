// Running a full trace through a fake plug-in A: start, the render thread, completion, time-outs,
// cancellation, the time left, and the audio callback staying out of a running trace.
#include "processor/BrivolanAudioProcessor.h"
#include "processor/trace/FullTraceProgram.h"
#include "report/TraceEvaluationInputs.h"
#include "report/TraceFolder.h"
#include "test_utils/FakePluginInstance.h"
#include "test_utils/ProcessorParameters.h"
#include "test_utils/TraceCompletion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace full_trace_run_test
{
using test_utils::FakeParameterSpec;
using test_utils::FakePluginInstance;
using test_utils::FakePluginLog;
using test_utils::finishTrace;
using test_utils::waitUntil;

namespace
{
std::vector<float> programSamples (int focus, double rate, juce::int64 count, juce::int64 seed)
{
    ProbeGenerator generator (seed, seed);
    std::vector<float> out ((size_t) count);
    for (juce::int64 i = 0; i < count; ++i)
        out[(size_t) i] = fullTraceProgramSample (focus, i, rate, generator);
    return out;
}

/** The first `count` samples of a capture, oldest first. */
std::vector<float> capturedStart (const std::vector<float>& copy, juce::int64 count)
{
    const auto available = std::min<juce::int64> (count, (juce::int64) copy.size());
    return { copy.begin(), copy.begin() + (std::ptrdiff_t) available };
}

/**
    A processor with a fake plug-in A, set up as "Analyze" leaves it, on a clock the test moves.
    Every block the render thread takes in is counted, and may be slowed down, may move the clock
    on, or may be held until the test lets it go (under the processing lock: while it is held the
    test touches nothing that takes the lock).
*/
class TraceRig
{
public:
    TraceRig (double rate, int hostBlockSize, int focus, float pluginGain = 1.0f, std::vector<FakeParameterSpec> parameters = {})
    {
        processor.meter().setClockForTesting ([this]
            { return now.load(); });

        if (hostBlockSize > 0)
            processor.prepareToPlay (rate, hostBlockSize);

        log->spinWhileRendering = false;
        log->gain = pluginGain;
        auto fake = std::make_unique<FakePluginInstance> ("Target", "Tests", std::move (parameters), log);
        const auto description = fake->getPluginDescription();
        processor.targets().installTarget (std::move (fake), description);

        setRaw ("trace_focus", (float) focus);
        setRaw ("output_mode", 1.0f); // Generator

        // What the report's evaluation takes over once the trace is complete.
        processor.captureHistories().setTakeObserverForTesting ([this] (const CaptureHistories& histories)
            { evaluated = copyTraceCapture (histories); });

        processor.intake().setObserverForTesting ([this] (const auto& reference, const auto&)
            {
            if (! processor.fullTrace().rendersOnThisThread())
            {
                if (processor.fullTrace().isRunning())
                    ++otherBlocks;
                return;
            }

            const auto block = ++renderBlocks;
            renderBlockSizes.push_back (reference.getNumSamples());
            now = now.load() + clockPerBlockMs;

            if (afterRenderBlock)
                afterRenderBlock (block);

            if (block == holdAtBlock)
            {
                std::unique_lock<std::mutex> lock (holdMutex);
                held = true;
                holdChanged.notify_all();
                holdChanged.wait (lock, [this] { return ! held; });
            }

            if (const auto pause = blockPauseMicroseconds.load(); pause > 0)
                std::this_thread::sleep_for (std::chrono::microseconds (pause)); });
    }

    ~TraceRig() { letGo(); }

    void setRaw (const char* id, float raw)
    {
        test_utils::setRawParameter (processor.getParameterTree(), id, raw);
    }

    /** Waits until the render thread holds at `holdAtBlock`. */
    bool waitForHold()
    {
        std::unique_lock<std::mutex> lock (holdMutex);
        return holdChanged.wait_for (lock, std::chrono::seconds (60), [this]
            { return held; });
    }

    void letGo()
    {
        const std::lock_guard<std::mutex> lock (holdMutex);
        held = false;
        holdAtBlock = -1;
        holdChanged.notify_all();
    }

    /** One audio block of silence through the processor; the host's output comes back. */
    juce::AudioBuffer<float> audioBlock (int samples, float inputLevel = 0.0f)
    {
        juce::AudioBuffer<float> buffer (2, samples);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), inputLevel, samples);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        return buffer;
    }

    void expectState (bool running, bool complete, bool timedOut, const std::string& where) const
    {
        EXPECT_EQ (processor.fullTrace().isRunning(), running) << where;
        EXPECT_EQ (processor.fullTrace().isComplete(), complete) << where;
        EXPECT_EQ (processor.fullTrace().hasTimedOut(), timedOut) << where;
    }

    const CaptureHistories& histories() const { return processor.getLiveAnalysis().getHistories(); }
    TraceCapture evaluated; // the capture of the last trace evaluated, as its evaluation took it over

    std::atomic<double> now { 5000.0 };
    double clockPerBlockMs = 0.0;
    std::atomic<int> blockPauseMicroseconds { 0 };
    std::atomic<int> holdAtBlock { -1 };
    std::function<void (int block)> afterRenderBlock;
    std::shared_ptr<FakePluginLog> log = std::make_shared<FakePluginLog>();
    BrivolanAudioProcessor processor;
    std::atomic<int> renderBlocks { 0 }, otherBlocks { 0 }; // blocks taken in by the render thread, and by any other while a trace runs
    std::vector<int> renderBlockSizes; // render thread only; read once it has ended

private:
    std::mutex holdMutex;
    std::condition_variable holdChanged;
    bool held = false;
};
} // namespace

TEST (FullTraceRun, StartsOnlyWithPluginAActive)
{
    BrivolanAudioProcessor bare;
    const auto barePublishes = bare.publishing().getPublishCount();
    bare.fullTrace().start();
    EXPECT_FALSE (bare.fullTrace().isRunning());
    EXPECT_FALSE (bare.fullTrace().isRendering());
    EXPECT_EQ (bare.publishing().getPublishCount(), barePublishes);

    TraceRig rig (48000.0, 512, traceFocusComp);
    rig.holdAtBlock = 1;
    rig.setRaw ("trace_path", 2.0f);
    rig.processor.targets().setTargetBypassed (true);
    const auto published = rig.processor.publishing().getPublishCount();
    rig.processor.fullTrace().start();
    rig.expectState (false, false, false, "A bypassed");
    EXPECT_FALSE (rig.processor.fullTrace().isRendering());
    EXPECT_EQ (rig.processor.publishing().getPublishCount(), published) << "nothing happens, not even a publish";
    EXPECT_EQ (rig.processor.getChoiceIndex ("trace_path"), 2);

    rig.processor.targets().setTargetBypassed (false);
    rig.processor.fullTrace().start();
    ASSERT_TRUE (rig.waitForHold());
    rig.expectState (true, false, false, "A active");
    EXPECT_TRUE (rig.processor.fullTrace().isRendering());
    EXPECT_EQ (rig.processor.fullTrace().getPosition(), 512) << "its first block";
    EXPECT_EQ (rig.processor.getChoiceIndex ("trace_path"), (int) tracePathHost);
    EXPECT_EQ (rig.processor.publishing().getPublishCount(), published + 2);
}

TEST (FullTraceRun, TheRenderThreadPlaysTheWholeProgramOnceAndCompletes)
{
    constexpr double rate = 16000.0;
    TraceRig rig (rate, 256, traceFocusReverb, 0.5f);
    rig.processor.probeSource().setNoiseSeedForTesting (21);
    rig.processor.fullTrace().start();
    const auto required = rig.processor.fullTrace().getRequiredSamples();
    ASSERT_EQ (required, 38 * 16000);

    ASSERT_TRUE (finishTrace (rig.processor));
    rig.expectState (false, true, false, "once it has ended");
    EXPECT_EQ (rig.processor.fullTrace().getPosition(), required);
    EXPECT_TRUE (rig.processor.probeSource().getSequence().isComplete());
    EXPECT_EQ (rig.processor.meter().lastBlockLength(), (int) (required % 512)) << "the last block holds what is left";
    EXPECT_EQ (rig.log->largestBlock.load(), 256) << "A gets no block larger than it was prepared for";

    const auto& capture = rig.evaluated;
    ASSERT_EQ (capture.historyValidSamples, required);
    ASSERT_EQ ((juce::int64) capture.measured.size(), required);
    EXPECT_TRUE (capture.reference == programSamples (traceFocusReverb, rate, required, 21)) << "every program sample captured once, in order";
    for (juce::int64 i = 0; i < required; ++i)
        ASSERT_EQ (capture.measured[(size_t) i], 0.5f * capture.reference[(size_t) i]) << "A's output at " << i;
    EXPECT_TRUE (rig.histories().count == 0) << "the evaluation took the capture over";

    TraceReportSnapshot snapshot;
    rig.processor.publishing().copyOut (snapshot);
    EXPECT_TRUE (snapshot.traceComplete);
    EXPECT_TRUE (snapshot.reportJson.isObject());

    // A complete trace's tick renders and publishes nothing.
    const auto published = rig.processor.publishing().getPublishCount();
    const auto rendered = rig.log->blocksRendered.load();
    rig.processor.runOfflineTick();
    EXPECT_EQ (rig.processor.publishing().getPublishCount(), published);
    EXPECT_EQ (rig.log->blocksRendered.load(), rendered);
}

TEST (FullTraceRun, ATraceResetsItsTargetAndWaitsForItToFallQuietBeforeItsProgram)
{
    // A quiet target: a second of silence, in offline blocks, before the program's first block.
    constexpr double rate = 16000.0;
    TraceRig rig (rate, 256, traceFocusComp);
    std::atomic<int> beforeProgram { 0 }; // samples A rendered before the first program block was taken in
    rig.log->onRender = [&] (const juce::AudioBuffer<float>& input)
    {
        if (rig.renderBlocks.load() == 0)
            beforeProgram += input.getNumSamples();
    };

    rig.processor.fullTrace().start();
    EXPECT_EQ (rig.log->resets.load(), 1);
    ASSERT_TRUE (finishTrace (rig.processor));

    const auto offlineBlock = rig.processor.fullTrace().getOfflineBlockSize();
    const auto waitBlocks = (int) std::ceil (QuietWait::holdMs * 0.001 * rate / offlineBlock);
    // Then the first program block, and perhaps the one rendered ahead beside its intake.
    EXPECT_GE (beforeProgram.load(), (waitBlocks + 1) * offlineBlock);
    EXPECT_LE (beforeProgram.load(), (waitBlocks + 2) * offlineBlock);
    EXPECT_EQ (rig.log->resets.load(), 1);

    const auto& quiet = rig.processor.fullTrace().getQuietBefore();
    EXPECT_FALSE (quiet.carried);
    EXPECT_NEAR (quiet.waitedMs, waitBlocks * offlineBlock * 1000.0 / rate, 0.01);

    TraceReportSnapshot snapshot;
    rig.processor.publishing().copyOut (snapshot);
    ASSERT_TRUE (snapshot.reportJson.isObject());
    EXPECT_TRUE (snapshot.reportJson["raw_analysis"]["quiet_before_trace"].isVoid()) << "nothing to tell of a quiet target";
}

TEST (FullTraceRun, RenderBlocksFollowTheHostBlockSize)
{
    const struct
    {
        int hostBlock; // 0: never prepared
        int renderBlock;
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
        TraceRig rig (16000.0, c.hostBlock, traceFocusReverb);
        EXPECT_EQ (rig.processor.fullTrace().getOfflineBlockSize(), c.renderBlock) << c.hostBlock;
        EXPECT_EQ (rig.log->preparedBlockSize.load(), c.preparedBlock) << c.hostBlock;

        rig.processor.fullTrace().start();
        ASSERT_TRUE (finishTrace (rig.processor)) << c.hostBlock;

        const auto required = rig.processor.fullTrace().getRequiredSamples();
        const auto blocks = (size_t) ((required + c.renderBlock - 1) / c.renderBlock);
        ASSERT_EQ (rig.renderBlockSizes.size(), blocks) << c.hostBlock;
        EXPECT_TRUE (std::all_of (rig.renderBlockSizes.begin(), rig.renderBlockSizes.end() - 1, [&c] (int size)
            { return size == c.renderBlock; }))
            << c.hostBlock;
        EXPECT_EQ (rig.renderBlockSizes.back(), (int) (required - (juce::int64) (blocks - 1) * c.renderBlock)) << c.hostBlock;
        EXPECT_LE (rig.log->largestBlock.load(), c.preparedBlock) << c.hostBlock;
    }
}

TEST (FullTraceRun, TimesOutFiveMinutesAfterItsStart)
{
    constexpr int block = 512;
    TraceRig rig (48000.0, block, traceFocusComp);

    // Each render block checks the limit before it plays: the 11th finds 300.001 s gone.
    rig.afterRenderBlock = [&rig] (int rendered)
    {
        if (rendered == 5)
            rig.now = rig.now.load() + 299000.0;
        if (rendered == 10)
            rig.now = rig.now.load() + 1001.0;
    };

    rig.processor.fullTrace().start();
    ASSERT_TRUE (finishTrace (rig.processor));
    rig.expectState (false, false, true, "past 300 s");
    EXPECT_EQ (rig.processor.fullTrace().getPosition(), 10 * block) << "a timed-out trace renders nothing more";

    TraceReportSnapshot snapshot;
    rig.processor.publishing().copyOut (snapshot);
    EXPECT_EQ (snapshot.traceStateLabel, "Timed out");

    rig.afterRenderBlock = nullptr;
    rig.holdAtBlock = rig.renderBlocks + 1;
    rig.processor.fullTrace().start();
    ASSERT_TRUE (rig.waitForHold());
    rig.expectState (true, false, false, "started again");
}

TEST (FullTraceRun, ATraceEndsWithItsReportWithoutAWindowOrTheMessageLoop)
{
    // A Linux host dispatches the plug-in's messages only while its window is open: no tick, no
    // message loop here. A's parameter texts are still read on the message thread only.
    lastTraceReportFile().deleteFile();
    std::mutex textMutex;
    std::vector<std::thread::id> textReaders;
    FakeParameterSpec drive;
    drive.name = "Drive";
    drive.value = 0.25f;
    drive.display = [&] (float value)
    {
        const std::lock_guard<std::mutex> guard (textMutex);
        textReaders.push_back (std::this_thread::get_id());
        return juce::String (value, 2);
    };

    TraceRig rig (16000.0, 512, traceFocusReverb, 1.0f, { drive });
    std::atomic<int> filesWhileRunning { 0 };
    std::vector<std::thread::id> reportWriters;
    rig.processor.publishing().getTraceFolderWriter().setWriteObserverForTesting ([&] (int file, std::thread::id writer)
        {
        if (rig.processor.fullTrace().isRunning())
            ++filesWhileRunning;
        if (file == TraceFolderWriter::traceFileLastReport)
            reportWriters.push_back (writer); });
    rig.blockPauseMicroseconds = 200; // long enough for a few of the render's rounds of files

    rig.processor.fullTrace().start();
    const auto filesAtStart = filesWhileRunning.load(); // the start's own publish writes them too

    // Moved while the trace renders: the report lists what the trace started with.
    auto* pluginA = rig.processor.targets().target().get();
    pluginA->getParameters()[0]->setValue (0.75f);

    TraceReportSnapshot snapshot;
    auto sawProgress = false;
    ASSERT_TRUE (waitUntil ([&]
        {
        rig.processor.publishing().copyOut (snapshot);
        sawProgress = sawProgress || (snapshot.traceRunning && snapshot.traceProgress > 0.0f);
        return snapshot.traceComplete && snapshot.reportJson.isObject() && ! rig.processor.fullTrace().isRendering(); }))
        << "the report, evaluated and handed over";

    EXPECT_TRUE (sawProgress) << "the progress, handed over while it renders";
    EXPECT_GT (filesWhileRunning.load(), filesAtStart) << "the trace folder's files, written while it renders";
    ASSERT_EQ (reportWriters.size(), 1u);
    EXPECT_NE (reportWriters.front(), std::this_thread::get_id()) << "written by the render thread";
    EXPECT_TRUE (lastTraceReportFile().existsAsFile());

    const auto captured = snapshot.reportJson["captured_parameters"];
    ASSERT_TRUE (captured.isArray());
    ASSERT_EQ (captured.size(), 1);
    EXPECT_EQ (captured[0]["display_value"].toString(), "0.25");

    const std::lock_guard<std::mutex> guard (textMutex);
    ASSERT_FALSE (textReaders.empty());
    for (const auto reader : textReaders)
        EXPECT_EQ (reader, std::this_thread::get_id()) << "a parameter text read off the message thread";

    rig.processor.publishing().getTraceFolderWriter().setWriteObserverForTesting (nullptr);
}

TEST (FullTraceRun, ASettingMovedAtTheEndStartsTheTraceAgainRatherThanCompleteIt)
{
    // A's setting moves as the program's last blocks render, told as A's own window tells it:
    // nothing more renders, the trace does not complete under two settings, and the window's
    // tick starts it again at the new one, which its report then names.
    FakeParameterSpec drive;
    drive.name = "Drive";
    drive.value = 0.25f;
    drive.display = [] (float value)
    { return juce::String (value, 2); };

    constexpr int block = 512;
    TraceRig rig (16000.0, block, traceFocusReverb, 1.0f, { drive });
    auto* driveOfA = rig.processor.targets().target().get()->getParameters()[0];
    const auto blocks = (int) ((rig.processor.fullTrace().getRequiredSamples() + block - 1) / block);
    std::atomic<int> blocksAfterTheMove { -1 };
    rig.afterRenderBlock = [&] (int index)
    {
        if (index == blocks - 1)
        {
            driveOfA->setValueNotifyingHost (0.75f);
            blocksAfterTheMove = 0;
        }
        else if (blocksAfterTheMove >= 0)
        {
            ++blocksAfterTheMove;
        }
    };
    rig.processor.fullTrace().start();

    ASSERT_TRUE (waitUntil ([&]
        { return blocksAfterTheMove >= 0; }));
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_TRUE (rig.processor.fullTrace().isRunning()) << "held, not complete";
    EXPECT_LE (blocksAfterTheMove.load(), 1) << "the block rendered ahead at most";

    rig.afterRenderBlock = nullptr;
    rig.processor.runOfflineTick(); // the window's tick
    EXPECT_LT (rig.processor.fullTrace().getPosition(), rig.processor.fullTrace().getRequiredSamples() / 2) << "started again";
    TraceReportSnapshot snapshot;
    rig.processor.publishing().copyOut (snapshot);
    EXPECT_EQ (snapshot.traceRestartedFor, "Drive");

    ASSERT_TRUE (finishTrace (rig.processor));
    rig.processor.publishing().copyOut (snapshot);
    ASSERT_TRUE (snapshot.reportJson.isObject());
    EXPECT_EQ (snapshot.reportJson["captured_parameters"][0]["display_value"].toString(), "0.75");
    EXPECT_EQ (snapshot.traceRestartedFor, "") << "said while it runs";
}

TEST (FullTraceRun, TimeLeftFollowsTheRenderPace)
{
    // The clock moves 1 ms with each render block: at any build, the time left is the blocks left.
    constexpr int block = 1024;
    TraceRig rig (16000.0, block, traceFocusReverb);
    rig.clockPerBlockMs = 1.0;
    rig.processor.fullTrace().start();
    const auto required = rig.processor.fullTrace().getRequiredSamples();

    std::vector<std::pair<float, float>> seen; // position's share and the time left, as the snapshots show them
    ASSERT_TRUE (waitUntil ([&]
        {
        TraceReportSnapshot snapshot;
        rig.processor.publishing().copyOut (snapshot);
        if (snapshot.traceRunning && snapshot.traceElapsedSeconds > 0.0f)
            seen.emplace_back (snapshot.traceElapsedSeconds, snapshot.traceSecondsLeft);
        return ! rig.processor.fullTrace().isRunning(); }));

    ASSERT_FALSE (seen.empty());
    for (const auto& [elapsedSeconds, secondsLeft] : seen)
    {
        const auto position = (double) elapsedSeconds * 16000.0;
        EXPECT_NEAR (secondsLeft * 1000.0, (double) (required - position) / block, 0.01) << "at " << position;
    }

    ASSERT_TRUE (finishTrace (rig.processor));
    TraceReportSnapshot done;
    rig.processor.publishing().copyOut (done);
    EXPECT_LT (done.traceSecondsLeft, 0.0f) << "nothing left to wait for once it is complete";
}

TEST (FullTraceRun, TimeLeftIsWhatTheRenderStillTakesAtItsPaceNow)
{
    // The render's pace is not steady: its first block is slow (a start makes things), or it
    // slows down halfway (the machine gets busy). Once a second has passed since the pace last
    // changed, the time shown left is within 20 % of what the render then took to finish.
    struct Case
    {
        const char* name;
        double firstBlockMs; // the first block's render
        double firstHalfMs, secondHalfMs; // the render of each half of the program's other blocks
    };
    const Case cases[] {
        { "a slow first block", 900.0, 1500.0, 1500.0 },
        { "slower after half the program", 2.0, 1500.0, 4500.0 },
    };

    constexpr int block = 1024;

    for (const auto& c : cases)
    {
        TraceRig rig (16000.0, block, traceFocusReverb);
        const auto required = rig.processor.fullTrace().getRequiredSamples();
        const auto blocks = (int) ((required + block - 1) / block);
        const auto msPerBlock = c.firstHalfMs / (blocks / 2), msPerBlockAfterHalf = c.secondHalfMs / (blocks - blocks / 2);

        // When the render reached each position, by the clock the processor reads.
        std::mutex reachedMutex;
        std::vector<std::pair<juce::int64, double>> reached;
        double paceChangedMs = 0.0;
        rig.afterRenderBlock = [&] (int index)
        {
            const auto ms = index == 1 ? c.firstBlockMs : (index > blocks / 2 ? msPerBlockAfterHalf : msPerBlock);
            rig.now = rig.now.load() + ms;
            const std::lock_guard<std::mutex> hold (reachedMutex);
            if (index == 1 || (index == blocks / 2 + 1 && c.secondHalfMs != c.firstHalfMs))
                paceChangedMs = rig.now.load();
            reached.emplace_back (rig.processor.fullTrace().getPosition(), rig.now.load());
        };
        rig.blockPauseMicroseconds = 100; // the snapshots are read between blocks
        rig.processor.fullTrace().start();

        std::vector<std::pair<juce::int64, float>> shown; // the position a snapshot was built at, and the time left it says
        ASSERT_TRUE (waitUntil ([&]
            {
            TraceReportSnapshot snapshot;
            rig.processor.publishing().copyOut (snapshot);
            if (snapshot.traceRunning && snapshot.traceSecondsLeft >= 0.0f)
                shown.emplace_back (std::llround (snapshot.traceElapsedSeconds * 16000.0), snapshot.traceSecondsLeft);
            return ! rig.processor.fullTrace().isRunning(); }));
        ASSERT_TRUE (rig.processor.fullTrace().isComplete()) << c.name;

        const std::lock_guard<std::mutex> hold (reachedMutex);
        ASSERT_FALSE (reached.empty());
        const auto endMs = reached.back().second;
        auto checked = 0;
        auto worst = 0.0; // the largest error beyond what a block either way allows, as a share of the time truly left
        juce::String worstAt;

        for (const auto& [position, secondsLeft] : shown)
        {
            const auto at = std::find_if (reached.begin(), reached.end(), [position = position] (const auto& r)
                { return r.first >= position; });
            ASSERT_NE (at, reached.end());

            if (at->second < paceChangedMs + 1000.0)
                continue;

            // A block either way: the build and the clock meet once a block.
            const auto truthMs = endMs - at->second;
            const auto errorMs = juce::jmax (0.0, std::abs (secondsLeft * 1000.0 - truthMs) - 2.0 * msPerBlockAfterHalf);
            if (errorMs > worst * truthMs)
            {
                worst = errorMs / truthMs;
                worstAt = juce::String (secondsLeft, 2) + " s shown, " + juce::String (truthMs * 0.001, 2) + " s truly left at " + juce::String (position) + " of " + juce::String (required);
            }
            ++checked;
        }

        EXPECT_LE (worst, 0.2) << c.name << ": " << worstAt;
        EXPECT_GT (checked, 10) << c.name;
    }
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
        const std::string where = cause == Cause::freeze ? "freeze" : cause == Cause::bypass ? "bypass"
                                                                                             : "unload";
        constexpr int block = 512;
        TraceRig rig (48000.0, block, traceFocusComp);
        rig.blockPauseMicroseconds = 200;
        rig.processor.fullTrace().start();
        ASSERT_TRUE (waitUntil ([&rig]
            { return rig.renderBlocks >= 10; }));

        switch (cause)
        {
            case Cause::freeze: rig.setRaw ("freeze", 1.0f); break;
            case Cause::bypass: rig.processor.targets().setTargetBypassed (true); break;
            case Cause::unload: rig.processor.targets().unloadTarget(); break;
        }

        // Counted once the cause has been applied: the render went on at full speed until then.
        const auto blocksAtCause = rig.renderBlocks.load();

        if (cause == Cause::unload)
        {
            rig.expectState (false, false, false, where + ": cancelled before A went");
            EXPECT_FALSE (rig.processor.fullTrace().isRendering()) << where;
        }

        ASSERT_TRUE (finishTrace (rig.processor)) << where;
        rig.expectState (false, false, false, where);
        const auto position = rig.processor.fullTrace().getPosition();
        EXPECT_LE (rig.renderBlocks.load(), blocksAtCause + 1) << where << ": at most the block under way played after the cause";
        if (cause != Cause::unload) // unloading A clears the capture itself
        {
            EXPECT_EQ (rig.histories().count, position) << where << ": and nothing captured after it";
        }
        EXPECT_EQ (rig.log->overlaps.load(), 0) << where;
    }
}

TEST (FullTraceRun, ClearTraceRestartsTheProgram)
{
    constexpr double rate = 8000.0;
    constexpr int block = 1024;
    TraceRig rig (rate, block, traceFocusComp);
    rig.blockPauseMicroseconds = 200;

    // The position after each block, kept by the render thread: the render goes on at full
    // speed after the clear, so only its own record shows where the program went back to.
    std::vector<juce::int64> positions;
    rig.afterRenderBlock = [&rig, &positions] (int)
    { positions.push_back (rig.processor.fullTrace().getPosition()); };

    rig.processor.fullTrace().start();
    ASSERT_TRUE (waitUntil ([&rig]
        { return rig.renderBlocks >= 20; }));

    // The render, at full speed, lets a waiting thread have the lock between two blocks.
    rig.blockPauseMicroseconds = 0;
    const auto clearStart = std::chrono::steady_clock::now();
    rig.processor.fullTrace().clear();
    // The lock comes within a block or two (1-14 ms on a quiet machine); a clear that waited for
    // the render to end would restart from the program's end (checked below). The bound only
    // catches a hang, with room for a busy two-core machine.
    EXPECT_LT (std::chrono::steady_clock::now() - clearStart, std::chrono::seconds (5));
    EXPECT_TRUE (rig.processor.fullTrace().isRunning()) << "cleared while running, it goes on";

    // The Comp program opens with noise-free tones, so its capture is known sample for sample.
    ASSERT_TRUE (finishTrace (rig.processor));
    rig.expectState (false, true, false, "complete");
    const auto restart = std::adjacent_find (positions.begin(), positions.end(), [] (auto earlier, auto later)
        { return later < earlier; });
    ASSERT_NE (restart, positions.end()) << "the render went back to the program's start";
    EXPECT_GE (*restart, 20 * block) << "from where it stood when cleared";
    EXPECT_LT (*restart, rig.processor.fullTrace().getRequiredSamples()) << "cleared mid-render, not once the render had ended";
    EXPECT_LE (*(restart + 1), block) << "to the program's first block";
    EXPECT_EQ (std::count_if (positions.begin(), positions.end(), [] (auto p)
                   { return p <= block; }),
        2)
        << "once";
    const auto required = rig.processor.fullTrace().getRequiredSamples();
    ASSERT_EQ (rig.evaluated.historyValidSamples, required);
    EXPECT_TRUE (capturedStart (rig.evaluated.reference, 4096) == programSamples (traceFocusComp, rate, 4096, 1));

    // Clearing the capture state leaves the trace where it is.
    rig.processor.resetCaptureState();
    EXPECT_EQ (rig.processor.fullTrace().getPosition(), required);
    EXPECT_TRUE (rig.processor.fullTrace().isComplete());

    rig.processor.fullTrace().clear();
    rig.expectState (false, false, false, "cleared when complete");
    EXPECT_EQ (rig.processor.fullTrace().getPosition(), 0);
}

TEST (FullTraceRun, EachTracePlaysTheProgramOfItsOwnTypeAndRate)
{
    TraceRig rig (8000.0, 1024, traceFocusComp);

    const struct
    {
        int focus;
        double rate;
    } traces[] { { traceFocusComp, 8000.0 }, { traceFocusEq, 8000.0 }, { traceFocusEq, 16000.0 }, { traceFocusComp, 16000.0 } };

    for (const auto& trace : traces)
    {
        rig.processor.prepareToPlay (trace.rate, 1024);
        rig.setRaw ("trace_focus", (float) trace.focus);
        rig.processor.fullTrace().start();
        ASSERT_TRUE (finishTrace (rig.processor));
        rig.expectState (false, true, false, "trace type " + std::to_string (trace.focus));

        // Both programs open with noise-free tones or sweeps, so their starts are known sample for sample.
        EXPECT_TRUE (capturedStart (rig.evaluated.reference, 4096) == programSamples (trace.focus, trace.rate, 4096, 1))
            << "trace type " << trace.focus << " at " << trace.rate << " Hz";
    }
}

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

TEST (FullTraceRun, TheAudioCallbackStaysOutOfARunningTrace)
{
    // The host keeps calling back with a loud input; while the trace renders, and until its
    // render thread has published it, the host hears silence.
    constexpr double rate = 16000.0;
    constexpr int block = 256;
    TraceRig rig (rate, block, traceFocusReverb);
    rig.processor.probeSource().setNoiseSeedForTesting (33);
    rig.processor.fullTrace().start();

    std::atomic<bool> stop { false };
    std::atomic<int> callbacksWhileRunning { 0 }, loudWhileRunning { 0 };
    std::thread audio ([&]
        {
        while (! stop.load())
        {
            const auto rendering = rig.processor.fullTrace().isRenderingTrace();
            const auto out = rig.audioBlock (block, 0.5f);
            if (rendering && rig.processor.fullTrace().isRenderingTrace())
            {
                ++callbacksWhileRunning;
                if (out.getMagnitude (0, block) > 0.0f)
                    ++loudWhileRunning;
            }
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        } });

    const auto ended = finishTrace (rig.processor);
    stop = true;
    audio.join();
    ASSERT_TRUE (ended);

    rig.expectState (false, true, false, "with the host calling back throughout");
    EXPECT_GT (callbacksWhileRunning.load(), 0);
    EXPECT_EQ (loudWhileRunning.load(), 0) << "the host hears silence while the trace renders";
    EXPECT_EQ (rig.otherBlocks.load(), 0) << "and its blocks are not taken in";
    EXPECT_EQ (rig.log->overlaps.load(), 0);

    const auto required = rig.processor.fullTrace().getRequiredSamples();
    const auto expected = programSamples (traceFocusReverb, rate, required, 33);
    const auto& capture = rig.evaluated;
    ASSERT_GE (capture.historyValidSamples, required);
    EXPECT_TRUE (capturedStart (capture.reference, required) == expected) << "each program sample captured once, in order";
    EXPECT_TRUE (capturedStart (capture.measured, required) == expected) << "through the unity target";
}

TEST (FullTraceRun, StartedDuringTimeBasedCaptureTheProgramBeginsAtIndexZero)
{
    constexpr double rate = 16000.0;
    constexpr int block = 256;
    constexpr juce::int64 seed = 5;
    const auto expected = programSamples (traceFocusReverb, rate, 16000, seed);

    for (int round = 0; round < 5; ++round)
    {
        // With the Reverb reality check, as the Reverb trace type sets it, the target is
        // classified Time-Based: ordinary probe audio is captured before any trace, and the host
        // goes on calling back while the trace starts.
        TraceRig rig (rate, block, traceFocusReverb);
        rig.setRaw ("reality_check_mode", 2.0f);
        rig.processor.probeSource().setNoiseSeedForTesting (seed);

        for (int i = 0; i < 4; ++i)
            rig.audioBlock (block);

        const auto& histories = rig.histories();
        ASSERT_GT (histories.count, 0);
        ASSERT_TRUE (std::any_of (histories.reference.begin(), histories.reference.begin() + histories.count, [] (float x)
            { return x != 0.0f; }));

        std::atomic<bool> stop { false };
        std::thread audio ([&]
            {
            while (! stop.load())
            {
                rig.audioBlock (block);
                std::this_thread::yield();
            } });

        rig.processor.fullTrace().start();
        ASSERT_TRUE (waitUntil ([&rig]
            { return ! rig.processor.fullTrace().isRunning(); }));
        stop = true;
        audio.join();
        ASSERT_TRUE (finishTrace (rig.processor));

        ASSERT_GE (rig.evaluated.historyValidSamples, (juce::int64) expected.size()) << "round " << round;
        EXPECT_TRUE (capturedStart (rig.evaluated.reference, (juce::int64) expected.size()) == expected)
            << "round " << round << ": the capture starts with the program's first sample, not ordinary audio";
    }
}
} // namespace full_trace_run_test
