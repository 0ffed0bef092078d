/*
 * Holds a chart's zoom state and turns pointer gestures into data windows. On each paint
 * registerPlot is given the full range; it swaps in the zoom window while that still fits, and it
 * records the view that the pointer maths reads. A finished drag goes through dragZoomWindow, and
 * a wheel step through wheelZoomWindow or panZoomedView; both end in setZoomRange. Log-x axes are
 * zoomed and panned in log10 space, with lower ends floored at 1.
 */
#include "dashboard/ChartZoom.h"

#include "dashboard/ChartValueFormat.h"
#include "drawing/ChartScales.h"
#include "numbers/NumberText.h"

#include <cmath>

namespace
{
// With a full x span of 0..100, a window may run from -2 to 102 and still count as fitting.
constexpr float zoomMargin = 0.02f; // of the full span a window may reach beyond it
constexpr float minimumDragPixels = 8.0f;
constexpr float panPixelsPerStep = 40.0f;

float log10Floor1 (float value)
{
    // The floor at 1 keeps the result at 0 or above, so a zero or negative lower end never gives
    // -infinity.
    return std::log10 (juce::jmax (value, 1.0f));
}

/** log10 of a log axis's lower and upper end, as the pointer mapping reads them. */
juce::Range<float> logSpan (float x0, float x1)
{
    // The upper end is at least x0 * 1.001, so the span stays positive even when x1 <= x0.
    return { log10Floor1 (x0), std::log10 (juce::jmax (x1, x0 * 1.001f)) };
}

bool contains (juce::Rectangle<float> area, juce::Point<float> p)
{
    return p.x >= area.getX() && p.y >= area.getY() && p.x < area.getRight() && p.y < area.getBottom();
}

/** Slides [start, start + size) into [low, high] when it fits there. */
float slideInside (float start, float size, float low, float high)
{
    // A window too big for [low, high] keeps its start. With low 0, high 10 and size 4, a start of
    // 8 slides back to 6.
    if (size > high - low)
        return start;

    return juce::jlimit (low, high - size, start);
}

/** The new start of a window of span `span` panned by `offset`, stopping at the bounds. */
float panStart (float start, float span, float offset, float low, float high)
{
    const auto candidate = start + offset;
    // A start below `low` becomes `low`; otherwise it stops at high - span. With start 2, span 3,
    // offset 7 and high 10, the candidate 9 becomes 7.
    return candidate < low ? low : juce::jmin (high - span, candidate);
}
} // namespace

//==============================================================================
void ChartInteraction::resetZoom()
{
    zoom = {};
    drag.active = false;
}

void ChartInteraction::applyZoomToRange (ChartRange& range)
{
    if (! zoom.active)
        return;

    // A window that no longer fits the new full range ends the zoom, and the full range is used.
    if (zoomWindowFits (zoom.window, range))
        range = zoom.window;
    else
        resetZoom();
}

ChartRange ChartInteraction::registerPlot (ChartRange fullRange, juce::Rectangle<float> plot, bool logX)
{
    applyZoomToRange (fullRange);

    // While zoomed, fullRange now holds the window, so dataBounds keeps the bounds from the last
    // unzoomed call that the wheel and pan limits use.
    if (! zoom.active)
        view.dataBounds = fullRange;

    view.valid = true;
    view.plotBounds = plot;
    view.visible = fullRange;
    view.logX = logX;
    // Each call resets the frame, titles, ticks, bars and curves to their defaults, so any other
    // values must be set after it.
    view.categoryBars = false;
    view.frameBounds = plot;
    view.xTitle = view.yTitle = {};
    view.xTicks = true;
    view.curves.clear();
    return fullRange;
}

void ChartInteraction::setZoomRange (ChartRange window)
{
    // A window that is empty or inverted on either axis is ignored, and the previous zoom stays in
    // place.
    if (window.x0 < window.x1 && window.y0 < window.y1)
        zoom = { true, window };
}

bool ChartInteraction::isOverPlot (juce::Point<float> p) const
{
    return view.valid && contains (view.plotBounds, p);
}

bool ChartInteraction::finishDrag (juce::Point<float> end)
{
    // The drag ends whether or not it zooms. A selection under 8 px in either direction leaves the
    // zoom unchanged and returns false.
    drag.active = false;
    drag.end = end;

    if (const auto window = dragZoomWindow (view, drag.start, end))
    {
        setZoomRange (*window);
        return true;
    }

    return false;
}

bool ChartInteraction::applyWheel (juce::Point<float> p, ZoomWheel wheel)
{
    if (! isOverPlot (p))
        return false;

    // Both deltas are summed and limited to -1..1.
    const auto amount = juce::jlimit (-1.0f, 1.0f, wheel.deltaX + wheel.deltaY);

    if (std::abs (amount) < 0.001f)
        return true;

    // When unzoomed, or with the zoom modifier, the wheel zooms around the pointer. Otherwise it
    // pans the zoomed window, and with shift it also pans vertically.
    if (! zoom.active || wheel.zoomModifier)
        setZoomRange (wheelZoomWindow (view, zoom.active ? zoom.window : view.visible, p, amount, wheel.smooth));
    else
        panZoomedView (wheel, wheel.shift);

    return true;
}

void ChartInteraction::panZoomedView (ZoomWheel wheel, bool vertical)
{
    const auto& bounds = view.dataBounds;

    if (! zoom.active || bounds.x0 >= bounds.x1 || bounds.y1 <= bounds.y0)
        return;

    const auto step = wheel.smooth ? 0.85f : 1.8f;
    // u comes from the larger delta, negated. With notched steps (1.8), deltaY 0.5, a 400 px plot
    // and a 100-unit span, the offset is 100 * -0.9 / 400 * 40 = -9 units.
    const auto u = -(std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY) * step;
    const auto v = vertical ? step * wheel.deltaY : 0.0f;
    const auto plotWidth = juce::jmax (view.plotBounds.getWidth(), 1.0f);
    const auto plotHeight = juce::jmax (view.plotBounds.getHeight(), 1.0f);
    const auto& w = zoom.window;

    ChartRange moved = w;

    if (view.logX)
    {
        // On a log axis the window moves in log10 space, so each step shifts it by the same
        // fraction of decades.
        const auto window = logSpan (w.x0, w.x1);
        const auto full = logSpan (bounds.x0, bounds.x1);
        const auto span = window.getLength();
        const auto start = panStart (window.getStart(), span, span * u / plotWidth * panPixelsPerStep, full.getStart(), full.getEnd());
        moved.x0 = std::pow (10.0f, start);
        moved.x1 = std::pow (10.0f, start + span);
    }
    else
    {
        const auto span = w.x1 - w.x0;
        moved.x0 = panStart (w.x0, span, span * u / plotWidth * panPixelsPerStep, bounds.x0, bounds.x1);
        moved.x1 = moved.x0 + span;
    }

    const auto ySpan = w.y1 - w.y0;
    moved.y0 = panStart (w.y0, ySpan, ySpan * v / plotHeight * panPixelsPerStep, bounds.y0, bounds.y1);
    moved.y1 = moved.y0 + ySpan;

    setZoomRange (moved);
}

//==============================================================================
bool zoomWindowFits (ChartRange window, ChartRange full)
{
    const auto overlaps = full.x0 < window.x1 && full.x1 > window.x0 && full.y0 < window.y1 && window.y0 < full.y1;
    // The margin is at least 0.001, so a zero-width full range still allows a little slack.
    const auto mx = juce::jmax ((full.x1 - full.x0) * zoomMargin, 0.001f);
    const auto my = juce::jmax ((full.y1 - full.y0) * zoomMargin, 0.001f);

    return overlaps
           && window.x0 >= full.x0 - mx && window.x1 <= full.x1 + mx
           && window.y0 >= full.y0 - my && window.y1 <= full.y1 + my;
}

float pixelToDataX (const ChartView& view, float px)
{
    const auto& plot = view.plotBounds;
    // t is clamped, so a pointer outside the plot maps to the nearest edge.
    const auto t = juce::jlimit (0.0f, 1.0f, (px - plot.getX()) / juce::jmax (plot.getWidth(), 1.0f));
    const auto& v = view.visible;

    if (! view.logX)
        return v.x0 + (v.x1 - v.x0) * t;

    const auto span = logSpan (v.x0, v.x1);
    return std::pow (10.0f, span.getStart() + span.getLength() * t);
}

juce::Rectangle<float> dragSelection (juce::Point<float> start, juce::Point<float> end, juce::Rectangle<float> plot)
{
    // Floor and ceil widen the selection to whole pixels before it is clipped to the plot.
    const auto left = std::floor (juce::jmin (start.x, end.x));
    const auto top = std::floor (juce::jmin (start.y, end.y));
    const auto right = std::ceil (juce::jmax (start.x, end.x));
    const auto bottom = std::ceil (juce::jmax (start.y, end.y));

    return juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom).getIntersection (plot);
}

std::optional<ChartRange> dragZoomWindow (const ChartView& view, juce::Point<float> start, juce::Point<float> end)
{
    const auto& plot = view.plotBounds;
    const auto selection = dragSelection (start, end, plot);

    if (selection.getWidth() < minimumDragPixels || selection.getHeight() < minimumDragPixels)
        return std::nullopt;

    const auto& v = view.visible;
    const auto height = juce::jmax (plot.getHeight(), 1.0f);
    const auto yAt = [&] (float pixelY)
    { return v.y0 + (v.y1 - v.y0) * juce::jlimit (0.0f, 1.0f, (plot.getBottom() - pixelY) / height); };

    const ChartRange window { pixelToDataX (view, selection.getX()), pixelToDataX (view, selection.getRight()), yAt (selection.getBottom()), yAt (selection.getY()) };

    if (window.x1 > window.x0 && window.y1 > window.y0)
        return window;

    return std::nullopt;
}

ChartRange wheelZoomWindow (const ChartView& view, ChartRange reference, juce::Point<float> p, float amount, bool smooth)
{
    const auto& plot = view.plotBounds;
    const auto tx = juce::jlimit (0.0f, 1.0f, (p.x - plot.getX()) / juce::jmax (plot.getWidth(), 1.0f));
    const auto ty = juce::jlimit (0.0f, 1.0f, (plot.getBottom() - p.y) / juce::jmax (plot.getHeight(), 1.0f));
    // With a notch of amount 1, factor = exp(-0.105), about 0.90, so the window shrinks by about
    // 10%; amount -1 grows it by about 11%.
    const auto factor = std::exp (-amount * (smooth ? 0.055f : 0.105f));
    const auto& full = view.dataBounds;

    ChartRange window;

    if (view.logX)
    {
        const auto span = logSpan (reference.x0, reference.x1);
        const auto centre = log10Floor1 (std::pow (10.0f, span.getStart() + span.getLength() * tx));
        const auto half = juce::jmax (span.getLength() * factor * 0.5f, 0.001f);
        const auto fullSpan = logSpan (full.x0, full.x1);
        // A window wider than the full span is not slid back; once it overshoots the 2% margin,
        // the next registerPlot finds it does not fit and ends the zoom.
        const auto start = slideInside (centre - half, 2.0f * half, fullSpan.getStart(), fullSpan.getEnd());
        window.x0 = std::pow (10.0f, start);
        window.x1 = std::pow (10.0f, start + 2.0f * half);
    }
    else
    {
        const auto centre = reference.x0 + (reference.x1 - reference.x0) * tx;
        const auto half = juce::jmax ((reference.x1 - reference.x0) * factor * 0.5f, 0.001f);
        window.x0 = slideInside (centre - half, 2.0f * half, full.x0, full.x1);
        window.x1 = window.x0 + 2.0f * half;
    }

    const auto centreY = reference.y0 + (reference.y1 - reference.y0) * ty;
    // The y half-width has the same 0.001 floor as x, so repeated zooming in never collapses the
    // window to zero height.
    const auto halfY = juce::jmax (factor * (reference.y1 - reference.y0) * 0.5f, 0.001f);
    window.y0 = slideInside (centreY - halfY, 2.0f * halfY, full.y0, full.y1);
    window.y1 = window.y0 + 2.0f * halfY;
    return window;
}

juce::String zoomLabelText (const ChartView& view)
{
    if (! view.valid)
        return "Zoomed";

    // Each range with the decimals its ticks would carry; "to" keeps a minus sign from reading as a dash.
    const auto rangeText = [] (float from, float to)
    {
        // The decimals come from six nice ticks over the range, so the label matches the axis.
        const auto decimals = niceLinearTicks (from, to, 6).decimals;
        return formatFixed (from, decimals) + " to " + formatFixed (to, decimals);
    };

    const auto& v = view.visible;
    // On a log axis the x range is written as frequencies.
    const auto x = view.logX ? formatFrequency (v.x0) + " to " + formatFrequency (v.x1) : rangeText (v.x0, v.x1);
    return "Zoom " + x + " / " + rangeText (v.y0, v.y1);
}

juce::Rectangle<float> zoomChipBounds (juce::Rectangle<float> plot, float textWidth)
{
    // The chip is the text width plus 20, kept within 86..260 px, 17 px high, and sits 6 px in
    // from the plot's top-right corner.
    const auto width = juce::jlimit (86.0f, 260.0f, textWidth + 20.0f);
    return { plot.getRight() - width - 6.0f, plot.getY() + 6.0f, width, 17.0f };
}
