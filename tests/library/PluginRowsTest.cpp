// The rows of the measured-plugins list: counts, makers, the current target's row and the four orders.
#include "LibraryTestSupport.h"

#include "library/LibraryLabels.h"
#include "library/PluginRows.h"

#include <gtest/gtest.h>

namespace plugin_rows_test
{
using namespace library_tests;

namespace
{
// The key joins target, maker, context and save time, which gives every save in a test its own
// key. more, when set, fills any other fields.
LibraryStateEntry saved (const juce::String& target, const juce::String& maker, const juce::String& context, juce::int64 savedAtMs, const EntrySetup& more = {})
{
    LibraryStateEntry e;
    e.key = target + "|" + maker + "|" + context + "|" + juce::String (savedAtMs);
    e.target = target;
    e.manufacturer = maker;
    e.contextLabel = context;
    e.savedAtMs = savedAtMs;

    if (more)
        more (e);

    return e;
}

// Each row is rendered as "maker/target", so a whole order compares as one string list. A row
// without a maker reads "/target".
juce::StringArray targetsOf (const std::vector<PluginRow>& rows)
{
    juce::StringArray names;

    for (const auto& row : rows)
        names.add (row.maker + "/" + row.target);

    return names;
}

// The separator expected between the parts of a row's meta text.
const juce::String bullet = juce::String::fromUTF8 ("  \xe2\x80\xa2  ");
} // namespace

// Saves group by target plus trimmed maker. Comp by acme has 3 states (100, 300, 200) and 2 setups
// (the distinct contexts Mix and Vocal). Its category, family and support come from the newest
// save (300), not from the save at 200. A save with no target makes no row. A save with no maker
// gets a row keyed by the target alone.
TEST (PluginRows, OneRowPerIdentityWithItsCountsAndNewestTexts)
{
    const std::vector<LibraryStateEntry> entries {
        saved ("Comp", "acme", "Mix", 100, [] (LibraryStateEntry& e)
            { e.measurementProfile = measurementProfileDynamics; e.measurementSupport = measurementSupportTargeted; e.hostCategory = "Old"; }),
        saved ("Comp", "", "Mix", 150), // no maker: a row of its own
        saved ("Comp", "acme", "Vocal", 300, [] (LibraryStateEntry& e)
            { e.measurementSupport = measurementSupportBaseline; e.hostCategory = "Reverb"; }), // the names suggest a reverb
        saved ("Comp", "acme", "Vocal", 200, [] (LibraryStateEntry& e)
            { e.hostCategory = "Older than the newest"; }),
        saved ("", "acme", "Mix", 999), // no target: no row
        saved ("Gate", " acme ", "Mix", 50, [] (LibraryStateEntry& e)
            { e.measurementProfile = measurementProfileDynamics; e.measurementSupport = measurementSupportTargeted; }),
    };

    // Recent puts the newest save first: Comp by acme at 300, Comp alone at 150, then Gate at 50.
    const auto rows = buildPluginRows (pointersTo (entries), {}, {}, librarySortRecent);
    ASSERT_EQ (rows.size(), 3u);

    const auto& comp = rows[0];
    EXPECT_EQ (comp.identityKey, makeIdentityKey ("Comp", "acme"));
    EXPECT_EQ (comp.stateCount, 3);
    EXPECT_EQ (comp.setupCount, 2);
    EXPECT_EQ (comp.newestSavedAtMs, 300);
    EXPECT_EQ (comp.hostCategory, "Reverb");
    // The newest save has no measurement profile, but its category reads Reverb, so the family is
    // a candidate. Its baseline support shows as "Shared Fallback".
    EXPECT_EQ (comp.familyText, "Reverb Candidate");
    EXPECT_EQ (comp.supportText, "Shared Fallback");
    EXPECT_FALSE (comp.isCurrentTarget);
    EXPECT_EQ (pluginRowMetaText (comp), "3 states" + bullet + "2 setups" + bullet + "Reverb Candidate / Shared Fallback");

    EXPECT_EQ (rows[1].identityKey, "Comp");
    EXPECT_EQ (rows[1].stateCount, 1);
    EXPECT_EQ (rows[2].maker, " acme "); // shown as saved; the key is trimmed
    EXPECT_EQ (rows[2].identityKey, makeIdentityKey ("Gate", "acme"));
    EXPECT_EQ (pluginRowMetaText (rows[2]), "1 state" + bullet + "1 setup" + bullet + "Dynamics / Targeted");
}

TEST (PluginRows, TheCurrentTargetIsMarkedOrGetsAPlaceholder)
{
    const std::vector<LibraryStateEntry> entries { saved ("Comp", "acme", "Mix", 100), saved ("Verb", "", "Mix", 200) };
    const auto list = pointersTo (entries);

    // A current target that matches a row only flags it. Comp's only save (100) is older than
    // Verb's (200), so the flag lands on the second row under Recent.
    const auto marked = buildPluginRows (list, "Comp", "acme", librarySortRecent);
    ASSERT_EQ (marked.size(), 2u);
    EXPECT_TRUE (marked[1].isCurrentTarget);
    EXPECT_FALSE (marked[0].isCurrentTarget);

    // A current target with no saves gets a placeholder row with zero counts, flagged as current.
    const auto withPlaceholder = buildPluginRows (list, "Limiter", "acme", librarySortRecent);
    ASSERT_EQ (withPlaceholder.size(), 3u);
    const auto& placeholder = withPlaceholder.back(); // newest 0 and no states: last under Recent
    EXPECT_TRUE (placeholder.isCurrentTarget);
    EXPECT_EQ (placeholder.identityKey, makeIdentityKey ("Limiter", "acme"));
    EXPECT_EQ (pluginRowMetaText (placeholder), "0 states" + bullet + "0 setups" + bullet + "Current Target / Awaiting first saved scan");
    // With 0 states the placeholder is also last under States. Under Name, "Limiter" falls between
    // "Comp" and "Verb".
    EXPECT_EQ (buildPluginRows (list, "Limiter", "acme", librarySortStates).back().target, "Limiter");
    EXPECT_EQ (buildPluginRows (list, "Limiter", "acme", librarySortName)[1].target, "Limiter");

    // An empty target name adds no placeholder. No entries and no current target give no rows.
    EXPECT_EQ (buildPluginRows (list, {}, "acme", librarySortRecent).size(), 2u) << "no name, no placeholder";
    EXPECT_TRUE (buildPluginRows ({}, {}, {}, librarySortRecent).empty());
}

TEST (PluginRows, SavesWhoseMakerLostItsCapitalsJoinTheirTargetAndShowThem)
{
    // An older save with the maker in lower case, a newer one and the current target with its capitals.
    const std::vector<LibraryStateEntry> entries { saved ("ZamGateX2", "damien zammit", "Comp Trace / comp", 100),
        saved ("ZamGateX2", "Damien Zammit", "Comp Trace / comp", 200),
        saved ("ZamDelay", "damien zammit", "Mix", 150) };

    const auto rows = buildPluginRows (pointersTo (entries), "ZamGEQ31", "Damien Zammit", librarySortName);
    // Makers that differ only in case join one row, which shows the capitalised spelling. Names
    // also sort ignoring case: the gate target comes before the one with "GEQ", since 'a' precedes
    // 'e' once case is ignored.
    EXPECT_EQ (targetsOf (rows), juce::StringArray ({ "Damien Zammit/ZamDelay", "Damien Zammit/ZamGateX2", "Damien Zammit/ZamGEQ31" }));
    EXPECT_EQ (rows[1].stateCount, 2);
    EXPECT_TRUE (rows[2].isCurrentTarget);

    // The current target's identity finds the saves of the lower-case maker.
    EXPECT_TRUE (buildPluginRows (pointersTo (entries), "ZamDelay", "Damien Zammit", librarySortName)[0].isCurrentTarget);
}

// The seven saves make four rows. Alpha (maker zeta) has 1 state, newest 300. alpha (no maker) has
// 1 state, newest 200. beta (Zeta) has 2 states, newest 100. Gamma (acme) has 3 states, newest 70.
TEST (PluginRows, FourOrdersWithTheirTies)
{
    const std::vector<LibraryStateEntry> entries {
        saved ("beta", "Zeta", "Mix", 100),
        saved ("Alpha", "zeta", "Mix", 300),
        saved ("alpha", "", "Mix", 200),
        saved ("Gamma", "acme", "Mix", 50),
        saved ("Gamma", "acme", "Vocal", 60),
        saved ("Gamma", "acme", "Live", 70),
        saved ("beta", "Zeta", "Vocal", 90),
    };
    const auto list = pointersTo (entries);

    // Under Maker the empty maker sorts first and acme before Zeta regardless of case. Under
    // States, Alpha and alpha tie at 1 state each and the newer one (300) comes first.
    const std::pair<int, juce::StringArray> orders[] {
        { librarySortRecent, { "Zeta/Alpha", "/alpha", "Zeta/beta", "acme/Gamma" } },
        { librarySortName, { "Zeta/Alpha", "/alpha", "Zeta/beta", "acme/Gamma" } }, // "alpha" ties: newest first
        { librarySortMaker, { "/alpha", "acme/Gamma", "Zeta/Alpha", "Zeta/beta" } }, // a maker's capitals from its other saves
        { librarySortStates, { "acme/Gamma", "Zeta/beta", "Zeta/Alpha", "/alpha" } },
        { 7, { "Zeta/Alpha", "/alpha", "Zeta/beta", "acme/Gamma" } }, // any other value orders as Recent
    };

    for (const auto& [mode, expected] : orders)
        EXPECT_EQ (targetsOf (buildPluginRows (list, {}, {}, mode)), expected) << librarySortModeName (mode);
}

// Every row appears twice, next to rows that differ only in letter case. No row may be less than
// itself, and no pair may be less both ways round, as a sorting comparator requires.
TEST (PluginRows, OrderIsStrictForEveryPairUnderEveryMode)
{
    // Rows equal in everything, equal but for letter case, and every combination of the keys.
    std::vector<PluginRow> rows;

    for (const auto* maker : { "", "acme", "ACME", "zeta" })
        for (const auto* target : { "alpha", "Alpha", "beta" })
            for (juce::int64 newest : { 0, 5 })
                for (int states : { 0, 2 })
                {
                    PluginRow row;
                    row.maker = maker;
                    row.target = target;
                    row.newestSavedAtMs = newest;
                    row.stateCount = states;
                    rows.push_back (row);
                    rows.push_back (row);
                }

    // The loop runs over every mode from Recent to States, so it relies on those mode values being
    // consecutive.
    for (int mode = librarySortRecent; mode <= librarySortStates; ++mode)
        for (const auto& a : rows)
        {
            EXPECT_FALSE (comparePluginRows (a, a, mode));

            for (const auto& b : rows)
                EXPECT_FALSE (comparePluginRows (a, b, mode) && comparePluginRows (b, a, mode))
                    << librarySortModeName (mode) << ": " << a.maker << "/" << a.target << " and " << b.maker << "/" << b.target;
        }

    EXPECT_EQ (librarySortModeName (librarySortStates), "States");
    // An out-of-range mode is named "Recent", matching how it sorts.
    EXPECT_EQ (librarySortModeName (-1), "Recent");
}
} // namespace plugin_rows_test
