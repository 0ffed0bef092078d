/*
 * Renders the full trace's probe program one sample at a time. Each trace focus maps to a plan of
 * segment renderers that lines up, index by index, with that focus's timetable. FullTraceProgram
 * works out each segment's length in samples and the repeat cycle once, at construction. sample()
 * then wraps the position, walks the lengths to find the segment and the offset into it, and calls
 * that segment's renderer through a Voice over the caller's ProbeGenerator. fullTraceSegments
 * reports the names, starts and lengths of the same layout. Tones on the generator phase and noise
 * draws change the generator on every call, so the output depends on one call per position, in
 * order.
 */
#include "processor/trace/FullTraceProgram.h"

#include "report/TraceCatalogue.h"

#include <algorithm>
#include <cmath>

namespace
{
using int64 = juce::int64;

constexpr double pi = juce::MathConstants<double>::pi;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Decibels to linear amplitude: -6 dB gives about 0.501 and -12 dB about 0.251.
double gain (double levelDb) noexcept
{
    return std::pow (10.0, levelDb / 20.0);
}

/** Entry `index` of a fixed table, the index held inside it. */
template <size_t count>
double entryAt (const double (&table)[count], int64 index) noexcept
{
    // An index past either end takes the nearest entry: index 12 into a ten-entry table reads
    // entry 9, and -1 reads entry 0.
    return table[(size_t) std::clamp<int64> (index, 0, (int64) count - 1)];
}

/** A sine whose phase starts at 0 with each tone, `t` seconds in. */
double localTone (double frequencyHz, double t) noexcept
{
    // Unlike Voice::generatorTone, the phase here depends only on `t`, so every burst starts at
    // the same phase whatever came before it.
    return std::sin (twoPi * frequencyHz * t);
}

/** Sample `j` of a raised-cosine click `m` samples long. */
double raisedCosine (int64 j, int64 m) noexcept
{
    // The click rises from 0 at j = 0 to 1 at j = (m - 1) / 2 and falls back to 0 at j = m - 1:
    // with m = 3, j = 1 gives 0.5 - 0.5 cos π = 1. The max keeps m = 1 from dividing by zero.
    return 0.5 - 0.5 * std::cos (twoPi * (double) j / (double) std::max<int64> (m - 1, 1));
}

/**
    std::llround, halves away from zero, without the library call: a program sample places
    itself by rounding its segments' times on every sample, where the call is the largest cost.
    Exact for every |x| below 2^52, beyond which every double is whole.
*/
int64 roundHalfAwayFromZero (double x) noexcept
{
    // 2^52 as a double; a NaN also fails this test and goes to the library call.
    if (! (std::abs (x) < 4503599627370496.0))
        return std::llround (x);

    // Since |x| < 2^52, the truncation is exact and so is the fraction below: 2.5 gives 2 + 0.5,
    // so 3; -2.5 gives -2 - 0.5, so -3; -2.4 stays at -2.
    auto whole = (int64) x; // towards zero
    const auto fraction = x - (double) whole; // exact
    whole += fraction >= 0.5 ? 1 : (fraction <= -0.5 ? -1 : 0);
    return whole;
}

/** The rate and the shared generator state that a program sample draws on. */
class Voice
{
public:
    // A rate of at least 1 keeps n() and t() away from a zero rate.
    Voice (double sampleRate, ProbeGenerator& generatorToUse) noexcept
        : rate (std::max (sampleRate, 1.0)), generator (generatorToUse)
    {
    }

    double getRate() const noexcept { return rate; }

    /** Seconds to samples, halves away from zero. */
    int64 n (double seconds) const noexcept { return roundHalfAwayFromZero (seconds * rate); }

    /** Samples to seconds. */
    double t (int64 j) const noexcept { return (double) j / rate; }

    /** The sine of the generator phase, after which the phase advances at `frequencyHz`. */
    double generatorTone (double frequencyHz) noexcept
    {
        // The sample is read before the phase moves, so a sweep's first sample is the sine of the
        // phase it inherits, and the phase runs on unbroken as the frequency changes.
        const auto sample = std::sin (generator.getPhase());
        advancePhase (frequencyHz);
        return sample;
    }

    void advancePhase (double frequencyHz) noexcept { generator.advancePhaseWrapping (frequencyHz, rate); }

    double white() noexcept { return generator.nextWhite(); }
    // Each pink sample uses one fresh white draw through the generator's pink-noise filter state.
    double pink() noexcept { return filterPinkNoise (generator.pinkNoise(), generator.nextWhite()); }

    /**
        Sample `j` of a stretch of pink noise that is the same signal in time at every rate: drawn
        at 48 kHz and read between its samples. Noise drawn at the rate is another draw at each
        rate, and a narrow band read over it scatters with the draw (a notch a quarter dB
        shallower at 44.1 kHz than at 48 kHz); over this noise every rate reads what 48 kHz does.
    */
    double pinkInTime (int64 j) noexcept
    {
        constexpr double drawRate = 48000.0;
        auto& s = generator.drawnPinkNoise();
        // The position at 48 kHz: at 44.1 kHz, j = 441 reads position 480; at 96 kHz, each sample
        // moves half a draw.
        const auto position = (double) j * drawRate / rate;
        const auto index = (int64) position;

        // A stretch entered part-way (its noise starts afresh only at its start) takes up the draw
        // from there, not in one burst of every sample it missed.
        if (index > s.drawn + 2 + (int64) (drawRate / rate))
            s.drawn = index;

        // After this loop `drawn` is always index + 2, with `previous` and `next` holding the
        // draws at index and index + 1. A sample therefore draws about 48000 / rate new values:
        // one at 48 kHz, one every other sample at 96 kHz, and sometimes two at 44.1 kHz.
        while (s.drawn < index + 2)
        {
            s.previous = s.next;
            s.next = pink();
            ++s.drawn;
        }

        // Linear interpolation between the two draws that bracket the position, weighted by its
        // fractional part.
        return s.previous + (s.next - s.previous) * (position - (double) index);
    }

    /** Linear fade-in and fade-out of `ms` at the ends of a stretch of `length` samples; 1 between. */
    double fade (int64 j, int64 length, double ms) const noexcept
    {
        // The fade length in samples: 5 ms at 48 kHz is 240.
        const auto c = roundHalfAwayFromZero (ms * rate / 1000.0);

        // A zero fade or an empty stretch leaves the gain at 1.
        if (c <= 0 || length <= 0)
            return 1.0;

        // The fade-in runs from 0 at j = 0 up to (c - 1) / c.
        if (j < c)
            return (double) j / (double) c;

        // The fade-out reaches 0 on the last sample; the clamp sends any j at or past `length` to
        // 0.
        if (length - j - 1 < c)
            return std::clamp ((double) (length - j - 1) / (double) c, 0.0, 1.0);

        return 1.0;
    }

private:
    double rate;
    // A reference to the caller's generator, so every draw and phase step through a Voice lands in
    // that generator's state.
    ProbeGenerator& generator;
};

/** Where a sample falls among `count` periods that follow a silent lead. */
struct Period
{
    // Period holds the sample's place after a silent lead. Every sample outside the periods has
    // index -1.
    int64 index = -1; // -1 in the lead and after the last period
    int64 offset = 0; // samples into the period

    bool exists() const noexcept { return index >= 0; }
};

// Example at 48 kHz with lead 24000, period 24000 and count 21: j = 60000 gives k = 36000, index
// 1, offset 12000. Any j at or past lead + 21 × 24000 falls outside, and so does every j when the
// period is 0 or less.
Period locate (int64 j, int64 lead, int64 period, int64 count) noexcept
{
    if (j < lead || period <= 0)
        return {};

    const auto k = j - lead;
    const auto index = k / period;

    if (index >= count)
        return {};

    return { index, k - index * period };
}

/** Sample `j` of a log sweep `length` samples long on the generator phase. */
double logSweep (int64 j, int64 length, double levelDb, Voice& v) noexcept
{
    // The top of the sweep: 0.46 × 44100 ≈ 20286 is capped at 20000, while at 32 kHz the top is
    // 14720.
    const auto top = std::min (0.46 * v.getRate(), 20000.0);
    // An exponential sweep from 20 Hz at j = 0 towards `top` at j = length; the last sample stops
    // just short of it.
    const auto frequency = 20.0 * std::pow (top / 20.0, (double) j / (double) std::max<int64> (length, 1));
    const auto fadeGain = v.fade (j, length, 50.0) * gain (levelDb);
    return v.generatorTone (frequency) * fadeGain;
}

//==============================================================================
// EQ and Dynamic EQ

double eqSweep (int64 j, int64 length, Voice& v) noexcept { return logSweep (j, length, -12.0, v); }
// A single sample at 0.5 s, about 0.501 (-6 dB); every other sample is 0.
double eqImpulse (int64 j, int64, Voice& v) noexcept { return j == v.n (0.5) ? gain (-6.0) : 0.0; }
// Noise that is the same in time at every rate, at -18 dB with 100 ms fades.
double eqPinkNoise (int64 j, int64 length, Voice& v) noexcept { return v.pinkInTime (j) * v.fade (j, length, 100.0) * gain (-18.0); }
double eqLowSweep (int64 j, int64 length, Voice& v) noexcept { return logSweep (j, length, -30.0, v); }
double eqHighSweep (int64 j, int64 length, Voice& v) noexcept { return logSweep (j, length, -6.0, v); }

//==============================================================================
// Reverb

double reverbImpulse (int64 j, int64, Voice& v) noexcept
{
    // 10^-0.3 ≈ 0.501, the same -6 dB as the EQ impulse.
    return j == v.n (0.5) ? std::pow (10.0, -0.3) : 0.0;
}

double reverbNoiseBurst (int64 j, int64, Voice& v) noexcept
{
    // White noise is drawn only inside the 0.18 s burst that starts 0.5 s in, so the samples
    // before and after it take no draws.
    const auto start = v.n (0.5);
    const auto burst = v.n (0.18);

    if (j < start || j >= start + burst)
        return 0.0;

    return v.white() * v.fade (j - start, burst, 5.0) * gain (-12.0);
}

double reverbBandBursts (int64 j, int64, Voice& v) noexcept
{
    // Three 0.4 s bursts at 0.5, 3.5 and 6.5 s, at 125 Hz, 1 kHz and 8 kHz, on the generator
    // phase.
    constexpr double startSeconds[] { 0.5, 3.5, 6.5 };
    constexpr double frequencies[] { 125.0, 1000.0, 8000.0 };
    const auto burst = v.n (0.4);

    for (size_t band = 0; band < std::size (frequencies); ++band)
    {
        const auto start = v.n (startSeconds[band]);

        if (j >= start && j < start + burst)
        {
            const auto fadeGain = v.fade (j - start, burst, 8.0) * gain (-12.0);
            return v.generatorTone (frequencies[band]) * fadeGain;
        }
    }

    // Outside the bursts the phase still advances at 1 kHz, so the generator phase moves on every
    // sample of the segment.
    v.advancePhase (1000.0);
    return 0.0;
}

double reverbImpulseTrain (int64 j, int64, Voice& v) noexcept
{
    // Four single-sample impulses at 10^-0.45 ≈ 0.355 (about -9 dB).
    for (auto seconds : { 0.5, 3.0, 5.5, 8.0 })
        if (j == v.n (seconds))
            return std::pow (10.0, -0.45);

    return 0.0;
}

//==============================================================================
// Limiter. Every segment but the first opens with 0.5 s of silence; a segment plays its stated
// number of bursts at most, whatever its length leaves over.

constexpr double steppedSineLevels[] { -24.0, -18.0, -12.0, -9.0, -6.0, -3.0, 0.0, 3.0, 6.0, 9.0 };
constexpr double transientGroupLevels[] { -18.0, -12.0, -6.0, -3.0, 0.0, 3.0, 6.0 };
constexpr double lowTransientLevels[] { -12.0, -6.0, -3.0, 0.0, 3.0, 6.0 };
constexpr double hfTransientLevels[] { -12.0, -6.0, -3.0, 0.0, 3.0 };
constexpr double hfTransientFrequencies[] { 8000.0, 10000.0, 12000.0 };
constexpr double limiterBurstLevels[] { -18.0, -12.0, -6.0, -3.0, 0.0, 3.0 };
constexpr double interSampleFrequencies[] { 997.0, 11025.0, 15000.0, 19000.0 };
constexpr double interSampleLevels[] { -1.0, 0.0, 1.0, 3.0 };
constexpr double loudnessDrives[] { -6.0, -3.0, 0.0, 1.0, 2.0, 3.0, 4.0, 5.0 };

double limiterSteppedSine (int64 j, int64, Voice& v) noexcept
{
    // Ten 0.75 s tones, one every 0.85 s, with no lead. At 48 kHz the step is 40800: j = 100000
    // gives index 2 and k = 18400, a 1 kHz tone at -12 dB. Past the tenth step the index stays at
    // 9 and k passes the tone's length, so the signal stays silent.
    const auto tone = v.n (0.75);
    const auto step = std::max<int64> (tone + v.n (0.1), 1);
    const auto index = std::min<int64> (j / step, 9);
    const auto k = j - index * step;

    if (k >= tone)
        return 0.0;

    return localTone (1000.0, v.t (k)) * v.fade (k, tone, 5.0) * gain (entryAt (steppedSineLevels, index));
}

double limiterClicks (int64 j, int64, Voice& v) noexcept
{
    // 21 single-sample clicks, 0.5 s apart. The level steps every three clicks: clicks 0–2 play at
    // -18 dB and clicks 18–20 at +6 dB.
    const auto p = locate (j, v.n (0.5), v.n (0.5), 21);

    if (! p.exists() || p.offset != 0)
        return 0.0;

    return gain (entryAt (transientGroupLevels, p.index / 3));
}

double limiterSoftTransients (int64 j, int64, Voice& v) noexcept
{
    // A 3 ms raised-cosine click every 0.6 s, with levels grouped in threes as for the hard
    // clicks.
    const auto m = v.n (0.003);
    const auto p = locate (j, v.n (0.5), v.n (0.6), 21);

    if (! p.exists() || p.offset >= m)
        return 0.0;

    return raisedCosine (p.offset, m) * gain (entryAt (transientGroupLevels, p.index / 3));
}

double limiterLowTransients (int64 j, int64, Voice& v) noexcept
{
    // Six 0.35 s events, 1 s apart. Each is a 60 Hz sine decaying with a 90 ms time constant, plus
    // a 0.25 step for the first 2 ms.
    const auto p = locate (j, v.n (0.5), v.n (1.0), 6);

    if (! p.exists() || p.offset >= v.n (0.35))
        return 0.0;

    const auto t = v.t (p.offset);
    const auto onset = p.offset < v.n (0.002) ? 0.25 : 0.0;
    return (std::exp (-t / 0.09) * std::sin (twoPi * 60.0 * t) + onset) * gain (entryAt (lowTransientLevels, p.index));
}

double limiterHfTransients (int64 j, int64, Voice& v) noexcept
{
    // 15 bursts of 30 ms, one every 0.35 s. The frequency cycles through the three entries burst
    // by burst, and the level changes every three bursts: burst 7 plays 10 kHz (7 % 3 = 1) at -3
    // dB (7 / 3 = 2).
    const auto burst = v.n (0.03);
    const auto p = locate (j, v.n (0.5), v.n (0.35), 15);

    if (! p.exists() || p.offset >= burst)
        return 0.0;

    const auto frequency = entryAt (hfTransientFrequencies, p.index % 3);
    return localTone (frequency, v.t (p.offset)) * v.fade (p.offset, burst, 15.0) * gain (entryAt (hfTransientLevels, p.index / 3));
}

double limiterTwoTone (int64 j, int64, Voice& v) noexcept
{
    // Six 1 s bursts, one every 1.25 s, of 250 Hz and 8 kHz mixed 0.7 to 0.3, one level per burst.
    const auto tone = v.n (1.0);
    const auto p = locate (j, v.n (0.5), tone + v.n (0.25), 6);

    if (! p.exists() || p.offset >= tone)
        return 0.0;

    const auto t = v.t (p.offset);
    const auto mix = 0.7 * localTone (250.0, t) + 0.3 * localTone (8000.0, t);
    return mix * v.fade (p.offset, tone, 10.0) * gain (entryAt (limiterBurstLevels, p.index));
}

double limiterPinkPumping (int64 j, int64, Voice& v) noexcept
{
    // Six 0.7 s pink bursts, one every 1.7 s; pink is drawn only inside them.
    const auto burst = v.n (0.7);
    const auto p = locate (j, v.n (0.5), burst + v.n (1.0), 6);

    if (! p.exists() || p.offset >= burst)
        return 0.0;

    return v.pink() * v.fade (p.offset, burst, 10.0) * gain (entryAt (limiterBurstLevels, p.index));
}

double limiterInterSamplePeaks (int64 j, int64, Voice& v) noexcept
{
    // 16 tones of 0.75 s: the frequency is index / 4 and the level is index % 4, so tone 5 is
    // 11025 Hz at 0 dB.
    const auto tone = v.n (0.75);
    const auto p = locate (j, v.n (0.5), tone + v.n (0.1), 16);

    if (! p.exists() || p.offset >= tone)
        return 0.0;

    const auto frequency = entryAt (interSampleFrequencies, p.index / 4);
    // The π/4 start moves the samples off the peaks. At 44.1 kHz an 11025 Hz tone spans four
    // samples, which land at ±0.707, while the waveform between them reaches 1.
    const auto sample = std::sin (twoPi * frequency * v.t (p.offset) + pi / 4.0);
    return sample * v.fade (p.offset, tone, 20.0) * gain (entryAt (interSampleLevels, p.index % 4));
}

double limiterLoudnessSteps (int64 j, int64, Voice& v) noexcept
{
    // Eight 2 s notes, one every 2.25 s, each at a higher drive.
    const auto note = v.n (2.0);
    const auto p = locate (j, v.n (0.5), note + v.n (0.25), 8);

    if (! p.exists() || p.offset >= note)
        return 0.0;

    const auto t = v.t (p.offset);
    // A 2 Hz square gate: the 80 Hz bass plays at full level for 0.25 s and at 0.4 for the next
    // 0.25 s.
    const auto bassGate = std::sin (twoPi * 2.0 * t) > 0.0 ? 1.0 : 0.4;
    const auto mix = 0.12 * v.pink() + 0.35 * localTone (440.0, t) + 0.25 * localTone (880.0, t) + 0.45 * localTone (80.0, t) * bassGate;
    return mix * gain (entryAt (loudnessDrives, p.index)) * v.fade (p.offset, note, 30.0);
}

//==============================================================================
// Saturation. Every segment opens with 0.5 s of silence, the first included: its evaluation
// lays its windows on tones that start 0.5 s in.

constexpr double thdLevels[] { -36.0, -30.0, -24.0, -18.0, -12.0, -9.0, -6.0, -3.0, 0.0, 3.0, 6.0 };
// Frequencies for the three bands of saturationDrive, levels for each band's eight tones.
constexpr double driveLevels[] { -30.0, -18.0, -12.0, -6.0, -3.0, 0.0, 3.0, 6.0 };
constexpr double driveFrequencies[] { 100.0, 1000.0, 8000.0 };
constexpr double saturationBurstLevels[] { -24.0, -18.0, -12.0, -6.0, -3.0, 0.0, 3.0, 6.0 };
constexpr double aliasFrequencies[] { 4000.0, 8000.0, 12000.0, 16000.0, 19000.0 };
constexpr double fourLevels[] { -12.0, -6.0, 0.0, 6.0 };
constexpr double asymmetryLevels[] { -18.0, -12.0, -6.0, 0.0, 6.0 };
constexpr double dcOffsets[] { -0.1, 0.0, 0.1 };

double saturationThdSweep (int64 j, int64, Voice& v) noexcept
{
    // Eleven 1 kHz tones of 1 s, one every 1.15 s, from -36 to +6 dB.
    const auto tone = v.n (1.0);
    const auto p = locate (j, v.n (0.5), tone + v.n (0.15), 11);

    if (! p.exists() || p.offset >= tone)
        return 0.0;

    return localTone (1000.0, v.t (p.offset)) * v.fade (p.offset, tone, 10.0) * gain (entryAt (thdLevels, p.index));
}

double saturationDrive (int64 j, int64, Voice& v) noexcept
{
    // Three bands of 6.5 s after the lead need 20 s; the segment's 18.5 s cut the last band short.
    const auto band = locate (j, v.n (0.5), v.n (6.5), 3);
    // Inside each 6.5 s band sit eight 0.65 s tones, one every 0.75 s (6 s), then silence up to
    // the next band.
    const auto tone = v.n (0.65);
    // At 48 kHz, j = 7.5 s lies 7 s past the lead: band 1 at offset 0.5 s, so tone 0 plays 1 kHz
    // at -30 dB.
    const auto p = band.exists() ? locate (band.offset, 0, tone + v.n (0.1), 8) : Period {};

    if (! p.exists() || p.offset >= tone)
        return 0.0;

    const auto frequency = entryAt (driveFrequencies, band.index);
    return localTone (frequency, v.t (p.offset)) * v.fade (p.offset, tone, 10.0) * gain (entryAt (driveLevels, p.index));
}

double saturationTwoTone (int64 j, int64, Voice& v) noexcept
{
    // Eight 1 s bursts of 700 Hz and 1900 Hz at equal weights.
    const auto tone = v.n (1.0);
    const auto p = locate (j, v.n (0.5), tone + v.n (0.15), 8);

    if (! p.exists() || p.offset >= tone)
        return 0.0;

    const auto t = v.t (p.offset);
    const auto mix = 0.5 * localTone (700.0, t) + 0.5 * localTone (1900.0, t);
    return mix * v.fade (p.offset, tone, 10.0) * gain (entryAt (saturationBurstLevels, p.index));
}

double saturationAliasing (int64 j, int64, Voice& v) noexcept
{
    // 20 tones of 0.7 s: five frequencies, each at four levels.
    const auto tone = v.n (0.7);
    const auto p = locate (j, v.n (0.5), tone + v.n (0.1), 20);

    if (! p.exists() || p.offset >= tone)
        return 0.0;

    const auto frequency = entryAt (aliasFrequencies, p.index / 4);
    return localTone (frequency, v.t (p.offset)) * v.fade (p.offset, tone, 10.0) * gain (entryAt (fourLevels, p.index % 4));
}

double saturationAsymmetry (int64 j, int64, Voice& v) noexcept
{
    // 25 events of 20 ms, 0.3 s apart. Each is an 800 Hz sine decaying with a 6 ms time constant,
    // plus a 1600 Hz sine at 0.35 decaying in 4 ms. The level steps every five events.
    const auto p = locate (j, v.n (0.5), v.n (0.3), 25);

    if (! p.exists() || p.offset >= v.n (0.02))
        return 0.0;

    const auto t = v.t (p.offset);
    const auto event = 0.35 * localTone (1600.0, t) * std::exp (-t / 0.004) + std::exp (-t / 0.006) * localTone (800.0, t);
    return event * gain (entryAt (asymmetryLevels, p.index / 5));
}

double saturationPinkShift (int64 j, int64, Voice& v) noexcept
{
    // Eight 1.5 s pink bursts, one every 1.7 s.
    const auto burst = v.n (1.5);
    const auto p = locate (j, v.n (0.5), burst + v.n (0.2), 8);

    if (! p.exists() || p.offset >= burst)
        return 0.0;

    return v.pink() * v.fade (p.offset, burst, 30.0) * gain (entryAt (saturationBurstLevels, p.index));
}

double saturationDcOffset (int64 j, int64, Voice& v) noexcept
{
    // Three blocks of 4.1 s after the lead need 12.8 s; the program repeats during the last tone.
    const auto block = locate (j, v.n (0.5), v.n (4.1), 3);
    // Each 4.1 s block holds four 0.8 s tones, one every 0.95 s, at the four levels.
    const auto tone = v.n (0.8);
    const auto p = block.exists() ? locate (block.offset, 0, tone + v.n (0.15), 4) : Period {};

    if (! p.exists() || p.offset >= tone)
        return 0.0;

    const auto sample = localTone (1000.0, v.t (p.offset)) * v.fade (p.offset, tone, 10.0) * gain (entryAt (fourLevels, p.index));
    // The block's offset of -0.1, 0 or +0.1 is added only while a tone plays; outside the tones
    // the segment returns 0.
    return sample + entryAt (dcOffsets, block.index);
}

//==============================================================================
// Comp and Multiband Comp: the 1 kHz sine is the generator tone; silences leave its phase alone.

constexpr double staticLevels[] { -60.0, -54.0, -48.0, -42.0, -36.0, -30.0, -24.0, -18.0, -12.0, -9.0, -6.0, -3.0 };
constexpr double shortBurstLevels[] { -36.0, -30.0, -24.0, -18.0, -12.0, -9.0, -6.0, -3.0 };
constexpr double longBurstLevels[] { -24.0, -18.0, -12.0, -6.0 };
constexpr double clickLevels[] { -30.0, -24.0, -18.0, -12.0, -9.0, -6.0, -3.0 };
constexpr double pinkPumpingLevels[] { -36.0, -30.0, -24.0, -18.0, -12.0, -9.0, -6.0 };
constexpr double bandFrequencies[] { 120.0, 1000.0, 6000.0 };

// Twelve 1 s steps that overlap by 20 ms crossfades, so the last step runs a full second. At 48
// kHz: 576000 - 10560 = 565440.
int64 compStaticLength (const Voice& v) noexcept { return 12 * v.n (1.0) - 11 * v.n (0.02); }

double compStatic (int64 j, int64 length, Voice& v) noexcept
{
    const auto crossing = v.n (0.02);
    // Steps start n(1.0) - n(0.02) apart, 47040 at 48 kHz, and the index stops at 11, so the last
    // step starts at 517440 and runs to 565440.
    const auto step = std::max<int64> (v.n (1.0) - crossing, 1);
    const auto index = std::min<int64> (j / step, 11);
    const auto k = j - index * step;
    auto g = gain (entryAt (staticLevels, index));

    // Each step after the first opens with an equal-power crossfade from the previous level: cos
    // at k = 0 keeps the old level, and sin approaches the new one by k = crossing.
    if (index > 0 && k < crossing)
    {
        const auto theta = (double) k * (pi / 2.0) / (double) std::max<int64> (crossing, 1);
        g = gain (entryAt (staticLevels, index - 1)) * std::cos (theta) + g * std::sin (theta);
    }

    const auto fadeGain = g * v.fade (j, length, 5.0);
    return v.generatorTone (1000.0) * fadeGain;
}

// A 0.5 s lead, then 24 periods of 0.3 s burst and 0.7 s silence.
int64 compShortBurstLength (const Voice& v) noexcept { return v.n (0.5) + 24 * (v.n (0.3) + v.n (0.7)); }

double compShortBursts (int64 j, int64, Voice& v) noexcept
{
    // Eight levels, three bursts each.
    const auto burst = v.n (0.3);
    const auto p = locate (j, v.n (0.5), burst + v.n (0.7), 24);

    if (! p.exists() || p.offset >= burst)
        return 0.0;

    const auto fadeGain = v.fade (p.offset, burst, 5.0) * gain (entryAt (shortBurstLevels, p.index / 3));
    return v.generatorTone (1000.0) * fadeGain;
}

// A 0.5 s lead, then 8 periods of a 2 s burst and 3 s of silence.
int64 compLongBurstLength (const Voice& v) noexcept { return v.n (0.5) + 8 * (v.n (2.0) + v.n (3.0)); }

double compLongBursts (int64 j, int64, Voice& v) noexcept
{
    const auto burst = v.n (2.0);
    const auto p = locate (j, v.n (0.5), burst + v.n (3.0), 8);

    if (! p.exists() || p.offset >= burst)
        return 0.0;

    // Four levels, two bursts each.
    const auto fadeGain = v.fade (p.offset, burst, 10.0) * gain (entryAt (longBurstLevels, p.index / 2));
    return v.generatorTone (1000.0) * fadeGain;
}

// A 20 s rise, a 2 s hold and a 20 s fall.
int64 compLevelRampLength (const Voice& v) noexcept { return v.n (20.0) + v.n (2.0) + v.n (20.0); }

double compLevelRamp (int64 j, int64 length, Voice& v) noexcept
{
    const auto ramp = v.n (20.0);
    const auto hold = v.n (2.0);
    const auto rampLength = (double) std::max<int64> (ramp, 1);

    auto levelDb = -3.0;

    // The level rises linearly in dB from -60 towards -3, so j = ramp / 2 gives -31.5 dB. The fall
    // mirrors it from -3 after the hold.
    if (j < ramp)
        levelDb = -60.0 + 57.0 * (double) j / rampLength;
    else if (j >= ramp + hold)
        levelDb = -3.0 - 57.0 * (double) (j - ramp - hold) / rampLength;

    const auto fadeGain = v.fade (j, length, 20.0) * gain (levelDb);
    return v.generatorTone (1000.0) * fadeGain;
}

// A 0.5 s lead, 21 clicks 0.5 s apart, then 1 s of tail.
int64 compClickLength (const Voice& v) noexcept { return v.n (0.5) + 21 * v.n (0.5) + v.n (1.0); }

double compHardClicks (int64 j, int64, Voice& v) noexcept
{
    const auto p = locate (j, v.n (0.5), v.n (0.5), 21);

    if (! p.exists() || p.offset != 0)
        return 0.0;

    // Seven levels, three clicks each.
    return gain (entryAt (clickLevels, p.index / 3));
}

double compRoundedClicks (int64 j, int64, Voice& v) noexcept
{
    // 1 ms of samples: 48 at 48 kHz. Below three samples it is set to 2.
    auto m = v.n (0.001);

    if (m < 3)
        m = 2;

    const auto p = locate (j, v.n (0.5), v.n (0.5), 21);

    if (! p.exists() || p.offset >= m)
        return 0.0;

    return raisedCosine (p.offset, m) * gain (entryAt (clickLevels, p.index / 3));
}

int64 compHfSweepLength (const Voice& v) noexcept { return v.n (10.0); }

double compHfSweep (int64 j, int64 length, Voice& v) noexcept
{
    // A linear sweep from 8 kHz to 0.46 × rate, capped at 22 kHz: 20286 Hz at 44.1 kHz and 22000
    // Hz at 48 kHz.
    const auto top = std::min (0.46 * v.getRate(), 22000.0);
    const auto frequency = 8000.0 + (double) j / (double) std::max<int64> (length, 1) * (top - 8000.0);
    const auto fadeGain = v.fade (j, length, 50.0) * gain (-12.0);
    return v.generatorTone (frequency) * fadeGain;
}

// A 0.5 s lead, then 21 periods of a 0.5 s burst and 1.5 s of silence.
int64 compPinkPumpingLength (const Voice& v) noexcept { return v.n (0.5) + 21 * (v.n (0.5) + v.n (1.5)); }

double compPinkPumping (int64 j, int64, Voice& v) noexcept
{
    const auto burst = v.n (0.5);
    const auto p = locate (j, v.n (0.5), burst + v.n (1.5), 21);

    if (! p.exists() || p.offset >= burst)
        return 0.0;

    return v.pink() * v.fade (p.offset, burst, 10.0) * gain (entryAt (pinkPumpingLevels, p.index / 3));
}

// Each band has its own 0.5 s lead and three 1.5 s periods, 5 s in all; three bands follow each
// other.
int64 compBandLength (const Voice& v) noexcept { return v.n (0.5) + 3 * (v.n (0.6) + v.n (0.9)); }
int64 compBandPumpingLength (const Voice& v) noexcept { return 3 * compBandLength (v); }

double compBandPumping (int64 j, int64, Voice& v) noexcept
{
    const auto burst = v.n (0.6);
    // The outer band has no lead, since each band carries its own. The inner locate places three
    // 0.6 s bursts in the band's 1.5 s periods, at 120 Hz, 1 kHz and 6 kHz for bands 0 to 2.
    const auto band = locate (j, 0, compBandLength (v), 3);
    const auto p = band.exists() ? locate (band.offset, v.n (0.5), burst + v.n (0.9), 3) : Period {};

    if (! p.exists() || p.offset >= burst)
        return 0.0;

    const auto fadeGain = v.fade (p.offset, burst, 10.0) * gain (-12.0);
    return v.generatorTone (entryAt (bandFrequencies, band.index)) * fadeGain;
}

// 2 s low, 2 s high, then 4 s low.
int64 compReleaseFloorLength (const Voice& v) noexcept { return v.n (2.0) + v.n (2.0) + v.n (4.0); }

double compReleaseFloor (int64 j, int64 length, Voice& v) noexcept
{
    const auto step = v.n (2.0);
    // -36 dB, then -12 dB for the second n(2.0) samples, then -36 dB for the rest.
    const auto levelDb = (j >= step && j < 2 * step) ? -12.0 : -36.0;
    const auto fadeGain = v.fade (j, length, 10.0) * gain (levelDb);
    return v.generatorTone (1000.0) * fadeGain;
}

//==============================================================================
using RenderSegment = double (*) (int64 j, int64 length, Voice&) noexcept;
using SegmentLength = int64 (*) (const Voice&) noexcept;

/** How a segment plays; its length is the timetable's seconds in samples unless it has its own count. */
struct SegmentPlan
{
    // The renderer is given the sample's offset into the segment and the segment's length.
    RenderSegment render;
    // When set, this count replaces the timetable's seconds for the segment's length.
    SegmentLength length = nullptr;
    bool drawsNoise = false; // starts the noise afresh from its own seed, so that every trace plays the same noise
};

enum class Repeat
{
    // The program plays silence once its segments run out.
    never, // plays 0 after the end
    // The program restarts at the sum of its segments' lengths.
    afterSegments, // from the sum of the segments' sample counts
    // The program restarts at the stated duration. If that falls short of the segments' sum, the
    // program restarts inside the last segment; if it runs longer, the gap plays silence.
    afterTotal // from the stated duration in samples
};

struct ProgramPlan
{
    // Entry i is paired with the timetable's segment i, so the order must match the timetable.
    const SegmentPlan* segments;
    int count;
    Repeat repeat;
};

// The EQ plan also serves Dynamic EQ; only its pink-noise segment reseeds the noise.
constexpr SegmentPlan eqPlan[] {
    { eqSweep },
    { eqImpulse },
    { eqPinkNoise, nullptr, true },
    { eqLowSweep },
    { eqHighSweep },
};

// Reverb: impulse, white-noise burst (reseeded), band bursts and impulse train, each lasting the
// timetable's seconds.
constexpr SegmentPlan reverbPlan[] {
    { reverbImpulse },
    { reverbNoiseBurst, nullptr, true },
    { reverbBandBursts },
    { reverbImpulseTrain },
};

// Limiter: the pink pumping and loudness steps both draw noise and so reseed.
constexpr SegmentPlan limiterPlan[] {
    { limiterSteppedSine },
    { limiterClicks },
    { limiterSoftTransients },
    { limiterLowTransients },
    { limiterHfTransients },
    { limiterTwoTone },
    { limiterPinkPumping, nullptr, true },
    { limiterInterSamplePeaks },
    { limiterLoudnessSteps, nullptr, true },
};

// Saturation: only the pink shift reseeds.
constexpr SegmentPlan saturationPlan[] {
    { saturationThdSweep },
    { saturationDrive },
    { saturationTwoTone },
    { saturationAliasing },
    { saturationAsymmetry },
    { saturationPinkShift, nullptr, true },
    { saturationDcOffset },
};

// Every compressor segment counts its own length from the rate instead of the timetable's seconds.
constexpr SegmentPlan compPlan[] {
    { compStatic, compStaticLength },
    { compShortBursts, compShortBurstLength },
    { compLongBursts, compLongBurstLength },
    { compLevelRamp, compLevelRampLength },
    { compHardClicks, compClickLength },
    { compRoundedClicks, compClickLength },
    { compHfSweep, compHfSweepLength },
    { compPinkPumping, compPinkPumpingLength, true },
    { compReleaseFloor, compReleaseFloorLength },
};

// The compressor plan with the band pumping segment added before the release floor.
constexpr SegmentPlan multibandCompPlan[] {
    { compStatic, compStaticLength },
    { compShortBursts, compShortBurstLength },
    { compLongBursts, compLongBurstLength },
    { compLevelRamp, compLevelRampLength },
    { compHardClicks, compClickLength },
    { compRoundedClicks, compClickLength },
    { compHfSweep, compHfSweepLength },
    { compPinkPumping, compPinkPumpingLength, true },
    { compBandPumping, compBandPumpingLength },
    { compReleaseFloor, compReleaseFloorLength },
};

template <size_t count>
constexpr ProgramPlan planOf (const SegmentPlan (&segments)[count], Repeat repeat) noexcept
{
    // Passes the array's size as the count, so a plan's count always matches its table.
    return { segments, (int) count, repeat };
}

// Chosen as the timetable is, so that the two line up segment by segment.
ProgramPlan programFor (int traceFocus) noexcept
{
    // Any focus not listed gets the compressor program.
    switch (traceFocus)
    {
        case traceFocusEq:
        case traceFocusDynamicEq: return planOf (eqPlan, Repeat::afterSegments);
        case traceFocusMultibandComp: return planOf (multibandCompPlan, Repeat::never);
        case traceFocusLimiter: return planOf (limiterPlan, Repeat::afterTotal);
        case traceFocusSaturation: return planOf (saturationPlan, Repeat::afterTotal);
        case traceFocusReverb: return planOf (reverbPlan, Repeat::afterSegments);
        default: return planOf (compPlan, Repeat::never);
    }
}

int64 lengthOf (const SegmentPlan& plan, const FullTraceSegmentTime& time, const Voice& v) noexcept
{
    // For example, a 10 s timetable segment with no count of its own is 441000 samples at 44.1
    // kHz.
    return plan.length != nullptr ? plan.length (v) : v.n (time.seconds);
}

// Reads `program.count` timetable entries, so the timetable needs at least that many segments.
int64 sumOfSegments (const ProgramPlan& program, const FullTraceTimetable& table, const Voice& v) noexcept
{
    int64 sum = 0;

    for (int i = 0; i < program.count; ++i)
        sum += lengthOf (program.segments[i], table.segments[i], v);

    return sum;
}
} // namespace

std::vector<FullTraceSegment> fullTraceSegments (int traceFocus, double sampleRate)
{
    // Segment lengths need only the rate, so a dummy generator is enough: the length functions
    // take a const Voice and draw nothing.
    ProbeGenerator unused (0);
    const Voice v (sampleRate, unused);
    const auto program = programFor (traceFocus);
    const auto table = fullTraceTimetable (traceFocus);
    // The assertion flags a plan and timetable of different sizes; in release builds the shorter
    // one bounds the loop.
    jassert (program.count == table.count);

    std::vector<FullTraceSegment> segments;
    int64 start = 0;

    for (int i = 0; i < juce::jmin (program.count, table.count); ++i)
    {
        const auto length = lengthOf (program.segments[i], table.segments[i], v);
        // Each segment starts where the previous one ended: for lengths 480000 and 24000, the
        // starts are 0 and 480000.
        segments.push_back ({ table.segments[i].name, start, length });
        start += length;
    }

    return segments;
}

FullTraceProgram::FullTraceProgram (int traceFocus, double sampleRate) noexcept
    : focus (traceFocus), rate (sampleRate)
{
    ProbeGenerator unused (0);
    const Voice v (sampleRate, unused);
    const auto program = programFor (traceFocus);
    const auto table = fullTraceTimetable (traceFocus);
    // The count is limited by the plan, the timetable and `lengths`' capacity, so the array is
    // never written past its end.
    count = juce::jmin (program.count, table.count, maxSegments);
    jassert (program.count <= maxSegments);

    for (int i = 0; i < count; ++i)
        lengths[(size_t) i] = lengthOf (program.segments[i], table.segments[i], v);

    if (program.repeat == Repeat::afterSegments)
        cycle = std::max<int64> (sumOfSegments (program, table, v), 1);
    else if (program.repeat == Repeat::afterTotal)
        cycle = std::max<int64> (v.n (fullTraceDurationSeconds (traceFocus)), 1);
}

float FullTraceProgram::sample (juce::int64 position, ProbeGenerator& generator) const noexcept
{
    // Positions before the start are silent and touch no generator state.
    if (position < 0)
        return 0.0f;

    // The Voice works on the caller's generator, so each call's phase steps and noise draws carry
    // over to the next.
    Voice v (rate, generator);
    const auto program = programFor (focus);
    // The position wraps to the cycle: with a 480000-sample cycle, position 500000 plays j =
    // 20000.
    auto j = cycle > 0 ? position % cycle : position;

    for (int i = 0; i < count; ++i)
    {
        const auto length = lengths[(size_t) i];

        // A linear walk over the segments: with lengths 480000 and 48000, j = 500000 lands in
        // segment 1 at 20000.
        if (j < length)
        {
            // The noise restarts from segment i's own seed only when that segment's first sample
            // is rendered. A program entered part-way through a segment keeps its running noise.
            if (j == 0 && program.segments[i].drawsNoise)
                generator.startProgramNoise (i);

            return (float) program.segments[i].render (j, length, v);
        }

        j -= length;
    }

    // Past the last segment, as under Repeat::never or a longer stated total, the sample is 0.
    return 0.0f;
}

float fullTraceProgramSample (int traceFocus, juce::int64 position, double sampleRate, ProbeGenerator& generator) noexcept
{
    // Builds a fresh FullTraceProgram on every call, which works out all the segment lengths again
    // for each sample.
    return FullTraceProgram (traceFocus, sampleRate).sample (position, generator);
}
