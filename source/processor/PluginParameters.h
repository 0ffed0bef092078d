#pragma once

#include "report/TraceCatalogue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>

/** The 21 plug-in parameters, in the order the host sees them. */
enum class ParameterIndex : int
{
    analysisMode,
    realityCheckMode,
    traceFocus,
    tracePath,
    latencyCompensation,
    phaseUnwrap,
    phaseNormalize,
    magnitudeSmoothing,
    precisionHarmonics,
    linkEnabled,
    linkPairSlot,
    linkRole,
    outputMode,
    referenceSource,
    measuredSource,
    generatorType,
    generatorFrequency,
    generatorLevelDb,
    generatorSweepSeconds,
    analysisAveraging,
    freeze,
    count
};

constexpr int parameterCount = static_cast<int> (ParameterIndex::count);
static_assert (parameterCount == 21);

/** Identifier of each parameter, indexed by ParameterIndex. */
extern const std::array<const char*, parameterCount> parameterIds;

inline const char* parameterId (ParameterIndex index) { return parameterIds[(size_t) index]; }

/** Choice lists shown by the editor; texts are exactly the parameters' choice texts. */
juce::StringArray analysisModeNames();
juce::StringArray realityCheckModeNames();
juce::StringArray magnitudeSmoothingNames();
juce::StringArray linkPairSlotNames();
juce::StringArray linkRoleNames();
juce::StringArray outputModeNames();
juce::StringArray sourceNames();
juce::StringArray generatorTypeNames();

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Setters that notify the host and attachments; an unknown identifier does nothing. Each is
// what Brivolan sets on its own, so each is called on the message thread and wrapped in a
// change gesture: the host hears it as it hears a user's change (the VST3 wrapper passes a
// change made elsewhere on only as an output parameter change, which hosts may drop).
/** Sets one parameter to `normalised` (0..1) as a user's change; nothing when it already holds that value. */
void setParameterAsUsersChange (juce::AudioProcessorParameter& parameter, float normalised);
/** Sets a choice by index, clamped to its choices. */
void setChoiceIndexNotifyingHost (juce::AudioProcessorValueTreeState& parameters, const juce::String& identifier, int index);
void setFloatNotifyingHost (juce::AudioProcessorValueTreeState& parameters, ParameterIndex index, float value);
void setBoolNotifyingHost (juce::AudioProcessorValueTreeState& parameters, ParameterIndex index, bool value);

/** A parameter listener that calls one function on every change, on the thread that made it. */
struct ParameterChangeCallback : juce::AudioProcessorValueTreeState::Listener
{
    explicit ParameterChangeCallback (std::function<void()> onChange)
        : changed (std::move (onChange)) {}
    void parameterChanged (const juce::String&, float) override { changed(); }
    std::function<void()> changed;
};

/** A float parameter's value text: the decimals its step carries (a whole number for a step of 1 or more); without a step whole units from 100 up, else one decimal. */
juce::String parameterValueText (float value, float step);

/** A choice parameter's raw value as an index: rounded half away from zero, not limited. */
inline int roundedChoice (float rawValue) noexcept { return (int) std::lround (rawValue); }

/** reality_check_mode's index, limited to its four modes. */
inline int limitRealityCheckMode (float rawValue) noexcept { return juce::jlimit (0, 3, roundedChoice (rawValue)); }

/** trace_focus 1..6 map to themselves; every other value reads as Comp. */
inline TraceFocus toTraceFocus (int value) noexcept { return (value >= 1 && value <= 6) ? static_cast<TraceFocus> (value) : traceFocusComp; }

/**
    The parameters' raw values, cached as atomics once so the audio thread never
    looks a parameter up by its identifier.
*/
class ParameterCache
{
public:
    explicit ParameterCache (juce::AudioProcessorValueTreeState& tree);

    float raw (ParameterIndex index) const noexcept { return values[(size_t) index]->load (std::memory_order_relaxed); }
    bool flag (ParameterIndex index) const noexcept { return raw (index) > 0.5f; }
    int choice (ParameterIndex index) const noexcept { return roundedChoice (raw (index)); }

private:
    std::array<std::atomic<float>*, parameterCount> values {};
};
