/*
 * Tests LiveAnalysis by pushing reference and measured buffers through it block by block and
 * checking what it reports: level and stereo readings, peak followers, the level curve, spectra,
 * probe reach, capture histories, behaviour cues and scope rings. The Analyser helper owns one
 * analysis and its context, and for every block it calls ingest and then completeBlock, the order
 * the processor uses. Tests set context fields before feeding, and the next block picks them up.
 * Signal helpers return functions of an absolute sample index, so a waveform continues smoothly
 * across blocks and across channel offsets. Each case builds a fresh Analyser, so no state carries
 * over from one case to the next.
 */
#include "analysis/LiveAnalysis.h"
#include "analysis/LevelMaths.h"
#include "classification/MeasurementClassification.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace live_analysis_test
{
namespace
{
// Sample rate for the context and every generated signal; expected delays in milliseconds divide
// by it.
constexpr double rate = 48000.0;
// Linear amplitude of -18 dBFS, 10^(-18/20); the peak readings of these signals are expected at
// -18 dB.
constexpr float minus18Dbfs = 0.125892541f;
// Width of one analysis bin in Hz. Used to find the bin nearest a tone and as the tolerance of
// frequency readings.
constexpr float binHz = (float) (rate / hopSizes::frame);

// Converts a power, not an amplitude, to dB with 10 log10. The clamp at 1e-30 turns an empty bin
// into -300 dB instead of minus infinity.
float toDb (double power) { return (float) (10.0 * std::log10 (std::max (power, 1.0e-30))); }

/** A live analysis at 48 kHz fed whole blocks, as the processor feeds it without a linked partner. */
struct Analyser
{
    std::unique_ptr<LiveAnalysis> analysis = std::make_unique<LiveAnalysis>();
    // Passed by reference to every call, so a field changed between feeds takes effect from the
    // next block onward.
    LiveAnalysisContext context;

    // Only the sample rate is set here; every other context field keeps its default unless a test
    // assigns it.
    Analyser() { context.sampleRate = rate; }

    // Returns what ingest returned, which is false for an empty buffer on either side
    // (EmptyBlockChangesNothing). The -120 dB third argument to completeBlock is the partner level
    // that RecorderTakesTheBlocksLastReferenceSamplesFromThePartner varies.
    bool block (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured)
    {
        const auto taken = analysis->ingest (reference, measured, context);
        analysis->completeBlock (measured, context, -120.0f);
        return taken;
    }

    /** Feeds the two signals in blocks of `blockSize` (the last one shorter). */
    void feed (juce::AudioBuffer<float>& reference, juce::AudioBuffer<float>& measured, int blockSize)
    {
        // Only the overlap of the two buffers is fed; the tail of the longer one is ignored.
        const auto total = juce::jmin (reference.getNumSamples(), measured.getNumSamples());

        for (int start = 0; start < total; start += blockSize)
        {
            // Only the last block can be short. For example, 6143 samples in blocks of 3000 go in
            // as 3000, 3000 and 143.
            const auto n = juce::jmin (blockSize, total - start);
            // This JUCE constructor refers to the existing channel data without copying it. It
            // needs non-const channel pointers, which is why the parameters are non-const.
            const juce::AudioBuffer<float> r (reference.getArrayOfWritePointers(), reference.getNumChannels(), start, n);
            const juce::AudioBuffer<float> m (measured.getArrayOfWritePointers(), measured.getNumChannels(), start, n);
            block (r, m);
        }
    }

    // Feeds one buffer as both reference and measured, a unity path: zero gain difference and
    // identical spectra.
    void feed (juce::AudioBuffer<float>& signal, int blockSize) { feed (signal, signal, blockSize); }

    const LiveReadings& readings() const { return analysis->getReadings(); }
};

/** A stereo buffer whose right channel is the left one `delay` samples later. */
juce::AudioBuffer<float> delayedPair (const std::function<float (int)>& source, int samples, int delay)
{
    // Source indices are i + 64 - delay. With delays of at most 10 in either direction the index
    // never drops below 54, so noiseSource is never read at a negative position.
    constexpr int margin = 64;
    juce::AudioBuffer<float> buffer (2, samples);

    for (int i = 0; i < samples; ++i)
    {
        buffer.setSample (0, i, source (i + margin));
        // Right at i equals left at i - delay, so a positive delay makes the right channel lag and
        // a negative one makes it lead.
        buffer.setSample (1, i, source (i + margin - delay));
    }

    return buffer;
}

std::function<float (int)> sineSource (double hz, float amplitude)
{
    // The phase comes from the absolute index, so the offset indices used by delayedPair give
    // exact time shifts of one continuous sine.
    return [=] (int i)
    { return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate); };
}

std::function<float (int)> noiseSource (int length)
{
    // The shared_ptr lets every copy of the returned function read the same buffer. Callers must
    // keep indices inside [0, length), which is why lengths get 128 samples of headroom.
    auto noise = std::make_shared<juce::AudioBuffer<float>> (test_utils::makeNoise (1, length, 7, 0.5f));
    return [noise] (int i)
    { return noise->getSample (0, i); };
}
} // namespace

//==============================================================================
TEST (LiveAnalysis, ReadsTheLevelsOfAMinus18DbfsSine)
{
    Analyser a;
    // 100 blocks of 512 samples: a 1 kHz tone at -18 dBFS on two identical channels.
    auto sine = test_utils::makeSine (2, 100 * 512, rate, 1000.0, minus18Dbfs);
    a.feed (sine, 512);

    const auto& r = a.readings();
    // The 1 kHz sine has a sample on its crest; a 512-sample block holds 10.67 periods, so its RMS is
    // off by a few hundredths of a dB. The followers are read 19 samples after the last crest, so
    // they have fallen by 19 / 1440 of the 30 ms release constant: 8.686 x 19 / 1440 = 0.115 dB.
    const auto followerDb = -18.0f - 8.6859f * 19.0f / 1440.0f;
    EXPECT_NEAR (levelMaths::toDb (a.analysis->getMeasuredPeakFollower()), followerDb, 0.005f);
    EXPECT_NEAR (levelMaths::toDb (a.analysis->getReferencePeakFollower()), followerDb, 0.005f);
    EXPECT_NEAR (r.measuredPeakReadingDb, -18.0f, 0.01f);
    EXPECT_NEAR (r.referencePeakReadingDb, -18.0f, 0.01f);
    // -21.01 dB is the -18 dB peak less 3.01 dB, since a sine's RMS is its peak over root 2. The
    // crest reading expected below is that same difference.
    EXPECT_NEAR (r.measuredRmsReadingDb, -21.01f, 0.05f);
    EXPECT_NEAR (r.referenceRmsReadingDb, -21.01f, 0.05f);
    EXPECT_NEAR (r.crestReadingDb, 3.01f, 0.05f);
    // Reference and measured are the same buffer with matching channels, so gain, balance and
    // side/mid all read zero.
    EXPECT_NEAR (r.gainReadingDb, 0.0f, 1.0e-4f);
    EXPECT_NEAR (r.balanceReadingDb, 0.0f, 1.0e-4f);
    EXPECT_NEAR (r.sideMidRatioReading, 0.0f, 1.0e-4f);

    // The follower ripples between -18 and -18.15 dB from crest to crest: bin 66 (-17.81 dB) is
    // nearest, and reads its own input level (measured equals reference). The onset, rising
    // through the bins below, is no level the sine holds: they take nothing.
    const auto& curve = a.analysis->getLevelCurve();
    // Exact equality: on a unity path the level read for a bin is that bin's own input level.
    EXPECT_EQ (curve.levelDb[66], levelMaths::levelCurveInputDb (66));
    EXPECT_EQ (curve.weight[66], 1.0f);
    EXPECT_EQ (curve.weight[65], 0.0f);
    EXPECT_EQ (curve.weight[67], 0.0f);
}

TEST (LiveAnalysis, CorrelationOfIdenticalInvertedAndSingleChannels)
{
    struct Case
    {
        const char* name;
        int measuredChannels;
        // Sign applied to the measured right channel, +1 or -1.
        float rightSign;
        // Expected correlation of the measured channels.
        float correlation;
    };
    const Case cases[] = {
        { "identical", 2, 1.0f, 1.0f },
        { "inverted", 2, -1.0f, -1.0f },
        { "one channel", 1, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        Analyser a;
        auto reference = test_utils::makeNoise (2, 64 * 512, 3, 0.3f);
        juce::AudioBuffer<float> measured (c.measuredChannels, reference.getNumSamples());
        // Both measured channels are copied from reference channel 0, so measured right is plus or
        // minus measured left exactly.
        measured.copyFrom (0, 0, reference, 0, 0, reference.getNumSamples());

        if (c.measuredChannels > 1)
        {
            measured.copyFrom (1, 0, reference, 0, 0, reference.getNumSamples());
            // A gain of -1 inverts the right channel, which is what drives correlation to -1.
            measured.applyGain (1, 0, measured.getNumSamples(), c.rightSign);
        }

        a.feed (reference, measured, 512);
        EXPECT_NEAR (a.readings().correlationReading, c.correlation, 1.0e-4f) << c.name;
    }
}

TEST (LiveAnalysis, EmptyBlockChangesNothing)
{
    Analyser a;
    auto sine = test_utils::makeSine (2, 4096, rate, 1000.0, minus18Dbfs);
    a.feed (sine, 512);
    // A copy of the readings, taken so that later blocks cannot alter the values being compared.
    const auto before = a.readings();

    juce::AudioBuffer<float> empty (2, 0);
    // A zero-length buffer on either side must be refused, whichever side it is on.
    EXPECT_FALSE (a.block (sine, empty));
    EXPECT_FALSE (a.block (empty, sine));
    EXPECT_EQ (a.readings().measuredRmsReadingDb, before.measuredRmsReadingDb);
    EXPECT_EQ (a.readings().stereoDelayReadingMs, before.stereoDelayReadingMs);
    // 4096 samples are exactly 8 hops, so the countdown sits at a full 512; the refused blocks did
    // not decrement it.
    EXPECT_EQ (a.analysis->getHopCountdown(), 512);
}

//==============================================================================
TEST (LiveAnalysis, StereoDelayReadsTheTrueLagAndZeroForIdenticalChannels)
{
    constexpr int blockSizes[] = { 64, 512, 2048 };
    constexpr int delays[] = { 0, 10, -10 };
    // Enough blocks for the smoothed delay reading to settle at every block size; the trailing
    // comment gives the remaining error.
    constexpr int blocks = 60; // 0.82^60: the reading is within 1e-5 of its target

    for (const auto* signal : { "sine", "noise" })
    {
        for (const auto blockSize : blockSizes)
        {
            for (const auto delay : delays)
            {
                Analyser a;
                const auto samples = blocks * blockSize;
                // The noise buffer needs samples + 128 because delayedPair reads up to index
                // samples - 1 + 64 + 10.
                const auto source = juce::String (signal) == "sine" ? sineSource (1000.0, minus18Dbfs) : noiseSource (samples + 128);
                auto pair = delayedPair (source, samples, delay);
                a.feed (pair, blockSize);

                // For example, a delay of 10 samples gives 10 x 1000 / 48000 = 0.2083 ms.
                const auto expectedMs = (float) (delay * 1000.0 / rate);
                const auto message = juce::String (signal) + ", block " + juce::String (blockSize) + ", delay " + juce::String (delay);

                // Identical channels must read exactly zero, not merely close to it.
                if (delay == 0)
                    EXPECT_EQ (a.readings().stereoDelayReadingMs, 0.0f) << message;
                else
                    EXPECT_NEAR (a.readings().stereoDelayReadingMs, expectedMs, 1.0e-4f) << message;
            }
        }
    }
}

TEST (LiveAnalysis, StereoSpectraReadTheSameLevelAtAnyBlockSize)
{
    // Left at -18 dBFS, right half of it: mid 3/4 and side 1/4 of the left.
    const auto bin = (size_t) std::lround (1000.0 / binHz);
    float leftDbAt2048 = 0.0f;

    for (const auto blockSize : { 2048, 512, 64 })
    {
        Analyser a;
        a.context.analysisAveraging = 0.5f;
        // 24 blocks of 2048 samples, so every block size sees the same total length of signal.
        auto pair = test_utils::makeSine (2, 24 * 2048, rate, 1000.0, minus18Dbfs);
        // Halving the right channel puts it 6.02 dB below the left. Mid (L+R)/2 = 0.75 L gives
        // -2.50 dB and side (L-R)/2 = 0.25 L gives -12.04 dB, the offsets checked below.
        pair.applyGain (1, 0, pair.getNumSamples(), 0.5f);
        a.feed (pair, blockSize);

        const auto& s = a.analysis->getSpectra();
        const auto leftDb = toDb (s.leftPower[bin]);

        // The 2048 case runs first, so the baseline is in place before the smaller blocks are
        // compared against it.
        if (blockSize == 2048)
            leftDbAt2048 = leftDb;

        EXPECT_NEAR (leftDb, leftDbAt2048, 0.05f) << "block " << blockSize;
        EXPECT_NEAR (toDb (s.rightPower[bin]) - leftDb, -6.02f, 0.01f) << "block " << blockSize;
        EXPECT_NEAR (toDb (s.midPower[bin]) - leftDb, -2.50f, 0.01f) << "block " << blockSize;
        EXPECT_NEAR (toDb (s.sidePower[bin]) - leftDb, -12.04f, 0.01f) << "block " << blockSize;
    }

    // The frame's own measured power of the same tone: the stereo spectra are on the same scale.
    Analyser a;
    a.context.analysisAveraging = 0.5f;
    auto mono = test_utils::makeSine (2, 24 * 2048, rate, 1000.0, minus18Dbfs);
    a.feed (mono, 512);
    // Measured power of a two-channel tone with equal channels must match the stereo left power,
    // showing the two are on one scale.
    EXPECT_NEAR (toDb (a.analysis->getSpectra().measuredPower[bin]), leftDbAt2048, 0.1f);
}

//==============================================================================
TEST (LiveAnalysis, PeakFrequencyWithinOneBin)
{
    struct Case
    {
        double hz;
        float amplitude;
        // Expected reading. A tone may be off by up to one bin; the silent case must hit binHz
        // almost exactly.
        float expectedHz;
    };
    const Case cases[] = {
        { 1000.0, minus18Dbfs, 1000.0f },
        { 5000.0, minus18Dbfs, 5000.0f },
        { 1000.0, 0.0f, binHz }, // a silent frame reads bin 1
    };

    for (const auto& c : cases)
    {
        Analyser a;
        auto sine = test_utils::makeSine (2, 100 * 512, rate, c.hz, c.amplitude);
        a.feed (sine, 512);
        // A tone allows one bin of error; silence allows 0.01 Hz, since an all-zero frame has no
        // peak and reads bin 1.
        EXPECT_NEAR (a.readings().peakFrequencyReadingHz, c.expectedHz, c.amplitude > 0.0f ? binHz : 0.01f) << c.hz << " Hz, amplitude " << c.amplitude;
    }
}

TEST (LiveAnalysis, HopRunsOncePer512SamplesWhateverTheBlockSize)
{
    // Includes 100 and 3000, block sizes that do not divide 512, so hops have to be counted across
    // block edges.
    for (const auto blockSize : { 64, 100, 512, 2048, 3000 })
    {
        Analyser a;
        // 512 x 12 - 1 = 6143 samples: 11 full hops and 511 samples toward the 12th, leaving a
        // countdown of 1.
        auto signal = test_utils::makeNoise (2, 512 * 12 - 1, 5, 0.1f);
        a.feed (signal, blockSize);
        EXPECT_EQ (a.analysis->getHopsRun(), 11) << "block " << blockSize;
        EXPECT_EQ (a.analysis->getHopCountdown(), 1) << "block " << blockSize;

        auto one = test_utils::makeNoise (2, 1, 6, 0.1f);
        // One more sample completes the 12th hop and rewinds the countdown to a full 512.
        a.feed (one, 1);
        EXPECT_EQ (a.analysis->getHopsRun(), 12) << "block " << blockSize;
        EXPECT_EQ (a.analysis->getHopCountdown(), 512) << "block " << blockSize;
    }
}

TEST (LiveAnalysis, LatencyCompensationShiftsTheMeasuredFrame)
{
    // Measured is the reference 100 samples late: aligned frames give a cross spectrum of
    // nearly zero phase, misaligned ones a phase that turns across the bins.
    const auto coherence = [] (bool compensate, int detectedLatency)
    {
        Analyser a;
        a.context.analysisAveraging = 0.2f;
        a.context.latencyCompensation = compensate;
        a.context.detectedLatencySamples = detectedLatency;

        constexpr int samples = 40 * 512;
        const auto source = noiseSource (samples + 128);
        juce::AudioBuffer<float> reference (1, samples), measured (1, samples);

        for (int i = 0; i < samples; ++i)
        {
            reference.setSample (0, i, source (i + 128));
            // Reference at i is source(i + 128) and measured is source(i + 28), so measured[i] =
            // reference[i - 100]: 100 samples late.
            measured.setSample (0, i, source (i + 28));
        }

        a.feed (reference, measured, 512);

        double real = 0.0, magnitude = 0.0;

        for (const auto& value : a.analysis->getSpectra().crossSpectrum)
        {
            real += value.real();
            magnitude += std::abs (value);
        }

        return real / magnitude;
    };

    // Compensating by the true 100 samples aligns the frames. No compensation, or compensation
    // with the opposite sign, leaves them misaligned.
    EXPECT_GT (coherence (true, 100), 0.9);
    EXPECT_LT (std::abs (coherence (false, 100)), 0.2);
    EXPECT_LT (std::abs (coherence (true, -100)), 0.2);
}

//==============================================================================
TEST (LiveAnalysis, HistoriesHoldExactlyTheCapturedSamplesInOrderAcrossAWrap)
{
    constexpr int capacity = 1000;

    // Reference mono i, measured left i + 0.25 and right i + 0.5 (mono i + 0.375): all exact in float.
    const auto ramp = [] (int from, int samples)
    {
        juce::AudioBuffer<float> reference (1, samples), measured (2, samples);

        for (int i = 0; i < samples; ++i)
        {
            reference.setSample (0, i, (float) (from + i));
            measured.setSample (0, i, (float) (from + i) + 0.25f);
            measured.setSample (1, i, (float) (from + i) + 0.5f);
        }

        return std::make_pair (reference, measured);
    };

    struct Case
    {
        int captured;
        int expectedWriteIndex, expectedCount;
        bool wrapped;
    };
    // 600 samples leave the write index at 600. Exactly 1000 fill the buffer and wrap the index to
    // 0 without counting as wrapped. 2500 end at 2500 % 1000 = 500 with the oldest sample, 1500,
    // at that index.
    const Case cases[] = {
        { 600, 600, 600, false },
        { capacity, 0, capacity, false }, // full, the first sample still at index 0
        { 2500, 500, capacity, true },
    };

    for (const auto& c : cases)
    {
        Analyser a;
        // Histories must be allocated before capturing; WithoutHistoriesCapturingWritesNothing
        // shows that without this nothing is stored.
        ASSERT_TRUE (a.analysis->allocateHistories (capacity));

        // Before the capture, while not capturing: nothing is written.
        auto [idleReference, idleMeasured] = ramp (-5000, 700);
        // Each ramp starts far from the captured values (-5000 and 90000), so any sample written
        // while idle would break the order checks.
        a.feed (idleReference, idleMeasured, 333);

        // Capturing is toggled only between feeds, so the capture starts and ends on block
        // boundaries.
        a.context.capturing = true;
        auto [reference, measured] = ramp (0, c.captured);
        a.feed (reference, measured, 333);

        a.context.capturing = false;
        auto [laterReference, laterMeasured] = ramp (90000, 400);
        a.feed (laterReference, laterMeasured, 333);

        const auto& h = a.analysis->getHistories();
        ASSERT_EQ (h.capacity(), capacity);
        EXPECT_EQ (h.writeIndex, c.expectedWriteIndex) << c.captured;
        ASSERT_EQ (h.count, c.expectedCount) << c.captured;
        EXPECT_EQ (h.written, c.captured);
        EXPECT_EQ (h.hasWrapped(), c.wrapped) << c.captured;

        // Once full, the oldest sample sits at the write index; before that it sits at 0.
        const auto oldest = h.count == capacity ? h.writeIndex : 0;
        // The samples still held are the last count captured. For 2500 captured that is 1500
        // through 2499.
        const auto firstSample = c.captured - h.count;

        for (int i = 0; i < h.count; ++i)
        {
            const auto index = (size_t) ((oldest + i) % capacity);
            const auto expected = (float) (firstSample + i);
            ASSERT_EQ (h.reference[index], expected) << c.captured << " at " << i;
            // Measured mono is the mean of left i + 0.25 and right i + 0.5, that is i + 0.375.
            ASSERT_EQ (h.measured[index], expected + 0.375f) << c.captured << " at " << i;
            ASSERT_EQ (h.measuredLeft[index], expected + 0.25f) << c.captured << " at " << i;
            ASSERT_EQ (h.measuredRight[index], expected + 0.5f) << c.captured << " at " << i;
        }

        // Reset empties the histories but keeps the allocated capacity.
        a.analysis->reset();
        EXPECT_EQ (a.analysis->getHistories().count, 0);
        EXPECT_EQ (a.analysis->getHistories().writeIndex, 0);
        EXPECT_FALSE (a.analysis->getHistories().hasWrapped());
        EXPECT_EQ (a.analysis->getHistories().capacity(), capacity);
    }
}

TEST (LiveAnalysis, WithoutHistoriesCapturingWritesNothing)
{
    Analyser a;
    a.context.capturing = true;
    auto sine = test_utils::makeSine (2, 4096, rate, 1000.0, minus18Dbfs);
    a.feed (sine, 512);
    EXPECT_EQ (a.analysis->getHistories().count, 0);
}

TEST (LiveAnalysis, ResetReturnsToTheInitialState)
{
    Analyser a;
    a.context.generatorType = LiveAnalysisContext::whiteNoiseGenerator;
    auto reference = test_utils::makeNoise (2, 8192, 9, 0.5f);
    auto measured = reference;
    // Measured at a tenth of the reference (-20 dB) under the white-noise probe, which drives the
    // noise-reduction cue up.
    measured.applyGain (0.1f);
    a.feed (reference, measured, 512);
    // ASSERT rather than EXPECT: if the cue had not risen, the reset check below would prove
    // nothing.
    ASSERT_GT (a.analysis->getBehaviourCues().noiseReduction, 0.0f);

    a.analysis->reset();
    const auto& r = a.readings();
    // -120 dB is the level floor that readings return to.
    EXPECT_EQ (r.measuredRmsReadingDb, -120.0f);
    EXPECT_EQ (r.correlationReading, 0.0f);
    EXPECT_EQ (r.peakFrequencyReadingHz, 0.0f);
    EXPECT_EQ (a.analysis->getBehaviourCues().noiseReduction, 0.0f);
    EXPECT_EQ (a.analysis->getSpectra().measuredPower[43], 0.0f);
    EXPECT_EQ (a.analysis->getSpectra().leftPower[43], 0.0f);
    EXPECT_EQ (a.analysis->getLevelCurve().weight[60], 0.0f);
    EXPECT_EQ (a.analysis->getScopeRings().scopeCount, 0);
    EXPECT_EQ (a.analysis->getHopsRun(), 0);
    EXPECT_EQ (a.analysis->getHopCountdown(), 512);
}

//==============================================================================
TEST (LiveAnalysis, LevelCuesRiseWithTheAttenuationOfTheProbeInForce)
{
    using C = LiveAnalysisContext;

    struct Case
    {
        const char* name;
        int type;
        float hz;
        int profile;
        // Pointer to the BehaviourCues member under test, so one loop body can check a different
        // cue in each case.
        float BehaviourCues::*cue;
        float expected; // the cue's target for a 12 dB attenuation
    };
    // Each nonzero target is the 12 dB attenuation less an offset, divided by a span, both
    // specific to the cue. A sine on the EQ profile and generator type 2 must leave their cues at
    // zero.
    const Case cases[] = {
        { "noise", C::whiteNoiseGenerator, 1000.0f, measurementProfileEq, &BehaviourCues::noiseReduction, (12.0f - 1.5f) / 16.5f },
        { "hum", C::sineGenerator, 60.0f, measurementProfileEq, &BehaviourCues::hum, (12.0f - 2.0f) / 22.0f },
        { "restoration", C::sineGenerator, 1000.0f, measurementProfileRestoration, &BehaviourCues::restorationLevel, (12.0f - 1.0f) / 11.0f },
        { "sine on EQ", C::sineGenerator, 1000.0f, measurementProfileEq, &BehaviourCues::restorationLevel, 0.0f },
        { "level sweep", 2, 60.0f, measurementProfileEq, &BehaviourCues::hum, 0.0f },
    };

    for (const auto& c : cases)
    {
        Analyser a;
        a.context.generatorType = c.type;
        a.context.generatorFrequencyHz = c.hz;
        a.context.measurementProfile = c.profile;

        auto reference = test_utils::makeSine (2, 200 * 512, rate, 1000.0, 0.5f);
        auto measured = reference;
        // Measured runs 12 dB below the reference for the whole passage.
        measured.applyGain (juce::Decibels::decibelsToGain (-12.0f));
        a.feed (reference, measured, 512);

        EXPECT_NEAR (a.analysis->getBehaviourCues().*(c.cue), c.expected, 0.01f) << c.name;

        // Cues only rise: a passage without attenuation leaves them where they are.
        auto clean = test_utils::makeSine (2, 20 * 512, rate, 1000.0, 0.5f);
        // A single buffer fed as both sides is a unity path, with no attenuation, so the cue must
        // keep its value.
        a.feed (clean, 512);
        EXPECT_NEAR (a.analysis->getBehaviourCues().*(c.cue), c.expected, 0.01f) << c.name << " after a clean passage";
    }
}

TEST (LiveAnalysis, PitchShiftCueFollowsAToneAwayFromTheProbe)
{
    Analyser a;
    a.context.generatorType = LiveAnalysisContext::sineGenerator;
    a.context.generatorFrequencyHz = 1000.0f;
    a.context.measurementProfile = measurementProfilePitch;

    auto reference = test_utils::makeSine (2, 200 * 512, rate, 1000.0, minus18Dbfs);
    // 1200 Hz against a 1000 Hz probe is 1200 x log2(1.2) = 315.6 cents up.
    auto measured = test_utils::makeSine (2, 200 * 512, rate, 1200.0, minus18Dbfs);
    a.feed (reference, measured, 512);

    // The measured peak lies within a bin of 1200 Hz: 316 +- 35 cents above the probe.
    const auto& cues = a.analysis->getBehaviourCues();
    // A 0.03 tolerance is about 35 / 1170, the one-bin uncertainty in cents at 1200 Hz.
    EXPECT_NEAR (cues.pitchShift, (316.0f - 30.0f) / 1170.0f, 0.03f);
    // A steady tone with no frequency change leaves modulation and drift at exactly zero.
    EXPECT_EQ (cues.modulation, 0.0f);
    EXPECT_EQ (cues.pitchDrift, 0.0f);
}

TEST (LiveAnalysis, RecorderTakesTheBlocksLastReferenceSamplesFromThePartner)
{
    // Silent reference, 200 partner samples of 0.5, a 512-sample block: in the recorder role
    // samples 312..511 are the partner's. The scope keeps every 2nd sample (1, 3, .., 511).
    const std::vector<float> partner (200, 0.5f);
    // Block RMS with 200 samples of 0.5 and 312 zeros: sqrt(200 x 0.25 / 512) = 0.3125, about
    // -10.1 dB.
    const auto blockRmsDb = levelMaths::toDb (std::sqrt (200.0 * 0.25 / 512.0));

    // Runs the recorder mode alongside mode 1, so the partner samples are shown to matter only in
    // the recorder mode.
    for (const auto mode : { LiveAnalysisContext::linkedRecorderMode, 1 })
    {
        Analyser a;
        a.context.traceMode = mode;
        a.context.partnerValid = true;
        a.context.partnerSampleCount = (int) partner.size();
        a.context.partnerSamples = partner.data();

        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        // Called directly instead of through block() so that -6 dB can be passed as the partner
        // level.
        a.analysis->ingest (silence, silence, a.context);
        a.analysis->completeBlock (silence, a.context, -6.0f);

        const auto recorder = mode == LiveAnalysisContext::linkedRecorderMode;
        const auto& scope = a.analysis->getScopeRings();
        ASSERT_EQ (scope.scopeCount, 256);
        // Scope index j holds block sample 2j + 1: index 155 is sample 311, the last silent one,
        // and 156 is sample 313, the first from the partner.
        EXPECT_EQ (scope.reference[155], 0.0f) << "sample 311, mode " << mode;
        EXPECT_EQ (scope.reference[156], recorder ? 0.5f : 0.0f) << "sample 313, mode " << mode;
        EXPECT_EQ (scope.reference[255], recorder ? 0.5f : 0.0f) << "sample 511, mode " << mode;

        // The block's reading, then once more toward the partner's own block level.
        const auto afterBlock = -120.0f + ((recorder ? blockRmsDb : -120.0f) + 120.0f) * 0.18f;
        const auto expected = recorder ? afterBlock + (-6.0f - afterBlock) * 0.18f : afterBlock;
        EXPECT_NEAR (a.readings().referenceRmsReadingDb, expected, 1.0e-4f) << "mode " << mode;
    }
}

TEST (LiveAnalysis, EachProbeReachesOnlyTheBinsItExcites)
{
    // A unity path fed 0.5 s of each probe at -18 dBFS. A steady tone reaches its nearest bin and
    // none further than one from it (a step's edge spreads its energy wider: still only the
    // tone's), a log sweep what it has passed (bins 1 to 2 of the 63 Hz it reaches), broadband probes
    // every bin and no probe none; a reference of the host's own, which no probe kind
    // describes, reaches every bin.
    enum class Expect
    {
        // Reach at least 0.01 is required.
        reached,
        // Reach below 0.01 is required.
        not_reached,
        // Either result is accepted; used for bins on a tone's boundary.
        either
    };

    // Builds an expectation from the distance between bin k and each tone's fractional bin
    // position. Under half a bin must be reached, over one bin must not, and anything between is
    // left open.
    const auto nearTones = [] (std::vector<double> tonesHz)
    {
        return [tonesHz] (int k)
        {
            auto nearest = 1.0e9;
            for (const auto hz : tonesHz)
                nearest = std::min (nearest, std::abs (k - hz / binHz));
            return nearest < 0.5 ? Expect::reached : nearest > 1.0 ? Expect::not_reached
                                                                   : Expect::either;
        };
    };

    // juce::Random with a fixed seed, so the white-noise case is the same on every run.
    juce::Random random (3);
    const auto sine1k = sineSource (1000.0, minus18Dbfs);
    const auto twoPiOverRate = juce::MathConstants<double>::twoPi / rate;

    struct Case
    {
        const char* name;
        int generatorType;
        bool referenceIsProbe;
        std::function<float (int)> signal;
        std::function<Expect (int bin)> expect;
    };

    const std::vector<Case> cases {
        { "Sine", LiveAnalysisContext::sineGenerator, true, sine1k, nearTones ({ 1000.0 }) },
        { "Level Sweep", LiveAnalysisContext::levelSweepGenerator, true, sine1k, nearTones ({ 1000.0 }) },
        { "Step", LiveAnalysisContext::stepGenerator, true, [sine1k] (int i)
            { return sine1k (i) * (i < 12000 ? 0.016f : 1.0f); },
            nearTones ({ 1000.0 }) },
        { "Two-Tone", LiveAnalysisContext::twoToneGenerator, true, [=] (int i)
            { return 0.5f * minus18Dbfs * (float) (std::sin (twoPiOverRate * 7000.0 * i) + std::sin (twoPiOverRate * 60.0 * i)); },
            nearTones ({ 7000.0, 60.0 }) },
        { "Log Sweep", LiveAnalysisContext::logSweepGenerator, true, [phase = 0.0, twoPiOverRate] (int i) mutable
            {
                const auto out = minus18Dbfs * (float) std::sin (phase);
                // Instantaneous frequency 20 x 1000^(t / 3 s). Over the 0.5 s fed it climbs to 20
                // x 1000^(1/6), about 63 Hz.
                phase += twoPiOverRate * 20.0 * std::pow (1000.0, i / (3.0 * rate));
                return out; },
            [] (int k)
            { return k == 0 ? Expect::either : k <= 2 ? Expect::reached
                                           : k >= 5   ? Expect::not_reached
                                                      : Expect::either; } },
        { "White Noise", LiveAnalysisContext::whiteNoiseGenerator, true, [random] (int) mutable
            { return minus18Dbfs * (random.nextFloat() * 2.0f - 1.0f); },
            [] (int)
            { return Expect::reached; } },
        { "Impulse", LiveAnalysisContext::impulseGenerator, true, [] (int i)
            { return i % 12000 == 0 ? minus18Dbfs : 0.0f; },
            [] (int)
            { return Expect::reached; } },
        { "Off", LiveAnalysisContext::offGenerator, true, [] (int)
            { return 0.0f; },
            [] (int)
            { return Expect::not_reached; } },
        { "a tone of the host's own", LiveAnalysisContext::offGenerator, false, sine1k, [] (int)
            { return Expect::reached; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Analyser a;
        a.context.generatorType = c.generatorType;
        // The two-tone probe is set to its 7000 Hz component; every other probe is set to 1000 Hz.
        a.context.generatorFrequencyHz = c.generatorType == LiveAnalysisContext::twoToneGenerator ? 7000.0f : 1000.0f;
        a.context.referenceIsProbe = c.referenceIsProbe;

        // 0.5 x 48000 = 24000 samples, mono, fed as both reference and measured.
        juce::AudioBuffer<float> signal (1, (int) (0.5 * rate));
        for (int i = 0; i < signal.getNumSamples(); ++i)
            signal.setSample (0, i, c.signal (i));

        a.feed (signal, 512);

        const auto& reach = a.analysis->getSpectra().probeReach;

        for (int k = 0; k < hopSizes::bins; ++k)
        {
            const auto expect = c.expect (k);

            if (expect != Expect::either)
            {
                // 0.01 is the reach threshold shared with ANewProbeForgetsWhatTheOneBeforeReached.
                ASSERT_EQ (reach[(size_t) k] >= 0.01f, expect == Expect::reached) << "bin " << k;
            }
        }
    }
}

TEST (LiveAnalysis, ANewProbeForgetsWhatTheOneBeforeReached)
{
    // White noise reaches every bin; the 1 kHz sine that follows reaches only its own, and the
    // averages no longer hold the noise's transfer elsewhere.
    Analyser a;
    a.context.referenceIsProbe = true;
    a.context.generatorFrequencyHz = 1000.0f;
    juce::AudioBuffer<float> noise = test_utils::makeNoise (1, (int) (0.3 * rate), 11, minus18Dbfs);
    juce::AudioBuffer<float> sine (1, (int) (0.3 * rate));
    const auto tone = sineSource (1000.0, minus18Dbfs);
    for (int i = 0; i < sine.getNumSamples(); ++i)
        sine.setSample (0, i, tone (i));

    a.context.generatorType = LiveAnalysisContext::whiteNoiseGenerator;
    a.feed (noise, 512);
    // A reference into the spectra, so after the second feed it shows the updated values.
    const auto& spectra = a.analysis->getSpectra();
    const auto afterNoise = spectra.reachGeneration;
    // Broadband noise must set every bin's reach to exactly 1.
    EXPECT_TRUE (std::all_of (spectra.probeReach.begin(), spectra.probeReach.end(), [] (float r)
        { return r == 1.0f; }));

    a.context.generatorType = LiveAnalysisContext::sineGenerator;
    a.feed (sine, 512);
    // Switching the generator type must start exactly one new reach generation.
    EXPECT_EQ (spectra.reachGeneration, afterNoise + 1) << "the readings of the noise do not carry over";
    // After the sine only two bins stay at or above the 0.01 threshold.
    EXPECT_EQ (std::count_if (spectra.probeReach.begin(), spectra.probeReach.end(), [] (float r)
                   { return r >= 0.01f; }),
        2)
        << "bins 42 and 43, about 1 kHz";
}
} // namespace live_analysis_test
