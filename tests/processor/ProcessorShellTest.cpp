#include "processor/BrivolanAudioProcessor.h"
#include "processor/BusLayoutRules.h"
#include "test_utils/FakePluginInstance.h"
#include "test_utils/TraceCompletion.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace processor_shell_test
{
namespace
{
using Set = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout makeLayout (Set mainIn, Set mainOut, std::optional<Set> reference)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (mainIn);
    if (reference.has_value())
        layout.inputBuses.add (*reference);
    layout.outputBuses.add (mainOut);
    return layout;
}

struct LayoutCase
{
    const char* name;
    Set mainIn, mainOut;
    std::optional<Set> reference;
    bool accepted;
};

/** Prepared at `rate` with 512-sample blocks, a fake plug-in A that renders at once. */
void prepareWithFakeTarget (BrivolanAudioProcessor& processor, double rate)
{
    processor.prepareToPlay (rate, 512);
    auto fake = std::make_unique<test_utils::FakePluginInstance> ("Target", "Tests");
    fake->getLog()->spinWhileRendering = false;
    const auto description = fake->getPluginDescription();
    processor.targets().installTarget (std::move (fake), description);
}
} // namespace

TEST (BusLayout, AcceptsOnlyMatchingMonoOrStereoWithCompatibleReference)
{
    const LayoutCase cases[] = {
        { "stereo, reference off", Set::stereo(), Set::stereo(), Set::disabled(), true },
        { "stereo, stereo reference", Set::stereo(), Set::stereo(), Set::stereo(), true },
        { "stereo, mono reference", Set::stereo(), Set::stereo(), Set::mono(), false },
        { "mono, mono reference", Set::mono(), Set::mono(), Set::mono(), true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), Set::disabled(), false },
        { "5.1 main", Set::create5point1(), Set::create5point1(), Set::disabled(), false },
        { "stereo without reference bus", Set::stereo(), Set::stereo(), std::nullopt, true },
        { "main disabled", Set::disabled(), Set::disabled(), std::nullopt, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isSupportedBusLayout (makeLayout (c.mainIn, c.mainOut, c.reference)), c.accepted) << c.name;
}

TEST (CaptureHistories, CapacityIs240SecondsAtNoLessThan44100)
{
    const std::pair<double, int> cases[] = {
        { 48000.0, 11520000 },
        { 44100.0, 10584000 },
        { 22050.0, 10584000 },
        { 0.0, 10584000 },
        { 96000.0, 23040000 },
        { 1.0e12, std::numeric_limits<int>::max() },
    };

    for (const auto& [rate, expected] : cases)
        EXPECT_EQ (CaptureHistories::capacityFor (rate), expected) << "rate " << rate;
}

TEST (ProcessorLifecycle, PrepareSizesBuffersAndReleaseEmptiesThem)
{
    BrivolanAudioProcessor processor;
    EXPECT_EQ (processor.getPreparedSampleRate(), 44100.0);
    EXPECT_EQ (processor.getPreparedBlockSize(), 0);

    processor.prepareToPlay (48000.0, 0);
    EXPECT_EQ (processor.getPreparedBlockSize(), 1);
    EXPECT_TRUE (processor.getLiveAnalysis().getHistories().isEmpty()) << "an idle instance holds no capture histories";

    processor.prepareToPlay (22050.0, 256);
    EXPECT_EQ (processor.getPreparedBlockSize(), 256);

    processor.releaseResources();
    EXPECT_TRUE (processor.getLiveAnalysis().getHistories().isEmpty());
}

TEST (ProcessorLifecycle, CaptureHistoriesExistOnlyWhileACaptureNeedsThem)
{
    BrivolanAudioProcessor processor;
    // Time stands still: a slow (sanitized) build must not end the trace as stalled on its first tick.
    processor.meter().setClockForTesting ([]
        { return 1000.0; });
    prepareWithFakeTarget (processor, 48000.0);
    const auto& histories = processor.getLiveAnalysis().getHistories();
    EXPECT_TRUE (histories.isEmpty()) << "loaded, idle";

    // The render thread makes the trace's capture: a 240 s ring that holds what the program wrote.
    processor.fullTrace().start();
    ASSERT_TRUE (test_utils::waitUntil ([&processor]
        { return processor.fullTrace().getPosition() > 4096; }));

    // The host's release and a new preparation at the same rate leave the trace and its capture
    // alone. The render thread makes the capture under the processing lock, and its readers read
    // it under that lock: so the capture is looked at here only after a call that takes it.
    processor.releaseResources();
    EXPECT_EQ (histories.capacity(), 11520000) << "240 s at 48 kHz for the trace, kept through the host's release";
    processor.prepareToPlay (48000.0, 256);
    EXPECT_TRUE (processor.fullTrace().isRunning());
    EXPECT_EQ (histories.capacity(), 11520000) << "kept through the host's new preparation";
    const auto afterPrepare = processor.fullTrace().getPosition();
    ASSERT_TRUE (test_utils::waitUntil ([&processor, afterPrepare]
        { return processor.fullTrace().getPosition() > afterPrepare + 1024; }));
    processor.targets().setTargetBypassed (true); // cancels the trace at its next block
    ASSERT_TRUE (test_utils::finishTrace (processor));
    ASSERT_FALSE (processor.fullTrace().isRunning());
    EXPECT_EQ (histories.capacity(), 11520000) << "240 s at 48 kHz for the trace";
    EXPECT_GT (histories.count, 0) << "what the cancelled trace captured stays until the capture is cleared";
    EXPECT_EQ (histories.reference.size(), (size_t) histories.count) << "and no more than that";
    EXPECT_TRUE (histories.measuredLeft.empty()) << "a Comp trace keeps no channels";

    processor.fullTrace().clear();
    EXPECT_TRUE (histories.isEmpty()) << "given back with the capture";

    // At another rate the trace ends, and its capture, made at the old rate, goes with it.
    processor.targets().setTargetBypassed (false);
    processor.fullTrace().start();
    ASSERT_TRUE (processor.fullTrace().isRunning());
    processor.prepareToPlay (22050.0, 256);
    EXPECT_FALSE (processor.fullTrace().isRunning());
    EXPECT_FALSE (processor.fullTrace().isComplete());
    EXPECT_TRUE (histories.isEmpty());
    EXPECT_EQ (processor.fullTrace().takeUntoldEnd().reason, traceEndRateChanged);

    // The Reverb trace type's reality check classifies the target Time-Based: the live view captures.
    processor.setChoiceParameterIndex ("trace_focus", traceFocusReverb);
    processor.setChoiceParameterIndex ("reality_check_mode", 2);
    EXPECT_EQ (histories.capacity(), 1764000) << "40 s at no less than 44.1 kHz";
    processor.setChoiceParameterIndex ("reality_check_mode", 0);
    EXPECT_TRUE (histories.isEmpty());

    // A host may deliver the change on its audio thread before our callback starts: nothing is
    // made (or waited for) there, and the editor's next tick makes them, though audio plays.
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    ASSERT_TRUE (processor.meter().isAudioRunning());
    std::thread hostAudioThread ([&processor]
        { processor.setChoiceParameterIndex ("reality_check_mode", 2); });
    hostAudioThread.join();
    EXPECT_TRUE (histories.isEmpty()) << "nothing made on the host's thread";
    processor.runOfflineTick();
    EXPECT_EQ (histories.capacity(), 1764000) << "made by the next tick";
}

TEST (ProcessorLifecycle, ACompletedTracesCaptureGoesWithItsEvaluation)
{
    // The report's evaluation takes the program's capture over: a Comp trace leaves none, a
    // Reverb trace (Time-Based) the live view's ring, with nothing in it yet. A low rate keeps
    // the programs short.
    const std::pair<int, int> cases[] { { traceFocusComp, 0 }, { traceFocusReverb, 1764000 } };

    for (const auto& [focus, expectedCapacity] : cases)
    {
        BrivolanAudioProcessor processor;
        prepareWithFakeTarget (processor, 8000.0);
        processor.setChoiceParameterIndex ("trace_focus", focus);
        processor.setChoiceParameterIndex ("reality_check_mode", focus == traceFocusReverb ? 2 : 0);

        processor.fullTrace().start();
        ASSERT_TRUE (test_utils::finishTrace (processor)) << focus;
        ASSERT_TRUE (processor.fullTrace().isComplete()) << focus;

        TraceReportSnapshot snapshot;
        processor.publishing().copyOut (snapshot);
        EXPECT_TRUE (snapshot.reportJson.isObject()) << focus;

        const auto& histories = processor.getLiveAnalysis().getHistories();
        EXPECT_EQ (histories.capacity(), expectedCapacity) << focus;
        EXPECT_EQ (histories.count, 0) << focus;
    }
}

TEST (ProcessorLifecycle, ATraceStartedOverAsAnotherTypeCapturesWhatThatTypeReads)
{
    // A Comp trace keeps no measured channels; clicked over to Reverb while it runs, the trace
    // starts again with a capture that keeps them, and the Reverb report has its stereo section.
    BrivolanAudioProcessor processor;
    prepareWithFakeTarget (processor, 8000.0);

    processor.fullTrace().start();
    ASSERT_TRUE (test_utils::waitUntil ([&processor]
        { return processor.fullTrace().getPosition() > 8000; }));
    processor.setChoiceParameterIndex ("trace_focus", traceFocusReverb);
    processor.fullTrace().clear();
    ASSERT_TRUE (test_utils::finishTrace (processor));
    ASSERT_TRUE (processor.fullTrace().isComplete());

    TraceReportSnapshot snapshot;
    processor.publishing().copyOut (snapshot);
    EXPECT_EQ (snapshot.reportJson["trace_metadata"]["focus"].toString(), "reverb");
    EXPECT_TRUE ((bool) snapshot.reportJson["measured_behavior"]["stereo"]["measurement_available"]);
}

TEST (ProcessorLifecycle, ShellAnswersAsThePluginDoes)
{
    BrivolanAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Brivolan");
    EXPECT_EQ (processor.getTailLengthSeconds(), 20.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (5), "Default");
}

TEST (ProcessorLifecycle, ConstructionPublishesAFirstSnapshot)
{
    BrivolanAudioProcessor processor;
    TraceReportSnapshot snapshot;
    processor.publishing().copyOut (snapshot);
    EXPECT_EQ (snapshot.sampleRateHz, 44100.0f) << "a default record reads 0 Hz";
}

TEST (InstanceIds, ConsecutiveAndUniqueAcrossThreads)
{
    {
        BrivolanAudioProcessor first, second;
        EXPECT_EQ (second.getInstanceId(), first.getInstanceId() + 1);
    }

    constexpr int perThread = 4;
    std::vector<juce::int64> idsA, idsB;

    auto makeSome = [] (std::vector<juce::int64>& ids)
    {
        for (int i = 0; i < perThread; ++i)
        {
            BrivolanAudioProcessor processor;
            ids.push_back (processor.getInstanceId());
        }
    };

    std::thread a (makeSome, std::ref (idsA)), b (makeSome, std::ref (idsB));
    a.join();
    b.join();

    std::set<juce::int64> unique (idsA.begin(), idsA.end());
    unique.insert (idsB.begin(), idsB.end());
    EXPECT_EQ ((int) unique.size(), 2 * perThread);
}
} // namespace processor_shell_test
