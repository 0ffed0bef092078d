#include "report/AtomicFileWrite.h"

namespace
{
juce::String lowerFirst (const juce::String& text)
{
    return text.substring (0, 1).toLowerCase() + text.substring (1);
}
} // namespace

juce::Result replaceFileAtomicallyWithReason (const juce::File& target, const void* data, size_t numBytes, bool syncToDisk)
{
    // A folder in the file's place would be removed by the rename when empty: it is the user's.
    if (target.isDirectory())
        return juce::Result::fail ("a folder stands in its place");

    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        // Unbuffered: the one write goes straight to the file, so its result is the write's own;
        // a write the disk took only part of fails.
        juce::FileOutputStream out (temporary.getFile(), 0);

        if (! out.openedOk())
            return juce::Result::fail ("no file can be made in " + target.getParentDirectory().getFullPathName() + " (" + lowerFirst (out.getStatus().getErrorMessage()) + ")");

        if (! out.write (data, numBytes))
            return juce::Result::fail (out.getStatus().failed() ? lowerFirst (out.getStatus().getErrorMessage())
                                                                : "only part of its " + juce::String ((juce::int64) numBytes) + " bytes fit on the disk");

        if (syncToDisk)
            out.flush();

        if (out.getStatus().failed())
            return juce::Result::fail (lowerFirst (out.getStatus().getErrorMessage()));
    }

    // The temporary file is deleted with `temporary` when the rename fails.
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("it could not be put in place of the file there");

    return juce::Result::ok();
}

bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes)
{
    return replaceFileAtomicallyWithReason (target, data, numBytes, true).wasOk();
}

bool replaceFileAtomicallyWithoutSync (const juce::File& target, const void* data, size_t numBytes)
{
    return replaceFileAtomicallyWithReason (target, data, numBytes, false).wasOk();
}
