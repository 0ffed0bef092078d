/*
 * Derives the visible ranges and point selections that the report charts draw with, from report
 * sections, curve arrays and saved curves. The code covers curve extents and y fitting, widening
 * for saved curves, a decay window, frequency, time and multi-series ranges, spectrum smoothing,
 * stereo and band bar geometry, static-curve and level-ramp ranges with their no-compression line
 * and threshold marker, click-peak ranges, section-curve point selection, band pumping entries,
 * and attack/release response curves with a burst fallback. Each function returns values computed
 * from its arguments and takes no graphics context. The callers pass the results to ChartCanvas
 * registration and to drawing.
 */
#include "dashboard/ChartRanges.h"

#include "dashboard/ChartValueFormat.h"
#include "dashboard/ReportReaders.h"
#include "dashboard/ReportSections.h"
#include "drawing/ChartScales.h"
#include "drawing/InterfacePalette.h"
#include "report/TraceCatalogue.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// This is the default for missing burst bounds, so a later isfinite test rejects them.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

/** The smallest and largest finite values, or none. */
std::optional<juce::Range<float>> finiteExtent (const std::vector<float>& values)
{
    std::optional<juce::Range<float>> extent;

    for (auto v : values)
    {
        if (! std::isfinite (v))
            continue;

        // The first finite value opens the range at (v, v); each later finite value widens it.
        extent = extent ? juce::Range<float> (juce::jmin (extent->getStart(), v), juce::jmax (extent->getEnd(), v)) : juce::Range<float> (v, v);
    }

    return extent;
}

std::vector<float> firstValues (const std::vector<float>& values, size_t n)
{
    // Takes the first n values, or all of them when there are fewer.
    return { values.begin(), values.begin() + (std::ptrdiff_t) juce::jmin (n, values.size()) };
}

float fiveBelow (float value)
{
    // Rounds down to a multiple of 5 that is at least 3 below the value. Example: -40 gives 5 *
    // floor(-8.6) = -45; -43 gives -50.
    return 5.0f * std::floor ((value - 3.0f) / 5.0f);
}

float fiveAbove (float value)
{
    // Rounds up to a multiple of 5 that is at least 3 above the value. Example: -4 gives 0; -2
    // gives 5.
    return 5.0f * std::ceil ((value + 3.0f) / 5.0f);
}
} // namespace

//==============================================================================
std::optional<CurvesExtent> curvesExtent (const std::vector<PairedArrays>& curves, bool positiveXOnly)
{
    const auto inf = std::numeric_limits<float>::infinity();
    auto xLow = inf, xHigh = -inf, yLow = inf, yHigh = -inf;

    for (const auto& curve : curves)
    {
        for (size_t i = 0; i < curve.size(); ++i)
        {
            // With positiveXOnly, pairs at x <= 0 are left out, so a log axis only ever sees
            // positive x.
            if (! curve.isFinitePair (i) || (positiveXOnly && curve.x[i] <= 0.0f))
                continue;

            xLow = juce::jmin (xLow, curve.x[i]);
            xHigh = juce::jmax (xHigh, curve.x[i]);
            yLow = juce::jmin (yLow, curve.y[i]);
            yHigh = juce::jmax (yHigh, curve.y[i]);
        }
    }

    // xLow stays infinite only when no pair was counted, which means there is no extent.
    if (! std::isfinite (xLow))
        return std::nullopt;

    return CurvesExtent { { xLow, xHigh }, { yLow, yHigh } };
}

juce::Range<float> fitYToCurves (const std::vector<PairedArrays>& curves, float minSpan, const std::vector<float>& levels)
{
    auto low = std::numeric_limits<float>::infinity(), high = -low;

    // Lines drawn across the chart count as well as the curves, so a level outside the data still
    // fits.
    if (const auto extent = curvesExtent (curves))
    {
        low = extent->y.getStart();
        high = extent->y.getEnd();
    }

    for (auto level : levels)
    {
        if (std::isfinite (level))
        {
            low = juce::jmin (low, level);
            high = juce::jmax (high, level);
        }
    }

    // With nothing finite, the fit works on the single value 0 with the minimum span.
    if (! std::isfinite (low))
        return fitRangeToData (0.0f, 0.0f, minSpan);

    return fitRangeToData (low, high, minSpan);
}

std::vector<PairedArrays> savedPointsOf (const std::vector<SavedCurve>& saved)
{
    std::vector<PairedArrays> points;

    for (const auto& curve : saved)
        points.push_back (curve.points);

    return points;
}

ChartRange rangeHoldingSavedCurves (ChartRange range, const std::vector<SavedCurve>& saved, bool logX)
{
    // logX is passed as positiveXOnly, so the log10 calls below only get positive saved x values.
    const auto extent = curvesExtent (savedPointsOf (saved), logX);

    if (! extent)
        return range;

    if (logX)
    {
        // On a log axis the widening is done in decades, then converted back to frequencies.
        const auto x = widenRangeToHold ({ std::log10 (range.x0), std::log10 (range.x1) }, std::log10 (extent->x.getStart()), std::log10 (extent->x.getEnd()));
        range.x0 = std::pow (10.0f, x.getStart());
        range.x1 = std::pow (10.0f, x.getEnd());
    }
    else
    {
        const auto x = widenRangeToHold ({ range.x0, range.x1 }, extent->x.getStart(), extent->x.getEnd());
        range.x0 = x.getStart();
        range.x1 = x.getEnd();
    }

    // y is always widened linearly, whatever the x scale.
    const auto y = widenRangeToHold ({ range.y0, range.y1 }, extent->y.getStart(), extent->y.getEnd());
    range.y0 = y.getStart();
    range.y1 = y.getEnd();
    return range;
}

ChartRange decayWindow (const std::vector<PairedArrays>& curves, ChartRange empty)
{
    constexpr float deepestFloorDb = -100.0f, settledWithinDb = 6.0f;
    // With no finite point in any curve, the caller's empty range is returned unchanged.
    const auto extent = curvesExtent (curves);

    if (! extent)
        return empty;

    const auto start = extent->x.getStart(), dataEnd = extent->x.getEnd();
    const auto lowest = extent->y.getStart(), highest = extent->y.getEnd();
    // The chart's bottom is the lowest level but no deeper than -100 dB.
    const auto bottom = juce::jmax (lowest, deepestFloorDb);
    auto settled = start;

    for (const auto& curve : curves)
    {
        const auto finite = finitePairs (curve);

        if (finite.size() < 2)
            continue;

        // Its floor: a low level of its last quarter, where a decay has come to rest (never below the chart's bottom).
        std::vector<float> last (finite.y.begin() + (std::ptrdiff_t) (3 * finite.size() / 4), finite.y.end());
        std::sort (last.begin(), last.end());
        const auto floor = juce::jmax (last[last.size() / 10], bottom);

        // It has settled at the first point after the last one above the floor's margin.
        for (size_t i = finite.size(); i-- > 0;)
        {
            if (finite.y[i] > floor + settledWithinDb)
            {
                settled = juce::jmax (settled, finite.x[juce::jmin (i + 1, finite.size() - 1)]);
                break;
            }
        }
    }

    // Shows 25% past the latest settle point, capped at the data's end. Example: start 0, settled
    // 0.8 and data to 2.0 give an end of 1.0. With no settle point past the start, the whole data
    // is shown.
    const auto end = settled > start ? juce::jmin (dataEnd, start + 1.25f * (settled - start)) : dataEnd;
    const auto y = fitRangeToData (bottom, highest, 6.0f, 0.04f);
    // A window with no width becomes one x unit wide, so the range is never empty.
    return { start, end > start ? end : start + 1.0f, y.getStart(), y.getEnd() };
}

ChartRange frequencyCurveRange (const PairedArrays& finiteCurve, float yMin, float yMax)
{
    // Every point inside: the axis starts at the first frequency when that lies below 20 Hz.
    const auto x0 = juce::jmax (juce::jmin (finiteCurve.x.front(), 20.0f), 1.0f);
    return { x0, juce::jmax (finiteCurve.x.back(), 20000.0f, 2.0f * x0), yMin, yMax };
}

ChartRange timeValueRange (const PairedArrays& finiteCurve, float yMin, float yMax)
{
    // An empty curve gives 0..1; a flat or reversed one is one unit wide from its first x.
    const auto x0 = finiteCurve.x.empty() ? 0.0f : finiteCurve.x.front();
    const auto x1 = finiteCurve.x.empty() ? 0.0f : finiteCurve.x.back();
    return { x0, x0 >= x1 ? x0 + 1.0f : x1, yMin, yMax };
}

MultiSeriesData collectMultiSeries (const juce::var& section, const std::vector<ChartSeriesSpec>& specs, ChartRange given)
{
    MultiSeriesData data;
    auto dataMin = std::numeric_limits<float>::infinity();
    auto dataMax = -std::numeric_limits<float>::infinity();

    for (const auto& spec : specs)
    {
        const auto pairs = readPairedArrays (section, spec.xKey, spec.yKey);

        // A series with fewer than two pairs is skipped entirely.
        if (pairs.size() < 2)
            continue;

        const auto kept = finitePairs (pairs);

        // Every finite x widens the shared extent, even in a series dropped below for having fewer
        // than two finite pairs.
        for (auto x : kept.x)
        {
            dataMin = juce::jmin (dataMin, x);
            dataMax = juce::jmax (dataMax, x);
        }

        // Its points in place: one that is not finite is a gap in the line.
        if (kept.size() >= 2)
            data.series.push_back ({ spec.label, pairs, spec.colour });
    }

    data.range = given;

    // Only x follows the data, and only when it spans a positive width; y stays as given.
    if (std::isfinite (dataMin) && std::isfinite (dataMax) && dataMin < dataMax)
    {
        data.range.x0 = dataMin;
        data.range.x1 = dataMax;
    }

    return data;
}

//==============================================================================
std::vector<float> smoothSpectrumCurve (const std::vector<float>& values)
{
    const auto n = (int) values.size();

    // Fewer than 5 values come back unchanged.
    if (n < 5)
        return values;

    // This is a triangular weighted average. Under 120 values, neighbours out to 4 weigh 1, 0.8,
    // 0.6, 0.4, 0.2; from 120 values, neighbours out to 7 weigh 1 down to 0.125 in steps of 0.125.
    const auto halfWidth = n < 120 ? 4 : 7;
    const auto divisor = n < 120 ? 5.0 : 8.0;
    std::vector<float> smoothed ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        double sum = 0.0, weights = 0.0;

        for (int k = -halfWidth; k <= halfWidth; ++k)
        {
            // Near the ends, only neighbours that exist are used, and the sum is divided by their
            // own weights, so edge values are not pulled toward zero.
            if (i + k < 0 || i + k >= n)
                continue;

            const auto weight = 1.0 - std::abs (k) / divisor;
            sum += weight * (double) values[(size_t) (i + k)];
            weights += weight;
        }

        smoothed[(size_t) i] = (float) (sum / weights);
    }

    return smoothed;
}

juce::Range<float> tailSpectrumYRange (std::vector<float> pooledLevels)
{
    // With no levels, the range falls back to -48..3 dB.
    if (pooledLevels.empty())
        return { -48.0f, 3.0f };

    // Every level, 4 dB above the highest and 6 dB below the lowest, at least 24 dB.
    const auto [lowest, highest] = std::minmax_element (pooledLevels.begin(), pooledLevels.end());
    const auto hi = *highest + 4.0f;
    // Example: levels -60..-20 give -66..-16. Levels -30..-25 give a top of -21, and the bottom
    // drops to -45 to keep 24 dB.
    const auto lo = juce::jmin (*lowest - 6.0f, hi - 24.0f);
    return { lo, hi };
}

juce::Rectangle<float> stereoBarRect (juce::Rectangle<float> plot, ChartRange visible, int index, float value)
{
    const auto ySpan = juce::jmax (visible.y1 - visible.y0, 0.001f);
    // The bar runs from the y of zero to the y of the value, so a negative value hangs below the
    // zero line.
    const auto zeroY = plot.getBottom() - (0.0f - visible.y0) * plot.getHeight() / ySpan;
    const auto valueY = plot.getBottom() - (value - visible.y0) * plot.getHeight() / ySpan;
    // Bar index sits at data x = index + 0.55, centred in a fixed 64 px width.
    const auto centreX = plot.getX() + ((float) index + 0.55f - visible.x0) * plot.getWidth() / juce::jmax (visible.x1 - visible.x0, 0.001f);
    return { centreX - 32.0f, juce::jmin (zeroY, valueY), 64.0f, std::abs (zeroY - valueY) };
}

//==============================================================================
ChartRange staticCurveRange (const PairedArrays& finiteCurve)
{
    // A missing extent reads 0..0, which the rounding turns into -5..5.
    const auto in = finiteExtent (finiteCurve.x).value_or (juce::Range<float>());
    const auto out = finiteExtent (finiteCurve.y).value_or (juce::Range<float>());

    ChartRange range { fiveBelow (in.getStart()), fiveAbove (in.getEnd()), fiveBelow (out.getStart()), fiveAbove (out.getEnd()) };

    // A range with no width is opened to 12 dB.
    if (range.x0 >= range.x1)
        range.x1 = range.x0 + 12.0f;

    if (range.y0 >= range.y1)
        range.y1 = range.y0 + 12.0f;

    // The no-compression line is what the curve is read against: where the outputs lie nowhere
    // near the inputs, the y range reaches the inputs' levels so that the line still shows.
    if (! noCompressionLine (range))
    {
        range.y0 = juce::jmin (range.y0, range.x0);
        range.y1 = juce::jmax (range.y1, range.x1);
    }

    return range;
}

std::optional<juce::Range<float>> noCompressionLine (ChartRange visible)
{
    // The line y = x is visible only where the x and y ranges overlap; that overlap is its extent.
    const auto low = juce::jmax (visible.x0, visible.y0);
    const auto high = juce::jmin (visible.x1, visible.y1);

    if (! (low < high))
        return std::nullopt;

    return juce::Range<float> (low, high);
}

ChartRange levelRampRange (const PairedArrays& ascending, const PairedArrays& descending)
{
    // Both ramp directions share one range, so they are concatenated before the static-curve rules
    // apply.
    auto both = ascending;
    both.x.insert (both.x.end(), descending.x.begin(), descending.x.end());
    both.y.insert (both.y.end(), descending.y.begin(), descending.y.end());

    // With no points at all, a fixed -64..-4 dB square is used.
    if (both.size() == 0)
        return { -64.0f, -4.0f, -64.0f, -4.0f };

    return staticCurveRange (both);
}

std::optional<ThresholdMarker> thresholdMarker (float thresholdDb, const PlotMapping& mapping, juce::Rectangle<float> grid)
{
    // A threshold that is not finite or lies off the visible x range gets no marker.
    if (! std::isfinite (thresholdDb) || thresholdDb < mapping.range.x0 || thresholdDb > mapping.range.x1)
        return std::nullopt;

    const auto x = mapping.x (thresholdDb);
    // The line sits on a whole pixel. The 112 x 13 label starts 4 px right of it, kept inside the
    // grid by placeLabelBox, 4 px below the grid's top.
    return ThresholdMarker { (float) std::lround (x),
        { placeLabelBox (x + 4.0f, grid.getX(), grid.getRight(), 112.0f), grid.getY() + 4.0f, 112.0f, 13.0f },
        "threshold " + formatDbAdaptive (thresholdDb) + "FS" };
}

ChartRange clickPeakRange (const std::vector<float>& levels, const std::vector<float>& change, const std::vector<float>& added, size_t n)
{
    // Zero is always in the y range, with the first n added values. The change curve is not cut to
    // n.
    const auto addedExtent = finiteExtent (firstValues (added, n)).value_or (juce::Range<float>());
    auto lo = juce::jmin (0.0f, addedExtent.getStart());
    auto hi = juce::jmax (0.0f, addedExtent.getEnd());

    // Both curves are drawn: the range holds the change curve as well, however far below it lies.
    if (const auto changeExtent = finiteExtent (change))
    {
        lo = juce::jmin (lo, changeExtent->getStart());
        hi = juce::jmax (hi, changeExtent->getEnd());
    }

    // At least 1 dB tall: a change of hundredths of a dB stays flat rather than filling the chart.
    const auto y = fitRangeToData (lo, hi, 1.0f, 0.12f);
    ChartRange range;
    range.y0 = y.getStart();
    range.y1 = y.getEnd();

    const auto levelExtent = finiteExtent (firstValues (levels, n)).value_or (juce::Range<float>());
    // The x padding is 6% of the level span, at least 0.5. Example: levels -40..-10 give
    // -41.8..-8.2; one level at -20 gives -20.5..-19.5.
    const auto xPad = juce::jmax (0.06f * levelExtent.getLength(), 0.5f);
    range.x0 = levelExtent.getStart() - xPad;
    range.x1 = range.x0 >= levelExtent.getEnd() + xPad ? range.x0 + 1.0f : levelExtent.getEnd() + xPad;
    return range;
}

//==============================================================================
bool EventWindow::onBoundary (float x) const
{
    // Always false while the window is hidden or the boundary width is not positive.
    return shown && boundarySeconds > 0.0f && (std::abs (x - start) <= boundarySeconds || std::abs (x - end) <= boundarySeconds);
}

std::vector<size_t> selectSectionCurvePoints (const PairedArrays& curve, const EventWindow& window, bool edgeRule)
{
    const auto n = curve.size();
    std::vector<size_t> kept;

    for (size_t i = 0; i < n; ++i)
    {
        if (! curve.isFinitePair (i) || window.onBoundary (curve.x[i]))
            continue;

        const auto x = curve.x[i];

        // The edge rule drops the first two and last two indices and any point within 0.05 of the
        // window's start or end, whether or not the window is shown.
        if (edgeRule && (i < 2 || i + 2 >= n || std::abs (x - window.start) < 0.05f || std::abs (x - window.end) < 0.05f))
            continue;

        kept.push_back (i);
    }

    // When the rules leave fewer than two points, every finite pair is returned, ignoring the
    // window and the edge rule.
    if (kept.size() >= 2)
        return kept;

    kept.clear();

    for (size_t i = 0; i < n; ++i)
        if (curve.isFinitePair (i))
            kept.push_back (i);

    return kept;
}

std::vector<BandPumpingEntry> readBandPumpingEntries (const juce::var& section)
{
    std::vector<BandPumpingEntry> entries;
    const auto pumping = section["band_limited_pumping"];
    // A missing pumping object or bands array gives no entries.
    const auto* bands = pumping.isObject() ? pumping["bands"].getArray() : nullptr;

    if (bands == nullptr)
        return entries;

    for (const auto& band : *bands)
    {
        const auto depth = readFloat (band, "pumping_depth_db");

        // Only object bands with a finite depth are kept. An empty name becomes "Band", and a
        // steady value that is not finite is flagged rather than dropped.
        if (! band.isObject() || ! std::isfinite (depth))
            continue;

        const auto name = band["band"].toString();
        const auto steady = readFloat (band, "steady_gr_like_db");
        entries.push_back ({ name.isEmpty() ? juce::String ("Band") : name, depth, steady, std::isfinite (steady) });
    }

    return entries;
}

bool drawsBandPumpingBars (const TraceReportSnapshot& snapshot)
{
    // True only for a Multiband Comp trace whose pink_noise_burst section yields at least one
    // band.
    return snapshot.traceFocus == traceFocusMultibandComp && ! readBandPumpingEntries (findMeasuredBehavior (snapshot, "pink_noise_burst")).empty();
}

ChartRange bandPumpingRange (const std::vector<BandPumpingEntry>& entries)
{
    // Starting at 0 keeps negative depths from pulling the top below zero.
    auto deepest = 0.0f;

    for (const auto& entry : entries)
        deepest = juce::jmax (deepest, entry.depthDb);

    // Scaled to the depths the bars show: a steady gain reduction of many dB would flatten them.
    // At least 1 dB: depths of thousandths of a dB stay at the baseline rather than filling the chart.
    return { 0.5f, (float) entries.size() + 0.5f, 0.0f, juce::jmax (1.3f * deepest, 1.0f) };
}

float bandBarWidth (float gridWidth, size_t count)
{
    const auto width = gridWidth / (3.2f * (float) count);
    // Example: a 640 px grid with 4 bands gives 50 px; widths are held to 26..74 px.
    return width < 26.0f ? 26.0f : juce::jmin (74.0f, width);
}

//==============================================================================
ResponseCurve trimLeadingSpike (ResponseCurve curve)
{
    // Times and responses are cut to their common length; gains are not.
    const auto n = juce::jmin (curve.times.size(), curve.responses.size());
    curve.times.resize (n);
    curve.responses.resize (n);

    const auto& r = curve.responses;
    size_t spike = 0;

    // Leading points are dropped while a response above 0.55 falls by more than 0.2 to the next
    // one, keeping at least two points. Example: 1.0, 0.4, 0.1 drops only the first point.
    while (n - spike > 2 && r[spike] > 0.55f && r[spike + 1] < r[spike] - 0.2f)
        ++spike;

    // The gains belong to the same instants: they lose the same leading points.
    const auto dropFront = [spike] (std::vector<float>& values)
    { values.erase (values.begin(), values.begin() + (std::ptrdiff_t) juce::jmin (spike, values.size())); };

    dropFront (curve.times);
    dropFront (curve.responses);
    dropFront (curve.gains);
    return curve;
}

ResponseCurve readResponseCurve (const juce::var& responseObject)
{
    return trimLeadingSpike ({ readFloatArrayByPosition (responseObject["time_ms"]),
        readFloatArrayByPosition (responseObject["normalized_response"]),
        readFloatArrayByPosition (responseObject["gain_reduction_db"]) });
}

std::optional<float> crossingTime (const ResponseCurve& curve, float level)
{
    const auto& r = curve.responses;
    const auto& t = curve.times;
    const auto n = juce::jmin (r.size(), t.size());

    // Finds the first rising crossing only, skipping flat segments, and interpolates linearly.
    // Example: level 0.632, r 0.5 to 0.8 over t 10 to 20 gives 14.4.
    for (size_t i = 1; i < n; ++i)
        if (r[i - 1] <= level && level <= r[i] && std::abs (r[i] - r[i - 1]) >= 0.0001f)
            return t[i - 1] + (level - r[i - 1]) / (r[i] - r[i - 1]) * (t[i] - t[i - 1]);

    return std::nullopt;
}

std::vector<ResponseSeries> readResponseSeries (const juce::var& section, bool showAttack, bool showRelease)
{
    std::vector<ResponseSeries> series;

    const auto add = [&] (const char* key, const char* name, juce::Colour colour)
    {
        const auto object = section[key];

        // A missing curve object adds no series. A present one always adds a series, but its curve
        // is read only when "available" is true.
        if (! object.isObject())
            return;

        ResponseSeries s { name, colour, object, {}, readBool (object, "available") };

        if (s.usable)
            s.curve = readResponseCurve (object);

        series.push_back (std::move (s));
    };

    // Attack comes before release, so series order is fixed.
    if (showAttack)
        add ("attack_response_curve", "Attack response", accentCyan);

    if (showRelease)
        add ("release_response_curve", "Release response", accentGreen);

    return series;
}

bool hasDrawableResponse (const juce::var& section, bool showAttack, bool showRelease)
{
    const auto series = readResponseSeries (section, showAttack, showRelease);
    return std::any_of (series.begin(), series.end(), [] (const ResponseSeries& s)
        { return s.drawable(); });
}

float attackReleaseXMax (const std::vector<ResponseSeries>& series)
{
    // Both values start at 1, so a lack of data cannot shrink the axis below the 20 ms floor.
    auto extent = 1.0f, furthest = 1.0f;
    auto anyDrawable = false;

    for (const auto& s : series)
    {
        if (! s.drawable())
            continue;

        anyDrawable = true;
        furthest = juce::jmax (furthest, findMaxFinite (s.curve.times));

        // The extent comes from view_max_ms when that is positive, else 2.2 times the 90% time,
        // else 3 times the 63% time, as interpolateCurveAt gives them.
        if (const auto viewMax = readNumberProperty (s.object, "view_max_ms", 0.0f); viewMax > 0.0f)
            extent = juce::jmax (extent, viewMax);
        else if (const auto t90 = interpolateCurveAt (s.curve.times, s.curve.responses, 0.9f))
            extent = juce::jmax (extent, 2.2f * *t90);
        else if (const auto t63 = interpolateCurveAt (s.curve.times, s.curve.responses, 0.632f))
            extent = juce::jmax (extent, 3.0f * *t63);
    }

    // Example: a 90% time of 15 ms gives an extent of 33. The furthest time is 200, so the span is
    // 33, rounded up to 40. Under 20, or with nothing drawable, the span is 20.
    const auto span = (extent < 20.0f || ! anyDrawable) ? 20.0f : juce::jmin (juce::jmax (furthest, 20.0f), extent);
    return 10.0f * std::ceil (span / 10.0f);
}

std::optional<BurstFallback> burstFallbackCurve (const juce::var& section, bool releaseOnly)
{
    if (! section.isObject())
        return std::nullopt;

    // A section that is not an object, or a curve with fewer than two pairs, gives no fallback.
    const auto curve = readPairedArrays (section, "curve_time_sec", "curve_level_reduction_db");

    if (curve.size() < 2)
        return std::nullopt;

    auto offset = 0.0f;

    // Example: burst 1.0..1.5 s gives an offset of 0.5. The curve time 0.5 becomes 0 ms, 0.45
    // becomes -50 ms (kept) and 0.4 becomes -100 ms (dropped, since the release view keeps only
    // points from -80 ms on).
    if (releaseOnly)
    {
        const auto start = readNumberProperty (section, "selected_burst_start_sec", notANumber);
        const auto end = readNumberProperty (section, "selected_burst_end_sec", notANumber);

        // The curve's times run from the burst's start: 0 ms becomes the burst's end.
        if (std::isfinite (start) && std::isfinite (end) && end > start)
            offset = end - start;
    }

    BurstFallback fallback;

    for (size_t i = 0; i < curve.size(); ++i)
    {
        const auto ms = (curve.x[i] - offset) * 1000.0f;

        if (std::isfinite (ms) && std::isfinite (curve.y[i]) && (! releaseOnly || ms >= -80.0f))
        {
            fallback.timesMs.push_back (ms);
            fallback.gains.push_back (curve.y[i]);
        }
    }

    if (fallback.timesMs.size() < 2)
        return std::nullopt;

    // At least two finite points were kept, so both extents exist.
    const auto times = *finiteExtent (fallback.timesMs);
    const auto gains = *finiteExtent (fallback.gains);
    auto& range = fallback.range;
    range.x0 = times.getStart();
    // A flat time extent is opened to 100 ms.
    range.x1 = times.getEnd() <= range.x0 ? range.x0 + 100.0f : times.getEnd();

    std::vector<float> shown;

    // y is fitted to the gains whose times lie inside the x range, or to every gain when none do.
    for (size_t i = 0; i < fallback.timesMs.size(); ++i)
        if (fallback.timesMs[i] >= range.x0 && fallback.timesMs[i] <= range.x1)
            shown.push_back (fallback.gains[i]);

    // At least 1 dB tall, as every gain-reduction chart.
    const auto y = fitRangeToData (shown.empty() ? gains.getStart() : findMinFinite (shown), shown.empty() ? gains.getEnd() : findMaxFinite (shown), 1.0f);
    range.y0 = y.getStart();
    range.y1 = y.getEnd();
    return fallback;
}
