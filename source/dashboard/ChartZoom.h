#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

/*
    Zoom and pan of the report chart, apart from the component: the zoom window, the plot
    that the last chart painter registered, and the rules by which drags, wheel turns and
    painters change them. Message thread only.
*/

/** A chart's x and y ranges in its data units. */
struct ChartRange
{
    float x0 = 0.0f, x1 = 1.0f, y0 = 0.0f, y1 = 1.0f;
};

/** The zoom in force; inactive it shows the full range. */
struct ZoomWindow
{
    bool active = false;
    ChartRange window;
};

/** The plot the last chart painter registered. */
struct ChartView
{
    ChartRange dataBounds; // the full range, recorded only while no zoom is active
    bool valid = false;
    juce::Rectangle<float> plotBounds; // in the dashboard's coordinates
    ChartRange visible;
    bool logX = false;
    bool categoryBars = false; // bars by category rather than curves: no saved curve belongs on them
    juce::Rectangle<float> frameBounds; // the grid around the plot, where tick labels and titles lie
    juce::String xTitle, yTitle;
    bool xTicks = true; // false where the x axis names categories rather than values
    std::vector<std::vector<juce::Point<float>>> curves; // the pixel points of every curve drawn, current and saved: labels keep clear of them
};

/** A zoom drag in the dashboard's coordinates. */
struct ZoomDrag
{
    bool active = false;
    juce::Point<float> start, end;
};

/** A wheel event as the zoom reads it. */
struct ZoomWheel
{
    float deltaX = 0.0f, deltaY = 0.0f;
    bool smooth = false; // a trackpad rather than a notched wheel
    bool zoomModifier = false; // Ctrl or Alt: zoom even while zoomed
    bool shift = false; // pan vertically as well
};

/** The dashboard's zoom, chart view and drag, and the operations on them. */
struct ChartInteraction
{
    ZoomWindow zoom;
    ChartView view;
    ZoomDrag drag;

    /** Inactive, window x 0..1 and y 0..1, no drag. */
    void resetZoom();

    /** Replaces `range` by the zoom window when the window fits it; otherwise drops the zoom. */
    void applyZoomToRange (ChartRange& range);

    /** A painter's registration of its full range and plot; returns the range to draw with. */
    ChartRange registerPlot (ChartRange fullRange, juce::Rectangle<float> plot, bool logX);

    /** Makes `window` the active zoom when both of its spans are positive. */
    void setZoomRange (ChartRange window);

    /** Whether the registered plot contains `p` (left and top edges in, right and bottom out). */
    bool isOverPlot (juce::Point<float> p) const;

    /** Applies a finished drag from `drag.start` to `end`; false when it was too small or degenerate. */
    bool finishDrag (juce::Point<float> end);

    /**
        A wheel turn at `p`: zooms about the pointer (unzoomed, or with Ctrl or Alt) or pans the
        zoomed view. False when the pointer is not over a registered plot (the event belongs
        to the parent); true otherwise, also when the deltas cancel out.
    */
    bool applyWheel (juce::Point<float> p, ZoomWheel wheel);

    /** Moves the zoom window by a wheel turn, never past the full range. */
    void panZoomedView (ZoomWheel wheel, bool vertical);
};

/** Whether a zoom window may stay on a chart whose full range is `full` (2 % margin). */
bool zoomWindowFits (ChartRange window, ChartRange full);

/** The data x of pixel column `px` of the registered plot. */
float pixelToDataX (const ChartView& view, float px);

/** The drag rectangle widened to whole pixels and cut to the plot. */
juce::Rectangle<float> dragSelection (juce::Point<float> start, juce::Point<float> end, juce::Rectangle<float> plot);

/** The window a drag from `start` to `end` selects; none under 8 x 8 px or when degenerate. */
std::optional<ChartRange> dragZoomWindow (const ChartView& view, juce::Point<float> start, juce::Point<float> end);

/**
    The window of a zoom about pointer `p` by wheel amount `amount` (-1..1) from `reference`.
    The window keeps the size the step gives it and is moved inside the full range, so that the
    next paint keeps it; a window wider than the full range is left for that paint to drop.
*/
ChartRange wheelZoomWindow (const ChartView& view, ChartRange reference, juce::Point<float> p, float amount, bool smooth);

/** "Zoom 0 to 4 / -80 to 5"; "Zoomed" without a registered plot. */
juce::String zoomLabelText (const ChartView& view);

/** The zoom chip at the plot's top right for a label `textWidth` px wide. */
juce::Rectangle<float> zoomChipBounds (juce::Rectangle<float> plot, float textWidth);
