// The measured comparison of the reality check: Delay against Reverb, the profile evidence and
// its gates, the subtype picks and the capture-reset rule.
#include "classification/MeasuredComparison.h"
#include "classification/MeasurementClassification.h"

#include <gtest/gtest.h>

#include <limits>

namespace measured_comparison_test
{
namespace
{
/** A quiet, centred measurement of a target classified as an equalizer, its category silent. */
MeasuredComparisonInputs baseInputs()
{
    // With correlation 1.0, a started sequence and an output at -20 dB, these inputs change
    // nothing by themselves, as the first test checks. Each test's outcome therefore comes from
    // what it adds.
    MeasuredComparisonInputs in;
    in.correlation = 1.0f;
    in.profile = measurementProfileEq;
    in.subtype = measurementSubtypeEqualizer;
    in.traceMode = 1;
    in.sequenceStarted = true;
    in.measuredRmsDb = -20.0f;
    return in;
}

// Goes through addToProfile, so the value is limited and lands only where the profile has a slot.
void setProfileScore (MeasuredComparisonInputs& in, int profile, float score) { in.scores.addToProfile (profile, score); }

/** A generic target the names lean toward as an equalizer, its response measured flat so far. */
MeasuredComparisonInputs equalizerByName()
{
    // Starts from Generic with an EQ name score of 0.5 and a reference in place. The measured
    // response and the mapped controls then decide whether EQ is taken.
    auto in = baseInputs();
    in.profile = measurementProfileGeneric;
    in.subtype = measurementSubtypeNone;
    setProfileScore (in, measurementProfileEq, 0.5f);
    in.hasReference = true;
    return in;
}

void mapThreeBandGains (MeasuredComparisonInputs& in)
{
    // Names are in the padded lower-case form normaliseKeywordText produces; each control is
    // mapped with the value 2.0.
    for (const auto* name : { " band 1 gain ", " band 2 gain ", " band 3 gain " })
        in.mappedControls.push_back ({ name, 2.0f });
}
} // namespace

TEST (MeasuredComparison, NothingToGoOnChangesNothing)
{
    const auto outcome = runMeasuredComparison (baseInputs());
    EXPECT_FALSE (outcome.changed);
    EXPECT_FALSE (outcome.resetCapture);
    EXPECT_EQ (outcome.profile, measurementProfileEq);
}

TEST (MeasuredComparison, TimeBasedTargetsAreRedecidedBetweenDelayAndReverbWithoutAReset)
{
    struct Case
    {
        const char* what;
        std::function<void (MeasuredComparisonInputs&)> set;
        int from, expected;
    };

    // Each row adds one reading: a delay time, two separate echoes at indices 300 and 400, a decay
    // time, a run of 20 small values from index 270, or a delay score from the names. With nothing
    // added, the subtype stays as it was.
    const Case cases[] {
        { "delay time", [] (MeasuredComparisonInputs& in)
            { in.delayTimeMs = 120.0f; },
            measurementSubtypeReverb,
            measurementSubtypeDelay },
        { "two echoes", [] (MeasuredComparisonInputs& in)
            { in.impulseResponse[300] = 0.5f; in.impulseResponse[400] = -0.3f; },
            measurementSubtypeReverb,
            measurementSubtypeDelay },
        { "decay", [] (MeasuredComparisonInputs& in)
            { in.reverbDecay20Ms = 40.0f; },
            measurementSubtypeDelay,
            measurementSubtypeReverb },
        { "dense tail", [] (MeasuredComparisonInputs& in)
            { for (int i = 270; i < 290; ++i) in.impulseResponse[(size_t) i] = 0.1f; },
            measurementSubtypeDelay,
            measurementSubtypeReverb },
        { "delay names", [] (MeasuredComparisonInputs& in)
            { in.scores.addToSubtype (measurementSubtypeDelay, 0.5f); },
            measurementSubtypeReverb,
            measurementSubtypeDelay },
        { "undecided", [] (MeasuredComparisonInputs&) {}, measurementSubtypeReverb, measurementSubtypeReverb },
    };

    for (const auto& c : cases)
    {
        auto in = baseInputs();
        in.scores.categoryProfile = measurementProfileDynamics; // a specific category: only this stage acts
        in.profile = measurementProfileTimeBased;
        in.subtype = c.from;
        c.set (in);

        const auto outcome = runMeasuredComparison (in);
        EXPECT_EQ (outcome.profile, measurementProfileTimeBased) << c.what;
        EXPECT_EQ (outcome.subtype, c.expected) << c.what;
        // changed must be true exactly when the subtype moved. No row moves the profile, so the
        // capture is never reset.
        EXPECT_EQ (outcome.changed, c.expected != c.from) << c.what;
        EXPECT_FALSE (outcome.resetCapture) << c.what;
    }
}

TEST (MeasuredComparison, ASpecificCategorySkipsTheProfileEvidence)
{
    auto in = baseInputs();
    // With no category, a Restoration name score of 1.0 alone moves an EQ target. Setting any
    // category profile then turns the same evidence off.
    setProfileScore (in, measurementProfileRestoration, 1.0f);
    EXPECT_EQ (runMeasuredComparison (in).profile, measurementProfileRestoration);

    in.scores.categoryProfile = measurementProfileDynamics;
    EXPECT_FALSE (runMeasuredComparison (in).changed);
}

TEST (MeasuredComparison, TargetedLeadersWaitForTheSequenceAndMovesBetweenThemKeepTheCapture)
{
    auto in = baseInputs();
    setProfileScore (in, measurementProfileDynamics, 1.0f);
    // A ratio of 10 and 0.85 curve coverage back Dynamics, yet nothing changes until the sequence
    // has started.
    in.ratioLike = 10.0f;
    in.levelCurveCoverage = 0.85f;

    in.sequenceStarted = false;
    EXPECT_FALSE (runMeasuredComparison (in).changed);

    in.sequenceStarted = true;
    const auto outcome = runMeasuredComparison (in);
    EXPECT_TRUE (outcome.changed);
    EXPECT_EQ (outcome.profile, measurementProfileDynamics);
    EXPECT_FALSE (outcome.resetCapture); // EQ to Dynamics
}

TEST (MeasuredComparison, MovingIntoTimeBasedPicksItsSubtypeAndResetsTheCapture)
{
    auto in = baseInputs();
    setProfileScore (in, measurementProfileTimeBased, 1.0f);
    // A 500 ms decay makes the subtype Reverb. The move into Time-Based resets the capture, unlike
    // the move into Dynamics above.
    in.reverbDecay20Ms = 500.0f;

    in.sequenceStarted = false;
    EXPECT_FALSE (runMeasuredComparison (in).changed);

    in.sequenceStarted = true;
    const auto outcome = runMeasuredComparison (in);
    EXPECT_EQ (outcome.profile, measurementProfileTimeBased);
    EXPECT_EQ (outcome.subtype, measurementSubtypeReverb);
    EXPECT_TRUE (outcome.resetCapture);
}

TEST (MeasuredComparison, APlayedToneHeardElsewhereReadsAsPitchButASilentOutputDoesNot)
{
    auto in = baseInputs();
    setProfileScore (in, measurementProfilePitch, 0.5f);
    in.generatorType = 1; // Sine
    in.generatorFrequencyHz = 1000.0f;
    in.dominantFrequencyHz = 2000.0f; // an octave up

    // An octave between the played tone and the heard tone reads as pitch. The subtype picked is
    // Pitch Corrector, and the move resets the capture.
    const auto shifted = runMeasuredComparison (in);
    EXPECT_EQ (shifted.profile, measurementProfilePitch);
    EXPECT_EQ (shifted.subtype, measurementSubtypePitchCorrector);
    EXPECT_TRUE (shifted.resetCapture);

    in.dominantFrequencyHz = 0.0f;
    in.measuredRmsDb = -120.0f;
    // A silent output at -120 dB with no dominant tone gives no pitch evidence.
    EXPECT_FALSE (runMeasuredComparison (in).changed);

    in.dominantFrequencyHz = 2000.0f; // a stale tone reading over a silent output
    EXPECT_FALSE (runMeasuredComparison (in).changed);

    in.measuredRmsDb = -20.0f;
    in.traceMode = 3; // the recorder plays no tone
    EXPECT_FALSE (runMeasuredComparison (in).changed);
}

TEST (MeasuredComparison, MappedBandGainsLetAnEqualizerThrough)
{
    auto in = equalizerByName();
    // A 12 dB peak at index 80 is not enough by itself. The EQ name score also needs mapped band
    // gains before the change is made.
    in.magnitudeDb[80] = 12.0f;

    EXPECT_FALSE (runMeasuredComparison (in).changed);

    mapThreeBandGains (in);

    // A move from Generic to EQ keeps the capture.
    const auto outcome = runMeasuredComparison (in);
    EXPECT_TRUE (outcome.changed);
    EXPECT_EQ (outcome.profile, measurementProfileEq);
    EXPECT_FALSE (outcome.resetCapture);
}

TEST (MeasuredComparison, TheResponseSpansOnlyItsMeasuredPoints)
{
    // Points a log sweep has not reached yet are NaN: the span is that of the others, 12 dB
    // here whether the rest of the grid reads 0 dB or nothing at all.
    auto in = equalizerByName();
    mapThreeBandGains (in);

    auto unmeasured = in;
    // Every point is NaN except index 10 at 0 dB and, below, index 80 at 12 dB. The span is
    // therefore 12 dB, as in the fully measured copy.
    unmeasured.magnitudeDb.fill (std::numeric_limits<float>::quiet_NaN());
    unmeasured.groupDelayMs.fill (std::numeric_limits<float>::quiet_NaN());
    unmeasured.magnitudeDb[10] = 0.0f;

    for (auto* inputs : { &in, &unmeasured })
        inputs->magnitudeDb[80] = 12.0f;

    const auto measured = runMeasuredComparison (in);
    const auto partlyMeasured = runMeasuredComparison (unmeasured);
    EXPECT_TRUE (partlyMeasured.changed);
    EXPECT_EQ (partlyMeasured.profile, measured.profile);
    EXPECT_EQ (partlyMeasured.subtype, measured.subtype);

    // One measured point spans nothing: as if the whole response were flat.
    auto flat = in;
    flat.magnitudeDb[80] = 0.0f;
    auto single = unmeasured;
    // Clearing index 10 leaves only index 80. A single point spans 0 dB, so the outcome must match
    // a flat response.
    single.magnitudeDb[10] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (runMeasuredComparison (single).changed, runMeasuredComparison (flat).changed);
}
} // namespace measured_comparison_test
