#pragma once

#include "analysis/HistoryView.h"
#include "analysis/TraceReportSnapshot.h"

#include <array>
#include <optional>

/*
    Echo and reverberation figures of a Time-Based target, in two stages: from the 2048-point
    impulse response of the transfer analysis, and from the capture histories, where the
    reference carries the probe (impulses and bursts) and the measured history the target's
    answer. Times are ms, levels dB, densities reflections per 10 ms.
*/

namespace timeBasedConstants
{
// The classification's values, which the analysis layer tells apart by number.
constexpr int timeBasedProfile = 4;
constexpr int delaySubtype = 8;
constexpr int reverbSubtype = 9;

constexpr int impulseLength = 2048;
constexpr int decayCurvePoints = curveSizes::impulse;
} // namespace timeBasedConstants

/** What a measurement reads besides its signal. */
struct TimeBasedSettings
{
    double sampleRate = 44100.0;
    int subtype = 0; // Delay or Reverb; any other measures nothing
    int detectedLatencySamples = 0; // of the transfer analysis; may be negative
    float dampingDb = 0.0f; // mean magnitude 4-12 kHz minus mean magnitude 250-1000 Hz
};

/** The figures one stage measured; one it could not measure stays empty and leaves the snapshot's value. */
struct TimeBasedFigures
{
    std::optional<float> delayTimeMs, delayFeedbackPercent, delayDampingDb;
    std::optional<int> delayTapCount;
    std::optional<float> delayModulationRateHz, delayModulationDepthMs, delayToneStabilityPercent;
    std::optional<float> reverbPreDelayMs, reverbDecay20Ms, reverbDecay60Ms, reverbDensity, reverbDampingDb, reverbLateEnergyPercent;

    bool hasDecayCurve = false;
    std::array<float, timeBasedConstants::decayCurvePoints> decayCurveDb {}, decayCurveTimeMs {};

    /** Writes every measured figure that is finite (a target's NaN output measures nothing). */
    void writeInto (TraceReportSnapshot& snapshot) const noexcept;
};

/** max(3, round(0.0007 x rate)) samples: the least distance between two echoes. */
int echoMinSpacing (double sampleRate) noexcept;

/**
    The first stage: echoes, delay and reverb figures from the 2048-point circular impulse
    response `impulse`, whose largest point is at `peakIndex`.
*/
TimeBasedFigures measureFromImpulse (const float* impulse, int peakIndex, const TimeBasedSettings& settings);

/** The least number of captured samples the second stage reads: max(2048, round(0.35 x rate)). */
int minimumHistoryForMeasurement (double sampleRate) noexcept;

/**
    The second stage, from the histories: the last burst and impulse, the echoes after it with
    the direct sound told apart, the delay modulation of a 900 Hz burst (Delay); the last
    impulse with at least 0.18 s of tail, its decay, density, late energy and decay curve
    (Reverb). `largestReference` is the largest |reference| sample over the valid ones. Nothing
    is measured from fewer samples than minimumHistoryForMeasurement.
*/
TimeBasedFigures measureFromHistories (const HistoryView& view, float largestReference, const TimeBasedSettings& settings);
