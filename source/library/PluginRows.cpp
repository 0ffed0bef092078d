/*
 * Groups library entries into one row per identity key of target and maker, counting its states
 * and its distinct context labels as setups. Each row takes its host category, profile, support
 * and texts from its newest save. When the current target has no saved entry, it gets a
 * placeholder row. Makers are then recapitalised against every spelling seen, and the rows are
 * sorted by the chosen mode. Ties fall to the newest save and then to the label.
 */
#include "library/PluginRows.h"

#include "library/LibraryLabels.h"
#include "library/LibraryTextNumbers.h"
#include "library/ProfileInference.h"

#include <algorithm>

namespace
{
const juce::String bullet = juce::String::fromUTF8 ("  \xe2\x80\xa2  "); // two spaces, U+2022, two spaces

/** A row while it is being built, with the context labels seen so far. */
struct RowBeingBuilt
{
    PluginRow row;
    juce::StringArray contexts;
};

// The newest time always rises, but the texts are replaced only when this save is not older. So
// among saves with equal times, the one later in the list wins.
void takeNewest (PluginRow& row, const LibraryStateEntry& entry)
{
    const auto newestBefore = row.newestSavedAtMs;
    row.newestSavedAtMs = juce::jmax (newestBefore, entry.savedAtMs);

    if (entry.savedAtMs < newestBefore)
        return;

    const auto texts = describeFamilyAndSupport (entry);
    row.hostCategory = entry.hostCategory;
    row.measurementProfile = entry.measurementProfile;
    row.measurementSupport = entry.measurementSupport;
    row.familyText = texts.family;
    row.supportText = texts.support;
}

/** Negative, 0 or positive as `a` goes before, ties with or goes after `b` on the tie rule. */
int compareTies (const PluginRow& a, const PluginRow& b)
{
    // The newer row goes first. Otherwise the maker and target, joined by the bullet, are compared
    // ignoring case, so an empty maker compares by target alone.
    if (a.newestSavedAtMs != b.newestSavedAtMs)
        return a.newestSavedAtMs > b.newestSavedAtMs ? -1 : 1;

    const auto label = [] (const PluginRow& row)
    { return row.maker.isEmpty() ? row.target : row.maker + bullet + row.target; };

    return label (a).compareIgnoreCase (label (b));
}

int compareRows (const PluginRow& a, const PluginRow& b, int sortMode)
{
    switch (sortMode)
    {
        // Makers that match ignoring case fall through to the name, and then to the tie rule. For
        // example, "acme" and "Acme" rows are ordered by target next.
        case librarySortMaker:
            if (const auto byMaker = a.maker.compareIgnoreCase (b.maker); byMaker != 0)
                return byMaker;
            [[fallthrough]];
        case librarySortName:
            if (const auto byName = a.target.compareIgnoreCase (b.target); byName != 0)
                return byName;
            break;
        // Rows with more states go first. Equal counts are ordered by the tie rule.
        case librarySortStates:
            if (a.stateCount != b.stateCount)
                return a.stateCount > b.stateCount ? -1 : 1;
            break;
        default: break; // Recent: the tie rule starts with the newest save
    }

    return compareTies (a, b);
}
} // namespace

juce::String librarySortModeName (int sortMode)
{
    switch (sortMode)
    {
        case librarySortName: return "Name";
        case librarySortMaker: return "Maker";
        case librarySortStates: return "States";
        default: return "Recent";
    }
}

juce::StringArray makerSpellings (const LibraryEntryList& entries, const juce::String& currentMaker)
{
    // The current maker comes first, then every entry's manufacturer. Duplicates and empty
    // spellings are kept for makerWithCapitals to choose among.
    juce::StringArray makers { currentMaker };

    for (const auto* entry : entries)
        if (entry != nullptr)
            makers.add (entry->manufacturer);

    return makers;
}

std::vector<PluginRow> buildPluginRows (const LibraryEntryList& entries, const juce::String& currentName, const juce::String& currentMaker, int sortMode)
{
    const auto currentKey = makeIdentityKey (currentName, currentMaker);
    std::vector<RowBeingBuilt> building;

    for (const auto* entry : entries)
    {
        if (entry == nullptr || entry->target.isEmpty())
            continue;

        const auto id = makeIdentityKey (entry->target, entry->manufacturer);
        auto found = std::find_if (building.begin(), building.end(), [&id] (const RowBeingBuilt& b)
            { return b.row.identityKey == id; });

        if (found == building.end())
        {
            PluginRow row;
            row.identityKey = id;
            row.target = entry->target;
            row.maker = entry->manufacturer;
            // The current flag needs a non-empty key, so two empty keys never mark a row current.
            row.isCurrentTarget = currentKey.isNotEmpty() && currentKey == id;
            found = building.insert (building.end(), { row, {} });
        }

        auto& row = found->row;
        ++row.stateCount;

        // A row begun by an entry without a maker takes the first non-empty maker of a later
        // entry.
        if (row.maker.isEmpty() && entry->manufacturer.isNotEmpty())
            row.maker = entry->manufacturer;

        takeNewest (row, *entry);
        // setupCount is the number of distinct context labels, and an empty label counts as one of
        // them.
        found->contexts.addIfNotAlreadyThere (entry->contextLabel);
    }

    // The current target may match a row whose saves lacked a name or maker; only those blanks are
    // filled from the current values.
    if (currentName.isNotEmpty() && currentKey.isNotEmpty())
    {
        auto current = std::find_if (building.begin(), building.end(), [&currentKey] (const RowBeingBuilt& b)
            { return b.row.identityKey == currentKey; });

        if (current != building.end())
        {
            current->row.isCurrentTarget = true;

            if (current->row.target.isEmpty())
                current->row.target = currentName;

            if (current->row.maker.isEmpty())
                current->row.maker = currentMaker;
        }
        else
        {
            // A current target with no saved entry still gets a row. Its states are never counted,
            // and its texts say it awaits a scan.
            PluginRow placeholder;
            placeholder.identityKey = currentKey;
            placeholder.target = currentName;
            placeholder.maker = currentMaker;
            placeholder.familyText = "Current Target";
            placeholder.supportText = "Awaiting first saved scan";
            placeholder.isCurrentTarget = true;
            building.push_back ({ placeholder, {} });
        }
    }

    // Every row shows its maker with the capitals that any of its saves or the current target gives it.
    const auto makers = makerSpellings (entries, currentMaker);

    std::vector<PluginRow> rows;
    rows.reserve (building.size());

    for (auto& b : building)
    {
        b.row.setupCount = b.contexts.size();
        b.row.maker = makerWithCapitals (b.row.maker, makers);
        rows.push_back (std::move (b.row));
    }

    // comparePluginRows is a strict "goes before" test, which std::sort needs for its ordering.
    std::sort (rows.begin(), rows.end(), [sortMode] (const PluginRow& a, const PluginRow& b)
        { return comparePluginRows (a, b, sortMode); });
    return rows;
}

bool comparePluginRows (const PluginRow& a, const PluginRow& b, int sortMode)
{
    return compareRows (a, b, sortMode) < 0;
}

juce::String pluginRowMetaText (const PluginRow& row)
{
    // Returns the longest of the three variants.
    return pluginRowMetaTexts (row)[0];
}

juce::StringArray pluginRowMetaTexts (const PluginRow& row)
{
    // Empty texts fall back to the names of the stored profile and support.
    const auto family = row.familyText.isNotEmpty() ? row.familyText : measurementProfileName (row.measurementProfile);
    const auto support = row.supportText.isNotEmpty() ? row.supportText : measurementSupportName (row.measurementSupport);
    const auto counts = countText (row.stateCount, "state") + bullet + countText (row.setupCount, "setup");
    // Three variants are returned, longest first, for narrower space: the counts with family and
    // support, the counts with family, and the counts alone.
    return { counts + bullet + family + " / " + support, counts + bullet + family, counts };
}
