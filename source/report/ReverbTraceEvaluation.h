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
    The impulse's level envelope with its windows centred every `hopMs` from the impulse on,
    the first one on the impulse itself, so that the direct sound is weighted fully; times
    count from the impulse and levels from the largest.
*/
LevelEnvelope impulseLevelEnvelope (const std::vector<float>& measured, double sampleRate, double impulseSeconds, double durationSeconds, double windowMs, double hopMs);

/**
    How the reverberant tail is told from the direct sound: the direct sound is the impulse's
    first directSoundMs (a dry path's impulse, smeared a little); the field is where the
    response after it first comes within onsetWithinDb of its own largest sample. A field
    that begins more than fieldGapMs after the direct sound is delayed (its pre-delay);
    one that follows at once, with the direct sound as loud, starts at the impulse.
*/
namespace reverbTailRule
{
constexpr double directSoundMs = 0.5;
constexpr double fieldGapMs = 2.0;
constexpr float onsetWithinDb = 20.0f;
} // namespace reverbTailRule

/** Where the reverberant tail of an impulse response begins. */
struct ReverbTailStart
{
    juce::int64 tailSample = 0; // the first sample of the field, after the direct sound
    std::optional<float> preDelayMs; // from the impulse to the field; none for a silent response
};

ReverbTailStart findReverbTail (const std::vector<float>& measured, double sampleRate, juce::int64 impulseSample, juce::int64 endSample);

/**
    How the tail's decay is read: its energy integrated backward from the stretch's end,
    relative to the energy at the tail's start, fitted from -5 dB to fitLowDb (decayTimeFromSlope).
    Quoted only where the integral has fallen endBelowFitEndDb further by endStretchSeconds
    before the stretch's end, so that energy cut off there does not bend the fitted stretch.
*/
namespace tailDecayRule
{
constexpr float fitHighDb = -5.0f, rt30LowDb = -35.0f, rt20LowDb = -25.0f;
constexpr float endBelowFitEndDb = 10.0f;
constexpr float endStretchSeconds = 0.1f;
} // namespace tailDecayRule

/**
    How an integrated decay is fitted. A smooth decay's line is its points' least-squares line
    (decayTimeFromSlope). An echo train's integral falls a step at each echo and lies flat
    between them: a line through all its points tilts with the flats (by a ninth over three
    steps), so the line goes through the steps' tops instead, the point where each step begins
    (two or more of them). A curve is stepped where at least flatShare of its points in the range
    lie flat (falling under flatDropDb to the next), drops of stepDropDb or more make stepShare of
    its fall there, and its steps from its start down to the fit's floor (three or more) come
    evenly, each period within periodSpread of their median: a few early reflections are no train.
*/
namespace steppedDecayRule
{
constexpr float flatDropDb = 0.1f, stepDropDb = 1.0f;
constexpr float flatShare = 0.5f, stepShare = 0.9f;
constexpr float periodSpread = 0.2f;
} // namespace steppedDecayRule

/** The RT-like decay (ms) of an integrated decay from highDb to lowDb, and whether it is the line through its steps. */
struct IntegratedDecayFit
{
    std::optional<float> ms;
    bool throughSteps = false;
};

IntegratedDecayFit fitIntegratedDecay (const std::vector<float>& times, const std::vector<float>& levels, float highDb, float lowDb);

/** The RT-like decay (ms) of a tail's integrated decay curve, fitted from -5 dB to `lowDb` (tailDecayRule). */
std::optional<float> tailDecayMs (const LevelEnvelope& integratedDecay, float lowDb);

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
    prefix + "_relative_db": the Hann-windowed spectrum of every sample of measured[start, end)
    (at least 16 samples) relative to its largest point and smoothed over five points. Writes nothing when fewer than 16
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
