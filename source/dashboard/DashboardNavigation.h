#pragma once

#include "analysis/TraceReportSnapshot.h"

/*
    The dashboard's page and snapshot bookkeeping apart from the component: what a new
    snapshot changes, and which page buttons can be used.
*/

/** The parts of a snapshot that decide whether the dashboard refreshes. */
struct SnapshotMarks
{
    int traceKind = 0;
    float progress = 0.0f;
    bool running = false, complete = false;
    juce::var report; // compared by identity: every newly built report is a change
};

SnapshotMarks snapshotMarks (const TraceReportSnapshot& snapshot);

/** What a new snapshot changed. */
struct SnapshotChange
{
    bool kindChanged = false; // never for the first snapshot
    bool reportChanged = false;
    bool needsRefresh = false; // the saved list, the controls and the page buttons are refreshed and the dashboard repaints
};

SnapshotChange compareSnapshotMarks (const SnapshotMarks& before, const SnapshotMarks& after, bool first);

/** `index` within 0..pageCount - 1 (0 for fewer than 2 pages). */
int clampPageIndex (int index, int pageCount);

/** Which of "<", "Summary" and ">" can be used. */
struct PageButtonStates
{
    bool previous = false, summary = false, next = false;
};

PageButtonStates pageButtonStates (int pageIndex, int pageCount);
