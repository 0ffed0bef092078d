#pragma once

#include "analysis/TraceReportSnapshot.h"
#include "report/TraceEvaluationInputs.h"
#include "report/TraceReport.h"

/*
    The measured tests of each trace type. The frame (buildTimeBasedReportSections) has
    filled the record head, suggested_setting, declared_setting, captured_parameters and
    raw_analysis.time_based_capture before it hands over; each evaluation fills
    measuredBehavior and sets summaryCards, and may add to rawAnalysis. `sampleRate` is
    the evaluation's rate (at least 1 Hz); the copies are indexed from 0 = the oldest sample.
*/

/** Which evaluation a trace focus runs. */
enum TraceEvaluation : int
{
    traceEvaluationComp = 0,
    traceEvaluationEq,
    traceEvaluationReverb,
    traceEvaluationLimiter,
    traceEvaluationSaturation
};

/** Reverb for 6, limiter for 4, saturation for 5, comp for 0 and 2, EQ for every other value (1, 3, 7 and unknown ones). */
TraceEvaluation traceEvaluationFor (int focus) noexcept;

/**
    Whether the evaluation of `focus` reads the capture's measured left and right channels (the
    Reverb evaluation's stereo section). A trace keeps only their mono otherwise, so an
    evaluation that comes to read them must say so here.
*/
bool traceEvaluationReadsChannels (int focus) noexcept;

/** Comp and Multiband Comp: replaces summaryCards with the dynamics findings. */
void buildCompTraceSections (TraceReport& report, const TraceReportSnapshot& snapshot, const TraceCapture& capture, double sampleRate);

/**
    EQ and Dynamic EQ: replaces summaryCards and adds "dynamic_band_summary" to rawAnalysis;
    the impulse magnitude is smoothed by the magnitude_smoothing choice given.
*/
void buildEqTraceSections (TraceReport& report, const TraceReportSnapshot& snapshot, const TraceCapture& capture, double sampleRate, int magnitudeSmoothing);

/** Reverb: replaces summaryCards with the reverb findings. */
void buildReverbTraceSections (TraceReport& report, const TraceReportSnapshot& snapshot, const TraceCapture& capture, double sampleRate);

/** Limiter: appends two cards to summaryCards. */
void buildLimiterTraceSections (TraceReport& report, const TraceReportSnapshot& snapshot, const TraceCapture& capture, double sampleRate);

/** Saturation: appends two cards to summaryCards. */
void buildSaturationTraceSections (TraceReport& report, const TraceReportSnapshot& snapshot, const TraceCapture& capture, double sampleRate);
