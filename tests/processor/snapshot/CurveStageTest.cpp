// The curve stage off the audio thread: the worker's result is the build's, no result of a capture
// before a reset is shown, and with the worker the audio thread computes nothing.
#include "processor/snapshot/CurveStage.h"
#include "processor/BrivolanAudioProcessor.h"
#include "processor/probe/ProbeGenerator.h"
#include "test_utils/FakePluginInstance.h"
#include "test_utils/TestUtils.h"
#include "test_utils/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <complex>
#include <thread>

namespace curve_stage_test
{
namespace
{
constexpr double rate = 48000.0;

/** Averages of a path of linear gain `gain` that delays by `delaySamples`, on a flat reference. */
AveragedSpectra spectraOfGain (float gain, int delaySamples = 0)
{
    AveragedSpectra spectra;
    const auto bins = (size_t) hopSizes::bins;
    spectra.referencePower.assign (bins, 1.0e-2f);
    spectra.referencePowerDenominator.assign (bins, 1.0e-2f);
    spectra.measuredPower.assign (bins, gain * gain * 1.0e-2f);
    spectra.probeReach.assign (bins, 1.0f); // a probe that reaches every bin
    spectra.crossSpectrum.resize (bins);

    for (size_t k = 0; k < bins; ++k)
    {
        const auto angle = -juce::MathConstants<double>::twoPi * (double) k * delaySamples / hopSizes::frame;
        spectra.crossSpectrum[k] = std::polar (gain * 1.0e-2f, (float) angle);
    }

    for (auto* power : { &spectra.leftPower, &spectra.rightPower, &spectra.midPower, &spectra.sidePower })
        *power = spectra.measuredPower;

    return spectra;
}

CurveStage::Settings settingsAtRate()
{
    CurveStage::Settings settings;
    settings.sampleRate = rate;
    settings.referencePresent = true;
    settings.analysedProbeType = generatorLogSweep;
    return settings;
}

/** Exchanges until the worker's result of the current generation shows, however slowly the worker runs. */
TraceReportSnapshot exchangeUntilComputed (CurveStage& stage, const AveragedSpectra& spectra)
{
    TraceReportSnapshot record;
    test_utils::waitUntil ([&]
        {
        record = TraceReportSnapshot {};
        stage.exchange (spectra, settingsAtRate(), record);
        return record.hasReference; },
        120000,
        5);
    return record;
}

float magnitudeAt1k (const TraceReportSnapshot& record)
{
    return record.magnitudeDb[nearestGridPoint (1000.0)];
}
} // namespace

TEST (CurveStage, TheWorkersResultIsTheOneTheBuildingThreadComputes)
{
    const auto spectra = spectraOfGain (0.5f, 48);

    CurveStage inlineStage;
    TraceReportSnapshot computed;
    ASSERT_TRUE (inlineStage.compute (spectra, settingsAtRate(), computed, true));

    CurveStage stage;
    stage.startWorker();
    const auto fromWorker = exchangeUntilComputed (stage, spectra);
    ASSERT_TRUE (fromWorker.hasReference) << "the worker never delivered";
    EXPECT_GE (stage.getWorkerComputations(), 1);

    EXPECT_NEAR (magnitudeAt1k (fromWorker), -6.02f, 0.05f); // read between bins of a turning transfer
    EXPECT_EQ (fromWorker.latencyState, computed.latencyState);
    EXPECT_EQ (fromWorker.latencyState, latencySettling) << "one reading is no figure yet";
    EXPECT_EQ (stage.detectedLatencySamples(), 48);
    EXPECT_EQ (fromWorker.curveProbeType, generatorLogSweep) << "the result names the probe its spectra were read under";
    EXPECT_EQ (computed.curveProbeType, generatorLogSweep);

    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
    {
        ASSERT_EQ (fromWorker.magnitudeDb[i], computed.magnitudeDb[i]) << i;
        ASSERT_EQ (fromWorker.phaseDeg[i], computed.phaseDeg[i]) << i;
        ASSERT_EQ (fromWorker.referenceSpectrumDb[i], computed.referenceSpectrumDb[i]) << i;
        ASSERT_EQ (fromWorker.leftSpectrumDb[i], computed.leftSpectrumDb[i]) << i;
        ASSERT_EQ (fromWorker.sideSpectrumDb[i], computed.sideSpectrumDb[i]) << i;
    }

    for (int n = 0; n < curveSizes::impulse; ++n)
        ASSERT_EQ (fromWorker.impulseResponse[n], computed.impulseResponse[n]) << n;
}

TEST (CurveStage, AfterAResetNothingOfTheCaptureBeforeIsShown)
{
    CurveStage stage;
    stage.startWorker();
    ASSERT_NEAR (magnitudeAt1k (exchangeUntilComputed (stage, spectraOfGain (0.5f, 48))), -6.02f, 0.05f);

    stage.requestReset();
    EXPECT_EQ (stage.detectedLatencySamples(), 0) << "the intake aligns afresh at once";

    // Until the worker has the new capture's spectra, builds show an empty stage, never the old one.
    const auto louder = spectraOfGain (2.0f);
    for (int build = 0; build < 20; ++build)
    {
        TraceReportSnapshot record;
        stage.exchange (louder, settingsAtRate(), record);
        const auto shown = magnitudeAt1k (record);
        ASSERT_TRUE (shown == 0.0f || std::abs (shown - 6.02f) < 0.01f) << "build " << build << " shows " << shown;
        juce::Thread::sleep (2);
    }

    EXPECT_NEAR (magnitudeAt1k (exchangeUntilComputed (stage, louder)), 6.02f, 0.01f);
}

TEST (CurveStage, WithTheWorkerTheAudioCallbackNeverComputesAndTheCurvesStillArrive)
{
    BrivolanAudioProcessor processor;
    processor.getCurveStage().startWorker();
    processor.prepareToPlay (rate, 512);

    auto fake = std::make_unique<test_utils::FakePluginInstance> ("Half", "Tests");
    fake->getLog()->spinWhileRendering = false;
    fake->getLog()->gain = 0.5f;
    const auto description = fake->getPluginDescription();
    processor.targets().installTarget (std::move (fake), description);
    processor.link().forceModeForTesting (traceModeHosted);

    std::atomic<bool> running { true };
    std::atomic<juce::int64> computedInCallbacks { -1 };

    // An audio thread in real time; the message thread copies snapshots as the editor does.
    std::thread audio ([&]
        {
        auto buffer = test_utils::makeNoise (2, 512, 7, 0.3f);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        const auto before = processor.getCurveStage().getComputationsOffWorker();
        while (running)
        {
            processor.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        computedInCallbacks = processor.getCurveStage().getComputationsOffWorker() - before; });

    // Copies taken before the worker's first curve show the point unmeasured (NaN): wait for the curve itself.
    TraceReportSnapshot copy;
    auto shown = std::numeric_limits<float>::quiet_NaN();
    const auto arrived = test_utils::waitUntil ([&]
        {
        processor.publishing().copyOut (copy);
        shown = magnitudeAt1k (copy);
        return std::abs (shown + 6.02f) <= 0.1f; },
        120000,
        10);

    running = false;
    audio.join();

    EXPECT_TRUE (arrived) << "the half-gain target's curve reached the editor; last shown " << shown;
    EXPECT_EQ (computedInCallbacks.load(), 0);
}
} // namespace curve_stage_test
