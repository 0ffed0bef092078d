// The tone analysers of the hop: harmonic series, two-tone intermodulation and residual spectrum.
#include "analysis/HarmonicAnalysis.h"

#include "analysis/FrequencyGrid.h"
#include "analysis/LevelMaths.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace levelMaths;

namespace
{
constexpr int lastBin = hopSizes::bins - 1;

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

constexpr float harmonicSmoothing = 0.2f;
constexpr float readingSmoothing = 0.16f;
constexpr float sweepSmoothing = 0.26f;
constexpr float sweepHarmonicSmoothing = 0.28f;
constexpr float productSmoothing = 0.18f;
constexpr float decay = 0.12f;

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

double binOf (double hz, double sampleRate) noexcept
{
    return hz * hopSizes::frame / sampleRate;
}

/** The bins within lobeHalfWidthBins of a fractional position, within 1..frame/2. */
struct LobeBins
{
    int lo, hi;

    explicit LobeBins (double position) noexcept
        : lo (std::max (1, (int) std::floor (position - lobeHalfWidthBins) + 1))
        , hi (std::min (lastBin, (int) std::ceil (position + lobeHalfWidthBins) - 1))
    {
    }
};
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
    const auto bin = juce::jlimit (1, lastBin, (int) std::lround (position));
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
struct HarmonicAnalysis::Fundamental
{
    double bin = 1.0; // fractional
    double hz = 0.0;
    double power = 0.0; // of its lobe in the measured spectrum
    double amplitude = 1.0e-6;
    bool present = false; // at -120 dBFS or above
};

HarmonicAnalysis::HarmonicAnalysis()
    : measuredPower ((size_t) hopSizes::bins, 0.0f)
    , unexplainedPower ((size_t) hopSizes::bins, 0.0f)
{
}

void HarmonicAnalysis::reset() noexcept
{
    readings = {};
    std::fill (measuredPower.begin(), measuredPower.end(), 0.0f);
    std::fill (unexplainedPower.begin(), unexplainedPower.end(), 0.0f);
}

HarmonicAnalysis::Fundamental HarmonicAnalysis::findFundamental (float hz, const ToneProbe& probe) const noexcept
{
    const auto* power = measuredPower.data();
    Fundamental f;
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

//==============================================================================
void HarmonicAnalysis::takeFrame (const std::complex<float>* reference, const std::complex<float>* measured, const ToneProbe& probe) noexcept
{
    for (int k = 0; k <= lastBin; ++k)
        smoothToward (measuredPower[(size_t) k], std::norm (measured[k]), 1.0f - probe.averaging);

    if (probe.generatorType != ToneProbe::twoTone || ! (probe.sampleRate > 0.0))
    {
        removeExplainedPart (0, lastBin, reference, measured, probe.averaging);
        return;
    }

    // The path's gain differs at the two tones (a delay turns 60 Hz and 7 kHz by different
    // angles), so each tone's half of the spectrum is explained by its own gain.
    const auto rate = probe.sampleRate;
    const auto first = limitToBand (probe.frequencyHz, rate);
    const auto second = limitToBand (first * secondToneRatio, rate);
    const auto split = juce::jlimit (0, lastBin - 1, (int) std::floor ((binOf (first, rate) + binOf (second, rate)) * 0.5));

    removeExplainedPart (0, split, reference, measured, probe.averaging);
    removeExplainedPart (split + 1, lastBin, reference, measured, probe.averaging);
}

void HarmonicAnalysis::removeExplainedPart (int lo, int hi, const std::complex<float>* reference, const std::complex<float>* measured, float averaging) noexcept
{
    // Least-squares gain of the measured bins on the reference bins: the complex gain at the
    // probe, since the probe's lobe holds nearly all of the reference's power.
    std::complex<double> cross {};
    double referencePower = 0.0;

    for (int k = lo; k <= hi; ++k)
    {
        cross += std::complex<double> (std::conj (reference[k]) * measured[k]);
        referencePower += std::norm (reference[k]);
    }

    const auto gain = referencePower >= silentTonePower ? std::complex<float> (cross / referencePower) : std::complex<float> {};

    for (int k = lo; k <= hi; ++k)
        smoothToward (unexplainedPower[(size_t) k], std::norm (measured[k] - gain * reference[k]), 1.0f - averaging);
}

//==============================================================================
void HarmonicAnalysis::analyseHarmonicSeries (float peakHz, const ToneProbe& probe) noexcept
{
    const auto type = probe.generatorType;
    const auto probeHz = type == ToneProbe::sine || type == ToneProbe::levelSweep || type == ToneProbe::twoTone ? probe.frequencyHz : peakHz;
    const auto f = findFundamental (probeHz, probe);
    const auto* unexplained = unexplainedPower.data();
    const auto toHz = probe.sampleRate / hopSizes::frame;

    std::array<float, curveSizes::harmonics> levels {};
    double harmonicPower = 0.0;

    for (int h = 1; h <= curveSizes::harmonics; ++h)
    {
        const auto position = std::min (h * f.bin, (double) lastBin);

        if (h >= 2)
        {
            const auto power = toneLobePower (unexplained, position) + 1.0e-12;
            harmonicPower += power;
            levels[(size_t) h - 1] = f.present ? ratioDb (std::sqrt (power), f.amplitude) : floorDb;
        }

        smoothToward (readings.harmonicLevelsDb[(size_t) h - 1], levels[(size_t) h - 1], harmonicSmoothing);
        readings.harmonicFrequenciesHz[(size_t) h - 1] = (float) (position * toHz);
    }

    // Noise and distortion: everything the linear response leaves, but DC (bins 0 and 1 hold
    // its window lobe) and the fundamental's own lobe.
    double noisePower = 0.0;

    for (int k = 2; k <= lastBin; ++k)
        if (std::abs (k - f.bin) >= lobeHalfWidthBins)
            noisePower += unexplained[k];

    const auto amplitude = std::max (f.amplitude, 1.0e-6);
    const auto thd = f.present ? (float) (std::sqrt (harmonicPower) * 100.0 / amplitude) : 0.0f;
    const auto thdPlusNoise = f.present ? (float) (std::sqrt (noisePower) * 100.0 / amplitude) : 0.0f;

    if (type == ToneProbe::logSweep)
        updateSweepHarmonics (f, thd, levels.data());

    smoothToward (readings.thdReadingPercent, thd, readingSmoothing);
    smoothToward (readings.thdPlusNoiseReadingPercent, thdPlusNoise, readingSmoothing);
}

void HarmonicAnalysis::updateSweepHarmonics (const Fundamental& f, float thdPercent, const float* levelsDb) noexcept
{
    const auto g = (size_t) nearestGridPoint (f.hz);
    const auto fundamentalDbfs = (float) (20.0 * std::log10 (std::max (std::sqrt (f.power / fullScaleSinePower), 1.0e-9)));

    smoothToward (readings.sweepThdPercent[g], thdPercent, sweepSmoothing);
    smoothToward (readings.sweepFundamentalDb[g], juce::jlimit (-120.0f, 24.0f, fundamentalDbfs), sweepSmoothing);

    for (size_t k = 0; k < (size_t) HarmonicReadings::sweepHarmonics; ++k)
        smoothToward (readings.sweepHarmonicDb[k][g], levelsDb[k], sweepHarmonicSmoothing);
}

//==============================================================================
void HarmonicAnalysis::analyseTwoToneImd (const ToneProbe& probe) noexcept
{
    const auto rate = probe.sampleRate;

    if (! (rate > 0.0))
        return;

    const auto first = limitToBand (probe.frequencyHz, rate);
    const auto second = limitToBand (first * secondToneRatio, rate);
    const auto tone = findFundamental ((float) first, probe);
    const auto toneAmplitude = std::max (tone.amplitude, 1.0e-6);
    double productPower = 0.0;

    // f1 - f2, f1 + f2, f1 - 2 f2, ... f1 + 4 f2, each read where it lies rather than at the
    // strongest bin nearby, which for close tones is the first tone itself; and from its nearest
    // bin alone, since the products of a 7 kHz and 60 Hz pair lie 2.6 bins apart at 48 kHz and
    // their lobes overlap.
    for (int i = 0; i < curveSizes::imdProducts; ++i)
    {
        const auto order = i / 2 + 1;
        const auto hz = limitToBand (tone.hz + (i % 2 == 0 ? -order : order) * second, rate);
        const auto power = toneBinPower (unexplainedPower.data(), binOf (hz, rate)) + 1.0e-12;

        productPower += power;
        smoothToward (readings.imdProductDb[(size_t) i], tone.present ? ratioDb (std::sqrt (power), toneAmplitude) : floorDb, productSmoothing);
        readings.imdProductHz[(size_t) i] = (float) hz;
    }

    smoothToward (readings.imdReadingPercent, tone.present ? (float) (std::sqrt (productPower) * 100.0 / toneAmplitude) : 0.0f, productSmoothing);
}

//==============================================================================
void HarmonicAnalysis::analyseResidualSpectrum (float peakHz, const ToneProbe& probe) noexcept
{
    const auto type = probe.generatorType;
    const auto rate = probe.sampleRate;

    if (! (rate > 0.0))
        return;

    const auto probeHz = type == ToneProbe::sine || type == ToneProbe::levelSweep ? probe.frequencyHz : peakHz;
    const auto f = findFundamental (probeHz, probe);
    const auto* unexplained = unexplainedPower.data();
    const auto toneAmplitude = std::max (f.amplitude, 1.0e-6);
    const auto logSweep = type == ToneProbe::logSweep;

    // DC, the fundamental and harmonics 2..10 (their whole lobes) are not residual.
    std::array<bool, hopSizes::bins> excluded {};
    excluded[0] = excluded[1] = true;

    const auto exclude = [&excluded] (double position)
    {
        const LobeBins lobe (position);
        std::fill (excluded.begin() + lobe.lo, excluded.begin() + std::max (lobe.lo, lobe.hi + 1), true);
    };

    exclude (f.bin);

    std::array<float, HarmonicReadings::sweepHarmonics + 1> aliasDb; // by harmonic number
    aliasDb.fill (floorDb);

    for (int h = 2; h <= curveSizes::harmonics; ++h)
    {
        exclude (std::min (h * f.bin, (double) lastBin));

        if (logSweep && h <= HarmonicReadings::sweepHarmonics && h * f.hz > rate * 0.5)
        {
            const auto aliasHz = limitToBand (aliasFrequencyHz (h * f.hz, rate), rate);
            const auto power = toneLobePower (unexplained, binOf (aliasHz, rate)) + 1.0e-12;
            aliasDb[(size_t) h] = f.present ? ratioDb (std::sqrt (power), toneAmplitude) : floorDb;
        }
    }

    // The residual starts at 2 kHz, or 1.5 x the fundamental when that is higher. A bin takes
    // a slot only when it would read above the -120 dB floor.
    const auto lowestHz = std::max (1.5 * f.hz, 2000.0);
    const auto slotFloor = f.present ? f.power * 1.0e-12 : std::numeric_limits<double>::infinity();
    std::array<double, curveSizes::residualComponents> slotPower {};
    std::array<int, curveSizes::residualComponents> slotBin {};
    double residualPower = 0.0;

    for (int m = 1; m <= lastBin; ++m)
    {
        if (excluded[(size_t) m] || m * rate / hopSizes::frame < lowestHz)
            continue;

        const double power = unexplained[m];
        residualPower += power;

        if (power <= slotFloor)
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

    smoothToward (readings.residualReadingPercent, f.present ? (float) (std::sqrt (residualPower) * 100.0 / std::max (std::sqrt (f.power), 1.0e-6)) : 0.0f, productSmoothing);
    smoothToward (readings.residualReadingDb, (float) (10.0 * std::log10 (std::max (residualPower / fullScaleSinePower, 1.0e-12))), productSmoothing);

    for (size_t s = 0; s < slotPower.size(); ++s)
    {
        if (slotPower[s] > 0.0)
        {
            readings.residualPeakHz[s] = (float) (slotBin[s] * rate / hopSizes::frame);
            smoothToward (readings.residualPeakDb[s], ratioDb (std::sqrt (slotPower[s] + 1.0e-12), toneAmplitude), productSmoothing);
        }
        else
        {
            readings.residualPeakHz[s] = 0.0f;
            readings.residualPeakDb[s] = floorDb;
        }
    }

    if (logSweep)
    {
        const auto g = (size_t) nearestGridPoint (f.hz);

        for (size_t k = 0; k < (size_t) HarmonicReadings::sweepHarmonics; ++k)
            smoothToward (readings.sweepAliasDb[k][g], aliasDb[k + 1], sweepHarmonicSmoothing);
    }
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
    smoothToward (readings.imdReadingPercent, 0.0f, decay);

    for (auto& hz : readings.imdProductHz)
        smoothToward (hz, 0.0f, decay);

    for (auto& db : readings.imdProductDb)
        smoothToward (db, floorDb, decay);
}
