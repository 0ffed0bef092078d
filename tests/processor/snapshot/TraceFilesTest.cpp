/*
 * Checks that the debug-state and session files in the trace folder are written only off the
 * thread that runs processBlock. The fixture prepares the processor, turns trace-file writing on
 * and empties the folder, and empties it again when destroyed. Each test sets the path and focus
 * choices, then drives publishes from a separate audio thread or from this thread, through a
 * publish or the offline tick. It then checks which files exist, their JSON, what is still pending
 * and which thread did each write.
 */
#include "processor/BrivolanAudioProcessor.h"
#include "report/TraceFolder.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace trace_files_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

class TraceFilesTest : public ::testing::Test
{
protected:
    TraceFilesTest()
    {
        processor.prepareToPlay (rate, blockSize);
        processor.publishing().writeTraceFilesFromNowOn(); // as an open window does
        // The folder is emptied after writing is enabled, so each test starts with no files at
        // all.
        traceFolder().deleteRecursively();
    }

    ~TraceFilesTest() override { traceFolder().deleteRecursively(); }

    void setPath (int path) { processor.setChoiceParameterIndex ("trace_path", path); }
    void setFocus (int focus) { processor.setChoiceParameterIndex ("trace_focus", focus); }

    /** Runs blocks of a sine through processBlock on a thread of its own, as a host's audio thread would. */
    std::thread::id runBlocksOnAudioThread (int blocks)
    {
        // This is written inside the thread and read only after join(), so the read comes after
        // the write.
        std::thread::id audioThread;
        std::thread audio ([&]
            {
                audioThread = std::this_thread::get_id();
                auto buffer = test_utils::makeSine (2, blockSize, rate, 1000.0, 0.5f);
                juce::MidiBuffer midi;

                for (int i = 0; i < blocks; ++i)
                    processor.processBlock (buffer, midi); });
        audio.join();
        return audioThread;
    }

    BrivolanAudioProcessor processor;
};
} // namespace

TEST_F (TraceFilesTest, SessionFileOnTheAaxPathsOnly)
{
    struct Case
    {
        int path, focus;
        // Only path 0 expects no session file, and for it the loop skips the JSON checks.
        const char* pathKey; // nullptr: no session file
        const char* focusKey;
    };
    const Case cases[] = {
        { 0, 4, nullptr, nullptr },
        { 1, 4, "aax_generator", "limiter" },
        { 2, 6, "aax_recorder", "reverb" },
        { 2, 0, "aax_recorder", "comp" },
    };

    for (const auto& c : cases)
    {
        // The folder is emptied for each case, so a file from an earlier case cannot pass the
        // checks.
        traceFolder().deleteRecursively();
        setPath (c.path);
        setFocus (c.focus);
        // This publishes from the test thread, so it writes files at once rather than leaving them
        // pending.
        processor.refreshAndPublish (true);

        EXPECT_TRUE (traceDebugStateFile().existsAsFile()) << "with a window open, every publish off the audio thread writes the debug state";

        const auto session = traceFolder().getChildFile ("session_A.json");

        if (c.pathKey == nullptr)
        {
            EXPECT_FALSE (session.exists()) << "path " << c.path;
            continue;
        }

        const auto json = juce::JSON::parse (session);
        ASSERT_TRUE (json.isObject()) << "path " << c.path;
        EXPECT_EQ (json["session_id"].toString(), "A");
        EXPECT_EQ (json["trace_path"].toString(), c.pathKey);
        EXPECT_EQ (json["trace_focus"].toString(), c.focusKey);
        EXPECT_EQ (json["state"].toString(), "armed");
        // The marker joins the session id and the focus key twice with bars, e.g.
        // "BRIVOLAN|A|reverb|reverb" for focus 6.
        EXPECT_EQ (json["marker_id"].toString(), juce::String ("BRIVOLAN|A|") + c.focusKey + "|" + c.focusKey);
    }
}

TEST_F (TraceFilesTest, NoFileIsWrittenFromTheThreadThatRunsProcessBlock)
{
    setPath (1);

    std::mutex mutex;
    std::vector<std::pair<int, std::thread::id>> writes;
    // This records the file and thread of each write; the mutex guards the vector in case a write
    // comes from another thread.
    processor.publishing().getTraceFolderWriter().setWriteObserverForTesting ([&] (int file, std::thread::id thread)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            writes.emplace_back (file, thread); });

    // Only the difference is checked, since the constructor and setPath may already have
    // published.
    const auto publishesBefore = processor.publishing().getPublishCount();
    const auto audioThread = runBlocksOnAudioThread (20);

    // Blocks publish at display rate: 20 blocks make 5120 samples, three intervals.
    EXPECT_GE (processor.publishing().getPublishCount() - publishesBefore, 20 * blockSize / SnapshotPublisher::displayIntervalSamples (rate)) << "the audio thread published";
    // The audio thread's publishes leave their writes pending, so the folder is not even created.
    EXPECT_TRUE (writes.empty());
    EXPECT_FALSE (traceFolder().exists());

    auto& writer = processor.publishing().getTraceFolderWriter();
    EXPECT_TRUE (writer.isPending (TraceFolderWriter::traceFileDebugState));
    EXPECT_TRUE (writer.isPending (TraceFolderWriter::traceFileSession));

    // The editor's tick publishes on the message thread and writes what was left.
    processor.runOfflineTick();

    EXPECT_FALSE (writer.hasPendingWrites());
    EXPECT_TRUE (traceDebugStateFile().existsAsFile());
    EXPECT_TRUE (sessionFileFor ("A").existsAsFile());
    ASSERT_FALSE (writes.empty());

    // Every recorded write came from the tick on this thread and never from the audio thread.
    for (const auto& [file, thread] : writes)
    {
        EXPECT_NE (thread, audioThread) << "file " << file;
        EXPECT_EQ (thread, std::this_thread::get_id()) << "file " << file;
    }
}

TEST_F (TraceFilesTest, APendingSessionIsDroppedWhenThePathLeavesAax)
{
    setPath (2);
    runBlocksOnAudioThread (8); // more than a display interval, so the blocks publish
    ASSERT_TRUE (processor.publishing().getTraceFolderWriter().isPending (TraceFolderWriter::traceFileSession));

    // The path leaves the AAX paths before the tick, so the pending session write is dropped while
    // the debug state is still written.
    setPath (0);
    processor.runOfflineTick();

    EXPECT_FALSE (processor.publishing().getTraceFolderWriter().hasPendingWrites());
    EXPECT_TRUE (traceDebugStateFile().existsAsFile());
    EXPECT_FALSE (sessionFileFor ("A").exists());
}

TEST_F (TraceFilesTest, WhileTheCallbackRunsTheTickOnlyWritesWhatItLeftAndBuildsNothing)
{
    // Each build the tick made under the processing lock while blocks came cost the host a block
    // of the safe output whenever the two met.
    std::atomic<double> now { 10000.0 };
    // An injected clock decides how long the callback seems to have been away. The tick after +100
    // ms must not build, while the one after a further 200 ms must.
    processor.meter().setClockForTesting ([&]
        { return now.load(); });
    setPath (1);
    runBlocksOnAudioThread (20);

    auto& writer = processor.publishing().getTraceFolderWriter();
    ASSERT_TRUE (writer.isPending (TraceFolderWriter::traceFileDebugState));
    // This is the baseline for showing the next tick only writes the record the callback
    // published.
    const auto buildsBefore = processor.publishing().getBuildCount();

    now = now + 100.0;
    processor.runOfflineTick();

    EXPECT_EQ (processor.publishing().getBuildCount(), buildsBefore) << "the callback builds at display rate itself";
    EXPECT_FALSE (writer.hasPendingWrites());
    const auto debugState = juce::JSON::parse (traceDebugStateFile());
    ASSERT_TRUE (debugState.isObject()) << "written from the record the callback published last";
    EXPECT_TRUE (sessionFileFor ("A").existsAsFile());

    // Once the host has stopped calling back, the tick builds as before.
    now = now + 200.0;
    processor.runOfflineTick();
    EXPECT_GT (processor.publishing().getBuildCount(), buildsBefore);
}
} // namespace trace_files_test
