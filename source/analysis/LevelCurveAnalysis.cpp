/*
 * Reads a dynamics curve (output level against input level, with a coverage weight per bin) into
 * the snapshot's figures: a threshold-like level, a ratio, a gain offset, a knee width, per-region
 * slopes, and attack and release times from the scope's envelope histories. analyseLevelCurve
 * drives it: it copies the curve into the snapshot, fits the regions, smooths each estimate into
 * the shared readings, then copies the scope histories before timing the steps that read them.
 * LevelCurveGate sits before that and decides which live bins reach the shown curve: only those
 * written while a tone or host signal holds level and gain, the probe has settled past latency,
 * and no echo is heard.
 */
#include "analysis/LevelCurveAnalysis.h"

#include "analysis/LevelMaths.h"

#include <algorithm>
#include <cmath>

using namespace levelMaths;

namespace
{
constexpr int bins = curveSizes::levelCurveBins;
constexpr int historySize = curveSizes::history;

// Made once, so that an analysis on the audio thread allocates nothing for them.
const juce::String lowRegionName ("Low"), midRegionName ("Mid"), hotRegionName ("Hot");

// Views the snapshot's level-curve input, output and coverage arrays, so the fits read exactly
// what analyseLevelCurve wrote there.
LevelCurveView viewOf (const TraceReportSnapshot& s) noexcept
{
    return { s.levelCurveInputDb, s.levelCurveOutputDb, s.levelCurveCoverage };
}

/** Slope of the curve at bin i (1..94) from its two neighbours; only where all three bins are covered. */
bool localSlope (const LevelCurveView& curve, int i, float& slope) noexcept
{
    if (! (curve.isCovered (i - 1) && curve.isCovered (i) && curve.isCovered (i + 1)))
        return false;

    const auto run = curve.inputDb[i + 1] - curve.inputDb[i - 1];
    // A run of 1e-9 dB or less reads as unity slope instead of dividing by almost nothing; for
    // example neighbours at -20 and -16 dB in with -19 and -17.5 dB out give 1.5 / 4 = 0.375.
    slope = run > 1.0e-9f ? (curve.outputDb[i + 1] - curve.outputDb[i - 1]) / run : 1.0f;
    return true;
}

void smoothKneeWidth (const LevelCurveView& curve, StaticCurveReadings& readings, float k) noexcept
{
    // The knee runs from where the slope has fallen a quarter of the way toward 1 / ratio
    // to where it has fallen three quarters of the way.
    const auto compressed = 1.0f / std::max (readings.ratioLike, 1.0f);
    // With a ratio of 4, compressed is 0.25, so the knee starts below a slope of 0.8125 and ends
    // below 0.4375; a ratio of 1 or less makes both bounds 1, so start and end fall in one bin and
    // the width is 0.
    const auto upper = compressed + 0.75f * (1.0f - compressed);
    const auto lower = compressed + 0.25f * (1.0f - compressed);
    bool started = false, ended = false;
    float startDb = 0.0f, endDb = 0.0f;

    for (int i = 1; i < bins - 1 && ! ended; ++i)
    {
        float slope;

        if (! localSlope (curve, i, slope))
            continue;

        if (! started && slope <= upper)
        {
            started = true;
            startDb = curve.inputDb[i];
        }

        // Not an else: a steep bin can both start and end the knee, giving a zero width.
        if (started && slope <= lower)
        {
            ended = true;
            endDb = curve.inputDb[i];
        }
    }

    const auto width = endDb - startDb;
    // Where no knee is found the reading is drawn toward 0 rather than left where it was.
    smoothToward (readings.kneeWidthDb, started && ended && width > 0.0f ? width : 0.0f, k);
}
} // namespace

//==============================================================================
bool findThresholdLikeDb (const LevelCurveView& curve, float& thresholdDb) noexcept
{
    // The lowest covered bin whose slope leaves 1 by more than 0.12 is taken as the threshold.
    for (int i = 1; i < bins - 1; ++i)
    {
        float slope;

        if (localSlope (curve, i, slope) && std::abs (slope - 1.0f) > 0.12f)
        {
            thresholdDb = curve.inputDb[i];
            return true;
        }
    }

    return false;
}

bool fitRatioLike (const LevelCurveView& curve, float& ratio) noexcept
{
    double slope = 0.0;

    if (! fitSlopeAboveMinus30 (curve, slope))
        return false;

    // The floor of 1 / liveRatioMost keeps a zero or negative slope from dividing; for example a
    // slope of 0.25 gives a ratio of 4 before the clamp to liveRatioLeast..liveRatioMost.
    ratio = (float) std::clamp (1.0 / std::max (slope, 1.0 / liveRatioMost), (double) liveRatioLeast, (double) liveRatioMost);
    return true;
}

// Ordinary least-squares slope of output on input over the covered bins at or above -30 dB input.
bool fitSlopeAboveMinus30 (const LevelCurveView& curve, double& slope) noexcept
{
    double n = 0.0, sumX = 0.0, sumY = 0.0, sumXX = 0.0, sumXY = 0.0;

    for (int i = 0; i < bins; ++i)
    {
        if (curve.isCovered (i) && curve.inputDb[i] >= -30.0f)
        {
            const double x = curve.inputDb[i], y = curve.outputDb[i];
            n += 1.0;
            sumX += x;
            sumY += y;
            sumXX += x * x;
            sumXY += x * y;
        }
    }

    const auto divisor = n * sumXX - sumX * sumX;

    // At least four points are needed; the divisor is zero when all inputs are equal.
    if (n <= 3.0 || ! (std::abs (divisor) > 1.0e-6))
        return false;

    slope = (n * sumXY - sumX * sumY) / divisor;
    return std::isfinite (slope);
}

// Mean of output minus input over covered bins above -12 dB: bins reading -10 to -12 and -6 to -7
// give an offset of -1.5 dB.
bool meanGainOffsetDb (const LevelCurveView& curve, float& offsetDb) noexcept
{
    double sum = 0.0;
    int count = 0;

    for (int i = 0; i < bins; ++i)
    {
        if (curve.isCovered (i) && curve.inputDb[i] > -12.0f)
        {
            sum += curve.outputDb[i] - curve.inputDb[i];
            ++count;
        }
    }

    if (count == 0)
        return false;

    offsetDb = (float) (sum / count);
    return true;
}

// Finds the largest single-point move of the reference envelope in the asked direction, rejects
// moves under 3 dB or an output move under 1 dB at that point, then counts points until the output
// passes 63.2 % of the way from before to settled.
float measureEnvelopeStepMs (int points, const float* referenceEnvelopeDb, const float* measuredEnvelopeDb, int decimation, double sampleRate, bool rising, EnvelopeStep* step) noexcept
{
    if (points <= 5)
        return 0.0f;

    const auto* input = referenceEnvelopeDb;
    const auto* output = measuredEnvelopeDb;
    int after = -1;
    auto largest = 0.0f;

    for (int i = 1; i < points; ++i)
    {
        const auto change = rising ? input[i] - input[i - 1] : input[i - 1] - input[i];

        if (change > largest)
        {
            largest = change;
            after = i;
        }
    }

    if (after < 0 || largest < 3.0f)
        return 0.0f;

    // Written only when a qualifying step is found, so a caller's step otherwise keeps its values.
    if (step != nullptr)
        *step = { largest, input[after - 1], input[after] };

    const auto settled = output[after];
    const auto before = output[after - 1];

    if (std::abs (settled - before) < 1.0f)
        return 0.0f;

    // The falling target is the same point as the rising one: 36.8 % above settled is 63.2 % of
    // the way down from before.
    const auto target = rising ? before + 0.632f * (settled - before) : settled + 0.368f * (before - settled);

    for (int i = after; i < points; ++i)
        if (rising ? output[i] >= target : output[i] <= target)
            return (float) ((i - after) * decimation * 1000.0 / sampleRate);

    return 0.0f;
}

//==============================================================================
void copyScopeHistories (const ScopeRings& scope, double sampleRate, TraceReportSnapshot& snapshot) noexcept
{
    const auto count = std::clamp (scope.scopeCount, 0, historySize);
    // Until the ring has wrapped its data starts at 0; once full, the write index marks the oldest
    // entry.
    const auto oldest = scope.scopeCount < historySize ? 0 : scope.scopeWriteIndex;
    snapshot.scopePointCount = count;

    for (int i = 0; i < historySize; ++i)
    {
        if (i < count)
        {
            const auto index = (size_t) ((oldest + i) % historySize);
            snapshot.referenceWaveform[i] = scope.reference[index];
            snapshot.measuredWaveform[i] = scope.measured[index];
            snapshot.referenceEnvelopeDb[i] = scope.referenceDb[index];
            snapshot.measuredEnvelopeDb[i] = scope.measuredDb[index];
        }
        else
        {
            snapshot.referenceWaveform[i] = snapshot.measuredWaveform[i] = 0.0f;
            snapshot.referenceEnvelopeDb[i] = snapshot.measuredEnvelopeDb[i] = floorDb;
        }
    }

    // Two samples per point.
    if (count > 1 && sampleRate > 0.0)
        snapshot.scopeSpanMs = (float) (count * 2 * 1000.0 / sampleRate);
}

void analyseLevelCurve (const DynamicLevelCurve& curve, const ScopeRings& scope, double sampleRate, StaticCurveReadings& readings, TraceReportSnapshot& snapshot, float smoothingSteps) noexcept
{
    for (int i = 0; i < bins; ++i)
    {
        snapshot.levelCurveInputDb[i] = levelCurveInputDb (i);
        snapshot.levelCurveOutputDb[i] = curve.levelDb[(size_t) i];
        snapshot.levelCurveCoverage[i] = curve.weight[(size_t) i];
    }

    // The mid and hot regions overlap between -12 and -6 dB; regions are appended in this order
    // until the snapshot's region count is full.
    fitStaticCurveRegion (snapshot, lowRegionName, -30.0f, -18.0f);
    fitStaticCurveRegion (snapshot, midRegionName, -18.0f, -6.0f);
    fitStaticCurveRegion (snapshot, hotRegionName, -12.0f, 0.0f);

    const auto curveView = viewOf (snapshot);
    // Each estimate is smoothed only when it was found, so a missing estimate leaves its reading
    // at the last value.
    const auto k = smoothingOverSteps (0.18f, smoothingSteps);
    float thresholdDb, offsetDb, ratio;

    if (findThresholdLikeDb (curveView, thresholdDb))
        smoothToward (readings.thresholdLikeDb, thresholdDb, k);

    if (meanGainOffsetDb (curveView, offsetDb))
        smoothToward (readings.gainOffsetDb, offsetDb, k);

    if (fitRatioLike (curveView, ratio))
        smoothToward (readings.ratioLike, ratio, k);

    smoothKneeWidth (curveView, readings, k);

    // The step figures read the level histories: fill them first, or every step reads as none.
    copyScopeHistories (scope, sampleRate, snapshot);
    // Only the rising call records the step's size and levels; the falling call writes back what
    // the rising one left.
    smoothToward (readings.attackMs, measureStepResponseMs (snapshot, sampleRate, true), smoothingOverSteps (0.22f, smoothingSteps));
    smoothToward (readings.releaseMs, measureStepResponseMs (snapshot, sampleRate, false), smoothingOverSteps (0.22f, smoothingSteps));
    snapshot.attackMs = readings.attackMs;
    snapshot.releaseMs = readings.releaseMs;

    const auto timed = readings.attackMs > 0.0f || readings.releaseMs > 0.0f ? 1.0f : 0.35f;
    // A 3 dB step gives no confidence and 24 dB full; a 13.5 dB step gives 0.5 when a time was
    // read, 0.175 when neither was.
    snapshot.stepConfidence = clamp01 (timed * clamp01 ((snapshot.stepSizeDb - 3.0f) / 21.0f));
}

// The region's slope is input span over output span: -30 to -18 dB in, reading -24 to -18 dB out,
// gives a slope of 2 and 6 dB of gain reduction; the confidence is the weaker coverage of its two
// ends.
bool fitStaticCurveRegion (TraceReportSnapshot& snapshot, const juce::String& name, float lowDb, float highDb) noexcept
{
    if (snapshot.staticCurveRegionCount >= TraceReportSnapshot::maxStaticCurveRegions)
        return false;

    float lowOutputDb = 0.0f, lowCoverage = 0.0f, highOutputDb = 0.0f, highCoverage = 0.0f;

    if (! levelCurveLookup (snapshot, lowDb, lowOutputDb, lowCoverage) || ! levelCurveLookup (snapshot, highDb, highOutputDb, highCoverage))
        return false;

    const auto inputSpan = highDb - lowDb;
    const auto outputSpan = highOutputDb - lowOutputDb;

    // Spans too small to divide are refused; a negative output span is held at 0.05 dB and lands
    // on the clamp of 40.
    if (std::abs (inputSpan) < 1.0f || std::abs (outputSpan) < 0.05f)
        return false;

    auto& region = snapshot.staticCurveRegions[snapshot.staticCurveRegionCount++];
    region.name = name;
    region.lowDb = lowDb;
    region.highDb = highDb;
    region.slope = std::clamp (inputSpan / std::max (outputSpan, 0.05f), 0.25f, 40.0f);
    region.gainReductionDb = inputSpan - outputSpan;
    region.confidence = clamp01 (std::min (lowCoverage, highCoverage));
    region.valid = true;
    return true;
}

bool levelCurveLookup (const TraceReportSnapshot& snapshot, float levelDb, float& outputDb, float& coverage) noexcept
{
    // Input levels -72 to +6 dB map linearly onto bins 0..bins-1; for example -33 dB sits halfway,
    // between two bins with t = 0.5.
    const auto x = std::clamp ((levelDb + 72.0f) / 78.0f, 0.0f, 1.0f) * (float) (bins - 1);
    const auto i = std::clamp ((int) std::floor (x), 0, bins - 1);
    const auto j = std::min (i + 1, bins - 1);
    const auto t = x - (float) i;

    coverage = snapshot.levelCurveCoverage[i] + (snapshot.levelCurveCoverage[j] - snapshot.levelCurveCoverage[i]) * t;

    // Negated so that a NaN coverage also fails.
    if (! (coverage >= levelCurveCoveredWeight))
        return false;

    outputDb = snapshot.levelCurveOutputDb[i] + (snapshot.levelCurveOutputDb[j] - snapshot.levelCurveOutputDb[i]) * t;
    return true;
}

float measureStepResponseMs (TraceReportSnapshot& snapshot, double sampleRate, bool rising) noexcept
{
    // A scope point every second sample.
    EnvelopeStep step { snapshot.stepSizeDb, snapshot.stepFromDb, snapshot.stepToDb };
    // Seeded with the snapshot's step so the falling call, which passes no step, writes the same
    // values back.
    const auto ms = measureEnvelopeStepMs (std::clamp (snapshot.scopePointCount, 0, historySize), snapshot.referenceEnvelopeDb, snapshot.measuredEnvelopeDb, 2, sampleRate, rising, rising ? &step : nullptr);

    snapshot.stepSizeDb = step.sizeDb;
    snapshot.stepFromDb = step.fromDb;
    snapshot.stepToDb = step.toDb;
    return ms;
}

float getLevelCurveCoverage (const TraceReportSnapshot& snapshot) noexcept
{
    const auto curve = viewOf (snapshot);
    int covered = 0;

    for (int i = 0; i < bins; ++i)
        if (curve.isCovered (i))
            ++covered;

    // Share of bins covered, 0..1.
    return (float) covered / (float) bins;
}

//==============================================================================
void LevelCurveGate::reset() noexcept
{
    // Nothing shown, and lastLive equal to it; probeType -1 makes the first take start a new
    // probe.
    shown.levelDb.fill (floorDb);
    shown.weight.fill (0.0f);
    lastLive = shown;
    probeType = -1;
    probeIsHosts = false;
    probeSince = lastTakenIn = lastPointsTaken = 0;
    echoHeard = false;
    lastReferenceDb = floorDb;
    lastGainDb = 0.0f;
}

const DynamicLevelCurve& LevelCurveGate::take (const DynamicLevelCurve& live, const LevelCurveGateInputs& in) noexcept
{
    // The generator types of the steady tones, numbered as the processor numbers them. Two tones
    // are not among them: their peaks beat at the second tone's rate, which the followers read.
    constexpr int sine = 1, levelSweep = 2, step = 7;
    // The output of a path that puts out nothing yet (or an echo not yet come out) is no level of it.
    constexpr float silentOutputDb = -100.0f;
    // What settles after a probe starts: the followers' release (30 ms) beside the path's latency.
    constexpr double settleSeconds = 0.05;

    const auto hosts = ! in.referenceIsProbe;

    // A new generator, a switch between host signal and probe, or a count that went backwards
    // restarts the settling time from now.
    if (in.generatorType != probeType || hosts != probeIsHosts || in.samplesTakenIn < lastTakenIn)
    {
        probeType = in.generatorType;
        probeIsHosts = hosts;
        probeSince = in.samplesTakenIn;
    }

    echoHeard = in.echoHeard;

    // An echo clears all shown bins; they fill again only from later held hops.
    if (in.echoHeard)
    {
        shown.levelDb.fill (floorDb);
        shown.weight.fill (0.0f);
    }

    const auto tone = in.generatorType == sine || in.generatorType == levelSweep || in.generatorType == step;
    // At least one sample, so the allowed level drift is never computed over zero time.
    const auto interval = (double) juce::jmax ((juce::int64) 1, in.samplesTakenIn - lastTakenIn);
    const auto gainDb = in.measuredDb - in.referenceDb;
    // Measured on the previous call's count: at 48 kHz with 480 samples of latency the probe must
    // have run 2400 + 480 = 2880 samples.
    const auto settled = (double) (lastTakenIn - probeSince) >= settleSeconds * in.sampleRate + juce::jmax (0, in.latencySamples);
    // The reference may move by 0.5 dB or by heldLevelDbPerSecond over the interval, whichever is
    // larger.
    const auto levelHeld = std::abs (in.referenceDb - lastReferenceDb) <= juce::jmax (0.5, heldLevelDbPerSecond * interval / in.sampleRate);
    // A delay of up to frame / hop hops (four) still counts as a direct path; host signals always
    // pass.
    const auto directPath = hosts || in.toneDelayHops * hopSizes::hop <= hopSizes::frame;
    const auto pointsTaken = in.levelPointsTaken > lastPointsTaken;
    // Every condition must hold at once, including a gain within heldGainDb of the previous hop's
    // and both reference levels above the floor.
    const auto held = (tone || hosts) && ! in.echoHeard && settled && levelHeld && directPath && pointsTaken && std::abs (gainDb - lastGainDb) <= heldGainDb
                      && in.measuredDb > silentOutputDb && lastReferenceDb > floorDb && in.referenceDb > floorDb;

    // A level the followers hold rewrites its bin with what it already holds.
    const auto binNow = (size_t) nearestLevelCurveBin (in.referenceDb);

    for (size_t i = 0; i < (size_t) curveSizes::levelCurveBins; ++i)
    {
        // A bin is taken when the live curve changed it since the last call, or when it is the bin
        // the reference sits in now.
        const auto written = i == binNow || live.levelDb[i] != lastLive.levelDb[i] || live.weight[i] != lastLive.weight[i];

        if (held && written && live.weight[i] >= levelCurveCoveredWeight)
        {
            shown.levelDb[i] = live.levelDb[i];
            shown.weight[i] = live.weight[i];
        }
    }

    // The history moves on whether or not the hop held, so the next call compares against this
    // one.
    lastLive = live;
    lastTakenIn = in.samplesTakenIn;
    lastPointsTaken = in.levelPointsTaken;
    lastReferenceDb = in.referenceDb;
    lastGainDb = gainDb;
    return shown;
}

// Shown points outrank an echo: the state reads measured as soon as any shown bin is covered, and
// withheld for an echo only when none are.
int LevelCurveGate::stateOf (int liveState) const noexcept
{
    const auto anyShown = std::any_of (shown.weight.begin(), shown.weight.end(), [] (float w)
        { return w >= levelCurveCoveredWeight; });

    if (anyShown)
        return liveFigureMeasured;

    if (echoHeard)
        return liveFigureWithheldEcho;

    // Covered live points that the gate has not let through are still being measured.
    return liveState == liveFigureMeasured ? liveFigureMeasuring : liveState;
}
