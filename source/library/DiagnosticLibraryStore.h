#pragma once

#include "library/LibraryStateEntry.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/**
    The saved traces and states of one library file: the list in memory is the truth, read
    from the file once and written whole after each change. Every operation reads the file
    first, so nothing added before the first read can push the file's entries out.

    A file that stands in the way but cannot be read (damaged, truncated, another root, a
    folder), or that a newer version wrote, is kept under another name before the first
    save replaces it. Message thread only.
*/
class DiagnosticLibraryStore
{
public:
    /** Replaces `target` with the bytes and says whether it now holds them; the target's folder exists. */
    using FileWriter = std::function<bool (const juce::File& target, const void* data, size_t numBytes)>;

    /** Without a writer, the file is replaced atomically (temporary file, flush, rename). */
    explicit DiagnosticLibraryStore (juce::File libraryFile, FileWriter writer = {});

    const juce::File& getFile() const noexcept { return file; }

    /** Reads the file into the list the first time; every later call returns at once. */
    void load();

    /** The list, oldest first. Callers change it and then call save(). */
    std::vector<LibraryStateEntry>& entries();

    /** Pointers to every entry, oldest first; valid until the list next changes. */
    std::vector<const LibraryStateEntry*> getEntries();

    /** Adds the newest entry and erases the oldest beyond 96; the file is written by save(). */
    void append (LibraryStateEntry entry);

    /**
        Writes the newest 96 entries over the file. False when the file was not replaced:
        the old file is left as it was and the list in memory is kept either way.
    */
    bool save();

private:
    bool keepAsideWhatCannotBeRead();

    juce::File file;
    FileWriter writer;
    std::vector<LibraryStateEntry> list;
    bool loaded = false;
    juce::String asideLabel; // set while the file's place holds something the next save must keep

    JUCE_DECLARE_NON_COPYABLE (DiagnosticLibraryStore)
};
