/*
 * Answers questions about saved states grouped by setup, working on lists of entry pointers and
 * returning pointers taken from the list it was given. findLatest walks a list from its newest end
 * for the first entry of one identity key and context that passes a kind test, and the four
 * finders differ only in that test. The remove functions work on the owning vector and erase in
 * place with remove_if, which keeps the survivors' order.
 */
#include "library/LibrarySetups.h"

#include "library/LibraryLabels.h"

#include <algorithm>

namespace
{
template <typename Predicate>
const LibraryStateEntry* findLatest (const LibraryEntryList& library, const juce::String& target, const juce::String& manufacturer, const juce::String& contextLabel, Predicate&& kind)
{
    const auto identity = makeIdentityKey (target, manufacturer);

    // Reverse iteration makes the first match the last-added one; null elements are skipped, and
    // null is returned for an empty list or no match.
    for (auto it = library.rbegin(); it != library.rend(); ++it)
    {
        const auto* entry = *it;

        // The context must match exactly, while target and maker go through identity keys, so
        // blanks around them and the maker's case do not count here; isInSetup compares raw target
        // texts.
        if (entry != nullptr && entry->contextLabel == contextLabel && kind (*entry) && makeIdentityKey (entry->target, entry->manufacturer) == identity)
            return entry;
    }

    return nullptr;
}

/** Takes `entry` as the newest of a slot unless the slot holds one saved later. */
void keepNewer (const LibraryStateEntry*& slot, const LibraryStateEntry& entry)
{
    // With >=, an equal save time replaces the slot, so of two entries saved in the same
    // millisecond the later one in the list is kept.
    if (slot == nullptr || entry.savedAtMs >= slot->savedAtMs)
        slot = &entry;
}

template <typename Predicate>
int removeEntries (std::vector<LibraryStateEntry>& entries, Predicate&& shouldGo)
{
    const auto before = entries.size();
    entries.erase (std::remove_if (entries.begin(), entries.end(), shouldGo), entries.end());
    return (int) (before - entries.size());
}
} // namespace

bool isFreshLoadState (const LibraryStateEntry& entry) { return entry.stateLabel == "Fresh Load"; }

bool isBookmarkState (const LibraryStateEntry& entry) { return entry.stateLabel == "User Bookmark" || entry.stateLabel == "Reference"; }

bool isInSetup (const LibraryStateEntry& entry, const SetupGroup& group)
{
    return group.target == entry.target && isSameMaker (group.maker, entry.manufacturer) && group.contextLabel == entry.contextLabel;
}

std::vector<SetupGroup> groupEntriesBySetup (const LibraryEntryList& entries)
{
    std::vector<SetupGroup> groups;

    for (const auto* entry : entries)
    {
        if (entry == nullptr)
            continue;

        // A linear search per entry, so n entries in g setups take about n × g comparisons; each
        // group keeps the raw target, maker and context of its first entry.
        auto group = std::find_if (groups.begin(), groups.end(), [entry] (const SetupGroup& g)
            { return isInSetup (*entry, g); });

        if (group == groups.end())
            group = groups.insert (groups.end(), SetupGroup { entry->target, entry->manufacturer, entry->contextLabel });

        // A fresh load is not a bookmark, so it lands in both latestFreshLoad and latestState.
        if (isFreshLoadState (*entry))
            keepNewer (group->latestFreshLoad, *entry);

        if (isBookmarkState (*entry))
            keepNewer (group->latestBookmark, *entry);
        else
            keepNewer (group->latestState, *entry);
    }

    return groups;
}

const LibraryStateEntry* pickFocusedEntry (const LibraryEntryList& entries, const juce::String& hoveredKey, const juce::String& selectedKey)
{
    if (entries.empty())
        return nullptr;

    // Only the first non-empty key is looked up: the break after its search means a hovered key
    // that matches nothing falls to the last entry without trying the selected key.
    for (const auto& key : { hoveredKey, selectedKey })
    {
        if (key.isEmpty())
            continue;

        for (const auto* entry : entries)
            if (entry != nullptr && entry->key == key)
                return entry;

        break; // a key that matches nothing falls back to the latest state
    }

    return entries.back();
}

const LibraryStateEntry* findLatestFreshLoad (const LibraryEntryList& library, const juce::String& target, const juce::String& manufacturer, const juce::String& contextLabel)
{
    return findLatest (library, target, manufacturer, contextLabel, isFreshLoadState);
}

const LibraryStateEntry* findLatestBookmark (const LibraryEntryList& library, const juce::String& target, const juce::String& manufacturer, const juce::String& contextLabel)
{
    return findLatest (library, target, manufacturer, contextLabel, isBookmarkState);
}

const LibraryStateEntry* findLatestOtherState (const LibraryEntryList& library, const juce::String& target, const juce::String& manufacturer, const juce::String& contextLabel)
{
    return findLatest (library, target, manufacturer, contextLabel, [] (const LibraryStateEntry& e)
        { return ! isBookmarkState (e); });
}

const LibraryStateEntry* findPreviousState (const LibraryEntryList& library, const LibraryStateEntry& focused)
{
    // Only strictly earlier save times count, so the focused entry itself, or one saved in the
    // same millisecond, is never returned.
    return findLatest (library, focused.target, focused.manufacturer, focused.contextLabel, [&focused] (const LibraryStateEntry& e)
        { return ! isBookmarkState (e) && e.savedAtMs < focused.savedAtMs; });
}

LibraryEntryList entriesOfIdentity (const LibraryEntryList& entries, const juce::String& identityKey)
{
    LibraryEntryList matching;

    // An empty identity key takes every non-null entry; null elements are dropped either way.
    for (const auto* entry : entries)
        if (entry != nullptr && (identityKey.isEmpty() || makeIdentityKey (entry->target, entry->manufacturer) == identityKey))
            matching.push_back (entry);

    return matching;
}

int removeEntriesWithKey (std::vector<LibraryStateEntry>& entries, const juce::String& key)
{
    return removeEntries (entries, [&key] (const LibraryStateEntry& e)
        { return e.key == key; });
}

int removeSetupEntries (std::vector<LibraryStateEntry>& entries, const juce::String& identityKey, const juce::String& contextLabel)
{
    // The identity goes through makeIdentityKey, as in the finders, so a setup found by them is
    // the one erased here.
    return removeEntries (entries, [&] (const LibraryStateEntry& e)
        { return e.contextLabel == contextLabel && makeIdentityKey (e.target, e.manufacturer) == identityKey; });
}
