/*
 * Checks the library's label helpers on tables of cases: identity keys, a maker's capitalised
 * spelling, state labels, the twelve-axis fingerprint made from five scores, the default colour,
 * and the notice that names entries removed to make room.
 */
#include "library/LibraryLabels.h"
#include "drawing/InterfacePalette.h"
#include "library/LibraryStateEntry.h"

#include <gtest/gtest.h>

namespace library_labels_test
{
namespace
{
// Sits between the lower-cased maker and the name in an identity key; a maker that trims to empty
// gives the trimmed name alone, with no separator.
const juce::String unitSeparator = juce::String::charToString (0x1f);
// Goes between the plug-in name and the state label.
const juce::String bullet = juce::String::fromUTF8 (" \xe2\x80\xa2 ");
} // namespace

TEST (LibraryLabels, IdentityKeys)
{
    struct Case
    {
        const char* target;
        const char* maker;
        juce::String expected;
    };

    const Case cases[] {
        { "  Comp \t", "", "Comp" },
        { "Comp", "   ", "Comp" },
        { "Comp", "  Acme ", "acme" + unitSeparator + "Comp" },
        { " Comp ", "ACME audio", "acme audio" + unitSeparator + "Comp" }, // the maker's letter case does not count
        { " Comp ", "acme audio", "acme audio" + unitSeparator + "Comp" },
        { "comp", "Acme", "acme" + unitSeparator + "comp" }, // the name's does
        { "", "Acme", "acme" + unitSeparator },
        { "", "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (makeIdentityKey (c.target, c.maker), c.expected) << c.target << " / " << c.maker;
}

TEST (LibraryLabels, AMakerKeepsTheCapitalsAnyOfItsSpellingsHas)
{
    const juce::StringArray spellings { "", "damien zammit", "Damien Zammit", "DAMIEN ZAMMIT", " Michael Willis " };

    // The all-lower spelling matches three spellings without regard to case and takes the first
    // that holds a capital, so "DAMIEN ZAMMIT" is not chosen; " Michael Willis " comes back
    // trimmed.
    EXPECT_EQ (makerWithCapitals ("damien zammit", spellings), "Damien Zammit") << "the first with capitals";
    EXPECT_EQ (makerWithCapitals ("Damien Zammit", spellings), "Damien Zammit");
    EXPECT_EQ (makerWithCapitals ("michael willis", spellings), "Michael Willis");
    EXPECT_EQ (makerWithCapitals ("acme", spellings), "acme") << "no other spelling: as saved";
    EXPECT_EQ (makerWithCapitals ("", spellings), "");
    // Makers compare as whole texts without regard to case, so a prefix is not the same maker.
    EXPECT_TRUE (isSameMaker ("ACME Audio", "acme audio"));
    EXPECT_FALSE (isSameMaker ("Acme", "Acme Audio"));
}

TEST (LibraryLabels, StateLabels)
{
    // A count above 0 adds count + 1 (2 gives "Reference 3"), except on a fresh load. An empty
    // state label gives the name alone, and an empty name shows as "State".
    struct Case
    {
        const char* name;
        const char* stateLabel;
        int count;
        juce::String expected;
    };

    // A leading copy of the name, in any case, is cut only as a whole word followed by more text,
    // so "Compressed" and a bare "Comp" stay whole.
    const Case cases[] {
        { "Comp", "Reference", 2, "Comp" + bullet + "Reference 3" },
        { "Comp", "Reference", 0, "Comp" + bullet + "Reference" },
        { "Comp", "Reference", -1, "Comp" + bullet + "Reference" },
        { "Comp", "Fresh Load", 2, "Comp" + bullet + "Fresh Load" },
        { "Comp", "", 5, "Comp" },
        { "", "", 0, "State" },
        { "", "Saved Trace", 1, "State" + bullet + "Saved Trace 2" },
        // A proposed trace name starts with the plug-in's: the label names it once.
        { "Fixture Target", "Fixture Target Comp Trace 10:01", 0, "Fixture Target" + bullet + "Comp Trace 10:01" },
        { "Fixture Target", "fixture target comp trace", 1, "Fixture Target" + bullet + "comp trace 2" },
        { "Comp", "Compressed", 0, "Comp" + bullet + "Compressed" },
        { "Comp", "Comp", 0, "Comp" + bullet + "Comp" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (makeStateLabel (c.name, c.stateLabel, c.count), c.expected) << c.name << " / " << c.stateLabel << " / " << c.count;
}

TEST (LibraryLabels, FingerprintOfScores)
{
    // Scores 0 to 4 are copied to axes 0, 3, 6, 8 and 11; the seven other axes are mixes limited
    // to 0..100, so in the third case 150 becomes 100 and axis 9 is 0 beside a score of -20.
    struct Case
    {
        std::array<float, 5> scores;
        std::array<float, 12> axes;
    };

    const Case cases[] {
        { { 40, 60, 20, 10, 5 }, { 40, 27.6f, 22, 60, 47.3f, 25.2f, 20, 13.9f, 10, 6.2f, 3.6f, 5 } },
        { { 100, 100, 100, 100, 100 }, { 100, 76, 55, 100, 88, 86, 100, 83, 100, 62, 72, 100 } },
        // Mixes are limited to 0..100; copied scores are not limited again.
        { { 150, 150, 150, -20, 150 }, { 150, 100, 82.5f, 150, 100, 100, 150, 100, -20, 0, 100, 150 } },
    };

    for (const auto& c : cases)
    {
        ProfileScores scores;

        for (size_t slot = 0; slot < scores.size(); ++slot)
            scores[slot].value = c.scores[slot];

        const auto fingerprint = deriveFingerprint (scores);

        for (int axis = 0; axis < fingerprintAxisCount; ++axis)
            EXPECT_NEAR (fingerprint[axis], c.axes[(size_t) axis], 1.0e-4f) << "axis " << axis << ", tone " << c.scores[0];
    }
}

TEST (LibraryLabels, DefaultColourIsThePalettesCyan)
{
    EXPECT_EQ (libraryDefaultColourArgb, accentCyan.getARGB());
    EXPECT_EQ (LibraryStateEntry().colour, accentCyan.getARGB());
}

TEST (LibraryLabels, ANoticeOfRemovalsSaysWhichMadeRoomInAFullListAndWhichOthersSavesPushedOut)
{
    // Named by label, else state label, else target.
    std::vector<LibraryStateEntry> ownTwo (2), others (1);
    // An entry is named by its first non-empty text among label, state label and target, so these
    // give A, B and C.
    ownTwo[0].label = "A";
    ownTwo[1].stateLabel = "B";
    others[0].target = "C";

    const juce::String own = "The library holds 96 traces: \"A\" and \"B\" were removed to make room.";
    const juce::String filled = "Traces saved meanwhile in another window or program filled the library's 96 places: \"C\" was removed to make room.";
    // With neither list the notice is empty; with both, own removals come first, then a newline,
    // then the others'.
    EXPECT_EQ (removedToMakeRoomNotice ({}, {}), "");
    EXPECT_EQ (removedToMakeRoomNotice (ownTwo, {}), own);
    EXPECT_EQ (removedToMakeRoomNotice ({}, others), filled);
    EXPECT_EQ (removedToMakeRoomNotice (ownTwo, others), own + "\n" + filled);
}
} // namespace library_labels_test
