#include "LibraryTestSupport.h"
#include "library/DiagnosticLibrary.h"
#include "library/LibrarySetups.h"
#include "report/AtomicFileWrite.h"
#include "report/TraceFolder.h"

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace library_store_test
{
using namespace library_tests;

namespace
{
using library_tests::keysOf; // this file's own keysOf below overloads the shared one, not hides it

juce::StringArray keysOf (DiagnosticLibraryStore& store)
{
    juce::StringArray keys;

    for (const auto* entry : store.getEntries())
        keys.add (entry->key);

    return keys;
}

/** A file of `count` entries k0, k1, ... written by a store. */
void saveEntries (const juce::File& file, int count)
{
    DiagnosticLibraryStore store (file);

    for (int i = 0; i < count; ++i)
        store.append (namedEntry ("k" + juce::String (i)));

    ASSERT_TRUE (store.save());
}
} // namespace

TEST_F (LibraryFolderTest, ReadsTheFileBeforeAddingOrSaving)
{
    saveEntries (file, 96);

    // Saving first must not replace the file with an empty list.
    {
        DiagnosticLibraryStore store (file);
        ASSERT_TRUE (store.save());
        EXPECT_EQ (keysInFile (file).size(), 96);
    }

    // Appending first pushes out the file's oldest entry, not its newest ones.
    DiagnosticLibraryStore store (file);
    store.append (namedEntry ("new"));
    ASSERT_TRUE (store.save());

    const auto keys = keysInFile (file);
    ASSERT_EQ (keys.size(), 96);
    EXPECT_EQ (keys[0], "k1");
    EXPECT_EQ (keys[94], "k95");
    EXPECT_EQ (keys[95], "new");
}

TEST_F (LibraryFolderTest, EachRemovalIsToldOnceByTheWriteThatMadeIt)
{
    // Two hosts have read a full library.
    saveEntries (file, 96);
    DiagnosticLibraryStore first (file), second (file);
    ASSERT_EQ (first.entries().size(), 96u);
    ASSERT_EQ (second.entries().size(), 96u);

    std::vector<DiagnosticLibraryStore::WriteOutcome> heard;
    const auto hear = [&heard] (const DiagnosticLibraryStore::WriteOutcome& outcome)
    { heard.push_back (outcome); };
    const auto told = [&heard] (size_t save)
    {
        return keysOf (heard[save].removedFromFull).joinIntoString (",") + " | " + keysOf (heard[save].removedFilledMeanwhile).joinIntoString (",");
    };

    // The first's write takes out k0 to make room for its trace.
    first.append (namedEntry ("first"));
    ASSERT_TRUE (first.save (hear));

    // The second's list lets k0 go as well, but k0 has gone and been told: its write takes out
    // k1, which the first's save pushed to the front.
    second.append (namedEntry ("second"));
    ASSERT_TRUE (second.save (hear));

    // The second, having read the file back, makes room again; the first's list, from before
    // the second's save, lets k1 go, which has gone too, and takes out k3 in its place.
    second.append (namedEntry ("second again"));
    ASSERT_TRUE (second.save (hear));
    first.append (namedEntry ("first again"));
    ASSERT_TRUE (first.save (hear));

    ASSERT_EQ (heard.size(), 4u);
    EXPECT_EQ (told (0), "k0 | ");
    EXPECT_EQ (told (1), " | k1");
    EXPECT_EQ (told (2), "k2 | ");
    EXPECT_EQ (told (3), " | k3");

    for (const auto& outcome : heard)
        EXPECT_TRUE (outcome.written);

    // A deletion elsewhere made room meanwhile: the entry the first's full list lets go stays
    // in the file, nothing is told, and the list takes it back in.
    ASSERT_EQ (removeEntriesWithKey (second.entries(), "k50"), 1);
    ASSERT_TRUE (second.save (hear));
    first.append (namedEntry ("first third"));
    EXPECT_FALSE (keysOf (first).contains ("k4"));
    ASSERT_TRUE (first.save (hear));
    ASSERT_EQ (heard.size(), 6u);
    EXPECT_EQ (told (5), " | ");
    EXPECT_TRUE (keysInFile (file).contains ("k4"));
    EXPECT_EQ (keysOf (first), keysInFile (file));
}

TEST_F (LibraryFolderTest, AFailedWriteKeepsTheOldFileAndTheListInMemory)
{
    saveEntries (file, 2);
    const auto before = file.loadFileAsString();

    bool failing = true;
    DiagnosticLibraryStore store (file, [&failing] (const juce::File& target, const void* data, size_t size)
        { return ! failing && replaceFileAtomically (target, data, size); });

    store.append (namedEntry ("k2"));
    EXPECT_FALSE (store.save());
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (keysOf (store).joinIntoString (","), "k0,k1,k2");

    // The next save that succeeds writes what the list holds.
    failing = false;
    EXPECT_TRUE (store.save());
    EXPECT_EQ (keysInFile (file).joinIntoString (","), "k0,k1,k2");
    EXPECT_EQ (namesInFolder().joinIntoString (","), "diagnostic-library.xml") << "no temporary file is left";

    // A folder that cannot be made fails the save too.
    const auto blocked = folder.getChildFile ("plain-file");
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    DiagnosticLibraryStore nowhere (blocked.getChildFile ("sub/diagnostic-library.xml"));
    nowhere.append (namedEntry ("k"));
    EXPECT_FALSE (nowhere.save());
    EXPECT_EQ (nowhere.getEntries().size(), 1u);
}

TEST_F (LibraryFolderTest, AFileSizeLimitFailsTheSaveAndKeepsTheOldFile)
{
    saveEntries (file, 1);
    const auto before = file.loadFileAsString();
    ASSERT_LT (before.getNumBytesAsUTF8(), 4096u);

    const auto child = fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        // Writes past 4 KB fail with EFBIG instead of ending the process.
        std::signal (SIGXFSZ, SIG_IGN);
        const rlimit limit { 4096, 4096 };
        setrlimit (RLIMIT_FSIZE, &limit);

        DiagnosticLibraryStore store (file);
        auto big = namedEntry ("big");
        big.traceReport = juce::String::repeatedString ("0123456789", 10000);
        store.append (big);
        const auto saved = store.save();
        _exit (! saved && store.getEntries().size() == 2 ? 0 : 1);
    }

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "the save reported success or lost the entry";
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (namesInFolder().joinIntoString (","), "diagnostic-library.xml") << "no temporary file is left";
}

TEST_F (LibraryFolderTest, AStrayTemporaryFileDoesNotDisturbTheNextLoad)
{
    saveEntries (file, 2);
    ASSERT_TRUE (folder.getChildFile (".diagnostic-library_temp1f2e3d4c.xml").replaceWithText ("<BRIVOLAN_DIAGNOSTIC_LIBRARY version=\"12\"><ENTRY key=\"half"));

    DiagnosticLibraryStore store (file);
    EXPECT_EQ (keysOf (store).joinIntoString (","), "k0,k1");
    store.append (namedEntry ("k2"));
    ASSERT_TRUE (store.save());
    EXPECT_EQ (keysInFile (file).joinIntoString (","), "k0,k1,k2");
}

TEST_F (LibraryFolderTest, KeepsAFileItCannotReadAsideAtTheFirstSave)
{
    saveEntries (file, 2);
    const auto valid = file.loadFileAsString().toStdString();
    auto newer = valid;
    newer.replace (newer.find ("version=\"12\""), 12, "version=\"13\"");

    struct Case
    {
        const char* what;
        std::string contents; // written as the library file
        bool folderInPlace;
        const char* asideName;
        int loadedCount;
    };

    const Case cases[] {
        { "damaged", "\x01\xff<<garbage&&", false, "diagnostic-library.unreadable.xml", 0 },
        { "truncated", valid.substr (0, valid.size() / 2), false, "diagnostic-library.unreadable.xml", 0 },
        { "wrong root", "<OTHER_LIBRARY version=\"12\"><ENTRY key=\"a\" target=\"A\"/></OTHER_LIBRARY>", false, "diagnostic-library.unreadable.xml", 0 },
        { "empty", "", false, "diagnostic-library.unreadable.xml", 0 },
        { "folder in its place", "", true, "diagnostic-library.unreadable.xml", 0 },
        { "newer version", newer, false, "diagnostic-library.version-13.xml", 2 },
    };

    for (const auto& c : cases)
    {
        for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            child.deleteRecursively();

        if (c.folderInPlace)
            ASSERT_TRUE (file.getChildFile ("inside.txt").create());
        else if (c.contents.empty())
            ASSERT_TRUE (file.create());
        else
            writeFileText (c.contents);

        DiagnosticLibraryStore store (file);
        EXPECT_EQ ((int) store.getEntries().size(), c.loadedCount) << c.what;
        store.append (namedEntry ("new"));
        ASSERT_TRUE (store.save()) << c.what;

        const auto aside = folder.getChildFile (c.asideName);

        if (c.folderInPlace)
            EXPECT_TRUE (aside.getChildFile ("inside.txt").existsAsFile()) << c.what;
        else
            EXPECT_EQ (bytesOf (aside), c.contents) << c.what;

        EXPECT_EQ ((int) keysInFile (file).size(), c.loadedCount + 1) << c.what;

        // Only what stood there before the first save is kept aside.
        ASSERT_TRUE (store.save()) << c.what;
        EXPECT_EQ (namesInFolder().joinIntoString (","), juce::String (c.asideName) + ",diagnostic-library.xml") << c.what;
    }
}

TEST_F (LibraryFolderTest, AFileOfMoreThan96EntriesIsKeptWholeBesideBeforeTheFirstSaveTrimsIt)
{
    // Written by hand or by another version: more than the list keeps, fewer than a file may hold.
    for (const auto count : { 97, 700 })
    {
        for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            child.deleteRecursively();

        std::string elements;

        for (int i = 0; i < count; ++i)
            elements += "<ENTRY key=\"k" + std::to_string (i) + "\" target=\"T\"/>";

        writeFileText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BRIVOLAN_DIAGNOSTIC_LIBRARY version=\"12\">" + elements + "</BRIVOLAN_DIAGNOSTIC_LIBRARY>");
        const auto before = bytesOf (file);

        // Reading it changes nothing on disk: the list shows the newest 96.
        DiagnosticLibraryStore store (file);
        EXPECT_EQ (keysOf (store)[0], "k" + juce::String (count - 96)) << count;
        EXPECT_EQ (bytesOf (file), before) << count;

        store.append (namedEntry ("new"));
        ASSERT_TRUE (store.save()) << count;

        const auto whole = folder.getChildFile ("diagnostic-library." + juce::String (count) + "-entries.xml");
        EXPECT_EQ (bytesOf (whole), before) << count;
        EXPECT_EQ (keysInFile (whole).size(), 96) << "a file of its own that a library reads";
        EXPECT_EQ (keysInFile (file), keysOf (store)) << count;
        EXPECT_EQ (store.getNotice(), "All " + juce::String (count) + " library entries are kept in diagnostic-library." + juce::String (count) + "-entries.xml; the library keeps the newest 96.");

        // Once trimmed, later saves keep nothing more aside.
        store.append (namedEntry ("newer"));
        ASSERT_TRUE (store.save()) << count;
        EXPECT_EQ (namesInFolder().joinIntoString (","), "diagnostic-library." + juce::String (count) + "-entries.xml,diagnostic-library.xml") << count;
    }
}

TEST_F (LibraryFolderTest, AnAsideNameInUseIsNotOverwritten)
{
    writeFileText ("damaged");
    ASSERT_TRUE (folder.getChildFile ("diagnostic-library.unreadable.xml").replaceWithText ("earlier"));

    DiagnosticLibraryStore store (file);
    store.append (namedEntry ("new"));
    ASSERT_TRUE (store.save());
    EXPECT_EQ (folder.getChildFile ("diagnostic-library.unreadable.xml").loadFileAsString(), "earlier");
    EXPECT_EQ (folder.getChildFile ("diagnostic-library.unreadable(2).xml").loadFileAsString(), "damaged");
}

TEST (ProcessLibrary, LivesUnderTheTestHome)
{
    const auto expected = test_utils::testHome().getChildFile (".config/Tovrel Audio/Brivolan/diagnostic-library.xml");
    EXPECT_EQ (getDiagnosticLibraryFile(), expected);
    EXPECT_EQ (diagnosticLibrary().getFile(), expected);
}

TEST (ProcessLibrary, TwoUsersAppendingInTurnSeeAllEntries)
{
    // Two plug-in instances (editor and dashboard of each) share the one list of the process.
    auto& first = diagnosticLibrary();
    auto& second = diagnosticLibrary();
    ASSERT_EQ (&first, &second);

    const auto before = getLibraryEntries().size();
    juce::StringArray added;

    for (int round = 0; round < 3; ++round)
    {
        for (auto* user : { &first, &second })
        {
            // Keys are unique: the file holds one entry per key.
            const auto key = "user" + juce::String (added.size() % 2 + 1) + " round" + juce::String (round);
            user->append (namedEntry (key));
            ASSERT_TRUE (saveDiagnosticLibrary());
            added.add (key);
        }
    }

    juce::StringArray inMemory, onDisk;

    for (const auto* entry : getLibraryEntries())
        inMemory.add (entry->key);

    diagnosticLibrary().flush(); // written off the message thread
    onDisk = keysInFile (getDiagnosticLibraryFile());

    ASSERT_EQ ((size_t) inMemory.size(), std::min<size_t> (96, before + 6));
    EXPECT_EQ (inMemory, onDisk);

    for (int i = 0; i < added.size(); ++i)
        EXPECT_EQ (inMemory[inMemory.size() - added.size() + i], added[i]);

    EXPECT_EQ (&diagnosticLibraryEntries(), &first.entries());
}

TEST (ProcessLibrary, ItsFolderAndTheTraceFolderMadeAtOnceAreBothMade)
{
    // On a first run the library's first read and the first trace file make their folders under
    // the same missing settings folder, often within a few milliseconds of each other. Neither
    // may take the other's making of that folder for a folder that cannot be made: the library
    // would tell its saves last for this session only, and the trace files would not be written.
    const auto settings = test_utils::testHome().getChildFile (".config");

    for (int round = 0; round < 60; ++round)
    {
        settings.deleteRecursively();
        std::atomic<int> waiting { 2 };
        const auto startTogether = [&waiting]
        {
            --waiting;

            while (waiting.load() > 0)
                std::this_thread::yield();
        };

        LibraryFilePass pass;
        auto traceFolderMade = juce::Result::ok();
        std::thread library ([&]
            {
                startTogether();
                pass = passOverLibraryFile (getDiagnosticLibraryFile(), {}, replaceFileAtomically); });
        std::thread traces ([&]
            {
                startTogether();
                traceFolderMade = makeTraceFolder(); });
        library.join();
        traces.join();

        ASSERT_EQ (pass.folderProblem, juce::String()) << "round " << round;
        ASSERT_TRUE (traceFolderMade.wasOk()) << traceFolderMade.getErrorMessage() << ", round " << round;
        ASSERT_TRUE (getDiagnosticLibraryFile().getParentDirectory().isDirectory() && traceFolder().isDirectory()) << "round " << round;
    }
}
} // namespace library_store_test
