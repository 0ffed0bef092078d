/*
 * Checks the full-trace schedules and timetables against fixed numbers. Both compressor programs
 * must share stage start times, and each timetable's segment lengths, summed in order, must land
 * on the schedule's stage starts and total. Trace durations are checked per focus, including
 * out-of-range focuses that fall back to the compressor timings. It also checks the required
 * sample counts at common rates and the segment name reported at a given elapsed time.
 */
#include "report/FullTraceSchedule.h"
#include "report/TraceCatalogue.h"

#include <gtest/gtest.h>

namespace full_trace_schedule_test
{
namespace
{
TEST (CompTraceSchedule, StageTimesOfBothPrograms)
{
    const auto comp = getCompTraceSchedule (false);
    const auto multiband = getCompTraceSchedule (true);

    // Both programs share every stage up to pink-noise pumping, and in both the release floor
    // lasts 8 s.
    for (const auto& s : { comp, multiband })
    {
        EXPECT_EQ (s.staticStart, 0.0);
        EXPECT_EQ (s.shortBurstStart, 11.78);
        EXPECT_EQ (s.longBurstStart, 36.28);
        EXPECT_EQ (s.levelRampStart, 76.78);
        EXPECT_EQ (s.hardClickStart, 118.78);
        EXPECT_EQ (s.roundedClickStart, 130.78);
        EXPECT_EQ (s.hfSweepStart, 142.78);
        EXPECT_EQ (s.pinkPumpingStart, 152.78);
        EXPECT_DOUBLE_EQ (s.totalSeconds, s.releaseFloorStart + 8.0);
    }

    // In the plain compressor program, -1.0 marks band pumping as absent. The multiband program
    // inserts 15 s of band pumping (195.28 to 210.28), which pushes its release floor and total 15
    // s later.
    EXPECT_EQ (comp.bandPumpingStart, -1.0);
    EXPECT_EQ (comp.releaseFloorStart, 195.28);
    EXPECT_EQ (comp.totalSeconds, 203.28);
    EXPECT_EQ (multiband.bandPumpingStart, 195.28);
    EXPECT_EQ (multiband.releaseFloorStart, 210.28);
    EXPECT_EQ (multiband.totalSeconds, 218.28);

    for (int stage = 0; stage < CompTraceSchedule::stageCount; ++stage)
    {
        EXPECT_TRUE (multiband.enabled[(size_t) stage]) << stage;
        // In the plain program, every stage but band pumping is enabled.
        EXPECT_EQ (comp.enabled[(size_t) stage], stage != CompTraceSchedule::bandPumping) << stage;
    }
}

TEST (CompTraceSchedule, TimetableStagesStartWhereTheScheduleSays)
{
    for (const auto multiband : { false, true })
    {
        const auto s = getCompTraceSchedule (multiband);
        // The starts are listed in timetable order. Band pumping is appended only for multiband,
        // so the list length must match the table's segment count.
        std::vector<double> starts { s.staticStart, s.shortBurstStart, s.longBurstStart, s.levelRampStart, s.hardClickStart, s.roundedClickStart, s.hfSweepStart, s.pinkPumpingStart };
        if (multiband)
            starts.push_back (s.bandPumpingStart);
        starts.push_back (s.releaseFloorStart);

        const auto table = fullTraceTimetable (multiband ? traceFocusMultibandComp : traceFocusComp);
        ASSERT_EQ ((size_t) table.count, starts.size());

        auto start = 0.0;
        // A running sum of segment lengths must equal each stage start; for example, 0 plus the
        // 11.78 s static segment gives the short-burst start of 11.78.
        for (int i = 0; i < table.count; ++i)
        {
            EXPECT_NEAR (start, starts[(size_t) i], 1.0e-9) << table.segments[i].name;
            start += table.segments[i].seconds;
        }
        EXPECT_NEAR (start, s.totalSeconds, 1.0e-9);
    }
}

TEST (FullTraceSchedule, DurationsFollowTheTraceFocus)
{
    // The focuses -1 and 42 lie outside the known set and take the compressor's 203.28 s, as does
    // the parameter probe.
    const struct
    {
        int focus;
        double seconds;
    } cases[] {
        { traceFocusComp, 203.28 },
        { traceFocusEq, 62.0 },
        { traceFocusMultibandComp, 218.28 },
        { traceFocusDynamicEq, 62.0 },
        { traceFocusLimiter, 98.15 },
        { traceFocusSaturation, 92.15 },
        { traceFocusReverb, 38.0 },
        { traceFocusParameterProbe, 203.28 },
        { -1, 203.28 },
        { 42, 203.28 },
    };

    for (const auto& c : cases)
    {
        // The comparison is exact, so the duration must come out as the same double as the
        // literal.
        EXPECT_EQ (fullTraceDurationSeconds (c.focus), c.seconds) << c.focus;

        // The segments add up to the stated duration.
        auto sum = 0.0;
        for (const auto& segment : fullTraceTimetable (c.focus))
            sum += segment.seconds;
        EXPECT_NEAR (sum, c.seconds, 1.0e-9) << c.focus;
    }
}

TEST (FullTraceSchedule, RequiredSamplesAtCommonRates)
{
    // These counts come from duration times rate: 203.28 × 48000 = 9757440, 218.28 × 44100 =
    // 9626148, and 98.15 × 96000 = 9422400.
    EXPECT_EQ (fullTraceRequiredSamples (traceFocusComp, 48000.0), 9757440);
    EXPECT_EQ (fullTraceRequiredSamples (traceFocusMultibandComp, 44100.0), 9626148);
    EXPECT_EQ (fullTraceRequiredSamples (traceFocusLimiter, 96000.0), 9422400);
    // 92.15 x 44100 lands a hair above 4063815 in binary, so the trace renders one more sample
    // than the program has: the program's silent first sample again.
    EXPECT_EQ (fullTraceRequiredSamples (traceFocusSaturation, 44100.0), 4063816);
    // A rate of zero is raised to 1 Hz, so 38 s gives 38 samples.
    EXPECT_EQ (fullTraceRequiredSamples (traceFocusReverb, 0.0), 38); // the rate is at least 1 Hz
}

// Each segment's start time belongs to that segment; for example, reverb at exactly 8.0 s is
// already "Noise-burst decay". Any time at or past the total reads "Complete".
TEST (FullTraceSchedule, SegmentNamesByElapsedTime)
{
    const struct
    {
        int focus;
        double seconds;
        const char* name;
    } cases[] {
        { traceFocusReverb, 0.0, "Impulse tail" },
        { traceFocusReverb, 8.0, "Noise-burst decay" },
        { traceFocusReverb, 16.5, "Low / mid / high decay" },
        { traceFocusReverb, 37.99, "Impulse train consistency" },
        { traceFocusReverb, 38.0, "Complete" },
        { traceFocusReverb, 500.0, "Complete" },
        { traceFocusEq, 9.99, "Sweep -12 dB" },
        { traceFocusEq, 11.0, "Impulse / ringing" },
        { traceFocusDynamicEq, 12.0, "Pink-noise spectrum" },
        { traceFocusEq, 45.0, "Low-level sweep" },
        { traceFocusEq, 61.9, "High-level sweep" },
        { traceFocusLimiter, 8.4, "Hot stepped sine / ceiling" },
        { traceFocusLimiter, 33.0, "Low transient recovery" },
        { traceFocusLimiter, 41.0, "HF transient spectrum" },
        { traceFocusLimiter, 98.1, "Music-like loudness steps" },
        { traceFocusSaturation, 13.2, "Low / mid / high drive" },
        { traceFocusSaturation, 58.0, "Transient asymmetry" },
        { traceFocusSaturation, 92.0, "DC offset asymmetry" },
        { traceFocusComp, 0.0, "Static transfer curve" },
        { traceFocusComp, 11.79, "Short attack/release bursts" },
        { traceFocusComp, 50.0, "Long attack/release bursts" },
        { traceFocusComp, 100.0, "Level ramp / hysteresis" },
        { traceFocusComp, 120.0, "Hard click leakage" },
        { traceFocusComp, 131.0, "Rounded click leakage" },
        { traceFocusComp, 145.0, "HF sweep" },
        { traceFocusComp, 160.0, "Pink-noise pumping" },
        { traceFocusComp, 196.0, "Release floor" },
        { traceFocusComp, 203.28, "Complete" },
        { traceFocusMultibandComp, 196.0, "Band-limited pumping" },
        { traceFocusMultibandComp, 211.0, "Release floor" },
        { traceFocusMultibandComp, 218.28, "Complete" },
        { 9, 196.0, "Release floor" }, // out-of-range focus reads as Comp
    };

    // The expected name is wrapped in a juce::String so the failure output shows both texts
    // alongside the focus and time.
    for (const auto& c : cases)
        EXPECT_EQ (fullTraceSegmentName (c.focus, c.seconds), juce::String (c.name)) << c.focus << " at " << c.seconds << " s";
}
} // namespace
} // namespace full_trace_schedule_test
