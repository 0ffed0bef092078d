/*
 * Builds the click-test report section and the dynamics finding cards. The click test is a fixed
 * grid of 21 clicks (seven peak levels, three repeats each, 0.5 s apart). Each click's
 * output-minus-input peak is its gain, and each gain is compared with the median gain of the
 * quietest level. makeClickSection measures only when the stage is enabled and a capture exists;
 * otherwise it writes void fields and empty curves. buildDynamicsFindings maps the measured ratio,
 * attack, release and gain onto tiered cards.
 */
#include "report/CompTraceSections.h"
#include "report/TraceReport.h"
#include "report/TraceReportHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// Levels ascend, so the first repeatsPerLevel gains belong to the quietest level, which is the
// leakage baseline. Reordering this array moves that baseline.
constexpr std::array<float, 7> clickLevelsDb { -30.0f, -24.0f, -18.0f, -12.0f, -9.0f, -6.0f, -3.0f };
constexpr int repeatsPerLevel = 3;
// Click n (counting from 0) sits at startSeconds + 0.5 * (n + 1), so the first is 0.5 s after the
// start and the 21st is 10.5 s after it.
constexpr double clickSpacingSeconds = 0.5;

// For example, 3 dB of attenuation with a 0.1 dB spread gives the fixed-attenuation note; the same
// attenuation with a 2 dB spread gives the second note.
const char* clickNote (float maxAttenuationDb, float leakageSpreadDb)
{
    if (maxAttenuationDb > 1.0f && leakageSpreadDb < 0.25f)
        return "All click levels were attenuated by almost the same amount. This looks like fixed peak attenuation or a separate transient path, not level-dependent compression.";

    if (maxAttenuationDb > 1.0f)
        return "Clicks were attenuated. Check whether this is intended peak limiting or an unintended short-signal gain path.";

    return "Clicks were mostly passed through; this behaves more like a program compressor than a peak limiter.";
}

// Rows are tried in order, and the first bound that the value is strictly below wins, so the
// bounds must ascend. A ratio of 2.5 fails the 1.2 row and matches the 3.0 row.
TraceFinding tierFinding (float value, const std::initializer_list<std::pair<float, TraceFinding>>& rows, const TraceFinding& otherwise)
{
    for (const auto& [bound, finding] : rows)
        if (value < bound)
            return finding;

    return otherwise; // also for a value that is not a number, which fails every comparison
}
} // namespace

void buildClickTestSection (juce::DynamicObject& section, const TraceCapture& capture, double sampleRate, double startSeconds, const juce::String& fileName)
{
    // 2 ms before the click to 30 ms after it: room for a small latency and a slow transient path.
    const auto before = (juce::int64) std::llround (0.002 * sampleRate);
    const auto after = (juce::int64) std::llround (0.03 * sampleRate);

    juce::Array<juce::var> events;
    std::vector<float> gains;

    for (size_t level = 0; level < clickLevelsDb.size(); ++level)
    {
        for (int repeat = 1; repeat <= repeatsPerLevel; ++repeat)
        {
            // For example, level 2 repeat 1 gives index 6, so the click is at startSeconds + 0.5 +
            // 3.0.
            const auto index = (int) level * repeatsPerLevel + repeat - 1;
            const auto time = startSeconds + clickSpacingSeconds + clickSpacingSeconds * index;
            const auto centre = secondsToSamples (sampleRate, time);
            const auto inputPeak = rangePeakDb (capture.reference, centre - before, centre + after);
            const auto outputPeak = rangePeakDb (capture.measured, centre - before, centre + after);
            // The gain is negative when the click is attenuated: an input peak of -12 dB and an
            // output peak of -15 dB give -3.
            gains.push_back (outputPeak - inputPeak);

            auto* event = new juce::DynamicObject();
            event->setProperty ("level_db", clickLevelsDb[level]);
            event->setProperty ("repeat", repeat);
            event->setProperty ("time_sec", time);
            event->setProperty ("input_peak_db", inputPeak);
            event->setProperty ("output_peak_db", outputPeak);
            event->setProperty ("peak_gain_change_db", gains.back());
            events.add (juce::var (event));
        }
    }

    // Leakage: how far each click's gain departs from that of the quietest clicks.
    const auto lowLevelGain = gains.size() >= 3 ? medianOf ({ gains.begin(), gains.begin() + 3 }) : 0.0f;
    const auto [smallestGain, largestGain] = std::minmax_element (gains.begin(), gains.end());
    // Worked case: baseline -0.5, largest gain -0.2, smallest -4.5 give a max leakage of 0.3, a
    // min leakage of -4.0 and an attenuation of 4.5.
    const auto maxLeakage = *largestGain - lowLevelGain;
    const auto minLeakage = *smallestGain - lowLevelGain;
    // Clamped at 0 so that clicks which came out louder report no attenuation instead of a
    // negative value.
    const auto maxAttenuation = std::max (-*smallestGain, 0.0f);

    section.setProperty ("file", fileName);
    section.setProperty ("event_count", events.size());
    section.setProperty ("max_leakage_vs_low_level_gain_db", finiteOrVoid (maxLeakage));
    section.setProperty ("min_leakage_vs_low_level_gain_db", finiteOrVoid (minLeakage));
    section.setProperty ("median_peak_gain_change_db", medianOf (gains));
    section.setProperty ("max_peak_attenuation_db", maxAttenuation);
    section.setProperty ("min_peak_attenuation_db", std::max (-*largestGain, 0.0f));
    // The baseline cancels in this difference, so the spread is simply the largest gain minus the
    // smallest.
    section.setProperty ("note", clickNote (maxAttenuation, maxLeakage - minLeakage));
    section.setProperty ("event_results", events);

    std::vector<float> levelMedians, levelLeakage;

    for (size_t level = 0; level < clickLevelsDb.size(); ++level)
    {
        // Each level's three repeats are contiguous, in the same order the first loop pushed them.
        const auto first = gains.begin() + (std::ptrdiff_t) (level * repeatsPerLevel);
        levelMedians.push_back (medianOf ({ first, first + repeatsPerLevel }));
        levelLeakage.push_back (levelMedians.back() - lowLevelGain);
    }

    setFloatArrayProperty (section, "level_values_dbfs_peak", { clickLevelsDb.begin(), clickLevelsDb.end() });
    setFloatArrayProperty (section, "median_peak_gain_change_curve_db", levelMedians);
    setFloatArrayProperty (section, "median_leakage_vs_low_level_gain_db", levelLeakage);
    // levelMedians gets one entry per level, so this is true whenever the measuring path runs.
    section.setProperty ("measurement_available", ! levelMedians.empty());
}

// Writes the same curve keys as the measuring path, with empty arrays, so readers find the same
// keys either way.
void setEmptyClickCurves (juce::DynamicObject& section)
{
    for (const auto* key : { "level_values_dbfs_peak", "median_peak_gain_change_curve_db", "median_leakage_vs_low_level_gain_db" })
        section.setProperty (key, juce::Array<juce::var>());

    section.setProperty ("measurement_available", false);
}

juce::DynamicObject::Ptr makeClickSection (const TraceCapture& capture, double sampleRate, bool stageEnabled, double startSeconds, const juce::String& fileName)
{
    juce::DynamicObject::Ptr section (new juce::DynamicObject());

    // The fallback below sets only some keys, to void; "file" and the leakage fields are left out.
    if (stageEnabled && hasTraceCapture (capture))
    {
        buildClickTestSection (*section, capture, sampleRate, startSeconds, fileName);
        return section;
    }

    section->setProperty ("event_count", juce::var());
    section->setProperty ("median_peak_gain_change_db", juce::var());
    section->setProperty ("max_peak_attenuation_db", juce::var());
    section->setProperty ("note", "No full trace history is available yet.");
    setEmptyClickCurves (*section);
    return section;
}

// Produces one card each for the static curve, attack and release, then an optional gain card,
// then the fixed guard card: four or five cards in that order.
juce::Array<juce::var> buildDynamicsFindings (float ratioLike, float attackMs, float releaseMs, float gainDb)
{
    juce::Array<juce::var> cards;

    // Worked tiers: 1.0 gives no compression, 2.5 gentle, 4.0 moderate, and 10.0, or a NaN,
    // limiter-like.
    const auto staticCard = tierFinding (ratioLike,
        {
            { 1.2f, { "static_no_compression", "Static curve", "Measured level curve is close to unity under the current signal.", "info" } },
            { 3.0f, { "static_gentle_ratio", "Static curve", "Measured behavior looks like gentle compression, not a hard limiter.", "info" } },
            { 10.0f, { "static_moderate_ratio", "Static curve", "Measured behavior shows a clear compressor-like slope above threshold.", "notice" } },
        },
        { "static_limiter_like", "Static curve", "Measured slope is limiter-like under the current trace.", "notice" });

    cards.add (makeFinding (staticCard));

    // A NaN is not <= 0, so it passes this row and falls through to the tier's last one.
    const auto unreliable = [] (float ms)
    { return ms <= 0.0f; };

    // Strict bounds: 5 ms is fast, 50 ms is medium, and exactly 80 ms is already slow. Zero or
    // negative values are reported as unreliable.
    cards.add (makeFinding (unreliable (attackMs)
                                ? TraceFinding { "attack_unreliable", "Attack", "Attack-like timing is not reliable from the current capture.", "info" }
                                : tierFinding (attackMs,
                                    {
                                        { 10.0f, { "attack_fast", "Attack", "Measured attack-like timing is fast.", "info" } },
                                        { 80.0f, { "attack_medium", "Attack", "Measured attack-like timing sits in a medium range.", "info" } },
                                    },
                                    { "attack_slow", "Attack", "Measured attack-like timing is slow for this trace.", "notice" })));

    // Exactly 120 ms counts as moderate-to-slow and exactly 600 ms as slow.
    cards.add (makeFinding (unreliable (releaseMs)
                                ? TraceFinding { "release_unreliable", "Release", "Release-like timing is not reliable from the current capture.", "info" }
                                : tierFinding (releaseMs,
                                    {
                                        { 120.0f, { "release_fast", "Release", "Measured release-like timing is relatively fast.", "info" } },
                                        { 600.0f, { "release_medium_slow", "Release", "Measured release-like timing is moderate to slow.", "info" } },
                                    },
                                    { "release_slow", "Release", "Measured release-like timing is slow.", "notice" })));

    // The comparison is strict, so exactly -6 dB adds no card, and neither does a NaN.
    if (gainDb < -6.0f)
        cards.add (makeFinding ({ "gain_change_strong", "Gain change", "The measured output is substantially lower than the reference.", "notice" }));

    // Added last whatever the inputs are.
    cards.add (makeFinding ({ "short_burst_silent_off_guard", "Silent-off guard", "A large short-burst boundary ratio alone is not treated as a fault; off residual peak, RMS, and tail duration should be checked together.", "info" }));
    return cards;
}
