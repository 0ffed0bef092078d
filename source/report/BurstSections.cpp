/*
 * Builds the report sections for the burst stages of a compressor trace: the short burst (attack,
 * release, overshoot and what the target leaves after it), the long bursts (release per level),
 * pink-noise and band-limited pumping, and the release-floor burst. Each builder reads the
 * captured reference and measured signals, either at fixed program times or at offsets from the
 * schedule's stage starts. It turns them into a GR-like level curve with makeLevelCurve, writes
 * that curve into the section and times the edges through the BurstResponseCurves routines. When a
 * stage is off or nothing was captured, a section still holds its fixed keys, with void values or
 * empty response curves.
 */
#include "report/BurstSections.h"
#include "report/BurstResponseCurves.h"
#include "report/CompTraceSections.h"
#include "report/LevelCurveHelpers.h"
#include "report/TraceReportHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
// Passed as a fallback to medianInTimeRange and checked afterwards with std::isfinite.
constexpr float notMeasured = std::numeric_limits<float>::quiet_NaN();
constexpr double ignoreMs = 5.0; // the edge itself moves the envelopes this long after it
// A gain change at or below this is not timed as an attack or a release.
constexpr float minimumDeltaDb = 0.5f;
constexpr float share63 = 0.632f, share90 = 0.9f;
constexpr double selectedBurstLevelDb = -12.0;
constexpr double attackWindowMs = 1.0, attackHopMs = 0.05; // one cycle of the short bursts' 1 kHz tone

// All burst sections store their level curve under these two keys.
const juce::Identifier curveTimeKey ("curve_time_sec");
const juce::Identifier curveValueKey ("curve_level_reduction_db");

// The short bursts play one per second from 12.28 s; burst 13, the second at -12 dBFS, is read.
constexpr double shortStretchStart = 11.78, shortStretchSeconds = 24.5;
// Seconds from the trace start. The read burst sounds for 0.3 s, and the next starts 1 s after its
// onset.
constexpr double shortBurstOn = 25.28, shortBurstOff = 25.58, shortNextBurst = 26.28;

// Void when there are no values at all.
juce::var medianOrVoid (const std::vector<float>& values)
{
    return values.empty() ? juce::var() : finiteOrVoid (medianOf (values));
}

juce::var largestOrVoid (const std::vector<float>& values)
{
    return values.empty() ? juce::var() : finiteOrVoid (*std::max_element (values.begin(), values.end()));
}

void writeLevelCurve (juce::DynamicObject& section, const LevelCurve& curve, double offsetSeconds, double fromSeconds, double toSeconds, double windowMs)
{
    buildLevelCurveSection (section, curveTimeKey, curveValueKey, curve.times, curve.grLikeDb, curve.inputLevelsDb, offsetSeconds, fromSeconds, toSeconds, windowMs, levelCurveMinimumInputDb);
}

// One GR-like value for a time span, from the RMS of the reference and the measured signal over
// that span.
float grLikeOver (const TraceCapture& capture, double sampleRate, float makeupDb, double fromSeconds, double toSeconds)
{
    return grLikeDb (makeupDb, rmsDbOverSeconds (capture.reference, sampleRate, fromSeconds, toSeconds), rmsDbOverSeconds (capture.measured, sampleRate, fromSeconds, toSeconds));
}

/** The 63 % and 90 % crossings of one edge from `startDb` by `deltaDb`, with one note for both. */
struct EdgeTiming
{
    juce::var ms63, ms90;
    bool reliable = false; // both crossings
    bool reliable63 = false;
    juce::String note;
};

// The levels lie 63 % and 90 % of the way from startDb, and a negative delta searches for a fall.
// Example: start 8 dB and delta −6 give 8 − 3.79 = 4.21 dB and 8 − 5.4 = 2.6 dB. The ignored
// window defaults to 5 ms.
EdgeTiming measureEdge (const LevelCurve& curve, double eventSeconds, double toSeconds, float startDb, float deltaDb, double ignoredMs = ignoreMs)
{
    const auto rising = deltaDb > 0.0f;
    const auto first = buildCrossingNote (curve.times, curve.grLikeDb, eventSeconds, toSeconds, startDb + share63 * deltaDb, rising, ignoredMs);
    const auto second = buildCrossingNote (curve.times, curve.grLikeDb, eventSeconds, toSeconds, startDb + share90 * deltaDb, rising, ignoredMs);

    EdgeTiming timing;
    timing.ms63 = first->getProperty ("ms");
    timing.ms90 = second->getProperty ("ms");
    timing.reliable63 = (bool) first->getProperty ("reliable");
    // `reliable` needs both crossings to be reliable. `reliable63` is kept apart for the
    // release-floor caller.
    timing.reliable = timing.reliable63 && (bool) second->getProperty ("reliable");
    timing.note = "63%: " + first->getProperty ("note").toString() + " 90%: " + second->getProperty ("note").toString();
    return timing;
}

/**
    The GR-like the target holds as the short burst begins. While the input sounds before it
    the curve shows it; in the program's silence it is what the burst before reached, released
    over the gap with `releaseMs` as the time constant (none released: 0).
*/
float gainReductionAtOnset (const TraceCapture& capture, double sampleRate, const LevelCurve& curve, float makeupDb, float releaseMs)
{
    // The earlier burst ends 0.7 s before this one begins.
    constexpr double previousBurstOff = shortBurstOn - 0.7;

    // While the reference is above the inner-on floor just before the onset, the baseline is the
    // curve's median there.
    if (rmsDbOverSeconds (capture.reference, sampleRate, 25.13, 25.26) > innerOnFloorDb)
        return medianInTimeRange (curve.times, curve.grLikeDb, 25.13, 25.26, 0.0f);

    // Written as a negation, so a NaN release time also gives 0.
    if (! (releaseMs > 0.0f))
        return 0.0f;

    const auto previousSteady = grLikeOver (capture, sampleRate, makeupDb, previousBurstOff - 0.08, previousBurstOff - 0.02);
    // Exponential decay over the 0.7 s gap. Example: releaseMs = 100 gives e^(−7) ≈ 0.0009, so 10
    // dB held before the gap becomes about 0.009 dB.
    const auto released = std::exp (-(shortBurstOn - previousBurstOff) * 1000.0 / (double) releaseMs);
    // A non-finite earlier value gives 0, and the result is never negative.
    return std::isfinite (previousSteady) ? std::max (0.0f, (float) (previousSteady * released)) : 0.0f;
}

// The spread from the smallest to the largest value; void when there are none.
juce::var depthOrVoid (const std::vector<float>& values)
{
    if (values.empty())
        return {};

    const auto [smallest, largest] = std::minmax_element (values.begin(), values.end());
    return finiteOrVoid (*largest - *smallest);
}
} // namespace

juce::DynamicObject::Ptr buildShortBurstSection (const TraceCapture& capture, double sampleRate, float makeupDb, float liveGainDb, float releaseMs)
{
    juce::DynamicObject::Ptr section (new juce::DynamicObject());

    // Before any capture, the steady value is the negated live gain, and only when that gain is
    // negative: −4 dB gives 4 dB. A capture replaces it.
    auto steady = liveGainDb < 0.0f ? juce::var (-(double) liveGainDb) : juce::var();
    juce::var attack63, attack90, release63, release90, overshoot, earlyMax, offPeak, offRms, offTail60, offTail80;
    bool attackReliable = false, releaseReliable = false, crossedInIgnoredWindow = false;
    juce::String attackNote ("Attack was not measured."), releaseNote ("Release was not measured.");
    // These defaults fill the section's keys when nothing was captured or no attack was large
    // enough to time.
    auto boundarySpike = emptyGainReductionWindows();
    juce::DynamicObject::Ptr attackCurve, releaseCurve;

    if (hasTraceCapture (capture))
    {
        // Serves as the fallback for the curve's median over the same span.
        const auto provisionalSteady = grLikeOver (capture, sampleRate, makeupDb, 25.5, 25.56);

        // What the target leaves in the first 250 ms of silence after the burst.
        const auto offStart = secondsToSamples (sampleRate, shortBurstOff);
        const auto offEnd = secondsToSamples (sampleRate, 25.83);
        offPeak = rangePeakDb (capture.measured, offStart, offEnd);
        offRms = rangeRmsDb (capture.measured, offStart, offEnd);
        offTail60 = tailDurationAboveMs (capture.measured, offStart, offEnd, -60.0f, sampleRate);
        offTail80 = tailDurationAboveMs (capture.measured, offStart, offEnd, -80.0f, sampleRate);

        // The curve covers 24.5 s from 11.78 s in 8 ms windows with 1 ms hops. It is written into
        // the section before grLikeWhereAudible replaces its GR-like values, which the timing
        // below then uses.
        auto curve = makeLevelCurve (capture.reference, capture.measured, shortStretchStart, shortStretchSeconds, 8.0, 1.0, sampleRate, makeupDb);
        writeLevelCurve (*section, curve, shortBurstOn, 25.08, shortNextBurst, 12.0);
        curve.grLikeDb = grLikeWhereAudible (curve); // nothing is timed in the silence after the burst
        boundarySpike = buildGainReductionWindows (curve.times, curve.grLikeDb, shortBurstOn, shortBurstOff, 10.0);

        // The attack is the rise from the onset baseline to the steady value.
        const auto baseline = gainReductionAtOnset (capture, sampleRate, curve, makeupDb, releaseMs);
        const auto steadyDb = medianInTimeRange (curve.times, curve.grLikeDb, 25.5, 25.56, provisionalSteady);
        const auto delta = steadyDb - baseline;
        steady = finiteOrVoid (steadyDb);

        // This section is built even when the rise is too small, and then it carries the given
        // reason.
        attackCurve = buildResponseCurveSection (curve.times, curve.grLikeDb, shortBurstOn, shortBurstOn, shortBurstOff, baseline, steadyDb, false, ignoreMs, "Short burst did not create enough gain-reduction delta for an attack curve.");

        // Nothing is timed unless the rise exceeds 0.5 dB.
        if (steadyDb > baseline + minimumDeltaDb)
        {
            // The ignored window is half-open: a point at its very end is already measured.
            std::vector<float> earlyValues;

            for (size_t i = 0; i < std::min (curve.times.size(), curve.grLikeDb.size()); ++i)
                if ((double) curve.times[i] >= shortBurstOn && (double) curve.times[i] < shortBurstOn + ignoreMs / 1000.0 && std::isfinite (curve.grLikeDb[i]))
                    earlyValues.push_back (curve.grLikeDb[i]);

            // Flags an attack whose 63 % level was already reached in the first 5 ms. Example:
            // baseline 1 dB and steady 7 dB give a level of 1 + 0.632 × 6 = 4.79 dB.
            if (! earlyValues.empty())
            {
                const auto largest = *std::max_element (earlyValues.begin(), earlyValues.end());
                earlyMax = finiteOrVoid (largest);
                crossedInIgnoredWindow = largest >= baseline + share63 * delta;
            }

            // Timed on windows of one cycle of the 1 kHz burst, which the edge moves for 1 ms only:
            // the displayed curve's 8 ms windows would smear a 10 ms attack by a third.
            auto attackCurve1k = makeLevelCurve (capture.reference, capture.measured, shortBurstOn - attackWindowMs / 1000.0, shortBurstOff - shortBurstOn, attackWindowMs, attackHopMs, sampleRate, makeupDb);
            attackCurve1k.grLikeDb = grLikeWhereAudible (attackCurve1k);
            // The 1 ms curve begins one window before the onset, so its first window ends at the
            // onset. This edge ignores only that 1 ms instead of 5 ms.
            const auto attack = measureEdge (attackCurve1k, shortBurstOn, shortBurstOff, baseline, delta, attackWindowMs);
            attack63 = attack.ms63;
            attack90 = attack.ms90;
            attackReliable = attack.reliable;
            attackNote = attack.note;

            // The release target is the GR-like median from 25.83 to 26.26 s, just before the next
            // burst, falling back to the onset baseline.
            const auto releaseEnd = medianInTimeRange (curve.times, curve.grLikeDb, 25.83, 26.26, baseline);
            releaseCurve = buildResponseCurveSection (curve.times, curve.grLikeDb, shortBurstOff, shortBurstOff, shortNextBurst, steadyDb, releaseEnd, true, ignoreMs, "Post-burst region did not create enough observable recovery for a release curve.");

            // Timed on the 8 ms curve, falling from the steady value by the same delta the attack
            // rose.
            const auto release = measureEdge (curve, shortBurstOff, shortNextBurst, steadyDb, -delta);
            release63 = release.ms63;
            release90 = release.ms90;
            releaseReliable = release.reliable;
            releaseNote = release.note;

            // Overshoot is the highest output level just after the onset less the median steady
            // output.
            const auto peakOutputs = valuesInTimeRange (curve.times, curve.outputLevelsDb, 25.285, 25.32);
            const auto steadyOutputs = valuesInTimeRange (curve.times, curve.outputLevelsDb, 25.5, 25.56);

            if (! peakOutputs.empty() && ! steadyOutputs.empty())
                overshoot = finiteOrVoid (*std::max_element (peakOutputs.begin(), peakOutputs.end()) - medianOf (steadyOutputs));
        }
    }

    // Empty response curves keep their keys when nothing was timed.
    if (attackCurve == nullptr)
        attackCurve = buildResponseCurveSection ({}, {}, shortBurstOn, shortBurstOn, shortBurstOff, 0.0f, 0.0f, false, ignoreMs, "Attack response was not measured.");

    if (releaseCurve == nullptr)
        releaseCurve = buildResponseCurveSection ({}, {}, shortBurstOff, shortBurstOff, shortNextBurst, 0.0f, 0.0f, true, ignoreMs, "Release response was not measured.");

    section->setProperty ("selected_burst_level_db", selectedBurstLevelDb);
    section->setProperty ("selected_burst_start_sec", shortBurstOn);
    section->setProperty ("selected_burst_end_sec", shortBurstOff);
    section->setProperty ("steady_gr_like_db", steady);
    section->setProperty ("attack_63_percent_ms", attack63);
    section->setProperty ("attack_90_percent_ms", attack90);
    section->setProperty ("release_63_percent_ms", release63);
    section->setProperty ("release_90_percent_ms", release90);
    section->setProperty ("overshoot_like_db", overshoot);
    section->setProperty ("attack_measurement_is_reliable", attackReliable);
    section->setProperty ("attack_measurement_note", attackNote);
    section->setProperty ("attack_boundary_crossed_in_ignored_window", crossedInIgnoredWindow);
    section->setProperty ("attack_boundary_early_max_gr_like_db", earlyMax);
    section->setProperty ("release_measurement_is_reliable", releaseReliable);
    section->setProperty ("release_measurement_note", releaseNote);
    section->setProperty ("attack_response_curve", juce::var (attackCurve.get()));
    section->setProperty ("release_response_curve", juce::var (releaseCurve.get()));
    section->setProperty ("boundary_spike", juce::var (boundarySpike.get()));
    section->setProperty ("off_residual_peak_dbfs", offPeak);
    section->setProperty ("off_residual_rms_dbfs", offRms);
    section->setProperty ("off_tail_duration_above_minus60_ms", offTail60);
    section->setProperty ("off_tail_duration_above_minus80_ms", offTail80);
    // True only when writeLevelCurve put more than one point into the section.
    section->setProperty ("measurement_available", curvePointCount (*section) > 1);
    return section;
}

juce::DynamicObject::Ptr buildLongBurstSection (const TraceCapture& capture, double sampleRate, const CompTraceSchedule& schedule, float makeupDb)
{
    // Four levels with two bursts each, eight bursts 5 s apart.
    constexpr std::array<double, 4> levelsDb { -24.0, -18.0, -12.0, -6.0 };
    constexpr double stretchSeconds = 40.5;

    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    juce::Array<juce::var> levelResults;
    std::vector<float> all63, all90, allTails;

    if (schedule.enabled[CompTraceSchedule::longBursts] && hasTraceCapture (capture))
    {
        const auto s = schedule.longBurstStart;
        // 20 ms windows with 5 ms hops over the whole 40.5 s stage.
        auto curve = makeLevelCurve (capture.reference, capture.measured, s, stretchSeconds, 20.0, 5.0, sampleRate, makeupDb);
        writeLevelCurve (*section, curve, s, s, s + stretchSeconds, 8.0);
        curve.grLikeDb = grLikeWhereAudible (curve); // a silent gap holds no reduction, whatever the makeup

        const auto medianOver = [&curve] (const std::vector<float>& values, double from, double to, float fallback)
        { return medianInTimeRange (curve.times, values, from, to, fallback); };

        for (size_t level = 0; level < levelsDb.size(); ++level)
        {
            std::vector<float> steadies, releases63, releases90, tails;

            // Two bursts per level: 2 s on, 3 s off, the first 0.5 s into the stage.
            for (auto k = 2 * level; k < 2 * level + 2; ++k)
            {
                // Example: k = 3, the second burst at −18 dB, starts at s + 15.5, ends at s +
                // 17.5, and the next burst starts at s + 20.5.
                const auto on = s + 0.5 + 5.0 * (double) k;
                const auto off = on + 2.0;
                const auto next = off + 3.0;

                // The baseline comes from just before the onset and defaults to 0; the steady
                // value comes from just before the burst ends. A burst with no steady value adds
                // nothing to any list.
                const auto baseline = medianOver (curve.grLikeDb, on - 0.3, on - 0.05, 0.0f);
                const auto steady = medianOver (curve.grLikeDb, off - 0.4, off - 0.08, notMeasured);

                if (! std::isfinite (steady))
                    continue;

                steadies.push_back (steady);

                // The tail is the GR-like value still held just before the next burst.
                if (const auto tail = medianOver (curve.grLikeDb, next - 0.4, next - 0.08, notMeasured); std::isfinite (tail))
                    tails.push_back (tail);

                // A release is only timed while the input stays on in the gap; the program's gaps are silent.
                const auto gapInputDb = medianOver (curve.inputLevelsDb, off + 0.05, next - 0.05, notMeasured);
                const auto delta = steady - baseline;

                // The −80 dB test skips silent gaps, and the delta test skips bursts that barely
                // reduced the gain.
                if (gapInputDb > -80.0f && delta > minimumDeltaDb)
                {
                    // Each level is the steady value less 63 % or 90 % of the delta, searched
                    // falling from the burst's end, with the time given in ms from that end.
                    for (auto [share, list] : { std::pair { share63, &releases63 }, std::pair { share90, &releases90 } })
                        if (const auto crossing = findLevelCrossing (curve.times, curve.grLikeDb, off, next, steady - share * delta, false); crossing.found)
                            list->push_back ((float) ((crossing.seconds - off) * 1000.0));
                }
            }

            auto* result = new juce::DynamicObject();
            result->setProperty ("level_db", levelsDb[level]);
            result->setProperty ("steady_gr_like_db", medianOrVoid (steadies));
            result->setProperty ("release_63_percent_ms", medianOrVoid (releases63));
            result->setProperty ("release_90_percent_ms", medianOrVoid (releases90));
            result->setProperty ("release_tail_gr_like_db", medianOrVoid (tails));
            levelResults.add (juce::var (result));

            // Pooled across levels for the maxima below; void when no level gave a value.
            all63.insert (all63.end(), releases63.begin(), releases63.end());
            all90.insert (all90.end(), releases90.begin(), releases90.end());
            allTails.insert (allTails.end(), tails.begin(), tails.end());
        }
    }

    section->setProperty ("level_results", levelResults);
    section->setProperty ("max_release_63_percent_ms", largestOrVoid (all63));
    section->setProperty ("max_release_90_percent_ms", largestOrVoid (all90));
    section->setProperty ("max_release_tail_gr_like_db", largestOrVoid (allTails));
    section->setProperty ("measurement_available", curvePointCount (*section) > 1);
    return section;
}

namespace
{
/** Pumping of the second burst of each of the three band-limited tone blocks. */
juce::var buildBandLimitedPumping (const TraceCapture& capture, double sampleRate, const CompTraceSchedule& schedule, float makeupDb)
{
    struct Band
    {
        const char* name;
        double centreHz;
    };

    // Each band occupies a 5 s block of the band-pumping stage.
    constexpr std::array<Band, 3> bands { { { "Low", 120.0 }, { "Mid", 1000.0 }, { "High", 6000.0 } } };
    juce::Array<juce::var> bandResults;

    if (schedule.enabled[CompTraceSchedule::bandPumping] && hasTraceCapture (capture))
    {
        for (size_t j = 0; j < bands.size(); ++j)
        {
            // Each band: 0.5 s of silence, then bursts of 0.6 s every 1.5 s.
            const auto start = schedule.bandPumpingStart + 5.0 * (double) j + 0.5 + 1.5;
            // The 1.5 s added to the block skips its first burst. Example: band j = 1 reads the
            // burst at bandPumpingStart + 7 s.
            const auto grLike = innerOnGrLike (capture, sampleRate, makeupDb, start, 600, 60);

            auto* band = new juce::DynamicObject();
            band->setProperty ("band", bands[j].name);
            band->setProperty ("center_frequency_hz", bands[j].centreHz);
            band->setProperty ("selected_burst_start_sec", start);
            band->setProperty ("selected_burst_end_sec", start + 0.6);
            band->setProperty ("measurement_available", ! grLike.empty());
            band->setProperty ("steady_gr_like_db", medianOrVoid (grLike));
            band->setProperty ("pumping_depth_db", depthOrVoid (grLike));
            bandResults.add (juce::var (band));
        }
    }

    auto* pumping = new juce::DynamicObject();
    // Available once any band was read; each band's own flag says whether it gave values.
    pumping->setProperty ("available", ! bandResults.isEmpty());
    pumping->setProperty ("source", "low_mid_high_band_limited_tone_bursts");
    pumping->setProperty ("scope", "band_limited");
    pumping->setProperty ("bands", bandResults);
    pumping->setProperty ("note", bandResults.isEmpty() ? "Band-limited pumping is available only in full or diagnostic multiband-comp traces." : "Low/mid/high pumping is measured from separate band-limited burst segments in the same trace.");
    return juce::var (pumping);
}
} // namespace

juce::DynamicObject::Ptr buildPinkNoiseBurstSection (const TraceCapture& capture, double sampleRate, const CompTraceSchedule& schedule, float makeupDb, float liveReleaseMs, bool multiband)
{
    // Bursts of 0.5 s every 2 s from 0.5 s into the stage; burst 13 is the second at -12 dBFS.
    const auto p = schedule.pinkPumpingStart;
    // 26 s is thirteen 2 s periods after the first burst.
    const auto burstStart = p + 0.5 + 26.0;
    const auto burstEnd = burstStart + 0.5;

    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    juce::var steady, depth;

    if (schedule.enabled[CompTraceSchedule::pinkPumping] && hasTraceCapture (capture))
    {
        // Every point's window lies inside the stretch: one that reaches into the next burst
        // reads that burst's onset, not this burst's release.
        constexpr double windowMs = 30.0;
        // The curve covers the 42.5 s stage, and the section shows it from 0.5 s before to 1.5 s
        // after the read burst.
        const auto curve = makeLevelCurve (capture.reference, capture.measured, p, 42.5, windowMs, 5.0, sampleRate, makeupDb);
        writeLevelCurve (*section, curve, burstStart, burstStart - 0.5, burstEnd + 1.5, windowMs);

        const auto grLike = innerOnGrLike (capture, sampleRate, makeupDb, burstStart, 500, 50);
        steady = medianOrVoid (grLike);
        depth = depthOrVoid (grLike);
    }

    // The pumping reading counts as reliable exactly when a depth came out.
    const auto pumpingMeasured = ! depth.isVoid();
    section->setProperty ("selected_burst_level_db", selectedBurstLevelDb);
    section->setProperty ("selected_burst_start_sec", burstStart);
    section->setProperty ("selected_burst_end_sec", burstEnd);
    section->setProperty ("steady_gr_like_db", steady);
    // Not measured here: the live release reading stands in, its 90 % time as 1.45 times it.
    section->setProperty ("release_63_percent_ms", liveReleaseMs > 0.0f ? juce::var ((double) liveReleaseMs) : juce::var());
    // Example: a live release of 100 ms gives 145 ms.
    section->setProperty ("release_90_percent_ms", liveReleaseMs > 0.0f ? juce::var ((double) (1.45f * liveReleaseMs)) : juce::var());
    section->setProperty ("pumping_depth_db", depth);
    section->setProperty ("pumping_measurement_floor_db", (double) innerOnFloorDb);
    section->setProperty ("pumping_inner_margin_ms", 50.0);
    section->setProperty ("pumping_measurement_region", "burst_inner_on_region");
    section->setProperty ("pumping_measurement_is_reliable", pumpingMeasured);
    section->setProperty ("pumping_measurement_note", pumpingMeasured ? "Pumping depth measured only inside the inner-on region where input envelope is above -70 dBFS." : "Pumping depth was not measured because there were not enough above-floor input frames.");

    // Multiband traces add the broadband aggregate and the per-band readings.
    if (multiband)
    {
        auto* aggregate = new juce::DynamicObject();
        aggregate->setProperty ("available", pumpingMeasured);
        aggregate->setProperty ("scope", "broadband_aggregate");
        aggregate->setProperty ("pumping_depth_db", depth);
        aggregate->setProperty ("steady_gr_like_db", steady);
        aggregate->setProperty ("note", schedule.enabled[CompTraceSchedule::bandPumping] ? "This is aggregate broadband evidence; band-limited low/mid/high burst evidence is stored separately." : "This is aggregate broadband evidence. Per-band low/mid/high dynamics require full or diagnostic coverage.");
        section->setProperty ("aggregate_band_evidence", juce::var (aggregate));
        section->setProperty ("band_limited_pumping", buildBandLimitedPumping (capture, sampleRate, schedule, makeupDb));
    }

    section->setProperty ("measurement_available", curvePointCount (*section) > 1);
    // No edges are timed in this section, so its boundary windows stay empty.
    section->setProperty ("boundary_spike", juce::var (emptyGainReductionWindows().get()));
    return section;
}

juce::DynamicObject::Ptr buildReleaseFloorBurstSection (const TraceCapture& capture, double sampleRate, const CompTraceSchedule& schedule, float makeupDb, float floorSteadyGrLikeDb, bool* release63Reliable)
{
    // 2 s of a -36 dBFS tone, the burst at -12 dBFS for 2 s, then the -36 dBFS floor for 4 s.
    const auto f = schedule.releaseFloorStart;
    const auto burstStart = f + 2.0;
    const auto burstEnd = burstStart + 2.0;
    // Both blocks below run only when this stage is on and a capture exists.
    const auto measured = schedule.enabled[CompTraceSchedule::releaseFloor] && hasTraceCapture (capture);

    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    auto steady = notMeasured, floorAfter = notMeasured, floorBefore = notMeasured;
    // Defaults to 0 rather than NaN, so an unmeasured floor reports 0 dB.
    auto floorGrLike = 0.0f;

    if (measured)
    {
        // Floor levels come from the reference before and after the burst; the steady value from
        // the burst's last 0.25 s; the floor GR-like value from before the burst.
        floorBefore = rmsDbOverSeconds (capture.reference, sampleRate, f + 0.4, burstStart - 0.1);
        floorAfter = rmsDbOverSeconds (capture.reference, sampleRate, burstEnd + 0.1, burstEnd + 1.5);
        steady = grLikeOver (capture, sampleRate, makeupDb, burstEnd - 0.3, burstEnd - 0.05);
        floorGrLike = grLikeOver (capture, sampleRate, makeupDb, f + 0.4, burstStart - 0.1);
    }

    section->setProperty ("selected_burst_start_sec", burstStart);
    section->setProperty ("selected_burst_end_sec", burstEnd);
    section->setProperty ("floor_level_before_db", finiteOrVoid (floorBefore));
    section->setProperty ("floor_level_after_db", finiteOrVoid (floorAfter));
    section->setProperty ("steady_gr_like_db", finiteOrVoid (steady));
    section->setProperty ("floor_gr_like_db", finiteOrVoid (floorGrLike));

    EdgeTiming release;
    release.note = "Release measurement is unreliable.";
    auto boundarySpike = emptyGainReductionWindows();
    juce::DynamicObject::Ptr releaseCurve;

    if (measured)
    {
        const auto curve = makeLevelCurve (capture.reference, capture.measured, f, 8.0, 20.0, 2.0, sampleRate, makeupDb);
        writeLevelCurve (*section, curve, burstStart, burstStart - 0.5, burstEnd + 2.0, 20.0);
        boundarySpike = buildGainReductionWindows (curve.times, curve.grLikeDb, burstStart, burstEnd, 10.0);
        // The caller's steady floor value is used when finite, otherwise this stage's own floor
        // reading.
        const auto releaseTarget = std::isfinite (floorSteadyGrLikeDb) ? floorSteadyGrLikeDb : floorGrLike;
        releaseCurve = buildResponseCurveSection (curve.times, curve.grLikeDb, burstEnd, burstEnd, burstEnd + 3.0, steady, releaseTarget, true, ignoreMs, "Release-floor burst did not create enough gain-reduction recovery for a release curve.");

        const auto delta = steady - releaseTarget;

        // A missing steady value is checked first. Timing then needs a floor input above −80 dB
        // after the burst and a drop of more than 0.5 dB.
        if (! std::isfinite (steady))
            release.note = "After-burst floor is too low or steady GR could not be measured. Use a low-level sustained tone after the burst.";
        else if (floorAfter > -80.0f && delta > minimumDeltaDb)
            release = measureEdge (curve, burstEnd, burstEnd + 3.0, steady, -delta);
        else
            release.note = "Detected burst did not create enough GR-like delta for release measurement.";
    }

    if (releaseCurve == nullptr)
        releaseCurve = buildResponseCurveSection ({}, {}, burstEnd, burstEnd, burstEnd + 3.0, 0.0f, 0.0f, true, ignoreMs, "Release-floor response was not measured.");

    // May be null when the caller has no use for the flag. When nothing was timed it receives
    // false.
    if (release63Reliable != nullptr)
        *release63Reliable = release.reliable63;

    section->setProperty ("release_63_percent_ms", release.ms63);
    section->setProperty ("release_90_percent_ms", release.ms90);
    section->setProperty ("is_release_measurement_reliable", release.reliable);
    section->setProperty ("reliability_note", release.note);
    section->setProperty ("release_response_curve", juce::var (releaseCurve.get()));
    section->setProperty ("release_ignore_ms", ignoreMs);
    section->setProperty ("measurement_available", curvePointCount (*section) > 1);
    section->setProperty ("boundary_spike", juce::var (boundarySpike.get()));
    return section;
}
