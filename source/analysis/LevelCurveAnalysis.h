#pragma once

#include "analysis/LiveAnalysis.h"
#include "analysis/TraceReportSnapshot.h"

/** The dynamics readings of the static level curve, smoothed over successive snapshot builds. */
struct StaticCurveReadings
{
    float ratioLike = 1.0f; // 1 / slope of the curve above -30 dBFS, liveRatioLeast..liveRatioMost
    float thresholdLikeDb = 0.0f; // input level where the curve first leaves slope 1
    float kneeWidthDb = 0.0f;
    float gainOffsetDb = 0.0f; // mean output minus input of the covered bins above -12 dBFS
    float attackMs = 0.0f;
    float releaseMs = 0.0f;
};

/** A level-curve bin counts as covered from this weight on. */
constexpr float levelCurveCoveredWeight = 0.18f;

/** A level curve as three arrays of curveSizes::levelCurveBins: each bin's input level, output level and coverage. */
struct LevelCurveView
{
    const float* inputDb = nullptr;
    const float* outputDb = nullptr;
    const float* coverage = nullptr;

    bool isCovered (int bin) const noexcept { return coverage[bin] >= levelCurveCoveredWeight; }
};

/** The input level of the first bin whose covered neighbourhood leaves slope 1 by more than 0.12; false when none does. */
bool findThresholdLikeDb (const LevelCurveView& curve, float& thresholdDb) noexcept;

/** The range the live ratio is held to: a ratio at either end is where the fit stopped, not a measured one. */
constexpr float liveRatioLeast = 0.25f, liveRatioMost = 20.0f;

/** The least-squares slope of the covered bins from -30 dB on, as it is; false with 3 bins or fewer. */
bool fitSlopeAboveMinus30 (const LevelCurveView& curve, double& slope) noexcept;

/** 1 / that slope, liveRatioLeast..liveRatioMost; false with 3 bins or fewer. */
bool fitRatioLike (const LevelCurveView& curve, float& ratio) noexcept;

/** Mean output minus input over the covered bins above -12 dB; false when there are none. */
bool meanGainOffsetDb (const LevelCurveView& curve, float& offsetDb) noexcept;

/** The largest input step between two envelope points, as measureEnvelopeStepMs found it. */
struct EnvelopeStep
{
    float sizeDb = 0.0f;
    float fromDb = 0.0f;
    float toDb = 0.0f;
};

/**
    Time in ms for the output envelope to cover 63 % of its change at the largest input step
    (rising or falling) between consecutive points of `points` envelope points taken every
    `decimation` samples: from the point before the step, toward the output's level at the
    step's point. 0 with 5 points or fewer, a step under 3 dB, an output that moves less
    than 1 dB there, or no point that gets there. A step of 3 dB or more is stored in `step`.
*/
float measureEnvelopeStepMs (int points, const float* referenceEnvelopeDb, const float* measuredEnvelopeDb, int decimation, double sampleRate, bool rising, EnvelopeStep* step = nullptr) noexcept;

/**
    Copies the scope rings into the snapshot's four 256-point histories, oldest point first
    (0, 0, -120 and -120 past the points taken), with scopePointCount and scopeSpanMs.
*/
void copyScopeHistories (const ScopeRings& scope, double sampleRate, TraceReportSnapshot& snapshot) noexcept;

/**
    Turns the live level curve into the snapshot's curve, regions and step figures, and
    smooths the readings toward this build's values, once per hop's worth of samples taken in
    since the last build (smoothingSteps, at least once). The step figures are read from the level histories,
    which this copies in first from the scope rings.
*/
void analyseLevelCurve (const DynamicLevelCurve& curve, const ScopeRings& scope, double sampleRate, StaticCurveReadings& readings, TraceReportSnapshot& snapshot, float smoothingSteps = 1.0f) noexcept;

/** Adds a region between two input levels (dB) when both ends are covered and the output moves; false when nothing was added. */
bool fitStaticCurveRegion (TraceReportSnapshot& snapshot, const juce::String& name, float lowDb, float highDb) noexcept;

/** The snapshot's curve at an input level: sets `coverage` always, `levelDb` only when covered (then returns true). */
bool levelCurveLookup (const TraceReportSnapshot& snapshot, float levelDb, float& outputDb, float& coverage) noexcept;

/**
    Time in ms for the output to reach 63 % of its change after the largest input step
    (rising or falling) in the snapshot's level histories; 0 when none is found. A rising
    step also sets stepSizeDb, stepFromDb and stepToDb.
*/
float measureStepResponseMs (TraceReportSnapshot& snapshot, double sampleRate, bool rising) noexcept;

/** Fraction of the 96 bins of the snapshot's level curve that are covered, 0..1. */
float getLevelCurveCoverage (const TraceReportSnapshot& snapshot) noexcept;

/** What one snapshot build tells the level-curve gate of the live analysis. */
struct LevelCurveGateInputs
{
    int generatorType = 0; // of the last block taken in
    bool referenceIsProbe = false; // false: the host's own signal, which no probe kind describes
    float referenceDb = levelMaths::floorDb, measuredDb = levelMaths::floorDb; // the curve's level followers now (LiveAnalysis::getLevelCurveReferenceDb)
    juce::int64 levelPointsTaken = 0; // LiveAnalysis::getLevelPointsTaken
    juce::int64 samplesTakenIn = 0; // since the last capture reset
    int latencySamples = 0; // the path's, as last measured (0 when not known)
    int toneDelayHops = 0; // a steady tone's output answered its last level change this many hops late
    bool echoHeard = false; // the target has shown an echo from beyond the frames (TransferReadings::echoHeard)
    double sampleRate = 44100.0;
};

/**
    The live level curve as it is published: a bin takes the live curve's point only from a
    build whose interval since the build before held the probe now playing (a steady tone, or
    the host's own signal), past the path's latency, with the input level moving no faster
    than a level sweep does and the path's gain held, and in which the live curve took levels
    (LiveAnalysis takes them only from runs that held, and none through an echo). An onset, a level step, a level sweep
    falling back to its start, a probe change and a path that put out nothing then move the
    level or the gain, and the bins they passed through keep what they held. A sweep, noise or
    clicks give no point (the followers read peaks, not a level the target holds), nor does a
    tone whose output answered it later than the frames reach: the path has no direct sound.
    Once an echo from beyond the frames is heard, no point is shown: it adds to every level that
    comes out, or is all of it, as the response's points are withheld.

    Threads: the snapshot build calls take() under the processor's processing lock, on
    whichever thread publishes; reset() runs with every capture reset under the same lock.
    Sized at construction; nothing allocates afterwards.
*/
class LevelCurveGate
{
public:
    LevelCurveGate() noexcept { reset(); }

    void reset() noexcept;

    /** One build: takes in the points of `live` that this interval held, and returns the curve to publish. */
    const DynamicLevelCurve& take (const DynamicLevelCurve& live, const LevelCurveGateInputs&) noexcept;

    /** The published points' state (LiveFigureReading) given the live curve's: measured once one is shown, withheld once an echo is heard. */
    int stateOf (int liveState) const noexcept;

    /** How far the path's gain may move between two builds and still count as held (dB). */
    static constexpr float heldGainDb = 0.2f;

    /** How fast the input level may move and still be a level the target holds: a 60 dB level sweep over 2 s (dB per second). */
    static constexpr float heldLevelDbPerSecond = 30.0f;

private:
    DynamicLevelCurve shown, lastLive;
    int probeType = -1;
    bool probeIsHosts = false, echoHeard = false;
    juce::int64 probeSince = 0, lastTakenIn = 0, lastPointsTaken = 0;
    float lastReferenceDb = levelMaths::floorDb, lastGainDb = 0.0f;
};
