#include "report/EqTraceMeasures.h"
#include "report/TraceReportHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{

// The windows are lengths of time, set out as samples at 48 kHz, so that a section resolves
// the same bandwidth in Hz at every rate.
constexpr double windowRate = 48000.0;
constexpr int sweepWindow = 4096; // the shortest, by the stretch's ends
constexpr int sweepLongerWindows = 2; // twice and four times as long where the stretch has room
constexpr int sweepHop = 512;
constexpr double sweepEdgeSeconds = 0.05;
constexpr int noiseWindow = 8192;
constexpr double noiseMarginSeconds = 0.35;
constexpr double noiseHopSeconds = 0.5;
// The range of the impulse's magnitude: a narrower one would stop a steep cut's depth at its edge.
constexpr double noiseGainLimitDb = 48.0;

/** A window of `samplesAt48k` as long in time at `sampleRate`. */
int windowSamples (int samplesAt48k, double sampleRate)
{
    return std::max (1, (int) std::lround ((double) samplesAt48k * sampleRate / windowRate));
}

double levelDb (double magnitude)
{
    return std::max (-120.0, 20.0 * std::log10 (std::max (magnitude, 1.0e-9)));
}

/** The sweep's top frequency: 0.46 x the rate, at most 20 kHz, as the program plays it. */
double sweepTopFrequency (double sampleRate)
{
    return std::min (0.46 * sampleRate, 20000.0);
}
} // namespace

double logFrequencyAt (int index, int count) noexcept
{
    if (count < 2)
        return 20.0;

    return 20.0 * std::pow (1000.0, (double) index / (double) (count - 1));
}

double clampAnalysisFrequency (double frequencyHz, double sampleRate) noexcept
{
    if (frequencyHz < 20.0)
        return 20.0;

    return std::min (frequencyHz, 0.475 * sampleRate);
}

std::vector<float> eqAnalysisFrequencies (double sampleRate)
{
    constexpr int points = 160;
    std::vector<float> frequencies ((size_t) points);

    for (int i = 0; i < points; ++i)
        frequencies[(size_t) i] = (float) clampAnalysisFrequency (logFrequencyAt (i, points), sampleRate);

    return frequencies;
}

//==============================================================================
HannToneMeter::HannToneMeter (int count)
    : window ((size_t) std::max (count, 0))
{
    const auto denominator = (double) std::max (count - 1, 1);

    for (size_t k = 0; k < window.size(); ++k)
    {
        window[k] = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) k / denominator);
        fullWindowEnergy += window[k] * window[k];
    }
}

namespace
{
/**
    The Goertzel recurrence s[n] = x[n] + 2 cos (w) s[n-1] - s[n-2]. After N inputs,
    y = s[N-1] - e^(-j w) s[N-2] is the sum of x[n] e^(-j w n) rotated by e^(j w (N-1)),
    so |y| is the magnitude of the sum wherever the inputs began.
*/
struct Goertzel
{
    double s1 = 0.0, s2 = 0.0;

    void push (double x, double coefficient) noexcept
    {
        const auto s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }

    std::complex<double> rotatedSum (double omega) const noexcept
    {
        return { s1 - std::cos (omega) * s2, std::sin (omega) * s2 };
    }

    /** The sum itself, after `count` inputs. */
    std::complex<double> sum (double omega, size_t count) const noexcept
    {
        return count == 0 ? std::complex<double>() : rotatedSum (omega) * std::polar (1.0, -omega * (double) (count - 1));
    }
};

double omegaOf (double frequencyHz, double sampleRate) noexcept
{
    return juce::MathConstants<double>::twoPi * frequencyHz / sampleRate;
}

/** Recurrences of each signal run side by side: enough that none waits on its own last step. */
constexpr size_t goertzelLanes = 4;

using LaneValues = std::array<double, goertzelLanes>;
using LaneStates = std::array<Goertzel, goertzelLanes>;

/**
    Steps the Goertzel recurrences of two signals in every lane over `count` inputs, each lane
    with its own coefficient; `input (lane, k)` is the lane's k-th pair. Each lane ends exactly
    where Goertzel::push would have taken it one input at a time.
*/
template <typename Input>
void pushLanes (size_t count, const LaneValues& coefficients, Input&& input, LaneStates& first, LaneStates& second) noexcept
{
    // Two lanes to a vector register: the same multiply, add and subtract in each lane as
    // Goertzel::push, so every lane ends bit for bit where the scalar steps would.
    using Two = double __attribute__ ((vector_size (16)));
    static_assert (goertzelLanes == 4);

    const Two c01 { coefficients[0], coefficients[1] }, c23 { coefficients[2], coefficients[3] };
    Two a1_01 {}, a2_01 {}, a1_23 {}, a2_23 {}, b1_01 {}, b2_01 {}, b1_23 {}, b2_23 {};

    const auto push = [] (Two x, Two c, Two& s1, Two& s2) noexcept
    {
        const Two s0 = x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    };

    for (size_t k = 0; k < count; ++k)
    {
        const auto [x0, y0] = input (0, k);
        const auto [x1, y1] = input (1, k);
        const auto [x2, y2] = input (2, k);
        const auto [x3, y3] = input (3, k);
        push (Two { x0, x1 }, c01, a1_01, a2_01);
        push (Two { x2, x3 }, c23, a1_23, a2_23);
        push (Two { y0, y1 }, c01, b1_01, b2_01);
        push (Two { y2, y3 }, c23, b1_23, b2_23);
    }

    const auto store = [] (LaneStates& lanes, size_t lane, Two s1, Two s2) noexcept
    {
        lanes[lane] = { s1[0], s2[0] };
        lanes[lane + 1] = { s1[1], s2[1] };
    };

    store (first, 0, a1_01, a2_01);
    store (first, 2, a1_23, a2_23);
    store (second, 0, b1_01, b2_01);
    store (second, 2, b1_23, b2_23);
}

/**
    The Goertzel states of two signals over their first `n` values at each of `frequencies`,
    several frequencies per pass: `finish (i, first, second, omega)` takes frequency i's.
*/
template <typename Finish>
void frequencyLanes (const std::vector<double>& first, const std::vector<double>& second, size_t n, const std::vector<float>& frequencies, double sampleRate, Finish&& finish)
{
    for (size_t from = 0; from < frequencies.size(); from += goertzelLanes)
    {
        // Lanes past the last frequency repeat it and are not read.
        const auto lanes = std::min (goertzelLanes, frequencies.size() - from);
        LaneValues omega, coefficient;

        for (size_t lane = 0; lane < goertzelLanes; ++lane)
        {
            omega[lane] = omegaOf (frequencies[from + std::min (lane, lanes - 1)], sampleRate);
            coefficient[lane] = 2.0 * std::cos (omega[lane]);
        }

        LaneStates ga, gb;
        pushLanes (
            n, coefficient, [&] (size_t, size_t k)
            { return std::pair { first[k], second[k] }; },
            ga,
            gb);

        for (size_t lane = 0; lane < lanes; ++lane)
            finish (from + lane, ga[lane], gb[lane], omega[lane]);
    }
}
} // namespace

double HannToneMeter::magnitudeAt (const std::vector<float>& samples, juce::int64 start, double frequencyHz, double sampleRate) const
{
    const auto count = (juce::int64) window.size();
    const auto firstK = std::clamp<juce::int64> (-start, 0, count);
    const auto endK = std::clamp<juce::int64> ((juce::int64) samples.size() - start, firstK, count);
    const auto whole = firstK == 0 && endK == count;

    const auto omega = omegaOf (frequencyHz, sampleRate);
    const auto coefficient = 2.0 * std::cos (omega);
    Goertzel goertzel;
    auto energy = whole ? fullWindowEnergy : 0.0;

    for (auto k = firstK; k < endK; ++k)
    {
        const auto w = window[(size_t) k];
        goertzel.push ((double) samples[(size_t) (start + k)] * w, coefficient);

        if (! whole)
            energy += w * w;
    }

    return std::abs (goertzel.rotatedSum (omega)) / std::sqrt (std::max (energy, 1.0e-12));
}

std::pair<double, double> HannToneMeter::magnitudesAt (const std::vector<float>& first, const std::vector<float>& second, juce::int64 start, double frequencyHz, double sampleRate, juce::int64 secondLag) const
{
    const auto count = (juce::int64) window.size();
    const auto secondStart = start + secondLag;
    const auto inside = [count] (const std::vector<float>& samples, juce::int64 from)
    { return from >= 0 && from + count <= (juce::int64) samples.size(); };

    if (! inside (first, start) || ! inside (second, secondStart))
        return { magnitudeAt (first, start, frequencyHz, sampleRate), magnitudeAt (second, secondStart, frequencyHz, sampleRate) };

    // Two independent recurrences in one loop: each waits on its own last step only.
    const auto omega = omegaOf (frequencyHz, sampleRate);
    const auto coefficient = 2.0 * std::cos (omega);
    const auto* a = first.data() + start;
    const auto* b = second.data() + secondStart;
    Goertzel ga, gb;

    for (size_t k = 0; k < window.size(); ++k)
    {
        ga.push ((double) a[k] * window[k], coefficient);
        gb.push ((double) b[k] * window[k], coefficient);
    }

    const auto norm = std::sqrt (std::max (fullWindowEnergy, 1.0e-12));
    return { std::abs (ga.rotatedSum (omega)) / norm, std::abs (gb.rotatedSum (omega)) / norm };
}

std::vector<std::pair<double, double>> HannToneMeter::magnitudesAt (const std::vector<float>& first, const std::vector<float>& second, const std::vector<Window>& windows, double sampleRate, juce::int64 secondLag) const
{
    std::vector<std::pair<double, double>> magnitudes (windows.size());
    const auto count = (juce::int64) window.size();
    const auto inside = [count] (const std::vector<float>& samples, juce::int64 from)
    { return from >= 0 && from + count <= (juce::int64) samples.size(); };
    const auto norm = std::sqrt (std::max (fullWindowEnergy, 1.0e-12));

    for (size_t from = 0; from < windows.size(); from += goertzelLanes)
    {
        const auto lanes = std::min (goertzelLanes, windows.size() - from);
        const auto allInside = std::all_of (windows.begin() + (std::ptrdiff_t) from, windows.begin() + (std::ptrdiff_t) (from + lanes), [&] (const Window& w)
            { return inside (first, w.start) && inside (second, w.start + secondLag); });

        if (! allInside)
        {
            for (auto i = from; i < from + lanes; ++i)
                magnitudes[i] = magnitudesAt (first, second, windows[i].start, windows[i].frequencyHz, sampleRate, secondLag);

            continue;
        }

        // Lanes past the last window repeat it and are not read.
        std::array<const float*, goertzelLanes> a, b;
        LaneValues omega, coefficient;

        for (size_t lane = 0; lane < goertzelLanes; ++lane)
        {
            const auto& w = windows[from + std::min (lane, lanes - 1)];
            a[lane] = first.data() + w.start;
            b[lane] = second.data() + w.start + secondLag;
            omega[lane] = omegaOf (w.frequencyHz, sampleRate);
            coefficient[lane] = 2.0 * std::cos (omega[lane]);
        }

        LaneStates ga, gb;
        pushLanes (
            window.size(), coefficient, [&] (size_t lane, size_t k)
            { return std::pair { (double) a[lane][k] * window[k], (double) b[lane][k] * window[k] }; },
            ga,
            gb);

        for (size_t lane = 0; lane < lanes; ++lane)
            magnitudes[from + lane] = { std::abs (ga[lane].rotatedSum (omega[lane])) / norm, std::abs (gb[lane].rotatedSum (omega[lane])) / norm };
    }

    return magnitudes;
}

std::vector<std::pair<double, double>> HannToneMeter::magnitudesAt (const std::vector<float>& first, const std::vector<float>& second, juce::int64 start, const std::vector<float>& frequencies, double sampleRate, juce::int64 secondLag) const
{
    std::vector<std::pair<double, double>> magnitudes (frequencies.size());
    const auto count = (juce::int64) window.size();
    const auto inside = [count] (const std::vector<float>& samples, juce::int64 from)
    { return from >= 0 && from + count <= (juce::int64) samples.size(); };

    if (! inside (first, start) || ! inside (second, start + secondLag))
    {
        for (size_t i = 0; i < frequencies.size(); ++i)
            magnitudes[i] = magnitudesAt (first, second, start, frequencies[i], sampleRate, secondLag);

        return magnitudes;
    }

    std::vector<double> a (window.size()), b (window.size());

    for (size_t k = 0; k < window.size(); ++k)
    {
        a[k] = (double) first[(size_t) start + k] * window[k];
        b[k] = (double) second[(size_t) (start + secondLag) + k] * window[k];
    }

    const auto norm = std::sqrt (std::max (fullWindowEnergy, 1.0e-12));
    const auto magnitudeOf = [&] (size_t i, const Goertzel& ga, const Goertzel& gb, double omega)
    { magnitudes[i] = { std::abs (ga.rotatedSum (omega)) / norm, std::abs (gb.rotatedSum (omega)) / norm }; };

    frequencyLanes (a, b, window.size(), frequencies, sampleRate, magnitudeOf);
    return magnitudes;
}

double toneMagnitudeAt (const std::vector<float>& samples, juce::int64 start, int count, double frequencyHz, double sampleRate)
{
    return HannToneMeter (count).magnitudeAt (samples, start, frequencyHz, sampleRate);
}

std::complex<double> singleFrequencySum (const std::vector<double>& values, double frequencyHz, double sampleRate) noexcept
{
    const auto omega = omegaOf (frequencyHz, sampleRate);
    const auto coefficient = 2.0 * std::cos (omega);
    Goertzel goertzel;

    for (const auto x : values)
        goertzel.push (x, coefficient);

    return goertzel.sum (omega, values.size());
}

std::pair<std::complex<double>, std::complex<double>> singleFrequencySums (const std::vector<double>& first, const std::vector<double>& second, double frequencyHz, double sampleRate) noexcept
{
    const auto omega = omegaOf (frequencyHz, sampleRate);
    const auto coefficient = 2.0 * std::cos (omega);
    const auto n = std::min (first.size(), second.size());
    Goertzel ga, gb;

    for (size_t k = 0; k < n; ++k)
    {
        ga.push (first[k], coefficient);
        gb.push (second[k], coefficient);
    }

    return { ga.sum (omega, n), gb.sum (omega, n) };
}

std::vector<std::pair<std::complex<double>, std::complex<double>>> singleFrequencySums (const std::vector<double>& first, const std::vector<double>& second, const std::vector<float>& frequencies, double sampleRate)
{
    std::vector<std::pair<std::complex<double>, std::complex<double>>> sums (frequencies.size());
    const auto n = std::min (first.size(), second.size());

    const auto sumOf = [&] (size_t i, const Goertzel& ga, const Goertzel& gb, double omega)
    { sums[i] = { ga.sum (omega, n), gb.sum (omega, n) }; };

    frequencyLanes (first, second, n, frequencies, sampleRate, sumOf);

    return sums;
}

//==============================================================================
namespace
{
/**
    The window a sweep point is measured over: the longest of 4096, 8192 and 16384 samples at
    48 kHz (as long in time at any rate) that, centred on the point, stays inside the sweep's
    stretch; the number of doublings. A window shorter than the time the sweep takes to cross a
    narrow band reads the band's response smeared by the sweep's own motion (a 1/10-octave bell
    half a dB low at 4096 samples); a long one divides the two signals' content at the point's
    frequency, which is the response itself, while harmonics the target makes of earlier, lower
    parts of the sweep (a second harmonic lies a tenth of the sweep's duration back) stay
    outside it.
*/
int sweepWindowDoublings (juce::int64 centre, juce::int64 duration, double sampleRate)
{
    const auto room = 2 * std::min (centre, duration - centre);
    auto doublings = 0;

    while (doublings < sweepLongerWindows && windowSamples (sweepWindow << (doublings + 1), sampleRate) <= room)
        ++doublings;

    return doublings;
}
} // namespace

LevelEnvelope measureSweepResponse (const std::vector<float>& reference, const std::vector<float>& measured, double sampleRate, double startSeconds, double durationSeconds, juce::int64 latencySamples)
{
    const auto start = secondsToSamples (sampleRate, startSeconds);
    const auto duration = secondsToSamples (sampleRate, durationSeconds);
    const auto top = sweepTopFrequency (sampleRate);
    const auto shortest = windowSamples (sweepWindow, sampleRate);
    const auto hop = windowSamples (sweepHop, sampleRate);

    // Each point lies at the centre of a shortest window, one starting every hop.
    struct SweepPoint
    {
        double frequencyHz = 0.0;
        juce::int64 centre = 0;
        int doublings = 0;
    };

    std::vector<SweepPoint> points;

    for (juce::int64 offset = 0; offset + shortest <= duration; offset += hop)
    {
        const auto t = (double) (offset + shortest / 2) / sampleRate;

        // The sweep fades in and out over its first and last 50 ms.
        if (t <= sweepEdgeSeconds || t >= durationSeconds - sweepEdgeSeconds)
            continue;

        const auto frequency = 20.0 * std::pow (top / 20.0, t / std::max (durationSeconds, 1.0e-12));
        const auto centre = offset + shortest / 2;
        points.push_back ({ frequency, start + centre, sweepWindowDoublings (centre, duration, sampleRate) });
    }

    std::vector<std::pair<double, double>> magnitudes (points.size());

    for (auto doublings = 0; doublings <= sweepLongerWindows; ++doublings)
    {
        const auto length = windowSamples (sweepWindow << doublings, sampleRate);
        std::vector<HannToneMeter::Window> windows;
        std::vector<size_t> indices;

        for (size_t i = 0; i < points.size(); ++i)
        {
            if (points[i].doublings == doublings)
            {
                windows.push_back ({ points[i].centre - length / 2, points[i].frequencyHz });
                indices.push_back (i);
            }
        }

        const auto measuredWindows = HannToneMeter (length).magnitudesAt (reference, measured, windows, sampleRate, latencySamples);

        for (size_t k = 0; k < indices.size(); ++k)
            magnitudes[indices[k]] = measuredWindows[k];
    }

    LevelEnvelope response;

    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto [referenceMagnitude, measuredMagnitude] = magnitudes[i];
        response.axis.push_back ((float) points[i].frequencyHz);
        response.levelsDb.push_back ((float) (levelDb (measuredMagnitude) - levelDb (referenceMagnitude)));
    }

    return response;
}

std::vector<float> measureNoiseTransfer (const std::vector<float>& reference, const std::vector<float>& measured, double sampleRate, double startSeconds, double durationSeconds, const std::vector<float>& frequencies, juce::int64 latencySamples)
{
    const auto start = secondsToSamples (sampleRate, startSeconds);
    const auto duration = secondsToSamples (sampleRate, durationSeconds);
    const auto margin = secondsToSamples (sampleRate, noiseMarginSeconds);
    const auto hop = std::max<juce::int64> (secondsToSamples (sampleRate, noiseHopSeconds), 1);
    const auto window = windowSamples (noiseWindow, sampleRate);

    std::vector<double> measuredSums (frequencies.size()), referenceSums (frequencies.size());
    std::vector<bool> counted (frequencies.size());

    if (duration - margin >= window + margin)
    {
        const HannToneMeter meter (window);

        for (auto offset = margin; offset + window <= duration - margin; offset += hop)
        {
            const auto magnitudes = meter.magnitudesAt (reference, measured, start + offset, frequencies, sampleRate, latencySamples);

            for (size_t i = 0; i < frequencies.size(); ++i)
            {
                const auto [referenceMagnitude, measuredMagnitude] = magnitudes[i];

                if (std::isfinite (referenceMagnitude) && std::isfinite (measuredMagnitude) && referenceMagnitude >= 1.0e-5)
                {
                    referenceSums[i] += referenceMagnitude;
                    measuredSums[i] += measuredMagnitude;
                    counted[i] = true;
                }
            }
        }
    }

    std::vector<float> gains (frequencies.size());

    for (size_t i = 0; i < frequencies.size(); ++i)
        if (counted[i])
            gains[i] = (float) std::clamp (levelDb (measuredSums[i] / std::max (referenceSums[i], 1.0e-12)), -noiseGainLimitDb, noiseGainLimitDb);

    return gains;
}

//==============================================================================
namespace
{
template <typename Visit>
void visitFiniteInBand (const std::vector<float>& frequencies, const std::vector<float>& values, float lowHz, float highHz, Visit&& visit)
{
    const auto n = std::min (frequencies.size(), values.size());

    for (size_t i = 0; i < n; ++i)
        if (frequencies[i] >= lowHz && frequencies[i] < highHz && std::isfinite (values[i]))
            visit (std::abs (values[i]));
}
} // namespace

float meanAbsInBand (const std::vector<float>& frequencies, const std::vector<float>& values, float lowHz, float highHz)
{
    double sum = 0.0;
    int count = 0;
    visitFiniteInBand (frequencies, values, lowHz, highHz, [&] (float magnitude)
        {
            sum += magnitude;
            ++count; });
    return count > 0 ? (float) (sum / count) : 0.0f;
}

float peakAbsInBand (const std::vector<float>& frequencies, const std::vector<float>& values, float lowHz, float highHz)
{
    auto peak = 0.0f;
    visitFiniteInBand (frequencies, values, lowHz, highHz, [&] (float magnitude)
        { peak = std::max (peak, magnitude); });
    return peak;
}

std::vector<float> interpolateAtLogFrequencies (const std::vector<float>& curveFrequencies, const std::vector<float>& curveValues, const std::vector<float>& targetFrequencies)
{
    std::vector<float> resampled (targetFrequencies.size(), 0.0f);
    const auto n = std::min (curveFrequencies.size(), curveValues.size());

    if (n == 0)
        return resampled;

    const auto logOf = [] (float frequency)
    { return std::log (std::max ((double) frequency, 1.0)); };

    for (size_t t = 0; t < targetFrequencies.size(); ++t)
    {
        const auto x = logOf (targetFrequencies[t]);
        size_t above = 0;

        while (above < n && logOf (curveFrequencies[above]) < x)
            ++above;

        if (above == 0)
            resampled[t] = curveValues[0];
        else if (above == n)
            resampled[t] = curveValues[n - 1];
        else
        {
            const auto x0 = logOf (curveFrequencies[above - 1]);
            const auto x1 = logOf (curveFrequencies[above]);
            const auto fraction = std::clamp ((x - x0) / std::max (x1 - x0, 1.0e-6), 0.0, 1.0);
            resampled[t] = (float) (curveValues[above - 1] + (curveValues[above] - curveValues[above - 1]) * fraction);
        }
    }

    return resampled;
}

//==============================================================================
float ResponseExtremes::peakDb() const noexcept
{
    return std::abs (maxCutDb) > std::abs (maxBoostDb) ? maxCutDb : maxBoostDb;
}

float ResponseExtremes::peakFrequencyHz() const noexcept
{
    return std::abs (maxCutDb) > std::abs (maxBoostDb) ? maxCutFrequencyHz : maxBoostFrequencyHz;
}

ResponseExtremes findResponseExtremes (const std::vector<float>& frequencies, const std::vector<float>& values)
{
    const auto n = std::min (frequencies.size(), values.size());
    ResponseExtremes extremes;

    if (n == 0)
        return extremes;

    // Start from the first finite point, so that a stray NaN in front cannot stand for the curve.
    size_t first = 0;

    while (first + 1 < n && ! std::isfinite (values[first]))
        ++first;

    auto highest = first, lowest = first;

    for (auto i = first + 1; i < n; ++i)
    {
        if (values[i] > values[highest])
            highest = i;

        if (values[i] < values[lowest])
            lowest = i;
    }

    extremes.maxBoostDb = values[highest];
    extremes.maxBoostFrequencyHz = frequencies[highest];
    extremes.maxCutDb = values[lowest];
    extremes.maxCutFrequencyHz = frequencies[lowest];
    return extremes;
}
