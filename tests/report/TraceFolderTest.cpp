/*
 * Exercises the trace folder under the home's application data folder and the TraceFolderWriter
 * that writes into it. The tests cover session file names and JSON, local ISO 8601 times,
 * whole-file replacement, failure messages, deferral on a marked audio thread, and two writers
 * racing on one file. A write names its file kind and reports its outcome through a juce::Result
 * or an error string; a deferred write leaves a pending mark for that kind. The fixture wipes the
 * .config tree before and after each test, so every test starts with no folder.
 */
#include "report/TraceFolder.h"
#include "test_utils/ScopedTimeZone.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <unistd.h>

namespace trace_folder_test
{
using test_utils::keysOf;
using test_utils::ScopedTimeZone;

namespace
{
/** Starts each test with no trace folder and removes what the test left behind. */
class TraceFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { test_utils::testHome().getChildFile (".config").deleteRecursively(); }
    void TearDown() override { test_utils::testHome().getChildFile (".config").deleteRecursively(); }

    /** The folder's file names, temporary files included. */
    static juce::StringArray namesInTraceFolder()
    {
        juce::StringArray names;

        // Lists children without recursion, so temporary files beside a target show up. Sorting
        // makes the joined string stable.
        for (const auto& file : traceFolder().findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (file.getFileName());

        names.sort (false);
        return names;
    }

    TraceFolderWriter writer;
};

} // namespace

TEST_F (TraceFolderTest, LivesInTheApplicationDataFolderUnderHome)
{
    const auto expected = test_utils::testHome().getChildFile (".config/Application Support/Brivolan");
    EXPECT_EQ (traceFolder(), expected);
    EXPECT_EQ (traceDebugStateFile(), expected.getChildFile ("trace_debug_state.json"));
    EXPECT_EQ (lastTraceReportFile(), expected.getChildFile ("last_trace_report.json"));
    // The path functions only compute paths; the folder is created later by makeTraceFolder or by
    // a write.
    EXPECT_FALSE (expected.exists()) << "naming the folder does not create it";
}

TEST_F (TraceFolderTest, SessionFileNamesKeepOnlySafeCharacters)
{
    // Only letters, '-' and '_' survive from the id. Spaces, tabs, slashes, dots and backslashes
    // are dropped, so '  A b/../c-d_e \t' becomes Abc-d_e, and non-ASCII letters go too, leaving
    // t. An id that loses every character still gives session_.json.
    const std::pair<const char*, const char*> cases[] = {
        { "A", "session_A.json" },
        { "  A b/../c-d_e \t", "session_Abc-d_e.json" },
        { "a b/c", "session_abc.json" },
        { " /.\\ ", "session_.json" },
        { "\xc3\xa9t\xc3\xa9", "session_t.json" },
    };

    for (const auto& [id, name] : cases)
    {
        const auto file = sessionFileFor (juce::CharPointer_UTF8 (id));
        EXPECT_EQ (file.getFileName(), name) << id;
        // Whatever the id, the file lands directly in the trace folder, so '..' in an id cannot
        // lead out of it.
        EXPECT_EQ (file.getParentDirectory(), traceFolder()) << id;
    }
}

TEST_F (TraceFolderTest, SessionFileHoldsItsEightKeysOnOneLine)
{
    struct Case
    {
        int focus, path;
        const char* measurementType;
        const char* focusKey;
        const char* pathKey;
    };
    // Focus 9 and path 3 lie outside the named values. The focus key falls back to eq and the path
    // key to au_vst3_host, while the type stays parameter_probe.
    const Case cases[] = {
        { 4, 1, "limiter", "limiter", "aax_generator" },
        { 6, 2, "reverb", "reverb", "aax_recorder" },
        { 9, 3, "parameter_probe", "eq", "au_vst3_host" },
        { 0, 0, "comp", "comp", "au_vst3_host" },
    };

    for (const auto& c : cases)
    {
        TraceSession session;
        // This raw id gives the file name session_Ax.json, yet it is stored unchanged in
        // session_id and marker_id.
        session.sessionId = " A/x";
        session.focus = c.focus;
        session.path = c.path;
        session.state = "armed";

        juce::String error;
        ASSERT_TRUE (writeSessionFile (session, error, writer)) << error;

        const auto file = sessionFileFor (session.sessionId);
        EXPECT_EQ (file.getFileName(), "session_Ax.json");

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const auto text = bytes.toString();
        EXPECT_FALSE (text.containsAnyOf ("\r\n")) << "one line, no final line end";
        // 0xef would be the first byte of a UTF-8 byte-order mark.
        EXPECT_NE ((unsigned char) bytes[0], 0xef) << "no byte-order mark";

        const auto json = juce::JSON::parse (text);
        EXPECT_EQ (keysOf (json).joinIntoString (","), "session_id,measurement_type,trace_focus,trace_path,test_set,state,marker_id,updated_at");
        EXPECT_EQ (json["session_id"].toString(), " A/x") << "the id is written as given";
        EXPECT_EQ (json["measurement_type"].toString(), c.measurementType);
        EXPECT_EQ (json["trace_focus"].toString(), c.focusKey);
        EXPECT_EQ (json["trace_path"].toString(), c.pathKey);
        EXPECT_EQ (json["test_set"].toString(), c.measurementType);
        EXPECT_EQ (json["state"].toString(), "armed");
        EXPECT_EQ (json["marker_id"].toString(), juce::String ("BRIVOLAN| A/x|") + c.measurementType + "|" + c.measurementType);
    }
}

TEST_F (TraceFolderTest, UpdateTimeIsLocalIso8601WithItsOffset)
{
    TraceSession session;
    // juce::Time counts months from zero, so 2 is March.
    session.updatedAt = juce::Time (2024, 2, 9, 13, 5, 7, 42, false); // 9 March 2024, 13:05:07.042 UTC

    {
        // These are POSIX TZ strings, whose offset sign counts west as positive. XYZ-5:30 is
        // therefore UTC+05:30, turning 13:05 into 18:35, and XYZ3 is UTC-03:00, giving 10:05. A
        // UTC time is written with Z.
        const ScopedTimeZone utc ("UTC0");
        EXPECT_EQ (makeSessionJson (session)["updated_at"].toString(), "2024-03-09T13:05:07.042Z");
    }
    {
        const ScopedTimeZone ahead ("XYZ-5:30");
        EXPECT_EQ (makeSessionJson (session)["updated_at"].toString(), "2024-03-09T18:35:07.042+05:30");
    }
    {
        const ScopedTimeZone behind ("XYZ3");
        EXPECT_EQ (makeSessionJson (session)["updated_at"].toString(), "2024-03-09T10:05:07.042-03:00");
    }
}

TEST_F (TraceFolderTest, WritesReplaceTheWholeFileAndLeaveNoTemporaryFile)
{
    ASSERT_TRUE (traceFolder().createDirectory().wasOk());
    const auto target = traceFolder().getChildFile ("trace_debug_state.json");
    // The old text is 900 characters, far longer than the new one, so any tail left by an in-place
    // write would show.
    ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("old text ", 100)));

    const auto text = juce::String (juce::CharPointer_UTF8 ("{\"k\": \"\xc3\xa9\"}"));
    // The first argument names the kind of file, which keys the pending marks and the observer;
    // the target path is passed separately.
    ASSERT_TRUE (writer.write (TraceFolderWriter::traceFileDebugState, target, text).wasOk());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), "{\"k\": \"\xc3\xa9\"}") << "UTF-8 bytes exactly, nothing before or after";
    EXPECT_EQ (namesInTraceFolder().joinIntoString (","), "trace_debug_state.json");
}

TEST_F (TraceFolderTest, FailuresAreReportedAndKeepTheOldFile)
{
    // A folder where the session file should be: the rename cannot replace it.
    const auto file = sessionFileFor ("A");
    // juce::File::create makes missing parent folders, so session_A.json becomes a folder holding
    // keep.
    ASSERT_TRUE (file.getChildFile ("keep").create().wasOk());

    TraceSession session;
    juce::String error;
    EXPECT_FALSE (writeSessionFile (session, error, writer));
    // The error names the full path of the target.
    EXPECT_EQ (error, "Could not write " + file.getFullPathName());
    EXPECT_TRUE (file.getChildFile ("keep").existsAsFile());
    EXPECT_EQ (namesInTraceFolder().joinIntoString (","), "session_A.json") << "the temporary file is gone";

    // A plain file where the folder should be: the folder cannot be made.
    test_utils::testHome().getChildFile (".config").deleteRecursively();
    // Application Support is made as a plain file, so the folder beneath it cannot be created, and
    // the error changes to the directory message.
    ASSERT_TRUE (test_utils::testHome().getChildFile (".config/Application Support").create().wasOk());
    error = {};
    EXPECT_FALSE (writeSessionFile (session, error, writer));
    EXPECT_EQ (error, "Could not create Brivolan session directory.");
}

TEST_F (TraceFolderTest, AFolderThatCannotBeMadeNamesThePartOfItsPathInTheWay)
{
    const auto home = test_utils::testHome();
    const auto config = home.getChildFile (".config");
    const auto support = config.getChildFile ("Application Support");
    // Creates a symbolic link at 'at' that points to 'target'; a relative target is read from the
    // link's own folder. Returns true on success.
    const auto link = [] (const juce::String& target, const juce::File& at)
    { return symlink (target.toRawUTF8(), at.getFullPathName().toRawUTF8()) == 0; };

    struct Case
    {
        const char* what;
        std::function<bool()> make;
        juce::String because; // empty: the folder is made
    };

    // In order, the cases are a plain file at Application Support, a Brivolan link naming itself,
    // a .config link to a missing path, an Application Support link whose ../plain resolves to the
    // file plain in home, and a .config link to an existing folder. Only the last one succeeds.
    const Case cases[] = {
        { "a file in the way", [&]
            { return support.create().wasOk(); },
            support.getFullPathName() + " is a file, not a folder" },
        { "a loop of links", [&]
            { return support.createDirectory().wasOk() && link ("Brivolan", traceFolder()); },
            traceFolder().getFullPathName() + " is a loop of links" },
        { "a link to nothing", [&]
            { return link (home.getChildFile ("gone").getFullPathName(), config); },
            config.getFullPathName() + " is a link to nothing (it leads to " + home.getChildFile ("gone").getFullPathName() + ")" },
        { "a link to a file", [&]
            { return home.getChildFile ("plain").create().wasOk() && config.createDirectory().wasOk() && link ("../plain", support); },
            support.getFullPathName() + " is a file, not a folder" },
        { "a link to a folder", [&]
            { return home.getChildFile ("elsewhere").createDirectory().wasOk() && link (home.getChildFile ("elsewhere").getFullPathName(), config); },
            {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from nothing, because the previous case's links and files would change
        // the outcome.
        config.deleteRecursively();
        home.getChildFile ("plain").deleteFile();
        home.getChildFile ("elsewhere").deleteRecursively();
        ASSERT_TRUE (c.make());

        const auto made = makeTraceFolder();
        // Each failure reads 'Could not create <folder>: ' plus a reason naming the part of the
        // path in the way, which is the folder itself in the loop case.
        EXPECT_EQ (made.getErrorMessage(), c.because.isEmpty() ? juce::String() : "Could not create " + traceFolder().getFullPathName() + ": " + c.because);
        EXPECT_EQ (traceFolder().isDirectory(), c.because.isEmpty());
    }

    // The files plain and elsewhere lie outside .config, so the fixture's cleanup would leave
    // them.
    home.getChildFile ("plain").deleteFile();
    home.getChildFile ("elsewhere").deleteRecursively();
}

TEST_F (TraceFolderTest, TheAudioThreadLeavesItsWritesPending)
{
    std::vector<std::pair<int, std::thread::id>> writes;
    // The observer records the file kind and the calling thread of each write that is carried out.
    writer.setWriteObserverForTesting ([&] (int file, std::thread::id thread)
        { writes.emplace_back (file, thread); });

    TraceSession session;
    juce::String error;

    {
        // While this guard lives, the current thread counts as the audio thread, so each write
        // tried here is refused and marked pending.
        const TraceFolderWriter::ScopedAudioThread audioThread;
        EXPECT_FALSE (TraceFolderWriter::mayWriteNow());
        EXPECT_FALSE (writeSessionFile (session, error, writer));
        EXPECT_TRUE (writer.write (TraceFolderWriter::traceFileDebugState, traceDebugStateFile(), "{}").failed());
    }

    EXPECT_TRUE (writes.empty());
    EXPECT_FALSE (traceFolder().exists()) << "not even the folder is made on the audio thread";
    EXPECT_TRUE (writer.isPending (TraceFolderWriter::traceFileSession));
    EXPECT_TRUE (writer.isPending (TraceFolderWriter::traceFileDebugState));
    // No last-report write was tried, so that kind has no mark.
    EXPECT_FALSE (writer.isPending (TraceFolderWriter::traceFileLastReport));

    // Another thread is free to write, and writing clears the mark.
    EXPECT_TRUE (TraceFolderWriter::mayWriteNow());
    EXPECT_TRUE (writeSessionFile (session, error, writer)) << error;
    EXPECT_FALSE (writer.isPending (TraceFolderWriter::traceFileSession));
    // The debug state stays pending, because only the session file was written again.
    EXPECT_TRUE (writer.isPending (TraceFolderWriter::traceFileDebugState));
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_EQ (writes[0].first, (int) TraceFolderWriter::traceFileSession);
    // The write runs on the calling thread.
    EXPECT_EQ (writes[0].second, std::this_thread::get_id());
}

TEST_F (TraceFolderTest, ConcurrentWritesLeaveOneWholeText)
{
    ASSERT_TRUE (traceFolder().createDirectory().wasOk());
    const auto target = traceDebugStateFile();

    // Two processors' writers share the folder; each file read back must be one writer's whole text.
    TraceFolderWriter other;
    // Texts of different lengths mean a torn or partly overwritten file would show up with a
    // length matching neither.
    const auto textA = juce::String::repeatedString ("a", 200000);
    const auto textB = juce::String::repeatedString ("b", 100000);
    // Atomic because both writer threads add to it.
    std::atomic<int> failures { 0 };

    auto run = [&] (TraceFolderWriter& w, const juce::String& text)
    {
        for (int i = 0; i < 20; ++i)
            if (w.write (TraceFolderWriter::traceFileDebugState, target, text).failed())
                ++failures;
    };

    std::thread first (run, std::ref (writer), textA);
    std::thread second (run, std::ref (other), textB);

    // These reads race the writes. An empty read is accepted because the file may not exist before
    // the first write lands.
    for (int i = 0; i < 40; ++i)
    {
        const auto content = target.loadFileAsString();
        EXPECT_TRUE (content.isEmpty() || content == textA || content == textB) << "length " << content.length();
    }

    first.join();
    second.join();
    EXPECT_EQ (failures.load(), 0);
    // Even under contention, no temporary file is left beside the target.
    EXPECT_EQ (namesInTraceFolder().joinIntoString (","), "trace_debug_state.json");
}
} // namespace trace_folder_test
