#pragma once

#include "report/TraceEvaluationInputs.h"

#include <juce_core/juce_core.h>

#include <array>

/*
    Sections of the Limiter evaluation that read a stretch of the capture given by its start.
    Times are seconds from the start of the trace program, levels dB re full scale;
    `sampleRate` is the evaluation's rate (at least 1 Hz).
*/

/** A pumping section's windows whose reference level lies at or below this count in its curve only, dBFS. */
constexpr float pumpingReferenceFloorDb = -70.0f;

/**
    Peak levels of 21 events, three at each of seven levels, event e centred at
    start + 0.5 + e x spacing and read +-halfWindowMs around it: each event's output over
    input peak change, their median overall and per level, and each level's median against
    that of the quietest level.
*/
juce::DynamicObject::Ptr buildTransientEventsSection (const TraceCapture& capture, double sampleRate, double startSeconds, const std::array<float, 7>& levelsDb, double spacingSeconds, double halfWindowMs);

/**
    The reference envelope level less the measured one (Hann-windowed RMS) over a stretch,
    with times from `timeOriginSeconds`: the whole curve (no value where the input is silent),
    and its largest value and spread over the windows whose reference lies above
    pumpingReferenceFloorDb. A silent gap reads no reduction; counting it would make a fixed
    gain look like pumping.
*/
juce::DynamicObject::Ptr buildPumpingSection (const TraceCapture& capture, double sampleRate, double startSeconds, double durationSeconds, double windowMs, double hopMs, double timeOriginSeconds);

/** How long after each low transient's start its recovery is read, ms. */
constexpr double lowTransientRecoveryReadMs = 250.0;

/**
    "low_transient_recovery" (32.6 s, 7.5 s): the pumping section of the six low transients,
    with times from the stage's start, whose "pumping_depth_db" is the recovery: the largest of
    the drawn gain reductions lowTransientRecoveryReadMs after each transient's start (median of
    the points within 12.5 ms of it, "gr_like_left_db"), less the first
    transient's, the quietest. "max_gr_like_db" stays the curve's peak.
*/
juce::DynamicObject::Ptr buildLowTransientRecoverySection (const TraceCapture& capture, double sampleRate);

/** The share of points left out at each end of a curve's held spread. */
constexpr double heldSpreadTail = 0.1;

/**
    The span a curve keeps to for most of its points: its 90th less its 10th percentile
    (linear between ranks), NaN for no values. A tick of a few points does not widen it.
*/
float heldSpreadOf (std::vector<float> values);

/** The largest less the smallest of the values, NaN for none: the span the held spread leaves some of out. */
float wholeSpreadOf (const std::vector<float>& values);

/** The finite values of a hot pink burst's drawn curve (times from the burst's start) whose 50 ms window lies 50 ms clear of both its edges. */
std::vector<float> drawnPumpingPoints (const std::vector<float>& times, const std::vector<float>& values, double burstSeconds);

/**
    "pink_noise_burst" of the hot pink-noise bursts (54.85 s, 10.7 s): the pumping curve with
    times from the start of the hottest (last) burst, which the section names as its selected
    burst; steady gain reduction (median of that burst's inner windows, 50 ms clear of its
    edges); pumping depth: the held spread (heldSpreadOf) of the drawn curve's points inside
    that region (drawnPumpingPoints), and "drawn_span_db" the span of all those points, short
    ticks included; the largest reduction of the stage as its peak.
*/
juce::DynamicObject::Ptr buildHotPinkPumpingSection (const TraceCapture& capture, double sampleRate);
