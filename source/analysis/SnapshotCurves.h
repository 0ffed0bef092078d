#pragma once

#include "analysis/EqBandModel.h"
#include "analysis/LiveAnalysis.h"
#include "analysis/MappedControlRead.h"
#include "analysis/TraceReportSnapshot.h"

/**
    Small pieces of the snapshot taken from the live analysis, and the band and decay
    models that measurements are compared with.
*/

/** The tone analysers' figures, each unchanged; THD and THD+N go with the block readings. */
void copyHarmonicReadings (const HarmonicReadings& readings, TraceReportSnapshot& snapshot) noexcept;

/** Harmonics 1..7 of `harmonicLevelDb` (curveSizes::harmonics levels in dB re the fundamental) as displayed: dB and percent. */
void copyHarmonicLevels (const float* harmonicLevelDb, TraceReportSnapshot& snapshot) noexcept;

/** The vectorscope points oldest first, the inter-channel delay (ms) and the four stereo spectra as curves. */
void copyStereoAnalysis (const ScopeRings& scope, float stereoDelayMs, const AveragedSpectra& spectra, double sampleRate, TraceReportSnapshot& snapshot) noexcept;

/** The vectorscope points oldest first and the inter-channel delay (ms). */
void copyVectorscope (const ScopeRings& scope, float stereoDelayMs, TraceReportSnapshot& snapshot) noexcept;

/** The averaged mid and side power spectra as 160-point curves in dB. */
void midSideSpectrumCurves (const AveragedSpectra& spectra, double sampleRate, TraceReportSnapshot& snapshot) noexcept;

/** The averaged left and right power spectra as 160-point curves in dB. */
void stereoSpectrumCurves (const AveragedSpectra& spectra, double sampleRate, TraceReportSnapshot& snapshot) noexcept;

/** Width in octaves of a band of quality `q`, shaped by what the read saw of the control, 0.12..3.2. */
float estimateBandWidthOctaves (float q, const MappedControlRead& read, float gainDb) noexcept;

/** The band's gain in dB at `frequencyHz`: a bell, or a shelf for a darker low or brighter high band. */
float evaluateBandResponseDb (float frequencyHz, const EqBandModel& band) noexcept;

/** The declared curve from the read's tones (log-frequency interpolation), and its difference from the EQ model. */
void computeDeclaredEqCurve (TraceReportSnapshot& snapshot, const MappedControlRead& read) noexcept;

/** The model reverb envelope in dB at `timeMs`: rise after the pre-delay, fall to -20, -60 and the floor. */
float modelDecayEnvelopeDb (float timeMs, float preDelayMs, float decay20Ms, float decay60Ms, float density, float floorDb) noexcept;
