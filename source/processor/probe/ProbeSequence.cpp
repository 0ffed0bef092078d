/*
 * Decides the automatic probe pass: its length, and the generator settings for each moment of it
 * according to the measurement profile. ProbeSequence keeps the pass clock. Once per block, a
 * processor calls updatePause and then updateCompletion, and reads step. A pause moves the start
 * time forward instead of stopping a counter, so elapsed time stays now minus start.
 */
#include "processor/probe/ProbeSequence.h"

#include "classification/MeasurementClassification.h"

#include <algorithm>
#include <cmath>

namespace
{
GeneratorSettings row (int analysisMode, int type, float hz, float db, float stepSeconds) noexcept
{
    return { analysisMode, type, hz, db, stepSeconds };
}

// Each row's step seconds equal its segment's length, and the last row runs from 10.5 s to the 13
// s that sequenceDurationSeconds gives this schedule.
GeneratorSettings defaultSchedule (double t) noexcept
{
    if (t < 3.0)
        return row (analysisStatic, generatorLogSweep, 1000.0f, -18.0f, 3.0f);
    if (t < 6.0)
        return row (analysisDynamics, generatorLevelSweep, 1000.0f, -18.0f, 3.0f);
    if (t < 8.5)
        return row (analysisHarmonics, generatorSine, 1000.0f, -18.0f, 2.5f);
    if (t < 10.5)
        return row (analysisHarmonics, generatorSine, 12000.0f, -18.0f, 2.0f);
    return row (analysisHarmonics, generatorTwoTone, 7000.0f, -18.0f, 2.5f);
}
} // namespace

int timeBasedSubtypeFromScores (float delayScore, float reverbScore) noexcept
{
    // Reverb needs at least 0.28 and a lead of 0.05. With delay at 0.30, reverb 0.36 gives Reverb,
    // while reverb 0.34 gives Delay.
    const auto reverbLeads = reverbScore > delayScore && reverbScore >= 0.28f && reverbScore >= delayScore + 0.05f;
    return reverbLeads ? measurementSubtypeReverb : measurementSubtypeDelay;
}

double sequenceDurationSeconds (int traceMode, float sweepSeconds, int profile, int timeBasedSubtype) noexcept
{
    // Hosted mode uses the sweep length, at least 0.35 s, whatever the profile.
    if (traceMode == traceModeHosted)
        return std::max (0.35, (double) sweepSeconds);

    switch (profile)
    {
        // Each fixed length is the sum of its schedule's segments; for example, Delay is 3.6 s of
        // clicks plus 3.2 s of sine, 6.8 s in all. Any other subtype plays the default schedule.
        case measurementProfileTimeBased:
            if (timeBasedSubtype == measurementSubtypeDelay)
                return 6.8;
            if (timeBasedSubtype == measurementSubtypeReverb)
                return 8.0;
            return 13.0;
        case measurementProfilePitch: return 4.8;
        case measurementProfileModulation: return 5.6;
        case measurementProfileRestoration: return 7.2;
        default: return 13.0;
    }
}

GeneratorSettings linkedScheduleSettings (int profile, int timeBasedSubtype, double t) noexcept
{
    switch (profile)
    {
        case measurementProfileTimeBased:
            if (timeBasedSubtype == measurementSubtypeDelay)
                return t < 3.6 ? row (analysisStatic, generatorImpulse, 900.0f, -18.0f, 3.6f)
                               : row (analysisStatic, generatorSine, 900.0f, -20.0f, 3.2f);
            if (timeBasedSubtype == measurementSubtypeReverb)
                return row (analysisStatic, generatorImpulse, 600.0f, -18.0f, 8.0f);
            return defaultSchedule (t);

        case measurementProfilePitch:
            return row (analysisHarmonics, generatorSine, t < 2.4 ? 220.0f : 440.0f, -18.0f, 2.4f);

        case measurementProfileModulation:
            return t < 3.0 ? row (analysisHarmonics, generatorSine, 700.0f, -18.0f, 3.0f)
                           : row (analysisHarmonics, generatorSine, 1800.0f, -18.0f, 2.6f);

        case measurementProfileRestoration:
            if (t < 2.8)
                return row (analysisStatic, generatorWhiteNoise, 1000.0f, -18.0f, 2.8f);
            if (t < 5.0)
                return row (analysisHarmonics, generatorSine, 60.0f, -20.0f, 2.2f);
            return row (analysisHarmonics, generatorSine, 1000.0f, -18.0f, 2.2f);

        default:
            return defaultSchedule (t);
    }
}

void ProbeSequence::restart (double nowMs) noexcept
{
    startMs = nowMs;
    complete = false;
    hostPlaying = false;
    paused = false;
    inputLevelDb = -120.0f;
    lastActivityMs = 0.0;
    pauseStartMs = 0.0;
}

void ProbeSequence::startLinkedPass (double nowMs) noexcept
{
    restart (nowMs);
    waitsForStart = false;
}

double ProbeSequence::elapsedSeconds (double nowMs) const noexcept
{
    return std::max (0.0, (nowMs - startMs) * 0.001);
}

void ProbeSequence::updatePause (const PauseInputs& in, double nowMs) noexcept
{
    hostPlaying = in.hostPlaying;
    inputLevelDb = in.inputLevelDb;

    // Activity means the host is playing or the input is above -72 dB; it renews the time the 1500
    // ms hold counts from.
    const auto active = in.hostPlaying || in.inputLevelDb > activityThresholdDb;

    if (active)
        lastActivityMs = nowMs;

    // The pause needs hosted mode, an active plug-in A, output mode 0, and activity now or within
    // the hold.
    const auto pauseApplies = in.traceMode == traceModeHosted && in.pluginAActive && in.outputMode == 0
                              && (active || nowMs - lastActivityMs <= pauseHoldMs);

    if (pauseApplies)
    {
        if (! paused)
            pauseStartMs = nowMs;

        paused = true;
        return;
    }

    if (paused)
    {
        // The pause does not count as sequence time.
        if (pauseStartMs > 0.0 && ! complete)
            startMs += nowMs - pauseStartMs;

        pauseStartMs = 0.0;
        paused = false;
    }
}

void ProbeSequence::updateCompletion (int traceMode, double durationSeconds, double nowMs) noexcept
{
    const auto linked = traceMode == traceModeLinkedGenerator || traceMode == traceModeLinkedRecorder;

    // These early returns stop a finished, paused, modeless or still-waiting linked pass from
    // being marked complete.
    if (traceMode == traceModeNone || complete || paused || (linked && waitsForStart))
        return;

    if (durationSeconds <= elapsedSeconds (nowMs))
    {
        complete = true;
        waitsForStart = waitsForStart || linked; // a linked pass plays again when the user asks again
    }
}

int ProbeSequence::step (int traceMode, double durationSeconds, double nowMs) const noexcept
{
    switch (traceMode)
    {
        case traceModeNone: return 0;
        case traceModeHosted: return durationSeconds <= elapsedSeconds (nowMs) ? 1 : 0;
        default:
            if (complete)
                return 1;
            if (waitsForStart)
                return 0;
            // Before completion this stays 0 while less than the duration has elapsed. With a 6.8
            // s duration, 7.0 s elapsed before updateCompletion runs gives 1. The 0.25 s floor
            // prevents division by zero.
            return (int) std::floor (elapsedSeconds (nowMs) / std::max (durationSeconds, 0.25));
    }
}
