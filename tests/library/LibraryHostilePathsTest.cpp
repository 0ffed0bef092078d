// What a host may find at the library's path besides a file it can simply read: each is
// loaded, told to the user and let go within bounds, and the host's memory stays bounded.
#include "LibraryTestSupport.h"
#include "library/DiagnosticLibrary.h"
#include "library/view/DiagnosticLibraryComponent.h"
#include "report/RegularFileAccess.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/Waiting.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace library_hostile_paths_test
{
using namespace library_tests;

namespace
{
// The bounds these cases are held to. A paint is timed by the processor time of the thread
// that paints, so that other processes on a busy machine do not count; a release by the clock,
// since a thread that waits uses no processor time: a release that waited for its pass would
// wait for ever on a pipe, one that does not takes well under 50 ms on a quiet machine and can
// take a good part of a second on a busy two-core one. Loading has room for a loaded machine
// too: the 1.7 M-entry file is read whole (112 MB, 0.8 s on a quiet machine) before its root is
// found to hold too many entries, while the pipe would hang and the old linear scans took 22 s.
// A paint that read that file itself would take its 0.8 s; one that does not takes under 50 ms
// of processor time on a quiet machine, and somewhat more where other processes share its caches.
// The sanitizers slow every instruction they watch and hold memory of their own beside ours:
// ThreadSanitizer paints some twenty times as slowly and shadows every byte in use several times
// over; AddressSanitizer keeps freed blocks in a quarantine of up to 256 MB before reusing them.
// Under them the bounds grow by as much, and a paint that read the file itself still fails them.
#if defined(__SANITIZE_THREAD__)
constexpr double sanitizerSlowdown = 10.0;
constexpr juce::int64 memoryGrowthBoundKb = 4 * 256 * 1024;
#elif defined(__SANITIZE_ADDRESS__)
constexpr double sanitizerSlowdown = 2.0;
constexpr juce::int64 memoryGrowthBoundKb = (256 + 256) * 1024;
#else
constexpr double sanitizerSlowdown = 1.0;
constexpr juce::int64 memoryGrowthBoundKb = 256 * 1024;
#endif
constexpr double releaseBoundMs = 2000.0 * sanitizerSlowdown, paintBoundMs = 250.0 * sanitizerSlowdown, loadBoundMs = 15000.0 * sanitizerSlowdown;

const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BRIVOLAN_DIAGNOSTIC_LIBRARY version=\"12\">\n";
const std::string footer = "</BRIVOLAN_DIAGNOSTIC_LIBRARY>\n";

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

/** A size field of /proc/self/status ("VmRSS", "VmHWM"), in kB. */
juce::int64 processMemoryKb (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (std::string (field) + ":", 0) == 0)
            return std::stoll (line.substr (line.find (':') + 1));

    return -1;
}

/** Starts the peak of resident memory (VmHWM) afresh from what is resident now. */
void resetPeakMemory()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

/** While it lives, the process has an ordinary user's rights to files (root passes every permission check). */
class OrdinaryUserRights
{
public:
    explicit OrdinaryUserRights (bool wanted)
        : switched (wanted && geteuid() == 0 && seteuid (65534) == 0)
    {
    }

    ~OrdinaryUserRights()
    {
        if (switched)
        {
            EXPECT_EQ (seteuid (0), 0);
        }
    }

private:
    bool switched;
};

bool writeWhole (const juce::File& file, const std::string& text)
{
    return file.replaceWithData (text.data(), text.size());
}

/** A valid library of `count` tiny entries, about 66 bytes each, written in pieces so the test itself stays small. */
bool writeTinyEntries (const juce::File& file, int count)
{
    auto* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");

    if (out == nullptr)
        return false;

    std::fputs (header.c_str(), out);
    char entry[128];

    for (int i = 0; i < count; ++i)
    {
        const auto length = std::snprintf (entry, sizeof (entry), "<ENTRY key=\"k%07d\" target=\"Tiny\" label=\"a tiny saved state\"/>\n", i);
        std::fwrite (entry, 1, (size_t) length, out);
    }

    std::fputs (footer.c_str(), out);
    return std::fclose (out) == 0;
}

std::string twoEntries()
{
    return header + "<ENTRY key=\"a\" target=\"Alpha\"/><ENTRY key=\"b\" target=\"Beta\"/>" + footer;
}

/** One hostile path: what is put there and what the library then holds and tells. */
struct HostileCase
{
    const char* what;
    std::function<bool (const juce::File& file)> make;
    int entries;
    const char* notice; // exactly; empty when nothing is to be told
    int folderMode = 0755; // the library folder's permissions while the case runs
    bool ordinaryUser = false;
};

const juce::String keptAside = "is kept as diagnostic-library.unreadable.xml";

std::vector<HostileCase> hostileCases()
{
    return {
        { "a named pipe", [] (const juce::File& f)
            { return mkfifo (f.getFullPathName().toRawUTF8(), 0644) == 0; },
            0,
            "The library file was unreadable and is kept as diagnostic-library.unreadable.xml: it is a pipe." },
        { "a link to /dev/zero", [] (const juce::File& f)
            { return symlink ("/dev/zero", f.getFullPathName().toRawUTF8()) == 0; },
            0,
            "The library file was unreadable and is kept as diagnostic-library.unreadable.xml: it is a device." },
        { "a link to a folder", [] (const juce::File& f)
            {
                const auto elsewhere = f.getParentDirectory().getSiblingFile ("elsewhere");
                return elsewhere.createDirectory().wasOk() && symlink (elsewhere.getFullPathName().toRawUTF8(), f.getFullPathName().toRawUTF8()) == 0;
            },
            0,
            "The library file was unreadable and is kept as diagnostic-library.unreadable.xml: it is a folder." },
        { "a 2 GB sparse file", [] (const juce::File& f)
            { return writeWhole (f, header) && truncate (f.getFullPathName().toRawUTF8(), (off_t) 2 << 30) == 0; },
            0,
            "The library file was unreadable and is kept as diagnostic-library.unreadable.xml: it is larger than 128 MB." },
        { "1.7 M tiny entries (112 MB)", [] (const juce::File& f)
            { return writeTinyEntries (f, 1700000); },
            0,
            "The library file was unreadable and is kept as diagnostic-library.unreadable.xml: it holds more than 768 entries." },
        { "a 10 MB target name", [] (const juce::File& f)
            { return writeWhole (f, header + "<ENTRY key=\"long\" target=\"" + std::string (10 << 20, 'N') + "\" manufacturer=\"Acme\"/>" + footer); },
            1,
            "" },
        { "a read-only folder", [] (const juce::File& f)
            { return writeWhole (f, twoEntries()); },
            2,
            "The library file cannot be written, so saves last for this session only: its folder is read-only (Permission denied).",
            0555,
            true },
        { "a folder that cannot be entered", [] (const juce::File& f)
            { return writeWhole (f, twoEntries()); },
            0,
            "The library file is unreadable and is left as it is, with nothing saved over it: its folder cannot be read (Permission denied).",
            0,
            true },
    };
}

/** Paints the view as the framework would; the painting thread's processor time it took, in milliseconds. */
double timedPaint (DiagnosticLibraryComponent& view)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    juce::Graphics g (image);
    const auto start = test_utils::threadProcessorMs();
    view.paint (g);
    return test_utils::threadProcessorMs() - start;
}

/** The folder of `file` emptied, with the rights it had, and every folder above it open to an ordinary user. */
void resetFolder (const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    chmod (folder.getFullPathName().toRawUTF8(), 0755);
    folder.deleteRecursively();
    folder.getSiblingFile ("elsewhere").deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());

    for (auto above = folder; above != test_utils::testHome().getParentDirectory(); above = above.getParentDirectory())
        chmod (above.getFullPathName().toRawUTF8(), 0755);
}
} // namespace

TEST (LibraryHostilePaths, EachIsLoadedToldAndLetGoWithinBoundsInBoundedMemory)
{
    const auto file = getDiagnosticLibraryFile();
    const auto makeView = []
    {
        auto view = std::make_unique<DiagnosticLibraryComponent> ([]
            { return juce::String ("Target"); },
            []
            { return juce::String ("Acme"); });
        view->setSize (1080, 760);
        return view;
    };

    // The process's fonts and glyphs, the notice's among them, are made once before anything is timed.
    resetFolder (file);
    releaseDiagnosticLibrary();
    ASSERT_TRUE (file.create());

    {
        auto view = makeView();
        timedPaint (*view);

        test_utils::waitWhileMessagesRun ([]
            { return diagnosticLibrary().isLoaded(); },
            (int) loadBoundMs,
            2);

        timedPaint (*view);
    }

    resetPeakMemory();
    const auto residentBeforeKb = processMemoryKb ("VmRSS");

    const auto cases = hostileCases();

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.what);
        resetFolder (file);
        releaseDiagnosticLibrary();
        ASSERT_TRUE (c.make (file));
        chmod (file.getParentDirectory().getFullPathName().toRawUTF8(), (mode_t) c.folderMode);

        juce::Image shot;

        {
            const OrdinaryUserRights rights (c.ordinaryUser);

            // The view's first paint asks for the read and does not wait for it.
            auto view = makeView();
            EXPECT_LE (timedPaint (*view), paintBoundMs) << "first paint, the read under way";

            EXPECT_TRUE (test_utils::waitWhileMessagesRun ([]
                { return diagnosticLibrary().isLoaded(); },
                (int) loadBoundMs,
                2))
                << "not loaded within " << loadBoundMs << " ms";
            EXPECT_EQ ((int) getLibraryEntries().size(), c.entries);
            EXPECT_EQ (diagnosticLibrary().getNotice(), juce::String (c.notice));
            EXPECT_LE (timedPaint (*view), paintBoundMs) << "first paint with the list in";

            if (juce::String (c.what).contains ("10 MB"))
            {
                // Cut when read, so every later use of the name is short; shown ending in an ellipsis.
                const auto& target = getLibraryEntries().front()->target;
                EXPECT_EQ (target.length(), maxLibraryNameLength);
                EXPECT_TRUE (target.endsWith (juce::String::charToString (0x2026)));
            }

            if (juce::String (c.notice).contains (keptAside))
            {
                // The entry itself is what moved: a link stays a link, a pipe a pipe.
                const auto aside = file.getSiblingFile ("diagnostic-library.unreadable.xml");
                struct stat moved
                {
                };
                EXPECT_EQ (lstat (aside.getFullPathName().toRawUTF8(), &moved), 0);
                EXPECT_FALSE (file.exists());
            }

            shot = view->createComponentSnapshot (view->getLocalBounds());
            view.reset();
            const auto releaseStart = nowMs();
            releaseDiagnosticLibrary();
            EXPECT_LE (nowMs() - releaseStart, releaseBoundMs) << "released once loaded";
        }

        EXPECT_LT (processMemoryKb ("VmHWM") - residentBeforeKb, memoryGrowthBoundKb);
        test_utils::writeScreenshot (shot, "library-view-hostile-" + juce::String (i) + ".png");
    }

    chmod (file.getParentDirectory().getFullPathName().toRawUTF8(), 0755);
    releaseDiagnosticLibrary();
}

TEST (LibraryHostilePaths, LettingAStoreGoNeverWaitsForItsReadOrWrite)
{
    // Stores of their own folders, let go while their first pass runs, as a host releases an
    // instance 200 ms after its editor opened: the host's thread never waits for that pass.
    const auto base = test_utils::testHome().getChildFile ("released-stores");

    for (const auto& c : hostileCases())
    {
        if (c.ordinaryUser)
            continue;

        SCOPED_TRACE (c.what);
        const auto folder = base.getNonexistentChildFile ("case", {}, false);
        ASSERT_TRUE (folder.createDirectory());
        const auto file = folder.getChildFile ("diagnostic-library.xml");
        ASSERT_TRUE (c.make (file));

        auto store = std::make_unique<DiagnosticLibraryStore> (file, DiagnosticLibraryStore::FileWriter(), DiagnosticLibraryStore::Threading::background);
        store->load();
        store->append (namedEntry ("saved just before the release"));
        store->save();
        juce::Thread::sleep (2);

        const auto start = nowMs();
        store.reset();
        EXPECT_LE (nowMs() - start, releaseBoundMs);
    }

    // What was saved before the release still reaches a file that can be written: the writing
    // pass finishes on the store's own thread, leaving a whole file.
    const auto folder = base.getNonexistentChildFile ("saved", {}, false);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("diagnostic-library.xml");
    ASSERT_TRUE (writeWhole (file, header + "<ENTRY key=\"big\" target=\"Big\"><TRACE_REPORT>" + std::string (16 << 20, '0') + "</TRACE_REPORT></ENTRY>" + footer));

    {
        DiagnosticLibraryStore store (file, DiagnosticLibraryStore::FileWriter(), DiagnosticLibraryStore::Threading::background);
        store.append (namedEntry ("late"));
        store.save();
    }

    test_utils::waitUntil ([&file]
        { return keysInFile (file).joinIntoString (",") == "big,late"; },
        120000,
        20);

    EXPECT_EQ (keysInFile (file).joinIntoString (","), "big,late");
}

TEST (LibraryHostilePaths, OnlyRegularFilesAreReadAndTheByteBoundRunsWithTheRead)
{
    const auto folder = test_utils::testHome().getChildFile ("bounded-reads");
    ASSERT_TRUE (folder.createDirectory());
    const auto dangling = folder.getChildFile ("dangling");
    ASSERT_EQ (symlink (folder.getChildFile ("gone").getFullPathName().toRawUTF8(), dangling.getFullPathName().toRawUTF8()), 0);

    // A file of the kernel's reports its size as 0 and holds more: the bound counts what arrives.
    const juce::File status ("/proc/self/status");
    ASSERT_EQ (status.getSize(), 0);

    struct Case
    {
        juce::File file;
        juce::int64 maxBytes;
        BoundedFileRead::Outcome outcome;
    };
    const Case cases[] {
        { status, 1 << 20, BoundedFileRead::read },
        { status, 64, BoundedFileRead::unreadable },
        { folder.getChildFile ("missing"), 1 << 20, BoundedFileRead::absent },
        { dangling, 1 << 20, BoundedFileRead::absent },
        { folder, 1 << 20, BoundedFileRead::unreadable },
    };

    for (const auto& c : cases)
    {
        const auto read = readRegularFileWithin (c.file, c.maxBytes);
        EXPECT_EQ (read.outcome, c.outcome) << c.file.getFullPathName() << " " << c.maxBytes << ": " << read.problem;
        EXPECT_LE ((juce::int64) read.bytes.getSize(), c.maxBytes);

        if (c.outcome == BoundedFileRead::read)
        {
            EXPECT_GT (read.bytes.getSize(), 64u);
        }
    }

    // An abandoned read stops between its chunks.
    const std::atomic<bool> abandon { true };
    EXPECT_EQ (readRegularFileWithin (status, 1 << 20, &abandon).outcome, BoundedFileRead::abandoned);
}
} // namespace library_hostile_paths_test
