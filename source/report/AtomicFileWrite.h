#pragma once

#include <juce_core/juce_core.h>

/**
    Replaces `target` with the bytes through a temporary file in the same folder, flushed
    to disk and then renamed over the target, so a reader sees the old file or the new one
    and never a part. The folder must exist. On failure the temporary file is removed, the
    target is left as it was and the result is false.
*/
bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes);
