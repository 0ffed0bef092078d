#pragma once

#include "report/TraceCatalogue.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

class BrivolanAudioProcessor;

/**
    Loads the fixture target as plug-in A through the real VST3 path and sets its parameters
    from texts by name. Failures are test failures; false when the fixture did not load.
*/
bool loadFixtureAsTarget (BrivolanAudioProcessor& processor, const std::vector<std::pair<juce::String, juce::String>>& settings);

/** Sets one of Brivolan's own parameters to a raw value (a choice's index, a number in its unit), notifying the host. */
void setRawParameter (BrivolanAudioProcessor& processor, const char* identifier, float raw);

/** A report of a full trace as the snapshot published it and as last_trace_report.json holds it. */
struct TracedReport
{
    juce::var published;
    juce::var written; // parsed
};

/**
    The whole road at 48 kHz: the fixture target loaded as plug-in A through the real VST3
    path, its parameters set from texts by name, a full trace of `traceFocus` rendered by
    offline ticks as the editor would, evaluated and written. Failures are test failures.
*/
TracedReport traceFixture (const std::vector<std::pair<juce::String, juce::String>>& settings, int traceFocus = traceFocusComp);
