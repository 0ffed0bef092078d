#include "analysis/TimeBasedMeasurement.h"

#include "analysis/LevelMaths.h"
#include "analysis/TransferAnalysis.h"

#include <cmath>
#include <numeric>

using namespace timeBasedConstants;

namespace
{
constexpr double modulationProbeHz = 900.0;

int roundToSamples (double samples) noexcept { return (int) std::lround (samples); }

using levelMaths::clamp01;

template <typename T>
void writeIfFinite (const std::optional<T>& figure, T& destination) noexcept
{
    if (figure.has_value() && std::isfinite ((double) *figure))
        destination = *figure;
}

/** One echo: its distance from the impulse in samples and its level relative to the impulse. */
struct Echo
{
    int offset = 0;
    float value = 0.0f;
};

/**
    Echoes in order of offset, in storage the caller provides, so that the impulse stage
    allocates nothing. A local maximum is appended when it lies at least minSpacing after the
    last entry, and otherwise replaces that entry when it is larger.
*/
struct EchoList
{
    Echo* entries;
    int capacity;
    int size = 0;

    void add (int offset, float value, int minSpacing) noexcept
    {
        if (size == 0 || offset - entries[size - 1].offset >= minSpacing)
        {
            if (size < capacity)
                entries[size++] = { offset, value };
        }
        else if (value > entries[size - 1].value)
        {
            entries[size - 1] = { offset, value };
        }
    }

    const Echo* begin() const noexcept { return entries; }
    const Echo* end() const noexcept { return entries + size; }

    /** The first entry at `minOffset` or later whose value reaches `minValue`; nullptr when none. */
    const Echo* firstFrom (int minOffset, float minValue) const noexcept
    {
        for (const auto& echo : *this)
            if (echo.offset >= minOffset && echo.value >= minValue)
                return &echo;

        return nullptr;
    }

    int countFrom (int minOffset, float minValue) const noexcept
    {
        return (int) std::count_if (begin(), end(), [=] (const Echo& echo)
            { return echo.offset >= minOffset && echo.value >= minValue; });
    }
};

//==============================================================================
// The first stage

/** m (k) of the impulse turned so that its peak sits at k = 0, relative to the peak. */
struct RelativeImpulse
{
    std::array<float, impulseLength> m {};
    std::array<double, impulseLength + 1> energyBefore {}; // sum of m^2 over [0, k)

    RelativeImpulse (const float* impulse, int peakIndex) noexcept
    {
        const auto p = ((peakIndex % impulseLength) + impulseLength) % impulseLength;
        const auto peak = std::max (1.0e-6f, std::abs (impulse[p]));

        for (int k = 0; k < impulseLength; ++k)
        {
            m[(size_t) k] = std::abs (impulse[(p + k) % impulseLength]) / peak;
            energyBefore[(size_t) k + 1] = energyBefore[(size_t) k] + (double) m[(size_t) k] * m[(size_t) k];
        }
    }

    double energy (int from, int to) const noexcept { return energyBefore[(size_t) to] - energyBefore[(size_t) from]; }
};

void measureDelayFromImpulse (const RelativeImpulse& impulse, const EchoList& echoes, double latencyAbsMs, int minSpacing, double msPerSample, const TimeBasedSettings& settings, TimeBasedFigures& figures)
{
    int first = 0, gap = minSpacing;
    auto firstValue = 1.0f;
    auto timeMs = latencyAbsMs;
    const auto wetOnly = latencyAbsMs >= 0.45;

    // A peak away from zero is the first echo itself (a wet-only delay); otherwise the first echo is in the list.
    if (! wetOnly)
    {
        const auto* echo = echoes.firstFrom (minSpacing, 0.08f);

        if (echo == nullptr)
            return;

        first = echo->offset;
        firstValue = echo->value;
        timeMs = first * msPerSample;
        gap = first / 3;
    }

    const auto* next = echoes.firstFrom (first + std::max (minSpacing, gap), std::max (0.1f * firstValue, 0.04f));

    figures.delayTimeMs = (float) timeMs;
    figures.delayDampingDb = settings.dampingDb;

    auto taps = (firstValue > 0.0f ? 1 : 0) + echoes.countFrom (first, std::max (0.12f * firstValue, 0.04f));
    figures.delayTapCount = wetOnly ? taps : std::max (0, taps - 1); // the list's first echo counted itself

    float feedback;

    if (next != nullptr && firstValue > 1.0e-6f)
    {
        feedback = next->value / firstValue * 100.0f;
    }
    else
    {
        // Without a second echo, from the energy after the first one.
        const auto from = std::clamp (first + minSpacing, 0, impulseLength - 1);
        feedback = (float) std::sqrt (impulse.energy (from, impulseLength)) * 100.0f * 0.45f / std::max (1.0e-6f, firstValue);
    }

    figures.delayFeedbackPercent = std::clamp (feedback, 0.0f, 100.0f);
}

void measureReverbFromImpulse (const RelativeImpulse& impulse, const EchoList& echoes, double latencyAbsMs, int minSpacing, double rate, const TimeBasedSettings& settings, TimeBasedFigures& figures)
{
    const auto msPerSample = 1000.0 / rate;
    const auto* reflection = echoes.firstFrom (minSpacing, 0.06f);
    int onset = 0;
    auto preDelayMs = latencyAbsMs;

    if (latencyAbsMs < 0.45)
    {
        onset = reflection != nullptr ? reflection->offset : 0;
        preDelayMs = onset * msPerSample;
    }

    // Decay: the first window whose RMS is a tenth (-20 dB) of the onset window's, like against like:
    // against the onset's single sample, a noisy tail's window RMS is a tenth much too soon.
    const auto window = std::max (4, roundToSamples (0.0012 * rate));
    const auto windowRms = [&impulse, window] (int g)
    {
        const auto to = std::min (g + window, impulseLength);
        return std::sqrt (impulse.energy (g, to) / (to - g));
    };
    const auto onsetLevel = std::max (windowRms (onset), 0.08);
    auto decayEnd = impulseLength - 1;

    for (int g = onset; g < impulseLength; ++g)
    {
        if (windowRms (g) <= 0.1 * onsetLevel)
        {
            decayEnd = g;
            break;
        }
    }

    figures.reverbDecay20Ms = (float) std::max (0.0, (decayEnd - onset) * msPerSample);

    const auto densitySpan = std::min (std::max (8, roundToSamples (0.012 * rate)), impulseLength - onset);
    const auto reflections = std::count_if (echoes.begin(), echoes.end(), [&] (const Echo& echo)
        { return echo.offset >= onset && echo.offset < onset + densitySpan && echo.value >= 0.05f; });
    figures.reverbDensity = densitySpan > 0 ? (float) (reflections / (densitySpan * msPerSample) * 10.0) : 0.0f;

    const auto earlySpan = std::min (std::max (8, roundToSamples (0.008 * rate)), impulseLength - onset);
    const auto early = impulse.energy (onset, onset + earlySpan);
    const auto late = impulse.energy (onset + earlySpan, impulseLength);
    figures.reverbLateEnergyPercent = early > 1.0e-9 ? (float) std::clamp (late / early * 100.0, 0.0, 200.0) : 0.0f;

    figures.reverbPreDelayMs = (float) preDelayMs;
    figures.reverbDampingDb = settings.dampingDb;
}

//==============================================================================
// The second stage: Delay

struct Burst
{
    int start = -1, end = -1;
};

/** The last run of reference windows with an RMS of at least 0.012, walking back from the end. */
Burst findLastBurst (const HistoryView& view, double rate)
{
    const auto nominal = roundToSamples (0.012 * rate);
    const auto window = nominal < 128 ? 128 : std::min (nominal, std::max (view.count, 256));
    const auto hop = std::max (window / 2, 32);
    Burst burst;
    auto seenActive = false;

    for (auto end = view.count; end - window >= 0; end -= hop)
    {
        if (historyRangeRms (view, *view.reference, end - window, window) >= 0.012)
        {
            burst.start = end - window;

            if (! seenActive)
                burst.end = end;

            seenActive = true;
        }
        else if (seenActive)
        {
            break;
        }
    }

    return burst;
}

/** The echoes of the measured history after the impulse at i0, up to `end`. */
void measureEchoesFromHistory (const HistoryView& view, int i0, int end, int minSpacing, double msPerSample, const TimeBasedSettings& settings, TimeBasedFigures& figures)
{
    if (! (4 * minSpacing < end - i0 && i0 < end))
        return;

    const auto peak = largestMagnitude (view, *view.measured, i0, end);

    if (! (peak > 1.0e-5f))
        return;

    std::vector<Echo> storage ((size_t) ((end - i0) / minSpacing + 2));
    EchoList echoes { storage.data(), (int) storage.size() };
    const auto floor = std::max (0.08f * peak, 0.025f);

    auto cursor = view.cursorAt (*view.measured, i0 + minSpacing);

    for (int j = i0 + minSpacing; j < end - 1; ++j, cursor.forward())
    {
        const auto v = std::abs (*cursor);

        if (v >= floor && v >= std::abs (view.meas (j - 1)) && v >= std::abs (view.meas (j + 1)))
            echoes.add (j - i0, v / peak, minSpacing);
    }

    // An entry right at the impulse is the direct sound, not an echo.
    const auto directSpan = std::max (6, roundToSamples (0.0006 * settings.sampleRate));
    const auto* first = echoes.begin();

    if (echoes.size > 0 && first->offset <= directSpan)
        ++first;

    if (first == echoes.end())
        return;

    figures.delayTimeMs = (float) std::max (0.0, first->offset * msPerSample);
    figures.delayDampingDb = settings.dampingDb;
    figures.delayTapCount = (int) std::count_if (first, echoes.end(), [floorValue = std::max (0.12f * first->value, 0.05f)] (const Echo& echo)
        { return echo.value >= floorValue; });

    if (first + 1 != echoes.end() && first->value > 1.0e-6f)
        figures.delayFeedbackPercent = std::clamp ((first + 1)->value / first->value * 100.0f, 0.0f, 100.0f);
}

/**
    The modulation rate in Hz of the delay series `x` (its mean taken off), sampled every
    `stepSeconds`: the first peak of its autocorrelation above 0.1 past the central lobe, each
    lag's correlation normalised over the parts that overlap (so a lag of one period scores 1),
    at rates from 12 Hz down to what a quarter of overlap allows. 0 when there is none.
*/
float modulationRateHz (const std::vector<double>& x, double stepSeconds)
{
    const auto n = (int) x.size();
    const auto energy = std::inner_product (x.begin(), x.end(), x.begin(), 0.0);

    if (! (energy > 1.0e-6))
        return 0.0f;

    const auto lagMin = std::max (1, (int) std::floor (1.0 / (12.0 * stepSeconds)));
    const auto lagMax = std::min (std::max (lagMin, (int) std::ceil (1.0 / (0.25 * stepSeconds))), n - n / 4);

    if (lagMax + 1 >= n)
        return 0.0f;

    std::vector<double> r ((size_t) lagMax + 2);

    for (int lag = 0; lag <= lagMax + 1; ++lag)
    {
        double products = 0, head = 0, tail = 0;

        for (int i = 0; i + lag < n; ++i)
        {
            products += x[(size_t) (i + lag)] * x[(size_t) i];
            head += x[(size_t) i] * x[(size_t) i];
            tail += x[(size_t) (i + lag)] * x[(size_t) (i + lag)];
        }

        r[(size_t) lag] = head > 0.0 && tail > 0.0 ? products / std::sqrt (head * tail) : 0.0;
    }

    // A slow modulation still correlates near 1 at short lags; its period lies past that lobe.
    int lag = 1;
    while (lag <= lagMax && r[(size_t) lag] > 0.0)
        ++lag;

    for (lag = std::max (lag, lagMin); lag <= lagMax; ++lag)
    {
        const auto v = r[(size_t) lag];

        if (v > 0.1 && v >= r[(size_t) lag - 1] && v > r[(size_t) lag + 1])
            return (float) (1.0 / (lag * stepSeconds));
    }

    return 0.0f;
}

/** Delay time and level of the 900 Hz probe across the burst's last 1.8 s, window by window. */
void measureDelayModulation (const HistoryView& view, Burst burst, double rate, TimeBasedFigures& figures)
{
    const auto span = std::min (roundToSamples (1.8 * rate), burst.end - burst.start);
    const auto start = burst.end - span;
    const auto nominal = roundToSamples (0.04 * rate);
    const auto window = nominal < 256 ? 256 : std::min (nominal, std::max (span, 512));
    const auto hop = std::max (window / 4, 64);

    std::vector<double> cosine ((size_t) window), sine ((size_t) window);

    for (int n = 0; n < window; ++n)
    {
        const auto theta = -juce::MathConstants<double>::twoPi * modulationProbeHz * n / rate;
        cosine[(size_t) n] = std::cos (theta);
        sine[(size_t) n] = std::sin (theta);
    }

    std::vector<double> delays, levels;
    auto previousPhase = 0.0f;

    for (auto s = start; s + window <= burst.end; s += hop)
    {
        double rc = 0, rs = 0, mc = 0, ms = 0;

        for (int n = 0; n < window; ++n)
        {
            const auto r = (double) view.ref (s + n), m = (double) view.meas (s + n);
            rc += r * cosine[(size_t) n];
            rs += r * sine[(size_t) n];
            mc += m * cosine[(size_t) n];
            ms += m * sine[(size_t) n];
        }

        const auto referenceMagnitude = std::hypot (rc, rs), measuredMagnitude = std::hypot (mc, ms);

        if (referenceMagnitude < 1.0e-4 || measuredMagnitude < 1.0e-5)
            continue;

        // The angle of M conj (R), kept within half a turn of the last one.
        auto phase = (float) std::atan2 (ms * rc - rs * mc, mc * rc + rs * ms);

        if (! delays.empty())
            phase = unwrapPhaseNear (previousPhase, phase);

        previousPhase = phase;
        delays.push_back (-phase / (juce::MathConstants<double>::twoPi * modulationProbeHz) * 1000.0);

        const auto ratio = measuredMagnitude / referenceMagnitude;
        levels.push_back (ratio > 0.0 ? std::max (-120.0, 20.0 * std::log10 (ratio)) : -120.0);
    }

    if (delays.size() < 6)
        return;

    const auto [lowest, highest] = std::minmax_element (delays.begin(), delays.end());
    const auto depth = std::max (0.0, *highest - *lowest) * 0.5;
    figures.delayModulationDepthMs = (float) depth;

    const auto mean = std::accumulate (delays.begin(), delays.end(), 0.0) / (double) delays.size();
    for (auto& d : delays)
        d -= mean;

    figures.delayModulationRateHz = modulationRateHz (delays, hop / rate);

    const auto levelMean = std::accumulate (levels.begin(), levels.end(), 0.0) / (double) levels.size();
    auto levelSquares = 0.0;
    for (auto level : levels)
        levelSquares += (level - levelMean) * (level - levelMean);

    const auto sigma = std::sqrt (levelSquares / (double) levels.size());
    figures.delayToneStabilityPercent = clamp01 (1.0f - clamp01 ((float) depth / 1.2f) * 0.68f - clamp01 (0.25f * (float) sigma) * 0.32f) * 100.0f;
}

void measureDelayFromHistories (const HistoryView& view, const ImpulseSearch& search, int minSpacing, const TimeBasedSettings& settings, TimeBasedFigures& figures)
{
    const auto rate = settings.sampleRate;
    const auto burst = findLastBurst (view, rate);
    const auto burstFound = burst.start >= 0 && burst.end > burst.start && burst.end - burst.start >= roundToSamples (0.6 * rate);

    const auto i0 = search.findLastImpulseBefore (burstFound ? burst.start : view.count);

    if (i0 >= 0)
        measureEchoesFromHistory (view, i0, burstFound && i0 < burst.start ? burst.start : view.count, minSpacing, 1000.0 / rate, settings, figures);

    if (burstFound)
        measureDelayModulation (view, burst, rate, figures);
}

//==============================================================================
// The second stage: Reverb

/**
    Mean squares of the measured tail's windows read through the view. Ahead: [k, min (L, k +
    window)), keeping at least one sample. Behind (for onsets, which must not be found before
    the sound): the window's samples up to and including k, from the tail's start on, over the
    whole window length. Sequential reads slide the sum along.
*/
class TailWindows
{
public:
    enum class Reach
    {
        ahead,
        behind
    };

    TailWindows (const HistoryView& v, int tailStart, int tailLength, int windowLength, Reach windowReach = Reach::ahead) noexcept
        : view (v), start (tailStart), length (tailLength), window (windowLength), reach (windowReach), loEdge (v.cursorAt (*v.measured, tailStart)), hiEdge (loEdge)
    {
    }

    /** The window at k, summed afresh. */
    double meanSquare (int k) const noexcept
    {
        const auto [lo, hi] = bounds (k);
        return sumOfSquares (view, *view.measured, start + lo, start + hi) / divisor (lo, hi);
    }

    /** The window at k, slid on from the last one asked for; k must not fall between calls. */
    double slideTo (int k) noexcept
    {
        const auto [lo, hi] = bounds (k);

        if (slid < 0 || slid >= resyncSteps || lo < sumLo)
        {
            sumLo = sumHi = lo;
            sum = 0.0;
            slid = 0;
            loEdge = hiEdge = view.cursorAt (*view.measured, start + lo);
        }

        for (; sumHi < hi; ++sumHi, hiEdge.forward())
            sum += (double) *hiEdge * *hiEdge;

        for (; sumLo < lo; ++sumLo, loEdge.forward())
            sum -= (double) *loEdge * *loEdge;

        ++slid;
        return std::max (0.0, sum) / divisor (lo, hi);
    }

private:
    static constexpr int resyncSteps = 1 << 16;

    std::pair<int, int> bounds (int k) const noexcept
    {
        if (reach == Reach::behind)
        {
            const auto hi = std::clamp (k + 1, 1, length);
            return { std::max (0, hi - window), hi };
        }

        const auto lo = std::clamp (k, 0, length - 1);
        return { lo, std::max (std::min (length, k + window), lo + 1) };
    }

    double divisor (int lo, int hi) const noexcept
    {
        if (reach == Reach::behind)
            return (double) std::max (window, 1);

        return hi - lo < 2 ? 1.0 : (double) (hi - lo);
    }

    const HistoryView& view;
    int start, length, window;
    Reach reach;
    HistoryView::Cursor loEdge, hiEdge; // on samples sumLo and sumHi of the tail
    int sumLo = 0, sumHi = 0, slid = -1;
    double sum = 0.0;
};

/** Least-squares slope of level against time, in dB per second; 0 below four points or without spread in time. */
struct LevelLine
{
    double n = 0, t = 0, y = 0, ty = 0, tt = 0;

    void add (double seconds, double levelDb) noexcept
    {
        ++n;
        t += seconds;
        y += levelDb;
        ty += seconds * levelDb;
        tt += seconds * seconds;
    }

    double slope() const noexcept
    {
        const auto divisor = n * tt - t * t;
        return n >= 4 && std::abs (divisor) > 1.0e-9 ? (n * ty - y * t) / divisor : 0.0;
    }
};

/** The last impulse whose tail runs at least 0.18 s before the next onset, and that tail's length; -1 when none. */
std::pair<int, int> findImpulseWithTail (const ImpulseSearch& search, const HistoryView& view, double rate)
{
    const auto shortestTail = roundToSamples (0.18 * rate);

    if (view.count <= search.getHalfWidth() + 1)
        return { -1, 0 };

    for (auto b = search.findLastImpulseBefore (view.count); b >= 0; b = search.findLastImpulseBefore (b - search.getHalfWidth()))
    {
        const auto tailEnd = search.findHistoryOnset (b);

        if (tailEnd - b >= shortestTail)
            return { b, tailEnd - b };
    }

    return { -1, 0 };
}

void measureReverbFromHistories (const HistoryView& view, const ImpulseSearch& search, const TimeBasedSettings& settings, TimeBasedFigures& figures)
{
    const auto rate = settings.sampleRate;
    const auto msPerSample = 1000.0 / rate;
    const auto [b, tailLength] = findImpulseWithTail (search, view, rate);

    if (b < 0 || tailLength <= roundToSamples (0.08 * rate))
        return;

    const auto magnitude = [&view, b = b] (int k)
    { return std::abs (view.meas (b + k)); };

    const auto highest = largestMagnitude (view, *view.measured, b, b + tailLength);

    // Onset: the first sample whose window, ending there, reaches 4 % of the tail's largest
    // sample; a window reaching ahead would find it up to a window's length before the sound.
    // The onset window may hold only the first samples of a pre-delayed tail, so levels are
    // taken against the tail's loudest window and the decay is read from there on, timed from
    // the onset; those windows reach ahead, the loudest one starting where the sound does.
    // Windows cut short by the tail's end are left out of both: a few samples between two
    // sparse reflections read as silence, and one reflection alone as the loudest point.
    const auto windowLength = std::max (16, roundToSamples (0.0045 * rate));
    const auto lastFullWindow = std::max (0, tailLength - windowLength);
    const auto onsetSquare = std::pow (std::max (0.04 * highest, 0.0025), 2.0);
    TailWindows windows (view, b, tailLength, windowLength);
    TailWindows onsetWindows (view, b, tailLength, windowLength, TailWindows::Reach::behind);
    int onset = -1, loudestAt = 0;
    auto loudestSquare = 0.0;

    for (int k = 0; k < tailLength && (k <= lastFullWindow || onset < 0); ++k)
    {
        if (k <= lastFullWindow)
        {
            const auto meanSquare = windows.slideTo (k);

            if (meanSquare > loudestSquare)
            {
                loudestSquare = meanSquare;
                loudestAt = k;
            }
        }

        if (onset < 0 && onsetWindows.slideTo (k) >= onsetSquare)
            onset = k;
    }

    onset = std::max (onset, 0);

    if (! (std::sqrt (loudestSquare) > 1.0e-6))
        return;

    // Levels in dB against the loudest window: 10 log10 (max (1e-12, mean square) / loudest^2).
    const auto relative = [loudestSquare] (double meanSquare)
    { return std::max (1.0e-12, meanSquare) / loudestSquare; };
    const auto fitHigh = std::pow (10.0, -0.5), fitLow = std::pow (10.0, -3.5);

    LevelLine line;
    int k20 = -1, k60 = -1;
    TailWindows decay (view, b, tailLength, windowLength);

    for (int k = loudestAt; k <= lastFullWindow; ++k)
    {
        const auto ratio = relative (decay.slideTo (k));

        if (ratio >= fitLow && ratio <= fitHigh)
            line.add ((k - onset) / rate, 10.0 * std::log10 (ratio));

        if (k20 < 0 && ratio <= 1.0e-2)
            k20 = k;

        if (k60 < 0 && ratio <= 1.0e-6)
            k60 = k;
    }

    const auto slope = line.slope();
    const auto decayMs = [&] (int reached, double dropDb) -> std::optional<float>
    {
        if (reached >= 0)
            return (float) std::max (0.0, (reached - onset) * msPerSample);

        if (slope < -0.001)
            return (float) (dropDb / -slope * 1000.0);

        return std::nullopt;
    };

    figures.reverbPreDelayMs = (float) std::max (0.0, onset * msPerSample);
    figures.reverbDecay20Ms = decayMs (k20, 20.0);
    figures.reverbDecay60Ms = decayMs (k60, 60.0);

    const auto rest = tailLength - onset;
    const auto loudest = std::sqrt (loudestSquare);
    const auto densitySpan = std::min (std::max (24, roundToSamples (0.08 * rate)), rest);
    int reflections = 0;

    for (int k = onset + 1; k <= onset + densitySpan - 2; ++k)
    {
        const auto a = magnitude (k);

        if (a >= 0.04 * loudest && a >= magnitude (k - 1) && a >= magnitude (k + 1))
            ++reflections;
    }

    figures.reverbDensity = densitySpan >= 1 ? (float) (reflections / (densitySpan * msPerSample) * 10.0) : 0.0f;

    const auto split = onset + std::min (std::max (24, roundToSamples (0.06 * rate)), rest);
    const auto early = sumOfSquares (view, *view.measured, b + onset, b + split);
    const auto late = sumOfSquares (view, *view.measured, b + split, b + tailLength);
    figures.reverbLateEnergyPercent = early > 1.0e-9 ? (float) std::clamp (late / early * 100.0, 0.0, 240.0) : 0.0f;
    figures.reverbDampingDb = settings.dampingDb;

    const auto last = rest < 2 ? 0 : rest - 1;
    figures.hasDecayCurve = true;

    for (int n = 0; n < decayCurvePoints; ++n)
    {
        const auto g = std::clamp ((int) std::lround ((double) n / (decayCurvePoints - 1) * last), 0, last);
        const auto levelDb = 10.0 * std::log10 (relative (windows.meanSquare (onset + g)));
        figures.decayCurveDb[(size_t) n] = (float) std::clamp (levelDb, -84.0, 0.0);
        figures.decayCurveTimeMs[(size_t) n] = (float) (g * msPerSample);
    }
}
} // namespace

//==============================================================================
void TimeBasedFigures::writeInto (TraceReportSnapshot& snapshot) const noexcept
{
    writeIfFinite (delayTimeMs, snapshot.delayTimeMs);
    writeIfFinite (delayFeedbackPercent, snapshot.delayFeedbackPercent);
    writeIfFinite (delayTapCount, snapshot.delayTapCount);
    writeIfFinite (delayDampingDb, snapshot.delayDampingDb);
    writeIfFinite (delayModulationRateHz, snapshot.delayModulationRateHz);
    writeIfFinite (delayModulationDepthMs, snapshot.delayModulationDepthMs);
    writeIfFinite (delayToneStabilityPercent, snapshot.delayToneStabilityPercent);
    writeIfFinite (reverbPreDelayMs, snapshot.reverbPreDelayMs);
    writeIfFinite (reverbDecay20Ms, snapshot.reverbDecay20Ms);
    writeIfFinite (reverbDecay60Ms, snapshot.reverbDecay60Ms);
    writeIfFinite (reverbDensity, snapshot.reverbDensity);
    writeIfFinite (reverbDampingDb, snapshot.reverbDampingDb);
    writeIfFinite (reverbLateEnergyPercent, snapshot.reverbLateEnergyPercent);

    if (hasDecayCurve && std::all_of (decayCurveDb.begin(), decayCurveDb.end(), [] (float x)
            { return std::isfinite (x); }))
    {
        std::copy (decayCurveDb.begin(), decayCurveDb.end(), snapshot.decayCurveDb);
        std::copy (decayCurveTimeMs.begin(), decayCurveTimeMs.end(), snapshot.decayCurveTimeMs);
    }
}

int echoMinSpacing (double sampleRate) noexcept
{
    return std::max (3, roundToSamples (0.0007 * sampleRate));
}

int minimumHistoryForMeasurement (double sampleRate) noexcept
{
    return std::max (impulseLength, roundToSamples (0.35 * sampleRate));
}

TimeBasedFigures measureFromImpulse (const float* impulse, int peakIndex, const TimeBasedSettings& settings)
{
    TimeBasedFigures figures;

    if (impulse == nullptr || (settings.subtype != delaySubtype && settings.subtype != reverbSubtype))
        return figures;

    const auto rate = std::max (settings.sampleRate, 1.0);
    const auto msPerSample = 1000.0 / rate;
    const auto minSpacing = echoMinSpacing (rate);
    const RelativeImpulse relative (impulse, peakIndex);
    const auto& m = relative.m;

    // Entries lie at least minSpacing (3 or more) apart.
    std::array<Echo, impulseLength / 3 + 1> storage;
    EchoList echoes { storage.data(), (int) storage.size() };

    for (int k = minSpacing; k <= impulseLength - 2; ++k)
        if (m[(size_t) k] >= 0.055f && m[(size_t) k] >= m[(size_t) k - 1] && m[(size_t) k] >= m[(size_t) k + 1])
            echoes.add (k, m[(size_t) k], minSpacing);

    const auto latencyAbsMs = std::abs ((double) settings.detectedLatencySamples) * msPerSample;

    if (settings.subtype == delaySubtype)
        measureDelayFromImpulse (relative, echoes, latencyAbsMs, minSpacing, msPerSample, settings, figures);
    else
        measureReverbFromImpulse (relative, echoes, latencyAbsMs, minSpacing, rate, settings, figures);

    return figures;
}

TimeBasedFigures measureFromHistories (const HistoryView& view, float largestReference, const TimeBasedSettings& settings)
{
    TimeBasedFigures figures;
    auto rateSettings = settings;
    rateSettings.sampleRate = std::max (settings.sampleRate, 1.0);

    if ((settings.subtype != delaySubtype && settings.subtype != reverbSubtype)
        || view.count < minimumHistoryForMeasurement (rateSettings.sampleRate))
        return figures;

    const ImpulseSearch search (view, rateSettings.sampleRate, largestReference);

    if (settings.subtype == delaySubtype)
        measureDelayFromHistories (view, search, echoMinSpacing (rateSettings.sampleRate), rateSettings, figures);
    else
        measureReverbFromHistories (view, search, rateSettings, figures);

    return figures;
}
