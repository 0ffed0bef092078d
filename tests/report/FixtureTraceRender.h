#pragma once

#include "report/TraceCatalogue.h"
#include "report/TraceEvaluationInputs.h"

#include "FixtureModels.h"

#include <juce_core/juce_core.h>

/**
    A trace type's whole program at `sampleRate` as the reference (its first `seconds` only,
    when given), and the same played through one fixture model in-process as the measured
    copy, behind `latencySamples` of delay that the capture's reported latency states, as the
    latent build's.
*/
TraceCapture renderTraceThroughFixture (int traceFocus, const FixtureSettings& settings, double sampleRate, int latencySamples = 0, double seconds = 0.0);

/** The report JSON of a completed trace of `traceFocus` over the capture; the snapshot's live readings keep their defaults but for the attack and release times given. */
juce::var evaluateCompletedTrace (int traceFocus, const TraceCapture& capture, double sampleRate, float liveAttackMs = 0.0f, float liveReleaseMs = 0.0f);
