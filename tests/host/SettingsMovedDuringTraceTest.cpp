// A setting of the target changed while a trace renders, from Brivolan's panel, from the
// target's own window or by a host that tells no one: the report measures one setting in every
// section, the one its captured parameters name, exactly as a clean trace at that setting does.
#include "FixtureTraceRoad.h"

#include "processor/BrivolanAudioProcessor.h"
#include "report/JsonWriter.h"
#include "test_utils/TestUtils.h"
#include "test_utils/TraceCompletion.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace settings_moved_during_trace_test
{
namespace
{
using Settings = std::vector<std::pair<juce::String, juce::String>>;

Settings compressorAt (const juce::String& thresholdDb)
{
    return { { "Model", "Compressor" }, { "Comp Threshold", thresholdDb }, { "Comp Ratio", "4" }, { "Comp Knee", "0" }, { "Comp Attack", "10" }, { "Comp Release", "120" } };
}

juce::AudioProcessorParameter* parameterNamed (BrivolanAudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.targets().target().get()->getParameters())
        if (parameter->getName (96) == name)
            return parameter;

    return nullptr;
}

juce::String capturedText (const juce::var& report, const juce::String& name)
{
    if (const auto* captured = report["captured_parameters"].getArray())
        for (const auto& parameter : *captured)
            if (parameter["name"].toString() == name)
                return parameter["display_value"].toString();

    return {};
}

juce::String sectionText (const juce::var& report, const juce::String& section)
{
    return toJsonText (report["measured_behavior"][juce::Identifier (section)]);
}
} // namespace

TEST (SettingsMovedDuringTrace, EverySectionMeasuresTheSettingTheReportNames)
{
    // The compressor at -12 dB, then at -24 dB from 40 % of the program on.
    const auto clean12 = traceFixture (compressorAt ("-12"));
    const auto clean24 = traceFixture (compressorAt ("-24"));
    ASSERT_TRUE (clean12.published.isObject() && clean24.published.isObject());
    ASSERT_EQ (capturedText (clean12.published, "Comp Threshold"), "-12");
    ASSERT_EQ (capturedText (clean24.published, "Comp Threshold"), "-24");

    const auto sections = test_utils::keysOf (clean12.published["measured_behavior"]);
    auto differing = 0;
    for (const auto& section : sections)
        differing += sectionText (clean12.published, section) != sectionText (clean24.published, section) ? 1 : 0;
    ASSERT_GE (differing, 6) << "the two settings tell apart in most sections";

    using SetThreshold = std::function<void (BrivolanAudioProcessor&, juce::AudioProcessorParameter&)>;
    const std::pair<const char*, SetThreshold> sources[] {
        { "typed into Brivolan's panel", [] (BrivolanAudioProcessor& processor, juce::AudioProcessorParameter& threshold)
            { EXPECT_TRUE (processor.targets().setParameterFromText (threshold.getParameterIndex(), "-24")); } },
        // As the target's own window does: its edit reaches its host, which tells the parameter's listeners.
        { "set in the target's own window", [] (BrivolanAudioProcessor&, juce::AudioProcessorParameter& threshold)
            {
                threshold.beginChangeGesture();
                threshold.setValueNotifyingHost (threshold.getValueForText ("-24"));
                threshold.endChangeGesture();
            } },
        // As automation reaches a plug-in: the value changes and no one is told.
        { "set without telling anyone", [] (BrivolanAudioProcessor&, juce::AudioProcessorParameter& threshold)
            { threshold.setValue (threshold.getValueForText ("-24")); } },
    };

    for (const auto& [source, setThreshold] : sources)
    {
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        ASSERT_TRUE (loadFixtureAsTarget (processor, compressorAt ("-12")));
        auto* threshold = parameterNamed (processor, "Comp Threshold");
        ASSERT_NE (threshold, nullptr);

        processor.setChoiceParameterIndex ("trace_focus", traceFocusComp);
        setRawParameter (processor, "output_mode", 1.0f); // "Generator", as "Analyze" sets it
        processor.fullTrace().start();
        const auto required = processor.fullTrace().getRequiredSamples();
        ASSERT_TRUE (test_utils::waitUntil ([&]
            { return processor.fullTrace().getPosition() >= required * 2 / 5 || ! processor.fullTrace().isRunning(); }));
        ASSERT_TRUE (processor.fullTrace().isRunning()) << source;

        setThreshold (processor, *threshold);

        // The window's tick, until the trace has ended; what the status line says meanwhile.
        juce::StringArray restartNotes;
        ASSERT_TRUE (test_utils::waitUntil ([&]
            {
                processor.runOfflineTick();
                TraceReportSnapshot snapshot;
                processor.publishing().copyOut (snapshot);
                if (snapshot.traceRunning)
                    restartNotes.addIfNotAlreadyThere (snapshot.traceRestartedFor);
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
                return ! processor.fullTrace().isRenderingTrace(); },
            60000))
            << source;
        ASSERT_TRUE (test_utils::finishTrace (processor));
        ASSERT_TRUE (processor.fullTrace().isComplete()) << source;

        auto snapshot = std::make_unique<TraceReportSnapshot>();
        processor.publishing().copyOut (*snapshot);
        const auto named = capturedText (snapshot->reportJson, "Comp Threshold");
        ASSERT_TRUE (named == "-12" || named == "-24") << source << ": " << named;

        const auto& clean = named == "-12" ? clean12 : clean24;
        for (const auto& section : sections)
            EXPECT_EQ (sectionText (snapshot->reportJson, section), sectionText (clean.published, section))
                << source << ": " << section << " is not what the compressor at " << named << " dB, which the report names, gives";

        EXPECT_TRUE (restartNotes.contains ("Comp Threshold")) << source << ": the status line says why the trace started again";
    }
}
} // namespace settings_moved_during_trace_test
