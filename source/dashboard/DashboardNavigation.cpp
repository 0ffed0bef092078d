/*
 * Reduces a snapshot to the fields that decide a refresh, tells what changed between two of them,
 * and keeps the page index and the page buttons within the page count.
 */
#include "dashboard/DashboardNavigation.h"

#include <cmath>

SnapshotMarks snapshotMarks (const TraceReportSnapshot& snapshot)
{
    return { snapshot.traceFocus, snapshot.traceProgress, snapshot.traceRunning, snapshot.traceComplete, snapshot.reportJson };
}

SnapshotChange compareSnapshotMarks (const SnapshotMarks& before, const SnapshotMarks& after, bool first)
{
    SnapshotChange change;
    const auto kindDiffers = before.traceKind != after.traceKind;
    change.kindChanged = ! first && kindDiffers;
    change.reportChanged = ! before.report.equals (after.report);
    // A progress step of more than 0.002 counts as a change; smaller steps alone do not.
    change.needsRefresh = first || kindDiffers || change.reportChanged
                          || before.running != after.running || before.complete != after.complete
                          || std::abs (after.progress - before.progress) > 0.002f;
    return change;
}

int clampPageIndex (int index, int pageCount)
{
    // Fewer than two pages leave only index 0; negative indices go to 0.
    const auto last = pageCount >= 2 ? pageCount - 1 : 0;
    return index < 0 ? 0 : juce::jmin (index, last);
}

PageButtonStates pageButtonStates (int pageIndex, int pageCount)
{
    const auto index = clampPageIndex (pageIndex, pageCount);
    const auto last = pageCount >= 2 ? pageCount - 1 : 0;
    // Previous and Summary both need a page past the summary page 0; Next needs one before the
    // last.
    return { index > 0, index != 0, index < last };
}
