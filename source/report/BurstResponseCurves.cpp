/*
 * Measures how a GR-like curve moves at the edges of a burst. An edge is normalised into a 0..1
 * response with its 63 % and 90 % crossings and a view width; separate routines find where a curve
 * first reaches a level, flag crossings inside the ignored window after an event, and take window
 * extremes and tail lengths. Every routine walks the time and value lists in step, up to the
 * shorter one. The response points and the level search stop at the first non-finite value in
 * their range, so a gap ends a curve. Results go into juce::DynamicObject sections whose
 * unmeasured values are void.
 */
#include "report/BurstResponseCurves.h"
#include "report/TraceReportHelpers.h"

#include <algorithm>
#include <cmath>

namespace
{
// When start and end lie closer than this, the section holds no points and gives a reason.
constexpr float minimumCurveDeltaDb = 0.5f;
constexpr float outOfRangeMargin = 0.05f; // how far past 0..1 a first point may start
// How far, in normalised response, a first point may stand above the median of the following
// points before trimLeadingSpikes drops it.
constexpr float spikeMargin = 0.18f;
constexpr size_t spikeNeighbours = 6;
// The accepted dB values must span at least this much for the curve to count as available.
constexpr float minimumDbRange = 0.2f;
constexpr float level63 = 0.632f, level90 = 0.9f;
// The view width used when no crossing gives one, capped at the latest accepted point's time.
constexpr float defaultViewMaxMs = 250.0f;

// The parallel lists may differ in length; only indices present in both are read.
size_t pointCount (const std::vector<float>& times, const std::vector<float>& values)
{
    return std::min (times.size(), values.size());
}

/** The accepted points of an edge: ms from the event, response 0..1 and the raw values. */
struct ResponsePoints
{
    std::vector<float> timesMs, response, valuesDb;

    // All three lists grow and shrink together, so any one of them gives the count.
    size_t size() const noexcept { return response.size(); }

    // Erases from all three lists at once, which keeps them parallel.
    void eraseFirst()
    {
        timesMs.erase (timesMs.begin());
        response.erase (response.begin());
        valuesDb.erase (valuesDb.begin());
    }
};

/** Drops first points that stand well above the next few: a spike left by the edge itself. */
void trimLeadingSpikes (ResponsePoints& points)
{
    // At least four points are needed, the first and three to compare it with. Example: responses
    // 0.5, 0.1, 0.12, 0.11 give a following median of 0.11; 0.5 − 0.11 = 0.39 > 0.18, so 0.5 goes,
    // and with three points left the loop ends.
    while (points.size() >= 4)
    {
        std::vector<float> following;

        // Up to six points after the first, skipping any non-finite ones.
        for (size_t i = 1; i < std::min (points.size(), spikeNeighbours + 1); ++i)
            if (std::isfinite (points.response[i]))
                following.push_back (points.response[i]);

        // Written as a negation, so a NaN difference stops the trimming instead of dropping
        // points.
        if (! (points.response.front() - medianOf (std::move (following)) > spikeMargin))
            return;

        points.eraseFirst();
    }
}

struct Extent
{
    float smallest = 0.0f, largest = 0.0f;
};

// Non-finite values are skipped; when none is finite both ends stay 0, so an empty curve reports a
// range of 0.
Extent finiteExtent (const std::vector<float>& values)
{
    Extent extent;
    bool any = false;

    for (const auto value : values)
    {
        if (! std::isfinite (value))
            continue;

        // The first finite value seeds both ends, so the initial 0 is never taken as a bound.
        extent.smallest = any ? std::min (extent.smallest, value) : value;
        extent.largest = any ? std::max (extent.largest, value) : value;
        any = true;
    }

    return extent;
}

struct ResponseCrossing
{
    bool found = false;
    float ms = 0.0f;
};

/** The first pair of neighbours whose responses enclose `level`, interpolated between them. */
ResponseCrossing crossingOf (const ResponsePoints& points, float level)
{
    // Only rising pairs can enclose the level, which fits the response always running from 0
    // toward 1. Example: 0.5 at 2 ms and 0.7 at 4 ms give 2 + (0.632 − 0.5) / 0.2 × 2 = 3.32 ms
    // for the 63 % level.
    for (size_t j = 1; j < points.size(); ++j)
    {
        const auto before = points.response[j - 1];
        const auto after = points.response[j];

        if (before <= level && level <= after)
        {
            // A flat pair sitting at the level would divide by zero. The 1e-4 floor makes it
            // return the earlier point's time instead.
            const auto slope = std::max (after - before, 1.0e-4f);
            return { true, points.timesMs[j - 1] + (level - before) / slope * (points.timesMs[j] - points.timesMs[j - 1]) };
        }
    }

    return {};
}

// For a falling curve, reaching the level means being at or below it.
bool hasCrossed (float value, float level, bool rising) noexcept
{
    return rising ? value >= level : value <= level;
}

const char* crossingNoteText (bool early, bool found)
{
    if (early)
        return found ? "Target was already crossed inside the ignored boundary window; reported time should be treated cautiously."
                     : "Target was crossed inside the ignored boundary window.";

    return found ? "Measured after ignoring the first boundary window."
                 : "Target crossing was not found in the reliable measurement region.";
}

void setEdgeValues (juce::DynamicObject& section, float startValueDb, float endValueDb, float deltaDb)
{
    section.setProperty ("start_value_db", finiteOrVoid (startValueDb));
    section.setProperty ("end_value_db", finiteOrVoid (endValueDb));
    section.setProperty ("delta_db", finiteOrVoid (deltaDb));
}
} // namespace

juce::DynamicObject::Ptr buildResponseCurveSection (const std::vector<float>& times, const std::vector<float>& values, double eventSeconds, double fromSeconds, double toSeconds, float startValueDb, float endValueDb, bool release, double ignoreMs, const juce::String& reason)
{
    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    // An attack must rise and a release fall. A non-finite end or a gap under 0.5 dB makes
    // `largeEnough` false.
    const auto delta = endValueDb - startValueDb;
    const auto bothFinite = std::isfinite (startValueDb) && std::isfinite (endValueDb);
    const auto largeEnough = bothFinite && std::abs (delta) >= minimumCurveDeltaDb;
    const auto rightWay = release ? delta < 0.0f : delta > 0.0f;

    // A delta that is too small or not finite reports the caller's reason, while a large one going
    // the wrong way reports its own. The empty lists keep the section's keys.
    if (! largeEnough || ! rightWay)
    {
        const auto* wrongWay = release ? "Gain reduction did not recover after the event." : "Gain reduction did not rise after the event.";
        section->setProperty ("available", false);
        section->setProperty ("reliable", false);
        section->setProperty ("reason", largeEnough ? juce::String (wrongWay) : reason);
        setEdgeValues (*section, startValueDb, endValueDb, delta);

        for (const auto* key : { "time_ms", "normalized_response", "gain_reduction_db" })
            section->setProperty (key, juce::Array<juce::var>());

        return section;
    }

    const auto magnitude = std::abs (delta);
    // Points before the ignored stretch after `fromSeconds`, and points after `toSeconds`, are
    // skipped.
    const auto firstSeconds = fromSeconds + ignoreMs / 1000.0;
    ResponsePoints points;

    for (size_t i = 0; i < pointCount (times, values); ++i)
    {
        if ((double) times[i] < firstSeconds || (double) times[i] > toSeconds)
            continue;

        // Followed only while it has values, as findLevelCrossing follows it.
        if (! std::isfinite (values[i]))
            break;

        // A release is flipped so both edges rise from 0 to 1. Example: start 8 dB, end 2 dB and
        // value 5 dB give (8 − 5) / 6 = 0.5.
        const auto response = (release ? startValueDb - values[i] : values[i] - startValueDb) / magnitude;

        // Until the response has started inside its range, points far outside it belong to the edge.
        if (points.size() == 0 && (response < -outOfRangeMargin || response > 1.0f + outOfRangeMargin))
            continue;

        // Times are stored in ms from the event, not from the start of the range.
        points.timesMs.push_back ((float) (((double) times[i] - eventSeconds) * 1000.0));
        // Clamping comes after the out-of-range test, so a later overshoot is drawn at 0 or 1
        // while its dB value is kept.
        points.response.push_back (juce::jlimit (0.0f, 1.0f, response));
        points.valuesDb.push_back (values[i]);
    }

    trimLeadingSpikes (points);

    const auto response = finiteExtent (points.response);
    const auto dbExtent = finiteExtent (points.valuesDb);
    const auto dbRange = dbExtent.largest - dbExtent.smallest;
    const auto crossed63 = crossingOf (points, level63);
    const auto crossed90 = crossingOf (points, level90);

    // The view spans three times the 63 % time or 2.2 times the 90 % time, whichever is larger.
    // Example: crossings at 10 ms and 20 ms give max(30, 44) = 44 ms.
    auto viewMaxMs = 0.0f;

    if (crossed63.found)
        viewMaxMs = std::max (viewMaxMs, 3.0f * crossed63.ms);

    if (crossed90.found)
        viewMaxMs = std::max (viewMaxMs, 2.2f * crossed90.ms);

    // With fewer than two points, or no positive width from the crossings, the width falls back to
    // the latest point's time, at most 250 ms. With no points it is 0.
    if (points.size() < 2 || viewMaxMs <= 0.0f)
        viewMaxMs = points.size() == 0 ? 0.0f : std::min (defaultViewMaxMs, *std::max_element (points.timesMs.begin(), points.timesMs.end()));

    // Available needs three points and 0.2 dB of movement. Reliable also needs a crossing, or a
    // response that reaches 0.9.
    const auto available = points.size() >= 3 && dbRange >= minimumDbRange;
    const auto reliable = available && (crossed63.found || crossed90.found || response.largest >= level90);

    section->setProperty ("available", available);
    section->setProperty ("reliable", reliable);
    section->setProperty ("reason", available ? juce::String() : juce::String ("Not enough post-boundary response movement."));
    setEdgeValues (*section, startValueDb, endValueDb, delta);
    section->setProperty ("ignore_ms", ignoreMs);
    section->setProperty ("response_min", response.smallest);
    section->setProperty ("response_max", response.largest);
    section->setProperty ("response_range", response.largest - response.smallest);
    section->setProperty ("db_range", dbRange);
    section->setProperty ("view_max_ms", viewMaxMs);
    section->setProperty ("crossed_63", crossed63.found);
    section->setProperty ("crossed_90", crossed90.found);
    setFloatArrayProperty (*section, "time_ms", points.timesMs);
    setFloatArrayProperty (*section, "normalized_response", points.response);
    setFloatArrayProperty (*section, "gain_reduction_db", points.valuesDb);
    return section;
}

LevelCrossing findLevelCrossing (const std::vector<float>& times, const std::vector<float>& values, double fromSeconds, double toSeconds, float level, bool rising)
{
    bool havePrevious = false;
    double previousTime = 0.0;
    float previousValue = 0.0f;

    for (size_t i = 0; i < pointCount (times, values); ++i)
    {
        // Points outside the range are skipped without ending the search, so the interpolation
        // partner is always the last in-range point before the hit.
        const auto time = (double) times[i];

        if (time < fromSeconds || time > toSeconds)
            continue;

        // A curve is followed only while it has values: what comes after a gap is another event.
        if (! std::isfinite (values[i]))
            break;

        if (hasCrossed (values[i], level, rising))
        {
            // With no earlier point, or a step under 1e-6, the hit's own time is returned rather
            // than dividing by almost nothing. Example: rising to 6 dB from 4 dB at 1.00 s to 8 dB
            // at 1.01 s gives fraction 0.5, so 1.005 s.
            if (havePrevious && std::abs (values[i] - previousValue) >= 1.0e-6f)
            {
                // Clamped so the time stays between the two points.
                const auto fraction = juce::jlimit (0.0, 1.0, ((double) level - previousValue) / ((double) values[i] - previousValue));
                return { true, previousTime + (time - previousTime) * fraction };
            }

            return { true, time };
        }

        havePrevious = true;
        previousTime = time;
        previousValue = values[i];
    }

    return {};
}

juce::DynamicObject::Ptr buildCrossingNote (const std::vector<float>& times, const std::vector<float>& values, double eventSeconds, double toSeconds, float level, bool rising, double ignoreMs)
{
    // The early test reads the half-open window [event, ignoredUntil), while the search starts at
    // ignoredUntil. A point exactly at the window's end is therefore measured, not early.
    const auto ignoredUntil = eventSeconds + ignoreMs / 1000.0;
    bool early = false;

    // Stops at the first early crossing. A NaN value never counts as crossed, but it does not end
    // this scan either.
    for (size_t i = 0; i < pointCount (times, values) && ! early; ++i)
        early = (double) times[i] >= eventSeconds && (double) times[i] < ignoredUntil && hasCrossed (values[i], level, rising);

    const auto crossing = findLevelCrossing (times, values, ignoredUntil, toSeconds, level, rising);

    juce::DynamicObject::Ptr note (new juce::DynamicObject());
    // From the event itself, not from the end of the ignored window.
    note->setProperty ("ms", crossing.found ? juce::var ((crossing.seconds - eventSeconds) * 1000.0) : juce::var());
    // An early crossing marks the time unreliable even when a later crossing was found.
    note->setProperty ("reliable", crossing.found && ! early);
    note->setProperty ("early_crossed", early);
    note->setProperty ("note", crossingNoteText (early, crossing.found));
    return note;
}

// The window is closed at both ends, [time, time + windowMs]. Non-finite values are skipped rather
// than ending the scan.
juce::var gainReductionWindowExtreme (const std::vector<float>& times, const std::vector<float>& values, double timeSeconds, double windowMs, bool largest)
{
    const auto endSeconds = timeSeconds + windowMs / 1000.0;
    bool found = false;
    float extreme = 0.0f;

    for (size_t i = 0; i < pointCount (times, values); ++i)
    {
        const auto time = (double) times[i];

        if (time < timeSeconds || time > endSeconds || ! std::isfinite (values[i]))
            continue;

        // The first finite value in the window seeds the extreme.
        if (! found || (largest ? values[i] > extreme : values[i] < extreme))
            extreme = values[i];

        found = true;
    }

    return found ? juce::var ((double) extreme) : juce::var();
}

juce::DynamicObject::Ptr buildGainReductionWindows (const std::vector<float>& times, const std::vector<float>& values, double onSeconds, double offSeconds, double windowMs)
{
    juce::DynamicObject::Ptr windows (new juce::DynamicObject());
    windows->setProperty ("window_ms", windowMs);
    windows->setProperty ("on_max_gr_like_db", gainReductionWindowExtreme (times, values, onSeconds, windowMs, true));
    windows->setProperty ("on_min_gr_like_db", gainReductionWindowExtreme (times, values, onSeconds, windowMs, false));
    windows->setProperty ("off_max_gr_like_db", gainReductionWindowExtreme (times, values, offSeconds, windowMs, true));
    windows->setProperty ("off_min_gr_like_db", gainReductionWindowExtreme (times, values, offSeconds, windowMs, false));
    return windows;
}

juce::DynamicObject::Ptr emptyGainReductionWindows()
{
    // Empty lists give four void extremes under a 15 ms window, the same keys as a measured
    // section.
    return buildGainReductionWindows ({}, {}, 0.0, 0.0, 15.0);
}

float tailDurationAboveMs (const std::vector<float>& samples, juce::int64 start, juce::int64 end, float thresholdDb, double sampleRate)
{
    const auto n = (juce::int64) samples.size();
    // Clamping keeps first ≤ last ≤ n, so an inverted or out-of-bounds range becomes empty and
    // returns 0.
    const auto first = juce::jlimit<juce::int64> (0, n, start);
    const auto last = juce::jlimit<juce::int64> (first, n, end);
    // Example: −60 dB becomes 10^(−3) = 0.001 linear. At −100 dB or below the threshold is 0, so
    // any non-zero sample counts.
    const auto threshold = thresholdDb > -100.0f ? std::pow (10.0f, thresholdDb * 0.05f) : 0.0f;

    // Searching backwards makes the first hit the last sample above the threshold, and the
    // duration runs to that sample's end. Example at 48 kHz: a hit at first + 479 gives 480 × 1000
    // / 48000 = 10 ms.
    for (auto i = last - 1; i >= first; --i)
        if (std::abs (samples[(size_t) i]) > threshold)
            return (float) ((double) (i - first + 1) * 1000.0 / sampleRate);

    return 0.0f;
}
