/*
 * Measures a captured Limiter trace run at fixed test timings and writes the results as report
 * sections. Each builder reads the reference and measured copies of the capture over windows
 * placed at hard-coded seconds, turns peak and RMS levels into gain changes, and returns a new
 * DynamicObject. buildLimiterTraceSections calls all six builders, hangs the results under
 * measuredBehavior and adds two summary cards. The two pumping builders start from
 * buildPumpingSection's level curve, read its written arrays back with floatsOf, and replace its
 * pumping_depth_db with a measure of their own.
 */
#include "numbers/NumberText.h"
#include "report/CompTraceSections.h"
#include "report/LevelCurveHelpers.h"
#include "report/LimiterTraceSections.h"
#include "report/TraceReportHelpers.h"
#include "report/TraceTypeEvaluations.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Declared input levels of the ten static steps; buildStaticSection pairs index k with the
// staticSteps window k.
constexpr std::array<float, 10> limiterStepLevelsDb { -24.0f, -18.0f, -12.0f, -9.0f, -6.0f, -3.0f, 0.0f, 3.0f, 6.0f, 9.0f };
// Each level is played as eventsPerLevel consecutive transients, so a train holds 21 events and
// event e belongs to level e / 3.
constexpr std::array<float, 7> transientGroupLevelsDb { -18.0f, -12.0f, -6.0f, -3.0f, 0.0f, 3.0f, 6.0f };
// Drive of each of the eight loudness notes, matched by index to the loudnessNotes windows.
constexpr std::array<float, 8> loudnessDrivesDb { -6.0f, -3.0f, 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f };
constexpr size_t eventsPerLevel = 3;

/** Where the Limiter program plays each test, seconds from the trace start; each window lies inside its tone or note. */
struct SteppedWindows
{
    // Test k starts spacingSeconds × k after firstStartSeconds; openSeconds and closeSeconds are
    // the window's bounds measured from that start.
    double firstStartSeconds, spacingSeconds, openSeconds, closeSeconds;

    double from (size_t k) const noexcept { return firstStartSeconds + spacingSeconds * (double) k + openSeconds; }
    double to (size_t k) const noexcept { return firstStartSeconds + spacingSeconds * (double) k + closeSeconds; }
};

// Static step k is read from 0.85 k + 0.12 to 0.85 k + 0.63 s, e.g. step 2 from 1.82 to 2.33 s.
constexpr SteppedWindows staticSteps { 0.0, 0.85, 0.12, 0.63 };
// Loudness note k is read from 80.30 + 2.25 k to 82.00 + 2.25 k s; the last note, k = 7, spans
// 96.05 to 97.75 s.
constexpr SteppedWindows loudnessNotes { 80.15, 2.25, 0.15, 1.85 };

/** How far the lowest gain change lies below 0 dB (0 when none does); void without values. */
juce::var largestAttenuationOrVoid (const std::vector<float>& gainChangesDb)
{
    // For example, changes of -2 and 1 dB give 2 dB, while changes of 1 and 3 dB give 0.
    if (gainChangesDb.empty())
        return {};

    // 0 first: a lowest change of 0 would otherwise give -0, written "-0.0".
    return std::max (0.0f, -*std::min_element (gainChangesDb.begin(), gainChangesDb.end()));
}

/** A written array's numbers, NaN for its nulls. */
std::vector<float> floatsOf (const juce::var& array)
{
    std::vector<float> values;

    // A value that is not an array yields an empty vector; void entries become NaN, so later
    // isfinite tests drop them.
    if (const auto* elements = array.getArray())
        for (const auto& element : *elements)
            values.push_back (element.isVoid() ? std::numeric_limits<float>::quiet_NaN() : (float) (double) element);

    return values;
}

juce::DynamicObject::Ptr buildStaticSection (const TraceCapture& capture, double rate)
{
    const auto measuredLength = (juce::int64) capture.measured.size();
    // Taken over the whole measured copy, not only the step windows.
    const auto samplePeakDb = rangePeakDb (capture.measured, 0, measuredLength);

    juce::Array<juce::var> rows;
    std::vector<float> inputPeaks, outputPeaks, inputRms, outputRms, gains;

    // The capture does not change inside the loop, so either all ten steps are read or none is,
    // leaving rows empty and measurement_available false.
    for (size_t k = 0; k < limiterStepLevelsDb.size() && hasTraceCapture (capture); ++k)
    {
        const auto a = secondsToSamples (rate, staticSteps.from (k));
        const auto b = secondsToSamples (rate, staticSteps.to (k));
        inputPeaks.push_back (rangePeakDb (capture.reference, a, b));
        outputPeaks.push_back (rangePeakDb (capture.measured, a, b));
        inputRms.push_back (rangeRmsDb (capture.reference, a, b));
        outputRms.push_back (rangeRmsDb (capture.measured, a, b));
        // Negative when the output is quieter: an input RMS of -6 dB and an output RMS of -9 dB
        // give -3 dB.
        gains.push_back (outputRms.back() - inputRms.back());

        auto* row = new juce::DynamicObject();
        row->setProperty ("declared_input_level_db", limiterStepLevelsDb[k]);
        row->setProperty ("input_peak_dbfs", inputPeaks.back());
        row->setProperty ("output_peak_dbfs", outputPeaks.back());
        row->setProperty ("input_rms_dbfs", inputRms.back());
        row->setProperty ("output_rms_dbfs", outputRms.back());
        row->setProperty ("gain_change_db", gains.back());
        rows.add (juce::var (row));
    }

    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    section->setProperty ("rows", rows);
    setFloatArrayProperty (*section, "measured_input_rms_db", inputRms);
    setFloatArrayProperty (*section, "measured_output_rms_db", outputRms);
    setFloatArrayProperty (*section, "gain_change_db", gains);
    section->setProperty ("threshold_like_db", juce::var());
    section->setProperty ("max_output_sample_peak_dbfs", samplePeakDb);
    // Read from the RMS gain changes, so a step reduced by 3 dB gives 3.
    section->setProperty ("max_gain_reduction_db", largestAttenuationOrVoid (gains));
    setFloatArrayProperty (*section, "input_peak_dbfs", inputPeaks);
    setFloatArrayProperty (*section, "output_peak_dbfs", outputPeaks);
    section->setProperty ("measurement_available", ! rows.isEmpty());
    return section;
}

juce::DynamicObject::Ptr buildLoudnessSection (const TraceCapture& capture, double rate)
{
    juce::Array<juce::var> rows;
    std::vector<float> drives, outputRms, outputCrests;

    for (size_t k = 0; k < loudnessDrivesDb.size() && hasTraceCapture (capture); ++k)
    {
        const auto a = secondsToSamples (rate, loudnessNotes.from (k));
        const auto b = secondsToSamples (rate, loudnessNotes.to (k));
        const auto inRms = rangeRmsDb (capture.reference, a, b);
        const auto outRms = rangeRmsDb (capture.measured, a, b);
        // Crest is peak less RMS in dB; crest_reduction_db is positive when the output's peaks sit
        // nearer its RMS than the input's do, e.g. 12 dB in and 8 dB out give 4 dB.
        const auto inCrest = rangePeakDb (capture.reference, a, b) - inRms;
        const auto outCrest = rangePeakDb (capture.measured, a, b) - outRms;

        auto* row = new juce::DynamicObject();
        row->setProperty ("drive_db", loudnessDrivesDb[k]);
        row->setProperty ("input_rms_dbfs", inRms);
        row->setProperty ("output_rms_dbfs", outRms);
        row->setProperty ("loudness_gain_like_db", outRms - inRms);
        row->setProperty ("input_crest_db", inCrest);
        row->setProperty ("output_crest_db", outCrest);
        row->setProperty ("crest_reduction_db", inCrest - outCrest);
        rows.add (juce::var (row));

        drives.push_back (loudnessDrivesDb[k]);
        outputRms.push_back (outRms);
        outputCrests.push_back (outCrest);
    }

    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    section->setProperty ("rows", rows);
    section->setProperty ("measurement_available", ! rows.isEmpty());
    setFloatArrayProperty (*section, "drive_db", drives);
    setFloatArrayProperty (*section, "output_rms_dbfs", outputRms);
    setFloatArrayProperty (*section, "output_crest_db", outputCrests);
    return section;
}
} // namespace

juce::DynamicObject::Ptr buildTransientEventsSection (const TraceCapture& capture, double sampleRate, double startSeconds, const std::array<float, 7>& levelsDb, double spacingSeconds, double halfWindowMs)
{
    // Each peak is read from halfWindow samples before an event's centre to halfWindow samples
    // after it.
    const auto halfWindow = secondsToSamples (sampleRate, halfWindowMs / 1000.0);

    juce::Array<juce::var> events;
    std::vector<float> inputPeaks, gains;

    for (size_t group = 0; group < levelsDb.size(); ++group)
    {
        for (size_t i = 0; i < eventsPerLevel; ++i)
        {
            const auto e = group * eventsPerLevel + i;
            // For the click train (start 8.5 s, spacing 0.5 s), event 0 falls at 9.0 s and event
            // 20 at 19.0 s.
            const auto time = startSeconds + 0.5 + (double) e * spacingSeconds;
            const auto centre = secondsToSamples (sampleRate, time);
            const auto inPeak = rangePeakDb (capture.reference, centre - halfWindow, centre + halfWindow);
            const auto outPeak = rangePeakDb (capture.measured, centre - halfWindow, centre + halfWindow);
            inputPeaks.push_back (inPeak);
            gains.push_back (outPeak - inPeak);

            auto* event = new juce::DynamicObject();
            event->setProperty ("time_sec", time);
            event->setProperty ("declared_input_level_db", levelsDb[group]);
            event->setProperty ("input_peak_dbfs", inPeak);
            event->setProperty ("output_peak_dbfs", outPeak);
            event->setProperty ("peak_gain_change_db", gains.back());
            events.add (juce::var (event));
        }
    }

    // The baseline gain is the median of the lowest level's three events. Each level's leakage is
    // its own median less this baseline, so the first level's leakage is 0.
    const auto lowLevelGain = gains.size() >= eventsPerLevel ? medianOf ({ gains.begin(), gains.begin() + eventsPerLevel }) : 0.0f;
    std::vector<float> levelsWithMedian, levelMedians, levelLeakage;

    for (size_t group = 0; group < levelsDb.size(); ++group)
    {
        // Each group is a contiguous run of eventsPerLevel gains, matching how e was built above.
        const auto first = gains.begin() + (std::ptrdiff_t) (group * eventsPerLevel);
        levelsWithMedian.push_back (levelsDb[group]);
        levelMedians.push_back (medianOf ({ first, first + eventsPerLevel }));
        levelLeakage.push_back (levelMedians.back() - lowLevelGain);
    }

    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    section->setProperty ("event_results", events);
    section->setProperty ("median_peak_gain_change_db", gains.empty() ? juce::var() : juce::var (medianOf (gains)));
    section->setProperty ("strongest_peak_attenuation_db", largestAttenuationOrVoid (gains));
    section->setProperty ("measurement_available", levelMedians.size() >= 2);
    setFloatArrayProperty (*section, "input_peak_dbfs", inputPeaks);
    setFloatArrayProperty (*section, "peak_gain_change_db", gains);
    setFloatArrayProperty (*section, "level_values_dbfs_peak", levelsWithMedian);
    setFloatArrayProperty (*section, "median_peak_gain_change_curve_db", levelMedians);
    setFloatArrayProperty (*section, "median_leakage_vs_low_level_gain_db", levelLeakage);
    return section;
}

juce::DynamicObject::Ptr buildPumpingSection (const TraceCapture& capture, double sampleRate, double startSeconds, double durationSeconds, double windowMs, double hopMs, double timeOriginSeconds)
{
    // With no makeup, the GR-like value of a window is the reference level less the measured one.
    const auto curve = makeLevelCurve (capture.reference, capture.measured, startSeconds, durationSeconds, windowMs, hopMs, sampleRate, 0.0f);

    std::vector<float> times, aboveFloor;

    for (size_t i = 0; i < curve.times.size(); ++i)
    {
        // Shifted by timeOriginSeconds, which the callers set to the burst start or the stage
        // start.
        times.push_back ((float) ((double) curve.times[i] - timeOriginSeconds));

        // Only points whose reference level lies above pumpingReferenceFloorDb feed the peak and
        // the depth. The written curve keeps every point and is NaN only where the input is at or
        // below silentInputDb.
        if (curve.inputLevelsDb[i] > pumpingReferenceFloorDb)
            aboveFloor.push_back (curve.grLikeDb[i]);
    }

    // When aboveFloor is empty both iterators are end(); they are dereferenced below only after
    // the empty test.
    const auto [smallest, largest] = std::minmax_element (aboveFloor.begin(), aboveFloor.end());

    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    setFloatArrayProperty (*section, "curve_time_sec", times);
    setFloatArrayProperty (*section, "curve_level_reduction_db", grLikeWhereAudible (curve));
    section->setProperty ("max_gr_like_db", aboveFloor.empty() ? juce::var() : juce::var (*largest));
    section->setProperty ("pumping_depth_db", aboveFloor.empty() ? juce::var() : juce::var (*largest - *smallest));
    // True once the curve has two points, whether or not any of them lies above the floor.
    section->setProperty ("measurement_available", times.size() >= 2);
    return section;
}

// Takes the values by copy, so sorting leaves the caller's vector alone. Returns the interpolated
// spread between the heldSpreadTail and 1 - heldSpreadTail quantiles.
float heldSpreadOf (std::vector<float> values)
{
    if (values.empty())
        return std::numeric_limits<float>::quiet_NaN();

    std::sort (values.begin(), values.end());
    const auto at = [&values] (double fraction)
    {
        // Interpolates linearly between sorted neighbours: at(0.5) over 1, 2, 4, 8 lands at
        // position 1.5 and gives 3. At a fraction of 1, `above` is clamped to the last index.
        const auto position = fraction * (double) (values.size() - 1);
        const auto below = (size_t) std::floor (position);
        const auto above = std::min (below + 1, values.size() - 1);
        return values[below] + (float) (position - (double) below) * (values[above] - values[below]);
    };

    return at (1.0 - heldSpreadTail) - at (heldSpreadTail);
}

float wholeSpreadOf (const std::vector<float>& values)
{
    if (values.empty())
        return std::numeric_limits<float>::quiet_NaN();

    const auto [smallest, largest] = std::minmax_element (values.begin(), values.end());
    return *largest - *smallest;
}

std::vector<float> drawnPumpingPoints (const std::vector<float>& times, const std::vector<float>& values, double burstSeconds)
{
    // Points whose 50 ms window lies wholly inside the burst's inner-on region, 50 ms clear of its edges.
    constexpr double clear = 0.05 + 0.025;
    std::vector<float> inside;

    for (const auto value : valuesInTimeRange (times, values, clear, burstSeconds - clear))
        if (std::isfinite (value))
            inside.push_back (value);

    return inside;
}

juce::DynamicObject::Ptr buildHotPinkPumpingSection (const TraceCapture& capture, double sampleRate)
{
    // Six pink-noise bursts of 0.7 s, 1.7 s apart from 0.5 s into the stage, each hotter than the
    // last: the hottest, the last, is the one the limiter works hardest on.
    constexpr double stageStart = 54.85, stageSeconds = 10.7;
    // The last burst starts 0.5 + 1.7 × 5 = 9.0 s into the stage, at 63.85 s, and ends at 64.55 s.
    constexpr double burstStart = stageStart + 0.5 + 1.7 * 5, burstSeconds = 0.7;

    // Uses a 50 ms window and a 10 ms hop over the whole stage, timed from burstStart, so the
    // times read back below are seconds into the selected burst.
    auto section = buildPumpingSection (capture, sampleRate, stageStart, stageSeconds, 50.0, 10.0, burstStart);

    // What the limiter holds while that burst holds on, and how far the drawn curve moves
    // meanwhile: the span it keeps to for most of the burst, so a tick or two of a few tens of ms
    // is not read as pumping, and beside it the span of every point, ticks included, which the
    // page quotes wherever the depth leaves some out. The largest reduction anywhere stays the peak.
    const auto inner = innerOnGrLike (capture, sampleRate, 0.0f, burstStart, (int) std::lround (burstSeconds * 1000.0), 50);
    // Reads back what buildPumpingSection wrote, so the times are already relative to burstStart
    // and silent points are NaN.
    const auto drawn = drawnPumpingPoints (floatsOf (section->getProperty ("curve_time_sec")), floatsOf (section->getProperty ("curve_level_reduction_db")), burstSeconds);
    const auto measured = ! inner.empty() && ! drawn.empty();
    // Replaces the whole-curve depth that buildPumpingSection set; it needs both held windows and
    // drawn points, otherwise it is null.
    section->setProperty ("pumping_depth_db", measured ? juce::var (heldSpreadOf (drawn)) : juce::var());
    section->setProperty ("pumping_measurement_is_reliable", measured);
    section->setProperty ("steady_gr_like_db", inner.empty() ? juce::var() : juce::var (medianOf (inner)));
    section->setProperty ("selected_burst_start_sec", burstStart);
    section->setProperty ("selected_burst_end_sec", burstStart + burstSeconds);
    section->setProperty ("drawn_span_db", measured ? juce::var (wholeSpreadOf (drawn)) : juce::var());
    return section;
}

juce::DynamicObject::Ptr buildLowTransientRecoverySection (const TraceCapture& capture, double sampleRate)
{
    // Six decaying transients a second apart from 0.5 s into the stage, from -12 dBFS up.
    constexpr double stageStart = 32.6, stageSeconds = 7.5, firstTransient = 0.5, spacing = 1.0;
    constexpr int transients = 6;

    // Uses a 20 ms window and a 5 ms hop over 32.6 to 40.1 s, timed from the stage start, so
    // transient k sits at 0.5 + k s on the curve's axis.
    auto section = buildPumpingSection (capture, sampleRate, stageStart, stageSeconds, 20.0, 5.0, stageStart);

    // Pumping is what the drawn curve has not given back: its gain reduction a stated time after
    // each transient, beyond what the quietest transient leaves there. The peak stays the peak
    // ("max_gr_like_db"); a spread of the whole curve would only repeat it, or the target's gain
    // on the transients' quiet tails.
    const auto times = floatsOf (section->getProperty ("curve_time_sec"));
    const auto values = floatsOf (section->getProperty ("curve_level_reduction_db"));
    constexpr double half = 0.0125;
    std::vector<float> starts, left;
    auto deepest = std::numeric_limits<float>::quiet_NaN();

    for (int k = 0; k < transients; ++k)
    {
        const auto start = firstTransient + spacing * k;
        // Each reading is the median of the finite curve points within 12.5 ms of
        // lowTransientRecoveryReadMs after the transient, or NaN when there are none.
        const auto read = start + lowTransientRecoveryReadMs / 1000.0;
        starts.push_back ((float) start);
        left.push_back (medianInTimeRange (times, values, read - half, read + half, std::numeric_limits<float>::quiet_NaN()));
    }

    // The first finite reading, normally the quietest transient's, is the baseline. When no
    // reading is finite, pumping_depth_db is written as null.
    const auto reference = std::find_if (left.begin(), left.end(), [] (float v)
        { return std::isfinite (v); });

    // The baseline itself contributes 0, so the result is never negative. Readings of 1.0, 1.5,
    // NaN and 4.0 dB give 3.0 dB.
    for (auto v : left)
        if (reference != left.end() && std::isfinite (v))
            deepest = std::isfinite (deepest) ? std::max (deepest, v - *reference) : v - *reference;

    setFloatArrayProperty (*section, "transient_start_sec", starts);
    setFloatArrayProperty (*section, "gr_like_left_db", left);
    section->setProperty ("recovery_read_ms", lowTransientRecoveryReadMs);
    section->setProperty ("pumping_depth_db", std::isfinite (deepest) ? juce::var (deepest) : juce::var());
    return section;
}

void buildLimiterTraceSections (TraceReport& report, const TraceReportSnapshot&, const TraceCapture& capture, double sampleRate)
{
    const auto staticSection = buildStaticSection (capture, sampleRate);
    // The soft train's events run from 20.0 s to 32.0 s, every 0.6 s, each read over ±15 ms.
    const auto clickTrain = buildTransientEventsSection (capture, sampleRate, 8.5, transientGroupLevelsDb, 0.5, 5.0);
    const auto softTransients = buildTransientEventsSection (capture, sampleRate, 19.5, transientGroupLevelsDb, 0.6, 15.0);
    const auto recovery = buildLowTransientRecoverySection (capture, sampleRate);
    const auto pumping = buildHotPinkPumpingSection (capture, sampleRate);
    const auto loudness = buildLoudnessSection (capture, sampleRate);

    // Three objects stand under two names each, for readers of either name; each is written in full under both.
    auto& measured = *report.measuredBehavior;
    measured.setProperty ("static_ceiling", juce::var (staticSection.get()));
    measured.setProperty ("static_curve", juce::var (staticSection.get()));
    measured.setProperty ("click_train", juce::var (clickTrain.get()));
    measured.setProperty ("soft_transient_train", juce::var (softTransients.get()));
    measured.setProperty ("soft_click_train", juce::var (softTransients.get()));
    measured.setProperty ("low_transient_recovery", juce::var (recovery.get()));
    measured.setProperty ("pink_burst_pumping", juce::var (pumping.get()));
    measured.setProperty ("pink_noise_burst", juce::var (pumping.get()));
    measured.setProperty ("loudness_steps", juce::var (loudness.get()));

    // Written as the pages write a level: three significant digits, at most two decimals.
    const auto samplePeakDb = (double) staticSection->getProperty ("max_output_sample_peak_dbfs");
    report.summaryCards.add (makeLiteralFinding ("ceiling_measured", "Ceiling / peak control", "Sample peak measured around " + formatCompact (samplePeakDb, 3, 2) + " dBFS.", "info"));
    report.summaryCards.add (makeLiteralFinding ("limiter_signal_set", "Limiter signal set", "Limiter Trace used hot sine, click/transient, recovery, pumping, and loudness-step segments.", "info"));
}
