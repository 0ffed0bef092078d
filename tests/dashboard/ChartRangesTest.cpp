// The data rules of the report charts: ranges, smoothing, point selection, trims and crossings.
#include "dashboard/ChartRanges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace chart_ranges_test
{
namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

juce::var parse (const juce::String& json)
{
    return juce::JSON::parse (json);
}

PairedArrays pairs (std::vector<float> x, std::vector<float> y)
{
    return { std::move (x), std::move (y) };
}

std::vector<float> steps (float from, float step, int count)
{
    std::vector<float> values;

    for (int i = 0; i < count; ++i)
        values.push_back (from + step * (float) i);

    return values;
}
} // namespace

TEST (ChartRanges, PairedArraysKeepTheirPartnersAcrossANull)
{
    const auto section = parse (R"({ "x": [ 1, 2, 3, 4, 5 ], "y": [ 10, null, 30, "nan", 50, 60 ] })");
    const auto read = readPairedArrays (section, "x", "y");
    ASSERT_EQ (read.size(), 5u); // cut to the shorter

    const auto kept = finitePairs (read);
    EXPECT_EQ (kept.x, (std::vector<float> { 1.0f, 3.0f, 5.0f }));
    EXPECT_EQ (kept.y, (std::vector<float> { 10.0f, 30.0f, 50.0f }));
    EXPECT_EQ (readPairedArrays ({}, "x", "y").size(), 0u);
}

TEST (ChartRanges, DecaysEndWhereTheySettleAtTheirFloor)
{
    // 0 .. 7.5 s in 10 ms steps.
    const auto times = steps (0.0f, 0.01f, 751);
    const auto level = [&times] (auto rule)
    {
        std::vector<float> values;

        for (auto t : times)
            values.push_back (rule (t));

        return pairs (times, values);
    };

    // An integrated decay falling 600 dB/s without end: it reaches the -100 dB bottom at 0.167 s.
    const auto fast = level ([] (float t)
        { return -600.0f * t; });
    // An envelope falling 30 dB/s onto a noise floor at -66 dB with 1 dB of ripple: settled from about 2 s.
    const auto floored = level ([] (float t)
        { return juce::jmax (-30.0f * t, -66.0f + std::sin (t * 40.0f)); });

    const struct
    {
        const char* situation;
        std::vector<PairedArrays> curves;
        float x1Min, x1Max, y0, y1;
    } cases[] {
        { "a decay to numerical silence ends a quarter past where it neared -100 dB", { fast }, 0.19f, 0.22f, -104.0f, 4.0f },
        { "an envelope ends a quarter past its floor", { floored }, 2.4f, 2.6f, -67.0f - 2.72f, 2.72f },
        { "the later of two sets the end", { fast, floored }, 2.4f, 2.6f, -104.0f, 4.0f },
        { "a flat level keeps the whole time", { level ([] (float)
                                                   { return -20.0f; }) },
            7.5f,
            7.5f,
            -20.24f - 3.0f,
            -19.76f + 3.0f },
    };

    for (const auto& c : cases)
    {
        const auto range = decayWindow (c.curves, { 0.0f, 4.0f, -80.0f, 5.0f });
        EXPECT_EQ (range.x0, 0.0f) << c.situation;
        EXPECT_GE (range.x1, c.x1Min) << c.situation;
        EXPECT_LE (range.x1, c.x1Max) << c.situation;
        EXPECT_NEAR (range.y0, c.y0, 0.05f) << c.situation;
        EXPECT_NEAR (range.y1, c.y1, 0.05f) << c.situation;
    }

    const auto none = decayWindow ({ pairs ({ notANumber }, { 1.0f }) }, { 0.0f, 4.0f, -80.0f, 5.0f });
    EXPECT_EQ (none.x1, 4.0f);
    EXPECT_EQ (none.y0, -80.0f);
}

TEST (ChartRanges, YFitsEveryCurveAndEveryLevelDrawnAcrossIt)
{
    const auto curve = pairs ({ 0.0f, 1.0f, 2.0f }, { 2.0f, notANumber, 4.0f });
    const auto other = pairs ({ 0.0f, 1.0f }, { -1.0f, 1.0f });

    const auto one = fitYToCurves ({ curve }, 1.0f);
    EXPECT_NEAR (one.getStart(), 2.0f - 0.16f, 1.0e-5f);
    EXPECT_NEAR (one.getEnd(), 4.0f + 0.16f, 1.0e-5f);

    const auto both = fitYToCurves ({ curve, other }, 1.0f, { 6.0f, notANumber });
    EXPECT_NEAR (both.getStart(), -1.0f - 0.56f, 1.0e-5f); // a steady line at 6 dB is held too
    EXPECT_NEAR (both.getEnd(), 6.0f + 0.56f, 1.0e-5f);

    const auto flat = fitYToCurves ({ pairs ({ 0.0f, 1.0f }, { 0.0002f, 0.0002f }) }, 1.0f);
    EXPECT_NEAR (flat.getLength(), 1.16f, 1.0e-5f); // ten-thousandths of a dB stay flat
}

TEST (ChartRanges, FrequencyAndTimeRanges)
{
    const struct
    {
        std::vector<float> x;
        float x0, x1;
    } frequencyCases[] {
        { { 20.0f, 1000.0f, 20000.0f }, 20.0f, 20000.0f },
        { { 10.0f, 100.0f, 1000.0f }, 10.0f, 20000.0f }, // every point inside: from 10 Hz
        { { 30.0f, 30.0f, 30.0f }, 20.0f, 20000.0f }, // at least the audible band
    };

    for (const auto& c : frequencyCases)
    {
        const auto range = frequencyCurveRange (pairs (c.x, std::vector<float> (c.x.size(), 0.0f)), -24.0f, 24.0f);
        EXPECT_EQ (range.x0, c.x0) << c.x.front();
        EXPECT_EQ (range.x1, c.x1) << c.x.front();
        EXPECT_EQ (range.y0, -24.0f);
        EXPECT_EQ (range.y1, 24.0f);
    }

    EXPECT_EQ (timeValueRange (pairs ({ 0.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f }), -1.0f, 1.0f).x1, 1.0f); // times all 0: 0..1
    EXPECT_EQ (timeValueRange (pairs ({}, {}), -1.0f, 1.0f).x1, 1.0f);
    EXPECT_EQ (timeValueRange (pairs ({ -5.0f, 0.0f, 5.0f }, { 0.0f, 1.0f, 0.0f }), -1.0f, 1.0f).x0, -5.0f);
}

TEST (ChartRanges, MultiSeriesTakeTheirXRangeFromEveryFinitePoint)
{
    const std::vector<ChartSeriesSpec> specs { { "a", "xa", "ya", juce::Colours::red }, { "b", "xb", "yb", juce::Colours::blue } };
    const ChartRange given { -30.0f, 6.0f, -18.0f, 12.0f };

    const struct
    {
        const char* json;
        size_t plotted;
        float x0, x1;
    } cases[] {
        { R"({ "xa": [ -24, -12, 0 ], "ya": [ 0, -1, -3 ] })", 1, -24.0f, 0.0f },
        // A series left with one finite point is not drawn but its x still counts.
        { R"({ "xa": [ -24, -12, 0 ], "ya": [ 0, -1, -3 ], "xb": [ -28, 2 ], "yb": [ 1, null ] })", 1, -28.0f, 0.0f },
        { R"({ "xa": [ -24, -12 ], "ya": [ 0, null ] })", 0, -30.0f, 6.0f },
        { R"({ "xa": [ 5, 5, 5 ], "ya": [ 0, 1, 2 ] })", 1, -30.0f, 6.0f }, // no rising x range: the given one
        { "{}", 0, -30.0f, 6.0f },
    };

    for (const auto& c : cases)
    {
        const auto data = collectMultiSeries (parse (c.json), specs, given);
        EXPECT_EQ (data.series.size(), c.plotted) << c.json;
        EXPECT_EQ (data.range.x0, c.x0) << c.json;
        EXPECT_EQ (data.range.x1, c.x1) << c.json;
        EXPECT_EQ (data.range.y0, -18.0f);
        EXPECT_EQ (data.range.y1, 12.0f);
    }
}

TEST (ChartRanges, TailSpectrumYRangeAndSmoothing)
{
    const struct
    {
        std::vector<float> pool;
        float lo, hi;
    } ranges[] {
        { { -30.0f, -30.0f, -30.0f, -20.0f, -20.0f, -20.0f, -10.0f, -10.0f, -10.0f, -10.0f }, -36.0f, -6.0f }, // 6 dB below, 4 above
        { { -2.0f, -1.8f, -1.5f, -1.2f, -1.0f, -0.8f, -0.5f, -0.2f, 0.0f }, -20.0f, 4.0f }, // span 12 widened to 24
        { { -100.0f, -100.0f, -100.0f }, -120.0f, -96.0f }, // every level inside, however low
        { {}, -48.0f, 3.0f }, // none
    };

    for (const auto& r : ranges)
    {
        const auto range = tailSpectrumYRange (r.pool);
        EXPECT_FLOAT_EQ (range.getStart(), r.lo) << r.pool.size() << " values";
        EXPECT_FLOAT_EQ (range.getEnd(), r.hi) << r.pool.size() << " values";
    }

    const auto impulseAt = [] (size_t n, size_t at)
    {
        std::vector<float> values (n, 0.0f);
        values[at] = 1.0f;
        return values;
    };

    const struct
    {
        size_t n, at, read;
        float expected;
    } smoothing[] {
        { 100, 50, 50, 1.0f / 5.0f }, // weights 0.2 .. 1 .. 0.2 sum to 5
        { 100, 50, 51, 0.8f / 5.0f },
        { 100, 50, 55, 0.0f }, // +-4 neighbours only
        { 160, 80, 80, 1.0f / 8.0f }, // +-7 neighbours, weights 0.125 .. 1 .. 0.125 sum to 8
        { 160, 80, 87, 0.125f / 8.0f },
        { 100, 0, 0, 1.0f / 3.0f }, // at the end the weights present (1, 0.8, 0.6, 0.4, 0.2) normalise
    };

    for (const auto& c : smoothing)
        EXPECT_NEAR (smoothSpectrumCurve (impulseAt (c.n, c.at))[c.read], c.expected, 1.0e-6f) << c.n << " values, read at " << c.read;

    EXPECT_EQ (smoothSpectrumCurve ({ 1.0f, 5.0f, -3.0f, 2.0f }), (std::vector<float> { 1.0f, 5.0f, -3.0f, 2.0f })); // under 5 values
}

TEST (ChartRanges, StereoBarsOnTheirScale)
{
    // Width 0.42 grows up from the zero line at x 0.55, correlation -0.3 down at x 1.55.
    const juce::Rectangle<float> bars { 0.0f, 0.0f, 200.0f, 220.0f };
    const ChartRange visible { 0.0f, 2.0f, -1.0f, 1.2f };
    const auto width = stereoBarRect (bars, visible, 0, 0.42f);
    const auto correlation = stereoBarRect (bars, visible, 1, -0.3f);
    EXPECT_FLOAT_EQ (width.getCentreX(), 55.0f);
    EXPECT_FLOAT_EQ (width.getBottom(), 120.0f); // the zero line
    EXPECT_FLOAT_EQ (width.getHeight(), 42.0f);
    EXPECT_FLOAT_EQ (correlation.getCentreX(), 155.0f);
    EXPECT_FLOAT_EQ (correlation.getY(), 120.0f);
    EXPECT_FLOAT_EQ (correlation.getHeight(), 30.0f);
    EXPECT_FLOAT_EQ (width.getWidth(), 64.0f);
}

TEST (ChartRanges, StaticCurveRangeAndThresholdMarker)
{
    const struct
    {
        std::vector<float> in, out;
        ChartRange expected;
    } ranges[] {
        { { -40.2f, -20.0f, -1.5f }, { -40.2f, -25.0f, -12.0f }, { -45.0f, 5.0f, -45.0f, -5.0f } },
        { { -60.0f, -30.0f }, { -60.0f, -60.0f }, { -65.0f, -25.0f, -65.0f, -55.0f } },
        { { -3.0f, 3.0f }, { 0.0f, 0.0f }, { -10.0f, 10.0f, -5.0f, 5.0f } },
        // Output nowhere near the input (silenced at -120 dBFS): y reaches the inputs, so the no-compression line shows.
        { { -63.0f, -6.0f }, { -120.0f, -120.0f }, { -70.0f, 0.0f, -125.0f, 0.0f } },
    };

    for (const auto& r : ranges)
    {
        const auto range = staticCurveRange (pairs (r.in, r.out));
        EXPECT_EQ (range.x0, r.expected.x0) << r.in.front();
        EXPECT_EQ (range.x1, r.expected.x1) << r.in.front();
        EXPECT_EQ (range.y0, r.expected.y0) << r.in.front();
        EXPECT_EQ (range.y1, r.expected.y1) << r.in.front();
    }

    const juce::Rectangle<float> grid { 50.0f, 50.0f, 518.0f, 300.0f };
    const PlotMapping mapping { narrowedPlot (grid), { -45.0f, 5.0f, -45.0f, 5.0f }, false, true };

    const struct
    {
        float threshold;
        bool shown;
        float labelX;
    } markers[] {
        { -20.0f, true, 313.0f }, // 59 + 25/50 x 500 = 309, the label 4 px to its right
        { -50.0f, false, 0.0f }, // outside the visible range
        { notANumber, false, 0.0f },
        { 5.0f, true, 568.0f - 116.0f }, // at the right edge the label stays inside
        { -45.0f, true, 63.0f },
    };

    for (const auto& m : markers)
    {
        const auto marker = thresholdMarker (m.threshold, mapping, grid);
        ASSERT_EQ (marker.has_value(), m.shown) << m.threshold;

        if (! marker)
            continue;

        EXPECT_FLOAT_EQ (marker->labelBox.getX(), m.labelX) << m.threshold;
        EXPECT_FLOAT_EQ (marker->labelBox.getY(), 54.0f);
        EXPECT_EQ (marker->lineX, std::round (mapping.x (m.threshold)));
    }

    EXPECT_EQ (thresholdMarker (-20.0f, mapping, grid)->label, "threshold -20 dBFS");
}

TEST (ChartRanges, ClickChartYRangeHoldsZeroAndTheWholeChangeCurve)
{
    const struct
    {
        const char* name;
        std::vector<float> change, added;
        float y0, y1;
    } cases[] {
        // lo starts at 0; the change curve's -3 widens it; pad 0.12 x 3.3.
        { "change widens", { -2.0f, -1.0f, -3.0f }, { 0.1f, 0.2f, 0.3f }, -3.396f, 0.696f },
        // The change curve is drawn, so the range holds it however far below it lies.
        { "change far below", { -2.0f, -1.0f, -40.0f }, { -1.0f, -0.5f, -0.2f }, -44.8f, 4.8f },
        // All added values positive: 0 stays inside the range.
        { "added positive", { notANumber, notANumber, notANumber }, { 0.5f, 1.0f, 2.0f }, -0.24f, 2.24f },
        // Flat at 0: 1 dB at least, so that hundredths of a dB stay flat.
        { "flat", { 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f }, -0.62f, 0.62f },
        // A NaN among the added values does not blank the range.
        { "nan added", { -1.0f, -1.0f, -1.0f }, { -1.0f, notANumber, -2.0f }, -2.24f, 0.24f },
    };

    const std::vector<float> levels { -30.0f, -18.0f, -3.0f };

    for (const auto& c : cases)
    {
        const auto range = clickPeakRange (levels, c.change, c.added, 3);
        EXPECT_NEAR (range.y0, c.y0, 1.0e-4f) << c.name;
        EXPECT_NEAR (range.y1, c.y1, 1.0e-4f) << c.name;
        EXPECT_NEAR (range.x0, -31.62f, 1.0e-4f) << c.name;
        EXPECT_NEAR (range.x1, -1.38f, 1.0e-4f) << c.name;
    }

    // The whole change array counts, the levels only up to the shared length.
    const auto range = clickPeakRange ({ -30.0f, -20.0f, 40.0f }, { -1.0f, -1.0f, -6.0f }, { 0.0f, 0.0f }, 2);
    EXPECT_NEAR (range.y0, -6.0f - 0.12f * 6.0f, 1.0e-4f);
    EXPECT_NEAR (range.x1, -19.4f, 1.0e-4f); // pad 0.6 above -20, not 40
}

TEST (ChartRanges, SectionCurvePointSelection)
{
    const EventWindow noiseOn { true, 0.0f, 0.5f, 0.02f };
    const EventWindow unlabelled { false, 0.0f, 0.0f, 0.0f };

    const auto selected = [] (const EventWindow& window, bool edgeRule, const PairedArrays& curve)
    {
        const auto indices = selectSectionCurvePoints (curve, window, edgeRule);
        return std::vector<size_t> (indices.begin(), indices.end());
    };

    const auto range = [] (size_t from, size_t to)
    {
        std::vector<size_t> indices;

        for (auto i = from; i < to; ++i)
            indices.push_back (i);

        return indices;
    };

    // 0.005 .. 0.595 s: within 20 ms of 0 s (two points) and of 0.5 s (four points) nothing is drawn.
    const auto times = steps (0.005f, 0.01f, 60);
    auto boundary = range (2, 48);
    const auto afterWindow = range (52, 60);
    boundary.insert (boundary.end(), afterWindow.begin(), afterWindow.end());
    EXPECT_EQ (selected (noiseOn, false, pairs (times, std::vector<float> (60, 1.0f))), boundary);

    // The edge rule (any value of the reliability flag) drops the first two, the last two and 50 ms around the window's edges.
    EXPECT_EQ (selected (unlabelled, true, pairs (steps (1.0f, 0.1f, 10), std::vector<float> (10, 1.0f))), range (2, 8));
    EXPECT_EQ (selected (unlabelled, true, pairs ({ 0.0f, 0.04f, 0.06f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f }, std::vector<float> (8, 1.0f))), range (2, 6));

    // A NaN point drops out where it is; fewer than 2 survivors bring every finite point back.
    EXPECT_EQ (selected (unlabelled, false, pairs ({ 0.0f, 1.0f, 2.0f }, { 1.0f, notANumber, 3.0f })), (std::vector<size_t> { 0, 2 }));
    EXPECT_EQ (selected (unlabelled, true, pairs ({ 1.0f, 2.0f, 3.0f, 4.0f }, { 1.0f, 1.0f, 1.0f, 1.0f })), range (0, 4));
}

TEST (ChartRanges, BandPumpingEntriesRangeAndBarWidth)
{
    const auto section = parse (R"({ "band_limited_pumping": { "bands": [
        { "band": "Low", "pumping_depth_db": 0.4, "steady_gr_like_db": 6.0 },
        { "band": "", "pumping_depth_db": 2.0, "steady_gr_like_db": null },
        { "band": "High", "pumping_depth_db": null },
        7 ] } })");

    const auto entries = readBandPumpingEntries (section);
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].name, "Low");
    EXPECT_TRUE (entries[0].hasSteadyGr);
    EXPECT_EQ (entries[1].name, "Band");
    EXPECT_FALSE (entries[1].hasSteadyGr);

    const auto range = bandPumpingRange (entries);
    EXPECT_FLOAT_EQ (range.x0, 0.5f);
    EXPECT_FLOAT_EQ (range.x1, 2.5f);
    EXPECT_FLOAT_EQ (range.y1, 1.3f * 2.0f); // the depths set the scale, not the steady 6 dB
    EXPECT_FLOAT_EQ (bandPumpingRange ({ { "Low", -1.0f, 0.0f, false } }).y1, 1.0f);
    EXPECT_FLOAT_EQ (bandPumpingRange ({ { "Low", 0.0001f, 11.0f, true } }).y1, 1.0f); // near-zero bars stay at the baseline

    EXPECT_TRUE (readBandPumpingEntries (parse (R"({ "band_limited_pumping": { "bands": [] } })")).empty());
    EXPECT_TRUE (readBandPumpingEntries (parse (R"({ "band_limited_pumping": { "bands": {} } })")).empty());

    const struct
    {
        float gridWidth;
        size_t count;
        float width;
    } bars[] { { 200.0f, 10, 26.0f }, { 800.0f, 3, 74.0f }, { 480.0f, 3, 50.0f } };

    for (const auto& b : bars)
        EXPECT_FLOAT_EQ (bandBarWidth (b.gridWidth, b.count), b.width) << b.gridWidth << " / " << b.count;
}

TEST (ChartRanges, ResponseCurvesTrimTheirSpikeFromAllThreeListsAlike)
{
    const struct
    {
        const char* name;
        std::vector<float> responses;
        size_t dropped;
    } trims[] {
        { "spike", { 0.9f, 0.4f, 0.5f, 0.8f }, 1 },
        { "three values", { 0.9f, 0.4f, 0.5f }, 1 },
        { "two values", { 0.9f, 0.4f }, 0 },
        { "two spikes", { 0.95f, 0.7f, 0.3f, 0.6f, 0.9f }, 2 },
        { "small fall", { 0.9f, 0.75f, 0.8f, 0.9f }, 0 },
        { "low start", { 0.5f, 0.1f, 0.6f, 0.9f }, 0 },
    };

    for (const auto& t : trims)
    {
        const auto n = t.responses.size();
        const auto times = steps (0.0f, 1.0f, (int) n);
        const auto gains = steps (10.0f, 1.0f, (int) n);
        const auto trimmed = trimLeadingSpike ({ times, t.responses, gains });

        ASSERT_EQ (trimmed.times.size(), n - t.dropped) << t.name;
        EXPECT_EQ (trimmed.responses.size(), n - t.dropped) << t.name;

        // Each gain stays with its own time.
        for (size_t i = 0; i < trimmed.times.size(); ++i)
            EXPECT_EQ (trimmed.gains[i] - trimmed.times[i], 10.0f) << t.name << " point " << i;
    }

    // Read from a response object, a null keeps its place and the lists stay aligned.
    const auto curve = readResponseCurve (parse (R"({ "time_ms": [ 0, 1, 2, 3 ], "normalized_response": [ 0.9, 0.4, null, 0.8 ], "gain_reduction_db": [ 10, 11, 12, 13 ] })"));
    EXPECT_EQ (curve.times, (std::vector<float> { 1.0f, 2.0f, 3.0f }));
    EXPECT_EQ (curve.gains, (std::vector<float> { 11.0f, 12.0f, 13.0f }));
    EXPECT_TRUE (std::isnan (curve.responses[1]));
}

TEST (ChartRanges, CrossingsOnRisingSegmentsOnly)
{
    const struct
    {
        const char* name;
        std::vector<float> responses;
        float level;
        float time; // NaN for none
    } crossings[] {
        { "rising", { 0.0f, 0.5f, 1.0f }, 0.9f, 18.0f },
        { "63 %", { 0.0f, 0.5f, 1.0f }, 0.632f, 12.64f },
        { "falling", { 1.0f, 0.5f, 0.0f }, 0.9f, notANumber },
        { "never reached", { 0.0f, 0.3f, 0.6f }, 0.9f, notANumber },
        { "flat step skipped", { 0.0f, 0.9f, 0.9f, 1.0f }, 0.9f, 10.0f },
    };

    for (const auto& c : crossings)
    {
        const auto t = crossingTime ({ steps (0.0f, 10.0f, (int) c.responses.size()), c.responses, {} }, c.level);
        ASSERT_EQ (t.has_value(), ! std::isnan (c.time)) << c.name;

        if (t)
        {
            EXPECT_NEAR (*t, c.time, 1.0e-4f) << c.name;
        }
    }
}

TEST (ChartRanges, AttackReleaseAxes)
{
    const auto seriesOf = [] (const juce::String& object)
    {
        return readResponseSeries (parse (R"({ "attack_response_curve": )" + object + " }"), true, true);
    };

    const auto rising = [] (float riseMs, float endMs, const char* extra)
    {
        // 21 points over 0 .. endMs; the response rises linearly to 1 at riseMs and stays there.
        juce::String times, responses, gains;

        for (int i = 0; i <= 20; ++i)
        {
            const auto t = endMs * (float) i / 20.0f;
            const auto separator = i > 0 ? ", " : "";
            times << separator << juce::String (t);
            responses << separator << juce::String (juce::jmin (1.0f, t / riseMs));
            gains << separator << juce::String (i);
        }

        return juce::String (R"({ "available": true, "time_ms": [ )") + times + R"( ], "normalized_response": [ )" + responses + R"( ], "gain_reduction_db": [ )" + gains + " ]" + extra + " }";
    };

    const struct
    {
        const char* name;
        juce::String object;
        float xMax;
    } axes[] {
        { "view maximum", rising (100.0f, 400.0f, R"(, "view_max_ms": 150)"), 150.0f },
        { "from t90", rising (100.0f / 3.0f, 100.0f, ""), 70.0f }, // t90 = 30 ms: 66 ms, to 70
        { "fast", rising (50.0f / 9.0f, 100.0f, ""), 20.0f }, // t90 = 5 ms still shows 20 ms
        { "not available", R"({ "available": false, "time_ms": [ 0, 100 ], "normalized_response": [ 0, 1 ], "gain_reduction_db": [ 0, 1 ] })", 20.0f },
        { "the data end first", rising (20.0f, 40.0f, R"(, "view_max_ms": 150)"), 40.0f },
    };

    for (const auto& a : axes)
        EXPECT_FLOAT_EQ (attackReleaseXMax (seriesOf (a.object)), a.xMax) << a.name;
}

TEST (ChartRanges, BurstFallbackPutsTheReleaseChartsZeroAtTheBurstEnd)
{
    const auto section = parse (R"({ "selected_burst_start_sec": 10.0, "selected_burst_end_sec": 12.0,
        "curve_time_sec": [ 1.9, 1.95, 2.0, 2.1, null, 2.5 ], "curve_level_reduction_db": [ 4, 4, 4, 4, 9, 4 ] })");

    const auto release = burstFallbackCurve (section, true);
    ASSERT_TRUE (release.has_value());
    EXPECT_EQ (release->timesMs.size(), 4u); // -100 ms lies before -80 ms; the null time drops its pair
    EXPECT_NEAR (release->range.x0, -50.0f, 1.0e-3f);
    EXPECT_NEAR (release->range.x1, 500.0f, 1.0e-3f);
    EXPECT_NEAR (release->range.y0, 3.42f, 1.0e-5f); // constant 4 dB: 1 dB tall and padded
    EXPECT_NEAR (release->range.y1, 4.58f, 1.0e-5f);

    const auto around = burstFallbackCurve (section, false);
    ASSERT_TRUE (around.has_value());
    EXPECT_NEAR (around->range.x0, 1900.0f, 1.0e-2f); // the attack chart keeps the burst's own times

    EXPECT_FALSE (burstFallbackCurve (parse (R"({ "curve_time_sec": [ 1 ], "curve_level_reduction_db": [ 4 ] })"), false).has_value());
    EXPECT_FALSE (burstFallbackCurve ({}, false).has_value());
}
} // namespace chart_ranges_test
