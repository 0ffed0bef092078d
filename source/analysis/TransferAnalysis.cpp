#include "analysis/TransferAnalysis.h"

#include "analysis/LevelMaths.h"
#include "analysis/LiveAnalysis.h"
#include "analysis/SnapshotCurves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using namespace levelMaths;

namespace
{
constexpr int gridSize = curveSizes::frequencyGrid;
using hopSizes::lastBin;
constexpr int impulseSize = curveSizes::impulse;
constexpr int impulseCentre = impulseSize / 2;

constexpr float notMeasured = std::numeric_limits<float>::quiet_NaN();

/**
    Below this share of the measured power explained by the reference through the transfer, the
    probe comes out beyond the frame's reach: a delay the frames place leaves all of it explained
    (a path with a dry part too, the dry part's share); one they cannot leaves only the averages'
    chance agreement, about 1 - averaging over 1 + averaging of noise (0.075 at 0.86).
*/
constexpr float beyondReachShare = 0.2f;

/**
    Below this share a broadband probe's transfer is no settled curve: what it does not explain
    (an echo or a tail from beyond the frames, uncorrelated with each frame's reference) moves
    the averaged transfer at random, by several dB over a few frames. A path the frames hold
    whole leaves all of the output explained (0.9999 through a bell or a latent gain); an echo
    6 dB below its dry path leaves about 0.8 once it has come, and its first frames already
    move the curve by 2 dB at 0.955.
*/
constexpr float settledShare = 0.98f;

/**
    Below this share of a bin's measured power explained, a broadband probe's point there is not
    the path's: the rest (the last probe's tail ringing on in a reverb, an echo) moves it at random,
    by about a dB at 0.9 over the averages' frames and by tens of dB where the rest outweighs the
    probe (0.03..0.7 under a reverb's tail of a 1 kHz sine). A path the frames hold whole leaves
    more, its lowest bins too (0.94 where a phono stage's bass boost rings longest).
*/
constexpr float explainedPointShare = 0.9f;

/** The share of a bin's measured power that its reference explains through the transfer `h`, at most 1; 0 where nothing was measured. */
float explainedShareOfBin (std::complex<float> h, float referencePower, float measuredPower) noexcept
{
    return measuredPower > 0.0f ? std::min (1.0f, std::norm (h) * referencePower / measuredPower) : 0.0f;
}

/** The floor of the magnitude's range: a transfer down here holds nothing of the probe. */
constexpr float magnitudeFloorDb = -48.0f;

/** How close a steady tone's transfer must hold, and how far it may settle again, in dB. */
constexpr float toneHoldDb = 0.25f;
constexpr float toneMovedDb = 1.0f;

/** Counts the hops a point has held within toneHoldDb of where it began to hold, or starts again there. */
void holdWithinToneHold (float& heldDb, float& heldHops, float magnitudeDb, float hops) noexcept
{
    if (std::abs (magnitudeDb - heldDb) <= toneHoldDb)
    {
        heldHops += hops;
        return;
    }

    heldDb = magnitudeDb;
    heldHops = 0.0f;
}

/**
    Hops of a playing probe after which an output that has not come out yet comes out beyond the
    frames' reach: a frame and the reach itself (3072 samples). A probe that repeats (a sweep, a
    click train) would otherwise line its later periods up with the echo of its earlier ones.
*/
constexpr float lateForFramesHops = (float) ((hopSizes::frame + latencyReachSamples) / hopSizes::hop);

/**
    Hops after which an output that has not come out yet comes out later than a tone's level
    changes are lined up by (ToneLevelHold answers delays of up to half a second): a step or a
    level sweep is then read against a level it had that much earlier.
*/
constexpr float lateForLevelsHops = 24.0f;

/** An output this far below the probe (power) holds nothing of it yet. */
constexpr double silentOutputShare = 1.0e-8; // -80 dB

/** A tone's level moved by more than this (dB) is another level: a step's or a level sweep's. */
constexpr float toneLevelMovedDb = 3.0f;

/** Hops a latency reading, or a tone's transfer, must hold before it is a figure: a frame's worth of audio. */
constexpr float stillHops = (float) (hopSizes::frame / hopSizes::hop);

/**
    Bins the transfer must be known in before its impulse places the target's latency, a quarter
    of the band (6 kHz at 48 kHz): a narrower band gives the delay of that band alone (a sweep's
    first pass over a 1 kHz bell reads 5 samples early below 100 Hz, one late up to 5 kHz).
*/
constexpr int latencyBandBins = hopSizes::bins / 4;

/**
    How strong, against its frame's strongest bin, the reference must once have been in a bin
    for the bin's transfer to count as measured (-20 dB): within a bin and a half or so of a log
    sweep's passage. Further ahead of the sweep the window's leakage stays below -30 dB.
*/
constexpr float measuredReach = 0.01f;

constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float radiansToDegrees = 57.295776f;

// Made once, so that an analysis on the audio thread allocates nothing for it.
const juce::String measuredFitName ("Measured fit");

/**
    A steady tone is measured at its own frequency, which every grid point may miss by more than
    the bin its reach covers (the points around 12 kHz lie 22 bins apart): the point nearest each
    tone moves onto it. The grid stays ascending, as the nearest point lies between its neighbours.
*/
void moveGridPointsOntoTones (const AveragedSpectra& spectra, double sampleRate, float* frequencyHz) noexcept
{
    if (spectra.reachOf != ProbeReach::tones)
        return;

    const auto topHz = std::min (gridFrequencyHz (curveSizes::frequencyGrid - 1), 0.475 * sampleRate);

    for (const auto tone : spectra.reachToneHz)
        if (tone >= gridFrequencyHz (0) && tone <= topHz)
            frequencyHz[nearestGridPoint (tone)] = tone;
}

/** A lag of the circular transform as a signed latency: 0..1024 ahead, the rest behind. */
int signedLag (juce::int64 lag) noexcept
{
    const auto wrapped = (int) (((lag % hopSizes::frame) + hopSizes::frame) % hopSizes::frame);
    return wrapped <= hopSizes::frame / 2 ? wrapped : wrapped - hopSizes::frame;
}

/**
    Below this fraction of the strongest bin's averaged reference power a bin holds too little of
    the probe for its transfer to mean anything: the ratio there is of window-edge and rounding
    residues, which a narrowband probe such as a sweep leaves in hundreds of bins, and together
    they would outweigh the bins the probe has reached in the impulse.
*/
constexpr float impulseReferenceFloor = 1.0e-3f; // -30 dB

/** A broadband probe holds its energy in every bin: only rounding lies this far below its strongest (a pink noise's top octave lies 30 dB down). */
constexpr float broadbandReferenceFloor = 1.0e-6f; // -60 dB

/** Two clicks agree on a response whose every measured point they read within this of each other, and on a delay within this many samples. */
constexpr float clicksAgreeDb = 1.0f;
constexpr int clicksAgreeSamples = 2;

/** The transfer's gain at a point, in dB. */
float gainDbOf (std::complex<float> h) noexcept
{
    return gainToDb (std::hypot (h.real(), h.imag()));
}

/** The transfer where the averaged reference holds energy (`floor` of its strongest bin), 0 elsewhere. */
void transferBackedByReference (const std::complex<float>* transfer, const float* referencePower, float floor, std::complex<float>* backed) noexcept
{
    const auto strongest = *std::max_element (referencePower, referencePower + hopSizes::bins);
    const auto least = strongest * floor;

    for (int k = 0; k < hopSizes::bins; ++k)
        backed[k] = referencePower[k] >= least ? transfer[k] : std::complex<float> {};
}

/** Three peak or dip slots, strongest first; a slot with frequency 0 is empty. */
struct ExtremeSlots
{
    std::array<float, curveSizes::responseExtrema> hz {}, db {};

    explicit ExtremeSlots (float emptyDb) { db.fill (emptyDb); }

    template <typename Beats>
    void offer (float frequencyHz, float levelDb, Beats beats) noexcept
    {
        int position = 0;

        while (position < (int) db.size() && ! beats (levelDb, db[(size_t) position]))
            ++position;

        if (position == (int) db.size())
            return;

        // One extreme per 0.18 octave: the first one met keeps its place.
        for (size_t s = 0; s < hz.size(); ++s)
            if (hz[s] > 0.0f && std::abs (std::log2 (frequencyHz / hz[s])) < 0.18f)
                return;

        for (int s = (int) db.size() - 1; s > position; --s)
        {
            hz[(size_t) s] = hz[(size_t) s - 1];
            db[(size_t) s] = db[(size_t) s - 1];
        }

        hz[(size_t) position] = frequencyHz;
        db[(size_t) position] = levelDb;
    }
};
} // namespace

//==============================================================================
const char* responseWithheldName (int reason) noexcept
{
    switch (reason)
    {
        case responseNotWithheld: return "not withheld";
        case responseEchoOverlaps: return "echo overlaps";
        case responseNoDirectPath: return "no direct path";
        default: return "unknown";
    }
}

float unwrapPhaseNear (float referenceAngle, float angle) noexcept
{
    if (! std::isfinite (angle) || ! std::isfinite (referenceAngle))
        return angle;

    // Far-off angles first lose whole turns in one go, where single turns would not register.
    if (std::abs (angle - referenceAngle) > 1000.0f * twoPi)
        angle -= twoPi * std::round ((angle - referenceAngle) / twoPi);

    while (angle - referenceAngle > pi)
        angle -= twoPi;

    while (angle - referenceAngle < -pi)
        angle += twoPi;

    return angle;
}

float meanMagnitudeInRange (const TraceReportSnapshot& snapshot, float loHz, float hiHz) noexcept
{
    double sum = 0.0;
    int count = 0;

    for (int i = 0; i < gridSize; ++i)
    {
        if (snapshot.frequencyHz[i] >= loHz && snapshot.frequencyHz[i] <= hiHz && std::isfinite (snapshot.magnitudeDb[i]))
        {
            sum += snapshot.magnitudeDb[i];
            ++count;
        }
    }

    return count > 0 ? (float) (sum / count) : 0.0f;
}

//==============================================================================
void transferGridCurves (const std::complex<float>* transfer, double sampleRate, const TransferGrid& grid, float* rawPhase, float* magnitudeDb, float* phaseDeg, float* groupDelayMs) noexcept
{
    const auto isMeasured = [&grid] (int i)
    { return grid.measured == nullptr || grid.measured[i]; };

    // Unwrapped from the last measured point below: an unmeasured one holds nothing to go by.
    int lastMeasured = -1;

    for (int i = 0; i < gridSize; ++i)
    {
        if (! isMeasured (i))
        {
            magnitudeDb[i] = rawPhase[i] = notMeasured;
            continue;
        }

        const auto h = SpectrumBinPosition::of (grid.readHz[i], sampleRate).interpolate (transfer);
        magnitudeDb[i] = std::clamp (gainDbOf (h), -48.0f, 48.0f);

        auto phase = std::atan2 (h.imag(), h.real());

        if (grid.unwrapPhase && lastMeasured >= 0)
            phase = unwrapPhaseNear (rawPhase[lastMeasured], phase);

        rawPhase[i] = phase;
        lastMeasured = i;
    }

    auto referencePhase = 0.0f;

    if (grid.normalisePhase)
    {
        int nearest = -1;

        for (int i = 0; i < gridSize; ++i)
            if (isMeasured (i) && (nearest < 0 || std::abs (grid.slopeHz[i] - 1000.0f) < std::abs (grid.slopeHz[nearest] - 1000.0f)))
                nearest = i;

        referencePhase = nearest >= 0 ? rawPhase[nearest] : 0.0f;
    }

    for (int i = 0; i < gridSize; ++i)
        phaseDeg[i] = isMeasured (i) ? std::clamp ((rawPhase[i] - referencePhase) * radiansToDegrees, -1080.0f, 1080.0f) : notMeasured;

    // From the phases before normalising, which only shifts them all alike.
    groupDelayMs[0] = isMeasured (0) ? 0.0f : notMeasured;
    groupDelayMs[gridSize - 1] = isMeasured (gridSize - 1) ? 0.0f : notMeasured;

    for (int i = 1; i < gridSize - 1; ++i)
    {
        if (! (isMeasured (i - 1) && isMeasured (i) && isMeasured (i + 1)))
        {
            groupDelayMs[i] = notMeasured;
            continue;
        }

        const auto step = (grid.slopeHz[i + 1] - grid.slopeHz[i - 1]) * twoPi;
        const auto seconds = std::abs (step) > 1.0e-9f ? (rawPhase[i + 1] - rawPhase[i - 1]) / step : 0.0f;
        groupDelayMs[i] = std::clamp (seconds * -1000.0f, -50.0f, 50.0f);
    }
}

void smoothMagnitudeOctaves (int choice, const float* frequencyHz, float* magnitudeDb) noexcept
{
    // Half-widths of the 1/24, 1/12 and 1/6 octave choices.
    static constexpr double halfWidthOctaves[] = { 1.0 / 48.0, 1.0 / 24.0, 1.0 / 12.0 };

    if (choice < 1 || choice > 3)
        return;

    const auto ratio = std::exp2 (halfWidthOctaves[choice - 1]);
    std::array<float, gridSize> unsmoothed;
    std::copy (magnitudeDb, magnitudeDb + gridSize, unsmoothed.begin());

    // The grid rises (flat where it is limited below Nyquist), so each point's window of
    // neighbours starts and ends no earlier than the previous point's.
    int first = 0, end = 0;

    for (int i = 0; i < gridSize; ++i)
    {
        const auto lo = frequencyHz[i] / ratio;
        const auto hi = frequencyHz[i] * ratio;

        while (first < gridSize && frequencyHz[first] < lo)
            ++first;

        end = juce::jmax (end, first);
        while (end < gridSize && frequencyHz[end] <= hi)
            ++end;

        if (! std::isfinite (unsmoothed[(size_t) i]))
            continue;

        double sum = 0.0;
        int count = 0;

        for (int j = first; j < end; ++j)
        {
            if (std::isfinite (unsmoothed[(size_t) j]))
            {
                sum += unsmoothed[(size_t) j];
                ++count;
            }
        }

        if (count > 0)
            magnitudeDb[i] = (float) (sum / count);
    }
}

//==============================================================================
TransferImpulse::TransferImpulse()
    : inverseInput ((size_t) hopSizes::frame)
    , inverseOutput ((size_t) hopSizes::frame)
    , impulse ((size_t) hopSizes::frame)
{
}

void TransferImpulse::clear() noexcept
{
    std::fill (impulse.begin(), impulse.end(), 0.0f);
}

int TransferImpulse::compute (const std::complex<float>* transfer) noexcept
{
    std::copy (transfer, transfer + hopSizes::bins, inverseInput.begin());
    inverseInput[0].imag (0.0f);
    inverseInput[(size_t) lastBin].imag (0.0f);

    for (int k = 1; k < lastBin; ++k)
        inverseInput[(size_t) (hopSizes::frame - k)] = std::conj (transfer[k]);

    fft.perform (inverseInput.data(), inverseOutput.data(), true);

    int peak = 0;
    auto peakAbs = -1.0f;

    for (int j = 0; j < hopSizes::frame; ++j)
    {
        impulse[(size_t) j] = inverseOutput[(size_t) j].real() * (1.0f / (float) hopSizes::frame);

        if (std::abs (impulse[(size_t) j]) > peakAbs)
        {
            peak = j;
            peakAbs = std::abs (impulse[(size_t) j]);
        }
    }

    return peak;
}

void TransferImpulse::centreOn (int peak, float* response) const noexcept
{
    const auto scale = std::max (1.0e-6f, std::abs (impulse[(size_t) peak]));

    for (int n = 0; n < impulseSize; ++n)
    {
        const auto j = ((peak - impulseCentre + n) % hopSizes::frame + hopSizes::frame) % hopSizes::frame;
        response[n] = std::clamp (impulse[(size_t) j] / scale, -1.0f, 1.0f);
    }
}

//==============================================================================
void TonePointSettling::reset() noexcept
{
    for (auto* values : { &heldDb, &settledDb, &settledReferenceDb, &firstReferenceDb })
        values->fill (none);

    heldHops.fill (0.0f);
    moved.fill (false);
    levelMoved.fill (false);
    settledAtTwoLevels.fill (false);
}

bool TonePointSettling::settle (int point, float magnitudeDb, float referenceDb, float hops, bool outputLateForLevels) noexcept
{
    const auto i = (size_t) point;

    if (std::isfinite (referenceDb))
    {
        if (! std::isfinite (firstReferenceDb[i]))
            firstReferenceDb[i] = referenceDb;

        levelMoved[i] = levelMoved[i] || std::abs (referenceDb - firstReferenceDb[i]) > toneLevelMovedDb;
    }

    if (! std::isfinite (magnitudeDb))
    {
        heldDb[i] = none;
        heldHops[i] = 0.0f;
        return false;
    }

    holdWithinToneHold (heldDb[i], heldHops[i], magnitudeDb, hops);

    if (heldHops[i] < stillHops)
        return false;

    if (! std::isfinite (settledDb[i]) || std::abs (heldDb[i] - settledDb[i]) > toneMovedDb)
    {
        moved[i] = moved[i] || std::isfinite (settledDb[i]);
        settledDb[i] = heldDb[i];
        settledReferenceDb[i] = referenceDb;
    }

    settledAtTwoLevels[i] = settledAtTwoLevels[i] || std::abs (referenceDb - settledReferenceDb[i]) > toneLevelMovedDb;
    return ! moved[i] && (! levelMoved[i] || (settledAtTwoLevels[i] && ! outputLateForLevels));
}

//==============================================================================
void PassagePointHold::reset() noexcept
{
    settledDb.fill (none);
    lowDb.fill (none);
    highDb.fill (none);
    heldHops.fill (0.0f);
    read.fill (false);
}

bool PassagePointHold::hold (int point, float magnitudeDb, float hops, bool passageAt) noexcept
{
    constexpr float movedDb = 0.5f;
    const auto i = (size_t) point;

    if (! std::isfinite (magnitudeDb))
    {
        settledDb[i] = lowDb[i] = highDb[i] = none;
        heldHops[i] = 0.0f;
        read[i] = false;
        return false;
    }

    // A point the passage has already left when it is first read (a fast passage: a whole
    // frame's span of it lies beyond the lobe) holds what the passage left it.
    const auto firstReading = ! read[i];
    read[i] = true;

    if (firstReading && ! passageAt)
    {
        settledDb[i] = magnitudeDb;
        return true;
    }

    if (std::isfinite (settledDb[i]))
    {
        if (std::abs (magnitudeDb - settledDb[i]) <= movedDb)
            return true;

        settledDb[i] = lowDb[i] = highDb[i] = none;
    }

    // Every reading of the hold within a quarter of a dB of every other: readings that swing
    // about one would count as held on each side of it.
    if (! std::isfinite (lowDb[i]) || std::max (highDb[i], magnitudeDb) - std::min (lowDb[i], magnitudeDb) > toneHoldDb)
    {
        lowDb[i] = highDb[i] = magnitudeDb;
        heldHops[i] = 0.0f;
    }
    else
    {
        lowDb[i] = std::min (lowDb[i], magnitudeDb);
        highDb[i] = std::max (highDb[i], magnitudeDb);
        heldHops[i] += hops;
    }

    if (heldHops[i] < stillHops || passageAt)
        return false;

    settledDb[i] = magnitudeDb;
    return true;
}

//==============================================================================
TransferAnalysis::TransferAnalysis()
    : transfer ((size_t) hopSizes::bins)
    , impulseTransfer ((size_t) hopSizes::bins)
    , clickBeforeTransfer ((size_t) hopSizes::bins)
{
}

void TransferAnalysis::reset() noexcept
{
    readings = {};
    impulse.clear();
    latencyCandidate = 0;
    candidateHops = -1.0f;
    alignmentAnchor = 0;
    alignmentHops = 0.0f;
    partlyExplained = false;
    hopsBeforeOutput = 0.0f;
    outputCame = false;
    hopsBeyondReach = 0.0f;
    toneSettling.reset();
    passageHold.reset();
    controlsKnown = false; // the averages start afresh: they hold no setting before
    hopsSinceControlsTurned = -1.0f;
    echoCarried = false;
    passageExplainedShare = -1.0f;
}

void TransferAnalysis::forgetResponseReadings() noexcept
{
    readings.curvePeakDb = readings.curvePeakFrequencyHz = readings.curveMinimumDb = notMeasured;
    partlyExplained = false;
    hopsBeforeOutput = 0.0f;
    outputCame = false;
    toneSettling.reset();
    passageHold.reset();
}

void TransferAnalysis::analyse (const TransferAnalysisInputs& inputs, TraceReportSnapshot& snapshot, bool referencePresent, TimeBasedSteps* timeBasedSteps) noexcept
{
    if (inputs.spectra == nullptr)
        return;

    // Every reading is of the probe in force: a new one starts them afresh, its latency too (the
    // averages it was read from are gone).
    if (inputs.spectra->reachGeneration != readingsGeneration)
    {
        if (inputs.traceProgram)
        {
            forgetResponseReadings();
        }
        else
        {
            // What the target showed of an echo holds into the next probe until its own frames
            // show the direct path (endCarriedEcho).
            const auto echo = readings.echoHeard;
            reset();
            readings.echoHeard = echo;
            echoCarried = echo != responseNotWithheld;
        }

        readingsGeneration = inputs.spectra->reachGeneration;
    }

    source = sourceOf (inputs);

    settleTonesAfreshAfterControlsTurned (inputs);

    // Clicks seconds apart leave the reference reading silent between them, while the averages
    // still hold the last click and its transfer.
    const auto& referencePower = inputs.spectra->referencePower;
    const auto holdsClick = inputs.impulsiveProbe && *std::max_element (referencePower.begin(), referencePower.end()) > 1.0e-30f;

    // Why the response shows no point, where it shows none: the probe is still measuring it unless withheld below.
    auto unshownState = liveFigureMeasuring;

    followOutputArrival (*inputs.spectra, referencePresent || holdsClick, inputs.smoothingSteps);
    analyseSpectraAndTransfer (inputs, snapshot);
    smoothMagnitudeOctaves (inputs.magnitudeSmoothing, snapshot.frequencyHz, snapshot.magnitudeDb);
    smoothGroupDelay (snapshot);

    if (! referencePresent && ! holdsClick)
    {
        std::fill (std::begin (snapshot.impulseResponse), std::end (snapshot.impulseResponse), 0.0f);

        for (int n = 0; n < impulseSize; ++n)
            snapshot.impulseTimeMs[n] = (float) ((n - impulseCentre) * 1000.0 / inputs.sampleRate);

        // The history stage finds its own impulses in the reference history: a probe of single
        // impulses seconds apart never lifts the live reference reading above -90 dB.
        if (inputs.timeBased && timeBasedSteps != nullptr)
            timeBasedSteps->measureDelayAndReverb (nullptr, 0, readings.detectedLatencySamples, snapshot);

        // The peaks and dips of what was measured; the response's readings keep their values.
        findPeaksAndReadings (snapshot.measuredSpectrumDb, floorDb, floorDb, inputs.smoothingSteps, snapshot, false);
    }
    else
    {
        fitMeasuredBand (snapshot);
        const auto peakIndex = computeImpulseAndLatency (inputs, snapshot);

        if (inputs.timeBased && timeBasedSteps != nullptr)
            timeBasedSteps->measureDelayAndReverb (referencePresent ? impulse.samples().data() : nullptr, peakIndex, readings.detectedLatencySamples, snapshot);

        // A probe that comes out beyond the frames' reach leaves them only chance agreement: no
        // point of the response, nor its impulse, was measured. A tone's own points stand: its
        // delay does not change what its steady level reads.
        const auto beyondReach = readings.latencyState == latencyBeyondReach && inputs.latencyPlaceable;

        if (beyondReach)
            forgetResponse (snapshot);

        // A tone whose output answered its onset or a level change only later than the frames
        // reach (or had put out nothing by then) comes through no direct path: its points would
        // read an echo, of the level the tone had that much earlier.
        const auto tonesFromEcho = inputs.spectra->reachOf == ProbeReach::tones && ! inputs.traceProgram
                                   && ((float) inputs.spectra->toneDelayHops > lateForFramesHops || hopsBeforeOutput > lateForFramesHops);

        if (tonesFromEcho)
            forgetResponse (snapshot);

        // Beyond reach for a moment (the first frames of a probe hold what the one before left)
        // is no echo: it must hold over a frame and the reach, as a tone's late output must.
        hopsBeyondReach = beyondReach ? hopsBeyondReach + inputs.smoothingSteps : 0.0f;

        endCarriedEcho (inputs);

        if (hopsBeyondReach > lateForFramesHops || tonesFromEcho)
            hearEcho (responseNoDirectPath, inputs);
        else if (inputs.spectra->toneOutputStepped && inputs.spectra->reachGeneration != controlsTurnedGeneration)
            hearEcho (responseEchoOverlaps, inputs);

        withholdForEcho (inputs, snapshot);

        if (beyondReach || tonesFromEcho || readings.responseWithheld == responseNoDirectPath)
            unshownState = liveFigureWithheldNoDirectAnswer;
        // A tone's point that settled again elsewhere stays unshown, but that is no sign of an
        // echo: a compressor's gain follows the tone's level steps and glides as it releases.
        // Only a step of the tone's output while its level held is (ToneStepWatch).
        else if (partlyExplained || readings.responseWithheld == responseEchoOverlaps)
            unshownState = liveFigureWithheldEcho;

        // Nothing of the probe has come out yet: the transfer of nothing is no impulse.
        if (! outputCame && ! inputs.traceProgram)
            std::fill (std::begin (snapshot.impulseResponse), std::end (snapshot.impulseResponse), 0.0f);

        // Clicks far apart: a response only where the last two clicks agree on it.
        const auto lastClickLag = signedLag ((juce::int64) peakIndex + source.measuredShiftSamples);
        readings.clicksDisagree = readsClicksApart (inputs) && ! beyondReach && ! lastClicksAgree (inputs, lastClickLag, snapshot);

        if (readings.clicksDisagree)
            forgetResponse (snapshot);

        findPeaksAndReadings (snapshot.magnitudeDb, -48.0f, 48.0f, inputs.smoothingSteps, snapshot, true);

        // The readings follow what a partly explained output measured, smoothed as ever; its
        // curves are not drawn.
        if (partlyExplained && ! beyondReach)
            forgetCurves (snapshot);
    }

    if (timeBasedSteps != nullptr)
        timeBasedSteps->holdReverbFigures (snapshot);

    snapshot.responseState = responseStateOf (snapshot, *inputs.spectra, referencePresent || holdsClick, unshownState);
}

int TransferAnalysis::responseStateOf (const TraceReportSnapshot& snapshot, const AveragedSpectra& spectra, bool probeHeard, int unshownState) noexcept
{
    if (std::any_of (std::begin (snapshot.magnitudeDb), std::end (snapshot.magnitudeDb), [] (float db)
            { return std::isfinite (db); }))
        return liveFigureMeasured;

    return spectra.reachOf == ProbeReach::nothing || ! probeHeard ? liveFigureNotMeasured : unshownState;
}

void TransferAnalysis::analyseSpectraAndTransfer (const TransferAnalysisInputs& inputs, TraceReportSnapshot& snapshot) noexcept
{
    const auto& spectra = *inputs.spectra;
    const auto rate = inputs.sampleRate;

    for (int k = 0; k < hopSizes::bins; ++k)
        transfer[(size_t) k] = source.crossSpectrum[k] / std::max (1.0e-12f, source.referencePower[k]);

    SpectrumBinLevels referenceLevels (spectra.referencePower.data()), measuredLevels (spectra.measuredPower.data());

    for (int i = 0; i < gridSize; ++i)
        snapshot.frequencyHz[i] = (float) std::min (gridFrequencyHz (i), 0.475 * rate);

    moveGridPointsOntoTones (spectra, rate, snapshot.frequencyHz);

    for (int i = 0; i < gridSize; ++i)
    {
        const auto bins = SpectrumBinPosition::of (snapshot.frequencyHz[i], rate);
        snapshot.referenceSpectrumDb[i] = bins.levelDb (referenceLevels);
        snapshot.measuredSpectrumDb[i] = bins.levelDb (measuredLevels);
    }

    findMeasuredPoints (spectra, snapshot, rate, inputs.smoothingSteps, heardFromAverages (inputs));

    TransferGrid grid;
    grid.readHz = grid.slopeHz = snapshot.frequencyHz;
    grid.unwrapPhase = inputs.phaseUnwrap;
    grid.normalisePhase = inputs.phaseNormalize;
    grid.measured = measuredPoint;
    transferGridCurves (transfer.data(), rate, grid, rawPhase, snapshot.magnitudeDb, snapshot.phaseDeg, snapshot.groupDelayMs);
}

bool TransferAnalysis::heardFromAverages (const TransferAnalysisInputs& inputs) noexcept
{
    return inputs.spectra->reachOf == ProbeReach::everything && ! inputs.traceProgram && ! readsClicksApart (inputs);
}

bool TransferAnalysis::explainsWhatBinsMeasured (const AveragedSpectra& spectra, const SpectrumBinPosition& bins) const noexcept
{
    if (spectra.fullFrames < explainingFrames)
        return false;

    const auto explains = [&] (int k)
    { return explainedShareOfBin (transfer[(size_t) k], spectra.referencePower[(size_t) k], spectra.measuredPower[(size_t) k]) >= explainedPointShare; };

    return explains (bins.lower) && (bins.fraction <= 0.0f || explains (bins.upper));
}

void TransferAnalysis::findMeasuredPoints (const AveragedSpectra& spectra, const TraceReportSnapshot& snapshot, double sampleRate, float hops, bool broadbandAverages) noexcept
{
    // Averages made without a record of the probe's reach count as reached throughout. A point
    // is read between two bins: both must have been reached.
    const auto& reach = spectra.probeReach;
    const auto recorded = reach.size() == (size_t) hopSizes::bins;
    const auto tones = spectra.reachOf == ProbeReach::tones;
    const auto passage = spectra.reachOf == ProbeReach::passage;

    for (int i = 0; i < gridSize; ++i)
    {
        const auto bins = SpectrumBinPosition::of (snapshot.frequencyHz[i], sampleRate);
        const auto reached = ! recorded
                             || (reach[(size_t) bins.lower] >= measuredReach && (bins.fraction <= 0.0f || reach[(size_t) bins.upper] >= measuredReach));

        const auto db = gainDbOf (bins.interpolate (transfer.data()));
        auto measured = reached && db > magnitudeFloorDb;

        // The tone's level as the transfer took it: the frames it left out (a level change on its
        // way through the path) do not count as a level it settled at.
        if (tones)
            measured = toneSettling.settle (i, measured ? db : notMeasured, reached ? bins.levelDb (source.referencePower) : notMeasured, hops, hopsBeforeOutput > lateForLevelsHops);

        // Noise and the host's own signal: what else comes out in a point's bins (the last probe's
        // tail ringing on in a reverb, an echo) moves it at random, by tens of dB where that is
        // stronger than the probe there, while the curve as a whole is still all but explained.
        if (broadbandAverages)
            measured = measured && explainsWhatBinsMeasured (spectra, bins);

        if (passage)
        {
            // Within the window's main lobe of the passage (two bins) the frames still move the point.
            constexpr int lobeBins = 2;
            const auto passageAt = spectra.passageBin >= bins.lower - lobeBins && spectra.passageBin <= bins.upper + lobeBins;
            measured = passageHold.hold (i, measured ? db : notMeasured, hops, passageAt) && measured;
        }

        measuredPoint[i] = measured;
    }
}

void TransferAnalysis::smoothGroupDelay (TraceReportSnapshot& snapshot) noexcept
{
    std::array<float, gridSize> unsmoothed;
    std::copy (std::begin (snapshot.groupDelayMs), std::end (snapshot.groupDelayMs), unsmoothed.begin());

    for (size_t i = 1; i < gridSize - 1; ++i)
    {
        if (! std::isfinite (unsmoothed[i]))
            continue;

        auto sum = 0.0f;
        auto count = 0;

        for (const auto value : { unsmoothed[i - 1], unsmoothed[i], unsmoothed[i + 1] })
        {
            if (std::isfinite (value))
            {
                sum += value;
                ++count;
            }
        }

        snapshot.groupDelayMs[i] = sum / (float) count;
    }
}

void TransferAnalysis::fitMeasuredBand (TraceReportSnapshot& snapshot) noexcept
{
    const auto* magnitude = snapshot.magnitudeDb;
    int peak = -1;
    auto peakAbs = 0.0f;

    for (int i = 2; i <= gridSize - 3; ++i)
    {
        if (std::abs (magnitude[i]) > peakAbs)
        {
            peak = i;
            peakAbs = std::abs (magnitude[i]);
        }
    }

    if (peak < 0 || peakAbs < 0.8f)
        return;

    const auto gain = magnitude[peak];
    const auto half = gain * 0.5f;
    const auto reachesHalf = [gain, half] (float value)
    { return gain >= 0.0f ? value <= half : value >= half; };

    // An unmeasured point ends the search: where the band falls to half lies beyond what is known.
    int lower = peak - 1, upper = peak + 1;

    while (lower >= 0 && std::isfinite (magnitude[lower]) && ! reachesHalf (magnitude[lower]))
        --lower;

    while (upper < gridSize && std::isfinite (magnitude[upper]) && ! reachesHalf (magnitude[upper]))
        ++upper;

    if (lower < 0 || upper >= gridSize || ! std::isfinite (magnitude[lower]) || ! std::isfinite (magnitude[upper]))
        return;

    const auto loHz = snapshot.frequencyHz[lower];
    const auto peakHz = snapshot.frequencyHz[peak];
    const auto hiHz = snapshot.frequencyHz[upper];
    const auto span = hiHz - loHz;
    const auto width = std::log2 (std::max (hiHz / std::max (loHz, 1.0f), 1.0001f));

    snapshot.measuredFitCentreHz = peakHz;
    snapshot.measuredFitGainDb = gain;

    if (! (span > 1.0f && width > 0.0f))
    {
        snapshot.measuredFitActive = false;
        snapshot.measuredFitQ = snapshot.measuredFitWidthOctaves = snapshot.measuredFitConfidence = 0.0f;
        return;
    }

    snapshot.measuredFitActive = true;
    snapshot.measuredFitQ = std::clamp (peakHz / span, 0.05f, 100.0f);
    snapshot.measuredFitWidthOctaves = width;
    snapshot.measuredFitConfidence = clamp01 (0.35f * clamp01 ((float) (upper - lower - 3) / 25.0f)
                                              + 0.65f * clamp01 ((peakAbs - 0.8f) / 11.2f));

    // The fitted band stands as the EQ model until declared bands replace it.
    EqBandModel band;
    band.name = measuredFitName;
    band.centreHz = peakHz;
    band.gainDb = gain;
    band.q = snapshot.measuredFitQ;
    band.widthOctaves = width;
    band.confidence = band.consistency = snapshot.measuredFitConfidence;
    band.active = true;

    snapshot.eqModelIsMeasuredFit = true;
    snapshot.eqModelPresent = true;
    snapshot.eqModelConfidence = clamp01 (snapshot.measuredFitConfidence);

    for (int i = 0; i < gridSize; ++i)
        snapshot.eqModelCurveDb[i] = std::clamp (evaluateBandResponseDb (snapshot.frequencyHz[i], band), -24.0f, 24.0f);
}

int TransferAnalysis::computeImpulseAndLatency (const TransferAnalysisInputs& inputs, TraceReportSnapshot& snapshot) noexcept
{
    const auto floor = inputs.broadbandProbe ? broadbandReferenceFloor : impulseReferenceFloor;
    transferBackedByReference (transfer.data(), source.referencePower, floor, impulseTransfer.data());
    const auto peak = impulse.compute (impulseTransfer.data());

    // The averages were taken with the measured frames already started measuredShiftSamples late;
    // the peak shows only what delay is left, so the latency is the two together. A probe that
    // cannot place a delay leaves the frames lined up as they were. A trace's program is read as
    // the transfer places it, as it always was: its report measures the latency itself.
    const auto lag = signedLag ((juce::int64) peak + source.measuredShiftSamples);

    if (inputs.traceProgram)
    {
        readings.detectedLatencySamples = lag;
        smoothToward (readings.latencyMs, (float) (lag * 1000.0 / inputs.sampleRate), smoothingOverSteps (0.15f, inputs.smoothingSteps));
        readings.latencyState = latencyMeasured;
        readings.alignmentHeld = true;
    }
    else if (outputCame && hopsBeforeOutput > lateForFramesHops)
    {
        // Whatever the probe, its output came out later than the frames reach: what agrees
        // later is a repeating probe's later period with the echo of an earlier one.
        partlyExplained = false;
        readings.latencyState = latencyBeyondReach;
        readings.alignmentHeld = true; // the frames stay as they are
        candidateHops = -1.0f;
    }
    else if (! inputs.latencyPlaceable)
    {
        partlyExplained = false;
        readings.latencyState = latencyUnmeasured;
        readings.alignmentHeld = true; // the frames stay as they are
        candidateHops = -1.0f;
    }
    else if (! inputs.latencyHeld && outputCame && holdsFreshReference (*inputs.spectra))
    {
        followLatency (lag, explainedShareOfMeasured (*inputs.spectra), inputs);
    }

    // A tone's transfer gives only its own period back as an "impulse": none is drawn.
    if (inputs.traceProgram || inputs.latencyPlaceable)
        impulse.centreOn (peak, snapshot.impulseResponse);
    else
        std::fill (std::begin (snapshot.impulseResponse), std::end (snapshot.impulseResponse), 0.0f);

    for (int n = 0; n < impulseSize; ++n)
        snapshot.impulseTimeMs[n] = (float) ((n - impulseCentre) * 1000.0 / inputs.sampleRate);

    return peak;
}

void TransferAnalysis::settleTonesAfreshAfterControlsTurned (const TransferAnalysisInputs& inputs) noexcept
{
    if (! controlsKnown)
    {
        controlsKnown = true;
        controlsSettledUnder = inputs.targetControls;
        return;
    }

    // A control turned moves a tone's points for a reason of its own, unlike an echo that comes
    // out late: they settle afresh once the averages have all but forgotten the setting before
    // (its weight below 1 %), not at the values the averages pass through on the way.
    if (inputs.targetControls != controlsSettledUnder)
    {
        controlsSettledUnder = inputs.targetControls;
        hopsSinceControlsTurned = 0.0f;

        // The turn itself steps a tone's output as an echo would: no step under this probe tells one.
        controlsTurnedGeneration = inputs.spectra->reachGeneration;
    }

    if (hopsSinceControlsTurned < 0.0f)
        return;

    toneSettling.reset();
    hopsSinceControlsTurned += inputs.smoothingSteps;
    const auto weight = juce::jlimit (0.0f, 0.999f, inputs.analysisAveraging);
    const auto hopsToForget = weight > 0.0f ? std::log (0.01f) / std::log (weight) : 1.0f;

    // Written so that a count or an averaging gone NaN ends the wait rather than holding it for good.
    if (! (hopsSinceControlsTurned < hopsToForget))
        hopsSinceControlsTurned = -1.0f;
}

void TransferAnalysis::hearEcho (int reason, const TransferAnalysisInputs& inputs) noexcept
{
    // A trace's program measures its own capture, and reads its echoes as its report does.
    if (inputs.traceProgram)
        return;

    if (readings.echoHeard != responseNoDirectPath)
        readings.echoHeard = reason;

    echoCarried = false;
    echoHeardUnder = inputs.targetControls;
}

void TransferAnalysis::endCarriedEcho (const TransferAnalysisInputs& inputs) noexcept
{
    if (! echoCarried || inputs.traceProgram)
        return;

    // The frames of the probe now playing show the direct path and nothing else: a sweep's passage
    // has lined them up within their reach (the delay held for a frame, as its points need; the
    // latency's figure waits for a wider band) and explains all they measured. An echo from beyond
    // them would come out where the passage was a moment before, unexplained. Noise and tones take
    // every frame and hold their own echo once it comes, its delay unknown; clicks' frames end
    // before an echo comes back: none of them tells that there is none.
    const auto placing = readings.latencyState == latencySettling || readings.latencyState == latencyMeasured;
    const auto alone = inputs.spectra->reachOf == ProbeReach::passage && inputs.latencyPlaceable && placing && readings.alignmentHeld
                       && passageExplainedShare >= settledShare;

    if (! alone)
        return;

    readings.echoHeard = responseNotWithheld;
    echoCarried = false;
}

void TransferAnalysis::withholdForEcho (const TransferAnalysisInputs& inputs, TraceReportSnapshot& snapshot) noexcept
{
    // Another setting of the target may have no echo: it is heard afresh.
    if (readings.echoHeard != responseNotWithheld && inputs.targetControls != echoHeardUnder)
    {
        readings.echoHeard = responseNotWithheld;
        echoCarried = false;
    }

    readings.responseWithheld = responseNotWithheld;

    if (inputs.traceProgram || readings.echoHeard == responseNotWithheld)
        return;

    // A steady tone and noise take every frame, and the echo of the probe before comes out into
    // their first ones; then their own echo overlaps them for as long as they play. A sweep's
    // passage has moved on when its echo comes, and clicks far apart are taken from their own
    // frames: they still read the direct path, where there is one.
    const auto reach = inputs.spectra->reachOf;
    const auto overlapped = readings.echoHeard == responseNoDirectPath || reach == ProbeReach::tones
                            || (reach == ProbeReach::everything && ! readsClicksApart (inputs));

    if (! overlapped)
        return;

    readings.responseWithheld = readings.echoHeard;
    forgetResponse (snapshot);
}

void TransferAnalysis::forgetResponse (TraceReportSnapshot& snapshot) noexcept
{
    forgetCurves (snapshot);
    std::fill (std::begin (snapshot.impulseResponse), std::end (snapshot.impulseResponse), 0.0f);
    readings.curvePeakDb = readings.curvePeakFrequencyHz = readings.curveMinimumDb = notMeasured;
}

void TransferAnalysis::forgetCurves (TraceReportSnapshot& snapshot) noexcept
{
    std::fill (std::begin (snapshot.magnitudeDb), std::end (snapshot.magnitudeDb), notMeasured);
    std::fill (std::begin (snapshot.phaseDeg), std::end (snapshot.phaseDeg), notMeasured);
    std::fill (std::begin (snapshot.groupDelayMs), std::end (snapshot.groupDelayMs), notMeasured);

    // A band fitted to chance agreement is none either.
    const TraceReportSnapshot fresh;
    snapshot.measuredFitActive = fresh.measuredFitActive;
    snapshot.measuredFitCentreHz = fresh.measuredFitCentreHz;
    snapshot.measuredFitGainDb = fresh.measuredFitGainDb;
    snapshot.measuredFitQ = fresh.measuredFitQ;
    snapshot.measuredFitWidthOctaves = fresh.measuredFitWidthOctaves;
    snapshot.measuredFitConfidence = fresh.measuredFitConfidence;
    snapshot.eqModelPresent = fresh.eqModelPresent;
    snapshot.eqModelIsMeasuredFit = fresh.eqModelIsMeasuredFit;
    snapshot.eqModelConfidence = fresh.eqModelConfidence;
    std::fill (std::begin (snapshot.eqModelCurveDb), std::end (snapshot.eqModelCurveDb), 0.0f);
}

void TransferAnalysis::followOutputArrival (const AveragedSpectra& spectra, bool probePlays, float hops) noexcept
{
    if (outputCame || ! probePlays)
        return;

    double reference = 0.0, measured = 0.0;

    for (int k = 0; k < hopSizes::bins; ++k)
    {
        reference += spectra.referencePower[(size_t) k];
        measured += spectra.measuredPower[(size_t) k];
    }

    if (reference <= 0.0)
        return;

    if (measured > reference * silentOutputShare)
        outputCame = true;
    else
        hopsBeforeOutput += hops;
}

bool TransferAnalysis::holdsFreshReference (const AveragedSpectra& spectra) const noexcept
{
    // A transfer that holds its last probe (a sweep's passage, a click) while the averages of what
    // plays now have fallen 30 dB below it brings no new evidence of a delay: between clicks the
    // measured averages hold only what the target leaves in its tail.
    const auto latest = *std::max_element (spectra.referencePower.begin(), spectra.referencePower.end());
    const auto held = *std::max_element (source.referencePower, source.referencePower + hopSizes::bins);
    return latest > 0.0f && latest >= held * impulseReferenceFloor;
}

bool TransferAnalysis::readsClicksApart (const TransferAnalysisInputs& inputs) noexcept
{
    // Averages made without a record of each click are read as they are.
    const auto& spectra = *inputs.spectra;
    const auto recorded = [] (const ClickTransfer& click)
    {
        constexpr auto bins = (size_t) hopSizes::bins;
        return click.crossSpectrum.size() == bins && click.referencePower.size() == bins && click.measuredPower.size() == bins;
    };

    return inputs.impulsiveProbe && ! inputs.traceProgram && recorded (spectra.lastClick) && recorded (spectra.clickBefore);
}

TransferAnalysis::TransferSource TransferAnalysis::sourceOf (const TransferAnalysisInputs& inputs) noexcept
{
    const auto& spectra = *inputs.spectra;

    if (readsClicksApart (inputs))
        return { spectra.lastClick.crossSpectrum.data(), spectra.lastClick.referencePower.data(), spectra.lastClick.measuredPower.data(), spectra.lastClick.measuredShiftSamples };

    return { spectra.crossSpectrum.data(), spectra.referencePowerDenominator.data(), nullptr, spectra.measuredShiftSamples };
}

bool TransferAnalysis::lastClicksAgree (const TransferAnalysisInputs& inputs, int lastClickLag, const TraceReportSnapshot& snapshot) noexcept
{
    const auto& spectra = *inputs.spectra;

    // Two clicks agree when they place the path alike (within a sample or two) and every point
    // of the response that either measured lies within a dB of the other's. Both are read from
    // their transfers as they are: the drawn curve is smoothed, the click before's is not.
    if (spectra.clicksCompleted < 2)
        return false;

    const auto& before = spectra.clickBefore;

    for (int k = 0; k < hopSizes::bins; ++k)
        clickBeforeTransfer[(size_t) k] = before.crossSpectrum[(size_t) k] / std::max (1.0e-12f, before.referencePower[(size_t) k]);

    auto pointsCompared = 0;

    for (int i = 0; i < gridSize; ++i)
    {
        if (! measuredPoint[i])
            continue;

        const auto bins = SpectrumBinPosition::of (snapshot.frequencyHz[i], inputs.sampleRate);

        if (! (std::abs (gainDbOf (bins.interpolate (clickBeforeTransfer.data())) - gainDbOf (bins.interpolate (transfer.data()))) <= clicksAgreeDb))
            return false;

        ++pointsCompared;
    }

    if (pointsCompared == 0)
        return false;

    transferBackedByReference (clickBeforeTransfer.data(), before.referencePower.data(), broadbandReferenceFloor, clickBeforeTransfer.data());
    const auto beforeLag = signedLag ((juce::int64) clickBeforeImpulse.compute (clickBeforeTransfer.data()) + before.measuredShiftSamples);
    return std::abs (beforeLag - lastClickLag) <= clicksAgreeSamples;
}

float TransferAnalysis::explainedShareOfMeasured (const AveragedSpectra& spectra) const noexcept
{
    // -1 while nothing was measured. A sweep's passage: what the transfer predicts of the
    // measured power from the reference, against all the measured power (a probe beyond the
    // frames leaves the passage's bins all but empty). Any other reference: the mean coherence
    // of the bins that hold both, so that no few strong bins (a pink noise's lowest) decide.
    // A click far from the others: how much of what its own frames measured it explains.
    const auto* measuredPower = source.measuredPower != nullptr ? source.measuredPower : spectra.measuredPower.data();
    const auto* referencePower = source.measuredPower != nullptr ? source.referencePower : spectra.referencePower.data();

    if (spectra.reachOf == ProbeReach::passage)
    {
        double predicted = 0.0, measured = 0.0;

        for (int k = 0; k < hopSizes::bins; ++k)
        {
            predicted += (double) std::norm (impulseTransfer[(size_t) k]) * referencePower[(size_t) k];
            measured += measuredPower[(size_t) k];
        }

        return measured > 1.0e-30 && std::isfinite (predicted) ? (float) (predicted / measured) : -1.0f;
    }

    const auto floor = *std::max_element (measuredPower, measuredPower + hopSizes::bins) * 1.0e-9f;
    double coherence = 0.0;
    int bins = 0;

    for (int k = 0; k < hopSizes::bins; ++k)
    {
        const auto m = measuredPower[(size_t) k];

        if (m > floor && m > 0.0f && std::norm (impulseTransfer[(size_t) k]) > 0.0f)
        {
            coherence += juce::jmin (1.0, (double) std::norm (impulseTransfer[(size_t) k]) * referencePower[(size_t) k] / m);
            ++bins;
        }
    }

    return bins > 0 && std::isfinite (coherence) ? (float) (coherence / bins) : -1.0f;
}

void TransferAnalysis::followLatency (int lag, float explainedShare, const TransferAnalysisInputs& inputs) noexcept
{
    // Nothing measured: no evidence either way. Beyond reach the peak lies anywhere: the frames
    // stay lined up as they are rather than chase it.
    if (explainedShare < 0.0f)
        return;

    passageExplainedShare = inputs.spectra->reachOf == ProbeReach::passage ? explainedShare : -1.0f;

    // A sweep's passage leaves an echo's energy where the sweep was, not where it is: only the
    // bins a broadband probe holds are blurred by what their frames do not hold.
    partlyExplained = inputs.spectra->reachOf == ProbeReach::everything && explainedShare < settledShare;

    if (explainedShare < beyondReachShare)
    {
        readings.latencyState = latencyBeyondReach;
        readings.alignmentHeld = true; // the frames stay as they are
        candidateHops = -1.0f;
        return;
    }

    readings.detectedLatencySamples = lag;

    // The frames are lined up once the lag holds within a few samples; while it walks (a first
    // sweep's narrow band at large blocks moves it by tens of samples a build), a passage taken
    // would keep the bias of frames lined up wrong.
    constexpr int heldWithin = 8;

    if (std::abs (lag - alignmentAnchor) <= heldWithin)
    {
        alignmentHops += inputs.smoothingSteps;
    }
    else
    {
        alignmentAnchor = lag;
        alignmentHops = 0.0f;
    }

    readings.alignmentHeld = alignmentHops >= stillHops;
    const auto lagMs = (float) (lag * 1000.0 / inputs.sampleRate);
    const auto smoothing = smoothingOverSteps (0.15f, inputs.smoothingSteps);

    if (candidateHops >= 0.0f && lag == latencyCandidate)
    {
        candidateHops += inputs.smoothingSteps;
    }
    else
    {
        latencyCandidate = lag;
        candidateHops = 0.0f;
    }

    const auto knownBins = std::count_if (impulseTransfer.begin(), impulseTransfer.end(), [] (const std::complex<float>& h)
        { return h != std::complex<float> {}; });

    if (candidateHops < stillHops || knownBins < latencyBandBins)
    {
        readings.latencyState = latencySettling;
        smoothToward (readings.latencyMs, lagMs, smoothing);
        return;
    }

    // A figure newly shown starts where the reading stands, not where the smoothing has got to.
    if (readings.latencyState == latencyMeasured)
        smoothToward (readings.latencyMs, lagMs, smoothing);
    else
        readings.latencyMs = lagMs;

    readings.latencyState = latencyMeasured;
}

void TransferAnalysis::findPeaksAndReadings (const float* curve, float startPeakDb, float startMinimumDb, float smoothingSteps, TraceReportSnapshot& snapshot, bool curveIsResponse) noexcept
{
    ExtremeSlots peaks (floorDb), dips (48.0f);
    auto highestDb = startPeakDb, highestHz = 1000.0f, lowestDb = startMinimumDb;
    auto anyMeasured = false;

    // Unmeasured points (NaN) are passed over: no comparison with one holds.
    for (int i = 1; i < gridSize - 1; ++i)
    {
        const auto v = curve[i];
        const auto hz = snapshot.frequencyHz[i];

        if (! std::isfinite (v))
            continue;

        anyMeasured = true;

        if (v > highestDb)
        {
            highestDb = v;
            highestHz = hz;
        }

        lowestDb = std::min (lowestDb, v);

        if (v > curve[i - 1] && v >= curve[i + 1])
            peaks.offer (hz, v, [] (float level, float slot)
                { return slot < level; });

        if (v < curve[i - 1] && v <= curve[i + 1])
            dips.offer (hz, v, [] (float level, float slot)
                { return slot > level; });
    }

    // Readings of the response: without one (no reference, or no point measured yet) they keep
    // what they last read, rather than a spectrum's level or the starting levels.
    if (curveIsResponse && anyMeasured)
    {
        // The first measured points of a probe are taken as they are: nothing before them was of this probe.
        if (! std::isfinite (readings.curvePeakDb))
        {
            readings.curvePeakDb = highestDb;
            readings.curvePeakFrequencyHz = highestHz;
            readings.curveMinimumDb = lowestDb;
        }

        const auto curveSmoothing = smoothingOverSteps (0.2f, smoothingSteps);
        smoothToward (readings.curvePeakDb, highestDb, curveSmoothing);
        smoothToward (readings.curvePeakFrequencyHz, highestHz, curveSmoothing);
        smoothToward (readings.curveMinimumDb, lowestDb, curveSmoothing);
    }

    for (size_t s = 0; s < peaks.hz.size(); ++s)
    {
        snapshot.peakFrequencyHz[s] = peaks.hz[s];
        snapshot.peakLevelDb[s] = peaks.db[s];
        snapshot.dipFrequencyHz[s] = dips.hz[s];
        snapshot.dipLevelDb[s] = dips.db[s];
    }

    std::array<float, gridSize> sorted;
    std::copy (std::begin (snapshot.measuredSpectrumDb), std::end (snapshot.measuredSpectrumDb), sorted.begin());
    std::nth_element (sorted.begin(), sorted.begin() + 20, sorted.end());
    smoothToward (readings.measuredFloorDb, sorted[20], smoothingOverSteps (0.16f, smoothingSteps));
}
