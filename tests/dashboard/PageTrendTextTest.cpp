// The page sentences over small reports: the gate while a trace runs, every page's rule with
// its optional parts and availability, and the peak-deviation summary behind the curve pages.
#include "DashboardTestSupport.h"

#include "dashboard/PageTrendText.h"
#include "report/TraceCatalogue.h"

#include <gtest/gtest.h>

#include <limits>

namespace page_trend_text_test
{
using namespace dashboard_test;

namespace
{
// Checks buildPageTrendText, which turns a trace's report and a page's chart number into one
// sentence, and summarisePeakDeviation, the curve summary its frequency pages quote. A table of
// rows pairs a trace kind, a chart and a "measured_behavior" JSON with the exact sentence
// expected. finishedTrace wraps that JSON in a report whose keys match the kind, and pageOfChart
// wraps the chart in a page. Other tests vary completion and progress to show the gate, hide the
// current trace to show how a saved trace's report and label are quoted, and feed raw arrays with
// NaN and infinity to the peak summary.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
// Used negated in the peak-summary cases, so that an infinite value is shown to be dropped rather
// than taken as the largest magnitude.
constexpr float infinity = std::numeric_limits<float>::infinity();

// The sentence that every gated page except the summary page shows. GateAndFallbacks expects it at
// 0.6 progress without completion, for a known chart and for an unknown one alike.
constexpr const char* pending = "Trend: this chart will summarize the measured tendency after Analyze finishes.";

// Builds a page whose only varying field is the chart number, which picks the sentence rule. The
// description is what a finished trace returns for a chart that has no rule, as charts 40 and -1
// show.
ReportPage pageOfChart (int chart)
{
    // None of the id, title or subtitle text appears in any expected sentence; only the chart and
    // the description reach the output.
    return { "id", "Title", "Subtitle", chart, "The page's description." };
}

/** A finished trace of `kind` whose report holds the JSON `measured` as its "measured_behavior". */
PageTrendContext finishedTrace (int kind, const char* measured = "{}")
{
    // Fields not set here, such as currentShown, savedDrawn, savedReport and savedLabel, keep the
    // context's defaults; WithCurrentHiddenTheSavedTraceIsQuoted sets them explicitly.
    PageTrendContext context;
    context.traceKind = kind;
    // Complete with full progress opens the gate, so the table rows test only the rules.
    // GateAndFallbacks overrides both fields afterwards to probe the gate itself.
    context.traceComplete = true;
    context.traceProgress = 1.0f;
    // The report's measurement-type and test-set keys are derived from the same kind, so the
    // report belongs to this trace. The last check in GateAndFallbacks breaks that pairing by
    // changing traceKind afterwards.
    context.report = makeReport (measurementTypeKey (kind), testSetKey (kind), measured);
    return context;
}

// One table row: a trace kind, a chart number, the report's whole "measured_behavior" JSON, and
// the sentence expected, compared character for character.
struct SentenceCase
{
    // Picks the report keys through finishedTrace and, together with the chart, which rule
    // applies.
    int kind;
    // The same chart number reads differently per kind. Chart 9 quotes a ratio and threshold for
    // comp, but for limiter it quotes the held-down amount and peak ceiling. Chart 0 gives each
    // kind its own summary sentence.
    int chart;
    // Raw JSON text; "{}" is a report with no sections, which most pages answer with a
    // not-measured or not-available sentence rather than a placeholder value.
    const char* measured;
    const char* expected;
};

// One row per rule and branch; the measured JSON is the report's whole "measured_behavior".
// No sentence quotes a value the report lacks as "--": it says so in words.
const SentenceCase sentenceCases[] {
    // Summary and curve pages
    { traceFocusReverb, 0, "{}", "Trend: use the pages below to separate decay length, noise-burst recovery, frequency damping, and repeated-tail consistency." },
    { traceFocusDynamicEq, 0, "{}", "Trend: use the pages below to separate tone shape, phase timing, ringing, level sensitivity, and residual color." },
    { traceFocusSaturation, 0, "{}", "Trend: use the pages below to separate drive curve, band-dependent color, intermodulation, aliasing, and asymmetry." },
    { traceFocusEq, 1, R"({ "impulse": { "curve_frequency_hz": [60, 80, 100, 500, 1000, 2000, 4000], "magnitude_curve_db": [-1.2, -1.5, -0.4, 0.1, 0.6, 4.1, 1.2] } })", "Measured: main boost is +4.1 dB at 2.00 kHz; multiple bands move; median |change| 1.2 dB." },
    { traceFocusEq, 1, R"({ "impulse": { "curve_frequency_hz": [60, 80, 100, 500, 1000, 2000, 4000], "magnitude_curve_db": [0.1, 0.2, 0.4, 0.1, 0.6, 4.1, 1.2] } })", "Measured: main boost is +4.1 dB at 2.00 kHz; median |change| 0.4 dB." },
    { traceFocusEq, 1, R"({ "impulse": { "curve_frequency_hz": [100, 1000], "magnitude_curve_db": [3, -3] } })", "Measured: main boost is +3 dB at 100 Hz; median |change| 3 dB." },
    { traceFocusEq, 6, R"({ "sweep_magnitude_response": { "curve_frequency_hz": [100, 1000], "curve_db": [-3.456, 3] } })", "Measured: main cut is -3.46 dB at 100 Hz; median |change| 3.46 dB." },
    // A hundredth of a dB is no boost: a flat curve says so.
    { traceFocusDynamicEq, 1, R"({ "impulse": { "curve_frequency_hz": [100, 2960, 8000], "magnitude_curve_db": [0, 0.01, -0.004] } })", "Measured: the response is flat; no frequency is boosted or cut." },
    // The sweep cuts where the impulse did not: the impulse played below the threshold.
    { traceFocusDynamicEq, 1, R"({ "impulse": { "curve_frequency_hz": [100, 1000], "magnitude_curve_db": [0, 0.004] }, "sweep_magnitude_response": { "curve_frequency_hz": [100, 1000], "curve_db": [0, -9.87] } })", "Measured: the response is flat; no frequency is boosted or cut at the impulse's level, which played below the threshold the sweep crossed." },
    { traceFocusEq, 1, R"({ "impulse": { "curve_frequency_hz": [100, 1000], "magnitude_curve_db": [0, 0.004] }, "sweep_magnitude_response": { "curve_frequency_hz": [100, 1000], "curve_db": [0, -9.87] } })", "Measured: the response is flat; no frequency is boosted or cut." },
    { traceFocusEq, 1, R"({ "impulse": { "curve_frequency_hz": [], "magnitude_curve_db": [] } })", "Measured: no stable EQ curve values are available for this page yet." },
    { traceFocusEq, 6, "{}", "Measured: no stable EQ curve values are available for this page yet." },
    { traceFocusEq, 2, R"({ "impulse": { "curve_frequency_hz": [100, 1000, 5000], "phase_curve_rad": [0.1, -1.57, 0.4] } })", "Measured: max |phase| is 1.57 rad at 1.00 kHz; median |phase| 0.40 rad." },
    { traceFocusEq, 2, R"({ "impulse": { "curve_frequency_hz": [100, 19100], "phase_curve_rad": [3.05, -15.708] } })", "Measured: max |phase| is 15.7 rad at 19.1 kHz; median |phase| 15.7 rad." },
    { traceFocusEq, 2, R"({ "impulse": { "curve_frequency_hz": [70.5, 1000], "phase_curve_rad": [4e-9, -1e-9] } })", "Measured: the phase is flat; no frequency is shifted." },
    { traceFocusEq, 2, R"({ "impulse": { "curve_frequency_hz": [100] } })", "Measured: no stable phase curve values are available for this page yet." },
    { traceFocusEq, 3, R"({ "impulse": { "curve_frequency_hz": [50, 500, 5000], "group_delay_curve_ms": [0.5, 2.5, -12.3] } })", "Measured: max |delay| is 12.3 ms at 5.00 kHz; median |delay| 2.50 ms." },
    { traceFocusEq, 3, R"({ "impulse": { "curve_frequency_hz": [50, 500, 5000], "group_delay_curve_ms": [1e-10, -2e-10, 0] } })", "Measured: the group delay is flat; no frequency is delayed." }, // numerical dust is a zero, and has no place
    { traceFocusEq, 3, "{}", "Measured: no stable group-delay values are available for this page yet." },
    { traceFocusEq, 4, R"({ "impulse": { "latency_ms": 12.31 } })", "Trend: impulse timing shows about 12.3 ms of latency/alignment offset." },
    { traceFocusEq, 4, R"({ "impulse": { "latency_ms": 0.2 } })", "Trend: impulse timing shows no latency/alignment offset; no impulse response was kept to show its ringing." },
    // "Compact" is the drawn response's: its largest swing from 1 ms after the peak, and whether it swings about zero.
    { traceFocusEq, 4, R"({ "impulse": { "latency_ms": 0, "impulse_time_ms": [-0.5, 0, 0.5, 1, 1.5, 2], "impulse_response": [0, 1, 0.3, 0.004, -0.003, 0.001] } })", "Trend: impulse response is compact, with little visible timing smear: from 1 ms after its peak it stays within \u00b10.4% of it." },
    { traceFocusEq, 4, R"({ "impulse": { "latency_ms": 0, "impulse_time_ms": [0, 1, 1.5, 2, 2.5, 3], "impulse_response": [1, 0.045, -0.04, 0.043, -0.041, 0.04] } })", "Trend: impulse response rings: from 1 ms after its peak it still swings to \u00b14.5% of it, so the target keeps resonating." },
    { traceFocusEq, 4, R"({ "impulse": { "latency_ms": 0, "impulse_time_ms": [0, 1, 2, 3], "impulse_response": [1, 0.19, 0.15, 0.12] } })", "Trend: impulse response is not compact: from 1 ms after its peak it still holds 19% of it, a slow tail rather than a clean spike." },
    { traceFocusEq, 4, R"({ "impulse": { "latency_ms": 12.31, "impulse_time_ms": [0, 1, 2], "impulse_response": [1, 0.001, 0] } })", "Trend: impulse timing shows about 12.3 ms of latency/alignment offset; the impulse response is compact, with little visible timing smear: from 1 ms after its peak it stays within \u00b10.1% of it." },
    { traceFocusEq, 4, R"({ "impulse": { "latency_ms": null } })", "Measured: impulse latency was not measured in this trace." },
    { traceFocusEq, 5, R"({ "pink_noise_average_spectral_change": { "curve_frequency_hz": [200, 3000], "curve_db": [0.2, -0.9] } })", "Measured: broadband drop is -0.9 dB at 3.00 kHz; median |change| 0.9 dB." },
    { traceFocusEq, 5, R"({ "pink_noise_average_spectral_change": { "curve_frequency_hz": [200, 3000], "curve_db": [0.04, -0.02] } })", "Measured: broadband tone change is close to flat on the measured noise segment." },
    { traceFocusEq, 5, "{}", "Measured: broadband tone change is close to flat on the measured noise segment." },
    // The signed extreme of high minus low, as the chart draws it: a dip reads as one.
    { traceFocusDynamicEq, 7, R"({ "level_dependency": { "curve_frequency_hz": [100, 1000, 5000], "difference_curve_db": [0.1, -5.72, 0.3] } })", "Trend: high minus low level sweep reaches -5.72 dB at 1.00 kHz (the quiet sweep higher), so the EQ is level-reactive." },
    { traceFocusDynamicEq, 7, R"({ "level_dependency": { "curve_frequency_hz": [100, 1000], "difference_curve_db": [0.1, 0.5] } })", "Trend: high minus low level sweep reaches +0.5 dB at 1.00 kHz (the loud sweep higher), so the EQ is level-reactive." },
    // The report's own figures call the sweeps very similar: the difference is quoted, not called a reaction.
    { traceFocusDynamicEq, 7, R"({ "level_dependency": { "curve_frequency_hz": [100, 1000], "difference_curve_db": [0.1, -0.57], "mean_curve_difference_db": 0.08, "max_curve_difference_db": 0.57 } })", "Trend: high minus low level sweep reaches -0.57 dB at 1.00 kHz (the quiet sweep higher), so level-reactive EQ behavior is small." },
    { traceFocusDynamicEq, 7, R"({ "level_dependency": { "curve_frequency_hz": [100, 1000], "difference_curve_db": [0.1, -0.57], "mean_curve_difference_db": 0.2, "max_curve_difference_db": 0.57 } })", "Trend: high minus low level sweep reaches -0.57 dB at 1.00 kHz (the quiet sweep higher), so the EQ is level-reactive." },
    { traceFocusDynamicEq, 7, R"({ "level_dependency": { "curve_frequency_hz": [100, 1000], "difference_curve_db": [0.1, -0.49] } })", "Trend: high and low level sweeps track closely, so level-reactive EQ behavior is small." },
    { traceFocusDynamicEq, 7, R"({ "level_dependency": { "difference_curve_db": [] } })", "Measured: level dependency was not measured in this trace." },
    { traceFocusEq, 8, R"({ "residual": { "residual_to_input_rms_db": -23.46 } })", "Measured: aligned residual is -23.5 dB relative to the input impulse. Treat this as a warning flag, not a spectrum." },
    { traceFocusEq, 8, R"({ "residual": { "residual_rms_dbfs": -120, "residual_to_input_rms_db": -64.18 } })", "Measured: aligned residual is silent; nothing remains after subtracting the aligned reference." }, // the floor less the input is no level
    { traceFocusEq, 8, R"({ "residual": { "residual_rms_dbfs": -120, "residual_peak_dbfs": -97.2, "residual_to_input_rms_db": -64.18 } })", "Measured: aligned residual RMS is silent, but its peak reaches -97.2 dBFS after subtracting the aligned reference." }, // a peak above the floor is measured
    { traceFocusEq, 8, R"({ "residual": { "residual_to_input_rms_db": null } })", "Measured: no reliable residual level is available for this run." },

    // Static curves: the report's figures only, never the live readings.
    { traceFocusComp, 9, R"({ "static_curve": { "measured_input_rms_db": [-40, -30, -20, -10], "measured_output_rms_db": [-40, -30, -27.5, -25], "ratio_like": 4.0001, "slope_above_threshold": 0.24999, "threshold_like_db": -27.0103 } })", "Trend: static curve reads near 4.00:1 above about -27 dBFS." },
    { traceFocusComp, 9, R"({ "static_curve": { "measured_input_rms_db": [-12, -9, -6, -3], "measured_output_rms_db": [-12, -9, -6.5, -6], "makeup_gain_like_db": 0, "ratio_like": 1, "slope_above_threshold": 1, "threshold_like_db": -6 } })", "Trend: static curve bends up to 3 dB below unity gain above about -6 dBFS; too few steps above it to read a ratio." },
    { traceFocusComp, 9, R"({ "static_curve": { "measured_input_rms_db": [-12, -9, -6, -3], "measured_output_rms_db": [-12, -9, -6, -6], "ratio_like": 1, "slope_above_threshold": 0.01, "threshold_like_db": -9 } })", "Trend: static curve holds flat above about -9 dBFS (ratio above 20:1)." },
    { traceFocusComp, 9, R"({ "static_curve": { "measured_input_rms_db": [-12, -9, -6, -3], "measured_output_rms_db": [-12, -9, -10, -11], "ratio_like": -1.5, "slope_above_threshold": -0.667, "threshold_like_db": -9 } })", "Trend: static curve output falls as the input rises above about -9 dBFS (ratio above 20:1)." },
    // A limiter's flat top: limiting, never "falls" for a slope of -1.6e-7.
    { traceFocusComp, 9, R"({ "static_curve": { "measured_input_rms_db": [-18, -15, -12, -9, -6], "measured_output_rms_db": [-18, -15, -13.082, -13.082, -13.082], "ratio_like": 100, "slope_above_threshold": -1.6e-7, "threshold_like_db": -13.082 } })", "Trend: static curve holds flat above about -13.1 dBFS: limiting (100:1 or more)." },
    { traceFocusMultibandComp, 9, R"({ "static_curve": { "measured_input_rms_db": [-40, -30], "measured_output_rms_db": [-40, -30], "ratio_like": 1, "slope_above_threshold": 1, "threshold_like_db": null } })", "Trend: static curve shows no compression threshold on the measured steps." },
    { traceFocusComp, 9, R"({ "static_curve": { "measured_input_rms_db": [-20], "measured_output_rms_db": [-24] } })", "Measured: static curve has one step so far, -20 dB in, -24 dB out." },
    { traceFocusComp, 9, R"({ "static_curve": { "ratio_like": 4, "threshold_like_db": -20 } })", "Measured: static curve was not measured in this trace." },
    { traceFocusComp, 9, "{}", "Measured: static curve was not measured in this trace." },
    // A limiter's curve has no ratio: how far its steps are held down and where its peaks end.
    { traceFocusLimiter, 9, R"({ "static_curve": { "measurement_available": true, "threshold_like_db": null, "max_gain_reduction_db": 8.734, "output_peak_dbfs": [-20.5, -1.02, -0.31, -0.3] } })", "Measured: largest gain reduction 8.73 dB; output peaks reach at most -0.3 dBFS." },
    { traceFocusLimiter, 9, R"({ "static_curve": { "measurement_available": true, "max_gain_reduction_db": 0, "output_peak_dbfs": [-20, 3.5] } })", "Measured: no step is held down; output peaks reach at most +3.5 dBFS." },
    { traceFocusLimiter, 9, R"({ "static_curve": { "measurement_available": false } })", "Measured: static ceiling curve was not measured in this trace." },

    // Dynamics pages
    { traceFocusComp, 10, R"({ "short_burst": { "measurement_available": true, "attack_63_percent_ms": 12 } })", "Measured: attack is about 12.0 ms on the selected short burst; release not measured." },
    { traceFocusComp, 10, R"({ "short_burst": { "measurement_available": true, "attack_63_percent_ms": 16.501, "release_63_percent_ms": 150.5, "steady_gr_like_db": -3 } })", "Measured: attack is about 16.5 ms and release is about 151 ms on the selected short burst." },
    { traceFocusComp, 10, R"({ "short_burst": { "measurement_available": true, "attack_63_percent_ms": 22.78, "attack_measurement_is_reliable": true, "release_63_percent_ms": 6, "release_measurement_is_reliable": false, "release_measurement_note": "63%: Target was already crossed inside the ignored boundary window; reported time should be treated cautiously. 90%: Measured after ignoring the first boundary window." } })", "Measured: attack is about 22.8 ms on the selected short burst; release not reliable: the 63% crossing lies inside the ignored boundary window." },
    { traceFocusComp, 10, R"({ "short_burst": { "measurement_available": true, "attack_63_percent_ms": 22.78, "attack_measurement_is_reliable": false, "attack_measurement_note": "63%: Measured after ignoring the first boundary window. 90%: Target crossing was not found in the reliable measurement region.", "release_63_percent_ms": 80, "release_measurement_is_reliable": true } })", "Measured: release is about 80.0 ms on the selected short burst; attack not reliable: the 90% crossing was not found in the measured region." },
    { traceFocusComp, 10, R"({ "short_burst": { "measurement_available": true, "attack_63_percent_ms": 6, "attack_measurement_is_reliable": false, "release_63_percent_ms": 6, "release_measurement_is_reliable": false, "steady_gr_like_db": 11.24 } })", "Measured: steady gain reduction 11.2 dB. Attack/release crossings were not stable enough to quote." },
    { traceFocusComp, 10, R"({ "short_burst": { "measurement_available": true, "steady_gr_like_db": -1.88, "attack_measurement_note": "Attack was not measured.", "release_measurement_note": "Release was not measured." } })", "Measured: steady gain reduction -1.88 dB. The short burst did not move the gain reduction enough to time attack or release." }, // no crossing was sought
    { traceFocusComp, 10, R"({ "short_burst": { "measurement_available": true, "steady_gr_like_db": -57, "attack_measurement_note": "Attack was not measured.", "release_measurement_note": "Release was not measured.", "attack_response_curve": { "reason": "Gain reduction did not rise after the event." } } })", "Measured: steady gain reduction -57 dB. The gain reduction did not rise after the burst started, so no attack or release was timed." }, // it fell instead
    { traceFocusComp, 10, R"({ "short_burst": { "measurement_available": true } })", "Measured: steady gain reduction not measured. Attack/release crossings were not stable enough to quote." },
    { traceFocusComp, 10, R"({ "short_burst": { "measurement_available": true, "steady_gr_like_db": -3.2, "off_residual_peak_dbfs": -61.4, "off_tail_duration_above_minus60_ms": 0 } })", "Measured: steady gain reduction -3.2 dB; off residual peak -61.4 dBFS; no tail above -60 dBFS. Attack/release crossings were not stable enough to quote." }, // 0 ms: no tail
    // A residual at the -120 dB floor is silence, said in words.
    { traceFocusComp, 10, R"({ "short_burst": { "measurement_available": true, "steady_gr_like_db": 48, "off_residual_peak_dbfs": -120, "off_tail_duration_above_minus60_ms": 0 } })", "Measured: steady gain reduction 48 dB; the output is silent after the burst. Attack/release crossings were not stable enough to quote." },
    { traceFocusComp, 10, R"({ "short_burst": { "measurement_available": false, "attack_63_percent_ms": 12 } })", "Measured: short-burst data is not available in this report." },
    { traceFocusComp, 11, R"({ "click_train": { "measurement_available": true, "median_leakage_vs_low_level_gain_db": [-0.05, -2.34, 0.5] } })", "Trend: transients get extra level change up to -2.34 dB versus the low-level reference." },
    { traceFocusLimiter, 11, R"({ "click_train": { "measurement_available": false, "median_leakage_vs_low_level_gain_db": [-4] } })", "Measured: click train was not captured in the current trace. Re-run Comp Trace to measure this page." },
    { traceFocusComp, 12, R"({ "soft_click_train": { "measurement_available": true, "median_leakage_vs_low_level_gain_db": [0.05, -0.09] } })", "Trend: transient peaks stay close to the reference level across the tested range." },
    { traceFocusComp, 12, "{}", "Measured: click train was not captured in the current trace. Re-run Comp Trace to measure this page." },
    { traceFocusLimiter, 13, R"({ "soft_transient_train": { "measurement_available": true, "median_leakage_vs_low_level_gain_db": [-1.0, 0.2] } })", "Measured: softened transient peaks change by up to -1 dB versus the low-level reference." },
    { traceFocusLimiter, 13, R"({ "soft_transient_train": { "measurement_available": true, "median_leakage_vs_low_level_gain_db": [] } })", "Measured: softened transient peaks stay close to the reference level across the tested range." },
    { traceFocusLimiter, 13, "{}", "Measured: soft-transient limiter data is not available in this report." },
    // The figures the chart's value box holds, under its names.
    { traceFocusLimiter, 14, R"({ "low_transient_recovery": { "measurement_available": true, "pumping_depth_db": 5.6712, "max_gr_like_db": 8.1 } })", "Measured: low-level recovery pumping 5.67 dB; largest gain reduction 8.1 dB." },
    { traceFocusLimiter, 14, R"({ "low_transient_recovery": { "measurement_available": true, "pumping_depth_db": 0.04, "max_gr_like_db": 5.67, "recovery_read_ms": 250 } })", "Measured: low-level recovery pumping 0.04 dB, the gain reduction still held 250 ms after a transient beyond what the quietest one leaves; largest gain reduction 5.67 dB." },
    { traceFocusLimiter, 14, R"({ "low_transient_recovery": { "measurement_available": true, "floor_gr_like_db": 2.5, "floor_level_before_db": -40, "floor_level_after_db": -38.5 } })", "Measured: low-level recovery floor GR 2.5 dB; floor -40 dBFS before, -38.5 dBFS after." },
    { traceFocusLimiter, 14, R"({ "low_transient_recovery": { "measurement_available": true, "floor_level_after_db": -38.5 } })", "Measured: low-level recovery floor not measured before, -38.5 dBFS after." },
    { traceFocusLimiter, 14, R"({ "low_transient_recovery": { "measurement_available": true } })", "Measured: low-level recovery figures were not measured in this trace." },
    { traceFocusLimiter, 14, "{}", "Measured: low-transient recovery data is not available in this report." },
    { traceFocusLimiter, 15, R"({ "loudness_steps": { "measurement_available": true, "output_crest_db": [9.4, 6.24, 12] } })", "Measured: loudness-step rows captured; lowest output crest factor is 6.24 dB." },
    { traceFocusLimiter, 15, R"({ "loudness_steps": { "measurement_available": true, "output_crest_db": [] } })", "Measured: loudness-step rows captured; lowest output crest factor is not measured." },
    { traceFocusLimiter, 15, "{}", "Measured: loudness-step data is not available in this report." },
    { traceFocusComp, 23, "{}", "Trend: long-burst recovery shows whether sustained compression releases smoothly or stays pinned after loud material." },
    { traceFocusComp, 24, R"({ "level_ramp": { "hysteresis_width_db": -0.5 } })", "Trend: rising and falling ramps diverge by about -0.5 dB, suggesting hysteresis or memory." },
    { traceFocusComp, 24, R"({ "level_ramp": { "hysteresis_width_db": 0 } })", "Trend: rising and falling ramps are close, so hysteresis is not a dominant behavior." },
    { traceFocusComp, 24, R"({ "level_ramp": { "hysteresis_width_db": null } })", "Measured: level-ramp hysteresis was not measured in this trace." },
    { traceFocusComp, 25, R"({ "pink_noise_burst": { "measurement_available": true, "pumping_measurement_is_reliable": true, "pumping_depth_db": -0.6 } })", "Measured: broadband pumping depth 0.6 dB inside the measured noise burst." },
    { traceFocusComp, 25, R"({ "pink_noise_burst": { "measurement_available": true, "pumping_measurement_is_reliable": true, "pumping_depth_db": 0.2, "steady_gr_like_db": -4 } })", "Measured: broadband pumping is small in the measured burst window; steady gain reduction -4 dB." },
    { traceFocusComp, 25, R"({ "pink_noise_burst": { "measurement_available": true, "pumping_depth_db": -3, "steady_gr_like_db": -4 } })", "Measured: pumping curve was captured; steady gain reduction -4 dB, but the inner-on pumping depth was not reliable enough to quote." },
    { traceFocusComp, 25, R"({ "pink_noise_burst": { "measurement_available": true, "pumping_measurement_is_reliable": true } })", "Measured: pumping curve was captured, but the inner-on pumping depth was not reliable enough to quote." },
    { traceFocusLimiter, 25, "{}", "Measured: broadband pumping data is not available in this report." },
    { traceFocusComp, 26, R"({ "release_floor_burst": { "measurement_available": true, "is_release_measurement_reliable": true, "release_63_percent_ms": 180, "floor_level_before_db": -42 } })", "Measured: floor gain reduction not measured; floor -42 dBFS before, not measured after; release 63% 180 ms." },
    { traceFocusComp, 26, R"({ "release_floor_burst": { "measurement_available": true, "release_63_percent_ms": 180, "floor_gr_like_db": -1.5, "is_release_measurement_reliable": false, "reliability_note": "Release measurement is unreliable." } })", "Measured: floor gain reduction -1.5 dB; release not reliable." },
    { traceFocusComp, 26, R"({ "release_floor_burst": { "measurement_available": true, "floor_gr_like_db": 0, "is_release_measurement_reliable": false, "reliability_note": "Detected burst did not create enough GR-like delta for release measurement." } })", "Measured: floor gain reduction 0 dB; release not reliable: detected burst did not create enough GR-like delta for release measurement." },
    { traceFocusComp, 26, R"({ "release_floor_burst": { "measurement_available": true, "is_release_measurement_reliable": true } })", "Measured: floor gain reduction not measured; release not measured." },
    { traceFocusComp, 26, "{}", "Measured: release-floor data is not available in this report." },

    // Saturation pages
    { traceFocusSaturation, 16, R"({ "sine_1k": { "measurement_available": false, "gain_change_db": [0, -0.4, -2.76] } })", "Measured: hottest 1 kHz drive changes gain by -2.76 dB." },
    { traceFocusSaturation, 16, R"({ "sine_1k": { "gain_change_db": [-0.4, null] } })", "Measured: hottest 1 kHz drive changes gain by -0.4 dB." },
    { traceFocusSaturation, 16, R"({ "sine_1k": { "gain_change_db": [] } })", "Measured: 1 kHz saturation drive data is not available in this report." },
    { traceFocusSaturation, 17, R"({ "frequency_dependent_transfer": { "measurement_available": true, "rows": [{}, {}, {}] } })", "Measured: frequency-dependent transfer captured 3 low/mid/high drive rows." },
    { traceFocusSaturation, 17, "{}", "Measured: frequency-dependent transfer data is not available in this report." },
    // A list of levels (one per drive step) is read as its range, not as one number.
    { traceFocusSaturation, 18, R"({ "two_tone_imd": { "measurement_available": true, "input_rms_dbfs": -18, "output_rms_dbfs": [-24.2, -12.04, -2.8] } })", "Measured: two-tone output -24.2 to -2.8 dBFS over the drive steps; the whole segment's input RMS is -18 dBFS." },
    { traceFocusSaturation, 18, R"({ "two_tone_imd": { "measurement_available": true, "input_rms_dbfs": -18, "output_rms_dbfs": [-24.2, -2.8], "gain_change_db": [-1.5, 3.25] } })", "Measured: two-tone output -24.2 to -2.8 dBFS over the drive steps, a gain change of -1.5 to +3.25 dB; the whole segment's input RMS is -18 dBFS." }, // per-step outputs never paired with the segment's input
    { traceFocusSaturation, 18, R"({ "two_tone_imd": { "measurement_available": true, "input_rms_dbfs": -18, "output_rms_dbfs": -16.5 } })", "Measured: two-tone segment input -18 dBFS, output -16.5 dBFS." },
    { traceFocusSaturation, 18, R"({ "two_tone_imd": { "measurement_available": true, "output_rms_dbfs": [null] } })", "Measured: two-tone segment input not measured, output not measured." },
    { traceFocusSaturation, 18, "{}", "Measured: two-tone IMD data is not available in this report." },
    { traceFocusSaturation, 19, R"({ "hf_aliasing": { "measurement_available": true, "output_peak_dbfs": -0.3 } })", "Measured: high-frequency aliasing stress output peak -0.3 dBFS." },
    { traceFocusSaturation, 19, "{}", "Measured: HF aliasing data is not available in this report." },
    { traceFocusSaturation, 20, R"({ "transient_shape": { "measurement_available": true, "input_peak_dbfs": -6, "output_peak_dbfs": -7.26 } })", "Measured: transient peak moved from -6 dBFS to -7.26 dBFS." },
    // The steps are drawn at their set levels: a figure at a point is the hottest step's, the overshooting peaks the segment's.
    { traceFocusSaturation, 20, R"({ "transient_shape": { "measurement_available": true, "input_peak_dbfs": 7.0225, "output_peak_dbfs": -0.797, "level_dbfs_peak": [-18, 6, 0], "peak_gain_change_db": [9.36, -7.8196, null] } })", "Measured: the hottest step, +6 dBFS, changes transient peaks by -7.82 dB; over the whole segment the transient peak moved from +7.02 dBFS to -0.8 dBFS." },
    { traceFocusSaturation, 20, "{}", "Measured: transient-shape data is not available in this report." },
    { traceFocusSaturation, 21, R"({ "pink_noise_tone_shift": { "measurement_available": true, "mean_gain_change_db": 0.42 } })", "Measured: pink-noise gain change +0.42 dB over the whole segment's level." },
    // The drawn steps' range, and the segment's overall change as what it is: not their mean.
    { traceFocusSaturation, 21, R"({ "pink_noise_tone_shift": { "measurement_available": true, "mean_gain_change_db": 3.7, "drive_db": [-24, 0, 6], "gain_change_db": [5.94, 4.5, 2.79] } })", "Measured: pink-noise gain change +2.79 to +5.94 dB across the drive steps; +3.7 dB over the whole segment's level." },
    { traceFocusSaturation, 21, "{}", "Measured: pink-noise tone-shift data is not available in this report." },
    { traceFocusSaturation, 22, R"({ "dc_offset_asymmetry": { "measurement_available": true, "rows": [{}, {}, {}, {}, {}] } })", "Measured: DC/asymmetry captured 5 offset rows." },
    { traceFocusSaturation, 22, "{}", "Measured: DC/asymmetry data is not available in this report." },

    // Reverb pages
    { traceFocusReverb, 27, R"({ "impulse": { "rt60_estimated_from_rt30_ms": 1187.5, "rt60_estimated_from_rt20_ms": 1300, "pre_delay_like_ms": 8.26 } })", "Measured: the tail's RT-like decay is about 1188 ms, fitted on the integrated decay's points from -5 to -35 dB below the tail's start, the direct sound left out; pre-delay-like response 8.26 ms." },
    { traceFocusReverb, 27, R"({ "impulse": { "rt60_estimated_from_rt30_ms": null, "rt60_estimated_from_rt20_ms": 1150, "pre_delay_like_ms": 0.0 } })", "Measured: the tail's RT-like decay is about 1150 ms, fitted on the integrated decay's points from -5 to -25 dB below the tail's start, the direct sound left out; pre-delay-like response 0 ms." }, // 0.0 is a value
    { traceFocusReverb, 27, "{}", "Measured: RT-like decay was not stable enough to quote." },
    // The curve the page draws, fitted over the range of the figure the report quotes: the RT20-based one here.
    { traceFocusReverb, 28, R"({ "impulse": { "rt60_estimated_from_rt20_ms": 1150, "decay_time_sec": [0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5, 0.55, 0.6, 0.65, 0.7, 0.75, 0.8], "decay_curve_db": [-0, -2.5, -5, -7.5, -10, -12.5, -15, -17.5, -20, -22.5, -25, -27.5, -30, -32.5, -35, -37.5, -40] } })", "Measured: the tail's integrated decay falls 60 dB in about 1200 ms at its slope from -5 to -25 dB." },
    { traceFocusReverb, 28, R"({ "impulse": { "decay_time_sec": [0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5, 0.55, 0.6, 0.65, 0.7, 0.75, 0.8], "decay_curve_db": [-0, -2.5, -5, -7.5, -10, -12.5, -15, -17.5, -20, -22.5, -25, -27.5, -30, -32.5, -35, -37.5, -40] } })", "Measured: integrated decay did not provide a stable RT-like estimate." }, // the report quotes no figure
    { traceFocusReverb, 28, "{}", "Measured: integrated decay did not provide a stable RT-like estimate." },
    { traceFocusReverb, 29, "{}", "Measured: tail spectrum is split into early, mid, and late windows; compare the relative slopes rather than absolute level." },
    { traceFocusReverb, 30, R"({ "short_noise_burst": { "decay_20db_ms": 400, "decay_40db_ms": 800, "tail_rms_dbfs": -48.2 } })", "Measured: noise-burst tail reaches -20 dB in 400 ms; -40 dB in 800 ms; tail RMS -48.2 dBFS." },
    // An echo after the first fall: back 9 dB above -20 dB for 30 ms.
    { traceFocusReverb, 30, R"({ "short_noise_burst": { "curve_time_sec": [0.1, 0.3, 0.5, 0.9, 0.91, 0.93, 1.4], "tail_envelope_db": [0, -45, -92, -11, -11, -11, -92], "decay_20db_ms": 300, "decay_40db_ms": 300 } })", "Measured: noise-burst tail first reaches -20 dB in 300 ms; first -40 dB in 300 ms; later echoes rise above -20 dB again." },
    // Ripple on a diffuse tail: 6 dB above -40 dB but only for 10 ms, and 5 dB above for 30 ms, is no echo.
    { traceFocusReverb, 30, R"({ "short_noise_burst": { "curve_time_sec": [0.1, 0.3, 0.5, 0.6, 0.61, 0.8, 0.81, 0.83, 1.4], "tail_envelope_db": [0, -25, -41, -34, -34, -35, -35, -35, -60], "decay_20db_ms": 300, "decay_40db_ms": 500 } })", "Measured: noise-burst tail reaches -20 dB in 300 ms; -40 dB in 500 ms." },
    { traceFocusReverb, 30, R"({ "short_noise_burst": { "decay_40db_ms": 800 } })", "Measured: noise-burst tail; -40 dB in 800 ms." },
    // A delay's tail: nothing drawn before its first echo at 300 ms, so the falls lie below that peak.
    { traceFocusReverb, 30, R"({ "short_noise_burst": { "curve_time_sec": [0.005, 0.1, 0.3, 0.35, 0.5, 0.7], "tail_envelope_db": [-92.7, -92.7, 0, -10, -25, -45], "decay_20db_ms": 500, "decay_40db_ms": 700 } })", "Measured: noise-burst tail peaks late, at 300 ms; reaches -20 dB below that peak at 500 ms; -40 dB below that peak at 700 ms." },
    // Within 3 dB of its top from the burst's end on: the echo's own ripple, no late peak.
    { traceFocusReverb, 30, R"({ "short_noise_burst": { "curve_time_sec": [0.005, 0.077, 0.164, 0.3], "tail_envelope_db": [-1.5, 0, -25, -45], "decay_20db_ms": 164, "decay_40db_ms": 300 } })", "Measured: noise-burst tail reaches -20 dB in 164 ms; -40 dB in 300 ms." },
    { traceFocusReverb, 30, "{}", "Measured: noise-burst tail was not measured in this run." },
    { traceFocusReverb, 31, R"({ "band_decay": { "low_rt60_like_ms": 1300, "mid_rt60_like_ms": 1200, "high_rt60_like_ms": 950, "high_to_mid_decay_ratio": 0.7917 } })", "Measured: low 1300 ms, mid 1200 ms, high 950 ms; high/mid ratio 0.79." },
    { traceFocusReverb, 31, R"({ "band_decay": { "low_rt60_like_ms": 1300, "mid_rt60_like_ms": null } })", "Measured: low 1300 ms, mid not measured, high not measured." },
    // A band drawn without a time: its envelope does not fall through the fit's range in the window.
    { traceFocusReverb, 31, R"({ "band_decay": { "low_rt60_like_ms": 1300, "mid_rt60_like_ms": null, "high_rt60_like_ms": 950, "band_1_time_sec": [0, 0.005, 0.01], "band_1_envelope_db": [0, -3, -6] } })", "Measured: low 1300 ms, mid does not decay far enough to time, high 950 ms." },
    { traceFocusReverb, 31, R"({ "band_decay": { "low_rt60_like_ms": null, "band_1_time_sec": [0, 0.5], "band_1_envelope_db": [0, -12] } })", "Measured: the band envelopes are drawn, but no low, mid or high decay time could be timed from them." },
    { traceFocusReverb, 31, R"({ "band_decay": { "low_rt60_like_ms": null } })", "Measured: low, mid and high decay times were not measured in this run." },
    { traceFocusReverb, 31, "{}", "Measured: low, mid and high decay times were not measured in this run." },
    { traceFocusReverb, 32, R"({ "stereo": { "late_tail_width_like": 0.35, "late_tail_correlation": 0.912 } })", "Measured: stereo evidence width 0.35; correlation 0.91." },
    { traceFocusReverb, 32, "{}", "Measured: stereo width and correlation were not measured in this run." },
    { traceFocusReverb, 33, R"({ "impulse_train": { "tail_peak_span_db": 1.26 } })", "Measured: repeated impulse tail peaks span about +1.26 dB across the train." },
    { traceFocusReverb, 33, "{}", "Measured: repeated impulse consistency was not available in this run." },
};
} // namespace

TEST (PageTrendText, EveryPageReadsItsReportSection)
{
    // Example from the first EQ row: the magnitudes 1.2, 1.5, 0.4, 0.1, 0.6, 4.1, 1.2 sort to 0.1,
    // 0.4, 0.6, 1.2, 1.2, 1.5, 4.1. The peak is +4.1 dB at 2000 Hz, written as 2.00 kHz, and the
    // middle of seven is 1.2 dB. fromUTF8 decodes the ± rows, and the streamed kind, chart and
    // JSON name any failing row.
    for (const auto& c : sentenceCases)
        EXPECT_EQ (buildPageTrendText (finishedTrace (c.kind, c.measured), pageOfChart (c.chart)), juce::String::fromUTF8 (c.expected))
            << "kind " << c.kind << ", chart " << c.chart << ", " << c.measured;
}

// The gate depends on completion and progress together. At 0.6 without completion, every page
// except chart 0 is pending. At 0.999 without completion, and when complete at 0 progress, the
// real sentence appears. Once complete, a chart with no rule, whether above the table or negative,
// falls back to the page's description.
TEST (PageTrendText, GateAndFallbacks)
{
    // Each row overrides the finished context's completion and progress and picks a chart. The
    // report is the same for every row, so only these three values differ.
    const struct
    {
        bool complete;
        // Read only when the trace is incomplete in these rows. A complete trace at 0 progress
        // still opens the gate.
        float progress;
        // Chart 0 is the summary page, which shows its sentence even while the trace runs. Chart
        // 24 is the level-ramp page; 40 and -1 have no rule.
        int chart;
        const char* expected;
    } cases[] {
        { false, 0.6f, 1, pending },
        { false, 0.6f, 40, pending },
        { false, 0.6f, 0, "Trend: use the pages below to separate static compression, timing, transient handling, pumping, and release behavior." },
        { false, 0.999f, 24, "Trend: rising and falling ramps diverge by about -0.5 dB, suggesting hysteresis or memory." },
        { true, 0.0f, 24, "Trend: rising and falling ramps diverge by about -0.5 dB, suggesting hysteresis or memory." },
        { true, 1.0f, 40, "The page's description." },
        { true, 1.0f, -1, "The page's description." },
    };

    for (const auto& c : cases)
    {
        // Rebuilt per row so one row's overrides cannot carry into the next. The hysteresis
        // section makes chart 24 produce a real sentence whenever the gate is open, and -0.5 dB
        // reads as a divergence.
        auto context = finishedTrace (traceFocusComp, R"({ "level_ramp": { "hysteresis_width_db": -0.5 } })");
        context.traceComplete = c.complete;
        context.traceProgress = c.progress;
        // A plain juce::String conversion is enough here, since these expected sentences are
        // ASCII.
        EXPECT_EQ (buildPageTrendText (context, pageOfChart (c.chart)), juce::String (c.expected))
            << "complete " << c.complete << ", progress " << c.progress << ", chart " << c.chart;
    }

    // A report of another trace kind has no sections for this dashboard.
    auto context = finishedTrace (traceFocusComp, R"({ "short_burst": { "measurement_available": true, "attack_63_percent_ms": 12 } })");
    // The report still carries the comp keys. With the trace marked as a limiter, its short_burst
    // section is not read, and chart 10 answers as if the section were absent, despite the 12 ms
    // attack in the JSON.
    context.traceKind = traceFocusLimiter;
    EXPECT_EQ (buildPageTrendText (context, pageOfChart (10)), "Measured: short-burst data is not available in this report.");
}

// With the current trace hidden, a page quotes the saved trace instead, with the saved label in
// place of the Trend or Measured lead-in, and only while the saved trace is drawn on the chart.
// The summary page keeps its kind's sentence in every case.
TEST (PageTrendText, WithCurrentHiddenTheSavedTraceIsQuoted)
{
    // The current report holds a -3.65 dB hysteresis and a 12 ms attack. Neither may appear in any
    // sentence while the current trace is hidden.
    auto context = finishedTrace (traceFocusComp, R"({ "level_ramp": { "hysteresis_width_db": -3.65 }, "short_burst": { "measurement_available": true, "attack_63_percent_ms": 12 } })");
    // No saved report is set yet, so the first check gets the hidden-without-saved message and not
    // the current -3.65 dB.
    context.currentShown = false;

    // Nothing saved is drawn: the hidden trace is not read out either.
    EXPECT_EQ (buildPageTrendText (context, pageOfChart (24)), "Current trace hidden; no saved trace is shown.");

    // The saved report uses the literal comp keys and holds only a level-ramp section. Chart 24
    // quotes its -1.94 dB, and chart 10 calls the short burst unavailable even though the current
    // report has one.
    context.savedReport = makeReport ("comp", "comp", R"({ "level_ramp": { "hysteresis_width_db": -1.94 } })");
    // Written in double quotes after "Saved", and reused in the not-drawn message further down.
    context.savedLabel = "Ratio 2";
    const struct
    {
        int chart;
        const char* expected;
    } cases[] {
        { 24, "Saved \"Ratio 2\": rising and falling ramps diverge by about -1.94 dB, suggesting hysteresis or memory." },
        { 10, "Saved \"Ratio 2\": short-burst data is not available in this report." },
        { 0, "Trend: use the pages below to separate static compression, timing, transient handling, pumping, and release behavior." },
    };

    // Chart 0 in this table shows that the summary sentence carries no saved prefix.
    for (const auto& c : cases)
        EXPECT_EQ (buildPageTrendText (context, pageOfChart (c.chart)), juce::String (c.expected)) << "chart " << c.chart;

    // A saved limiter trace drawn alone is drawn by its output RMS, not its peaks.
    auto limiter = finishedTrace (traceFocusLimiter, "{}");
    // The limiter's own report is empty, so every figure in the sentence must come from the saved
    // report.
    limiter.currentShown = false;
    limiter.savedLabel = "Ratio 2";
    // Both RMS and peak arrays are present. The sentence quotes the largest output RMS, +3.17
    // dBFS, and not the largest peak, +8.93 dBFS, next to the 2.82 dB gain reduction.
    limiter.savedReport = makeReport (measurementTypeKey (traceFocusLimiter), testSetKey (traceFocusLimiter), R"({ "static_curve": { "measurement_available": true, "max_gain_reduction_db": 2.82, "measured_output_rms_db": [-12.5, 3.17], "output_peak_dbfs": [-4, 8.93] } })");
    EXPECT_EQ (buildPageTrendText (limiter, pageOfChart (9)), "Saved \"Ratio 2\": largest gain reduction 2.82 dB; output RMS reaches at most +3.17 dBFS.");

    // A chart that draws nothing of the saved trace does not quote it either.
    context.savedDrawn = false;
    // With savedDrawn false, the label is still named but no saved figure is quoted, and the
    // hidden current trace stays unquoted too.
    EXPECT_EQ (buildPageTrendText (context, pageOfChart (24)), "Current trace hidden; the saved trace \"Ratio 2\" has no curve on this chart.");
    // Restored so that the last check differs from the earlier ones only in currentShown.
    context.savedDrawn = true;

    // Showing the current trace switches back to its own report, -3.65 dB, even though a saved
    // report and label remain set.
    context.currentShown = true;
    EXPECT_EQ (buildPageTrendText (context, pageOfChart (24)), "Trend: rising and falling ramps diverge by about -3.65 dB, suggesting hysteresis or memory.");
}

// summarisePeakDeviation pairs xs and values by index up to the shorter length and skips any pair
// with a non-finite x or value. It reports the signed value with the largest magnitude, its x,
// that magnitude, and the median magnitude. With no usable pair, its fields equal a
// default-constructed summary.
TEST (PageTrendText, PeakDeviationSummary)
{
    const struct
    {
        // The two vectors may differ in length; the extra entries of the longer one are ignored.
        std::vector<float> xs, values;
        // Braced in field order: valid, peakValue, peakX, peakMagnitude, medianMagnitude. An empty
        // {} stands for the result when no pair is usable.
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
        // NaN row worked through: (1, NaN), (NaN, 9) and (4, -inf) are dropped, leaving (3, 2) and
        // (5, -5). The peak is therefore -5 at x 5 with magnitude 5, and 9 never counts.
        const auto summary = summarisePeakDeviation (c.xs, c.values);
        // Floats are compared exactly; every expected figure is one of the inputs or its absolute
        // value, so no tolerance is needed.
        EXPECT_EQ (summary.valid, c.expected.valid) << testing::PrintToString (c.values);
        // Ties keep the earlier pair: 3 and -3 share magnitude 3, and the earlier +3 at x 1 is the
        // peak.
        EXPECT_EQ (summary.peakValue, c.expected.peakValue) << testing::PrintToString (c.values);
        // Only shared indices count: values 1, 2, 50 against xs 1, 2 never reach 50, so the peak
        // is 2 at x 2.
        EXPECT_EQ (summary.peakX, c.expected.peakX) << testing::PrintToString (c.values);
        // Always the absolute value of peakValue. With a single usable pair, (1, 0.5), the peak,
        // magnitude and median are all 0.5.
        EXPECT_EQ (summary.peakMagnitude, c.expected.peakMagnitude) << testing::PrintToString (c.values);
        // The median is one of the magnitudes, never an average. For 1, 4, 2, 3 it is the upper
        // middle, 3, not 2.5, and for the surviving 2 and 5 in the NaN row it is 5.
        EXPECT_EQ (summary.medianMagnitude, c.expected.medianMagnitude) << testing::PrintToString (c.values);
    }
}
} // namespace page_trend_text_test
