#pragma once

#include "analysis/TraceReportSnapshot.h"
#include "library/DiagnosticLibraryStore.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>
#include <vector>

/*
    Saved traces apart from the dashboard: what a saved trace's library entry holds, which
    entries a dashboard offers, renaming, and the texts that describe a saved report.
    Message thread only, as the library is.
*/

/** The six colours saved traces cycle through, none of them a comparison colour of the library view. */
const std::array<juce::Colour, 6>& savedTracePalette();

/** The classification a saved trace of `traceFocus` is stored with. */
struct SavedTraceClassification
{
    int profile = 0, support = 0, subtype = 0;
};

SavedTraceClassification savedTraceClassification (int traceFocus);

/** The framework string's 64-bit hash of `text` as a signed decimal integer. */
juce::String savedReportHash (const juce::String& text);

/** The trace is complete (progress 0.999 counts), holds a report object and that report is of the trace's own type. */
bool isTraceSaveable (const TraceReportSnapshot& snapshot);

/** What a save stores: the current target, trace and report, and the name the user typed. */
struct SavedTraceRequest
{
    juce::String targetName, targetMaker; // as the host names them
    int traceFocus = 0;
    juce::String testSetKey;
    juce::var report;
    juce::String name;
    juce::int64 nowMs = 0; // milliseconds since 1970
};

/** The library entry of a save into `library` as it stands before it; none when the report writes no text. */
std::optional<LibraryStateEntry> makeSavedTraceEntry (const std::vector<LibraryStateEntry>& library, const SavedTraceRequest& request);

/**
    The name the save dialog proposes: the target ("Trace" without one), the trace name and the
    local time "HH:MM"; a target whose name ends with the trace's kind ("Room Reverb") is
    followed by "Trace" alone.
*/
juce::String proposedTraceName (const juce::String& targetName, int traceFocus, juce::Time now);

/** The entry holds a report and was saved from a trace of `traceFocus`. */
bool entryMatchesFocus (const LibraryStateEntry& entry, int traceFocus);

/** One item of the saved-data list. */
struct SavedTraceItem
{
    juce::String key, text;
};

/** The saved traces of `traceFocus`, newest first, each named by its label (its state label when that is empty). */
std::vector<SavedTraceItem> savedTraceItems (const std::vector<LibraryStateEntry>& library, int traceFocus);

/** The first entry with this key in the store's list, or nullptr; valid until the list next changes. */
const LibraryStateEntry* findLibraryEntryByKey (DiagnosticLibraryStore& store, const juce::String& key);

/** Gives the entry with `key` the trimmed `newName` as label and state label; false (nothing changed) when blank or absent. */
bool renameSavedTrace (std::vector<LibraryStateEntry>& library, const juce::String& key, const juce::String& newName);

/** The entry's report as a JSON object; void when it has none or it is not an object. */
juce::var parseSavedTraceReport (const LibraryStateEntry& entry);

/** "name: value" of the report's first `maximumCount` named captured parameters, joined by "  |  ". */
juce::String describeCapturedParameters (const juce::var& report, int maximumCount);

/** "Saved <type> / <test set>. " and three captured parameters. */
juce::String describeSavedTraceReport (const juce::var& report);
