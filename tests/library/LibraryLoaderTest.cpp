/*
 * Tests how DiagnosticLibraryStore reads ENTRY elements from the fixture's library file and writes
 * them back. Each case builds elements as text, loads them through loadEntries, and then checks
 * one of four things: the cap of the newest 96 entries, the defaults and classification inferred
 * for old entries, the derived summaries, axes and character texts, and number texts that never
 * read as NaN or infinity. Several cases then save and reread through a fresh store on the same
 * file.
 */
#include "LibraryTestSupport.h"

#include <cmath>

namespace library_loader_test
{
using namespace library_tests;

namespace
{
// A self-closing element when there are no children; otherwise the element wraps the child text.
std::string entryElement (const std::string& attributes, const std::string& children = {})
{
    return "<ENTRY " + attributes + (children.empty() ? "/>" : ">" + children + "</ENTRY>");
}

std::string keyed (int i)
{
    // Entry i gets key k<i>, so its position in the file can be read back from the key.
    return "key=\"k" + std::to_string (i) + "\" target=\"T\"";
}
} // namespace

TEST_F (LibraryFolderTest, KeepsTheNewest96EntriesOnLoadAppendAndSave)
{
    struct Case
    {
        int inFile, withoutKey, expectedCount, expectedFirst;
    };

    const Case cases[] {
        { 95, 0, 95, 0 },
        { 96, 0, 96, 0 },
        { 97, 0, 96, 1 },
        { 100, 0, 96, 4 },
        { 100, 10, 90, 1 }, // every tenth lacks a key, k0 among them
    };

    for (const auto& c : cases)
    {
        std::string elements;

        // When withoutKey is set, indexes 0, 10, …, 90 get no key and are dropped at load, so 100
        // elements keep 90, starting at k1. Without it, 97 keeps 96 from k1, and 100 keeps 96 from
        // k4.
        for (int i = 0; i < c.inFile; ++i)
            elements += entryElement (c.withoutKey > 0 && i % 10 == 0 ? "target=\"T\"" : keyed (i));

        const auto loaded = loadEntries (elements);
        ASSERT_EQ ((int) loaded.size(), c.expectedCount) << c.inFile;
        EXPECT_EQ (loaded.front().key, "k" + juce::String (c.expectedFirst)) << c.inFile;
        // The newest element is always kept; index 99 has a key even when every tenth element
        // lacks one.
        EXPECT_EQ (loaded.back().key, "k" + juce::String (c.inFile - 1)) << c.inFile;

        // Saving writes what was loaded; one more append pushes out the oldest.
        DiagnosticLibraryStore store (file);
        store.append (namedEntry ("appended"));
        ASSERT_TRUE (store.save());
        DiagnosticLibraryStore reread (file);
        const auto saved = reread.getEntries();
        ASSERT_EQ (saved.size(), (size_t) std::min (96, c.expectedCount + 1)) << c.inFile;
        EXPECT_EQ (saved.back()->key, "appended");
        // Below 96 the append only grows the list; at 96 it evicts the oldest, so the front moves
        // to loaded[1].
        EXPECT_EQ (saved.front()->key, c.expectedCount < 96 ? loaded.front().key : loaded[1].key) << c.inFile;
    }

    // A list grown past 96 by hand is written as its newest 96.
    DiagnosticLibraryStore store (file);
    // Entries pushed straight into the list bypass append, so the cap applies only at save:
    // m0..m99 are written as m4..m99.
    store.entries().clear();

    for (int i = 0; i < 100; ++i)
        store.entries().push_back (namedEntry ("m" + juce::String (i)));

    ASSERT_TRUE (store.save());
    DiagnosticLibraryStore reread (file);
    const auto saved = reread.getEntries();
    ASSERT_EQ (saved.size(), 96u);
    EXPECT_EQ (saved.front()->key, "m4");
}

TEST_F (LibraryFolderTest, FillsDefaultsAndInfersTheClassificationOfOldEntries)
{
    struct Case
    {
        const char* what;
        std::string attributes;
        int profile, support, subtype, metricSet;
        std::vector<int> recipes;
    };

    // hostCategory fills profile, support, subtype, metric set and recipes, and replaces a stored
    // profile; the target counts too, as "Brick Limiter" yields the limiter subtype. A stored
    // support of 0 keeps the stored profile and subtype. A stored metric set of 0 is kept. A
    // stored recipe count beats the category's recipes: 7 reads four, and -3 and 0 read none.
    const Case cases[] {
        { "key and target only", "", 0, 0, 0, metricSetSharedObservables, {} },
        { "category EQ", "hostCategory=\"EQ\"", measurementProfileEq, measurementSupportTargeted, measurementSubtypeEqualizer, metricSetEqCore, { stimulusRecipeTransferSweep, stimulusRecipeImpulseResponse } },
        { "category replaces a stored profile", "hostCategory=\"Dynamics\" measurementProfile=\"5\" target=\"Brick Limiter\"", measurementProfileDynamics, measurementSupportTargeted, measurementSubtypeLimiter, metricSetDynamicsCore, { stimulusRecipeLevelSweep, stimulusRecipeBurstEnvelope } },
        { "support stored as 0", "hostCategory=\"EQ\" measurementSupport=\"0\" measurementProfile=\"3\" measurementSubtype=\"6\"", measurementProfileHarmonic, 0, measurementSubtypeClipper, metricSetHarmonicCore, { stimulusRecipeHarmonicSine, stimulusRecipeAliasSine, stimulusRecipeImdTwoTone } },
        { "stored metric set 0", "hostCategory=\"EQ\" metricSet=\"0\"", measurementProfileEq, measurementSupportTargeted, measurementSubtypeEqualizer, 0, { stimulusRecipeTransferSweep, stimulusRecipeImpulseResponse } },
        { "recipe count 7 reads four", "stimulusRecipeCount=\"7\" stimulusRecipe0=\"5\" stimulusRecipe1=\"6\" stimulusRecipe2=\"7\" stimulusRecipe3=\"9\" stimulusRecipe4=\"11\"", 0, 0, 0, metricSetSharedObservables, { 5, 6, 7, 9 } },
        { "recipe count -3 reads none", "hostCategory=\"EQ\" stimulusRecipeCount=\"-3\" stimulusRecipe0=\"5\"", measurementProfileEq, measurementSupportTargeted, measurementSubtypeEqualizer, metricSetEqCore, {} },
        { "recipe count 0 stored", "hostCategory=\"EQ\" stimulusRecipeCount=\"0\" stimulusRecipe0=\"5\"", measurementProfileEq, measurementSupportTargeted, measurementSubtypeEqualizer, metricSetEqCore, {} },
        { "absent recipes read 0", "stimulusRecipeCount=\"2\" stimulusRecipe1=\"4\"", 0, 0, 0, metricSetSharedObservables, { 0, 4 } },
    };

    for (const auto& c : cases)
    {
        // An attribute list with its own target must not get a second target attribute, so T is
        // added only when none is there.
        const auto hasTarget = c.attributes.find ("target=") != std::string::npos;
        const auto loaded = loadEntries (entryElement ("key=\"k\" " + (hasTarget ? c.attributes : "target=\"T\" " + c.attributes)));
        ASSERT_EQ (loaded.size(), 1u) << c.what;
        const auto& e = loaded[0];
        EXPECT_EQ (e.measurementProfile, c.profile) << c.what;
        EXPECT_EQ (e.measurementSupport, c.support) << c.what;
        EXPECT_EQ (e.measurementSubtype, c.subtype) << c.what;
        EXPECT_EQ (e.metricSet, c.metricSet) << c.what;
        EXPECT_EQ (std::vector<int> (e.stimulusRecipes.begin(), e.stimulusRecipes.begin() + e.stimulusRecipeCount), c.recipes) << c.what;

        // Slots past the count must hold 0, whatever the file holds for them.
        for (auto slot = (size_t) e.stimulusRecipeCount; slot < e.stimulusRecipes.size(); ++slot)
            EXPECT_EQ (e.stimulusRecipes[slot], 0) << c.what;
    }

    // The other defaults of an entry that holds only its key and target.
    const auto bare = loadEntries (entryElement ("key=\"k\" target=\"T\""))[0];
    // measurementKey falls back to the entry's key, even when stored empty.
    EXPECT_EQ (bare.measurementKey, "k");
    EXPECT_EQ (bare.stateLabel, "Saved State");
    EXPECT_EQ (bare.contextLabel, "Legacy Capture");
    EXPECT_EQ (bare.estimatedRatio, 1.0f);
    EXPECT_EQ (bare.thresholdEstimateDb, -120.0f);
    EXPECT_EQ (bare.colour, libraryDefaultColourArgb);

    for (const auto& score : bare.scores)
    {
        EXPECT_EQ (score.colour, libraryDefaultColourArgb);
        EXPECT_EQ (score.value, 0.0f);
    }

    EXPECT_EQ (bare.axisValues.values, StateFingerprint().values);

    // Empty labels are defaulted as absent ones are.
    const auto emptyLabels = loadEntries (entryElement ("key=\"k\" target=\"T\" measurementKey=\"\" stateLabel=\"\" contextLabel=\"\""))[0];
    EXPECT_EQ (emptyLabels.measurementKey, "k");
    EXPECT_EQ (emptyLabels.stateLabel, "Saved State");
    EXPECT_EQ (emptyLabels.contextLabel, "Legacy Capture");
}

TEST_F (LibraryFolderTest, FindingSummaryReportAndAxesOfOldEntries)
{
    struct Case
    {
        const char* what;
        std::string attributes, children;
        juce::String findingSummary, traceReport;
    };

    // Diagnosis and meaning join with a newline into the finding summary, an empty meaning is
    // dropped, and a stored findingSummary wins over both. The report is the TRACE_REPORT child's
    // text with surrounding whitespace and line breaks trimmed; other children do not enter it.
    const Case cases[] {
        { "diagnosis and meaning", "diagnosis=\"Bright.\" meaning=\"Adds air.\"", "", "Bright.\nAdds air.", "" },
        { "diagnosis alone", "diagnosis=\"Bright.\" meaning=\"\"", "", "Bright.", "" },
        { "summary kept", "diagnosis=\"Bright.\" findingSummary=\"Own.\"", "", "Own.", "" },
        { "report trimmed", "", "<TRACE_REPORT>\r\n  {\"a\": 1}\r\n</TRACE_REPORT><OTHER x=\"1\"/>", "", "{\"a\": 1}" },
    };

    for (const auto& c : cases)
    {
        const auto loaded = loadEntries (entryElement ("key=\"k\" target=\"T\" " + c.attributes, c.children));
        ASSERT_EQ (loaded.size(), 1u) << c.what;
        EXPECT_EQ (loaded[0].findingSummary, c.findingSummary) << c.what;
        EXPECT_EQ (loaded[0].traceReport, c.traceReport) << c.what;
    }

    // Without axisValue0 the axes follow from the scores; with it they are read, absent ones as 0.
    const std::string scores = "scoreValue0=\"40\" scoreValue1=\"60\" scoreValue2=\"20\" scoreValue3=\"10\" scoreValue4=\"5\"";
    const auto derived = loadEntries (entryElement ("key=\"k\" target=\"T\" " + scores))[0].axisValues;
    // These are the axes of the first fingerprint case in the labels test, derived from the same
    // five scores.
    const float expected[] { 40.0f, 27.6f, 22.0f, 60.0f, 47.3f, 25.2f, 20.0f, 13.9f, 10.0f, 6.2f, 3.6f, 5.0f };

    for (int axis = 0; axis < fingerprintAxisCount; ++axis)
        EXPECT_NEAR (derived[axis], expected[axis], 1.0e-4f) << "axis " << axis;

    const auto stored = loadEntries (entryElement ("key=\"k\" target=\"T\" axisValue0=\"7\" axisValue11=\"9\" " + scores))[0].axisValues;
    // Once axisValue0 is present nothing is derived: axisValue11 reads 9, and the ten absent axes
    // read 0 despite the scores.
    EXPECT_EQ (stored.values, (std::array<float, 12> { 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9 }));
}

TEST_F (LibraryFolderTest, EveryEntrySavedWithoutASignatureGetsItsCharacter)
{
    // Entries without behaviorSignature get one made at load. No measured figures gives a fixed
    // sentence. A delay category with a snapshot and a delay time gives the delay text. Profile
    // and support 2 with ratio, knee, correlation and summary lines give the level text. A stored
    // signature is kept.
    const auto loaded = loadEntries (
        entryElement ("key=\"plain\" target=\"T\"")
        // The classification inferred from the category comes first: a delay, named from its readings.
        + entryElement ("key=\"delay\" target=\"T\" hostCategory=\"Delay\" hasMetricSnapshot=\"1\" delayTimeMs=\"250\"")
        + entryElement ("key=\"comp\" target=\"T\" measurementProfile=\"2\" measurementSupport=\"2\" hasMetricSnapshot=\"1\" estimatedRatio=\"8\" kneeWidthEstimateDb=\"6\" "
                        "stereoCorrelation=\"1\" findingSummary=\"- Ratio tightens level control&#10;- Release is slow\"")
        + entryElement ("key=\"kept\" target=\"T\" behaviorSignature=\"Kept.\""));

    const juce::String expected[] {
        "No measured figures are held for this state, so its character is not named.", // no measured figure, no trait
        "Delay-led repeat processor with clear spacing.",
        "Level-led processor with softer control; mostly clean and little stereo motion. Some controls change level handling as much as tone.",
        "Kept.",
    };

    ASSERT_EQ (loaded.size(), std::size (expected));

    for (size_t i = 0; i < loaded.size(); ++i)
        EXPECT_EQ (loaded[i].behaviorSignature, expected[i]) << loaded[i].key;

    // A save with nothing changed leaves the file as others left it: the texts are made at each read.
    const auto before = file.loadFileAsString();
    DiagnosticLibraryStore store (file);
    ASSERT_TRUE (store.save());
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (DiagnosticLibraryStore (file).entries()[1].behaviorSignature, expected[1]);
}

TEST_F (LibraryFolderTest, NumberTextsNeverReadAsNonFinite)
{
    struct Case
    {
        const char* text;
        float ratio; // estimatedRatio, 1 when absent or not finite
        int taps;
        juce::int64 savedAtMs;
        bool flag;
    };

    // One text feeds a float, an int, an int64 and a flag. The leading number is read and the rest
    // ignored, so "-3.5e1x" gives -35 as a float but -3 as an int, and too-large values clamp to
    // the int or int64 limits. Only the float falls back to its default of 1, for nan, inf and
    // exponents past the float range, while "abc" reads 0. A flag is true where the first
    // non-space character is 1, t, T or y.
    const Case cases[] {
        { "abc", 0.0f, 0, 0, false },
        { "12abc", 12.0f, 12, 12, true },
        { "  -3.5e1x", -35.0f, -3, -3, false },
        { "nan", 1.0f, 0, 0, false },
        { "inf", 1.0f, 0, 0, false },
        { "-inf", 1.0f, 0, 0, false },
        { "1e999", 1.0f, 1, 1, true },
        { "1e39", 1.0f, 1, 1, true }, // beyond the float range
        { "1733990000123", 1733990000123.0f, std::numeric_limits<int>::max(), 1733990000123, true },
        { "-99999999999999999999", -1.0e20f, std::numeric_limits<int>::min(), std::numeric_limits<juce::int64>::min(), false },
        { " yes", 0.0f, 0, 0, true },
        { "True", 0.0f, 0, 0, true },
        { "0", 0.0f, 0, 0, false },
    };

    for (const auto& c : cases)
    {
        const std::string t = c.text;
        const auto e = loadEntries (entryElement ("key=\"k\" target=\"T\" estimatedRatio=\"" + t + "\" delayTapCount=\"" + t + "\" savedAtMs=\"" + t
                                                  + "\" hasMetricSnapshot=\"" + t + "\" scoreValue2=\"" + t + "\" axisValue0=\"" + t + "\""))[0];
        EXPECT_EQ (e.estimatedRatio, c.ratio) << c.text;
        EXPECT_EQ (e.delayTapCount, c.taps) << c.text;
        EXPECT_EQ (e.savedAtMs, c.savedAtMs) << c.text;
        EXPECT_EQ (e.hasMetricSnapshot, c.flag) << c.text;
        // The score and axis are only required to stay finite; their values are not pinned.
        EXPECT_TRUE (std::isfinite (e.scores[2].value) && std::isfinite (e.axisValues[0])) << c.text;
    }

    // Non-finite numbers held in memory are written as their field's default.
    auto held = namedEntry ("k");
    // One non-finite value in each of four kinds of field; the reread finds each field's default:
    // ratio 1, threshold -120, and 0 for the score and the axis.
    held.estimatedRatio = std::numeric_limits<float>::quiet_NaN();
    held.thresholdEstimateDb = std::numeric_limits<float>::infinity();
    held.scores[1].value = -std::numeric_limits<float>::infinity();
    held.axisValues[3] = std::numeric_limits<float>::quiet_NaN();

    DiagnosticLibraryStore store (file);
    store.entries() = { held };
    ASSERT_TRUE (store.save());
    const auto e = DiagnosticLibraryStore (file).entries()[0];
    EXPECT_EQ (e.estimatedRatio, 1.0f);
    EXPECT_EQ (e.thresholdEstimateDb, -120.0f);
    EXPECT_EQ (e.scores[1].value, 0.0f);
    EXPECT_EQ (e.axisValues[3], 0.0f);
}
} // namespace library_loader_test
