#pragma once

#include "analysis/TraceReportSnapshot.h"
#include "report/TraceCatalogue.h"
#include "test_utils/TestUtils.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>
#include <vector>

class BrivolanAudioProcessor;

/**
    Loads the fixture target (of the `build` given) as plug-in A through the real VST3 path and
    sets its parameters from texts by name. With `sideChainOn` the instance is made and prepared
    as the processor makes it and its side-chain is then switched on, as a host may do, before
    it is handed over. Failures are test failures; false when the fixture did not load.
*/
bool loadFixtureAsTarget (BrivolanAudioProcessor& processor,
    const std::vector<std::pair<juce::String, juce::String>>& settings,
    test_utils::FixtureBuild build = test_utils::FixtureBuild::stereo,
    bool sideChainOn = false);

/** Sets one of Brivolan's own parameters to a raw value (a choice's index, a number in its unit), notifying the host. */
void setRawParameter (BrivolanAudioProcessor& processor, const char* identifier, float raw);

/** A report of a full trace as the snapshot published it and as last_trace_report.json holds it. */
struct TracedReport
{
    juce::var published;
    juce::var written; // parsed
    juce::String writtenText; // as the file holds it
    std::shared_ptr<const TraceReportSnapshot> snapshot; // the one that published the report
};

/**
    The whole road at `sampleRate`: the fixture target (of the `build` given) loaded as plug-in A
    through the real VST3 path as loadFixtureAsTarget loads it, a full trace of `traceFocus`
    rendered on its own thread as the plug-in renders it, evaluated and written. With
    `hostCallsBack`, the host's audio thread calls back in real time throughout and its message
    loop runs, as for a window whose host plays. With `loudSecondsBefore` the host's audio runs
    from before the trace, playing loud noise through the target with Output Mode "Pass
    Through" for that long, as a DAW plays up to the click on "Analyze", and on. Failures are
    test failures.
*/
TracedReport traceFixture (const std::vector<std::pair<juce::String, juce::String>>& settings,
    int traceFocus = traceFocusComp,
    test_utils::FixtureBuild build = test_utils::FixtureBuild::stereo,
    bool sideChainOn = false,
    bool hostCallsBack = false,
    double sampleRate = 48000.0,
    double loudSecondsBefore = 0.0);

/** Every point of the published magnitude curve from `lowHz` to `highHz` within `tolerance` of `db`. */
void expectMagnitudeWithin (const TraceReportSnapshot& snapshot, float db, float tolerance, float lowHz, float highHz);
