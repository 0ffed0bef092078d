#pragma once

#include "report/TraceEvaluationInputs.h"
#include "report/TraceReport.h"

#include <juce_core/juce_core.h>

#include <vector>

/*
    Level envelopes and the cleaned level curves that the dynamics, limiter and reverb
    evaluations write. Times are seconds from the start of the trace program; levels and
    gain-reduction-like values are dB.
*/

/**
    Hann-windowed RMS levels of history[start, start + duration) at `sampleRate`: one point
    per hop, each at the middle of its window, never below -120 dB. Empty when the first
    window does not fit before the end of the range or the history is empty; ends at the
    last window that lies wholly inside both the range and the history.
*/
LevelEnvelope computeLevelEnvelope (const std::vector<float>& history, double startSeconds, double durationSeconds, double windowMs, double hopMs, double sampleRate);

/** Input levels below this are left out of a written level curve, dB. */
constexpr float levelCurveMinimumInputDb = -78.0f;

/**
    A written level curve's values are limited to +-this, dB: the span of two levels down to the
    silent floor. Narrower, it would draw a gain (a knee that lifts the level, a makeup read
    wrongly) or a deep reduction flat at its edge, where the steady figures read from the same
    levels are not limited.
*/
constexpr float levelCurveLimitDb = 120.0f;

/** Inner-on windows whose input lies at or below this level are skipped, dBFS. */
constexpr float innerOnFloorDb = -70.0f;

/** An input window at or below this level is silence (digital silence reads -120 dB). */
constexpr float silentInputDb = -100.0f;

/** A stretch's level curve: input (reference) levels and GR-like values at the reference envelope's times. */
struct LevelCurve
{
    std::vector<float> times, inputLevelsDb, grLikeDb;
    std::vector<float> outputLevelsDb; // the measured envelope's levels at the same points
};

/** makeup - (output - input), in dB: positive when the output lies below the input raised by the makeup gain. */
float grLikeDb (float makeupDb, float inputDb, float outputDb) noexcept;

/** The level curve of a stretch from the envelopes of both copies with the same arguments, point by point. */
LevelCurve makeLevelCurve (const std::vector<float>& reference, const std::vector<float>& measured, double startSeconds, double durationSeconds, double windowMs, double hopMs, double sampleRate, float makeupDb);

/**
    The curve's GR-like values, NaN where its input is silent (silentInputDb): there the makeup
    is no reduction and the output's own noise no gain, so nothing is measured from them.
*/
std::vector<float> grLikeWhereAudible (const LevelCurve& curve);

/**
    Writes the points of a curve that lie at least half a window (and 2 ms) inside
    [fromSeconds, toSeconds], have a finite value and an input level of at least
    `minimumInputDb`, with values limited to +-levelCurveLimitDb and single outliers (more than
    3 dB from the median of their five neighbours) replaced by that median once 5 or more
    points are kept; then the counts "curve_source_point_count",
    "curve_display_point_count", "curve_range_rejected_count",
    "curve_low_input_rejected_count" and "curve_nonfinite_rejected_count".
*/
void buildLevelCurveSection (juce::DynamicObject& section, const juce::Identifier& timeKey, const juce::Identifier& valueKey, const std::vector<float>& times, const std::vector<float>& values, const std::vector<float>& inputLevelsDb, double offsetSeconds, double fromSeconds, double toSeconds, double windowMs, float minimumInputDb);

/** Sets `timeKey` to the times in [from, to] less the offset and `valueKey` to their values, in that order. */
void setCurveProperties (juce::DynamicObject& section, const juce::Identifier& timeKey, const juce::Identifier& valueKey, const std::vector<float>& times, const std::vector<float>& values, double offsetSeconds, double fromSeconds, double toSeconds);

/** The values whose time lies in [from, to], in order. */
std::vector<float> valuesInTimeRange (const std::vector<float>& times, const std::vector<float>& values, double fromSeconds, double toSeconds);

/** medianOf the finite values whose time lies in [from, to]; `fallback`, unchanged, when there is none. */
float medianInTimeRange (const std::vector<float>& times, const std::vector<float>& values, double fromSeconds, double toSeconds, float fallback);

/**
    GR-like of the 25 ms windows inside a burst of `burstMs` from `burstStartSeconds`,
    `marginMs` clear of both edges, whose input lies above innerOnFloorDb: what the gain does
    while the burst itself holds on.
*/
std::vector<float> innerOnGrLike (const TraceCapture& capture, double sampleRate, float makeupDb, double burstStartSeconds, int burstMs, int marginMs);

/** Arithmetic mean in single precision; 0 for no values. */
float meanOf (const std::vector<float>& values);

/** Entries of the section's "curve_time_sec" array; 0 when it holds no array. */
int curvePointCount (const juce::DynamicObject& section);
