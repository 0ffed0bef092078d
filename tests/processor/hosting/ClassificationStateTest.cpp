// The processor's classification of plug-in A: name evidence on load, the trace-control
// pair on every publish, and the reality check's capture reset.
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/FakePluginInstance.h"

#include <gtest/gtest.h>

namespace classification_state_test
{
using test_utils::FakeParameterSpec;
using test_utils::FakePluginInstance;

namespace
{
// Absolute tolerance for the target scores below, which are compared as floats with fractional
// values such as 1.0348.
constexpr float tolerance = 1.0e-5f;

/** A processor on a clock the test moves; the sequence's start shows every capture reset. */
class ClassificationFixture
{
public:
    // The meter's clock is replaced before prepareToPlay, so every time read from then on is the
    // fixture's `now`; the processor runs at 48 kHz in 256-sample blocks.
    ClassificationFixture()
    {
        processor.meter().setClockForTesting ([this]
            { return now; });
        processor.prepareToPlay (48000.0, 256);
    }

    // Each name becomes one parameter with the fake's default settings. The description's category
    // is overwritten with the given text, so classification sees that category rather than the
    // fake's own.
    void load (const char* name, const char* maker, const char* category, std::vector<const char*> parameterNames = {})
    {
        std::vector<FakeParameterSpec> specs;
        for (auto* parameterName : parameterNames)
        {
            FakeParameterSpec spec;
            spec.name = parameterName;
            specs.push_back (spec);
        }

        auto fake = std::make_unique<FakePluginInstance> (name, maker, std::move (specs));
        // The description is read before `fake` is moved into installTarget, which takes ownership
        // of the instance.
        auto description = fake->getPluginDescription();
        description.category = category;
        processor.targets().installTarget (std::move (fake), description);
    }

    // Only the two choice parameters change here; the classification follows them at the next
    // load, publish or reality check.
    void setControls (int traceFocus, int realityCheckMode)
    {
        processor.setChoiceParameterIndex ("trace_focus", traceFocus);
        processor.setChoiceParameterIndex ("reality_check_mode", realityCheckMode);
    }

    /** Moves the clock on, so that a capture reset from here on shows as a new sequence start. */
    void tick() { now += 1000.0; }

    // A capture reset restarts the probe sequence at the current clock time. Because tick() moves
    // `now` on, comparing this value before and after a step shows whether that step reset the
    // capture.
    double sequenceStart() const { return processor.probeSource().getSequence().getStartMs(); }
    const MeasurementClassification& classification() const { return processor.classifier().getClassification(); }

    // Returns a copy of the last published report, as a consumer of the published snapshot would
    // see it.
    TraceReportSnapshot published() const
    {
        TraceReportSnapshot snapshot;
        return processor.publishing().copyOut (snapshot);
    }

    // The buffer is cleared before each block because processBlock works in place, so every block
    // starts from silence.
    void renderBlocks (int count)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        for (int i = 0; i < count; ++i)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    }

    // Declared before `processor`, so it is built first and destroyed last, outliving the clock
    // lambda that the processor holds.
    double now = 1000.0;
    BrivolanAudioProcessor processor;
};

// Compares every field against classificationFor (profile, subtype), including all
// maxStimulusRecipes slots, so a recipe left over from an earlier classification beyond the count
// still fails.
void expectClassification (const MeasurementClassification& actual, int profile, int subtype, const std::string& context)
{
    const auto expected = classificationFor (profile, subtype);

    EXPECT_EQ (actual.measurementProfile, expected.measurementProfile) << context;
    EXPECT_EQ (actual.measurementSubtype, expected.measurementSubtype) << context;
    EXPECT_EQ (actual.measurementSupport, expected.measurementSupport) << context;
    EXPECT_EQ (actual.metricSet, expected.metricSet) << context;
    EXPECT_EQ (actual.stimulusRecipeCount, expected.stimulusRecipeCount) << context;

    for (int i = 0; i < maxStimulusRecipes; ++i)
        EXPECT_EQ (actual.stimulusRecipes[i], expected.stimulusRecipes[i]) << context << ", recipe slot " << i;
}

/** All zero, as after construction and after unloading A. */
void expectUnclassified (const MeasurementClassification& c)
{
    // Recipe slots are checked one by one below, not only the count.
    EXPECT_EQ (c.measurementProfile, measurementProfileGeneric);
    EXPECT_EQ (c.measurementSupport, measurementSupportUnsupported);
    EXPECT_EQ (c.measurementSubtype, measurementSubtypeNone);
    EXPECT_EQ (c.metricSet, metricSetNone);
    EXPECT_EQ (c.stimulusRecipeCount, 0);

    for (const auto recipe : c.stimulusRecipes)
        EXPECT_EQ (recipe, stimulusRecipeNone);
}
} // namespace

//==============================================================================
TEST (ClassificationState, EveryTraceControlPairSetsItsProfileAndSubtypeOnPublish)
{
    // The category "Fx" carries no type evidence, so only the trace controls can decide the pair.
    ClassificationFixture f;
    f.load ("Anything", "Fake Works", "Fx");

    // trace_focus 7 (parameter probe) reads as Comp, so the mode decides as for 0..3 and 6.
    for (int focus = 0; focus <= 7; ++focus)
    {
        for (int mode = 0; mode <= 3; ++mode)
        {
            // Indexed by reality_check_mode. For example, mode 2 gives TimeBased/Reverb unless the
            // focus is Limiter or Saturation, which override the mode.
            static constexpr std::pair<int, int> byMode[] {
                { measurementProfileEq, measurementSubtypeEqualizer },
                { measurementProfileDynamics, measurementSubtypeCompressor },
                { measurementProfileTimeBased, measurementSubtypeReverb },
                { measurementProfileHarmonic, measurementSubtypeSaturator },
            };

            // A Limiter focus with mode 2 expects Dynamics/Limiter, not TimeBased/Reverb; a
            // Saturation focus gives Harmonic/Saturator whatever the mode.
            auto expected = byMode[mode];
            if (focus == traceFocusLimiter)
                expected = { measurementProfileDynamics, measurementSubtypeLimiter };
            if (focus == traceFocusSaturation)
                expected = { measurementProfileHarmonic, measurementSubtypeSaturator };

            f.setControls (focus, mode);
            // Both the classifier's live state and the snapshot it published must carry the pair.
            // That is 32 combinations in all: 8 focus values by 4 modes.
            f.processor.refreshAndPublish (true);

            const auto context = "trace_focus " + std::to_string (focus) + ", reality_check_mode " + std::to_string (mode);
            expectClassification (f.classification(), expected.first, expected.second, context);
            expectClassification (f.published().classification, expected.first, expected.second, context + ", published");
        }
    }
}

TEST (ClassificationState, LoadingSetsThePairOfTheTraceControlsAtOnce)
{
    ClassificationFixture f;
    // The controls are set before loading, so the load itself must apply them, overriding the
    // Dynamics category that follows.
    f.setControls (traceFocusReverb, 2);
    f.load ("Bus Compressor", "Fake Works", "Fx|Dynamics");

    // The category says Dynamics; the trace controls decide.
    expectClassification (f.classification(), measurementProfileTimeBased, measurementSubtypeReverb, "after load");
    EXPECT_EQ (f.classification().metricSet, metricSetReverbCore);
    EXPECT_EQ (f.classification().stimulusRecipes[0], stimulusRecipeImpulseTail);
    EXPECT_EQ (f.classification().stimulusRecipes[1], stimulusRecipeBurstDecay);
}

TEST (ClassificationState, LimiterButtonGivesDynamicsLimiterAndRepeatedPublishesNeverResetTheCapture)
{
    ClassificationFixture f;
    f.setControls (traceFocusLimiter, 1);
    f.load ("Anything", "Fake Works", "Fx");
    // Taken right after load. Every later step runs after a tick, so any reset would stamp a later
    // time.
    const auto start = f.sequenceStart();

    for (int i = 0; i < 5; ++i)
    {
        f.tick();
        // Alternates the publish flag (true, false, true, ...) so both kinds of publish are shown
        // not to reset the capture while the controls stay put.
        f.processor.refreshAndPublish (i % 2 == 0);
        f.renderBlocks (2);
        // Offline ticks between rendered blocks must not reset the capture either.
        f.processor.runOfflineTick();
    }

    const auto& c = f.classification();
    EXPECT_EQ (c.measurementProfile, measurementProfileDynamics);
    EXPECT_EQ (c.measurementSubtype, measurementSubtypeLimiter);
    EXPECT_EQ (c.measurementSupport, measurementSupportTargeted);
    EXPECT_EQ (c.metricSet, metricSetDynamicsCore);
    EXPECT_EQ (c.stimulusRecipeCount, 2);
    EXPECT_EQ (c.stimulusRecipes[0], stimulusRecipeLevelSweep);
    EXPECT_EQ (c.stimulusRecipes[1], stimulusRecipeBurstEnvelope);
    EXPECT_EQ (c.stimulusRecipes[2], stimulusRecipeNone);

    EXPECT_EQ (f.sequenceStart(), start) << "a publish with unchanged controls reset the capture";
}

TEST (ClassificationState, RealityCheckOffThePairResetsTheCaptureExactlyOnce)
{
    ClassificationFixture f;
    f.setControls (traceFocusEq, 0);
    f.load ("Anything", "Fake Works", "Fx");
    f.tick();
    f.processor.refreshAndPublish (true);
    // The baseline start after the first publish has fixed Eq/Equalizer from the controls.
    const auto loadedAt = f.sequenceStart();

    // The trace type changes after a publish has set the classification from the controls.
    f.setControls (traceFocusReverb, 2);
    f.tick();
    const auto changedAt = f.now;
    // The published snapshot still carries Eq/Equalizer from the last publish, so the check finds
    // it off the pair now on the controls and reclassifies.
    f.processor.classifier().runRealityCheck (f.published());

    expectClassification (f.classification(), measurementProfileTimeBased, measurementSubtypeReverb, "after the check");
    // The two times must differ, otherwise the next assertion could not tell a reset from no
    // reset.
    EXPECT_NE (loadedAt, changedAt);
    EXPECT_EQ (f.sequenceStart(), changedAt) << "the check that changed the classification did not reset the capture";

    // Each round moves the clock before running the check and the publish, so a second reset would
    // leave a start later than changedAt.
    for (int i = 0; i < 3; ++i)
    {
        f.tick();
        f.processor.classifier().runRealityCheck (f.published());
        f.processor.refreshAndPublish (true);
        f.renderBlocks (1);
    }

    EXPECT_EQ (f.sequenceStart(), changedAt) << "the capture was reset again with the classification on the pair";
    expectClassification (f.published().classification, measurementProfileTimeBased, measurementSubtypeReverb, "published");
}

TEST (ClassificationState, APublishTakesChangedControlsBeforeItsRealityCheckSoItDoesNotReset)
{
    ClassificationFixture f;
    f.setControls (traceFocusComp, 1);
    f.load ("Anything", "Fake Works", "Fx");
    const auto start = f.sequenceStart();

    // No reality check runs between this change and the publish, so the publish must apply the new
    // pair itself before its check compares.
    f.setControls (traceFocusSaturation, 0);
    f.tick();
    f.processor.refreshAndPublish (true);

    expectClassification (f.classification(), measurementProfileHarmonic, measurementSubtypeSaturator, "after publish");
    // Unchanged despite the tick: a publish that moves the classification onto the pair does not
    // reset the capture.
    EXPECT_EQ (f.sequenceStart(), start);
}

TEST (ClassificationState, WithoutPluginANeitherStepChangesAnything)
{
    ClassificationFixture f;
    const auto start = f.sequenceStart();

    // Every classification path is driven, for each mode, with no plug-in loaded. None may
    // classify or reset the capture.
    for (int mode = 0; mode <= 3; ++mode)
    {
        f.setControls (traceFocusLimiter, mode);
        f.tick();
        f.processor.classifier().selectProfileFromTraceFocus();
        f.processor.classifier().runRealityCheck (f.published());
        f.processor.refreshAndPublish (true);
    }

    expectUnclassified (f.classification());
    expectUnclassified (f.published().classification);
    EXPECT_EQ (f.sequenceStart(), start);
}

TEST (ClassificationState, SettingAProfileWithoutSubtypeTakesItFromTheCategoryAndName)
{
    ClassificationFixture f;

    // Without A both texts are empty: the profile alone decides.
    f.processor.classifier().setMeasurementClassification (measurementProfileDynamics, measurementSubtypeNone);
    EXPECT_EQ (f.classification().measurementSubtype, measurementSubtypeCompressor);

    // The "Fx|Delay" category steers the TimeBased profile to Delay rather than Reverb.
    f.load ("Tape Unit", "Fake Works", "Fx|Delay");
    f.processor.classifier().setMeasurementClassification (measurementProfileTimeBased, measurementSubtypeNone);

    const auto& delay = f.classification();
    EXPECT_EQ (delay.measurementSubtype, measurementSubtypeDelay);
    EXPECT_EQ (delay.measurementSupport, measurementSupportBaseline);
    EXPECT_EQ (delay.metricSet, metricSetDelayCore);
    // ASSERT rather than EXPECT, so the recipe slots are read only when the count says three are
    // filled.
    ASSERT_EQ (delay.stimulusRecipeCount, 3);
    EXPECT_EQ (delay.stimulusRecipes[0], stimulusRecipeImpulseTail);
    EXPECT_EQ (delay.stimulusRecipes[1], stimulusRecipeFeedbackTrace);
    EXPECT_EQ (delay.stimulusRecipes[2], stimulusRecipeModulatedTone);

    // Instrument has no subtype to take. It ends unsupported, with the shared metric set and no
    // recipes.
    f.processor.classifier().setMeasurementClassification (measurementProfileInstrument, measurementSubtypeNone);

    const auto& instrument = f.classification();
    EXPECT_EQ (instrument.measurementProfile, measurementProfileInstrument);
    EXPECT_EQ (instrument.measurementSubtype, measurementSubtypeNone);
    EXPECT_EQ (instrument.measurementSupport, measurementSupportUnsupported);
    EXPECT_EQ (instrument.metricSet, metricSetSharedObservables);
    EXPECT_EQ (instrument.stimulusRecipeCount, 0);
}

//==============================================================================
TEST (TargetScores, LoadingACompressorFillsTheScoresAndUnloadingClearsThem)
{
    ClassificationFixture f;
    f.setControls (traceFocusComp, 1);
    // The Dynamics category and the four parameter names both feed the scores checked below.
    f.load ("Bus Compressor", "Fake Works", "Fx|Dynamics", { "Threshold", "Ratio", "Attack", "Release" });

    const auto& scores = f.processor.classifier().getScores();
    EXPECT_EQ (scores.categoryProfile, measurementProfileDynamics);
    EXPECT_EQ (scores.categorySubtype, measurementSubtypeCompressor);
    EXPECT_NEAR (scores.profile (measurementProfileDynamics), 1.0348f, tolerance);
    EXPECT_NEAR (scores.subtype (measurementSubtypeCompressor), 0.564f, tolerance);
    // The profile guessed from these scores agrees with the category.
    EXPECT_EQ (guessProfileFromScores (scores), measurementProfileDynamics);

    // Unloading must zero both score arrays and the category pair, and clear the classification
    // both live and published.
    f.processor.targets().unloadTarget();

    const auto& cleared = f.processor.classifier().getScores();
    EXPECT_EQ (cleared.categoryProfile, 0);
    EXPECT_EQ (cleared.categorySubtype, 0);
    for (const auto value : cleared.profileScores)
        EXPECT_EQ (value, 0.0f);
    for (const auto value : cleared.subtypeScores)
        EXPECT_EQ (value, 0.0f);

    expectUnclassified (f.classification());
    expectUnclassified (f.published().classification);
}

TEST (TargetScores, ReloadingScoresTheNewTargetAlone)
{
    ClassificationFixture f;
    // A compressor is loaded first, so that scores from it would show if they survived the reload.
    f.load ("Bus Compressor", "Fake Works", "Fx|Dynamics", { "Threshold", "Ratio" });
    f.load ("Room Verb", "", "Fx|Reverb");

    const auto& scores = f.processor.classifier().getScores();
    EXPECT_EQ (scores.categoryProfile, measurementProfileTimeBased);
    EXPECT_EQ (scores.categorySubtype, measurementSubtypeReverb);
    EXPECT_NEAR (scores.subtype (measurementSubtypeReverb), 0.72f, tolerance);
    EXPECT_NEAR (scores.profile (measurementProfileTimeBased), 0.61f, tolerance);
    // Exact zeros: nothing from the compressor's scores is added to the reverb's.
    EXPECT_EQ (scores.profile (measurementProfileDynamics), 0.0f);
    EXPECT_EQ (scores.subtype (measurementSubtypeCompressor), 0.0f);
}

TEST (TargetScores, OutsideTheHostedSetUpClearNameEvidenceStandsInForAnUncoveredProfile)
{
    ClassificationFixture f;
    f.load ("Room Verb", "", "Fx|Reverb");

    // Generic is not covered in this set-up, so the name evidence (Reverb score 0.72) stands in as
    // TimeBased.
    f.processor.classifier().setMeasurementClassification (measurementProfileGeneric, measurementSubtypeNone);
    f.processor.link().forceModeForTesting (traceModeLinkedGenerator);

    EXPECT_EQ (f.processor.probeSource().getEffectiveMeasurementProfile(), measurementProfileTimeBased);
    // The reverb pass lasts 8.0 s, against 13.0 s for the generic sequence once the evidence is
    // gone.
    EXPECT_DOUBLE_EQ (f.processor.probeSource().getSequenceDuration(), 8.0) << "the Reverb score should pick the reverb pass";

    // A covered profile stands as classified.
    f.processor.classifier().setMeasurementClassification (measurementProfileEq, measurementSubtypeNone);
    EXPECT_EQ (f.processor.probeSource().getEffectiveMeasurementProfile(), measurementProfileEq);

    // Without evidence there is nothing to stand in.
    f.processor.targets().unloadTarget();
    // The mode is forced again after unloading, so this reading is taken in the same
    // linked-generator mode as the first.
    f.processor.link().forceModeForTesting (traceModeLinkedGenerator);
    EXPECT_EQ (f.processor.probeSource().getEffectiveMeasurementProfile(), measurementProfileGeneric);
    EXPECT_DOUBLE_EQ (f.processor.probeSource().getSequenceDuration(), 13.0);
}
} // namespace classification_state_test
