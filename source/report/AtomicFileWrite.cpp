#include "report/AtomicFileWrite.h"

namespace
{
bool replaceThroughTemporaryFile (const juce::File& target, const void* data, size_t numBytes, bool syncToDisk)
{
    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        // Unbuffered: the one write goes straight to the file, so its result is the write's own.
        juce::FileOutputStream out (temporary.getFile(), 0);

        if (! out.openedOk())
            return false;

        if (! out.write (data, numBytes))
            return false;

        if (syncToDisk)
            out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // The temporary file is deleted with `temporary` when the rename fails.
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes)
{
    return replaceThroughTemporaryFile (target, data, numBytes, true);
}

bool replaceFileAtomicallyWithoutSync (const juce::File& target, const void* data, size_t numBytes)
{
    return replaceThroughTemporaryFile (target, data, numBytes, false);
}
