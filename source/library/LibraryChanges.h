#pragma once

#include "library/LibraryStateEntry.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/*
    Changes of the library by entry key, so that a process writes only what it changed and
    keeps what others wrote to the same file meanwhile. Any thread.
*/

/** One change: an entry added or changed, or a key erased. */
struct LibraryChange
{
    enum Kind : int
    {
        add, // appended, or put in place of an entry with its key
        update, // put in place of the entry with its key; nothing when that is gone
        erase // every entry with the key removed
    };

    Kind kind = add;
    juce::String key;
    std::optional<LibraryStateEntry> entry; // for add and update
};

using LibraryChanges = std::vector<LibraryChange>;

/** What turns `before` into `after`: erased keys first, then changed and new entries in list order. */
LibraryChanges changesBetween (const std::vector<LibraryStateEntry>& before, const std::vector<LibraryStateEntry>& after);

/** Applies `changes` in order to a list, then keeps its newest 96 entries. */
void applyChanges (std::vector<LibraryStateEntry>& entries, const LibraryChanges& changes);

/**
    Applies `changes` in order to the ENTRY elements of a library document, then removes the
    oldest beyond 96, which it returns (oldest first) for the user to be told. A changed entry
    keeps, beside what this version writes, the attributes and children that only another
    version knows.
*/
std::vector<LibraryStateEntry> applyChanges (juce::XmlElement& root, const LibraryChanges& changes);

/** The ENTRY elements of a library document that the loader takes (a key and a target each). */
int countUsableEntryElements (const juce::XmlElement& root);
