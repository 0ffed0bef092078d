/*
 * Tests the report sections built from a synthetic trace capture: the short burst, the long-burst
 * stage, the pink-noise burst with its pumping figures, and the release-floor burst. Each capture
 * is made by level_captures from two functions of time: one gives the input level in dBFS, the
 * other the target's reduction, which burstCapture hands over negated as gain. The edges follow
 * one-pole curves, so the expected times are the time constant at 63 % and ln 10 times it at 90 %.
 * Every section is also checked for its exact key order and for what it reports with no capture, a
 * disabled stage or too little reduction.
 */
#include "report/BurstSections.h"

#include "test_utils/TestUtils.h"

#include "LevelCaptures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace burst_sections_test
{
using namespace level_captures;
using test_utils::keysOf;

namespace
{
constexpr double rate = 8000.0; // the sections read seconds; a low rate keeps the captures small
// This input level stands for no signal at all; the cases below expect gaps at this level to hold
// no reduction to read.
constexpr float silence = -300.0f;

// These are the seven curve keys, in this order, that a section carries only when its capture
// yields a curve.
const juce::StringArray curveKeys { "curve_time_sec", "curve_level_reduction_db", "curve_source_point_count", "curve_display_point_count", "curve_range_rejected_count", "curve_low_input_rejected_count", "curve_nonfinite_rejected_count" };

// The curve keys are inserted as one run at index `before`. An index of 0 puts them first; the
// release-floor test passes the six head keys, so they sit between floor_gr_like_db and
// release_63_percent_ms.
juce::StringArray withCurveKeys (const juce::StringArray& keys, int before = 0)
{
    auto all = keys;
    for (int i = 0; i < curveKeys.size(); ++i)
        all.insert (before + i, curveKeys[i]);
    return all;
}

// `first` is taken by value, so the shared key lists are never changed.
juce::StringArray joined (juce::StringArray first, const juce::StringArray& second)
{
    first.addArray (second);
    return first;
}

/** Gain reduction of a one-pole edge `elapsed` seconds after it, moving `fromDb` towards `toDb`. */
float onePole (float fromDb, float toDb, double elapsed, double timeConstant)
{
    // At an elapsed time equal to the time constant, 1/e ≈ 36.8 % of the distance remains, so 63.2
    // % is covered. At ln 10 times it only 10 % remains, which is the 90 % point.
    return toDb + (fromDb - toDb) * (float) std::exp (-elapsed / timeConstant);
}

/** A capture that is silent except where `levelAt` says, through a target whose reduction `grAt` gives. */
TraceCapture burstCapture (double seconds, const std::function<float (double)>& levelAt, const std::function<float (double)>& grAt)
{
    // The capture takes the target's gain, so the reduction is negated; the float argument is
    // ignored.
    return levelCapture (rate, seconds, levelAt, [grAt] (float, double t)
        { return -grAt (t); });
}

// These are the short-burst section's keys in their required order; the curve keys are put in
// front when the burst is measured.
const juce::StringArray shortBurstKeys { "selected_burst_level_db", "selected_burst_start_sec", "selected_burst_end_sec", "steady_gr_like_db", "attack_63_percent_ms", "attack_90_percent_ms", "release_63_percent_ms", "release_90_percent_ms", "overshoot_like_db", "attack_measurement_is_reliable", "attack_measurement_note", "attack_boundary_crossed_in_ignored_window", "attack_boundary_early_max_gr_like_db", "release_measurement_is_reliable", "release_measurement_note", "attack_response_curve", "release_response_curve", "boundary_spike", "off_residual_peak_dbfs", "off_residual_rms_dbfs", "off_tail_duration_above_minus60_ms", "off_tail_duration_above_minus80_ms", "measurement_available" };
// This is the note when both crossings are found after the ignored window, joined the way the
// section writes them.
const char* const measuredNote = "63%: Measured after ignoring the first boundary window. 90%: Measured after ignoring the first boundary window.";
} // namespace

TEST (ShortBurst, WithoutCaptureOnlyTheLiveGainStands)
{
    for (const auto gainDb : { -4.0f, 1.0f, 0.0f })
    {
        // The third argument is the makeup in dB and the fourth a live gain. With no capture, the
        // burst times and level stay those of burst 13, and the steady reduction comes from a
        // negative live gain alone: -4 gives 4 dB, while 0 or 1 leaves it void.
        const auto section = asVar (buildShortBurstSection ({}, rate, 0.0f, gainDb));

        EXPECT_EQ (keysOf (section), shortBurstKeys) << gainDb;
        EXPECT_EQ ((double) section["selected_burst_level_db"], -12.0);
        EXPECT_EQ ((double) section["selected_burst_start_sec"], 25.28);
        EXPECT_EQ ((double) section["selected_burst_end_sec"], 25.58);
        EXPECT_EQ (section["steady_gr_like_db"].isVoid(), gainDb >= 0.0f) << gainDb;

        if (gainDb < 0.0f)
        {
            EXPECT_EQ ((double) section["steady_gr_like_db"], 4.0);
        }

        for (const auto* key : { "attack_63_percent_ms", "attack_90_percent_ms", "release_63_percent_ms", "release_90_percent_ms", "overshoot_like_db", "attack_boundary_early_max_gr_like_db", "off_residual_peak_dbfs", "off_residual_rms_dbfs", "off_tail_duration_above_minus60_ms", "off_tail_duration_above_minus80_ms" })
            EXPECT_TRUE (section[key].isVoid()) << key;

        EXPECT_FALSE ((bool) section["attack_measurement_is_reliable"]);
        EXPECT_FALSE ((bool) section["release_measurement_is_reliable"]);
        EXPECT_FALSE ((bool) section["attack_boundary_crossed_in_ignored_window"]);
        EXPECT_EQ (section["attack_measurement_note"].toString(), "Attack was not measured.");
        EXPECT_EQ (section["release_measurement_note"].toString(), "Release was not measured.");
        EXPECT_FALSE ((bool) section["attack_response_curve"]["available"]);
        EXPECT_EQ (section["attack_response_curve"]["reason"].toString(), "Attack response was not measured.");
        EXPECT_FALSE ((bool) section["release_response_curve"]["available"]);
        EXPECT_EQ (section["release_response_curve"]["reason"].toString(), "Release response was not measured.");
        // Without a capture, the spike windows take the empty form with its 15 ms window.
        EXPECT_EQ ((double) section["boundary_spike"]["window_ms"], 15.0);
        EXPECT_FALSE ((bool) section["measurement_available"]);
    }
}

TEST (ShortBurst, TimesTheEdgesOfBurstThirteen)
{
    // Burst 13 at -12 dBFS over a -40 dBFS floor, so that the release shows: 10 dB of
    // reduction reached with a 15 ms time constant, given back with 40 ms.
    constexpr double on = 25.28, off = 25.58;
    const auto capture = burstCapture (
        27.0, [] (double t)
        { return t >= on && t < off ? -12.0f : -40.0f; },
        [] (double t)
        {
            if (t < on)
                return 0.0f;
            // 300 ms of attack is 20 time constants of 15 ms, so the reduction at the off edge is
            // 10 dB to within a hair, and the release starts from there.
            const auto atOff = onePole (0.0f, 10.0f, off - on, 0.015);
            return t < off ? onePole (0.0f, 10.0f, t - on, 0.015) : onePole (atOff, 0.0f, t - off, 0.04);
        });

    const auto section = asVar (buildShortBurstSection (capture, rate, 0.0f, 3.0f));

    EXPECT_EQ (keysOf (section), withCurveKeys (shortBurstKeys));
    EXPECT_TRUE ((bool) section["measurement_available"]);
    EXPECT_NEAR ((double) section["steady_gr_like_db"], 10.0, 1.0e-3);

    // One pole: 63 % at the time constant, 90 % at ln 10 times it; the envelopes' 8 ms Hann
    // windows are symmetric about their times and shift neither by much.
    EXPECT_NEAR ((double) section["attack_63_percent_ms"], 15.0, 0.5);
    // 15 ms × ln 10 ≈ 34.5 ms; the release below gives 40 ms and about 92.1 ms.
    EXPECT_NEAR ((double) section["attack_90_percent_ms"], 15.0 * std::log (10.0), 0.5);
    EXPECT_TRUE ((bool) section["attack_measurement_is_reliable"]);
    EXPECT_EQ (section["attack_measurement_note"].toString(), measuredNote);
    EXPECT_FALSE ((bool) section["attack_boundary_crossed_in_ignored_window"]);
    // 6.32 dB is 63 % of the 10 dB reached, so nothing in the ignored window may reach the 63 %
    // level.
    EXPECT_LT ((double) section["attack_boundary_early_max_gr_like_db"], 6.32);

    EXPECT_NEAR ((double) section["release_63_percent_ms"], 40.0, 0.5);
    EXPECT_NEAR ((double) section["release_90_percent_ms"], 40.0 * std::log (10.0), 0.5);
    EXPECT_TRUE ((bool) section["release_measurement_is_reliable"]);
    EXPECT_EQ (section["release_measurement_note"].toString(), measuredNote);

    EXPECT_TRUE ((bool) section["attack_response_curve"]["reliable"]);
    EXPECT_TRUE ((bool) section["release_response_curve"]["reliable"]);
    // The release ends at 0 dB, the value the one-pole release returns to.
    EXPECT_NEAR ((double) section["release_response_curve"]["end_value_db"], 0.0, 0.01);

    // The output leads with what the reduction has not yet caught: about 8 dB 5 ms in.
    EXPECT_GT ((double) section["overshoot_like_db"], 6.0);
    EXPECT_LT ((double) section["overshoot_like_db"], 10.0);
    // The off window opens with the full 10 dB still held, so its maximum is the steady reduction.
    EXPECT_NEAR ((double) section["boundary_spike"]["off_max_gr_like_db"], 10.0, 0.01);
    // With a capture, the spike windows span 10 ms instead of the empty form's 15.
    EXPECT_EQ ((double) section["boundary_spike"]["window_ms"], 10.0);

    // The floor after the burst: loudest at the end of the 250 ms, above -60 dBFS throughout.
    EXPECT_NEAR ((double) section["off_residual_peak_dbfs"], -40.0 - 10.0 * std::exp (-0.25 / 0.04), 1.0e-3);
    // Every sample of the 250 ms stays above -60 dBFS, so the tail lasts the whole window.
    EXPECT_EQ ((double) section["off_tail_duration_above_minus60_ms"], 250.0);
}

TEST (ShortBurst, MakeupIsNoGainReductionInTheSilenceAfterTheBurst)
{
    // A compressor with 6 dB of makeup: 10 dB of reduction on the burst, given back with 40 ms
    // in the program's silence, where the output is silent too, until the next burst starts from
    // no reduction. Nothing can be seen to recover in the silence: no release is timed (the next
    // burst's onset is no release) and none ends at the makeup.
    constexpr double on = 25.28, off = 25.58, next = 26.28;
    const auto capture = burstCapture (
        27.0, [] (double t)
        { return (t >= on && t < off) || (t >= next && t < next + 0.3) ? -12.0f : silence; },
        [] (double t)
        {
            const auto atOff = onePole (0.0f, 10.0f, off - on, 0.015);
            // The reduction attacks on the first burst, releases in the silence until `next`, then
            // attacks again from 0 dB.
            const auto reduction = t < off ? onePole (0.0f, 10.0f, t - on, 0.015) : (t < next ? onePole (atOff, 0.0f, t - off, 0.04) : onePole (0.0f, 10.0f, t - next, 0.015));
            // Subtracting 6 here becomes plus 6 dB in the capture's gain. The section removes it
            // again through its makeup argument, so the steady figure is still 10 dB.
            return -6.0f + reduction;
        });

    const auto section = asVar (buildShortBurstSection (capture, rate, 6.0f, 3.0f));

    EXPECT_NEAR ((double) section["steady_gr_like_db"], 10.0, 1.0e-3);
    EXPECT_NEAR ((double) section["attack_63_percent_ms"], 15.0, 0.5);
    EXPECT_TRUE ((bool) section["attack_measurement_is_reliable"]);

    EXPECT_TRUE (section["release_63_percent_ms"].isVoid());
    EXPECT_TRUE (section["release_90_percent_ms"].isVoid());
    EXPECT_FALSE ((bool) section["release_measurement_is_reliable"]);
    EXPECT_FALSE ((bool) section["release_response_curve"]["available"]);
    // Even with no release timed, the curve's end must not be taken from the makeup.
    EXPECT_NE ((double) section["release_response_curve"]["end_value_db"], 6.0);
}

TEST (ShortBurst, GainReductionUnderHalfADecibelIsNotTimed)
{
    // 0.4 dB of reduction on a burst followed by silence: nothing left after the burst.
    const auto capture = burstCapture (
        27.0, [] (double t)
        { return t >= 25.28 && t < 25.58 ? -12.0f : silence; },
        [] (double t)
        { return t >= 25.28 && t < 25.58 ? 0.4f : 0.0f; });

    // The live gain of -6 dB plays no part here: with a capture, the steady 0.4 dB comes from the
    // capture.
    const auto section = asVar (buildShortBurstSection (capture, rate, 0.0f, -6.0f));

    EXPECT_NEAR ((double) section["steady_gr_like_db"], 0.4, 1.0e-3);
    // 0.4 dB lies under the half-decibel limit, so neither edge is timed and no overshoot is read.
    EXPECT_TRUE (section["attack_63_percent_ms"].isVoid());
    EXPECT_TRUE (section["release_63_percent_ms"].isVoid());
    EXPECT_TRUE (section["overshoot_like_db"].isVoid());
    EXPECT_EQ (section["attack_measurement_note"].toString(), "Attack was not measured.");
    EXPECT_EQ (section["release_measurement_note"].toString(), "Release was not measured.");
    EXPECT_EQ (section["attack_response_curve"]["reason"].toString(), "Short burst did not create enough gain-reduction delta for an attack curve.");
    EXPECT_EQ (section["release_response_curve"]["reason"].toString(), "Release response was not measured.");
    // The output after the burst sits at -300 dBFS, yet the residual peak reads -120 dBFS and
    // nothing lasts above -80.
    EXPECT_EQ ((double) section["off_residual_peak_dbfs"], -120.0);
    EXPECT_EQ ((double) section["off_tail_duration_above_minus80_ms"], 0.0);
    // The section still counts as measured even though nothing was timed.
    EXPECT_TRUE ((bool) section["measurement_available"]);
}

namespace
{
const juce::StringArray longBurstKeys { "level_results", "max_release_63_percent_ms", "max_release_90_percent_ms", "max_release_tail_gr_like_db", "measurement_available" };

/**
    The long-burst stage: eight 2 s bursts, 5 s apart from 0.5 s in, two at each level, over
    `gapLevel`; level L reduced by 2 + 3 L dB at once and given back with 100 ms, under a
    makeup gain of `makeupDb`.
*/
TraceCapture longBurstCapture (double s, double seconds, float gapLevel, float makeupDb = 0.0f)
{
    const auto position = [s] (double t, int& burst)
    {
        // `into` counts seconds from the first burst; `burst` is floor(into / 5) capped at 7, and
        // the return is the time within that 5 s slot. For example, t = s + 13.0 gives into =
        // 12.5, burst 2 and within = 2.5, half a second into the gap after burst 2. Before the
        // first burst, `burst` is -1 and `into` is negative.
        const auto into = t - s - 0.5;
        // The cap at 7 lets the gap after the last burst run on past its 5 s slot, so its release
        // is never cut short.
        burst = into < 0.0 ? -1 : std::min (7, (int) std::floor (into / 5.0));
        return burst < 0 ? into : into - 5.0 * burst;
    };

    return burstCapture (
        seconds, [=] (double t)
        {
            int burst = 0;
            const auto within = position (t, burst);
            // burst / 2 pairs the bursts into four levels: bursts 0 and 1 at -24 dBFS, up to
            // bursts 6 and 7 at -6 dBFS.
            return burst >= 0 && within < 2.0 ? -24.0f + 6.0f * (float) (burst / 2) : gapLevel; },
        [=] (double t)
        {
            int burst = 0;
            const auto within = position (t, burst);
            const auto reduction = 2.0f + 3.0f * (float) (burst / 2);
            // Within a burst the reduction is the full 2 + 3 L dB; after it, a one-pole release
            // with 100 ms. The makeup enters the capture's gain as plus makeupDb.
            return -makeupDb + (burst < 0 ? 0.0f : (within < 2.0 ? reduction : onePole (reduction, 0.0f, within - 2.0, 0.1)));
        });
}
} // namespace

TEST (LongBurst, SteadyReleaseAndTailPerLevel)
{
    const auto schedule = getCompTraceSchedule (false);
    const auto s = schedule.longBurstStart;

    struct Case
    {
        const char* name;
        double captureSeconds;
        float gapLevel, makeupDb;
        // When the capture ends 21 s into the stage, bursts 0 to 3 are whole by 17.5 s, while
        // burst 4, from 20.5 s, is cut after 0.5 s; two levels are expected.
        int levelsMeasured;
        bool timed; // the gaps hold input, so the release is followed and its tail read
    };

    // A silent gap holds no reduction to read, whatever the makeup: its tail is not measured.
    const Case cases[] = {
        { "quiet tone in the gaps", s + 40.6, -50.0f, 0.0f, 4, true },
        { "quiet tone in the gaps, 6 dB of makeup", s + 40.6, -50.0f, 6.0f, 4, true },
        { "silent gaps, as the program plays them", s + 40.6, silence, 0.0f, 4, false },
        { "silent gaps with 6 dB of makeup", s + 40.6, silence, 6.0f, 4, false },
        { "capture ending 21 s into the stage", s + 21.0, -50.0f, 0.0f, 2, true },
    };

    for (const auto& c : cases)
    {
        // The same makeup goes into both the capture and the section, so the steady figures stay 2
        // + 3 L dB with or without it.
        const auto section = asVar (buildLongBurstSection (longBurstCapture (s, c.captureSeconds, c.gapLevel, c.makeupDb), rate, schedule, c.makeupDb));

        EXPECT_EQ (keysOf (section), withCurveKeys (longBurstKeys)) << c.name;
        EXPECT_TRUE ((bool) section["measurement_available"]) << c.name;

        const auto* levels = section["level_results"].getArray();
        ASSERT_NE (levels, nullptr);
        ASSERT_EQ (levels->size(), 4) << c.name;

        for (int level = 0; level < 4; ++level)
        {
            const auto result = (*levels)[level];
            const auto label = juce::String (c.name) + ", level " + juce::String (level);
            EXPECT_EQ (keysOf (result), juce::StringArray ({ "level_db", "steady_gr_like_db", "release_63_percent_ms", "release_90_percent_ms", "release_tail_gr_like_db" })) << label;
            EXPECT_EQ ((double) result["level_db"], -24.0 + 6.0 * level) << label;

            if (level >= c.levelsMeasured)
            {
                // No curve where the steady value would be read: the bursts add nothing.
                for (const auto* key : { "steady_gr_like_db", "release_63_percent_ms", "release_90_percent_ms", "release_tail_gr_like_db" })
                    EXPECT_TRUE (result[key].isVoid()) << label << ": " << key;
                continue;
            }

            // That is 2, 5, 8 and 11 dB for levels 0 to 3.
            EXPECT_NEAR ((double) result["steady_gr_like_db"], 2.0 + 3.0 * level, 1.0e-3) << label;
            EXPECT_EQ (result["release_tail_gr_like_db"].isVoid(), ! c.timed) << label;
            EXPECT_NEAR ((double) result["release_tail_gr_like_db"], 0.0, 1.0e-3) << label;
            EXPECT_EQ (result["release_63_percent_ms"].isVoid(), ! c.timed) << label;

            if (c.timed)
            {
                // A 100 ms time constant gives 63 % at 100 ms and 90 % at about 230 ms.
                EXPECT_NEAR ((double) result["release_63_percent_ms"], 100.0, 1.0) << label;
                EXPECT_NEAR ((double) result["release_90_percent_ms"], 100.0 * std::log (10.0), 1.0) << label;
            }
        }

        // The stage maxima are void exactly when no release was timed.
        EXPECT_EQ (section["max_release_63_percent_ms"].isVoid(), ! c.timed) << c.name;
        EXPECT_EQ (section["max_release_tail_gr_like_db"].isVoid(), ! c.timed) << c.name;
        EXPECT_NEAR ((double) section["max_release_tail_gr_like_db"], 0.0, 1.0e-3) << c.name;
    }

    // Without the stage or the capture: no curve, no levels, three nulls.
    auto skipped = schedule;
    skipped.enabled[CompTraceSchedule::longBursts] = false;

    // An empty capture and a capture whose stage is switched off both give the bare keys, no
    // levels and void maxima.
    for (const auto& section : { asVar (buildLongBurstSection ({}, rate, schedule, 0.0f)), asVar (buildLongBurstSection (longBurstCapture (s, s + 41.0, -50.0f), rate, skipped, 0.0f)) })
    {
        EXPECT_EQ (keysOf (section), longBurstKeys);
        EXPECT_EQ (section["level_results"].getArray()->size(), 0);
        EXPECT_TRUE (section["max_release_63_percent_ms"].isVoid());
        EXPECT_TRUE (section["max_release_90_percent_ms"].isVoid());
        EXPECT_TRUE (section["max_release_tail_gr_like_db"].isVoid());
        EXPECT_FALSE ((bool) section["measurement_available"]);
    }
}

namespace
{
const juce::StringArray pinkKeys { "selected_burst_level_db", "selected_burst_start_sec", "selected_burst_end_sec", "steady_gr_like_db", "release_63_percent_ms", "release_90_percent_ms", "pumping_depth_db", "pumping_measurement_floor_db", "pumping_inner_margin_ms", "pumping_measurement_region", "pumping_measurement_is_reliable", "pumping_measurement_note" };
const char* const pumpingMeasuredNote = "Pumping depth measured only inside the inner-on region where input envelope is above -70 dBFS.";
const char* const pumpingNotMeasuredNote = "Pumping depth was not measured because there were not enough above-floor input frames.";

// The curve keys come first only when the burst is measured, and the two band keys appear only for
// multiband. measurement_available and boundary_spike always close the list.
juce::StringArray pinkSectionKeys (bool multiband, bool measured)
{
    auto keys = measured ? withCurveKeys (pinkKeys) : pinkKeys;

    if (multiband)
        keys.addArray ({ "aggregate_band_evidence", "band_limited_pumping" });

    keys.addArray ({ "measurement_available", "boundary_spike" });
    return keys;
}
} // namespace

TEST (PinkNoiseBurst, LiveReleaseStandsInForTheReleaseFigures)
{
    struct Case
    {
        float liveReleaseMs;
        double release63, release90; // NaN: null
    };

    const auto none = std::numeric_limits<double>::quiet_NaN();
    // Without a capture, the live release stands for the 63 % time, and 1.45 times it for the 90 %
    // time: 200 gives 290 and 80 gives 116. Zero or a negative value leaves both void.
    const Case cases[] = { { 200.0f, 200.0, 290.0 }, { 0.0f, none, none }, { -5.0f, none, none }, { 80.0f, 80.0, 116.0 } };

    for (const auto multiband : { false, true })
    {
        for (const auto& c : cases)
        {
            const auto schedule = getCompTraceSchedule (multiband);
            const auto section = asVar (buildPinkNoiseBurstSection ({}, rate, schedule, 0.0f, c.liveReleaseMs, multiband));

            EXPECT_EQ (keysOf (section), pinkSectionKeys (multiband, false)) << multiband;
            EXPECT_EQ (section["release_63_percent_ms"].isVoid(), std::isnan (c.release63)) << c.liveReleaseMs;
            EXPECT_EQ (section["release_90_percent_ms"].isVoid(), std::isnan (c.release90)) << c.liveReleaseMs;

            if (! std::isnan (c.release63))
            {
                EXPECT_NEAR ((double) section["release_63_percent_ms"], c.release63, 1.0e-4) << c.liveReleaseMs;
                EXPECT_NEAR ((double) section["release_90_percent_ms"], c.release90, 1.0e-4) << c.liveReleaseMs;
            }

            // The selected burst's times are fixed at 179.28 to 179.78 s for both schedules, even
            // with no capture.
            EXPECT_NEAR ((double) section["selected_burst_start_sec"], 179.28, 1.0e-9);
            EXPECT_NEAR ((double) section["selected_burst_end_sec"], 179.78, 1.0e-9);
            EXPECT_TRUE (section["steady_gr_like_db"].isVoid());
            EXPECT_TRUE (section["pumping_depth_db"].isVoid());
            EXPECT_FALSE ((bool) section["pumping_measurement_is_reliable"]);
            EXPECT_EQ (section["pumping_measurement_note"].toString(), pumpingNotMeasuredNote);
            EXPECT_FALSE ((bool) section["measurement_available"]);
            EXPECT_EQ ((double) section["boundary_spike"]["window_ms"], 15.0);

            if (multiband)
            {
                const auto aggregate = section["aggregate_band_evidence"];
                EXPECT_EQ (keysOf (aggregate), juce::StringArray ({ "available", "scope", "pumping_depth_db", "steady_gr_like_db", "note" }));
                EXPECT_FALSE ((bool) aggregate["available"]);

                const auto bands = section["band_limited_pumping"];
                EXPECT_EQ (keysOf (bands), juce::StringArray ({ "available", "source", "scope", "bands", "note" }));
                EXPECT_FALSE ((bool) bands["available"]);
                EXPECT_EQ (bands["bands"].getArray()->size(), 0);
                EXPECT_EQ (bands["note"].toString(), "Band-limited pumping is available only in full or diagnostic multiband-comp traces.");
            }
        }
    }
}

TEST (PinkNoiseBurst, PumpingInsideTheBurstAndPerBand)
{
    // The selected burst at -12 dBFS, reduced by 3 dB in its first half and 5 dB in its second;
    // the second burst of each band block reduced by 2, 4 and 6 dB.
    const auto schedule = getCompTraceSchedule (true);
    // The selected burst starts 26.5 s into the pink pumping stage and lasts 0.5 s.
    const auto b = schedule.pinkPumpingStart + 26.5;
    const auto bandBurst = [&schedule] (double t)
    {
        for (int band = 0; band < 3; ++band)
        {
            // This is each band's second burst: 2 s into its 5 s block and 0.6 s long.
            const auto start = schedule.bandPumpingStart + 5.0 * band + 2.0;
            if (t >= start && t < start + 0.6)
                return band;
        }
        return -1;
    };

    const auto capture = burstCapture (
        schedule.bandPumpingStart + 15.0, [&] (double t)
        { return (t >= b && t < b + 0.5) || bandBurst (t) >= 0 ? -12.0f : silence; },
        [&] (double t)
        {
            if (t >= b && t < b + 0.5)
                return t < b + 0.25 ? 3.0f : 5.0f;
            return bandBurst (t) >= 0 ? 2.0f + 2.0f * (float) bandBurst (t) : 0.0f;
        });

    for (const auto multiband : { false, true })
    {
        const auto section = asVar (buildPinkNoiseBurstSection (capture, rate, schedule, 0.0f, 0.0f, multiband));

        EXPECT_EQ (keysOf (section), pinkSectionKeys (multiband, true)) << multiband;
        EXPECT_NEAR ((double) section["steady_gr_like_db"], 5.0, 1.0e-3); // eight windows at 3 dB, eight at 5: the upper middle
        // The pumping depth is the 2 dB between the 5 dB and 3 dB halves.
        EXPECT_NEAR ((double) section["pumping_depth_db"], 2.0, 1.0e-3);
        EXPECT_TRUE ((bool) section["pumping_measurement_is_reliable"]);
        EXPECT_EQ (section["pumping_measurement_note"].toString(), pumpingMeasuredNote);
        EXPECT_TRUE ((bool) section["measurement_available"]);

        if (! multiband)
            continue;

        EXPECT_TRUE ((bool) section["aggregate_band_evidence"]["available"]);
        EXPECT_EQ (section["aggregate_band_evidence"]["note"].toString(), "This is aggregate broadband evidence; band-limited low/mid/high burst evidence is stored separately.");

        const auto pumping = section["band_limited_pumping"];
        EXPECT_TRUE ((bool) pumping["available"]);
        EXPECT_EQ (pumping["note"].toString(), "Low/mid/high pumping is measured from separate band-limited burst segments in the same trace.");
        const auto* bands = pumping["bands"].getArray();
        ASSERT_NE (bands, nullptr);
        ASSERT_EQ (bands->size(), 3);

        const char* names[] = { "Low", "Mid", "High" };
        const double centres[] = { 120.0, 1000.0, 6000.0 };

        for (int band = 0; band < 3; ++band)
        {
            const auto result = (*bands)[band];
            EXPECT_EQ (keysOf (result), juce::StringArray ({ "band", "center_frequency_hz", "selected_burst_start_sec", "selected_burst_end_sec", "measurement_available", "steady_gr_like_db", "pumping_depth_db" }));
            EXPECT_EQ (result["band"].toString(), names[band]);
            EXPECT_EQ ((double) result["center_frequency_hz"], centres[band]);
            EXPECT_NEAR ((double) result["selected_burst_start_sec"], 197.28 + 5.0 * band, 1.0e-9);
            EXPECT_TRUE ((bool) result["measurement_available"]);
            // The band bursts hold a constant reduction, so each band reads a steady 2, 4 or 6 dB
            // and no pumping.
            EXPECT_NEAR ((double) result["steady_gr_like_db"], 2.0 + 2.0 * band, 1.0e-3);
            EXPECT_NEAR ((double) result["pumping_depth_db"], 0.0, 1.0e-3);
        }
    }

    // A target fed silence: every inner window lies below the floor.
    const auto silent = burstCapture (
        schedule.bandPumpingStart + 15.0, [] (double)
        { return silence; },
        [] (double)
        { return 0.0f; });
    // Silence puts every inner window under the -70 dBFS floor named in the note, so no broadband
    // or band figure is read.
    const auto section = asVar (buildPinkNoiseBurstSection (silent, rate, schedule, 0.0f, 0.0f, true));
    EXPECT_TRUE (section["steady_gr_like_db"].isVoid());
    EXPECT_TRUE (section["pumping_depth_db"].isVoid());
    EXPECT_FALSE ((bool) section["pumping_measurement_is_reliable"]);
    EXPECT_EQ (section["pumping_measurement_note"].toString(), pumpingNotMeasuredNote);
    EXPECT_FALSE ((bool) section["aggregate_band_evidence"]["available"]);

    for (const auto& band : *section["band_limited_pumping"]["bands"].getArray())
    {
        EXPECT_FALSE ((bool) band["measurement_available"]);
        EXPECT_TRUE (band["steady_gr_like_db"].isVoid());
    }
}

namespace
{
const juce::StringArray releaseFloorHead { "selected_burst_start_sec", "selected_burst_end_sec", "floor_level_before_db", "floor_level_after_db", "steady_gr_like_db", "floor_gr_like_db" };
const juce::StringArray releaseFloorTail { "release_63_percent_ms", "release_90_percent_ms", "is_release_measurement_reliable", "reliability_note", "release_response_curve", "release_ignore_ms", "measurement_available", "boundary_spike" };
const char* const notEnoughDeltaNote = "Detected burst did not create enough GR-like delta for release measurement.";
} // namespace

TEST (ReleaseFloorBurst, ReleaseOverTheFloorTone)
{
    struct Case
    {
        const char* name;
        bool multiband;
        float floorAfterDb, burstReductionDb;
        bool reliable;
        const char* note;
        const char* curveReason; // empty: the release curve is measured
    };

    const Case cases[] = {
        { "Comp: 8 dB given back with 60 ms", false, -36.0f, 8.0f, true, measuredNote, "" },
        { "Multiband Comp: the stage 15 s later", true, -36.0f, 8.0f, true, measuredNote, "" },
        { "floor after the burst at -85 dBFS", false, -85.0f, 8.0f, false, notEnoughDeltaNote, "" },
        { "0.3 dB of reduction", false, -36.0f, 0.3f, false, notEnoughDeltaNote, "Release-floor burst did not create enough gain-reduction recovery for a release curve." },
    };

    // A floor after the burst at -85 dBFS leaves the release untimed and unreliable, though its
    // curve is still drawn; 0.3 dB of reduction loses both.
    for (const auto& c : cases)
    {
        const auto schedule = getCompTraceSchedule (c.multiband);
        const auto f = schedule.releaseFloorStart;
        // The stage is silence before f, a -36 dBFS floor tone for 2 s, the -12 dBFS burst for 2
        // s, then the floor after. The reduction holds through the burst and is given back with 60
        // ms.
        const auto on = f + 2.0, off = f + 4.0;
        const auto capture = burstCapture (
            f + 8.0, [&] (double t)
            {
                if (t < f)
                    return silence;
                return t < on ? -36.0f : (t < off ? -12.0f : c.floorAfterDb); },
            [&] (double t)
            {
                if (t < on)
                    return 0.0f;
                return t < off ? c.burstReductionDb : onePole (c.burstReductionDb, 0.0f, t - off, 0.06);
            });

        const auto section = asVar (buildReleaseFloorBurstSection (capture, rate, schedule, 0.0f));

        EXPECT_EQ (keysOf (section), withCurveKeys (joined (releaseFloorHead, releaseFloorTail), releaseFloorHead.size())) << c.name;
        // The multiband schedule places the stage 15 s later: 212.28 s against 197.28 s.
        EXPECT_NEAR ((double) section["selected_burst_start_sec"], c.multiband ? 212.28 : 197.28, 1.0e-9) << c.name;
        EXPECT_NEAR ((double) section["selected_burst_end_sec"], c.multiband ? 214.28 : 199.28, 1.0e-9) << c.name;
        EXPECT_NEAR ((double) section["floor_level_before_db"], -36.0, 1.0e-3) << c.name;
        EXPECT_NEAR ((double) section["floor_level_after_db"], c.floorAfterDb, 1.0e-3) << c.name;
        EXPECT_NEAR ((double) section["steady_gr_like_db"], c.burstReductionDb, 1.0e-3) << c.name;
        // The floor tone draws no reduction in the capture, so the floor figure is 0.
        EXPECT_NEAR ((double) section["floor_gr_like_db"], 0.0, 1.0e-3) << c.name;
        EXPECT_EQ ((bool) section["is_release_measurement_reliable"], c.reliable) << c.name;
        EXPECT_EQ (section["reliability_note"].toString(), c.note) << c.name;
        EXPECT_EQ ((double) section["release_ignore_ms"], 5.0);
        EXPECT_TRUE ((bool) section["measurement_available"]) << c.name;
        EXPECT_NEAR ((double) section["boundary_spike"]["off_max_gr_like_db"], c.burstReductionDb, 0.01) << c.name;
        EXPECT_EQ (section["release_response_curve"]["reason"].toString(), c.curveReason) << c.name;
        // The release times are void exactly when the release is unreliable.
        EXPECT_EQ (section["release_63_percent_ms"].isVoid(), ! c.reliable) << c.name;

        if (c.reliable)
        {
            EXPECT_NEAR ((double) section["release_63_percent_ms"], 60.0, 0.5) << c.name;
            // A 60 ms time constant gives 63 % at 60 ms and 90 % at about 138 ms.
            EXPECT_NEAR ((double) section["release_90_percent_ms"], 60.0 * std::log (10.0), 0.5) << c.name;
        }
    }

    // Without the stage or the capture: nulls, a floor of 0 dB and the not-measured curve.
    auto skipped = getCompTraceSchedule (false);
    skipped.enabled[CompTraceSchedule::releaseFloor] = false;
    const auto withStage = getCompTraceSchedule (false);

    // The disabled-stage case still has a capture, made by the long-burst helper with s at 0 and
    // 204 s long, so only the schedule keeps it from being read.
    for (const auto& section : { asVar (buildReleaseFloorBurstSection ({}, rate, withStage, 0.0f)), asVar (buildReleaseFloorBurstSection (longBurstCapture (0.0, 204.0, -40.0f), rate, skipped, 0.0f)) })
    {
        EXPECT_EQ (keysOf (section), joined (releaseFloorHead, releaseFloorTail));
        for (const auto* key : { "floor_level_before_db", "floor_level_after_db", "steady_gr_like_db", "release_63_percent_ms", "release_90_percent_ms" })
            EXPECT_TRUE (section[key].isVoid()) << key;

        // floor_gr_like_db stays 0 rather than void when nothing is measured.
        EXPECT_EQ ((double) section["floor_gr_like_db"], 0.0);
        EXPECT_FALSE ((bool) section["is_release_measurement_reliable"]);
        EXPECT_EQ (section["reliability_note"].toString(), "Release measurement is unreliable.");
        EXPECT_FALSE ((bool) section["release_response_curve"]["available"]);
        EXPECT_EQ (section["release_response_curve"]["reason"].toString(), "Release-floor response was not measured.");
        EXPECT_FALSE ((bool) section["measurement_available"]);
        EXPECT_TRUE (section["boundary_spike"]["on_max_gr_like_db"].isVoid());
    }
}
} // namespace burst_sections_test
