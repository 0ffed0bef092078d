// The tone analysers of the hop: harmonic series, two-tone intermodulation and residual spectrum.
#include "analysis/HarmonicAnalysis.h"

#include "analysis/FrequencyGrid.h"
#include "analysis/LevelMaths.h"
#include "analysis/MeasuredIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace levelMaths;

namespace
{
using hopSizes::lastBin;

constexpr float notYetMeasured = std::numeric_limits<float>::quiet_NaN();

// A Hann-windowed tone spreads over +-2 bins; within 3 bins of its exact position lies all of
// that lobe (at least 99.99 % of its power wherever the tone falls between bins).
constexpr double lobeHalfWidthBins = 3.0;

// Summed bin power of a full-scale sine through the normalised Hann window (mean 1, mean
// square 1.5): frame^2 x 1.5 / 4. Absolute levels are read against it, so a full-scale sine
// reads 0 dBFS.
constexpr double fullScaleSinePower = 0.375 * hopSizes::frame * hopSizes::frame;

// A fundamental weaker than -120 dBFS is no tone: nothing is read relative to it.
constexpr double silentTonePower = fullScaleSinePower * 1.0e-12;

// The second tone of the two-tone probe: 60 Hz for a 7 kHz first tone.
constexpr double secondToneRatio = 0.008571428;

// A Hann window's main lobe reaches 2 bins either side: a product nearer a tone or another
// product than that reads their lobes, not itself (60 Hz apart at 48 kHz is 2.56 bins).
constexpr double resolvableBins = 2.0;

// Below this many bins of the hop's frame a sweep's harmonic 2 lies within the fundamental's
// window lobe: the long frame reads the sweep curves there, and is taken while the hop's frame
// lies below twice as many bins (the long frame's centre trails the hop's).
constexpr double longFrameBelowBins = 3.0;

constexpr float harmonicSmoothing = 0.2f;
constexpr float harmonicReadingSmoothing = 0.16f;
constexpr float harmonicSweepSmoothing = 0.26f;
constexpr float sweepHarmonicSmoothing = 0.28f;
constexpr float productSmoothing = 0.18f;
constexpr float decay = 0.12f;

/**
    A total that may be not measured (NaN): a reading not measured reads so at once, and one
    measured again starts where it is read rather than gliding up from nothing.
*/
void smoothUnlessUnmeasured (float& value, float latest, float k) noexcept
{
    if (std::isfinite (latest) && std::isfinite (value))
        smoothToward (value, latest, k);
    else
        value = latest;
}

/** 20 log10 (a / b) in dB, limited to -120..+12. */
float ratioDb (double a, double b) noexcept
{
    return std::min (toDb (a / b), 12.0f);
}

/** Raised to 20 Hz, then lowered to 0.475 x rate. */
double limitToBand (double hz, double sampleRate) noexcept
{
    return std::min (std::max (hz, 20.0), 0.475 * sampleRate);
}

} // namespace

int probeToneFrequencies (const ToneProbe& probe, double (&hz)[2]) noexcept
{
    const auto type = probe.generatorType;

    if (! (probe.sampleRate > 0.0) || ! (type == ToneProbe::sine || type == ToneProbe::levelSweep || type == ToneProbe::step || type == ToneProbe::twoTone))
        return 0;

    hz[0] = limitToBand (probe.frequencyHz, probe.sampleRate);

    if (type != ToneProbe::twoTone)
        return 1;

    hz[1] = limitToBand (hz[0] * secondToneRatio, probe.sampleRate);
    return 2;
}

namespace
{
double binOf (double hz, double sampleRate) noexcept
{
    return hz * hopSizes::frame / sampleRate;
}

/** Moves `value` toward `latest` by 1 - averaging; an averaging of 0 takes `latest` alone. */
void averageToward (float& value, float latest, float averaging) noexcept
{
    if (averaging > 0.0f)
        smoothToward (value, latest, 1.0f - averaging);
    else
        value = latest;
}

/**
    A frame's reference and measured powers per bin, the measured averaged in as averageToward
    does. Through pointers that alias nothing else the compiler takes several bins at a time,
    with the very roundings of one at a time.
*/
void takeFramePowers (const float* __restrict reference, const float* __restrict measured, int bins, float averaging, float* __restrict referencePower, float* __restrict frameMeasuredPower, float* __restrict averagedMeasuredPower) noexcept
{
    for (int k = 0; k < bins; ++k)
    {
        referencePower[k] = reference[2 * k] * reference[2 * k] + reference[2 * k + 1] * reference[2 * k + 1];
        frameMeasuredPower[k] = measured[2 * k] * measured[2 * k] + measured[2 * k + 1] * measured[2 * k + 1];
    }

    if (averaging > 0.0f)
        for (int k = 0; k < bins; ++k)
            averagedMeasuredPower[k] += (frameMeasuredPower[k] - averagedMeasuredPower[k]) * (1.0f - averaging);
    else
        std::copy (frameMeasuredPower, frameMeasuredPower + bins, averagedMeasuredPower);
}

/** The bins within lobeHalfWidthBins of a fractional position, within 1..frame/2. */
struct LobeBins
{
    int lo, hi;

    explicit LobeBins (double position) noexcept
        : lo (limitedInt (std::floor (position - lobeHalfWidthBins) + 1.0, 1, lastBin + 1))
        , hi (limitedInt (std::ceil (position + lobeHalfWidthBins) - 1.0, 0, lastBin))
    {
    }
};

/** |W (d)|: the normalised Hann window's amplitude response d bins off a tone, 1 at 0. */
double hannResponse (double d) noexcept
{
    d = std::abs (d);

    if (d < 1.0e-6)
        return 1.0;

    if (std::abs (d - 1.0) < 1.0e-6)
        return 0.5;

    const auto x = juce::MathConstants<double>::pi * d;
    return std::abs (std::sin (x) / (x * (1.0 - d * d)));
}

/**
    Where the distortion of the probe in force may put a component, in fractional bins: the
    harmonics of a single tone, or every m f1 + n f2 of two tones (both within 0..frame/2).
*/
struct ComponentPositions
{
    static constexpr int maxOrder = 10, maxSpacings = 8;
    std::array<double, (maxOrder + 1) * (2 * maxSpacings + 1)> bins {};
    int count = 0;

    ComponentPositions (double firstBin, double secondBin) noexcept
    {
        for (int m = 0; m <= maxOrder; ++m)
        {
            for (int n = -maxSpacings; n <= maxSpacings; ++n)
            {
                if (secondBin <= 0.0 && n != 0)
                    continue;

                const auto position = std::abs (m * firstBin + n * secondBin);

                if (position >= 1.0 && position <= (double) lastBin)
                    bins[(size_t) count++] = position;
            }
        }
    }
};

/**
    How far from a component's neighbours its reading must stand: its nearest bin holds ten times
    (10 dB) the most their window lobes can put there, so that it reads its own level within about
    3 dB. A Hann window's first side lobe (-31 dB, 2.5 bins off) carries a strong product's level
    into a weak neighbour 2.56 bins away (a 7 kHz and 60 Hz pair at 48 kHz).
*/
constexpr double clearOfSpill = 10.0;

/** Neighbours' leakage below -100 dB re the tone changes no reading anyone reads (a percentage shows 0 there). */
constexpr double neglectedSpill = 1.0e-10;

/** How far (bins) a neighbour's window leakage is counted: beyond 6 bins a Hann lobe is below -50 dB. */
constexpr double spillReachBins = 6.0;

/** What a frame tells of a component among its neighbours. */
enum class Resolution
{
    unresolved, // it holds no more than their window leakage: not read
    belowFloor, // neither it nor their leakage reaches the floor: read as nothing
    clear // it stands clear of their leakage: read as it is
};

/**
    How the component at `position` is told apart from the others of `components` in `power`:
    what lies in its nearest bin stands clear of the most their lobes could put there (adding in
    phase), or else whether they can put nothing there above `floorPower`.
*/
Resolution resolvedFromNeighbours (const float* power, double position, const ComponentPositions& components, double floorPower) noexcept
{
    const auto bin = limitedInt (std::round (position), 1, lastBin);
    double spillAmplitude = 0.0;

    for (int i = 0; i < components.count; ++i)
    {
        const auto neighbour = components.bins[(size_t) i];
        const auto distance = std::abs (neighbour - position);

        if (distance < 1.0e-3 || distance > spillReachBins)
            continue;

        spillAmplitude += std::sqrt (toneBinPower (power, neighbour) / 1.5) * hannResponse (bin - neighbour);
    }

    const auto spill = spillAmplitude * spillAmplitude;

    if (! std::isfinite (spill))
        return Resolution::unresolved;

    if ((double) power[bin] >= clearOfSpill * spill)
        return Resolution::clear;

    return spill <= floorPower ? Resolution::belowFloor : Resolution::unresolved;
}

/** The power of bins 2..lastBin but those within a lobe of the tone at `firstBin` or at `secondBin` (far below 0 for none). */
double powerOutsideToneLobes (const float* power, double firstBin, double secondBin) noexcept
{
    const auto outside = [&] (int k)
    { return std::abs (k - firstBin) >= lobeHalfWidthBins && std::abs (k - secondBin) >= lobeHalfWidthBins; };

    if (! (std::isfinite (firstBin) && std::isfinite (secondBin)))
    {
        double sum = 0.0;

        for (int k = 2; k <= lastBin; ++k)
            if (outside (k))
                sum += power[k];

        return sum;
    }

    // Only the bins a lobe may reach are tested one by one; the stretches between them are summed
    // in four running sums, since one alone waits on each addition before the next (every hop
    // sums a thousand bins).
    std::array<double, 4> sums {};
    auto k = 2;

    const auto sumUpTo = [&] (int end)
    {
        for (; k + 4 <= end; k += 4)
            for (size_t j = 0; j < sums.size(); ++j)
                sums[j] += power[k + (int) j];

        for (; k < end; ++k)
            sums[0] += power[k];
    };

    for (const auto centre : { std::min (firstBin, secondBin), std::max (firstBin, secondBin) })
    {
        const auto from = (int) juce::jlimit (2.0, lastBin + 1.0, std::floor (centre - lobeHalfWidthBins));
        const auto to = (int) juce::jlimit (2.0, lastBin + 1.0, std::ceil (centre + lobeHalfWidthBins) + 1.0);
        sumUpTo (from);

        for (; k < to; ++k)
            if (outside (k))
                sums[0] += power[k];
    }

    sumUpTo (lastBin + 1);
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

/** Whether another of `components` lies close enough for its window lobe to reach into the lobe of the one at `position`. */
bool lobesMeet (double position, const ComponentPositions& components) noexcept
{
    for (int i = 0; i < components.count; ++i)
    {
        const auto distance = std::abs (components.bins[(size_t) i] - position);

        if (distance >= 1.0e-3 && distance < 2.0 * lobeHalfWidthBins)
            return true;
    }

    return false;
}
} // namespace

//==============================================================================
double interpolatedToneBin (const float* power, int bin) noexcept
{
    bin = juce::jlimit (1, lastBin, bin);
    const auto centre = std::sqrt ((double) power[bin]);

    if (! (centre > 0.0))
        return bin;

    const auto below = std::sqrt ((double) power[bin - 1]);
    const auto above = bin < lastBin ? std::sqrt ((double) power[bin + 1]) : 0.0;
    const auto side = above >= below ? 1.0 : -1.0;

    // A tone delta bins above `bin` gives the Hann ratio |X (bin + 1)| / |X (bin)| = (1 + delta) / (2 - delta).
    const auto ratio = std::max (above, below) / centre;
    const auto delta = (2.0 * ratio - 1.0) / (ratio + 1.0);
    return std::isfinite (delta) ? bin + side * std::clamp (delta, 0.0, 1.0) : bin;
}

double toneLobePower (const float* power, double position) noexcept
{
    const LobeBins lobe (position);
    double sum = 0.0;

    for (int k = lobe.lo; k <= lobe.hi; ++k)
        sum += power[k];

    return sum;
}

double toneBinPower (const float* power, double position) noexcept
{
    // The bin nearest the tone holds |W (d)|^2 / 1.5 of its lobe's power, W being the Hann
    // window's response d bins off the tone (1 at 0) and 1.5 the sum of |W|^2 over a lobe.
    const auto bin = limitedInt (std::round (position), 1, lastBin);
    const auto d = std::min (std::abs (bin - position), 0.5);
    const auto shape = d < 1.0e-6 ? 1.0 : std::sin (juce::MathConstants<double>::pi * d) / (juce::MathConstants<double>::pi * d * (1.0 - d * d));
    return power[bin] * 1.5 / (shape * shape);
}

double aliasFrequencyHz (double harmonicHz, double sampleRate) noexcept
{
    const auto wrapped = std::fmod (harmonicHz, sampleRate);
    return wrapped > sampleRate * 0.5 ? sampleRate - wrapped : wrapped;
}

//==============================================================================
float ToneFundamental::levelDbfs() const noexcept
{
    const auto dbfs = 20.0 * std::log10 (std::max (std::sqrt (power / fullScaleSinePower), 1.0e-9));
    return juce::jlimit (-120.0f, 24.0f, (float) dbfs);
}

float harmonicAmplitudePercent (float levelDb) noexcept
{
    const auto amplitude = levelDb <= -100.0f ? 0.0f : std::pow (10.0f, std::min (levelDb, 0.0f) / 20.0f);
    return std::clamp (amplitude * 100.0f, 0.0f, 100.0f);
}

namespace
{
ToneFundamental findFundamental (const ToneSpectra& spectra, float hz, const ToneProbe& probe) noexcept
{
    const auto* power = spectra.measured();
    ToneFundamental f;
    const auto rate = probe.sampleRate;

    if (! (rate > 0.0) || ! std::isfinite (hz))
        return f;

    const auto bin = toneBin ((float) limitToBand (hz, rate), rate, power, probe.precisionHarmonics);
    f.bin = interpolatedToneBin (power, bin);
    f.hz = f.bin * rate / hopSizes::frame;
    f.power = toneLobePower (power, f.bin);
    f.amplitude = std::sqrt (f.power + 1.0e-12);
    f.present = f.power >= silentTonePower;
    return f;
}
} // namespace

//==============================================================================
ToneSpectra::ToneSpectra()
    : measuredPower ((size_t) hopSizes::bins, 0.0f)
    , unexplainedPower ((size_t) hopSizes::bins, 0.0f)
    , frameReferencePower ((size_t) hopSizes::bins, 0.0f)
    , frameUnexplainedPower ((size_t) hopSizes::bins, 0.0f)
    , frameMeasuredBinPower ((size_t) hopSizes::bins, 0.0f)
{
}

void ToneSpectra::reset() noexcept
{
    for (auto* spectrum : { &measuredPower, &unexplainedPower, &frameReferencePower, &frameUnexplainedPower })
        std::fill (spectrum->begin(), spectrum->end(), 0.0f);

    frameExplainedPower = 0.0;
    frameMeasuredPowerSum = 0.0;
    frameMeasuredPowerKnown = true;
    frameHeldReference = false;
    frameGainMagnitude = 0.0;
    referencePeak = 0.0f;
    sweepStretchKnown = false;
}

double ToneSpectra::frameMeasuredPower() const noexcept
{
    if (! frameMeasuredPowerKnown)
    {
        auto sum = 0.0;

        for (int k = 0; k <= lastBin; ++k)
            sum += (k == 0 || k == lastBin ? 0.5 : 1.0) * frameMeasuredBinPower[(size_t) k];

        frameMeasuredPowerSum = sum;
        frameMeasuredPowerKnown = true;
    }

    return frameMeasuredPowerSum;
}

const SweepStretch& ToneSpectra::frameSweepStretch() const noexcept
{
    if (! sweepStretchKnown)
    {
        sweepStretch = measureSweepStretch (*this);
        sweepStretchKnown = true;
    }

    return sweepStretch;
}

void ToneSpectra::takeFrame (const std::complex<float>* reference, const std::complex<float>* measured, const ToneProbe& probe) noexcept
{
    frameExplainedPower = 0.0;
    frameMeasuredPowerKnown = false;
    frameHeldReference = false;
    referencePeak = probe.referencePeak;
    sweepStretchKnown = false;

    takeFramePowers (reinterpret_cast<const float*> (reference), reinterpret_cast<const float*> (measured), lastBin + 1, probe.averaging, frameReferencePower.data(), frameMeasuredBinPower.data(), measuredPower.data());

    if (probe.generatorType != ToneProbe::twoTone || ! (probe.sampleRate > 0.0))
    {
        removeExplainedPart (0, lastBin, reference, measured, probe.averaging);
        return;
    }

    // The path's gain differs at the two tones (a delay turns 60 Hz and 7 kHz by different
    // angles), so each tone's half of the spectrum is explained by its own gain.
    const auto rate = probe.sampleRate;
    double tones[2] {};
    probeToneFrequencies (probe, tones);
    const auto first = tones[0], second = tones[1];
    const auto split = juce::jlimit (0, lastBin - 1, (int) std::floor ((binOf (first, rate) + binOf (second, rate)) * 0.5));

    removeExplainedPart (0, split, reference, measured, probe.averaging);
    removeExplainedPart (split + 1, lastBin, reference, measured, probe.averaging);
}

void ToneSpectra::removeExplainedPart (int lo, int hi, const std::complex<float>* reference, const std::complex<float>* measured, float averaging) noexcept
{
    // Least-squares gain of the measured bins on the reference bins: the complex gain at the
    // probe, since the probe's lobe holds nearly all of the reference's power. Where the range
    // holds DC, a constant offset is fitted with it: an even-order curve's DC lobe would
    // otherwise read as the harmonics of a low tone that lie within it.
    // The products are written out in plain float arithmetic: the same roundings as the complex
    // operators give for finite values, without their checks for infinities, which kept the
    // loops from being vectorised.
    // Four running sums of each, since one alone waits on each addition before the next.
    std::array<double, 4> crossRes {}, crossIms {}, referencePowers {};
    auto next = lo;

    const auto take = [&] (int bin, size_t lane)
    {
        const auto r = reference[bin], m = measured[bin];
        crossRes[lane] += (double) (r.real() * m.real() + r.imag() * m.imag());
        crossIms[lane] += (double) (r.real() * m.imag() - r.imag() * m.real());
        referencePowers[lane] += std::norm (r);
    };

    for (; next + 3 <= hi; next += 4)
        for (size_t lane = 0; lane < 4; ++lane)
            take (next + (int) lane, lane);

    for (; next <= hi; ++next)
        take (next, 0);

    const auto total = [] (const std::array<double, 4>& sums)
    { return (sums[0] + sums[1]) + (sums[2] + sums[3]); };
    const auto crossRe = total (crossRes), crossIm = total (crossIms);
    const auto referencePower = total (referencePowers);

    std::complex<double> gain, offset;

    if (referencePower >= silentTonePower)
    {
        frameHeldReference = true;
        gain = std::complex<double> (crossRe, crossIm) / referencePower;

        if (lo == 0 && hi >= 1)
        {
            // The normalised Hann window turns a constant c into c N at bin 0 and -c N / 2 at bin 1.
            constexpr double n = hopSizes::frame;
            const auto dcPower = n * n * 1.25;
            const auto r0 = std::complex<double> (reference[0]), r1 = std::complex<double> (reference[1]);
            const auto m0 = std::complex<double> (measured[0]), m1 = std::complex<double> (measured[1]);
            const auto referenceOnDc = std::conj (r0) * n - std::conj (r1) * (n * 0.5);
            const auto measuredOnDc = m0 * n - m1 * (n * 0.5);
            const auto determinant = referencePower * dcPower - std::norm (referenceOnDc);

            if (determinant > referencePower * dcPower * 1.0e-6)
            {
                const auto cross = std::complex<double> (crossRe, crossIm);
                gain = (cross * dcPower - referenceOnDc * measuredOnDc) / determinant;
                offset = (measuredOnDc * referencePower - std::conj (referenceOnDc) * cross) / determinant;
            }
        }
    }

    // One side of the spectrum holds half a real frame's power, but bins 0 and frame/2 have no
    // mirror: they count half, so a tone near DC, whose lobe meets its own image, reads whole.
    auto oneSidedPower = referencePower;
    for (const auto edge : { 0, lastBin })
        if (edge >= lo && edge <= hi)
            oneSidedPower -= 0.5 * std::norm (reference[edge]);

    frameExplainedPower += std::norm (gain) * oneSidedPower;

    if (lo == 0)
        frameGainMagnitude = std::abs (gain);

    const auto gRe = (float) gain.real(), gIm = (float) gain.imag();

    for (int k = lo; k <= hi; ++k)
    {
        const auto r = reference[k], m = measured[k];
        const auto re = m.real() - (gRe * r.real() - gIm * r.imag());
        const auto im = m.imag() - (gRe * r.imag() + gIm * r.real());
        frameUnexplainedPower[(size_t) k] = re * re + im * im;
    }

    if (lo == 0 && hi >= 1 && offset != std::complex<double>())
    {
        constexpr double n = hopSizes::frame;

        for (int k = 0; k <= 1; ++k)
        {
            const auto m = std::complex<double> (measured[k]), r = std::complex<double> (reference[k]);
            frameUnexplainedPower[(size_t) k] = (float) std::norm (m - gain * r - offset * (k == 0 ? n : -0.5 * n));
        }
    }

    for (int k = lo; k <= hi; ++k)
        averageToward (unexplainedPower[(size_t) k], frameUnexplainedPower[(size_t) k], averaging);
}

//==============================================================================
HarmonicSeriesFigures measureHarmonicSeries (const ToneSpectra& spectra, float peakHz, const ToneProbe& probe) noexcept
{
    const auto type = probe.generatorType;
    const auto probeHz = type == ToneProbe::sine || type == ToneProbe::levelSweep || type == ToneProbe::twoTone ? probe.frequencyHz : peakHz;
    const auto* unexplained = spectra.unexplained();
    const auto toHz = probe.sampleRate / hopSizes::frame;

    HarmonicSeriesFigures figures;
    const auto& f = figures.fundamental = findFundamental (spectra, probeHz, probe);
    double harmonicPower = 0.0;

    // Under two tones the products h f1 +- f2 lie beside each harmonic of the first: where their
    // lobes reach into the harmonic's, the harmonic is read from its nearest bin alone, which
    // they reach only by their lobes' far sides, rather than from its whole lobe, which holds them.
    // Nearer than the frame tells apart (a 1 kHz tone's 20 Hz partner) they fill that bin too:
    // no harmonic is read then, as no product is.
    double tones[2] {};
    const auto secondToneBins = type == ToneProbe::twoTone && probeToneFrequencies (probe, tones) == 2 ? binOf (tones[1], probe.sampleRate) : 0.0;
    const auto amongProducts = secondToneBins > 0.0 && secondToneBins < 2.0 * lobeHalfWidthBins;
    const auto productsUnresolved = secondToneBins > 0.0 && secondToneBins < resolvableBins;
    const ComponentPositions components (f.bin, secondToneBins);
    const auto spillFloor = f.power * neglectedSpill;
    auto resolvedHarmonics = 0;

    for (int h = 1; h <= curveSizes::harmonics; ++h)
    {
        const auto position = h * f.bin;

        // A harmonic at or above the Nyquist frequency is not there to read (what folds back is
        // aliasing), nor one among products the frame cannot tell it from, nor one that holds
        // no more than its neighbours' window leakage (a weak harmonic beside strong products).
        const auto resolution = h >= 2 && position < (double) lastBin ? resolvedFromNeighbours (unexplained, position, components, spillFloor) : Resolution::clear;

        if (h >= 2 && (position >= (double) lastBin || productsUnresolved || resolution == Resolution::unresolved))
        {
            figures.levelsDb[(size_t) h - 1] = floorDb;
            figures.frequenciesHz[(size_t) h - 1] = 0.0f;
            continue;
        }

        if (h >= 2)
        {
            // Where a neighbour's lobe reaches into the harmonic's (products beside it, or the
            // harmonics of a tone a few bins up), its nearest bin alone reads it, which the
            // neighbour reaches only by its lobe's far side.
            const auto crowded = amongProducts || lobesMeet (position, components);
            const auto power = resolution == Resolution::belowFloor ? 1.0e-12 : (crowded ? toneBinPower (unexplained, position) : toneLobePower (unexplained, position)) + 1.0e-12;
            harmonicPower += power;
            ++resolvedHarmonics;
            figures.levelsDb[(size_t) h - 1] = f.present && resolution == Resolution::clear ? ratioDb (std::sqrt (power), f.amplitude) : floorDb;
        }

        figures.frequenciesHz[(size_t) h - 1] = (float) (position * toHz);
    }

    // Noise and distortion: everything the linear response leaves, but DC (bins 0 and 1 hold
    // its window lobe) and the fundamental's own lobe.
    // Under two tones the second is the probe's too: its lobe is left out with the first's (near
    // 0 Hz it meets its own image, which a path's phase there turns apart from it).
    const auto noisePower = powerOutsideToneLobes (unexplained, f.bin, secondToneBins > 0.0 ? secondToneBins : -1.0e9);

    const auto amplitude = std::max (f.amplitude, 1.0e-6);
    // A tone none of whose harmonics the frame tells apart has no THD to read: not measured, not 0.
    figures.thdPercent = ! f.present ? 0.0f : resolvedHarmonics == 0 ? notYetMeasured
                                                                     : (float) (std::sqrt (harmonicPower) * 100.0 / amplitude);
    figures.thdPlusNoisePercent = f.present ? (float) (std::sqrt (noisePower) * 100.0 / amplitude) : 0.0f;
    return figures;
}

StrangerOutput measureStrangerOutput (const ToneSpectra& spectra, double toneBin, double secondToneBin) noexcept
{
    // Every bin but DC's lobe and those within a lobe of a harmonic (or of the second tone):
    // what the path adds to a tone lies there, two tones' nearest products included. A tone
    // below a bin has harmonics in every bin: nothing is judged.
    const auto* power = spectra.frameUnexplained();
    const auto second = secondToneBin > 0.0 ? secondToneBin : -1.0e9;

    if (! (toneBin >= 1.0))
        return {};

    const auto counted = [&] (int k)
    {
        const auto nearestHarmonic = std::max (1.0, std::round (k / toneBin)) * toneBin;
        return k >= 2 && k <= lastBin && std::abs (k - nearestHarmonic) >= lobeHalfWidthBins && std::abs (k - second) >= lobeHalfWidthBins;
    };

    double sum = 0.0, moment = 0.0;
    auto strongestBin = -1;
    auto harmonic = 1.0; // the lowest whose lobe reaches above the bin

    for (int k = 2; k <= lastBin; ++k)
    {
        while (harmonic * toneBin + lobeHalfWidthBins <= k)
            harmonic += 1.0;

        if (harmonic * toneBin - lobeHalfWidthBins < k || std::abs (k - second) < lobeHalfWidthBins)
            continue;

        sum += power[k];
        moment += k * (double) power[k];

        if (strongestBin < 0 || power[k] > power[strongestBin])
            strongestBin = k;
    }

    double strongestLobe = 0.0;

    for (int k = strongestBin - 2; strongestBin >= 0 && k <= strongestBin + 2; ++k)
        if (counted (k))
            strongestLobe += power[k];

    return { sum, sum > 0.0 ? moment / sum : 0.0, strongestLobe };
}

namespace
{
/** Power of the part of the band `centre` +- `halfWidth` bins that lies above frame/2, where sampling folds it back into 0..frame/2. */
double foldedBandPower (const float* power, double centre, double halfWidth) noexcept
{
    // The fold repeats every frame of bins: a band wider than that adds no bin not counted already.
    const auto lo = limitedInt (std::floor (centre - halfWidth) + 1.0, lastBin + 1, std::numeric_limits<int>::max() / 2);
    const auto hi = limitedInt (std::ceil (centre + halfWidth) - 1.0, lo - 1, lo + hopSizes::frame - 1);
    std::array<bool, hopSizes::bins> counted {};
    double sum = 0.0;

    for (int k = lo; k <= hi; ++k)
    {
        const auto folded = (size_t) aliasFrequencyHz (k, hopSizes::frame); // bins fold at frame/2 as hertz at rate/2

        if (! counted[folded])
            sum += power[folded];

        counted[folded] = true;
    }

    return sum;
}
} // namespace

SweepStretch measureSweepStretch (const ToneSpectra& spectra) noexcept
{
    SweepStretch stretch;
    const auto* reference = spectra.frameReference();
    double moment = 0.0;

    // The frame's mean-square frequency over both sides of the spectrum (bins 0 and frame/2 have
    // no mirror, so they count half), less the Hann lobe's own spread of 1/3 bin^2: a tone near
    // DC, whose lobe meets its image, is not placed above where it is.
    for (int k = 0; k <= lastBin; ++k)
    {
        const auto weight = (k == 0 || k == lastBin ? 0.5 : 1.0) * reference[k];
        stretch.power += weight;
        moment += (double) k * k * weight;
    }

    if (! (stretch.power >= silentTonePower))
        return stretch;

    // A reference beyond any level (a target's NaN or overflow in it) lies nowhere.
    if (! std::isfinite (moment))
        return {};

    // The bins between the reference's 0.5 % tails.
    stretch.centreBin = std::sqrt (std::max (moment / stretch.power - 1.0 / 3.0, 0.0));
    stretch.lastBin = lastBin;
    double cumulative = 0.0;

    for (int k = 0; k <= lastBin; ++k)
    {
        const auto before = cumulative;
        cumulative += (k == 0 || k == lastBin ? 0.5 : 1.0) * reference[k];

        if (before < stretch.power * 0.005 && cumulative >= stretch.power * 0.005)
            stretch.firstBin = k;

        if (before < stretch.power * 0.995 && cumulative >= stretch.power * 0.995)
            stretch.lastBin = k;
    }

    return stretch;
}

SweepPointFigures measureSweepPoint (const ToneSpectra& spectra, const ToneProbe& probe) noexcept
{
    SweepPointFigures figures;
    figures.levelsDb.fill (floorDb);
    figures.levelsDb[0] = 0.0f;
    figures.aliasDb.fill (floorDb);

    const auto& sweep = spectra.frameSweepStretch();

    if (! (sweep.power >= silentTonePower) || ! (probe.sampleRate > 0.0))
        return figures;

    // The stretch of the sweep within the frame, less a steady tone's own lobe.
    const auto centre = sweep.centreBin;
    const auto stretch = std::max (0.0, (sweep.lastBin - sweep.firstBin) * 0.5 - 2.0);

    // A frame that holds no one stretch of a sweep (its start from silence, or its return from
    // the top to the bottom) spreads over much of the spectrum: it says nothing of one frequency.
    if (sweep.lastBin - sweep.firstBin > std::max (8.0, 0.5 * centre))
        return figures;

    // A frame the sweep fills only in part (its start from silence) holds less power than its
    // peak says: its stretch is not where its centre puts it.
    const auto peak = (double) spectra.frameReferencePeak();

    if (peak > 0.0 && std::sqrt (sweep.power / fullScaleSinePower) < 0.95 * peak)
        return figures;

    figures.hz = centre * probe.sampleRate / hopSizes::frame;
    figures.present = true;

    if (spectra.frameExplained() < silentTonePower)
        return figures; // nothing of the sweep came through: the floor

    // The fundamental's level: the gain times the sweep's peak where the frame's peak is known,
    // which a frame only partly filled or a tone of a cycle or two does not bias; else its power.
    const auto amplitude = std::sqrt (spectra.frameExplained());
    const auto level = peak > 0.0 ? spectra.frameGain() * peak : amplitude / std::sqrt (fullScaleSinePower);
    figures.fundamentalDbfs = juce::jlimit (-120.0f, 24.0f, (float) (20.0 * std::log10 (std::max (level, 1.0e-9))));

    // Harmonic h covers h times the stretch; where the stretches of neighbours meet, each bin counts once.
    const auto* unexplained = spectra.frameUnexplained();
    std::array<bool, hopSizes::bins> counted {};
    double harmonicPower = 0.0;

    for (int h = 2; h <= curveSizes::harmonics; ++h)
    {
        const auto halfWidth = h * stretch + lobeHalfWidthBins;
        const auto lo = limitedInt (std::floor (h * centre - halfWidth) + 1.0, 1, lastBin + 1);
        const auto hi = limitedInt (std::ceil (h * centre + halfWidth) - 1.0, 0, lastBin);
        double power = 0.0;

        for (int k = lo; k <= hi; ++k)
        {
            if (! counted[(size_t) k])
                power += unexplained[k];

            counted[(size_t) k] = true;
        }

        harmonicPower += power;
        figures.levelsDb[(size_t) h - 1] = ratioDb (std::sqrt (power + 1.0e-12), amplitude);

        if (h <= HarmonicReadings::sweepHarmonics && h * centre > lastBin)
            figures.aliasDb[(size_t) h - 1] = ratioDb (std::sqrt (foldedBandPower (unexplained, h * centre, halfWidth) + 1.0e-12), amplitude);
    }

    figures.thdPercent = (float) (std::sqrt (harmonicPower) * 100.0 / amplitude);
    return figures;
}

TwoToneFigures measureTwoToneImd (const ToneSpectra& spectra, const ToneProbe& probe) noexcept
{
    TwoToneFigures figures;
    const auto rate = probe.sampleRate;

    if (! (rate > 0.0))
        return figures;

    double tones[2] {};
    probeToneFrequencies (probe, tones);
    const auto first = tones[0], second = tones[1];
    const auto tone = findFundamental (spectra, (float) first, probe);
    const auto toneAmplitude = std::max (tone.amplitude, 1.0e-6);
    double productPower = 0.0;

    // f1 - f2, f1 + f2, f1 - 2 f2, ... f1 + 4 f2, each read where it lies rather than at the
    // strongest bin nearby, which for close tones is the first tone itself; and from its nearest
    // bin alone, since the products of a 7 kHz and 60 Hz pair lie 2.6 bins apart at 48 kHz and
    // their lobes overlap.
    // Products only where the frame tells them apart: the spacing (the second tone) must clear
    // a main lobe, and each product must clear the second tone's.
    const auto spacingResolves = binOf (second, rate) >= resolvableBins;
    const ComponentPositions components (tone.bin, binOf (second, rate));
    const auto spillFloor = tone.power * neglectedSpill;

    for (int i = 0; i < curveSizes::imdProducts; ++i)
    {
        const auto order = i / 2 + 1;
        const auto hz = limitToBand (tone.hz + (i % 2 == 0 ? -order : order) * second, rate);
        const auto clearOfTones = spacingResolves && std::abs (binOf (hz, rate) - binOf (second, rate)) >= resolvableBins
                                  && std::abs (binOf (hz, rate) - tone.bin) >= resolvableBins;
        const auto resolution = clearOfTones ? resolvedFromNeighbours (spectra.unexplained(), binOf (hz, rate), components, spillFloor) : Resolution::unresolved;
        const auto resolved = resolution != Resolution::unresolved;
        figures.productHz[(size_t) i] = (float) hz;
        figures.productResolved[(size_t) i] = resolved;
        figures.productDb[(size_t) i] = floorDb;

        if (! resolved)
            continue;

        const auto power = resolution == Resolution::belowFloor ? 1.0e-12 : toneBinPower (spectra.unexplained(), binOf (hz, rate)) + 1.0e-12;
        productPower += power;
        ++figures.resolvedProducts;
        figures.productDb[(size_t) i] = tone.present && resolution == Resolution::clear ? ratioDb (std::sqrt (power), toneAmplitude) : floorDb;
    }

    // Two tones none of whose products the frame tells apart have no IMD to read: not measured, not 0.
    figures.imdPercent = ! tone.present ? 0.0f : figures.resolvedProducts == 0 ? notYetMeasured
                                                                               : (float) (std::sqrt (productPower) * 100.0 / toneAmplitude);
    return figures;
}

TwoToneFigures measureLongFrameImd (const ToneSpectra& longSpectra, const ToneProbe& longProbe, double sampleRate) noexcept
{
    auto figures = measureTwoToneImd (longSpectra, longProbe);

    if (! (sampleRate > 0.0))
        return figures;

    // The long frame's samples are means of hopSizes::longDecimation in a row, which lowers a
    // component at f by |sin (d pi f / rate) / (d sin (pi f / rate))|: each product is read
    // against the first tone as if neither had been lowered.
    const auto lowered = [sampleRate] (double hz)
    {
        constexpr double d = hopSizes::longDecimation;
        const auto x = juce::MathConstants<double>::pi * hz / sampleRate;
        return x < 1.0e-9 ? 1.0 : std::abs (std::sin (d * x) / (d * std::sin (x)));
    };

    double tones[2] {};
    probeToneFrequencies (longProbe, tones);
    const auto toneLowered = lowered (tones[0]);
    double productPower = 0.0;

    for (size_t i = 0; i < (size_t) curveSizes::imdProducts; ++i)
    {
        if (! figures.productResolved[i])
            continue;

        const auto correction = toneLowered / std::max (lowered (figures.productHz[i]), 1.0e-6);

        if (figures.productDb[i] > floorDb)
            figures.productDb[i] = std::min (figures.productDb[i] + (float) (20.0 * std::log10 (correction)), 12.0f);

        productPower += figures.productDb[i] > floorDb ? std::pow (10.0, figures.productDb[i] / 10.0) : 0.0;
    }

    if (std::isfinite (figures.imdPercent) && figures.imdPercent > 0.0f)
        figures.imdPercent = (float) (std::sqrt (productPower) * 100.0);

    return figures;
}

ResidualFigures measureResidualSpectrum (const ToneSpectra& spectra, float peakHz, const ToneProbe& probe) noexcept
{
    ResidualFigures figures;
    figures.slotDb.fill (floorDb);

    const auto type = probe.generatorType;
    const auto rate = probe.sampleRate;

    if (! (rate > 0.0))
        return figures;

    const auto probeHz = type == ToneProbe::sine || type == ToneProbe::levelSweep ? probe.frequencyHz : peakHz;
    const auto& f = figures.fundamental = findFundamental (spectra, probeHz, probe);
    const auto* unexplained = spectra.unexplained();
    const auto toneAmplitude = std::max (f.amplitude, 1.0e-6);

    // DC, the fundamental and harmonics 2..10 (their whole lobes) are not residual.
    std::array<bool, hopSizes::bins> excluded {};
    excluded[0] = excluded[1] = true;

    const auto exclude = [&excluded] (double position)
    {
        const LobeBins lobe (position);
        std::fill (excluded.begin() + lobe.lo, excluded.begin() + std::max (lobe.lo, lobe.hi + 1), true);
    };

    exclude (f.bin);

    for (int h = 2; h <= curveSizes::harmonics; ++h)
        exclude (std::min (h * f.bin, (double) lastBin));

    // The residual starts at 2 kHz, or 1.5 x the fundamental when that is higher. A bin takes
    // a slot only when it would read above the -120 dB floor.
    const auto lowestHz = std::max (1.5 * f.hz, 2000.0);
    const auto slotFloor = f.present ? f.power * 1.0e-12 : std::numeric_limits<double>::infinity();
    std::array<double, curveSizes::residualComponents> slotPower {};
    std::array<int, curveSizes::residualComponents> slotBin {};
    std::array<double, 4> residualPowers {}; // four running sums: one alone waits on each addition

    for (int m = 1; m <= lastBin; ++m)
    {
        if (excluded[(size_t) m] || m * rate / hopSizes::frame < lowestHz)
            continue;

        const double power = unexplained[m];
        residualPowers[(size_t) m & 3] += power;

        // The slots hold the strongest in falling order: most bins are below the last.
        if (power <= slotFloor || power <= slotPower.back())
            continue;

        for (size_t s = 0; s < slotPower.size(); ++s)
        {
            if (power > slotPower[s])
            {
                std::copy_backward (slotPower.begin() + (std::ptrdiff_t) s, slotPower.end() - 1, slotPower.end());
                std::copy_backward (slotBin.begin() + (std::ptrdiff_t) s, slotBin.end() - 1, slotBin.end());
                slotPower[s] = power;
                slotBin[s] = m;
                break;
            }
        }
    }

    const auto residualPower = (residualPowers[0] + residualPowers[1]) + (residualPowers[2] + residualPowers[3]);
    figures.percent = f.present ? (float) (std::sqrt (residualPower) * 100.0 / std::max (std::sqrt (f.power), 1.0e-6)) : 0.0f;
    figures.levelDbfs = (float) (10.0 * std::log10 (std::max (residualPower / fullScaleSinePower, 1.0e-12)));

    for (size_t s = 0; s < slotPower.size() && slotPower[s] > 0.0; ++s)
    {
        figures.slotHz[s] = (float) (slotBin[s] * rate / hopSizes::frame);
        figures.slotDb[s] = ratioDb (std::sqrt (slotPower[s] + 1.0e-12), toneAmplitude);
        figures.slotsFilled = (int) s + 1;
    }

    return figures;
}

//==============================================================================
void HarmonicAnalysis::reset() noexcept
{
    readings = {};
    shown = {};
    forgetSpectra();
}

void HarmonicAnalysis::restartAverages() noexcept
{
    steadyHops = 0;
    spectra.reset();
}

void HarmonicAnalysis::restartLongAverages() noexcept
{
    longSteadyHops = 0;
    longFramesAveraged = 0;
    longProductsRead = false;
    longSpectra.reset();
}

void HarmonicAnalysis::forgetSpectra() noexcept
{
    steadyHops = 0;
    strangersWatched = 0;
    spectra.reset();
    restartLongAverages();
    longProductsShown = false;
    recentImd.fill (notYetMeasured);
    longFrameTaken = false;
    sweepPointRead = {};
}

bool readsProductsFromLongFrame (const ToneProbe& probe) noexcept
{
    double tones[2] {};

    if (probe.generatorType != ToneProbe::twoTone || probeToneFrequencies (probe, tones) != 2)
        return false;

    // The hop's frame cannot tell the products apart; the long frame's bins, a quarter as wide,
    // can, as long as its band holds the products of the fourth order.
    const auto longRate = probe.sampleRate / hopSizes::longDecimation;
    return binOf (tones[1], probe.sampleRate) < resolvableBins && binOf (tones[1], longRate) >= resolvableBins
           && tones[0] + 4.0 * tones[1] < 0.475 * longRate;
}

bool HarmonicAnalysis::wantsLongFrame (const ToneProbe& probe) const noexcept
{
    if (readsProductsFromLongFrame (probe))
        return true;

    if (probe.generatorType != ToneProbe::logSweep)
        return false;

    const auto& stretch = spectra.frameSweepStretch();
    return stretch.power > 0.0 && stretch.centreBin < 2.0 * longFrameBelowBins;
}

void HarmonicAnalysis::takeLongFrame (const std::complex<float>* reference, const std::complex<float>* measured, const ToneProbe& probe) noexcept
{
    if (probe.generatorType == ToneProbe::twoTone)
    {
        // The hop judges a tone steady by its level within its own frame, which holds less than a
        // cycle of a 20 Hz partner and so moves with its phase: the long span is judged by its
        // own frames instead. They are averaged like the hop's once frames in a row that cover
        // the span have held the reference's power and the path's gain at the first tone (an
        // onset, a level step or an echo coming out moves them).
        constexpr int steadyHopsOverSpan = (hopSizes::longFrame - hopSizes::frame) / hopSizes::hop + 1;
        constexpr double heldPower = 5.0e-3, heldGain = 2.0e-3;
        const auto toneBin = probe.frequencyHz * hopSizes::frame / probe.sampleRate;
        double referencePower = 0.0, lobePower = 0.0;
        std::complex<double> cross;

        for (int k = 0; k <= lastBin; ++k)
        {
            const auto r = std::complex<double> (reference[k]);
            referencePower += std::norm (r);

            if (std::abs (k - toneBin) <= 2.0)
            {
                cross += std::conj (r) * std::complex<double> (measured[k]);
                lobePower += std::norm (r);
            }
        }

        const auto gain = lobePower > 0.0 ? cross / lobePower : std::complex<double>();
        const auto held = referencePower > silentTonePower && std::abs (referencePower / std::max (lastLongReferencePower, 1.0e-30) - 1.0) <= heldPower
                          && std::abs (gain - lastLongGain) <= heldGain * std::max (std::abs (gain), 1.0e-9);
        lastLongReferencePower = referencePower;
        lastLongGain = gain;

        if (! held)
            restartLongAverages();

        longSteadyHops = held ? juce::jmin (longSteadyHops + 1, steadyHopsOverSpan) : 0;

        if (longSteadyHops < steadyHopsOverSpan)
            return;

        longProbe = probe;
        longSpectra.takeFrame (reference, measured, longProbe);
        ++longFramesAveraged;
        return;
    }

    longProbe = probe;
    longProbe.averaging = 0.0f; // only the frame itself is read
    longSpectra.takeFrame (reference, measured, longProbe);
    longFrameTaken = true;
}

void HarmonicAnalysis::analyseHarmonicSeries (float peakHz, const ToneProbe& probe) noexcept
{
    const auto figures = measureHarmonicSeries (spectra, peakHz, probe);

    // A harmonic not read (no frequency) reads no level at once rather than falling to it.
    for (size_t h = 0; h < (size_t) curveSizes::harmonics; ++h)
    {
        if (h > 0 && figures.frequenciesHz[h] == 0.0f)
            readings.harmonicLevelsDb[h] = floorDb;
        else
            smoothToward (readings.harmonicLevelsDb[h], figures.levelsDb[h], harmonicSmoothing);

        readings.harmonicFrequenciesHz[h] = figures.frequenciesHz[h];
    }

    if (probe.generatorType == ToneProbe::logSweep)
        gatherSweepPoints (probe);

    longFrameTaken = false;
    watchStrangerOutput (figures, probe);

    smoothUnlessUnmeasured (readings.thdReadingPercent, figures.thdPercent, harmonicReadingSmoothing);
    smoothToward (readings.thdPlusNoiseReadingPercent, figures.thdPlusNoisePercent, harmonicReadingSmoothing);
}

void HarmonicAnalysis::watchStrangerOutput (const HarmonicSeriesFigures& figures, const ToneProbe& probe) noexcept
{
    // Only frames taken in a row of a tone's series: a frame left out breaks the row. Without
    // a reference nothing is explained, and the tone's own window lobe reaches past its bins.
    if (! (probe.measuresSeries && probe.steadyFrame && figures.fundamental.present && spectra.frameHadReference()))
    {
        strangersWatched = 0;
        return;
    }

    double tones[2] {};
    const auto secondBin = probeToneFrequencies (probe, tones) == 2 ? binOf (tones[1], probe.sampleRate) : 0.0;
    std::rotate (recentStrangers.begin(), recentStrangers.begin() + 1, recentStrangers.end());
    recentStrangers.back() = measureStrangerOutput (spectra, figures.fundamental.bin, secondBin);
    strangersWatched = juce::jmin (strangersWatched + 1, (int) recentStrangers.size());
    strangerTonePower = spectra.frameExplained();
}

bool HarmonicAnalysis::strangerOutputInFrames (const ToneProbe& probe) const noexcept
{
    // Judged only above 0.1 % of the tone (a THD+N no linear path reads): below it, frames of a
    // clean path hold rounding alone. A path's noise sums hundreds of bins, whose power and mean
    // bin hold within a few per cent from frame to frame; a sweep's echo moves by a third of an
    // octave over the span, and an echo that starts or ends halves or doubles the power.
    // Nor does a path turn one tone into a line of its own off the harmonics, 1 % of the tone
    // or more (two tones' products are such lines): that is another tone's echo or tail.
    constexpr double judgedAbove = 1.0e-6, powerMoves = 2.0, centreMoves = 0.1;
    constexpr double lineAbove = 1.0e-4, lineShare = 0.5;

    if (strangersWatched < 1)
        return false;

    const auto& newest = recentStrangers.back();

    if (probe.generatorType != ToneProbe::twoTone && newest.strongestLobePower >= lineAbove * strangerTonePower
        && newest.strongestLobePower >= lineShare * newest.power)
        return true;

    if (strangersWatched < 2)
        return false;

    const auto& oldest = recentStrangers[recentStrangers.size() - (size_t) strangersWatched];
    const auto larger = std::max (newest.power, oldest.power);

    if (! (larger >= judgedAbove * strangerTonePower) || ! (larger > 0.0))
        return false;

    const auto smaller = std::min (newest.power, oldest.power);
    const auto centreShift = std::abs (newest.centreBin - oldest.centreBin) / std::max ({ newest.centreBin, oldest.centreBin, 1.0 });
    return smaller * powerMoves < larger || centreShift > centreMoves;
}

void HarmonicAnalysis::gatherSweepPoints (const ToneProbe& probe) noexcept
{
    // The long frame reads the low end, the hop's frame the rest: a hop may read one point of each.
    const auto switchHz = longFrameBelowBins * probe.sampleRate / hopSizes::frame;

    if (longFrameTaken)
    {
        const auto low = measureSweepPoint (longSpectra, longProbe);

        if (low.hz < switchHz)
            takeSweepPoint (low);
    }

    const auto point = measureSweepPoint (spectra, probe);

    if (point.hz >= switchHz)
        takeSweepPoint (point);
}

void HarmonicAnalysis::takeSweepPoint (const SweepPointFigures& figures) noexcept
{
    if (! figures.present || ! std::isfinite (figures.thdPercent) || ! std::isfinite (figures.fundamentalDbfs))
        return;

    // A sweep passes a grid point in a hop or two: its first reading is taken whole rather than
    // smoothed up from the floor, and later passes smooth it.
    const auto g = (size_t) nearestGridPoint (figures.hz);
    const auto first = ! sweepPointRead[g];
    sweepPointRead[g] = true;

    const auto toward = [first] (float& value, float latest, float k)
    {
        if (first)
            value = latest;
        else
            smoothToward (value, latest, k);
    };

    toward (readings.sweepThdPercent[g], figures.thdPercent, harmonicSweepSmoothing);
    toward (readings.sweepFundamentalDb[g], figures.fundamentalDbfs, harmonicSweepSmoothing);

    for (size_t k = 0; k < (size_t) HarmonicReadings::sweepHarmonics; ++k)
    {
        toward (readings.sweepHarmonicDb[k][g], figures.levelsDb[k], sweepHarmonicSmoothing);
        toward (readings.sweepAliasDb[k][g], figures.aliasDb[k], sweepHarmonicSmoothing);
    }
}

void HarmonicAnalysis::analyseTwoToneImd (const ToneProbe& probe) noexcept
{
    if (! (probe.sampleRate > 0.0))
        return;

    // Tones too close for the hop's frame are read from the long frame's average, once it holds
    // a steady span: its first reading is taken whole, since nothing was read before it.
    const auto fromLongFrame = readsProductsFromLongFrame (probe);

    if (fromLongFrame && longFramesAveraged == 0)
    {
        readings.imdReadingPercent = notYetMeasured;
        readings.imdProductDb.fill (floorDb);
        readings.imdResolvedProducts = 0;
        return;
    }

    const auto first = fromLongFrame && ! longProductsRead;
    longProductsRead = fromLongFrame;
    const auto figures = fromLongFrame ? measureLongFrameImd (longSpectra, longProbe, probe.sampleRate) : measureTwoToneImd (spectra, probe);

    // A product not told apart reads no level at once rather than falling to it.
    for (size_t i = 0; i < (size_t) curveSizes::imdProducts; ++i)
    {
        if (figures.productResolved[i] && ! first)
            smoothToward (readings.imdProductDb[i], figures.productDb[i], productSmoothing);
        else
            readings.imdProductDb[i] = figures.productResolved[i] ? figures.productDb[i] : floorDb;

        readings.imdProductHz[i] = figures.productHz[i];
    }

    if (first)
        readings.imdReadingPercent = figures.imdPercent;
    else
        smoothUnlessUnmeasured (readings.imdReadingPercent, figures.imdPercent, productSmoothing);

    readings.imdResolvedProducts = figures.resolvedProducts;
}

void HarmonicAnalysis::analyseResidualSpectrum (float peakHz, const ToneProbe& probe) noexcept
{
    if (! (probe.sampleRate > 0.0))
        return;

    const auto figures = measureResidualSpectrum (spectra, peakHz, probe);

    smoothToward (readings.residualReadingPercent, figures.percent, productSmoothing);
    smoothToward (readings.residualReadingDb, figures.levelDbfs, productSmoothing);

    for (size_t s = 0; s < (size_t) curveSizes::residualComponents; ++s)
    {
        if ((int) s < figures.slotsFilled)
        {
            readings.residualPeakHz[s] = figures.slotHz[s];
            smoothToward (readings.residualPeakDb[s], figures.slotDb[s], productSmoothing);
        }
        else
        {
            readings.residualPeakHz[s] = 0.0f;
            readings.residualPeakDb[s] = floorDb;
        }
    }
}

void HarmonicAnalysis::publish (const ToneProbe& probe) noexcept
{
    // What no gate holds back.
    shown.sweepThdPercent = readings.sweepThdPercent;
    shown.sweepFundamentalDb = readings.sweepFundamentalDb;
    shown.sweepHarmonicDb = readings.sweepHarmonicDb;
    shown.sweepAliasDb = readings.sweepAliasDb;
    shown.residualReadingPercent = readings.residualReadingPercent;
    shown.residualReadingDb = readings.residualReadingDb;
    shown.residualPeakHz = readings.residualPeakHz;
    shown.residualPeakDb = readings.residualPeakDb;

    if (! probe.measuresSeries)
    {
        steadyHops = 0;
        showSeriesNotMeasured();
        shown.seriesState = shown.productsState = liveFigureNotMeasured;
        return;
    }

    // Far less than any target that still passes a tone explains: a hard clip's square wave
    // leaves 81 % of its power explained.
    constexpr double explainedShareOfTone = 0.5;
    const auto explained = spectra.frameExplainedShare() >= explainedShareOfTone;
    // Steady readings are no evidence on their own: an echo of a sweep holds its level as it moves.
    const auto strangerMoved = strangerOutputInFrames (probe);
    const auto steady = probe.steadyFrame && explained && ! strangerMoved;

    std::rotate (recentThdPlusNoise.begin(), recentThdPlusNoise.begin() + 1, recentThdPlusNoise.end());
    recentThdPlusNoise.back() = readings.thdPlusNoiseReadingPercent;
    steadyHops = steady ? juce::jmin (steadyHops + 1, seriesAgreeHops) : 0;

    auto holds = false;

    if (steadyHops == seriesAgreeHops)
    {
        const auto [lowest, highest] = std::minmax_element (recentThdPlusNoise.begin(), recentThdPlusNoise.end());
        holds = std::isfinite (*lowest) && std::isfinite (*highest) && *highest - *lowest <= juce::jmax (0.1f * *highest, 0.001f);
    }

    if (holds)
    {
        shown.harmonicLevelsDb = readings.harmonicLevelsDb;
        shown.harmonicFrequenciesHz = readings.harmonicFrequenciesHz;
        shown.thdReadingPercent = readings.thdReadingPercent;
        shown.thdPlusNoiseReadingPercent = readings.thdPlusNoiseReadingPercent;

        // The products only while two tones play: what the last ones left decays unshown.
        if (readsProductsFromLongFrame (probe))
        {
            // Shown below, from the long frame.
        }
        else if (probe.generatorType == ToneProbe::twoTone)
        {
            shown.imdReadingPercent = readings.imdReadingPercent;
            shown.imdProductHz = readings.imdProductHz;
            shown.imdProductDb = readings.imdProductDb;
            shown.imdResolvedProducts = readings.imdResolvedProducts;
        }
        else
        {
            shown.imdReadingPercent = notYetMeasured;
            shown.imdProductHz.fill (0.0f);
            shown.imdProductDb.fill (floorDb);
            shown.imdResolvedProducts = 0;
        }

        // A total over no component told apart from its neighbours is withheld, not 0.
        const auto stateOf = [] (float total)
        { return std::isfinite (total) ? liveFigureMeasured : liveFigureWithheldUnresolved; };
        shown.seriesState = stateOf (shown.thdReadingPercent);
        shown.productsState = probe.generatorType == ToneProbe::twoTone ? stateOf (shown.imdReadingPercent) : liveFigureNotMeasured;
    }
    else
    {
        // What was shown is the steady tone's at the level it was read at: a level change (a step,
        // a level sweep's glide, which moves a nonlinear path's series on every hop) or a path
        // that moved leaves it behind, so the series is read afresh rather than kept.
        showSeriesNotMeasured();

        // Still waiting for steady frames that agree; while the tone held still, an output that
        // moved or that the tone explains less than half of is something else coming out.
        const auto echo = ! steady && (probe.outputMovedAlone || strangerMoved || (probe.steadyFrame && ! explained));
        shown.seriesState = echo ? liveFigureWithheldEcho : liveFigureMeasuring;
        shown.productsState = probe.generatorType == ToneProbe::twoTone ? shown.seriesState : liveFigureNotMeasured;
    }

    if (readsProductsFromLongFrame (probe))
        publishLongFrameProducts (strangerMoved);

    showOnlyMeasuredFigures();
}

void HarmonicAnalysis::showOnlyMeasuredFigures() noexcept
{
    // A figure shows only under "measured": one kept from before, or read while its family
    // waits or is withheld, would be a value the page says is not the path's.
    // The harmonics' frequencies are where they would lie, not readings: they stay.
    if (shown.seriesState != liveFigureMeasured)
    {
        shown.harmonicLevelsDb.fill (floorDb);
        shown.harmonicLevelsDb[0] = 0.0f;
        shown.thdReadingPercent = shown.thdPlusNoiseReadingPercent = notYetMeasured;
    }

    if (shown.productsState != liveFigureMeasured)
    {
        shown.imdReadingPercent = notYetMeasured;
        shown.imdProductHz.fill (0.0f);
        shown.imdProductDb.fill (floorDb);
        shown.imdResolvedProducts = 0;
    }
}

void HarmonicAnalysis::publishLongFrameProducts (bool strangerMoved) noexcept
{
    // The products of tones too close for the hop's frame, once readings of the long frame's
    // average agree over productsAgreeHops in a row; a level step keeps what was shown until
    // they agree again. THD stays not measured: each harmonic of the first tone has its own
    // products within the hop frame's bin, and the long frame's band holds only the lowest
    // harmonics, folded onto by those above it.
    std::rotate (recentImd.begin(), recentImd.begin() + 1, recentImd.end());
    recentImd.back() = longProductsRead && ! strangerMoved ? readings.imdReadingPercent : notYetMeasured;
    const auto [lowest, highest] = std::minmax_element (recentImd.begin(), recentImd.end());

    if (std::isfinite (*lowest) && std::isfinite (*highest) && *highest - *lowest <= juce::jmax (0.1f * *highest, 0.001f))
    {
        longProductsShown = true;
        shown.imdReadingPercent = readings.imdReadingPercent;
        shown.imdProductHz = readings.imdProductHz;
        shown.imdProductDb = readings.imdProductDb;
        shown.imdResolvedProducts = readings.imdResolvedProducts;
    }
    else if (! longProductsShown)
    {
        shown.imdReadingPercent = notYetMeasured;
        shown.imdProductHz.fill (0.0f);
        shown.imdProductDb.fill (floorDb);
        shown.imdResolvedProducts = 0;
    }

    // The long span judges its own frames (an onset, a level step or an echo restarts its
    // average): the hop's judgement of its short frames, which a partner near 0 Hz moves on any
    // nonlinear path, says nothing of it.
    shown.productsState = ! longProductsShown ? liveFigureMeasuring : std::isfinite (shown.imdReadingPercent) ? liveFigureMeasured
                                                                                                              : liveFigureWithheldUnresolved;
}

void HarmonicAnalysis::showSeriesNotMeasured() noexcept
{
    shown.harmonicLevelsDb.fill (floorDb);
    shown.harmonicLevelsDb[0] = 0.0f;
    shown.harmonicFrequenciesHz.fill (0.0f);
    shown.thdReadingPercent = shown.thdPlusNoiseReadingPercent = shown.imdReadingPercent = notYetMeasured;
    shown.imdProductHz.fill (0.0f);
    shown.imdProductDb.fill (floorDb);
    shown.imdResolvedProducts = 0;
}

//==============================================================================
void HarmonicAnalysis::decayResidualOutputs() noexcept
{
    smoothToward (readings.residualReadingPercent, 0.0f, decay);
    smoothToward (readings.residualReadingDb, floorDb, decay);

    for (auto& hz : readings.residualPeakHz)
        smoothToward (hz, 0.0f, decay);

    for (auto& db : readings.residualPeakDb)
        smoothToward (db, floorDb, decay);
}

void HarmonicAnalysis::decayIntermodulationOutputs() noexcept
{
    smoothUnlessUnmeasured (readings.imdReadingPercent, 0.0f, decay);
    readings.imdResolvedProducts = 0;

    for (auto& hz : readings.imdProductHz)
        smoothToward (hz, 0.0f, decay);

    for (auto& db : readings.imdProductDb)
        smoothToward (db, floorDb, decay);
}
