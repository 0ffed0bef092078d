/*
 * Renders a trace program into a reference buffer, copies it to a measured buffer and runs that
 * copy in place through a fixture engine and, when asked, a second gain-delay engine. A second
 * function turns a finished capture into report JSON. It fills a snapshot marked complete and
 * passes it, with the capture and sample rate, to the time-based report sections.
 */
#include "FixtureTraceRender.h"

#include "processor/trace/FullTraceProgram.h"
#include "report/TimeBasedReportSections.h"

TraceCapture renderTraceThroughFixture (int traceFocus, const FixtureSettings& settings, double sampleRate, int latencySamples, double seconds)
{
    constexpr int blockSize = 512;
    const auto whole = fullTraceRequiredSamples (traceFocus, sampleRate);
    // A positive `seconds` cuts the render short but never past the whole program; for example, 10
    // s at 48000 Hz gives 480000 samples. Zero or a negative value renders the whole program.
    const auto length = seconds > 0.0 ? std::min (whole, (juce::int64) std::llround (seconds * sampleRate)) : whole;
    // The fixed seed makes every render of the same focus and rate produce the same reference
    // samples.
    ProbeGenerator generator (1234);

    TraceCapture capture;
    capture.reference.resize ((size_t) length);

    for (juce::int64 i = 0; i < length; ++i)
        capture.reference[(size_t) i] = fullTraceProgramSample (traceFocus, i, sampleRate, generator);

    // The measured copy starts equal to the reference and is processed in place. Each block below
    // wraps a pointer into its storage rather than a separate buffer.
    capture.measured = capture.reference;
    // The whole rendered length counts as valid history, so the evaluation can read all of it.
    capture.historyCapacitySamples = capture.historyValidSamples = length;

    FixtureEngine engine, latency;
    engine.prepare (sampleRate, 1);
    latency.prepare (sampleRate, 1);
    FixtureSettings latencySettings;
    latencySettings.model = FixtureModel::gainDelay;
    latencySettings.delaySamples = latencySamples;

    for (juce::int64 start = 0; start < length; start += blockSize)
    {
        float* channels[] = { capture.measured.data() + start };
        // The last block may be short; for example, a length of 1000 gives blocks of 512 and 488
        // samples.
        juce::AudioBuffer<float> block (channels, 1, (int) std::min<juce::int64> (blockSize, length - start));
        engine.process (block, settings);

        // The delay runs after the fixture model on the same block, so the measured output is the
        // model's output shifted later in time.
        if (latencySamples > 0)
            latency.process (block, latencySettings);
    }

    // The reported latency adds the fixture model's own latency to the extra delay's latency.
    capture.reportedLatencySamples = FixtureEngine::latencyFor (settings) + FixtureEngine::latencyFor (latencySettings);
    return capture;
}

juce::var evaluateCompletedTrace (int traceFocus, const TraceCapture& capture, double sampleRate, float liveAttackMs, float liveReleaseMs)
{
    TraceReportSnapshot snapshot;
    snapshot.traceFocus = traceFocus;
    snapshot.attackMs = liveAttackMs;
    snapshot.releaseMs = liveReleaseMs;
    // The snapshot reads as a finished trace at full progress, so the report evaluates the whole
    // capture rather than a partial one.
    snapshot.traceComplete = true;
    snapshot.traceProgress = 1.0f;

    TraceEvaluationInputs inputs;
    inputs.capture = capture;
    inputs.sampleRate = sampleRate;
    TraceReport report;
    return buildTraceReportJson (buildTimeBasedReportSections (inputs, report, snapshot));
}
