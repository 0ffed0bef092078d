#pragma once

#include <juce_core/juce_core.h>

/**
    Replaces `target` with the bytes through a temporary file in the same folder, flushed
    to disk and then renamed over the target, so a reader sees the old file or the new one
    and never a part. The folder must exist. On failure the temporary file is removed, the
    target is left as it was and the result is false.
*/
bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes);

/**
    As replaceFileAtomically, but the bytes are left for the system to flush: readers still see
    the old file or the new one, and a crash of the machine may leave the old one. For files
    rewritten many times a second, where waiting for the disk on every write costs the most.
*/
bool replaceFileAtomicallyWithoutSync (const juce::File& target, const void* data, size_t numBytes);

/**
    As replaceFileAtomically (or, with `syncToDisk` false, its unsynced form), with the reason of
    a failure: the folder refused the temporary file, the disk took only part of the bytes, or
    something that cannot be replaced (a folder) stands at the target's path.
*/
juce::Result replaceFileAtomicallyWithReason (const juce::File& target, const void* data, size_t numBytes, bool syncToDisk);
