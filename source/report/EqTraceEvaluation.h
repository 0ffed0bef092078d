#pragma once

#include "report/EqTraceMeasures.h"
#include "report/TraceEvaluationInputs.h"
#include "report/TraceReport.h"

#include <optional>
#include <vector>

/** Mean and largest |level difference| in the low, mid and high bands (dB). */
struct EqBandSummary
{
    float lowMeanAbsDb = 0.0f, midMeanAbsDb = 0.0f, highMeanAbsDb = 0.0f;
    float lowPeakAbsDb = 0.0f, midPeakAbsDb = 0.0f, highPeakAbsDb = 0.0f;
};

/**
    What the EQ trace measures on a completed capture of the EQ program. Curves lie on
    `frequencies`, the 160 analysis frequencies (Hz); levels are dBFS, gains dB.
*/
struct EqTraceMeasurement
{
    std::vector<float> frequencies;

    // Impulse stretch: lag of the measured peak behind the reference peak in the capture as
    // given, the transfer with that lag removed (magnitude smoothed by the fractional-octave
    // choice, phase unwrapped, group delay the phase's derivative at each frequency) and the
    // ringing. The latency adds the lag the capture was aligned by. Each section's extremes lie
    // where its response has them, between the grid points either side of the curve's own.
    juce::int64 lagSamples = 0;
    juce::int64 latencySamples = 0;
    float latencyMs = 0.0f;
    float impulsePeakInputDb = -120.0f;
    float impulsePeakOutputDb = -120.0f;
    std::vector<float> magnitudeDb, phaseRad, groupDelayMs;
    ResponseExtremes impulseExtremes;
    std::optional<float> meanGroupDelayMs; // median over 100 Hz..10 kHz
    std::optional<float> postRingingDb, preRingingDb;

    // The measured impulse around its peak: 256 samples before it and 255 after, divided by the
    // peak's magnitude, at times (ms) from the peak; points outside the capture left out
    std::vector<float> impulseTimeMs, impulseResponse;

    // Measured minus reference on the impulse stretch, the lag removed
    std::optional<float> residualRmsDb, residualPeakDb, residualToInputDb;

    // Pink-noise stretch
    std::vector<float> noiseCurveDb;
    ResponseExtremes noiseExtremes;
    float noiseMeanAbsDb = 0.0f;

    // The -12 dB sweep
    std::vector<float> sweepCurveDb;
    ResponseExtremes sweepExtremes;
    float sweepMeanAbsDb = 0.0f;

    // High-level sweep minus low-level sweep
    std::vector<float> lowCurveDb, highCurveDb, differenceDb;
    float maxDifferenceDb = 0.0f;
    float meanDifferenceDb = 0.0f;
    float maxDifferenceFrequencyHz = 0.0f;
    EqBandSummary bandSummary;
};

/**
    Measures a capture of the EQ program (reference- and measured-mono copies, oldest
    sample first = the program's start) at `sampleRate` (at least 1 Hz). Nothing is
    measured, and nothing returned, unless both copies hold samples and the trace has
    progressed to at least 0.98.
*/
std::optional<EqTraceMeasurement> measureEqTrace (const TraceCapture& capture, double sampleRate, float traceProgress);

/**
    Whether the high- and low-level sweeps read as "very similar": both the mean and the largest
    |difference| (dB) small, for a narrow band can move several dB while the mean stays small.
    The report's note says so, and the dashboard's verdict agrees with it.
*/
inline bool sweepsLookLevelIndependent (float meanDifferenceDb, float maxDifferenceDb)
{
    return meanDifferenceDb < 0.15f && maxDifferenceDb < 1.0f;
}

/** The three summary cards of an EQ trace: the response, the declared curve, the case workflow. */
std::vector<TraceFinding> buildEqFindings (float peakFrequencyHz, float peakGainDb, float declaredMeanAbsDeltaDb, bool declaredModelPresent);
