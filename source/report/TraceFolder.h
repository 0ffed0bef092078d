#pragma once

#include "report/TraceCatalogue.h"
#include "report/TraceFolderWriter.h"

#include <juce_core/juce_core.h>

/** A measurement routed through an AAX path, as its session file records it. */
struct TraceSession
{
    juce::String sessionId { "A" }; // written as given; the file name uses it cleaned
    int focus = traceFocusEq; // TraceFocus
    int path = tracePathHost; // TracePath
    juce::String state { "idle" };
    juce::Time updatedAt = juce::Time::getCurrentTime();
};

/**
    The folder of every trace file: the user's settings folder (userSettingsFolder()),
    "Application Support", "Brivolan" (on Linux $HOME/.config/Application Support/Brivolan;
    on macOS "Library/Application Support/Brivolan" in the home folder). It is not created here.
*/
juce::File traceFolder();

/** The trace folder's "trace_debug_state.json" and "last_trace_report.json". */
juce::File traceDebugStateFile();
juce::File lastTraceReportFile();

/** The session id without surrounding white space and with only A-Z, a-z, 0-9, "_" and "-" kept. */
juce::String cleanSessionId (const juce::String& sessionId);

/** "session_" + the cleaned id + ".json" in the trace folder; the folder is not created. */
juce::File sessionFileFor (const juce::String& sessionId);

/** The session file's object: its eight keys in order. */
juce::var makeSessionJson (const TraceSession& session);

/**
    Creates the trace folder when needed and replaces the session file with its one line
    of JSON. False with `error` set when the folder cannot be made or the write fails
    (also on the audio thread, where the writer leaves the file pending).
*/
bool writeSessionFile (const TraceSession& session, juce::String& error, TraceFolderWriter& writer);

/** Creates the trace folder with any missing parents; false when it neither exists nor can be made. */
bool ensureTraceFolder();

/** As ensureTraceFolder, with why the folder could not be made. */
juce::Result makeTraceFolder();
