#include "processor/PluginParameters.h"

#include "processor/probe/ProbeGenerator.h"
#include "report/TraceCatalogue.h"

const std::array<const char*, parameterCount> parameterIds {
    "analysis_mode",
    "reality_check_mode",
    "trace_focus",
    "trace_path",
    "latency_compensation",
    "phase_unwrap",
    "phase_normalize",
    "magnitude_smoothing",
    "precision_harmonics",
    "link_enabled",
    "link_pair_slot",
    "link_role",
    "output_mode",
    "reference_source",
    "measured_source",
    "generator_type",
    "generator_frequency",
    "generator_level_db",
    "generator_sweep_seconds",
    "analysis_averaging",
    "freeze",
};

juce::StringArray analysisModeNames() { return { "Static", "Dynamics", "Harmonics", "Stereo" }; }
juce::StringArray realityCheckModeNames() { return { "EQ", "Comp", "Reverb", "Harmonic" }; }
juce::StringArray magnitudeSmoothingNames() { return { "Off", "1/24 Oct", "1/12 Oct", "1/6 Oct" }; }
juce::StringArray linkPairSlotNames() { return { "A", "B", "C", "D", "E", "F", "G", "H" }; }
juce::StringArray linkRoleNames() { return { "Upstream", "Downstream" }; }
juce::StringArray outputModeNames() { return { "Pass Through", "Generator" }; }
juce::StringArray sourceNames() { return { "Internal", "Main Input", "Sidechain" }; }

juce::StringArray generatorTypeNames()
{
    return { "Off", "Sine", "Level Sweep", "Log Sweep", "White Noise", "Pink Noise", "Impulse", "Step", "Two-Tone" };
}

juce::String parameterValueText (float value, float step)
{
    // A continuous parameter reads in whole units from 100 up and one decimal below: the
    // round trip through the normalised value leaves digits (1000.0001831) no one set.
    auto decimals = std::abs (value) >= 99.95f ? 0 : 1;

    if (step > 0.0f)
        decimals = juce::jlimit (0, 6, (int) std::ceil (-std::log10 (step) - 1.0e-4f));

    // The framework's text for 0 decimals keeps six significant digits (103.922): whole units
    // are written as the rounded integer instead, and a value that rounds to zero has no sign.
    if (decimals == 0)
        return juce::String ((juce::int64) std::llround (value));

    const auto text = juce::String (value, decimals);
    return text.containsAnyOf ("123456789") ? text : juce::String (0.0, decimals);
}

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// Version hint 1 for every parameter: the identifiers have been stable since the first release.
juce::ParameterID idOf (ParameterIndex index) { return { parameterId (index), 1 }; }

// What Analyze, a linked schedule and the trace-type buttons set is the measurement's own set-up,
// no performance move: a host in Write or Latch records every value change of an automatable
// parameter, gesture or not, and would play the set-up back over the user's later. Without an
// automation lane the host still hears each change and saves it with the state.
bool isAutomatable (ParameterIndex index)
{
    using P = ParameterIndex;

    switch (index)
    {
        case P::analysisMode:
        case P::realityCheckMode:
        case P::traceFocus:
        case P::tracePath:
        case P::referenceSource:
        case P::measuredSource:
        case P::generatorType:
        case P::freeze:
            return false;
        default:
            return true;
    }
}

// The set-up reaches a VST3 host as read-only (the framework's meter category) rather than only
// not automatable: a host that keys a session's stored values and lanes by the position of each
// automatable parameter in its own list (Ardour drops the others from it) keeps every position of
// earlier sessions, so a stored Output Mode lane stays Output Mode's.
juce::AudioProcessorParameter::Category categoryOf (ParameterIndex index)
{
    return isAutomatable (index) ? juce::AudioProcessorParameter::genericParameter : juce::AudioProcessorParameter::otherMeter;
}

void addChoice (Layout& layout, ParameterIndex index, const char* name, const juce::StringArray& choices, int defaultIndex)
{
    const auto attributes = juce::AudioParameterChoiceAttributes().withAutomatable (isAutomatable (index)).withCategory (categoryOf (index));
    layout.add (std::make_unique<juce::AudioParameterChoice> (idOf (index), name, choices, defaultIndex, attributes));
}

void addBool (Layout& layout, ParameterIndex index, const char* name, bool defaultValue)
{
    const auto attributes = juce::AudioParameterBoolAttributes().withAutomatable (isAutomatable (index)).withCategory (categoryOf (index));
    layout.add (std::make_unique<juce::AudioParameterBool> (idOf (index), name, defaultValue, attributes));
}

void addFloat (Layout& layout, ParameterIndex index, const char* name, float start, float end, float step, float skew, float defaultValue, const char* unit)
{
    const auto attributes = juce::AudioParameterFloatAttributes().withLabel (unit).withStringFromValueFunction ([step] (float value, int maximumLength)
        {
            const auto text = parameterValueText (value, step);
            return maximumLength > 0 ? text.substring (0, maximumLength) : text; });

    layout.add (std::make_unique<juce::AudioParameterFloat> (idOf (index), name, juce::NormalisableRange<float> (start, end, step, skew), defaultValue, attributes));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Layout layout;
    using P = ParameterIndex;

    addChoice (layout, P::analysisMode, "Analysis Mode", analysisModeNames(), 0);
    addChoice (layout, P::realityCheckMode, "Reality Check", realityCheckModeNames(), 0);
    addChoice (layout, P::traceFocus, "Trace Focus", traceDisplayNames(), 0);
    addChoice (layout, P::tracePath, "Trace Path", tracePathDisplayNames(), 0);
    addBool (layout, P::latencyCompensation, "Latency Compensation", true);
    addBool (layout, P::phaseUnwrap, "Phase Unwrap", true);
    addBool (layout, P::phaseNormalize, "Phase Normalize", true);
    addChoice (layout, P::magnitudeSmoothing, "Magnitude Smoothing", magnitudeSmoothingNames(), 1);
    addBool (layout, P::precisionHarmonics, "Precision Harmonics", true);
    addBool (layout, P::linkEnabled, "Link Enabled", false);
    addChoice (layout, P::linkPairSlot, "Link Pair Slot", linkPairSlotNames(), 0);
    addChoice (layout, P::linkRole, "Link Role", linkRoleNames(), 0);
    addChoice (layout, P::outputMode, "Output Mode", outputModeNames(), 0);
    addChoice (layout, P::referenceSource, "Reference Source", sourceNames(), 0);
    addChoice (layout, P::measuredSource, "Measured Source", sourceNames(), 1);
    addChoice (layout, P::generatorType, "Generator Type", generatorTypeNames(), 3);
    addFloat (layout, P::generatorFrequency, "Generator Frequency", 20.0f, 20000.0f, 0.0f, 0.22f, defaultGeneratorFrequencyHz, "Hz");
    addFloat (layout, P::generatorLevelDb, "Generator Level", -72.0f, 0.0f, 0.1f, 1.0f, defaultGeneratorLevelDb, "dB");
    addFloat (layout, P::generatorSweepSeconds, "Sweep Seconds", 0.25f, 20.0f, 0.01f, 0.4f, defaultGeneratorSweepSeconds, "s");
    addFloat (layout, P::analysisAveraging, "Analysis Averaging", 0.2f, 0.995f, 0.001f, 0.55f, 0.86f, "");
    addBool (layout, P::freeze, "Freeze", false);

    return layout;
}

ParameterCache::ParameterCache (juce::AudioProcessorValueTreeState& tree)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        values[i] = tree.getRawParameterValue (parameterIds[i]);
        jassert (values[i] != nullptr);
    }
}

//==============================================================================
void setParameterAsUsersChange (juce::AudioProcessorParameter& parameter, float normalised)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    // A value already in force is no move: a host recording automation would record a gesture
    // that changes nothing (Analyze and a trace's start set what the trace type already set).
    if (std::abs (parameter.getValue() - normalised) < 1.0e-6f)
        return;

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

void setChoiceIndexNotifyingHost (juce::AudioProcessorValueTreeState& parameters, const juce::String& identifier, int index)
{
    auto* parameter = parameters.getParameter (identifier);

    if (parameter == nullptr)
        return;

    const auto steps = parameter->getNumSteps();
    const auto normalised = steps > 1 ? (float) juce::jlimit (0, steps - 1, index) / (float) (steps - 1) : 0.0f;
    setParameterAsUsersChange (*parameter, normalised);
}

void setFloatNotifyingHost (juce::AudioProcessorValueTreeState& parameters, ParameterIndex index, float value)
{
    if (auto* parameter = parameters.getParameter (parameterId (index)))
        setParameterAsUsersChange (*parameter, parameter->convertTo0to1 (value));
}

void setBoolNotifyingHost (juce::AudioProcessorValueTreeState& parameters, ParameterIndex index, bool value)
{
    if (auto* parameter = parameters.getParameter (parameterId (index)))
        setParameterAsUsersChange (*parameter, value ? 1.0f : 0.0f);
}
