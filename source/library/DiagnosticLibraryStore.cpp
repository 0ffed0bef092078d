#include "library/DiagnosticLibraryStore.h"

#include "library/LibraryXml.h"
#include "report/AtomicFileWrite.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

/** What a background store shares with its thread; the thread keeps it alive after the store has gone. */
struct DiagnosticLibraryStore::Worker
{
    Worker (juce::File fileToUse, FileWriter writerToUse)
        : file (std::move (fileToUse))
        , writer (std::move (writerToUse))
    {
    }

    const juce::File file;
    const FileWriter writer;

    // Under `mutex`
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::vector<Pass> queued;
    std::vector<Finished> finished;
    bool busy = false;
    juce::AsyncUpdater* owner = nullptr; // the store; null once it has gone

    // On the worker's thread: the batches up to this one are in the file. A later pass, which
    // carries them again until the store hears so, must not add them twice: another writer may
    // have evicted them as the oldest meanwhile, and adding them again would put old entries
    // back as the newest and evict newer ones in their place.
    juce::int64 writtenThrough = 0;

    std::atomic<bool> released { false }; // the store has gone: reads are given up, writes finish
    std::atomic<bool> done { false }; // the thread has left its loop and is about to end
};

namespace
{
/**
    The threads of stores that have gone. A finished one is joined when the next is handed in;
    the rest when the module unloads, before the code they run goes with it.
*/
class RetiredThreads
{
public:
    static RetiredThreads& instance()
    {
        static RetiredThreads threads;
        return threads;
    }

    void add (std::thread thread, std::shared_ptr<const std::atomic<bool>> done)
    {
        const std::lock_guard<std::mutex> lock (mutex);

        for (auto i = retired.begin(); i != retired.end();)
        {
            if (i->done->load())
            {
                i->thread.join(); // it is ending: a matter of microseconds
                i = retired.erase (i);
            }
            else
            {
                ++i;
            }
        }

        retired.push_back ({ std::move (thread), std::move (done) });
    }

    ~RetiredThreads()
    {
        for (auto& r : retired)
            r.thread.join();
    }

private:
    struct Retired
    {
        std::thread thread;
        std::shared_ptr<const std::atomic<bool>> done;
    };

    std::mutex mutex;
    std::vector<Retired> retired;
};
} // namespace

DiagnosticLibraryStore::DiagnosticLibraryStore (juce::File libraryFile, FileWriter fileWriter, Threading threadingToUse)
    : file (std::move (libraryFile))
    , writer (fileWriter != nullptr ? std::move (fileWriter) : FileWriter (replaceFileAtomically))
    , threading (threadingToUse)
{
    if (threading == Threading::background)
    {
        worker = std::make_shared<Worker> (file, writer);
        worker->owner = this;
        thread = std::thread ([shared = worker]
            { workLoop (*shared); });
    }
}

DiagnosticLibraryStore::~DiagnosticLibraryStore()
{
    if (worker != nullptr)
    {
        {
            const std::lock_guard<std::mutex> lock (worker->mutex);
            worker->owner = nullptr;
            worker->released = true;
        }

        worker->wake.notify_all();
        RetiredThreads::instance().add (std::move (thread), std::shared_ptr<const std::atomic<bool>> (worker, &worker->done));
    }

    cancelPendingUpdate();
}

void DiagnosticLibraryStore::load()
{
    if (loadStarted)
        return;

    // Set first, so the first read is asked for once.
    loadStarted = true;
    send ({});
}

std::vector<LibraryStateEntry>& DiagnosticLibraryStore::entries()
{
    load();
    return list;
}

std::vector<const LibraryStateEntry*> DiagnosticLibraryStore::getEntries()
{
    load();
    std::vector<const LibraryStateEntry*> pointers;
    pointers.reserve (list.size());

    for (const auto& entry : list)
        pointers.push_back (&entry);

    return pointers;
}

void DiagnosticLibraryStore::append (LibraryStateEntry entry)
{
    load();
    list.push_back (std::move (entry));

    for (size_t i = 0; i + (size_t) maxLibraryEntries < list.size(); ++i)
        leftTheFullList.insert (list[i].key);

    keepNewestLibraryEntries (list);
}

bool DiagnosticLibraryStore::save (WriteDone done)
{
    load();

    if (auto changes = changesSinceLastSave(); ! changes.empty())
        unwritten.push_back ({ ++nextBatch, std::move (changes), leftTheFullList });

    baseline = list;
    leftTheFullList.clear();

    if (unwritten.empty())
    {
        if (done != nullptr)
            done ({});

        return true;
    }

    // Every pass carries all that is not yet known to be written, so a later pass stands in for
    // the ones before it and a failed write is tried again.
    Pass pass;
    pass.lastBatch = unwritten.back().id;
    pass.reuse = list;

    pass.batches = unwritten;
    pass.tellers.push_back ({ nextBatch, std::move (done) });

    const auto batch = pass.lastBatch;
    send (std::move (pass));

    // Inside the call, a batch the file now holds has left the unwritten ones.
    return threading == Threading::background || unwritten.empty() || unwritten.back().id < batch;
}

void DiagnosticLibraryStore::flush()
{
    if (threading == Threading::caller)
        return;

    {
        std::unique_lock<std::mutex> lock (worker->mutex);
        worker->idle.wait (lock, [this]
            { return worker->queued.empty() && ! worker->busy; });
    }

    cancelPendingUpdate();
    handleAsyncUpdate();
}

//==============================================================================
void DiagnosticLibraryStore::send (Pass pass)
{
    if (threading == Threading::caller)
    {
        takeIn (run (file, writer, pass, 0)); // written batches have left `unwritten` already
        return;
    }

    {
        const std::lock_guard<std::mutex> lock (worker->mutex);
        worker->queued.push_back (std::move (pass));
    }

    worker->wake.notify_one();
}

DiagnosticLibraryStore::Finished DiagnosticLibraryStore::run (const juce::File& file, const FileWriter& writer, const Pass& pass, juce::int64 writtenThrough, const std::atomic<bool>* abandon)
{
    LibraryChanges changes;

    for (const auto& batch : pass.batches)
        if (batch.id > writtenThrough)
            changes.insert (changes.end(), batch.changes.begin(), batch.changes.end());

    return { passOverLibraryFile (file, changes, writer, pass.reuse, abandon), pass.lastBatch, pass.tellers };
}

void DiagnosticLibraryStore::workLoop (Worker& w)
{
    std::unique_lock<std::mutex> lock (w.mutex);

    for (;;)
    {
        w.wake.wait (lock, [&w]
            { return w.released || ! w.queued.empty(); });

        if (w.queued.empty())
            break;

        // The last pass carries the changes of those before it: it runs for all of them.
        auto pass = std::move (w.queued.back());
        w.queued.pop_back();
        std::vector<Teller> tellers;

        for (auto& earlier : w.queued)
            tellers.insert (tellers.end(), earlier.tellers.begin(), earlier.tellers.end());

        tellers.insert (tellers.end(), pass.tellers.begin(), pass.tellers.end());
        pass.tellers = std::move (tellers);
        w.queued.clear();

        // Once the store has gone nobody waits for a read; what it saved is still written.
        if (w.released && (pass.batches.empty() || pass.lastBatch <= w.writtenThrough))
            continue;

        w.busy = true;
        lock.unlock();
        auto result = run (w.file, w.writer, pass, w.writtenThrough, &w.released);
        lock.lock();
        w.busy = false;

        if (result.result.written)
            w.writtenThrough = std::max (w.writtenThrough, result.lastBatch);

        if (w.owner != nullptr)
        {
            w.finished.push_back (std::move (result));
            w.owner->triggerAsyncUpdate();
        }

        w.idle.notify_all();
    }

    w.done = true;
}

void DiagnosticLibraryStore::handleAsyncUpdate()
{
    std::vector<Finished> arrived;

    {
        const std::lock_guard<std::mutex> lock (worker->mutex);
        arrived.swap (worker->finished);
    }

    for (auto& result : arrived)
        takeIn (std::move (result));
}

LibraryChanges DiagnosticLibraryStore::changesSinceLastSave() const
{
    // What the list let go to keep 96 is no erasure: the file keeps its own newest 96, and the
    // write that takes an entry out of it tells so. Erasing it by key would take out an entry
    // that another process has taken out and told already, or made room for meanwhile.
    auto changes = changesBetween (baseline, list);
    changes.erase (std::remove_if (changes.begin(), changes.end(), [this] (const LibraryChange& change)
                       { return change.kind == LibraryChange::erase && leftTheFullList.count (change.key) > 0; }),
        changes.end());
    return changes;
}

void DiagnosticLibraryStore::noteEntriesLeftOut (const LibraryChanges& unsaved)
{
    // Whatever the list lost to its cap as it took the file in, beside what the callers erased.
    std::set<juce::String> kept, erased;

    for (const auto& entry : list)
        kept.insert (entry.key);

    for (const auto& change : unsaved)
        if (change.kind == LibraryChange::erase)
            erased.insert (change.key);

    leftTheFullList.clear();

    const auto noteIfLeftOut = [&] (const juce::String& key)
    {
        if (kept.count (key) == 0 && erased.count (key) == 0)
            leftTheFullList.insert (key);
    };

    for (const auto& entry : baseline)
        noteIfLeftOut (entry.key);

    for (const auto& change : unsaved)
        if (change.kind == LibraryChange::add)
            noteIfLeftOut (change.key);
}

void DiagnosticLibraryStore::takeIn (Finished finished)
{
    const auto outcomes = outcomesOf (finished);

    if (finished.result.written)
        unwritten.erase (std::remove_if (unwritten.begin(), unwritten.end(), [&] (const Batch& batch)
                             { return batch.id <= finished.lastBatch; }),
            unwritten.end());

    // What the file holds, with what is still on its way there, and what the callers changed
    // since their last save. A file that could not be read tells nothing: the list stays.
    if (finished.result.read)
    {
        const auto unsaved = changesSinceLastSave();
        baseline = std::move (finished.result.entries);

        for (const auto& batch : unwritten)
            applyChanges (baseline, batch.changes);

        list = baseline;
        applyChanges (list, unsaved);
        noteEntriesLeftOut (unsaved);
    }

    firstReadDone = true;
    ++revision;
    updateNotice (finished.result);

    for (size_t i = 0; i < finished.tellers.size(); ++i)
        if (finished.tellers[i].done != nullptr)
            finished.tellers[i].done (outcomes[i]);
}

std::vector<DiagnosticLibraryStore::WriteOutcome> DiagnosticLibraryStore::outcomesOf (const Finished& finished) const
{
    // Each save of the pass hears how the write went. What the write removed is told to the
    // save whose entries made room for it (its batch let the entry go from a full list), and
    // otherwise to the newest save, whose write it is as well. The batches are still unwritten.
    const auto& tellers = finished.tellers;
    std::vector<WriteOutcome> outcomes (tellers.size(), WriteOutcome { finished.result.written, {}, {} });
    auto newest = tellers.size();

    for (auto i = tellers.size(); i-- > 0 && newest == tellers.size();)
        if (tellers[i].done != nullptr)
            newest = i;

    for (const auto& entry : finished.result.removedToMakeRoom)
    {
        const auto letGo = std::find_if (unwritten.begin(), unwritten.end(), [&] (const Batch& batch)
            { return batch.id <= finished.lastBatch && batch.leftTheFullList.count (entry.key) > 0; });
        auto teller = newest;

        if (letGo != unwritten.end())
        {
            const auto own = std::find_if (tellers.begin(), tellers.end(), [&] (const Teller& t)
                { return t.batch == letGo->id && t.done != nullptr; });

            if (own != tellers.end())
                teller = (size_t) std::distance (tellers.begin(), own);
        }

        if (teller < tellers.size())
            (letGo != unwritten.end() ? outcomes[teller].removedFromFull : outcomes[teller].removedFilledMeanwhile).push_back (entry);
    }

    return outcomes;
}

void DiagnosticLibraryStore::updateNotice (const LibraryFilePass& pass)
{
    // What happened comes first, the reason last: a short line shows the first part.
    if (pass.keptAside != juce::File())
        keptAsideNotice = "The library file was unreadable and is kept as " + pass.keptAside.getFileName() + ": " + pass.unreadableBecause + ".";

    if (pass.keptWhole != juce::File())
        keptAsideNotice = "All " + juce::String (pass.entriesKeptWhole) + " library entries are kept in " + pass.keptWhole.getFileName() + "; the library keeps the newest "
                          + juce::String (maxLibraryEntries) + ".";

    if (! pass.read)
        notice = "The library file is unreadable and is left as it is, with nothing saved over it: " + pass.unreadableBecause + ".";
    else if (pass.folderProblem.isNotEmpty())
        notice = "The library file cannot be written, so saves last for this session only: " + pass.folderProblem + ".";
    else
        notice = keptAsideNotice;
}
