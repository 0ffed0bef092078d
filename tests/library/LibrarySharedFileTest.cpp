// The library file as something outside the process may leave it: hostile, half written, or
// changed by other processes and other stores at the same time.
#include "LibraryTestSupport.h"
#include "library/DiagnosticLibrary.h"
#include "test_utils/Waiting.h"

#include <cstdlib>

namespace library_shared_file_test
{
using namespace library_tests;

namespace
{
const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BRIVOLAN_DIAGNOSTIC_LIBRARY version=\"12\">";
const std::string footer = "</BRIVOLAN_DIAGNOSTIC_LIBRARY>";

std::string repeated (const std::string& text, int times)
{
    std::string out;
    out.reserve (text.size() * (size_t) times);

    for (int i = 0; i < times; ++i)
        out += text;

    return out;
}

} // namespace

TEST_F (LibraryFolderTest, HostileFilesLoadWithoutACrashAndUnreadableOnesAreKeptAsideAndTold)
{
    struct Case
    {
        const char* what;
        std::string contents;
        int loadedCount; // -1: unreadable, kept aside
    };

    const auto valid = header + "<ENTRY key=\"a\" target=\"A\"/>" + footer;
    const Case cases[] {
        // The framework's parser recurses once per level: 30,000 levels overflowed the stack.
        { "30,000 nested elements in an entry", header + "<ENTRY key=\"a\" target=\"A\">" + repeated ("<X>", 30000) + repeated ("</X>", 30000) + "</ENTRY>" + footer, -1 },
        { "17 levels", header + "<ENTRY key=\"a\" target=\"A\">" + repeated ("<X>", 15) + repeated ("</X>", 15) + "</ENTRY>" + footer, -1 },
        { "16 levels", header + "<ENTRY key=\"a\" target=\"A\">" + repeated ("<X>", 14) + repeated ("</X>", 14) + "</ENTRY>" + footer, 1 },
        { "a 2 MB attribute", header + "<ENTRY key=\"a\" target=\"A\" label=\"" + std::string (2 << 20, 'x') + "\"/>" + footer, 1 },
        { "NaN and infinite numbers", header + "<ENTRY key=\"a\" target=\"A\" estimatedRatio=\"nan\" latencyMs=\"inf\" colour=\"-nan\" savedAtMs=\"1e999\" axisValue0=\"NaN\"/>" + footer, 1 },
        { "texts in number attributes", header + "<ENTRY key=\"a\" target=\"A\" measurementProfile=\"EQ\" stimulusRecipeCount=\"many\" hasMetricSnapshot=\"[]\" delayTapCount=\"{}\"/>" + footer, 1 },
        { "entries of another type", header + "<ENTRY key=\"a\" target=\"A\"/><ENTRY>text</ENTRY><ITEM key=\"b\" target=\"B\"/>" + footer, 1 },
        { "truncated", valid.substr (0, valid.size() - 12), -1 },
        { "empty", "", -1 },
        { "another root", "<LIBRARY><ENTRY key=\"a\" target=\"A\"/></LIBRARY>", -1 },
        { "a document type", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]>" + valid, -1 },
    };

    for (const auto& c : cases)
    {
        for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            child.deleteRecursively();

        if (c.contents.empty())
            ASSERT_TRUE (file.create());
        else
            writeFileText (c.contents);

        DiagnosticLibraryStore store (file);
        const auto& loaded = store.entries();

        if (c.loadedCount >= 0)
        {
            EXPECT_EQ ((int) loaded.size(), c.loadedCount) << c.what;
            EXPECT_TRUE (store.getNotice().isEmpty()) << c.what;
            EXPECT_EQ (bytesOf (file), c.contents) << c.what << ": a readable file stays as it is";

            for (const auto& entry : loaded)
                for (const auto value : { entry.estimatedRatio, entry.latencyMs, entry.axisValues[0] })
                    EXPECT_TRUE (std::isfinite (value)) << c.what;

            continue;
        }

        const auto aside = folder.getChildFile ("diagnostic-library.unreadable.xml");
        EXPECT_TRUE (loaded.empty()) << c.what;
        EXPECT_FALSE (file.exists()) << c.what << ": moved aside at once";
        EXPECT_EQ (bytesOf (aside), c.contents) << c.what;
        EXPECT_EQ (store.getNotice(), "The library file was unreadable and is kept as diagnostic-library.unreadable.xml: it is not a complete library document.") << c.what;

        // The next save writes a new file beside the kept one.
        store.append (namedEntry ("new"));
        ASSERT_TRUE (store.save()) << c.what;
        EXPECT_EQ (keysInFile (file).joinIntoString (","), "new") << c.what;
        EXPECT_EQ (bytesOf (aside), c.contents) << c.what;
    }
}

TEST_F (LibraryFolderTest, AFileOverTheSizeBoundIsKeptAsideUnread)
{
    {
        // Sparse: the size is there without the bytes being written.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out.write (header.data(), header.size());
        ASSERT_TRUE (out.setPosition (maxLibraryFileBytes));
        out.writeByte ('>');
    }

    DiagnosticLibraryStore store (file);
    EXPECT_TRUE (store.entries().empty());
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (folder.getChildFile ("diagnostic-library.unreadable.xml").getSize(), maxLibraryFileBytes + 1);
    EXPECT_TRUE (store.getNotice().contains ("unreadable"));
}

TEST_F (LibraryFolderTest, TemporaryFilesOfInterruptedWritesGoAtTheNextLoad)
{
    DiagnosticLibraryStore first (file);
    first.append (namedEntry ("k0"));
    ASSERT_TRUE (first.save());

    // What a crash between writing and renaming leaves, and files that are none of it.
    for (const auto* name : { ".diagnostic-library_temp1f2e3d4c.xml", ".diagnostic-library_temp0a0b0c0d (2).xml", ".diagnostic-library_tempffffffff.xml" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText (header + "<ENTRY key=\"half"));

    ASSERT_TRUE (folder.getChildFile ("diagnostic-library_notes.xml").replaceWithText ("mine"));
    ASSERT_TRUE (folder.getChildFile (".other_temp12345678.xml").replaceWithText ("theirs"));

    DiagnosticLibraryStore next (file);
    EXPECT_EQ (keysOf (next.entries()).joinIntoString (","), "k0");
    EXPECT_EQ (namesInFolder().joinIntoString (","), ".other_temp12345678.xml,diagnostic-library.xml,diagnostic-library_notes.xml");
}

TEST_F (LibraryFolderTest, NoStoreUndoesAnothersSaveRenameOrDeletion)
{
    // Two stores on one file, as two processes (or two copies of the plug-in) hold it.
    DiagnosticLibraryStore one (file), two (file);
    one.append (namedEntry ("a"));
    one.append (namedEntry ("b"));
    ASSERT_TRUE (one.save());
    two.load(); // sees a and b

    // One renames a and deletes b; two, which still holds the old a and b, then saves c.
    one.entries()[0].label = "renamed";
    one.entries().erase (one.entries().begin() + 1);
    ASSERT_TRUE (one.save());
    two.append (namedEntry ("c"));
    ASSERT_TRUE (two.save());

    DiagnosticLibraryStore reread (file);
    EXPECT_EQ (keysOf (reread.entries()).joinIntoString (","), "a,c");
    EXPECT_EQ (reread.entries()[0].label, "renamed");
    EXPECT_EQ (keysOf (two.entries()).joinIntoString (","), "a,c") << "a save takes in what others wrote";
    EXPECT_EQ (two.entries()[0].label, "renamed");

    // A rename of an entry another store deleted does not bring it back.
    two.entries()[0].label = "late rename";
    one.entries().clear();
    ASSERT_TRUE (one.save());
    ASSERT_TRUE (two.save());
    EXPECT_EQ (keysInFile (file).joinIntoString (","), "c");
}

TEST_F (LibraryFolderTest, AnEntryWrittenThenEvictedIsNotWrittenAgainByTheNextPass)
{
    // A store saving in the background has its first entry written, and has not heard so yet
    // (its message loop has not run) when another store's 96 newer entries evict that entry.
    DiagnosticLibraryStore slow (file, DiagnosticLibraryStore::FileWriter(), DiagnosticLibraryStore::Threading::background);
    slow.append (namedEntry ("slow 0"));
    slow.save();
    ASSERT_TRUE (test_utils::waitUntil ([this]
        { return keysInFile (file).contains ("slow 0"); }));

    DiagnosticLibraryStore other (file);

    for (int i = 0; i < maxLibraryEntries; ++i)
    {
        other.append (namedEntry ("other " + juce::String (i)));
        ASSERT_TRUE (other.save());
    }

    ASSERT_FALSE (keysInFile (file).contains ("slow 0"));

    // Its next pass carries the first batch again, as it must until it hears the outcome; the
    // file already holds it, so it is not added again as the newest in place of another's.
    slow.append (namedEntry ("slow 1"));
    slow.save();
    slow.flush();

    const auto keys = keysInFile (file);
    EXPECT_FALSE (keys.contains ("slow 0")) << "an evicted entry came back";
    EXPECT_TRUE (keys.contains ("slow 1"));
    EXPECT_EQ (keys.size(), maxLibraryEntries);
    EXPECT_TRUE (keys.contains ("other 1")) << "only the oldest, other 0, makes room for slow 1";
}

TEST_F (LibraryFolderTest, WhatOnlyANewerVersionWritesSurvivesAChange)
{
    writeFileText (header + "<ENTRY key=\"a\" target=\"A\" label=\"old\" futureFigure=\"4.5\"><FUTURE_CURVE points=\"1 2 3\"/><TRACE_REPORT>{}</TRACE_REPORT></ENTRY>" + footer);

    DiagnosticLibraryStore store (file);
    store.entries()[0].label = "new";
    store.append (namedEntry ("b"));
    ASSERT_TRUE (store.save());

    const auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    const auto* a = xml->getChildByAttribute ("key", "a");
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a->getStringAttribute ("label"), "new");
    EXPECT_EQ (a->getStringAttribute ("futureFigure"), "4.5");
    ASSERT_NE (a->getChildByName ("FUTURE_CURVE"), nullptr);
    EXPECT_EQ (a->getChildByName ("FUTURE_CURVE")->getStringAttribute ("points"), "1 2 3");
    EXPECT_EQ (a->getNumChildElements(), 2) << "one report, not two";
}

//==============================================================================
namespace
{
constexpr int savesPerWriter = 40;
constexpr const char* writerVariable = "BRIVOLAN_LIBRARY_WRITER";
constexpr const char* fileVariable = "BRIVOLAN_LIBRARY_WRITER_FILE";

/** Each store saves `savesPerWriter` entries "<name> <i>" one by one, in turns, as the dashboards of two instances do. */
void saveAsWriters (const juce::File& file, const juce::StringArray& names)
{
    std::vector<std::unique_ptr<DiagnosticLibraryStore>> stores;

    for (int w = 0; w < names.size(); ++w)
        stores.push_back (std::make_unique<DiagnosticLibraryStore> (file, DiagnosticLibraryStore::FileWriter(), DiagnosticLibraryStore::Threading::background));

    for (int i = 0; i < savesPerWriter; ++i)
    {
        for (int w = 0; w < names.size(); ++w)
        {
            stores[(size_t) w]->append (namedEntry (names[w] + " " + juce::String (i).paddedLeft ('0', 2)));
            stores[(size_t) w]->save();
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    for (auto& store : stores)
        store->flush();
}
} // namespace

// Runs only as one of the processes of the test below.
TEST (LibraryWriterProcess, SavesItsEntries)
{
    const auto* name = std::getenv (writerVariable);

    if (name == nullptr)
        GTEST_SKIP() << "a helper of LibraryFolderTest.ProcessesAndStoresSavingAtOnceLoseNothing";

    saveAsWriters (juce::File (std::getenv (fileVariable)), { name });
}

TEST_F (LibraryFolderTest, ProcessesAndStoresSavingAtOnceLoseNothing)
{
    // Two processes and two stores of this one save 40 entries each at the same time.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    setenv (fileVariable, file.getFullPathName().toRawUTF8(), 1);
    std::vector<std::unique_ptr<juce::ChildProcess>> processes;

    for (const auto* name : { "process1", "process2" })
    {
        setenv (writerVariable, name, 1);
        processes.push_back (std::make_unique<juce::ChildProcess>());
        ASSERT_TRUE (processes.back()->start (juce::StringArray { self.getFullPathName(), "--gtest_filter=LibraryWriterProcess.SavesItsEntries" }, 0));
    }

    unsetenv (writerVariable);

    // The processes are saving by the time the stores here start.
    test_utils::waitUntil ([this]
        { return file.existsAsFile(); },
        60000,
        10);

    saveAsWriters (file, { "store1", "store2" });

    for (auto& process : processes)
    {
        ASSERT_TRUE (process->waitForProcessToFinish (120000));
        EXPECT_EQ (process->getExitCode(), 0u);
    }

    // The file parses and holds the newest 96 of the 160: of each writer, the end of its own
    // sequence (a save lost to another writer would leave a gap).
    const auto keys = keysInFile (file);
    ASSERT_EQ (keys.size(), 96);
    int kept = 0;

    for (const auto* name : { "process1", "process2", "store1", "store2" })
    {
        juce::Array<int> numbers;

        for (const auto& key : keys)
            if (key.upToLastOccurrenceOf (" ", false, false) == name)
                numbers.add (key.getTrailingIntValue());

        kept += numbers.size();

        for (int i = 0; i < numbers.size(); ++i)
            EXPECT_EQ (numbers[i], savesPerWriter - numbers.size() + i) << name << ": in order, only the oldest evicted";
    }

    EXPECT_EQ (kept, 96);
}

//==============================================================================
namespace
{
constexpr const char* fullerVariable = "BRIVOLAN_LIBRARY_FULLER";
constexpr const char* fullersVariable = "BRIVOLAN_LIBRARY_FULLERS";
constexpr int savesPerFuller = 6;

/** The keys of the entries, one a line, appended to `file`. */
void appendKeys (const juce::File& file, const std::vector<LibraryStateEntry>& entries)
{
    for (const auto& entry : entries)
        file.appendText (entry.key + "\n");
}

/**
    A library of `entriesAtStart` entries that `processes` hosts open on the same day and then
    fill, each saving 6 traces: every entry that went is told once, in one of them, and
    nothing is told that did not go.
*/
void expectEveryRemovalToldOnce (const juce::File& file, int processes, int entriesAtStart)
{
    const auto folder = file.getParentDirectory();
    std::string elements;

    for (int i = 0; i < entriesAtStart; ++i)
        elements += "<ENTRY key=\"old " + juce::String (i).paddedLeft ('0', 2).toStdString() + "\" target=\"T\"/>";

    ASSERT_TRUE (file.replaceWithText (juce::String (header + elements + footer)));
    const auto before = keysInFile (file);
    ASSERT_EQ (before.size(), entriesAtStart);

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    setenv (fileVariable, file.getFullPathName().toRawUTF8(), 1);
    setenv (fullersVariable, juce::String (processes).toRawUTF8(), 1);
    std::vector<std::unique_ptr<juce::ChildProcess>> children;
    juce::StringArray names;

    for (int p = 1; p <= processes; ++p)
    {
        names.add ("host" + juce::String (p));
        setenv (fullerVariable, names[p - 1].toRawUTF8(), 1);
        children.push_back (std::make_unique<juce::ChildProcess>());
        ASSERT_TRUE (children.back()->start (juce::StringArray { self.getFullPathName(), "--gtest_filter=LibraryFullerProcess.*" }, 0));
    }

    unsetenv (fullerVariable);
    unsetenv (fullersVariable);

    for (auto& child : children)
    {
        ASSERT_TRUE (child->waitForProcessToFinish (120000));
        EXPECT_EQ (child->getExitCode(), 0u);
    }

    const auto after = keysInFile (file);
    EXPECT_EQ (after.size(), maxLibraryEntries);

    juce::StringArray gone, told;

    for (const auto& key : before)
        if (! after.contains (key))
            gone.add (key);

    for (const auto& name : names)
    {
        for (int i = 0; i < savesPerFuller; ++i)
            if (const auto key = name + " " + juce::String (i); ! after.contains (key))
                gone.add (key);
    }

    for (const auto& window : folder.findChildFiles (juce::File::findFiles, false, "told-*.txt"))
        told.addLines (window.loadFileAsString());

    told.removeEmptyStrings();
    EXPECT_EQ (gone.size(), entriesAtStart + processes * savesPerFuller - maxLibraryEntries);
    gone.sort (false);
    told.sort (false);
    EXPECT_EQ (told.joinIntoString (","), gone.joinIntoString (",")) << "every removal told once, none made up";
}
} // namespace

// Runs only as one of the processes of the tests below: a host that has read the library
// saves 6 traces, from two windows in turn, and writes down every removal its saves were told of.
TEST (LibraryFullerProcess, SavesSixAndWritesDownWhatItWasTold)
{
    const auto* name = std::getenv (fullerVariable);

    if (name == nullptr)
        GTEST_SKIP() << "a helper of LibraryFolderTest.*ProcessesFillingTheLibraryTellEveryRemoval*";

    const juce::File file (std::getenv (fileVariable));
    const auto processes = juce::String (std::getenv (fullersVariable)).getIntValue();
    const auto folder = file.getParentDirectory();

    DiagnosticLibraryStore store (file, DiagnosticLibraryStore::FileWriter(), DiagnosticLibraryStore::Threading::background);
    store.load();
    store.flush();
    ASSERT_FALSE (store.entries().empty());

    // All have read the library before any saves, as hosts opened on the same day.
    folder.getChildFile (juce::String ("ready-") + name).create();
    ASSERT_TRUE (test_utils::waitUntil ([&folder, processes]
        { return folder.findChildFiles (juce::File::findFiles, false, "ready-*").size() == processes; },
        60000,
        5));

    for (int i = 0; i < savesPerFuller; ++i)
    {
        const auto told = folder.getChildFile ("told-" + juce::String (name) + "-window" + juce::String (i % 2) + ".txt");
        store.append (namedEntry (juce::String (name) + " " + juce::String (i)));
        store.save ([told] (const DiagnosticLibraryStore::WriteOutcome& outcome)
            {
                EXPECT_TRUE (outcome.written);
                appendKeys (told, outcome.removedFromFull);
                appendKeys (told, outcome.removedFilledMeanwhile); });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    store.flush();
}

TEST_F (LibraryFolderTest, TwoProcessesFillingTheLibraryTellEveryRemoval)
{
    // 90 + 12 saved: 96 remain, and each of the 6 that went is told once, in one of the two.
    expectEveryRemovalToldOnce (file, 2, 90);
}

TEST_F (LibraryFolderTest, ThreeProcessesFillingTheLibraryTellEveryRemovalOnce)
{
    // Near the full mark: the first saves find room, the later ones push out the oldest, and
    // each list lets go of entries that another process's write has taken out already.
    expectEveryRemovalToldOnce (file, 3, 93);
}
} // namespace library_shared_file_test
