/*
 * ChartCanvas members that tie a chart's painting to its interaction view. Registering the plot
 * yields the visible range, and saved curves are mapped into it. The points of every drawn curve
 * are appended to the view's curve list, which legend placement later reads. registerAxes has to
 * run before paintSavedCurves, since it computes each saved curve's drawn runs. paintSavedCurves
 * then strokes each saved curve at most once, through its stroked flag.
 */
#include "dashboard/ChartPainters.h"

#include "dashboard/ChartDispatchTable.h"
#include "dashboard/ChartLabels.h"
#include "dashboard/ChartRanges.h"
#include "dashboard/ChartStrokes.h"
#include "dashboard/LinkedRoleView.h"
#include "dashboard/ReportSections.h"
#include "dashboard/SavedChartSeries.h"
#include "drawing/ChartScales.h"

#include <cmath>
#include <limits>

juce::String ChartCanvas::emptyMessage() const
{
    // Linked-pair views say the pair has not measured the curve; the others ask for another
    // Analyze run.
    return showsPairReadings (snapshot) ? pairEmptyChartMessage() : emptyChartMessage();
}

juce::var ChartCanvas::findMeasuredBehavior (const juce::String& name) const
{
    return ::findMeasuredBehavior (snapshot, name);
}

ChartRange ChartCanvas::registerPlot (ChartRange fullRange, juce::Rectangle<float> plot, bool logX)
{
    return interaction.registerPlot (fullRange, plot, logX);
}

ChartRange ChartCanvas::registerAxes (ChartRange fullRange, juce::Rectangle<float> frame, juce::Rectangle<float> plot, bool logX, juce::Graphics& g, SavedFit fit)
{
    // Under hold, the full range first goes through rangeHoldingSavedCurves with the saved curves,
    // before the interaction applies its view.
    if (fit == SavedFit::hold)
        fullRange = rangeHoldingSavedCurves (fullRange, saved, logX);

    const auto visible = interaction.registerPlot (fullRange, plot, logX);
    interaction.view.frameBounds = frame;
    const PlotMapping mapping { plot, visible, logX, false };

    for (auto& curve : saved)
    {
        std::vector<juce::Point<float>> points, shown;

        for (size_t i = 0; i < curve.points.size(); ++i)
        {
            const auto x = curve.points.x[i], y = curve.points.y[i];
            // Tested on the raw values against the visible range; it only decides which points get
            // recorded under the window fit.
            const auto inWindow = x >= visible.x0 && x <= visible.x1 && y >= visible.y0 && y <= visible.y1;

            // A non-finite pair, or a non-positive x on a log axis, becomes a NaN point, which
            // keeps the slot so the point list stays aligned.
            if (! curve.points.isFinitePair (i) || (logX && x <= 0.0f))
            {
                points.push_back ({ std::nanf (""), std::nanf ("") });
                continue;
            }

            points.push_back (mapping.point (x, y));

            // Under hold every mapped point is recorded in the view; under window only those
            // inside the visible range.
            if (fit == SavedFit::hold || inWindow)
                shown.push_back (points.back());
        }

        curve.drawn = curveRuns (points, plot);
        recordCurve (shown);
    }

    // The grid is painted after the mapping and before any curve; callers map with the visible
    // range returned.
    paintAxesGrid (g, axes());
    return visible;
}

void ChartCanvas::paintSavedCurves (juce::Graphics& g)
{
    std::vector<const SavedCurve*> unstroked;

    for (auto& curve : saved)
    {
        if (! curve.stroked)
            unstroked.push_back (&curve);

        // Each curve is marked stroked whether or not anything gets drawn, so a later call in the
        // same chart paints none of them again.
        curve.stroked = true;
    }

    strokeSavedCurves (g, unstroked, interaction.view.plotBounds);
}

std::vector<juce::Point<float>> ChartCanvas::strokeCurveAsIs (juce::Graphics& g, const PlotMapping& mapping, const PairedArrays& curve, juce::Colour colour, float thickness, int seriesIndex)
{
    const auto points = mapPoints (mapping, curve);
    const auto runs = curveRuns (points, mapping.plot);
    const auto path = pathOfRuns (runs);

    // Series 0 gets the plain curve stroke; later series go through the series stroke, undashed.
    if (seriesIndex == 0)
        strokeCurve (g, path, colour, thickness);
    else
        strokeSeriesPath (g, path, colour, seriesIndex, thickness, false);

    // A point measured between two unmeasured ones (a tone's) is marked, or it would be lost.
    std::vector<juce::Point<float>> lone;

    for (const auto& run : runs)
        if (run.size() == 1)
            lone.push_back (run.front());

    // Lone points get dots sized from 4 × thickness; only the finite points are recorded and
    // returned.
    fillDots (g, lone, 1, 4.0f * thickness, colour);
    auto finite = finitePoints (points);
    recordCurve (finite);
    return finite;
}

ChartCanvas::FittedRange ChartCanvas::fitRange (const ChartDispatchEntry& chart, ChartRange range, const std::vector<PairedArrays>& curves, const std::vector<float>& levels) const
{
    if (chart.decay)
    {
        // Decay rows fit the window to saved and current curves alike, starting from the row's own
        // range rather than the one passed in. They return window, so saved curves cannot widen
        // it.
        auto all = savedPointsOf (saved);
        all.insert (all.end(), curves.begin(), curves.end());
        return { decayWindow (all, chart.range), SavedFit::window };
    }

    if (chart.minYSpan > 0.0f)
    {
        // y is fitted to the curves and levels, at least minYSpan wide, while x stays as passed
        // in.
        const auto y = fitYToCurves (curves, chart.minYSpan, levels);
        range.y0 = y.getStart();
        range.y1 = y.getEnd();
    }

    return { range, SavedFit::hold };
}

void ChartCanvas::recordCurve (const std::vector<juce::Point<float>>& points)
{
    if (! points.empty())
        interaction.view.curves.push_back (points);
}

ChartRange ChartCanvas::registerCategoryAxes (ChartRange fullRange, juce::Rectangle<float> frame, juce::Graphics& g)
{
    const auto visible = interaction.registerPlot (fullRange, frame, false);
    interaction.view.categoryBars = true;
    interaction.view.xTicks = false;
    paintAxesGrid (g, axes());
    return visible;
}

ChartAxes ChartCanvas::axes() const
{
    return axesOfView (interaction.view);
}

void ChartCanvas::paintAxisLabels (juce::Graphics& g, const juce::String& xTitle, const juce::String& yTitle)
{
    auto& view = interaction.view;
    view.xTitle = xTitle;
    view.yTitle = yTitle;
    paintAxesLabels (g, axes(), xTitle, yTitle);
}

bool strokeSavedCurves (juce::Graphics& g, const std::vector<const SavedCurve*>& curves, juce::Rectangle<float> plot)
{
    struct Stroked
    {
        const SavedCurve* curve;
        juce::Path path;
        std::vector<juce::Point<float>> vertices;
        float thickness;
    };

    std::vector<Stroked> shown;

    for (const auto* curve : curves)
    {
        std::vector<juce::Point<float>> vertices;

        for (const auto& run : curve->drawn)
            vertices.insert (vertices.end(), run.begin(), run.end());

        // Straight between the points, as the current curves: a smooth curve would bulge past them.
        if (! vertices.empty())
            shown.push_back ({ curve, pathOfRuns (curve->drawn), std::move (vertices), juce::jmax (curve->width * 0.7f, 1.1f) });
    }

    if (shown.empty())
        return false;

    // The clip takes the plot grown by 1 px on each side.
    const ScopedPlotClip clip (g, plot.expanded (1.0f));

    // A light halo and a dark core keep the dashed curves readable over any live curve; dashed
    // as they are, they leave a live curve that one runs along to be seen in their gaps. Every
    // halo goes under every saved curve, so that equal ones each show in their own dashes.
    for (const auto& s : shown)
        strokeSeriesPath (g, s.path, juce::Colours::white, s.curve->seriesIndex, s.thickness + 1.35f, true);

    for (const auto& s : shown)
        strokeSeriesPath (g, s.path, juce::Colours::black.withAlpha (0.62f), s.curve->seriesIndex, s.thickness + 0.55f, true);

    for (const auto& s : shown)
        strokeSeriesPath (g, s.path, s.curve->colour, s.curve->seriesIndex, s.thickness, true);

    for (const auto& s : shown)
    {
        // Marker indices come from savedSeriesMarkerPoints by vertex count. The last vertex always
        // gets a larger 3.4 px marker, drawn as a white fill under a coloured ring.
        const auto marked = savedSeriesMarkerPoints (s.vertices.size());
        const auto circle = [&s] (size_t i, float diameter)
        { return juce::Rectangle<float> (diameter, diameter).withCentre (s.vertices[i]); };

        g.setColour (juce::Colours::white.withAlpha (0.76f));

        for (const auto i : marked)
            g.fillEllipse (circle (i, 2.6f));

        g.fillEllipse (circle (s.vertices.size() - 1, 3.4f));
        g.setColour (s.curve->colour.withAlpha (0.9f));

        for (const auto i : marked)
            g.drawEllipse (circle (i, 2.6f), 0.65f);

        g.drawEllipse (circle (s.vertices.size() - 1, 3.4f), 0.75f);
    }

    return true;
}

ChartAxes axesOfView (const ChartView& view)
{
    const auto& v = view.visible;
    return { view.frameBounds, view.plotBounds, v.x0, v.x1, v.y0, v.y1, view.logX, view.xTicks };
}

void paintPlaceholder (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, ChartRange range, const juce::String& xTitle, const juce::String& yTitle, bool logX)
{
    // The message is stored on the canvas as well as drawn.
    canvas.message = canvas.emptyMessage();
    paintEmptyChart (g, area, range, xTitle, yTitle, logX, canvas.message);
}
