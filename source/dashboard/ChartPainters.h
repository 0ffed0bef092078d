#pragma once

#include "analysis/TraceReportSnapshot.h"
#include "dashboard/ChartPlotting.h"
#include "dashboard/ChartZoom.h"
#include "drawing/ChartAxes.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/*
    The report charts. The dispatch table (ChartDispatchTable.h) hands each painter its chart
    area and its row of the table; a painter reads the dashboard's snapshot, registers its
    plot through the canvas and draws with the visible ranges that registration gives it.
    Message thread, inside the dashboard's paint.

    The painters live by family: FrequencyTimeCharts.cpp (frequency curves, impulse, residual,
    multi-series), ReverbCharts.cpp, LevelCharts.cpp (static curve, level ramp, clicks),
    GainReductionCharts.cpp (section curve, gain reduction, band pumping) and
    AttackReleaseCharts.cpp; their data rules are in ChartRanges.h.
*/

struct ChartDispatchEntry;

/** A saved trace's curve drawn over a chart, in the chart's units, and how it is stroked. */
struct SavedCurve
{
    PairedArrays points;
    juce::Colour colour;
    float width = 2.2f;
    int seriesIndex = 1;
    std::vector<std::vector<juce::Point<float>>> drawn; // its pixel runs, once the chart registered its plot
    bool stroked = false; // the chart drew it, under its labels
};

/** Strokes saved curves' runs, dashed over halos (every halo under every curve), with markers on their points, clipped to `plot`; false when none has a run. */
bool strokeSavedCurves (juce::Graphics& g, const std::vector<const SavedCurve*>& curves, juce::Rectangle<float> plot);

/** How a chart's range takes in the saved curves drawn over it. */
enum class SavedFit
{
    hold, // both ranges widen to hold every saved point
    window // the painter's range already holds what the chart shows: saved points outside it are not drawn
};

/** What a chart painter reads, and where it registers its plot. */
struct ChartCanvas
{
    ChartCanvas (const TraceReportSnapshot& snapshotToRead, ChartInteraction& interactionToRegister)
        : snapshot (snapshotToRead), interaction (interactionToRegister) {}

    const TraceReportSnapshot& snapshot;
    ChartInteraction& interaction;

    /** The message a painter showed in place of its curve (the placeholder's among them); empty while it drew one. */
    juce::String message;

    /** What a chart without its data says: the placeholder, or in the linked recorder, which has no Analyze to run, that the pair has not measured it. */
    juce::String emptyMessage() const;

    /** The current report's section `name`, or void when the report lacks it or belongs to another trace kind. */
    juce::var findMeasuredBehavior (const juce::String& name) const;

    /** Registers the plot of a chart whose full range is `fullRange`; returns the range to draw with. */
    ChartRange registerPlot (ChartRange fullRange, juce::Rectangle<float> plot, bool logX);

    /**
        Registers as registerPlot does, with the grid `frame` around the data plot, and draws the
        grid at the ticks. The range first takes in the saved curves as `fit` says; their pixel
        runs are then laid out, and recorded with the chart's curves.
    */
    ChartRange registerAxes (ChartRange fullRange, juce::Rectangle<float> frame, juce::Rectangle<float> plot, bool logX, juce::Graphics& g, SavedFit fit = SavedFit::hold);

    /** Registers bars by category over `frame` (no saved curve belongs on them, no x ticks) and draws the grid. */
    ChartRange registerCategoryAxes (ChartRange fullRange, juce::Rectangle<float> frame, juce::Graphics& g);

    /** The axes of the registered plot. */
    ChartAxes axes() const;

    /** The registered axes' tick labels and titles, each drawn once; the titles are kept for the frame. */
    void paintAxisLabels (juce::Graphics& g, const juce::String& xTitle, const juce::String& yTitle);

    /** Strokes the saved curves over the chart's own, before its labels and boxes, which lie on top of every curve. */
    void paintSavedCurves (juce::Graphics& g);

    /** Records the pixel points of a curve the chart draws: labels and boxes keep clear of them. */
    void recordCurve (const std::vector<juce::Point<float>>& points);

    /**
        Strokes a curve through its points as they are (broken at its gaps, cut at the plot's edge),
        in the dash pattern of `seriesIndex` (solid for 0), and records them; returns its finite
        pixel points. It does not clip: callers clip to their own area.
    */
    std::vector<juce::Point<float>> strokeCurveAsIs (juce::Graphics& g, const PlotMapping& mapping, const PairedArrays& curve, juce::Colour colour, float thickness, int seriesIndex = 0);

    /** A chart's full range and how it takes in the saved curves. */
    struct FittedRange
    {
        ChartRange range;
        SavedFit fit = SavedFit::hold;
    };

    /**
        `range` as the chart's entry asks: a decay window over `curves` and the saved curves, or y
        fitted to `curves` and `levels` (lines drawn across the chart) at least its minimum span wide.
    */
    FittedRange fitRange (const ChartDispatchEntry& chart, ChartRange range, const std::vector<PairedArrays>& curves, const std::vector<float>& levels = {}) const;

    /** Every curve recorded so far (current and saved): what labels and boxes keep clear of. */
    const std::vector<std::vector<juce::Point<float>>>& curves() const { return interaction.view.curves; }

    /** The chart's series, drawn by the dispatch in the chart's one legend area. */
    std::vector<LegendEntry> legend;

    /** The selected saved trace's curves over this chart (none without one); the chart lays out their runs. */
    std::vector<SavedCurve> saved;
};

/** One series of a multi-series chart; also its legend entry. */
struct ChartSeriesSpec
{
    juce::String label, xKey, yKey;
    juce::Colour colour;
};

/** A chart painter: canvas, graphics, the chart area, and its row of the dispatch table. */
using ChartPainter = void (*) (ChartCanvas&, juce::Graphics&, juce::Rectangle<float>, const ChartDispatchEntry&);

/** The charts each painter draws are listed in ChartDispatchTable.cpp. */
void paintFrequencyCurveChart (ChartCanvas&, juce::Graphics&, juce::Rectangle<float> area, const ChartDispatchEntry&);
void paintTimeValueChart (ChartCanvas&, juce::Graphics&, juce::Rectangle<float> area, const ChartDispatchEntry&);
void paintResidualChart (ChartCanvas&, juce::Graphics&, juce::Rectangle<float> area, const ChartDispatchEntry&);
void paintStaticCurveChart (ChartCanvas&, juce::Graphics&, juce::Rectangle<float> area, const ChartDispatchEntry&);
void paintAttackReleaseChart (ChartCanvas&, juce::Graphics&, juce::Rectangle<float> area, const ChartDispatchEntry&);
void paintClickPeakChart (ChartCanvas&, juce::Graphics&, juce::Rectangle<float> area, const ChartDispatchEntry&);
void paintGainReductionTimeChart (ChartCanvas&, juce::Graphics&, juce::Rectangle<float> area, const ChartDispatchEntry&);
void paintSectionCurveChart (ChartCanvas&, juce::Graphics&, juce::Rectangle<float> area, const ChartDispatchEntry&);
void paintMultiSeriesChart (ChartCanvas&, juce::Graphics&, juce::Rectangle<float> area, const ChartDispatchEntry&);
void paintLevelRampChart (ChartCanvas&, juce::Graphics&, juce::Rectangle<float> area, const ChartDispatchEntry&);
void paintDecayCurveChart (ChartCanvas&, juce::Graphics&, juce::Rectangle<float> area, const ChartDispatchEntry&);
void paintTailSpectrumChart (ChartCanvas&, juce::Graphics&, juce::Rectangle<float> area, const ChartDispatchEntry&);
void paintStereoChart (ChartCanvas&, juce::Graphics&, juce::Rectangle<float> area, const ChartDispatchEntry&);

/** The per-band pumping view of a Multiband Comp trace; false when it has nothing to draw. */
bool paintBandPumpingChart (ChartCanvas&, juce::Graphics&, juce::Rectangle<float> area, const ChartDispatchEntry&);

/** The section curve of a row's keys, ranges, titles and event window, drawn from `section` (the reverb decay and the gain-reduction charts hand theirs). */
void paintSectionCurve (ChartCanvas&, juce::Graphics&, juce::Rectangle<float> area, const juce::var& section, const ChartDispatchEntry&);

/** The multi-series chart of a row's series, ranges and titles, drawn from `section` (the stereo chart hands its own). */
void paintMultiSeries (ChartCanvas&, juce::Graphics&, juce::Rectangle<float> area, const juce::var& section, const ChartDispatchEntry&);

/** Of the section's response curves that the options allow, one the attack-and-release chart draws has a 63% or 90% mark. */
bool marksResponseCrossings (const juce::var& section, bool showAttack, bool showRelease);

/** The axes a registered chart view draws with. */
ChartAxes axesOfView (const ChartView& view);

/** The empty chart ("Run Analyze again ...") over `range`, with no plot registered. */
void paintPlaceholder (ChartCanvas&, juce::Graphics&, juce::Rectangle<float> area, ChartRange range, const juce::String& xTitle, const juce::String& yTitle, bool logX = false);
