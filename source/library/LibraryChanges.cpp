/*
 * Computes keyed differences between two lists of library entries and replays them, either onto an
 * in-memory list or onto the ENTRY elements of a library XML document. changesBetween builds the
 * list that both applyChanges overloads walk in order: erases first, then adds and updates. The
 * XML overload rebuilds each changed element from its entry but carries over the attributes and
 * non-report children it does not set itself. It then removes unusable elements and the oldest
 * usable ones beyond maxLibraryEntries, and turns what it removed back into entries for the
 * caller.
 */
#include "library/LibraryChanges.h"

#include "library/LibraryXml.h"

#include <algorithm>
#include <set>

namespace
{
// Returns the first entry with the key, or null. changesBetween calls it once per entry of the
// second list, so the diff scans the first list each time.
const LibraryStateEntry* findByKey (const std::vector<LibraryStateEntry>& entries, const juce::String& key)
{
    const auto found = std::find_if (entries.begin(), entries.end(), [&] (const LibraryStateEntry& e)
        { return e.key == key; });
    return found != entries.end() ? &*found : nullptr;
}

// Returns the first matching ENTRY child. The erase loop in applyChanges calls it repeatedly to
// remove duplicates one at a time.
juce::XmlElement* findElementByKey (juce::XmlElement& root, const juce::String& key)
{
    for (auto* element : root.getChildWithTagNameIterator (libraryEntryTag))
        if (libraryKeyOf (*element) == key)
            return element;

    return nullptr;
}

/** `written` with whatever of `old` it does not set itself: what a newer version stored. */
void keepWhatOnlyTheOldHas (juce::XmlElement& written, const juce::XmlElement& old)
{
    // Attributes are copied only when the freshly written element lacks them, so values this
    // version writes always win.
    for (int i = 0; i < old.getNumAttributes(); ++i)
        if (! written.hasAttribute (old.getAttributeName (i)))
            written.setAttribute (old.getAttributeName (i), old.getAttributeValue (i));

    // Children are matched by tag name only. Text nodes and report children are never carried
    // over, even when the new element has no report.
    for (const auto* child : old.getChildIterator())
        if (! child->isTextElement() && ! child->hasTagName (libraryReportTag) && written.getChildByName (child->getTagName()) == nullptr)
            written.addChildElement (new juce::XmlElement (*child));
}

bool isUsableEntryElement (const juce::XmlElement& element)
{
    return element.getStringAttribute ("key").isNotEmpty() && element.getStringAttribute ("target").isNotEmpty();
}

/** Drops the elements the loader drops (no key or no target), then the oldest beyond 96, which it returns. */
std::vector<LibraryStateEntry> keepNewestValidElements (juce::XmlElement& root)
{
    // Elements are sorted into two lists first and removed afterwards, because deleting a child
    // while iterating the child list would disturb the iteration.
    std::vector<juce::XmlElement*> valid, invalid;

    for (auto* element : root.getChildWithTagNameIterator (libraryEntryTag))
        (isUsableEntryElement (*element) ? valid : invalid).push_back (element);

    for (auto* element : invalid)
        root.removeChildElement (element, true);

    // A scratch root adopts the trimmed elements so readLibraryEntries converts them as it would a
    // file. The elements are deleted with it when the function returns.
    juce::XmlElement removed (libraryRootTag);

    // Document order is taken as age order, so the first valid.size() - maxLibraryEntries elements
    // go: with 100 valid and a limit of 96, i runs 0..3. The comparison is written as an addition
    // so the unsigned subtraction cannot wrap when fewer are held.
    for (size_t i = 0; i + (size_t) maxLibraryEntries < valid.size(); ++i)
    {
        // false keeps the element alive so that it moves into removed instead of being deleted.
        root.removeChildElement (valid[i], false);
        removed.addChildElement (valid[i]);
    }

    return readLibraryEntries (removed);
}
} // namespace

LibraryChanges changesBetween (const std::vector<LibraryStateEntry>& before, const std::vector<LibraryStateEntry>& after)
{
    LibraryChanges changes;
    std::set<juce::String> keysAfter;

    for (const auto& entry : after)
        keysAfter.insert (entry.key);

    // A key repeated in before yields one erase only; that single erase already removes every
    // entry with the key.
    std::set<juce::String> erased;

    for (const auto& entry : before)
        if (keysAfter.count (entry.key) == 0 && erased.insert (entry.key).second)
            changes.push_back ({ LibraryChange::erase, entry.key, std::nullopt });

    // A key found in before becomes an update only when sameLibraryEntry says the entries differ,
    // so unchanged entries produce no change. A key repeated in after is compared against the same
    // first match each time.
    for (const auto& entry : after)
    {
        const auto* old = findByKey (before, entry.key);

        if (old == nullptr)
            changes.push_back ({ LibraryChange::add, entry.key, entry });
        else if (! sameLibraryEntry (*old, entry))
            changes.push_back ({ LibraryChange::update, entry.key, entry });
    }

    return changes;
}

void applyChanges (std::vector<LibraryStateEntry>& entries, const LibraryChanges& changes)
{
    for (const auto& change : changes)
    {
        const auto byKey = [&] (const LibraryStateEntry& e)
        { return e.key == change.key; };

        if (change.kind == LibraryChange::erase)
        {
            // Removes all entries with the key, duplicates included.
            entries.erase (std::remove_if (entries.begin(), entries.end(), byKey), entries.end());
            continue;
        }

        // Add and update both replace the first match in place and keep its position. Only add
        // appends when nothing matches, so an update whose entry is gone is dropped.
        if (const auto found = std::find_if (entries.begin(), entries.end(), byKey); found != entries.end())
            *found = *change.entry;
        else if (change.kind == LibraryChange::add)
            entries.push_back (*change.entry);
    }

    // The cap is applied once, after the whole batch rather than per change.
    keepNewestLibraryEntries (entries);
}

std::vector<LibraryStateEntry> applyChanges (juce::XmlElement& root, const LibraryChanges& changes)
{
    for (const auto& change : changes)
    {
        if (change.kind == LibraryChange::erase)
        {
            // Loops until no element has the key, so every duplicate ENTRY element in the document
            // goes.
            while (auto* element = findElementByKey (root, change.key))
                root.removeChildElement (element, true);

            continue;
        }

        auto written = makeEntryElement (*change.entry);

        if (auto* old = findElementByKey (root, change.key))
        {
            // The merge must happen before the replacement, because replaceChildElement deletes
            // old along with the extra attributes and children only it holds.
            keepWhatOnlyTheOldHas (*written, *old);
            root.replaceChildElement (old, written.release());
        }
        else if (change.kind == LibraryChange::add)
        {
            root.addChildElement (written.release());
        }
    }

    // Trimming runs after every change is applied. It also strips any elements lacking a key or a
    // target that came in from the file.
    return keepNewestValidElements (root);
}

// Uses the same test that keepNewestValidElements keeps by, so a caller can tell before writing
// whether a write would drop entries.
int countUsableEntryElements (const juce::XmlElement& root)
{
    int count = 0;

    for (const auto* element : root.getChildWithTagNameIterator (libraryEntryTag))
        count += isUsableEntryElement (*element) ? 1 : 0;

    return count;
}
