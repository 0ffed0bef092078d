#pragma once

#include "DashboardTestSupport.h"

#include "report/FixtureTraceRender.h"
#include "report/TraceCatalogue.h"

#include <map>
#include <memory>

namespace dashboard_test
{
/** A trace type of the fixture: the model it plays through and the page one test writes as a picture. */
struct TracedKind
{
    const char* name;
    int focus;
    FixtureModel model;
    int picturedChart;
};

inline const TracedKind tracedKinds[] {
    { "eq", traceFocusEq, FixtureModel::eq, 6 },
    { "dynamic-eq", traceFocusDynamicEq, FixtureModel::dynamicEq, 7 },
    { "comp", traceFocusComp, FixtureModel::compressor, 10 },
    { "multiband", traceFocusMultibandComp, FixtureModel::compressor, 25 },
    { "limiter", traceFocusLimiter, FixtureModel::limiter, 15 },
    { "saturation", traceFocusSaturation, FixtureModel::tanhSaturator, 17 },
    { "reverb", traceFocusReverb, FixtureModel::reverb, 29 },
};

/** The report of a trace type's program played through the fixture in-process at 48 kHz. */
inline juce::var renderFixtureReport (int focus, const FixtureSettings& settings)
{
    constexpr double sampleRate = 48000.0;
    auto capture = renderTraceThroughFixture (focus, settings, sampleRate);
    capture.measuredLeft = capture.measuredRight = capture.measured; // the mono model feeds both channels
    return evaluateCompletedTrace (focus, capture, sampleRate);
}

/** The report of one kind's program played through its model in-process, rendered once per test run. */
inline const juce::var& reportOf (const TracedKind& kind)
{
    static std::map<int, juce::var> reports;
    auto& report = reports[kind.focus];

    if (report.isVoid())
    {
        FixtureSettings settings;
        settings.model = kind.model;
        settings.eq = { FixtureEqShape::bell, 1000.0f, 6.0f, 1.0f, -24.0f };
        report = renderFixtureReport (kind.focus, settings);
    }

    return report;
}

/**
    A Comp trace of the fixture's compressor at a ratio no compressor dial reaches: above -20 dBFS
    its output holds at -20 dBFS, as a limiter's does. Rendered once per test run.
*/
inline const juce::var& limitingCompressorReport()
{
    static const auto report = []
    {
        FixtureSettings settings;
        settings.model = FixtureModel::compressor;
        settings.compressor.thresholdDb = -20.0f;
        settings.compressor.ratio = 1.0e6f;
        settings.compressor.detector = FixtureCompressorDetector::cycleRms;
        return renderFixtureReport (traceFocusComp, settings);
    }();

    return report;
}

/**
    A Reverb trace of the fixture's beating reverb (RT60 1200 ms in every band): a tone's modes
    beat once it stops, as a room's do. Rendered once per test run.
*/
inline const juce::var& beatingReverbReport()
{
    static const auto report = []
    {
        FixtureSettings settings;
        settings.model = FixtureModel::reverb;
        settings.reverb.beating = true;
        return renderFixtureReport (traceFocusReverb, settings);
    }();

    return report;
}

/** A completed trace of the kind, as the window holds it once the report is written. */
inline std::unique_ptr<TraceReportSnapshot> completedTrace (const TracedKind& kind)
{
    return makeSnapshot (kind.focus, reportOf (kind), true, 1.0f);
}
} // namespace dashboard_test
