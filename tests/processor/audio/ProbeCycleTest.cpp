// The processor's side of the parameter probe: the loader's gate on the mirrored instance, the
// offline tick's probe cycle through the test seam, and the reality check's gate on the
// measured comparison.
#include "classification/MeasuredComparison.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/ProbeFakePlugin.h"
#include "test_utils/ProcessorParameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace probe_cycle_test
{
using test_utils::bandOneBell;
using test_utils::ProbeFakeBehaviour;
using test_utils::ProbeFakePlugin;
using test_utils::threeBandEq;

namespace
{

/** A processor on a clock the test moves, with a fake EQ loaded as plug-in A. */
struct ProbeRig
{
    explicit ProbeRig (int focus)
    {
        processor.meter().setClockForTesting ([this]
            { return now.load(); });
        processor.prepareToPlay (48000.0, 512);
        setRaw ("trace_focus", (float) focus);

        auto fake = std::make_unique<ProbeFakePlugin> (threeBandEq(), bandOneBell());
        pluginA = fake.get();
        const auto description = fake->getPluginDescription();
        processor.targets().installTarget (std::move (fake), description);
    }

    void setRaw (const char* id, float raw)
    {
        test_utils::setRawParameter (processor.getParameterTree(), id, raw);
    }

    void tickAfter (double ms)
    {
        now.store (now.load() + ms);
        processor.runOfflineTick();
    }

    TraceReportSnapshot published() const
    {
        TraceReportSnapshot snapshot;
        return processor.publishing().copyOut (snapshot);
    }

    std::atomic<double> now { 1000.0 }; // read by the host thread that prepares the processor
    BrivolanAudioProcessor processor;
    ProbeFakePlugin* pluginA = nullptr;
};
} // namespace

TEST (ProbeCycle, TheLoaderMakesNoMirroredInstanceForAnyTraceFocus)
{
    for (int focus = 0; focus <= 6; ++focus)
    {
        ProbeRig rig (focus);
        EXPECT_FALSE (rig.processor.targets().hasMirroredProbe()) << focus;

        for (int tick = 0; tick < 4; ++tick)
            rig.tickAfter (2000.0);

        const auto snapshot = rig.published();
        EXPECT_FALSE (snapshot.mappingRunning) << focus;
        EXPECT_FALSE (snapshot.mappingDone) << focus;
        EXPECT_TRUE (snapshot.mappingStatusText.isEmpty()) << focus;
        EXPECT_TRUE (rig.processor.getParameterProbeEngine().getState().mappingCandidates.empty()) << focus;
    }
}

TEST (ProbeCycle, TheSeamsInstanceIsMeasuredAtTheProcessorsRateAndBlockSize)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto block : { 64, 256, 1024 })
        {
            BrivolanAudioProcessor processor;
            processor.prepareToPlay (rate, block);
            auto mirror = std::make_unique<ProbeFakePlugin> (std::vector<test_utils::FakeParameterSpec> { test_utils::dbParameter ("Gain") }, ProbeFakeBehaviour {});
            auto* mirrored = mirror.get();
            processor.targets().installMirroredProbeForTesting (std::move (mirror));

            const auto response = processor.getParameterProbeEngine().probeControlResponse (mirrored->currentState(), -1, 0.0f);

            ASSERT_TRUE (response.valid) << rate << " " << block;
            for (int i = 0; i < ProbeResponse::toneCount; ++i)
                EXPECT_NEAR (response.toneLevelsDb[i], -21.0f, 0.1f) << rate << " " << block << " " << response.toneFrequencies[i];
            EXPECT_EQ (mirrored->getSampleRate(), rate);
            EXPECT_LE (mirrored->largestRenderedBlock, block); // the probe's 256-sample blocks reach it in its own size
        }
    }
}

TEST (ProbeCycle, ThroughTheSeamTheCycleSettlesCopiesAsStateAndMapsOneCandidatePerTick)
{
    ProbeRig rig (traceFocusReverb);
    rig.pluginA->getParameters()[3]->setValue (0.0f); // A's band 1 is off; the mirror must follow A, not its own defaults
    const auto stateOfA = rig.pluginA->currentState();

    auto mirror = std::make_unique<ProbeFakePlugin> (threeBandEq(), bandOneBell());
    auto* mirrored = mirror.get();
    rig.processor.targets().installMirroredProbeForTesting (std::move (mirror));
    ASSERT_TRUE (rig.processor.targets().hasMirroredProbe());

    rig.tickAfter (1000.0); // A's controls start to settle
    EXPECT_TRUE (rig.published().controlsSettling);
    EXPECT_NE (mirrored->currentState(), stateOfA);

    rig.tickAfter (700.0); // settled: the mirror takes A's state and plays the sequence's blocks
    EXPECT_FALSE (rig.published().controlsSettling);
    EXPECT_EQ (mirrored->currentState(), stateOfA);
    const auto sequenceBlocks = mirrored->renderedBlocks;
    EXPECT_GT (sequenceBlocks, 0);
    EXPECT_FALSE (rig.processor.getParameterProbeEngine().getState().mappingRunning);

    rig.tickAfter (30000.0); // the sequence is complete: the mapping starts and probes its first candidate
    auto snapshot = rig.published();
    ASSERT_TRUE (snapshot.mappingRunning);
    EXPECT_EQ (snapshot.mappingStatusText, "Mapping Band 1 Gain (12.5%)");
    EXPECT_EQ (mirrored->currentState(), stateOfA);

    for (int tick = 0; tick < 7; ++tick)
        rig.tickAfter (100.0);

    snapshot = rig.published();
    EXPECT_FALSE (snapshot.mappingRunning);
    EXPECT_TRUE (snapshot.mappingDone);
    EXPECT_EQ (snapshot.mappingStatusText, "Parameter map ready");
    EXPECT_GE (snapshot.mappedReadCount, 1);
    EXPECT_TRUE (snapshot.parameterProbeSummary.startsWith ("- Band 1 Gain: ")) << snapshot.parameterProbeSummary;
    EXPECT_EQ (mirrored->currentState(), stateOfA);
    EXPECT_EQ (rig.pluginA->currentState(), stateOfA); // plug-in A itself is never touched

    // Ended on these settings: no new start until A's settled values change.
    const auto restores = mirrored->stateRestores;
    rig.tickAfter (100.0);
    EXPECT_EQ (mirrored->stateRestores, restores);
}

TEST (ProbeCycle, TheHostPreparingAndReleasingNeverMeetsAMeasurement)
{
    ProbeRig rig (traceFocusReverb);
    auto behaviour = bandOneBell();
    behaviour.renderSpinSeconds = 20.0e-6;
    auto mirror = std::make_unique<ProbeFakePlugin> (threeBandEq(), behaviour);
    auto* mirrored = mirror.get();
    rig.processor.targets().installMirroredProbeForTesting (std::move (mirror));

    rig.tickAfter (1000.0);
    rig.tickAfter (700.0);

    std::atomic<bool> done { false };
    std::thread host ([&]
        {
        while (! done)
        {
            rig.processor.prepareToPlay (48000.0, 512);
            rig.processor.releaseResources();
        } });

    // Each prepare restarts the probe sequence at the clock's time, so the mapping starts only on a
    // tick that finds it complete; how many ticks that takes depends on the threads' timing.
    const auto startedMs = juce::Time::getMillisecondCounterHiRes();

    while (mirrored->renderedBlocks <= 1000 && juce::Time::getMillisecondCounterHiRes() - startedMs < 120000.0)
        rig.tickAfter (30000.0);

    done = true;
    host.join();

    EXPECT_GT (mirrored->renderedBlocks, 1000);
    EXPECT_EQ (mirrored->overlaps.load(), 0);
}

TEST (ProbeCycle, WhileTheHostPlaysOrAFreezesTheCycleWaitsOrClears)
{
    ProbeRig rig (traceFocusReverb);
    rig.processor.targets().installMirroredProbeForTesting (std::make_unique<ProbeFakePlugin> (threeBandEq(), bandOneBell()));

    rig.tickAfter (1000.0);
    rig.tickAfter (700.0);
    rig.tickAfter (30000.0);
    ASSERT_TRUE (rig.processor.getParameterProbeEngine().getState().mappingRunning);

    rig.setRaw ("freeze", 1.0f);
    rig.tickAfter (100.0);
    EXPECT_FALSE (rig.processor.getParameterProbeEngine().getState().mappingRunning);
    EXPECT_TRUE (rig.processor.getParameterProbeEngine().getState().mappingCandidates.empty());
}

TEST (ProbeCycle, OnlyANegativeRealityCheckModeEntersTheMeasuredComparison)
{
    for (int mode = -1; mode <= 3; ++mode)
    {
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        processor.setChoiceParameterIndex ("reality_check_mode", juce::jmax (0, mode));
        processor.setChoiceParameterIndex ("trace_focus", traceFocusEq);

        // Names that the comparison would take for a restoration tool.
        std::vector<test_utils::FakeParameterSpec> specs;
        for (const auto* name : { "Denoise", "Noise Reduction", "Hiss", "Dehum", "Hum 50Hz", "Declick", "Crackle", "Repair", "Artifact Sensitivity" })
        {
            test_utils::FakeParameterSpec spec;
            spec.name = name;
            specs.push_back (spec);
        }
        auto fake = std::make_unique<test_utils::FakePluginInstance> ("Denoise Dehum Restoration Repair", "Tests", specs);
        auto description = fake->getPluginDescription();
        processor.targets().installTarget (std::move (fake), description);

        const auto pair = processor.classifier().getClassification();
        MeasuredComparisonInputs in;
        in.profile = pair.measurementProfile;
        in.subtype = pair.measurementSubtype;
        in.scores = processor.classifier().getScores();
        in.correlation = 1.0f;
        ASSERT_EQ (runMeasuredComparison (in).profile, measurementProfileRestoration) << mode << " restoration score " << in.scores.profile (measurementProfileRestoration);

        TraceReportSnapshot snapshot;
        processor.publishing().copyOut (snapshot);

        if (mode < 0)
        {
            // Only a raw value below the parameter's own choices opens the gate.
            processor.getParameterTree().getRawParameterValue ("reality_check_mode")->store (-1.0f);
            processor.classifier().runRealityCheck (snapshot);
            EXPECT_EQ (processor.classifier().getClassification().measurementProfile, measurementProfileRestoration);
            continue;
        }

        processor.classifier().runRealityCheck (snapshot);

        EXPECT_EQ (processor.classifier().getClassification().measurementProfile, pair.measurementProfile) << mode;
        EXPECT_EQ (processor.classifier().getClassification().measurementSubtype, pair.measurementSubtype) << mode;
    }
}
} // namespace probe_cycle_test
