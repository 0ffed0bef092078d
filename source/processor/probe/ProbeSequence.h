#pragma once

#include "processor/link/TraceMode.h"
#include "processor/probe/ProbeGenerator.h"

/** Time-based subtype picked from name evidence when the classification names none: Delay unless Reverb clearly leads. */
int timeBasedSubtypeFromScores (float delayScore, float reverbScore) noexcept;

/** Pass length in seconds of the automatic sequence. */
double sequenceDurationSeconds (int traceMode, float sweepSeconds, int profile, int timeBasedSubtype) noexcept;

/** Settings of the linked roles' fixed schedule at sequence time `t` seconds (before completion). */
GeneratorSettings linkedScheduleSettings (int profile, int timeBasedSubtype, double t) noexcept;

/** What the pause decision needs from the processor for one block. */
struct PauseInputs
{
    int traceMode = traceModeNone;
    bool pluginAActive = false; // loaded and not bypassed
    int outputMode = 0; // limited to 0..1
    bool hostPlaying = false;
    float inputLevelDb = -120.0f;
};

/**
    The automatic probe sequence: its clock, completion and the hosted pause.
    Times are milliseconds of one clock, passed in so tests can drive it.

    In the linked roles a pass plays only once the user starts it: a pair forms by itself, in a
    user's session, and its probes and the recorder's silence would take over two tracks nobody
    linked. A pass that has played waits for the next start.
*/
class ProbeSequence
{
public:
    /** Clock to `nowMs`, not complete, not paused. A linked pass that waits for its start keeps waiting. */
    void restart (double nowMs) noexcept;

    /** The user started the linked pass (here or in the partner): it plays from `nowMs`. */
    void startLinkedPass (double nowMs) noexcept;

    /** The linked pass waits for the user's start (the pair has just formed). */
    void awaitLinkedStart() noexcept { waitsForStart = true; }

    /** Whether a linked role plays its pass now: started and not over. */
    bool linkedPassPlays() const noexcept { return ! waitsForStart && ! complete; }
    bool isWaitingForStart() const noexcept { return waitsForStart && ! complete; }

    double elapsedSeconds (double nowMs) const noexcept;

    /** Once per block: pause while a hosted, passing-through plug-in A sees activity, and 1500 ms after. */
    void updatePause (const PauseInputs& inputs, double nowMs) noexcept;

    /** Marks the pass complete once `durationSeconds` have elapsed (not while paused or waiting for its start, never without a mode). */
    void updateCompletion (int traceMode, double durationSeconds, double nowMs) noexcept;

    int step (int traceMode, double durationSeconds, double nowMs) const noexcept;

    void markComplete() noexcept { complete = true; }

    bool isComplete() const noexcept { return complete; }
    bool isPaused() const noexcept { return paused; }
    bool isHostPlaying() const noexcept { return hostPlaying; }
    float getInputLevelDb() const noexcept { return inputLevelDb; }
    double getStartMs() const noexcept { return startMs; }

    static constexpr float activityThresholdDb = -72.0f;
    static constexpr double pauseHoldMs = 1500.0;

private:
    double startMs = 0.0;
    bool complete = false;
    bool hostPlaying = false;
    bool paused = false;
    float inputLevelDb = -120.0f;
    double lastActivityMs = 0.0;
    double pauseStartMs = 0.0;
    bool waitsForStart = true; // of a linked pass
};
