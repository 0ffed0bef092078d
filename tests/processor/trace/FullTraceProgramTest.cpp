#include "processor/trace/FullTraceProgram.h"
#include "report/TraceCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace full_trace_program_test
{
namespace
{
using int64 = juce::int64;

int64 n (double seconds, double rate)
{
    return std::llround (seconds * rate);
}

std::vector<float> renderProgram (int focus, double rate, int64 count, ProbeGenerator& generator, int64 from = 0)
{
    std::vector<float> out ((size_t) count);
    for (int64 i = 0; i < count; ++i)
        out[(size_t) i] = fullTraceProgramSample (focus, from + i, rate, generator);
    return out;
}

std::vector<float> renderProgram (int focus, double rate, int64 count, int64 seed = 7)
{
    ProbeGenerator generator (seed, seed);
    return renderProgram (focus, rate, count, generator);
}

double peakDb (const std::vector<float>& x, int64 start, int64 end)
{
    float peak = 0.0f;
    for (auto i = start; i < end; ++i)
        peak = std::max (peak, std::abs (x[(size_t) i]));
    return 20.0 * std::log10 (std::max (peak, 1.0e-9f));
}

struct Event
{
    int64 onset, end;
};

/** Runs of non-zero samples in [start, end), split wherever at least 50 ms of exact silence lies between. */
std::vector<Event> eventsIn (const std::vector<float>& x, int64 start, int64 end, double rate)
{
    const auto minimumGap = n (0.05, rate);
    std::vector<Event> events;

    for (auto i = start; i < end; ++i)
    {
        if (x[(size_t) i] == 0.0f)
            continue;

        if (events.empty() || i - events.back().end >= minimumGap)
            events.push_back ({ i, i + 1 });
        else
            events.back().end = i + 1;
    }

    return events;
}

std::vector<double> periodic (double first, double period, int count)
{
    std::vector<double> onsets;
    for (int i = 0; i < count; ++i)
        onsets.push_back (first + period * i);
    return onsets;
}

/** Onsets of `perBlock` events every `period` in blocks every `blockPeriod` after a lead, at most `count`. */
std::vector<double> blocks (double lead, double blockPeriod, int blockCount, double period, int perBlock, int count)
{
    std::vector<double> onsets;
    for (int b = 0; b < blockCount; ++b)
        for (int k = 0; k < perBlock && (int) onsets.size() < count; ++k)
            onsets.push_back (lead + blockPeriod * b + period * k);
    return onsets;
}

std::vector<double> eachRepeated (std::initializer_list<double> levels, int times)
{
    std::vector<double> out;
    for (auto level : levels)
        out.insert (out.end(), (size_t) times, level);
    return out;
}

/** What one segment must play: its length, the onsets of its events and the peaks of the first events. */
struct SegmentExpectation
{
    const char* name;
    double seconds;
    std::vector<double> onsets; // seconds into the segment
    std::vector<double> peaksDb; // of the first events, where the peak is the event's level
};

/** A stretch of a segment whose peak is a stated level. */
struct LevelWindow
{
    const char* segment;
    double from, to; // seconds into the segment
    double peakDb;
};

struct ProgramExpectation
{
    int focus;
    double totalSeconds;
    std::vector<SegmentExpectation> segments;
    std::vector<LevelWindow> windows;
};

std::vector<SegmentExpectation> compSegments (bool multiband)
{
    const auto clicks = eachRepeated ({ -30, -24, -18, -12, -9, -6, -3 }, 3);
    std::vector<SegmentExpectation> segments {
        { "Static transfer curve", 11.78, { 0.0 }, {} },
        { "Short attack/release bursts", 24.5, periodic (0.5, 1.0, 24), eachRepeated ({ -36, -30, -24, -18, -12, -9, -6, -3 }, 3) },
        { "Long attack/release bursts", 40.5, periodic (0.5, 5.0, 8), eachRepeated ({ -24, -18, -12, -6 }, 2) },
        { "Level ramp / hysteresis", 42.0, { 0.0 }, {} },
        { "Hard click leakage", 12.0, periodic (0.5, 0.5, 21), clicks },
        { "Rounded click leakage", 12.0, periodic (0.5, 0.5, 21), clicks },
        { "HF sweep", 10.0, { 0.0 }, {} },
        { "Pink-noise pumping", 42.5, periodic (0.5, 2.0, 21), {} },
    };

    if (multiband)
        segments.push_back ({ "Band-limited pumping", 15.0, blocks (0.5, 5.0, 3, 1.5, 3, 9), eachRepeated ({ -12 }, 6) });

    segments.push_back ({ "Release floor", 8.0, { 0.0 }, {} });
    return segments;
}

std::vector<LevelWindow> compWindows()
{
    const double staticLevels[] { -60, -54, -48, -42, -36, -30, -24, -18, -12, -9, -6, -3 };
    std::vector<LevelWindow> windows;

    for (int step = 0; step < 12; ++step)
        windows.push_back ({ "Static transfer curve", 0.98 * step + 0.1, 0.98 * step + 0.9, staticLevels[step] });

    for (const auto& w : std::vector<LevelWindow> {
             { "Level ramp / hysteresis", 9.995, 10.005, -31.5 },
             { "Level ramp / hysteresis", 20.5, 21.5, -3.0 },
             { "Level ramp / hysteresis", 31.995, 32.005, -31.5 },
             { "Release floor", 0.5, 1.5, -36.0 },
             { "Release floor", 2.5, 3.5, -12.0 },
             { "Release floor", 5.0, 7.0, -36.0 },
         })
        windows.push_back (w);

    return windows;
}

const std::vector<ProgramExpectation>& programs()
{
    static const std::vector<ProgramExpectation> table {
        { traceFocusEq,
            62.0,
            {
                { "Sweep -12 dB", 10.0, { 0.0 }, { -12.0 } },
                { "Impulse / ringing", 2.0, { 0.5 }, { -6.0 } },
                { "Pink-noise spectrum", 30.0, { 0.0 }, {} },
                { "Low-level sweep", 10.0, { 0.0 }, { -30.0 } },
                { "High-level sweep", 10.0, { 0.0 }, { -6.0 } },
            },
            {} },
        { traceFocusReverb,
            38.0,
            {
                { "Impulse tail", 8.0, { 0.5 }, { -6.0 } },
                { "Noise-burst decay", 8.0, { 0.5 }, {} },
                { "Low / mid / high decay", 10.0, { 0.5, 3.5, 6.5 }, { -12.0 } },
                { "Impulse train consistency", 12.0, { 0.5, 3.0, 5.5, 8.0 }, { -9.0, -9.0, -9.0, -9.0 } },
            },
            {} },
        { traceFocusLimiter,
            98.15,
            {
                { "Hot stepped sine / ceiling", 8.5, periodic (0.0, 0.85, 10), { -24, -18, -12, -9, -6, -3, 0, 3, 6, 9 } },
                { "Click peak control", 11.0, periodic (0.5, 0.5, 21), eachRepeated ({ -18, -12, -6, -3, 0, 3, 6 }, 3) },
                { "Soft transient control", 13.1, periodic (0.5, 0.6, 21), eachRepeated ({ -18, -12, -6, -3, 0, 3, 6 }, 3) },
                // Both segments are longer than their bursts: the stated counts hold.
                { "Low transient recovery", 7.5, periodic (0.5, 1.0, 6), {} },
                { "HF transient spectrum", 6.75, periodic (0.5, 0.35, 15), {} },
                { "Two-tone IMD", 8.0, periodic (0.5, 1.25, 6), {} },
                { "Hot pink pumping", 10.7, periodic (0.5, 1.7, 6), {} },
                { "Inter-sample peak clue", 14.1, periodic (0.5, 0.85, 16), {} },
                { "Music-like loudness steps", 18.5, periodic (0.5, 2.25, 8), {} },
            },
            {} },
        { traceFocusSaturation,
            92.15,
            {
                { "1 kHz THD level sweep", 13.15, periodic (0.5, 1.15, 11), { -36, -30, -24, -18, -12, -9, -6, -3, 0, 3, 6 } },
                // The 8 kHz band is cut after six tones and half a seventh.
                { "Low / mid / high drive", 18.5, blocks (0.5, 6.5, 3, 0.75, 8, 23), eachRepeated ({ -30, -18, -12, -6, -3, 0, 3, 6 }, 1) },
                { "Two-tone IMD", 9.7, periodic (0.5, 1.15, 8), {} },
                { "HF aliasing clue", 16.5, periodic (0.5, 0.8, 20), { -12, -6, 0, 6 } },
                { "Transient asymmetry", 8.0, periodic (0.5, 0.3, 25), {} },
                { "Pink-noise tone shift", 14.1, periodic (0.5, 1.7, 8), {} },
                // The program starts again during the third block's fourth tone.
                { "DC offset asymmetry", 12.2, blocks (0.5, 4.1, 3, 0.95, 4, 12), {} },
            },
            {} },
        { traceFocusComp, 203.28, compSegments (false), compWindows() },
        { traceFocusMultibandComp, 218.28, compSegments (true), compWindows() },
    };
    return table;
}

//==============================================================================
class FullTraceProgramAtRate : public ::testing::TestWithParam<std::tuple<double, int>>
{
};

TEST_P (FullTraceProgramAtRate, SegmentsEventsAndLevels)
{
    const auto [rate, programIndex] = GetParam();
    const auto& expected = programs()[(size_t) programIndex];
    const auto focus = expected.focus;
    const auto segments = fullTraceSegments (focus, rate);
    ASSERT_EQ (segments.size(), expected.segments.size());

    const auto total = n (expected.totalSeconds, rate);
    EXPECT_EQ (segments.back().startSample + segments.back().lengthSamples, total);

    const auto program = renderProgram (focus, rate, total);
    const auto onsetTolerance = 2; // a faded event starts on its second sample

    for (size_t s = 0; s < segments.size(); ++s)
    {
        const auto& segment = segments[s];
        const auto& want = expected.segments[s];
        SCOPED_TRACE (std::string (want.name) + " at " + std::to_string ((int) rate) + " Hz");

        EXPECT_EQ (segment.name, juce::String (want.name));
        EXPECT_EQ (segment.lengthSamples, n (want.seconds, rate));
        EXPECT_EQ (segment.startSample, s == 0 ? 0 : segments[s - 1].startSample + segments[s - 1].lengthSamples);
        EXPECT_EQ (fullTraceSegmentName (focus, ((double) segment.startSample + 0.5 * (double) segment.lengthSamples) / rate), segment.name);

        const auto events = eventsIn (program, segment.startSample, segment.startSample + segment.lengthSamples, rate);
        ASSERT_EQ (events.size(), want.onsets.size());

        for (size_t e = 0; e < events.size(); ++e)
        {
            EXPECT_NEAR ((double) (events[e].onset - segment.startSample), (double) n (want.onsets[e], rate), onsetTolerance) << "event " << e;

            if (e < want.peaksDb.size())
            {
                EXPECT_NEAR (peakDb (program, events[e].onset, events[e].end), want.peaksDb[e], 0.1) << "event " << e;
            }
        }
    }

    for (const auto& window : expected.windows)
    {
        const auto segment = std::find_if (segments.begin(), segments.end(), [&] (const auto& s)
            { return s.name == window.segment; });
        ASSERT_NE (segment, segments.end());
        const auto from = segment->startSample + n (window.from, rate);
        const auto to = segment->startSample + n (window.to, rate);
        EXPECT_NEAR (peakDb (program, from, to), window.peakDb, 0.1) << window.segment << " from " << window.from << " s";
    }

    // The same noise seed plays the same program.
    if (rate == 44100.0)
    {
        EXPECT_TRUE (renderProgram (focus, rate, total) == program);
    }
}

INSTANTIATE_TEST_SUITE_P (Programs,
    FullTraceProgramAtRate,
    ::testing::Combine (::testing::Values (44100.0, 48000.0, 96000.0), ::testing::Range (0, 6)),
    [] (const auto& testInfo)
    {
        const auto focus = programs()[(size_t) std::get<1> (testInfo.param)].focus;
        return traceFocusKey (focus).retainCharacters ("abcdefghijklmnopqrstuvwxyz").toStdString() + "_" + std::to_string ((int) std::get<0> (testInfo.param));
    });

//==============================================================================
TEST (FullTraceProgram, RepeatsOrEndsAsItsTypeDoes)
{
    constexpr double rate = 48000.0;
    ProbeGenerator generator (3);

    // EQ, Dynamic EQ and Reverb start again with their impulse where the next pass has it.
    EXPECT_FLOAT_EQ (fullTraceProgramSample (traceFocusEq, n (62 + 10.5, rate), rate, generator), (float) std::pow (10.0, -0.3));
    EXPECT_FLOAT_EQ (fullTraceProgramSample (traceFocusDynamicEq, n (2 * 62 + 10.5, rate), rate, generator), (float) std::pow (10.0, -0.3));
    EXPECT_FLOAT_EQ (fullTraceProgramSample (traceFocusReverb, n (38.5, rate), rate, generator), (float) std::pow (10.0, -0.3));

    // The Limiter and Saturation programs start again at their stated lengths; their opening
    // segments use local tones, so the second pass repeats the first exactly.
    for (const auto& [focus, total, opening] : { std::tuple { traceFocusLimiter, 98.15, 19.5 }, std::tuple { traceFocusSaturation, 92.15, 13.15 } })
    {
        const auto first = renderProgram (focus, rate, n (opening, rate), generator, 0);
        const auto again = renderProgram (focus, rate, n (opening, rate), generator, n (total, rate));
        EXPECT_TRUE (first == again) << focus;
    }

    // The Comp programs play once; any focus outside 1..6 plays Comp.
    for (const int focus : { (int) traceFocusComp, (int) traceFocusParameterProbe, -2 })
        for (const auto position : { n (203.28, rate), n (203.28, rate) + 1, n (500.0, rate) })
            EXPECT_EQ (fullTraceProgramSample (focus, position, rate, generator), 0.0f) << focus;

    const auto bandBurst = renderProgram (traceFocusMultibandComp, rate, 100, generator, n (203.28 + 0.6, rate));
    EXPECT_GT (peakDb (bandBurst, 0, 100), -12.5);
    EXPECT_EQ (fullTraceProgramSample (traceFocusMultibandComp, n (218.28, rate), rate, generator), 0.0f);

    const auto comp = renderProgram (traceFocusComp, rate, n (12.5, rate));
    EXPECT_TRUE (renderProgram (traceFocusParameterProbe, rate, n (12.5, rate)) == comp);
    EXPECT_TRUE (renderProgram (traceFocusDynamicEq, rate, n (12.0, rate)) == renderProgram (traceFocusEq, rate, n (12.0, rate)));
}

TEST (FullTraceProgram, SharesTheGeneratorsPhaseAndNoise)
{
    constexpr double rate = 44100.0;
    const auto twoPi = juce::MathConstants<double>::twoPi;

    // The Comp sine runs on the generator's phase, which a silence leaves where it was.
    ProbeGenerator generator (1);
    const auto staticSamples = n (11.78, rate);
    renderProgram (traceFocusComp, rate, staticSamples, generator);
    const auto phaseAfterStatic = generator.getPhase();
    EXPECT_NEAR (phaseAfterStatic, std::fmod (twoPi * 1000.0 * (double) staticSamples / rate, twoPi), 1.0e-6);
    renderProgram (traceFocusComp, rate, n (0.5, rate), generator, staticSamples);
    EXPECT_EQ (generator.getPhase(), phaseAfterStatic);

    // A program started on a moved phase plays its tones from there.
    ProbeGenerator moved (1);
    moved.advancePhase (250.0, rate);
    EXPECT_FALSE (renderProgram (traceFocusComp, rate, 1000, moved) == renderProgram (traceFocusComp, rate, 1000, 1));

    // Noise comes from the generator's source: another program seed changes the noise burst and nothing else.
    const auto reverbA = renderProgram (traceFocusReverb, rate, n (38.0, rate), 11);
    const auto reverbB = renderProgram (traceFocusReverb, rate, n (38.0, rate), 12);
    const auto burstStart = n (8.0, rate), burstEnd = n (16.0, rate);
    EXPECT_TRUE (std::equal (reverbA.begin(), reverbA.begin() + burstStart, reverbB.begin()));
    EXPECT_FALSE (std::equal (reverbA.begin() + burstStart, reverbA.begin() + burstEnd, reverbB.begin() + burstStart));
    EXPECT_TRUE (std::equal (reverbA.begin() + burstEnd, reverbA.end(), reverbB.begin() + burstEnd));

    // Pink noise runs through the generator's own filter.
    ProbeGenerator pinkSource (5);
    renderProgram (traceFocusEq, rate, n (12.5, rate), pinkSource);
    EXPECT_NE (pinkSource.pinkNoise().b0, 0.0f);
}

TEST (FullTraceProgram, EveryNoiseStretchPlaysTheSameNoiseWhateverCameBefore)
{
    // Each noise stretch starts from a seed of its own and a cleared pink filter: a generator
    // whose live noise was seeded otherwise and drawn on, its filter run, plays every program
    // as a fresh one does; another program seed changes the noise.
    constexpr double rate = 22050.0;

    for (const auto focus : { (int) traceFocusComp, (int) traceFocusEq, (int) traceFocusLimiter, (int) traceFocusSaturation, (int) traceFocusReverb, (int) traceFocusMultibandComp })
    {
        const auto total = fullTraceRequiredSamples (focus, rate);
        ProbeGenerator fresh (1);
        const auto expected = renderProgram (focus, rate, total, fresh);

        ProbeGenerator used (99);

        for (int i = 0; i < 1000; ++i)
            filterPinkNoise (used.pinkNoise(), used.nextWhite());

        EXPECT_TRUE (renderProgram (focus, rate, total, used) == expected) << traceFocusKey (focus);

        ProbeGenerator otherSeed (1, 12345);
        EXPECT_FALSE (renderProgram (focus, rate, total, otherSeed) == expected) << traceFocusKey (focus);
    }
}

TEST (FullTraceProgram, EqPinkNoiseIsTheSameSignalInTimeAtEveryRate)
{
    // A narrow band read over the EQ program's pink noise reads what it meets in the noise near
    // its frequency: the stretch carries the same content at the same times at every rate, so a
    // trace reads alike at each (a fresh draw at each rate moved a notch by a quarter dB).
    const auto contentAt = [] (const std::vector<float>& program, double rate, double seconds, double frequencyHz)
    {
        const auto count = (int) n (0.17, rate);
        const auto omega = juce::MathConstants<double>::twoPi * frequencyHz / rate;
        std::complex<double> sum;

        for (int k = 0; k < count; ++k)
        {
            const auto w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * k / (count - 1));
            sum += (double) program[(size_t) (n (seconds, rate) + k)] * w * std::polar (1.0, -omega * k);
        }

        return sum / (0.5 * count); // the window's own gain, which the rates share
    };

    const auto reference = renderProgram (traceFocusEq, 48000.0, n (42.0, 48000.0), 7);
    const double times[] { 12.4, 25.0, 41.5 };

    for (const auto rate : { 44100.0, 88200.0, 96000.0, 192000.0 })
    {
        const auto program = renderProgram (traceFocusEq, rate, n (42.0, rate), 7);

        for (const auto frequencyHz : { 40.0, 296.0, 1000.0 })
        {
            // Against the noise's usual content there: one window may meet it nearly cancelled.
            auto usual = 0.0;

            for (const auto seconds : times)
                usual += std::abs (contentAt (reference, 48000.0, seconds, frequencyHz)) / (double) std::size (times);

            for (const auto seconds : times)
            {
                const auto difference = contentAt (program, rate, seconds, frequencyHz) - contentAt (reference, 48000.0, seconds, frequencyHz);
                EXPECT_LT (std::abs (difference), 0.01 * usual) << rate << " Hz, " << seconds << " s, " << frequencyHz << " Hz";
            }
        }
    }
}
} // namespace
} // namespace full_trace_program_test
