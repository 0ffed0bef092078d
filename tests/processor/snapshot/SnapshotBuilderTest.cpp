// The published record of a full trace: completion, the report evaluated once per capture off
// the audio thread, the kept report, and the trace-folder files.
#include "processor/BrivolanAudioProcessor.h"
#include "report/TraceFolder.h"
#include "test_utils/FakePluginInstance.h"
#include "test_utils/ProcessorParameters.h"
#include "test_utils/TraceCompletion.h"

#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <thread>

namespace snapshot_builder_test
{
using test_utils::FakeParameterSpec;
using test_utils::FakePluginInstance;
using test_utils::FakePluginLog;

using test_utils::keysOf;
using test_utils::readJsonFile;

namespace
{
constexpr double rate = 16000.0; // the shortest programs at a low rate keep these tests quick

class BuilderRig
{
public:
    explicit BuilderRig (int focus)
    {
        traceFolder().deleteRecursively();
        processor.prepareToPlay (rate, 256);

        auto log = std::make_shared<FakePluginLog>();
        log->spinWhileRendering = false;
        log->gain = 1.0f;
        auto fake = std::make_unique<FakePluginInstance> ("Unity", "Tests", std::vector<FakeParameterSpec> {}, log);
        const auto description = fake->getPluginDescription();
        processor.targets().installTarget (std::move (fake), description);

        setRaw ("trace_focus", (float) focus);
        setRaw ("output_mode", 1.0f);
    }

    void setRaw (const char* id, float raw)
    {
        test_utils::setRawParameter (processor.getParameterTree(), id, raw);
    }

    TraceReportSnapshot snapshot() const
    {
        TraceReportSnapshot copy;
        processor.publishing().copyOut (copy);
        return copy;
    }

    /** Audio blocks of `samples` at least, on this thread, as the host's callback plays them. */
    void playAudio (juce::int64 samples)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        for (juce::int64 done = 0; done < samples; done += buffer.getNumSamples())
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    }

    void runTraceOffline()
    {
        processor.fullTrace().start();
        EXPECT_TRUE (test_utils::finishTrace (processor));
    }

    /** Waits for the render thread to end the trace and publish what it leaves. */
    bool waitForTheRender()
    {
        return test_utils::waitUntil ([this]
            { return ! processor.fullTrace().isRunning() && ! processor.fullTrace().isRendering(); });
    }

    BrivolanAudioProcessor processor;
};

} // namespace

TEST (SnapshotBuilder, ACompletedTraceCarriesOneReportUntilTheTraceIsCleared)
{
    BuilderRig rig (traceFocusReverb);
    rig.runTraceOffline();

    const auto first = rig.snapshot();
    ASSERT_TRUE (first.traceComplete);
    EXPECT_EQ (first.traceStateLabel, "Complete");
    EXPECT_FLOAT_EQ (first.traceProgress, 1.0f);
    EXPECT_EQ (first.traceSegmentName, "Complete");
    EXPECT_EQ (first.markerId, "BRIVOLAN|A|reverb|reverb");
    ASSERT_TRUE (first.reportJson.isObject());
    EXPECT_TRUE (first.summaryCards.isArray());
    EXPECT_EQ (keysOf (first.reportJson), juce::StringArray ({ "trace_metadata", "suggested_setting", "declared_setting", "captured_parameters", "measured_behavior", "raw_analysis", "classification", "summary_cards" }));

    // The publish that evaluated it wrote the files from the capture.
    auto debug = readJsonFile (traceDebugStateFile());
    EXPECT_EQ (debug["trace_focus"].toString(), "reverb");
    EXPECT_EQ (debug["report_source"].toString(), "capture");
    EXPECT_EQ ((juce::int64) debug["history_valid_samples"], rig.processor.fullTrace().getRequiredSamples());
    EXPECT_TRUE ((bool) debug["trace_complete"]);

    // The same object is republished: evaluated once per capture, which the evaluation took over.
    rig.processor.refreshAndPublish (true);
    EXPECT_EQ (rig.snapshot().reportJson.getDynamicObject(), first.reportJson.getDynamicObject());
    EXPECT_EQ (readJsonFile (traceDebugStateFile())["report_source"].toString(), "cache");

    const auto reportFile = lastTraceReportFile();
    ASSERT_TRUE (reportFile.existsAsFile());
    EXPECT_EQ (keysOf (readJsonFile (reportFile)), keysOf (first.reportJson));

    // With the capture forgotten, the kept report stands in.
    rig.processor.resetCaptureState();
    rig.processor.refreshAndPublish (true);
    const auto kept = rig.snapshot();
    EXPECT_TRUE (kept.traceComplete);
    EXPECT_EQ (kept.traceStateLabel, "Complete");
    EXPECT_EQ (kept.reportJson.getDynamicObject(), first.reportJson.getDynamicObject());
    EXPECT_EQ (readJsonFile (traceDebugStateFile())["report_source"].toString(), "cache");

    rig.processor.fullTrace().clear();
    const auto cleared = rig.snapshot();
    EXPECT_FALSE (cleared.traceComplete);
    EXPECT_EQ (cleared.traceStateLabel, "Idle");
    EXPECT_TRUE (cleared.reportJson.isVoid());
}

TEST (SnapshotBuilder, DebugStateKeysInOrderWithTheProcessorsValues)
{
    BuilderRig rig (traceFocusSaturation);
    rig.setRaw ("trace_path", 0.0f);
    rig.processor.publishing().writeTraceFilesFromNowOn(); // as an open window does
    rig.processor.refreshAndPublish (true);

    const auto debug = readJsonFile (traceDebugStateFile());
    EXPECT_EQ (keysOf (debug), juce::StringArray ({ "trace_focus", "trace_path", "test_set", "marker_id", "trace_running", "trace_complete", "trace_progress", "trace_elapsed_seconds", "trace_duration_seconds", "trace_state_label", "history_capacity_samples", "history_valid_samples", "required_capture_samples", "trace_capture_ready", "cached_completed_report_ready", "trace_generator_sample_position", "updated_at" }));
    EXPECT_EQ (debug["trace_focus"].toString(), "saturation");
    EXPECT_EQ (debug["trace_path"].toString(), "au_vst3_host");
    EXPECT_EQ (debug["marker_id"].toString(), "BRIVOLAN|A|saturation|saturation");
    EXPECT_EQ ((juce::int64) debug["history_capacity_samples"], (juce::int64) rig.processor.getLiveAnalysis().getHistories().capacity());
    EXPECT_EQ (debug["trace_state_label"].toString(), "Idle");
    EXPECT_FALSE ((bool) debug["trace_capture_ready"]);
}

TEST (SnapshotBuilder, TheRenderThreadPublishesTheReportOnceItEnds)
{
    BuilderRig rig (traceFocusReverb);
    std::vector<std::thread::id> reportWriters;
    rig.processor.publishing().getTraceFolderWriter().setWriteObserverForTesting ([&] (int file, std::thread::id writer)
        {
        if (file == TraceFolderWriter::traceFileLastReport)
            reportWriters.push_back (writer); });

    // Nothing on this thread publishes: the render evaluates and writes the report when it ends.
    rig.processor.fullTrace().start();
    ASSERT_TRUE (rig.waitForTheRender());
    ASSERT_TRUE (rig.processor.fullTrace().isComplete());
    EXPECT_TRUE (rig.snapshot().traceComplete);
    EXPECT_TRUE (rig.snapshot().reportJson.isObject());
    EXPECT_FALSE (rig.processor.publishing().hasDeferredWork());
    ASSERT_EQ (reportWriters.size(), 1u);
    EXPECT_NE (reportWriters.front(), std::this_thread::get_id());

    // The editor's next tick has nothing left to do.
    const auto published = rig.processor.publishing().getPublishCount();
    rig.processor.runOfflineTick();
    EXPECT_EQ (rig.processor.publishing().getPublishCount(), published);
    EXPECT_EQ (reportWriters.size(), 1u);
}

TEST (SnapshotBuilder, TheReportTakesTheProgramsCaptureAndLiveCaptureGoesOnApart)
{
    BuilderRig rig (traceFocusReverb);
    rig.setRaw ("reality_check_mode", 2.0f); // Time-Based, as the Reverb trace type sets it
    const auto required = rig.processor.fullTrace().getRequiredSamples();
    const auto& histories = rig.processor.getLiveAnalysis().getHistories();

    // The program renders and its report is made; then the audio callback goes on with live
    // audio, which a Time-Based profile keeps capturing.
    rig.processor.fullTrace().start();
    ASSERT_TRUE (rig.waitForTheRender());
    const auto evaluated = rig.snapshot();
    ASSERT_TRUE (evaluated.reportJson.isObject());
    const auto writtenText = lastTraceReportFile().loadFileAsString();

    // The report holds the program, from a capture that could have held 240 s.
    const auto capture = evaluated.reportJson["raw_analysis"]["time_based_capture"];
    EXPECT_EQ ((juce::int64) capture["history_capacity_samples"], (juce::int64) CaptureHistories::capacityFor (rate));
    EXPECT_EQ ((juce::int64) capture["history_valid_samples"], required);
    EXPECT_EQ ((juce::int64) capture["reference_trace_samples"], required);
    EXPECT_EQ ((juce::int64) capture["measured_trace_samples"], required);
    EXPECT_DOUBLE_EQ ((double) capture["captured_seconds"], 38.0);

    // The evaluation took the program's capture over; the live view's ring took its place.
    EXPECT_EQ (histories.capacity(), CaptureHistories::liveCapacityFor (rate));
    EXPECT_EQ (histories.count, 0);

    const auto live = (juce::int64) rate;
    rig.playAudio (live);
    EXPECT_GE (histories.count, live) << "live audio is captured apart from the program";
    EXPECT_LT (histories.count, live + 256);

    rig.processor.runOfflineTick();
    rig.processor.refreshAndPublish (true);
    const auto after = rig.snapshot();
    const auto debug = readJsonFile (traceDebugStateFile());
    EXPECT_FALSE ((bool) debug["trace_capture_ready"]) << "the live ring does not hold the program";
    EXPECT_TRUE (after.traceComplete);
    EXPECT_EQ (after.reportJson.getDynamicObject(), evaluated.reportJson.getDynamicObject()) << "evaluated once, republished";
    EXPECT_EQ (lastTraceReportFile().loadFileAsString(), writtenText);
    EXPECT_EQ (debug["report_source"].toString(), "cache");
}

TEST (SnapshotBuilder, OnlyForcedPublishesOffTheAudioThreadReadTheHistories)
{
    // A Time-Based target captures all the time; the delay and reverb step reads what it captured.
    BuilderRig rig (traceFocusReverb);
    rig.setRaw ("reality_check_mode", 2.0f); // Time-Based, Reverb
    rig.setRaw ("generator_type", 6.0f); // Impulse
    rig.setRaw ("generator_sweep_seconds", 0.5f);

    int reads = 0;
    rig.processor.getCurveStage().setHistoryReadObserver ([&reads]
        { ++reads; });

    rig.playAudio ((juce::int64) rate); // every block publishes inside the audio callback
    EXPECT_EQ (reads, 0);
    ASSERT_EQ (rig.snapshot().classification.measurementProfile, measurementProfileTimeBased);

    // Blocks taken in on this thread, as an offline render takes them in: the intake's own publishes.
    juce::AudioBuffer<float> reference (1, 256), measured (1, 256);
    reference.clear();
    measured.clear();

    for (int block = 0; block < 8; ++block)
        rig.processor.intake().ingestAnalysisBlock (reference, measured);

    EXPECT_EQ (reads, 0);

    rig.processor.refreshAndPublish (true);
    EXPECT_EQ (reads, 1);
}
} // namespace snapshot_builder_test
