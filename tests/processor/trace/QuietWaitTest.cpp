// The wait for a target to fall quiet before a trace's program: quiet, a steady floor of its
// own, and a target that never falls quiet within the bound.
#include "processor/trace/QuietWait.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace quiet_wait_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

/** Feeds the wait blocks of what `output` gives at each sample index, until it is over or 30 s have passed. */
QuietBeforeTrace waitOn (const std::function<float (juce::int64)>& output)
{
    QuietWait wait;
    wait.begin (rate);
    juce::AudioBuffer<float> buffer (2, block);

    for (juce::int64 start = 0; start < (juce::int64) (30.0 * rate); start += block)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < block; ++i)
                buffer.setSample (channel, i, output (start + i));

        if (wait.takeBlock (buffer, 2, block))
            break;
    }

    EXPECT_FALSE (wait.isWaiting());
    return wait.record();
}

/** Noise-like signs at a level that falls from `fromDbfs` by `dbPerSecond`, down to `floorDbfs`. */
float decayingNoise (juce::int64 index, double fromDbfs, double dbPerSecond, double floorDbfs = -400.0)
{
    const auto db = juce::jmax (floorDbfs, fromDbfs - dbPerSecond * (double) index / rate);
    const auto sign = (index * 7919) % 13 < 6 ? -1.0f : 1.0f;
    return sign * (float) juce::Decibels::decibelsToGain (db, -400.0);
}
} // namespace

TEST (QuietWait, EndsOnceTheOutputStaysQuietForTheHoldAndSaysHowLongAndFromWhere)
{
    const auto holdMs = QuietWait::holdMs;
    const auto silent = waitOn ([] (juce::int64)
        { return 0.0f; });
    EXPECT_FALSE (silent.carried) << "nothing to wait for: the report says nothing";
    EXPECT_EQ (silent.outcome, quietWaitQuiet);
    EXPECT_NEAR (silent.waitedMs, holdMs, block * 1000.0 / rate);

    // A tail from -10 dBFS falling 60 dB a second reaches -90 dBFS after 1.33 s; then the hold.
    const auto tail = waitOn ([] (juce::int64 i)
        { return decayingNoise (i, -10.0, 60.0); });
    EXPECT_TRUE (tail.carried);
    EXPECT_EQ (tail.outcome, quietWaitQuiet);
    EXPECT_NEAR (tail.fromLevelDbfs, -10.0, 0.5);
    EXPECT_NEAR (tail.waitedMs, 1333.0 + holdMs, 30.0);
    EXPECT_LT (tail.endLevelDbfs, QuietWait::quietDbfs);

    // A floor of its own at -80 dBFS never falls under -90: it has settled once the peaks of a
    // hold time lie under -60 dBFS, and waiting longer changes nothing.
    const auto floor = waitOn ([] (juce::int64 i)
        { return decayingNoise (i, -10.0, 60.0, -80.0); });
    EXPECT_EQ (floor.outcome, quietWaitSteady);
    EXPECT_LT (floor.waitedMs, QuietWait::holdMs + 1000.0);
    EXPECT_NEAR (floor.endLevelDbfs, -80.0, 0.5);
}

TEST (QuietWait, ATargetThatNeverFallsQuietEndsTheWaitAtItsBound)
{
    struct Case
    {
        const char* what;
        std::function<float (juce::int64)> output;
    };

    const Case cases[] = {
        { "a loud steady output, as of a feedback delay at full regeneration", [] (juce::int64 i)
            { return decayingNoise (i, -20.0, 0.0); } },
        { "a tail falling too slowly (3 dB a second from -10 dBFS)", [] (juce::int64 i)
            { return decayingNoise (i, -10.0, 3.0); } },
        { "output that is no number", [] (juce::int64 i)
            { return i % 4096 == 0 ? std::nanf ("") : 0.0f; } },
    };

    for (const auto& c : cases)
    {
        const auto record = waitOn (c.output);
        EXPECT_TRUE (record.carried) << c.what;
        EXPECT_EQ (record.outcome, quietWaitNotQuiet) << c.what;
        EXPECT_NEAR (record.waitedMs, QuietWait::limitMs, block * 1000.0 / rate) << c.what;
        EXPECT_GT (record.endLevelDbfs, QuietWait::quietDbfs) << c.what;
    }
}

TEST (QuietWait, AWaitThatEndsNotQuietIsToldThoughItsFirstBlockWasSilentAndOutputThatIsNoNumberHasNoLevel)
{
    // A pre-delay of 250 ms, then a tail too slow to fall quiet within the bound.
    const auto late = waitOn ([] (juce::int64 i)
        { return i < (juce::int64) (0.25 * rate) ? 0.0f : decayingNoise (i, -40.0, 2.0); });
    EXPECT_TRUE (late.carried) << "told, whatever its first block held";
    EXPECT_EQ (late.outcome, quietWaitNotQuiet);
    EXPECT_LE (late.fromLevelDbfs, -240.0);
    EXPECT_FALSE (late.fromNotFinite || late.endNotFinite);

    const auto noNumber = waitOn ([] (juce::int64)
        { return std::nanf (""); });
    EXPECT_EQ (noNumber.outcome, quietWaitNotQuiet);
    EXPECT_TRUE (noNumber.fromNotFinite);
    EXPECT_TRUE (noNumber.endNotFinite);
}
} // namespace quiet_wait_test
