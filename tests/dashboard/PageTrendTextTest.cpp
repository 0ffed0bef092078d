// The page sentences over small reports: the gate while a trace runs, every page's rule with
// its optional parts and availability, and the peak-deviation summary behind the curve pages.
#include "DashboardTestSupport.h"

#include "dashboard/PageTrendText.h"
#include "report/TraceCatalogue.h"

#include <gtest/gtest.h>

#include <limits>

using namespace dashboard_test;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

constexpr const char* pending = "Trend: this chart will summarize the measured tendency after Analyze finishes.";

ReportPage pageOfChart (int chart)
{
    return { "id", "Title", "Subtitle", chart, "The page's description." };
}

/** A finished trace of `kind` whose report holds the JSON `measured` as its "measured_behavior". */
PageTrendContext finishedTrace (int kind, const char* measured = "{}")
{
    PageTrendContext context;
    context.traceKind = kind;
    context.traceComplete = true;
    context.traceProgress = 1.0f;
    context.report = makeReport (measurementTypeKey (kind), testSetKey (kind), measured);
    return context;
}

struct SentenceCase
{
    int kind;
    int chart;
    const char* measured;
    const char* expected;
};

// One row per rule and branch; the measured JSON is the report's whole "measured_behavior".
const SentenceCase sentenceCases[] {
    // Summary and curve pages
    { traceFocusReverb, 0, "{}", "Trend: use the pages below to separate decay length, noise-burst recovery, frequency damping, and repeated-tail consistency." },
    { traceFocusDynamicEq, 0, "{}", "Trend: use the pages below to separate tone shape, phase timing, ringing, level sensitivity, and residual color." },
    { traceFocusSaturation, 0, "{}", "Trend: use the pages below to separate drive curve, band-dependent color, intermodulation, aliasing, and asymmetry." },
    { traceFocusEq, 1, R"({ "impulse": { "curve_frequency_hz": [60, 80, 100, 500, 1000, 2000, 4000], "magnitude_curve_db": [-1.2, -1.5, -0.4, 0.1, 0.6, 4.1, 1.2] } })", "Measured: main boost is +4.1 dB at 2.00 kHz; multiple bands move; median |change| 1.2 dB." },
    { traceFocusEq, 1, R"({ "impulse": { "curve_frequency_hz": [60, 80, 100, 500, 1000, 2000, 4000], "magnitude_curve_db": [0.1, 0.2, 0.4, 0.1, 0.6, 4.1, 1.2] } })", "Measured: main boost is +4.1 dB at 2.00 kHz; median |change| 0.4 dB." },
    { traceFocusEq, 1, R"({ "impulse": { "curve_frequency_hz": [100, 1000], "magnitude_curve_db": [3, -3] } })", "Measured: main boost is +3.0 dB at 100 Hz; median |change| 3.0 dB." },
    { traceFocusEq, 6, R"({ "sweep_magnitude_response": { "curve_frequency_hz": [100, 1000], "curve_db": [-3, 3] } })", "Measured: main cut is -3.0 dB at 100 Hz; median |change| 3.0 dB." },
    { traceFocusEq, 1, R"({ "impulse": { "curve_frequency_hz": [], "magnitude_curve_db": [] } })", "Measured: no stable EQ curve values are available for this page yet." },
    { traceFocusEq, 6, "{}", "Measured: no stable EQ curve values are available for this page yet." },
    { traceFocusEq, 2, R"({ "impulse": { "curve_frequency_hz": [100, 1000, 5000], "phase_curve_rad": [0.1, -1.57, 0.4] } })", "Measured: max |phase| is 1.57 rad at 1.00 kHz; median |phase| 0.40 rad." },
    { traceFocusEq, 2, R"({ "impulse": { "curve_frequency_hz": [100] } })", "Measured: no stable phase curve values are available for this page yet." },
    { traceFocusEq, 3, R"({ "impulse": { "curve_frequency_hz": [50, 500, 5000], "group_delay_curve_ms": [0.5, 2.5, -12.3] } })", "Measured: max |delay| is 12.3 ms at 5.00 kHz; median |delay| 2.50 ms." },
    { traceFocusEq, 3, "{}", "Measured: no stable group-delay values are available for this page yet." },
    { traceFocusEq, 5, R"({ "pink_noise_average_spectral_change": { "curve_frequency_hz": [200, 3000], "curve_db": [0.2, -0.9] } })", "Measured: broadband drop is -0.9 dB at 3.00 kHz; median |change| 0.9 dB." },
    { traceFocusEq, 5, R"({ "pink_noise_average_spectral_change": { "curve_frequency_hz": [200, 3000], "curve_db": [0.04, -0.02] } })", "Measured: broadband tone change is close to flat on the measured noise segment." },
    { traceFocusEq, 5, "{}", "Measured: broadband tone change is close to flat on the measured noise segment." },
    { traceFocusDynamicEq, 7, R"({ "level_dependency": { "difference_curve_db": [0.1, -0.5, 0.3] } })", "Trend: high and low level sweeps differ by up to +0.5 dB, so the EQ is level-reactive." },
    { traceFocusDynamicEq, 7, R"({ "level_dependency": { "difference_curve_db": [0.1, -0.49] } })", "Trend: high and low level sweeps track closely, so level-reactive EQ behavior is small." },
    { traceFocusEq, 8, R"({ "residual": { "residual_to_input_rms_db": -23.46 } })", "Measured: aligned residual is -23.5 dB relative to the input impulse. Treat this as a warning flag, not a spectrum." },
    { traceFocusEq, 8, R"({ "residual": { "residual_to_input_rms_db": null } })", "Measured: no reliable residual level is available for this run." },
    { traceFocusComp, 9, R"({ "static_curve": { "ratio_like": 4.0001, "threshold_like_db": -27.0103 } })", "Trend: static curve reads near 4.00:1 above about -27.0 dB." },
    { traceFocusLimiter, 9, R"({ "static_curve": { "threshold_like_db": null } })", "Trend: static curve reads near 1.00:1 above about 0.0 dB." }, // the snapshot's readings

    // Dynamics pages
    { traceFocusComp, 10, R"({ "short_burst": { "measurement_available": true, "attack_63_percent_ms": 12 } })", "Measured: attack is about 12.0 ms and release is about -- on the selected short burst." },
    { traceFocusComp, 10, R"({ "short_burst": { "measurement_available": true, "release_63_percent_ms": 150.5, "steady_gr_like_db": -3 } })", "Measured: attack is about -- and release is about 151 ms on the selected short burst." },
    { traceFocusComp, 10, R"({ "short_burst": { "measurement_available": true, "attack_63_percent_ms": 22.78, "attack_measurement_is_reliable": true, "release_63_percent_ms": 6, "release_measurement_is_reliable": false } })", "Measured: attack is about 22.8 ms and release is about -- on the selected short burst." },
    { traceFocusComp, 10, R"({ "short_burst": { "measurement_available": true, "attack_63_percent_ms": 6, "attack_measurement_is_reliable": false, "release_63_percent_ms": 6, "release_measurement_is_reliable": false, "steady_gr_like_db": 11.24 } })", "Measured: steady gain reduction 11.2 dB. Attack/release crossings were not stable enough to quote." },
    { traceFocusComp, 10, R"({ "short_burst": { "measurement_available": true } })", "Measured: steady gain reduction 0.0 dB. Attack/release crossings were not stable enough to quote." },
    { traceFocusComp, 10, R"({ "short_burst": { "measurement_available": true, "steady_gr_like_db": -3.2, "off_residual_peak_dbfs": -61.4, "off_tail_duration_above_minus60_ms": 35 } })", "Measured: steady gain reduction 3.2 dB; off residual peak -61.4 dB; tail above -60 dBFS 35.0 ms. Attack/release crossings were not stable enough to quote." },
    { traceFocusComp, 10, R"({ "short_burst": { "measurement_available": false, "attack_63_percent_ms": 12 } })", "Measured: short-burst data is not available in this report." },
    { traceFocusComp, 11, R"({ "click_train": { "measurement_available": true, "median_leakage_vs_low_level_gain_db": [-0.05, -2.34, 0.5] } })", "Trend: transients get extra level change up to -2.3 dB versus the low-level reference." },
    { traceFocusLimiter, 11, R"({ "click_train": { "measurement_available": false, "median_leakage_vs_low_level_gain_db": [-4] } })", "Measured: click train was not captured in the current trace. Re-run Comp Trace to measure this page." },
    { traceFocusComp, 12, R"({ "soft_click_train": { "measurement_available": true, "median_leakage_vs_low_level_gain_db": [0.05, -0.09] } })", "Trend: transient peaks stay close to the reference level across the tested range." },
    { traceFocusComp, 12, "{}", "Measured: click train was not captured in the current trace. Re-run Comp Trace to measure this page." },
    { traceFocusLimiter, 13, R"({ "soft_transient_train": { "measurement_available": true, "median_leakage_vs_low_level_gain_db": [-1.0, 0.2] } })", "Measured: softened transient peaks change by up to -1.0 dB versus the low-level reference." },
    { traceFocusLimiter, 13, R"({ "soft_transient_train": { "measurement_available": true, "median_leakage_vs_low_level_gain_db": [] } })", "Measured: softened transient peaks stay close to the reference level across the tested range." },
    { traceFocusLimiter, 13, "{}", "Measured: soft-transient limiter data is not available in this report." },
    { traceFocusLimiter, 14, R"({ "low_transient_recovery": { "measurement_available": true, "floor_gr_like_db": 2.5, "floor_level_before_db": -40, "floor_level_after_db": -38.5 } })", "Measured: low-level recovery floor GR 2.5 dB; floor -40.0 dB before, -38.5 dB after." },
    { traceFocusLimiter, 14, R"({ "low_transient_recovery": { "measurement_available": true, "floor_level_after_db": -38.5 } })", "Measured: low-level recovery; floor -- before, -38.5 dB after." },
    { traceFocusLimiter, 14, R"({ "low_transient_recovery": { "measurement_available": true } })", "Measured: low-level recovery." },
    { traceFocusLimiter, 14, "{}", "Measured: low-transient recovery data is not available in this report." },
    { traceFocusLimiter, 15, R"({ "loudness_steps": { "measurement_available": true, "output_crest_db": [9.4, 6.24, 12] } })", "Measured: loudness-step rows captured; lowest output crest factor is 6.2 dB." },
    { traceFocusLimiter, 15, "{}", "Measured: loudness-step data is not available in this report." },
    { traceFocusComp, 23, "{}", "Trend: long-burst recovery shows whether sustained compression releases smoothly or stays pinned after loud material." },
    { traceFocusComp, 24, R"({ "level_ramp": { "hysteresis_width_db": -0.5 } })", "Trend: rising and falling ramps diverge by about -0.5 dB, suggesting hysteresis or memory." },
    { traceFocusComp, 24, "{}", "Trend: rising and falling ramps are close, so hysteresis is not a dominant behavior." },
    { traceFocusComp, 25, R"({ "pink_noise_burst": { "measurement_available": true, "pumping_measurement_is_reliable": true, "pumping_depth_db": -0.6 } })", "Measured: broadband pumping depth -0.6 dB inside the measured noise burst." },
    { traceFocusComp, 25, R"({ "pink_noise_burst": { "measurement_available": true, "pumping_measurement_is_reliable": true, "pumping_depth_db": 0.2, "steady_gr_like_db": -4 } })", "Measured: broadband pumping is small in the measured burst window; steady gain reduction 4.0 dB." },
    { traceFocusComp, 25, R"({ "pink_noise_burst": { "measurement_available": true, "pumping_depth_db": -3, "steady_gr_like_db": -4 } })", "Measured: pumping curve was captured; steady gain reduction 4.0 dB, but the inner-on pumping depth was not reliable enough to quote." },
    { traceFocusLimiter, 25, "{}", "Measured: broadband pumping data is not available in this report." },
    { traceFocusComp, 26, R"({ "release_floor_burst": { "measurement_available": true, "is_release_measurement_reliable": true, "release_63_percent_ms": 180, "floor_level_before_db": -42 } })", "Measured: floor gain reduction 0.0 dB; floor -42.0 dB before, -- after; release 63% 180 ms." },
    { traceFocusComp, 26, R"({ "release_floor_burst": { "measurement_available": true, "release_63_percent_ms": 180, "floor_gr_like_db": -1.5 } })", "Measured: floor gain reduction 1.5 dB; release crossing not reliable." },
    { traceFocusComp, 26, R"({ "release_floor_burst": { "measurement_available": true, "is_release_measurement_reliable": true } })", "Measured: floor gain reduction 0.0 dB; release crossing not reliable." },
    { traceFocusComp, 26, "{}", "Measured: release-floor data is not available in this report." },

    // Saturation pages
    { traceFocusSaturation, 16, R"({ "sine_1k": { "measurement_available": false, "gain_change_db": [0, -0.4, -2.76] } })", "Measured: hottest 1 kHz drive changes gain by -2.8 dB." },
    { traceFocusSaturation, 16, R"({ "sine_1k": { "gain_change_db": [] } })", "Measured: 1 kHz saturation drive data is not available in this report." },
    { traceFocusSaturation, 17, R"({ "frequency_dependent_transfer": { "measurement_available": true, "rows": [{}, {}, {}] } })", "Measured: frequency-dependent transfer captured 3 low/mid/high drive rows." },
    { traceFocusSaturation, 17, "{}", "Measured: frequency-dependent transfer data is not available in this report." },
    { traceFocusSaturation, 18, R"({ "two_tone_imd": { "measurement_available": true, "input_rms_dbfs": -18, "output_rms_dbfs": -16.5 } })", "Measured: two-tone segment input -18.0 dB, output -16.5 dB." },
    { traceFocusSaturation, 18, "{}", "Measured: two-tone IMD data is not available in this report." },
    { traceFocusSaturation, 19, R"({ "hf_aliasing": { "measurement_available": true, "output_peak_dbfs": -0.3 } })", "Measured: high-frequency aliasing stress output peak -0.3 dB." },
    { traceFocusSaturation, 19, "{}", "Measured: HF aliasing data is not available in this report." },
    { traceFocusSaturation, 20, R"({ "transient_shape": { "measurement_available": true, "input_peak_dbfs": -6, "output_peak_dbfs": -7.26 } })", "Measured: transient peak moved from -6.0 dB to -7.3 dB." },
    { traceFocusSaturation, 20, "{}", "Measured: transient-shape data is not available in this report." },
    { traceFocusSaturation, 21, R"({ "pink_noise_tone_shift": { "measurement_available": true, "mean_gain_change_db": 0.42 } })", "Measured: pink-noise mean gain change +0.4 dB." },
    { traceFocusSaturation, 21, "{}", "Measured: pink-noise tone-shift data is not available in this report." },
    { traceFocusSaturation, 22, R"({ "dc_offset_asymmetry": { "measurement_available": true, "rows": [{}, {}, {}, {}, {}] } })", "Measured: DC/asymmetry captured 5 offset rows." },
    { traceFocusSaturation, 22, "{}", "Measured: DC/asymmetry data is not available in this report." },

    // Reverb pages
    { traceFocusReverb, 27, R"({ "impulse": { "rt60_estimated_from_rt30_ms": 1187.5, "rt60_estimated_from_rt20_ms": 1300, "pre_delay_like_ms": 8.26 } })", "Measured: RT-like decay is about 1188 ms; pre-delay-like response 8.26 ms." },
    { traceFocusReverb, 27, R"({ "impulse": { "rt60_estimated_from_rt30_ms": null, "rt60_estimated_from_rt20_ms": 1150 } })", "Measured: RT-like decay is about 1150 ms." },
    { traceFocusReverb, 27, R"({ "impulse": { "rt60_estimated_from_rt30_ms": 480, "pre_delay_like_ms": 0 } })", "Measured: RT-like decay is about 480 ms; pre-delay-like response 0 ms." },
    { traceFocusReverb, 27, "{}", "Measured: RT-like decay was not stable enough to quote." },
    { traceFocusReverb, 28, R"({ "impulse": { "rt60_estimated_from_rt20_ms": 1150 } })", "Measured: RT-like decay of the impulse envelope is about 1150 ms; the integrated decay shows its shape." },
    { traceFocusReverb, 28, "{}", "Measured: integrated decay did not provide a stable RT-like estimate." },
    { traceFocusReverb, 29, "{}", "Measured: tail spectrum is split into early, mid, and late windows; compare the relative slopes rather than absolute level." },
    { traceFocusReverb, 30, R"({ "short_noise_burst": { "decay_20db_ms": 400, "decay_40db_ms": 800, "tail_rms_dbfs": -48.2 } })", "Measured: noise-burst tail reaches -20 dB in 400 ms; -40 dB in 800 ms; tail RMS -48.2 dB." },
    { traceFocusReverb, 30, R"({ "short_noise_burst": { "decay_40db_ms": 800 } })", "Measured: noise-burst tail; -40 dB in 800 ms." },
    { traceFocusReverb, 31, R"({ "band_decay": { "low_rt60_like_ms": 1300, "mid_rt60_like_ms": 1200, "high_rt60_like_ms": 950, "high_to_mid_decay_ratio": 0.7917 } })", "Measured: low 1300 ms, mid 1200 ms, high 950 ms; high/mid ratio 0.79." },
    { traceFocusReverb, 31, "{}", "Measured: low --, mid --, high --." },
    { traceFocusReverb, 32, R"({ "stereo": { "late_tail_width_like": 0.35, "late_tail_correlation": 0.912 } })", "Measured: stereo evidence width 0.35; correlation 0.91." },
    { traceFocusReverb, 32, "{}", "Measured: stereo evidence." },
    { traceFocusReverb, 33, R"({ "impulse_train": { "tail_peak_span_db": 1.26 } })", "Measured: repeated impulse tail peaks span about +1.3 dB across the train." },
    { traceFocusReverb, 33, "{}", "Measured: repeated impulse consistency was not available in this run." },
};
} // namespace

TEST (PageTrendText, EveryPageReadsItsReportSection)
{
    for (const auto& c : sentenceCases)
        EXPECT_EQ (buildPageTrendText (finishedTrace (c.kind, c.measured), pageOfChart (c.chart)), juce::String (c.expected))
            << "kind " << c.kind << ", chart " << c.chart << ", " << c.measured;
}

TEST (PageTrendText, GateAndSnapshotReadings)
{
    const struct
    {
        bool complete;
        float progress;
        int chart;
        float latencyMs, ratioLike, thresholdLikeDb;
        const char* expected;
    } cases[] {
        { false, 0.6f, 1, 0.0f, 1.0f, 0.0f, pending },
        { false, 0.6f, 40, 0.0f, 1.0f, 0.0f, pending },
        { false, 0.6f, 0, 0.0f, 1.0f, 0.0f, "Trend: use the pages below to separate static compression, timing, transient handling, pumping, and release behavior." },
        { false, 0.999f, 4, 0.2f, 1.0f, 0.0f, "Trend: impulse response is compact, with little visible timing smear." },
        { true, 0.0f, 4, 12.3f, 1.0f, 0.0f, "Trend: impulse timing shows about 12.3 ms of latency/alignment offset." },
        { true, 1.0f, 4, 0.26f, 1.0f, 0.0f, "Trend: impulse timing shows about 0.260 ms of latency/alignment offset." },
        { true, 1.0f, 4, notANumber, 1.0f, 0.0f, "Trend: impulse response is compact, with little visible timing smear." },
        { true, 1.0f, 9, 0.0f, 4.0001f, -27.0103f, "Trend: static curve reads near 4.00:1 above about -27.0 dB." },
        { true, 1.0f, 9, 0.0f, notANumber, notANumber, "Trend: static curve reads near --:1 above about --." },
        { true, 1.0f, 40, 0.0f, 1.0f, 0.0f, "The page's description." },
        { true, 1.0f, -1, 0.0f, 1.0f, 0.0f, "The page's description." },
    };

    for (const auto& c : cases)
    {
        auto context = finishedTrace (traceFocusComp);
        context.traceComplete = c.complete;
        context.traceProgress = c.progress;
        context.latencyMs = c.latencyMs;
        context.ratioLike = c.ratioLike;
        context.thresholdLikeDb = c.thresholdLikeDb;
        EXPECT_EQ (buildPageTrendText (context, pageOfChart (c.chart)), juce::String (c.expected))
            << "complete " << c.complete << ", progress " << c.progress << ", chart " << c.chart;
    }

    // A report of another trace kind has no sections for this dashboard.
    auto context = finishedTrace (traceFocusComp, R"({ "short_burst": { "measurement_available": true, "attack_63_percent_ms": 12 } })");
    context.traceKind = traceFocusLimiter;
    EXPECT_EQ (buildPageTrendText (context, pageOfChart (10)), "Measured: short-burst data is not available in this report.");
}

TEST (PageTrendText, PeakDeviationSummary)
{
    const struct
    {
        std::vector<float> xs, values;
        PeakDeviationSummary expected;
    } cases[] {
        { { 1, 2, 3, 4 }, { 1, -4, 2, 3 }, { true, -4.0f, 2.0f, 4.0f, 3.0f } }, // even count: the upper middle
        { { 1, 2, 3 }, { 3, -3, 1 }, { true, 3.0f, 1.0f, 3.0f, 3.0f } }, // equal magnitudes: the first wins
        { { 1, notANumber, 3, 4, 5 }, { notANumber, 9, 2, -infinity, -5 }, { true, -5.0f, 5.0f, 5.0f, 5.0f } },
        { { 1, 2 }, { 1, 2, 50 }, { true, 2.0f, 2.0f, 2.0f, 2.0f } }, // only the common length
        { { 1, 2, 3 }, { 0.5f }, { true, 0.5f, 1.0f, 0.5f, 0.5f } },
        { { notANumber }, { 7 }, {} },
        { {}, {}, {} },
    };

    for (const auto& c : cases)
    {
        const auto summary = summarisePeakDeviation (c.xs, c.values);
        EXPECT_EQ (summary.valid, c.expected.valid) << testing::PrintToString (c.values);
        EXPECT_EQ (summary.peakValue, c.expected.peakValue) << testing::PrintToString (c.values);
        EXPECT_EQ (summary.peakX, c.expected.peakX) << testing::PrintToString (c.values);
        EXPECT_EQ (summary.peakMagnitude, c.expected.peakMagnitude) << testing::PrintToString (c.values);
        EXPECT_EQ (summary.medianMagnitude, c.expected.medianMagnitude) << testing::PrintToString (c.values);
    }
}
