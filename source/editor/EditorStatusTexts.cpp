/*
 * Builds the editor's status line, Analyze tooltip and diagnosis line as plain strings from given
 * inputs. buildStatusLine picks one of three texts: plug-in A loaded, a linked generator or
 * recorder role, or a prompt to load a target. diagnosisActivityText turns a snapshot and its
 * TraceActivity into the activity part that buildDiagnosisLine joins with the other parts.
 */
#include "editor/EditorStatusTexts.h"

#include "processor/link/TraceMode.h"
#include "report/TraceCatalogue.h"

namespace
{
juce::String bullet()
{
    // juce::String's char* constructor expects ASCII, so the multibyte sequence goes through
    // fromUTF8.
    return juce::String::fromUTF8 ("\xe2\x80\xa2"); // U+2022
}

juce::String statusSeparator()
{
    return "  " + bullet() + "  ";
}

constexpr const char* diagnosisSeparator = "   |   ";

juce::String percentText (float fraction)
{
    // The fraction is clamped before rounding: 0.456 gives "46%", 1.2 gives "100%".
    return juce::String (std::lround (juce::jlimit (0.0f, 1.0f, fraction) * 100.0f)) + "%";
}
} // namespace

juce::String traceModeName (int traceMode)
{
    switch (traceMode)
    {
        case traceModeHosted: return "Hosted Auto-Probe";
        case traceModeLinkedGenerator: return "Sandwich Source";
        case traceModeLinkedRecorder: return "Sandwich Reader";
        default: return "Awaiting Target";
    }
}

juce::String shortenForStatus (const juce::String& text, int limit, int keep)
{
    const auto trimmed = text.trim();

    // The callers pass keep = limit - 3, so a shortened text is at most limit characters long,
    // e.g. a 30-character name becomes 23 characters plus "...".
    if (trimmed.length() <= limit)
        return trimmed;

    return trimmed.substring (0, keep).trim() + "...";
}

StatusLineTexts buildStatusLine (const StatusLineInputs& inputs)
{
    const auto traceName = traceDisplayName (inputs.traceFocus);

    if (inputs.hasPluginA)
    {
        const auto name = shortenForStatus (inputs.pluginName, 26, 23);
        const auto fullMaker = inputs.pluginMaker.trim();
        const auto maker = shortenForStatus (fullMaker, 16, 13);
        // Analysing takes precedence over complete.
        const auto state = inputs.activity.analysing ? "Analyzing" : (inputs.activity.complete ? "Complete" : "Ready");

        auto status = name;
        // The tooltip keeps the untruncated name and maker that the status may shorten.
        auto tooltip = inputs.pluginName;

        if (maker.isNotEmpty())
        {
            status << statusSeparator() << maker;
            tooltip << " / " << fullMaker;
        }

        status << statusSeparator() << traceName << statusSeparator() << "Set Target UI -> Analyze" << statusSeparator() << state;
        tooltip << " / " << traceName << " / Choose the trace mode, set the parameter state you want to measure in Target UI, then Analyze.";
        return { status, tooltip };
    }

    // Linked roles get their own line even without plug-in A.
    if (inputs.traceMode == traceModeLinkedGenerator || inputs.traceMode == traceModeLinkedRecorder)
    {
        juce::String status ("Target: routed chain");
        // The generator points to the recorder because analyzeButtonShown offers Analyze in the
        // linked recorder but not in the generator.
        const auto waitsFor = inputs.traceMode == traceModeLinkedRecorder ? "Waiting for Analyze" : "Waiting for the recorder's Analyze";
        status << statusSeparator() << traceName << statusSeparator() << traceModeName (inputs.traceMode) << statusSeparator()
               << (inputs.scheduleWaiting ? waitsFor : inputs.sequenceComplete ? "Ready"
                                                                               : "Scanning routed state");
        return { status, {} };
    }

    return { "Load target -> choose trace mode -> set the sound in Target UI -> Analyze.", {} };
}

juce::String analyzeButtonTooltip (int traceFocus, int traceMode)
{
    if (traceMode == traceModeLinkedRecorder)
        return "Starts the linked pair's probe schedule (again, for a fresh reading): while it plays, the generator's track carries the probes "
               "into the target and this track is silent; before and after, both tracks keep their own sound.";

    return "Runs " + traceDisplayName (traceFocus) + " on the currently loaded target state.";
}

juce::String diagnosisActivityText (const TraceReportSnapshot& snapshot, const TraceActivity& activity)
{
    // The order of checks sets precedence: paused playback reports playback even during a trace,
    // and no trace mode reports passive observation before any progress.
    if (snapshot.sequencePaused)
        return "Live playback through hosted plugin";
    if (snapshot.traceMode == traceModeNone)
        return "Passive observation";
    if (activity.analysing)
        return "Analyzing " + percentText (snapshot.traceProgress);
    if (activity.complete)
        return "Trace complete";
    if (snapshot.sequenceStarted)
        return "Diagnosis ready " + bullet() + " watching changes";
    if (snapshot.scheduleWaiting)
        return "Schedule waiting for Analyze";

    return "Scanning " + percentText (snapshot.sequenceProgress);
}

juce::String buildDiagnosisLine (const DiagnosisLineParts& parts)
{
    auto line = parts.modeText;
    line << diagnosisSeparator << parts.traceName << " / " << parts.testSetKey
         << diagnosisSeparator << parts.activity
         << diagnosisSeparator << parts.profileText << " (" << parts.supportText << ")"
         << diagnosisSeparator << parts.summaryTitle
         << diagnosisSeparator << parts.summaryTagLine;

    // Appended last, only while bypassed, so the other parts keep their places.
    if (parts.hostedBypassed)
        line << diagnosisSeparator << "Hosted bypassed";

    return line;
}
