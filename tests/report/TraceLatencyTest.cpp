// The latency a report states: the capture's on every trace type's program, or the one the
// target reports where the capture cannot tell.
#include "report/TraceLatency.h"
#include "report/FullTraceSchedule.h"
#include "report/TraceCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace trace_latency_test
{
namespace
{
// At 8000 Hz a stretch placed at t seconds starts at sample t × 8000, so the impulse at 10.5 s
// lands on sample 84000.
constexpr double rate = 8000.0; // small captures; the programs' stretches are placed in seconds
// The value 33 matches none of the delays the tests apply (0, 80, 1500), so a result of 33 can
// only come from the reported latency.
constexpr juce::int64 reportedLatency = 33;

// Chooses how captureOf fills the measured channel from the reference: a halved delayed copy, a
// negated delayed copy, noise from a second generator, or nothing.
enum class Output
{
    delayedCopy,
    invertedCopy,
    unrelatedNoise,
    silence
};

/**
    A capture of a focus's whole program: noise throughout (with a clear impulse where the EQ
    program plays its own), and what a target made of it.
*/
TraceCapture captureOf (int focus, Output output, juce::int64 delay)
{
    // Sized by fullTraceRequiredSamples for the focus at this rate, so every one of the focus's
    // stretches has samples in both channels.
    const auto length = (size_t) fullTraceRequiredSamples (focus, rate);
    // Fixed seeds give the same capture on every run; the separate generator makes the unrelated
    // noise independent of the reference.
    juce::Random random (17), other (99);
    TraceCapture capture;
    capture.reference.resize (length);
    // Zero-filled first, so the silent output needs no writes and the first `delay` samples of a
    // delayed copy stay 0.
    capture.measured.assign (length, 0.0f);
    capture.reportedLatencySamples = reportedLatency;

    for (auto& sample : capture.reference)
        sample = 0.25f * (random.nextFloat() * 2.0f - 1.0f);

    // Sample 84000 must lie inside the capture, which holds for every focus's required length.
    capture.reference[(size_t) (10.5 * rate)] = 1.0f;

    for (size_t i = 0; i < length; ++i)
    {
        // With a delay of 80, measured[80] reads reference[0], and measured[0..79] reads 0.
        const auto source = (juce::int64) i - delay;
        const auto delayed = source >= 0 ? capture.reference[(size_t) source] : 0.0f;

        switch (output)
        {
            // Halving the level means the lag has to come from where the copy matches, not from
            // matching amplitude.
            case Output::delayedCopy: capture.measured[i] = 0.5f * delayed; break;
            // The case table expects this negated copy to still be measured at 80 samples.
            case Output::invertedCopy: capture.measured[i] = -delayed; break;
            case Output::unrelatedNoise: capture.measured[i] = 0.25f * (other.nextFloat() * 2.0f - 1.0f); break;
            case Output::silence: break;
        }
    }

    return capture;
}
} // namespace

// For every focus from comp up to but excluding reverb, each delay must be measured exactly, and
// ms must follow samples × 1000 / rate: for example, 80 samples is 10 ms at 8000 Hz.
TEST (TraceLatency, EveryProgramReadsTheCapturesLatency)
{
    // The loop walks the focus constants as consecutive integers from traceFocusComp to
    // traceFocusReverb.
    for (int focus = traceFocusComp; focus <= traceFocusReverb; ++focus)
    {
        if (focus == traceFocusReverb)
            continue; // a latency and a pre-delay look alike there: ReverbStatesTheReportedLatency

        for (const auto delay : { 0, 80, 1500 })
        {
            const auto latency = traceLatencyOf (focus, captureOf (focus, Output::delayedCopy, delay), rate, 1.0f);
            EXPECT_TRUE (latency.measured) << traceFocusKey (focus) << " " << delay;
            EXPECT_EQ (latency.samples, delay) << traceFocusKey (focus);
            EXPECT_DOUBLE_EQ (latency.ms, delay * 1000.0 / rate) << traceFocusKey (focus);
        }
    }
}

// A clean 80-sample copy still yields measured false and the target's 33 samples.
TEST (TraceLatency, ReverbStatesTheReportedLatency)
{
    const auto latency = traceLatencyOf (traceFocusReverb, captureOf (traceFocusReverb, Output::delayedCopy, 80), rate, 1.0f);
    EXPECT_FALSE (latency.measured);
    EXPECT_EQ (latency.samples, reportedLatency);
}

// Each measured channel is expected to move earlier by the latency, with zeros filling the tail: a
// latency of 2 turns {1,2,3,4,5} into {3,4,5,0,0}. A latency of -1 moves the channel later with a
// zero at the head, and 9, beyond the length, zeroes it all.
TEST (TraceLatency, AlignmentMovesEveryMeasuredCopy)
{
    struct Case
    {
        juce::int64 latency;
        std::vector<float> expected;
    };

    const Case cases[] {
        { 0, { 1, 2, 3, 4, 5 } },
        { 2, { 3, 4, 5, 0, 0 } },
        { -1, { 0, 1, 2, 3, 4 } },
        { 9, { 0, 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        TraceCapture capture;
        // All four channels start equal, so one expected vector checks each measured channel, and
        // the reference shows it is never moved.
        capture.reference = capture.measured = capture.measuredLeft = capture.measuredRight = { 1, 2, 3, 4, 5 };
        alignCaptureToLatency (capture, c.latency);
        EXPECT_EQ (capture.reference, std::vector<float> ({ 1, 2, 3, 4, 5 })) << c.latency;
        EXPECT_EQ (capture.measured, c.expected) << c.latency;
        EXPECT_EQ (capture.measuredLeft, c.expected) << c.latency;
        EXPECT_EQ (capture.measuredRight, c.expected) << c.latency;
        // The applied shift is recorded as given, including -1 and the oversized 9.
        EXPECT_EQ (capture.alignedLatencySamples, c.latency);
    }
}

// Each case applies an 80-sample delayed output; only the inverted copy must be measured, and
// every other case must fall back to 33 samples.
TEST (TraceLatency, WithoutAMeasureTheReportedLatencyStands)
{
    struct Case
    {
        const char* what;
        int focus;
        Output output;
        float progress;
        // Nonzero values resize both channels to keptSamples − 1 below, so 1 leaves them empty and
        // 100 × rate leaves 799999 samples.
        size_t keptSamples; // 0: the whole capture
        bool measured;
        juce::int64 expected;
    };

    const Case cases[] {
        { "an inverted copy", traceFocusComp, Output::invertedCopy, 1.0f, 0, true, 80 },
        { "nothing of the probe in the output", traceFocusComp, Output::unrelatedNoise, 1.0f, 0, false, reportedLatency },
        { "a silent output", traceFocusSaturation, Output::silence, 1.0f, 0, false, reportedLatency },
        { "an unfinished trace", traceFocusLimiter, Output::delayedCopy, 0.97f, 0, false, reportedLatency },
        { "a capture that ends before the noise", traceFocusComp, Output::delayedCopy, 1.0f, (size_t) (100 * rate), false, reportedLatency },
        { "an empty capture", traceFocusLimiter, Output::delayedCopy, 1.0f, 1, false, reportedLatency },
    };

    for (const auto& c : cases)
    {
        auto capture = captureOf (c.focus, c.output, 80);

        if (c.keptSamples > 0)
        {
            capture.reference.resize (c.keptSamples - 1);
            capture.measured.resize (c.keptSamples - 1);
        }

        // A progress of 0.97 stands for a trace not yet finished, while 1.0 is a finished one.
        const auto latency = traceLatencyOf (c.focus, capture, rate, c.progress);
        EXPECT_EQ (latency.measured, c.measured) << c.what;
        EXPECT_EQ (latency.samples, c.expected) << c.what;
        EXPECT_DOUBLE_EQ (latency.ms, c.expected * 1000.0 / rate) << c.what;
    }
}

// The impulses sit at 500 and 520, so the true lag is 20. The test messages show that the third
// argument is where the window starts, the fourth its length and the fifth the largest lag tried
// both ways. Starting at 30 with lags of ±50 would read from index −20, and starting at 800 the
// window plus a lag of 50 would reach 1050, past the 1000 samples.
TEST (TraceLatency, CrossCorrelationStaysInsideTheCopies)
{
    std::vector<float> reference (1000, 0.0f), measured (1000, 0.0f);
    reference[500] = 1.0f;
    measured[520] = 1.0f;

    EXPECT_EQ (findCrossCorrelationLag (reference, measured, 400, 200, 50), std::optional<juce::int64> (20));
    EXPECT_EQ (findCrossCorrelationLag (reference, measured, 400, 200, 10), std::nullopt) << "the lag lies beyond the search";
    EXPECT_EQ (findCrossCorrelationLag (reference, measured, 30, 200, 50), std::nullopt) << "the search would start before the capture";
    EXPECT_EQ (findCrossCorrelationLag (reference, measured, 800, 200, 50), std::nullopt) << "the search would run past its end";
}

TEST (TraceLatency, AnOutputHeldAtALevelKeepsTheLag)
{
    // A probe with a swell under it sums to far from 0 over its window: an output offset by a
    // level (or stuck at one on every other sample, as a broken target's is) adds that sum times
    // the level at every lag, which outweighed the probe's own match.
    constexpr juce::int64 delay = 80;
    // The sine's period is 16000 samples, so over these 8000 samples it is a single positive
    // half-cycle that swells under the noise.
    std::vector<float> reference (8000);
    juce::Random random (5);

    for (size_t i = 0; i < reference.size(); ++i)
        reference[i] = 0.4f * std::sin (juce::MathConstants<float>::twoPi * (float) i / 16000.0f) + 0.5f * (random.nextFloat() * 2.0f - 1.0f);

    // The first output is halved and shifted down by 0.5; the second is −1 on every even sample
    // and the delayed copy on odd ones.
    const std::function<float (size_t, float)> outputs[] {
        [] (size_t, float delayed)
        { return 0.5f * delayed - 0.5f; },
        [] (size_t i, float delayed)
        { return i % 2 == 0 ? -1.0f : delayed; },
    };

    for (const auto& output : outputs)
    {
        std::vector<float> measured (reference.size());

        for (size_t i = 0; i < measured.size(); ++i)
            measured[i] = output (i, i >= (size_t) delay ? reference[i - (size_t) delay] : 0.0f);

        // Comparing the element's address with the array's first element labels which output
        // failed.
        EXPECT_EQ (findCrossCorrelationLag (reference, measured, 2000, 4000, 1000), std::optional<juce::int64> (delay)) << (&output == outputs ? "offset" : "stuck on even samples");
    }
}
} // namespace trace_latency_test
