/*
 * Keeps each trace program as a fixed table of segment names and lengths in seconds, and answers
 * from those tables which program a trace_focus value plays, how long it lasts, which segment is
 * playing at a given moment and how many samples it needs. fullTraceTimetable wraps a table in a
 * pointer-and-count view that fullTraceSegmentName walks, adding up lengths until it passes the
 * elapsed time. The Comp programs take their total from getCompTraceSchedule, and every other
 * program takes it from fixed totals.
 */
#include "report/FullTraceSchedule.h"

#include <vector>

#include <array>

#include "report/TraceCatalogue.h"

#include <algorithm>
#include <cmath>

namespace
{
// Lengths in seconds; the renderer turns each into samples at the running rate.
constexpr FullTraceSegmentTime eqSegments[] {
    { "Sweep -12 dB", 10.0 },
    { "Impulse / ringing", 2.0 },
    { "Pink-noise spectrum", 30.0 },
    { "Low-level sweep", 10.0 },
    { "High-level sweep", 10.0 },
};

constexpr FullTraceSegmentTime reverbSegments[] {
    { "Impulse tail", 8.0 },
    { "Noise-burst decay", 8.0 },
    { "Low / mid / high decay", 10.0 },
    { "Impulse train consistency", 12.0 },
};

constexpr FullTraceSegmentTime limiterSegments[] {
    { "Hot stepped sine / ceiling", 8.5 },
    { "Click peak control", 11.0 },
    { "Soft transient control", 13.1 },
    { "Low transient recovery", 7.5 },
    { "HF transient spectrum", 6.75 },
    { "Two-tone IMD", 8.0 },
    { "Hot pink pumping", 10.7 },
    { "Inter-sample peak clue", 14.1 },
    { "Music-like loudness steps", 18.5 },
};

constexpr FullTraceSegmentTime saturationSegments[] {
    { "1 kHz THD level sweep", 13.15 },
    { "Low / mid / high drive", 18.5 },
    { "Two-tone IMD", 9.7 },
    { "HF aliasing clue", 16.5 },
    { "Transient asymmetry", 8.0 },
    { "Pink-noise tone shift", 14.1 },
    { "DC offset asymmetry", 12.2 },
};

// The stages of the Comp programs; the long-burst and HF-sweep stages have names of their own.
constexpr FullTraceSegmentTime compSegments[] {
    { "Static transfer curve", 11.78 },
    { "Short attack/release bursts", 24.5 },
    { "Long attack/release bursts", 40.5 },
    { "Level ramp / hysteresis", 42.0 },
    { "Hard click leakage", 12.0 },
    { "Rounded click leakage", 12.0 },
    { "HF sweep", 10.0 },
    { "Pink-noise pumping", 42.5 },
    { "Release floor", 8.0 },
};

// The Comp stages with the 15 s band-limited stage before the release floor, which moves the floor
// to 195.28 s and the end to 218.28 s, as in getCompTraceSchedule.
constexpr FullTraceSegmentTime multibandCompSegments[] {
    { "Static transfer curve", 11.78 },
    { "Short attack/release bursts", 24.5 },
    { "Long attack/release bursts", 40.5 },
    { "Level ramp / hysteresis", 42.0 },
    { "Hard click leakage", 12.0 },
    { "Rounded click leakage", 12.0 },
    { "HF sweep", 10.0 },
    { "Pink-noise pumping", 42.5 },
    { "Band-limited pumping", 15.0 },
    { "Release floor", 8.0 },
};

// The count is deduced from the array's own size, so a table's length cannot disagree with its
// entries.
template <size_t count>
constexpr FullTraceTimetable tableOf (const FullTraceSegmentTime (&segments)[count]) noexcept
{
    return { segments, (int) count };
}

// Fixed totals, so that sums of the lengths above cannot drift in the last digit.
double totalSecondsOf (int traceFocus) noexcept
{
    // Each total equals the sum of its table: for EQ, 10 + 2 + 30 + 10 + 10 = 62.
    switch (traceFocus)
    {
        // Dynamic EQ plays the same program as EQ.
        case traceFocusEq:
        case traceFocusDynamicEq: return 62.0;
        case traceFocusMultibandComp: return 218.28;
        case traceFocusLimiter: return 98.15;
        case traceFocusSaturation: return 92.15;
        case traceFocusReverb: return 38.0;
        // Every value not listed gets the Comp total, matching the default of fullTraceTimetable.
        default: return 203.28;
    }
}
} // namespace

// Starts from the struct's Comp timings with every stage enabled. Multiband moves the release
// floor after the 15 s band stage (195.28 + 15 = 210.28, then + 8 = 218.28). Plain Comp only
// switches off band pumping, whose start stays at -1.
CompTraceSchedule getCompTraceSchedule (bool multiband)
{
    CompTraceSchedule schedule;
    schedule.enabled.fill (true);

    if (multiband)
    {
        schedule.bandPumpingStart = 195.28;
        schedule.releaseFloorStart = 210.28;
        schedule.totalSeconds = 218.28;
    }
    else
    {
        schedule.enabled[CompTraceSchedule::bandPumping] = false;
    }

    return schedule;
}

FullTraceTimetable fullTraceTimetable (int traceFocus) noexcept
{
    switch (traceFocus)
    {
        case traceFocusEq:
        case traceFocusDynamicEq: return tableOf (eqSegments);
        case traceFocusMultibandComp: return tableOf (multibandCompSegments);
        case traceFocusLimiter: return tableOf (limiterSegments);
        case traceFocusSaturation: return tableOf (saturationSegments);
        case traceFocusReverb: return tableOf (reverbSegments);
        default: return tableOf (compSegments);
    }
}

double fullTraceDurationSeconds (int traceFocus) noexcept
{
    // The Comp programs read their total from the schedule, so the duration cannot differ from the
    // stage times.
    if (traceFocus == traceFocusComp || traceFocus == traceFocusMultibandComp)
        return getCompTraceSchedule (traceFocus == traceFocusMultibandComp).totalSeconds;

    return totalSecondsOf (traceFocus);
}

juce::String fullTraceSegmentName (int traceFocus, double elapsedSeconds)
{
    // Made once, so that naming the segment of every snapshot only shares a text.
    static const auto names = []
    {
        std::array<std::vector<juce::String>, 8> table;

        for (int focus = 0; focus < (int) table.size(); ++focus)
            for (const auto& segment : fullTraceTimetable (focus))
                table[(size_t) focus].push_back (segment.name);

        return table;
    }();
    static const juce::String complete ("Complete");

    const auto timetable = fullTraceTimetable (traceFocus);
    // The focus is clamped to 0..7 so that any value indexes the eight-entry name table.
    const auto& segmentNames = names[(size_t) juce::jlimit (0, 7, traceFocus)];
    auto end = 0.0;

    // Segment i covers [previous end, end), so EQ at 11.5 s fails at end 10 and stops at end 12,
    // giving "Impulse / ringing". Exactly 10.0 s already names the second segment, and a negative
    // time names the first.
    for (int i = 0; i < timetable.count; ++i)
    {
        end += timetable.segments[i].seconds;

        // The size test keeps the index inside the name list if it holds fewer names than the
        // timetable has segments.
        if (elapsedSeconds < end && i < (int) segmentNames.size())
            return segmentNames[(size_t) i];
    }

    // Reached at or after the program's total length.
    return complete;
}

juce::int64 fullTraceRequiredSamples (int traceFocus, double sampleRate) noexcept
{
    // The rate is raised to at least 1 Hz, so a zero or negative rate still yields the duration in
    // seconds rounded up. EQ at 48 kHz needs 62 × 48000 = 2,976,000 samples.
    return (juce::int64) std::ceil (fullTraceDurationSeconds (traceFocus) * std::max (sampleRate, 1.0));
}
