/*
 * Tests the Comp trace report sections: the static curve read from twelve level steps, the level
 * ramp's rise and fall, the click-train sections, the dynamics finding cards and the assembled
 * time-based report. Synthetic captures come from levelCapture, which takes a level-over-time
 * function and a gain function, and from clickCapture, both at the low rate below. liveReadings
 * supplies the snapshot values that a section falls back on when there is no usable capture. Each
 * test builds a section, turns it into a var with asVar, and checks its keys in order and its
 * values within a tolerance.
 */
#include "report/CompTraceSections.h"
#include "report/TimeBasedReportSections.h"
#include "report/TraceTypeEvaluations.h"

#include "test_utils/TestUtils.h"

#include "LevelCaptures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace comp_trace_evaluation_test
{
using namespace level_captures;
using test_utils::keysOf;

namespace
{
constexpr double rate = 8000.0; // the sections read seconds; a low rate keeps the captures small
// NaN marks an expected null threshold in the curve cases and an unset input in the findings
// cases.
constexpr float notSet = std::numeric_limits<float>::quiet_NaN();

// Each level is held for 0.98 s, so the twelve steps span 11.76 s, and the 11.78 s captures end
// just after the last step.
constexpr std::array<float, 12> stepLevels { -60, -54, -48, -42, -36, -30, -24, -18, -12, -9, -6, -3 };

/** The twelve static steps, 0.98 s apart, passed through a static law: output level for input level. */
TraceCapture staticStepCapture (const std::function<float (float)>& outputFor)
{
    // The step index is floor(t / 0.98), clamped to 11: t = 2.0 s gives index 2 (-48 dB), and the
    // tail after 11.76 s stays at -3 dB. The gain lambda returns output minus input, so an
    // identity law gives 0 dB of change.
    return levelCapture (
        rate, 11.78, [] (double t)
        { return stepLevels[(size_t) std::min (11.0, std::floor (t / 0.98))]; },
        [outputFor] (float level, double)
        { return outputFor (level) - level; });
}

/** Above `threshold` the output rises 1 / ratio dB per dB, below it 1 dB per dB; plus `makeup`. */
std::function<float (float)> hardKnee (float threshold, float ratio, float makeup)
{
    // Example: hardKnee(-40, 4, 0) maps -36 dB to -40 + 4 / 4 = -39 dB, a 3 dB reduction, and
    // leaves -42 dB unchanged.
    return [=] (float in)
    { return makeup + (in <= threshold ? in : threshold + (in - threshold) / ratio); };
}

// Each field has a distinct value so that a fallback section can be traced to it; gainDb matches
// measured minus reference (-23 - -20.5 = -2.5).
std::unique_ptr<TraceReportSnapshot> liveReadings()
{
    auto snapshot = std::make_unique<TraceReportSnapshot>();
    snapshot->referenceRmsDb = -20.5f;
    snapshot->measuredRmsDb = -23.0f;
    snapshot->gainDb = -2.5f;
    snapshot->ratioLike = 2.5f;
    snapshot->thresholdLikeDb = -17.0f;
    snapshot->gainOffsetDb = 1.5f;
    snapshot->attackMs = 12.0f;
    snapshot->releaseMs = 150.0f;
    return snapshot;
}
} // namespace

TEST (CompStaticCurve, ReadsMakeupThresholdAndRatioFromTheSteps)
{
    // Expected slope is 1 / ratio where a ratio applies, 0 for a flat output and -1 for a falling
    // one.
    struct Case
    {
        const char* name;
        std::function<float (float)> outputFor;
        float makeup, threshold, ratio, slope; // threshold NaN: null, close to unity
    };

    // Worked cases: with hardKnee(-10, 4, 0) the -9 dB step becomes -9.75 dB, only 0.75 dB of
    // reduction, yet its gain still fits the 4:1 line. With hardKnee(-5, 2, 0) only the -3 dB step
    // compresses (-3 becomes -4), so the threshold reads as that step's input and the ratio as 1.
    // With hardKnee(-70, 2, 0) the -60 dB step already loses 5 dB (-60 becomes -65), so that gain
    // is read as makeup and the knee as -60 dB.
    const Case cases[] = {
        { "unity: no step reaches 1 dB of GR-like", [] (float in)
            { return in; },
            0.0f,
            notSet,
            1.0f,
            1.0f },
        { "6 dB lower everywhere: the makeup, not compression", [] (float in)
            { return in - 6.0f; },
            -6.0f,
            notSet,
            1.0f,
            1.0f },
        { "4:1 above -40 dB: onset at -36 dB, the knee below it", hardKnee (-40.0f, 4.0f, 0.0f), 0.0f, -40.0f, 4.0f, 0.25f },
        { "2:1 above -21 dB with 6 dB makeup", hardKnee (-21.0f, 2.0f, 6.0f), 6.0f, -21.0f, 2.0f, 0.5f },
        { "4:1 above -10 dB: the -9 dB step compresses by less than the onset's 1 dB but lies on the line", hardKnee (-10.0f, 4.0f, 0.0f), 0.0f, -10.0f, 4.0f, 0.25f },
        { "2:1 above -5 dB: one compressing step, no line, the onset step's input", hardKnee (-5.0f, 2.0f, 0.0f), 0.0f, -3.0f, 1.0f, 1.0f },
        { "2:1 above -70 dB: every step compresses; the knee is kept at the lowest step", hardKnee (-70.0f, 2.0f, 0.0f), -5.0f, -60.0f, 2.0f, 0.5f },
        // Flat or falling above the threshold: limiting, never 1:1 nor a negative ratio.
        { "flat at -13.082 dBFS above it, as a brickwall limiter holds it", [] (float in)
            { return juce::jmin (in, -13.082f); },
            0.0f,
            -13.082f,
            limitingRatio,
            0.0f },
        { "the output falls as the input rises", [] (float in)
            { return in <= -30.0f ? in : -30.0f - (in + 30.0f); },
            0.0f,
            -30.0f,
            limitingRatio,
            -1.0f },
    };

    // One snapshot serves every case; whenever a capture is present, the expected makeup and ratio
    // come from the steps and never from these live values.
    const auto snapshot = liveReadings();

    for (const auto& c : cases)
    {
        // The result carries makeupDb and ratioLike beside the section var, and both must agree
        // with the section's own fields.
        const auto result = buildStaticCurveSection (*snapshot, staticStepCapture (c.outputFor), rate);
        const auto section = asVar (result.section);

        // StringArray equality compares element by element, so the section's keys must come back
        // in exactly this order.
        EXPECT_EQ (keysOf (section), juce::StringArray ({ "input_levels_db", "measured_input_rms_db", "measured_output_rms_db", "gain_change_db", "makeup_gain_like_db", "threshold_like_db", "ratio_like", "slope_above_threshold" })) << c.name;
        EXPECT_EQ (arrayOf (section["input_levels_db"]), std::vector<float> (stepLevels.begin(), stepLevels.end())) << c.name;

        // Per-step measurements must match the nominal step level, and the law's output minus
        // input, to within 1e-3 dB.
        const auto inputs = arrayOf (section["measured_input_rms_db"]);
        const auto gains = arrayOf (section["gain_change_db"]);
        ASSERT_EQ (inputs.size(), 12u) << c.name;
        ASSERT_EQ (gains.size(), 12u) << c.name;

        for (size_t i = 0; i < 12; ++i)
        {
            EXPECT_NEAR (inputs[i], stepLevels[i], 1.0e-3f) << c.name << " step " << i;
            EXPECT_NEAR (gains[i], c.outputFor (stepLevels[i]) - stepLevels[i], 1.0e-3f) << c.name << " step " << i;
        }

        EXPECT_NEAR (result.makeupDb, c.makeup, 1.0e-3f) << c.name;
        EXPECT_NEAR (result.ratioLike, c.ratio, 1.0e-3f) << c.name;
        EXPECT_NEAR ((double) section["makeup_gain_like_db"], c.makeup, 1.0e-3) << c.name;
        EXPECT_NEAR ((double) section["ratio_like"], c.ratio, 1.0e-3) << c.name;
        EXPECT_NEAR ((double) section["slope_above_threshold"], c.slope, 1.0e-3) << c.name;

        // A NaN expectation means the section stores a void threshold.
        if (std::isnan (c.threshold))
            EXPECT_TRUE (section["threshold_like_db"].isVoid()) << c.name;
        else
            EXPECT_NEAR ((double) section["threshold_like_db"], c.threshold, 1.0e-3) << c.name;
    }
}

TEST (CompStaticCurve, WithoutCaptureTheLiveReadingsStand)
{
    auto snapshot = liveReadings();

    // Zero and negative live ratios check the slope fallback: 1 / ratio only for a positive ratio,
    // otherwise 1.
    for (const auto ratio : { 2.5f, 0.0f, -1.0f })
    {
        snapshot->ratioLike = ratio;
        TraceCapture capture;
        // 100000 samples at 8 kHz last 12.5 s, longer than the step stage, so the fallback comes
        // from the empty measured side and not from the capture's length.
        capture.reference.assign (100000, 0.5f); // one copy alone is no capture

        const auto result = buildStaticCurveSection (*snapshot, capture, rate);
        const auto section = asVar (result.section);

        EXPECT_EQ (arrayOf (section["input_levels_db"]).size(), 12u);
        // Without a capture each measured array holds just the single live reading, while
        // input_levels_db still lists all twelve nominal steps.
        EXPECT_EQ (arrayOf (section["measured_input_rms_db"]), std::vector<float> { -20.5f });
        EXPECT_EQ (arrayOf (section["measured_output_rms_db"]), std::vector<float> { -23.0f });
        EXPECT_EQ (arrayOf (section["gain_change_db"]), std::vector<float> { -2.5f });
        EXPECT_EQ ((double) section["makeup_gain_like_db"], (double) 1.5f);
        EXPECT_EQ ((double) section["threshold_like_db"], -17.0);
        EXPECT_EQ ((double) section["ratio_like"], (double) ratio);
        EXPECT_EQ ((double) section["slope_above_threshold"], ratio > 0.0f ? (double) (1.0f / ratio) : 1.0) << ratio;
        EXPECT_EQ (result.makeupDb, 1.5f);
    }
}

TEST (CompLevelRamp, PairsRisingAndFallingWindowsAtTheSameInputLevel)
{
    // The level ramp of the Comp program: -60 to -3 dB over 20 s, held 2 s, back down over 20 s.
    const auto schedule = getCompTraceSchedule (false);
    // Ramp times are offsets from the schedule's levelRampStart.
    const auto s = schedule.levelRampStart;
    // Outside the 42 s ramp the level is -300 dB, which stands for silence. Example: 10 s into the
    // rise the level is -60 + 57 × 10 / 20 = -31.5 dB.
    const auto rampLevel = [s] (double t)
    {
        if (t < s || t >= s + 42.0)
            return -300.0f;
        if (t < s + 20.0)
            return (float) (-60.0 + 57.0 * (t - s) / 20.0);
        if (t < s + 22.0)
            return -3.0f;
        return (float) (-3.0 - 57.0 * (t - s - 22.0) / 20.0);
    };

    // 2:1 above -30 dB on both ways, and 1.5 dB more reduction while the level falls.
    const auto compression = [] (float level)
    { return level > -30.0f ? -(level + 30.0f) / 2.0f : 0.0f; };
    // The capture runs 0.5 s past the end of the fall; after s + 22 s every sample loses an extra
    // 1.5 dB, which makes the descending side differ from the rising one.
    const auto capture = levelCapture (rate, s + 42.5, rampLevel, [&] (float level, double t)
        { return compression (level) - (t > s + 22.0 ? 1.5f : 0.0f); });

    // The 0.5 dB passed here is counted as makeup, and the expected GR-like values below include
    // it.
    const auto section = asVar (buildLevelRampSection (capture, rate, schedule, 0.5f));

    EXPECT_EQ (keysOf (section), juce::StringArray ({ "ascending_input_rms_dbfs", "ascending_output_rms_dbfs", "descending_input_rms_dbfs", "descending_output_rms_dbfs", "hysteresis_width_db", "max_ascending_gr_like_db", "max_descending_gr_like_db", "mean_ascending_gr_like_db", "mean_descending_gr_like_db" }));

    const auto ascending = arrayOf (section["ascending_input_rms_dbfs"]);
    const auto descending = arrayOf (section["descending_input_rms_dbfs"]);
    // 76 windows of 0.25 s each span 0.5 to 19.5 s of each 20 s slope. The last rising window is
    // centred at 19.375 s: -60 + 57 × 19.375 / 20 ≈ -4.78 dB, matching the -4.8 expected below.
    ASSERT_EQ (ascending.size(), 76u);
    ASSERT_EQ (descending.size(), 76u);
    EXPECT_EQ (arrayOf (section["ascending_output_rms_dbfs"]).size(), 76u);
    EXPECT_NEAR (ascending.front(), -58.2f, 0.05f); // the window 0.5 .. 0.75 s into the rise
    EXPECT_NEAR (ascending.back(), -4.8f, 0.05f);
    // The descending windows mirror the ascending ones, so the two lists pair up in reverse at
    // equal input levels.
    EXPECT_NEAR (descending.front(), ascending.back(), 0.05f);
    EXPECT_NEAR (descending.back(), ascending.front(), 0.05f);

    // The makeup of 0.5 dB raises every GR-like value; the fall adds its 1.5 dB everywhere.
    EXPECT_NEAR ((double) section["hysteresis_width_db"], 1.5, 0.02);
    // At about -4.8 dB the 2:1 law removes (−4.8 + 30) / 2 = 12.6 dB; the makeup adds 0.5, and the
    // fall adds a further 1.5 dB, giving 2.0 + 12.6.
    EXPECT_NEAR ((double) section["max_ascending_gr_like_db"], 0.5 + 25.2 / 2.0, 0.05);
    EXPECT_NEAR ((double) section["max_descending_gr_like_db"], 2.0 + 25.2 / 2.0, 0.05);
    EXPECT_NEAR ((double) section["mean_descending_gr_like_db"] - (double) section["mean_ascending_gr_like_db"], 1.5, 0.02);
}

TEST (CompLevelRamp, WithoutStageOrCaptureFiveNulls)
{
    auto schedule = getCompTraceSchedule (false);
    TraceCapture capture;
    // 800000 samples are 100 s at 8 kHz. Reference and measured are identical, so only the
    // disabled stage can cause the nulls in the second section.
    capture.reference.assign (800000, 0.1f);
    capture.measured = capture.reference;

    TraceCapture noCapture;
    // noCapture has a measured side but no reference.
    noCapture.measured = capture.measured;

    auto skipped = schedule;
    skipped.enabled[CompTraceSchedule::levelRamp] = false;

    // Both the missing reference and the disabled stage must give the same five void keys and no
    // per-window arrays.
    for (const auto& section : { asVar (buildLevelRampSection (noCapture, rate, schedule, 0.0f)), asVar (buildLevelRampSection (capture, rate, skipped, 0.0f)) })
    {
        EXPECT_EQ (keysOf (section), juce::StringArray ({ "hysteresis_width_db", "max_ascending_gr_like_db", "max_descending_gr_like_db", "mean_ascending_gr_like_db", "mean_descending_gr_like_db" }));

        for (const auto& key : keysOf (section))
            EXPECT_TRUE (section[juce::Identifier (key)].isVoid()) << key;
    }
}

namespace
{
// Seven levels, each played three times, give the 21 clicks.
constexpr std::array<float, 7> clickLevels { -30, -24, -18, -12, -9, -6, -3 };

/** Single-sample clicks where the Comp program plays them, each passed with a gain (dB) by level index. */
TraceCapture clickCapture (double stageStart, const std::function<float (size_t)>& gainForLevel)
{
    TraceCapture capture;
    // The capture ends 12 s after the stage start, just beyond the last click at 10.5 s.
    const auto length = (size_t) std::llround ((stageStart + 12.0) * rate);
    capture.reference.assign (length, 0.0f);
    capture.measured.assign (length, 0.0f);

    for (size_t k = 0; k < 21; ++k)
    {
        // Click k sits at stageStart + 0.5 + 0.5k s, and k / 3 picks its level: clicks 0 to 2 are
        // at -30 dB, and click 20 is the third -3 dB click at 10.5 s.
        const auto centre = (size_t) std::llround ((stageStart + 0.5 + 0.5 * (double) k) * rate);
        capture.reference[centre] = gainOf (clickLevels[k / 3]);
        // The output peak is the input sample scaled by the case's gain for that level, so the
        // peak gain change read back equals that gain in dB.
        capture.measured[centre + 3] = capture.reference[centre] * gainOf (gainForLevel (k / 3)); // a small latency
    }

    return capture;
}

// The expected note texts, one per classification that the cases below reach.
const char* const uniformNote = "All click levels were attenuated by almost the same amount. This looks like fixed peak attenuation or a separate transient path, not level-dependent compression.";
const char* const attenuatedNote = "Clicks were attenuated. Check whether this is intended peak limiting or an unintended short-signal gain path.";
const char* const passedNote = "Clicks were mostly passed through; this behaves more like a program compressor than a peak limiter.";
} // namespace

TEST (CompClickTests, GainsLeakageAndNoteByCase)
{
    struct Case
    {
        const char* name;
        std::array<float, 7> gains; // dB by level
        float maxAttenuation, minAttenuation, maxLeakage, minLeakage;
        const char* note;
    };

    // Attenuation counts only reductions: the +3 dB overshoot gives 0 for both bounds, and the
    // mixed case's -0.9 dB gives a maximum of 0.9. Leakage is each level's gain minus the lowest
    // level's gain, so peak limiting reaches -12 and the mixed case +4. Equal reductions at every
    // level give the uniform note, and the mixed case, whose loudest clicks lose under 1 dB, still
    // reads as passed.
    const Case cases[] = {
        { "clean: clicks pass unchanged", { 0, 0, 0, 0, 0, 0, 0 }, 0, 0, 0, 0, passedNote },
        { "fixed attenuation: every click 6 dB lower", { -6, -6, -6, -6, -6, -6, -6 }, 6, 6, 0, 0, uniformNote },
        { "peak limiting: the three loudest 4, 8 and 12 dB lower", { 0, 0, 0, 0, -4, -8, -12 }, 12, 0, 0, -12, attenuatedNote },
        { "overshoot: every click 3 dB louder", { 3, 3, 3, 3, 3, 3, 3 }, 0, 0, 0, 0, passedNote },
        { "mixed: middle clicks louder, the loudest ducked by under 1 dB", { 0, 0, 0, 2, 4, -0.9f, -0.5f }, 0.9f, 0, 4, -0.9f, passedNote },
    };

    const auto schedule = getCompTraceSchedule (false);

    for (const auto& c : cases)
    {
        const auto capture = clickCapture (schedule.hardClickStart, [&c] (size_t level)
            { return c.gains[level]; });
        // buildClickTestSection fills an object the caller owns, unlike makeClickSection, which
        // returns its own.
        juce::DynamicObject::Ptr object (new juce::DynamicObject());
        buildClickTestSection (*object, capture, rate, schedule.hardClickStart, "05_click_train.wav");
        const auto section = asVar (object);

        // The full measured section has thirteen keys in this order, including file, event_results
        // and both leakage bounds.
        EXPECT_EQ (keysOf (section), juce::StringArray ({ "file", "event_count", "max_leakage_vs_low_level_gain_db", "min_leakage_vs_low_level_gain_db", "median_peak_gain_change_db", "max_peak_attenuation_db", "min_peak_attenuation_db", "note", "event_results", "level_values_dbfs_peak", "median_peak_gain_change_curve_db", "median_leakage_vs_low_level_gain_db", "measurement_available" })) << c.name;
        EXPECT_EQ (section["file"].toString(), "05_click_train.wav");
        EXPECT_TRUE (section["event_count"].isInt());
        EXPECT_EQ ((int) section["event_count"], 21);
        EXPECT_NEAR ((double) section["max_peak_attenuation_db"], c.maxAttenuation, 1.0e-3) << c.name;
        EXPECT_NEAR ((double) section["min_peak_attenuation_db"], c.minAttenuation, 1.0e-3) << c.name;
        EXPECT_NEAR ((double) section["max_leakage_vs_low_level_gain_db"], c.maxLeakage, 1.0e-3) << c.name;
        EXPECT_NEAR ((double) section["min_leakage_vs_low_level_gain_db"], c.minLeakage, 1.0e-3) << c.name;
        EXPECT_EQ (section["note"].toString(), c.note) << c.name;
        EXPECT_TRUE ((bool) section["measurement_available"]);
        EXPECT_EQ (arrayOf (section["level_values_dbfs_peak"]), std::vector<float> (clickLevels.begin(), clickLevels.end()));

        const auto curve = arrayOf (section["median_peak_gain_change_curve_db"]);
        const auto leakage = arrayOf (section["median_leakage_vs_low_level_gain_db"]);
        ASSERT_EQ (curve.size(), 7u);
        ASSERT_EQ (leakage.size(), 7u);

        // The three repeats of a level share one gain, so each level's median equals it, and its
        // leakage is that gain minus the first level's gain.
        for (size_t level = 0; level < 7; ++level)
        {
            EXPECT_NEAR (curve[level], c.gains[level], 1.0e-3f) << c.name << " level " << level;
            EXPECT_NEAR (leakage[level], c.gains[level] - c.gains[0], 1.0e-3f) << c.name << " level " << level;
        }

        const auto* events = section["event_results"].getArray();
        ASSERT_NE (events, nullptr);
        ASSERT_EQ (events->size(), 21);
        // Event 20 is the third repeat of the -3 dB level; repeats are counted from 1, and
        // time_sec is measured from the capture's start, not from the stage.
        const auto last = (*events)[20];
        EXPECT_EQ (keysOf (last), juce::StringArray ({ "level_db", "repeat", "time_sec", "input_peak_db", "output_peak_db", "peak_gain_change_db" }));
        EXPECT_EQ ((double) last["level_db"], -3.0);
        EXPECT_TRUE (last["repeat"].isInt());
        EXPECT_EQ ((int) last["repeat"], 3);
        EXPECT_NEAR ((double) last["time_sec"], schedule.hardClickStart + 10.5, 1.0e-9);
        EXPECT_NEAR ((double) last["input_peak_db"], -3.0, 1.0e-3);
        EXPECT_NEAR ((double) last["peak_gain_change_db"], c.gains[6], 1.0e-3) << c.name;
    }
}

TEST (CompClickTests, SectionsWithoutCaptureOrStageHoldTheFallback)
{
    // 130.78 s is used here as the soft-click stage start.
    const auto capture = clickCapture (130.78, [] (size_t)
        { return -6.0f; });
    TraceCapture referenceOnly;
    referenceOnly.reference = capture.reference;

    // Both sections fall back: the first lacks a measured side, and the second passes false for
    // the stage flag even though its capture is complete.
    const juce::var sections[] = {
        asVar (makeClickSection (referenceOnly, rate, true, 130.78, "06_soft_click_train.wav")),
        asVar (makeClickSection (capture, rate, false, 130.78, "06_soft_click_train.wav")),
    };

    for (const auto& section : sections)
    {
        // The fallback has eight keys, without file, event_results or the leakage bounds, and its
        // measurement_available is false.
        EXPECT_EQ (keysOf (section), juce::StringArray ({ "event_count", "median_peak_gain_change_db", "max_peak_attenuation_db", "note", "level_values_dbfs_peak", "median_peak_gain_change_curve_db", "median_leakage_vs_low_level_gain_db", "measurement_available" }));
        EXPECT_TRUE (section["event_count"].isVoid());
        EXPECT_TRUE (section["max_peak_attenuation_db"].isVoid());
        EXPECT_EQ (section["note"].toString(), "No full trace history is available yet.");
        EXPECT_TRUE (section["level_values_dbfs_peak"].isArray());
        EXPECT_TRUE (arrayOf (section["median_peak_gain_change_curve_db"]).empty());
        EXPECT_FALSE ((bool) section["measurement_available"]);
    }

    // A capture that ends before the stage still gives 21 events, each at -120 dB on both sides.
    TraceCapture shortCapture;
    // 1000 samples last 0.125 s and end long before the stage, yet the section still counts 21
    // events; each peak reads as the -120 dB floor, so every gain change is 0.
    shortCapture.reference.assign (1000, 0.5f);
    shortCapture.measured = shortCapture.reference;
    const auto measured = asVar (makeClickSection (shortCapture, rate, true, 130.78, "06_soft_click_train.wav"));
    EXPECT_EQ ((int) measured["event_count"], 21);
    EXPECT_EQ ((double) measured["median_peak_gain_change_db"], 0.0);
    EXPECT_EQ ((double) (*measured["event_results"].getArray())[0]["input_peak_db"], -120.0);
}

TEST (DynamicsFindings, OneCardPerTierThenGainAndGuard)
{
    struct Case
    {
        float ratio, attack, release, gain;
        juce::StringArray tags;
    };

    // The cases straddle the tier edges: ratio 2.99 is gentle and 3.0 moderate; attack 9.99 ms is
    // fast, 10 to 79.9 medium and 80 slow; release 119.9 ms is fast, 120 to 599 medium-slow and
    // 600 slow. Gain -6.01 dB adds the strong card while -6 and +3 do not; ratio 1 means no
    // compression, and attack 0 or release -5 read as unreliable. All-NaN inputs give the limiter,
    // slow and slow tiers with no gain card, and the silent-off guard always comes last.
    const Case cases[] = {
        { 1.0f, 0.0f, -5.0f, 0.0f, { "static_no_compression", "attack_unreliable", "release_unreliable", "short_burst_silent_off_guard" } },
        { 1.2f, 10.0f, 600.0f, -6.0f, { "static_gentle_ratio", "attack_medium", "release_slow", "short_burst_silent_off_guard" } },
        { 2.99f, 9.99f, 119.9f, -6.01f, { "static_gentle_ratio", "attack_fast", "release_fast", "gain_change_strong", "short_burst_silent_off_guard" } },
        { 3.0f, 79.9f, 120.0f, -20.0f, { "static_moderate_ratio", "attack_medium", "release_medium_slow", "gain_change_strong", "short_burst_silent_off_guard" } },
        { 10.0f, 80.0f, 599.0f, 3.0f, { "static_limiter_like", "attack_slow", "release_medium_slow", "short_burst_silent_off_guard" } },
        { notSet, notSet, notSet, notSet, { "static_limiter_like", "attack_slow", "release_slow", "short_burst_silent_off_guard" } },
    };

    for (const auto& c : cases)
    {
        const auto cards = buildDynamicsFindings (c.ratio, c.attack, c.release, c.gain);
        juce::StringArray tags;

        for (const auto& card : cards)
            tags.add (card["tag"].toString());

        EXPECT_EQ (tags, c.tags) << c.ratio << " " << c.attack << " " << c.release << " " << c.gain;
    }

    // With -7 dB of gain the gain card appears, so there are five cards, and their wording and
    // severities are pinned here.
    const auto cards = buildDynamicsFindings (4.0f, 30.0f, 200.0f, -7.0f);
    ASSERT_EQ (cards.size(), 5);
    EXPECT_EQ (keysOf (cards[0]), juce::StringArray ({ "tag", "title", "detail", "severity" }));
    EXPECT_EQ (cards[0]["title"].toString(), "Static curve");
    EXPECT_EQ (cards[0]["detail"].toString(), "Measured behavior shows a clear compressor-like slope above threshold.");
    EXPECT_EQ (cards[0]["severity"].toString(), "notice");
    EXPECT_EQ (cards[1]["detail"].toString(), "Measured attack-like timing sits in a medium range.");
    EXPECT_EQ (cards[2]["title"].toString(), "Release");
    EXPECT_EQ (cards[3]["detail"].toString(), "The measured output is substantially lower than the reference.");
    EXPECT_EQ (cards[3]["severity"].toString(), "notice");
    EXPECT_EQ (cards[4]["title"].toString(), "Silent-off guard");
    EXPECT_EQ (cards[4]["severity"].toString(), "info");
}

TEST (CompTraceSections, SectionsInOrderAndFindingsAsSummary)
{
    // The Comp report must list its measured sections in exactly this order.
    const juce::StringArray compSectionKeys { "static_curve", "short_burst", "click_train", "soft_click_train", "long_burst", "level_ramp", "pink_noise_burst", "release_floor_burst" };

    // The static steps 6 dB lower, then every later stage silent.
    const auto capture = levelCapture (
        rate, 203.28, [] (double t)
        { return t < 11.78 ? stepLevels[(size_t) std::min (11.0, std::floor (t / 0.98))] : -300.0f; },
        [] (float, double)
        { return -6.0f; });

    // Both trace focuses must produce the same Comp sections and findings.
    for (const auto focus : { traceFocusComp, traceFocusMultibandComp })
    {
        auto snapshot = liveReadings();
        snapshot->traceFocus = focus;
        // -8 dB of live gain is past the -6 dB edge, so the gain_change_strong card is expected.
        snapshot->gainDb = -8.0f;

        TraceEvaluationInputs inputs;
        inputs.capture = capture;
        inputs.sampleRate = rate;
        TraceReport report;
        const auto json = buildTraceReportJson (buildTimeBasedReportSections (inputs, report, *snapshot));
        const auto measured = json["measured_behavior"];

        EXPECT_EQ (keysOf (measured), compSectionKeys) << focus;
        EXPECT_NEAR ((double) measured["static_curve"]["makeup_gain_like_db"], -6.0, 1.0e-3);
        EXPECT_EQ (measured["click_train"]["file"].toString(), "05_click_train.wav");
        EXPECT_EQ (measured["soft_click_train"]["file"].toString(), "06_soft_click_train.wav");
        EXPECT_EQ (arrayOf (measured["level_ramp"]["ascending_input_rms_dbfs"]).size(), 76u);
        // Silence in and out reads as the makeup's -6 dB of GR-like throughout.
        EXPECT_NEAR ((double) measured["level_ramp"]["mean_ascending_gr_like_db"], -6.0, 1.0e-3);

        // No step compresses: close to unity whatever the live ratio reads.
        const juce::StringArray tags { "static_no_compression", "attack_medium", "release_medium_slow", "gain_change_strong", "short_burst_silent_off_guard" };
        juce::StringArray classification;
        for (const auto& tag : *json["classification"].getArray())
            classification.add (tag.toString());

        EXPECT_EQ (classification, tags) << focus;
        EXPECT_EQ (json["summary_cards"].getArray()->size(), 5);
    }

    // Without a capture every section falls back and the findings still come from the live readings.
    auto snapshot = liveReadings();
    // Empty inputs carry no capture, so every section falls back. The live ratio of 2.5 gives the
    // gentle tier, and -2.5 dB of gain adds no gain card, which leaves four tags.
    TraceEvaluationInputs empty;
    TraceReport report;
    const auto json = buildTraceReportJson (buildTimeBasedReportSections (empty, report, *snapshot));
    const auto measured = json["measured_behavior"];
    EXPECT_EQ (keysOf (measured), compSectionKeys);
    EXPECT_EQ (arrayOf (measured["static_curve"]["gain_change_db"]), std::vector<float> { -2.5f });
    EXPECT_FALSE ((bool) measured["click_train"]["measurement_available"]);
    EXPECT_TRUE (measured["level_ramp"]["hysteresis_width_db"].isVoid());
    EXPECT_EQ (json["classification"].getArray()->size(), 4);
}

TEST (CompTraceSections, RatioCardFollowsTheMeasuredStaticCurve)
{
    struct Case
    {
        const char* name;
        std::function<float (float)> outputFor;
        float liveRatio;
        const char* ratioTag;
    };

    // A live reading must not contradict the static curve: 4:1 measured is 4:1, and steps
    // that show no onset are close to unity whatever the live reading says.
    const Case cases[] = {
        { "4:1 measured, live reading 1", hardKnee (-40.0f, 4.0f, 0.0f), 1.0f, "static_moderate_ratio" },
        { "2:1 measured, live reading 12", hardKnee (-21.0f, 2.0f, 0.0f), 12.0f, "static_gentle_ratio" },
        { "no onset, live reading 12", [] (float in)
            { return in; },
            12.0f,
            "static_no_compression" },
        { "no onset, live reading 1", [] (float in)
            { return in; },
            1.0f,
            "static_no_compression" },
        { "flat above -13 dB, live reading 1", [] (float in)
            { return juce::jmin (in, -13.082f); },
            1.0f,
            "static_limiter_like" },
    };

    for (const auto& c : cases)
    {
        auto snapshot = liveReadings();
        snapshot->traceFocus = traceFocusComp;
        snapshot->ratioLike = c.liveRatio;

        TraceReport report;
        // buildCompTraceSections fills report.summaryCards, whose first card holds the
        // static-curve ratio tier.
        buildCompTraceSections (report, *snapshot, staticStepCapture (c.outputFor), rate);

        ASSERT_FALSE (report.summaryCards.isEmpty()) << c.name;
        EXPECT_EQ (report.summaryCards[0]["tag"].toString(), c.ratioTag) << c.name;
    }
}
} // namespace comp_trace_evaluation_test
