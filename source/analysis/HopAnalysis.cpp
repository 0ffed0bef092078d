// The spectra taken every hop, the stereo analysis and the spectral behaviour cues.
#include "analysis/HopAnalysis.h"

#include "analysis/LevelMaths.h"
#include "analysis/LiveAnalysis.h"
#include "classification/MeasurementClassification.h"

#include <algorithm>
#include <array>
#include <limits>

using namespace levelMaths;

static_assert (LiveAnalysisContext::sineGenerator == ToneProbe::sine && LiveAnalysisContext::twoToneGenerator == ToneProbe::twoTone);

namespace
{
using hopSizes::lastBin;

/** How long the loudest click a frame is held to takes to fall to a tenth: far longer than a click's own tail or echo. */
constexpr double clickPeakFallSeconds = 4.0;

/** Whether the first and the last few samples of a frame rise above silence, against its peak. */
bool holdsSignalAtBothEnds (const float* frame, int size, float peak) noexcept
{
    constexpr int edge = 64; // a few percent of a 20 Hz cycle: a sine never sits that long near zero
    const auto floor = peak * 1.0e-3f;
    const auto head = juce::FloatVectorOperations::findMinAndMax (frame, edge);
    const auto tail = juce::FloatVectorOperations::findMinAndMax (frame + size - edge, edge);

    return peak > 0.0f && juce::jmax (-head.getStart(), head.getEnd()) > floor && juce::jmax (-tail.getStart(), tail.getEnd()) > floor;
}

/**
    How much of a log sweep's passage a bin held in one frame, from its share of the frame's
    strongest bin. Within the window's main lobe (two bins either side of that bin) less than half
    of it is the lobe's leakage rather than the passage: ahead of the slow low passage it would
    stand for the transfer a bin or so below. Beyond the lobe leakage stays under -31 dB, so what
    a bin holds there is the passage's own (a fast passage spans many bins in one frame).
*/
float passageShare (float share, int bin, int strongestBin) noexcept
{
    constexpr int lobeBins = 2;
    constexpr float lobeShare = 0.5f;
    const auto withinLobe = std::abs (bin - strongestBin) <= lobeBins;
    return withinLobe && share < lobeShare ? 0.0f : juce::jmin (1.0f, share);
}

/** energy[i] = sum of x[0..i-1] squared, in double precision, for i = 0..n. */
void runningEnergies (const float* x, int n, double* energy) noexcept
{
    energy[0] = 0.0;

    for (int i = 0; i < n; ++i)
        energy[i + 1] = energy[i] + (double) x[i] * x[i];
}

/** runningEnergies of two signals at once: each sum is a chain of additions, and two chains run side by side. */
void runningEnergyPair (const float* __restrict left, const float* __restrict right, int n, double* __restrict leftEnergy, double* __restrict rightEnergy) noexcept
{
    leftEnergy[0] = rightEnergy[0] = 0.0;

    for (int i = 0; i < n; ++i)
    {
        leftEnergy[i + 1] = leftEnergy[i] + (double) left[i] * left[i];
        rightEnergy[i + 1] = rightEnergy[i] + (double) right[i] * right[i];
    }
}

/*
    The per-bin loops below take the bins' real and imaginary parts through plain float pointers
    that alias nothing else: so written the compiler runs them several bins at a time, with the
    very roundings of one bin at a time.
*/

/** |bin k|^2 of bins stored as real and imaginary parts, in the order std::norm takes them. */
inline float binPower (const float* bins, int k) noexcept
{
    return bins[2 * k] * bins[2 * k] + bins[2 * k + 1] * bins[2 * k + 1];
}

/** a + ib, sample by sample, for one complex transform of two real signals. */
void interleavePair (const float* __restrict a, const float* __restrict b, int n, float* __restrict packed) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        packed[2 * i] = a[i];
        packed[2 * i + 1] = b[i];
    }
}

/**
    X = FFT (a + ib) with a and b real, at bin k and its mirror j = N - k (0 for k = 0):
    A(k) = (X(k) + conj X(j)) / 2, B(k) = (X(k) - conj X(j)) / 2i, written out: dividing by 2i
    swaps the parts, so no product with zero is taken.
*/
struct SeparatedBin
{
    float aRe, aIm, bRe, bIm;
};

inline SeparatedBin separateBin (const float* x, int k, int j) noexcept
{
    const auto xRe = x[2 * k], xIm = x[2 * k + 1];
    const auto yRe = x[2 * j], yIm = x[2 * j + 1];
    return { (xRe + yRe) * 0.5f, (xIm - yIm) * 0.5f, (xIm + yIm) * 0.5f, (xRe - yRe) * -0.5f };
}

/** Bins 0..bins-1 (bins <= N / 2 + 1) of a and b from X, N points. */
void separateRealPair (const float* __restrict x, int size, int bins, float* __restrict a, float* __restrict b) noexcept
{
    const auto write = [a, b] (int k, SeparatedBin bin)
    {
        a[2 * k] = bin.aRe;
        a[2 * k + 1] = bin.aIm;
        b[2 * k] = bin.bRe;
        b[2 * k + 1] = bin.bIm;
    };

    write (0, separateBin (x, 0, 0));

    for (int k = 1; k < bins; ++k)
        write (k, separateBin (x, k, size - k));
}

/** conj (A) B, A and B separated as separateRealPair separates them, for all N bins. */
void separatedCrossSpectrum (const float* __restrict x, int size, float* __restrict cross) noexcept
{
    const auto write = [cross] (int k, SeparatedBin bin)
    {
        cross[2 * k] = bin.aRe * bin.bRe + bin.aIm * bin.bIm;
        cross[2 * k + 1] = bin.aRe * bin.bIm - bin.aIm * bin.bRe;
    };

    write (0, separateBin (x, 0, 0));

    for (int k = 1; k < size; ++k)
        write (k, separateBin (x, k, size - k));
}

/** Each bin's power averaged in: power = power x a + |bin|^2 x (1 - a). */
void averagePower (const float* __restrict bins, int count, float a, float* __restrict power) noexcept
{
    for (int k = 0; k < count; ++k)
        power[k] = power[k] * a + binPower (bins, k) * (1.0f - a);
}

/** The powers of the measured left and right, their mid and their side, averaged in as averagePower does. */
void averageStereoPowers (const float* __restrict left, const float* __restrict right, int count, float a, float* __restrict leftPower, float* __restrict rightPower, float* __restrict midPower, float* __restrict sidePower) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        const auto lRe = left[2 * k], lIm = left[2 * k + 1];
        const auto rRe = right[2 * k], rIm = right[2 * k + 1];
        const auto midRe = (lRe + rRe) * 0.5f, midIm = (lIm + rIm) * 0.5f;
        const auto sideRe = (lRe - rRe) * 0.5f, sideIm = (lIm - rIm) * 0.5f;
        leftPower[k] = leftPower[k] * a + (lRe * lRe + lIm * lIm) * (1.0f - a);
        rightPower[k] = rightPower[k] * a + (rRe * rRe + rIm * rIm) * (1.0f - a);
        midPower[k] = midPower[k] * a + (midRe * midRe + midIm * midIm) * (1.0f - a);
        sidePower[k] = sidePower[k] * a + (sideRe * sideRe + sideIm * sideIm) * (1.0f - a);
    }
}

/**
    How much of a frame a bin's transfer average takes, bk: the share, or under a sweep or clicks
    the share x min (1, |r|^2 x weight).
*/
struct FrameTake
{
    float share = 0.0f, weight = 0.0f;
    bool byReferencePower = false;
};

template <bool byReferencePower>
float frameTakeOf (float referenceSquare, FrameTake take) noexcept
{
    if constexpr (byReferencePower)
        return take.share * juce::jmin (1.0f, referenceSquare * take.weight);
    else
        return take.share;
}

/**
    The cross spectrum conj (r) x m and its divisor |r|^2, each bin averaged in by the frame's
    take bk and 1 - bk, and when asked the measured power likewise (a click's).
*/
template <bool byReferencePower>
void averageTransferBy (const float* __restrict r, const float* __restrict m, int count, FrameTake take, float* __restrict divisor, float* __restrict cross, float* __restrict measuredPower) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        const auto rRe = r[2 * k], rIm = r[2 * k + 1], mRe = m[2 * k], mIm = m[2 * k + 1];
        const auto referenceSquare = rRe * rRe + rIm * rIm;
        const auto bk = frameTakeOf<byReferencePower> (referenceSquare, take);
        const auto ak = 1.0f - bk;
        divisor[k] = divisor[k] * ak + referenceSquare * bk;
        cross[2 * k] = cross[2 * k] * ak + (rRe * mRe + rIm * mIm) * bk;
        cross[2 * k + 1] = cross[2 * k + 1] * ak + (rRe * mIm - rIm * mRe) * bk;
    }

    if (measuredPower != nullptr)
    {
        for (int k = 0; k < count; ++k)
        {
            const auto bk = frameTakeOf<byReferencePower> (binPower (r, k), take);
            measuredPower[k] = measuredPower[k] * (1.0f - bk) + binPower (m, k) * bk;
        }
    }
}

void averageTransfer (const float* r, const float* m, int count, FrameTake take, float* divisor, float* cross, float* measuredPower) noexcept
{
    if (take.byReferencePower)
        averageTransferBy<true> (r, m, count, take, divisor, cross, measuredPower);
    else
        averageTransferBy<false> (r, m, count, take, divisor, cross, measuredPower);
}

/** A bin and its power. */
struct BinPower
{
    int bin;
    float power;
};

/**
    The first of bins from..to-1 whose power |bin|^2 is the largest above 0, or `none` with a
    power of 0 where none is above 0. Eight bins' comparisons at once, each lane keeping its
    own first largest: one running maximum alone waits on each comparison before the next.
*/
BinPower firstStrongestBin (const float* bins, int from, int to, int none) noexcept
{
    constexpr int lanes = 8;
    std::array<BinPower, lanes> best;
    best.fill ({ none, 0.0f });

    const auto take = [bins, &best] (int k, size_t lane)
    {
        const auto power = binPower (bins, k);

        if (power > best[lane].power)
            best[lane] = { k, power };
    };

    auto k = from;

    for (; k + lanes <= to; k += lanes)
        for (size_t lane = 0; lane < lanes; ++lane)
            take (k + (int) lane, lane);

    // The rest lie beyond every lane's bins: the first lane keeps its own on a tie.
    for (; k < to; ++k)
        take (k, 0);

    auto strongest = BinPower { none, 0.0f };

    for (const auto& lane : best)
        if (lane.power > strongest.power || (lane.power > 0.0f && lane.power == strongest.power && lane.bin < strongest.bin))
            strongest = lane;

    return strongest;
}

float* partsOf (std::vector<std::complex<float>>& bins) noexcept { return reinterpret_cast<float*> (bins.data()); }

/** The energies of the pairs that overlap at `lag` (right `lag` samples behind left), multiplied; 0 without pairs. */
double overlapEnergyProduct (int n, int lag, const double* leftEnergy, const double* rightEnergy) noexcept
{
    const auto first = juce::jmax (0, -lag);
    const auto end = juce::jmin (n, n - lag);

    if (end <= first)
        return 0.0;

    return (leftEnergy[end] - leftEnergy[first]) * (rightEnergy[end + lag] - rightEnergy[first + lag]);
}

/** The normalised correlation at `lag` over the overlapping pairs, summed exactly in double precision. */
double exactCorrelation (const float* left, const float* right, int n, int lag, const double* leftEnergy, const double* rightEnergy) noexcept
{
    const auto first = juce::jmax (0, -lag);
    const auto end = juce::jmin (n, n - lag);
    double products = 0.0;

    for (int i = first; i < end; ++i)
        products += (double) left[i] * (double) right[i + lag];

    return products / std::sqrt (juce::jmax (overlapEnergyProduct (n, lag, leftEnergy, rightEnergy), 1.0e-12));
}

/**
    Identical channels correlate exactly 1 at lag 0, and so does a periodic signal a whole period
    away, or a lag that overlaps only a sample or two: among the lags within rounding of the best,
    the one nearest zero is the answer (the earlier one of two at the same distance).
*/
int lagNearestZeroAmongBest (const double* correlation, double best, int maxLag) noexcept
{
    constexpr double tieTolerance = 1.0e-9;

    for (int distance = 0; distance <= maxLag; ++distance)
        for (const auto lag : { -distance, distance })
            if (correlation[lag + maxLag] >= best - tieTolerance)
                return lag;

    return 0;
}
} // namespace

//==============================================================================
FramePairTransform::FramePairTransform() = default;

void FramePairTransform::transform (float* frameA, float* frameB, std::complex<float>* binsA, std::complex<float>* binsB) noexcept
{
    constexpr int size = hopSizes::frame;

    window.multiplyWithWindowingTable (frameA, (size_t) size);
    window.multiplyWithWindowingTable (frameB, (size_t) size);

    interleavePair (frameA, frameB, size, reinterpret_cast<float*> (fft.input()));
    const auto* spectrum = fft.performOnInput (false);
    separateRealPair (reinterpret_cast<const float*> (spectrum), size, hopSizes::bins, reinterpret_cast<float*> (binsA), reinterpret_cast<float*> (binsB));
}

//==============================================================================
void copyRingTail (const float* ring, int ringSize, int writeIndex, int back, float* frame, int frameSize) noexcept
{
    const auto start = ((writeIndex - back - frameSize) % ringSize + ringSize) % ringSize;
    const auto first = std::min (frameSize, ringSize - start);

    std::copy (ring + start, ring + start + first, frame);
    std::copy (ring, ring + (frameSize - first), frame + first);
}

int refinePeakBin (const float* power, int bin, int lo, int hi) noexcept
{
    auto best = juce::jlimit (lo, hi, bin);
    auto bestValue = power[best];

    for (int i = juce::jmax (lo, bin - 2); i <= juce::jmin (bin + 2, hi); ++i)
    {
        if (power[i] > bestValue)
        {
            best = i;
            bestValue = power[i];
        }
    }

    return best;
}

int toneBin (float frequencyHz, double sampleRate, const float* power, bool refine) noexcept
{
    if (! (sampleRate > 0.0) || ! std::isfinite (frequencyHz))
        return 1;

    const auto exact = juce::jlimit (1.0, (double) lastBin, (double) frequencyHz * hopSizes::frame / sampleRate);
    const auto bin = (int) std::lround (exact);
    return refine ? refinePeakBin (power, bin, 1, lastBin) : bin;
}

double toneBandPower (const float* power, int bin) noexcept
{
    double sum = 0.0;

    for (int i = juce::jmax (bin - 1, 1); i <= juce::jmin (bin + 1, lastBin); ++i)
        sum += power[i];

    return sum;
}

int findStereoDelayLag (const float* left, const float* right, int n, int maxLag) noexcept
{
    maxLag = juce::jlimit (0, hopSizes::maxStereoLag, maxLag);
    n = juce::jlimit (0, hopSizes::frame, n);

    std::array<double, hopSizes::frame + 1> leftEnergy, rightEnergy;
    runningEnergies (left, n, leftEnergy.data());
    runningEnergies (right, n, rightEnergy.data());

    std::array<double, 2 * hopSizes::maxStereoLag + 1> correlation {};
    auto best = -std::numeric_limits<double>::infinity();

    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        const auto c = exactCorrelation (left, right, n, lag, leftEnergy.data(), rightEnergy.data());
        correlation[(size_t) (lag + maxLag)] = c;
        best = juce::jmax (best, c);
    }

    return lagNearestZeroAmongBest (correlation.data(), best, maxLag);
}

//==============================================================================
StereoLagSearch::StereoLagSearch()
{
    constexpr auto size = (size_t) 1 << maxOrder;

    for (int order = minOrder; order <= maxOrder; ++order)
        transforms.push_back (std::make_unique<ComplexTransform> (order));

    for (auto* buffer : { &packed, &spectrum, &cross, &correlation })
        buffer->resize (size);

    leftEnergy.resize ((size_t) hopSizes::frame + 1);
    rightEnergy.resize ((size_t) hopSizes::frame + 1);

    constexpr auto lags = (size_t) (2 * hopSizes::maxStereoLag + 1);
    approximate.resize (lags);
    bound.resize (lags);
}

int StereoLagSearch::find (const float* left, const float* right, int n, int maxLag) noexcept
{
    maxLag = juce::jlimit (0, hopSizes::maxStereoLag, maxLag);
    n = juce::jlimit (0, hopSizes::frame, n);

    runningEnergyPair (left, right, n, leftEnergy.data(), rightEnergy.data());

    // A silent channel makes every product 0: all lags tie at 0, and the tie goes to lag 0.
    if (leftEnergy[(size_t) n] <= 0.0 || rightEnergy[(size_t) n] <= 0.0)
        return 0;

    // Identical channels (a mono probe through a mono path) correlate exactly 1 at lag 0, and no
    // lag beyond rounding of that: the tie rule gives 0, which the search would only confirm.
    if (std::isfinite (leftEnergy[(size_t) n]) && std::equal (left, left + n, right))
        return 0;

    auto order = minOrder;
    while ((1 << order) < n + maxLag)
        ++order;

    const auto size = 1 << order;

    // One complex transform of left + i right, separated into the two spectra; the inverse of
    // conj (L) R is the correlation, lag j at index j (negative lags wrap to the end).
    interleavePair (left, right, n, partsOf (packed));
    std::fill (packed.begin() + n, packed.begin() + size, std::complex<float> {});

    auto& fft = *transforms[(size_t) (order - minOrder)];
    fft.perform (packed.data(), spectrum.data(), false);
    separatedCrossSpectrum (partsOf (spectrum), size, partsOf (cross));
    fft.perform (cross.data(), correlation.data(), true);

    // Each transformed correlation is within a few roundings per stage of the block's whole
    // energy; generously bounded, lags that cannot reach the best are left out, and the rest are
    // summed exactly, as findStereoDelayLag sums them.
    const auto errorScale = 64.0 * std::ldexp (1.0, -24) * (order + 4) * std::sqrt (leftEnergy[(size_t) n] * rightEnergy[(size_t) n]);
    auto floor = -std::numeric_limits<double>::infinity();

    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        const auto index = (size_t) (lag + maxLag);
        const auto energies = overlapEnergyProduct (n, lag, leftEnergy.data(), rightEnergy.data());
        const auto norm = std::sqrt (juce::jmax (energies, 1.0e-12));
        const auto products = energies > 0.0 ? (double) correlation[(size_t) ((lag + size) & (size - 1))].real() : 0.0;

        approximate[index] = products / norm;
        bound[index] = (energies > 0.0 ? errorScale : 0.0) / norm;
        floor = juce::jmax (floor, approximate[index] - bound[index]);
    }

    constexpr double tieTolerance = 1.0e-9;
    auto best = -std::numeric_limits<double>::infinity();
    std::array<double, 2 * hopSizes::maxStereoLag + 1> exact;

    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        const auto index = (size_t) (lag + maxLag);
        const auto mayReachTheBest = approximate[index] + bound[index] >= floor - tieTolerance;
        exact[index] = mayReachTheBest ? exactCorrelation (left, right, n, lag, leftEnergy.data(), rightEnergy.data())
                                       : -std::numeric_limits<double>::infinity();
        best = juce::jmax (best, exact[index]);
    }

    return lagNearestZeroAmongBest (exact.data(), best, maxLag);
}

//==============================================================================
void LiveAnalysis::runHopAnalysis (const LiveAnalysisContext& context) noexcept
{
    // The tone analysers read the frames lined up by the latency too: whole frames of the
    // measured signal and of the reference that went into it, so that a latent path's moving
    // tone (a sweep) is explained by the reference of the same moment.
    const auto peakHz = updateTransferSpectra (context);

    ToneProbe probe;
    probe.sampleRate = context.sampleRate;
    probe.generatorType = context.generatorType;
    probe.frequencyHz = context.generatorFrequencyHz;
    probe.precisionHarmonics = context.precisionHarmonics;
    probe.averaging = context.analysisAveraging;
    probe.referencePeak = referenceFramePeak;
    // Only a tone has a series: the host's own signal is not one (music through a linear path
    // leaves its chords and moving notes unexplained by any one fundamental's gain).
    probe.measuresSeries = analysedProbe.reach == ProbeReach::tones && analysedProbe.referenceIsProbe;
    // A frame with no reference reads the measured signal alone: no level or gain of it moves.
    probe.steadyFrame = toneFrameSteady || ! (referenceFramePeak > 0.0f);
    // Past a frame's span of held level the path's gain no longer moves with the tone's onset.
    probe.outputMovedAlone = ! toneFrameSteady && toneLevelHeldHops > hopSizes::frame / hopSizes::hop && referenceFramePeak > 0.0f;

    // A tone's frame whose level moved within it or the path's delay would read the change as
    // distortion: the averages keep the steady frames before it.
    if (probe.steadyFrame)
        harmonics.takeFrame (binsA.data(), binsB.data(), probe);
    else
        harmonics.restartAverages();

    if (harmonics.wantsLongFrame (probe))
        takeLongSweepFrame (context, probe);

    updateSpectralBehaviourCues (peakHz, context);
    smoothToward (readings.peakFrequencyReadingHz, peakHz, 0.16f);

    harmonics.analyseHarmonicSeries (peakHz, probe);

    if (context.generatorType == LiveAnalysisContext::twoToneGenerator)
    {
        harmonics.analyseTwoToneImd (probe);
        harmonics.decayResidualOutputs();
    }
    else
    {
        harmonics.analyseResidualSpectrum (peakHz, probe);
        harmonics.decayIntermodulationOutputs();
    }

    harmonics.publish (probe);

    ++hopsRun;
}

int LiveAnalysis::measuredFrameShift (const LiveAnalysisContext& context) const noexcept
{
    // With latency compensation the measured frame starts the detected latency later than the
    // reference frame, as far as the rings reach. A steady tone places no delay, and a new probe
    // starts its latency afresh: its frames are lined up by the latency the last probe that
    // places one held, a tone's throughout, a sweep's, noise's or clicks' until their own holds.
    // Out of line, a tone near 0 Hz (the Two-Tone's 60 Hz) turns apart from its own image in the
    // window, which no one gain explains: it would read as distortion; the first frames of noise
    // through a latent path would read its gain low.
    const auto limit = SpectrumRings::largestShift;
    const auto ownLatencyHeld = probePlacesDelay (analysedProbe.reach) && context.alignmentHeld;
    const auto afterPlacedLatency = latencyPlaced && ! context.traceProgram && ! ownLatencyHeld;
    const auto latency = afterPlacedLatency ? placedLatencySamples : context.detectedLatencySamples;
    return context.latencyCompensation ? juce::jlimit (-limit, limit, latency) : 0;
}

float LiveAnalysis::updateTransferSpectra (const LiveAnalysisContext& context) noexcept
{
    // Under a log sweep a bin learns the transfer only from the frames that hold the sweep's
    // passage, in proportion to the reference's power there, and otherwise keeps what it measured
    // until the sweep comes back: averaged over every frame, the passage would be forgotten
    // within a second or two. Clicks far apart likewise: a frame without one adds nothing, and
    // the transfer of the last click holds.
    const auto reachKind = spectra.reachOf;
    const auto sweeping = reachKind == ProbeReach::passage;
    const auto clicking = analysedProbe.referenceIsProbe && context.generatorType == LiveAnalysisContext::impulseGenerator;
    const auto holding = sweeping || clicking;

    const auto shift = measuredFrameShift (context);
    realignCrossSpectrum (shift, (holding || reachKind == ProbeReach::everything) && ! context.traceProgram);
    // The reference frame ends `shift` samples before the newest; the measured frame ends at
    // it (the other way round for a negative shift). Neither wraps round.
    copyRingTail (rings.reference.data(), SpectrumRings::size, rings.writeIndex, std::max (shift, 0), frameA.data(), hopSizes::frame);
    copyRingTail (rings.measured.data(), SpectrumRings::size, rings.writeIndex, std::max (-shift, 0), frameB.data(), hopSizes::frame);
    const auto range = juce::FloatVectorOperations::findMinAndMax (frameA.data(), hopSizes::frame);
    referenceFramePeak = juce::jmax (-range.getStart(), range.getEnd());
    const auto probeThroughout = holdsSignalAtBothEnds (frameA.data(), hopSizes::frame, referenceFramePeak);
    const auto clicksApart = clicking && ! context.traceProgram;
    const auto clickTaken = takeClickFrame (clicksApart, context.sampleRate, shift, context.analysisAveraging);

    if (probeThroughout && clickTaken)
        spectra.fullFrames = std::min (spectra.fullFrames + 1, AveragedSpectra::fullFramesCounted);

    transform.transform (frameA.data(), frameB.data(), binsA.data(), binsB.data());

    const auto a = context.analysisAveraging;
    const auto binHz = context.sampleRate / hopSizes::frame;
    const auto b = 1.0f - a;

    const auto strongest = firstStrongestBin (partsOf (binsA), 0, hopSizes::bins, 0);
    const auto strongestReference = strongest.power;

    const auto passageWeight = strongestReference > 0.0f ? 1.0f / strongestReference : 0.0f;
    spectra.passageBin = sweeping && strongestReference > 0.0f ? strongest.bin : -1;

    // A frame the sweep fills only in part (its start from silence) spreads that edge over many
    // bins: it shows how far the sweep has come only when the sweep runs through all of it. Nor
    // does a passage taken while the frames are still being lined up: it would keep the bias.
    // Frames within a forgiven shift of a held alignment are lined up: the latency a passage
    // through a phase-turning band follows moves a few samples with the band's group delay, and
    // the bins it crosses meanwhile would stay unreached for good. The alignment counts once it
    // has lapsed under the probe in force and held again: until the readings catch up with a new
    // probe, the flag is the probe before's.
    alignmentLapsed = alignmentLapsed || ! context.alignmentHeld;

    if (context.alignmentHeld && alignmentLapsed)
    {
        heldShiftSamples = shift;
        shiftHeld = true;
    }

    const auto nearHeldShift = shiftHeld && std::abs (shift - heldShiftSamples) <= hopSizes::forgivenShift;
    const auto lined = ! context.latencyCompensation || context.alignmentHeld || nearHeldShift;
    const auto reachWeight = probeThroughout && lined ? passageWeight : 0.0f;

    // Steady tones reach the bins within one of theirs, where the frame holds them; a broadband
    // reference every bin once it holds anything at all.
    const auto toneBinA = spectra.reachToneHz[0] > 0.0f ? spectra.reachToneHz[0] * (float) (hopSizes::frame / context.sampleRate) : -10.0f;
    const auto toneBinB = spectra.reachToneHz[1] > 0.0f ? spectra.reachToneHz[1] * (float) (hopSizes::frame / context.sampleRate) : -10.0f;
    const auto broadReach = strongestReference > 0.0f ? 1.0f : 0.0f;

    // A tone's frame that its level did not hold over is left out of the transfer and of what
    // the tone reached: the averages keep what the steady frames before it measured.
    auto steadyTone = true;
    toneFrameSteady = true;
    auto levelHeldHops = 0;

    if (reachKind == ProbeReach::tones)
    {
        auto toneReferencePower = 0.0f, toneMeasuredPower = 0.0f;
        std::complex<float> toneCross;
        auto firstToneReferencePower = 0.0f;

        for (int k = 1; k < hopSizes::bins; ++k)
        {
            if (std::abs ((float) k - toneBinA) <= 1.0f || std::abs ((float) k - toneBinB) <= 1.0f)
            {
                toneReferencePower += std::norm (binsA[(size_t) k]);
                toneMeasuredPower += std::norm (binsB[(size_t) k]);
            }

            // The first tone's gain alone: a second one near 0 Hz meets its own image in the
            // window, and what a frame reads of it turns with its phase.
            if (std::abs ((float) k - toneBinA) <= 1.0f)
            {
                toneCross += std::conj (binsA[(size_t) k]) * binsB[(size_t) k];
                firstToneReferencePower += std::norm (binsA[(size_t) k]);
            }
        }

        steadyTone = toneHold.take (toneReferencePower, toneMeasuredPower);
        spectra.toneDelayHops = toneHold.delayHops();
        const auto toneGain = firstToneReferencePower > 0.0f ? toneCross / firstToneReferencePower : std::complex<float> {};
        toneFrameSteady = steadyTone && toneGainHold.take (toneGain);
        spectra.toneOutputStepped = toneStepWatch.take (toneGain, firstToneReferencePower);
        levelHeldHops = steadyTone ? juce::jmin (toneLevelHeldHops + 1, hopSizes::frame) : 0;
    }

    toneLevelHeldHops = levelHeldHops;

    const auto* r = partsOf (binsA);
    const auto* m = partsOf (binsB);
    averagePower (r, hopSizes::bins, a, spectra.referencePower.data());
    averagePower (m, hopSizes::bins, a, spectra.measuredPower.data());

    // The cross spectrum and its divisor take each frame with the very same weights, and the
    // divisor's power is the product's own form for m = r: a path that passes the reference
    // unchanged reads exactly 1 however little of the probe a bin has seen. (1 - (1 - bk)
    // is not bk in floats: below 2^-24 it is 0, and a bin ahead of a sweep would collect
    // the product's share alone.) The product is taken in plain float arithmetic: the same
    // roundings as the complex operators give for finite values, without their checks for
    // infinities. A sweep's or click's frame is taken in proportion to the reference's power in
    // the bin, a steady tone's whole.
    const auto take = ! clickTaken ? FrameTake {}
                      : holding    ? FrameTake { b, passageWeight, true }
                      : steadyTone ? FrameTake { b }
                                   : FrameTake {};
    averageTransfer (r, m, hopSizes::bins, take, spectra.referencePowerDenominator.data(), reinterpret_cast<float*> (spectra.crossSpectrum.data()), clicksApart ? spectra.clickMeasuredPower.data() : nullptr);

    auto* reach = spectra.probeReach.data();
    const auto raise = [reach] (int k, float share)
    { reach[k] = juce::jmax (reach[k], share); };

    switch (reachKind)
    {
        case ProbeReach::passage:
            for (int k = 0; k < hopSizes::bins; ++k)
                raise (k, passageShare (binPower (r, k) * reachWeight, k, strongest.bin));
            break;
        case ProbeReach::everything:
            for (int k = 0; k < hopSizes::bins; ++k)
                raise (k, broadReach);
            break;
        case ProbeReach::tones:
            for (int k = 0; k < hopSizes::bins; ++k)
                if (std::abs ((float) k - toneBinA) <= 1.0f || std::abs ((float) k - toneBinB) <= 1.0f)
                    raise (k, steadyTone ? juce::jmin (1.0f, binPower (r, k) * passageWeight) : 0.0f);
            break;
        case ProbeReach::nothing: break;
    }

    // The strongest measured bin within 20 Hz..20 kHz (the bins' frequencies rise with k).
    auto firstAudible = 1;
    while (firstAudible < hopSizes::bins && ! (firstAudible * binHz >= 20.0))
        ++firstAudible;

    auto lastAudible = hopSizes::bins - 1;
    while (lastAudible >= firstAudible && ! (lastAudible * binHz <= 20000.0))
        --lastAudible;

    return (float) (firstStrongestBin (m, firstAudible, lastAudible + 1, 1).bin * binHz);
}

void LiveAnalysis::followProbeInForce (const LiveAnalysisContext& context) noexcept
{
    // What the probe before reached is no longer measured: the averages forget it within a
    // second, and a bin it reached would read the new probe's leakage.
    ToneProbe probe;
    probe.sampleRate = context.sampleRate;
    probe.generatorType = context.generatorType;
    probe.frequencyHz = context.generatorFrequencyHz;
    const auto kind = analysedProbe.reach;
    double tones[2] {};
    const auto toneCount = kind == ProbeReach::tones ? probeToneFrequencies (probe, tones) : 0;

    // A tone within two bins of 0 Hz lies in the window's lobe of its own negative-frequency
    // image, and what a frame reads of it turns with its phase (the Two-Tone's 20 Hz through a
    // delay reads -1.3 dB): it reaches nothing.
    const auto lowestHz = 2.0 * context.sampleRate / hopSizes::frame;
    const auto reachable = [&] (int i)
    { return i < toneCount && tones[i] >= lowestHz ? (float) tones[i] : 0.0f; };
    const float toneHz[2] { reachable (0), reachable (1) };

    if (kind == spectra.reachOf && toneHz[0] == spectra.reachToneHz[0] && toneHz[1] == spectra.reachToneHz[1] && context.generatorType == probeTypeInForce)
        return;

    // A trace's program reads its own capture: its averages run on through its stages as ever.
    if (context.traceProgram)
    {
        std::fill (spectra.probeReach.begin(), spectra.probeReach.end(), 0.0f);
        ++spectra.reachGeneration;
        shiftHeld = alignmentLapsed = false;
        toneHold.reset();
        toneGainHold.reset();
        toneStepWatch.reset();
        spectra.toneOutputStepped = false;
    }
    else
    {
        forgetProbeBefore();
    }

    spectra.reachOf = kind;
    spectra.reachToneHz[0] = toneHz[0];
    spectra.reachToneHz[1] = toneHz[1];
    probeTypeInForce = context.generatorType;
}

void LiveAnalysis::forgetProbeBefore() noexcept
{
    // A new probe starts from nothing: the frames hold none of the probe before (the first hop
    // reads the new one's first samples), and its averages, clicks and tone analysers go too;
    // the transfer analysis forgets its latency with the generation.
    for (auto* ring : { &rings.reference, &rings.measured, &rings.measuredLeft, &rings.measuredRight })
        std::fill (ring->begin(), ring->end(), 0.0f);

    for (auto* power : { &spectra.referencePower, &spectra.measuredPower, &spectra.referencePowerDenominator, &spectra.probeReach, &spectra.clickMeasuredPower, &spectra.lastClick.referencePower, &spectra.lastClick.measuredPower, &spectra.clickBefore.referencePower, &spectra.clickBefore.measuredPower })
        std::fill (power->begin(), power->end(), 0.0f);

    for (auto* cross : { &spectra.crossSpectrum, &spectra.lastClick.crossSpectrum, &spectra.clickBefore.crossSpectrum })
        std::fill (cross->begin(), cross->end(), std::complex<float> {});

    // What comes out within the kept latency is the probe before's, still on its way through
    // the path: the new probe's frames hold silence there instead.
    measuredOfProbeBefore = latencyPlaced ? juce::jlimit (0, SpectrumRings::size, placedLatencySamples) : 0;
    spectra.clicksCompleted = 0;
    spectra.fullFrames = 0;
    spectra.toneDelayHops = 0;
    spectra.toneOutputStepped = false;
    spectra.passageBin = -1;
    shiftHeld = alignmentLapsed = false;
    spectra.measuredShiftSamples = spectra.lastClick.measuredShiftSamples = spectra.clickBefore.measuredShiftSamples = 0;
    ++spectra.reachGeneration;
    loudestClickPeak = 0.0f;
    clickInFrames = false;
    toneHold.reset();
    toneGainHold.reset();
    toneStepWatch.reset();
    harmonics.forgetSpectra();
}

bool LiveAnalysis::takeClickFrame (bool clicking, double sampleRate, int measuredShift, float averaging) noexcept
{
    // Outside a trace each click is measured on its own. A frame holds the click when its
    // reference reaches a tenth of the loudest click's; the others (an echo's, a tail's, the
    // silence between) add nothing. The frames after a click's last one keep it and start the next.
    if (! clicking)
        return true;

    // The loudest falls away slowly: clicks turned down by more than a tenth are taken again.
    const auto fall = (float) std::pow (0.1, hopSizes::hop / (juce::jmax (sampleRate, 1.0) * clickPeakFallSeconds));
    loudestClickPeak = juce::jmax (loudestClickPeak * fall, referenceFramePeak);
    const auto holdsClick = referenceFramePeak > 0.0f && referenceFramePeak >= 0.1f * loudestClickPeak;

    if (! holdsClick && clickInFrames)
    {
        const auto takenAt = retakeClickAtItsLag (measuredShift, averaging);
        std::swap (spectra.clickBefore, spectra.lastClick);
        std::copy (spectra.crossSpectrum.begin(), spectra.crossSpectrum.end(), spectra.lastClick.crossSpectrum.begin());
        std::copy (spectra.referencePowerDenominator.begin(), spectra.referencePowerDenominator.end(), spectra.lastClick.referencePower.begin());
        std::copy (spectra.clickMeasuredPower.begin(), spectra.clickMeasuredPower.end(), spectra.lastClick.measuredPower.begin());
        spectra.lastClick.measuredShiftSamples = takenAt;
        ++spectra.clicksCompleted;
        std::fill (spectra.crossSpectrum.begin(), spectra.crossSpectrum.end(), std::complex<float> {});
        std::fill (spectra.referencePowerDenominator.begin(), spectra.referencePowerDenominator.end(), 0.0f);
        std::fill (spectra.clickMeasuredPower.begin(), spectra.clickMeasuredPower.end(), 0.0f);
    }

    clickInFrames = holdsClick;
    return holdsClick;
}

int LiveAnalysis::retakeClickAtItsLag (int measuredShift, float averaging) noexcept
{
    // A click taken while the frames were lined up far from its own lag (the first click through
    // a latent path, before any latency is known) reads its transfer low: the window weighs the
    // click and its response differently in each frame (-3 dB at 480 samples). The click is
    // still in the rings when it completes: its frames are taken again, lined up by where its
    // response peaks, so that the first click reads as the next ones do and two can agree.
    // Returns the shift the click's transfer is taken with.
    constexpr int size = SpectrumRings::size;
    constexpr int reach = hopSizes::frame / 2; // as far either way as the frames place a latency
    const auto sampleBack = [this] (const std::vector<float>& ring, int back)
    { return ring[(size_t) (((rings.writeIndex - 1 - back) % size + size) % size)]; };

    // The click left the reference frame with this hop: it lies within the frames before.
    const auto frameEnd = std::max (measuredShift, 0);
    auto clickBack = -1;
    auto clickPeak = 0.0f;

    for (int back = frameEnd; back < frameEnd + hopSizes::frame + 2 * hopSizes::hop; ++back)
    {
        const auto v = std::abs (sampleBack (rings.reference, back));

        if (v > clickPeak)
        {
            clickPeak = v;
            clickBack = back;
        }
    }

    if (clickBack < reach || ! (clickPeak > 0.0f))
        return measuredShift;

    auto lag = 0;
    auto responsePeak = 0.0f;

    for (int k = -reach; k <= reach; ++k)
    {
        const auto v = std::abs (sampleBack (rings.measured, clickBack - k));

        if (v > responsePeak)
        {
            responsePeak = v;
            lag = k;
        }
    }

    // No response within reach (an echo from beyond it, a mute), or frames already lined up.
    if (! (responsePeak >= 0.01f * clickPeak) || std::abs (lag - measuredShift) <= hopSizes::forgivenShift)
        return measuredShift;

    // A peak that does not stand alone within the reach (what an earlier probe left in the
    // target, an echo of it still coming out) places nothing: the click is kept as taken.
    constexpr int ownSpan = hopSizes::frame / 8;

    for (int k = -reach; k <= reach; ++k)
        if (std::abs (k - lag) > ownSpan && std::abs (sampleBack (rings.measured, clickBack - k)) >= 0.25f * responsePeak)
            return measuredShift;

    // The click where the hops' frames held it, a hop apart; frames whose response has not all
    // come in yet are left out. Weighted as the hops weigh them.
    std::fill (spectra.crossSpectrum.begin(), spectra.crossSpectrum.end(), std::complex<float> {});
    std::fill (spectra.referencePowerDenominator.begin(), spectra.referencePowerDenominator.end(), 0.0f);
    std::fill (spectra.clickMeasuredPower.begin(), spectra.clickMeasuredPower.end(), 0.0f);
    const auto b = 1.0f - averaging;

    for (int position = hopSizes::hop / 2; position < hopSizes::frame; position += hopSizes::hop)
    {
        const auto referenceEnd = clickBack + position - (hopSizes::frame - 1);
        const auto measuredEnd = referenceEnd - lag;

        if (referenceEnd < 0 || measuredEnd < 0 || std::max (referenceEnd, measuredEnd) + hopSizes::frame > size)
            continue;

        copyRingTail (rings.reference.data(), size, rings.writeIndex, referenceEnd, clickFrameA.data(), hopSizes::frame);
        copyRingTail (rings.measured.data(), size, rings.writeIndex, measuredEnd, clickFrameB.data(), hopSizes::frame);
        transform.transform (clickFrameA.data(), clickFrameB.data(), clickBinsA.data(), clickBinsB.data());

        auto strongest = 0.0f;

        for (const auto& r : clickBinsA)
            strongest = std::max (strongest, std::norm (r));

        const auto weight = strongest > 0.0f ? 1.0f / strongest : 0.0f;

        for (size_t k = 0; k < (size_t) hopSizes::bins; ++k)
        {
            const auto r = clickBinsA[k], m = clickBinsB[k];
            const auto bk = b * std::min (1.0f, std::norm (r) * weight);
            const auto ak = 1.0f - bk;
            spectra.crossSpectrum[k] = spectra.crossSpectrum[k] * ak + std::conj (r) * m * bk;
            spectra.referencePowerDenominator[k] = spectra.referencePowerDenominator[k] * ak + std::norm (r) * bk;
            spectra.clickMeasuredPower[k] = spectra.clickMeasuredPower[k] * ak + std::norm (m) * bk;
        }
    }

    return lag;
}

void LiveAnalysis::takeLongSweepFrame (const LiveAnalysisContext& context, const ToneProbe& probe) noexcept
{
    // Lined up as the hop's frames are, and ending where they end; the reference's peak from
    // the samples themselves. The hop's frames are free again: they take the averaged span.
    const auto shift = measuredFrameShift (context);
    copyRingTail (rings.reference.data(), SpectrumRings::size, rings.writeIndex, std::max (shift, 0), longFrameA.data(), hopSizes::longFrame);
    copyRingTail (rings.measured.data(), SpectrumRings::size, rings.writeIndex, std::max (-shift, 0), longFrameB.data(), hopSizes::longFrame);
    const auto range = juce::FloatVectorOperations::findMinAndMax (longFrameA.data(), hopSizes::longFrame);

    constexpr int d = hopSizes::longDecimation;
    for (int i = 0; i < hopSizes::frame; ++i)
    {
        frameA[(size_t) i] = (longFrameA[(size_t) (d * i)] + longFrameA[(size_t) (d * i + 1)] + longFrameA[(size_t) (d * i + 2)] + longFrameA[(size_t) (d * i + 3)]) * 0.25f;
        frameB[(size_t) i] = (longFrameB[(size_t) (d * i)] + longFrameB[(size_t) (d * i + 1)] + longFrameB[(size_t) (d * i + 2)] + longFrameB[(size_t) (d * i + 3)]) * 0.25f;
    }

    transform.transform (frameA.data(), frameB.data(), longBinsA.data(), longBinsB.data());

    auto longProbe = probe;
    longProbe.sampleRate = probe.sampleRate / d;
    longProbe.referencePeak = juce::jmax (-range.getStart(), range.getEnd());
    harmonics.takeLongFrame (longBinsA.data(), longBinsB.data(), longProbe);
}

void LiveAnalysis::realignCrossSpectrum (int measuredShift, bool restartProbe) noexcept
{
    // Averages taken at one shift would otherwise blend with frames taken at another, and the
    // transfer would show both delays at once. Starting the measured frame s samples later turns
    // its bin k by exp (j 2 pi k s / N), so the average is turned by the change of shift.
    const auto change = (juce::int64) measuredShift - spectra.measuredShiftSamples;
    spectra.measuredShiftSamples = measuredShift;

    if (change % hopSizes::frame == 0)
        return;

    // A frame lined up far from the one before holds a different stretch of the measured signal:
    // its average with those frames is biased whatever the turn (about 2 dB for 480 samples).
    // A sweep's passage or a click would keep it until the probe comes back, and noise's curve
    // would show it for the second its averages take to forget it (0.5 dB at random points when
    // the latency is first found under noise), so a live probe's transfer starts again from the
    // frames lined up anew, and so does what it reached. A trace's averages run on.
    if (restartProbe && std::abs (change) > hopSizes::forgivenShift)
    {
        std::fill (spectra.crossSpectrum.begin(), spectra.crossSpectrum.end(), std::complex<float> {});
        std::fill (spectra.referencePowerDenominator.begin(), spectra.referencePowerDenominator.end(), 0.0f);
        std::fill (spectra.probeReach.begin(), spectra.probeReach.end(), 0.0f);
        spectra.fullFrames = 0;
        shiftHeld = false;
        return;
    }

    for (int k = 1; k < hopSizes::bins; ++k)
    {
        const auto turns = (double) ((change * k) % hopSizes::frame) / hopSizes::frame;
        spectra.crossSpectrum[(size_t) k] *= std::polar (1.0f, (float) (juce::MathConstants<double>::twoPi * turns));
    }
}

void LiveAnalysis::updateSpectralBehaviourCues (float peakHz, const LiveAnalysisContext& context) noexcept
{
    if (context.generatorType != LiveAnalysisContext::sineGenerator)
        return;

    const auto profile = context.measurementProfile;
    const auto pitchFlag = profile == measurementProfilePitch || context.pitchProfileScore > 0.22f;
    const auto modulationFlag = profile == measurementProfileModulation || context.modulationProfileScore > 0.22f;

    if (! pitchFlag && ! modulationFlag)
        return;

    const auto limitHz = (float) (0.475 * context.sampleRate);
    auto toneHz = context.generatorFrequencyHz;

    if (toneHz < 20.0f || juce::jmin (toneHz, limitHz) <= 20.0f || peakHz <= 20.0f)
        return;

    toneHz = juce::jmin (toneHz, limitHz);

    const auto cents = [] (float hz, float referenceHz)
    { return std::abs (1200.0f * std::log2 (juce::jmax (hz / referenceHz, 0.01f))); };

    if (pitchFlag)
        raiseToward (cues.pitchShift, clamp01 ((cents (peakHz, toneHz) - 30.0f) / 1170.0f), 0.18f);

    if (modulationFlag && readings.peakFrequencyReadingHz > 20.0f)
        raiseToward (cues.pitchDrift, clamp01 ((cents (peakHz, readings.peakFrequencyReadingHz) - 5.0f) / 75.0f), 0.16f);

    const auto* power = spectra.measuredPower.data();
    const auto toneIndex = toneBin (peakHz, context.sampleRate, power, context.precisionHarmonics);
    const auto tonePower = toneBandPower (power, toneIndex);

    if (tonePower <= 1.0e-12)
        return;

    // Sidebands within 4 bins; the strongest bin at least 120 cents from the tone.
    const auto centreHz = (double) juce::jmax (peakHz, 20.0f);
    const auto farRatio = std::exp2 (120.0 / 1200.0);
    const auto binHz = context.sampleRate / hopSizes::frame;
    double sidebands = 0.0, farthest = 0.0;

    for (int i = 1; i <= lastBin; ++i)
    {
        const auto distance = std::abs (i - toneIndex);

        if (distance <= 1)
            continue;

        if (distance <= 4)
            sidebands += power[i];

        const auto hz = juce::jmax (i * binHz, 20.0);

        if (hz >= centreHz * farRatio || hz <= centreHz / farRatio)
            farthest = juce::jmax (farthest, (double) power[i]);
    }

    const auto toneAmplitude = juce::jmax (std::sqrt (tonePower + 1.0e-12), 1.0e-6);
    const auto sidebandDb = toDb (std::sqrt (sidebands + 1.0e-12) / toneAmplitude);
    const auto farDb = toDb (std::sqrt (farthest + 1.0e-12) / toneAmplitude);

    if (pitchFlag)
        raiseToward (cues.separateVoice, clamp01 ((farDb + 30.0f) / 24.0f), 0.18f);

    if (modulationFlag)
        raiseToward (cues.modulation, juce::jmax (0.6f * clamp01 ((farDb + 32.0f) / 20.0f), clamp01 ((sidebandDb + 42.0f) / 32.0f)), 0.18f);
}

void LiveAnalysis::analyseStereoSpectrum (const juce::AudioBuffer<float>& measured, const LiveAnalysisContext& context) noexcept
{
    if (measured.getNumChannels() < 2 || measured.getNumSamples() < 9)
        return;

    const auto n = juce::jmin (measured.getNumSamples(), hopSizes::frame);
    const auto lag = stereoLagSearch.find (measured.getReadPointer (0), measured.getReadPointer (1), n, hopSizes::maxStereoLag);
    smoothToward (readings.stereoDelayReadingMs, (float) (lag * 1000.0 / context.sampleRate), 0.18f);

    // From the last 2048 samples rather than this block zero-padded to 2048, so that a tone
    // reads the same level whatever the host's block size.
    copyRingTail (rings.measuredLeft.data(), SpectrumRings::size, rings.writeIndex, 0, frameA.data(), hopSizes::frame);
    copyRingTail (rings.measuredRight.data(), SpectrumRings::size, rings.writeIndex, 0, frameB.data(), hopSizes::frame);
    transform.transform (frameA.data(), frameB.data(), binsA.data(), binsB.data());

    averageStereoPowers (partsOf (binsA), partsOf (binsB), hopSizes::bins, context.analysisAveraging, spectra.leftPower.data(), spectra.rightPower.data(), spectra.midPower.data(), spectra.sidePower.data());
}

//==============================================================================
void ToneLevelHold::reset() noexcept
{
    std::fill (std::begin (referenceDb), std::end (referenceDb), silentDb);
    newest = 0;
    lastMeasuredDb = silentDb;
    awaitedHops = -1;
    lagHops = 0;
}

bool ToneLevelHold::take (float referencePower, float measuredPower) noexcept
{
    const auto toDb = [] (float power)
    { return power > 1.0e-20f ? 10.0f * std::log10 (power) : silentDb; };
    const auto rDb = toDb (referencePower);
    const auto mDb = toDb (measuredPower);
    const auto previousDb = referenceDb[newest];
    newest = (newest + 1) % historyHops;
    referenceDb[newest] = rDb;

    if (awaitedHops < 0 && std::abs (rDb - previousDb) > changeDb)
        awaitedHops = 0;
    else if (awaitedHops >= 0)
        ++awaitedHops;

    if (awaitedHops >= 0 && std::abs (mDb - lastMeasuredDb) > changeDb)
    {
        lagHops = awaitedHops;
        awaitedHops = -1;
    }
    else if (awaitedHops > answerHorizonHops)
    {
        awaitedHops = -1;
    }

    lastMeasuredDb = mDb;

    if (awaitedHops >= 0)
        return false;

    // The frame's level covers its own four hops; the measured frame holds their answer lagHops
    // later, and a change inside a hop may land one hop later still.
    const auto heldHops = juce::jmin (historyHops - 1, lagHops + 2);

    for (int j = 1; j <= heldHops; ++j)
        if (std::abs (referenceDb[(newest - j + historyHops) % historyHops] - rDb) > changeDb)
            return false;

    return true;
}

//==============================================================================
void ToneGainHold::reset() noexcept
{
    std::fill (std::begin (gains), std::end (gains), std::complex<float> {});
    newest = 0;
    taken = 0;
}

bool ToneGainHold::take (std::complex<float> gain) noexcept
{
    newest = (newest + 1) % frameHops;
    const auto before = gains[newest]; // a frame's span of hops ago
    gains[newest] = gain;
    taken = juce::jmin (taken + 1, frameHops);

    // A frame with no reference at the tone has no gain to move (the measured signal is read alone).
    const auto largest = juce::jmax (std::abs (gain), std::abs (before));
    return taken == frameHops && std::isfinite (largest) && std::abs (gain - before) <= movedShare * largest;
}

//==============================================================================
void ToneStepWatch::reset() noexcept
{
    std::fill (std::begin (gains), std::end (gains), std::complex<float> {});
    newest = 0;
    taken = 0;
    lastReferenceDb = -200.0f;
    everHeld = false;
    heldGain = {};
    hopsOutOfHold = 0;
    stepped = false;
}

bool ToneStepWatch::take (std::complex<float> gain, float referencePower) noexcept
{
    const auto referenceDb = referencePower > 1.0e-20f ? 10.0f * std::log10 (referencePower) : -200.0f;
    const auto levelJumped = ! (std::abs (referenceDb - lastReferenceDb) <= levelJumpDb);
    lastReferenceDb = referenceDb;

    if (levelJumped || ! (referencePower > 0.0f) || ! std::isfinite (std::abs (gain)))
    {
        taken = 0;
        everHeld = false;
        return stepped;
    }

    newest = (newest + 1) % frameHops;
    gains[newest] = gain;
    taken = juce::jmin (taken + 1, frameHops);

    if (taken < frameHops)
        return stepped;

    // Held: every gain of the frame's span within a share of the newest, or all of them silent.
    auto holding = true, silent = true;

    for (const auto& g : gains)
    {
        holding = holding && std::abs (g - gain) <= heldShare * std::abs (gain);
        silent = silent && std::abs (g) < silentGain;
    }

    const auto heldNow = silent ? std::complex<float> {} : gain;

    if (! (holding || silent))
    {
        ++hopsOutOfHold;
        return stepped;
    }

    if (everHeld && hopsOutOfHold > 0 && hopsOutOfHold <= stepHops)
    {
        const auto largest = juce::jmax (std::abs (heldNow), std::abs (heldGain));
        stepped = stepped || std::abs (heldNow - heldGain) > stepShare * largest;
    }

    everHeld = true;
    heldGain = heldNow;
    hopsOutOfHold = 0;
    return stepped;
}
