/*
 * Builds and reads the library entries that hold saved trace reports. makeSavedTraceEntry turns a
 * save request into an entry: it writes the report as JSON text, picks default target and state
 * names, counts earlier entries sharing identity, context and state label, and builds a
 * measurement key that ends in the report text's hash. A save time that steps forward past any key
 * already taken then makes the entry key unique. The other functions read entries back: filtering
 * by trace focus, finding, renaming, parsing the stored JSON and summarising captured parameters.
 * None of them adds the new entry to the library; they only read the list they are given.
 */
#include "dashboard/SavedTraces.h"

#include "dashboard/ReportSections.h"
#include "drawing/InterfacePalette.h"
#include "library/LibraryLabels.h"
#include "library/LibraryXml.h"
#include "library/MeasuredFigures.h"
#include "library/SentenceJoining.h"
#include "library/StateColours.h"
#include "report/CapturedParameterText.h"
#include "report/JsonWriter.h"
#include "report/TraceCatalogue.h"

namespace
{
/**
    The measurement key with the save time. Two saves of one report under one name within a
    millisecond would share a key, and deleting one would delete both: the time moves on.
*/
juce::String uniqueTraceKey (const std::vector<LibraryStateEntry>& library, const juce::String& measurementKey, juce::int64 nowMs)
{
    // A linear scan over every entry's key, run again for each candidate time.
    const auto taken = [&library] (const juce::String& key)
    { return std::any_of (library.begin(), library.end(), [&key] (const LibraryStateEntry& e)
          { return e.key == key; }); };

    // Starts at the save time and steps one millisecond at a time. For example, if "…|trace|1000"
    // and "…|trace|1001" are both taken, the key ends in 1002. The loop ends because the library
    // is finite.
    for (auto ms = nowMs;; ++ms)
        if (const auto key = measurementKey + "|trace|" + juce::String (ms); ! taken (key))
            return key;
}
} // namespace

const std::array<juce::Colour, 6>& savedTracePalette()
{
    // Built once, on the first call, by converting savedStatePalette's ARGB values into colours.
    // Every later call returns the same array.
    static const auto palette = []
    {
        std::array<juce::Colour, 6> colours;
        std::transform (savedStatePalette().begin(), savedStatePalette().end(), colours.begin(), [] (juce::uint32 argb)
            { return juce::Colour (argb); });
        return colours;
    }();
    return palette;
}

SavedTraceClassification savedTraceClassification (int traceFocus)
{
    // Compressor and multiband compressor share one classification, as do EQ and dynamic EQ. Every
    // focus is stored as targeted, and an unlisted focus falls back to generic with no subtype.
    switch (traceFocus)
    {
        case traceFocusComp:
        case traceFocusMultibandComp:
            return { measurementProfileDynamics, measurementSupportTargeted, measurementSubtypeCompressor };
        case traceFocusEq:
        case traceFocusDynamicEq:
            return { measurementProfileEq, measurementSupportTargeted, measurementSubtypeEqualizer };
        case traceFocusLimiter:
            return { measurementProfileDynamics, measurementSupportTargeted, measurementSubtypeLimiter };
        case traceFocusSaturation:
            return { measurementProfileHarmonic, measurementSupportTargeted, measurementSubtypeSaturator };
        case traceFocusReverb:
            return { measurementProfileTimeBased, measurementSupportTargeted, measurementSubtypeReverb };
        default:
            return { measurementProfileGeneric, measurementSupportTargeted, measurementSubtypeNone };
    }
}

juce::String savedReportHash (const juce::String& text)
{
    return juce::String (text.hashCode64());
}

bool isTraceSaveable (const TraceReportSnapshot& snapshot)
{
    // The && order matters: reportMatchesFocus is only reached once the report is known to be an
    // object.
    return isTraceFinished (snapshot) && snapshot.reportJson.isObject() && reportMatchesFocus (snapshot.reportJson, snapshot.traceFocus);
}

std::optional<LibraryStateEntry> makeSavedTraceEntry (const std::vector<LibraryStateEntry>& library, const SavedTraceRequest& request)
{
    const auto text = toJsonText (request.report);

    // A report that writes no JSON text yields no entry at all.
    if (text.isEmpty())
        return std::nullopt;

    const auto target = request.targetName.isNotEmpty() ? request.targetName : juce::String ("Trace Target");
    const auto maker = request.targetMaker.trim();
    const auto traceName = traceDisplayName (request.traceFocus);
    const auto context = traceName + " / " + request.testSetKey;
    const auto trimmedName = request.name.trim();
    const auto stateLabel = trimmedName.isNotEmpty() ? trimmedName : juce::String ("Saved Trace");
    const auto identity = makeIdentityKey (target, maker);

    // The number of saves already under this target, trace, test set and name. makeStateLabel
    // receives it, so a repeated name can be told apart from earlier ones in the label.
    const auto sameName = std::count_if (library.begin(), library.end(), [&] (const LibraryStateEntry& e)
        { return makeIdentityKey (e.target, e.manufacturer) == identity && e.contextLabel == context && e.stateLabel == stateLabel; });

    const auto classification = savedTraceClassification (request.traceFocus);

    LibraryStateEntry entry;
    // Parts are joined with "|" and end with the report hash. uniqueTraceKey then appends
    // "|trace|<ms>" to form the entry key.
    entry.measurementKey = juce::StringArray { identity, traceName, request.testSetKey, stateLabel, savedReportHash (text) }.joinIntoString ("|");
    entry.key = uniqueTraceKey (library, entry.measurementKey, request.nowMs);
    entry.target = target;
    entry.manufacturer = maker;
    entry.label = makeStateLabel (target, stateLabel, (int) sameName);
    entry.stateLabel = stateLabel;
    entry.contextLabel = context;
    entry.measurementProfile = classification.profile;
    entry.measurementSupport = classification.support;
    entry.measurementSubtype = classification.subtype;
    entry.findingSummary = describeSavedTraceReport (request.report);
    entry.traitSummary = traceName + " saved trace";
    entry.meaning = describeCapturedParameters (request.report, 4);
    entry.traceReport = text;
    entry.traceFocusLabel = traceName;
    entry.traceTestSet = request.testSetKey;
    // The colour is chosen from the library as it stands, before this entry joins it.
    entry.colour = nextSavedStateColour (library);
    entry.savedAtMs = request.nowMs;
    // Runs last, after every other field has been set on the entry.
    fillFiguresFromReport (entry, request.report);
    return entry;
}

juce::String proposedTraceName (const juce::String& targetName, int traceFocus, juce::Time now)
{
    const auto target = targetName.trim().isNotEmpty() ? targetName.trim() : juce::String ("Trace");
    const auto traceName = traceDisplayName (traceFocus); // "<kind> Trace"
    // For example, "Reverb Trace" yields the kind "Reverb".
    const auto kind = traceName.upToLastOccurrenceOf (" Trace", false, false);

    // A target named after its kind ("Room Reverb") is not followed by the kind again.
    const auto kindStart = target.length() - kind.length();
    // The kind must start the target or follow a non-alphanumeric character. "Room Reverb" gives
    // "Room Reverb Trace HH:MM", while "Subreverb" gives "Subreverb Reverb Trace HH:MM". The
    // kindStart >= 0 test runs first, so target[kindStart - 1] is only read within the string.
    const auto endsWithKind = kindStart >= 0 && target.endsWithIgnoreCase (kind) && (kindStart == 0 || ! juce::CharacterFunctions::isLetterOrDigit (target[kindStart - 1]));

    return (endsWithKind ? target + " Trace" : target + " " + traceName) + " " + now.formatted ("%H:%M");
}

bool entryMatchesFocus (const LibraryStateEntry& entry, int traceFocus)
{
    // The focus is matched through the stored display label, not a focus number.
    return entry.traceReport.isNotEmpty() && entry.traceFocusLabel == traceDisplayName (traceFocus);
}

std::vector<SavedTraceItem> savedTraceItems (const std::vector<LibraryStateEntry>& library, int traceFocus)
{
    std::vector<SavedTraceItem> items;

    // Walks the list from its end, so entries nearer the end come first in the result.
    for (auto e = library.rbegin(); e != library.rend(); ++e)
        if (entryMatchesFocus (*e, traceFocus))
            items.push_back ({ e->key, e->label.isNotEmpty() ? e->label : e->stateLabel });

    return items;
}

const LibraryStateEntry* findLibraryEntryByKey (DiagnosticLibraryStore& store, const juce::String& key)
{
    // Returns a pointer into the store's own list rather than a copy.
    for (const auto& entry : store.entries())
        if (entry.key == key)
            return &entry;

    return nullptr;
}

bool renameSavedTrace (std::vector<LibraryStateEntry>& library, const juce::String& key, const juce::String& newName)
{
    const auto name = newName.trim();
    const auto entry = std::find_if (library.begin(), library.end(), [&key] (const LibraryStateEntry& e)
        { return e.key == key; });

    // A blank name and an unknown key both leave the library untouched.
    if (name.isEmpty() || entry == library.end())
        return false;

    // Both labels take the plain new name, replacing the label built at save time.
    entry->label = name;
    entry->stateLabel = name;
    return true;
}

juce::var parseSavedTraceReport (const LibraryStateEntry& entry)
{
    if (entry.traceReport.isEmpty())
        return {};

    auto report = juce::JSON::parse (entry.traceReport);
    // Text that fails to parse and JSON that is not an object both come back void.
    return report.isObject() ? report : juce::var();
}

juce::String describeCapturedParameters (const juce::var& report, int maximumCount)
{
    if (! report.isObject())
        return {};

    juce::StringArray items;

    if (const auto* parameters = report["captured_parameters"].getArray())
    {
        for (const auto& parameter : *parameters)
        {
            // A parameter that is not an object, or has no name, adds nothing and does not count
            // toward the limit. Because the check follows the add, a maximumCount of zero still
            // takes one named parameter.
            const auto name = parameter.isObject() ? parameter["name"].toString() : juce::String();
            const auto value = capturedParameterValue (parameter);

            if (name.isNotEmpty())
                items.add (value.isNotEmpty() ? name + ": " + value : name);

            if (items.size() >= maximumCount)
                break;
        }
    }

    // Items are joined with a wide separator. When nothing is named, a fixed sentence is returned.
    return items.isEmpty() ? juce::String ("No captured target parameters.") : items.joinIntoString ("  |  ");
}

juce::String describeSavedTraceReport (const juce::var& report)
{
    if (! report.isObject())
        return "Saved trace report.";

    const auto metadata = report["trace_metadata"];
    // Without metadata the type reads "trace" and the test set is left out, giving "Saved trace. "
    // followed by the parameter text.
    const auto type = metadata.isObject() ? metadata["measurement_type"].toString() : juce::String ("trace");
    const auto testSet = metadata.isObject() ? metadata["test_set"].toString() : juce::String();

    return "Saved " + type + (testSet.isNotEmpty() ? " / " + testSet : juce::String()) + ". " + describeCapturedParameters (report, 3);
}
