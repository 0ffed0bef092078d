/*
 * Computes axis ticks and their labels, and the plot geometry charts share: clipping, gap
 * splitting, range fitting and label placement. niceStepAtLeast and ticksWithStep build linear
 * ticks, which niceLinearTicks widens until their count fits; logFrequencyTicks falls back to
 * these for narrow ranges. clipEdge drives clipSegment, which clipPolyline and segmentsCrossing
 * build on, and placeClearOf ranks label boxes by segmentsCrossing. Every function is free and
 * keeps no state.
 */
#include "drawing/ChartScales.h"

#include "numbers/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
/** The smallest of 1, 2, 5 x 10^n that is at least `raw`. */
double niceStepAtLeast (double raw)
{
    // Example: raw 0.37 gives exponent -1 and unit 0.1; 0.1 and 0.2 fall short, 0.5 is returned.
    // The 1e-9 tolerance lets a step that falls just short of raw by rounding still count.
    const auto exponent = std::floor (std::log10 (raw));
    const auto unit = std::pow (10.0, exponent);

    for (const auto mantissa : { 1.0, 2.0, 5.0, 10.0 })
        if (mantissa * unit >= raw * (1.0 - 1.0e-9))
            return mantissa * unit;

    return 10.0 * unit;
}

AxisTicks ticksWithStep (double min, double max, double step)
{
    AxisTicks ticks;
    ticks.step = step;
    ticks.decimals = decimalsForStep (step);

    // The first and last multiples of step inside min..max, with a small tolerance so an end lying
    // on a multiple up to rounding is kept: min 0.3, max 2.1, step 0.5 gives k 1..4, that is 0.5,
    // 1, 1.5, 2.
    const auto first = std::ceil (min / step - 1.0e-6);
    const auto last = std::floor (max / step + 1.0e-6);

    for (auto k = first; k <= last; k += 1.0)
    {
        auto value = k * step;

        // Snaps a product like -1e-17 to exact zero so it is not written as a negative zero.
        if (std::abs (value) < step * 1.0e-6)
            value = 0.0;

        ticks.values.push_back (value);
    }

    return ticks;
}

/** Liang-Barsky: narrows t0..t1 by one edge; false when the segment lies wholly outside it. */
bool clipEdge (float p, float q, float& t0, float& t1)
{
    // p is zero when the segment runs parallel to this edge; it survives only when its start is on
    // the inner side (q >= 0).
    if (p == 0.0f)
        return q >= 0.0f;

    const auto r = q / p;

    // A negative p means the segment enters through this edge, so the crossing can only raise t0;
    // a positive p means it leaves, lowering t1. An emptied interval means the segment misses the
    // box.
    if (p < 0.0f)
    {
        if (r > t1)
            return false;

        t0 = juce::jmax (t0, r);
    }
    else
    {
        if (r < t0)
            return false;

        t1 = juce::jmin (t1, r);
    }

    return true;
}
} // namespace

int decimalsForStep (double step)
{
    if (! std::isfinite (step) || step <= 0.0)
        return 0;

    // Step 0.05: log10 is -1.301, floor -2, so 2 decimals; step 20 gives -1, clamped to 0. The
    // 1e-9 keeps a step of exactly 0.1 from rounding down to floor -2.
    return juce::jmax (0, (int) -std::floor (std::log10 (step) + 1.0e-9));
}

AxisTicks niceLinearTicks (double min, double max, int maxCount)
{
    if (min > max)
        std::swap (min, max);

    const auto span = max - min;

    if (! std::isfinite (span) || span <= 0.0)
    {
        AxisTicks single;

        if (std::isfinite (min))
        {
            single.values.push_back (std::abs (min) < 1.0e-12 ? 0.0 : min);
            // A lone tick gets about three significant digits, clamped to 0..6 decimals: 0.035
            // gives 2 - (-2) = 4, and 250 gives 2 - 2 = 0.
            single.decimals = std::abs (min) < 1.0e-12 ? 0 : juce::jlimit (0, 6, 2 - (int) std::floor (std::log10 (std::abs (min))));
        }

        return single;
    }

    // maxCount ticks span maxCount - 1 intervals: 0..100 with 5 ticks asks for a step of at least
    // 25, giving 50 and the ticks 0, 50, 100.
    const auto intervals = juce::jmax (1, maxCount - 1);
    auto ticks = ticksWithStep (min, max, niceStepAtLeast (span / intervals));

    // A step just at the bound may still give one tick too many where both ends fall on it.
    while ((int) ticks.values.size() > juce::jmax (1, maxCount))
        ticks = ticksWithStep (min, max, niceStepAtLeast (ticks.step * 1.01));

    return ticks;
}

std::vector<FrequencyTick> logFrequencyTicks (double min, double max, int maxLinear)
{
    // A floor of 1 mHz keeps log10 finite for a zero or negative min.
    min = juce::jmax (min, 1.0e-3);
    max = juce::jmax (max, min);
    std::vector<FrequencyTick> ticks;

    // Each decade from floor(log10 min) to ceil(log10 max) contributes those of 1, 2 and 5 x 10^n
    // within the range: 20..20000 Hz gives 20, 50, 100, 200, 500 … 10000, 20000.
    for (auto exponent = std::floor (std::log10 (min)); exponent <= std::ceil (std::log10 (max)); exponent += 1.0)
    {
        const auto unit = std::pow (10.0, exponent);

        for (const auto& [mantissa, priority] : { std::pair { 1.0, 0 }, { 2.0, 2 }, { 5.0, 1 } })
        {
            const auto hz = mantissa * unit;

            if (hz >= min * (1.0 - 1.0e-6) && hz <= max * (1.0 + 1.0e-6))
                ticks.push_back ({ hz, priority, unit });
        }
    }

    if (ticks.size() >= 2)
        return ticks;

    // Less than a 1-2-5 step wide: even steps read better than one lonely tick.
    ticks.clear();
    const auto linear = niceLinearTicks (min, max, maxLinear);

    // Every tick of a narrow range shares priority 3 and the linear step, which sets its decimals.
    for (const auto hz : linear.values)
        ticks.push_back ({ hz, 3, linear.step });

    return ticks;
}

juce::String formatFrequencyTick (const FrequencyTick& tick)
{
    // 1200 Hz with step 100 writes 1.2 kHz; 20000 Hz with step 10000 writes 20 kHz with no
    // decimals.
    if (tick.hz >= 1000.0)
        return formatFixed (tick.hz / 1000.0, decimalsForStep (tick.step / 1000.0)) + " kHz";

    return formatFixed (tick.hz, decimalsForStep (tick.step)) + " Hz";
}

bool clipSegment (juce::Point<float>& a, juce::Point<float>& b, juce::Rectangle<float> bounds)
{
    const auto dx = b.x - a.x;
    const auto dy = b.y - a.y;
    auto t0 = 0.0f, t1 = 1.0f;

    // Left, right, top and bottom edges in turn, each as the (p, q) pair of the Liang-Barsky test;
    // any one that rejects the segment ends the test.
    if (! (clipEdge (-dx, a.x - bounds.getX(), t0, t1) && clipEdge (dx, bounds.getRight() - a.x, t0, t1)
            && clipEdge (-dy, a.y - bounds.getY(), t0, t1) && clipEdge (dy, bounds.getBottom() - a.y, t0, t1)))
        return false;

    // The start is copied because a is overwritten before b is computed from it.
    const auto start = a;
    a = { start.x + t0 * dx, start.y + t0 * dy };
    b = { start.x + t1 * dx, start.y + t1 * dy };
    return true;
}

std::vector<std::vector<juce::Point<float>>> clipPolyline (const std::vector<juce::Point<float>>& points, juce::Rectangle<float> bounds)
{
    std::vector<std::vector<juce::Point<float>>> parts;

    if (points.size() == 1)
    {
        // Rectangle::contains excludes the right and bottom edges, so a lone point lying on either
        // is accepted explicitly.
        if (bounds.contains (points.front()) || points.front().x == bounds.getRight() || points.front().y == bounds.getBottom())
            parts.push_back (points);

        return parts;
    }

    for (size_t i = 1; i < points.size(); ++i)
    {
        auto a = points[i - 1];
        auto b = points[i];

        if (! clipSegment (a, b, bounds))
            continue;

        // A segment that starts where the last part ended continues it.
        if (parts.empty() || parts.back().back() != a || a != points[i - 1])
            parts.push_back ({ a });

        parts.back().push_back (b);
    }

    return parts;
}

std::vector<std::vector<juce::Point<float>>> splitAtGaps (const std::vector<juce::Point<float>>& points)
{
    const auto finite = [] (juce::Point<float> p)
    { return std::isfinite (p.x) && std::isfinite (p.y); };

    // The typical step: the median of the steps between neighbouring finite points.
    std::vector<float> steps;

    // Steps of equal x are left out so repeated x values do not pull the median to zero.
    for (size_t i = 1; i < points.size(); ++i)
        if (finite (points[i - 1]) && finite (points[i]) && points[i].x != points[i - 1].x)
            steps.push_back (std::abs (points[i].x - points[i - 1].x));

    auto longestStep = std::numeric_limits<float>::infinity();

    // Under 10 points the limit stays infinite, so only non-finite points break the line;
    // otherwise a step over ten times the median breaks it, e.g. median 1 breaks at any step over
    // 10.
    if (points.size() >= 10 && ! steps.empty())
    {
        std::nth_element (steps.begin(), steps.begin() + (std::ptrdiff_t) (steps.size() / 2), steps.end());
        longestStep = 10.0f * steps[steps.size() / 2];
    }

    std::vector<std::vector<juce::Point<float>>> runs;
    // Starting broken makes the first finite point open a run; non-finite points are dropped and
    // only mark a break.
    auto broken = true;

    for (size_t i = 0; i < points.size(); ++i)
    {
        if (! finite (points[i]))
        {
            broken = true;
            continue;
        }

        // The step is measured from the last point kept in the current run.
        if (! broken && std::abs (points[i].x - runs.back().back().x) > longestStep)
            broken = true;

        if (broken)
            runs.emplace_back();

        runs.back().push_back (points[i]);
        broken = false;
    }

    return runs;
}

juce::Range<float> fitRangeToData (float low, float high, float minSpan, float padFraction)
{
    if (low > high)
        std::swap (low, high);

    // Low 2, high 3, minSpan 4, pad 0.08: span 4 about middle 2.5, pad 0.32, giving -0.18..5.18.
    const auto span = juce::jmax (high - low, minSpan);
    const auto middle = 0.5f * (low + high);
    const auto pad = padFraction * span;
    return { middle - 0.5f * span - pad, middle + 0.5f * span + pad };
}

juce::Range<float> widenRangeToHold (juce::Range<float> range, float low, float high, float padFraction)
{
    if (! std::isfinite (low) || ! std::isfinite (high))
        return range;

    auto start = range.getStart(), end = range.getEnd();
    // below and above tell which ends of the range the data pass.
    const auto below = low<start, above = high> end;

    if (! below && ! above)
        return range;

    // The pad is a share of the span that results, on the sides that had to move.
    const auto bareStart = below ? low : start;
    const auto bareEnd = above ? high : end;
    // Solving pad = f x (bare span + n x pad) for the n sides that move makes each pad exactly f
    // of the final span: range 0..10, high 14, f 0.06 gives pad 0.84 / 0.94, about 0.894, and a
    // final span of about 14.894.
    const auto pad = padFraction * (bareEnd - bareStart) / (1.0f - padFraction * (float) ((below ? 1 : 0) + (above ? 1 : 0)));
    start = below ? low - pad : start;
    end = above ? high + pad : end;
    return { start, end };
}

int segmentsCrossing (juce::Rectangle<float> box, const std::vector<std::vector<juce::Point<float>>>& polylines)
{
    int crossings = 0;

    for (const auto& line : polylines)
    {
        // A lone point counts as one crossing when it lies in the box.
        if (line.size() == 1 && box.contains (line.front()))
            ++crossings;

        for (size_t i = 1; i < line.size(); ++i)
        {
            auto a = line[i - 1], b = line[i];

            // clipSegment cuts only the local copies a and b, so the polyline is left unchanged.
            if (clipSegment (a, b, box))
                ++crossings;
        }
    }

    return crossings;
}

juce::Rectangle<float> placeClearOf (const std::vector<juce::Rectangle<float>>& candidates,
    const std::vector<std::vector<juce::Point<float>>>& obstacles,
    const std::vector<juce::Rectangle<float>>& taken)
{
    if (candidates.empty())
        return {};

    auto best = candidates.front();
    // Starting at the largest int lets the first candidate with any crossings set best.
    auto fewest = std::numeric_limits<int>::max();

    for (const auto& candidate : candidates)
    {
        auto crossings = segmentsCrossing (candidate, obstacles);

        for (const auto& box : taken)
            if (box.intersects (candidate))
                crossings += 1000; // a label over a label is worse than any curve through it

        // The first candidate with nothing through it wins at once, without looking further.
        if (crossings == 0)
            return candidate;

        if (crossings < fewest)
        {
            fewest = crossings;
            best = candidate;
        }
    }

    return best;
}
