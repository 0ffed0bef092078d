#include "report/TraceFolderWriter.h"

#include "report/AtomicFileWrite.h"

#include <mutex>

namespace
{
thread_local int audioCallbackDepth = 0;

/** Held around every write, so no two threads write a trace-folder file at once. */
std::mutex& traceFileMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

TraceFolderWriter::ScopedAudioThread::ScopedAudioThread() noexcept { ++audioCallbackDepth; }
TraceFolderWriter::ScopedAudioThread::~ScopedAudioThread() noexcept { --audioCallbackDepth; }

bool TraceFolderWriter::mayWriteNow() noexcept
{
    return audioCallbackDepth == 0;
}

void TraceFolderWriter::markPending (int file) noexcept
{
    if (isKnownFile (file))
        pending[file].store (true);
}

void TraceFolderWriter::clearPending (int file) noexcept
{
    if (isKnownFile (file))
        pending[file].store (false);
}

bool TraceFolderWriter::deferredOnAudioThread (int file) noexcept
{
    if (mayWriteNow())
        return false;

    markPending (file);
    return true;
}

bool TraceFolderWriter::isPending (int file) const noexcept
{
    return isKnownFile (file) && pending[file].load();
}

bool TraceFolderWriter::hasPendingWrites() const noexcept
{
    for (const auto& mark : pending)
        if (mark.load())
            return true;

    return false;
}

juce::Result TraceFolderWriter::write (int file, const juce::File& target, const juce::String& text)
{
    if (deferredOnAudioThread (file))
        return juce::Result::fail ("Trace files are not written on the audio thread.");

    const std::lock_guard<std::mutex> lock (traceFileMutex());

    if (observer)
        observer (file, std::this_thread::get_id());

    // Cleared before writing, so a mark set meanwhile is kept for the next publish.
    const auto wasPending = isPending (file);
    clearPending (file);

    // The debug state is rewritten on every tick of a trace; waiting for the disk each time was
    // a large part of a trace's time. Reports and session files still reach the disk at once.
    const auto written = replaceFileAtomicallyWithReason (target, text.toRawUTF8(), text.getNumBytesAsUTF8(), file != traceFileDebugState);

    if (written.failed())
    {
        if (wasPending)
            markPending (file);

        return juce::Result::fail ("Could not write " + target.getFullPathName() + ": " + written.getErrorMessage());
    }

    return juce::Result::ok();
}

void TraceFolderWriter::setWriteObserverForTesting (WriteObserver newObserver)
{
    const std::lock_guard<std::mutex> lock (traceFileMutex());
    observer = std::move (newObserver);
}
