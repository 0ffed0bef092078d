// What the published record says of each family of live figures: measured, still measuring,
// not measured by the probe playing, or withheld and why, as the analysis decides it.
#include "analysis/LiveAnalysis.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/ProcessorParameters.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace live_figure_states_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double minus18Dbfs = 0.12589254117941673;

using Signal = std::function<std::vector<float> (int samples)>;
using Path = std::function<std::vector<float> (const std::vector<float>& probe)>;

Signal sine (double hz)
{
    return [hz] (int samples)
    {
        std::vector<float> x ((size_t) samples);
        for (int n = 0; n < samples; ++n)
            x[(size_t) n] = (float) (minus18Dbfs * std::sin (twoPi * hz * n / rate));
        return x;
    };
}

/** The generator's two tones: the second 60/7000 of the first (at least 20 Hz), each at half the level. */
Signal twoTone (double hz)
{
    return [hz] (int samples)
    {
        const auto second = std::max (hz * 0.008571428, 20.0);
        std::vector<float> x ((size_t) samples);
        for (int n = 0; n < samples; ++n)
            x[(size_t) n] = (float) (0.5 * minus18Dbfs * (std::sin (twoPi * hz * n / rate) + std::sin (twoPi * second * n / rate)));
        return x;
    };
}

Signal noise()
{
    return [] (int samples)
    {
        const auto buffer = test_utils::makeNoise (1, samples, 5, 0.25f);
        return std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + samples);
    };
}

/** The probe `gain` times as loud, with an echo of `echoGain` times it `echoDelay` samples later (none at 0). */
Path dryAndEcho (float gain, float echoGain = 0.0f, int echoDelay = 0)
{
    return [=] (const std::vector<float>& x)
    {
        std::vector<float> y (x.size());
        for (size_t n = 0; n < x.size(); ++n)
            y[n] = gain * x[n] + (echoDelay > 0 && n >= (size_t) echoDelay ? echoGain * x[n - (size_t) echoDelay] : 0.0f);
        return y;
    };
}

/** A feedback comb: every `delay` samples an echo `feedback` times the last joins the output. */
Path comb (float feedback, int delay)
{
    return [=] (const std::vector<float>& x)
    {
        std::vector<float> y (x.size());
        for (size_t n = 0; n < x.size(); ++n)
            y[n] = x[n] + (n >= (size_t) delay ? feedback * y[n - (size_t) delay] : 0.0f);
        return y;
    };
}

/** The record published after `seconds` of the probe through the path, fed in 512-sample blocks. */
TraceReportSnapshot recordAfter (int generatorType, double hz, const Signal& probe, const Path& path, double seconds)
{
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    processor.link().forceModeForTesting (traceModeHosted);
    test_utils::setRawParameter (processor.getParameterTree(), "generator_type", (float) generatorType);
    test_utils::setRawParameter (processor.getParameterTree(), "generator_frequency", (float) hz);

    const auto blocks = (int) std::ceil (seconds * rate / 512.0);
    const auto x = probe (blocks * 512);
    const auto y = path (x);
    juce::AudioBuffer<float> reference (1, 512), measured (1, 512);

    for (int b = 0; b < blocks; ++b)
    {
        reference.copyFrom (0, 0, x.data() + b * 512, 512);
        measured.copyFrom (0, 0, y.data() + b * 512, 512);
        processor.intake().ingestAnalysisBlock (reference, measured, true);
    }

    processor.refreshAndPublish (true);
    TraceReportSnapshot record;
    processor.publishing().copyOut (record);
    return record;
}

juce::String statesOf (const TraceReportSnapshot& r)
{
    return juce::String ("response ") + liveFigureReadingName (r.responseState) + ", distortion " + liveFigureReadingName (r.distortionState)
           + ", products " + liveFigureReadingName (r.productsState) + ", level curve " + liveFigureReadingName (r.levelCurveState);
}
} // namespace

TEST (LiveFigureStates, EachFamilySaysWhetherTheProbePlayingHasMeasuredItOrWhyNot)
{
    constexpr auto M = liveFigureMeasured, W = liveFigureMeasuring, N = liveFigureNotMeasured;
    constexpr auto echo = liveFigureWithheldEcho, unresolved = liveFigureWithheldUnresolved, late = liveFigureWithheldNoDirectAnswer;

    const struct
    {
        const char* situation;
        int generator;
        double hz;
        Signal probe;
        Path path;
        double seconds;
        int response, distortion, products, levelCurve;
    } cases[] {
        // Three blocks in: a tone's point has not held for a frame, nor its series for 8 steady hops.
        { "a sine's first 32 ms", generatorSine, 1000.0, sine (1000.0), dryAndEcho (0.5f), 0.032, W, W, N, W },
        { "a sine after a second", generatorSine, 1000.0, sine (1000.0), dryAndEcho (0.5f), 1.0, M, M, N, M },
        { "two tones at 7 kHz after a second", generatorTwoTone, 7000.0, twoTone (7000.0), dryAndEcho (0.5f), 1.0, M, M, M, N },
        // 20 Hz apart, less than a bin of the hop's frame: the long frame reads the products, but no
        // harmonic lies clear of its own products.
        { "two tones at 1 kHz after a second", generatorTwoTone, 1000.0, twoTone (1000.0), dryAndEcho (0.5f), 1.0, M, unresolved, M, N },
        // Noise gives the response everywhere, and no tone's series.
        { "noise after a second", generatorWhiteNoise, 1000.0, noise(), dryAndEcho (0.5f), 1.0, M, N, N, N },
        // A wet-only delay of 500 ms: the tone's output answers it only beyond the frames' reach.
        { "a sine through a 500 ms wet-only delay", generatorSine, 1000.0, sine (1000.0), dryAndEcho (0.0f, 0.5f, 24000), 1.0, late, M, N, echo },
        // A dry path the tone's point settles on, then an echo 160 ms later moves it by 3.5 dB.
        { "a sine whose echo joins at 160 ms", generatorSine, 1000.0, sine (1000.0), dryAndEcho (1.0f, 0.5f, 7680), 1.0, echo, M, N, echo },
        // Echoes every 20 ms, each 0.7 of the last, keep moving the tone's gain while its level holds.
        { "a sine through a feedback comb, 150 ms in", generatorSine, 1000.0, sine (1000.0), comb (0.7f, 960), 0.15, W, echo, N, W },
    };

    for (const auto& c : cases)
    {
        const auto r = recordAfter (c.generator, c.hz, c.probe, c.path, c.seconds);
        const auto states = statesOf (r);
        EXPECT_EQ (r.responseState, c.response) << c.situation << ": " << states;
        EXPECT_EQ (r.distortionState, c.distortion) << c.situation << ": " << states;
        EXPECT_EQ (r.productsState, c.products) << c.situation << ": " << states;
        EXPECT_EQ (r.levelCurveState, c.levelCurve) << c.situation << ": " << states;

        // Only a measured family shows a figure.
        EXPECT_EQ (std::isfinite (r.thdPercent), r.distortionState == M) << c.situation << ": THD " << r.thdPercent;
        EXPECT_EQ (std::isfinite (r.imdPercent), r.productsState == M) << c.situation << ": IMD " << r.imdPercent;
    }
}

TEST (LiveFigureStates, TheRecordersLevelCurveWaitsForTheLevelSweepAndNoOtherProbeDrawsIt)
{
    // The partner's probe stands in for the whole block; the target halves it.
    const struct
    {
        const char* situation;
        int generator;
        double seconds;
        int state;
    } cases[] {
        { "the Level Sweep's first 100 ms", LiveAnalysisContext::levelSweepGenerator, 0.1, liveFigureMeasuring },
        { "the Level Sweep after 2 s", LiveAnalysisContext::levelSweepGenerator, 2.0, liveFigureMeasured },
        { "a Sine after 2 s", LiveAnalysisContext::sineGenerator, 2.0, liveFigureNotMeasured },
    };

    for (const auto& c : cases)
    {
        auto analysis = std::make_unique<LiveAnalysis>();
        LiveAnalysisContext context;
        context.sampleRate = rate;
        context.traceMode = LiveAnalysisContext::linkedRecorderMode;
        context.partnerValid = true;
        context.generatorType = context.partnerGeneratorType = c.generator;
        context.referenceIsProbe = true;

        std::vector<float> partner (512);
        juce::AudioBuffer<float> silence (1, 512), measured (1, 512);
        silence.clear();
        const auto blocks = (int) std::ceil (c.seconds * rate / 512.0);

        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 512; ++i)
            {
                const auto n = b * 512 + i;
                // From -60 dBFS up 30 dB a second, as a level sweep rises.
                const auto level = c.generator == LiveAnalysisContext::levelSweepGenerator ? std::pow (10.0, (-60.0 + 30.0 * n / rate) / 20.0) : minus18Dbfs;
                partner[(size_t) i] = (float) (level * std::sin (twoPi * 1000.0 * n / rate));
                measured.setSample (0, i, 0.5f * partner[(size_t) i]);
            }

            context.partnerSampleCount = 512;
            context.partnerSamples = partner.data();
            analysis->ingest (silence, measured, context);
            analysis->completeBlock (measured, context, -120.0f);
        }

        EXPECT_EQ (analysis->getLevelCurveState(), c.state) << c.situation << ": " << liveFigureReadingName (analysis->getLevelCurveState());
    }
}
} // namespace live_figure_states_test
