#pragma once

#include "library/LibraryFile.h"
#include "library/LibraryStateEntry.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

/**
    The saved traces and states of one library file. The list in memory answers at once and
    changes at once; the file is changed by passes that merge this store's changes into what
    it holds by entry key, under a lock shared with every other process and store (see
    LibraryFile.h), so that no save, rename or deletion of another is undone. Each pass also
    reads back what others wrote, and the list takes it in.

    With Threading::background the passes, the first read included, run on a thread of the
    store's own and their results come back on the message thread; with Threading::caller
    they run inside the call. The list and every call are for the message thread only.

    Letting a background store go never waits for its thread: a pass that writes finishes on
    it, one that only reads is given up, and the thread is joined when the module unloads.
*/
class DiagnosticLibraryStore : private juce::AsyncUpdater
{
public:
    using FileWriter = LibraryFileWriter;

    enum class Threading
    {
        caller,
        background
    };

    /** Without a writer, the file is replaced atomically (temporary file, flush, rename). */
    explicit DiagnosticLibraryStore (juce::File libraryFile, FileWriter writer = {}, Threading threading = Threading::caller);

    /** Returns at once; the saves under way still reach the file (see above). */
    ~DiagnosticLibraryStore() override;

    const juce::File& getFile() const noexcept { return file; }

    /** Starts the first read of the file; every later call returns at once. */
    void load();

    /** The first read has come in. */
    bool isLoaded() const noexcept { return firstReadDone; }

    /** The list, oldest first. Callers change it and then call save(). */
    std::vector<LibraryStateEntry>& entries();

    /** Pointers to every entry, oldest first; valid until the list next changes. */
    std::vector<const LibraryStateEntry*> getEntries();

    /**
        Adds the newest entry; beyond 96 the oldest leave the list at once. They are told by the
        save whose write takes them out of the file (see WriteDone), not here: another process
        may have taken them out and told them already, or made room for them meanwhile.
    */
    void append (LibraryStateEntry entry);

    /** What one save's write did, as its caller hears it. */
    struct WriteOutcome
    {
        bool written = true; // the file holds the changes
        std::vector<LibraryStateEntry> removedFromFull; // left the list full as this store saw it: the save's own entries made room
        std::vector<LibraryStateEntry> removedFilledMeanwhile; // saves elsewhere (another window or program) had filled the file
    };

    /**
        Told, on the message thread, how the write went and which entries it removed from the
        file to keep 96 (oldest first; usually none). A removal is told once across all
        processes, by the write that takes the entry out of the file: to the save whose entries
        made room for it in a full list, otherwise to the newest save of that write with a
        WriteDone (when none has one, to nobody).
    */
    using WriteDone = std::function<void (const WriteOutcome& outcome)>;

    /**
        Writes what changed in the list since the last save into the file. When the file could
        not be written, the list keeps the changes and the next save writes them again. False
        when the file is known not to hold them: with Threading::caller the outcome itself,
        in the background always true, the outcome coming to `done`.
    */
    bool save (WriteDone done = {});

    /** Waits for the passes under way and takes their results in (tests, benchmarks, unloading). */
    void flush();

    /** Counts the times the list took in what the file holds: views refill when it moves. */
    juce::int64 getRevision() const noexcept { return revision; }

    /**
        Empty, or what the user is to be told about the file: that it was unreadable, why, and
        where it is kept; that it held more entries than the list keeps, and where all of them
        are kept; or that its folder cannot be read or written, and why.
    */
    const juce::String& getNotice() const noexcept { return notice; }

private:
    struct Batch
    {
        juce::int64 id = 0;
        LibraryChanges changes; // leaves out the entries the list let go to keep 96: the file keeps its own newest 96
        std::set<juce::String> leftTheFullList; // the keys of those entries
    };

    /** A save's caller, and the newest batch as of its save. */
    struct Teller
    {
        juce::int64 batch = 0;
        WriteDone done;
    };

    struct Pass
    {
        std::vector<Batch> batches; // every batch not yet known to be written, oldest first
        std::vector<LibraryStateEntry> reuse;
        juce::int64 lastBatch = 0;
        std::vector<Teller> tellers;
    };

    struct Finished
    {
        LibraryFilePass result;
        juce::int64 lastBatch = 0;
        std::vector<Teller> tellers;
    };

    struct Worker;

    void send (Pass pass);
    static Finished run (const juce::File& file, const FileWriter& writer, const Pass& pass, juce::int64 writtenThrough, const std::atomic<bool>* abandon = nullptr);
    static void workLoop (Worker& worker);
    LibraryChanges changesSinceLastSave() const;
    void noteEntriesLeftOut (const LibraryChanges& unsaved);
    void takeIn (Finished finished);
    std::vector<WriteOutcome> outcomesOf (const Finished& finished) const;
    void updateNotice (const LibraryFilePass& pass);
    void handleAsyncUpdate() override;

    juce::File file;
    FileWriter writer;
    Threading threading;

    // Message thread
    std::vector<LibraryStateEntry> list;
    std::vector<LibraryStateEntry> baseline; // the list as of the last save
    std::vector<Batch> unwritten; // saved but not yet known to be in the file, oldest first
    juce::int64 nextBatch = 0;
    bool loadStarted = false, firstReadDone = false;
    juce::int64 revision = 0;
    juce::String notice, keptAsideNotice;
    std::set<juce::String> leftTheFullList; // keys the list let go to keep 96 since the last save

    // Background only: what the store shares with its thread, which may outlive the store.
    std::shared_ptr<Worker> worker;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (DiagnosticLibraryStore)
};
