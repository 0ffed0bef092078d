// Saved states by setup and kind: the focused state, the finders, the grouping and the deletions.
#include "LibraryTestSupport.h"

#include "library/DiagnosticLibrary.h"
#include "library/LibraryLabels.h"
#include "library/LibrarySetups.h"
#include "test_utils/LibraryFixture.h"

#include <gtest/gtest.h>

namespace library_setups_test
{
using namespace library_tests;

namespace
{
LibraryStateEntry state (const juce::String& key, const juce::String& stateLabel, juce::int64 savedAtMs, const juce::String& context = "Mix", const juce::String& maker = "acme")
{
    LibraryStateEntry e;
    e.key = key;
    e.measurementKey = key;
    e.target = "Comp";
    e.manufacturer = maker;
    e.contextLabel = context;
    e.stateLabel = stateLabel;
    e.savedAtMs = savedAtMs;
    return e;
}

juce::String keyOf (const LibraryStateEntry* e) { return e != nullptr ? e->key : juce::String ("none"); }

} // namespace

TEST (LibrarySetups, FocusedStateIsHoveredThenSelectedThenLatest)
{
    const std::vector<LibraryStateEntry> entries { state ("a", "Fresh Load", 1), state ("b", "Saved Trace", 2), state ("c", "Reference", 3) };
    const auto list = pointersTo (entries);

    const struct
    {
        const char *hovered, *selected, *expected;
    } cases[] {
        { "", "", "c" },
        { "a", "b", "a" },
        { "", "b", "b" },
        { "gone", "b", "c" }, // a stale hovered key falls back to the latest, not to the selection
        { "", "gone", "c" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (keyOf (pickFocusedEntry (list, c.hovered, c.selected)), c.expected) << c.hovered << "/" << c.selected;

    EXPECT_EQ (pickFocusedEntry ({}, "a", "b"), nullptr);
}

TEST (LibrarySetups, FindersTakeTheLastAddedWhileGroupsTakeTheLastSaved)
{
    // Two fresh loads whose save times run against the list order, a bookmark, a reference,
    // an ordinary state and states of other setups of the same plug-in.
    const std::vector<LibraryStateEntry> entries {
        state ("fresh-late", "Fresh Load", 500),
        state ("saved", "Saved Trace", 300),
        state ("bookmark", "User Bookmark", 350),
        state ("fresh-early", "Fresh Load", 100),
        state ("reference", "Reference", 200),
        state ("other-context", "Saved Trace", 900, "Vocal"),
        state ("unmade", "Saved Trace", 950, "Mix", ""),
    };
    const auto list = pointersTo (entries);

    EXPECT_EQ (keyOf (findLatestFreshLoad (list, "Comp", " acme ", "Mix")), "fresh-early");
    EXPECT_EQ (keyOf (findLatestBookmark (list, "Comp", "acme", "Mix")), "reference");
    EXPECT_EQ (keyOf (findLatestOtherState (list, "Comp", "acme", "Mix")), "fresh-early"); // a fresh load is no bookmark
    EXPECT_EQ (keyOf (findLatestFreshLoad (list, "Comp", "acme", "Live")), "none");
    EXPECT_EQ (keyOf (findPreviousState (list, entries[1])), "fresh-early"); // saved before 300, bookmarks never
    EXPECT_EQ (keyOf (findPreviousState (list, entries[4])), "fresh-early");
    EXPECT_EQ (keyOf (findPreviousState (list, entries[3])), "none");

    const auto groups = groupEntriesBySetup (list);
    ASSERT_EQ (groups.size(), 3u);
    EXPECT_EQ (groups[0].contextLabel, "Mix");
    EXPECT_EQ (keyOf (groups[0].latestFreshLoad), "fresh-late");
    EXPECT_EQ (keyOf (groups[0].latestState), "fresh-late");
    EXPECT_EQ (keyOf (groups[0].latestBookmark), "bookmark");
    EXPECT_EQ (groups[1].contextLabel, "Vocal");
    EXPECT_EQ (keyOf (groups[1].latestFreshLoad), "none");
    EXPECT_EQ (groups[2].maker, ""); // raw texts group: no maker is another setup
}

TEST (LibrarySetups, EqualSaveTimesGoToTheLaterEntry)
{
    const std::vector<LibraryStateEntry> entries { state ("first", "Reference", 100), state ("second", "User Bookmark", 100), state ("x", "Saved Trace", 100), state ("y", "Saved Trace", 100) };
    const auto groups = groupEntriesBySetup (pointersTo (entries));
    ASSERT_EQ (groups.size(), 1u);
    EXPECT_EQ (keyOf (groups[0].latestBookmark), "second");
    EXPECT_EQ (keyOf (groups[0].latestState), "y");
}

TEST (LibrarySetups, EntriesOfOneIdentity)
{
    const std::vector<LibraryStateEntry> entries { state ("a", "Saved Trace", 1), state ("b", "Saved Trace", 2, "Mix", ""), state ("c", "Saved Trace", 3, "Vocal") };
    const auto list = pointersTo (entries);

    EXPECT_EQ (entriesOfIdentity (list, makeIdentityKey ("Comp", "acme")), (LibraryEntryList { &entries[0], &entries[2] }));
    EXPECT_EQ (entriesOfIdentity (list, "Comp"), (LibraryEntryList { &entries[1] }));
    EXPECT_EQ (entriesOfIdentity (list, {}), list);
    EXPECT_TRUE (entriesOfIdentity (list, "Other").empty());
}

TEST (LibrarySetups, RemovalsEraseExactlyTheirEntries)
{
    std::vector<LibraryStateEntry> entries {
        state ("a", "Saved Trace", 1),
        state ("b", "Saved Trace", 2, "mix"), // context compared exactly
        state ("c", "Fresh Load", 3),
        state ("d", "Saved Trace", 4, "Mix", " acme "), // same identity
        state ("e", "Saved Trace", 5, "Mix", "other"),
    };

    EXPECT_EQ (removeEntriesWithKey (entries, "zzz"), 0);
    EXPECT_EQ (removeEntriesWithKey (entries, "c"), 1);
    EXPECT_EQ (keysOf (entries), (juce::StringArray { "a", "b", "d", "e" }));

    EXPECT_EQ (removeSetupEntries (entries, makeIdentityKey ("Comp", "acme"), "Mix"), 2);
    EXPECT_EQ (keysOf (entries), (juce::StringArray { "b", "e" }));
    EXPECT_EQ (removeSetupEntries (entries, makeIdentityKey ("Comp", "acme"), "Mix"), 0);
}

TEST (LibrarySetups, DeletionsWriteTheFileOnlyWhenSomethingWent)
{
    auto fixture = test_utils::makeFixtureLibrary (24);
    test_utils::useLibrary (fixture);
    const auto file = getDiagnosticLibraryFile();

    // Nothing to delete: the file is not written (it is not even made again).
    ASSERT_TRUE (file.deleteFile());
    EXPECT_EQ (deleteLibraryState ("no such key"), 0);
    EXPECT_EQ (deleteLibrarySetup (makeIdentityKey ("Comp", "nobody"), "Mix Bus"), 0);
    EXPECT_FALSE (file.exists());

    // Another store writes the fixture again; this one deletes from what the file holds.
    {
        DiagnosticLibraryStore other (file);
        other.entries() = fixture;
        ASSERT_TRUE (other.save());
    }

    EXPECT_EQ (deleteLibraryState (fixture[7].key), 1);
    diagnosticLibrary().flush(); // written off the message thread
    ASSERT_TRUE (file.existsAsFile());
    DiagnosticLibraryStore reread (file);
    EXPECT_EQ (reread.entries().size(), fixture.size() - 1);

    test_utils::useLibrary ({});
}
} // namespace library_setups_test
