#include "library/DiagnosticLibraryStore.h"

#include "library/LibraryXml.h"
#include "report/AtomicFileWrite.h"

DiagnosticLibraryStore::DiagnosticLibraryStore (juce::File libraryFile, FileWriter fileWriter, Threading threadingToUse)
    : file (std::move (libraryFile))
    , writer (fileWriter != nullptr ? std::move (fileWriter) : FileWriter (replaceFileAtomically))
    , threading (threadingToUse)
{
    if (threading == Threading::background)
        worker = std::thread ([this]
            { workLoop(); });
}

DiagnosticLibraryStore::~DiagnosticLibraryStore()
{
    if (worker.joinable())
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }

        wake.notify_all();
        worker.join(); // the queued passes run first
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
    keepNewestLibraryEntries (list);
}

bool DiagnosticLibraryStore::save (WriteDone done)
{
    load();

    if (auto changes = changesBetween (baseline, list); ! changes.empty())
        unwritten.push_back ({ ++nextBatch, std::move (changes) });

    baseline = list;

    if (unwritten.empty())
    {
        if (done != nullptr)
            done (true);

        return true;
    }

    // Every pass carries all that is not yet known to be written, so a later pass stands in for
    // the ones before it and a failed write is tried again.
    Pass pass;
    pass.lastBatch = unwritten.back().id;
    pass.reuse = list;

    for (const auto& batch : unwritten)
        pass.changes.insert (pass.changes.end(), batch.changes.begin(), batch.changes.end());

    if (done != nullptr)
        pass.dones.push_back (std::move (done));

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
        std::unique_lock<std::mutex> lock (mutex);
        idle.wait (lock, [this]
            { return queued.empty() && ! busy; });
    }

    cancelPendingUpdate();
    handleAsyncUpdate();
}

//==============================================================================
void DiagnosticLibraryStore::send (Pass pass)
{
    if (threading == Threading::caller)
    {
        takeIn (run (pass));
        return;
    }

    {
        const std::lock_guard<std::mutex> lock (mutex);
        queued.push_back (std::move (pass));
    }

    wake.notify_one();
}

DiagnosticLibraryStore::Finished DiagnosticLibraryStore::run (const Pass& pass) const
{
    return { passOverLibraryFile (file, pass.changes, writer, pass.reuse), pass.lastBatch, pass.dones };
}

void DiagnosticLibraryStore::workLoop()
{
    std::unique_lock<std::mutex> lock (mutex);

    for (;;)
    {
        wake.wait (lock, [this]
            { return stopping || ! queued.empty(); });

        if (queued.empty())
            return;

        // The last pass carries the changes of those before it: it runs for all of them.
        auto pass = std::move (queued.back());
        queued.pop_back();
        std::vector<WriteDone> dones;

        for (auto& earlier : queued)
            dones.insert (dones.end(), earlier.dones.begin(), earlier.dones.end());

        dones.insert (dones.end(), pass.dones.begin(), pass.dones.end());
        pass.dones = std::move (dones);
        queued.clear();
        busy = true;

        lock.unlock();
        auto result = run (pass);
        lock.lock();

        finished.push_back (std::move (result));
        busy = false;
        idle.notify_all();
        triggerAsyncUpdate();
    }
}

void DiagnosticLibraryStore::handleAsyncUpdate()
{
    std::vector<Finished> arrived;

    {
        const std::lock_guard<std::mutex> lock (mutex);
        arrived.swap (finished);
    }

    for (auto& result : arrived)
        takeIn (std::move (result));
}

void DiagnosticLibraryStore::takeIn (Finished finished)
{
    const auto written = finished.result.written;

    if (written)
        unwritten.erase (std::remove_if (unwritten.begin(), unwritten.end(), [&] (const Batch& batch)
                             { return batch.id <= finished.lastBatch; }),
            unwritten.end());

    // What the file holds, with what is still on its way there, and what the callers changed
    // since their last save. A file that could not be read tells nothing: the list stays.
    if (finished.result.read)
    {
        const auto unsaved = changesBetween (baseline, list);
        baseline = std::move (finished.result.entries);

        for (const auto& batch : unwritten)
            applyChanges (baseline, batch.changes);

        list = baseline;
        applyChanges (list, unsaved);
    }

    firstReadDone = true;
    ++revision;

    if (finished.result.keptAside != juce::File())
        notice = "The library file was unreadable; it is kept as " + finished.result.keptAside.getFileName() + ".";

    for (const auto& done : finished.dones)
        if (done != nullptr)
            done (written);
}
