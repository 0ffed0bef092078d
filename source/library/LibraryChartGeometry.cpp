/*
 * Turns library entries into screen coordinates and paths for the library charts: the profile
 * wheel, comparison-map points with hulls and arrow heads, a history-map position, the static
 * compressor curve and the reverb decay envelope. Readings pass through finiteReading and
 * unitClamp before scaling. Functions that produce points feed pathThrough, which the build*Path
 * wrappers use. reverbTailSpanMs is meant to be computed over every tail that is drawn, and its
 * result passed to reverbChartX and reverbTailPoints, so that all tails share one time scale.
 */
#include "library/LibraryChartGeometry.h"

#include "library/DiagnosisNumbers.h"

#include <algorithm>
#include <cmath>

namespace
{
using diagnosisNumbers::finiteReading;

/** Limited to 0..1; NaN reads as 0. */
float unitClamp (float x) noexcept
{
    // isnan is tested first because jlimit hands NaN back unchanged; every comparison with NaN is
    // false.
    return std::isnan (x) ? 0.0f : juce::jlimit (0.0f, 1.0f, x);
}

float cross (juce::Point<float> a, juce::Point<float> b, juce::Point<float> p)
{
    // Returns the z component of (b - a) × (p - a). Its sign gives the turn direction from a→b
    // toward p, and it is zero when the three points are collinear. The hull loops pop on <= 0,
    // which is what drops collinear points.
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

/** The tail levels -1.5, -20 and -60 dB as (L + 72) / 72. */
constexpr float onsetLevel = 0.9791667f;
// For example, (-20 + 72) / 72 = 0.7222. A level of -72 dB would sit at 0, the chart floor.
constexpr float decay20Level = 0.7222222f;
constexpr float decay60Level = 0.16666667f;
} // namespace

//==============================================================================
float wheelAxisAngle (int index)
{
    // Each index adds twoPi / profileAxisCount. Subtracting a quarter turn puts index 0 at -π/2,
    // which points up on a y-down screen, and growing angles turn clockwise there.
    return (float) index / (float) profileAxisCount * juce::MathConstants<float>::twoPi - juce::MathConstants<float>::halfPi;
}

float normalisedAxisValue (const LibraryStateEntry& entry, int metric)
{
    // Axis values run on a 0..100 scale: 150 clamps to 1 and reaches the rim, while a negative
    // value clamps to 0 at the centre.
    return unitClamp (computeProfileAxisValue (entry, metric) / 100.0f);
}

juce::Path buildWheelPolygon (const LibraryStateEntry& entry, juce::Point<float> centre, float radius, int displayProfile)
{
    const auto& axes = getProfileLayout (displayProfile).axes;
    juce::Path polygon;

    for (int i = 0; i < profileAxisCount; ++i)
    {
        // The metric on each axis comes from the display profile's layout, so the same entry draws
        // a different shape under each profile.
        const auto reach = radius * normalisedAxisValue (entry, axes[(size_t) i].metric);
        const auto angle = wheelAxisAngle (i);
        const juce::Point<float> point { centre.x + reach * std::cos (angle), centre.y + reach * std::sin (angle) };

        if (i == 0)
            polygon.startNewSubPath (point);
        else
            polygon.lineTo (point);
    }

    // Closing joins the last axis back to axis 0 so the polygon can be filled.
    polygon.closeSubPath();
    return polygon;
}

juce::Point<float> hoverBoxPosition (juce::Point<float> pointer, juce::Rectangle<float> area)
{
    // The 256 and 100 margins are the 248 x 92 box plus 8 px, so the box ends 8 px inside the
    // right and bottom edges, just as the left and top tests keep 8 px.
    auto x = pointer.x + 14.0f;
    auto y = pointer.y + 14.0f;

    if (x < area.getX() + 8.0f)
        x = area.getX() + 8.0f;
    else if (x > area.getRight() - 256.0f)
        x = area.getRight() - 256.0f;

    if (y < area.getY() + 8.0f)
        y = area.getY() + 8.0f;
    else if (y > area.getBottom() - 100.0f)
        y = area.getBottom() - 100.0f;

    return { x, y };
}

//==============================================================================
juce::Point<float> mapPointOf (const LibraryStateEntry& entry, juce::Rectangle<float> plot, const ProfileComparisonMap& map)
{
    // y is measured up from the bottom so that larger values sit higher. x and y each read their
    // own metric of the map.
    return { plot.getX() + plot.getWidth() * normalisedAxisValue (entry, map.xMetric),
        plot.getBottom() - plot.getHeight() * normalisedAxisValue (entry, map.yMetric) };
}

std::vector<juce::Point<float>> placeMapPoints (const SetupGroup& group, const LibraryEntryList& entries, juce::Rectangle<float> plot, const ProfileComparisonMap& map)
{
    std::vector<juce::Point<float>> points;

    // Null entries and entries outside the group are skipped, so the result can be shorter than
    // entries and its indices do not line up with them.
    for (const auto* entry : entries)
        if (entry != nullptr && isInSetup (*entry, group))
            points.push_back (mapPointOf (*entry, plot, map));

    return points;
}

std::vector<juce::Point<float>> computeConvexHull (std::vector<juce::Point<float>> points)
{
    if (points.size() < 3)
        return points;

    // Monotone chain needs the points sorted by x, then y. std::unique then removes exact
    // duplicates, which become adjacent only after sorting.
    std::sort (points.begin(), points.end(), [] (juce::Point<float> a, juce::Point<float> b)
        { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    points.erase (std::unique (points.begin(), points.end()), points.end());

    // Deduplication can leave too few points; for example, three copies of one point become a
    // single point.
    if (points.size() < 3)
        return points;

    // Example: for (0,0), (1,0), (1,1), (0,1) and (0.5,0.5), both passes pop the middle point, and
    // the four corners remain.
    std::vector<juce::Point<float>> hull;

    for (const auto& p : points)
    {
        while (hull.size() >= 2 && cross (hull[hull.size() - 2], hull.back(), p) <= 0.0f)
            hull.pop_back();

        hull.push_back (p);
    }

    // lowerSize marks where the second chain starts, so its pops never eat into the first chain.
    const auto lowerSize = hull.size();

    // Starts at the second-to-last point, because the last one already ends the first chain.
    for (auto i = (int) points.size() - 2; i >= 0; --i)
    {
        const auto& p = points[(size_t) i];

        while (hull.size() > lowerSize && cross (hull[hull.size() - 2], hull.back(), p) <= 0.0f)
            hull.pop_back();

        hull.push_back (p);
    }

    hull.pop_back(); // it repeats the first point
    return hull;
}

std::vector<juce::Point<float>> pushAwayFromCentroid (const std::vector<juce::Point<float>>& hull, float distance)
{
    if (hull.empty())
        return {};

    juce::Point<float> centroid;

    for (const auto& p : hull)
        centroid += p;

    // This is the mean of the vertices, not the area centroid of the polygon.
    centroid /= (float) hull.size();
    std::vector<juce::Point<float>> pushed;

    for (const auto& p : hull)
    {
        const auto away = p - centroid;
        // The length is floored at 1 px so a point on the centroid is not divided by zero; it
        // stays put because away is zero. A point only 0.5 px away moves half of distance.
        const auto length = juce::jmax (1.0f, away.getDistanceFromOrigin());
        pushed.push_back (p + away * (distance / length));
    }

    return pushed;
}

std::optional<std::array<juce::Point<float>, 3>> mapArrowHead (juce::Point<float> from, juce::Point<float> to, float thickness)
{
    // Arrows shorter than 4 px get no head, so callers must handle nullopt.
    if (from.getDistanceFrom (to) < 4.0f)
        return std::nullopt;

    const auto direction = std::atan2 (to.y - from.y, to.x - from.x);
    // The back corners sit thickness + 8 px behind the tip, 0.45 rad (about 26°) either side of
    // the shaft; a thickness of 2 gives 10 px.
    const auto back = thickness + 8.0f;
    const auto corner = [&] (float angle)
    { return juce::Point<float> { to.x - back * std::cos (angle), to.y - back * std::sin (angle) }; };

    return std::array<juce::Point<float>, 3> { to, corner (direction + 0.45f), corner (direction - 0.45f) };
}

juce::Point<float> computeMapPosition (int displayProfile, const LibraryStateEntry& entry, juce::Rectangle<float> plot)
{
    float a, b;

    if (displayProfile == displayProfileDynamics)
    {
        // x grows as the threshold falls: -6 dB maps to 0 and -48 dB to 1. y grows with the ratio:
        // 1:1 maps to 0 and 20:1 to 1.
        a = unitClamp ((-finiteReading (entry.thresholdEstimateDb) - 6.0f) / 42.0f);
        b = unitClamp ((finiteReading (entry.estimatedRatio) - 1.0f) / 19.0f);
    }
    else
    {
        a = unitClamp (finiteReading (entry.reverbPreDelayMs) / 120.0f);
        // The tail is the longer of 3 × decay20 and decay60, mapped so that 150 ms is 0 and 9000
        // ms is 1. For example, decay20 400 and decay60 1000 give 1200, and (1200 - 150) / 8850 ≈
        // 0.12. Pre-delay runs over 0..120 ms.
        b = unitClamp ((juce::jmax (3.0f * finiteReading (entry.reverbDecay20Ms), finiteReading (entry.reverbDecay60Ms)) - 150.0f) / 8850.0f);
    }

    return { plot.getX() + a * plot.getWidth(), plot.getBottom() - b * plot.getHeight() };
}

MapAxisEnds historyMapAxisEnds (int displayProfile)
{
    // The order follows MapAxisEnds, x ends before y ends, matching computeMapPosition's axes for
    // the same profile.
    if (displayProfile == displayProfileDynamics)
        return { "Open", "Working", "Gentle", "Clamp" };

    return { "Immediate", "Separated", "Short", "Long" };
}

//==============================================================================
float compressorChartX (float levelDb, juce::Rectangle<float> chart)
{
    // The span is 78 dB, so -33 dBFS lands halfway: (-33 + 72) / 78 = 0.5.
    return chart.getX() + chart.getWidth() * unitClamp ((levelDb + 72.0f) / 78.0f);
}

std::vector<juce::Point<float>> compressorCurvePoints (const LibraryStateEntry& entry, juce::Rectangle<float> chart)
{
    // The threshold and both knee edges are clamped into the chart range. A ratio below 1 is
    // raised to 1, which makes compressed equal in and draws the identity line.
    const auto threshold = juce::jlimit (-72.0f, 6.0f, finiteReading (entry.thresholdEstimateDb));
    const auto knee = juce::jlimit (0.0f, 24.0f, finiteReading (entry.kneeWidthEstimateDb));
    const auto makeup = finiteReading (entry.makeupGainEstimateDb);
    const auto ratio = juce::jmax (finiteReading (entry.estimatedRatio), 1.0f);
    const auto kneeLow = juce::jlimit (-72.0f, 6.0f, threshold - knee / 2.0f);
    const auto kneeHigh = juce::jlimit (-72.0f, 6.0f, threshold + knee / 2.0f);

    std::vector<juce::Point<float>> points;
    points.reserve (72);

    for (int i = 0; i < 72; ++i)
    {
        // 72 inputs spread evenly, both ends included: i = 0 gives -72, i = 71 gives +6, in steps
        // of 78 / 71 ≈ 1.1 dB.
        const auto in = -72.0f + 78.0f * (float) i / 71.0f;
        const auto compressed = threshold + (in - threshold) / ratio;
        float out;

        // A knee of 0.1 dB or less draws a hard corner at the threshold.
        if (knee <= 0.1f)
            out = in < threshold ? in : compressed;
        else if (in <= kneeLow)
            out = in;
        else if (in >= kneeHigh)
            out = compressed;
        else
        {
            // Inside the knee the output blends from the identity line to the compressed line with
            // the smoothstep v²(3 - 2v). At the knee centre v = 0.5, which gives a half-way blend.
            const auto v = unitClamp ((in - kneeLow) / juce::jmax (kneeHigh - kneeLow, 0.001f));
            out = in + (compressed - in) * v * v * (3.0f - 2.0f * v);
        }

        // Output plus makeup goes on the same -72..+6 scale and is clamped, so heavy makeup
        // flattens the curve along the chart's top edge.
        points.push_back ({ compressorChartX (in, chart), chart.getBottom() - chart.getHeight() * unitClamp ((out + makeup + 72.0f) / 78.0f) });
    }

    return points;
}

juce::Path buildCompressorCurvePath (const LibraryStateEntry& entry, juce::Rectangle<float> chart)
{
    return pathThrough (compressorCurvePoints (entry, chart));
}

float reverbTailSpanMs (const LibraryEntryList& entries)
{
    // The span starts at 220 ms and never drops below it, even for an empty list.
    auto span = 220.0f;

    for (const auto* e : entries)
        if (e != nullptr)
        {
            // Each tail needs its pre-delay plus the largest of 120 ms, 3 × decay20 and decay60.
            // For example, pre-delay 30, decay20 200 and decay60 500 need 30 + 600 = 630 ms.
            const auto tail = juce::jmax (120.0f, 3.0f * finiteReading (e->reverbDecay20Ms), finiteReading (e->reverbDecay60Ms));
            span = juce::jmax (span, finiteReading (e->reverbPreDelayMs) + tail);
        }

    return span;
}

float reverbChartX (float timeMs, juce::Rectangle<float> chart, float spanMs)
{
    // Times beyond spanMs clamp to the right edge, and negative times clamp to the left.
    return chart.getX() + chart.getWidth() * unitClamp (timeMs / spanMs);
}

std::vector<juce::Point<float>> reverbTailPoints (const LibraryStateEntry& entry, juce::Rectangle<float> chart, float spanMs)
{
    const auto preDelay = juce::jmax (0.0f, finiteReading (entry.reverbPreDelayMs));
    // The onset comes 3..18 ms after the pre-delay and shortens as density rises: density 0 gives
    // 18 ms, density 5 gives 14 ms, and 10.5 or more gives 3 ms.
    const auto onset = preDelay + juce::jmax (3.0f, juce::jmin (18.0f, 24.0f - 2.0f * finiteReading (entry.reverbDensity)));
    const auto decay20 = juce::jmax (10.0f, finiteReading (entry.reverbDecay20Ms));
    // decay60 is raised to at least three times decay20, so the -60 dB point always lies right of
    // the -20 dB point. decay20 itself is floored at 10 ms.
    const auto decay60 = juce::jmax (finiteReading (entry.reverbDecay60Ms), 3.0f * decay20);

    const auto at = [&] (float timeMs, float level)
    { return juce::Point<float> { reverbChartX (timeMs, chart, spanMs), chart.getBottom() - level * chart.getHeight() }; };

    // The envelope stays silent until the pre-delay, rises to near full level at the onset, falls
    // through the -20 and -60 dB levels, and reaches 0 at the chart end.
    return { at (0.0f, 0.0f), at (preDelay, 0.0f), at (onset, onsetLevel), at (preDelay + decay20, decay20Level), at (preDelay + decay60, decay60Level), at (spanMs, 0.0f) };
}

juce::Path buildReverbTailPath (const LibraryStateEntry& entry, juce::Rectangle<float> chart, float spanMs)
{
    return pathThrough (reverbTailPoints (entry, chart, spanMs));
}

juce::Path pathThrough (const std::vector<juce::Point<float>>& points)
{
    juce::Path path;

    // Empty input gives an empty path; a single point gives a subpath with no segments.
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (i == 0)
            path.startNewSubPath (points[i]);
        else
            path.lineTo (points[i]);
    }

    return path;
}
