// The reverb decay, tail-spectrum and stereo charts.
#include "dashboard/ChartDispatchTable.h"
#include "dashboard/ChartLabels.h"
#include "dashboard/ChartRanges.h"
#include "dashboard/ChartStrokes.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/ReportReaders.h"
#include "dashboard/ReportSections.h"
#include "drawing/ChartAxes.h"
#include "drawing/ChartDrawing.h"
#include "drawing/ChartScales.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"
#include "numbers/NumberText.h"

#include <cmath>
#include <iterator>

namespace
{
// Built once and cached by the static in paintDecayCurveChart: chart 28 over 0 to 4 s and -80 to 2
// dB.
ChartDispatchEntry makeDecayCurve()
{
    ChartDispatchEntry decay;
    decay.chartNumber = 28;
    decay.xKey = "decay_time_sec";
    decay.yKey = "decay_curve_db";
    decay.range = { 0.0f, 4.0f, -80.0f, 2.0f };
    decay.xTitle = "Time after impulse (s)";
    decay.yTitle = "Integrated decay (dB)";
    decay.colour = accentAmber;
    decay.decay = true;
    return decay;
}

/** A decay reference level: -5 dB where the decay starts, -25 and -35 dB where RT20 and RT30 end. */
struct DecayReference
{
    // The reference level in dB, compared against the visible y range before drawing.
    float levelDb;
    const char* label;
    // Opacity shared by the rule and its label: the -5 dB start is fainter (0.48) than the RT20
    // and RT30 ends (0.72).
    float alpha;
};

constexpr DecayReference decayReferences[] { { -5.0f, "-5 dB", 0.48f }, { -25.0f, "RT20", 0.72f }, { -35.0f, "RT30", 0.72f } };

/** One smoothed tail spectrum: frequencies in Hz and levels in dB, side by side. */
struct TailSpectrum
{
    PairedArrays curve;
    juce::Colour colour;
    int seriesIndex = 0; // its window's dash pattern: equal spectra stay apart
};

/** The colours of the tail's early, mid and late windows. */
const juce::Colour tailWindowColours[] { accentCyan, accentGreen, accentViolet };

/** True when the window's spectrum was drawn into `series`. */
bool buildTailSpectrumSeries (const juce::var& section, std::vector<TailSpectrum>& series, const TailWindow& window, juce::Colour colour, int seriesIndex)
{
    // A void section (a lookup that missed) gives no series.
    if (! section.isObject())
        return false;

    auto curve = readPairedArrays (section, window.frequencyKey, window.levelKey);

    // Fewer than two pairs cannot make a line, so the window is left to the silence check.
    if (curve.size() < 2)
        return false;

    // seriesIndex is the window's own position, so a window keeps its dash pattern even when an
    // earlier window is missing.
    series.push_back ({ std::move (curve), colour, seriesIndex });
    return true;
}

void paintFrequencyBandChip (juce::Graphics& g, const PlotMapping& mapping, float low, float high, const juce::String& label)
{
    // Inset 3 px from each band edge, with a floor of 24 px so a narrow band still holds its
    // label; it sits 20 px above the plot bottom and is 14 px tall.
    const auto left = mapping.x (low);
    const auto width = juce::jmax (mapping.x (high) - left - 6.0f, 24.0f);
    const juce::Rectangle<float> chip { left + 3.0f, mapping.plot.getBottom() - 20.0f, width, 14.0f };
    paintChip (g, chip, 3.0f, panelFill.withAlpha (0.7f));
    drawChartText (g, label, chip, makeStyledFont (9.0f, "Medium"), textSecondary.withAlpha (0.86f), juce::Justification::centred);
}

/** One smoothed spectrum, filled below; its points. */
std::vector<juce::Point<float>> paintTailSpectrum (juce::Graphics& g, const PlotMapping& mapping, const TailSpectrum& spectrum)
{
    const auto& plot = mapping.plot;
    std::vector<juce::Point<float>> points;

    // Pairs that are not finite, and frequencies at or below zero, are skipped.
    for (size_t i = 0; i < spectrum.curve.size(); ++i)
        if (spectrum.curve.isFinitePair (i) && spectrum.curve.x[i] > 0.0f)
            points.push_back (mapping.point (spectrum.curve.x[i], spectrum.curve.y[i]));

    // An empty result tells the caller there is nothing to record.
    if (points.empty())
        return points;

    const auto line = straightPath (points);
    juce::Path fill;
    // The fill runs from the plot bottom under the first point, along the curve, then to the
    // plot's bottom-right corner.
    fill.startNewSubPath (points.front().x, plot.getBottom());

    for (const auto& p : points)
        fill.lineTo (p);

    fill.lineTo (plot.getRight(), plot.getBottom());
    fill.closeSubPath();

    // A faint fill first, then a light, slightly wider stroke under the coloured one, so the line
    // stays visible over the fills.
    g.setColour (spectrum.colour.withAlpha (0.055f));
    g.fillPath (fill);
    strokeSeriesPath (g, line, panelFill.brighter (0.82f).withAlpha (0.72f), spectrum.seriesIndex, 1.7f, false);
    strokeSeriesPath (g, line, spectrum.colour, spectrum.seriesIndex, 1.55f, false);
    return points;
}

void paintStereoMetricBars (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const juce::var& section)
{
    const auto plot = reportPlotArea (area);
    // Two category slots (x 0 to 2) for the two bars, with y from -1 to 1.2.
    const auto visible = canvas.registerCategoryAxes ({ 0.0f, 2.0f, -1.0f, 1.2f }, plot, g);

    const struct
    {
        const char* label;
        const char* key;
        juce::Colour colour;
    } bars[] { { "Width", "late_tail_width_like", accentViolet }, { "Correlation", "late_tail_correlation", accentCyan } };

    for (int i = 0; i < 2; ++i)
    {
        auto value = readFloat (section, bars[i].key);

        // A missing metric becomes a zero-height bar labelled "0.00" instead of being dropped.
        if (! std::isfinite (value))
            value = 0.0f;

        const auto bar = stereoBarRect (plot, visible, i, value);
        // The value label sits 18 px above a positive bar's top and 4 px below a negative bar's
        // bottom.
        const auto valueY = value >= 0.0f ? bar.getY() : bar.getBottom();
        const auto centreX = bar.getCentreX();

        g.setColour (bars[i].colour.withAlpha (0.86f));
        g.fillRoundedRectangle (bar, 4.0f);

        const auto font = makeStyledFont (10.5f, "SemiBold");
        drawChartText (g, bars[i].label, { centreX - 45.0f, plot.getBottom() + 5.0f, 90.0f, 14.0f }, font, textPrimary, juce::Justification::centred);
        drawChartText (g, formatFixed (value, 2), { centreX - 45.0f, value >= 0.0f ? valueY - 18.0f : valueY + 4.0f, 90.0f, 14.0f }, font, textPrimary, juce::Justification::centred);
    }

    canvas.paintAxisLabels (g, {}, "Value");
}
} // namespace

//==============================================================================
void paintDecayCurveChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry&)
{
    static const auto decay = makeDecayCurve();
    // The curve is painted first, so the reference rules and labels drawn afterwards lie over it.
    paintSectionCurve (canvas, g, area, canvas.findMeasuredBehavior ("impulse"), decay);

    // The reference levels in data space: they follow the zoom with the curve they measure.
    const auto plot = reportPlotArea (area);
    const auto& view = canvas.interaction.view;

    // Without a valid view there is no visible range to test the levels against, so no references
    // are drawn.
    if (! view.valid)
        return;

    // The obstacles start from the canvas's curves and gain every rule in the first loop. Placing
    // labels only in the second loop keeps a label off a rule that is drawn later.
    auto obstacles = canvas.curves();
    std::vector<juce::Rectangle<float>> taken;
    const auto font = makeStyledFont (9.5f, "SemiBold");

    for (const auto& reference : decayReferences)
    {
        // The second loop uses the same test, so each label that is drawn has its rule.
        if (reference.levelDb < view.visible.y0 || reference.levelDb > view.visible.y1)
            continue;

        const auto y = canvas.axes().yOf (reference.levelDb);
        const auto colour = textSecondary.withAlpha (reference.alpha);
        drawRule (g, { plot.getX(), y, plot.getRight(), y }, colour, 1.1f);
        obstacles.push_back (lineObstacle ({ plot.getX(), y }, { plot.getRight(), y }));
    }

    for (const auto& reference : decayReferences)
    {
        if (reference.levelDb < view.visible.y0 || reference.levelDb > view.visible.y1)
            continue;

        // Along its line, above it, where no curve runs: from the right, where a decay has come down.
        const auto y = canvas.axes().yOf (reference.levelDb);
        // Label width is the text width rounded up plus 8 px of padding.
        const auto width = std::ceil (measureTextWidth (font, reference.label)) + 8.0f;
        std::vector<juce::Rectangle<float>> candidates;

        // Candidates run from the right edge to a quarter of the way in, each one above the line
        // (its bottom 2 px over it) and below it. For a 400 px plot and a 40 px label, fraction 1
        // gives x = plotX + 356, ending 4 px short of the right edge.
        for (const auto fraction : { 1.0f, 0.75f, 0.5f, 0.25f })
            for (const auto top : { y - 14.0f, y + 2.0f })
                if (top >= plot.getY() && top + 12.0f <= plot.getBottom())
                    candidates.push_back ({ plot.getX() + 4.0f + fraction * juce::jmax (plot.getWidth() - width - 8.0f, 0.0f), top, width, 12.0f });

        // A rule so close to the top and bottom that neither box fits keeps its line but gets no
        // label.
        if (candidates.empty())
            continue;

        // The candidates are passed in preferred order; each chosen box joins `taken`, so later
        // labels are placed against it too.
        const auto box = placeClearOf (candidates, obstacles, taken);
        taken.push_back (box);
        drawChartText (g, reference.label, box, font, textSecondary.withAlpha (reference.alpha), juce::Justification::centred);
    }
}

void paintTailSpectrumChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry&)
{
    const auto section = canvas.findMeasuredBehavior ("impulse");
    std::vector<TailSpectrum> series;
    std::vector<LegendEntry> legend;
    juce::StringArray silent;

    for (size_t i = 0; i < std::size (tailWindows); ++i)
    {
        const auto& window = tailWindows[i];
        const auto colour = tailWindowColours[i];

        // A window with a spectrum gets a legend entry carrying its dash index. A silent window
        // gets a dimmed "not measured" entry. A window whose key is absent gets nothing.
        if (buildTailSpectrumSeries (section, series, window, colour, (int) i))
        {
            legend.push_back ({ window.name, colour, series.back().seriesIndex });
        }
        else if (isSilentTailWindow (section, window))
        {
            legend.push_back ({ juce::String (window.name) + ": not measured (silent)", colour.withAlpha (0.35f) });
            silent.add (juce::String (window.name).toLowerCase());
        }
    }

    // Neither a spectrum nor a silent window: the placeholder chart with the default range.
    if (series.empty() && silent.isEmpty())
    {
        paintPlaceholder (canvas, g, area, { 20.0f, 20000.0f, -48.0f, 3.0f }, "Frequency (Hz)", "Relative spectrum (dB)", true);
        return;
    }

    // Every reported window is silent, so the axes use the default range and the message explains
    // why nothing is drawn.
    if (series.empty())
    {
        const auto plot = reportPlotArea (area);
        canvas.registerAxes ({ 20.0f, 20000.0f, -48.0f, 3.0f }, plot, plot, true, g);
        canvas.message = "The tail held only silence in every window: no spectrum was measured.";
        drawFittedChartText (g, canvas.message, insetNotBelowZero (plot, 24.0f), makeStyledFont (12.0f, "SemiBold"), textSecondary.withAlpha (0.88f), juce::Justification::centred, 2);
        canvas.legend = legend;
        canvas.paintAxisLabels (g, "Frequency (Hz)", "Relative spectrum (dB)");
        return;
    }

    std::vector<float> pooled;

    for (auto& spectrum : series)
    {
        // Smoothing happens before pooling, so the y range fits the smoothed levels that are
        // drawn. The saved curves' levels are pooled too, so the overlays fit.
        spectrum.curve.y = smoothSpectrumCurve (spectrum.curve.y);

        for (auto level : spectrum.curve.y)
            if (std::isfinite (level))
                pooled.push_back (level);
    }

    for (const auto& saved : canvas.saved)
        for (auto level : saved.points.y)
            if (std::isfinite (level))
                pooled.push_back (level);

    // Every level the chart draws, and below them the band of the band chips.
    const auto plot = reportPlotArea (area);
    auto levels = tailSpectrumYRange (std::move (pooled));
    // 24 px of the plot height is reserved for the band chips, with the height floored at 48.
    // Moving the start by length × f / (1 − f) makes that band f of the new range. For a 240 px
    // plot, f is 0.1; levels of -40 to 0 become -44.44 to 0, and the added 4.44 dB is one tenth of
    // the height.
    const auto chipBand = 24.0f / juce::jmax (plot.getHeight(), 48.0f);
    levels.setStart (levels.getStart() - levels.getLength() * chipBand / (1.0f - chipBand));

    const auto visible = canvas.registerAxes ({ 20.0f, 20000.0f, levels.getStart(), levels.getEnd() }, plot, plot, true, g, SavedFit::window);
    const PlotMapping mapping { plot, visible, true, false };

    {
        // The clip is scoped to the live spectra; the saved curves and band chips are painted
        // after it ends.
        const ScopedPlotClip clip (g, plot);

        for (const auto& spectrum : series)
            canvas.recordCurve (paintTailSpectrum (g, mapping, spectrum));
    }

    canvas.paintSavedCurves (g);
    // The three bands split 20 Hz to 20 kHz at 250 Hz and 4 kHz.
    paintFrequencyBandChip (g, mapping, 20.0f, 250.0f, "Low");
    paintFrequencyBandChip (g, mapping, 250.0f, 4000.0f, "Mid");
    paintFrequencyBandChip (g, mapping, 4000.0f, 20000.0f, "High");

    canvas.legend = legend;
    canvas.paintAxisLabels (g, "Frequency (Hz)", "Relative spectrum (dB)");
}

void paintStereoChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry&)
{
    const auto section = canvas.findMeasuredBehavior ("stereo");
    const auto left = readPairedArrays (section, "time_sec", "left_waveform");
    const auto right = readPairedArrays (section, "time_sec", "right_waveform");
    // The shorter of the two channels decides; fewer than two points falls back to the width and
    // correlation bars.
    const auto n = juce::jmin (left.size(), right.size());

    if (n < 2)
    {
        paintStereoMetricBars (canvas, g, area, section);
        return;
    }

    // The largest finite absolute sample over both channels' first n points.
    auto peak = 0.0f;

    for (size_t i = 0; i < n; ++i)
        for (auto v : { left.y[i], right.y[i] })
            if (std::isfinite (v))
                peak = juce::jmax (peak, std::abs (v));

    // Every sample inside, with a little room above the highest.
    const auto scale = juce::jmax (0.002f, 1.1f * peak);

    // The 0.002 floor keeps the range from collapsing on an all-silent tail. For example, a peak
    // of 0.5 gives an amplitude axis of ±0.55.
    ChartDispatchEntry waveforms;
    waveforms.chartNumber = 32;
    waveforms.series = { { "Left output", "time_sec", "left_waveform", accentCyan }, { "Right output", "time_sec", "right_waveform", accentViolet } };
    // Time is fixed at 0.4 to 7.5 s while the amplitude follows the measured peak.
    waveforms.range = { 0.4f, 7.5f, -scale, scale };
    waveforms.xTitle = "Time (s)";
    waveforms.yTitle = "Amplitude";
    paintMultiSeries (canvas, g, area, section, waveforms);
}
