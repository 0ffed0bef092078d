/*
 * Tests the EQ trace evaluation from the rendered program through to the report's JSON. The EQ
 * program is rendered once and cached, then played through a fresh fixture engine in 512-sample
 * blocks to fill a TraceCapture whose reference is the program itself. A hand-built snapshot
 * stands in for the plug-in's live readings, and `evaluate` runs sections, JSON building, writing
 * and parsing in turn. The tests compare the parsed keys, curves, tags and cards against the
 * fixture biquad's closed form, or against values placed in the snapshot, to show which source
 * each field reads.
 */
#include "report/EqTraceEvaluation.h"
#include "FixtureModels.h"
#include "analysis/TransferAnalysis.h"
#include "numbers/NumberText.h"
#include "processor/trace/FullTraceProgram.h"
#include "report/JsonWriter.h"
#include "report/TimeBasedReportSections.h"

#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>

namespace eq_trace_evaluation_test
{
/*
    The EQ evaluation on captures of the EQ program passed through the fixture's models in
    process: the program is rendered once, each model plays it in blocks as the plug-in would.
*/

using test_utils::keysOf;
using test_utils::numbersOf;

namespace
{
// Used for the program's length, the engine, the snapshot and every ms conversion: 480 samples
// read as 10 ms, 24 samples as 0.5 ms.
constexpr double sampleRate = 48000.0;
// The block size the engine sees, as a host would hand it blocks; the last block is shorter when
// the program length is not a multiple of it.
constexpr int blockSize = 512;

// Built on the first call only, through a function-local static. Every capture in this file
// therefore starts from the same samples and the render cost is paid once.
const std::vector<float>& eqProgram()
{
    static const auto program = []
    {
        // A fixed seed, so the program's generated content does not change from run to run.
        ProbeGenerator generator (1234);
        // The length is whatever the EQ focus needs at this rate; each sample is asked for by its
        // absolute index.
        std::vector<float> samples ((size_t) fullTraceRequiredSamples (traceFocusEq, sampleRate));

        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = fullTraceProgramSample (traceFocusEq, (juce::int64) i, sampleRate, generator);

        return samples;
    }();

    return program;
}

// Uses a new engine on every call, so no filter or delay state carries over from one capture to
// the next. The capture's reference is the unprocessed program.
TraceCapture captureThrough (const FixtureSettings& settings)
{
    const auto& program = eqProgram();
    TraceCapture capture;
    capture.reference = program;
    // Sized up front, so that each block's output can be copied straight to its offset.
    capture.measured.resize (program.size());

    FixtureEngine engine;
    engine.prepare (sampleRate, 1);
    juce::AudioBuffer<float> block (1, blockSize);

    // With a program of 1000 samples, for example, this gives a block of 512 and then a block of
    // 488.
    for (size_t start = 0; start < program.size(); start += blockSize)
    {
        // The remaining count, capped at the block size.
        const auto n = (int) std::min<size_t> (blockSize, program.size() - start);
        // The last argument asks the buffer to keep its allocation when it shrinks, so the short
        // final block leaves the buffer's storage in place.
        block.setSize (1, n, false, false, true);
        block.copyFrom (0, 0, program.data() + start, n);
        // Processes in place: after this call `block` holds the model's output for these samples.
        engine.process (block, settings);
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + n, capture.measured.begin() + (long) start);
    }

    // The engine runs mono, so both channels are the same signal; any section that compares left
    // and right sees no difference between them.
    capture.measuredLeft = capture.measuredRight = capture.measured;
    // Marks the whole program as both held and valid, so the evaluation reads the full capture
    // rather than a partial history.
    capture.historyCapacitySamples = capture.historyValidSamples = (juce::int64) program.size();
    return capture;
}

// Builds settings with one EQ band for the given model. Passing `FixtureModel::dynamicEq` turns
// the same band into the level-dependent one used by the dynamic tests.
FixtureSettings eqSettings (FixtureEqShape shape, float frequencyHz, float gainDb, float q, FixtureModel model = FixtureModel::eq)
{
    FixtureSettings settings;
    settings.model = model;
    settings.eq = { shape, frequencyHz, gainDb, q, -24.0f };
    return settings;
}

// Only the model and the delay are set, so every other field, gain included, keeps its default.
FixtureSettings delaySettings (int samples)
{
    FixtureSettings settings;
    settings.model = FixtureModel::gainDelay;
    settings.delaySamples = samples;
    return settings;
}

// Builds a snapshot that stands in for the plug-in's live state. The trace counts as complete only
// when progress reaches 1, so 0.97 yields an unfinished trace. Its latency (7 samples, 7/48 ms)
// and its peak reading differ from what the fixture produces, which lets tests tell a measured
// value from a live one.
std::unique_ptr<TraceReportSnapshot> completedEqTrace (float progress = 1.0f, int focus = traceFocusEq)
{
    auto snapshot = std::make_unique<TraceReportSnapshot>();
    snapshot->traceFocus = focus;
    snapshot->testSetKey = testSetKey (focus);
    snapshot->traceComplete = progress >= 1.0f;
    snapshot->traceProgress = progress;
    snapshot->sampleRateHz = (float) sampleRate;
    snapshot->hasReference = true;
    snapshot->latencySamples = 7.0f;
    snapshot->latencyMs = 0.145833f;
    // The unity and unfinished tests expect exactly this -0.25 as the noise section's
    // `mean_change_db`, so that field comes from the snapshot and not from the capture.
    snapshot->gainDb = -0.25f;
    snapshot->curvePeakFrequencyHz = 1000.0f;
    snapshot->curvePeakDb = 0.2f;

    // A unit impulse at index 256 on a time axis of (i - 256) / 48 ms, so index 0 sits at about
    // -5.333 ms and index 256 at 0.
    for (int i = 0; i < curveSizes::impulse; ++i)
    {
        snapshot->impulseTimeMs[i] = (float) (i - 256) / 48.0f;
        snapshot->impulseResponse[i] = i == 256 ? 1.0f : 0.0f;
    }

    // The unfinished-trace test expects one point fewer than the snapshot holds, which shows that
    // the evaluation drops this value together with its time.
    snapshot->impulseResponse[3] = NAN; // dropped with its time
    return snapshot;
}

/** The report's JSON, parsed back from the written text so that nothing but the file's content is read. */
juce::var evaluate (const TraceCapture& capture, const TraceReportSnapshot& snapshot, int magnitudeSmoothing = 0)
{
    // Smoothing choice 0 leaves the magnitude unsmoothed; the narrow-bell test passes 1 as the
    // default "1/24 Oct".
    TraceEvaluationInputs inputs;
    inputs.capture = capture;
    inputs.sampleRate = sampleRate;
    inputs.magnitudeSmoothing = magnitudeSmoothing;
    TraceReport report;
    // Runs the sections, then the JSON object, then the text, then the parse, in that order. The
    // report object is local and is only written to by the section builder.
    return juce::JSON::parse (toJsonText (buildTraceReportJson (buildTimeBasedReportSections (inputs, report, snapshot))));
}

// Returns the largest absolute distance from `from`. An empty array gives 0, so an empty curve
// passes every `EXPECT_LT` on this value.
double largestDeviation (const juce::var& array, double from = 0.0)
{
    auto largest = 0.0;

    for (const auto value : numbersOf (array))
        largest = std::max (largest, std::abs (value - from));

    return largest;
}

// Distance on a log scale: 1122 Hz against 1000 Hz is about 0.166 octaves, just inside the
// 1/6-octave tolerances used below.
double octavesBetween (double a, double b)
{
    return std::abs (std::log2 (a / b));
}

/** The curve's value at the grid point nearest `frequencyHz`. */
double curveAt (const juce::var& test, const char* curveKey, double frequencyHz)
{
    // Searches only as far as the shorter of the two arrays. The first point is the starting
    // guess, and a tie keeps the earlier point.
    const auto frequencies = numbersOf (test["curve_frequency_hz"]);
    const auto values = numbersOf (test[curveKey]);
    size_t nearest = 0;

    for (size_t i = 1; i < std::min (frequencies.size(), values.size()); ++i)
        if (octavesBetween (frequencies[i], frequencyHz) < octavesBetween (frequencies[nearest], frequencyHz))
            nearest = i;

    // `at` throws if `values` is empty, so this is only called on curves that have points.
    return values.at (nearest);
}

// The key lists are compared in order against `keysOf`, so a reordered section fails as well as a
// missing key.
const juce::StringArray impulseKeys { "latency_samples", "latency_ms", "impulse_peak_input_dbfs", "impulse_peak_output_dbfs", "max_boost_db", "max_cut_db", "max_boost_freq_hz", "max_cut_freq_hz", "mean_group_delay_ms_100hz_10khz", "max_post_ringing_dbfs_50ms", "max_pre_ringing_dbfs_20ms", "magnitude_peak_frequency_hz", "magnitude_peak_db", "curve_frequency_hz", "magnitude_curve_db", "phase_curve_rad", "group_delay_curve_ms", "impulse_time_ms", "impulse_response", "magnitude_response_available", "phase_response_available", "group_delay_available", "impulse_response_available" };
const juce::StringArray residualKeys { "residual_rms_dbfs", "residual_peak_dbfs", "residual_to_input_rms_db" };
const juce::StringArray noiseKeys { "mean_change_db", "mean_abs_change_db", "max_boost_db", "max_cut_db", "max_boost_freq_hz", "max_cut_freq_hz", "curve_frequency_hz", "curve_db" };
const juce::StringArray sweepKeys { "max_boost_db", "max_cut_db", "max_boost_freq_hz", "max_cut_freq_hz", "mean_abs_change_db", "mean_magnitude_change_db", "peak_frequency_hz", "peak_gain_db", "curve_frequency_hz", "curve_db" };
const juce::StringArray levelKeys { "max_curve_difference_db", "mean_curve_difference_db", "max_difference_freq_hz", "curve_frequency_hz", "low_curve_db", "high_curve_db", "difference_curve_db" };
const juce::StringArray bandKeys { "low_mean_abs_db", "mid_mean_abs_db", "high_mean_abs_db", "low_peak_abs_db", "mid_peak_abs_db", "high_peak_abs_db" };
} // namespace

// A pass-through target: checks the full structure of a completed report and that every curve
// reads flat.
TEST (EqTraceEvaluation, UnityTargetReadsFlatWithoutLatencyOrResidual)
{
    const auto json = evaluate (captureThrough ({}), *completedEqTrace());
    const auto tests = json["measured_behavior"];

    EXPECT_EQ (keysOf (tests), juce::StringArray ({ "impulse", "residual", "pink_noise_average_spectral_change", "sweep_magnitude_response", "level_dependency" }));
    EXPECT_EQ (keysOf (tests["impulse"]), impulseKeys);
    EXPECT_EQ (keysOf (tests["residual"]), residualKeys);
    EXPECT_EQ (keysOf (tests["pink_noise_average_spectral_change"]), noiseKeys);
    EXPECT_EQ (keysOf (tests["sweep_magnitude_response"]), sweepKeys);
    // Only a finished trace adds `band_summary` to the level section; the unfinished test expects
    // `note` alone.
    auto levelWithSummary = levelKeys;
    levelWithSummary.addArray ({ "band_summary", "note" });
    EXPECT_EQ (keysOf (tests["level_dependency"]), levelWithSummary);
    EXPECT_EQ (keysOf (json["raw_analysis"]),
        juce::StringArray ({ "time_based_capture", "dynamic_band_summary", "latency_ms", "sample_rate_hz", "has_reference", "parameter_probe_summary", "non_finite_output", "non_finite_output_samples", "output_over_limit", "output_over_limit_samples", "output_limit_dbfs" }));
    EXPECT_EQ (keysOf (json["raw_analysis"]["dynamic_band_summary"]), bandKeys);

    const auto impulse = tests["impulse"];
    // The latency has to come out as an integer in JSON, not as a double that happens to hold a
    // whole number.
    EXPECT_TRUE (impulse["latency_samples"].isInt() || impulse["latency_samples"].isInt64());
    EXPECT_EQ ((int) impulse["latency_samples"], 0);
    EXPECT_NEAR ((double) impulse["impulse_peak_input_dbfs"], -6.0, 0.001);
    EXPECT_NEAR ((double) impulse["impulse_peak_output_dbfs"], -6.0, 0.001);
    EXPECT_EQ (numbersOf (impulse["curve_frequency_hz"]).size(), 160u);
    EXPECT_LT (largestDeviation (impulse["magnitude_curve_db"]), 0.1);
    EXPECT_LT (largestDeviation (impulse["phase_curve_rad"]), 0.001);
    EXPECT_LT (largestDeviation (impulse["group_delay_curve_ms"]), 0.001);
    // -120 dBFS is the floor the report writes for silence, here the missing ringing after a unit
    // impulse.
    EXPECT_DOUBLE_EQ ((double) impulse["max_post_ringing_dbfs_50ms"], -120.0);
    // The impulse picture is the capture's own: the unit impulse, 256 samples before its peak and 255 after.
    const auto impulseTimes = numbersOf (impulse["impulse_time_ms"]);
    const auto impulseValues = numbersOf (impulse["impulse_response"]);
    ASSERT_EQ (impulseTimes.size(), 512u);
    ASSERT_EQ (impulseValues.size(), 512u);
    EXPECT_DOUBLE_EQ (impulseTimes[256], 0.0);
    EXPECT_NEAR (impulseTimes[0], -256.0 / 48.0, 1.0e-5);
    EXPECT_DOUBLE_EQ (impulseValues[256], 1.0);
    EXPECT_EQ (std::count (impulseValues.begin(), impulseValues.end(), 0.0), 511);
    EXPECT_TRUE ((bool) impulse["impulse_response_available"]);

    EXPECT_DOUBLE_EQ ((double) tests["residual"]["residual_rms_dbfs"], -120.0);
    EXPECT_DOUBLE_EQ ((double) tests["residual"]["residual_peak_dbfs"], -120.0);

    for (const auto* key : { "pink_noise_average_spectral_change", "sweep_magnitude_response" })
    {
        EXPECT_LT (largestDeviation (tests[key]["curve_db"]), 0.1) << key;
        EXPECT_LT (std::abs ((double) tests[key]["mean_abs_change_db"]), 0.1) << key;
    }

    // Matches the snapshot's `gainDb` exactly, even though the measured curve is flat.
    EXPECT_DOUBLE_EQ ((double) tests["pink_noise_average_spectral_change"]["mean_change_db"], (double) -0.25f);

    const auto level = tests["level_dependency"];
    EXPECT_LT ((double) level["mean_curve_difference_db"], 0.15);
    EXPECT_TRUE (level["note"].toString().startsWith ("Low-level and high-level sweep curves are very similar"));

    // Three cards: the first one classifies the response and the third one marks the batch of
    // cases.
    const auto* cards = json["summary_cards"].getArray();
    ASSERT_EQ (cards->size(), 3);
    EXPECT_EQ ((*cards)[0]["tag"].toString(), "eq_near_flat");
    EXPECT_EQ ((*cards)[2]["tag"].toString(), "eq_multi_case_batch");
    EXPECT_EQ (json["classification"].getArray()->size(), 3);
}

// A delay has to be found and removed before the responses are read; otherwise the phase would
// wind with frequency and the residual would not be silent.
TEST (EqTraceEvaluation, DelayReadsItsLatencyAndLeavesNoPhaseResidualOrSweepError)
{
    // 480 samples is a lookahead limiter's 10 ms: with windows that stay where the reference's
    // are, the sweep reads up to 1.4 dB off.
    for (const auto delay : { 48, 480 })
    {
        const auto json = evaluate (captureThrough (delaySettings (delay)), *completedEqTrace());
        const auto tests = json["measured_behavior"];
        const auto impulse = tests["impulse"];
        const auto delayMs = delay * 1000.0 / sampleRate;

        // The latency comes from the capture: exactly the delay, not the snapshot's 7.
        EXPECT_EQ ((int) impulse["latency_samples"], delay);
        EXPECT_NEAR ((double) impulse["latency_ms"], delayMs, 1.0e-6);
        EXPECT_NEAR ((double) json["raw_analysis"]["latency_ms"], delayMs, 1.0e-9) << "the capture's, not the snapshot's live reading";
        // After alignment the magnitude and phase read flat, and the mean group delay reads near 0
        // ms rather than the delay itself.
        EXPECT_LT (largestDeviation (impulse["magnitude_curve_db"]), 0.01) << delay;
        EXPECT_LT (largestDeviation (impulse["phase_curve_rad"]), 0.001) << delay;
        EXPECT_LT (std::abs ((double) impulse["mean_group_delay_ms_100hz_10khz"]), 0.001) << delay;
        EXPECT_DOUBLE_EQ ((double) tests["residual"]["residual_rms_dbfs"], -120.0) << delay;

        for (const auto* curve : { "low_curve_db", "high_curve_db" })
            EXPECT_LT (largestDeviation (tests["level_dependency"][curve]), 0.01) << delay << " " << curve;

        EXPECT_LT (largestDeviation (tests["sweep_magnitude_response"]["curve_db"]), 0.01) << delay;
        EXPECT_LT (largestDeviation (tests["pink_noise_average_spectral_change"]["curve_db"]), 0.01) << delay;
    }
}

TEST (EqTraceEvaluation, BellReadsItsPeakGainAndCentre)
{
    const auto settings = eqSettings (FixtureEqShape::bell, 1000.0f, 6.0f, 1.0f);
    // The live peak is set well away from the bell's centre, so the card's "1.00 kHz" can only
    // come from the measurement.
    auto snapshot = completedEqTrace();
    // The live reading as a completed trace leaves it, still trailing the closing sweep.
    snapshot->curvePeakFrequencyHz = 2488.57f;
    snapshot->curvePeakDb = 3.18f;
    const auto json = evaluate (captureThrough (settings), *snapshot);
    const auto tests = json["measured_behavior"];

    const auto sweep = tests["sweep_magnitude_response"];
    EXPECT_NEAR ((double) sweep["peak_gain_db"], 6.0, 0.3);
    EXPECT_LT (octavesBetween ((double) sweep["peak_frequency_hz"], 1000.0), 1.0 / 6.0);

    const auto noise = tests["pink_noise_average_spectral_change"];
    EXPECT_NEAR ((double) noise["max_boost_db"], 6.0, 0.3);
    EXPECT_LT (octavesBetween ((double) noise["max_boost_freq_hz"], 1000.0), 1.0 / 6.0);

    // The impulse stretch gives the exact response, unsmoothed with smoothing off.
    const auto impulse = tests["impulse"];
    EXPECT_EQ ((int) impulse["latency_samples"], 0);
    // The closed-form truth: the same biquad the fixture runs, evaluated analytically at each grid
    // frequency.
    const auto bell = FixtureBiquad::equaliser (FixtureEqShape::bell, 1000.0, 6.0, 1.0, sampleRate);
    const auto frequencies = numbersOf (impulse["curve_frequency_hz"]);
    const auto magnitude = numbersOf (impulse["magnitude_curve_db"]);
    const auto phase = numbersOf (impulse["phase_curve_rad"]);
    ASSERT_EQ (frequencies.size(), 160u);

    for (size_t i = 0; i < frequencies.size(); ++i)
    {
        // With smoothing off, the impulse curve has to match 20·log10|H| to within 0.02 dB and arg
        // H to within 0.01 rad at every point.
        EXPECT_NEAR (magnitude[i], 20.0 * std::log10 (std::abs (bell.responseAt (frequencies[i], sampleRate))), 0.02) << frequencies[i] << " Hz";
        EXPECT_NEAR (phase[i], std::arg (bell.responseAt (frequencies[i], sampleRate)), 0.01) << frequencies[i] << " Hz";
    }

    EXPECT_LT (octavesBetween ((double) impulse["magnitude_peak_frequency_hz"], 1000.0), 1.0 / 6.0);
    EXPECT_GT ((double) impulse["max_post_ringing_dbfs_50ms"], -60.0); // the bell rings after the impulse

    const auto* cards = json["summary_cards"].getArray();
    EXPECT_EQ ((*cards)[0]["detail"].toString(), "Measured response shows a clear EQ-like change around 1.00 kHz."); // the bell's centre, between grid points
    EXPECT_LT ((double) tests["level_dependency"]["mean_curve_difference_db"], 0.15); // a static EQ
}

TEST (EqTraceEvaluation, NarrowBellsKeepTheirPeakAndDelayInEverySection)
{
    // Bells of 1/3 and 1/10 octave (Q from the cookbook's bandwidth in octaves), boost and cut,
    // centred on and between grid points (998 and 1042 Hz lie either side of 1020 Hz, 296 and
    // 309 Hz of 300 Hz). The truth is the biquad's closed form: its full gain at its centre, and
    // its group delay, the derivative of its phase over 0.01 Hz either side.
    const auto qOfOctaves = [] (double octaves)
    { return (float) (std::sqrt (std::exp2 (octaves)) / (std::exp2 (octaves) - 1.0)); };

    struct Case
    {
        float frequencyHz;
        double octaves;
        float gainDb;
        const char* named; // the card's frequency
    };

    const Case cases[] { { 1000.0f, 1.0 / 3.0, 6.0f, "1.00 kHz" }, { 1000.0f, 1.0 / 3.0, -6.0f, "1.00 kHz" }, { 1020.0f, 0.1, 6.0f, "1.02 kHz" }, { 1020.0f, 0.1, -6.0f, "1.02 kHz" }, { 300.0f, 0.35, -9.0f, "300 Hz" } };

    for (const auto& c : cases)
    {
        const auto label = juce::String (c.octaves, 3) + " oct, " + juce::String (c.gainDb) + " dB at " + juce::String (c.frequencyHz) + " Hz";
        const auto q = qOfOctaves (c.octaves);
        const auto bell = FixtureBiquad::equaliser (FixtureEqShape::bell, c.frequencyHz, c.gainDb, q, sampleRate);
        // At the default "1/24 Oct", as a user leaves it.
        const auto json = evaluate (captureThrough (eqSettings (FixtureEqShape::bell, c.frequencyHz, c.gainDb, q)), *completedEqTrace(), 1);
        const auto tests = json["measured_behavior"];
        const auto boost = c.gainDb > 0.0f;
        // A cut is read from the cut keys and a boost from the boost keys, so each section is
        // checked on the extreme with the bell's sign.
        const auto* extremeKey = boost ? "max_boost_db" : "max_cut_db";
        const auto* extremeFrequencyKey = boost ? "max_boost_freq_hz" : "max_cut_freq_hz";

        // Depth within 0.3 dB in every section; the impulse's at the centre within 1/100 octave.
        const auto impulse = tests["impulse"];
        EXPECT_NEAR ((double) impulse["magnitude_peak_db"], c.gainDb, 0.3) << label;
        EXPECT_LT (octavesBetween ((double) impulse[extremeFrequencyKey], c.frequencyHz), 0.01) << label;
        EXPECT_NEAR ((double) tests["sweep_magnitude_response"]["peak_gain_db"], c.gainDb, 0.3) << label;
        EXPECT_NEAR ((double) tests["pink_noise_average_spectral_change"][extremeKey], c.gainDb, 0.3) << label;

        // Group delay within 10 % of the closed form's at every grid point (0.02 ms near 0).
        const auto frequencies = numbersOf (impulse["curve_frequency_hz"]);
        const auto delays = numbersOf (impulse["group_delay_curve_ms"]);
        ASSERT_EQ (delays.size(), frequencies.size()) << label;

        for (size_t i = 0; i < frequencies.size(); ++i)
        {
            // Taking the arg of the ratio of the two responses gives the phase change without a 2π
            // wrap between the two points.
            const auto change = std::arg (bell.responseAt (frequencies[i] + 0.01, sampleRate) / bell.responseAt (frequencies[i] - 0.01, sampleRate));
            // Group delay is -dφ/dω: the change divided by 2π·0.02 Hz gives seconds, and the
            // factor 1000 gives ms.
            const auto closedFormMs = -change / (2.0 * juce::MathConstants<double>::pi * 0.02) * 1000.0;
            // The tolerance is 10 % of the closed form plus 0.02 ms, so points where the delay is
            // near zero still have a fixed margin.
            EXPECT_NEAR (delays[i], closedFormMs, 0.1 * std::abs (closedFormMs) + 0.02) << label << ", " << frequencies[i] << " Hz";
        }

        // The finding names the peak the pages quote, to three digits.
        const auto* cards = json["summary_cards"].getArray();
        ASSERT_NE (cards, nullptr);
        EXPECT_EQ ((*cards)[0]["tag"].toString(), "eq_change_detected") << label;
        EXPECT_EQ ((*cards)[0]["detail"].toString(), "Measured response shows a clear EQ-like change around " + juce::String (c.named) + ".") << label;
    }
}

// Each smoothing choice 0 to 3 has to be applied to the impulse magnitude exactly as the live
// curve applies it.
TEST (EqTraceEvaluation, ImpulseMagnitudeFollowsTheSmoothingChoice)
{
    const auto capture = captureThrough (eqSettings (FixtureEqShape::bell, 1000.0f, 6.0f, 4.0f));
    const auto bell = FixtureBiquad::equaliser (FixtureEqShape::bell, 1000.0, 6.0, 4.0, sampleRate);

    for (const auto choice : { 0, 1, 2, 3 })
    {
        const auto impulse = evaluate (capture, *completedEqTrace(), choice)["measured_behavior"]["impulse"];
        const auto frequencies = numbersOf (impulse["curve_frequency_hz"]);
        const auto magnitude = numbersOf (impulse["magnitude_curve_db"]);
        ASSERT_EQ (frequencies.size(), (size_t) curveSizes::frequencyGrid);

        // The live curve's smoothing of the exact response.
        std::vector<float> expected, grid (frequencies.begin(), frequencies.end());

        for (const auto f : frequencies)
            expected.push_back ((float) (20.0 * std::log10 (std::abs (bell.responseAt (f, sampleRate)))));

        // Smooths the exact response in place on the reported grid, so the expected and measured
        // curves go through the same smoothing.
        smoothMagnitudeOctaves (choice, grid.data(), expected.data());

        for (size_t i = 0; i < frequencies.size(); ++i)
            EXPECT_NEAR (magnitude[i], expected[i], 0.02) << choice << ": " << frequencies[i] << " Hz";

        const auto top = *std::max_element (expected.begin(), expected.end());
        // The reported boost is the top of the smoothed curve, not the unsmoothed peak of the
        // bell.
        EXPECT_NEAR ((double) impulse["max_boost_db"], top, 0.02) << choice;
    }
}

TEST (EqTraceEvaluation, ShelvesReadTheirPlateauGain)
{
    struct Case
    {
        FixtureEqShape shape;
        float frequencyHz, gainDb;
        // A frequency far past the corner, where the shelf has reached its full gain: 30 Hz for
        // the 200 Hz low shelf and 16 kHz for the 3 kHz high shelf.
        double plateauHz;
    };

    const Case cases[] { { FixtureEqShape::lowShelf, 200.0f, 6.0f, 30.0 }, { FixtureEqShape::highShelf, 3000.0f, -6.0f, 16000.0 } };

    for (const auto& c : cases)
    {
        const auto tests = evaluate (captureThrough (eqSettings (c.shape, c.frequencyHz, c.gainDb, 0.707f)), *completedEqTrace())["measured_behavior"];
        const auto sweep = tests["sweep_magnitude_response"];

        // For the -6 dB high shelf `peak_gain_db` is expected near -6, so the field keeps the sign
        // of the largest change.
        EXPECT_NEAR ((double) sweep["peak_gain_db"], c.gainDb, 0.3) << c.frequencyHz;
        EXPECT_NEAR (curveAt (sweep, "curve_db", c.plateauHz), c.gainDb, 0.3) << c.frequencyHz;
        EXPECT_NEAR (curveAt (tests["pink_noise_average_spectral_change"], "curve_db", c.plateauHz), c.gainDb, 0.3) << c.frequencyHz;
    }
}

TEST (EqTraceEvaluation, DynamicBellShowsItsCutOnlyAtTheHighLevel)
{
    // A cut of 6 dB that engages 12 dB above -24 dBFS: the -6 dB sweep drives it fully, the -30 dB sweep not at all.
    const auto settings = eqSettings (FixtureEqShape::bell, 1000.0f, -6.0f, 1.0f, FixtureModel::dynamicEq);
    // The dynamic focus changes the trace metadata and the snapshot's test set key as well as the
    // model.
    const auto json = evaluate (captureThrough (settings), *completedEqTrace (1.0f, traceFocusDynamicEq));
    EXPECT_EQ (json["trace_metadata"]["focus"].toString(), "dynamic_eq");
    const auto level = json["measured_behavior"]["level_dependency"];

    // The quiet sweep stays flat, so the difference curve carries the whole cut.
    EXPECT_LT (largestDeviation (level["low_curve_db"]), 0.2);
    EXPECT_NEAR (curveAt (level, "high_curve_db", 1000.0), -6.0, 1.0);
    EXPECT_NEAR (curveAt (level, "difference_curve_db", 1000.0), -6.0, 1.0);
    EXPECT_NEAR ((double) level["max_curve_difference_db"], 6.0, 1.0);
    EXPECT_LT (octavesBetween ((double) level["max_difference_freq_hz"], 1000.0), 0.5);
    EXPECT_GT ((double) level["mean_curve_difference_db"], 0.15);
    EXPECT_TRUE (level["note"].toString().startsWith ("Level-dependent difference detected"));

    const auto bands = json["raw_analysis"]["dynamic_band_summary"];
    EXPECT_NEAR ((double) bands["mid_peak_abs_db"], 6.0, 1.0);
    EXPECT_GT ((double) bands["mid_mean_abs_db"], (double) bands["low_mean_abs_db"]);
    EXPECT_GT ((double) bands["mid_mean_abs_db"], (double) bands["high_mean_abs_db"]);
    // The level section embeds exactly the same band summary that the raw analysis reports.
    EXPECT_EQ (toJsonText (level["band_summary"]), toJsonText (bands));

    // One quiet impulse does not wake the band, the -12 dB sweep does: the finding names the sweep's change.
    EXPECT_LT (std::abs ((double) json["measured_behavior"]["impulse"]["magnitude_peak_db"]), 0.75);
    EXPECT_EQ (json["summary_cards"][0]["tag"].toString(), "eq_change_detected");
    const auto sweepPeakHz = (double) json["measured_behavior"]["sweep_magnitude_response"]["peak_frequency_hz"];
    // At 999.5 Hz and above the card names kHz and divides by 1000; below that it names Hz with
    // the three- and two-digit formatting.
    EXPECT_EQ (json["summary_cards"][0]["detail"].toString(), "Measured response shows a clear EQ-like change around " + (sweepPeakHz >= 999.5 ? formatSignificant (sweepPeakHz / 1000.0) + " kHz." : formatSignificant (sweepPeakHz, 3, 2) + " Hz."));
}

// Two cases: a 48-sample delay with progress 0.97, and an empty capture marked complete. In both,
// the report keeps every key and writes nulls in place of measurements.
TEST (EqTraceEvaluation, UnfinishedTraceKeepsEveryKeyWithNullsAndTheReportedLatency)
{
    for (auto capture : { captureThrough (delaySettings (48)), TraceCapture() })
    {
        // 24 samples at 48 kHz is 0.5 ms, which is the latency both sections are expected to
        // report.
        capture.reportedLatencySamples = 24; // what the target tells its host
        auto snapshot = completedEqTrace (capture.reference.empty() ? 1.0f : 0.97f);
        snapshot->curvePeakFrequencyHz = 2000.0f;
        snapshot->curvePeakDb = -3.0f;
        const auto json = evaluate (capture, *snapshot);
        const auto tests = json["measured_behavior"];

        EXPECT_EQ (keysOf (tests["impulse"]), impulseKeys);
        auto levelWithNote = levelKeys;
        levelWithNote.add ("note");
        EXPECT_EQ (keysOf (tests["level_dependency"]), levelWithNote);
        EXPECT_FALSE (keysOf (json["raw_analysis"]).contains ("dynamic_band_summary"));

        const auto impulse = tests["impulse"];
        // Neither the capture's 48 nor the snapshot's live 7: nothing was measured.
        EXPECT_EQ ((int) impulse["latency_samples"], 24);
        EXPECT_DOUBLE_EQ ((double) impulse["latency_ms"], 0.5);
        EXPECT_DOUBLE_EQ ((double) json["raw_analysis"]["latency_ms"], 0.5);
        // The snapshot's impulse less its NaN point, since with no measurement the picture comes
        // from the snapshot.
        EXPECT_EQ (numbersOf (impulse["impulse_response"]).size(), 511u);

        for (const auto* key : { "impulse_peak_input_dbfs", "max_boost_db", "mean_group_delay_ms_100hz_10khz", "magnitude_peak_db" })
            EXPECT_TRUE (impulse[key].isVoid()) << key;

        // Curves are written as empty arrays, not as nulls, so readers still find an array under
        // each key.
        for (const auto* key : { "curve_frequency_hz", "magnitude_curve_db", "phase_curve_rad", "group_delay_curve_ms" })
            EXPECT_EQ (impulse[key].getArray()->size(), 0) << key;

        for (const auto& key : residualKeys)
            EXPECT_TRUE (tests["residual"][juce::Identifier (key)].isVoid()) << key;

        EXPECT_DOUBLE_EQ ((double) tests["pink_noise_average_spectral_change"]["mean_change_db"], (double) -0.25f);
        EXPECT_TRUE (tests["pink_noise_average_spectral_change"]["max_boost_db"].isVoid());
        EXPECT_TRUE (tests["sweep_magnitude_response"]["peak_gain_db"].isVoid());
        EXPECT_EQ (tests["sweep_magnitude_response"]["curve_db"].getArray()->size(), 0);
        EXPECT_TRUE (tests["level_dependency"]["note"].toString().startsWith ("Low-level and high-level sweep curves are very similar"));
        // Without a measurement the findings quote the snapshot's live reading.
        EXPECT_EQ (json["summary_cards"][0]["detail"].toString(), "Measured response shows a clear EQ-like change around 2.00 kHz.");
        EXPECT_EQ (json["summary_cards"].getArray()->size(), 3);
    }
}

TEST (EqTraceEvaluation, TargetThatOutputsNonFiniteSamplesIsFlaggedInAWholeReport)
{
    auto capture = captureThrough ({});

    // Not-a-number through the -12 dB sweep, the impulse and the start of the noise.
    for (size_t i = 200000; i < 700000; ++i)
        capture.measured[i] = std::numeric_limits<float>::quiet_NaN();

    capture.measured[800000] = std::numeric_limits<float>::infinity();

    const auto json = evaluate (capture, *completedEqTrace());
    const auto tests = json["measured_behavior"];

    EXPECT_EQ (keysOf (tests["impulse"]), impulseKeys);
    // The sections keep their full 160-point curves even though the output is not finite in
    // places.
    EXPECT_EQ (numbersOf (tests["impulse"]["magnitude_curve_db"]).size(), 160u);
    EXPECT_EQ (numbersOf (tests["pink_noise_average_spectral_change"]["curve_db"]).size(), 160u);
    EXPECT_TRUE (json["raw_analysis"]["dynamic_band_summary"].isObject());

    // The report says the output was not finite rather than reading it as silence alone, and
    // no card states a figure read from it: only the guides to the trace stay.
    EXPECT_TRUE ((bool) json["raw_analysis"]["non_finite_output"]);
    EXPECT_EQ ((int) json["raw_analysis"]["non_finite_output_samples"], 500001);
    // Exactly these three tags: only the guide tags and the non-finite flag remain, with no
    // measured classification.
    EXPECT_EQ (test_utils::textsOf (json["classification"]), juce::StringArray ({ "declared_curve_missing", "eq_multi_case_batch", "output_non_finite" }));
    EXPECT_FALSE (toJsonText (json).contains ("inf dB")) << "no infinity reaches a text";
}

TEST (EqTraceEvaluation, NarrowDynamicBandIsLevelDependentThoughTheMeanIsSmall)
{
    // A Q 16 band moving 8 dB touches a few of the 160 grid points: the mean over the grid stays
    // under 0.15 dB, the largest difference does not.
    const auto settings = eqSettings (FixtureEqShape::bell, 1000.0f, -8.0f, 16.0f, FixtureModel::dynamicEq);
    // A Q of 16 at 1 kHz is narrow, so only a few grid points see the 8 dB move.
    const auto level = evaluate (captureThrough (settings), *completedEqTrace (1.0f, traceFocusDynamicEq))["measured_behavior"]["level_dependency"];

    EXPECT_LT ((double) level["mean_curve_difference_db"], 0.15);
    EXPECT_GT ((double) level["max_curve_difference_db"], 1.0);
    EXPECT_TRUE (level["note"].toString().startsWith ("Level-dependent difference detected"));
}

TEST (EqTraceEvaluation, DeclaredCardOnlyForDeclaredBands)
{
    struct Case
    {
        bool fromDeclaredBands;
        const char* tag;
    };

    // The measured fit stands as the model until declared bands replace it; compared with the
    // measurement it was fitted to, it says nothing about what was declared.
    for (const auto c : { Case { false, "declared_curve_missing" }, Case { true, "declared_vs_measured_delta" } })
    {
        auto snapshot = completedEqTrace();
        // The model is present and marked as a measured fit in both cases; only whether it was
        // mapped from declared bands changes, and with it the second card's tag.
        snapshot->eqModelPresent = true;
        snapshot->eqModelIsMeasuredFit = true;
        snapshot->eqModelFromMapping = c.fromDeclaredBands;
        const auto json = evaluate (captureThrough (eqSettings (FixtureEqShape::bell, 1000.0f, 6.0f, 1.0f)), *snapshot);
        EXPECT_EQ (json["summary_cards"][1]["tag"].toString(), c.tag);
    }
}
} // namespace eq_trace_evaluation_test
