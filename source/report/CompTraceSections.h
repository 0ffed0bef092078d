#pragma once

#include "analysis/TraceReportSnapshot.h"
#include "report/FullTraceSchedule.h"
#include "report/TraceEvaluationInputs.h"

#include <juce_core/juce_core.h>

#include <limits>

/*
    The sections of the Comp and Multiband Comp evaluation, each read from the capture at
    the times the Comp program plays its stages. `sampleRate` is the evaluation's rate (at
    least 1 Hz); levels are dB re full scale, GR-like values dB (makeup - (out - in)).
*/

/** Both copies hold samples. */
bool hasTraceCapture (const TraceCapture& capture) noexcept;

/** The ratio a static curve reads at most: one rising 0.01 dB per dB or less above its threshold limits. */
constexpr float limitingRatio = 100.0f;

/** The static curve, the makeup estimate that every later section measures against, and its ratio. */
struct StaticCurveSection
{
    juce::DynamicObject::Ptr section;
    float makeupDb = 0.0f;
    float ratioLike = 1.0f; // "ratio_like": measured from the steps; the live reading without a capture
    float floorLevelGrLikeDb = std::numeric_limits<float>::quiet_NaN(); // GR-like of the -36 dB step, the release floor's level; NaN without a capture
};

/**
    "static_curve": levels of the twelve 1 kHz steps, makeup (median gain of the steps below
    the first one that falls 1 dB under them), threshold (the knee: where the line through the
    compressing steps meets output = input + makeup) and that line's slope. A curve on which no
    step falls 1 dB is close to unity: ratio and slope 1, no threshold; one that holds flat or
    falls above its threshold reads limitingRatio. Without a capture the
    snapshot's live readings stand in; where no line can be fitted the ratio and slope stay at 1
    and the threshold is the first compressing step's input.
*/
StaticCurveSection buildStaticCurveSection (const TraceReportSnapshot& snapshot, const TraceCapture& capture, double sampleRate);

/** "level_ramp": GR-like on the rising and falling ramp in 0.25 s windows, paired by input level. */
juce::DynamicObject::Ptr buildLevelRampSection (const TraceCapture& capture, double sampleRate, const CompTraceSchedule& schedule, float makeupDb);

/**
    Fills a click section from the capture: 21 clicks 0.5 s apart from `startSeconds` + 0.5,
    three at each of -30, -24, -18, -12, -9, -6 and -3 dBFS, their output over input peak
    gains, how they leak against the quietest level and a note that words the result.
*/
void buildClickTestSection (juce::DynamicObject& section, const TraceCapture& capture, double sampleRate, double startSeconds, const juce::String& fileName);

/** The curves of a click section that was not measured: three empty arrays and "measurement_available" false. */
void setEmptyClickCurves (juce::DynamicObject& section);

/** A click section, measured when the stage played and the capture is present, else its fallback. */
juce::DynamicObject::Ptr makeClickSection (const TraceCapture& capture, double sampleRate, bool stageEnabled, double startSeconds, const juce::String& fileName);

/**
    The dynamics summary cards: one card each for the ratio, attack (ms) and release (ms),
    the gain card when the gain lies below -6 dB, and the silent-off guard. A reading that
    is not a number takes its tier's last card.
*/
juce::Array<juce::var> buildDynamicsFindings (float ratioLike, float attackMs, float releaseMs, float gainDb);
