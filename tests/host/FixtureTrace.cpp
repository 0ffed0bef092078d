/*
 * Runs a full trace of the fixture target as plug-in A at 48 kHz in 512-sample blocks. It loads
 * the bundle, sets the parameters by name, picks the focus and the reality-check mode, then drives
 * the trace with offline ticks. It reads the report twice, once from the published snapshot and
 * once from the file the trace writes.
 */
#include "FixtureTrace.h"
#include "report/TraceFolder.h"
#include "test_utils/TestUtils.h"

namespace host_tests
{
::testing::AssertionResult setByName (BrivolanAudioProcessor& processor, const juce::String& name, const juce::String& text)
{
    for (const auto& parameter : processor.getHostedParameterSnapshots (64))
        if (parameter.name == name)
            return processor.setHostedParameterFromText (parameter.index, text) ? ::testing::AssertionSuccess()
                                                                                : ::testing::AssertionFailure() << name << " did not take " << text;

    return ::testing::AssertionFailure() << "plug-in A has no parameter " << name;
}

TracedReport traceFixture (int traceFocus, int realityCheckMode, const std::vector<std::pair<juce::String, juce::String>>& settings)
{
    TracedReport result;
    // The old report file is deleted first, so `written` cannot show an earlier run's report.
    lastTraceReportFile().deleteFile();

    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    juce::String error;
    if (! processor.loadHostedPluginFromFile (test_utils::fixtureBundle(), error))
    {
        ADD_FAILURE() << error;
        // On a failed load both vars stay empty.
        return result;
    }

    for (const auto& [name, text] : settings)
        EXPECT_TRUE (setByName (processor, name, text));

    processor.setChoiceParameterIndex ("trace_focus", traceFocus);
    processor.setChoiceParameterIndex ("reality_check_mode", realityCheckMode);
    processor.startFullTrace();
    EXPECT_TRUE (processor.isFullTraceRunning());

    // The 2000-tick cap ends a trace that never finishes, so the EXPECT below fails instead of the
    // test hanging.
    for (int tick = 0; tick < 2000 && processor.isFullTraceRunning(); ++tick)
        processor.runOfflineTick();

    EXPECT_TRUE (processor.isFullTraceComplete());
    processor.runOfflineTick(); // the editor's next tick publishes what completion left to do

    TraceReportSnapshot snapshot;
    processor.getTraceReportSnapshot (snapshot);
    result.published = snapshot.reportJson;
    result.written = juce::JSON::parse (lastTraceReportFile().loadFileAsString());
    return result;
}
} // namespace host_tests
