#include "analysis/HopAnalysis.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <numeric>

namespace hop_analysis_test
{
TEST (HopAnalysis, FramePairMatchesTwoSeparateWindowedTransforms)
{
    constexpr int size = hopSizes::frame;
    auto noise = test_utils::makeNoise (2, size, 11, 0.7f);
    std::vector<float> a (noise.getReadPointer (0), noise.getReadPointer (0) + size);
    std::vector<float> b (noise.getReadPointer (1), noise.getReadPointer (1) + size);

    // Direct: each frame windowed and transformed on its own.
    juce::dsp::FFT fft (hopSizes::fftOrder);
    juce::dsp::WindowingFunction<float> window ((size_t) size, juce::dsp::WindowingFunction<float>::hann, true);
    const auto direct = [&] (std::vector<float> frame)
    {
        window.multiplyWithWindowingTable (frame.data(), (size_t) size);
        std::vector<std::complex<float>> in ((size_t) size), out ((size_t) size);
        std::transform (frame.begin(), frame.end(), in.begin(), [] (float x)
            { return std::complex<float> (x, 0.0f); });
        fft.perform (in.data(), out.data(), false);
        return out;
    };
    const auto expectedA = direct (a), expectedB = direct (b);

    FramePairTransform pair;
    std::vector<std::complex<float>> binsA ((size_t) hopSizes::bins), binsB ((size_t) hopSizes::bins);
    pair.transform (a.data(), b.data(), binsA.data(), binsB.data());

    float largest = 0.0f;
    for (int k = 0; k < hopSizes::bins; ++k)
        largest = std::max ({ largest, std::abs (expectedA[(size_t) k]), std::abs (expectedB[(size_t) k]) });

    for (int k = 0; k < hopSizes::bins; ++k)
    {
        ASSERT_LT (std::abs (binsA[(size_t) k] - expectedA[(size_t) k]), largest * 1.0e-5f) << "bin " << k;
        ASSERT_LT (std::abs (binsB[(size_t) k] - expectedB[(size_t) k]), largest * 1.0e-5f) << "bin " << k;
    }
}

TEST (HopAnalysis, RingTailEndsTheGivenNumberOfSamplesBeforeTheNewest)
{
    constexpr int size = 2 * hopSizes::frame, frameSize = hopSizes::frame;
    std::vector<float> ring ((size_t) size), frame ((size_t) frameSize);
    std::iota (ring.begin(), ring.end(), 0.0f);

    // Slot writeIndex - 1 holds the newest sample; the frame never wraps round into the oldest.
    for (const auto writeIndex : { 300, 0, 2048, 4000 })
    {
        for (const auto back : { 0, 100, 2048 })
        {
            copyRingTail (ring.data(), size, writeIndex, back, frame.data(), frameSize);

            for (int i = 0; i < frameSize; ++i)
                ASSERT_EQ (frame[(size_t) i], ring[(size_t) (((writeIndex - back - frameSize + i) % size + size) % size)])
                    << "write index " << writeIndex << ", back " << back << " at " << i;
        }
    }
}

TEST (HopAnalysis, RefinePeakBinLooksTwoBinsEitherSide)
{
    //                        0  1  2  3  4  5  6  7  8
    const float power[] = { 9, 1, 2, 5, 3, 5, 1, 7, 0 };

    struct Case
    {
        int bin, lo, hi, expected;
    };
    const Case cases[] = {
        { 4, 1, 8, 3 }, // 3 and 5 tie: the lower wins
        { 5, 1, 8, 7 },
        { 3, 3, 4, 3 }, // limited to lo..hi
        { 1, 1, 8, 3 }, // bin 0 lies below lo
        { 0, 1, 8, 2 }, // searched from lo up to bin + 2
        { 5, 1, 5, 5 }, // the bin itself keeps a tie with bin 3
    };

    for (const auto& c : cases)
        EXPECT_EQ (refinePeakBin (power, c.bin, c.lo, c.hi), c.expected) << "bin " << c.bin << " in " << c.lo << ".." << c.hi;
}

TEST (HopAnalysis, StereoDelayTiesGoToTheLagNearestZero)
{
    // A sine of exactly 48 samples a period correlates 1 at lag 0 and at every whole period;
    // silence correlates 0 everywhere; two single-sample overlaps correlate exactly +-1.
    constexpr int n = 512;
    std::vector<float> sine ((size_t) n + 64), silence ((size_t) n, 0.0f);

    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * (double) (i % 48) / 48.0);

    EXPECT_EQ (findStereoDelayLag (sine.data(), sine.data(), n, 64), 0);
    EXPECT_EQ (findStereoDelayLag (silence.data(), silence.data(), n, 64), 0);
    // Right is left 10 samples later: the true lag beats the whole-period ones at 10 - 48 and 10 + 48.
    EXPECT_EQ (findStereoDelayLag (sine.data() + 64, sine.data() + 54, n, 64), 10);
    EXPECT_EQ (findStereoDelayLag (sine.data() + 54, sine.data() + 64, n, 64), -10);

    const float shortLeft[] = { 0.5f, 0.1f, -0.2f, 0.4f };
    EXPECT_EQ (findStereoDelayLag (shortLeft, shortLeft, 4, 64), 0);
}

TEST (HopAnalysis, StereoLagSearchByTransformFindsTheSameLagAsTheDirectSearch)
{
    // Signals that tie, nearly tie or are flat across many lags, where rounding in the transform
    // could pick another lag than the exact sums do.
    constexpr int length = 2048 + 128;
    const auto twoPi = juce::MathConstants<double>::twoPi;
    auto noise = test_utils::makeNoise (2, length, 11, 0.5f);

    std::vector<float> sine48 (length), lowSine (length), dc (length, 0.25f), click (length, 0.0f), quiet (length), silence (length, 0.0f);
    for (int i = 0; i < length; ++i)
    {
        sine48[(size_t) i] = 0.3f * (float) std::sin (twoPi * (i % 48) / 48.0);
        lowSine[(size_t) i] = 0.5f * (float) std::sin (twoPi * 20.0 * i / 48000.0);
        quiet[(size_t) i] = 1.0e-12f * noise.getSample (1, i);
    }
    click[70] = 1.0f;

    const auto* white = noise.getReadPointer (0);
    const auto* otherWhite = noise.getReadPointer (1);

    struct Case
    {
        const char* what;
        const float* left;
        const float* right;
    };
    const Case cases[] = {
        { "identical noise", white + 64, white + 64 },
        { "noise, right 10 late", white + 64, white + 54 },
        { "noise, right 64 early", white, white + 64 },
        { "noise, right 65 late (outside the search)", white + 65, white },
        { "unrelated noise", white, otherWhite },
        { "periodic sine", sine48.data(), sine48.data() },
        { "periodic sine, right 10 late", sine48.data() + 64, sine48.data() + 54 },
        { "20 Hz sine, nearly flat", lowSine.data() + 64, lowSine.data() + 61 },
        { "DC, flat everywhere", dc.data(), dc.data() },
        { "a click", click.data(), click.data() + 3 },
        { "very quiet noise", quiet.data() + 64, quiet.data() + 60 },
        { "one silent channel", white, silence.data() },
        { "silence", silence.data(), silence.data() },
    };

    StereoLagSearch search;

    for (const auto& c : cases)
        for (auto n : { 4, 9, 64, 256, 512, 1000, 2048 })
            EXPECT_EQ (search.find (c.left, c.right, n, 64), findStereoDelayLag (c.left, c.right, n, 64)) << c.what << ", " << n << " samples";
}

TEST (HopAnalysis, ToneBinRoundsAndRefines)
{
    std::vector<float> power ((size_t) hopSizes::bins, 0.0f);
    power[45] = 1.0f;

    EXPECT_EQ (toneBin (1000.0f, 48000.0, power.data(), false), 43); // 42.67 rounds to 43
    EXPECT_EQ (toneBin (1000.0f, 48000.0, power.data(), true), 45);
    EXPECT_EQ (toneBin (1.0f, 48000.0, power.data(), false), 1);
    EXPECT_EQ (toneBin (30000.0f, 48000.0, power.data(), false), 1024);
    EXPECT_DOUBLE_EQ (toneBandPower (power.data(), 44), 1.0);
    EXPECT_DOUBLE_EQ (toneBandPower (power.data(), 47), 0.0);
}

TEST (HopAnalysis, ToneFramesAreSteadyOnceTheLevelHeldOverThePathsDelay)
{
    // Per hop, the tone's power in the reference frame and in the measured frame, which follows
    // it `lag` hops late. A change waits for its answer, then for the delay that answer showed
    // and two hops more; a level that creeps within 0.5 dB over that span holds, one that moves
    // further does not; a change no measured change answers (a limiter's ceiling) waits 48 hops.
    struct Range
    {
        int from, to;
        bool steady;
    };

    struct Case
    {
        const char* name;
        int lag;
        std::function<float (int hop)> referenceDb;
        bool answered;
        std::vector<Range> expect;
    };

    const auto stepAt60 = [] (int hop)
    { return hop < 60 ? -36.0f : 0.0f; };

    const std::vector<Case> cases {
        { "steady tone, 3 hops late", 3, [] (int)
            { return -18.0f; },
            true,
            { { 0, 4, false }, { 5, 119, true } } },
        { "step, 1 hop late", 1, stepAt60, true, { { 3, 59, true }, { 60, 62, false }, { 63, 119, true } } },
        { "step, 16 hops late (beyond the frame)", 16, stepAt60, true, { { 18, 59, true }, { 60, 77, false }, { 78, 119, true } } },
        { "level sweep at 0.1 dB a hop", 1, [] (int hop)
            { return -60.0f + 0.1f * (float) hop; },
            true,
            { { 3, 119, true } } },
        { "level sweep at 0.32 dB a hop", 1, [] (int hop)
            { return -60.0f + 0.32f * (float) hop; },
            true,
            { { 0, 119, false } } },
        { "step no measured change answers", 0, stepAt60, false, { { 2, 59, true }, { 60, 108, false }, { 109, 119, true } } },
    };

    for (const auto& c : cases)
    {
        ToneLevelHold hold;
        std::vector<bool> steady;

        for (int hop = 0; hop < 120; ++hop)
        {
            const auto reference = std::pow (10.0f, c.referenceDb (hop) / 10.0f);
            const auto measuredDb = c.answered ? (hop < c.lag ? -300.0f : c.referenceDb (hop - c.lag) - 6.0f) : (hop < c.lag ? -300.0f : -20.0f);
            steady.push_back (hold.take (reference, std::pow (10.0f, measuredDb / 10.0f)));
        }

        for (const auto& range : c.expect)
        {
            for (int hop = range.from; hop <= range.to; ++hop)
            {
                EXPECT_EQ (steady[(size_t) hop], range.steady) << c.name << ", hop " << hop;
            }
        }

        if (c.answered)
        {
            EXPECT_EQ (hold.delayHops(), c.lag) << c.name;
        }
    }
}

TEST (HopAnalysis, AToneOutputStepsForAnEchoAndNotForAGainThatSettlesOrALevelThatJumps)
{
    // Per hop: the gain at the tone (the frames take a change in over a frame's span of 4 hops)
    // and the reference level. An echo steps a held gain to another one under a held level; a
    // compressor's gain settles smoothly; a level jump (a step, a level sweep's wrap) starts afresh.
    const auto ramp = [] (std::complex<float> from, std::complex<float> to, int startHop)
    {
        return [=] (int hop)
        {
            const auto share = juce::jlimit (0.0f, 1.0f, (float) (hop - startHop) / 4.0f);
            return from + (to - from) * share;
        };
    };

    struct Case
    {
        const char* name;
        std::function<std::complex<float> (int hop)> gain;
        std::function<float (int hop)> referenceDb;
        bool stepped;
    };

    const auto steadyLevel = [] (int)
    { return -18.0f; };
    const std::complex<float> unity { 1.0f, 0.0f }, withEcho { 1.0f + 0.5f * std::cos (2.0f), 0.5f * std::sin (2.0f) };

    const std::vector<Case> cases {
        { "an echo 6 dB down joins the held path", ramp (unity, withEcho, 15), steadyLevel, true },
        { "an echo 20 dB down joins it", ramp (unity, unity * 1.12f, 15), steadyLevel, true },
        { "an echo comes out of silence after the onset let through", ramp ({}, unity, 40), steadyLevel, true },
        { "the path holds", [=] (int)
            { return unity; },
            steadyLevel,
            false },
        { "a compressor's gain settles smoothly", [] (int hop)
            { return std::complex<float> (0.5f + 0.5f * std::exp (-(float) hop / 6.0f), 0.0f); },
            steadyLevel,
            false },
        { "a level sweep through the path, 0.2 dB a hop", [=] (int)
            { return unity; },
            [] (int hop)
            { return -60.0f + 0.2f * (float) hop; },
            false },
        { "a level step answered by a compressor", ramp (unity, unity * 0.5f, 20), [] (int hop)
            { return hop < 20 ? -36.0f : -18.0f; },
            false },
        { "a level sweep's wrap with the echo of its loud end", ramp (unity * 3.0f, unity, 20), [] (int hop)
            { return hop < 20 ? 0.0f : -60.0f; },
            false },
    };

    for (const auto& c : cases)
    {
        ToneStepWatch watch;
        auto stepped = false;

        for (int hop = 0; hop < 60; ++hop)
            stepped = watch.take (c.gain (hop), std::pow (10.0f, c.referenceDb (hop) / 10.0f));

        EXPECT_EQ (stepped, c.stepped) << c.name;
    }
}
} // namespace hop_analysis_test
