/*
 * Fills parts of a report snapshot from the live analysis, and models EQ bands and reverb decay to
 * compare with measurements. The copy functions move harmonic, IMD, residual, vectorscope and
 * stereo spectrum readings across unchanged or as grid curves. Band widths come from a Q and the
 * read's flags, and a band's response is a bell or a shelf. The declared curve spreads a read's
 * tone changes over the snapshot's frequency grid and, when an EQ model curve is present, compares
 * the two.
 */
#include "analysis/SnapshotCurves.h"

#include "analysis/FrequencyGrid.h"
#include "analysis/LevelMaths.h"

#include <algorithm>
#include <cmath>

using namespace levelMaths;

namespace
{

/** The declared change at `hz`, walked up the read's tones with log-frequency interpolation. */
float declaredChangeDb (float hz, const MappedControlRead& read, int toneCount) noexcept
{
    const auto* tones = read.toneFrequencies;
    const auto* changes = read.levelChangesDb;

    if (hz <= 0.0f)
        return 0.0f;

    // With a single tone, or below the first tone, the curve stays flat at the first change; above
    // the last tone the loop leaves it at the last change. Tones and hz are floored at 20 Hz
    // before any log.
    auto value = changes[0];

    if (toneCount == 1 || hz <= std::max (tones[0], 20.0f))
        return value;

    // value holds the change of the highest tone below hz, so the first tone at or above hz
    // interpolates from it: tones 100 and 400 Hz with changes 2 and 6 dB give t = 0.5 and 4 dB at
    // 200 Hz.
    for (int j = 1; j < toneCount; ++j)
    {
        const auto upper = std::log (std::max (tones[j], 20.0f));

        if (hz > std::max (tones[j], 20.0f))
        {
            value = changes[j];
            continue;
        }

        const auto lower = std::log (std::max (tones[j - 1], 20.0f));

        // Equal or descending neighbouring tones give no slope, so the lower tone's change is
        // kept.
        if (lower < upper)
        {
            const auto t = (std::log (std::max (hz, 20.0f)) - lower) / (upper - lower);

            if (t >= 0.0f)
                value += (changes[j] - value) * std::min (t, 1.0f);
        }

        break;
    }

    return value;
}
} // namespace

//==============================================================================
void copyHarmonicReadings (const HarmonicReadings& readings, TraceReportSnapshot& snapshot) noexcept
{
    // Copies each whole source range, so every snapshot array must be at least as long as its
    // source.
    const auto copy = [] (const auto& from, float* to)
    { std::copy (from.begin(), from.end(), to); };

    copy (readings.harmonicLevelsDb, snapshot.harmonicLevelDb);
    copy (readings.harmonicFrequenciesHz, snapshot.harmonicFrequencyHz);
    copy (readings.sweepThdPercent, snapshot.sweepThdPercent);
    copy (readings.sweepFundamentalDb, snapshot.sweepFundamentalDb);

    for (int k = 0; k < TraceReportSnapshot::sweepHarmonics; ++k)
    {
        copy (readings.sweepHarmonicDb[(size_t) k], snapshot.sweepHarmonicDb[k]);
        copy (readings.sweepAliasDb[(size_t) k], snapshot.sweepAliasDb[k]);
    }

    snapshot.imdPercent = readings.imdReadingPercent;
    copy (readings.imdProductHz, snapshot.imdFrequencyHz);
    copy (readings.imdProductDb, snapshot.imdLevelDb);
    snapshot.imdResolvedProducts = readings.imdResolvedProducts;
    snapshot.distortionState = readings.seriesState;
    snapshot.productsState = readings.productsState;
    snapshot.residualPercent = readings.residualReadingPercent;
    snapshot.residualDb = readings.residualReadingDb;
    copy (readings.residualPeakHz, snapshot.residualFrequencyHz);
    copy (readings.residualPeakDb, snapshot.residualLevelDb);
}

void copyHarmonicLevels (const float* harmonicLevelDb, TraceReportSnapshot& snapshot) noexcept
{
    for (int k = 0; k < curveSizes::displayHarmonics; ++k)
        snapshot.harmonicDisplayDb[k] = harmonicLevelDb[k];

    // The fundamental is the reference, so it is set to 1 rather than converted.
    snapshot.harmonicDisplayPercent[0] = 1.0f;

    for (int k = 1; k < curveSizes::displayHarmonics; ++k)
        snapshot.harmonicDisplayPercent[k] = harmonicAmplitudePercent (harmonicLevelDb[k]);
}

void copyStereoAnalysis (const ScopeRings& scope, float stereoDelayMs, const AveragedSpectra& spectra, double sampleRate, TraceReportSnapshot& snapshot) noexcept
{
    copyVectorscope (scope, stereoDelayMs, snapshot);
    midSideSpectrumCurves (spectra, sampleRate, snapshot);
    stereoSpectrumCurves (spectra, sampleRate, snapshot);
}

void copyVectorscope (const ScopeRings& scope, float stereoDelayMs, TraceReportSnapshot& snapshot) noexcept
{
    constexpr int size = ScopeRings::vectorscopeSize;

    for (int k = 0; k < size; ++k)
    {
        // Starting at the write index unrolls the ring: with size 4 and write index 1 the order is
        // 1, 2, 3, 0.
        const auto index = (size_t) ((k + scope.vectorscopeWriteIndex) % size);
        snapshot.vectorscopeX[k] = scope.side[index];
        snapshot.vectorscopeY[k] = scope.mid[index];
    }

    snapshot.interChannelDelayMs = stereoDelayMs;
}

void midSideSpectrumCurves (const AveragedSpectra& spectra, double sampleRate, TraceReportSnapshot& snapshot) noexcept
{
    gridSpectrumCurveDb (spectra.midPower.data(), sampleRate, snapshot.midSpectrumDb);
    gridSpectrumCurveDb (spectra.sidePower.data(), sampleRate, snapshot.sideSpectrumDb);
}

void stereoSpectrumCurves (const AveragedSpectra& spectra, double sampleRate, TraceReportSnapshot& snapshot) noexcept
{
    gridSpectrumCurveDb (spectra.leftPower.data(), sampleRate, snapshot.leftSpectrumDb);
    gridSpectrumCurveDb (spectra.rightPower.data(), sampleRate, snapshot.rightSpectrumDb);
}

//==============================================================================
float estimateBandWidthOctaves (float q, const MappedControlRead& read, float gainDb) noexcept
{
    // Width falls as one over the square root of Q: Q 1 gives 1.05 octaves and Q 4 gives 0.525; a
    // Q of 0 or less uses 0.85.
    auto width = q > 0.0f ? std::clamp (1.05f / std::sqrt (std::max (q, 0.14f)), 0.16f, 2.8f) : 0.85f;

    if (read.broad)
        width *= 1.22f;

    if (read.focused)
        width *= 0.8f;

    if (read.darker || read.brighter)
        width *= 1.08f;

    // Within 0.1 dB of zero the gain is neither boost nor cut; a broader upward move widens a
    // boost but narrows a cut, and a tighter one does the reverse.
    if (gainDb >= 0.1f)
    {
        if (read.boostBroader)
            width *= 1.18f;
        else if (read.boostTighter)
            width *= 0.84f;
    }
    else if (gainDb <= -0.1f)
    {
        if (read.boostBroader)
            width *= 0.88f;
        else if (read.boostTighter)
            width *= 1.14f;
    }

    // The factors stack: 2.8 × 1.22 × 1.08 × 1.18 is about 4.35, which this clamp brings to 3.2.
    return std::clamp (width, 0.12f, 3.2f);
}

float evaluateBandResponseDb (float frequencyHz, const EqBandModel& band) noexcept
{
    if (! band.active || frequencyHz <= 0.0f)
        return 0.0f;

    const auto width = std::max (band.widthOctaves, 0.12f);
    const auto octaves = std::log2 (std::max (frequencyHz, 20.0f) / std::max (band.centreHz, 20.0f));
    const auto d = octaves / std::max (0.75f * width, 0.14f);

    float shape;

    // A shelf needs both its flag and a centre on its side (darker at or under 220 Hz, brighter at
    // or over 2500 Hz) and gives half the gain at the centre. Anything else is a bell in octaves,
    // with about 0.61 of the gain one width from the centre.
    if (band.darker && band.centreHz <= 220.0f)
        shape = 1.0f / (std::exp (d) + 1.0f); // low shelf
    else if (band.brighter && band.centreHz >= 2500.0f)
        shape = 1.0f - 1.0f / (std::exp (d) + 1.0f); // high shelf
    else
        shape = std::exp (-0.5f * (octaves / width) * (octaves / width)); // bell

    return shape * band.gainDb;
}

void computeDeclaredEqCurve (TraceReportSnapshot& snapshot, const MappedControlRead& read) noexcept
{
    // Capped at maxTones so the read's arrays are never indexed past their end; a count under 1
    // leaves the snapshot unchanged.
    const auto toneCount = std::min (read.toneCount, MappedControlRead::maxTones);

    if (toneCount < 1)
        return;

    snapshot.declaredCurvePresent = true;
    double sumAbsDiff = 0.0;

    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
    {
        snapshot.declaredCurveDb[i] = std::clamp (declaredChangeDb (snapshot.frequencyHz[i], read, toneCount), -24.0f, 24.0f);

        if (snapshot.eqModelPresent)
        {
            const auto d = snapshot.declaredCurveDb[i] - snapshot.eqModelCurveDb[i];
            snapshot.eqModelDiffDb[i] = std::clamp (d, -24.0f, 24.0f);
            // The mean adds unclamped differences, so it can exceed 24 dB though no stored
            // difference can.
            sumAbsDiff += std::abs (d);
        }
    }

    if (snapshot.eqModelPresent)
        snapshot.eqModelMeanAbsDiffDb = (float) (sumAbsDiff / curveSizes::frequencyGrid);
}

float modelDecayEnvelopeDb (float timeMs, float preDelayMs, float decay20Ms, float decay60Ms, float density, float floorDb) noexcept
{
    // The rise shortens with density: density 5 gives 14 ms, 0 gives 18 ms, and 10.5 or more gives
    // 3 ms.
    const auto rise = std::clamp (24.0f - 2.0f * density, 3.0f, 18.0f);

    // A missing -20 dB time is taken as a third of the -60 dB time, as on a straight dB decay.
    if (decay20Ms <= 1.0f)
        decay20Ms = decay60Ms / 3.0f;

    const auto t = std::max (timeMs, 0.0f);
    const auto start = std::max (preDelayMs, 0.0f);

    if (t <= start)
        return floorDb;

    if (t <= start + rise)
        return floorDb + (-1.5f - floorDb) * smoothStep01 ((t - start) / std::max (rise, 1.0f));

    // Each stage has a minimum length. Pre-delay 10, decay20 100, decay60 300 and density 5 put
    // -20 dB at 110 ms, -60 dB at 310 ms and the floor at 415 ms.
    const auto toMinus20 = std::max ({ decay20Ms, 10.0f, rise + 4.0f });
    const auto minus20At = start + toMinus20;

    if (t <= minus20At)
        return -1.5f - 18.5f * smoothStep01 ((t - start - rise) / std::max (minus20At - start - rise, 1.0f));

    const auto toMinus60 = std::max ({ decay60Ms, 3.0f * toMinus20, toMinus20 + 24.0f });
    const auto minus60At = start + toMinus60;

    if (t <= minus60At)
        return -20.0f - 40.0f * smoothStep01 ((t - minus20At) / std::max (minus60At - minus20At, 1.0f));

    const auto floorAt = minus60At + std::max (0.35f * toMinus60, 80.0f);

    if (t <= floorAt)
        return -60.0f + (floorDb + 60.0f) * smoothStep01 ((t - minus60At) / std::max (floorAt - minus60At, 1.0f));

    return floorDb;
}
