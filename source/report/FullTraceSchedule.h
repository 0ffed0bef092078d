#pragma once

#include <juce_core/juce_core.h>

#include <array>

/**
    Stage times of the Comp and Multiband Comp trace program, in seconds from its start.
    A stage that the program does not play starts at -1.
*/
struct CompTraceSchedule
{
    /** The stages that carry a flag, in the order of `enabled`. */
    enum Stage : int
    {
        shortBursts,
        longBursts,
        levelRamp,
        hardClicks,
        roundedClicks,
        hfSweep,
        pinkPumping,
        bandPumping,
        releaseFloor,
        stageCount
    };

    double staticStart = 0.0;
    double shortBurstStart = 11.78;
    double longBurstStart = 36.28;
    double levelRampStart = 76.78;
    double hardClickStart = 118.78;
    double roundedClickStart = 130.78;
    double hfSweepStart = 142.78;
    double pinkPumpingStart = 152.78;
    double bandPumpingStart = -1.0;
    double releaseFloorStart = 195.28;
    double totalSeconds = 203.28; // releaseFloorStart + 8
    std::array<bool, stageCount> enabled {};
};

/** The schedule of the Comp program, or of the Multiband Comp program with its band stage. */
CompTraceSchedule getCompTraceSchedule (bool multiband);

/** One named segment of a trace program and its length in seconds. */
struct FullTraceSegmentTime
{
    const char* name;
    double seconds;
};

/** The segments of a trace type's program in playing order; pointers into fixed tables. */
struct FullTraceTimetable
{
    const FullTraceSegmentTime* segments = nullptr;
    int count = 0;

    const FullTraceSegmentTime* begin() const noexcept { return segments; }
    const FullTraceSegmentTime* end() const noexcept { return segments + count; }
};

/**
    The program a trace_focus value plays: EQ for 1 and 3, Multiband Comp for 2, Limiter 4,
    Saturation 5, Reverb 6, and Comp for every other value.
*/
FullTraceTimetable fullTraceTimetable (int traceFocus) noexcept;

/** Length of a trace type's program in seconds (the sum of its segments). */
double fullTraceDurationSeconds (int traceFocus) noexcept;

/** The segment playing `elapsedSeconds` into the program, or "Complete" after its last segment. */
juce::String fullTraceSegmentName (int traceFocus, double elapsedSeconds);

/** Program samples a full trace renders: ceil(duration x rate), with the rate at least 1 Hz. */
juce::int64 fullTraceRequiredSamples (int traceFocus, double sampleRate) noexcept;
