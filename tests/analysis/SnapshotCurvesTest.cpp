/*
 * Tests the snapshot curve helpers against hand-computed values: single EQ band responses, band
 * widths estimated from a Q and a control read, the declared EQ curve built from a tone table,
 * harmonic levels turned into display percentages, stereo spectra and vectorscope copied onto the
 * frequency grid, and the modelled reverb decay envelope. Most tests are tables of named cases, so
 * a failure prints which case broke. Snapshots are created on the heap, with the frequency grid
 * filled in by snapshotOnTheGrid before the functions under test run.
 */
#include "analysis/SnapshotCurves.h"
#include "analysis/FrequencyGrid.h"

#include <gtest/gtest.h>

#include <memory>

namespace snapshot_curves_test
{
namespace
{
// Sample rate passed to copyStereoAnalysis and used to find which spectrum bin each grid frequency
// reads.
constexpr double rate = 48000.0;
constexpr int gridSize = curveSizes::frequencyGrid;

// Sets only the fields that shape the response, and marks the band active, since an inactive band
// reads 0 dB, as the last check of BandResponseShapes shows.
EqBandModel band (float centreHz, float gainDb, float widthOctaves, bool darker = false, bool brighter = false)
{
    EqBandModel b;
    b.centreHz = centreHz;
    b.gainDb = gainDb;
    b.widthOctaves = widthOctaves;
    b.active = true;
    b.darker = darker;
    b.brighter = brighter;
    return b;
}

// Only frequencyHz is filled, with the shared grid, so curve functions see real frequencies while
// every other field keeps its default.
std::unique_ptr<TraceReportSnapshot> snapshotOnTheGrid()
{
    auto snapshot = std::make_unique<TraceReportSnapshot>();

    for (int i = 0; i < gridSize; ++i)
        snapshot->frequencyHz[i] = (float) gridFrequencyHz (i);

    return snapshot;
}
} // namespace

//==============================================================================
TEST (SnapshotCurves, BandResponseShapes)
{
    struct Case
    {
        const char* name;
        EqBandModel band;
        float hz, expectedDb, tolerance;
    };
    // Shelves give half their gain at the corner, so +6 dB reads +3 dB. A bell one width from its
    // centre reads gain * exp(-0.5), so -4 dB at 2000 Hz reads -2.426 dB. A query at 5 Hz is taken
    // as 20 Hz, one octave below a 40 Hz centre, so it reads 3 * exp(-0.5). A frequency of 0 must
    // give exactly 0.
    const Case cases[] = {
        { "low shelf at its corner", band (150.0f, 6.0f, 0.5f, true), 150.0f, 3.0f, 1.0e-5f },
        { "low shelf far below", band (150.0f, 6.0f, 0.5f, true), 20.0f, 6.0f, 0.01f },
        { "low shelf far above", band (150.0f, 6.0f, 0.5f, true), 5000.0f, 0.0f, 1.0e-3f },
        { "high shelf at its corner", band (5000.0f, -6.0f, 0.5f, false, true), 5000.0f, -3.0f, 1.0e-5f },
        { "high shelf far above", band (5000.0f, -6.0f, 0.5f, false, true), 20000.0f, -6.0f, 0.05f },
        { "darker above 220 Hz is a bell", band (300.0f, 6.0f, 0.5f, true), 300.0f, 6.0f, 1.0e-5f },
        { "bell at its centre", band (1000.0f, -4.0f, 1.0f), 1000.0f, -4.0f, 1.0e-5f },
        { "bell one width away", band (1000.0f, -4.0f, 1.0f), 2000.0f, -2.426f, 1.0e-3f },
        { "bell below 20 Hz reads as at 20 Hz", band (40.0f, 3.0f, 1.0f), 5.0f, 3.0f * std::exp (-0.5f), 1.0e-5f },
        { "no frequency", band (1000.0f, -4.0f, 1.0f), 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (evaluateBandResponseDb (c.hz, c.band), c.expectedDb, c.tolerance) << c.name;

    // Even at its centre, an inactive band contributes exactly nothing.
    auto inactive = band (1000.0f, -4.0f, 1.0f);
    inactive.active = false;
    EXPECT_EQ (evaluateBandResponseDb (1000.0f, inactive), 0.0f);
}

TEST (SnapshotCurves, BandWidthFromQAndTheRead)
{
    // Builds a read with only the flags each case needs set, leaving the rest at defaults.
    const auto read = [] (std::function<void (MappedControlRead&)> set)
    {
        MappedControlRead r;
        set (r);
        return r;
    };
    const auto plain = MappedControlRead {};

    struct Case
    {
        const char* name;
        float q;
        MappedControlRead read;
        float gainDb, expected;
    };
    // Q 1 gives 1.05 octaves and no Q gives 0.85. The flags then multiply: broad by 1.22, and a
    // focused boost that tightens by 0.8 * 0.84, giving 0.7056. For cuts, the boost flags act the
    // other way: boostBroader narrows by 0.88 and boostTighter widens by 1.14. At 0.05 dB the gain
    // is too small for either flag to apply. A Q alone is held to 0.16 to 2.8 octaves, and flags
    // can widen it only up to 3.2.
    const Case cases[] = {
        { "Q 1", 1.0f, plain, 0.0f, 1.05f },
        { "no Q", 0.0f, plain, 0.0f, 0.85f },
        { "tiny Q limited to 2.8", 0.01f, plain, 0.0f, 2.8f },
        { "huge Q limited to 0.16", 100.0f, plain, 0.0f, 0.16f },
        { "broad", 1.0f, read ([] (auto& r)
                             { r.broad = true; }),
            0.0f,
            1.05f * 1.22f },
        { "focused boost that tightens", 1.0f, read ([] (auto& r)
                                                   { r.focused = r.boostTighter = true; }),
            6.0f,
            1.05f * 0.8f * 0.84f },
        { "cut when boosts broaden", 1.0f, read ([] (auto& r)
                                               { r.boostBroader = true; }),
            -6.0f,
            1.05f * 0.88f },
        { "cut when boosts tighten", 1.0f, read ([] (auto& r)
                                               { r.boostTighter = true; }),
            -6.0f,
            1.05f * 1.14f },
        { "no gain: boost flags unused", 1.0f, read ([] (auto& r)
                                                   { r.boostBroader = true; }),
            0.05f,
            1.05f },
        { "everything broad, limited to 3.2", 0.01f, read ([] (auto& r)
                                                         { r.broad = r.darker = r.boostBroader = true; }),
            6.0f,
            3.2f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (estimateBandWidthOctaves (c.q, c.read, c.gainDb), c.expected, 1.0e-5f) << c.name;
}

TEST (SnapshotCurves, DeclaredCurveFollowsTheToneTableInLogFrequency)
{
    // Closed form: straight lines in log frequency between the tones, flat beyond the ends.
    const float tones[] = { 100.0f, 1000.0f, 4000.0f };
    const float changes[] = { 0.0f, 6.0f, -3.0f };
    // Mirrors the expected curve independently. For example, 316.2 Hz lies half way in log
    // frequency between 100 and 1000 Hz, so it expects 3 dB.
    const auto expectedAt = [&] (double hz)
    {
        if (hz <= tones[0])
            return (double) changes[0];

        for (int j = 1; j < 3; ++j)
            if (hz <= tones[j])
                return changes[j - 1] + (changes[j] - changes[j - 1]) * std::log (hz / tones[j - 1]) / std::log (tones[j] / tones[j - 1]);

        return (double) changes[2];
    };

    MappedControlRead read;
    read.toneCount = 3;
    std::copy (std::begin (tones), std::end (tones), read.toneFrequencies);
    std::copy (std::begin (changes), std::end (changes), read.levelChangesDb);

    auto snapshot = snapshotOnTheGrid();
    snapshot->eqModelPresent = true;
    // With an EQ model marked present and flat at 1 dB, the difference curve must be the declared
    // curve minus 1 at every point.
    std::fill (std::begin (snapshot->eqModelCurveDb), std::end (snapshot->eqModelCurveDb), 1.0f);
    computeDeclaredEqCurve (*snapshot, read);

    EXPECT_TRUE (snapshot->declaredCurvePresent);
    double sumAbs = 0.0;

    for (int i = 0; i < gridSize; ++i)
    {
        const auto expected = expectedAt (snapshot->frequencyHz[i]);
        ASSERT_NEAR (snapshot->declaredCurveDb[i], expected, 1.0e-4) << snapshot->frequencyHz[i] << " Hz";
        ASSERT_NEAR (snapshot->eqModelDiffDb[i], expected - 1.0, 1.0e-4);
        sumAbs += std::abs (expected - 1.0);
    }

    // Mean of the absolute differences over the whole grid, accumulated from the same expected
    // values.
    EXPECT_NEAR (snapshot->eqModelMeanAbsDiffDb, sumAbs / gridSize, 1.0e-4);

    // One tone: flat at its change. No tone: nothing changes.
    read.toneCount = 1;
    // A fresh snapshot has no EQ model present, so no difference is computed and the mean stays 0.
    auto flat = snapshotOnTheGrid();
    computeDeclaredEqCurve (*flat, read);
    EXPECT_TRUE (std::all_of (std::begin (flat->declaredCurveDb), std::end (flat->declaredCurveDb), [] (float v)
        { return v == 0.0f; }));
    EXPECT_EQ (flat->eqModelMeanAbsDiffDb, 0.0f) << "no EQ model, no comparison";

    // 30 dB exceeds the limit; with a single tone, every grid point carries the limited value.
    read.levelChangesDb[0] = 30.0f;
    computeDeclaredEqCurve (*flat, read);
    EXPECT_EQ (flat->declaredCurveDb[80], 24.0f) << "limited to +-24 dB";

    // Without tones there is nothing to draw, so the curve is reported absent rather than flat.
    read.toneCount = 0;
    auto none = snapshotOnTheGrid();
    computeDeclaredEqCurve (*none, read);
    EXPECT_FALSE (none->declaredCurvePresent);
}

TEST (SnapshotCurves, HarmonicDisplayLevels)
{
    // Only the first displayHarmonics entries are checked. Percentages follow 100 * 10^(dB / 20):
    // -99 dB gives 0.00112, -20 dB gives 10, and -6.0206 dB gives 50. Levels of -100 and -130 dB
    // read 0, and +3 dB is held at 100.
    const float levels[curveSizes::harmonics] = { 0.0f, -99.0f, -100.0f, -130.0f, 3.0f, -20.0f, -6.0206f, -10.0f, -10.0f, -10.0f };
    const float percents[] = { 1.0f, 0.00112f, 0.0f, 0.0f, 100.0f, 10.0f, 50.0f };

    TraceReportSnapshot snapshot;
    copyHarmonicLevels (levels, snapshot);

    for (int k = 0; k < curveSizes::displayHarmonics; ++k)
    {
        EXPECT_EQ (snapshot.harmonicDisplayDb[k], levels[k]);
        // Tolerance is 0.1% of the expected value, with a floor of 0.01, so the zero targets allow
        // 1e-5.
        EXPECT_NEAR (snapshot.harmonicDisplayPercent[k], percents[k], 1.0e-3f * std::max (percents[k], 0.01f)) << "harmonic " << k + 1;
    }
}

TEST (SnapshotCurves, StereoSpectraAndVectorscope)
{
    auto live = std::make_unique<LiveAnalysis>();
    AveragedSpectra spectra = live->getSpectra(); // sized and zero

    // Left at -20 dB everywhere; right rising 0.01 dB per bin, so the curve is linear in the bin position.
    for (size_t k = 0; k < spectra.rightPower.size(); ++k)
    {
        spectra.leftPower[k] = 0.01f;
        spectra.rightPower[k] = std::pow (10.0f, (float) k / 1000.0f);
        spectra.midPower[k] = 1.0f;
    }

    // Side rises and mid falls with the slot index, so each slot's point is recognisable after
    // copying.
    ScopeRings scope {};
    for (int k = 0; k < ScopeRings::vectorscopeSize; ++k)
    {
        scope.side[(size_t) k] = (float) k / 1000.0f;
        scope.mid[(size_t) k] = -(float) k / 1000.0f;
    }
    scope.vectorscopeWriteIndex = 5; // slot 5 holds the oldest point

    auto snapshot = std::make_unique<TraceReportSnapshot>();
    copyStereoAnalysis (scope, 0.25f, spectra, rate, *snapshot);

    EXPECT_EQ (snapshot->interChannelDelayMs, 0.25f);
    // The copy reads oldest first: output i takes slot (5 + i) wrapped. Output 186 reads slot 191,
    // and output 187 wraps to slot 0.
    EXPECT_EQ (snapshot->vectorscopeX[0], scope.side[5]);
    EXPECT_EQ (snapshot->vectorscopeY[0], scope.mid[5]);
    EXPECT_EQ (snapshot->vectorscopeX[186], scope.side[191]);
    EXPECT_EQ (snapshot->vectorscopeX[187], scope.side[0]);

    for (int i = 0; i < gridSize; ++i)
    {
        // Grid frequencies above 0.475 * rate, which is 22800 Hz, read the bin at that cap. Right
        // power 10^(k / 1000) is k / 100 dB at bin position k = hz * frame / rate; left 0.01 is
        // -20 dB and mid 1 is 0 dB.
        const auto hz = std::min (gridFrequencyHz (i), 0.475 * rate);
        EXPECT_NEAR (snapshot->leftSpectrumDb[i], -20.0f, 1.0e-4f);
        EXPECT_NEAR (snapshot->rightSpectrumDb[i], hz * hopSizes::frame / rate / 100.0, 1.0e-3) << hz;
        EXPECT_NEAR (snapshot->midSpectrumDb[i], 0.0f, 1.0e-4f);
        EXPECT_EQ (snapshot->sideSpectrumDb[i], -120.0f) << "a power of 0 reads -120 dB";
    }
}

TEST (SnapshotCurves, ModelDecayEnvelope)
{
    struct Case
    {
        const char* name;
        float timeMs, preDelayMs, decay20Ms, decay60Ms, density, expectedDb;
    };
    // Density 0 rises over 18 ms; without decay times the fall to -20 dB ends 22 ms after the
    // pre-delay (18 + 4) and the fall to -60 dB 66 ms after it; the floor follows 80 ms later.
    const Case cases[] = {
        { "before the pre-delay", 5.0f, 10.0f, 0.0f, 0.0f, 0.0f, -84.0f },
        { "half way up", 19.0f, 10.0f, 0.0f, 0.0f, 0.0f, -42.75f },
        { "top of the rise", 28.0f, 10.0f, 0.0f, 0.0f, 0.0f, -1.5f },
        { "-20 dB", 32.0f, 10.0f, 0.0f, 0.0f, 0.0f, -20.0f },
        { "-60 dB", 76.0f, 10.0f, 0.0f, 0.0f, 0.0f, -60.0f },
        { "floor", 156.0f, 10.0f, 0.0f, 0.0f, 0.0f, -84.0f },
        { "long after", 5000.0f, 10.0f, 0.0f, 0.0f, 0.0f, -84.0f },
        { "dense: rise of 8 ms", 8.0f, 0.0f, 100.0f, 600.0f, 8.0f, -1.5f },
        { "decay to -20 dB", 100.0f, 0.0f, 100.0f, 600.0f, 8.0f, -20.0f },
        { "decay to -60 dB", 600.0f, 0.0f, 100.0f, 600.0f, 8.0f, -60.0f },
        { "decay20 from decay60 / 3", 200.0f, 0.0f, 0.0f, 600.0f, 8.0f, -20.0f },
    };

    // The last argument, -84 dB, is the floor that every case before the pre-delay or after the
    // fall returns to.
    for (const auto& c : cases)
        EXPECT_NEAR (modelDecayEnvelopeDb (c.timeMs, c.preDelayMs, c.decay20Ms, c.decay60Ms, c.density, -84.0f), c.expectedDb, 1.0e-4f) << c.name;
}
} // namespace snapshot_curves_test
