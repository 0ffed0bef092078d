// Limiter and Saturation traces of the fixture's curves through the whole road (loaded as A
// through the real VST3 path, rendered, evaluated and written), checked
// against each curve's closed form.
#include "FixtureTraceRoad.h"
#include "report/JsonWriter.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace limiter_and_saturation_trace_of_fixture_test
{
namespace
{
// Records a non-fatal failure when the value is not an array and hands the same value back, so a
// check and an access fit in one expression; a non-array then reports size 0, so loops over it
// check nothing.
const juce::var& arrayOf (const juce::var& value)
{
    EXPECT_TRUE (value.isArray());
    return value;
}

/** Checks every entry of a JSON array against `expected` within `tolerance`; returns the entry count. */
int expectEveryNear (const juce::var& array, double expected, double tolerance, const char* what)
{
    // The returned count lets callers pin how many entries a section holds, so an empty or
    // truncated array cannot pass just because no entry was checked.
    for (int i = 0; i < arrayOf (array).size(); ++i)
        EXPECT_NEAR ((double) array[i], expected, tolerance) << what << " [" << i << "]";

    return array.size();
}

// Converts a level in dB to linear amplitude, e.g. +6 dB gives about 1.995 and -6 dB about 0.501.
double levelToGain (double levelDb)
{
    return std::pow (10.0, levelDb / 20.0);
}

/** Gain change in dB of y = tanh (x) for a sine of peak level `levelDb`: RMS of tanh (A sin) over that of A sin, integrated over a period. */
double tanhSineGainDb (double levelDb)
{
    // Midpoint rule over one period: sampling at (k + 0.5) / points never hits the period's
    // endpoints, and 100000 points keep the numerical error far below the 0.01 dB tolerance used
    // against it.
    constexpr int points = 100000;
    const auto amplitude = levelToGain (levelDb);
    double sumOfSquares = 0.0;

    for (int k = 0; k < points; ++k)
    {
        const auto y = std::tanh (amplitude * std::sin (juce::MathConstants<double>::twoPi * (k + 0.5) / points));
        sumOfSquares += y * y;
    }

    // Output RMS in dB minus input RMS in dB, where a sine of peak A has RMS A / sqrt (2); at low
    // levels tanh (x) is close to x and this tends to 0 dB, while at +6 dB (A about 1.995) it
    // gives about -4.91 dB.
    return 10.0 * std::log10 (sumOfSquares / points) - 20.0 * std::log10 (amplitude / std::sqrt (2.0));
}

// Each pair names two sections of measured_behavior that must carry the same data; comparing their
// serialized JSON text catches a difference anywhere in the nested values, and the failure names
// the first key.
void expectSharedSectionsIdentical (const juce::var& report)
{
    const auto measured = report["measured_behavior"];

    for (const auto& [first, second] : { std::pair { "static_ceiling", "static_curve" }, { "soft_transient_train", "soft_click_train" }, { "pink_burst_pumping", "pink_noise_burst" } })
        EXPECT_EQ (toJsonText (measured[first]), toJsonText (measured[second])) << first;
}
} // namespace

TEST (LimiterTraceOfFixture, HardClipAtMinusOneDbfs)
{
    // A hard limiter at a -1 dBFS ceiling; traceFixture runs the whole road, and .written is the
    // report as written out.
    const auto report = traceFixture ({ { "Model", "Limiter" }, { "Limiter Ceiling", "-1" } }, traceFocusLimiter).written;
    ASSERT_TRUE (report.isObject());
    const auto measured = report["measured_behavior"];

    // Each step's window lies on its tone (the input peak is the step's level); rows above the ceiling read the ceiling.
    const auto rows = arrayOf (measured["static_ceiling"]["rows"]);
    // Ten level steps; each row is checked on its own below.
    ASSERT_EQ (rows.size(), 10);

    for (const auto& row : *rows.getArray())
    {
        const auto declared = (double) row["declared_input_level_db"];
        const auto inputPeak = (double) row["input_peak_dbfs"];
        EXPECT_NEAR (inputPeak, declared, 0.01);
        // Hard clip: output is the input peak up to the ceiling and the ceiling above it, e.g. a 0
        // dBFS step reads -1 and a -6 dBFS step reads -6.
        EXPECT_NEAR ((double) row["output_peak_dbfs"], inputPeak > -1.0 ? -1.0 : inputPeak, 0.01) << declared << " dB";
    }

    EXPECT_NEAR ((double) measured["static_ceiling"]["max_output_sample_peak_dbfs"], -1.0, 0.01);
    EXPECT_EQ (report["summary_cards"][0]["detail"].toString(), "Sample peak measured around -1 dBFS.");

    const auto clicks = measured["click_train"];
    // A hard clip at -1 dBFS changes a click of peak p by -1 - p dB when p is above the ceiling,
    // so -1, -4 and -7 dB are the clicks at 0, +3 and +6 dBFS; quieter levels pass untouched.
    const double curve[] { 0.0, 0.0, 0.0, 0.0, -1.0, -4.0, -7.0 };
    ASSERT_EQ (arrayOf (clicks["median_peak_gain_change_curve_db"]).size(), 7);

    for (int level = 0; level < 7; ++level)
        EXPECT_NEAR ((double) clicks["median_peak_gain_change_curve_db"][level], curve[level], 0.01) << level;

    // The largest attenuation is the last level's 7 dB.
    EXPECT_NEAR ((double) clicks["strongest_peak_attenuation_db"], 7.0, 0.01);

    for (const auto& event : *clicks["event_results"].getArray())
        EXPECT_NEAR ((double) event["input_peak_dbfs"], (double) event["declared_input_level_db"], 0.01) << (double) event["time_sec"];

    expectSharedSectionsIdentical (report);
    // The classification must match exactly, in this order.
    EXPECT_EQ (test_utils::textsOf (report["classification"]), juce::StringArray ({ "ceiling_measured", "limiter_signal_set" }));
}

TEST (LimiterTraceOfFixture, UnityChangesNothing)
{
    // A unity model must read zero change in every section.
    const auto report = traceFixture ({ { "Model", "Unity" } }, traceFocusLimiter).written;
    ASSERT_TRUE (report.isObject());
    const auto measured = report["measured_behavior"];

    // Each count pins the section's size: 10 static steps, 21 clicks, 21 soft transients.
    EXPECT_EQ (expectEveryNear (measured["static_ceiling"]["gain_change_db"], 0.0, 1.0e-4, "static"), 10);
    EXPECT_EQ ((double) measured["static_ceiling"]["max_gain_reduction_db"], 0.0);
    EXPECT_EQ (expectEveryNear (measured["click_train"]["peak_gain_change_db"], 0.0, 1.0e-4, "clicks"), 21);
    EXPECT_EQ (expectEveryNear (measured["soft_transient_train"]["peak_gain_change_db"], 0.0, 1.0e-4, "soft transients"), 21);
    // The recovery and pumping curves are time series; more than 1000 points only shows they are
    // not empty or truncated.
    EXPECT_GT (expectEveryNear (measured["low_transient_recovery"]["curve_level_reduction_db"], 0.0, 1.0e-3, "recovery"), 1000);
    EXPECT_GT (expectEveryNear (measured["pink_burst_pumping"]["curve_level_reduction_db"], 0.0, 1.0e-3, "pumping"), 1000);

    const auto loudness = arrayOf (measured["loudness_steps"]["rows"]);
    ASSERT_EQ (loudness.size(), 8);

    for (const auto& row : *loudness.getArray())
        EXPECT_NEAR ((double) row["loudness_gain_like_db"], 0.0, 1.0e-4) << (double) row["drive_db"];
}

TEST (LimiterTraceOfFixture, FixedGainIsNoPumping)
{
    // A fixed -6 dB gain reads as 6 dB of steady reduction, with no variation to call pumping.
    const auto report = traceFixture ({ { "Model", "Gain Delay" }, { "Gain", "-6" } }, traceFocusLimiter).written;
    ASSERT_TRUE (report.isObject());
    const auto measured = report["measured_behavior"];

    // The silent gaps between bursts read no reduction and are left out of both figures.
    for (const auto* key : { "pink_burst_pumping", "low_transient_recovery" })
    {
        EXPECT_NEAR ((double) measured[key]["pumping_depth_db"], 0.0, 0.05) << key;
        EXPECT_NEAR ((double) measured[key]["max_gr_like_db"], 6.0, 0.05) << key;
    }

    EXPECT_NEAR ((double) measured["pink_burst_pumping"]["steady_gr_like_db"], 6.0, 0.05);
    // A constant gain must still be judged reliable for the pumping figure.
    EXPECT_TRUE ((bool) measured["pink_burst_pumping"]["pumping_measurement_is_reliable"]);
    EXPECT_NEAR ((double) measured["static_ceiling"]["max_gain_reduction_db"], 6.0, 0.01);
}

TEST (SaturationTraceOfFixture, TanhReadsItsClosedForm)
{
    // The tanh model, with its gain changes compared against tanhSineGainDb.
    const auto report = traceFixture ({ { "Model", "Tanh" } }, traceFocusSaturation).written;
    ASSERT_TRUE (report.isObject());
    const auto measured = report["measured_behavior"];

    const auto sineRows = arrayOf (measured["sine_1k"]["rows"]);
    ASSERT_EQ (sineRows.size(), 11);

    // Each sweep row must match the integral within 0.01 dB at its declared level.
    for (const auto& row : *sineRows.getArray())
        EXPECT_NEAR ((double) row["gain_change_db"], tanhSineGainDb ((double) row["declared_input_level_db"]), 0.01) << (double) row["declared_input_level_db"] << " dB";

    // The hottest step, +6 dB, names its gain change on the card.
    ASSERT_NEAR (tanhSineGainDb (6.0), -4.91, 0.005);
    // The card quotes the hottest step's change rounded to two decimals.
    EXPECT_EQ (report["summary_cards"][0]["detail"].toString(), "1 kHz level sweep captured; hottest gain change was -4.91 dB.");

    int transferRowsChecked = 0;

    for (const auto& row : *arrayOf (measured["frequency_dependent_transfer"]["rows"]).getArray())
    {
        // Only rows at or below 1 kHz are compared; the count checked below pins how many there
        // are.
        if ((double) row["freq_hz"] > 1000.0)
            continue;

        EXPECT_NEAR ((double) row["gain_change_db"], tanhSineGainDb ((double) row["declared_input_level_db"]), 0.01) << (double) row["freq_hz"] << " Hz, " << (double) row["declared_input_level_db"] << " dB";
        ++transferRowsChecked;
    }

    // Sixteen rows at or below 1 kHz must have been compared.
    EXPECT_EQ (transferRowsChecked, 16);
    EXPECT_EQ (test_utils::textsOf (report["classification"]), juce::StringArray ({ "harmonics_measured", "saturation_signal_set" }));
}

TEST (SaturationTraceOfFixture, EvenOrderShiftsEachMeanByItsClosedForm)
{
    // The even-order amount, set to the same value as the parameter text below.
    constexpr double a = 0.2;
    const auto report = traceFixture ({ { "Model", "Even Order" }, { "Even Order Amount", "0.2" } }, traceFocusSaturation).written;
    ASSERT_TRUE (report.isObject());

    const auto rows = arrayOf (report["measured_behavior"]["dc_offset_asymmetry"]["rows"]);
    ASSERT_EQ (rows.size(), 12);

    // x = d + A sin: the mean of x + a x^2 over whole periods is d + a (d^2 + A^2 / 2).
    for (const auto& row : *rows.getArray())
    {
        const auto d = (double) row["offset"];
        const auto amplitude = levelToGain ((double) row["level_db"]);
        EXPECT_NEAR ((double) row["input_mean"], d, 2.0e-4) << d << ", " << (double) row["level_db"] << " dB";
        // Example: d = 0.1 and A = 0.5 give 0.1 + 0.2 * (0.01 + 0.125) = 0.127.
        EXPECT_NEAR ((double) row["output_mean"], d + a * (d * d + amplitude * amplitude / 2.0), 2.0e-4) << d << ", " << (double) row["level_db"] << " dB";
    }
}

TEST (SaturationTraceOfFixture, FixedGainShowsInEveryChange)
{
    const auto report = traceFixture ({ { "Model", "Gain Delay" }, { "Gain", "6" } }, traceFocusSaturation).written;
    ASSERT_TRUE (report.isObject());
    const auto measured = report["measured_behavior"];
    // The expected change is 6 dB as it comes back through a float gain, so it carries that gain's
    // single-precision rounding.
    const auto gainDb = 20.0 * std::log10 ((double) juce::Decibels::decibelsToGain (6.0f));

    // A window off its tone would read silence against silence: 0 dB.
    EXPECT_EQ (expectEveryNear (measured["sine_1k"]["gain_change_db"], gainDb, 0.01, "sine_1k"), 11);
    EXPECT_EQ (expectEveryNear (measured["two_tone_imd"]["gain_change_db"], gainDb, 0.01, "two_tone_imd"), 8);
    EXPECT_EQ (expectEveryNear (measured["hf_aliasing"]["peak_gain_change_db"], gainDb, 0.01, "hf_aliasing"), 20);
    EXPECT_EQ (expectEveryNear (measured["transient_shape"]["peak_gain_change_db"], gainDb, 0.01, "transient_shape"), 5);
    EXPECT_EQ (expectEveryNear (measured["pink_noise_tone_shift"]["gain_change_db"], gainDb, 0.01, "pink_noise_tone_shift"), 8);
    EXPECT_NEAR ((double) measured["pink_noise_tone_shift"]["mean_gain_change_db"], gainDb, 0.01);

    const auto transferRows = arrayOf (measured["frequency_dependent_transfer"]["rows"]);
    // Twenty-three rows are expected rather than a full grid.
    ASSERT_EQ (transferRows.size(), 23); // the 8 kHz block's +6 dB tone never plays

    for (const auto& row : *transferRows.getArray())
        EXPECT_NEAR ((double) row["gain_change_db"], gainDb, 0.01) << (double) row["freq_hz"] << " Hz, " << (double) row["declared_input_level_db"] << " dB";

    const auto dc = measured["dc_offset_asymmetry"];
    ASSERT_EQ (arrayOf (dc["output_mean"]).size(), 12);

    for (int row = 0; row < 12; ++row)
        EXPECT_NEAR ((double) dc["output_mean"][row], (double) dc["input_mean"][row] * levelToGain (6.0), 1.0e-5) << row;
}
} // namespace limiter_and_saturation_trace_of_fixture_test
