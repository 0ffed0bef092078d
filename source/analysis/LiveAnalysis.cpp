#include "analysis/LiveAnalysis.h"

#include "analysis/LevelCurveAnalysis.h"
#include "analysis/LevelMaths.h"
#include "classification/MeasurementClassification.h"

using namespace levelMaths;

namespace
{
constexpr float readingSmoothing = 0.18f;

/** The mono sample of a block: channel 0, or the mean of channels 0 and 1. */
struct BlockMono
{
    explicit BlockMono (const juce::AudioBuffer<float>& buffer)
        : first (buffer.getNumChannels() > 0 ? buffer.getReadPointer (0) : nullptr)
        , second (buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : nullptr)
    {
    }

    float mono (int i) const noexcept
    {
        if (second != nullptr)
            return (first[i] + second[i]) * 0.5f;

        return first != nullptr ? first[i] : 0.0f;
    }

    float left (int i) const noexcept { return first != nullptr ? first[i] : 0.0f; }
    float right (int i) const noexcept { return second != nullptr ? second[i] : left (i); }

    const float* first;
    const float* second;
};

/** RMS levels of the recorder's level curve follow over this time constant: a 1 kHz sweep's ripple stays under 0.05 dB. */
constexpr double pairedLevelSeconds = 0.01;

/**
    The recorder takes level-curve points once its partner's level sweep has played this long
    beyond the path's latency: the levels of the stage before (and the target's answer to them) have
    died away from both followers by then.
*/
constexpr double pairedLevelSettleSeconds = 0.25;

/** The recorder's level-sweep points that may wait for their bin to be passed (a bin's worth at 192 kHz). */
constexpr int pendingCapacity = 16384;

/** How far below its highest level so far the recorder's level sweep may read before it counts as fallen back (dB). */
constexpr float sweepFallbackDb = 0.1f;

/**
    The hosted level curve's runs: as long as half a period of a 50 Hz tone, so that each run's
    highest and lowest follower levels hold still under a steady tone, ripple and all.
*/
constexpr double heldRunSeconds = 0.0107;

/** How far a run's highest or lowest level may lie from the run before's beyond what a level sweep moves (dB): a sampled crest's wander. */
constexpr float heldRunLevelDb = 0.25f;

/** What settles after a probe starts before the hosted curve takes its levels, beside the path's latency: the followers' release. */
constexpr double hostedSettleSeconds = 0.05;

/** An output below this is the path putting out nothing yet (an echo not yet come out), not a level of it (dBFS). */
constexpr float silentOutputDb = -100.0f;

float powerToDb (double meanSquare) noexcept
{
    return (float) std::max ((double) floorDb, 10.0 * std::log10 (std::max (meanSquare, 1.0e-18)));
}

bool readsPartnerBlock (const LiveAnalysisContext& context) noexcept
{
    return context.traceMode == LiveAnalysisContext::linkedRecorderMode && context.partnerValid
           && context.partnerSampleCount > 0 && context.partnerSamples != nullptr;
}

/**
    The recorder plays nothing itself: what it measures is its partner's probe, a log sweep's hold and
    curves included. A probe that goes only into the reference (the target hears the host) is no
    probe of the target: the block is read as the generator off, and its start is a new probe.
*/
LiveAnalysisContext withProbeInForce (const LiveAnalysisContext& context) noexcept
{
    if (! readsPartnerBlock (context))
    {
        if (context.probeReachesMeasured || ! context.referenceIsProbe)
            return context;

        auto unreached = context;
        unreached.generatorType = LiveAnalysisContext::offGenerator;
        return unreached;
    }

    auto resolved = context;
    resolved.generatorType = context.partnerGeneratorType;
    resolved.generatorFrequencyHz = context.partnerGeneratorFrequencyHz;
    return resolved;
}
} // namespace

ProbeReach probeReachOf (int generatorType, bool referenceIsProbe) noexcept
{
    using C = LiveAnalysisContext;

    if (! referenceIsProbe)
        return ProbeReach::everything;

    switch (generatorType)
    {
        case C::sineGenerator:
        case C::levelSweepGenerator:
        case C::stepGenerator:
        case C::twoToneGenerator: return ProbeReach::tones;
        case C::logSweepGenerator: return ProbeReach::passage;
        case C::offGenerator: return ProbeReach::nothing;
        default: return ProbeReach::everything;
    }
}

//==============================================================================
struct LiveAnalysis::BlockSums
{
    double referencePeak = 0.0, measuredPeak = 0.0;
    double referenceSquares = 0.0, measuredSquares = 0.0;
    double leftSquares = 0.0, rightSquares = 0.0, leftTimesRight = 0.0;
    double leftSum = 0.0, rightSum = 0.0;
    double midSquares = 0.0, sideSquares = 0.0;

    void add (float r, float m, float left, float right, float mid, float side) noexcept
    {
        referencePeak = std::max (referencePeak, (double) std::abs (r));
        measuredPeak = std::max (measuredPeak, (double) std::abs (m));
        referenceSquares += (double) r * r;
        measuredSquares += (double) m * m;
        leftSquares += (double) left * left;
        rightSquares += (double) right * right;
        leftTimesRight += (double) left * right;
        leftSum += left;
        rightSum += right;
        midSquares += (double) mid * mid;
        sideSquares += (double) side * side;
    }

    /**
        The block's sums, sample by sample as add() takes them; the reference's samples from
        `partnerStart` on are the partner's. Apart from the per-sample work of ingest(): there
        its sums would sit in memory, each waiting on the last sample's.
    */
    void addBlock (const BlockMono& reference, const BlockMono& measured, int n, const float* partner, int partnerStart, int partnerSkip) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const auto r = i >= partnerStart ? partner[i - partnerStart + partnerSkip] : reference.mono (i);
            const auto left = measured.left (i);
            const auto right = measured.right (i);
            add (r, measured.mono (i), left, right, (left + right) * 0.5f, (left - right) * 0.5f);
        }
    }
};

//==============================================================================
LiveAnalysis::LiveAnalysis()
    : pendingReferenceDb ((size_t) pendingCapacity)
    , pendingMeasuredDb ((size_t) pendingCapacity)
    , frameA ((size_t) hopSizes::frame)
    , frameB ((size_t) hopSizes::frame)
    , binsA ((size_t) hopSizes::bins)
    , binsB ((size_t) hopSizes::bins)
    , clickFrameA ((size_t) hopSizes::frame)
    , clickFrameB ((size_t) hopSizes::frame)
    , clickBinsA ((size_t) hopSizes::bins)
    , clickBinsB ((size_t) hopSizes::bins)
    , longFrameA ((size_t) hopSizes::longFrame)
    , longFrameB ((size_t) hopSizes::longFrame)
    , longBinsA ((size_t) hopSizes::bins)
    , longBinsB ((size_t) hopSizes::bins)
{
    for (auto* ring : { &rings.reference, &rings.measured, &rings.measuredLeft, &rings.measuredRight })
        ring->resize ((size_t) SpectrumRings::size);

    for (auto* power : { &spectra.referencePower, &spectra.measuredPower, &spectra.referencePowerDenominator, &spectra.leftPower, &spectra.rightPower, &spectra.midPower, &spectra.sidePower })
        power->resize ((size_t) hopSizes::bins);

    spectra.crossSpectrum.resize ((size_t) hopSizes::bins);
    spectra.probeReach.resize ((size_t) hopSizes::bins);

    for (auto* click : { &spectra.lastClick, &spectra.clickBefore })
    {
        click->crossSpectrum.resize ((size_t) hopSizes::bins);
        click->referencePower.resize ((size_t) hopSizes::bins);
        click->measuredPower.resize ((size_t) hopSizes::bins);
    }

    spectra.clickMeasuredPower.resize ((size_t) hopSizes::bins);

    reset();
}

void LiveAnalysis::reset() noexcept
{
    referenceFollower = measuredFollower = {};
    pairedReferenceSquare = pairedMeasuredSquare = 0.0;
    levelSweepSamples = 0;
    levelSweepTopDb = floorDb;
    pendingWrite = pendingCount = 0;
    placedLatencySamples = 0;
    latencyPlaced = false;
    alignedReferenceFollower = {};
    runCount = 0;
    runBeforeHeld = false;
    gainHeldSamples = 0;
    pointsProbe = -1;
    pointsProbeSamples = 0;
    levelPointsTaken = 0;

    levelCurve.levelDb.fill (floorDb);
    levelCurve.weight.fill (0.0f);
    levelPointsMeasuring = false;

    for (auto* points : { &scope.reference, &scope.measured })
        points->fill (0.0f);

    for (auto* points : { &scope.referenceDb, &scope.measuredDb })
        points->fill (floorDb);

    scope.side.fill (0.0f);
    scope.mid.fill (0.0f);
    scope.scopeWriteIndex = scope.scopeCount = scope.vectorscopeWriteIndex = 0;

    rings.writeIndex = 0;
    hopCountdown = hopSizes::hop;
    hopsRun = 0;

    histories.resetCounters();
    readings = {};

    forgetProbeBefore();
    std::fill (spectra.leftPower.begin(), spectra.leftPower.end(), 0.0f);
    std::fill (spectra.rightPower.begin(), spectra.rightPower.end(), 0.0f);
    std::fill (spectra.midPower.begin(), spectra.midPower.end(), 0.0f);
    std::fill (spectra.sidePower.begin(), spectra.sidePower.end(), 0.0f);
    spectra.reachOf = ProbeReach::everything;
    spectra.reachToneHz[0] = spectra.reachToneHz[1] = 0.0f;
    probeTypeInForce = -1;

    cues = {};
    harmonics.reset();
    analysedProbe = {};
    blockTaken = partnerWindowUsed = false;
}

//==============================================================================
bool LiveAnalysis::ingest (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured, const LiveAnalysisContext& given) noexcept
{
    const auto context = withProbeInForce (given);
    const auto n = juce::jmin (reference.getNumSamples(), measured.getNumSamples());
    blockTaken = n >= 1;
    partnerWindowUsed = false;

    if (! blockTaken)
        return false;

    // In the recorder role the block's reference is the partner's latest block, sample for sample.
    auto partnerStart = n;
    auto partnerSkip = 0;

    if (readsPartnerBlock (context))
    {
        partnerStart = juce::jmax (n - context.partnerSampleCount, 0);
        partnerSkip = juce::jmax (context.partnerSampleCount - n, 0); // a partner block longer than ours: its end lines up
        partnerWindowUsed = true;
    }

    // Known before the hops of this block read it.
    analysedProbe.generatorType = context.generatorType;
    analysedProbe.referenceIsProbe = partnerWindowUsed || context.referenceIsProbe;
    analysedProbe.reach = probeReachOf (context.generatorType, analysedProbe.referenceIsProbe);
    analysedProbe.measuredChannels = measured.getNumChannels();
    analysedProbe.reachesMeasured = partnerWindowUsed || ! analysedProbe.referenceIsProbe || context.probeReachesMeasured;

    // Before this block's samples join the frames: nothing of the probe before stays in them.
    followProbeInForce (context);

    const auto capturing = context.capturing && ! histories.isEmpty();
    const auto release = std::exp (-1.0 / juce::jmax (0.03 * context.sampleRate, 1.0));
    const auto releaseDb = 20.0 * std::log10 (release);

    const BlockMono referenceReader (reference), measuredReader (measured);
    BlockSums sums;
    sums.addBlock (referenceReader, measuredReader, n, context.partnerSamples, partnerStart, partnerSkip);

    // The recorder's curve holds only what the target did to the partner's level sweep: points of
    // other probes, or of the output's decay once a probe stops, say nothing of its static curve.
    const auto pairedLevels = partnerWindowUsed;
    const auto sweeping = pairedLevels && context.generatorType == LiveAnalysisContext::levelSweepGenerator && ! context.echoBeyondFrames;

    // A probe change forgets the latency, and a level sweep's tone cannot place one (its phase
    // repeats every period): its points are lined up by the latency the last probe that places a
    // delay held, or a latent target's output lags the rising sweep and every point sits low.
    if (probePlacesDelay (analysedProbe.reach) && context.alignmentHeld)
    {
        placedLatencySamples = context.detectedLatencySamples;
        latencyPlaced = true;
    }

    const auto latency = juce::jlimit (0, SpectrumRings::size - 1, sweeping && latencyPlaced ? placedLatencySamples : context.detectedLatencySamples);

    // The hosted curve's points come from a probe whose level the target holds (a steady tone, a
    // level sweep, a step: two tones beat) or the host's own signal, and none once an echo from
    // beyond the frames is heard: it adds to the level that comes out, or is all of it.
    const auto hostsSignal = ! analysedProbe.referenceIsProbe;
    const auto type = context.generatorType;
    const auto steadyTone = type == LiveAnalysisContext::sineGenerator || type == LiveAnalysisContext::levelSweepGenerator || type == LiveAnalysisContext::stepGenerator;
    const auto hostedPoints = ! pairedLevels && (steadyTone || hostsSignal) && ! context.echoBeyondFrames;
    const auto hostedLatency = juce::jlimit (0, SpectrumRings::size - 1, latencyPlaced ? placedLatencySamples : context.detectedLatencySamples);
    const auto hostedSettle = (int) (hostedSettleSeconds * context.sampleRate) + hostedLatency;

    if (const auto probeNow = hostsSignal ? -2 : type; probeNow != pointsProbe)
    {
        pointsProbe = probeNow;
        pointsProbeSamples = 0;
    }

    const auto hostedRunLength = juce::jlimit (64, heldRunCapacity, (int) (heldRunSeconds * context.sampleRate));
    auto hostedUncounted = 0; // levels the run took since pointsProbeSamples last counted them

    if (! pairedLevels && ! hostedPoints)
        forgetHostedRun();

    // Without latency the aligned follower takes what the reference's own takes: where the two
    // stand alike, this block's levels are the reference's, and the follower is copied after it.
    const auto alignedFollowsReference = ! pairedLevels && hostedLatency == 0 && alignedReferenceFollower.linear == referenceFollower.linear
                                         && alignedReferenceFollower.db == referenceFollower.db
                                         && alignedReferenceFollower.samplesSinceAnchor == referenceFollower.samplesSinceAnchor;

    const auto pairedSettle = (int) (pairedLevelSettleSeconds * context.sampleRate) + latency;
    const auto pairedSmoothing = 1.0 - std::exp (-1.0 / juce::jmax (pairedLevelSeconds * context.sampleRate, 1.0));

    if (! sweeping)
    {
        levelSweepSamples = 0;
        levelSweepTopDb = floorDb;
        pendingWrite = pendingCount = 0;
    }

    for (int i = 0; i < n; ++i)
    {
        const auto r = i >= partnerStart ? context.partnerSamples[i - partnerStart + partnerSkip] : referenceReader.mono (i);
        const auto m = measuredReader.mono (i);
        const auto left = measuredReader.left (i);
        const auto right = measuredReader.right (i);
        const auto mid = (left + right) * 0.5f;
        const auto side = (left - right) * 0.5f;

        const auto referenceDb = referenceFollower.push (std::abs (r), release, releaseDb);
        const auto measuredDb = measuredFollower.push (std::abs (m), release, releaseDb);

        if (pairedLevels)
        {
            const auto aligned = (double) alignedReferenceSample (r, latency);
            pairedReferenceSquare += (aligned * aligned - pairedReferenceSquare) * pairedSmoothing;
            pairedMeasuredSquare += ((double) m * m - pairedMeasuredSquare) * pairedSmoothing;

            if (sweeping)
                levelSweepSamples = juce::jmin (levelSweepSamples + 1, pairedSettle + 1);

            const auto pairedReferenceDb = levelSweepSamples > pairedSettle ? powerToDb (pairedReferenceSquare) : floorDb;
            levelSweepTopDb = juce::jmax (levelSweepTopDb, pairedReferenceDb);

            // The sweep only rises: once it falls back (it starts over when the stage outlasts it),
            // the followers decay through levels the target is not at. Below the curve's lowest
            // bin a level would be read as that bin's.
            if (pairedReferenceDb >= levelSweepTopDb - sweepFallbackDb && pairedReferenceDb >= levelMaths::levelCurveInputDb (0))
                takeSweepPoint (pairedReferenceDb, powerToDb (pairedMeasuredSquare));
        }
        else
        {
            const auto alignedDb = alignedFollowsReference ? referenceDb : alignedReferenceFollower.push (std::abs (alignedReferenceSample (r, hostedLatency)), release, releaseDb);

            if (hostedPoints)
            {
                runReferenceDb[(size_t) runCount] = alignedDb;
                runMeasuredDb[(size_t) runCount] = measuredDb;
                ++hostedUncounted;

                if (++runCount >= hostedRunLength)
                {
                    countHostedLevels (hostedUncounted, hostedSettle);
                    hostedUncounted = 0;
                    endHostedRun (hostedRunLength, hostedSettle, context.sampleRate);
                }
            }
        }

        writeDisplayPoints (r, m, mid, side, referenceDb, measuredDb);
        writeSpectrumRings (r, m, left, right);

        if (--hopCountdown <= 0)
        {
            hopCountdown += hopSizes::hop;
            runHopAnalysis (context); // sees the rings up to and including this sample
        }

        if (capturing)
            histories.write (r, m, left, right);
    }

    countHostedLevels (hostedUncounted, hostedSettle);

    if (alignedFollowsReference)
        alignedReferenceFollower = referenceFollower;

    const auto measuredPeakDb = toDb (sums.measuredPeak);
    const auto measuredRmsDb = toDb (std::sqrt (sums.measuredSquares / n));
    const auto referencePeakDb = toDb (sums.referencePeak);
    const auto referenceRmsDb = toDb (std::sqrt (sums.referenceSquares / n));
    analysedProbe.referenceSilent = referenceRmsDb <= AnalysedProbe::silentReferenceDb || ! analysedProbe.reachesMeasured;

    // The recorder's points come from the partner's level sweep alone, each once the sweep has
    // played a while and passed its level; elsewhere a reference that gives points moves the curve.
    levelPointsMeasuring = pairedLevels ? sweeping : hostedPoints && ! analysedProbe.referenceSilent;

    // Before the readings move: the modulation cue compares against the last reading.
    updateLevelBehaviourCues (referenceRmsDb, measuredRmsDb, context);

    const auto rms = [n] (double squares)
    { return std::sqrt (squares / n); };
    const auto rmsMid = rms (sums.midSquares), rmsSide = rms (sums.sideSquares);
    const auto correlation = sums.leftTimesRight / std::sqrt (juce::jmax (sums.leftSquares * sums.rightSquares, 1.0e-12));

    smoothToward (readings.measuredPeakReadingDb, measuredPeakDb, readingSmoothing);
    smoothToward (readings.measuredRmsReadingDb, measuredRmsDb, readingSmoothing);
    smoothToward (readings.referencePeakReadingDb, referencePeakDb, readingSmoothing);
    smoothToward (readings.referenceRmsReadingDb, referenceRmsDb, readingSmoothing);
    smoothToward (readings.correlationReading, (float) juce::jlimit (-1.0, 1.0, correlation), readingSmoothing);
    smoothToward (readings.sideMidRatioReading, (float) (rmsSide / juce::jmax (rmsMid, 1.0e-5)), readingSmoothing);
    smoothToward (readings.balanceReadingDb, toDb (rms (sums.leftSquares)) - toDb (rms (sums.rightSquares)), readingSmoothing);
    smoothToward (readings.sideMinusMidReadingDb, toDb (rmsSide) - toDb (rmsMid), readingSmoothing);
    smoothToward (readings.dcLeftReadingPercent, (float) (sums.leftSum / n * 100.0), readingSmoothing);
    smoothToward (readings.dcRightReadingPercent, (float) (sums.rightSum / n * 100.0), readingSmoothing);
    smoothToward (readings.crestReadingDb, measuredPeakDb - measuredRmsDb, readingSmoothing);
    smoothToward (readings.gainReadingDb, measuredRmsDb - referenceRmsDb, readingSmoothing);

    return true;
}

void LiveAnalysis::completeBlock (const juce::AudioBuffer<float>& measured, const LiveAnalysisContext& context, float partnerBlockRmsDb) noexcept
{
    if (! blockTaken)
        return;

    if (partnerWindowUsed)
        smoothToward (readings.referenceRmsReadingDb, partnerBlockRmsDb, readingSmoothing);

    analyseStereoSpectrum (measured, context);
    blockTaken = partnerWindowUsed = false;
}

//==============================================================================
int LiveAnalysis::getLevelCurveState() const noexcept
{
    const auto covered = std::any_of (levelCurve.weight.begin(), levelCurve.weight.end(), [] (float w)
        { return w >= levelCurveCoveredWeight; });
    return covered ? liveFigureMeasured : levelPointsMeasuring ? liveFigureMeasuring
                                                               : liveFigureNotMeasured;
}

void LiveAnalysis::updateLevelCurve (const float* referenceDb, const float* measuredDb, int count) noexcept
{
    addLevelCurveSamples (levelCurve.levelDb.data(), levelCurve.weight.data(), referenceDb, measuredDb, count, 0.06f, 0.03f);
}

void LiveAnalysis::forgetHostedRun() noexcept
{
    runCount = 0;
    runBeforeHeld = false;
    gainHeldSamples = 0;
}

void LiveAnalysis::countHostedLevels (int levels, int settleSamples) noexcept
{
    // As counting them one at a time, each up to the settling: the settling holds within a block.
    if (levels > 0)
        pointsProbeSamples = juce::jmin (pointsProbeSamples + levels, settleSamples + 1);
}

void LiveAnalysis::endHostedRun (int runLength, int settleSamples, double sampleRate) noexcept
{
    // The run's highest and lowest levels and gains. The followers' levels are floored and never
    // NaN, nor are the gains while the reference's stays finite: then any order of comparing finds
    // the extremes of one after the other (at most a zero's sign differs, which no distance between
    // them below can tell). An infinite reference, whose gain may be NaN, is read in order.
    const auto levels = juce::FloatVectorOperations::findMinAndMax (runReferenceDb.data(), runCount);
    runTopDb = levels.getEnd();
    runBottomDb = levels.getStart();

    if (std::isfinite (runTopDb))
    {
        juce::FloatVectorOperations::subtract (runGainDb.data(), runMeasuredDb.data(), runReferenceDb.data(), runCount);
        const auto gains = juce::FloatVectorOperations::findMinAndMax (runGainDb.data(), runCount);
        runGainTopDb = gains.getEnd();
        runGainBottomDb = gains.getStart();
    }
    else
    {
        runGainTopDb = runGainBottomDb = runMeasuredDb[0] - runReferenceDb[0];

        for (int i = 1; i < runCount; ++i)
        {
            const auto gainDb = runMeasuredDb[(size_t) i] - runReferenceDb[(size_t) i];
            runGainTopDb = juce::jmax (runGainTopDb, gainDb);
            runGainBottomDb = juce::jmin (runGainBottomDb, gainDb);
        }
    }

    // The run holds where it and the run before lie within what a level sweep moves over a run,
    // the path's gain likewise (a compressor's moves no faster), and the gain has held long enough
    // for an echo's step to have been heard.
    const auto allowanceDb = heldRunLevelDb + LevelCurveGate::heldLevelDbPerSecond * (float) ((double) runLength / sampleRate);
    const auto within = [allowanceDb] (float top, float bottom, float topBefore, float bottomBefore)
    { return std::abs (top - topBefore) <= allowanceDb && std::abs (bottom - bottomBefore) <= allowanceDb; };
    const auto gainHeld = runBeforeHeld && within (runGainTopDb, runGainBottomDb, runBeforeGainTopDb, runBeforeGainBottomDb);
    gainHeldSamples = gainHeld ? juce::jmin (gainHeldSamples + runLength, levelHoldSamples) : 0;
    const auto held = runBeforeHeld && within (runTopDb, runBottomDb, runBeforeTopDb, runBeforeBottomDb) && gainHeldSamples >= levelHoldSamples;
    runBeforeTopDb = runTopDb;
    runBeforeBottomDb = runBottomDb;
    runBeforeGainTopDb = runGainTopDb;
    runBeforeGainBottomDb = runGainBottomDb;
    runBeforeHeld = pointsProbeSamples > settleSamples;
    runCount = 0;

    if (! held)
        return;

    // Below the curve's lowest bin a level would be read as that bin's; an output of nothing yet
    // is no level of the path. Mostly every level passes, which the lowest of each tells at once.
    auto taken = runLength;
    const auto everyLevelPasses = runBottomDb >= levelCurveInputDb (0)
                                  && juce::FloatVectorOperations::findMinimum (runMeasuredDb.data(), runLength) > silentOutputDb;

    if (! everyLevelPasses)
    {
        taken = 0;

        for (int i = 0; i < runLength; ++i)
        {
            if (runReferenceDb[(size_t) i] >= levelCurveInputDb (0) && runMeasuredDb[(size_t) i] > silentOutputDb)
            {
                runReferenceDb[(size_t) taken] = runReferenceDb[(size_t) i];
                runMeasuredDb[(size_t) taken++] = runMeasuredDb[(size_t) i];
            }
        }
    }

    updateLevelCurve (runReferenceDb.data(), runMeasuredDb.data(), taken);
    levelPointsTaken += taken;
}

void LiveAnalysis::takeSweepPoint (float referenceDb, float measuredDb) noexcept
{
    const auto binNow = nearestLevelCurveBin (referenceDb);

    // The oldest first, while their bin lies below the one the sweep has reached (or the queue is full).
    while (pendingCount > 0)
    {
        const auto oldest = (pendingWrite - pendingCount + pendingCapacity) % pendingCapacity;

        if (pendingCount < pendingCapacity && nearestLevelCurveBin (pendingReferenceDb[(size_t) oldest]) >= binNow)
            break;

        updateLevelCurve (&pendingReferenceDb[(size_t) oldest], &pendingMeasuredDb[(size_t) oldest], 1);
        --pendingCount;
    }

    pendingReferenceDb[(size_t) pendingWrite] = referenceDb;
    pendingMeasuredDb[(size_t) pendingWrite] = measuredDb;
    pendingWrite = (pendingWrite + 1) % pendingCapacity;
    ++pendingCount;
}

float LiveAnalysis::alignedReferenceSample (float current, int latencySamples) const noexcept
{
    // Read before this sample is written: the slot at the write index is the oldest one.
    if (latencySamples <= 0)
        return current;

    return rings.reference[(size_t) ((rings.writeIndex - latencySamples + SpectrumRings::size) % SpectrumRings::size)];
}

void LiveAnalysis::writeDisplayPoints (float r, float m, float mid, float side, float referenceDb, float measuredDb) noexcept
{
    if (++vectorscopeCounter >= 4)
    {
        vectorscopeCounter = 0;
        const auto index = (size_t) scope.vectorscopeWriteIndex;
        scope.side[index] = juce::jlimit (-1.0f, 1.0f, side * 1.6f);
        scope.mid[index] = juce::jlimit (-1.0f, 1.0f, mid * 1.6f);
        scope.vectorscopeWriteIndex = (scope.vectorscopeWriteIndex + 1) % ScopeRings::vectorscopeSize;
    }

    if (++scopeCounter >= 2)
    {
        scopeCounter = 0;
        const auto index = (size_t) scope.scopeWriteIndex;
        scope.reference[index] = juce::jlimit (-1.0f, 1.0f, r);
        scope.measured[index] = juce::jlimit (-1.0f, 1.0f, m);
        scope.referenceDb[index] = juce::jlimit (-72.0f, 6.0f, referenceDb);
        scope.measuredDb[index] = juce::jlimit (-72.0f, 6.0f, measuredDb);
        scope.scopeWriteIndex = (scope.scopeWriteIndex + 1) % ScopeRings::scopeSize;
        scope.scopeCount = juce::jmin (scope.scopeCount + 1, ScopeRings::scopeSize);
    }
}

void LiveAnalysis::writeSpectrumRings (float r, float m, float left, float right) noexcept
{
    if (measuredOfProbeBefore > 0)
    {
        --measuredOfProbeBefore;
        m = left = right = 0.0f;
    }

    const auto index = (size_t) rings.writeIndex;
    rings.reference[index] = r;
    rings.measured[index] = m;
    rings.measuredLeft[index] = left;
    rings.measuredRight[index] = right;
    rings.writeIndex = (rings.writeIndex + 1) % SpectrumRings::size;
}

//==============================================================================
void LiveAnalysis::updateLevelBehaviourCues (float referenceRmsDb, float measuredRmsDb, const LiveAnalysisContext& context) noexcept
{
    const auto attenuation = juce::jmax (referenceRmsDb - measuredRmsDb, 0.0f);
    const auto restoration = context.measurementProfile == measurementProfileRestoration;
    const auto k = restoration ? 0.24f : 0.14f;
    const auto type = context.generatorType;

    if (type == LiveAnalysisContext::whiteNoiseGenerator || type == LiveAnalysisContext::pinkNoiseGenerator)
    {
        raiseToward (cues.noiseReduction, clamp01 ((attenuation - 1.5f) / 16.5f), k);
        return;
    }

    if (type != LiveAnalysisContext::sineGenerator)
        return;

    const auto frequencyHz = juce::jmin (juce::jmax (context.generatorFrequencyHz, 20.0f), (float) (0.475 * context.sampleRate));

    if (context.measurementProfile == measurementProfileModulation || context.modulationProfileScore > 0.22f)
        raiseToward (cues.modulation, clamp01 ((std::abs (measuredRmsDb - readings.measuredRmsReadingDb) - 0.35f) / 4.15f), 0.16f);

    if (frequencyHz <= 90.0f)
        raiseToward (cues.hum, clamp01 ((attenuation - 2.0f) / 22.0f), k);
    else if (restoration)
        raiseToward (cues.restorationLevel, clamp01 ((attenuation - 1.0f) / 11.0f), 0.18f);
}
