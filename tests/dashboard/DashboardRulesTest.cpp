// The dashboard's pure rules: report sections, the live decision, snapshot changes, page
// buttons, layout, summary tiles, pending pages and the texts of the header and the cards.
#include "DashboardTestSupport.h"

#include "dashboard/ChartValueFormat.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/DashboardNavigation.h"
#include "dashboard/DashboardTexts.h"
#include "dashboard/PageTrendText.h"
#include "dashboard/ReportSections.h"
#include "drawing/InterfacePalette.h"
#include "processor/audio/HeardOutput.h"

#include <gtest/gtest.h>

#include <limits>

namespace dashboard_rules_test
{
using namespace dashboard_test;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

ReportPage pageOfChart (int chart, const char* title = "Page", const char* subtitle = "Subtitle")
{
    return { "id", title, subtitle, chart, "Description." };
}
} // namespace

// getMeasuredSection returns a section only when it is a JSON object. The number 3, a missing key
// and a report that is just a string all give void. findMeasuredBehavior also checks the
// snapshot's trace kind against the report before looking up the section.
TEST (ReportSections, SectionsBelongToTheDashboardsTraceKind)
{
    const auto comp = makeReport ("comp", "comp", R"({ "static_curve": { "threshold_like_db": -27 }, "odd": 3 })");
    const auto reverb = makeReport ("reverb", "reverb", R"({ "impulse": { "pre_delay_like_ms": 12 } })");

    EXPECT_TRUE (getMeasuredSection (comp, "static_curve").isObject());
    EXPECT_TRUE (getMeasuredSection (comp, "odd").isVoid()); // not an object
    EXPECT_TRUE (getMeasuredSection (comp, "missing").isVoid());
    EXPECT_TRUE (getMeasuredSection (juce::var ("text"), "static_curve").isVoid());

    // Kind 0 with a comp/comp report finds the section.
    EXPECT_TRUE (findMeasuredBehavior (*makeSnapshot (0, comp), "static_curve").isObject());
    EXPECT_TRUE (findMeasuredBehavior (*makeSnapshot (4, comp), "static_curve").isVoid()); // a Limiter dashboard
    // The first text matches kind 0, but the second text, which the live-page cases call the test
    // set, is "limiter". The section is therefore not found, so both texts have to fit the
    // dashboard's kind.
    EXPECT_TRUE (findMeasuredBehavior (*makeSnapshot (0, makeReport ("comp", "limiter", R"({ "static_curve": {} })")), "static_curve").isVoid());
    EXPECT_TRUE (findMeasuredBehavior (*makeSnapshot (0, reverb), "impulse").isObject()); // a reverb report on any dashboard

    EXPECT_TRUE (isReverbReport (reverb));
    EXPECT_FALSE (isReverbReport (makeReport ("reverb", "comp")));
    // reportMatchesFocus pairs kind 3 with the text "dynamic_eq".
    EXPECT_TRUE (reportMatchesFocus (makeReport ("dynamic_eq", "dynamic_eq"), 3));
    EXPECT_FALSE (reportMatchesFocus (makeReport ("Comp", "comp"), 0)); // exact text
    // A void report matches no kind.
    EXPECT_FALSE (reportMatchesFocus (juce::var(), 0));
}

// getBoundarySpikeWindowSeconds turns window_ms into seconds, so 12 gives 0.012. A negative
// number, a non-numeric value, a missing field, a non-object section, an empty report and null all
// fall back to 0.
TEST (ReportSections, BoundarySpikeWindowInSeconds)
{
    const struct
    {
        const char* section;
        float seconds;
    } cases[] {
        { R"({ "boundary_spike": { "window_ms": 12 } })", 0.012f },
        { R"({ "boundary_spike": { "window_ms": -5 } })", 0.0f },
        { R"({ "boundary_spike": { "window_ms": "notANumber" } })", 0.0f },
        { R"({ "boundary_spike": { } })", 0.0f },
        { R"({ "boundary_spike": 12 })", 0.0f },
        { R"({ })", 0.0f },
        { R"(null)", 0.0f },
    };

    // Each case parses its own JSON text, and that text is streamed on failure so the failing
    // input is shown.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (getBoundarySpikeWindowSeconds (juce::JSON::parse (c.section)), c.seconds) << c.section;
}

// isPageLive decides whether a chart may draw the current measurement. Chart 0 is live with no
// report at all. Any other chart needs a report of the dashboard's kind and test set, plus either
// the complete flag or progress of at least 0.999. A reverb report on kind 6 is live at any
// progress, but the same report on kind 0 is not.
TEST (ReportSections, WhichPagesShowTheCurrentMeasurement)
{
    const auto comp = makeReport ("comp", "comp");
    const auto reverb = makeReport ("reverb", "reverb");

    const struct
    {
        int kind;
        juce::var report;
        bool complete;
        float progress;
        int chart;
        bool live;
        const char* why;
    } cases[] {
        { 0, {}, false, 0.0f, 0, true, "the summary page always" },
        { 0, comp, true, 1.0f, 9, true, "complete and matching" },
        { 0, comp, false, 0.999f, 9, true, "0.999 counts as complete" },
        { 0, comp, false, 0.998f, 9, false, "still running" },
        { 0, makeReport ("comp", "other"), true, 1.0f, 9, false, "another test set" },
        { 4, comp, true, 1.0f, 9, false, "another trace kind's report" },
        { 6, reverb, false, 0.3f, 27, true, "a reverb report whatever the progress" },
        { 0, reverb, true, 1.0f, 9, false, "a reverb report on a Comp dashboard" },
    };

    // makeSnapshot takes the kind, report, complete flag and progress in that order, matching the
    // case fields.
    for (const auto& c : cases)
        EXPECT_EQ (isPageLive (*makeSnapshot (c.kind, c.report, c.complete, c.progress), c.chart), c.live) << c.why;
}

// compareSnapshotMarks reports what changed between two snapshots and whether the dashboard must
// redraw. The first snapshot always asks for a refresh but never counts as a kind or report
// change. Progress steps of 0.002 are ignored while 0.0025 triggers a refresh. The report is
// compared as an object, not by content.
TEST (DashboardNavigation, WhatANewSnapshotChanges)
{
    const auto report = makeReport ("comp", "comp");
    // Going by the case texts, the marks are kind 0, progress 0.5, running, not complete, and this
    // report object.
    const SnapshotMarks base { 0, 0.5f, true, false, report };

    const struct
    {
        SnapshotMarks after;
        bool first, kindChanged, reportChanged, refresh;
        const char* why;
    } cases[] {
        { base, true, false, false, true, "the first snapshot refreshes and changes no kind" },
        { { 3, 0.5f, true, false, report }, true, false, false, true, "even with another kind" },
        { base, false, false, false, false, "nothing changed" },
        { { 0, 0.502f, true, false, report }, false, false, false, false, "progress by 0.002" },
        { { 0, 0.5025f, true, false, report }, false, false, false, true, "progress by more than 0.002" },
        { { 0, 0.5f, false, false, report }, false, false, false, true, "running stopped" },
        { { 0, 0.5f, true, true, report }, false, false, false, true, "completed" },
        { { 0, 0.5f, true, false, makeReport ("comp", "comp") }, false, false, true, true, "an equal but new report object" },
        { { 0, 0.5f, true, false, {} }, false, false, true, true, "the report went" },
        { { 2, 0.5f, true, false, report }, false, true, false, true, "another trace kind" },
    };

    for (const auto& c : cases)
    {
        // Passing c.first separately lets one base serve both as a later snapshot and as the very
        // first one.
        const auto change = compareSnapshotMarks (base, c.after, c.first);
        EXPECT_EQ (change.kindChanged, c.kindChanged) << c.why;
        EXPECT_EQ (change.reportChanged, c.reportChanged) << c.why;
        EXPECT_EQ (change.needsRefresh, c.refresh) << c.why;
    }
}

// clampPageIndex keeps the index within 0 to count - 1, so 12 of 8 gives 7 and -2 gives 0; a count
// of 0 still gives 0. The buttons follow the clamped index: previous and summary are enabled only
// past page 0, and next only before the last page. With one page or none, no button is enabled.
TEST (DashboardNavigation, PageIndexAndButtons)
{
    const struct
    {
        int index, count, clamped;
        bool previous, summary, next;
    } cases[] {
        { 0, 8, 0, false, false, true },
        { 3, 8, 3, true, true, true },
        { 7, 8, 7, true, true, false },
        { 12, 8, 7, true, true, false },
        { -2, 8, 0, false, false, true },
        { 0, 1, 0, false, false, false },
        { 3, 1, 0, false, false, false },
        { 0, 0, 0, false, false, false },
    };

    for (const auto& c : cases)
    {
        // Each index and count pair is streamed so a failing case names itself.
        EXPECT_EQ (clampPageIndex (c.index, c.count), c.clamped) << c.index << " of " << c.count;
        const auto states = pageButtonStates (c.index, c.count);
        EXPECT_EQ (states.previous, c.previous) << c.index << " of " << c.count;
        EXPECT_EQ (states.summary, c.summary) << c.index << " of " << c.count;
        EXPECT_EQ (states.next, c.next) << c.index << " of " << c.count;
    }
}

// At every tested width the page buttons, menus and toggles keep the same offsets from the right
// edge, so going from 900 to 500 moves each x left by 400. The next-page button ends 10 px from
// the right edge (856 + 34 = 890). The library notice instead ends at the overlay menu's right
// edge (674 + 30 = 704 at 900). It is at most 440 wide and starts no further left than x 10, so at
// 500 it spans 10 to 304.
TEST (DashboardLayout, ControlsAtThreeWidths)
{
    using R = juce::Rectangle<int>;
    const struct
    {
        int width;
        DashboardControlsLayout expected;
    } cases[] {
        { 900, { R (718, 19, 34, 24), R (758, 19, 92, 24), R (856, 19, 34, 24), R (508, 19, 160, 24), R (674, 19, 30, 24), R (706, 82, 82, 28), R (794, 82, 82, 28), R (264, 44, 440, 15) } },
        { 500, { R (318, 19, 34, 24), R (358, 19, 92, 24), R (456, 19, 34, 24), R (108, 19, 160, 24), R (274, 19, 30, 24), R (306, 82, 82, 28), R (394, 82, 82, 28), R (10, 44, 294, 15) } },
        { 1200, { R (1018, 19, 34, 24), R (1058, 19, 92, 24), R (1156, 19, 34, 24), R (808, 19, 160, 24), R (974, 19, 30, 24), R (1006, 82, 82, 28), R (1094, 82, 82, 28), R (564, 44, 440, 15) } },
    };

    for (const auto& c : cases)
    {
        // The height stays at 500 so only the width moves the controls.
        const auto layout = dashboardControlsLayout (c.width, 500);
        EXPECT_EQ (layout.previousPage, c.expected.previousPage) << c.width;
        EXPECT_EQ (layout.summary, c.expected.summary) << c.width;
        EXPECT_EQ (layout.nextPage, c.expected.nextPage) << c.width;
        EXPECT_EQ (layout.savedData, c.expected.savedData) << c.width;
        EXPECT_EQ (layout.overlayMenu, c.expected.overlayMenu) << c.width;
        EXPECT_EQ (layout.currentToggle, c.expected.currentToggle) << c.width;
        EXPECT_EQ (layout.savedToggle, c.expected.savedToggle) << c.width;
        EXPECT_EQ (layout.libraryNotice, c.expected.libraryNotice) << c.width;
    }

    // Squeezed: a 20 px wide row has no width; a 20 px high strip puts the row at -2.
    const auto narrow = dashboardControlsLayout (20, 500);
    // The four header controls add up to zero width, so nothing drawn overlaps at 20 px.
    EXPECT_EQ (narrow.previousPage.getWidth() + narrow.summary.getWidth() + narrow.nextPage.getWidth() + narrow.savedData.getWidth(), 0);
    EXPECT_EQ (dashboardControlsLayout (900, 20).previousPage.getY(), -2);
    // At height 90 the current toggle keeps its y of 82 but shrinks to 8 px high, ending exactly
    // at the strip's bottom.
    EXPECT_EQ (dashboardControlsLayout (900, 90).currentToggle, R (706, 82, 82, 8));

    // Beside the card column the toggles sit at the top right of the narrower page panel, off the column's heading.
    for (const auto width : { 500, 900, 1200 })
    {
        // The card-column variant of the paint areas gives the narrower panel that the toggles
        // follow.
        const auto panel = dashboardPaintAreas ((float) width, 500.0f, true).pagePanel;
        const auto beside = dashboardControlsLayout (width, 500, true);
        // The saved toggle ends 24 px inside the page panel's right edge.
        EXPECT_EQ (beside.savedToggle.getRight(), (int) panel.getRight() - 24) << width;
        // withX(0) compares only the y and size, since the x follows the panel width.
        EXPECT_EQ (beside.currentToggle.withX (0), R (0, 82, 82, 28)) << width;
        EXPECT_EQ (beside.summary, dashboardControlsLayout (width, 500).summary) << width; // the header's row stays
    }
}

// The header is 62 px high, and the panel and cards start 7 px below it at y 69, filling the
// remaining 431 px of 500. With the card column, the panel and cards leave a 7 px gap: 641 + 7 +
// 252 = 900, 283 + 7 + 210 = 500, 923 + 7 + 270 = 1200. The cards sit flush right. Without the
// column the panel takes the full width.
TEST (DashboardLayout, PaintAreasWithAndWithoutTheCardColumn)
{
    const struct
    {
        float width;
        float panelWidth, cardsWidth;
    } cases[] { { 900.0f, 641.0f, 252.0f }, { 500.0f, 283.0f, 210.0f }, { 1200.0f, 923.0f, 270.0f } };

    for (const auto& c : cases)
    {
        const auto areas = dashboardPaintAreas (c.width, 500.0f, true);
        EXPECT_EQ (areas.header, juce::Rectangle<float> (0.0f, 0.0f, c.width, 62.0f));
        EXPECT_EQ (areas.pagePanel, juce::Rectangle<float> (0.0f, 69.0f, c.panelWidth, 431.0f)) << c.width;
        EXPECT_EQ (areas.cards, juce::Rectangle<float> (c.width - c.cardsWidth, 69.0f, c.cardsWidth, 431.0f)) << c.width;
        EXPECT_EQ (dashboardPaintAreas (c.width, 500.0f, false).pagePanel, juce::Rectangle<float> (0.0f, 69.0f, c.width, 431.0f));
    }

    // The page panel: a 38 px head, 8 px gaps, the 64 px pill at the bottom, the chart between.
    const auto panel = pagePanelLayout ({ 0.0f, 69.0f, 900.0f, 431.0f });
    // The title starts 14 px inside the panel (69 + 14 = 83), and the status line follows directly
    // under it. Both are 19 px high and 684 wide, so they end at x 698, before the toggles at 706.
    EXPECT_EQ (panel.title, juce::Rectangle<float> (14.0f, 83.0f, 684.0f, 19.0f));
    EXPECT_EQ (panel.statusLine, juce::Rectangle<float> (14.0f, 102.0f, 684.0f, 19.0f));
    // The chart starts 8 px under the status line (121 + 8 = 129). It ends 8 px above the pill,
    // whose 64 px end 14 px above the panel's bottom (486 = 500 - 14).
    EXPECT_EQ (panel.chart, juce::Rectangle<float> (14.0f, 129.0f, 872.0f, 285.0f));
    EXPECT_EQ (panel.pill, juce::Rectangle<float> (14.0f, 422.0f, 872.0f, 64.0f));

    // At 900 the header text is 472 px wide, ending at 484, 24 px before the saved-data menu at
    // 508. The progress track reuses this width as a 4 px bar at y 52.
    EXPECT_EQ (headerTextWidth (900.0f), 472.0f);
    EXPECT_EQ (headerProgressTrack ({ 0.0f, 0.0f, 900.0f, 62.0f }), juce::Rectangle<float> (12.0f, 52.0f, 472.0f, 4.0f));
    // At 300 the header text width is held at zero rather than going negative.
    EXPECT_EQ (headerTextWidth (300.0f), 0.0f);
}

// summaryTileRowHeight splits the area minus 16 px over one row per page except the summary, then
// holds the result between 28 and 42. For 296 px and 8 pages that gives 280 / 7 = 40.
// summaryTileRows then fits as many rows of that height as the area allows: 184 px of 28 px rows
// holds 6.
TEST (DashboardLayout, SummaryTileRowsFitTheChartArea)
{
    const struct
    {
        float areaHeight;
        int pages;
        float rowHeight;
        int tiles;
    } cases[] {
        { 420.0f, 9, 42.0f, 8 }, // 404 / 8 = 50.5 capped at 42
        { 200.0f, 9, 28.0f, 6 }, // 184 / 8 = 23 raised to 28; 16 px left are less than 27
        { 296.0f, 8, 40.0f, 7 },
        { 300.0f, 1, 42.0f, 0 },
    };

    for (const auto& c : cases)
    {
        // The area matches the panel's chart rectangle at 900 px.
        const juce::Rectangle<float> area { 14.0f, 129.0f, 872.0f, c.areaHeight };
        EXPECT_FLOAT_EQ (summaryTileRowHeight (c.areaHeight, c.pages), c.rowHeight) << c.areaHeight;
        const auto tiles = summaryTileRows (area, c.pages);
        ASSERT_EQ ((int) tiles.size(), c.tiles) << c.areaHeight;

        for (size_t i = 0; i < tiles.size(); ++i)
        {
            // Tiles start at page 1, since page 0 is the summary itself.
            EXPECT_EQ (tiles[i].pageIndex, (int) i + 1);
            // Tiles are inset 10 px from the area's sides (24 to 876) and start 8 px below its top
            // (137). Each row also loses 1.5 px at top and bottom, so a 42 px row draws a 39 px
            // tile.
            EXPECT_EQ (tiles[i].bounds, juce::Rectangle<float> (24.0f, 137.0f + (float) i * c.rowHeight + 1.5f, 852.0f, c.rowHeight - 3.0f));
        }
    }

    // Inside a 39 px tile the badge sits 10 px from the left and 6 px down, at 44 by 27. The title
    // starts 8 px after the badge (78 + 8 = 86) and ends 10 px before the tile's right edge. The
    // stimulus line runs below the title and ends 4 px above the tile's bottom.
    const auto parts = summaryTileParts ({ 24.0f, 138.5f, 852.0f, 39.0f }, 42.0f);
    EXPECT_EQ (parts.badge, juce::Rectangle<float> (34.0f, 144.5f, 44.0f, 27.0f));
    EXPECT_EQ (parts.title, juce::Rectangle<float> (86.0f, 142.5f, 780.0f, 15.0f));
    EXPECT_EQ (parts.stimulus, juce::Rectangle<float> (86.0f, 157.5f, 780.0f, 16.0f));
}

TEST (DashboardLayout, PlotAndValueBox)
{
    // The plot is inset 50 px left and top, 22 px right and 33 px bottom. From 872 by 303 that
    // leaves 800 by 220.
    EXPECT_EQ (reportPlotArea ({ 14.0f, 129.0f, 872.0f, 303.0f }), juce::Rectangle<float> (64.0f, 179.0f, 800.0f, 220.0f));
    // A 60 by 70 area is too small for these insets, so the plot collapses to zero size at (50,
    // 50) rather than a negative size.
    EXPECT_EQ (reportPlotArea ({ 0.0f, 0.0f, 60.0f, 70.0f }), juce::Rectangle<float> (50.0f, 50.0f, 0.0f, 0.0f));

    const juce::Rectangle<float> plot { 64.0f, 179.0f, 800.0f, 220.0f };
    // The legend box is 150 wide, ends 8 px left of the plot's right edge and starts 28 px below
    // its top. Its height is 8 px plus 15 per row, with at most 5 rows, so 7 entries still give 8
    // + 75 = 83.
    EXPECT_EQ (legendBoxBounds (plot, 7, false), juce::Rectangle<float> (706.0f, 207.0f, 150.0f, 83.0f)); // 5 rows shown
    // With the flag set, the 4-row box (8 + 60 = 68) sits 8 px above the plot's bottom instead of
    // near its top.
    EXPECT_EQ (legendBoxBounds (plot, 4, true), juce::Rectangle<float> (706.0f, 399.0f - 68.0f - 8.0f, 150.0f, 68.0f));
    EXPECT_EQ (legendBoxBounds ({ 64.0f, 179.0f, 800.0f, 60.0f }, 4, false).getY(), 179.0f + 60.0f - 68.0f - 6.0f); // kept within the plot
    // No entries give an empty box.
    EXPECT_TRUE (legendBoxBounds (plot, 0, false).isEmpty());
}

TEST (DashboardTexts, HeaderAndPageStatusLine)
{
    // The target and works names are joined with a spaced slash. An empty works name drops the
    // separator. An empty target shows the no-target text even when a works name is present.
    EXPECT_EQ (dashboardHeaderText ("Fixture Target", "Fixture Works"), "Fixture Target  /  Fixture Works");
    EXPECT_EQ (dashboardHeaderText ("Fixture Target", ""), "Fixture Target");
    EXPECT_EQ (dashboardHeaderText ("", "Fixture Works"), "No target loaded");

    // While running: the share done and the time left at the render's pace, once that is known.
    const struct
    {
        bool running, complete;
        float progress, secondsLeft;
        const char* end;
        const char* restartedFor = "";
    } cases[] {
        { true, false, 0.423f, 2.35f, "  |  42.3% done, 2.35 s left" },
        { true, false, 0.05f, 9.0f, "  |  5.0% done, 9.00 s left  |  Restarted: Threshold changed", "Threshold" },
        { false, true, 1.0f, -1.0f, "  |  Complete", "Threshold" },
        { true, false, 0.423f, 75.0f, "  |  42.3% done, 1.25 min left" },
        { true, false, 0.0f, -1.0f, "  |  0.0% done" },
        { true, false, 0.999f, 0.0f, "  |  Complete" },
        { false, false, 0.0f, -1.0f, "" },
        { false, true, 1.0f, -1.0f, "  |  Complete" },
    };

    // On page 0 the line names the summary instead of a page number.
    auto summary = makeSnapshot (0, {}, false, 0.423f);
    summary->traceRunning = true;
    summary->traceSecondsLeft = 2.35f;
    EXPECT_EQ (pageStatusLine (0, 8, "Chapter-level interpretation", *summary), "Summary  |  Chapter-level interpretation  |  42.3% done, 2.35 s left");

    for (const auto& c : cases)
    {
        auto snapshot = makeSnapshot (0, {}, c.complete, c.progress);
        snapshot->traceRunning = c.running;
        // The expected lines follow only the progress and seconds left, so these elapsed and
        // duration values do not change the text here.
        snapshot->traceElapsedSeconds = 86.0f;
        snapshot->traceDurationSeconds = 203.28f;
        snapshot->traceSecondsLeft = c.secondsLeft;
        snapshot->traceRestartedFor = c.restartedFor;
        // Page 2 of 8 reads "2 / 7" because the summary is not counted. Progress is shown with one
        // decimal. Seconds left under a minute use two decimals, while 75 s reads 1.25 min, and -1
        // shows no time. Progress of 0.999 already reads complete. A restart reason appears only
        // while running. An idle, incomplete trace adds nothing.
        EXPECT_EQ (pageStatusLine (2, 8, "Sharp clicks", *snapshot), juce::String ("2 / 7  |  Sharp clicks") + c.end) << c.end;
    }

    // What the last trace's end did with the host's output.
    EXPECT_EQ (heardOutputNote (HeardOutput::outcomeGivenBack, 0), "Output back to Pass Through");
    EXPECT_EQ (heardOutputNote (HeardOutput::outcomeGivenBack, 1), "Output back to Generator");
    EXPECT_EQ (heardOutputNote (HeardOutput::outcomeKeptAsSet, 0), "Output Mode kept as you set it: Pass Through");
    EXPECT_EQ (heardOutputNote (HeardOutput::outcomeNone, 0), "");
}

// pendingPageFraction gives the share of a kind's trace program that must be rendered before a
// chart's chapter ends. Kind 0's program lasts 203.28 s, so chart 9 needs 11.78 / 203.28. A chart
// without its own chapter, such as kind 1 chart 9, needs the whole program (1.0).
TEST (DashboardTexts, PendingPagesNameTheEndOfTheirChapterInTheProgram)
{
    const struct
    {
        int kind, chart;
        float fraction;
    } cases[] {
        { 0, 9, 11.78f / 203.28f },
        { 0, 24, (11.78f + 24.5f + 40.5f + 42.0f) / 203.28f }, // the long bursts play before the ramp
        { 0, 25, (203.28f - 8.0f) / 203.28f }, // after the HF sweep
        { 0, 26, 1.0f },
        { 2, 25, (218.28f - 8.0f) / 218.28f }, // the band stage
        { 4, 13, (8.5f + 11.0f + 13.1f) / 98.15f },
        { 4, 15, 1.0f },
        { 5, 16, 13.15f / 92.15f },
        { 5, 22, 1.0f },
        { 1, 5, 42.0f / 62.0f },
        { 3, 7, 1.0f },
        { 1, 2, 12.0f / 62.0f },
        { 1, 9, 1.0f }, // no chapter of its own: the whole program
        { 6, 30, 16.0f / 38.0f },
        { 6, 32, 26.0f / 38.0f },
        { 6, 33, 1.0f },
    };

    // A tolerance of 1e-5 absorbs float rounding in the sums of chapter times.
    for (const auto& c : cases)
        EXPECT_NEAR (pendingPageFraction (c.kind, c.chart), c.fraction, 1.0e-5f) << "kind " << c.kind << " chart " << c.chart;

    // The time left to the chapter's end, at the render's pace: 9 s for the 90 % still to render.
    auto snapshot = makeSnapshot (0, {}, false, 0.1f);
    snapshot->traceRunning = true;
    snapshot->traceDurationSeconds = 203.28f;
    snapshot->traceSecondsLeft = 9.0f;
    // Chart 24 needs 118.78 / 203.28, which is 58.4%. With 9 s left at 10% done, the whole program
    // takes 10 s, so the gap from 10% to 58.4% is 4.84 s.
    EXPECT_EQ (pendingPageText (pageOfChart (24, "Level Ramp and Hysteresis"), *snapshot),
        "Level Ramp and Hysteresis\nThis page needs its trace chapter to finish before the chart is meaningful.\n"
        "Current: 10.0%   Required: 58.4%   Remaining: 4.84 s\n"
        "Brivolan is rendering the trace internally.");

    // With no known pace the text stops after the required share.
    snapshot->traceSecondsLeft = -1.0f;
    EXPECT_TRUE (pendingPageText (pageOfChart (24), *snapshot).contains ("Required: 58.4%\n")) << "no time before the pace is known";

    // A chapter already rendered never reads "Remaining: 0 s" while the page stays closed.
    snapshot->traceFocus = 6;
    snapshot->traceProgress = 0.31f;
    snapshot->traceDurationSeconds = 38.0f;
    snapshot->traceSecondsLeft = 2.0f;
    // At progress 0.31 the chapter of chart 27 already counts as rendered. The text drops the
    // required share and shows the snapshot's full 2 s left instead of a chapter time.
    const auto reverb = pendingPageText (pageOfChart (27), *snapshot);
    EXPECT_TRUE (reverb.contains ("chapter is rendered")) << reverb;
    EXPECT_TRUE (reverb.contains ("Remaining: " + formatDuration (2.0f) + "\n")) << reverb;
    EXPECT_FALSE (reverb.contains ("Required")) << reverb;

    // No trace running (idle, timed out, cancelled, or a window that found nothing running): nothing claims to render.
    snapshot->traceRunning = false;
    snapshot->traceFocus = 1;
    // When no trace is running the text tells the user to run Analyze, names the EQ trace for
    // focus 1, and mentions no rendering.
    EXPECT_EQ (pendingPageText (pageOfChart (5, "Pink Noise"), *snapshot), "Pink Noise\nThis page's chart needs a finished EQ Trace.\nRun Analyze to render it.");
}

TEST (DashboardTexts, SummaryTileStimulusLines)
{
    // Charts 10 and 26 get a fixed stimulus sentence whatever the trend says.
    EXPECT_EQ (summaryTileStimulusLine (pageOfChart (10), "Trend: x"), "Tone-on shows attack; tone-off shows release.");
    EXPECT_EQ (summaryTileStimulusLine (pageOfChart (26), "Trend: x"), "Quiet recovery after a loud burst shows low-level release.");
    // Chart 9 with a markerless trend falls back to the page subtitle.
    EXPECT_EQ (summaryTileStimulusLine (pageOfChart (9, "T", "Output level versus input level"), "Trend: x"), "Output level versus input level");
    // Text after a "Measured:" marker is kept, in any letter case and anywhere in the trend.
    EXPECT_EQ (summaryTileStimulusLine (pageOfChart (18), "Measured: two-tone segment input -6.0 dB."), "two-tone segment input -6.0 dB.");
    EXPECT_EQ (summaryTileStimulusLine (pageOfChart (31), "x MEASURED: low 1.2 s"), "low 1.2 s");
    // The placeholder trend for chart 27 gives an empty line.
    EXPECT_EQ (summaryTileStimulusLine (pageOfChart (27), "Trend: this chart will summarize the measured tendency after Analyze finishes."), "");
}

// metricProvenanceText lists one line per metric from the report only, ignoring the snapshot's
// live readings. The EQ peak frequency 998.03 reads 998 Hz, the peak level is signed with two
// decimals, and 1 ms reads 1.00 ms. A NaN difference reads not measured. The three
// captured_parameters entries give the count line.
TEST (DashboardTexts, ProvenanceQuotesTheReportNeverTheLiveReadings)
{
    // Live readings that disagree with the report: only the report's figures are quoted.
    auto eq = makeSnapshot (1, juce::JSON::parse (R"({ "trace_metadata": { "focus": "eq", "test_set": "eq" }, "captured_parameters": [ {}, {}, {} ],
        "measured_behavior": { "impulse": { "latency_samples": 48, "latency_ms": 1, "magnitude_peak_frequency_hz": 998.03, "magnitude_peak_db": 5.57 } } })"));
    eq->latencySamples = 12.0f;
    eq->curvePeakFrequencyHz = 2500.0f;
    eq->curvePeakDb = 1.0f;
    eq->latencyMs = 0.25f;
    eq->eqModelMeanAbsDiffDb = notANumber;
    EXPECT_EQ (metricProvenanceText (*eq),
        "impulse.latency_samples: 48\n"
        "impulse.magnitude_peak_frequency_hz: 998 Hz\n"
        "impulse.magnitude_peak_db: +5.57 dB\n"
        "phase/group_delay.latency_ms: 1.00 ms\n"
        "declared_vs_measured.mae_db: not measured\n"
        "level_dependency: high/low sweep STFT ratio after trace completes\n"
        "Captured parameters: 3\n");

    auto comp = makeSnapshot (0, makeReport ("comp", "comp", R"({ "static_curve": { "threshold_like_db": -27.0103, "ratio_like": 4, "slope_above_threshold": 0.25 }, "short_burst": { "attack_63_percent_ms": 20.5, "release_63_percent_ms": 0 } })"));
    comp->thresholdLikeDb = -40.0f;
    comp->ratioLike = 2.26f;
    comp->attackMs = 3.0f;
    const auto text = metricProvenanceText (*comp);
    const auto lines = juce::StringArray::fromLines (text);
    // Threshold -27.0103 reads -27 dB and ratio 4 reads 4.00:1. The slope uses three decimals,
    // attack uses one decimal, and a zero release reads 0 ms.
    EXPECT_EQ (lines[0], "static_curve.threshold_like_db: -27 dB");
    EXPECT_EQ (lines[1], "static_curve.ratio_like: 4.00:1");
    EXPECT_EQ (lines[2], "static_curve.slope_above_threshold: 0.250");
    EXPECT_EQ (lines[3], "short_burst.attack_63_percent_ms: 20.5 ms");
    EXPECT_EQ (lines[4], "short_burst.release_63_percent_ms: 0 ms");
    EXPECT_EQ (lines[9], "pink_noise_burst.pumping_depth_db: measured inside inner-on broadband region");

    // Without a report of the trace kind nothing is measured, whatever the live readings say.
    auto live = makeSnapshot (0);
    live->ratioLike = 2.26f;
    const auto liveLines = juce::StringArray::fromLines (metricProvenanceText (*live));
    EXPECT_EQ (liveLines[1], "static_curve.ratio_like: not measured");
    EXPECT_EQ (liveLines[3], "short_burst.attack_63_percent_ms: not measured");
    // Ten newlines mean ten metric lines. Without a report no captured-parameters line is added.
    EXPECT_EQ (metricProvenanceText (*live).retainCharacters ("\n").length(), 10); // no report, so no parameter count

    // Numerical dust in a report reads as the zero it is, never with nine decimals.
    auto dust = makeSnapshot (0, makeReport ("comp", "comp", R"({ "static_curve": { "threshold_like_db": -1e-9, "ratio_like": 1e-9, "slope_above_threshold": 2e-10 }, "short_burst": { "attack_63_percent_ms": 1e-9 } })"));
    const auto dustLines = juce::StringArray::fromLines (metricProvenanceText (*dust));
    // Values around 1e-9 print as plain 0 with their unit, never with many decimals.
    EXPECT_EQ (dustLines[0], "static_curve.threshold_like_db: 0 dB");
    EXPECT_EQ (dustLines[1], "static_curve.ratio_like: 0:1");
    EXPECT_EQ (dustLines[2], "static_curve.slope_above_threshold: 0");
    EXPECT_EQ (dustLines[3], "short_burst.attack_63_percent_ms: 0 ms");

    auto eqDust = makeSnapshot (1, makeReport ("eq", "eq", R"({ "impulse": { "latency_samples": 1e-9, "latency_ms": 2e-11 } })"));
    const auto eqDustLines = juce::StringArray::fromLines (metricProvenanceText (*eqDust));
    // The EQ latency lines follow the same zero rule.
    EXPECT_EQ (eqDustLines[0], "impulse.latency_samples: 0");
    EXPECT_EQ (eqDustLines[3], "phase/group_delay.latency_ms: 0 ms");
}

// describeBandMovement ignores the sign, since -1 and +1 both read strong in amber. 0.5 reads mild
// in green, -0.005 reads flat, and NaN reads unknown. Flat and unknown share the secondary text
// colour.
TEST (PageTrendText, BandMovementWordsAndColours)
{
    const struct
    {
        float db;
        const char* word;
        juce::Colour colour;
    } cases[] {
        { -0.005f, "flat", textSecondary },
        { 0.5f, "mild", accentGreen },
        { -1.0f, "strong", accentAmber },
        { 1.0f, "strong", accentAmber },
        { notANumber, "unknown", textSecondary },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (describeBandMovement (c.db), c.word) << c.db;
        EXPECT_EQ (getBandMovementColour (c.db), c.colour) << c.db;
    }
}
} // namespace dashboard_rules_test
