#pragma once

#include "report/TraceReport.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/*
    The measures of the reverb trace. Times are seconds (milliseconds where a name says so),
    levels dB, sample positions index the measured copy from 0 = the program's first sample.
    Decay figures are RT-like readings of the trace's test signals, not room RT60.
*/

/**
    computeLevelEnvelope of `measured` over [startSeconds, startSeconds + durationSeconds),
    with the largest finite level (0 when none is finite) taken off every level so that the
    peak reads 0 dB, and the start taken off every time.
*/
LevelEnvelope relativeLevelEnvelope (const std::vector<float>& measured, double sampleRate, double startSeconds, double durationSeconds, double windowMs, double hopMs);

/** The largest finite value; 0 when there is none. */
float maxFiniteValue (const std::vector<float>& values) noexcept;

/**
    Milliseconds to the first point at or after the (first) peak whose level lies `dropDb`
    or more below it, over the first min (lengths) points; none below two points or when
    the level never drops that far.
*/
std::optional<float> timeToDropMs (const std::vector<float>& times, const std::vector<float>& levels, float dropDb);

/** The envelope's points from its first largest finite level on; empty when no level is finite. */
LevelEnvelope envelopeFromPeak (const LevelEnvelope& envelope);

/**
    Milliseconds from `impulseSample` to the first sample of measured[impulseSample, end)
    whose magnitude comes within `withinDb` of the largest there: where the response begins,
    read sample by sample so that nothing ahead of it counts. None for a silent stretch.
*/
std::optional<float> responseOnsetMs (const std::vector<float>& measured, double sampleRate, juce::int64 impulseSample, juce::int64 endSample, float withinDb);

/**
    -60 dB over the least-squares slope (dB per second) of the finite points whose level lies
    in [lowDb, highDb], in ms; none below 8 points, without spread in time, or unless the
    level falls by more than 1e-6 dB per second.
*/
std::optional<float> decayTimeFromSlope (const std::vector<float>& times, const std::vector<float>& levels, float highDb, float lowDb);

/**
    The backward-integrated energy of measured[start, end) (the range limited as rangeRmsDb
    limits it) relative to its total, every 2 ms: times in seconds from `offsetSeconds`.
*/
LevelEnvelope schroederDecayCurve (const std::vector<float>& measured, double sampleRate, juce::int64 startSample, juce::int64 endSample, double offsetSeconds);

/**
    Writes prefix + "_frequency_hz" (240 points, 20 Hz to 20 kHz whatever the rate) and
    prefix + "_relative_db": the Hann-windowed spectrum of measured[start, end) (at least
    16 samples, every m-th for longer stretches so that about 8192 are summed) relative to
    its largest point and smoothed over five points. Writes nothing when fewer than 16
    samples exist from the start; writes both keys as null (not measured) when the stretch's
    RMS level lies at the -120 dB floor.
*/
void writeRelativeSpectrum (juce::DynamicObject& object, const juce::String& prefix, const std::vector<float>& measured, double sampleRate, juce::int64 startSample, juce::int64 endSample);

/** The samples through an octave band-pass around `centreHz` (sixth-order Butterworth edges a half octave either side). */
std::vector<float> octaveBandOf (const std::vector<float>& samples, double sampleRate, double centreHz);

/**
    relativeLevelEnvelope (20 ms windows every 5 ms) of the samples' octave band around
    `centreHz`, the band scaled to a peak of 1 first so that the levels' -120 dB floor lies that
    far below the band's own peak.
*/
LevelEnvelope octaveBandEnvelope (const std::vector<float>& samples, double sampleRate, double centreHz, double startSeconds, double durationSeconds);

/** The width of the octave band around `centreHz`, in Hz. */
double octaveBandwidthHz (double centreHz) noexcept;

/**
    How a band's decay is read from its envelope: the envelope's energy integrated backward
    from the window's end, fitted from fitHighDb to fitLowDb below its start (at least 8 points,
    decayTimeFromSlope). Quoted only where the band decays through that range: its envelope's
    last levelStretchSeconds lie on average endBelowFitEndDb or more below its mean over as
    long around where the integral falls past fitLowDb, so that the energy past the window
    lifts the integral there by under half a decibel; and the decay lasts at least
    filterCycles over the band's width, so that it is not the band filter's own ringing (a
    lone echo or a dry path rings only in the filter).
*/
namespace bandDecayRule
{
constexpr float fitHighDb = -5.0f, fitLowDb = -30.0f;
constexpr float endBelowFitEndDb = 10.0f;
constexpr float levelStretchSeconds = 0.1f;
constexpr double filterCycles = 16.0;
} // namespace bandDecayRule

/**
    The envelope from its peak on as its windows' energies summed backward from its end,
    relative to the whole sum (0 dB at the peak): a Schroeder curve of the envelope.
*/
LevelEnvelope integratedEnvelopeDecay (const LevelEnvelope& envelope);

/**
    The RT-like decay in ms of the envelope of a band `bandwidthHz` wide (bandDecayRule): none
    where the band does not decay through the fit's range within the envelope.
*/
std::optional<float> bandDecayMs (const LevelEnvelope& envelope, double bandwidthHz);

/** The property's number; NaN when the object is absent, the property void, or the value not finite. */
float readNumberOrNaN (const juce::var& object, const juce::Identifier& key);

/**
    The reverb cards in order: decay (always), pre-delay, tone / damping and late tail (each
    only when its figure is usable). NaN stands for a figure that was not measured.
*/
juce::Array<juce::var> buildReverbFindings (float decayMs, float preDelayMs, float highToMidRatio, float lateTailRmsDbfs);
