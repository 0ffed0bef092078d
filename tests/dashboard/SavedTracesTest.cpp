// Saving, listing, renaming and deleting saved traces on a dashboard whose library lives in
// a folder of its own; the texts that describe a saved report; late menu and dialog answers.
#include "SavedTraceTestSupport.h"
#include "library/LibraryTestSupport.h"

#include "dashboard/SavedTraces.h"
#include "drawing/OpenDialogs.h"
#include "library/LibraryLabels.h"
#include "report/JsonWriter.h"
#include "report/TraceCatalogue.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/Waiting.h"

#include <gtest/gtest.h>

#include <set>

namespace saved_traces_test
{
using namespace dashboard_test;
using editor_test::findChild;
using library_tests::keysInFile;
using library_tests::keysOf;

namespace
{
// Separator that saved labels put between the target and the state label, spaces included; it is
// built from UTF-8 bytes so the test source's own encoding cannot change it.
const juce::String bullet = juce::String::fromUTF8 (" \xe2\x80\xa2 ");

/** A report of trace kind `kind` with the captured parameters of the JSON array `captured`. */
juce::var reportOfKind (int kind, const juce::String& captured = R"([ { "name": "Ratio", "display_value": "4:1" }, { "name": "Attack", "display_value": "20 ms" } ])")
{
    // The same key fills the focus, test-set and measurement-type fields, so one kind yields one
    // consistent report.
    const auto key = measurementTypeKey (kind);
    // The report is assembled as JSON text, and `captured` is spliced in raw: any JSON value (an
    // array, "[]" or "null") becomes captured_parameters as given. The static curve carries three
    // input/output points, enough for a drawable trace.
    return juce::JSON::parse (R"({ "trace_metadata": { "focus": ")" + key + R"(", "test_set": ")" + key + R"(", "measurement_type": ")" + key
                              + R"(" }, "measured_behavior": { "static_curve": { "measured_input_rms_db": [ -60, -30, 0 ], "measured_output_rms_db": [ -60, -30, -22 ] } }, "captured_parameters": )" + captured + " }");
}

/** A completed trace of `kind` as the processor publishes it, with its test-set key. */
std::unique_ptr<TraceReportSnapshot> completedTrace (int kind, const juce::var& report)
{
    // Complete with progress 1.0, as a finished trace arrives from the processor.
    auto snapshot = makeSnapshot (kind, report, true, 1.0f);
    // Unlike the bench's takeCompleted, this sets the test-set key, which a saved entry's context
    // label, measurement key and traceTestSet all carry (see AnEntryNamesItsTargetTraceAndReport).
    snapshot->testSetKey = testSetKey (kind);
    return snapshot;
}

/** A saved trace of `kind` made as a save would, for building libraries. */
LibraryStateEntry savedEntry (const std::vector<LibraryStateEntry>& library, int kind, const juce::String& name, juce::int64 nowMs)
{
    // The existing library is passed in so numbering and colour follow on from the entries already
    // there; `nowMs` is the save time that ends the key, and a key already taken at that
    // millisecond is moved on (see KeysHashesAndDescriptions).
    return *makeSavedTraceEntry (library, { "Bus Comp", "Acme", kind, testSetKey (kind), reportOfKind (kind), name, nowMs });
}

// Returns the dashboard's first ComboBox child, the saved-data chooser.
juce::ComboBox& savedDataBox (TraceReportDashboard& dashboard)
{
    for (auto* child : dashboard.getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            return *box;

    // Throws rather than returning a null reference, so a layout without the box fails the test
    // loudly.
    throw std::logic_error ("no saved-data box");
}
/**
    The dashboard's library holds `count` EQ traces, in the file too; then another host, which
    has read the file, saves `othersSaves` entries that the dashboard has not seen.
*/
void fillThenLetAnotherHostSave (SavedTraceBench& bench, int count, int othersSaves)
{
    // A reference to the store's own vector: entries pushed here are what the store writes on
    // save().
    auto& library = bench.entries();

    // Save times 1000, 1001, ... keep the entries ordered oldest first.
    for (int i = 0; i < count; ++i)
        library.push_back (savedEntry (library, traceFocusEq, "eq " + juce::String (i), 1000 + i));

    // The file now holds exactly these `count` entries.
    ASSERT_TRUE (bench.store.save());
    // A second store on the same file stands for another host; it reads the file's current
    // entries.
    DiagnosticLibraryStore other (bench.store.getFile());

    // Entries the dashboard's store never loaded, so its list and the file now disagree.
    for (int i = 0; i < othersSaves; ++i)
        other.append (library_tests::namedEntry ("other " + juce::String (i)));

    // After this write the file holds count + othersSaves entries, or fewer once the cap of 96
    // applies.
    ASSERT_TRUE (other.save());
}

/** A notice as the dashboard shows it, in its message box, beside the test executable (on a display). */
void photographNotice (const Notice& notice, const juce::String& fileName)
{
    // A message box needs a display; without one no picture is taken.
    if (! editor_test::hasDisplay())
        return;

    // Notices are caught by the bench's presenter instead of shown, so the box is rebuilt from the
    // caught icon, title and text.
    const auto box = OpenDialogs::makeMessageBox (notice.icon, notice.title, notice.text);
    // Written beside the test executable.
    test_utils::writeScreenshot (box->createComponentSnapshot (box->getLocalBounds(), false), fileName);
}
} // namespace

// Saves under a repeated name get numbered labels, and the colours come from a cycling palette.
TEST (SavedTraces, RepeatedNamesNumberTheirLabelsAndColoursCycle)
{
    // The bench's store writes through replaceFileAtomically unless failWrites is set.
    SavedTraceBench bench;
    bench.dashboard->targetName = "T";
    bench.dashboard->targetMaker = "Acme";
    bench.take (completedTrace (traceFocusComp, reportOfKind (traceFocusComp)));

    // Each row is the name given to the save, the expected label after "T" and the bullet, and the
    // expected colour. Names are trimmed (" name " counts as "name" and becomes "name 3"), a blank
    // name becomes "Saved Trace", and the seventh save repeats the first colour, so the palette
    // cycles after six.
    const struct
    {
        const char* name;
        const char* label; // after the target and the bullet
        juce::Colour colour;
    } saves[] {
        // The library view's comparison colours (green, cyan, amber) are none of them.
        { "name", "name", juce::Colour (165, 148, 255) },
        { "name", "name 2", juce::Colour (255, 115, 115) },
        { " name ", "name 3", juce::Colour (110, 160, 255) },
        { "other", "other", juce::Colour (255, 138, 200) },
        { "  ", "Saved Trace", juce::Colour (196, 222, 96) },
        { "name", "name 4", juce::Colour (233, 241, 243) },
        { "other", "other 2", juce::Colour (165, 148, 255) },
    };

    // All seven saves may fall in one millisecond, yet each key must differ.
    std::set<juce::String> keys;
    auto& box = savedDataBox (*bench.dashboard);
    // The toggle that turns the saved overlay on and off.
    auto* savedToggle = findChild (*bench.dashboard, "Saved");

    for (const auto& save : saves)
    {
        SCOPED_TRACE (save.label);
        // True means the entry was added and the file written.
        ASSERT_TRUE (bench.dashboard->saveCurrentTrace (save.name));

        // New entries are appended to the vector, although the list shows them newest first.
        const auto& entry = bench.entries().back();
        EXPECT_EQ (entry.label, "T" + bullet + save.label);
        EXPECT_EQ (juce::Colour (entry.colour), save.colour);
        EXPECT_TRUE (keys.insert (entry.key).second) << "keys stay unique within one millisecond";

        // The new trace is chosen, first in the list, and drawn.
        EXPECT_EQ (bench.dashboard->getSelectedSavedKey(), entry.key);
        EXPECT_TRUE (bench.dashboard->isShowingSaved());
        EXPECT_TRUE (savedToggle->getToggleState());
        // Item id 1 is the list's top item, the newest save.
        EXPECT_EQ (box.getSelectedId(), 1);
        EXPECT_EQ (box.getText(), entry.label);
        // Compared by address: the dashboard points into the store's own vector, not at a copy.
        EXPECT_EQ (bench.dashboard->findSelectedLibraryEntry(), &entry);
    }

    // The file holds the same keys in the same order as the list.
    EXPECT_EQ (keysInFile (bench.store.getFile()), keysOf (bench.entries()));
    // Ordinary saves raise no notice.
    EXPECT_TRUE (bench.notices.empty());
}

// Which fields a saved entry takes from the target, the trace kind and the report.
TEST (SavedTraces, AnEntryNamesItsTargetTraceAndReport)
{
    const struct
    {
        int kind;
        const char* target;
        const char* maker;
        // An empty target name is stored as "Trace Target"; any other name is stored as given.
        const char* storedTarget;
        // The expected measurement profile and subtype for each trace kind.
        int profile, subtype;
    } rows[] {
        { traceFocusComp, "Bus Comp", "Acme", "Bus Comp", measurementProfileDynamics, measurementSubtypeCompressor },
        { traceFocusEq, "", "Acme", "Trace Target", measurementProfileEq, measurementSubtypeEqualizer },
        { traceFocusMultibandComp, "Bands", "", "Bands", measurementProfileDynamics, measurementSubtypeCompressor },
        { traceFocusDynamicEq, "Dyn", "ACME Audio", "Dyn", measurementProfileEq, measurementSubtypeEqualizer },
        { traceFocusLimiter, "Wall", "acme", "Wall", measurementProfileDynamics, measurementSubtypeLimiter },
        { traceFocusSaturation, "Tape", "Acme", "Tape", measurementProfileHarmonic, measurementSubtypeSaturator },
        { traceFocusReverb, "Hall", "Acme", "Hall", measurementProfileTimeBased, measurementSubtypeReverb },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (traceDisplayName (row.kind));
        // A fresh bench per row, so each save is its library's only entry.
        SavedTraceBench bench;
        bench.dashboard->targetName = row.target;
        bench.dashboard->targetMaker = row.maker;
        const auto report = reportOfKind (row.kind);
        bench.take (completedTrace (row.kind, report));

        // Lower bound for the save time, which the key's last field and savedAtMs must not
        // precede.
        const auto before = juce::Time::currentTimeMillis();
        ASSERT_TRUE (bench.dashboard->saveCurrentTrace ("Mix"));
        const auto& e = bench.entries().back();

        const auto traceName = traceDisplayName (row.kind);
        // The identity key is made from the stored target, so a blank target counts as "Trace
        // Target".
        const auto identity = makeIdentityKey (row.storedTarget, row.maker);

        EXPECT_EQ (e.target, row.storedTarget);
        EXPECT_EQ (e.manufacturer, row.maker) << "the maker keeps its capitals";
        // The identity ignores the maker's case, so saves that stored a lowercased maker still
        // match.
        EXPECT_EQ (identity, makeIdentityKey (row.storedTarget, juce::String (row.maker).toLowerCase())) << "and matches saves that lost them";
        EXPECT_EQ (e.stateLabel, "Mix");
        EXPECT_EQ (e.contextLabel, traceName + " / " + testSetKey (row.kind));
        // The report is kept as its JSON text, byte for byte as toJsonText writes it.
        EXPECT_EQ (e.traceReport, toJsonText (report));
        // The measurement key joins identity, trace name, test set, state label and the hash of
        // the stored report text with "|".
        EXPECT_EQ (e.measurementKey, identity + "|" + traceName + "|" + testSetKey (row.kind) + "|Mix|" + savedReportHash (e.traceReport));
        // The entry key adds "|trace|" and the save time to the measurement key.
        EXPECT_TRUE (e.key.startsWith (e.measurementKey + "|trace|"));
        // The text after the last "|" is the millisecond time of the save.
        EXPECT_GE (e.key.fromLastOccurrenceOf ("|", false, false).getLargeIntValue(), before);
        EXPECT_GE (e.savedAtMs, before);
        EXPECT_EQ (e.measurementProfile, row.profile);
        EXPECT_EQ (e.measurementSupport, measurementSupportTargeted);
        EXPECT_EQ (e.measurementSubtype, row.subtype);
        EXPECT_EQ (e.traitSummary, traceName + " saved trace");
        // Each captured parameter reads "name: value", and parameters are joined with two spaces
        // around a bar.
        EXPECT_EQ (e.meaning, "Ratio: 4:1  |  Attack: 20 ms");
        // The finding summary opens with "Saved", the measurement type and the test set, then the
        // same parameter text.
        EXPECT_EQ (e.findingSummary, "Saved " + measurementTypeKey (row.kind) + " / " + testSetKey (row.kind) + ". Ratio: 4:1  |  Attack: 20 ms");
        EXPECT_EQ (e.traceFocusLabel, traceName);
        EXPECT_EQ (e.traceTestSet, testSetKey (row.kind));
        // A saved trace carries no metric snapshot.
        EXPECT_EQ (e.metricSet, 0);
        EXPECT_FALSE (e.hasMetricSnapshot);
    }
}

// The library's cap of 96 counts entries of every kind, and a save at the cap drops the oldest.
TEST (SavedTraces, TheCapDropsTheOldestEntryOfAnyKind)
{
    SavedTraceBench bench;
    auto& library = bench.entries();
    // A plain state entry with no trace report, the oldest in the list, shows that non-trace
    // entries count toward the cap and can be dropped.
    LibraryStateEntry oldestState;
    oldestState.key = "oldest state";
    oldestState.target = "Other";
    oldestState.label = juce::String::fromUTF8 ("Other \xe2\x80\xa2 Reference");
    library.push_back (oldestState);

    // 1 state entry + 95 EQ traces = 96, the cap.
    for (int i = 1; i < 96; ++i)
        library.push_back (savedEntry (library, traceFocusEq, "eq " + juce::String (i), 1000 + i));

    ASSERT_TRUE (bench.store.save());
    // A Comp trace, a different kind from every entry already there.
    bench.take (completedTrace (traceFocusComp, reportOfKind (traceFocusComp)));
    // The 97th entry pushes out the front one, the state entry.
    ASSERT_TRUE (bench.dashboard->saveCurrentTrace ("comp"));

    ASSERT_EQ (library.size(), 96u);
    // "eq 1" is now the oldest.
    EXPECT_EQ (library.front().stateLabel, "eq 1");
    EXPECT_EQ (library.back().stateLabel, "comp");
    // The colour follows on from the newest save's (eq 95, the fifth colour), not from the library's size.
    EXPECT_EQ (juce::Colour (library.back().colour), juce::Colour (233, 241, 243));
    // The file matches the list after the removal.
    EXPECT_EQ (keysInFile (bench.store.getFile()), keysOf (library));

    // The user hears which entry made room, each time one does.
    ASSERT_EQ (bench.notices.size(), 1u);
    EXPECT_EQ (bench.notices[0].title, "Oldest Trace Removed");
    EXPECT_EQ (bench.notices[0].text, juce::String::fromUTF8 ("The library holds 96 traces: \"Other \xe2\x80\xa2 Reference\" was removed to make room."));
    // Taken before the next save, which removes this entry.
    const auto nextOldest = library.front().label;
    ASSERT_TRUE (bench.dashboard->saveCurrentTrace ("comp again"));
    ASSERT_EQ (bench.notices.size(), 2u);
    // A second removal raises a second notice, naming the entry that was then oldest.
    EXPECT_EQ (bench.notices[1].text, "The library holds 96 traces: \"" + nextOldest + "\" was removed to make room.");

    // Only taken with a display.
    photographNotice (bench.notices[0], "notice-oldest-trace-removed.png");
}

TEST (SavedTraces, AnOldestTraceAnotherHostsSaveRemovedIsNotToldAgain)
{
    // The dashboard's list is full; another host saves one more, and its write removes the
    // oldest and tells its own user so.
    SavedTraceBench bench;
    // The dashboard store's own list.
    auto& library = bench.entries();

    // 96 EQ traces fill the list to the cap.
    for (int i = 0; i < 96; ++i)
        library.push_back (savedEntry (library, traceFocusEq, "eq " + juce::String (i), 1000 + i));

    ASSERT_TRUE (bench.store.save());
    // Labels read before any later save removes these entries.
    const auto oldest = library[0].label, nextOldest = library[1].label;
    // The other store reads the full file.
    DiagnosticLibraryStore other (bench.store.getFile());
    other.append (library_tests::namedEntry ("other"));
    juce::StringArray toldTheOther;
    // The outcome callback reports what this write removed; removedFromFull holds the entries it
    // dropped to stay at 96.
    ASSERT_TRUE (other.save ([&toldTheOther] (const DiagnosticLibraryStore::WriteOutcome& outcome)
        { toldTheOther = keysOf (outcome.removedFromFull); }));
    // The other host's write dropped exactly the dashboard's oldest, eq 0.
    EXPECT_EQ (toldTheOther.joinIntoString (","), keysOf (library)[0]);

    // The dashboard's list lets the same oldest go for its trace, but only its write's removal
    // is told here: the next oldest, pushed out by the other's save.
    bench.take (completedTrace (traceFocusComp, reportOfKind (traceFocusComp)));
    // This save drops eq 0 from the dashboard's list too, but the file had already lost it, so
    // only what this write removed from the merged library is told.
    ASSERT_TRUE (bench.dashboard->saveCurrentTrace ("comp"));
    ASSERT_EQ (bench.notices.size(), 1u);
    // This text, unlike the cap's, says the room was taken by saves made elsewhere.
    EXPECT_EQ (bench.notices[0].text, "Traces saved meanwhile in another window or program filled the library's 96 places: \"" + nextOldest + "\" was removed to make room.");
    // eq 0 was already told to the other host's user, so it is not told here.
    EXPECT_FALSE (bench.notices[0].text.contains (oldest));
    // The list is replaced by what the file now holds.
    EXPECT_EQ (keysOf (library), keysInFile (bench.store.getFile()));
}

TEST (SavedTraces, ASaveThatMakesRoomForAnothersSavesTellsWhichItRemoved)
{
    // The dashboard's store and another (a second host) both load a library of 90 entries;
    // the other saves 6, which the dashboard has not seen when its own save comes.
    SavedTraceBench bench;
    // Reference to the dashboard store's vector, which the save replaces with the file's contents.
    auto& library = bench.entries();
    // The file ends with 96 entries (90 + 6) while the dashboard's list still holds 90.
    fillThenLetAnotherHostSave (bench, 90, 6);
    // eq 0, the oldest in both the list and the file.
    const auto oldest = library.front().label;

    bench.take (completedTrace (traceFocusComp, reportOfKind (traceFocusComp)));
    // The list holds 91, under the cap, so the list alone removes nothing; merged with the file it
    // would be 97.
    ASSERT_TRUE (bench.dashboard->saveCurrentTrace ("comp"));

    // 97 once merged: the write removed the oldest, and the user hears which, once.
    const auto inFile = keysInFile (bench.store.getFile());
    // The write kept the cap: 97 merged minus the oldest.
    EXPECT_EQ (inFile.size(), 96);
    // The other host's saves survive the merge.
    EXPECT_TRUE (inFile.contains ("other 0"));
    EXPECT_EQ (keysOf (library), inFile) << "the list takes in what the file now holds";
    ASSERT_EQ (bench.notices.size(), 1u);
    EXPECT_EQ (bench.notices[0].title, "Oldest Trace Removed");
    // The removal came from merging, so the merge wording is used.
    EXPECT_EQ (bench.notices[0].text, "Traces saved meanwhile in another window or program filled the library's 96 places: \"" + oldest + "\" was removed to make room.");

    // The next save finds the list full: the list's cap tells its own removal, and the merge
    // removes nothing more.
    ASSERT_TRUE (bench.dashboard->saveCurrentTrace ("comp again"));
    ASSERT_EQ (bench.notices.size(), 2u);
    // The cap's wording, not the merge's, and no third notice follows.
    EXPECT_TRUE (bench.notices[1].text.startsWith ("The library holds 96 traces: ")) << bench.notices[1].text;

    // The merge notice, photographed when a display exists.
    photographNotice (bench.notices[0], "notice-oldest-trace-removed-by-merge.png");
}

TEST (SavedTraces, ALibraryFileOfMoreThan96EntriesIsToldWhereItIsKeptWhole)
{
    SavedTraceBench bench;
    juce::String elements;

    // 700 minimal entries: key, target and label only.
    for (int i = 0; i < 700; ++i)
        elements << "<ENTRY key=\"k" << i << "\" target=\"T\" label=\"T " << i << "\"/>";

    // A file written directly, bypassing the store, in the version-12 library format.
    ASSERT_TRUE (bench.store.getFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BRIVOLAN_DIAGNOSTIC_LIBRARY version=\"12\">" + elements + "</BRIVOLAN_DIAGNOSTIC_LIBRARY>"));
    bench.take (completedTrace (traceFocusComp, reportOfKind (traceFocusComp)));
    // This save reads the oversized file.
    ASSERT_TRUE (bench.dashboard->saveCurrentTrace ("comp"));
    bench.take (completedTrace (traceFocusComp, reportOfKind (traceFocusComp)));

    // Searched by text among the dashboard's showing children; the notice names the copy that
    // keeps all 700 entries and says the library keeps the newest 96.
    const auto* notice = editor_test::findChildShowing (*bench.dashboard, "All 700 library entries are kept in diagnostic-library.700-entries.xml; the library keeps the newest 96.");
    ASSERT_NE (notice, nullptr);
    EXPECT_TRUE (notice->isVisible());
    EXPECT_EQ (keysInFile (bench.folder.getChildFile ("diagnostic-library.700-entries.xml")).size(), 96);
    // Written whether or not a display exists.
    test_utils::writeScreenshot (bench.paint(), "dashboard-library-kept-whole.png");
}

// Saving needs a finished trace whose report matches the dashboard's trace kind.
TEST (SavedTraces, OnlyACompleteTraceOfTheDashboardsTypeIsSaveable)
{
    const struct
    {
        const char* situation;
        int reportKind; // -1: no report object
        bool complete;
        float progress;
        bool saveable;
    } rows[] {
        { "complete", traceFocusComp, true, 1.0f, true },
        { "progress 0.999 counts as complete", traceFocusComp, false, 0.999f, true },
        { "still running", traceFocusComp, false, 0.998f, false },
        { "no report object", -1, true, 1.0f, false },
        { "an EQ report on the Comp dashboard", traceFocusEq, true, 1.0f, false },
        { "a Multiband report on the Comp dashboard", traceFocusMultibandComp, true, 1.0f, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.situation);
        SavedTraceBench bench;
        // Every snapshot is a Comp trace; rows differ in the report's kind or, for -1, carry a
        // string where the report object belongs.
        auto snapshot = completedTrace (traceFocusComp, row.reportKind < 0 ? juce::var ("not a report") : reportOfKind (row.reportKind));
        snapshot->traceComplete = row.complete;
        snapshot->traceProgress = row.progress;
        bench.take (std::move (snapshot));

        EXPECT_EQ (bench.dashboard->isTraceSaveable(), row.saveable);
        EXPECT_EQ (bench.dashboard->saveCurrentTrace ("x"), row.saveable);
        // A refused save adds no entry.
        EXPECT_EQ (bench.entries().size(), row.saveable ? 1u : 0u);
        // and writes no file either.
        EXPECT_EQ (bench.store.getFile().existsAsFile(), row.saveable);

        if (! row.saveable)
        {
            // Asking to save an unready trace gives an information notice and opens no naming
            // dialog.
            bench.dashboard->promptSaveCurrentTrace();
            ASSERT_EQ (bench.notices.size(), 1u);
            EXPECT_EQ (bench.notices[0].icon, juce::MessageBoxIconType::InfoIcon);
            EXPECT_EQ (bench.notices[0].title, "Trace Not Ready");
            EXPECT_EQ (bench.notices[0].text, "Run Analyze to completion before saving this measurement.");
            // No modal component is open.
            EXPECT_EQ (openDialog(), nullptr);
        }
    }
}

TEST (SavedTraces, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    SavedTraceBench bench;
    bench.take (completedTrace (traceFocusComp, reportOfKind (traceFocusComp)));
    ASSERT_TRUE (bench.dashboard->saveCurrentTrace ("first"));
    // File contents after the first, successful save.
    const auto before = bench.store.getFile().loadFileAsString();

    // The bench's write function now returns false without touching the file.
    bench.failWrites = true;
    // The save reports failure.
    EXPECT_FALSE (bench.dashboard->saveCurrentTrace ("second"));
    ASSERT_EQ (bench.notices.size(), 1u);
    EXPECT_EQ (bench.notices[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (bench.notices[0].title, "Library Not Written");
    EXPECT_TRUE (bench.notices[0].text.contains ("library file could not be written"));
    // The failed write left the earlier file unchanged.
    EXPECT_EQ (bench.store.getFile().loadFileAsString(), before);

    // The trace stays in the list, chosen, and the next write that succeeds stores it.
    ASSERT_EQ (bench.entries().size(), 2u);
    // The unwritten trace is still the chosen one.
    EXPECT_EQ (bench.dashboard->getSelectedSavedKey(), bench.entries().back().key);

    bench.failWrites = false;
    // This write stores both "second" and "third".
    EXPECT_TRUE (bench.dashboard->saveCurrentTrace ("third"));
    EXPECT_EQ (keysInFile (bench.store.getFile()), keysOf (bench.entries()));
}

TEST (SavedTraces, TheListOffersOnlySavedTracesOfTheTraceTypeNewestFirst)
{
    SavedTraceBench bench;
    auto& library = bench.entries();
    // A Comp trace saved at 1 ms and an EQ trace at 2 ms.
    library.push_back (savedEntry (library, traceFocusComp, "comp a", 1));
    library.push_back (savedEntry (library, traceFocusEq, "eq b", 2));

    // A Comp entry whose report text is cleared is not offered as a saved trace.
    auto stateWithoutReport = savedEntry (library, traceFocusComp, "state c", 3);
    stateWithoutReport.traceReport.clear();
    library.push_back (stateWithoutReport);

    auto unlabelled = savedEntry (library, traceFocusComp, "comp d", 4);
    // A Comp entry with an empty label is still offered.
    unlabelled.label.clear();
    library.push_back (unlabelled);

    bench.take (completedTrace (traceFocusComp, reportOfKind (traceFocusComp)));
    auto& box = savedDataBox (*bench.dashboard);

    // Only Comp entries with reports, newest first: library[3] (4 ms) before library[0] (1 ms).
    EXPECT_EQ (bench.dashboard->getSavedTraceKeys(), juce::StringArray (library[3].key, library[0].key));
    ASSERT_EQ (box.getNumItems(), 2);
    EXPECT_EQ (box.getItemText (0), "comp d") << "the state label stands in for an empty label";
    // A full label shows as stored: savedEntry's target "Bus Comp", the bullet, then the state
    // label.
    EXPECT_EQ (box.getItemText (1), "Bus Comp" + bullet + "comp a");

    // Choosing an item turns the saved overlay on; another trace type offers its own.
    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (bench.dashboard->getSelectedSavedKey(), library[0].key);
    EXPECT_TRUE (bench.dashboard->isShowingSaved());

    // An EQ trace replaces the list with EQ entries and clears the Comp choice.
    bench.take (completedTrace (traceFocusEq, reportOfKind (traceFocusEq)));
    EXPECT_EQ (bench.dashboard->getSavedTraceKeys(), juce::StringArray (library[1].key));
    EXPECT_TRUE (bench.dashboard->getSelectedSavedKey().isEmpty());
    EXPECT_FALSE (bench.dashboard->isShowingSaved());

    // A choice that another instance deleted is dropped at the next refill.
    box.setSelectedId (1, juce::sendNotificationSync);
    ASSERT_EQ (bench.dashboard->getSelectedSavedKey(), library[1].key);
    // Removed from the vector directly, as if another instance had deleted it and the store had
    // reloaded.
    library.erase (library.begin() + 1);
    // Refilling drops a chosen key that is no longer in the library.
    bench.dashboard->refreshSavedTraceList();
    EXPECT_TRUE (bench.dashboard->getSelectedSavedKey().isEmpty());
    EXPECT_FALSE (bench.dashboard->isShowingSaved());
    EXPECT_EQ (bench.dashboard->findSelectedLibraryEntry(), nullptr);
}

TEST (SavedTraces, DeletingClearsTheChoiceAndDimsTheControls)
{
    SavedTraceBench bench;
    bench.take (completedTrace (traceFocusComp, reportOfKind (traceFocusComp)));
    ASSERT_TRUE (bench.dashboard->saveCurrentTrace ("one"));
    ASSERT_TRUE (bench.dashboard->saveCurrentTrace ("two"));
    // "two" was saved last, so it is the chosen trace.
    const auto first = bench.entries()[0].key;

    auto& box = savedDataBox (*bench.dashboard);
    auto* savedToggle = findChild (*bench.dashboard, "Saved");

    // Deletes the chosen "two" from the list and the file.
    bench.dashboard->deleteSelectedTrace();
    EXPECT_EQ (keysOf (bench.entries()), juce::StringArray (first));
    EXPECT_EQ (keysInFile (bench.store.getFile()), juce::StringArray (first));
    EXPECT_TRUE (bench.dashboard->getSelectedSavedKey().isEmpty());
    EXPECT_FALSE (bench.dashboard->isShowingSaved());
    // With nothing chosen the toggle is disabled and dimmed.
    EXPECT_FALSE (savedToggle->isEnabled());
    EXPECT_FALSE (savedToggle->getToggleState());
    // Alpha 0.48, within half of one 8-bit step.
    EXPECT_NEAR (savedToggle->getAlpha(), 0.48f, 0.5f / 255.0f);
    // The box stays usable while entries remain to choose from.
    EXPECT_TRUE (box.isEnabled());
    EXPECT_FLOAT_EQ (box.getAlpha(), 1.0f);

    // Choosing the remaining entry enables the toggle again at full opacity.
    box.setSelectedId (1, juce::sendNotificationSync);
    ASSERT_EQ (bench.dashboard->getSelectedSavedKey(), first);
    EXPECT_TRUE (savedToggle->isEnabled());
    EXPECT_FLOAT_EQ (savedToggle->getAlpha(), 1.0f);

    // Deleting the last entry empties the box.
    bench.dashboard->deleteSelectedTrace();
    EXPECT_TRUE (bench.entries().empty());
    EXPECT_FALSE (box.isEnabled());
    // An empty box is disabled and dimmed to alpha 0.55.
    EXPECT_NEAR (box.getAlpha(), 0.55f, 0.5f / 255.0f);
    EXPECT_EQ (box.getNumItems(), 0);

    bench.dashboard->deleteSelectedTrace(); // nothing chosen: nothing happens
    EXPECT_TRUE (bench.entries().empty());
}

TEST (SavedTraces, KeysHashesAndDescriptions)
{
    // Saves of one report under one name within a millisecond still get keys of their own.
    std::vector<LibraryStateEntry> library;

    // Three saves of one report under one name, all stamped 5000 ms.
    for (int i = 0; i < 3; ++i)
        library.push_back (savedEntry (library, traceFocusComp, "same", 5000));

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (library[(size_t) i].key, library[0].measurementKey + "|trace|" + juce::String (5000 + i));

    // The framework string's 64-bit hash over code points, as a signed decimal.
    const std::pair<const char*, const char*> hashes[] {
        { "", "0" },
        { "{\"a\": 1}", "13224379593927852" },
        { "\xc3\xa9", "233" },
        { "Saved trace", "-2972450732298870490" },
        { "Brivolan saved trace report", "1389757040110744111" },
    };

    // Each table text is read as UTF-8 before hashing.
    for (const auto& [text, hash] : hashes)
        EXPECT_EQ (savedReportHash (juce::String::fromUTF8 (text)), hash) << text;

    // Eight elements: named A, an empty name, a bare number, one with no name, B with an empty
    // value, then C, D and E.
    const auto five = R"([ { "name": "A", "display_value": "1" }, { "name": "", "display_value": "x" }, 7, { "display_value": "y" },
                          { "name": "B", "display_value": "" }, { "name": "C", "display_value": "3" }, { "name": "D", "display_value": "4" }, { "name": "E", "display_value": "5" } ])";

    const struct
    {
        // A report, the most parameters to describe, and the expected text.
        juce::var report;
        int maximum;
        const char* expected;
    } captured[] {
        { reportOfKind (0, five), 3, "A: 1  |  B  |  C: 3" }, // unnamed elements are skipped and do not count
        { reportOfKind (0, five), 8, "A: 1  |  B  |  C: 3  |  D: 4  |  E: 5" },
        { reportOfKind (0, "[]"), 3, "No captured target parameters." },
        { reportOfKind (0, "null"), 3, "No captured target parameters." },
        { juce::var(), 3, "" },
    };

    for (const auto& c : captured)
        EXPECT_EQ (describeCapturedParameters (c.report, c.maximum), c.expected) << c.expected;

    // A void report, a report whose metadata lacks a test set, and one with no metadata at all
    // each still describe themselves; a numeric display_value is written as its number.
    const std::pair<juce::var, const char*> descriptions[] {
        { juce::var(), "Saved trace report." },
        { reportOfKind (traceFocusLimiter, five), "Saved limiter / limiter. A: 1  |  B  |  C: 3" },
        { juce::JSON::parse (R"({ "trace_metadata": { "measurement_type": "eq" } })"), "Saved eq. No captured target parameters." },
        { juce::JSON::parse (R"({ "captured_parameters": [ { "name": "Q", "display_value": 2 } ] })"), "Saved trace. Q: 2" },
    };

    for (const auto& [report, expected] : descriptions)
        EXPECT_EQ (describeSavedTraceReport (report), expected);

    // Values are told with the units the target gave.
    EXPECT_EQ (describeCapturedParameters (reportOfKind (0, R"([ { "name": "Attack", "display_value": "10", "unit": "ms" }, { "name": "Mix", "display_value": "50", "unit": "%" } ])"), 4),
        "Attack: 10 ms  |  Mix: 50%");
}

TEST (SavedTraces, TheProposedNameSaysTheTraceTypeOnce)
{
    // A fixed time; only its hour and minute, 14:55, appear in the names.
    const juce::Time at (2026, 0, 5, 14, 55);
    // The trace type is added unless the target already names it as whole words, ignoring case:
    // "MVerb" does not contain the word "Reverb", "Pro-EQ" does contain "EQ", and "Bus Comp" lacks
    // "Multiband Comp". An empty target becomes "Trace".
    const std::tuple<const char*, int, const char*> cases[] {
        { "Dragonfly Room Reverb", traceFocusReverb, "Dragonfly Room Reverb Trace 14:55" },
        { "room reverb", traceFocusReverb, "room reverb Trace 14:55" },
        { "Reverb", traceFocusReverb, "Reverb Trace 14:55" },
        { "MVerb", traceFocusReverb, "MVerb Reverb Trace 14:55" }, // only a whole word counts
        { "Dragonfly Room Reverb", traceFocusComp, "Dragonfly Room Reverb Comp Trace 14:55" },
        { "Pro-EQ", traceFocusEq, "Pro-EQ Trace 14:55" },
        { "Band Dynamic EQ", traceFocusDynamicEq, "Band Dynamic EQ Trace 14:55" },
        { "Bus Comp", traceFocusMultibandComp, "Bus Comp Multiband Comp Trace 14:55" },
        { "", traceFocusLimiter, "Trace Limiter Trace 14:55" },
    };

    for (const auto& [target, kind, expected] : cases)
        EXPECT_EQ (proposedTraceName (target, kind, at), expected) << target;
}

//==============================================================================
// The menu and the naming dialogs need a display: the dialogs are modal windows.

TEST (SavedTraces, RenamingKeepsTheKeyAndABlankNameChangesNothing)
{
    // The naming dialogs are modal windows, which need a display.
    if (! editor_test::hasDisplay())
        GTEST_SKIP() << "no display";

    SavedTraceBench bench;
    bench.dashboard->targetName = "T";
    bench.take (completedTrace (traceFocusComp, reportOfKind (traceFocusComp)));
    ASSERT_TRUE (bench.dashboard->saveCurrentTrace ("name"));
    const auto key = bench.entries().back().key;

    // The rename dialog opens filled with the full current label.
    bench.dashboard->renameSelectedTrace();
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Rename Measurement");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "T" + bullet + "name");
    // Button result 1 accepts; the surrounding spaces are trimmed from the new name.
    answerDialog (1, "  Mix Ref  ");

    const auto& entry = bench.entries().back();
    // Renaming keeps the key.
    EXPECT_EQ (entry.key, key);
    EXPECT_EQ (entry.label, "Mix Ref");
    EXPECT_EQ (entry.stateLabel, "Mix Ref");
    EXPECT_EQ (bench.dashboard->getSelectedSavedKey(), key);
    EXPECT_EQ (savedDataBox (*bench.dashboard).getText(), "Mix Ref");
    // A fresh store reading the file sees the new label, so the rename was written.
    EXPECT_EQ (DiagnosticLibraryStore (bench.store.getFile()).entries().back().label, "Mix Ref");

    // OK with a blank name, and cancel (0) with text typed, both leave the label as it was.
    for (const auto& [result, name] : { std::pair { 1, "   " }, std::pair { 0, "Cancelled" } })
    {
        bench.dashboard->renameSelectedTrace();
        answerDialog (result, juce::String (name));
        EXPECT_EQ (bench.entries().back().label, "Mix Ref") << name;
    }

    // Later saves count by the new state label.
    ASSERT_TRUE (bench.dashboard->saveCurrentTrace ("Mix Ref"));
    EXPECT_EQ (bench.entries().back().label, "T" + bullet + "Mix Ref 2");
    // No remaining entry has "name" as its state label, so no number is added.
    ASSERT_TRUE (bench.dashboard->saveCurrentTrace ("name"));
    EXPECT_EQ (bench.entries().back().label, "T" + bullet + "name");

    // Nothing chosen: no dialog.
    bench.dashboard->deleteSelectedTrace();
    bench.dashboard->renameSelectedTrace();
    EXPECT_EQ (openDialog(), nullptr);
}

TEST (SavedTraces, TheMenuSavesThroughTheDialogAndLateAnswersGoNowhere)
{
    if (! editor_test::hasDisplay())
        GTEST_SKIP() << "no display";

    SavedTraceBench bench;
    bench.take (completedTrace (traceFocusComp, reportOfKind (traceFocusComp)));
    // A SafePointer lets applyOverlayMenuResult notice when the dashboard is gone.
    juce::Component::SafePointer<TraceReportDashboard> dashboard (bench.dashboard.get());

    // Item 1 opens the dialog; it proposes the target ("Trace" without one), the trace and the time.
    TraceReportDashboard::applyOverlayMenuResult (dashboard, 1);
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save Measurement");
    const auto proposed = dialog->getTextEditorContents ("name");
    // With no target the name starts "Trace", then the trace type and "Trace".
    EXPECT_TRUE (proposed.startsWith ("Trace Comp Trace ")) << proposed;
    // The name ends in HH:MM: five characters of digits and colons, with the colon third from the
    // end.
    EXPECT_TRUE (proposed.getLastCharacters (5).containsOnly ("0123456789:") && proposed[proposed.length() - 3] == ':') << proposed;
    answerDialog (1, "From menu");
    ASSERT_EQ (bench.entries().size(), 1u);
    EXPECT_EQ (bench.entries()[0].stateLabel, "From menu");

    // Cancel saves nothing; item 3 deletes the chosen trace.
    TraceReportDashboard::applyOverlayMenuResult (dashboard, 1);
    // Result 0 cancels.
    answerDialog (0);
    EXPECT_EQ (bench.entries().size(), 1u);
    // Item 3 deletes the chosen trace.
    TraceReportDashboard::applyOverlayMenuResult (dashboard, 3);
    EXPECT_TRUE (bench.entries().empty());

    // The window closes while the dialog is open: the dialog goes with it, unanswered.
    TraceReportDashboard::applyOverlayMenuResult (dashboard, 1);
    ASSERT_NE (openDialog(), nullptr);
    // Destroying the dashboard while its dialog is open.
    bench.dashboard.reset();
    ASSERT_EQ (dashboard.getComponent(), nullptr);
    EXPECT_EQ (openDialog(), nullptr) << "the dashboard owns its dialog";
    // Pumping messages delivers no late save to the destroyed dashboard.
    editor_test::pumpMessages (20);
    EXPECT_TRUE (bench.entries().empty());

    // A menu answer after the window closed does nothing.
    for (int item = 0; item <= 3; ++item)
        TraceReportDashboard::applyOverlayMenuResult (dashboard, item);

    // None of the menu items opened a dialog.
    EXPECT_EQ (openDialog(), nullptr);
}

TEST (SavedTraces, RenameAndDeleteReportAFailedWriteAsSaveDoes)
{
    if (! editor_test::hasDisplay())
        GTEST_SKIP() << "no display";

    struct Case
    {
        const char* what;
        // The change made while writes fail; `kept` is how the warning's text must begin.
        std::function<void (TraceReportDashboard&)> act;
        const char* kept;
    };
    const Case cases[] {
        { "rename", [] (TraceReportDashboard& d)
            {
                d.renameSelectedTrace();
                answerDialog (1, juce::String ("renamed"));
            },
            "The new name is kept for this session" },
        { "delete", [] (TraceReportDashboard& d)
            { TraceReportDashboard::applyOverlayMenuResult (&d, 3); },
            "The measurement is deleted for this session" },
    };

    for (const auto& c : cases)
    {
        SavedTraceBench bench;
        bench.take (completedTrace (traceFocusComp, reportOfKind (traceFocusComp)));
        ASSERT_TRUE (bench.dashboard->saveCurrentTrace ("first"));
        const auto before = bench.store.getFile().loadFileAsString();

        bench.failWrites = true;
        // Runs with writes failing.
        c.act (*bench.dashboard);
        ASSERT_EQ (bench.notices.size(), 1u) << c.what;
        EXPECT_EQ (bench.notices[0].icon, juce::MessageBoxIconType::WarningIcon) << c.what;
        EXPECT_EQ (bench.notices[0].title, "Library Not Written") << c.what;
        EXPECT_TRUE (bench.notices[0].text.startsWith (c.kept)) << c.what << ": " << bench.notices[0].text;
        // The warning ends with the library file's full path.
        EXPECT_TRUE (bench.notices[0].text.endsWith (bench.store.getFile().getFullPathName())) << c.what;
        // The file still holds its earlier contents.
        EXPECT_EQ (bench.store.getFile().loadFileAsString(), before) << c.what;

        // The change holds in the list, and the next write that succeeds stores it.
        const auto inMemory = keysOf (bench.entries());
        bench.failWrites = false;
        // A direct store write now stores the change held in memory.
        ASSERT_TRUE (bench.store.save()) << c.what;
        EXPECT_EQ (keysInFile (bench.store.getFile()), inMemory) << c.what;
    }
}

TEST (SavedTraces, AnUnreadableLibraryFileIsToldInTheSavedDataArea)
{
    SavedTraceBench bench;
    // A truncated document that cannot be parsed as a library.
    ASSERT_TRUE (bench.store.getFile().replaceWithText ("<BRIVOLAN_DIAGNOSTIC_LIBRARY version=\"12\"><ENTRY key=\"cut"));
    bench.take (completedTrace (traceFocusComp, reportOfKind (traceFocusComp)));

    // The message names the copy that keeps the unreadable file and the reason it could not be
    // read.
    const auto* notice = editor_test::findChildShowing (*bench.dashboard, "The library file was unreadable and is kept as diagnostic-library.unreadable.xml: it is not a complete library document.");
    ASSERT_NE (notice, nullptr);
    EXPECT_TRUE (notice->isVisible());
    // The unreadable contents are kept under that name.
    EXPECT_TRUE (bench.folder.getChildFile ("diagnostic-library.unreadable.xml").existsAsFile());
    test_utils::writeScreenshot (bench.paint(), "dashboard-library-unreadable.png");
}

TEST (SavedTracesOnScreen, TheMenuIsGoneFromTheScreenWhenTheSaveDialogOpens)
{
    // An empty capturable area means the screen cannot be read back.
    if (! editor_test::hasDisplay() || test_utils::capturableScreenArea().isEmpty())
        GTEST_SKIP() << "needs a 24-bit display (run under xvfb-run)";

    SavedTraceBench bench;
    // The parent becomes a real desktop window so clicks and screen captures reach it.
    bench.parent.setTopLeftPosition (40, 40);
    bench.parent.addToDesktop (0);
    bench.parent.setVisible (true);
    bench.take (completedTrace (traceFocusComp, reportOfKind (traceFocusComp)));
    // Waits until the window is shown and stable before clicking.
    ASSERT_TRUE (test_utils::waitForWindowToSettle (bench.parent));

    // "..." clicked as a pointer clicks it, then its first item, "Save Current...".
    auto* menuButton = editor_test::findChild (*bench.dashboard, "...");
    ASSERT_NE (menuButton, nullptr);
    // A real pointer click at the button's centre.
    ASSERT_TRUE (test_utils::clickOnScreen (menuButton->getScreenBounds().getCentre()));

    // The menu: a window on the screen besides the dashboard's that is no dialog.
    const auto shownMenu = [&bench]() -> juce::Component*
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* shown = juce::Desktop::getInstance().getComponent (i); shown != &bench.parent && shown->isShowing() && dynamic_cast<juce::AlertWindow*> (shown) == nullptr)
                return shown;

        return nullptr;
    };

    juce::Component* menu = nullptr;
    // The predicate stores the menu it finds, so `menu` is set once the wait ends.
    ASSERT_TRUE (test_utils::waitWhileMessagesRun ([&]
        { return (menu = shownMenu()) != nullptr; },
        test_utils::patientWaitMs))
        << "the menu opened";
    ASSERT_TRUE (test_utils::waitForWindowToSettle (*menu));
    const auto menuArea = menu->getScreenBounds();
    // 12 px below the menu's top edge, on its first item, "Save Current...".
    ASSERT_TRUE (test_utils::clickOnScreen ({ menuArea.getCentreX(), menuArea.getY() + 12 }));
    ASSERT_TRUE (test_utils::waitWhileMessagesRun ([]
        { return openDialog() != nullptr; },
        test_utils::patientWaitMs));
    // The dialog must be settled before pixels are compared.
    ASSERT_TRUE (test_utils::waitForWindowToSettle (*openDialog()));

    // Where the menu was, and the dialog is not, the screen shows the dashboard again: a menu
    // left drawn stays for good, while a busy machine only delays the repaint.
    const auto staleMenuPixels = [&bench] (juce::Rectangle<int> menuWas, juce::Rectangle<int> dialogIs)
    {
        // What the dashboard should look like, painted off screen.
        const auto painted = bench.parent.createComponentSnapshot (bench.parent.getLocalBounds(), false);
        // What the screen actually shows over the same window.
        const auto shown = test_utils::captureScreenArea (bench.parent.getScreenBounds());
        int stale = 0;

        // Only pixels of the old menu area that lie inside the window and outside the dialog are
        // compared.
        for (int y = menuWas.getY(); y < menuWas.getBottom(); ++y)
            for (int x = menuWas.getX(); x < menuWas.getRight(); ++x)
                if (! dialogIs.contains (x, y) && bench.parent.getScreenBounds().contains (x, y))
                {
                    // Screen coordinates converted to the window's own.
                    const auto local = juce::Point<int> (x, y) - bench.parent.getScreenPosition();
                    // A brightness difference above 0.05 counts as a pixel still showing the menu.
                    if (std::abs (shown.getPixelAt (local.x, local.y).getBrightness() - painted.getPixelAt (local.x, local.y).getBrightness()) > 0.05f)
                        ++stale;
                }

        return stale;
    };

    // The menu's pixels leave the screen once the dialog shows; the picture is kept either way.
    const auto menuLeavesTheScreen = [&] (juce::Rectangle<int> shownMenuArea, const juce::String& pictureName)
    {
        // The dialog's screen area is excluded from the comparison.
        const auto dialogArea = openDialog()->getScreenBounds();
        // Waits up to 20000 ms, checking every 50 ms, until fewer than 20 pixels differ; a slow
        // repaint passes, a menu left drawn does not.
        EXPECT_TRUE (test_utils::waitWhileMessagesRun ([&]
            { return staleMenuPixels (shownMenuArea, dialogArea) < 20; },
            20000,
            50))
            << "the menu stays drawn: see " << pictureName;
        // The picture covers both the window and the dialog.
        test_utils::writeScreenshot (test_utils::captureScreenArea (bench.parent.getScreenBounds().getUnion (dialogArea)), pictureName);
        // Cancels so the next step starts with no dialog.
        answerDialog (0);
    };

    menuLeavesTheScreen (menuArea, "dashboard-save-dialog-over-menu.png");

    // The item's answer given while the menu still shows: the menu goes before the dialog comes.
    ASSERT_TRUE (test_utils::waitWhileMessagesRun ([]
        { return openDialog() == nullptr; },
        test_utils::patientWaitMs));
    ASSERT_TRUE (test_utils::clickOnScreen (menuButton->getScreenBounds().getCentre()));
    ASSERT_TRUE (test_utils::waitWhileMessagesRun ([&]
        { return (menu = shownMenu()) != nullptr; },
        test_utils::patientWaitMs));
    ASSERT_TRUE (test_utils::waitForWindowToSettle (*menu));
    const auto earlyMenuArea = menu->getScreenBounds();
    // The item's answer given directly while the menu still shows.
    TraceReportDashboard::applyOverlayMenuResult (bench.dashboard.get(), 1);
    ASSERT_NE (openDialog(), nullptr);
    // A dismissed menu is hidden at once and deleted later, so what counts is whether one still shows.
    EXPECT_EQ (shownMenu(), nullptr) << "a menu was still showing behind the dialog";
    ASSERT_TRUE (test_utils::waitForWindowToSettle (*openDialog()));
    // The same screen check, for the menu that was showing when the dialog opened.
    menuLeavesTheScreen (earlyMenuArea, "dashboard-save-dialog-menu-answered-early.png");
}
} // namespace saved_traces_test
