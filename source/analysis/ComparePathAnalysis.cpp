// The compare paths of plug-in B and of the A/B difference, measured one block at a time.
#include "analysis/ComparePathAnalysis.h"

#include "analysis/FrequencyGrid.h"
#include "analysis/LevelCurveAnalysis.h"
#include "analysis/LevelMaths.h"

#include <algorithm>
#include <cmath>

using namespace levelMaths;

namespace
{
constexpr int frameSize = hopSizes::frame;
constexpr int binCount = hopSizes::bins;

// The level curve of one block fills fast: 0.1 of the way per sample, and covered after 5.
constexpr float levelCurveSmoothing = 0.1f;
constexpr float levelCurveWeightStep = 0.04f;
constexpr float sweepSmoothing = 0.26f;

/** Mono samples of a buffer: channel 0, the mean of channels 0 and 1 when there are two or more, 0 without channels. */
struct MonoReader
{
    // second stays null for a one-channel buffer, and first stays null for one without channels,
    // which then reads as silence.
    const float* first = nullptr;
    const float* second = nullptr;

    explicit MonoReader (const juce::AudioBuffer<float>& buffer) noexcept
    {
        if (buffer.getNumChannels() > 0)
            first = buffer.getReadPointer (0);

        if (buffer.getNumChannels() > 1)
            second = buffer.getReadPointer (1);
    }

    float operator() (int i) const noexcept
    {
        // With two or more channels this is the mean of the first two, so 0.4 and -0.2 read as
        // 0.1; further channels are ignored.
        if (second != nullptr)
            return (first[i] + second[i]) * 0.5f;

        return first != nullptr ? first[i] : 0.0f;
    }
};

// Only the settings the tone measurements read are copied; every other field keeps ToneProbe's
// default.
ToneProbe toneProbeOf (const ComparePathSettings& settings) noexcept
{
    ToneProbe probe;
    probe.sampleRate = settings.sampleRate;
    probe.generatorType = settings.generatorType;
    probe.frequencyHz = settings.generatorFrequencyHz;
    probe.precisionHarmonics = settings.precisionHarmonics;
    probe.averaging = 0.0f; // this block alone
    return probe;
}
} // namespace

//==============================================================================
CompareSignalRing::CompareSignalRing()
    : reference ((size_t) size, 0.0f)
    , measured ((size_t) size, 0.0f)
    , left ((size_t) size, 0.0f)
    , right ((size_t) size, 0.0f)
{
}

// After clearing, copyTail finds filled at 0 and gives frames of zeros until new blocks arrive.
void CompareSignalRing::clear() noexcept
{
    for (auto* ring : { &reference, &measured, &left, &right })
        std::fill (ring->begin(), ring->end(), 0.0f);

    writeIndex = filled = 0;
}

void CompareSignalRing::take (const juce::AudioBuffer<float>& referenceBlock, const juce::AudioBuffer<float>& measuredBlock, int n) noexcept
{
    const MonoReader referenceMono (referenceBlock), measuredMono (measuredBlock);
    const auto* first = measuredBlock.getNumChannels() > 0 ? measuredBlock.getReadPointer (0) : nullptr;
    // A one-channel measured block writes its only channel to both left and right; one without
    // channels writes zeros.
    const auto* second = measuredBlock.getNumChannels() > 1 ? measuredBlock.getReadPointer (1) : first;

    // Of a block longer than the ring only its end stays.
    for (int k = std::max (0, n - size); k < n; ++k)
    {
        const auto i = (size_t) writeIndex;
        reference[i] = referenceMono (k);
        measured[i] = measuredMono (k);
        left[i] = first != nullptr ? first[k] : 0.0f;
        right[i] = second != nullptr ? second[k] : 0.0f;
        writeIndex = (writeIndex + 1) % size;
    }

    // filled counts the whole block even when only its end was kept, capped at the ring's size.
    filled = std::min (size, filled + n);
}

void CompareSignalRing::copyTail (const std::vector<float>& ring, int back, int count, float* frame, int frameSize) const noexcept
{
    // The count is limited so that no slot older than what the ring holds is read. The frame's
    // start is zero-padded so the newest samples sit at its end.
    count = juce::jlimit (0, std::min (frameSize, filled - back), count);
    std::fill (frame, frame + frameSize - count, 0.0f);

    // Index of the oldest copied sample, folded twice so that a negative remainder wraps. With
    // writeIndex 10, back 0 and count 16 it is size - 6, and the copy runs over the wrap up to
    // slot 9.
    const auto start = ((writeIndex - back - count) % size + size) % size;

    for (int j = 0; j < count; ++j)
        frame[frameSize - count + j] = ring[(size_t) ((start + j) % size)];
}

//==============================================================================
ComparePathAnalysis::ComparePathAnalysis()
    : referenceFrame ((size_t) frameSize)
    , measuredFrame ((size_t) frameSize)
    , leftFrame ((size_t) frameSize)
    , rightFrame ((size_t) frameSize)
    , silentFrame ((size_t) frameSize)
    , referenceBins ((size_t) binCount)
    , measuredBins ((size_t) binCount)
    , leftBins ((size_t) binCount)
    , rightBins ((size_t) binCount)
    , unusedBins ((size_t) binCount)
    , referencePower ((size_t) binCount)
    , measuredPower ((size_t) binCount)
    , leftPower ((size_t) binCount)
    , rightPower ((size_t) binCount)
    , midPower ((size_t) binCount)
    , sidePower ((size_t) binCount)
    , transfer ((size_t) binCount)
    , cross ((size_t) binCount)
{
    // Grid frequencies and level-curve inputs depend on nothing else, so they are computed once
    // here.
    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
        gridHz[(size_t) i] = (float) gridFrequencyHz (i);

    for (int i = 0; i < curveSizes::levelCurveBins; ++i)
        levelCurveInputs[(size_t) i] = levelCurveInputDb (i);
}

// Sweep curves, per-path delays and rings all go, so the next block of each path starts from
// silence and a zero delay.
void ComparePathAnalysis::reset() noexcept
{
    sweeps = {};
    delays = {};

    for (auto& ring : rings)
        ring.clear();
}

void ComparePathAnalysis::analyseComparePath (int path,
    const ComparePathSettings& settings,
    const ComparePathSource& source,
    const juce::AudioBuffer<float>& reference,
    const juce::AudioBuffer<float>& measured,
    CompareTraceResult& result,
    bool blockTakenIn) noexcept
{
    // Cleared first, so an empty block or a non-positive rate returns a result that is not valid.
    result = CompareTraceResult {};

    const auto n = std::min (reference.getNumSamples(), measured.getNumSamples());
    const auto rate = settings.sampleRate;

    if (n <= 0 || ! (rate > 0.0))
        return;

    path = juce::jlimit (0, pathCount - 1, path);

    // A caller that already fed this block through takeBlock passes blockTakenIn, so the ring does
    // not take the same samples twice.
    if (! blockTakenIn)
        takeBlock (path, settings, reference, measured);

    result.valid = true;
    result.label = source.label;
    result.pluginName = source.pluginName;
    result.pluginMaker = source.pluginMaker;
    result.processMs = source.processMs;
    result.peakMs = source.peakMs;
    result.cpuPercent = source.cpuPercent;
    result.blockSize = source.blockSize;
    result.latencyMs = source.latencyMs;

    // These floors stay in the four stereo spectra when the measured block has one channel.
    for (auto* curve : { result.leftSpectrumDb, result.rightSpectrumDb, result.midSpectrumDb, result.sideSpectrumDb })
        std::fill (curve, curve + curveSizes::frequencyGrid, floorDb);

    std::fill (std::begin (result.levelCurveOutputDb), std::end (result.levelCurveOutputDb), floorDb);
    std::fill (std::begin (result.measuredEnvelopeDb), std::end (result.measuredEnvelopeDb), floorDb);

    // Every decimation-th sample becomes a history point, at most curveSizes::history of them. A
    // block shorter than the history gives a decimation of 1 and only n points.
    const auto decimation = std::max (1, n / curveSizes::history);
    const auto points = takeSamples (reference, measured, n, decimation, rate, result);
    result.attackMs = measureEnvelopeStepMs (points, referenceEnvelopeDb.data(), result.measuredEnvelopeDb, decimation, rate, true);
    result.releaseMs = measureEnvelopeStepMs (points, referenceEnvelopeDb.data(), result.measuredEnvelopeDb, decimation, rate, false);

    const auto stereo = measured.getNumChannels() >= 2;
    // These first frames are unaligned: the spectra, the transfer and the delay are read from
    // them.
    takeFrames (path, 0);
    transformFrames (stereo);
    readGridAt (rate);

    if (stereo)
    {
        SpectrumBinLevels left (leftPower.data()), right (rightPower.data()), mid (midPower.data()), side (sidePower.data());

        for (size_t i = 0; i < (size_t) curveSizes::frequencyGrid; ++i)
        {
            result.leftSpectrumDb[i] = readBins[i].levelDb (left);
            result.rightSpectrumDb[i] = readBins[i].levelDb (right);
            result.midSpectrumDb[i] = readBins[i].levelDb (mid);
            result.sideSpectrumDb[i] = readBins[i].levelDb (side);
        }
    }

    // The transfer is measured before any realignment, so its phase and group delay keep the
    // path's delay.
    measureTransfer (settings, result);

    // A frame with leading zeros windows its signal off-centre, which shifts the correlation's peak.
    const auto delay = delays[(size_t) path] = rings[(size_t) path].filled >= frameSize ? findDelay() : 0;

    // Distortion and residual are read from frames lined up by that delay: a delayed linear
    // path explains all of its measured frame by the reference then.
    if (delay != 0)
    {
        // The realigned frames replace the first ones, so measureTones reads bins with the delay
        // taken out.
        takeFrames (path, delay);
        transformFrames (stereo);
    }

    // Sweep curves are not gathered here, because takeBlock already gathers a point for each
    // block.
    measureTones (path, settings, false, result);
    // Replaces takeSamples' unaligned gain when there is a delay and the ring holds enough
    // samples.
    measureAlignedGain (path, delay, n, result);
    measureLevelCurve (result);
}

int ComparePathAnalysis::findDelay() noexcept
{
    // The peak of the frames' cross-correlation: weighed by the reference's power, so bins the
    // reference hardly reaches (where the transfer is noise) cannot place it. A tone's peak is
    // ambiguous by whole periods, and any of them lines the tone up.
    for (size_t k = 0; k < (size_t) binCount; ++k)
        cross[k] = measuredBins[k] * std::conj (referenceBins[k]);

    const auto peak = correlation.compute (cross.data());
    // Lags past half a frame read as negative: a peak at frameSize - 96 gives -96, and one at 96
    // gives 96. takeFrames then takes the reference frame that many samples earlier, or the
    // measured frame for a negative value.
    return peak <= frameSize / 2 ? peak : peak - frameSize;
}

void ComparePathAnalysis::measureAlignedGain (int path, int delay, int n, CompareTraceResult& result) const noexcept
{
    // The block against the reference that went into it, rather than the reference of the same block.
    const auto& ring = rings[(size_t) path];
    const auto referenceBack = std::max (delay, 0), measuredBack = std::max (-delay, 0);

    // With no delay, the block's own gain from takeSamples stands; the check also keeps both sums
    // inside what the ring holds.
    if (delay == 0 || n + std::max (referenceBack, measuredBack) > ring.filled)
        return;

    const auto sumOfSquares = [&ring, n] (const std::vector<float>& samples, int back)
    {
        double sum = 0.0;
        // Adding twice the ring's size keeps the index positive, since n plus back is at most
        // filled, which never exceeds the size.
        const auto start = ring.writeIndex - back - n + 2 * CompareSignalRing::size;

        for (int j = 0; j < n; ++j)
        {
            const auto x = (double) samples[(size_t) ((start + j) % CompareSignalRing::size)];
            sum += x * x;
        }

        return sum;
    };

    const auto referenceSquares = sumOfSquares (ring.reference, referenceBack);
    const auto measuredSquares = sumOfSquares (ring.measured, measuredBack);
    result.gainDb = toDb (std::sqrt (measuredSquares / n)) - toDb (std::sqrt (referenceSquares / n));
}

void ComparePathAnalysis::takeBlock (int path, const ComparePathSettings& settings, const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured) noexcept
{
    const auto n = std::min (reference.getNumSamples(), measured.getNumSamples());
    path = juce::jlimit (0, pathCount - 1, path);

    if (n <= 0)
        return;

    rings[(size_t) path].take (reference, measured, n);

    // Only a log sweep is followed block by block. Its frames are taken at the delay the last
    // analysis found for this path, so the sweep curve gets a point for every block, not only for
    // the analysed ones.
    if (settings.generatorType != ToneProbe::logSweep || ! (settings.sampleRate > 0.0))
        return;

    takeFrames (path, delays[(size_t) path]);
    transformFrames (measured.getNumChannels() >= 2);
    measureSeries (toneProbeOf (settings), strongestAudibleHz (settings.sampleRate));
    gatherSweep (path, settings);
}

int ComparePathAnalysis::takeSamples (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured, int n, int decimation, double rate, CompareTraceResult& result) noexcept
{
    const MonoReader referenceMono (reference), measuredMono (measured);

    // Peak followers with a 30 ms fall, starting from silence on every block.
    const auto fall = std::exp (-1.0 / std::max (0.03 * rate, 1.0));
    // At 48 kHz: 0.03 × 48000 = 1440 samples, fall = exp(-1/1440) ≈ 0.99931 and fallDb ≈ -0.00603
    // dB per sample, which is 8.69 dB over the 30 ms. The floor of one sample guards very low
    // rates.
    const auto fallDb = 20.0 * std::log10 (fall);
    PeakFollowerDb<double> referenceFollower, measuredFollower;
    double referenceSquares = 0.0, measuredSquares = 0.0;
    float peak = 0.0f;
    int points = 0;

    for (int k = 0; k < n; ++k)
    {
        const auto r = referenceMono (k);
        const auto m = measuredMono (k);

        peak = std::max (peak, std::abs (m));
        referenceSquares += (double) r * r;
        measuredSquares += (double) m * m;
        const auto referenceDb = referenceFollower.push (std::abs (r), fall, fallDb);
        const auto measuredDb = measuredFollower.push (std::abs (m), fall, fallDb);
        // Every sample goes into the level curve, not only the decimated ones.
        addLevelCurveSample (result.levelCurveOutputDb, result.levelCurveCoverage, referenceDb, measuredDb, levelCurveSmoothing, levelCurveWeightStep);

        if (k % decimation == 0 && points < curveSizes::history)
        {
            result.measuredWaveform[points] = juce::jlimit (-1.0f, 1.0f, m);
            // Envelopes are held to -72..+6 dB and the waveform to ±1.
            referenceEnvelopeDb[(size_t) points] = juce::jlimit (-72.0f, 6.0f, referenceDb);
            result.measuredEnvelopeDb[points] = juce::jlimit (-72.0f, 6.0f, measuredDb);
            ++points;
        }
    }

    result.measuredPeakDb = toDb (peak);
    result.measuredRmsDb = toDb (std::sqrt (measuredSquares / n));
    // Compares reference and measured over the same samples, with no delay taken out.
    result.gainDb = result.measuredRmsDb - toDb (std::sqrt (referenceSquares / n));
    return points;
}

void ComparePathAnalysis::takeFrames (int path, int delay) noexcept
{
    // The measured frame ends at the newest sample and the reference frame `delay` samples
    // earlier (a negative delay the other way round); both hold as many samples as the ring
    // has for that, at their ends after leading zeros.
    const auto& ring = rings[(size_t) path];
    const auto referenceBack = std::max (delay, 0), measuredBack = std::max (-delay, 0);
    // Both frames get the same count, limited by the one further back. With 3000 samples held and
    // a delay of 200, each ends in 2800 samples, for a frame at least that long.
    const auto count = std::min (frameSize, ring.filled - std::max (referenceBack, measuredBack));

    ring.copyTail (ring.reference, referenceBack, count, referenceFrame.data(), frameSize);
    const auto range = juce::FloatVectorOperations::findMinAndMax (referenceFrame.data(), frameSize);
    // The reference frame's largest magnitude, which measureSeries hands to the tone measurements
    // as referencePeak.
    referenceFramePeak = juce::jmax (-range.getStart(), range.getEnd());
    ring.copyTail (ring.measured, measuredBack, count, measuredFrame.data(), frameSize);
    ring.copyTail (ring.left, measuredBack, count, leftFrame.data(), frameSize);
    ring.copyTail (ring.right, measuredBack, count, rightFrame.data(), frameSize);
}

void ComparePathAnalysis::transformFrames (bool stereo) noexcept
{
    if (stereo)
    {
        // The measured mono signal is the mid signal, so left and right give all four spectra.
        transform.transform (referenceFrame.data(), leftFrame.data(), referenceBins.data(), leftBins.data());
        // Each call transforms two real frames at once; right is paired with the zero-filled
        // silentFrame, and its partner's bins are thrown away.
        transform.transform (rightFrame.data(), silentFrame.data(), rightBins.data(), unusedBins.data());

        for (size_t k = 0; k < (size_t) binCount; ++k)
        {
            // By linearity, the mean of the left and right bins equals the transform of the
            // measured mono frame, so that frame is not transformed itself; side is half their
            // difference.
            measuredBins[k] = (leftBins[k] + rightBins[k]) * 0.5f;
            leftPower[k] = std::norm (leftBins[k]);
            rightPower[k] = std::norm (rightBins[k]);
            midPower[k] = std::norm (measuredBins[k]);
            sidePower[k] = std::norm ((leftBins[k] - rightBins[k]) * 0.5f);
        }
    }
    else
    {
        transform.transform (referenceFrame.data(), measuredFrame.data(), referenceBins.data(), measuredBins.data());
    }

    for (size_t k = 0; k < (size_t) binCount; ++k)
    {
        referencePower[k] = std::norm (referenceBins[k]);
        measuredPower[k] = std::norm (measuredBins[k]);
        // Per bin, measured over reference: the cross term divided by the reference's power,
        // floored at 1e-12 so that silent reference bins cause no division by zero.
        transfer[k] = measuredBins[k] * std::conj (referenceBins[k]) / std::max (1.0e-12f, referencePower[k]);
    }
}

float ComparePathAnalysis::strongestAudibleHz (double rate) const noexcept
{
    auto bin = 1;
    auto best = 0.0f;

    // Only bins from 20 Hz to 20 kHz compete, where bin k lies at k × rate / frameSize Hz; with
    // none above zero power, bin 1 is returned.
    for (int k = 1; k < binCount; ++k)
    {
        const auto hz = k * rate / frameSize;

        if (hz >= 20.0 && hz <= 20000.0 && measuredPower[(size_t) k] > best)
        {
            bin = k;
            best = measuredPower[(size_t) k];
        }
    }

    return (float) (bin * rate / frameSize);
}

void ComparePathAnalysis::readGridAt (double rate) noexcept
{
    // Bin positions depend only on the rate, so they are recomputed only when it changes.
    if (rate == readRate)
        return;

    // The spectra reach 0.475 x the rate; the grid's points above read there.
    for (size_t i = 0; i < (size_t) curveSizes::frequencyGrid; ++i)
    {
        // At 48 kHz the cap is 22,800 Hz, and every grid point above it reads the bin there.
        readHz[i] = (float) std::min (gridFrequencyHz ((int) i), 0.475 * rate);
        readBins[i] = SpectrumBinPosition::of (readHz[i], rate);
    }

    readRate = rate;
}

void ComparePathAnalysis::measureTransfer (const ComparePathSettings& settings, CompareTraceResult& result) noexcept
{
    const auto rate = settings.sampleRate;

    // Slopes and the smoothing go by the grid's own frequencies.
    TransferGrid grid;
    grid.readHz = readHz.data();
    grid.slopeHz = gridHz.data();
    grid.unwrapPhase = settings.phaseUnwrap;
    grid.normalisePhase = settings.phaseNormalize;
    transferGridCurves (transfer.data(), rate, grid, rawPhase.data(), result.magnitudeDb, result.phaseDeg, result.groupDelayMs);
    smoothMagnitudeOctaves (settings.magnitudeSmoothing, gridHz.data(), result.magnitudeDb);

    impulse.centreOn (impulse.compute (transfer.data()), result.impulseResponse);
}

HarmonicSeriesFigures ComparePathAnalysis::measureSeries (const ToneProbe& probe, float peakHz) noexcept
{
    auto framed = probe;
    // The probe is copied, so the frame's peak is added without touching the caller's probe.
    framed.referencePeak = referenceFramePeak;
    tones.takeFrame (referenceBins.data(), measuredBins.data(), framed);
    return measureHarmonicSeries (tones, peakHz, probe);
}

void ComparePathAnalysis::gatherSweep (int path, const ComparePathSettings& settings) noexcept
{
    auto& pathSweeps = sweeps[(size_t) juce::jlimit (0, pathCount - 1, path)];

    if (settings.generatorType != ToneProbe::logSweep)
        return;

    // Read as the A path reads its sweep: the whole frame's stretch of it.
    const auto point = measureSweepPoint (tones, toneProbeOf (settings));

    // A block the plug-in turned to NaN would stay in the curves until B is loaded again.
    if (point.present && std::isfinite (point.thdPercent) && std::isfinite (point.fundamentalDbfs))
    {
        // Each reading is blended into the value at the grid point nearest its frequency, by
        // sweepSmoothing.
        const auto g = (size_t) nearestGridPoint (point.hz);
        smoothToward (pathSweeps.thdPercent[g], point.thdPercent, sweepSmoothing);
        smoothToward (pathSweeps.fundamentalDb[g], point.fundamentalDbfs, sweepSmoothing);
    }
}

void ComparePathAnalysis::measureTones (int path, const ComparePathSettings& settings, bool gatherSweepCurves, CompareTraceResult& result) noexcept
{
    const auto probe = toneProbeOf (settings);
    const auto peakHz = strongestAudibleHz (settings.sampleRate);
    const auto series = measureSeries (probe, peakHz);

    std::copy (series.levelsDb.begin(), series.levelsDb.end(), result.harmonicLevelDb);
    // Index 0 is the fundamental itself, shown as the 0 dB, 100 % reference for the harmonics
    // after it.
    result.harmonicDisplayDb[0] = 0.0f;
    result.harmonicDisplayPercent[0] = 100.0f;

    for (size_t h = 1; h < (size_t) curveSizes::displayHarmonics; ++h)
    {
        result.harmonicDisplayDb[h] = series.levelsDb[h];
        result.harmonicDisplayPercent[h] = harmonicAmplitudePercent (series.levelsDb[h]);
    }

    result.thdPercent = series.thdPercent;
    result.thdPlusNoisePercent = series.thdPlusNoisePercent;

    if (gatherSweepCurves)
        gatherSweep (path, settings);

    // The curves are copied whether or not this call gathered a point, so the result shows the
    // path's curves so far.
    const auto& pathSweeps = getSweeps (path);
    std::copy (pathSweeps.thdPercent.begin(), pathSweeps.thdPercent.end(), result.sweepThdPercent);
    std::copy (pathSweeps.fundamentalDb.begin(), pathSweeps.fundamentalDb.end(), result.sweepFundamentalDb);

    // A two-tone result returns before the residual is measured, so the residual fields keep the
    // defaults set at the start of analyseComparePath.
    if (settings.generatorType == ToneProbe::twoTone)
    {
        const auto products = measureTwoToneImd (tones, probe);
        std::copy (products.productHz.begin(), products.productHz.end(), result.imdFrequencyHz);
        std::copy (products.productDb.begin(), products.productDb.end(), result.imdLevelDb);
        result.imdPercent = products.imdPercent;
        result.imdResolvedProducts = products.resolvedProducts;
        return;
    }

    const auto residual = measureResidualSpectrum (tones, peakHz, probe);
    result.residualPercent = residual.percent;

    // Only the filled slots are written; the rest keep their defaults.
    for (int s = 0; s < residual.slotsFilled; ++s)
    {
        result.residualFrequencyHz[s] = residual.slotHz[(size_t) s];
        result.residualLevelDb[s] = residual.slotDb[(size_t) s];
    }
}

void ComparePathAnalysis::measureLevelCurve (CompareTraceResult& result) const noexcept
{
    const LevelCurveView curve { levelCurveInputs.data(), result.levelCurveOutputDb, result.levelCurveCoverage };

    // Each figure keeps its default where the curve does not show it.
    findThresholdLikeDb (curve, result.thresholdLikeDb);
    fitRatioLike (curve, result.ratioLike);
    meanGainOffsetDb (curve, result.gainOffsetDb);
}

//==============================================================================
float relativeDifferenceDb (float levelADb, float levelBDb, float differenceDb) noexcept
{
    // Levels at or below -100 dB count as silence.
    const auto linear = [] (float db)
    { return db > -100.0f ? std::pow (10.0, db * 0.05) : 0.0; };

    // The difference is measured against the louder of A and B, never against less than 1e-6. With
    // A at -6, B at -12 and a difference at -26 dB, the ratio is 0.0501 / 0.501 = 0.1.
    return toDb (linear (differenceDb) / std::max ({ 1.0e-6, linear (levelADb), linear (levelBDb) }));
}
