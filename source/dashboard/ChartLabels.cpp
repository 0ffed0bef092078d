/*
 * Draws the report charts' empty-chart placeholder and their value boxes, and builds the candidate
 * spots a box or label may take. Placement only produces candidate rectangles in a fixed order and
 * leaves the choice among them to placeClearOf. Painting a box then uses whatever rectangle that
 * produced and draws nothing for an empty one.
 */
#include "dashboard/ChartLabels.h"

#include "dashboard/ChartStrokes.h"
#include "dashboard/ChartValueFormat.h"
#include "dashboard/DashboardLayout.h"
#include "drawing/ChartAxes.h"
#include "drawing/ChartDrawingRules.h"
#include "drawing/ChartScales.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"

#include <cmath>

namespace
{
void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Justification justification, bool ellipsis)
{
    // Every label is laid out in the box that textBoxFor returns rather than in the raw box.
    g.drawText (text, textBoxFor (box), justification, ellipsis);
}
} // namespace

juce::String emptyChartMessage()
{
    return "Run Analyze again to generate this report curve.";
}

juce::String pairEmptyChartMessage()
{
    return "The pair has not measured this curve yet.";
}

void paintEmptyChartMessage (juce::Graphics& g, juce::Rectangle<float> plot, const juce::String& message)
{
    g.setColour (textSecondary.withAlpha (0.82f));
    g.setFont (makeStyledFont (12.0f, "Medium"));
    // The message box is the plot inset by 18 px through insetNotBelowZero.
    drawLabel (g, message, insetNotBelowZero (plot, 18.0f), juce::Justification::centred, true);
}

void paintEmptyChart (juce::Graphics& g, juce::Rectangle<float> area, ChartRange range, const juce::String& xTitle, const juce::String& yTitle, bool logX, const juce::String& message)
{
    const auto plot = reportPlotArea (area);
    // The plot doubles as both frame and plot bounds here.
    const ChartAxes axes { plot, plot, range.x0, range.x1, range.y0, range.y1, logX };
    paintAxesGrid (g, axes);
    paintAxesLabels (g, axes, xTitle, yTitle);
    paintEmptyChartMessage (g, plot, message);
}

void paintLegendBox (juce::Graphics& g, juce::Rectangle<float> plot, const std::vector<LegendValueRow>& rows, bool placeAtBottom)
{
    paintLegendBoxAt (g, legendBoxBounds (plot, (int) rows.size(), placeAtBottom), rows);
}

juce::Rectangle<float> placeLegendBox (juce::Rectangle<float> plot, int rowCount, const std::vector<std::vector<juce::Point<float>>>& obstacles, const std::vector<juce::Rectangle<float>>& taken, bool bottomFirst)
{
    const auto top = legendBoxBounds (plot, rowCount, false);
    const auto bottom = legendBoxBounds (plot, rowCount, true);

    // An empty top candidate returns an empty rectangle, which makes paintLegendBoxAt draw
    // nothing.
    if (top.isEmpty())
        return {};

    const auto left = [&plot] (juce::Rectangle<float> box)
    { return box.withX (plot.getX() + 8.0f); };

    const auto candidates = bottomFirst ? std::vector<juce::Rectangle<float>> { bottom, top, left (bottom), left (top) }
                                        : std::vector<juce::Rectangle<float>> { top, bottom, left (top), left (bottom) };
    return placeClearOf (candidates, obstacles, taken);
}

std::vector<juce::Rectangle<float>> labelBoxesBeside (float x, const std::vector<float>& rowsY, juce::Point<float> size, juce::Rectangle<float> grid)
{
    std::vector<juce::Rectangle<float>> boxes;

    for (const auto y : rowsY)
    {
        // The inner jmax keeps the upper bound from falling below the lower one, so a grid shorter
        // than the box pins it 2 px below the grid top. For example, a grid from 100 to 300 with a
        // 20 px box clamps a row at 290 to 278.
        const auto top = juce::jlimit (grid.getY() + 2.0f, juce::jmax (grid.getY() + 2.0f, grid.getBottom() - size.y - 2.0f), y);

        // Two boxes per row: right of the point first, 4 px off, then left of it, each clamped 4
        // px inside the grid in the same way.
        for (const auto left : { x + 4.0f, x - 4.0f - size.x })
            boxes.push_back ({ juce::jlimit (grid.getX() + 4.0f, juce::jmax (grid.getX() + 4.0f, grid.getRight() - size.x - 4.0f), left), top, size.x, size.y });
    }

    return boxes;
}

std::vector<juce::Point<float>> lineObstacle (juce::Point<float> a, juce::Point<float> b)
{
    return { a, b };
}

void paintLegendBoxAt (juce::Graphics& g, juce::Rectangle<float> box, const std::vector<LegendValueRow>& rows)
{
    if (box.isEmpty() || rows.empty())
        return;

    g.setColour (panelFill.withAlpha (0.8f));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (panelOutline.withAlpha (0.42f));
    g.drawRoundedRectangle (box, 5.0f, 1.0f);
    g.setFont (makeStyledFont (9.6f, "SemiBold"));

    // Rows past the fifth are ignored; each row is 15 px tall, the first starting 4 px below the
    // box top.
    const auto shown = juce::jmin ((int) rows.size(), 5);
    auto rowTop = box.getY() + 4.0f;

    for (int i = 0; i < shown; ++i, rowTop += 15.0f)
    {
        const auto& row = rows[(size_t) i];
        g.setColour (row.colour);
        g.fillEllipse (box.getX() + 7.0f, rowTop + 5.3f, 4.4f, 4.4f);

        g.setColour (textSecondary);
        drawLabel (g, row.name, { box.getX() + 15.0f, rowTop, 80.0f, 15.0f }, juce::Justification::centredLeft, true);
        g.setColour (textPrimary);
        // Names get an 80 px column from 15 px in, values a right-aligned 50 px column from 93 px
        // in, both ending in an ellipsis when too long.
        drawLabel (g, row.value, { box.getX() + 93.0f, rowTop, 50.0f, 15.0f }, juce::Justification::centredRight, true);
    }
}
