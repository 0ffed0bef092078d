#pragma once

// Checks of what the live view publishes, shared by the hosted tests of the fixture and of real targets.
#include "analysis/LevelCurveAnalysis.h"
#include "analysis/TraceReportSnapshot.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace test_utils
{
/**
    Where a published record's values and states disagree: a figure shown under a state other
    than "measured", or a family "measured" with nothing to show. Empty when they agree.
*/
inline juce::String stateAndValueDisagreement (const TraceReportSnapshot& r)
{
    const auto measured = [] (int state)
    { return state == liveFigureMeasured; };

    if (std::isfinite (r.thdPercent) != measured (r.distortionState) || std::isfinite (r.thdPlusNoisePercent) != measured (r.distortionState))
        return "THD " + juce::String (r.thdPercent, 4) + " %, THD+N " + juce::String (r.thdPlusNoisePercent, 4) + " % under distortion " + liveFigureReadingName (r.distortionState);

    for (int h = 1; h < curveSizes::displayHarmonics; ++h)
        if (r.harmonicDisplayDb[h] > -120.0f && ! measured (r.distortionState))
            return "harmonic " + juce::String (h + 1) + " at " + juce::String (r.harmonicDisplayDb[h], 1) + " dB under distortion " + liveFigureReadingName (r.distortionState);

    if (std::isfinite (r.imdPercent) != measured (r.productsState))
        return "IMD " + juce::String (r.imdPercent, 4) + " % under products " + liveFigureReadingName (r.productsState);

    for (int p = 0; p < curveSizes::imdProducts; ++p)
        if (r.imdLevelDb[p] > -120.0f && ! measured (r.productsState))
            return "product " + juce::String (p + 1) + " at " + juce::String (r.imdLevelDb[p], 1) + " dB under products " + liveFigureReadingName (r.productsState);

    if (std::isfinite (r.latencySamples) != (r.latencyState == latencyMeasured))
        return "latency " + juce::String (r.latencySamples) + " samples under latency state " + juce::String (r.latencyState);

    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
        if (std::isfinite (r.magnitudeDb[i]) && ! measured (r.responseState))
            return "a point of " + juce::String (r.magnitudeDb[i], 2) + " dB at " + juce::String (r.frequencyHz[i], 1) + " Hz under response " + liveFigureReadingName (r.responseState);

    for (int i = 0; i < curveSizes::levelCurveBins; ++i)
        if (r.levelCurveCoverage[i] >= levelCurveCoveredWeight && ! measured (r.levelCurveState))
            return "a level-curve point at " + juce::String (r.levelCurveInputDb[i], 1) + " dBFS under level curve " + liveFigureReadingName (r.levelCurveState);

    return {};
}

/** The host's own signal: chords of three notes over a bass, changing every 250 ms, with a little noise (about -18 dBFS). */
inline void fillWithMusic (juce::AudioBuffer<float>& buffer, juce::int64 startSample, double rate, juce::Random& random)
{
    static constexpr double chords[4][4] { { 110.0, 261.63, 329.63, 392.0 }, { 87.31, 349.23, 440.0, 523.25 }, { 98.0, 392.0, 493.88, 587.33 }, { 130.81, 329.63, 392.0, 659.25 } };

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto n = startSample + i;
        const auto& chord = chords[(n / (juce::int64) (rate / 4.0)) % 4];
        auto x = 0.0;

        for (const auto hz : chord)
            x += 0.03 * std::sin (juce::MathConstants<double>::twoPi * hz * (double) n / rate);

        x += 0.004 * (random.nextFloat() * 2.0f - 1.0f);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.setSample (c, i, (float) x);
    }
}
} // namespace test_utils
