#include "FixtureTraceRoad.h"

#include "processor/BrivolanAudioProcessor.h"
#include "report/TraceFolder.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

namespace
{
int indexOfParameter (const BrivolanAudioProcessor& processor, const juce::String& name)
{
    for (const auto& snapshot : processor.getHostedParameterSnapshots (96))
        if (snapshot.name == name)
            return snapshot.index;

    return -1;
}
} // namespace

void setRawParameter (BrivolanAudioProcessor& processor, const char* identifier, float raw)
{
    auto* parameter = processor.getParameterTree().getParameter (identifier);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
}

bool loadFixtureAsTarget (BrivolanAudioProcessor& processor, const std::vector<std::pair<juce::String, juce::String>>& settings)
{
    juce::String error;
    if (! processor.loadHostedPluginFromFile (test_utils::fixtureBundle(), error))
    {
        ADD_FAILURE() << error;
        return false;
    }

    for (const auto& [name, text] : settings)
        EXPECT_TRUE (processor.setHostedParameterFromText (indexOfParameter (processor, name), text)) << name << " = " << text;

    return true;
}

TracedReport traceFixture (const std::vector<std::pair<juce::String, juce::String>>& settings, int traceFocus)
{
    TracedReport result;
    lastTraceReportFile().deleteFile();

    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    if (! loadFixtureAsTarget (processor, settings))
        return result;

    processor.setChoiceParameterIndex ("trace_focus", traceFocus);
    processor.startFullTrace();
    EXPECT_TRUE (processor.isFullTraceRunning());

    for (int tick = 0; tick < 2000 && ! processor.isFullTraceComplete(); ++tick)
        processor.runOfflineTick();

    EXPECT_TRUE (processor.isFullTraceComplete());
    processor.runOfflineTick(); // the editor's next tick publishes what completion left to do

    TraceReportSnapshot snapshot;
    processor.getTraceReportSnapshot (snapshot);
    result.published = snapshot.reportJson;
    result.written = juce::JSON::parse (lastTraceReportFile().loadFileAsString());
    return result;
}
