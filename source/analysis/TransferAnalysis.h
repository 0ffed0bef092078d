#pragma once

#include "analysis/FrequencyGrid.h"
#include "analysis/HopAnalysis.h"
#include "analysis/TraceReportSnapshot.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <complex>
#include <limits>
#include <vector>

struct AveragedSpectra;

/** Brings `angle` within pi of `referenceAngle` by whole turns (radians). */
float unwrapPhaseNear (float referenceAngle, float angle) noexcept;

/** Mean of the snapshot's magnitudeDb over the measured grid points in [loHz, hiHz]; 0 when none lies there. */
float meanMagnitudeInRange (const TraceReportSnapshot& snapshot, float loHz, float hiHz) noexcept;

/** Where the grid curves of a transfer are read, and how their phase is treated. */
struct TransferGrid
{
    const float* readHz = nullptr; // where H is read, curveSizes::frequencyGrid points
    const float* slopeHz = nullptr; // what the group delay and the normalising point go by
    bool unwrapPhase = false; // each point within pi of the measured one below
    bool normalisePhase = false; // phases relative to the measured point nearest 1 kHz
    const bool* measured = nullptr; // which points the transfer is known at; null: all of them
};

/**
    The grid curves of a transfer H (k), k = 0..frame/2: magnitude (-48..+48 dB), phase
    (-1080..+1080 degrees; `rawPhase` holds it in radians before normalising) and group
    delay (-50..+50 ms from the unnormalised phase, 0 at both ends). A point the grid does
    not count as measured is NaN on all three, and so is a group delay next to one.
*/
void transferGridCurves (const std::complex<float>* transfer, double sampleRate, const TransferGrid& grid, float* rawPhase, float* magnitudeDb, float* phaseDeg, float* groupDelayMs) noexcept;

/**
    Fractional-octave smoothing of a grid curve in place: choices 1, 2 and 3 average each
    point over the points within 1/48, 1/24 and 1/12 octave of it (by `frequencyHz`, rising);
    any other choice leaves the curve as it is. Points without a value (NaN) neither take part
    nor get one.
*/
void smoothMagnitudeOctaves (int choice, const float* frequencyHz, float* magnitudeDb) noexcept;

/** The circular impulse response of a transfer, by the inverse transform of its Hermitian spectrum. Sized at construction. */
class TransferImpulse
{
public:
    TransferImpulse();

    /** From H (k), k = 0..frame/2; returns the index of the largest |y| (the first on a tie). */
    int compute (const std::complex<float>* transfer) noexcept;

    void clear() noexcept;

    /** The curveSizes::impulse points from `peak` - 256 on (circularly), over |y (peak)|, limited to -1..+1. */
    void centreOn (int peak, float* response) const noexcept;

    /** hopSizes::frame points. */
    const std::vector<float>& samples() const noexcept { return impulse; }

private:
    ComplexTransform fft { hopSizes::fftOrder };
    std::vector<std::complex<float>> inverseInput, inverseOutput;
    std::vector<float> impulse;
};

/**
    Which points of a tone's transfer are settled. A tone cannot place a delay, so an echo from
    beyond the frames' reach joins its bins unseen and the transfer just moves. A point counts
    once it has held within a quarter of a dB over a frame's worth of hops. One that settles
    again more than 1 dB away from where it had settled stays unsettled until the probe
    changes or a control of the target is turned (the owner resets it then): something the
    probe did not change joined the output, or a change of the probe's level changed the
    transfer, which is then no one curve. Once the tone's level has moved
    (a step, a level sweep), a point counts only after it has settled alike at two levels: the
    first it settles at may hold an echo of another level.
*/
class TonePointSettling
{
public:
    void reset() noexcept;

    /**
        Takes the point's magnitude of this analysis (NaN: nothing measured) and the tone's
        level there (NaN: not reached), over `hops` hops; returns whether the point is settled.
        `outputLateForLevels`: the output came out later than a level change is lined up by,
        so a point of a tone whose level has moved never is.
    */
    bool settle (int point, float magnitudeDb, float referenceDb, float hops, bool outputLateForLevels) noexcept;

private:
    using PerPoint = std::array<float, curveSizes::frequencyGrid>;
    static constexpr float none = std::numeric_limits<float>::quiet_NaN();

    PerPoint heldDb = filled (none); // what the point is holding to
    PerPoint heldHops = filled (0.0f); // for how long
    PerPoint settledDb = filled (none); // where it last settled
    PerPoint settledReferenceDb = filled (none); // the tone's level when it first settled there
    PerPoint firstReferenceDb = filled (none); // the tone's level when the probe first reached the point
    std::array<bool, curveSizes::frequencyGrid> moved {}; // it settled somewhere else since
    std::array<bool, curveSizes::frequencyGrid> levelMoved {}; // the tone's level has moved here
    std::array<bool, curveSizes::frequencyGrid> settledAtTwoLevels {};

    static PerPoint filled (float value) noexcept
    {
        PerPoint a;
        a.fill (value);
        return a;
    }
};

/**
    Why the live response shows no point where the probe in force played, for what the target
    puts out from beyond the frames' reach (TransferReadings::responseWithheld). It is the target's,
    not the probe's: once heard it holds into later probes, since the echo of each probe still comes
    out into the next one's first frames and then the echo of its own overlaps it, until the frames
    of a later probe show the direct path and nothing else (a sweep's passage placing a delay within
    their reach and explaining all they measured), a control of the target is turned or the
    analysis is reset.
*/
enum ResponseWithheld : int
{
    responseNotWithheld = 0,
    responseEchoOverlaps = 1, // an echo adds to what a steady tone or noise reads at each frequency; a sweep's passage and clicks far apart still tell the direct path apart
    responseNoDirectPath = 2, // the output comes only from beyond the frames: nothing any probe reads of it is the direct path
};

/** "not withheld", "echo overlaps", "no direct path"; "unknown" for any other value. */
const char* responseWithheldName (int reason) noexcept;

/**
    Which points of a log sweep's passage hold still. The passage reads the direct path at a point
    while it is there; an echo from beyond the frames comes back to the point only where the sweep
    is still within a bin of it by then (its slow lowest octaves). There the echo of the passage a
    moment before beats with it: the point swings about the path's reading while the passage is
    within the window's main lobe of it (a 160 ms echo 6 dB down: +1.1 dB at 24..46 Hz as the echo
    of the sweep's start comes out, then by up to 2 dB either way under an 8 s sweep), and what the
    passage leaves behind, averaged over its whole way through, is the path's within 0.15 dB.
    Readings before the passage has left may also swing about one value and pass for held. So a
    point shows once the passage has left its main lobe and its readings have held within a
    quarter of a dB of each other over a frame's worth of hops, from its first reading on and
    again once it has moved more than half a dB from where it settled; one first read after the
    passage has left it (higher up, where the passage crosses it within an analysis) shows at
    once, as the passage's last stretch before a probe change does.
*/
class PassagePointHold
{
public:
    void reset() noexcept;

    /**
        Takes the point's magnitude (NaN: not reached) over `hops` hops, and whether the passage
        is still within the window's main lobe of it; returns whether it may be shown.
    */
    bool hold (int point, float magnitudeDb, float hops, bool passageAt) noexcept;

private:
    using PerPoint = std::array<float, curveSizes::frequencyGrid>;
    static constexpr float none = std::numeric_limits<float>::quiet_NaN();

    PerPoint settledDb = filled (none); // where a shown point settled; NaN: not shown
    PerPoint lowDb = filled (none), highDb = filled (none); // what an unsettled point has read since it began to hold
    PerPoint heldHops = filled (0.0f);
    std::array<bool, curveSizes::frequencyGrid> read {}; // the point has been read since it was last unmeasured

    static PerPoint filled (float value) noexcept
    {
        PerPoint a;
        a.fill (value);
        return a;
    }
};

/** The readings the transfer analysis keeps from one build to the next. */
struct TransferReadings
{
    int detectedLatencySamples = 0; // of the measured signal behind the reference (may be negative): what the hop frames are lined up by
    float latencyMs = 0.0f; // smoothed by 0.15 per build
    int latencyState = latencyUnmeasured; // LatencyReading: whether the two above are a figure to show
    bool alignmentHeld = false; // detectedLatencySamples has held within a few samples for a frame: a sweep's passage may be taken
    float measuredFloorDb = -120.0f; // 21st-lowest measured-spectrum level, smoothed by 0.16
    // Of the response's measured points, smoothed by 0.2; NaN until the probe in force has measured one.
    float curvePeakFrequencyHz = std::numeric_limits<float>::quiet_NaN();
    float curvePeakDb = std::numeric_limits<float>::quiet_NaN();
    float curveMinimumDb = std::numeric_limits<float>::quiet_NaN();
    // Clicks far apart outside a trace: the response is shown only once the last two clicks
    // agree on it, and its latency with it. One click may be a leak, or an echo of another.
    bool clicksDisagree = false;
    int responseWithheld = responseNotWithheld; // ResponseWithheld: the echo for which this build's response points are withheld
    int echoHeard = responseNotWithheld; // ResponseWithheld: what the target has shown of an echo beyond the frames, kept across probes

    /** The latency state as shown: one the clicks do not yet agree on is not settled. */
    int shownLatencyState() const noexcept { return clicksDisagree && latencyState == latencyMeasured ? latencySettling : latencyState; }
};

/** What the transfer analysis reads from the processor on each build. */
struct TransferAnalysisInputs
{
    double sampleRate = 44100.0;
    const AveragedSpectra* spectra = nullptr; // the hop analysis's averages; nothing is analysed without them
    bool phaseUnwrap = false;
    bool phaseNormalize = false;
    int magnitudeSmoothing = 0; // 0 Off, 1 "1/24 Oct", 2 "1/12 Oct", 3 "1/6 Oct"
    bool timeBased = false; // the target's profile is Time-Based
    float smoothingSteps = 1.0f; // hops' worth of samples taken in since the last analysis: each moves the smoothed readings once
    bool latencyPlaceable = true; // the probe can place a delay (probePlacesDelay); the lined-up delay keeps its value otherwise
    bool latencyHeld = false; // the blocks brought no reference: the latency reading stays as it is
    bool impulsiveProbe = false; // clicks far apart: the averages hold the last one though the reference reading falls silent between them
    bool traceProgram = false; // a full trace's program plays: the latency is read as the transfer places it, every build
    bool broadbandProbe = false; // noise or clicks play: every bin holds the probe, none only a window's leakage
    juce::uint64 targetControls = 0; // a fingerprint of the target's control values (0: unknown, as in a linked pair)
    float analysisAveraging = 0.86f; // the hop averages' weight of the old spectrum
};

/**
    The delay and reverb measurement, run from inside the transfer analysis: for a Time-Based
    target once the impulse step is done (or passed over without a reference), and at the end
    of every analysis to hold the reverb figures.
*/
class TimeBasedSteps
{
public:
    virtual ~TimeBasedSteps() = default;

    /**
        `impulse` holds the 2048-point circular impulse response with its largest point at
        `peakIndex`, or is nullptr when the reference was too low for one to be computed.
    */
    virtual void measureDelayAndReverb (const float* impulse, int peakIndex, int detectedLatencySamples, TraceReportSnapshot&) = 0;

    virtual void holdReverbFigures (TraceReportSnapshot&) = 0;
};

/**
    Turns the averaged spectra of the hop analysis into the snapshot's frequency-domain
    picture: spectra, transfer magnitude, phase and group delay on the 160-point grid, a
    fitted EQ band, the impulse response and the latency, the strongest peaks and dips,
    and five smoothed readings.

    The impulse, and the latency read from its peak, take the transfer only in the bins where
    the averaged reference holds energy (within 30 dB of its strongest bin); the curves take
    it wherever the probe in force has reached (AveragedSpectra::probeReach), and are NaN
    (unmeasured) elsewhere, and where the output holds nothing of the probe (the transfer at
    the -48 dB floor of its range: a delay line still filling reads as a mute would), and at a
    steady tone's points until they settle (TonePointSettling), and at a log sweep's passage
    points until they hold (PassagePointHold), and under noise or the host's own signal where
    the transfer does not explain what the point's bins measured, or the averages hold too few
    frames full of it to tell; a steady tone's nearest grid
    point is moved onto the tone. Outside a trace, a probe that cannot place a delay draws no
    impulse (all 0). The response's peak and minimum readings follow its measured points: NaN
    until the probe in force has measured one, held without a reference.

    The latency is a figure only where it is one: under a probe that places a delay, with the
    transfer known over a wide enough band, once the reading has held to the sample over a
    frame's worth of audio, and while the transfer explains the measured signal; a measured
    signal the reference explains almost nothing of (its probe comes out beyond the frame's
    reach) says so instead, and shows no response either; so does any probe whose output came
    out only later than the frames reach after it began to play (a repeating probe would line
    a later period up with the echo of an earlier one), though a tone's own points stand. A broadband probe whose transfer
    explains the output only in part (an echo or a tail from beyond the frames adds to their
    averages at random, so the curve comes out ragged) shows no curve either, though the latency
    of the part it explains stands.

    The detected latency closes a loop: the hop analysis starts its measured frames that
    much later when latency compensation is on, and the averages record the shift they were
    taken with, so the latency found here is the residual delay plus that shift.

    Sized at construction; analyse() allocates nothing.
*/
class TransferAnalysis
{
public:
    /**
        A broadband probe's point shows only once its averages have taken this many frames full of
        it: three that share no sample. The frames before share the probe's first samples, and a
        transfer of one look explains all that look measured, whatever came out with it; from two,
        a point whose bins hold mostly a reverb's tail still passed for explained now and then.
    */
    static constexpr int explainingFrames = 2 * hopSizes::frame / hopSizes::hop + 1;
    /** Hops of a broadband probe before its first point may show: its first frame filled, and the rest taken. */
    static constexpr int explainingHops = hopSizes::frame / hopSizes::hop - 1 + explainingFrames;

    TransferAnalysis();

    /** Back to the initial readings. */
    void reset() noexcept;

    /** Fills the snapshot's transfer fields; referencePresent is false when the reference is below -90 dBFS RMS. */
    void analyse (const TransferAnalysisInputs& inputs, TraceReportSnapshot& snapshot, bool referencePresent, TimeBasedSteps* timeBasedSteps = nullptr) noexcept;

    const TransferReadings& getReadings() const noexcept { return readings; }

    /** The circular impulse response of the last analysis with a reference, hopSizes::frame points. */
    const std::vector<float>& getImpulse() const noexcept { return impulse.samples(); }

private:
    void analyseSpectraAndTransfer (const TransferAnalysisInputs&, TraceReportSnapshot&) noexcept;
    void findMeasuredPoints (const AveragedSpectra&, const TraceReportSnapshot&, double sampleRate, float hops, bool broadbandAverages) noexcept;
    /** A broadband probe's averages, read as they are (not clicks apart, nor a trace's program). */
    static bool heardFromAverages (const TransferAnalysisInputs&) noexcept;
    /** The transfer explains nearly all that the point's bins measured, from frames enough to tell. */
    bool explainsWhatBinsMeasured (const AveragedSpectra&, const SpectrumBinPosition&) const noexcept;
    static void smoothGroupDelay (TraceReportSnapshot&) noexcept;
    static int responseStateOf (const TraceReportSnapshot&, const AveragedSpectra&, bool probeHeard, int unshownState) noexcept;
    static void fitMeasuredBand (TraceReportSnapshot&) noexcept;
    int computeImpulseAndLatency (const TransferAnalysisInputs&, TraceReportSnapshot&) noexcept;
    void findPeaksAndReadings (const float* curve, float startPeakDb, float startMinimumDb, float smoothingSteps, TraceReportSnapshot&, bool curveIsResponse) noexcept;
    void followLatency (int lag, float explainedShare, const TransferAnalysisInputs&) noexcept;
    void settleTonesAfreshAfterControlsTurned (const TransferAnalysisInputs&) noexcept;
    void forgetResponse (TraceReportSnapshot&) noexcept;
    void forgetCurves (TraceReportSnapshot&) noexcept;
    void followOutputArrival (const AveragedSpectra&, bool probePlays, float hops) noexcept;
    void hearEcho (int reason, const TransferAnalysisInputs&) noexcept;
    void endCarriedEcho (const TransferAnalysisInputs&) noexcept;
    void withholdForEcho (const TransferAnalysisInputs&, TraceReportSnapshot&) noexcept;
    float explainedShareOfMeasured (const AveragedSpectra&) const noexcept;
    bool holdsFreshReference (const AveragedSpectra&) const noexcept;
    bool lastClicksAgree (const TransferAnalysisInputs&, int lastClickLag, const TraceReportSnapshot&) noexcept;

    /** What the transfer is taken from: the averages, or under clicks far apart the last click alone. */
    struct TransferSource
    {
        const std::complex<float>* crossSpectrum = nullptr;
        const float* referencePower = nullptr; // the divisor
        const float* measuredPower = nullptr; // the last click's own; null: the averages' (how much of the output the transfer explains)
        int measuredShiftSamples = 0;
    };

    static TransferSource sourceOf (const TransferAnalysisInputs&) noexcept;
    static bool readsClicksApart (const TransferAnalysisInputs&) noexcept;
    void forgetResponseReadings() noexcept;

    TransferReadings readings;
    juce::uint32 readingsGeneration = 0; // the probe the response readings are of (AveragedSpectra::reachGeneration)
    int latencyCandidate = 0; // the reading being watched for stillness
    float candidateHops = -1.0f; // hops it has held for; negative: none watched
    int alignmentAnchor = 0; // the lag the alignment has kept close to
    float alignmentHops = 0.0f; // hops it has
    bool partlyExplained = false; // the broadband probe's transfer explains only part of the output: its curves are not settled
    float hopsBeforeOutput = 0.0f; // of the probe in force, played before anything of it came out
    bool outputCame = false;
    float hopsBeyondReach = 0.0f; // of the probe in force, for which the output has come from beyond the frames' reach
    TonePointSettling toneSettling;
    PassagePointHold passageHold;
    bool controlsKnown = false;
    juce::uint64 controlsSettledUnder = 0; // TransferAnalysisInputs::targetControls the tone's points settle under
    float hopsSinceControlsTurned = -1.0f; // negative: the averages hold no other setting
    juce::uint64 echoHeardUnder = 0; // TransferAnalysisInputs::targetControls when readings.echoHeard was set
    float passageExplainedShare = -1.0f; // of a sweep's passage, as the latency last followed it; negative: none
    bool echoCarried = false; // readings.echoHeard was heard under a probe before the one in force, which has not yet shown the direct path
    juce::uint32 controlsTurnedGeneration = 0xffffffffu; // the probe (AveragedSpectra::reachGeneration) under which the controls last turned

    std::vector<std::complex<float>> transfer; // H (k), bins 0..1024
    std::vector<std::complex<float>> impulseTransfer; // H (k) where the reference holds energy, 0 elsewhere
    TransferImpulse impulse;
    TransferSource source; // of the analysis in progress
    std::vector<std::complex<float>> clickBeforeTransfer; // H (k) of the click before the last, where its reference holds energy
    TransferImpulse clickBeforeImpulse;
    float rawPhase[curveSizes::frequencyGrid] {};
    bool measuredPoint[curveSizes::frequencyGrid] {};

    JUCE_DECLARE_NON_COPYABLE (TransferAnalysis)
};
