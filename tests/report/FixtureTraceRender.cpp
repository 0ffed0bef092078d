#include "FixtureTraceRender.h"

#include "processor/FullTraceProgram.h"
#include "report/TimeBasedReportSections.h"

TraceCapture renderTraceThroughFixture (int traceFocus, const FixtureSettings& settings, double sampleRate)
{
    constexpr int blockSize = 512;
    const auto length = fullTraceRequiredSamples (traceFocus, sampleRate);
    ProbeGenerator generator (1234);

    TraceCapture capture;
    capture.reference.resize ((size_t) length);

    for (juce::int64 i = 0; i < length; ++i)
        capture.reference[(size_t) i] = fullTraceProgramSample (traceFocus, i, sampleRate, generator);

    capture.measured = capture.reference;
    capture.historyCapacitySamples = capture.historyValidSamples = length;

    FixtureEngine engine;
    engine.prepare (sampleRate, 1);

    for (juce::int64 start = 0; start < length; start += blockSize)
    {
        float* channels[] = { capture.measured.data() + start };
        juce::AudioBuffer<float> block (channels, 1, (int) std::min<juce::int64> (blockSize, length - start));
        engine.process (block, settings);
    }

    return capture;
}

juce::var evaluateCompletedTrace (int traceFocus, const TraceCapture& capture, double sampleRate, float liveAttackMs, float liveReleaseMs)
{
    TraceReportSnapshot snapshot;
    snapshot.traceFocus = traceFocus;
    snapshot.attackMs = liveAttackMs;
    snapshot.releaseMs = liveReleaseMs;
    snapshot.traceComplete = true;
    snapshot.traceProgress = 1.0f;

    TraceEvaluationInputs inputs;
    inputs.capture = capture;
    inputs.sampleRate = sampleRate;
    TraceReport report;
    return buildTraceReportJson (buildTimeBasedReportSections (inputs, report, snapshot));
}
