#include "report/AtomicFileWrite.h"

bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes)
{
    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return false;

        if (! out.write (data, numBytes))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // The temporary file is deleted with `temporary` when the rename fails.
    return temporary.overwriteTargetFileWithTemporary();
}
