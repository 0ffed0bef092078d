#pragma once

#include "processor/mapping/ControlMoveRead.h"
#include "processor/mapping/ParameterMapping.h"
#include "processor/mapping/ProbeResponse.h"
#include "processor/mapping/ProbeTone.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** What the probe measures through, read afresh under the lock for every measurement. */
struct ProbeTarget
{
    juce::AudioPluginInstance* instance = nullptr; // the mirrored probe instance; nullptr when there is none
    juce::AudioPluginInstance* pluginA = nullptr; // whose texts declare the bands; the mirror's stand in without A
    double sampleRate = 0.0;
    int hostBlockSize = 0; // 0 before the host prepared us
};

/** When the offline tick may start a mapping, and what it starts it with. */
struct MappingStart
{
    bool ready = false; // plug-in A loaded, hosted set-up, A's controls settled, the sequence complete
    juce::uint64 stableFingerprint = 0; // of A's settled parameter values
    int realityCheckMode = 0; // the parameter's raw value, rounded
};

/**
    The parameter probe mapping: ranks the mirrored probe instance's controls, moves them one
    candidate per step, measures test tones through the instance and reads what each move did.

    Threads: the mapping, reading and measuring methods run on the message thread only (the
    processor's offline tick; tests), called without the processing lock. Each measurement
    holds that lock while it renders, so the mirrored instance is never rendered while a host
    thread prepares or releases it or while it is replaced or deleted; between measurements the
    lock is free and the audio thread, which only tries it, plays on. clearParameterMapping
    takes the lock too; loaders, trace starts and clears and the probe cycle call it with the
    lock held (message thread). The mapping state is written under the same lock, because a
    publish on any thread reads it there: getState() is read under the lock by the snapshot
    build on whichever thread publishes, the audio thread included, and written through only
    by the trace runner's stop (message thread, under the lock). setClock() runs before any
    mapping. renderInPreparedPieces() touches only the instance it is given; its callers hold
    the lock (the probe cycle and the compare render, message thread).
*/
class ParameterProbeEngine
{
public:
    using TargetSource = std::function<ProbeTarget()>;

    ParameterProbeEngine (juce::CriticalSection& lockToUse, TargetSource targetSource);

    const ParameterMappingState& getState() const noexcept { return state; }
    ParameterMappingState& getState() noexcept { return state; }

    /** The clock the costs are timed with, in milliseconds. */
    void setClock (std::function<double()> newClock) { clock = std::move (newClock); }

    //==============================================================================
    // Mapping

    /** Starts a mapping when `start` allows it, no mapping runs, and none ended yet on these settings. */
    void runAutomaticParameterMapping (const MappingStart& start);

    /** Probes the next candidate while a mapping runs. */
    void advanceParameterMapping();

    /** Ends a mapping with its shortlist and gives the instance its baseline state back. */
    void finishParameterMapping();

    /** Empties the mapping state. */
    void clearParameterMapping();

    //==============================================================================
    // Reading one control

    MappingProbeResult describeMappedControl (const MappingCandidate& candidate);
    ControlMoveRead readControlMove (const MappingCandidate& candidate, float targetValue, const juce::String& directionLabel, bool withCompanions);
    ControlMoveRead sweepControlDirection (const MappingCandidate& candidate, int direction, const juce::String& directionLabel);
    ControlMoveRead probeRoleValues (const MappingCandidate& candidate);
    MoveRepeatability checkMoveRepeatability (const MappingCandidate& candidate, const ControlMoveRead& move);
    MirroredValueText mirroredValueText (int parameterIndex, float value);

    /** Renders a block in pieces no larger than the instance was prepared for (MIDI cleared before each). */
    static void renderInPreparedPieces (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    //==============================================================================
    // Measuring

    bool setProbeInstanceParameter (int parameterIndex, float value);
    bool warmUpMirroredInstance (int blockCount);
    juce::MemoryBlock applyMoveToState (const juce::MemoryBlock& state, int parameterIndex, float value);
    ProbeToneReading measureProbeTone (const juce::MemoryBlock& state, float frequencyHz, float levelDb, int parameterIndex, float value);
    ProbeResponse probeControlResponse (const juce::MemoryBlock& state, int parameterIndex, float value);

private:
    struct Session; // one measurement's hold on the instance

    void tryRoleValue (const MappingCandidate& candidate, float value, ControlMoveRead& best);
    void restoreBaseline();
    void endMappingWith (const juce::String& summary);

    juce::CriticalSection& lock;
    TargetSource target;
    std::function<double()> clock { []
        { return juce::Time::getMillisecondCounterHiRes(); } };
    ParameterMappingState state;

    JUCE_DECLARE_NON_COPYABLE (ParameterProbeEngine)
};
