/*
 * Turns report data into plot pixels without a graphics context. PlotMapping sends data values to
 * fractions and pixels on a linear or log10 x axis, and can clamp them to the plot.
 * readPairedArrays and finitePairs prepare a curve's values, mapPoints maps them, and curveRuns
 * and pathOfRuns split the mapped points at gaps and at the plot's edge into paths to stroke.
 * Smaller helpers narrow a plot, keep finite or visible points, choose a decimation step and place
 * label boxes.
 */
#include "dashboard/ChartPlotting.h"

#include "dashboard/DashboardLayout.h"
#include "dashboard/ReportReaders.h"
#include "drawing/ChartScales.h"

#include <algorithm>
#include <cmath>

juce::Rectangle<float> narrowedPlot (juce::Rectangle<float> plot)
{
    // The width never goes below zero, so a plot narrower than 18 px becomes zero wide rather than
    // negative.
    return { plot.getX() + 9.0f, plot.getY(), juce::jmax (plot.getWidth() - 18.0f, 0.0f), plot.getHeight() };
}

//==============================================================================
float PlotMapping::xFraction (float value) const
{
    float t;

    if (logX)
    {
        // Both bounds and the value are floored at 1 so log10 stays defined, and the upper bound
        // is at least 1.001 times the lower. Example: range 20..20000 and value 632 give (2.80 -
        // 1.30) / (4.30 - 1.30) = 0.5.
        const auto low = std::log10 (juce::jmax (range.x0, 1.0f));
        const auto high = std::log10 (juce::jmax (range.x1, 1.001f * range.x0));
        t = (std::log10 (juce::jmax (value, 1.0f)) - low) / juce::jmax (high - low, 0.001f);
    }
    else
    {
        // A span floored at 0.001 keeps a zero-width range from dividing by zero.
        t = (value - range.x0) / juce::jmax (range.x1 - range.x0, 0.001f);
    }

    // Unclamped, a value beyond the range lands outside 0..1, so its pixel lies past the plot's
    // edge and clipping can cut the line there.
    return clamped ? juce::jlimit (0.0f, 1.0f, t) : t;
}

float PlotMapping::x (float value) const
{
    return plot.getX() + xFraction (value) * plot.getWidth();
}

float PlotMapping::y (float value) const
{
    // Example: range 0..10 and value 7.5 give u = 0.75, which is three quarters of the way up from
    // the bottom, because pixel y grows downward.
    auto u = (value - range.y0) / juce::jmax (range.y1 - range.y0, 0.001f);

    if (clamped)
        u = juce::jlimit (0.0f, 1.0f, u);

    return plot.getBottom() - u * plot.getHeight();
}

//==============================================================================
bool PairedArrays::isFinitePair (size_t i) const
{
    return std::isfinite (x[i]) && std::isfinite (y[i]);
}

PairedArrays readPairedArrays (const juce::var& section, const juce::String& xKey, const juce::String& yKey)
{
    // Both arrays keep their positions, so after the cut x[i] and y[i] still come from the same
    // element.
    PairedArrays pairs { readFloatArrayByPosition (section[juce::Identifier (xKey)]), readFloatArrayByPosition (section[juce::Identifier (yKey)]) };
    const auto n = juce::jmin (pairs.x.size(), pairs.y.size());
    pairs.x.resize (n);
    pairs.y.resize (n);
    return pairs;
}

PairedArrays finitePairs (const PairedArrays& pairs)
{
    PairedArrays kept;

    for (size_t i = 0; i < pairs.size(); ++i)
    {
        if (pairs.isFinitePair (i))
        {
            kept.x.push_back (pairs.x[i]);
            kept.y.push_back (pairs.y[i]);
        }
    }

    return kept;
}

//==============================================================================
std::vector<juce::Point<float>> mapPoints (const PlotMapping& mapping, const PairedArrays& curve)
{
    std::vector<juce::Point<float>> points;
    // There is one pixel point per pair, in order, including pairs that are not finite, so indices
    // stay aligned with the data.
    points.reserve (curve.size());

    for (size_t i = 0; i < curve.size(); ++i)
        points.push_back (mapping.point (curve.x[i], curve.y[i]));

    return points;
}

juce::Path straightPath (const std::vector<juce::Point<float>>& points)
{
    juce::Path path;

    // An empty list gives an empty path.
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (i == 0)
            path.startNewSubPath (points[i]);
        else
            path.lineTo (points[i]);
    }

    return path;
}

std::vector<std::vector<juce::Point<float>>> curveRuns (const std::vector<juce::Point<float>>& points, juce::Rectangle<float> plot)
{
    std::vector<std::vector<juce::Point<float>>> runs;

    for (const auto& run : splitAtGaps (points))
        for (auto& part : clipPolyline (run, plot.expanded (0.5f)))
            runs.push_back (std::move (part));

    return runs;
}

juce::Path pathOfRuns (const std::vector<std::vector<juce::Point<float>>>& runs)
{
    juce::Path path;

    for (const auto& run : runs)
    {
        // A point between two gaps is data too: a dot the stroke draws round.
        if (run.size() == 1)
        {
            // A 1.2 px ellipse makes a lone point visible when the path is stroked.
            path.addEllipse (juce::Rectangle<float> (1.2f, 1.2f).withCentre (run.front()));
            continue;
        }

        path.startNewSubPath (run.front());

        for (size_t i = 1; i < run.size(); ++i)
            path.lineTo (run[i]);
    }

    return path;
}

std::vector<juce::Point<float>> finitePoints (const std::vector<juce::Point<float>>& points)
{
    std::vector<juce::Point<float>> finite;

    for (const auto& p : points)
        if (std::isfinite (p.x) && std::isfinite (p.y))
            finite.push_back (p);

    return finite;
}

std::vector<juce::Point<float>> pointsInside (const std::vector<juce::Point<float>>& points, juce::Rectangle<float> bounds)
{
    std::vector<juce::Point<float>> inside;
    // The same half-pixel margin as curveRuns, so edge points count as inside.
    const auto edges = bounds.expanded (0.5f);

    for (const auto& p : points)
        if (edges.contains (p))
            inside.push_back (p);

    return inside;
}

int decimationStep (size_t count, int per)
{
    // Example: 1000 points at 200 per gives a step of 5; 150 points gives 0, which is raised to 1,
    // so every point is kept.
    return juce::jmax (1, (int) count / per);
}

float placeLabelBox (float anchor, float gridStart, float gridEnd, float boxSize)
{
    // The start margin takes precedence. Otherwise the box ends 4 px short of gridEnd. Example:
    // grid 0..300, a box of 112 and an anchor of 250 give min(250, 184) = 184.
    if (anchor < gridStart + 4.0f)
        return gridStart + 4.0f;

    return juce::jmin (anchor, gridEnd - boxSize - 4.0f);
}
