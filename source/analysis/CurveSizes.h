#pragma once

/** Fixed lengths of the curves and histories that the analysis publishes. */
namespace curveSizes
{
/** Points of the shared log-frequency grid, 20 Hz to 20 kHz. */
constexpr int frequencyGrid = 160;
/** Impulse-response and decay points. */
constexpr int impulse = 512;
/** Input-level bins of the static level curve, -72 to +6 dB. */
constexpr int levelCurveBins = 96;
/** Points of the level, waveform and envelope histories. */
constexpr int history = 256;
/** Points of the vectorscope. */
constexpr int vectorscope = 192;
/** Harmonics 1..10 of the harmonic analysis. */
constexpr int harmonics = 10;
/** The fundamental and harmonics 2..7 as displayed. */
constexpr int displayHarmonics = 7;
/** Two-tone intermodulation products. */
constexpr int imdProducts = 8;
/** Strongest residual components. */
constexpr int residualComponents = 6;
/** Mono samples read from a linked partner. */
constexpr int partnerSamples = 512;
/** Strongest peaks and deepest dips of a response. */
constexpr int responseExtrema = 3;
} // namespace curveSizes
