#pragma once

#include "report/FullTraceSchedule.h"
#include "report/TraceEvaluationInputs.h"

#include <juce_core/juce_core.h>

#include <limits>

/*
    The burst sections of the Comp and Multiband Comp evaluation: gain reduction, attack and
    release timing and pumping read from the capture where the Comp program plays its bursts.
    `sampleRate` is the evaluation's rate (at least 1 Hz), `makeupDb` the static curve's
    makeup against which every GR-like value is taken. Timing is read from the raw level
    curves, never from the cleaned curves the sections display.
*/

/**
    "short_burst": the second -12 dBFS tone burst of the short-burst stage (25.28 to 25.58 s):
    steady gain reduction, attack and release crossings with their curves, the edge windows and
    what the target leaves in the silence after it. Without a capture only the steady value,
    from `liveGainDb` when it is below 0, is given.

    The attack starts from the gain reduction the target holds as the burst begins, which the
    silence before it cannot show: what the burst before (at the same level, 0.7 s earlier)
    reached, released over the gap with `releaseMs` (the release floor's 63 % time) as its
    time constant; none when that is not a positive number.
*/
juce::DynamicObject::Ptr buildShortBurstSection (const TraceCapture& capture, double sampleRate, float makeupDb, float liveGainDb, float releaseMs = std::numeric_limits<float>::quiet_NaN());

/**
    "long_burst": steady gain reduction, release crossings and the reduction left at the end of
    each gap, per level of the eight 2-second bursts, with the largest of each over all levels.
*/
juce::DynamicObject::Ptr buildLongBurstSection (const TraceCapture& capture, double sampleRate, const CompTraceSchedule& schedule, float makeupDb);

/**
    "pink_noise_burst": steady gain reduction and pumping depth inside the second -12 dBFS pink
    burst; the release figures are `liveReleaseMs` and 1.45 times it (null unless above 0).
    `multiband` adds the aggregate evidence and the band-limited bursts.
*/
juce::DynamicObject::Ptr buildPinkNoiseBurstSection (const TraceCapture& capture, double sampleRate, const CompTraceSchedule& schedule, float makeupDb, float liveReleaseMs, bool multiband);

/**
    "release_floor_burst": a -12 dBFS burst between stretches of a -36 dBFS tone, so that the
    release is followed while the input stays on: floor levels, steady and floor gain
    reduction, release crossings with their curve and the edge windows. The release runs
    towards `floorSteadyGrLikeDb`, the gain reduction the floor's level holds once settled
    (the static curve's at -36 dB), since the floor before the burst may still be releasing
    the stage before; where that is not a number, towards the floor before the burst.
    `release63Reliable`, when given, is set to whether the 63 % crossing alone was measured
    reliably: the floor's 3 s hold a 63 % time that its 90 % time (2.3 times longer) outruns.
*/
juce::DynamicObject::Ptr buildReleaseFloorBurstSection (const TraceCapture& capture,
    double sampleRate,
    const CompTraceSchedule& schedule,
    float makeupDb,
    float floorSteadyGrLikeDb = std::numeric_limits<float>::quiet_NaN(),
    bool* release63Reliable = nullptr);
