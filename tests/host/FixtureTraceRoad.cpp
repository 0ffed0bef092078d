/*
 * Traces the fixture the way plug-in A traces a target. It loads the bundle through the targets
 * (optionally with its side-chain bus enabled), sets parameters by name, can play a paced host
 * loudly first, switches output to the generator, starts the full trace and waits for rendering to
 * stop. It then finishes the trace and copies out the published report, plus the written file as
 * text and parsed. Further helpers set a raw parameter of the tree and check a snapshot's
 * magnitude curve over a frequency band.
 */
#include "FixtureTraceRoad.h"

#include "processor/BrivolanAudioProcessor.h"
#include "report/TraceFolder.h"
#include "test_utils/PacedHostAudio.h"
#include "test_utils/ProcessorParameters.h"
#include "test_utils/TestUtils.h"
#include "test_utils/TraceCompletion.h"

#include <gtest/gtest.h>

namespace
{
int indexOfParameter (const BrivolanAudioProcessor& processor, const juce::String& name)
{
    // Returns -1 when no snapshot, asked for with 96, has the name; the caller passes that index
    // straight to setParameterFromText, and the EXPECT there checks the result.
    for (const auto& snapshot : processor.targets().getParameterSnapshots (96))
        if (snapshot.name == name)
            return snapshot.index;

    return -1;
}

::testing::AssertionResult loadFixture (BrivolanAudioProcessor& processor, test_utils::FixtureBuild build, bool sideChainOn)
{
    juce::String error;

    // Without the side-chain, the targets' own loader builds and installs the instance.
    if (! sideChainOn)
        return processor.targets().loadTargetFromFile (test_utils::fixtureBundle (build), error) ? ::testing::AssertionSuccess()
                                                                                                 : ::testing::AssertionFailure() << error;

    // With the side-chain, the instance is built by hand so its second input bus can be enabled
    // before it is installed.
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat().findAllTypesForFile (found, test_utils::fixtureBundle (build).getFullPathName());

    if (found.isEmpty())
        return ::testing::AssertionFailure() << "no description";

    auto instance = processor.targets().createInstance (*found.getFirst(), error);

    if (instance == nullptr || instance->getBusCount (true) < 2)
        return ::testing::AssertionFailure() << "no instance with a side-chain: " << error;

    // The instance is released before the bus change and prepared again afterwards at the
    // processor's own prepared rate and block size, so it plays at the rate the trace renders.
    instance->releaseResources();
    instance->getBus (true, 1)->enable();
    instance->prepareToPlay (processor.getPreparedSampleRate(), processor.getPreparedBlockSize());

    // Two input channels in all is taken as the sign that the side-chain bus came on.
    if (instance->getTotalNumInputChannels() != 2)
        return ::testing::AssertionFailure() << "the side-chain did not come on";

    // The targets take ownership of the instance along with the first description found.
    processor.targets().installTarget (std::move (instance), *found.getFirst());
    return ::testing::AssertionSuccess();
}
} // namespace

void setRawParameter (BrivolanAudioProcessor& processor, const char* identifier, float raw)
{
    test_utils::setRawParameter (processor.getParameterTree(), identifier, raw);
}

bool loadFixtureAsTarget (BrivolanAudioProcessor& processor, const std::vector<std::pair<juce::String, juce::String>>& settings, test_utils::FixtureBuild build, bool sideChainOn)
{
    if (const auto loaded = loadFixture (processor, build, sideChainOn); ! loaded)
    {
        ADD_FAILURE() << loaded.message();
        return false;
    }

    // A setting that fails is a non-fatal failure only; the load still returns true.
    for (const auto& [name, text] : settings)
        EXPECT_TRUE (processor.targets().setParameterFromText (indexOfParameter (processor, name), text)) << name << " = " << text;

    return true;
}

void expectMagnitudeWithin (const TraceReportSnapshot& snapshot, float db, float tolerance, float lowHz, float highHz)
{
    // Only grid points within [lowHz, highHz] inclusive are checked, so a band holding no grid
    // point checks nothing and passes.
    for (int k = 0; k < curveSizes::frequencyGrid; ++k)
    {
        if (snapshot.frequencyHz[k] >= lowHz && snapshot.frequencyHz[k] <= highHz)
        {
            EXPECT_NEAR (snapshot.magnitudeDb[k], db, tolerance) << snapshot.frequencyHz[k] << " Hz";
        }
    }
}

TracedReport traceFixture (const std::vector<std::pair<juce::String, juce::String>>& settings, int traceFocus, test_utils::FixtureBuild build, bool sideChainOn, bool hostCallsBack, double sampleRate, double loudSecondsBefore)
{
    TracedReport result;
    // The old report file is deleted first, so a trace that writes nothing cannot show an earlier
    // run's report.
    lastTraceReportFile().deleteFile();

    constexpr int blockSize = 512;
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    if (! loadFixtureAsTarget (processor, settings, build, sideChainOn))
        return result;

    processor.setChoiceParameterIndex ("trace_focus", traceFocus);

    {
        // A host calls back in real time throughout, and keeps its message loop running.
        std::unique_ptr<test_utils::PacedHostAudio> audio;
        // The paced host exists only when callbacks or a loud pre-roll are asked for; without it
        // the wait below just polls `done`.
        if (hostCallsBack || loudSecondsBefore > 0.0)
            audio = std::make_unique<test_utils::PacedHostAudio> (processor, sampleRate, blockSize);

        // With a paced host, each poll of waitUntil also pumps the message loop for 5 ms; the
        // lambda returns waitUntil's result.
        const auto runMessageLoopUntil = [&] (const std::function<bool()>& done)
        {
            return test_utils::waitUntil ([&]
                {
                if (audio != nullptr)
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
                return done(); });
        };

        if (loudSecondsBefore > 0.0)
        {
            // The track plays through the target, loud, until the click.
            setRawParameter (processor, "output_mode", 0.0f);
            audio->playLoud (true);
            // For example, 2 s at 48 kHz in 512-sample blocks is ceil (187.5) = 188 callbacks.
            const auto callbacks = (int) std::ceil (loudSecondsBefore * sampleRate / blockSize);
            EXPECT_TRUE (runMessageLoopUntil ([&]
                { return audio->callbacks() >= callbacks; }));
        }

        setRawParameter (processor, "output_mode", 1.0f); // "Generator", as "Analyze" sets it
        processor.fullTrace().start();
        EXPECT_TRUE (processor.fullTrace().isRunning());

        // This waits only until rendering stops; finishTrace below completes the trace.
        EXPECT_TRUE (runMessageLoopUntil ([&]
            { return ! processor.fullTrace().isRenderingTrace(); }));
    }

    // The paced host is destroyed when the block above closes, so the finishing ticks run without
    // it.
    EXPECT_TRUE (test_utils::finishTrace (processor)); // with the tick that publishes what completion left to do
    EXPECT_TRUE (processor.fullTrace().isComplete());

    auto snapshot = std::make_shared<TraceReportSnapshot>(); // the record is large
    processor.publishing().copyOut (*snapshot);
    result.published = snapshot->reportJson;
    // The raw text is kept alongside the parsed var, so a caller can inspect the file even where
    // parsing yields no object.
    result.writtenText = lastTraceReportFile().loadFileAsString();
    result.written = juce::JSON::parse (result.writtenText);
    result.snapshot = std::move (snapshot);
    return result;
}
