// The chart painters on made-up report sections: the plot and ranges each registers for the
// zoom, the empty charts that register none, and the marks that must stay where they are.
#include "DashboardTestSupport.h"

#include "dashboard/ChartDispatchTable.h"
#include "dashboard/ChartLabels.h"
#include "dashboard/ChartRanges.h"
#include "dashboard/DashboardLayout.h"
#include "drawing/StyledFont.h"
#include "report/TraceCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace chart_painters_test
{
using namespace dashboard_test;

namespace
{
// The chart area and its plot: 50 px off the left and top, 22 off the right, 33 off the bottom.
const juce::Rectangle<float> area { 0.0f, 0.0f, 600.0f, 400.0f };
// The plot left after the axis margins are taken off the 600 x 400 area: 600 - 50 - 22 = 528 wide
// and 400 - 50 - 33 = 317 tall. The cases marked Plotted::whole expect exactly these bounds.
const juce::Rectangle<float> fullPlot { 50.0f, 50.0f, 528.0f, 317.0f };
// The same rows as fullPlot but starting 9 px further right, with its right edge at 569 instead of
// 578. The cases marked Plotted::narrow expect this plot.
const juce::Rectangle<float> narrowed { 59.0f, 50.0f, 510.0f, 317.0f };

// What a painter that registers nothing leaves in place.
const juce::Rectangle<float> earlierPlot { 1.0f, 2.0f, 3.0f, 4.0f };

/** A chart as painted: what it registered, what it said instead of a curve, and its pixels. */
struct PaintedChart
{
    // Copied out of the interaction after painting, so the checks read what the painter
    // registered: valid, plotBounds, visible, dataBounds, logX and curves.
    ChartView view;
    // Taken from the canvas, where a painter leaves text in place of a curve; an empty string
    // means nothing was said.
    juce::String message;
    juce::Image image;
};

/** The report of trace kind `kind` with `measured` as its "measured_behavior". */
std::unique_ptr<TraceReportSnapshot> traceOf (int kind, const juce::String& measured)
{
    // The measurement-type and test-set keys are both derived from kind, so the report and the
    // snapshot name the same trace kind.
    return makeSnapshot (kind, makeReport (measurementTypeKey (kind), testSetKey (kind), measured), true, 1.0f);
}

// Paints one chart through the dispatch table the way the dashboard would. The chart number must
// be one the table holds, because the entry is dereferenced directly.
PaintedChart paintChart (const TraceReportSnapshot& snapshot, int chartNumber, std::optional<ChartRange> zoom = {})
{
    ChartInteraction interaction;
    // The view starts out valid and placed at earlierPlot, so a painter that registers nothing
    // shows up as an unchanged earlierPlot rather than as an invalid view.
    interaction.view.valid = true;
    interaction.view.plotBounds = earlierPlot;

    // The zoom is set before the canvas exists, so the painter already sees the window when it
    // computes its ranges.
    if (zoom)
        interaction.setZoomRange (*zoom);

    // The image is cleared to transparent, so every pixel the painter leaves alone has alpha 0 and
    // never counts as marked.
    PaintedChart painted { {}, {}, juce::Image (juce::Image::ARGB, 600, 400, true) };
    ChartCanvas canvas (snapshot, interaction);

    {
        // The Graphics lives in its own scope, so it is finished before the image is copied into
        // the result.
        juce::Graphics g (painted.image);
        const auto* chart = findChartDispatchEntry (chartNumber);
        chart->painter (canvas, g, area, *chart);
    }

    // Both values are read after painting. A painter that registers nothing therefore returns
    // valid = true with earlierPlot.
    painted.view = interaction.view;
    painted.message = canvas.message;
    return painted;
}

PaintedChart paintChart (int kind, int chartNumber, const juce::String& measured, std::optional<ChartRange> zoom = {})
{
    // The temporary snapshot lives to the end of this full expression, which covers the whole
    // paint. The result holds only the copied view, message and image.
    return paintChart (*traceOf (kind, measured), chartNumber, zoom);
}

/** "[a, b, ...]" of the values. */
juce::String jsonArray (const std::vector<float>& values)
{
    juce::StringArray texts;

    // JSON has no NaN or infinity, so non-finite values are written as null. For example, { 1.5,
    // NaN } becomes "[1.5, null]".
    for (auto v : values)
        texts.add (std::isfinite (v) ? juce::String (v) : juce::String ("null"));

    return "[" + texts.joinIntoString (", ") + "]";
}

/** The 160 frequencies of the analysis grid, 20 Hz to 20 kHz. */
std::vector<float> analysisGrid()
{
    std::vector<float> frequencies;

    // 20 x 1000^(i/159) runs from 20 Hz at i = 0 to 20 000 Hz at i = 159. Each step multiplies the
    // frequency by the same ratio, about 1.044, so the points are log-spaced.
    for (int i = 0; i < 160; ++i)
        frequencies.push_back (20.0f * std::pow (1000.0f, (float) i / 159.0f));

    return frequencies;
}

// Which plotBounds a case expects to find after painting.
enum class Plotted
{
    nothing, // the painter left the earlier plot in place
    whole,
    narrow
};

/** Pixels whose alpha is clearly above the grid's. */
bool isMarked (juce::Colour c)
{
    // The threshold sits at 60 of 255, so faint grid lines stay unmarked while curves and
    // reference lines count.
    return c.getAlpha() > 60;
}
} // namespace

// Each case paints one chart number for one trace kind from hand-written measured JSON, then
// checks the plot, the visible range and the x scale it registered.
TEST (ChartPainters, RegistrationOfEveryKindOfChart)
{
    // 160 grid frequencies paired with 160 zeros make a flat magnitude curve, which exercises the
    // minimum y span.
    const auto grid = jsonArray (analysisGrid());
    const auto flat = jsonArray (std::vector<float> (160, 0.0f));
    // The depth is spliced in as raw text, so "null" can stand in the JSON where a number would
    // be.
    const auto band = [] (const char* name, const char* depth)
    {
        return juce::String (R"({ "band": ")") + name + R"(", "pumping_depth_db": )" + depth + R"(, "steady_gr_like_db": 1.5 })";
    };

    const struct
    {
        const char* name;
        int kind, chart;
        juce::String measured;
        Plotted plot;
        // Expected visible x0, x1, y0, y1; these are ignored for Plotted::nothing. The y values
        // carry 8 % of the span as padding on each side: gains 0..-3 give -3.24..0.24 (0.08 x 3),
        // and a flat curve widened to 12 dB gives -6.96..6.96.
        ChartRange range;
        bool logX;
    } cases[] {
        { "magnitude over the grid", traceFocusEq, 1, R"({ "impulse": { "curve_frequency_hz": )" + grid + R"(, "magnitude_curve_db": )" + flat + " } }", Plotted::whole, { 20.0f, 20000.0f, -6.96f, 6.96f }, true }, // flat: 12 dB at least
        { "first frequency 10 Hz", traceFocusEq, 2, R"({ "impulse": { "curve_frequency_hz": [ 10, 100, 1000 ], "phase_curve_rad": [ 0, 1, 2 ] } })", Plotted::whole, { 10.0f, 20000.0f, -0.16f, 2.16f }, true }, // every point inside: from 10 Hz
        { "all at 30 Hz", traceFocusEq, 3, R"({ "impulse": { "curve_frequency_hz": [ 30, 30, 30 ], "group_delay_curve_ms": [ 0, 1, 2 ] } })", Plotted::whole, { 20.0f, 20000.0f, -0.16f, 2.16f }, true },
        // A lone point is data: it is marked, on the axes it would have among others.
        { "one frequency", traceFocusEq, 5, R"({ "pink_noise_average_spectral_change": { "curve_frequency_hz": [ 100 ], "curve_db": [ 1 ] } })", Plotted::whole, { 20.0f, 20000.0f, -5.96f, 7.96f }, true },
        { "no section", traceFocusEq, 7, "{}", Plotted::nothing, {}, false },
        { "a null first frequency", traceFocusEq, 6, R"({ "sweep_magnitude_response": { "curve_frequency_hz": [ null, 100, 1000 ], "curve_db": [ 5, 0, 0 ] } })", Plotted::whole, { 20.0f, 20000.0f, -6.96f, 6.96f }, true },
        { "snapshot impulse, none placed (all 0)", traceFocusEq, 4, "{}", Plotted::nothing, {}, false },

        { "drive -24..0 dB", traceFocusSaturation, 17, R"({ "frequency_dependent_transfer": { "drive_db_1000hz": [ -24, -12, 0 ], "gain_change_db_1000hz": [ 0, -1, -3 ] } })", Plotted::narrow, { -24.0f, 0.0f, -3.24f, 0.24f }, false },
        { "one finite drive point", traceFocusSaturation, 17, R"({ "frequency_dependent_transfer": { "drive_db_100hz": [ -24, -12 ], "gain_change_db_100hz": [ 0, null ] } })", Plotted::nothing, {}, false },
        { "rows of offsets", traceFocusSaturation, 22, R"({ "dc_offset_asymmetry": { "row_index": [ 1, 2, 3, 4 ], "input_mean": [ 0, 0.01, 0, 0 ], "output_mean": [ 0, 0.02, null, 0.01 ] } })", Plotted::narrow, { 1.0f, 4.0f, -0.0016f, 0.0216f }, false },
        { "envelope and decay", traceFocusReverb, 27, R"({ "impulse": { "curve_time_sec": [ 0, 1, 3.5 ], "rms_envelope_db": [ 0, -30, -60 ], "decay_time_sec": [ 0, 2 ], "decay_curve_db": [ 0, -60 ] } })", Plotted::narrow, { 0.0f, 3.5f, -62.4f, 2.4f }, false },

        { "static curve", traceFocusComp, 9, R"({ "static_curve": { "measured_input_rms_db": [ -40.2, -20, -1.5 ], "measured_output_rms_db": [ -40.2, -25, -12 ] } })", Plotted::narrow, { -45.0f, 5.0f, -45.0f, -5.0f }, false },
        // The null input drops its own pair: -10 dB stays with -12 dB (shifted, -30 dB would follow it).
        { "static curve with a null input", traceFocusComp, 9, R"({ "static_curve": { "measured_input_rms_db": [ -40, null, -10 ], "measured_output_rms_db": [ -40, -30, -12 ] } })", Plotted::narrow, { -45.0f, -5.0f, -45.0f, -5.0f }, false },
        { "one static step", traceFocusComp, 9, R"({ "static_curve": { "measured_input_rms_db": [ -30 ], "measured_output_rms_db": [ -30 ] } })", Plotted::narrow, { -35.0f, -25.0f, -35.0f, -25.0f }, false },
        { "no static step", traceFocusComp, 9, R"({ "static_curve": { "measured_input_rms_db": [ null ], "measured_output_rms_db": [ -30 ] } })", Plotted::nothing, {}, false },
        { "clicks", traceFocusComp, 11, R"({ "click_train": { "level_values_dbfs_peak": [ -30, -18, -3 ], "median_peak_gain_change_curve_db": [ -2, -1, -3 ], "median_leakage_vs_low_level_gain_db": [ 0.1, 0.2, 0.3 ] } })", Plotted::whole, { -31.62f, -1.38f, -3.396f, 0.696f }, false },
        { "level ramp", traceFocusComp, 24, R"({ "level_ramp": { "ascending_input_rms_dbfs": [ -60, -30 ], "ascending_output_rms_dbfs": [ -60, -33 ] } })", Plotted::whole, { -65.0f, -25.0f, -65.0f, -30.0f }, false },
        { "broadband burst", traceFocusComp, 25, R"({ "pink_noise_burst": { "curve_time_sec": [ -0.5, 0, 0.5, 1, 2 ], "curve_level_reduction_db": [ 0, 2, 2, 1, 0 ], "band_limited_pumping": { "bands": [ )" + band ("Low", "0.4") + " ] } } }", Plotted::narrow, { -0.5f, 2.0f, -0.16f, 2.16f }, false },
        { "band pumping", traceFocusMultibandComp, 25, R"({ "pink_noise_burst": { "band_limited_pumping": { "bands": [ )" + band ("Low", "0.4") + ", " + band ("Mid", "2") + ", " + band ("High", "0.05") + " ] } } }", Plotted::whole, { 0.5f, 3.5f, 0.0f, 2.6f }, false },
        { "bands without depth", traceFocusMultibandComp, 25, R"({ "pink_noise_burst": { "curve_time_sec": [ -0.5, 0, 0.5, 1, 2 ], "curve_level_reduction_db": [ 0, 2, 2, 1, 0 ], "band_limited_pumping": { "bands": [ )" + band ("Low", "null") + " ] } } }", Plotted::narrow, { -0.5f, 2.0f, -0.16f, 2.16f }, false },
        { "flat hot-transient recovery", traceFocusLimiter, 14, R"({ "low_transient_recovery": { "curve_time_sec": [ 0, 1, 2 ], "curve_level_reduction_db": [ 3, 3, 3 ] } })", Plotted::narrow, { 0.0f, 2.0f, 2.42f, 3.58f }, false }, // 1 dB at least
        { "no recovery curve", traceFocusLimiter, 14, R"({ "low_transient_recovery": { "steady_gr_like_db": 2 } })", Plotted::nothing, {}, false },
        { "crest steps", traceFocusLimiter, 15, R"({ "loudness_steps": { "drive_db": [ -6, 0, 6 ], "output_crest_db": [ 12, 10, 6 ] } })", Plotted::narrow, { -6.0f, 6.0f, 5.52f, 12.48f }, false },

        { "attack response", traceFocusComp, 10, R"({ "short_burst": { "attack_response_curve": { "available": true, "view_max_ms": 150, "time_ms": [ 0, 100, 200, 400 ], "normalized_response": [ 0, 0.5, 1, 1 ], "gain_reduction_db": [ 0, 5, 10, 10 ] } } })", Plotted::narrow, { 0.0f, 150.0f, -0.4f, 5.4f }, false },
        // The leading spike goes with its gain: 50 dB would otherwise be drawn at 10 ms.
        { "attack response after a spike", traceFocusComp, 10, R"({ "short_burst": { "attack_response_curve": { "available": true, "view_max_ms": 30, "time_ms": [ 0, 10, 20, 30 ], "normalized_response": [ 0.9, 0.1, 0.5, 1 ], "gain_reduction_db": [ 50, 1, 5, 10 ] } } })", Plotted::narrow, { 0.0f, 30.0f, 1.0f - 0.72f, 10.0f + 0.72f }, false },
        { "release floor, burst curve only", traceFocusComp, 26, R"({ "release_floor_burst": { "selected_burst_start_sec": 10, "selected_burst_end_sec": 12, "curve_time_sec": [ 1.9, 2.0, 2.5 ], "curve_level_reduction_db": [ 4, 4, 4 ], "release_response_curve": { "available": false } } })", Plotted::narrow, { 0.0f, 500.0f, 3.42f, 4.58f }, false },
        { "release floor, nothing", traceFocusComp, 26, R"({ "release_floor_burst": { "release_response_curve": { "available": false, "reason": "No recovery." } } })", Plotted::narrow, { 0.0f, 20.0f, -0.2f, 1.0f }, false },

        { "integrated decay", traceFocusReverb, 28, R"({ "impulse": { "decay_time_sec": [ 0, 1, 2 ], "decay_curve_db": [ 0, -30, -60 ] } })", Plotted::narrow, { 0.0f, 2.0f, -62.4f, 2.4f }, false },
        { "late tail spectrum", traceFocusReverb, 29, R"({ "impulse": { "late_frequency_hz": [ 100, 200, 400, 800, 1600, 3200, 6400, 12800, 16000, 20000 ], "late_relative_db": [ -30, -30, -30, -30, -30, -30, -30, -30, -30, -30 ] } })", Plotted::whole, { 20.0f, 20000.0f, -51.966f, -26.0f }, true }, // 24 dB, and room for the band chips
        { "noise-burst tail", traceFocusReverb, 30, R"({ "short_noise_burst": { "curve_time_sec": [ 0, 1, 3 ], "tail_envelope_db": [ 0, -30, -70 ] } })", Plotted::narrow, { 0.0f, 3.0f, -72.8f, 2.8f }, false },
        { "stereo metrics", traceFocusReverb, 32, R"({ "stereo": { "late_tail_width_like": 0.42, "late_tail_correlation": -0.3 } })", Plotted::whole, { 0.0f, 2.0f, -1.0f, 1.2f }, false },
        { "stereo waveforms", traceFocusReverb, 32, R"({ "stereo": { "time_sec": [ 0.5, 1, 1.5 ], "left_waveform": [ 0.9, -0.2, 0.1 ], "right_waveform": [ -0.4, 0.3, null ] } })", Plotted::narrow, { 0.5f, 1.5f, -0.99f, 0.99f }, false },
    };

    for (const auto& c : cases)
    {
        const auto painted = paintChart (c.kind, c.chart, c.measured);
        const auto& view = painted.view;
        // paintChart starts from a valid view, so this fails only if a painter cleared validity.
        // The remaining checks are meaningless in that case, hence ASSERT.
        ASSERT_TRUE (view.valid) << c.name;

        // A painter that draws nothing must both leave the earlier plot untouched and report the
        // shared empty-chart text.
        if (c.plot == Plotted::nothing)
        {
            EXPECT_EQ (view.plotBounds, earlierPlot) << c.name;
            EXPECT_EQ (painted.message, emptyChartMessage()) << c.name;
            continue;
        }

        EXPECT_EQ (view.plotBounds, c.plot == Plotted::whole ? fullPlot : narrowed) << c.name;
        EXPECT_EQ (view.logX, c.logX) << c.name;
        // x is checked to 0.01 and y to 1e-3, because y expectations such as -3.396 come out of
        // padding arithmetic.
        EXPECT_NEAR (view.visible.x0, c.range.x0, 0.01f) << c.name;
        EXPECT_NEAR (view.visible.x1, c.range.x1, 0.01f) << c.name;
        EXPECT_NEAR (view.visible.y0, c.range.y0, 1.0e-3f) << c.name;
        EXPECT_NEAR (view.visible.y1, c.range.y1, 1.0e-3f) << c.name;
        // Without a zoom, the recorded full data range must end where the visible range ends.
        EXPECT_NEAR (view.dataBounds.x1, c.range.x1, 0.01f) << c.name; // no zoom: the full range
    }

    // When the release response is unavailable, chart 26 shows the section's own "reason" text.
    // The matching case above shows that it still registers a narrow plot from 0 to 20 ms while
    // doing so.
    EXPECT_EQ (paintChart (traceFocusComp, 26, R"({ "release_floor_burst": { "release_response_curve": { "available": false, "reason": "No recovery." } } })").message, "No recovery.");
    // Without any release_response_curve object, the painter falls back to a fixed sentence
    // instead of the section's reason.
    EXPECT_EQ (paintChart (traceFocusComp, 26, R"({ "release_floor_burst": {} })").message, "No reliable response curve for this trace.");
}

TEST (ChartPainters, AZoomWindowReplacesTheRangeAndTheDecayReferencesFollowIt)
{
    const auto decay = R"({ "impulse": { "decay_time_sec": [ 0, 1, 2 ], "decay_curve_db": [ 0, -30, -60 ] } })";
    // The zoom window covers 0.5..1.5 s and -40..-10 dB, so its top lies below the -5 dB reference
    // level.
    const ChartRange window { 0.5f, 1.5f, -40.0f, -10.0f };

    const auto whole = paintChart (traceFocusReverb, 28, decay);
    const auto zoomed = paintChart (traceFocusReverb, 28, decay, window);

    // A zoom replaces the visible range outright; it is not padded or clipped to the data.
    EXPECT_EQ (zoomed.view.visible.y0, -40.0f);
    EXPECT_EQ (zoomed.view.visible.x1, 1.5f);
    // Unzoomed, the full data range and the visible range coincide.
    EXPECT_EQ (whole.view.dataBounds.y0, whole.view.visible.y0);
    EXPECT_NE (zoomed.view.dataBounds.y0, whole.view.visible.y0); // the full range is recorded only while unzoomed

    // The -5 dB, RT20 and RT30 lines lie at their levels in data space: zoomed, -5 dB is off the plot.
    for (const auto& painted : { whole, zoomed })
    {
        const auto& visible = painted.view.visible;

        // The -5 dB start and the -25 / -35 dB ends of the RT20 and RT30 spans.
        for (auto level : { -5.0f, -25.0f, -35.0f })
        {
            // Maps the level into the same pixel row the painter would use. Unzoomed, with y from
            // -62.4 to 2.4, -25 dB gives 367 - 37.4 / 64.8 x 317 ≈ 184.
            const auto y = (int) std::lround (fullPlot.getBottom() - (level - visible.y0) / (visible.y1 - visible.y0) * fullPlot.getHeight());

            // A level above the visible top has no row. Zoomed to a -10 dB top, the -5 dB line is
            // skipped.
            if (level > visible.y1)
                continue;

            int marked = 0;

            // The scan stops 60 px short of the right edge. It accepts a mark on row y or y - 1,
            // to allow for rounding of the line's position.
            for (int x = (int) fullPlot.getX(); x < (int) fullPlot.getRight() - 60; ++x)
                marked += isMarked (painted.image.getPixelAt (x, y)) || isMarked (painted.image.getPixelAt (x, y - 1)) ? 1 : 0;

            // The line must cover more than 95 % of the scanned width: 0.95 x (528 - 60) = 444.6,
            // so at least 445 columns.
            EXPECT_GT (marked, (int) (0.95f * (fullPlot.getWidth() - 60.0f))) << level << " dB";
        }
    }
}

TEST (ChartPainters, StereoMetricBarsGrowFromTheZeroLine)
{
    const auto painted = paintChart (traceFocusReverb, 32, R"({ "stereo": { "late_tail_width_like": 0.42, "late_tail_correlation": -0.3 } })");
    // Rebuilds the bar rectangles from the same plot and visible range the painter used, so the
    // pixel checks below look inside the bars.
    const auto width = stereoBarRect (fullPlot, painted.view.visible, 0, 0.42f);
    const auto correlation = stereoBarRect (fullPlot, painted.view.visible, 1, -0.3f);

    EXPECT_LT (width.getBottom(), correlation.getBottom()); // one up from zero, one down
    // Both bars meet at the zero line: the width bar ends there, and the correlation bar starts
    // there and hangs below it.
    EXPECT_FLOAT_EQ (width.getBottom(), correlation.getY());

    const auto violet = painted.image.getPixelAt ((int) width.getCentreX(), (int) width.getCentreY());
    const auto cyan = painted.image.getPixelAt ((int) correlation.getCentreX(), (int) correlation.getCentreY());
    // The width bar is drawn bluish and the correlation bar greenish; each check demands a channel
    // lead of more than 60.
    EXPECT_GT (violet.getBlue(), violet.getGreen() + 60);
    EXPECT_GT (cyan.getGreen(), cyan.getRed() + 60);
    // Four pixels below the correlation bar's bottom, in the width bar's column, nothing is
    // painted.
    EXPECT_FALSE (isMarked (painted.image.getPixelAt ((int) width.getCentreX(), (int) correlation.getBottom() + 4)));

    // Missing metrics draw bars of height 0 at the zero line.
    const auto missing = paintChart (traceFocusReverb, 32, R"({ "stereo": {} })");
    // Missing metrics still give a valid view with no message, unlike the empty charts that
    // register nothing.
    EXPECT_TRUE (missing.view.valid);
    EXPECT_TRUE (missing.message.isEmpty());
}

TEST (ChartPainters, TheBandChartDrawsOnlyWithAFiniteBand)
{
    // The entry is passed for its chart metadata; the painter itself is called directly, so its
    // return value can be checked.
    const auto* chart = findChartDispatchEntry (25);

    const struct
    {
        const char* bands;
        bool drawn;
    } cases[] {
        { R"([ { "band": "Low", "pumping_depth_db": 0.4 }, { "band": "Mid", "pumping_depth_db": 2 } ])", true },
        { R"([ { "band": "Low", "pumping_depth_db": null } ])", false },
        { "[]", false },
        { "{}", false },
    };

    for (const auto& c : cases)
    {
        // The bands text is spliced in raw, so a list, an empty list or an object can stand there.
        const auto snapshot = traceOf (traceFocusMultibandComp, juce::String (R"({ "pink_noise_burst": { "band_limited_pumping": { "bands": )") + c.bands + " } } }");
        // A fresh interaction, whose view must stay invalid when the painter draws nothing.
        ChartInteraction interaction;
        ChartCanvas canvas (*snapshot, interaction);
        juce::Image image (juce::Image::ARGB, 600, 400, true);
        juce::Graphics g (image);

        // The painter's return value and the view's validity must both say whether a finite band
        // was drawn.
        EXPECT_EQ (paintBandPumpingChart (canvas, g, area, *chart), c.drawn) << c.bands;
        EXPECT_EQ (interaction.view.valid, c.drawn) << c.bands;

        if (! c.drawn)
        {
            // An undrawn band chart leaves no bright pixel anywhere: no axes, no bars and no text.
            EXPECT_EQ (brightPixels (image, image.getBounds()), 0) << c.bands;
        }
    }
}

TEST (ChartPainters, AMultiSeriesCurveRunsThroughItsPointsAndCutsNoCorner)
{
    // 2200 ms of envelope, 0 dB up to 1.105 s and -40 dB from 1.106 s: a drop, seen zoomed to
    // 60 ms. A stroke that skipped points would cross from one level to the other on a slant;
    // the curve itself falls only between 1.105 and 1.106 s.
    std::vector<float> times, levels;

    // 2200 points 1 ms apart, covering 0 to 2.199 s.
    for (int i = 0; i < 2200; ++i)
    {
        times.push_back ((float) i / 1000.0f);
        // 0 dB through index 1105 (1.105 s) and -40 dB from 1.106 s on, so the only fall lies
        // between those two points.
        levels.push_back (i <= 1105 ? 0.0f : -40.0f);
    }

    const auto curve = [&] (const char* time, const char* level)
    { return "\"" + juce::String (time) + "\": " + jsonArray (times) + ", \"" + level + "\": " + jsonArray (levels); };

    // Both the envelope and the decay series carry the same step, so either one cutting a corner
    // would show up.
    const auto measured = R"({ "impulse": { )" + curve ("curve_time_sec", "rms_envelope_db") + ", " + curve ("decay_time_sec", "decay_curve_db") + " } }";
    // The unzoomed y range is reused below, so the zoom magnifies only time.
    const auto whole = paintChart (traceFocusReverb, 27, measured).view.visible;
    // 60 ms spread over the 510 px narrowed plot is about 8.5 px per ms, so the 1 ms drop spans
    // roughly 8 px.
    const auto painted = paintChart (traceFocusReverb, 27, measured, ChartRange { 1.075f, 1.135f, whole.y0, whole.y1 });
    ASSERT_TRUE (painted.view.valid);

    const auto& plot = painted.view.plotBounds;
    const auto& visible = painted.view.visible;
    // The linear mapping from data to pixels inside the registered plot, matching the painter's.
    const auto pixel = [&] (float time, float level)
    {
        return juce::Point<float> (plot.getX() + (time - visible.x0) / (visible.x1 - visible.x0) * plot.getWidth(),
            plot.getBottom() - (level - visible.y0) / (visible.y1 - visible.y0) * plot.getHeight());
    };

    // Between the levels, before and after the drop, nothing is drawn; the drop itself is.
    const auto markedBetween = [&] (float from, float to)
    {
        // Rows from -8 to -32 dB stay clear of both level lines at 0 and -40 dB. Only a falling
        // stroke can mark them.
        const auto box = juce::Rectangle<float> (pixel (from, -8.0f), pixel (to, -32.0f)).toNearestInt();
        int marked = 0;

        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                marked += isMarked (painted.image.getPixelAt (x, y)) ? 1 : 0;

        return marked;
    };

    // Ends 0.4 ms (about 3 px) before 1.105 s. Any mark here would mean the stroke started falling
    // early.
    EXPECT_EQ (markedBetween (1.077f, 1.1046f), 0);
    EXPECT_EQ (markedBetween (1.1064f, 1.133f), 0);
    // The strip between 1.1046 and 1.1064 s holds the real drop, so it must carry marks.
    EXPECT_GT (markedBetween (1.1046f, 1.1064f), 0);
}

TEST (ChartPainters, AReliabilityFlagHeldAsNullStillRejectsTheCurvesEdges)
{
    // The first two points lie at 12 dB, the rest at 0; with the edge rule on they are not drawn, nor held by the range.
    const auto curve = R"("drive_db": [ -24, -18, -12, -6, 0, 6 ], "gain_change_db": [ 12, 12, 0, 0, 0, 0 ])";

    const struct
    {
        // Text appended after the curve's arrays; the empty case leaves the reliability flag out
        // entirely.
        const char* flag;
        bool edgesDrawn;
    } cases[] { { "", true }, { R"(, "is_release_measurement_reliable": null)", false }, { R"(, "is_release_measurement_reliable": true)", false } };

    for (const auto& c : cases)
    {
        // Chart 21 for a saturation trace, reading drive_db and gain_change_db from the
        // pink_noise_tone_shift section.
        const auto painted = paintChart (traceFocusSaturation, 21, juce::String (R"({ "pink_noise_tone_shift": { )") + curve + c.flag + " } }");
        // The range rises above 12 dB only if the two 12 dB points are kept, since padding lifts
        // y1 past them.
        EXPECT_EQ (painted.view.visible.y1 > 12.0f, c.edgesDrawn) << c.flag;
        ASSERT_EQ (painted.view.curves.size(), 1u) << c.flag;
        // Of the 6 points, the edge rule drops the first two and the last two and keeps the 2 in
        // between (-12 and -6 dB of drive).
        EXPECT_EQ (painted.view.curves.front().size(), c.edgesDrawn ? 6u : 2u) << c.flag;
        // Whether or not the edges are dropped, the chart says nothing in place of its curve.
        EXPECT_TRUE (painted.message.isEmpty()) << c.flag;
    }
}
} // namespace chart_painters_test
