#pragma once

#include "library/LibraryChanges.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

/*
    One pass over the library file, made under a lock that every process and every store of
    this process takes for the same file: leftovers of interrupted writes are removed, the
    file is read within bounds, this store's changes are merged into what it holds by entry
    key, and the result replaces it. Any thread; the message thread never waits for it.
*/

/** Largest library file read; 96 saved reverb traces make about 70 MB. */
constexpr juce::int64 maxLibraryFileBytes = (juce::int64) 128 << 20;

/** Deepest element nesting read; the library nests three deep. */
constexpr int maxLibraryNesting = 16;

/** Most elements a library document's root may hold: the list keeps 96, and no version writes more. */
constexpr int maxLibraryElementsRead = 8 * 96;

/** Replaces `target` with the bytes and says whether it now holds them; the target's folder exists. */
using LibraryFileWriter = std::function<bool (const juce::File& target, const void* data, size_t numBytes)>;

/** What a pass found and did. */
struct LibraryFilePass
{
    std::vector<LibraryStateEntry> entries; // what the file holds after the pass, or would have held
    bool written = true; // the changes are in the file (true when there were none)
    bool read = true; // the file was absent or read; false: an unreadable file is still in its place and `entries` says nothing
    juce::File keptAside; // where an unreadable file was moved in this pass; none when nothing was
    juce::File keptWhole; // where a file holding more entries than the list keeps was copied before this pass trimmed it
    int entriesKeptWhole = 0; // how many it held
    std::vector<LibraryStateEntry> removedToMakeRoom; // what the written merge left out beyond the 96 kept (others' saves with this one's), oldest first
    juce::String unreadableBecause; // why the file could not be read, as a clause; empty when it was absent or read
    juce::String folderProblem; // why the file's folder cannot be written to, as a clause; empty when it can
};

/**
    Reads `file` and, when `changes` is not empty, writes it back with them, all under the
    file's lock. A file that cannot be read (over the bounds, not plain XML, truncated, empty,
    another root, a folder, a pipe, a device, a socket) is moved aside as
    "<name>.unreadable<n>.xml" first; one that a newer version wrote is copied aside as
    "<name>.version-<v>.xml", and one that holds more than 96 entries (written by hand or
    another version) as "<name>.<count>-entries.xml", before it is rewritten. Nothing at the path makes the pass wait
    or read more than the size bound. `reuse` holds entries whose copies may stand in for
    equal ones read back, so that what did not change keeps its text buffers. A pass without
    changes stops early once `abandon` turns true; its result then says nothing.
*/
LibraryFilePass passOverLibraryFile (const juce::File& file,
    const LibraryChanges& changes,
    const LibraryFileWriter& writer,
    const std::vector<LibraryStateEntry>& reuse = {},
    const std::atomic<bool>* abandon = nullptr);

/** The hidden temporary files that writes of `file` leave when interrupted. */
juce::Array<juce::File> leftoverTemporaryFiles (const juce::File& file);
