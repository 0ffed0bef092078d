// The Limiter and Saturation evaluations: the shape of their reports, the pumping figures'
// floor, and what empty copies give. Their figures against the fixture's closed forms are
// checked on the whole road (tests/host).
#include "FixtureTraceRender.h"
#include "report/JsonWriter.h"
#include "report/LevelCurveHelpers.h"
#include "report/LimiterTraceSections.h"
#include "report/TimeBasedReportSections.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace limiter_saturation_evaluation_test
{
using test_utils::keysOf;
using test_utils::textsOf;

namespace
{
// Every render and evaluation here runs at 48 kHz, so a sample index becomes seconds by dividing
// by this rate.
constexpr double rate = 48000.0;

// Renders the focus's test program through the fixture in the chosen model, with all other
// settings at their defaults. It then evaluates that completed capture at the same rate and
// returns the whole report as a var.
juce::var traceThroughFixture (int focus, FixtureModel model)
{
    FixtureSettings settings;
    settings.model = model;
    return evaluateCompletedTrace (focus, renderTraceThroughFixture (focus, settings, rate), rate);
}

/** The value at a path of keys and array indices, "measured_behavior/click_train/event_results/0". */
juce::var valueAt (const juce::var& json, const juce::String& path)
{
    // Copies the root, then steps through the path one part at a time. A part of digits only
    // indexes an array and any other part names a property, so "summary_cards/0/detail" reads a
    // property, then element 0, then its "detail".
    auto value = json;

    for (const auto& part : juce::StringArray::fromTokens (path, "/", {}))
        value = part.containsOnly ("0123456789") ? value[part.getIntValue()] : value[juce::Identifier (part)];

    return value;
}

/** A JSON array of `count` copies of one value's text. */
juce::String repeatedJson (const juce::String& entry, int count)
{
    // Each entry is already JSON text, joined with ", " inside brackets as the compared toJsonText
    // output has them. repeatedJson ("0.0", 3) gives "[0.0, 0.0, 0.0]", and a count of zero gives
    // "[]".
    juce::StringArray entries;

    for (int i = 0; i < count; ++i)
        entries.add (entry);

    return "[" + entries.joinIntoString (", ") + "]";
}

// Counts from 1, not 0, each number with a ".0" suffix: countingJson (3) gives "[1.0, 2.0, 3.0]",
// the text the report's row and event indices are compared with.
juce::String countingJson (int count)
{
    juce::StringArray entries;

    for (int i = 1; i <= count; ++i)
        entries.add (juce::String (i) + ".0");

    return "[" + entries.joinIntoString (", ") + "]";
}

// Reads each summary card's "tag" in card order. summary_cards must be an array, because the
// result of its getArray() is used directly.
juce::StringArray tagsOfCards (const juce::var& json)
{
    juce::StringArray tags;

    for (const auto& card : *json["summary_cards"].getArray())
        tags.add (card["tag"].toString());

    return tags;
}

/**
    The limiter program's hot pink bursts (0.7 s, 1.7 s apart from 55.35 s), each held 2 dB more
    than the last (0, 2, ..., 10 dB) and `moreReductionDb` more at a time into a burst.
*/
TraceCapture hotPinkBursts (std::function<float (int burst, double into)> moreReductionDb)
{
    // 66 s of noise reaches past the sixth burst's end at 55.35 + 5 × 1.7 + 0.7 = 64.55 s.
    const auto noise = test_utils::makeNoise (1, (int) (rate * 66.0), 11, 0.3f);
    constexpr double stage = 54.85;
    TraceCapture capture;

    for (int i = 0; i < noise.getNumSamples(); ++i)
    {
        // t counts seconds from the first burst at 55.35 s (54.85 + 0.5). burst and into split t
        // into a 1.7 s period and the time inside it, so at 63.85 s t is 8.5, burst is 5 and into
        // is 0.
        const auto t = i / rate - stage - 0.5;
        const auto burst = (int) std::floor (t / 1.7);
        const auto into = t - 1.7 * burst;
        // Only the first 0.7 s of bursts 0 to 5 carries noise. Before 55.35 s burst is negative,
        // and after the sixth period it reaches 6; both read silence.
        const auto on = t >= 0.0 && burst < 6 && into < 0.7;
        // Burst 5 is held 10 dB down before the callback's extra, which may vary by burst and by
        // time inside the burst.
        const auto reductionDb = 2.0f * (float) burst + moreReductionDb (burst, into);
        const auto x = on ? noise.getSample (0, i) : 0.0f;
        capture.reference.push_back (x);
        // The measured copy is the reference scaled by the reduction turned into a gain. Its ratio
        // to the reference is therefore exactly the reduction the evaluation should find; at 10 dB
        // the gain is about 0.316.
        capture.measured.push_back (x * juce::Decibels::decibelsToGain (-reductionDb));
    }

    return capture;
}
} // namespace

TEST (LimiterTraceEvaluation, SharedSectionsAreWrittenInFullUnderBothNames)
{
    // The limiter program, rendered through the fixture's own limiter.
    const auto json = traceThroughFixture (traceFocusLimiter, FixtureModel::limiter);
    const auto measured = json["measured_behavior"];

    // Key order is checked as well, with every shared section listed under both of its names.
    EXPECT_EQ (keysOf (measured), juce::StringArray ({ "static_ceiling", "static_curve", "click_train", "soft_transient_train", "soft_click_train", "low_transient_recovery", "pink_burst_pumping", "pink_noise_burst", "loudness_steps" }));

    const auto measuredText = toJsonText (measured);

    // Each pair is one section and its second name. Both names must hold the same JSON text, over
    // 100 characters so neither is a stub, found at two different offsets in the serialized whole,
    // so the section is written out twice.
    for (const auto& [first, second] : { std::pair { "static_ceiling", "static_curve" }, { "soft_transient_train", "soft_click_train" }, { "pink_burst_pumping", "pink_noise_burst" } })
    {
        const auto text = toJsonText (measured[first]);
        EXPECT_EQ (toJsonText (measured[second]), text) << second;
        EXPECT_GT (text.length(), 100) << first;
        EXPECT_NE (measuredText.indexOf (text), measuredText.lastIndexOf (text)) << first << " is written twice";
    }

    EXPECT_EQ (keysOf (measured["static_ceiling"]), juce::StringArray ({ "rows", "measured_input_rms_db", "measured_output_rms_db", "gain_change_db", "threshold_like_db", "max_output_sample_peak_dbfs", "max_gain_reduction_db", "input_peak_dbfs", "output_peak_dbfs", "measurement_available" }));
    EXPECT_EQ (keysOf (measured["pink_burst_pumping"]), juce::StringArray ({ "curve_time_sec", "curve_level_reduction_db", "max_gr_like_db", "pumping_depth_db", "measurement_available", "pumping_measurement_is_reliable", "steady_gr_like_db", "selected_burst_start_sec", "selected_burst_end_sec", "drawn_span_db" }));
    EXPECT_EQ (keysOf (measured["click_train"]), juce::StringArray ({ "event_results", "median_peak_gain_change_db", "strongest_peak_attenuation_db", "measurement_available", "input_peak_dbfs", "peak_gain_change_db", "level_values_dbfs_peak", "median_peak_gain_change_curve_db", "median_leakage_vs_low_level_gain_db" }));
    // The static section lists threshold_like_db but leaves it void for the limiter.
    EXPECT_TRUE (measured["static_ceiling"]["threshold_like_db"].isVoid());

    // The summary cards' tags and the classification list hold the same two texts in the same
    // order.
    const juce::StringArray tags { "ceiling_measured", "limiter_signal_set" };
    EXPECT_EQ (tagsOfCards (json), tags);
    EXPECT_EQ (textsOf (json["classification"]), tags);
}

TEST (LimiterTraceEvaluation, LowTransientPumpingIsWhatTheCurveStillHoldsAfterEachTransient)
{
    // The fixture's limiter lets go at once; a compressor with a 1 s release still holds the hot
    // transients' tails down. Either way the peak stays the curve's largest reduction.
    struct Case
    {
        const char* name;
        FixtureModel model;
        FixtureCompressorSettings compressor;
        float lowestDepth, highestDepth;
    };

    // The positional compressor values are the fixture's own settings. The bounds let the
    // limiter's depth sit near zero and require the slow compressor to read between 3 and 40 dB.
    const Case cases[] = {
        { "fixture limiter", FixtureModel::limiter, {}, -0.3f, 0.3f },
        { "slow compressor", FixtureModel::compressor, { -30.0f, 8.0f, 0.0f, 1.0f, 1000.0f, 0.0f }, 3.0f, 40.0f },
    };

    for (const auto& c : cases)
    {
        FixtureSettings settings;
        settings.model = c.model;
        settings.compressor = c.compressor;
        // Each case renders and evaluates anew, reading only the limiter program's low transient
        // recovery section.
        const auto recovery = evaluateCompletedTrace (traceFocusLimiter, renderTraceThroughFixture (traceFocusLimiter, settings, rate), rate)["measured_behavior"]["low_transient_recovery"];

        // Six readings, one per transient, are needed to recompute the depth, and the reading time
        // is pinned at 250 ms.
        const auto* left = recovery["gr_like_left_db"].getArray();
        ASSERT_NE (left, nullptr) << c.name;
        ASSERT_EQ (left->size(), 6) << c.name;
        EXPECT_EQ ((double) recovery["recovery_read_ms"], 250.0) << c.name;

        // Beyond the quietest transient's: the first of them is the reference.
        const auto depth = (double) recovery["pumping_depth_db"];
        // Recomputes the depth as the largest reading minus the first. The first's own difference
        // is 0, so this figure is never negative; readings of 2, 2.5 and 4 dB give 2 dB.
        auto largest = -1.0e9;

        for (const auto& v : *left)
            largest = std::max (largest, (double) v - (double) (*left)[0]);

        EXPECT_NEAR (depth, largest, 1.0e-4) << c.name;
        EXPECT_GE (depth, c.lowestDepth) << c.name;
        EXPECT_LE (depth, c.highestDepth) << c.name;
        // The curve's peak reduction must stand more than half a dB above the depth, so the depth
        // is not just the peak again.
        EXPECT_GT ((double) recovery["max_gr_like_db"], depth + 0.5) << c.name << ": the peak is no recovery";
    }
}

TEST (LimiterTraceEvaluation, PumpingFiguresSkipWindowsAtTheReferenceFloor)
{
    // Bursts of noise 0.5 s on and 0.5 s off; the measured copy is the reference times a gain over time.
    const auto noise = test_utils::makeNoise (1, (int) rate * 2, 7, 0.5f);
    // True in the first half of every second, so the 2 s hold bursts at 0 to 0.5 s and at 1 to 1.5
    // s.
    const auto burstOn = [] (double t)
    { return std::fmod (t, 1.0) < 0.5; };

    struct Case
    {
        const char* name;
        bool silentReference;
        std::function<float (double)> gain;
        std::optional<float> maxGrLike, depth;
    };

    const auto dip = juce::Decibels::decibelsToGain (-3.0f);
    // A constant gain of 0.5 is 20·log10 (0.5) ≈ −6.02 dB, a 6.02 dB reduction with no depth, and
    // unity gives 0 for both. The dip case is unity for the first 0.25 s of each burst and −3 dB
    // after, so peak and depth both read 3 dB. A silent reference must leave both void.
    const Case cases[] = {
        { "fixed -6 dB", false, [] (double)
            { return 0.5f; },
            6.02f,
            0.0f },
        { "unity", false, [] (double)
            { return 1.0f; },
            0.0f,
            0.0f },
        { "3 dB dip in each burst's second half", false, [dip] (double t)
            { return std::fmod (t, 0.5) < 0.25 ? 1.0f : dip; },
            3.0f,
            3.0f },
        { "silent reference", true, [] (double)
            { return 1.0f; },
            std::nullopt,
            std::nullopt },
    };

    for (const auto& c : cases)
    {
        TraceCapture capture;

        for (int i = 0; i < noise.getNumSamples(); ++i)
        {
            const auto t = i / rate;
            // A silent reference zeroes both copies, since the measured copy is the reference
            // times the gain.
            const auto x = burstOn (t) && ! c.silentReference ? noise.getSample (0, i) : 0.0f;
            capture.reference.push_back (x);
            capture.measured.push_back (x * c.gain (t));
        }

        // The section and the envelope take the same span and window arguments, so their windows
        // line up one for one and each window can be checked against the reference level.
        const auto section = juce::var (buildPumpingSection (capture, rate, 0.0, 2.0, 50.0, 10.0, 0.0).get());
        const auto envelope = computeLevelEnvelope (capture.reference, 0.0, 2.0, 50.0, 10.0, rate);

        // The curve keeps every window; one whose input is silent has no value (null in the file).
        ASSERT_EQ (section["curve_time_sec"].size(), (int) envelope.levelsDb.size()) << c.name;
        ASSERT_EQ (section["curve_level_reduction_db"].size(), (int) envelope.levelsDb.size()) << c.name;
        // The section counts as available even for the silent reference, whose figures are void.
        EXPECT_TRUE ((bool) section["measurement_available"]) << c.name;

        // A window's reduction is NaN exactly when the reference envelope there is at or below
        // silentInputDb. The gaps between bursts read NaN, and every window with input holds a
        // number.
        for (size_t i = 0; i < envelope.levelsDb.size(); ++i)
            EXPECT_EQ (std::isnan ((double) section["curve_level_reduction_db"][(int) i]), envelope.levelsDb[i] <= silentInputDb) << c.name << " window " << i;

        if (c.maxGrLike.has_value())
        {
            EXPECT_NEAR ((double) section["max_gr_like_db"], *c.maxGrLike, 0.05) << c.name;
            EXPECT_NEAR ((double) section["pumping_depth_db"], *c.depth, 0.05) << c.name;
        }
        else
        {
            // With nothing to read, both figures must be void rather than 0.
            EXPECT_TRUE (section["max_gr_like_db"].isVoid()) << c.name;
            EXPECT_TRUE (section["pumping_depth_db"].isVoid()) << c.name;
        }
    }
}

TEST (LimiterTraceEvaluation, HotPinkPumpingHoldsTheHottestBurstsSteadyAndKeepsThePeakApart)
{
    // The six hot bursts (0.7 s, 1.7 s apart from 55.35 s), each held 2 dB more than the last
    // (0, 2, ..., 10 dB), each opening with a 30 ms spike of 6 dB more: the steady figure is the
    // hottest burst's hold, its spread inside that burst no pumping, the spike the peak.
    const auto capture = hotPinkBursts ([] (int, double into)
        { return into < 0.03 ? 6.0f : 0.0f; });
    // Only the pumping section is built, straight from the capture, without a full report.
    const auto section = juce::var (buildHotPinkPumpingSection (capture, rate).get());

    // The hottest burst is the sixth: it starts at 55.35 + 5 × 1.7 = 63.85 s and ends 0.7 s later
    // at 64.55 s.
    EXPECT_NEAR ((double) section["selected_burst_start_sec"], 63.85, 1.0e-9);
    EXPECT_NEAR ((double) section["selected_burst_end_sec"], 64.55, 1.0e-9);
    // Its hold is 2 × 5 = 10 dB. The 30 ms spike, 16 dB deep, must not read as pumping, yet it
    // lifts the peak past 12 dB.
    EXPECT_NEAR ((double) section["steady_gr_like_db"], 10.0, 0.05);
    EXPECT_NEAR ((double) section["pumping_depth_db"], 0.0, 0.05);
    EXPECT_TRUE ((bool) section["pumping_measurement_is_reliable"]);
    EXPECT_GT ((double) section["max_gr_like_db"], 12.0);

    // Times count from the hottest burst's start, as the Comp's pink-noise burst counts from its own.
    EXPECT_NEAR ((double) section["curve_time_sec"][0], 54.85 + 0.025 - 63.85, 0.01);
}

TEST (LimiterTraceEvaluation, HotPinkPumpingIsTheSpanTheDrawnCurveHoldsInsideTheBurstNotItsTicks)
{
    // The hottest burst held 10 dB down, its gain moved as each case says from 63.85 s on.
    const struct
    {
        const char* what;
        std::function<float (double)> moreReductionDb; // at a time into the burst
        double lowest, highest; // what its pumping depth may read
    } cases[] = {
        { "steady but for two ticks of 30 and 40 ms", [] (double into)
            { return into >= 0.2 && into < 0.23 ? 0.5f : (into >= 0.4 && into < 0.44 ? 1.4f : 0.0f); },
            0.0,
            0.5 },
        { "pumping: the gain swings 3 dB four times a second", [] (double into)
            { return 1.5f + 1.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 4.0 * into); },
            1.5,
            3.2 },
    };

    // The ticks of 0.5 dB for 30 ms and 1.4 dB for 40 ms must read no more than 0.5 dB. The sine
    // swings between 0 and 3 dB around 1.5 dB four times a second and must read between 1.5 and
    // 3.2 dB.
    for (const auto& c : cases)
    {
        // Only burst 5 gets the case's extra, so it stays the hottest while the others keep their
        // plain 2 dB steps.
        const auto capture = hotPinkBursts ([&c] (int burst, double into)
            { return burst == 5 ? c.moreReductionDb (into) : 0.0f; });
        const auto section = juce::var (buildHotPinkPumpingSection (capture, rate).get());
        const auto depth = (double) section["pumping_depth_db"];
        EXPECT_GE (depth, c.lowest) << c.what;
        EXPECT_LE (depth, c.highest) << c.what;
    }
}

TEST (LimiterAndSaturationEvaluations, EmptyCopiesGiveTheirFailureShapes)
{
    struct Case
    {
        int focus;
        const char* path;
        juce::String json;
    };

    // The expected texts for an empty capture hold -120.0 for levels and null for missing figures.
    // Fixed-length lists are written in full: 21 click events, 7 soft-click gains, 8 drives and 12
    // DC rows. Some sections still read measurement_available true.
    const Case cases[] = {
        { traceFocusLimiter, "measured_behavior/static_ceiling/rows", "[]" },
        { traceFocusLimiter, "measured_behavior/static_ceiling/gain_change_db", "[]" },
        { traceFocusLimiter, "measured_behavior/static_ceiling/max_gain_reduction_db", "null" },
        { traceFocusLimiter, "measured_behavior/static_ceiling/max_output_sample_peak_dbfs", "-120.0" },
        { traceFocusLimiter, "measured_behavior/static_ceiling/measurement_available", "false" },
        { traceFocusLimiter, "measured_behavior/click_train/input_peak_dbfs", repeatedJson ("-120.0", 21) },
        { traceFocusLimiter, "measured_behavior/click_train/peak_gain_change_db", repeatedJson ("0.0", 21) },
        { traceFocusLimiter, "measured_behavior/click_train/strongest_peak_attenuation_db", "0.0" },
        { traceFocusLimiter, "measured_behavior/soft_click_train/median_peak_gain_change_curve_db", repeatedJson ("0.0", 7) },
        { traceFocusLimiter, "measured_behavior/soft_click_train/measurement_available", "true" },
        { traceFocusLimiter, "measured_behavior/low_transient_recovery/curve_time_sec", "[]" },
        { traceFocusLimiter, "measured_behavior/low_transient_recovery/max_gr_like_db", "null" },
        { traceFocusLimiter, "measured_behavior/pink_noise_burst/pumping_depth_db", "null" },
        { traceFocusLimiter, "measured_behavior/pink_noise_burst/pumping_measurement_is_reliable", "false" },
        { traceFocusLimiter, "measured_behavior/pink_noise_burst/steady_gr_like_db", "null" },
        { traceFocusLimiter, "measured_behavior/loudness_steps/rows", "[]" },
        { traceFocusLimiter, "measured_behavior/loudness_steps/measurement_available", "false" },
        { traceFocusLimiter, "summary_cards/0/detail", "\"Sample peak measured around -120 dBFS.\"" },
        { traceFocusSaturation, "measured_behavior/sine_1k/rows", "[]" },
        { traceFocusSaturation, "measured_behavior/sine_1k/measurement_available", "false" },
        { traceFocusSaturation, "measured_behavior/frequency_dependent_transfer/measurement_available", "true" },
        { traceFocusSaturation, "measured_behavior/frequency_dependent_transfer/rows/22/freq_hz", "8000.0" },
        { traceFocusSaturation, "measured_behavior/frequency_dependent_transfer/rows/22/output_rms_dbfs", "-120.0" },
        { traceFocusSaturation, "measured_behavior/frequency_dependent_transfer/gain_change_db_100hz", repeatedJson ("0.0", 8) },
        { traceFocusSaturation, "measured_behavior/two_tone_imd/input_rms_dbfs", "-120.0" },
        { traceFocusSaturation, "measured_behavior/two_tone_imd/output_rms_dbfs", "[]" },
        { traceFocusSaturation, "measured_behavior/two_tone_imd/measurement_available", "false" },
        { traceFocusSaturation, "measured_behavior/hf_aliasing/output_peak_dbfs", "-120.0" },
        { traceFocusSaturation, "measured_behavior/hf_aliasing/event_index", "[]" },
        { traceFocusSaturation, "measured_behavior/transient_shape/input_peak_dbfs", "-120.0" },
        { traceFocusSaturation, "measured_behavior/transient_shape/peak_gain_change_db", "[]" },
        { traceFocusSaturation, "measured_behavior/pink_noise_tone_shift/mean_gain_change_db", "0.0" },
        { traceFocusSaturation, "measured_behavior/pink_noise_tone_shift/measurement_available", "false" },
        { traceFocusSaturation, "measured_behavior/dc_offset_asymmetry/row_index", countingJson (12) },
        { traceFocusSaturation, "measured_behavior/dc_offset_asymmetry/output_mean", repeatedJson ("0.0", 12) },
        { traceFocusSaturation, "measured_behavior/dc_offset_asymmetry/measurement_available", "true" },
        { traceFocusSaturation, "summary_cards/0/detail", "\"1 kHz level sweep captured; hottest gain change was 0 dB.\"" },
    };

    // Both reports come from default-constructed, empty captures, evaluated once and shared by
    // every case.
    const auto limiter = evaluateCompletedTrace (traceFocusLimiter, {}, rate);
    const auto saturation = evaluateCompletedTrace (traceFocusSaturation, {}, rate);

    // The comparison is on serialized text, so the number's written form must match as well as its
    // value.
    for (const auto& c : cases)
        EXPECT_EQ (toJsonText (valueAt (c.focus == traceFocusLimiter ? limiter : saturation, c.path)), c.json) << c.path;

    // These lists keep their full lengths even with nothing captured.
    EXPECT_EQ (valueAt (limiter, "measured_behavior/click_train/event_results").size(), 21);
    EXPECT_EQ (valueAt (saturation, "measured_behavior/frequency_dependent_transfer/rows").size(), 23);
    EXPECT_EQ (valueAt (saturation, "measured_behavior/dc_offset_asymmetry/rows").size(), 12);
}

TEST (SaturationTraceEvaluation, SectionsHoldTheirKeysAndRowsInOrder)
{
    // The saturation program, rendered through the fixture's tanh shaper.
    const auto json = traceThroughFixture (traceFocusSaturation, FixtureModel::tanhSaturator);
    const auto measured = json["measured_behavior"];

    EXPECT_EQ (keysOf (measured), juce::StringArray ({ "sine_1k", "frequency_dependent_transfer", "two_tone_imd", "hf_aliasing", "transient_shape", "pink_noise_tone_shift", "dc_offset_asymmetry" }));

    const auto transfer = measured["frequency_dependent_transfer"];
    EXPECT_EQ (keysOf (transfer), juce::StringArray ({ "rows", "measurement_available", "drive_db_100hz", "gain_change_db_100hz", "drive_db_1000hz", "gain_change_db_1000hz", "drive_db_8000hz", "gain_change_db_8000hz" }));
    ASSERT_EQ (transfer["rows"].size(), 23);
    EXPECT_EQ (keysOf (transfer["rows"][0]), juce::StringArray ({ "freq_hz", "declared_input_level_db", "input_rms_dbfs", "output_rms_dbfs", "gain_change_db" }));
    // The 1 kHz block is read at eight drives, from -30 to +6 dB.
    EXPECT_EQ (toJsonText (transfer["drive_db_1000hz"]), "[-30.0, -18.0, -12.0, -6.0, -3.0, 0.0, 3.0, 6.0]");

    // The segment ends before the 8 kHz block's +6 dB tone: no point reads the next segment.
    EXPECT_EQ (toJsonText (transfer["drive_db_8000hz"]), "[-30.0, -18.0, -12.0, -6.0, -3.0, 0.0, 3.0]");
    // Seven gains, one for each of the seven drives.
    ASSERT_EQ (transfer["gain_change_db_8000hz"].size(), 7);
    EXPECT_LT ((double) transfer["gain_change_db_8000hz"][6], -2.0) << "the cut +3 dB tone still reads the shaper";

    const auto imd = measured["two_tone_imd"];
    EXPECT_EQ (keysOf (imd), juce::StringArray ({ "measurement_available", "input_rms_dbfs", "output_rms_dbfs", "drive_db", "gain_change_db" }));
    // The IMD input level is a single number, while its output level is a list of eight.
    EXPECT_TRUE (imd["input_rms_dbfs"].isDouble());
    EXPECT_EQ (imd["output_rms_dbfs"].size(), 8);

    // The 20 aliasing events are numbered from 1, and the five transient levels run from -18 to +6
    // dB.
    EXPECT_EQ (toJsonText (measured["hf_aliasing"]["event_index"]), countingJson (20));
    EXPECT_EQ (toJsonText (measured["transient_shape"]["level_dbfs_peak"]), "[-18.0, -12.0, -6.0, 0.0, 6.0]");

    // Offsets as the single-precision values they are, three blocks of the four levels.
    const auto dc = measured["dc_offset_asymmetry"];
    EXPECT_EQ (keysOf (dc), juce::StringArray ({ "rows", "measurement_available", "row_index", "input_mean", "output_mean" }));
    ASSERT_EQ (dc["rows"].size(), 12);
    EXPECT_EQ (toJsonText (dc["row_index"]), countingJson (12));

    // Rows run in offset blocks of four levels: row / 4 picks the offset and row % 4 the level. So
    // row 5 is offset 0.0 at -6.0 dB, and row 11 is offset 0.1 at +6.0 dB.
    for (int row = 0; row < 12; ++row)
    {
        // ±0.1 held as a float and written as a double reads 0.100000001490116.
        const char* offsets[] { "-0.100000001490116", "0.0", "0.100000001490116" };
        const char* levels[] { "-12.0", "-6.0", "0.0", "6.0" };
        EXPECT_EQ (toJsonText (dc["rows"][row]["offset"]), offsets[row / 4]) << row;
        EXPECT_EQ (toJsonText (dc["rows"][row]["level_db"]), levels[row % 4]) << row;
    }

    // The saturator's cards carry these two tags, and the classification repeats them.
    const auto tags = tagsOfCards (json);
    EXPECT_EQ (tags, juce::StringArray ({ "harmonics_measured", "saturation_signal_set" }));
    EXPECT_EQ (textsOf (json["classification"]), tags);
}
} // namespace limiter_saturation_evaluation_test
