#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <thread>

/**
    The one way trace-folder files reach the disk: each write replaces its file through a
    temporary file and a rename, one write at a time across the process (instances share
    the folder), and never on the audio thread.

    A publish on the audio thread cannot write, so it marks the file pending; the next
    publish on another thread writes it with the contents of that moment and clears the mark.
*/
class TraceFolderWriter
{
public:
    /** The files of the trace folder. */
    enum TraceFile : int
    {
        traceFileDebugState = 0,
        traceFileLastReport,
        traceFileSession,
        traceFileCount
    };

    /** Marks the calling thread as the audio thread while it lives; the audio callback holds one. */
    class ScopedAudioThread
    {
    public:
        ScopedAudioThread() noexcept;
        ~ScopedAudioThread() noexcept;

        JUCE_DECLARE_NON_COPYABLE (ScopedAudioThread)
    };

    /** False while the calling thread runs an audio callback. */
    static bool mayWriteNow() noexcept;

    /** Leaves `file` to the next publish on another thread (safe on the audio thread). */
    void markPending (int file) noexcept;

    /** On the audio thread: marks `file` pending and returns true, so the caller writes nothing. */
    bool deferredOnAudioThread (int file) noexcept;

    /** Drops a pending mark when the file is no longer due (e.g. the session file off the AAX paths). */
    void clearPending (int file) noexcept;

    bool isPending (int file) const noexcept;
    bool hasPendingWrites() const noexcept;

    /**
        Replaces `target` with `text` as UTF-8 without a byte-order mark; the target's folder
        must exist. Success clears the file's pending mark. On the audio thread nothing is
        written: the file is marked pending and the result fails. The debug state is left for
        the system to flush; the other files are flushed to disk before the rename.
    */
    juce::Result write (int file, const juce::File& target, const juce::String& text);

    // Seam for tests: told the file and the writing thread just before every write to disk.
    using WriteObserver = std::function<void (int file, std::thread::id writer)>;
    void setWriteObserverForTesting (WriteObserver newObserver);

private:
    static bool isKnownFile (int file) noexcept { return file >= 0 && file < traceFileCount; }

    std::atomic<bool> pending[traceFileCount] {};
    WriteObserver observer;
};
