#pragma once

#include "analysis/BehaviourCues.h"
#include "analysis/CompareTraceResult.h"
#include "analysis/CurveSizes.h"
#include "analysis/EqBandModel.h"
#include "analysis/MappedControlRead.h"
#include "classification/MeasurementClassification.h"

#include <juce_core/juce_core.h>

#include <array>

/** One fitted input-level region of the static level curve ("Low", "Mid" or "Hot"). */
struct StaticCurveRegion
{
    juce::String name;
    float lowDb = 0.0f; // region start, input dB
    float highDb = 0.0f; // region end, input dB
    float slope = 1.0f; // input span over output span, 0.25..40
    float gainReductionDb = 0.0f;
    float confidence = 0.0f; // 0..1
    bool valid = false;
};

/**
    What the live latency reading is. Only latencyMeasured carries a figure (latencySamples and
    latencyMs); every other state leaves them NaN and says why.
*/
enum LatencyReading : int
{
    latencyMeasured = 0,
    latencyUnmeasured = 1, // no probe plays that places a delay: a steady tone repeats every period
    latencyBeyondReach = 2, // the probe comes out later (or earlier) than the frame reaches: latencyReachSamples
    latencySettling = 3 // the reading has not yet held still over a frame's worth of audio
};

/** The largest delay either way that the live frames place, in samples. */
constexpr int latencyReachSamples = 1024;

/**
    What a family of live figures (the response's points, the harmonic series with THD and THD+N,
    the two-tone products with IMD, the level curve's points) is. Only liveFigureMeasured shows a
    figure; every other state leaves the family's figures NaN (or unshown) and says why.
*/
enum LiveFigureReading : int
{
    liveFigureMeasured = 0,
    liveFigureMeasuring = 1, // the playing probe measures it, but its readings have not yet agreed
    liveFigureNotMeasured = 2, // the playing probe does not measure it (or nothing plays)
    liveFigureWithheldEcho = 3, // what came out moved while the probe held still: an echo, or the last probe's tail
    liveFigureWithheldUnresolved = 4, // no component lies clear of its neighbours' window lobes
    liveFigureWithheldNoDirectAnswer = 5 // the output answered the probe only later than the frames reach: no direct path
};

inline constexpr std::array<const char*, 6> liveFigureReadingNames { "measured", "measuring", "not measured", "withheld: echo", "withheld: unresolved", "withheld: no direct answer" };
static_assert (liveFigureReadingNames.size() == liveFigureWithheldNoDirectAnswer + 1);

/** The name of a LiveFigureReading; "not measured" for any other value. */
inline const char* liveFigureReadingName (int state) noexcept
{
    return state >= 0 && state < (int) liveFigureReadingNames.size() ? liveFigureReadingNames[(size_t) state] : liveFigureReadingNames[liveFigureNotMeasured];
}

/**
    Everything the processor shows the editor, the dashboard and the library, built whole
    on each publish and handed over under the processor's snapshot lock.

    A plain value: fixed arrays are held inline, and the only shared parts are the
    reference-counted texts and JSON values, so a copy is one flat copy plus a few
    reference-count increments. Levels are dB re full scale, gains dB re the reference;
    160-point curves lie on the shared frequency grid.
*/
struct TraceReportSnapshot
{
    static constexpr int maxStaticCurveRegions = 3;
    static constexpr int maxMappedReads = 4;
    static constexpr int maxEqBands = 8;
    static constexpr int sweepHarmonics = 7;

    /** The one session id; shared so that building a record on the audio thread allocates nothing for it. */
    static juce::String defaultSessionId()
    {
        static const juce::String id ("A");
        return id;
    }

    //==============================================================================
    // Transfer and impulse curves
    float frequencyHz[curveSizes::frequencyGrid] {};
    float referenceSpectrumDb[curveSizes::frequencyGrid] {}; // -120..+24
    float measuredSpectrumDb[curveSizes::frequencyGrid] {}; // -120..+24
    float magnitudeDb[curveSizes::frequencyGrid] {}; // -48..+48, after smoothing
    float phaseDeg[curveSizes::frequencyGrid] {}; // -1080..+1080
    float groupDelayMs[curveSizes::frequencyGrid] {}; // -50..+50
    float impulseResponse[curveSizes::impulse] {}; // -1..+1, peak at index 256
    float impulseTimeMs[curveSizes::impulse] {}; // relative to the peak
    float decayCurveDb[curveSizes::impulse] {}; // -84..0
    float decayCurveTimeMs[curveSizes::impulse] {};

    // Static level curve and level history
    // Hosted: peak levels (followers with a 30 ms release); linked recorder: RMS levels, 3 dB under a sine's peak.
    float levelCurveInputDb[curveSizes::levelCurveBins] {}; // -72 + i x 78/95
    float levelCurveOutputDb[curveSizes::levelCurveBins] {};
    float levelCurveCoverage[curveSizes::levelCurveBins] {}; // covered at 0.18 or more
    float referenceEnvelopeDb[curveSizes::history] {}; // -72..+6, oldest first
    float measuredEnvelopeDb[curveSizes::history] {}; // -72..+6, oldest first

    // Harmonic, sweep, intermodulation and residual figures
    float harmonicLevelDb[curveSizes::harmonics] {}; // re fundamental, harmonic 1 is 0
    float harmonicFrequencyHz[curveSizes::harmonics] {};
    float harmonicDisplayDb[curveSizes::displayHarmonics] {};
    float harmonicDisplayPercent[curveSizes::displayHarmonics] {}; // fundamental 1.0, harmonics 0..100
    float sweepThdPercent[curveSizes::frequencyGrid] {};
    float sweepFundamentalDb[curveSizes::frequencyGrid] {};
    float sweepHarmonicDb[sweepHarmonics][curveSizes::frequencyGrid] {}; // harmonics 1..7 re fundamental
    float sweepAliasDb[sweepHarmonics][curveSizes::frequencyGrid] {}; // folded harmonic products
    float imdPercent = 0.0f; // NaN: two tones play but the frame tells none of their products apart
    float imdFrequencyHz[curveSizes::imdProducts] {};
    float imdLevelDb[curveSizes::imdProducts] { -120.0f, -120.0f, -120.0f, -120.0f, -120.0f, -120.0f, -120.0f, -120.0f };
    int imdResolvedProducts = 0; // products the frame tells apart from the tones; 0: none is read
    float residualPercent = 0.0f;
    float residualDb = -120.0f;
    float residualFrequencyHz[curveSizes::residualComponents] {};
    float residualLevelDb[curveSizes::residualComponents] { -120.0f, -120.0f, -120.0f, -120.0f, -120.0f, -120.0f };

    // Linked partner
    bool linkedRole = false;
    bool partnerValid = false;
    int isRecorder = 0;
    float partnerMeasuredRmsDb = -120.0f;
    float partnerMeasuredPeakDb = -120.0f;
    float partnerDominantFrequencyHz = 0.0f;
    float partnerLatencyMs = 0.0f;
    float partnerBlockRmsDb = -120.0f;
    int partnerSampleCount = 0; // at most curveSizes::partnerSamples
    float partnerSamples[curveSizes::partnerSamples] {};

    // Stereo and scope views
    float vectorscopeX[curveSizes::vectorscope] {}; // side x 1.6, oldest first
    float vectorscopeY[curveSizes::vectorscope] {}; // mid x 1.6, oldest first
    float referenceWaveform[curveSizes::history] {};
    float measuredWaveform[curveSizes::history] {};
    int scopePointCount = 0; // valid points of the four 256-point histories
    float scopeSpanMs = 0.0f;
    float peakFrequencyHz[curveSizes::responseExtrema] {};
    float peakLevelDb[curveSizes::responseExtrema] {};
    float dipFrequencyHz[curveSizes::responseExtrema] {};
    float dipLevelDb[curveSizes::responseExtrema] {};
    float leftSpectrumDb[curveSizes::frequencyGrid] {};
    float rightSpectrumDb[curveSizes::frequencyGrid] {};

    // Block readings
    float measuredPeakDb = -96.0f;
    float measuredRmsDb = -96.0f;
    float referencePeakDb = -96.0f;
    float referenceRmsDb = -96.0f;
    float crestFactorDb = 0.0f;
    float gainDb = 0.0f;
    float ratioLike = 1.0f; // 0.25..20
    float thdPercent = 0.0f; // NaN: a tone plays but the frame tells none of its harmonics apart
    float dominantFrequencyHz = 0.0f;
    float latencyMs = 0.0f; // NaN unless latencyState is measured
    float measuredFloorDb = -96.0f;
    float correlation = 0.0f; // -1..+1
    float sideMidRatio = 0.0f;
    float leftRightDb = 0.0f;
    float sideMidDb = 0.0f;
    float dcLeftPercent = 0.0f;
    float dcRightPercent = 0.0f;
    float curvePeakFrequencyHz = 0.0f; // of the measured points; NaN while none is
    float curvePeakDb = 0.0f;
    float curveMinimumDb = 0.0f;

    // Measured fit and trace state
    bool measuredFitActive = false;
    float measuredFitCentreHz = 0.0f;
    float measuredFitGainDb = 0.0f;
    float measuredFitQ = 0.0f; // 0.05..100
    float measuredFitWidthOctaves = 0.0f;
    float measuredFitConfidence = 0.0f;
    bool hasReference = false;
    bool traceSignalActive = false;
    bool traceRunning = false;
    bool traceComplete = false;
    juce::String traceStateLabel; // "Analyzing", "Timed out", "Complete" or "Idle"
    bool hostPlaying = false;
    bool sequencePaused = false;
    float inputLevelDb = -120.0f;
    float interChannelDelayMs = 0.0f;
    float midSpectrumDb[curveSizes::frequencyGrid] {};
    float sideSpectrumDb[curveSizes::frequencyGrid] {};

    // Dynamics readings, costs and level-curve regions
    float thdPlusNoisePercent = 0.0f;
    float pluginACpuPercent = 0.0f;
    float latencySamples = 0.0f; // a whole number of samples; NaN unless latencyState is measured
    int latencyState = latencyUnmeasured; // LatencyReading
    int responseState = liveFigureNotMeasured; // LiveFigureReading of the response's points (magnitudeDb, phaseDeg, groupDelayMs)
    int distortionState = liveFigureNotMeasured; // ... of the harmonic series, thdPercent and thdPlusNoisePercent
    int productsState = liveFigureNotMeasured; // ... of the two-tone products and imdPercent
    int levelCurveState = liveFigureNotMeasured; // ... of the level curve's covered points
    int measuredChannels = 0; // of the measured signal (0 before any block): 1 for a mono output, whose stereo readings are NaN
    int analysedProbeType = 0; // the generator type the live analysis read last: the partner's in the recorder role
    // The generator type of the spectra the transfer fields (curves, impulse, latency) were read
    // from: with the curve stage's worker a build shows its last result, up to two builds old. 0: none read.
    int curveProbeType = 0;
    // The linked recorder's last response curve, while its schedule plays a probe that gives
    // points, not a curve: the curve a sweep of the schedule drew, and that probe (0: none kept).
    int keptCurveProbeType = 0;
    float keptFrequencyHz[curveSizes::frequencyGrid] {};
    float keptMagnitudeDb[curveSizes::frequencyGrid] {};
    float keptPhaseDeg[curveSizes::frequencyGrid] {};
    float keptGroupDelayMs[curveSizes::frequencyGrid] {};
    // And its last impulse response and latency, with the probes that measured them (0: none
    // kept), while the probe playing places neither.
    int keptImpulseProbeType = 0;
    float keptImpulseResponse[curveSizes::impulse] {};
    float keptImpulseTimeMs[curveSizes::impulse] {};
    int keptLatencyProbeType = 0;
    int keptLatencyState = latencyUnmeasured; // LatencyReading: measured or beyond reach when kept
    float keptLatencySamples = 0.0f;
    float keptLatencyMs = 0.0f;
    float thresholdLikeDb = 0.0f;
    float kneeWidthDb = 0.0f;
    float gainOffsetDb = 0.0f;
    float attackMs = 0.0f;
    float releaseMs = 0.0f;
    float stepSizeDb = 0.0f;
    float stepFromDb = 0.0f;
    float stepToDb = 0.0f;
    float stepConfidence = 0.0f;
    StaticCurveRegion staticCurveRegions[maxStaticCurveRegions];
    int staticCurveRegionCount = 0;
    float delayTimeMs = 0.0f;
    float delayFeedbackPercent = 0.0f;
    int delayTapCount = 0;
    float delayDampingDb = 0.0f;
    float delayModulationRateHz = 0.0f;
    float delayModulationDepthMs = 0.0f;
    float delayToneStabilityPercent = 0.0f;
    float reverbPreDelayMs = 0.0f;
    float reverbDecay20Ms = 0.0f;
    float reverbDecay60Ms = 0.0f;
    float reverbDensity = 0.0f;
    float reverbDampingDb = 0.0f;
    float reverbLateEnergyPercent = 0.0f;
    BehaviourCues behaviourCues;

    // Target, classification and sequence
    juce::String pluginACategory;
    int realityCheckMode = 0;
    MeasurementClassification classification;
    int analysisMode = 0; // 0..3
    int traceMode = 0; // TraceMode
    int sequenceStep = 0;
    float sequenceProgress = 0.0f; // 0..1
    bool sequenceStarted = false;
    bool scheduleWaiting = false; // a linked role's schedule waits for the user's start
    bool controlsSettling = false;
    bool latencyCompensation = true;
    bool mappingRunning = false;
    bool mappingDone = false;
    float mappingProgress = 0.0f; // 0..1
    juce::String mappingStatusText;
    juce::String parameterProbeSummary;
    MappedControlRead mappedReads[maxMappedReads];
    int mappedReadCount = 0;
    float mappedMeanConfidence = 0.0f;
    float mappedMeanConsistency = 0.0f;

    // EQ band model and model comparisons
    EqBandModel eqBands[maxEqBands];
    int eqBandCount = 0;
    bool eqModelPresent = false;
    bool eqModelFromMapping = false;
    bool eqModelIsMeasuredFit = false;
    float eqModelMeanAbsDiffDb = 0.0f;
    float eqModelConfidence = 0.0f;
    float eqModelCurveDb[curveSizes::frequencyGrid] {}; // -24..+24
    float eqModelDiffDb[curveSizes::frequencyGrid] {}; // -24..+24
    bool declaredCurvePresent = false;
    float declaredCurveDb[curveSizes::frequencyGrid] {}; // -24..+24
    bool staticModelValid = false;
    float staticModelMeanAbsDiffDb = 0.0f;
    float staticModelConfidence = 0.0f;
    float staticModelCurveDb[curveSizes::levelCurveBins] {}; // -72..+6
    float staticModelDiffDb[curveSizes::levelCurveBins] {}; // -24..+24
    bool decayModelValid = false;
    float decayModelMeanAbsDiffDb = 0.0f;
    float decayModelConfidence = 0.0f;
    float decayModelCurveDb[curveSizes::impulse] {};
    float decayModelDiffDb[curveSizes::impulse] {}; // -24..+24

    // Mapping word counts, costs and compare paths
    int gainWordCount = 0;
    int frequencyWordCount = 0;
    int qWordCount = 0;
    int bandWordCount = 0;
    int strongMappedControlCount = 0;
    float bestMappedControlScore = 0.0f;
    int blockSize = 0;
    float pluginAProcessMs = 0.0f;
    float pluginAPeakMs = 0.0f;
    float sampleRateHz = 0.0f;
    CompareTraceResult compareB;
    CompareTraceResult compareDiff;
    bool hasPluginB = false;
    juce::String pluginBName;
    juce::String pluginBMaker;
    juce::String pluginBCategory;

    // Trace identity, progress and report
    int traceFocus = 0; // TraceFocus
    int tracePath = 0; // TracePath
    juce::String sessionId = defaultSessionId();
    juce::String testSetKey;
    juce::String markerId; // "BRIVOLAN|A|" + measurement type key + "|" + testSetKey
    float traceProgress = 0.0f; // 0..1
    float traceElapsedSeconds = 0.0f; // of the program
    float traceDurationSeconds = 0.0f; // of the program
    float traceSecondsLeft = -1.0f; // wall-clock time a running trace still needs, at the pace its render keeps lately; negative while not known
    juce::String traceSegmentName;
    juce::String traceRestartedFor; // the target's setting whose change started the running trace again; empty when none did
    juce::var reportJson; // the trace report object, void until a trace completes
    juce::var summaryCards; // array of TraceFinding objects, void when there are none
};
