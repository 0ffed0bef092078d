// The section-curve, gain-reduction and band-pumping charts.
#include "dashboard/ChartDispatchTable.h"
#include "dashboard/ChartLabels.h"
#include "dashboard/ChartRanges.h"
#include "dashboard/ChartStrokes.h"
#include "dashboard/ChartValueFormat.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/PageTrendText.h"
#include "dashboard/ReportReaders.h"
#include "dashboard/ReportSections.h"
#include "drawing/ChartDrawingRules.h"
#include "drawing/ChartScales.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"

#include <cmath>
#include <limits>

namespace
{
/** What the section chart draws over its grid: the plot mapping, the grid, and the visible ranges. */
struct SectionPlot
{
    PlotMapping mapping;
    juce::Rectangle<float> grid;
};

/** What the chart's labels keep clear of: its curves, its lines, and the boxes already placed. */
struct LabelRoom
{
    std::vector<std::vector<juce::Point<float>>> obstacles;
    std::vector<juce::Rectangle<float>> taken;

    juce::Rectangle<float> place (const std::vector<juce::Rectangle<float>>& candidates)
    {
        const auto box = placeClearOf (candidates, obstacles, taken);
        taken.push_back (box);
        return box;
    }
};

bool windowShown (const SectionPlot& plot, const juce::String& label, const EventWindow& window)
{
    const auto& visible = plot.mapping.range;
    return label.isNotEmpty() && window.end > window.start && window.start < visible.x1 && window.end > visible.x0;
}

/** The window's shade and its edges; its edges are lines the labels keep clear of. */
void paintEventWindow (juce::Graphics& g, const SectionPlot& plot, const EventWindow& window, LabelRoom& room)
{
    const auto& grid = plot.grid;
    const auto a = juce::jlimit (grid.getX(), grid.getRight(), plot.mapping.x (window.start));
    const auto b = juce::jlimit (grid.getX(), grid.getRight(), plot.mapping.x (window.end));

    g.setColour (accentCyan.withAlpha (0.08f));
    g.fillRect (juce::Rectangle<float> { a, grid.getY(), juce::jmax (b - a, 2.0f), grid.getHeight() });

    g.setColour (accentCyan.withAlpha (0.72f));

    for (const auto x : { a, b })
    {
        g.drawVerticalLine ((int) std::lround (x), grid.getY(), grid.getBottom());
        room.obstacles.push_back (lineObstacle ({ x, grid.getY() }, { x, grid.getBottom() }));
    }
}

/** The window's name, inside it at its top, its bottom or between, where no curve or line runs. */
void paintEventWindowChip (juce::Graphics& g, const SectionPlot& plot, const juce::String& label, const EventWindow& window, LabelRoom& room)
{
    const auto& grid = plot.grid;
    const auto a = juce::jlimit (grid.getX(), grid.getRight(), plot.mapping.x (window.start));
    const auto b = juce::jlimit (grid.getX(), grid.getRight(), plot.mapping.x (window.end));
    const auto chipWidth = juce::jmin (b - a - 6.0f, 120.0f);

    if (chipWidth < 42.0f)
        return;

    std::vector<juce::Rectangle<float>> candidates;

    for (const auto fraction : { 0.0f, 1.0f, 0.33f, 0.67f })
        candidates.push_back ({ a + 3.0f, grid.getY() + 4.0f + fraction * juce::jmax (grid.getHeight() - 24.0f, 0.0f), chipWidth, 16.0f });

    const auto chip = room.place (candidates);
    paintChip (g, chip, 3.0f, panelFill.withAlpha (0.72f));
    drawChartText (g, label, chip.reduced (2.0f, 1.0f), makeStyledFont (9.0f, "SemiBold"), textSecondary.withAlpha (0.9f), juce::Justification::centredLeft);
}

/** Where a level's line runs across the grid: all of it, or the stretch of x it was measured over. */
juce::Range<float> levelSpan (const SectionPlot& plot, const EventWindow* over)
{
    const auto& grid = plot.grid;

    if (over == nullptr)
        return { grid.getX(), grid.getRight() };

    const auto a = juce::jlimit (grid.getX(), grid.getRight(), plot.mapping.x (over->start));
    const auto b = juce::jlimit (grid.getX(), grid.getRight(), plot.mapping.x (over->end));
    return { a, juce::jmax (b, a + 2.0f) };
}

/** A level along its span, when it is finite and visible; it is a line the labels keep clear of. */
bool paintLevelLine (juce::Graphics& g, const SectionPlot& plot, float level, juce::Range<float> span, juce::Colour colour, float thickness, LabelRoom& room)
{
    const auto& visible = plot.mapping.range;

    if (! std::isfinite (level) || level < visible.y0 || level > visible.y1)
        return false;

    const auto y = plot.mapping.y (level);
    drawRule (g, { span.getStart(), y, span.getEnd(), y }, colour, thickness);
    room.obstacles.push_back (lineObstacle ({ span.getStart(), y }, { span.getEnd(), y }));
    return true;
}

/** A level's name beside its line, on a chip where no curve runs: above or below it, from the start of its span. */
void paintLevelLabel (juce::Graphics& g, const SectionPlot& plot, float level, juce::Range<float> span, const juce::String& word, juce::Colour colour, LabelRoom& room)
{
    const auto& grid = plot.grid;
    const auto y = plot.mapping.y (level);
    const auto font = makeStyledFont (9.5f, "Medium");
    const auto text = word + " " + formatDbAdaptive (level);
    const auto width = std::ceil (measureTextWidth (font, text)) + 8.0f;
    std::vector<juce::Rectangle<float>> candidates;

    for (const auto fraction : { 0.0f, 0.5f, 0.25f, 0.75f, 1.0f })
    {
        const auto x = juce::jlimit (grid.getX() + 4.0f, juce::jmax (grid.getX() + 4.0f, grid.getRight() - width - 4.0f), span.getStart() + 4.0f + fraction * juce::jmax (span.getLength() - width - 8.0f, 0.0f));

        for (const auto top : { y - 16.0f, y + 3.0f })
            if (top >= grid.getY() + 1.0f && top + 13.0f <= grid.getBottom() - 1.0f)
                candidates.push_back ({ x, top, width, 13.0f });
    }

    // A line at the grid's edge, where the event window's chip sits too: one chip further in.
    for (const auto top : { y + 19.0f, y - 32.0f })
        if (top >= grid.getY() + 1.0f && top + 13.0f <= grid.getBottom() - 1.0f)
            candidates.push_back ({ juce::jlimit (grid.getX() + 4.0f, juce::jmax (grid.getX() + 4.0f, grid.getRight() - width - 4.0f), span.getStart() + 4.0f), top, width, 13.0f });

    if (candidates.empty())
        return;

    const auto box = room.place (candidates);
    paintChip (g, box, 3.0f, panelFill.withAlpha (0.78f));
    drawChartText (g, text, box.withTrimmedLeft (4.0f), font, colour, juce::Justification::centredLeft);
}

void paintReliabilityChip (juce::Graphics& g, juce::Rectangle<float> grid, bool reliable, LabelRoom& room)
{
    const auto colour = reliable ? accentGreen : accentAmber;
    const auto chip = room.place ({ { grid.getRight() - 112.0f, grid.getY() + 6.0f, 106.0f, 17.0f },
        { grid.getX() + 6.0f, grid.getY() + 6.0f, 106.0f, 17.0f },
        { grid.getRight() - 112.0f, grid.getBottom() - 23.0f, 106.0f, 17.0f },
        { grid.getX() + 6.0f, grid.getBottom() - 23.0f, 106.0f, 17.0f } });
    paintChip (g, chip, 4.0f, colour.withAlpha (0.22f), colour.withAlpha (0.82f));
    drawChartText (g, reliable ? "release metric usable" : "edge ignored", chip.reduced (5.0f, 1.0f), makeStyledFont (9.5f, "SemiBold"), textPrimary, juce::Justification::centred);
}

std::vector<LegendValueRow> pumpingRows (const juce::var& section)
{
    std::vector<LegendValueRow> rows;
    auto deepest = -std::numeric_limits<float>::infinity();

    for (const auto& band : readBandPumpingEntries (section))
    {
        rows.push_back ({ band.name, formatDbAdaptive (band.depthDb), getBandMovementColour (band.depthDb) });
        deepest = juce::jmax (deepest, band.depthDb);
    }

    if (! rows.empty())
    {
        rows.push_back ({ "Result", describeBandMovement (deepest), getBandMovementColour (deepest) });
        return rows;
    }

    const auto depth = readFloat (section, "pumping_depth_db");
    const auto steady = readFloat (section, "steady_gr_like_db");

    if (std::isfinite (depth))
        rows.push_back ({ "Pumping", formatDbAdaptive (depth), getBandMovementColour (depth) });

    // A limiter's depth leaves its curve's short ticks out: the span with them stands beside it.
    if (const auto ticks = pumpingTicksSpanLeftOut (section); std::isfinite (ticks))
        rows.push_back ({ "With ticks", formatDbAdaptive (ticks), textSecondary });

    if (std::isfinite (steady))
        rows.push_back ({ "Steady GR", formatDbAdaptive (steady), textSecondary });

    // A section without a reliability flag (the Limiter's low-level recovery) stands by its depth.
    if (readBool (section, "pumping_measurement_is_reliable") || ! holdsKey (section, "pumping_measurement_is_reliable"))
        rows.push_back ({ "Result", describeBandMovement (depth), getBandMovementColour (depth) });
    else
        rows.push_back ({ "Result", "limited", accentAmber });

    return rows;
}

/** An attack or release time: its line across the grid. */
struct EdgeMarker
{
    float x;
    juce::String label;
    juce::Colour colour;
    float labelY;
};

/** The attack times count from the window's start, the release times from its end; those in view. */
std::vector<EdgeMarker> edgeMarkers (const SectionPlot& plot, const juce::var& section, const EventWindow& window)
{
    const auto& grid = plot.grid;
    const auto& visible = plot.mapping.range;
    const struct
    {
        const char* key;
        const char* words;
        bool fromEnd;
        juce::Colour colour;
        float labelY;
    } markers[] {
        { "attack_63_percent_ms", "attack 63% ", false, accentCyan, grid.getY() + 24.0f },
        { "attack_90_percent_ms", "attack 90% ", false, accentCyan.brighter (0.18f), grid.getY() + 42.0f },
        { "release_63_percent_ms", "release 63% ", true, accentGreen, grid.getBottom() - 42.0f },
        { "release_90_percent_ms", "release 90% ", true, accentGreen.brighter (0.18f), grid.getBottom() - 24.0f },
    };

    std::vector<EdgeMarker> shown;

    for (const auto& marker : markers)
    {
        const auto ms = readFloat (section, marker.key);
        const auto x = (marker.fromEnd ? window.end : window.start) + ms * 0.001f;

        if (std::isfinite (x) && x >= visible.x0 && x <= visible.x1)
            shown.push_back ({ plot.mapping.x (x), marker.words + formatMilliseconds (ms), marker.colour, marker.labelY });
    }

    return shown;
}

void paintEdgeMarkerLines (juce::Graphics& g, const SectionPlot& plot, const std::vector<EdgeMarker>& markers, LabelRoom& room)
{
    const auto& grid = plot.grid;

    for (const auto& marker : markers)
    {
        drawRule (g, { marker.x, grid.getY(), marker.x, grid.getBottom() }, marker.colour.withAlpha (0.78f), 1.4f);
        room.obstacles.push_back (lineObstacle ({ marker.x, grid.getY() }, { marker.x, grid.getBottom() }));
    }
}

/** Each time's chip beside its line, on its own row or another, where no curve or line runs. */
void paintEdgeMarkerChips (juce::Graphics& g, const SectionPlot& plot, const std::vector<EdgeMarker>& markers, LabelRoom& room)
{
    const auto& grid = plot.grid;
    const auto rows = std::vector<float> { grid.getY() + 24.0f, grid.getY() + 42.0f, grid.getBottom() - 42.0f, grid.getBottom() - 24.0f, grid.getY() + 60.0f, grid.getBottom() - 60.0f };

    for (const auto& marker : markers)
    {
        std::vector<float> order { marker.labelY };

        for (const auto y : rows)
            if (y != marker.labelY)
                order.push_back (y);

        const auto box = room.place (labelBoxesBeside (marker.x, order, { 108.0f, 17.0f }, grid));
        paintChip (g, box, 3.0f, panelFill.withAlpha (0.78f));
        drawChartText (g, marker.label, box.withTrimmedLeft (2.0f).withTrimmedTop (1.0f).withHeight (15.0f), makeStyledFont (9.3f, "SemiBold"), textPrimary, juce::Justification::centredLeft);
    }
}

void paintSectionSeries (juce::Graphics& g, const std::vector<std::vector<juce::Point<float>>>& runs, juce::Colour colour, float swing)
{
    const auto width = swing < 0.05f ? 2.6f : 2.1f;
    const auto path = pathOfRuns (runs);
    size_t count = 0;

    for (const auto& run : runs)
        count += run.size();

    // Once, through every point, over a casing that keeps it apart from the grid.
    strokeCurve (g, path, panelFill.brighter (0.72f).withAlpha (0.7f), width + 1.4f);
    strokeCurve (g, path, swing < 0.05f ? colour.withAlpha (0.96f) : colour, width);

    if (swing < 0.08f)
        for (const auto& run : runs)
            fillDots (g, run, decimationStep (count, 48), 3.8f, colour.brighter (0.18f).withAlpha (0.98f));
}

/** The x range of a section curve's finite points: one unit wide when they do not spread. */
ChartRange sectionCurveRange (const PairedArrays& curve, const ChartDispatchEntry& chart)
{
    ChartRange range = chart.range;
    auto found = false;

    for (size_t i = 0; i < curve.size(); ++i)
    {
        const auto x = curve.x[i];

        if (! std::isfinite (x))
            continue;

        range.x0 = found ? juce::jmin (range.x0, x) : x;
        range.x1 = found ? juce::jmax (range.x1, x) : x;
        found = true;
    }

    if (range.x1 <= range.x0)
        range.x1 = range.x0 + 1.0f;

    return range;
}

/** The curve's drawn points: the selected ones in order, a point that is not finite left as a gap. */
PairedArrays drawnSectionPoints (const PairedArrays& curve, const std::vector<size_t>& selected)
{
    PairedArrays drawn;
    size_t next = 0;

    for (size_t i = 0; i < curve.size(); ++i)
    {
        const auto kept = next < selected.size() && selected[next] == i;

        if (kept)
            ++next;

        if (kept || ! curve.isFinitePair (i))
        {
            drawn.x.push_back (kept ? curve.x[i] : std::nanf (""));
            drawn.y.push_back (kept ? curve.y[i] : std::nanf (""));
        }
    }

    return drawn;
}
} // namespace

//==============================================================================
void paintSectionCurveChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    paintSectionCurve (canvas, g, area, canvas.findMeasuredBehavior (chart.section), chart);
}

void paintSectionCurve (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const juce::var& section, const ChartDispatchEntry& chart)
{
    const auto curve = readPairedArrays (section, chart.xKey, chart.yKey);

    if (curve.size() < 2)
    {
        paintPlaceholder (canvas, g, area, chart.range, chart.xTitle, chart.yTitle);
        return;
    }

    const auto grid = reportPlotArea (area);
    const EventWindow window { chart.windowLabel.isNotEmpty(), chart.windowStart, chart.windowEnd, getBoundarySpikeWindowSeconds (section) };
    const auto edgeRule = holdsKey (section, "is_release_measurement_reliable");
    const auto steady = readFloat (section, "steady_gr_like_db");
    const auto floor = readFloat (section, "floor_gr_like_db");
    const auto drawn = drawnSectionPoints (curve, selectSectionCurvePoints (curve, window, edgeRule));

    // The range holds every point drawn and the levels drawn across it (the saved curves too).
    const auto [range, fit] = canvas.fitRange (chart, sectionCurveRange (curve, chart), { drawn }, { steady, floor });

    const auto visible = canvas.registerAxes (range, grid, narrowedPlot (grid), false, g, fit);
    const SectionPlot plot { { narrowedPlot (grid), visible, false, false }, grid };
    LabelRoom room { canvas.curves(), {} };

    const auto showWindow = windowShown (plot, chart.windowLabel, window);

    if (showWindow)
        paintEventWindow (g, plot, window, room);

    // The steady level was measured while the event held: its line spans the event's window, and
    // only where the drawn curve reaches it (a curve the report limits for display may not).
    const auto floorSpan = levelSpan (plot, nullptr);
    const auto steadySpan = levelSpan (plot, showWindow ? &window : nullptr);
    const auto floorShown = paintLevelLine (g, plot, floor, floorSpan, accentCyan.withAlpha (0.55f), 0.8f, room);
    const auto steadyReached = steady >= findMinFinite (drawn.y) - 1.0f && steady <= findMaxFinite (drawn.y) + 1.0f;
    const auto steadyShown = steadyReached && paintLevelLine (g, plot, steady, steadySpan, textSecondary.withAlpha (0.58f), 0.85f, room);
    const auto markers = chart.windowLabel.isNotEmpty() && chart.windowEnd > chart.windowStart ? edgeMarkers (plot, section, window) : std::vector<EdgeMarker>();
    paintEdgeMarkerLines (g, plot, markers, room);

    std::vector<juce::Point<float>> points, inView;
    auto lowest = 0.0f, highest = 0.0f;

    for (size_t i = 0; i < drawn.size(); ++i)
    {
        if (! drawn.isFinitePair (i))
        {
            points.push_back ({ std::nanf (""), std::nanf ("") });
            continue;
        }

        const auto x = drawn.x[i], y = drawn.y[i];
        points.push_back (plot.mapping.point (x, y));

        if (x < visible.x0 || x > visible.x1 || y < visible.y0 || y > visible.y1)
            continue;

        lowest = inView.empty() ? y : juce::jmin (lowest, y);
        highest = inView.empty() ? y : juce::jmax (highest, y);
        inView.push_back (points.back());
    }

    if (inView.size() >= 2)
    {
        const ScopedPlotClip clip (g, grid);
        const auto runs = curveRuns (points, plot.mapping.plot);
        paintSectionSeries (g, runs, chart.colour, highest - lowest);
        canvas.recordCurve (chart.decay ? inView : finitePoints (points));
        room.obstacles.push_back (inView);
    }
    else
    {
        canvas.message = holdsKey (section, "pumping_depth_db") ? "Flat broadband response; pumping is below visible scale." : "No measurable envelope shape after boundary rejection";
        drawFittedChartText (g, canvas.message, insetNotBelowZero (grid, 24.0f), makeStyledFont (12.0f, "SemiBold"), textSecondary.withAlpha (0.88f), juce::Justification::centred, 2);
    }

    // Marks and boxes over the curves, placed where no curve (current or saved) or line runs.
    canvas.paintSavedCurves (g);

    if (holdsKey (section, "pumping_depth_db"))
    {
        const auto rows = pumpingRows (section);
        paintLegendBoxAt (g, room.place ({ placeLegendBox (grid, (int) rows.size(), room.obstacles, room.taken) }), rows);
    }

    if (edgeRule)
        paintReliabilityChip (g, grid, readBool (section, "is_release_measurement_reliable"), room);

    if (showWindow)
        paintEventWindowChip (g, plot, chart.windowLabel, window, room);

    paintEdgeMarkerChips (g, plot, markers, room);

    if (floorShown)
        paintLevelLabel (g, plot, floor, floorSpan, "floor", accentCyan.withAlpha (0.9f), room);

    if (steadyShown)
        paintLevelLabel (g, plot, steady, steadySpan, "steady", textSecondary, room);

    canvas.legend = { { "Measured curve", chart.colour } };
    canvas.paintAxisLabels (g, chart.xTitle, chart.yTitle);
}

void paintGainReductionTimeChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& row)
{
    const auto section = canvas.findMeasuredBehavior (row.section);
    auto chart = row;

    // The curve's times count from the selected burst's start: the window is that burst, as long
    // as the section names it. A section that does not (the Limiter's pink-noise segment) gets none
    // rather than a window where its event is not.
    if (chart.windowLabel.isNotEmpty())
    {
        const auto start = readFloat (section, "selected_burst_start_sec");
        const auto end = readFloat (section, "selected_burst_end_sec");

        if (std::isfinite (start) && std::isfinite (end) && end > start)
            chart.windowEnd = chart.windowStart + (end - start);
        else
            chart.windowLabel = {};
    }

    // Gain reduction at least 1 dB tall: a flat curve stays flat rather than a zigzag of noise.
    chart.xKey = "curve_time_sec";
    chart.yKey = "curve_level_reduction_db";
    chart.minYSpan = 1.0f;
    chart.yTitle = "Measured gain reduction (dB)";
    chart.colour = accentAmber;
    paintSectionCurve (canvas, g, area, section, chart);
}

bool paintBandPumpingChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    const auto section = canvas.findMeasuredBehavior (chart.section);
    const auto entries = readBandPumpingEntries (section);

    if (entries.empty())
        return false;

    const auto grid = reportPlotArea (area);
    const auto visible = canvas.registerCategoryAxes (bandPumpingRange (entries), grid, g);
    const PlotMapping mapping { grid, visible, false, false };
    canvas.paintAxisLabels (g, {}, "Pumping depth by band (dB)");

    const auto barWidth = bandBarWidth (grid.getWidth(), entries.size());
    const auto barFont = makeStyledFont (10.0f, "SemiBold");
    auto deepest = 0.0f;

    for (size_t k = 0; k < entries.size(); ++k)
    {
        const auto& entry = entries[k];
        const auto colour = getBandMovementColour (std::abs (entry.depthDb));
        const auto centreX = mapping.x ((float) k + 1.0f);
        const auto top = juce::jlimit (grid.getY(), grid.getBottom(), mapping.y (entry.depthDb));
        const juce::Rectangle<float> bar { centreX - barWidth / 2.0f, top, barWidth, grid.getBottom() - top };

        g.setColour (colour.withAlpha (0.34f));
        g.fillRoundedRectangle (bar, 3.0f);
        g.setColour (colour.withAlpha (0.86f));
        g.drawRoundedRectangle (bar, 3.0f, 1.2f);

        const auto depthText = formatDbAdaptive (entry.depthDb);
        drawChartText (g, depthText, { centreX - 38.0f, juce::jmax (top - 17.0f, grid.getY() + 2.0f), 76.0f, 14.0f }, barFont, textPrimary, juce::Justification::centred);
        drawChartText (g, entry.name, { centreX - 42.0f, grid.getBottom() + 3.0f, 84.0f, 15.0f }, barFont, textSecondary, juce::Justification::centred);

        // The steady level only where it falls inside the depth scale.
        if (entry.hasSteadyGr && entry.steadyGrDb >= visible.y0 && entry.steadyGrDb <= visible.y1)
        {
            const auto y = mapping.y (entry.steadyGrDb);
            drawRule (g, { centreX - 0.68f * barWidth, y, centreX + 0.68f * barWidth, y }, textSecondary.withAlpha (0.72f), 1.4f);
        }

        deepest = juce::jmax (deepest, entry.depthDb);
    }

    // The bars read their own values; the verdict goes to the legend area, where no bar reaches.
    canvas.legend = { { "Band pumping: " + describeBandMovement (deepest), getBandMovementColour (deepest) } };
    return true;
}
