/*
 * Tests the probe engine, candidate collection and scoring, and the automatic mapping run against
 * a fake hosted plugin. ProbeBench prepares a ProbeFakePlugin the way the processor prepares its
 * hosted instances, then builds an engine whose target lambda returns the bench's ProbeTarget on
 * each call. Measurement tests check tone levels, block sizing, NaN handling, mono outputs and
 * argument checks. Mapping tests start with runAutomaticParameterMapping, step with
 * advanceParameterMapping, and read results, summaries and progress through getState(). After each
 * run they compare the fake's state with the baseline captured before it.
 */
#include "processor/BrivolanAudioProcessor.h"
#include "processor/mapping/MappingCandidates.h"
#include "processor/mapping/ParameterProbeEngine.h"
#include "test_utils/ProbeFakePlugin.h"

#include <gtest/gtest.h>

#include <climits>

namespace parameter_probe_test
{
using test_utils::bandOneBell;
using test_utils::ProbeFakeBehaviour;
using test_utils::ProbeFakePlugin;
using test_utils::threeBandEq;

namespace
{
/** A fake prepared as the processor prepares its hosted instances, and an engine measuring through it. */
struct ProbeBench
{
    // Members initialise in declaration order, so fake exists before target takes fake.get(), and
    // lock exists before the engine binds it by reference. Reordering the fields below would break
    // this.
    ProbeBench (std::vector<test_utils::FakeParameterSpec> specs, ProbeFakeBehaviour behaviour, double rate = 48000.0, int hostBlock = 512)
        : fake (std::make_unique<ProbeFakePlugin> (std::move (specs), std::move (behaviour)))
        , target { fake.get(), nullptr, rate, hostBlock }
    {
        // A host block of 0 is prepared as 512. The block-length test later uses the same fallback
        // for preparedBlock.
        HostedTargets::prepareInstance (*fake, rate, hostBlock > 0 ? hostBlock : 512);
        // A still clock: a read's consistency weighs how alike two moves cost, which a busy machine would sway.
        engine.setClock ([]
            { return 0.0; });
    }

    std::unique_ptr<ProbeFakePlugin> fake;
    ProbeTarget target;
    juce::CriticalSection lock;
    // The lambda returns the current target by value on each call. Changing bench.target
    // afterwards, such as setting sampleRate to 0, therefore affects the next measurement.
    ParameterProbeEngine engine { lock, [this]
        { return target; } };
};

ProbeFakeBehaviour gainOf (float db)
{
    ProbeFakeBehaviour behaviour;
    behaviour.gainDb = db;
    return behaviour;
}

} // namespace

//==============================================================================
TEST (ProbeMeasurement, UnityAndPlusSixFakesReadTheirGainAtEveryToneRateAndBlockSize)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto block : { 256, 512, 1024 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (block) + " samples");
            ProbeBench unity ({}, gainOf (0.0f), rate, block);
            // 20 * log10(2) is about 6.02 dB, which is the per-tone difference expected below.
            ProbeBench louder ({}, gainOf (20.0f * std::log10 (2.0f)), rate, block); // twice the amplitude

            // A one-byte state, with parameter index -1 and value 0.0f, is passed when no control
            // is to be moved.
            const auto a = unity.engine.probeControlResponse (juce::MemoryBlock ("x", 1), -1, 0.0f);
            const auto b = louder.engine.probeControlResponse (juce::MemoryBlock ("x", 1), -1, 0.0f);

            ASSERT_TRUE (a.valid);
            ASSERT_TRUE (b.valid);

            for (int i = 0; i < ProbeResponse::toneCount; ++i)
            {
                // A -18 dB peak sine reads -18 - 3.01 = -21.01 dB because levels are RMS, as the
                // fit test below shows with 0.5 / sqrt(2).
                EXPECT_NEAR (a.toneLevelsDb[i], -21.0f, 0.1f) << a.toneFrequencies[i] << " Hz";
                EXPECT_NEAR (b.toneLevelsDb[i] - a.toneLevelsDb[i], 6.02f, 0.01f) << a.toneFrequencies[i] << " Hz";
            }

            EXPECT_LT (a.residuePercent, 0.01f);
            EXPECT_NEAR (a.levelDependencyDb, 0.0f, 0.01f);
            EXPECT_NEAR (a.lowBandMeanDb, -21.0f, 0.1f);
            EXPECT_NEAR (a.highBandMeanDb, -21.0f, 0.1f);
        }
    }
}

// A pure sine with a known phase must come back exact from analyseProbeTone, even over a fraction
// of a period.
TEST (ProbeMeasurement, FitReadsAToneThatFillsNoWholePeriod)
{
    // 31.5 Hz at 96 kHz in 3 x 256 samples is a quarter of a period; a single-bin sum reads it 5.5 dB low.
    std::vector<float> capture (768);
    for (size_t k = 0; k < capture.size(); ++k)
        capture[k] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 31.5 * (double) k / 96000.0 + 0.3);

    // The expected level is 20 * log10(0.5 / sqrt(2)), about -9.03 dB, which is the RMS of
    // amplitude 0.5. The phase of 0.3 rad should read about 17.19 degrees.
    const auto reading = analyseProbeTone (capture, 31.5, 96000.0);

    EXPECT_TRUE (reading.valid);
    EXPECT_NEAR (reading.levelDb, 20.0f * std::log10 (0.5f / std::sqrt (2.0f)), 0.001f);
    EXPECT_NEAR (reading.phaseDeg, 0.3f * 180.0f / juce::MathConstants<float>::pi, 0.01f);
    EXPECT_LT (reading.residuePercent, 0.001f);
}

TEST (ProbeMeasurement, BlockLengthAndWarmUpFollowTheHostAndTheLatency)
{
    struct Case
    {
        int hostBlock, latency, block, warmUp;
    };

    // Host blocks of 64 and 4096 become 256 and 1024, and a host block of 0 becomes 512. At 512
    // samples per block, warm-up rises from 4 blocks with no latency to 6 at 1100 samples and 12
    // at 20000 samples.
    for (const auto& c : { Case { 64, 0, 256, 4 }, Case { 4096, 0, 1024, 4 }, Case { 0, 0, 512, 4 }, Case { 512, 20000, 512, 12 }, Case { 512, 1100, 512, 6 } })
    {
        SCOPED_TRACE ("host block " + juce::String (c.hostBlock) + ", latency " + juce::String (c.latency));
        EXPECT_EQ (probeBlockLength (c.hostBlock), c.block);
        EXPECT_EQ (probeWarmUpBlocks (c.latency, c.block), c.warmUp);

        auto behaviour = gainOf (0.0f);
        behaviour.latencySamples = c.latency;
        ProbeBench bench ({}, behaviour, 48000.0, c.hostBlock);
        const auto preparedBlock = c.hostBlock > 0 ? c.hostBlock : 512;

        const auto reading = bench.engine.measureProbeTone (juce::MemoryBlock ("x", 1), 1000.0f, -18.0f, -1, 0.0f);

        EXPECT_TRUE (reading.valid);
        // Two silent warm-up blocks, the tone's warm-up and three captured blocks, each in the pieces the fake was prepared for.
        const auto pieces = (c.block + juce::jmin (c.block, preparedBlock) - 1) / juce::jmin (c.block, preparedBlock);
        EXPECT_EQ (bench.fake->renderedBlocks, (2 + c.warmUp + 3) * pieces);
        // The fake must never be asked to render more samples than it was prepared for.
        EXPECT_LE (bench.fake->largestRenderedBlock, preparedBlock);
    }

    // A 10 Hz request rises to 20 Hz, and 16 kHz at 32 kHz falls to 0.475 * 32000 = 15200 Hz.
    EXPECT_EQ (probeToneFrequency (10.0, 48000.0), 20.0);
    EXPECT_EQ (probeToneFrequency (16000.0, 32000.0), 15200.0);
}

TEST (ProbeMeasurement, ANotANumberOnTheEleventhToneKeepsTheFirstTen)
{
    auto behaviour = gainOf (0.0f);
    // Tones 0 to 9 use blocks 0 to 89, so only the eleventh tone renders NaN.
    behaviour.nanBlock = [] (int block)
    { return block >= 90 && block < 99; }; // nine blocks per tone at 48 kHz / 512
    ProbeBench bench ({}, behaviour);

    const auto response = bench.engine.probeControlResponse (juce::MemoryBlock ("x", 1), -1, 0.0f);

    // One bad tone makes the whole response invalid. The ten levels already read are kept, the
    // remaining levels stay 0, and both band means stay at their -120 dB default.
    EXPECT_FALSE (response.valid);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR (response.toneLevelsDb[i], -21.0f, 0.1f);
    for (int i = 10; i < ProbeResponse::toneCount; ++i)
        EXPECT_EQ (response.toneLevelsDb[i], 0.0f);
    EXPECT_EQ (response.lowBandMeanDb, -120.0f);
    EXPECT_EQ (response.highBandMeanDb, -120.0f);
}

TEST (ProbeMeasurement, MonoInstanceIsMeasuredOnItsOwnOutputOnly)
{
    const auto mono = test_utils::FakePluginInstance::BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::mono(), true)
                          .withOutput ("Output", juce::AudioChannelSet::mono(), true);
    auto fake = std::make_unique<ProbeFakePlugin> (std::vector<test_utils::FakeParameterSpec> {}, gainOf (0.0f), mono);
    HostedTargets::prepareInstance (*fake, 48000.0, 512);
    juce::CriticalSection lock;
    ParameterProbeEngine engine (lock, [&fake]
        { return ProbeTarget { fake.get(), nullptr, 48000.0, 512 }; });

    // The second channel of the rendered buffer carries the tone it was fed, not an output: averaging it in would read 0 dB off.
    const auto reading = engine.measureProbeTone (juce::MemoryBlock ("x", 1), 1000.0f, -18.0f, -1, 0.0f);

    // The mono instance must read the same -21 dB as the stereo fakes.
    EXPECT_NEAR (reading.levelDb, -21.0f, 0.05f);
}

// When the target has no instance, each call fails before touching anything. The tone level falls
// to -120 dB.
TEST (ProbeMeasurement, WithoutTheMirroredInstanceEveryOperationReturnsAtOnce)
{
    juce::CriticalSection lock;
    ParameterProbeEngine engine (lock, []
        { return ProbeTarget {}; });
    const juce::MemoryBlock state ("x", 1);

    EXPECT_FALSE (engine.setProbeInstanceParameter (0, 0.5f));
    EXPECT_FALSE (engine.warmUpMirroredInstance (2));
    EXPECT_TRUE (engine.applyMoveToState (state, -1, 0.0f).isEmpty());
    EXPECT_FALSE (engine.measureProbeTone (state, 1000.0f, -18.0f, -1, 0.0f).valid);
    EXPECT_EQ (engine.measureProbeTone (state, 1000.0f, -18.0f, -1, 0.0f).levelDb, -120.0f);
    EXPECT_FALSE (engine.probeControlResponse (state, -1, 0.0f).valid);

    // The second settings field becomes mappingFingerprint, as the failed-start test shows with
    // 42.
    engine.runAutomaticParameterMapping ({ true, 1, 0 });
    // Without an instance the run is not even marked done, unlike the failed starts below, which
    // finish with a summary.
    EXPECT_FALSE (engine.getState().mappingDone);
    EXPECT_FALSE (engine.getState().mappingRunning);
}

TEST (ProbeMeasurement, MovesAndParametersAreCheckedAgainstTheInstance)
{
    ProbeBench bench ({ test_utils::dbParameter ("Gain") }, ProbeFakeBehaviour {});
    const auto state = bench.fake->currentState();

    // With a single parameter, index 1 and index -1 are both out of range.
    EXPECT_FALSE (bench.engine.setProbeInstanceParameter (1, 0.5f));
    EXPECT_FALSE (bench.engine.setProbeInstanceParameter (-1, 0.5f));
    // A value of 1.5 is accepted, and the value the fake reads back is 1.0.
    EXPECT_TRUE (bench.engine.setProbeInstanceParameter (0, 1.5f));
    EXPECT_EQ (bench.fake->getParameters()[0]->getValue(), 1.0f);
    // Zero warm-up blocks are refused even when an instance is present.
    EXPECT_FALSE (bench.engine.warmUpMirroredInstance (0));

    // Index 3 does not exist, so no state is produced.
    EXPECT_TRUE (bench.engine.applyMoveToState (state, 3, 0.5f).isEmpty());
    const auto moved = bench.engine.applyMoveToState (state, 0, 0.75f);
    // The fake's state is the raw float of its one parameter, so the moved state holds exactly
    // 0.75.
    ASSERT_EQ (moved.getSize(), sizeof (float));
    EXPECT_EQ (static_cast<const float*> (moved.getData())[0], 0.75f);

    // The move is checked here as well: index 4 gives an invalid reading. An empty state and a
    // zero sample rate (set through the target lambda) also give invalid readings.
    EXPECT_FALSE (bench.engine.measureProbeTone (state, 1000.0f, -18.0f, 4, 0.5f).valid);
    EXPECT_FALSE (bench.engine.measureProbeTone ({}, 1000.0f, -18.0f, -1, 0.0f).valid);

    bench.target.sampleRate = 0.0;
    EXPECT_FALSE (bench.engine.measureProbeTone (state, 1000.0f, -18.0f, -1, 0.0f).valid);
}

//==============================================================================
TEST (MappingCandidates, TrailingBandNumber)
{
    struct Case
    {
        const char* text;
        int expected;
    };

    // The expected numbers are those paired with the word "band", and the later one wins: " eq 3
    // band 12 " gives 12 and " 10 band " gives 10. An overflowing number saturates to INT_MAX, and
    // an overflowing number before a later "band 7" does not block the 7. Text with no band number
    // gives -1.
    for (const auto& c : { Case { " band 2 gain ", 2 }, Case { " eq 3 band 12 freq ", 12 }, Case { " gain ", -1 }, Case { " 10 band ", 10 }, Case { " band ", -1 }, Case { " 2nd band 3 ", 3 }, Case { " band 12345678901234567890 ", INT_MAX }, Case { " 12345678901234567890 band 7 ", 7 }, Case { "", -1 } })
        EXPECT_EQ (parseTrailingBandNumber (c.text), c.expected) << c.text;
}

TEST (MappingCandidates, RoleScoreLeansTowardTheRealityCheckMode)
{
    struct Case
    {
        const char* name;
        const char* label;
        int steps, mode;
        float expected;
    };

    // Each expected score is written as its sum of contributions. The 0.6 term appears in every
    // case with 100 or more steps and is absent at 20 and 30 steps. Decay's 2.6 * 0.0 shows a
    // mode-related term dropping out for mode 7.
    for (const auto& c : { Case { "Band 2 Gain", "dB", 1000, 0, 5.2f + 4.8f + 1.0f + 2.4f + 0.6f },
             Case { "Band 2 Gain", "dB", 20, 1, 5.2f + 4.8f + 1.0f - 2.8f },
             Case { "Threshold", "dB", 100, 1, 4.6f + 1.0f + 2.6f + 0.6f },
             Case { "Q", "", 100, 0, 2.8f - 0.9f + 2.4f + 0.6f },
             Case { "Output Trim", "dB", 100, -3, -1.4f + 1.0f - 2.8f + 0.6f },
             Case { "Decay", "ms", 100, 7, 3.8f + 0.9f + 2.6f * 0.0f - 2.8f + 0.6f },
             Case { "Mix", "%", 30, 2, -1.4f + 0.6f + 2.6f } })
        EXPECT_NEAR (scoreControlRole (c.steps, normaliseKeywordText (c.name), c.label, c.mode), c.expected, 1.0e-5f) << c.name << " mode " << c.mode;
}

TEST (MappingCandidates, TwelveParameterEqRanksGainsFirstWithTheirBandLinksAndKeepsEight)
{
    // threeBandEq lays each band out as gain, frequency, Q and switch at indices 4b to 4b+3. For
    // band 2 that gives 4, 5, 6 and 7, as the links checked below confirm.
    ProbeFakePlugin fake (threeBandEq(), ProbeFakeBehaviour {});

    const auto candidates = collectMappingCandidates (fake.getParameters(), 0);

    std::vector<int> order;
    for (const auto& c : candidates)
        order.push_back (c.parameterIndex);

    // Gains 14.6, Qs 10.3, Freqs 9.6 (each with the band's switch); the third Freq is the ninth and is dropped.
    EXPECT_EQ (order, (std::vector<int> { 0, 4, 8, 2, 6, 10, 1, 5 }));

    const auto& gain2 = candidates[1];
    EXPECT_EQ (gain2.name, "Band 2 Gain");
    EXPECT_EQ (gain2.bandNumber, 2);
    EXPECT_EQ (gain2.enableParameterIndex, 7);
    EXPECT_EQ (gain2.frequencyParameterIndex, 5);
    EXPECT_EQ (gain2.qParameterIndex, 6);
    EXPECT_NEAR (gain2.roleScore, 14.6f, 1.0e-4f);
    EXPECT_NEAR (gain2.neutralValue, 0.5f, 0.01f);
    EXPECT_NEAR (gain2.plusSixValue, 0.75f, 0.01f);
    EXPECT_NEAR (gain2.minusSixValue, 0.25f, 0.01f);
    EXPECT_NEAR (gain2.frequencyProbeValue, std::log (50.0f) / std::log (1000.0f), 0.01f);
    EXPECT_NEAR (gain2.qProbeValue, std::log (7.0f) / std::log (100.0f), 0.01f);
    // The probe step of 0.08 is the same step the sweep test below uses when moving from 0.95.
    EXPECT_FLOAT_EQ (gain2.probeStep, 0.08f);

    // Only gain controls carry role values and companions.
    const auto& q1 = candidates[3];
    EXPECT_EQ (q1.name, "Band 1 Q");
    EXPECT_EQ (q1.enableParameterIndex, 3);
    // -1.0 for neutralValue and -1 for frequencyParameterIndex mark a candidate without role
    // values or companions.
    EXPECT_EQ (q1.neutralValue, -1.0f);
    EXPECT_EQ (q1.frequencyParameterIndex, -1);
}

TEST (MappingCandidates, ControlsThatAreNoCandidates)
{
    struct Case
    {
        const char* what;
        test_utils::FakeParameterSpec spec;
    };

    auto steps16 = test_utils::dbParameter ("Gain");
    steps16.numSteps = 16;
    auto meter = test_utils::dbParameter ("Gain");
    meter.category = juce::AudioProcessorParameter::outputMeter;
    auto meta = test_utils::dbParameter ("Gain");
    meta.isMeta = true;
    auto fixed = test_utils::dbParameter ("Gain");
    fixed.isAutomatable = false;

    // Each spec is tested alone in its own fake, so any candidate at all would come from that
    // single control.
    for (const auto& c : { Case { "16 steps", steps16 }, Case { "meter category", meter }, Case { "meta", meta }, Case { "not automatable", fixed }, Case { "Output Meter", test_utils::dbParameter ("Output Meter") }, Case { "Oversampling", test_utils::dbParameter ("Oversampling") }, Case { "Mix Mode", test_utils::dbParameter ("Mix Mode") }, Case { "low role score", test_utils::dbParameter ("Output") }, Case { "no name", test_utils::dbParameter ("--") } })
    {
        ProbeFakePlugin fake ({ c.spec }, ProbeFakeBehaviour {});
        EXPECT_TRUE (collectMappingCandidates (fake.getParameters(), 0).empty()) << c.what;
    }

    // A mono switch is no enable switch; a second "Band 2 Frequency" leaves the first link.
    ProbeFakePlugin fake ({ test_utils::dbParameter ("Band 2 Gain"), test_utils::switchParameter ("Band 2 Mono"), test_utils::frequencyParameter ("Band 2 Freq"), test_utils::frequencyParameter ("Band 2 Frequency") },
        ProbeFakeBehaviour {});
    const auto candidates = collectMappingCandidates (fake.getParameters(), 0);
    ASSERT_FALSE (candidates.empty());
    EXPECT_EQ (candidates.front().name, "Band 2 Gain");
    // The mono switch is not linked as the band's enable switch.
    EXPECT_EQ (candidates.front().enableParameterIndex, -1);
    // The frequency link stays on index 2, the first match, and not on the later "Band 2
    // Frequency" at index 3.
    EXPECT_EQ (candidates.front().frequencyParameterIndex, 2);
}

//==============================================================================
TEST (ParameterMappingRun, FailedStartsSayWhy)
{
    // Every failed start must finish at once: done but not running, with no candidates, a summary
    // giving the reason, and the settings' fingerprint stored.
    struct Case
    {
        const char* what;
        std::vector<test_utils::FakeParameterSpec> specs;
        ProbeFakeBehaviour behaviour;
        const char* summary;
    };

    auto noState = ProbeFakeBehaviour {};
    noState.exposesState = false;
    auto silentNan = ProbeFakeBehaviour {};
    // With NaN in every rendered block, no baseline can be measured.
    silentNan.nanBlock = [] (int)
    { return true; };

    for (const auto& c : { Case { "no state", { test_utils::dbParameter ("Gain") }, noState, "Automatic parameter mapping is unavailable because this plugin did not expose a restorable state for the mirrored probe instance." },
             Case { "no baseline", { test_utils::dbParameter ("Gain") }, silentNan, "Automatic parameter mapping could not stabilise a safe baseline on the mirrored probe instance." },
             Case { "no candidates", { test_utils::dbParameter ("Bypass") }, ProbeFakeBehaviour {}, "Automatic parameter mapping did not find a stable set of safe continuous controls to probe on this plugin." } })
    {
        ProbeBench bench (c.specs, c.behaviour);
        bench.engine.runAutomaticParameterMapping ({ true, 42, 0 });

        const auto& state = bench.engine.getState();
        EXPECT_TRUE (state.mappingDone) << c.what;
        EXPECT_FALSE (state.mappingRunning) << c.what;
        EXPECT_TRUE (state.mappingCandidates.empty()) << c.what;
        EXPECT_EQ (state.parameterProbeSummary, c.summary) << c.what;
        EXPECT_EQ (state.mappingFingerprint, 42u) << c.what;

        // A failed start does not retry on the same settings, only on new ones.
        const auto restores = bench.fake->stateRestores;
        bench.engine.runAutomaticParameterMapping ({ true, 42, 0 });
        EXPECT_EQ (bench.fake->stateRestores, restores) << c.what;
    }
}

TEST (ParameterMappingRun, AGainControlIsReadWithItsClaimAndTheInstanceEndsAtTheBaseline)
{
    auto behaviour = ProbeFakeBehaviour {};
    behaviour.gainParameter = 0;
    ProbeBench bench ({ test_utils::dbParameter ("Output Gain", 0.375f) }, behaviour); // -3 dB now
    const auto baseline = bench.fake->currentState();

    // Starting only shortlists. The move is read on the next advanceParameterMapping call, which
    // handles one candidate per call.
    bench.engine.runAutomaticParameterMapping ({ true, 7, 0 });
    const auto& state = bench.engine.getState();
    ASSERT_TRUE (state.mappingRunning);
    EXPECT_EQ (state.mappingCandidates.size(), 1u);
    EXPECT_EQ (state.mappingControlName, "Output Gain");

    bench.engine.advanceParameterMapping();

    // state is a reference into the engine, so it already shows what the advance changed.
    EXPECT_FALSE (state.mappingRunning);
    EXPECT_TRUE (state.mappingDone);
    EXPECT_EQ (state.mappingProgress, 1.0f);
    ASSERT_EQ (state.mappingResults.size(), 1u);
    // After the move, the fake holds exactly the state it had before the run.
    EXPECT_EQ (bench.fake->currentState(), baseline);

    const auto& read = state.mappingResults.front().read;
    EXPECT_TRUE (read.claimChecked);
    EXPECT_TRUE (read.uniformShift);
    EXPECT_NEAR (read.observedChangeDb, read.claimedChangeDb, 0.02f);
    EXPECT_GT (read.confidence, 0.3f);
    EXPECT_NEAR (read.consistency, 1.0f, 1.0e-3f);
    EXPECT_TRUE (state.parameterProbeSummary.startsWith ("- Output Gain: ")) << state.parameterProbeSummary;
    // The strongest move is the role value -6 dB, measured against the control at 0 dB: the claim starts there, not at -3 dB.
    EXPECT_EQ (read.changeText, "Output Gain 0.0 dB -> -6.0 dB");
    EXPECT_NEAR (read.claimedChangeDb, -6.0f, 1.0e-4f);
}

TEST (ParameterMappingRun, ABandGainIsProbedWithItsSwitchAndCompanionsAndEveryExitRestoresTheBaseline)
{
    auto specs = threeBandEq();
    specs[3].value = 0.0f; // band 1 switched off: its gain only acts through the switch
    ProbeBench bench (specs, bandOneBell());
    const auto baseline = bench.fake->currentState();

    // Band 1 is switched off, so reading its gain depends on the engine also setting the band's
    // switch.
    bench.engine.runAutomaticParameterMapping ({ true, 9, 0 });
    auto& state = bench.engine.getState();
    ASSERT_TRUE (state.mappingRunning);
    ASSERT_EQ (state.mappingCandidates.size(), 8u);

    bench.engine.advanceParameterMapping(); // Band 1 Gain
    EXPECT_EQ (bench.fake->currentState(), baseline);
    // One of eight candidates is done, so progress is 1 / 8 = 0.125.
    EXPECT_FLOAT_EQ (state.mappingProgress, 0.125f);
    ASSERT_EQ (state.mappingResults.size(), 1u);

    const auto& read = state.mappingResults.front().read;
    EXPECT_TRUE (read.claimChecked);
    EXPECT_NEAR (read.displayedFrequencyHz, 1000.0f, 30.0f); // the nearest text the value search finds
    EXPECT_NEAR (read.displayedQ, 0.7f, 0.02f);
    EXPECT_GT (read.peakChangeDb, 5.0f);
    EXPECT_TRUE (read.focused);

    // An early exit (the band's switch cannot be set) also leaves the baseline.
    auto broken = state.mappingCandidates.front();
    // There is no parameter 40, so setting the switch fails before any measurement.
    broken.enableParameterIndex = 40;
    EXPECT_FALSE (bench.engine.readControlMove (broken, 0.9f, "Upward", false).valid);
    EXPECT_EQ (bench.fake->currentState(), baseline);

    // A time-out drops the running flag between steps: the instance is at the baseline already.
    state.mappingRunning = false;
    EXPECT_EQ (bench.fake->currentState(), baseline);
}

TEST (ParameterMappingRun, CandidatesWhoseMovesAllFailLeaveTheGateNote)
{
    auto behaviour = ProbeFakeBehaviour {};
    // Any gain value other than 0.5 makes the output unreadable, so every trial move fails.
    behaviour.poisonParameter = 0; // any move of the gain makes the output unreadable
    behaviour.poisonSafeValue = 0.5f;
    ProbeBench bench ({ test_utils::dbParameter ("Gain") }, behaviour);
    const auto baseline = bench.fake->currentState();

    bench.engine.runAutomaticParameterMapping ({ true, 3, 0 });
    bench.engine.advanceParameterMapping();

    const auto& state = bench.engine.getState();
    EXPECT_TRUE (state.mappingDone);
    EXPECT_TRUE (state.mappingResults.empty());
    EXPECT_EQ (state.mappingProgress, 1.0f);
    // A shortlist existed but no move passed, which gives a different summary from the
    // failed-start cases.
    EXPECT_EQ (state.parameterProbeSummary, "Automatic parameter mapping shortlisted controls on the mirrored probe instance, but every trial move failed the reliability gate, so no directional read is being shown.");
    EXPECT_EQ (bench.fake->currentState(), baseline);
}

TEST (ParameterMappingRun, SweepSkipsTargetsOutsideTheRange)
{
    ProbeBench bench ({ test_utils::dbParameter ("Level") }, ProbeFakeBehaviour {});
    // A mapping run is started first so the sweep has engine state to work with.
    bench.engine.runAutomaticParameterMapping ({ true, 1, 0 });

    MappingCandidate candidate;
    candidate.parameterIndex = 0;
    candidate.currentValue = 0.95f;
    candidate.probeStep = 0.08f;

    const auto restores = bench.fake->stateRestores;
    // 0.95 + 0.08 would be above 1, so the upward sweep returns invalid without measuring or
    // restoring anything.
    const auto up = bench.engine.sweepControlDirection (candidate, 1, "Upward");
    EXPECT_FALSE (up.valid);
    EXPECT_EQ (bench.fake->stateRestores, restores); // nothing measured

    const auto down = bench.engine.sweepControlDirection (candidate, -1, "Downward");
    EXPECT_TRUE (down.valid);
    EXPECT_TRUE (down.subtle); // the fake ignores "Level": every step stays subtle, so all four are tried
    // 0.87 is one step of 0.08 below 0.95.
    EXPECT_FLOAT_EQ (down.targetValue, 0.87f);
}
} // namespace parameter_probe_test
