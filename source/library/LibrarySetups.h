#pragma once

#include "library/DisplayProfile.h"
#include "library/LibraryStateEntry.h"

#include <juce_core/juce_core.h>

#include <vector>

/*
    Saved states by setup (one target in one context) and by kind, told by the state label
    alone: "Fresh Load" is a fresh load, "User Bookmark" and "Reference" are bookmarks, every
    other label is an ordinary state. Lists keep library order (oldest first), so "latest" in
    the finders means most recently added. Every pointer points into the list it came from.
*/

bool isFreshLoadState (const LibraryStateEntry& entry);
bool isBookmarkState (const LibraryStateEntry& entry);

/** One setup of a list: its newest fresh load, newest state that is no bookmark, newest bookmark (each may be null). */
struct SetupGroup
{
    juce::String target;
    juce::String maker;
    juce::String contextLabel;
    const LibraryStateEntry* latestFreshLoad = nullptr;
    const LibraryStateEntry* latestState = nullptr; // fresh loads count here too
    const LibraryStateEntry* latestBookmark = nullptr;
};

/** Whether the entry belongs to the setup: the same target and context, and the same maker in any letter case. */
bool isInSetup (const LibraryStateEntry& entry, const SetupGroup& group);

/** The setups of the list in order of first appearance, matched on the raw texts; on equal save times the later entry wins. */
std::vector<SetupGroup> groupEntriesBySetup (const LibraryEntryList& entries);

/** The hovered state, else the selected one, else (also for a key not in the list) the last entry; null for an empty list. */
const LibraryStateEntry* pickFocusedEntry (const LibraryEntryList& entries, const juce::String& hoveredKey, const juce::String& selectedKey);

/** The last-added entry of `library` of this identity and context that is a fresh load / bookmark / not a bookmark. */
const LibraryStateEntry* findLatestFreshLoad (const LibraryEntryList& library, const juce::String& target, const juce::String& manufacturer, const juce::String& contextLabel);
const LibraryStateEntry* findLatestBookmark (const LibraryEntryList& library, const juce::String& target, const juce::String& manufacturer, const juce::String& contextLabel);
const LibraryStateEntry* findLatestOtherState (const LibraryEntryList& library, const juce::String& target, const juce::String& manufacturer, const juce::String& contextLabel);

/** The last-added state of the focused state's identity and context that is no bookmark and was saved before it. */
const LibraryStateEntry* findPreviousState (const LibraryEntryList& library, const LibraryStateEntry& focused);

/** The entries of one target identity in order; every entry when the key is empty. */
LibraryEntryList entriesOfIdentity (const LibraryEntryList& entries, const juce::String& identityKey);

/** Erases the entries with this key, keeping the others' order; the number erased. */
int removeEntriesWithKey (std::vector<LibraryStateEntry>& entries, const juce::String& key);

/** Erases the entries of this identity and exact context label, keeping the others' order; the number erased. */
int removeSetupEntries (std::vector<LibraryStateEntry>& entries, const juce::String& identityKey, const juce::String& contextLabel);
