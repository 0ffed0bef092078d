#pragma once

#include "report/TraceReport.h"

#include <juce_core/juce_core.h>

#include <complex>
#include <utility>
#include <vector>

/*
    The curve measurements of the EQ trace: single-frequency sums over Hann windows and
    over the impulse stretch, without an FFT, on a 160-point log grid. Frequencies are in
    Hz, gains in dB, sample positions index the capture copies from 0 = the oldest sample.
*/

/** 20 x 1000^(i / (n - 1)) Hz; 20 Hz for n below 2. */
double logFrequencyAt (int index, int count) noexcept;

/** 20 Hz below 20 Hz, else min (frequencyHz, 0.475 x sampleRate). */
double clampAnalysisFrequency (double frequencyHz, double sampleRate) noexcept;

/** The 160 analysis frequencies of the EQ trace at a sample rate. */
std::vector<float> eqAnalysisFrequencies (double sampleRate);

/** A Hann window of a fixed length, made once and used for many single-frequency sums. */
class HannToneMeter
{
public:
    explicit HannToneMeter (int count);

    /**
        |sum over k of samples[start + k] w(k) e^(-j 2 pi f k / r)| / sqrt (max (sum of the used w(k)^2, 1e-12)),
        with w(k) = 0.5 - 0.5 cos (2 pi k / max (count - 1, 1)); indices outside the samples are skipped.
    */
    double magnitudeAt (const std::vector<float>& samples, juce::int64 start, double frequencyHz, double sampleRate) const;

    /** magnitudeAt of two signals at one frequency, the second window `secondLag` samples after the first, taken in one pass. */
    std::pair<double, double> magnitudesAt (const std::vector<float>& first, const std::vector<float>& second, juce::int64 start, double frequencyHz, double sampleRate, juce::int64 secondLag = 0) const;

    /** Where and at which frequency one pair of windows is measured. */
    struct Window
    {
        juce::int64 start = 0;
        double frequencyHz = 0.0;
    };

    /**
        magnitudesAt for each of `windows` in turn, with the same results; the windows' recurrences
        run side by side, which is several times faster than one pair after another.
    */
    std::vector<std::pair<double, double>> magnitudesAt (const std::vector<float>& first, const std::vector<float>& second, const std::vector<Window>& windows, double sampleRate, juce::int64 secondLag = 0) const;

    /**
        magnitudesAt of one pair of windows at each of `frequencies`, with the same results; the
        windowed samples are made once for all of them.
    */
    std::vector<std::pair<double, double>> magnitudesAt (const std::vector<float>& first, const std::vector<float>& second, juce::int64 start, const std::vector<float>& frequencies, double sampleRate, juce::int64 secondLag = 0) const;

    int size() const noexcept { return (int) window.size(); }

private:
    std::vector<double> window;
    double fullWindowEnergy = 0.0;
};

/** HannToneMeter (count).magnitudeAt (...): the windowed magnitude of one frequency. */
double toneMagnitudeAt (const std::vector<float>& samples, juce::int64 start, int count, double frequencyHz, double sampleRate);

/**
    sum over k in 0..n-1 of values[k] e^(-j 2 pi f k / r), by the Goertzel recurrence in
    double precision (the values are taken as they are; pad with zeros for missing ones).
*/
std::complex<double> singleFrequencySum (const std::vector<double>& values, double frequencyHz, double sampleRate) noexcept;

/** singleFrequencySum of two equally long signals, taken in one pass. */
std::pair<std::complex<double>, std::complex<double>> singleFrequencySums (const std::vector<double>& first, const std::vector<double>& second, double frequencyHz, double sampleRate) noexcept;

/** singleFrequencySums at each of `frequencies`, with the same results, several frequencies per pass. */
std::vector<std::pair<std::complex<double>, std::complex<double>>> singleFrequencySums (const std::vector<double>& first, const std::vector<double>& second, const std::vector<float>& frequencies, double sampleRate);

/**
    The gain of measured over reference along a logarithmic sweep that starts `startSeconds`
    into the capture and lasts `durationSeconds`: the axis holds the sweep frequency at each
    window's centre, the levels the gain in dB, from windows centred every 512 samples, each
    as long as the stretch allows from 4096 to 16384 samples; samples at 48 kHz, the same
    times at any other rate, so that the curve resolves the same bandwidth in Hz.
    Each measured window lies `latencySamples` after its reference window, where the target
    put the same stretch of the sweep.
*/
LevelEnvelope measureSweepResponse (const std::vector<float>& reference, const std::vector<float>& measured, double sampleRate, double startSeconds, double durationSeconds, juce::int64 latencySamples = 0);

/**
    The gain of measured over reference on a noise stretch at each frequency, from windows of
    8192 samples at 48 kHz (170.7 ms at any rate) every 0.5 s inside 0.35 s margins: the ratio
    of the summed magnitudes, limited to -48..+48 dB; 0 dB where no window counts. Each
    measured window lies `latencySamples` after its reference window.
*/
std::vector<float> measureNoiseTransfer (const std::vector<float>& reference, const std::vector<float>& measured, double sampleRate, double startSeconds, double durationSeconds, const std::vector<float>& frequencies, juce::int64 latencySamples = 0);

/** Mean of |value| over the finite values whose frequency lies in [lowHz, highHz); 0 when none does. */
float meanAbsInBand (const std::vector<float>& frequencies, const std::vector<float>& values, float lowHz, float highHz);

/** Largest |value| over the same points as meanAbsInBand; 0 when none. */
float peakAbsInBand (const std::vector<float>& frequencies, const std::vector<float>& values, float lowHz, float highHz);

/**
    A curve resampled at the target frequencies, linearly in ln (max (f, 1)); ends held
    flat. All zeros when the curve is empty.
*/
std::vector<float> interpolateAtLogFrequencies (const std::vector<float>& curveFrequencies, const std::vector<float>& curveValues, const std::vector<float>& targetFrequencies);

/** The highest and lowest point of a curve, each at the frequency of its first occurrence. */
struct ResponseExtremes
{
    float maxBoostDb = 0.0f;
    float maxCutDb = 0.0f;
    float maxBoostFrequencyHz = 0.0f;
    float maxCutFrequencyHz = 0.0f;

    /** The cut when it is larger in size than the boost, else the boost. */
    float peakDb() const noexcept;
    float peakFrequencyHz() const noexcept;
};

/** Extremes of `values` at `frequencies` (indices present in both); zeros for an empty curve. */
ResponseExtremes findResponseExtremes (const std::vector<float>& frequencies, const std::vector<float>& values);
