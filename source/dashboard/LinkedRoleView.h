#pragma once

#include "analysis/TraceReportSnapshot.h"
#include "dashboard/ReportPageCatalogue.h"

#include <juce_core/juce_core.h>

/*
    What the dashboard shows in a linked role, where no target is loaded and no trace can run:
    the role, the partner and the schedule in the header, and in the recorder the readings the
    pair takes, in the report's form, on the pages that draw them.
*/

/** The header's two parts in a linked role ("Linked recorder", then "schedule 42.0%, Log Sweep", or what it waits for: its partner, the user's start); both empty outside one. */
struct LinkedRoleHeader
{
    juce::String role, state;
};

LinkedRoleHeader linkedRoleHeader (const TraceReportSnapshot& snapshot);

/** True in the recorder role: its pages show the pair's readings (pairReadingsReport) where they draw a chart. */
bool showsPairReadings (const TraceReportSnapshot& snapshot);

/** Whether the pair's readings draw a chart of a trace kind: the live transfer on the EQ pages, the static level curve on the compressor's. */
bool pairReadingsDrawChart (int traceKind, int chartNumber);

/**
    The recorder's live readings in the report's form for the snapshot's trace kind ("impulse":
    the transfer curves on the grid, the latency and the response's peak; "static_curve": the
    covered points of the level curve and its figures), read by the pages, sentences and
    provenance lines in place of a report the recorder never has. Unmeasured values are void.
*/
juce::var pairReadingsReport (const TraceReportSnapshot& snapshot);

/**
    The sentence of the recorder's response and impulse pages (charts 1 to 4 of the EQ kinds) given
    the one its readings would get (`usual`): a curve or latency kept from an earlier probe, or from
    the last schedule, is read under that probe's name; a tone's points, and a sweep that has not yet
    passed the whole band, get no verdict on the whole response, each page quoting its own curve
    (magnitude, phase or group delay) as far as that curve reaches. Elsewhere `usual` stands.
*/
juce::String pairResponseSentence (const TraceReportSnapshot& snapshot, int chartNumber, const juce::String& usual);

/** The notice of a page without its chart in a linked role: what the pair shows instead, and what the chart needs. */
juce::String linkedRolePendingText (const ReportPage& page, const TraceReportSnapshot& snapshot);

/**
    The live latency reading in words: "480 samples (10.0 ms)", "beyond ±1024 samples", what it
    waits for while the probe measures it ("measuring: shown once ...") or that the probe playing
    does not measure it ("not measured by the Sine").
*/
juce::String latencyReadingText (const TraceReportSnapshot& snapshot);

/**
    The sentence of the recorder's static-curve page (chart 9 of the compressor kinds) given the one
    its readings would get (`usual`): while no point is drawn, what the Level Sweep still waits for,
    or that the probe playing draws none. Elsewhere `usual` stands.
*/
juce::String pairLevelCurveSentence (const TraceReportSnapshot& snapshot, int chartNumber, const juce::String& usual);
