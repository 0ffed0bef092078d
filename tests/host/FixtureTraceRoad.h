#pragma once

#include "analysis/TraceReportSnapshot.h"
#include "report/TraceCatalogue.h"
#include "test_utils/TestUtils.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>
#include <vector>

class BrivolanAudioProcessor;

/** The index of plug-in A's parameter called `name`; -1 when it has none. */
int hostedParameterIndex (const BrivolanAudioProcessor& processor, const juce::String& name);

/** A report of a full trace as the snapshot published it and as last_trace_report.json holds it. */
struct TracedReport
{
    juce::var published;
    juce::var written; // parsed
    std::shared_ptr<const TraceReportSnapshot> snapshot; // the one that published the report
};

/**
    The whole road at 48 kHz: the fixture target (of the `build` given) loaded as plug-in A
    through the real VST3 path, its parameters set from texts by name, a full trace of
    `traceFocus` rendered by offline ticks as the editor would, evaluated and written.
    With `sideChainOn` the instance is made and prepared as the processor makes it and its
    side-chain is then switched on, as a host may do, before it is handed over. The probe's
    noise has a fixed seed. Failures are test failures.
*/
TracedReport traceFixture (const std::vector<std::pair<juce::String, juce::String>>& settings,
    int traceFocus = traceFocusComp,
    test_utils::FixtureBuild build = test_utils::FixtureBuild::stereo,
    bool sideChainOn = false);
