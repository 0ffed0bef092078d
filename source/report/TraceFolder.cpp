/*
 * Locates the trace folder and its JSON files, builds the per-session JSON and writes it, creating
 * the folder first when it is missing. makeTraceFolder is the one place the folder is made.
 * ensureTraceFolder and writeSessionFile go through it and turn its Result into a bool or a
 * message.
 */
#include "report/TraceFolder.h"

#include "report/JsonWriter.h"
#include "report/RegularFileAccess.h"
#include "report/SettingsFolder.h"

juce::File traceFolder()
{
    return userSettingsFolder()
        .getChildFile ("Application Support")
        .getChildFile ("Brivolan");
}

juce::File traceDebugStateFile() { return traceFolder().getChildFile ("trace_debug_state.json"); }
juce::File lastTraceReportFile() { return traceFolder().getChildFile ("last_trace_report.json"); }

juce::String cleanSessionId (const juce::String& sessionId)
{
    // Trims, then keeps only ASCII letters, digits, underscore and hyphen, so " ab/c.1 " becomes
    // "abc1" and the file name cannot carry a path separator.
    return sessionId.trim().retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-");
}

juce::File sessionFileFor (const juce::String& sessionId)
{
    return traceFolder().getChildFile ("session_" + cleanSessionId (sessionId) + ".json");
}

juce::var makeSessionJson (const TraceSession& session)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("session_id", session.sessionId);
    object->setProperty ("measurement_type", measurementTypeKey (session.focus));
    object->setProperty ("trace_focus", traceFocusKey (session.focus));
    object->setProperty ("trace_path", tracePathKey (session.path));
    object->setProperty ("test_set", testSetKey (session.focus));
    object->setProperty ("state", session.state);
    // E.g. session "s1" with focus 1 gives "BRIVOLAN|s1|eq|eq".
    object->setProperty ("marker_id", "BRIVOLAN|" + session.sessionId + "|" + measurementTypeKey (session.focus) + "|" + testSetKey (session.focus));
    object->setProperty ("updated_at", session.updatedAt.toISO8601 (true));
    return juce::var (object);
}

bool ensureTraceFolder()
{
    return makeTraceFolder().wasOk();
}

juce::Result makeTraceFolder()
{
    const auto folder = traceFolder();

    // An existing folder is accepted without any further check.
    if (folder.isDirectory())
        return juce::Result::ok();

    // The system's own words for a part of the path in the way ("File exists") say neither which part nor why.
    if (const auto inTheWay = folderPathProblem (folder); inTheWay.isNotEmpty())
        return juce::Result::fail ("Could not create " + folder.getFullPathName() + ": " + inTheWay);

    // Lowercases only the first letter of the system message so it reads on after the colon, e.g.
    // "Permission denied" becomes "permission denied".
    if (const auto made = makeFolder (folder); made.failed())
        return juce::Result::fail ("Could not create " + folder.getFullPathName() + ": " + made.getErrorMessage().substring (0, 1).toLowerCase() + made.getErrorMessage().substring (1));

    return juce::Result::ok();
}

bool writeSessionFile (const TraceSession& session, juce::String& error, TraceFolderWriter& writer)
{
    const auto file = sessionFileFor (session.sessionId);

    // A deferred write is reported with the same message as a failed one, and no folder is
    // created.
    if (writer.deferredOnAudioThread (TraceFolderWriter::traceFileSession))
    {
        error = "Could not write " + file.getFullPathName();
        return false;
    }

    if (! ensureTraceFolder())
    {
        error = "Could not create Brivolan session directory.";
        return false;
    }

    const auto result = writer.write (TraceFolderWriter::traceFileSession, file, toJsonText (makeSessionJson (session)));

    if (result.failed())
    {
        error = "Could not write " + file.getFullPathName();
        return false;
    }

    return true;
}
