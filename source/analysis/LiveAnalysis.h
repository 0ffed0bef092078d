#pragma once

#include "analysis/BehaviourCues.h"
#include "analysis/CaptureHistories.h"
#include "analysis/CurveSizes.h"
#include "analysis/HarmonicAnalysis.h"
#include "analysis/HopAnalysis.h"
#include "analysis/LevelMaths.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <complex>
#include <vector>

/**
    What the live analysis reads from the processor, filled once per block.
    Trace modes and generator types are numbered as the processor numbers them,
    profiles as MeasurementProfile.
*/
struct LiveAnalysisContext
{
    static constexpr int linkedRecorderMode = 3;
    static constexpr int offGenerator = 0, sineGenerator = 1, levelSweepGenerator = 2, logSweepGenerator = 3, whiteNoiseGenerator = 4,
                         pinkNoiseGenerator = 5, impulseGenerator = 6, stepGenerator = 7, twoToneGenerator = 8;

    double sampleRate = 44100.0;
    bool capturing = false; // a full trace runs or the target is classified Time-Based
    bool traceProgram = false; // a full trace runs: its program is read as it always was
    int traceMode = 0;

    // The linked partner's latest mono samples and the probe its generator plays, used in the recorder role.
    bool partnerValid = false;
    int partnerSampleCount = 0;
    const float* partnerSamples = nullptr;
    int partnerGeneratorType = 0;
    float partnerGeneratorFrequencyHz = 1000.0f;

    int generatorType = 0; // in force
    float generatorFrequencyHz = 1000.0f; // in force
    bool referenceIsProbe = false; // the reference is the probe in force; otherwise a signal no probe kind describes
    bool probeReachesMeasured = true; // false: the probe goes only into the reference (Pass Through), the target hears something else
    int measurementProfile = 0; // effective
    float pitchProfileScore = 0.0f; // name evidence, 0..1
    float modulationProfileScore = 0.0f;

    float analysisAveraging = 0.86f; // weight of the old spectrum, 0..1
    bool latencyCompensation = true;
    bool precisionHarmonics = false;
    int detectedLatencySamples = 0; // may be negative
    bool alignmentHeld = true; // the latency the frames are lined up by has held for a frame (TransferReadings::alignmentHeld)
    bool echoBeyondFrames = false; // the target has shown an echo from beyond the frames (TransferReadings::echoHeard): levels out are not the path's alone
};

/**
    Where a reference excites the spectrum, and so where the transfer it gives is known: steady
    tones their own frequencies, a log sweep what it has passed, noise and impulses every
    frequency once a frame holds them, and so does the host's own signal, which no probe kind
    describes; with the generator off a frame holds at most the last probe's tail.
*/
enum class ProbeReach
{
    nothing, // the generator is off
    tones, // Sine, Level Sweep, Step and Two-Tone: the bins of their frequencies
    passage, // Log Sweep: the bins it has passed
    everything // every bin, once a frame's reference holds anything
};

/** The reach of a generator type; `referenceIsProbe` false: the host's own signal. */
ProbeReach probeReachOf (int generatorType, bool referenceIsProbe) noexcept;

/** A probe that gives points of the response (at its tones), never a curve. */
inline bool probeGivesPointsOnly (int generatorType) noexcept
{
    return probeReachOf (generatorType, true) == ProbeReach::tones;
}

/**
    Whether the transfer a probe gives places a delay: a tone's phase repeats every period (a
    stepped tone's too, between its steps), so only broadband references and a sweep's passage
    tell a delay from its period.
*/
constexpr bool probePlacesDelay (ProbeReach reach) noexcept
{
    return reach == ProbeReach::passage || reach == ProbeReach::everything;
}

/** What the last block taken in was read as. */
struct AnalysedProbe
{
    /** A reference whose RMS level is at or below this carries no probe to measure (dBFS). */
    static constexpr float silentReferenceDb = -90.0f;

    int generatorType = 0; // the probe in force: the partner's in the recorder role
    bool referenceIsProbe = false; // the reference was the probe (the partner's in the recorder role), not the host's own signal
    ProbeReach reach = ProbeReach::everything; // of the reference the block carried
    bool referenceSilent = true; // the block's own reference RMS, not the smoothed reading
    bool reachesMeasured = true; // the reference went into what was measured (LiveAnalysisContext::probeReachesMeasured); false: the block is evidence of nothing
    int measuredChannels = 0; // of the measured signal: 1 for a mono output
};

/** The smoothed live readings; levels in dBFS, gains in dB. */
struct LiveReadings
{
    // Per block, smoothed by 0.18
    float measuredPeakReadingDb = -120.0f;
    float measuredRmsReadingDb = -120.0f;
    float referencePeakReadingDb = -120.0f;
    float referenceRmsReadingDb = -120.0f;
    float correlationReading = 0.0f; // -1..1
    float sideMidRatioReading = 0.0f;
    float balanceReadingDb = 0.0f; // left re right
    float sideMinusMidReadingDb = 0.0f;
    float dcLeftReadingPercent = 0.0f;
    float dcRightReadingPercent = 0.0f;
    float crestReadingDb = 0.0f;
    float gainReadingDb = 0.0f; // measured re reference

    float peakFrequencyReadingHz = 0.0f; // strongest measured bin, smoothed by 0.16 per hop
    float stereoDelayReadingMs = 0.0f; // right behind left, smoothed by 0.18 per block
};

/**
    Output level (dB) per input-level bin, covering -72..+6 dBFS: the bin's input level
    (levelMaths::levelCurveInputDb) plus the measured follower's gain over the reference's.
*/
struct DynamicLevelCurve
{
    std::array<float, curveSizes::levelCurveBins> levelDb;
    std::array<float, curveSizes::levelCurveBins> weight; // fill, 0..1
};

/** Decimated display points: every 2nd sample for the scope, every 4th for the vectorscope. */
struct ScopeRings
{
    static constexpr int scopeSize = 256;
    static constexpr int vectorscopeSize = curveSizes::vectorscope;

    std::array<float, scopeSize> reference, measured; // mono samples, -1..1
    std::array<float, scopeSize> referenceDb, measuredDb; // follower levels, -72..+6
    int scopeWriteIndex = 0;
    int scopeCount = 0;

    std::array<float, vectorscopeSize> side, mid; // measured side and mid x 1.6, -1..1
    int vectorscopeWriteIndex = 0;
};

/**
    The last samples of the signals the spectra are taken from, all written at one index: a
    log sweep's long span, and a frame's worth more so that a latent measured signal's frames are lined up
    with the reference that went into it without wrapping round.
*/
struct SpectrumRings
{
    static constexpr int largestShift = hopSizes::frame;
    static constexpr int size = hopSizes::longFrame + largestShift;

    std::vector<float> reference, measured; // mono
    std::vector<float> measuredLeft, measuredRight;
    int writeIndex = 0; // next slot, the oldest sample
};

/** One click's transfer, taken from the frames that hold it alone. */
struct ClickTransfer
{
    std::vector<std::complex<float>> crossSpectrum; // conj (R) x M over the click's frames
    std::vector<float> referencePower; // the divisor of the transfer
    std::vector<float> measuredPower; // averaged as the divisor: how much of the output the click explains
    int measuredShiftSamples = 0; // as AveragedSpectra's
};

/** Exponentially averaged spectra, bins 0..1024 of the 2048-point transform. */
struct AveragedSpectra
{
    std::vector<float> referencePower, measuredPower;
    std::vector<float> referencePowerDenominator; // averaged like referencePower; the transfer's divisor
    std::vector<std::complex<float>> crossSpectrum; // conj (R) x M
    // The largest share of its frame's strongest reference bin that the bin has held since the
    // probe in force began, 0..1: as part of a log sweep's passage (not the window's leakage
    // ahead of it), within a bin of a steady tone, or anywhere for a broadband reference.
    std::vector<float> probeReach;
    ProbeReach reachOf = ProbeReach::everything; // the probe the reach is recorded for, and its tones
    float reachToneHz[2] {};
    juce::uint32 reachGeneration = 0; // grows with every new probe: readings of the one before do not carry over
    int measuredShiftSamples = 0; // how much later than the reference the measured frames in these averages start
    // Clicks far apart outside a trace: the cross spectrum and its divisor above take only the
    // click now in the frames, and each click, once its frames have passed, is kept here with the
    // one before it, so that a transfer is shown only where two clicks agree on it.
    ClickTransfer lastClick, clickBefore;
    std::vector<float> clickMeasuredPower; // of the click now in the frames
    int clicksCompleted = 0; // of the probe in force
    int toneDelayHops = 0; // a steady tone's output answered its last level change this many hops late (ToneLevelHold)
    bool toneOutputStepped = false; // a steady tone's output stepped under a level that held: an echo from beyond the frames (ToneStepWatch)
    int passageBin = -1; // a log sweep's: the latest frame's strongest reference bin; -1: none
    // Frames the transfer's averages took, since they last started afresh, whose reference held
    // the probe from end to end (up to fullFramesCounted): till a frame has filled, each shares
    // the same first samples of the probe, and the averages hold in effect a single look.
    // Averages made without a record of their frames count as full.
    static constexpr int fullFramesCounted = 64;
    int fullFrames = fullFramesCounted;
    std::vector<float> leftPower, rightPower, midPower, sidePower; // of the measured left and right
};

/**
    The live analysis of the reference and measured signals: level followers and readings,
    the dynamic level curve, display rings, the spectra taken every 512 samples, the stereo
    analysis, the behaviour cues and the capture histories of a full trace.

    Everything is sized at construction except the capture histories, which the owner makes
    and hands over (CaptureHistories says which, for how long, and when they are freed);
    nothing allocates while taking blocks in.

    Threads: nothing here locks; the owner serialises every call. In the plug-in that is the
    processor's processing lock: ingest() and completeBlock() run under it through the analysis
    intake (on the audio thread, and on the threads of the offline renders); reset() with
    every capture reset, on whichever thread resets, the audio thread included; swapHistories()
    when the histories are installed, dropped or taken over (message and host threads, and a
    trace's render thread). The
    snapshot build (on whichever thread publishes), the intake and the history keeper read the
    getters under that lock too; tests read them with no audio running. The getters return
    references the next block overwrites: copy what must outlive the lock. Nothing else reads
    it: the curve stage's worker gets copies of the spectra, the editor the published snapshot.
    allocateHistories() and releaseHistories() allocate and free minutes of samples, so never
    on the audio thread (tests and benchmarks call them on their own thread).
*/
class LiveAnalysis
{
public:
    LiveAnalysis();

    /** Sizes the four capture histories to `capacity` samples each; false (and empty) when memory runs out. */
    bool allocateHistories (int capacity) noexcept { return histories.allocate (capacity); }
    void releaseHistories() noexcept { histories.release(); }

    /** Exchanges the capture histories with `other`, samples and counters (no allocation). */
    void swapHistories (CaptureHistories& other) noexcept { histories.swap (other); }

    /** Back to the initial state; the histories keep their samples and only forget them. */
    void reset() noexcept;

    /**
        Takes in one block, up to its readings. Returns false, changing nothing, when either
        buffer is empty. The link exchange goes between this and completeBlock(). In the
        recorder role with a partner, the block is read as the partner's probe.
    */
    bool ingest (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured, const LiveAnalysisContext& context) noexcept;

    /** Finishes the block ingest() took in: the partner's level and the stereo analysis. */
    void completeBlock (const juce::AudioBuffer<float>& measured, const LiveAnalysisContext& context, float partnerBlockRmsDb) noexcept;

    //==============================================================================
    const LiveReadings& getReadings() const noexcept { return readings; }
    const BehaviourCues& getBehaviourCues() const noexcept { return cues; }
    const HarmonicReadings& getHarmonicReadings() const noexcept { return harmonics.getReadings(); }
    const AveragedSpectra& getSpectra() const noexcept { return spectra; }
    const SpectrumRings& getRings() const noexcept { return rings; }
    const ScopeRings& getScopeRings() const noexcept { return scope; }
    const DynamicLevelCurve& getLevelCurve() const noexcept { return levelCurve; }

    /**
        How long the path's gain must have held before the hosted curve takes its levels: an echo that
        joins a held tone steps the gain, and the tone analysers hear that step (ToneStepWatch) within
        two frames of its coming into them; till then the stepped gain may be the echo's.
    */
    static constexpr int levelHoldSamples = 3 * hopSizes::frame;
    /** The hosted curve's levels now: the reference's follower lined up by the latency, and the measured one (dBFS). */
    float getLevelCurveReferenceDb() const noexcept { return levelMaths::toDb (alignedReferenceFollower.linear); }
    float getLevelCurveMeasuredDb() const noexcept { return levelMaths::toDb (measuredFollower.linear); }
    /** Levels the hosted curve has taken since the last reset: it took some since a count read before when this has grown. */
    juce::int64 getLevelPointsTaken() const noexcept { return levelPointsTaken; }
    /** What the level curve's covered points are (LiveFigureReading), as of the last block. */
    int getLevelCurveState() const noexcept;
    const CaptureHistories& getHistories() const noexcept { return histories; }

    float getReferencePeakFollower() const noexcept { return referenceFollower.linear; }
    float getMeasuredPeakFollower() const noexcept { return measuredFollower.linear; }

    /** What the last block was read as (a silent block of no probe after a reset). */
    const AnalysedProbe& getAnalysedProbe() const noexcept { return analysedProbe; }

    /** Samples until the next hop, and hops run since the last reset. */
    int getHopCountdown() const noexcept { return hopCountdown; }
    int getHopsRun() const noexcept { return hopsRun; }

private:
    struct BlockSums;

    float referenceMonoSample (const juce::AudioBuffer<float>&, int index) const noexcept;
    void updateLevelCurve (const float* referenceDb, const float* measuredDb, int count) noexcept;
    /** The hosted curve's run starts over, and the one before counts as not held: the block gives no points. */
    void forgetHostedRun() noexcept;
    /** `levels` more of the probe in force have gone into the hosted curve's runs. */
    void countHostedLevels (int levels, int settleSamples) noexcept;
    /** The run's `runCount` levels are in: takes the run in where it and the one before held. */
    void endHostedRun (int runLength, int settleSamples, double sampleRate) noexcept;
    /** Queues a point of the recorder's level sweep and takes the queued ones of the bins it has passed into the curve. */
    void takeSweepPoint (float referenceDb, float measuredDb) noexcept;
    float alignedReferenceSample (float current, int latencySamples) const noexcept;
    void writeDisplayPoints (float r, float m, float mid, float side, float referenceDb, float measuredDb) noexcept;
    void writeSpectrumRings (float r, float m, float left, float right) noexcept;
    void updateReadings (const BlockSums&, int n) noexcept;
    void updateLevelBehaviourCues (float referenceRmsDb, float measuredRmsDb, const LiveAnalysisContext&) noexcept;

    // Hop analysis
    void runHopAnalysis (const LiveAnalysisContext&) noexcept;
    int measuredFrameShift (const LiveAnalysisContext&) const noexcept;
    float updateTransferSpectra (const LiveAnalysisContext&) noexcept;
    void takeLongSweepFrame (const LiveAnalysisContext&, const ToneProbe&) noexcept;
    void realignCrossSpectrum (int measuredShift, bool restartProbe) noexcept;
    void followProbeInForce (const LiveAnalysisContext&) noexcept;
    void forgetProbeBefore() noexcept;
    bool takeClickFrame (bool clicking, double sampleRate, int measuredShift, float averaging) noexcept;
    int retakeClickAtItsLag (int measuredShift, float averaging) noexcept;
    void updateSpectralBehaviourCues (float peakHz, const LiveAnalysisContext&) noexcept;
    void analyseStereoSpectrum (const juce::AudioBuffer<float>& measured, const LiveAnalysisContext&) noexcept;

    //==============================================================================
    levelMaths::PeakFollowerDb<float> referenceFollower, measuredFollower;
    DynamicLevelCurve levelCurve;

    // The hosted level curve pairs the measured follower with one of the reference the path's
    // latency ago: a latent target's output lags its input, and unaligned followers read a gain it
    // does not have while the level moves. Their levels wait in a run and go into the curve only
    // where the run and the one before held one level (or moved no faster than a level sweep):
    // a probe change, a level step, a sweep falling back and the followers' decay give no point.
    static constexpr int heldRunCapacity = 2048;
    levelMaths::PeakFollowerDb<float> alignedReferenceFollower;
    std::array<float, heldRunCapacity> runReferenceDb, runMeasuredDb;
    std::array<float, heldRunCapacity> runGainDb; // measured less reference, worked out at the run's end
    int runCount = 0;
    float runTopDb = levelMaths::floorDb, runBottomDb = 0.0f; // of the aligned reference's follower over the run
    float runBeforeTopDb = levelMaths::floorDb, runBeforeBottomDb = levelMaths::floorDb;
    float runGainTopDb = 0.0f, runGainBottomDb = 0.0f, runBeforeGainTopDb = 0.0f, runBeforeGainBottomDb = 0.0f; // the gain's, likewise
    int gainHeldSamples = 0; // since the gain last moved from one run to the next, up to levelHoldSamples
    bool runBeforeHeld = false; // the run before took the probe in force, past its settling
    int pointsProbe = -1; // the generator type the hosted points are of (-2: the host's own signal)
    int pointsProbeSamples = 0; // since it began, up to its settling
    juce::int64 levelPointsTaken = 0; // levels the hosted curve took since the last reset

    // The recorder's level curve: RMS levels of the partner's level sweep and of what came out of
    // the target, the reference lined up by the latency, taken once the sweep has played a while.
    double pairedReferenceSquare = 0.0, pairedMeasuredSquare = 0.0;
    int levelSweepSamples = 0; // of the partner's level sweep in force, 0 under any other probe
    float levelSweepTopDb = levelMaths::floorDb; // the highest level it has read so far
    int placedLatencySamples = 0; // the last latency held under a probe that places a delay
    bool latencyPlaced = false;
    int measuredOfProbeBefore = 0; // samples still to come out of the path from the probe before the one in force
    int heldShiftSamples = 0; // the measured frames' shift when the probe in force last held its alignment
    bool shiftHeld = false; // one has held since the probe came into force (or its averages were wiped)
    bool alignmentLapsed = false; // the alignment has been seen unheld since the probe came into force
    bool levelPointsMeasuring = false; // the last block's probe moves the level curve (the recorder's: its level sweep)
    // Its points wait here until the sweep has passed their bin: a bin holds the gain at the last
    // level taken in it, so one the sweep ends in would sit off the line of those it crossed.
    std::vector<float> pendingReferenceDb, pendingMeasuredDb;
    int pendingWrite = 0, pendingCount = 0;
    ScopeRings scope;
    int scopeCounter = 0, vectorscopeCounter = 0; // decimation; kept across resets
    SpectrumRings rings;
    int hopCountdown = hopSizes::hop;
    int hopsRun = 0;
    CaptureHistories histories;
    LiveReadings readings;
    AveragedSpectra spectra;
    BehaviourCues cues;
    HarmonicAnalysis harmonics;
    ToneLevelHold toneHold;
    ToneGainHold toneGainHold;
    ToneStepWatch toneStepWatch;

    AnalysedProbe analysedProbe;
    bool blockTaken = false; // ingest() took the current block in
    bool partnerWindowUsed = false; // ... with the partner's samples as its reference tail

    FramePairTransform transform;
    StereoLagSearch stereoLagSearch;
    std::vector<float> frameA, frameB;
    float referenceFramePeak = 0.0f; // of the hop's reference frame, before its window
    bool toneFrameSteady = true; // the hop's frames hold one level of a steady tone through the path (true under any other probe)
    int toneLevelHeldHops = 0; // hops in a row the tone's level alone has held through the path (ToneLevelHold); 0 under any other probe
    int probeTypeInForce = -1; // the generator type the averages are of
    float loudestClickPeak = 0.0f; // of the clicks' reference frames since the probe began, falling to a tenth in a few seconds
    bool clickInFrames = false; // the last hop's frames held a click
    std::vector<std::complex<float>> binsA, binsB;

    // A click taken again from the rings, its frames lined up by its own lag.
    std::vector<float> clickFrameA, clickFrameB;
    std::vector<std::complex<float>> clickBinsA, clickBinsB;

    // The long span of a log sweep's low passage, taken only while the sweep is there.
    std::vector<float> longFrameA, longFrameB;
    std::vector<std::complex<float>> longBinsA, longBinsB;

    JUCE_DECLARE_NON_COPYABLE (LiveAnalysis)
};
