#pragma once

#include "report/FullTraceSchedule.h"
#include "report/TraceEvaluationInputs.h"

#include <juce_core/juce_core.h>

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
*/
juce::DynamicObject::Ptr buildShortBurstSection (const TraceCapture& capture, double sampleRate, float makeupDb, float liveGainDb);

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
    reduction, release crossings with their curve and the edge windows.
*/
juce::DynamicObject::Ptr buildReleaseFloorBurstSection (const TraceCapture& capture, double sampleRate, const CompTraceSchedule& schedule, float makeupDb);
