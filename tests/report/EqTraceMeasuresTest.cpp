/*
 * Checks the EQ trace measurement routines against reference values and against themselves. Two
 * local helpers build a seeded noise signal and a term-by-term long-double windowed sum, and those
 * serve as ground truth for the tone meters and single-frequency sums. Further tests cover batched
 * against one-at-a-time calls, log-frequency interpolation, half-open band figures, response
 * extremes, the analysis grid and sweep at a low sample rate, noise transfer margins and the
 * wording of the findings cards.
 */
#include "report/EqTraceMeasures.h"
#include "report/EqTraceEvaluation.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace eq_trace_measures_test
{
namespace
{
// Every measurement and the reference sum share this rate, so a change here moves every expected
// value at once.
constexpr double sampleRate = 48000.0;

std::vector<float> noiseVector (int samples, juce::int64 seed)
{
    // Takes channel 0 of a seeded noise buffer, so each seed gives the same samples on every run.
    const auto noise = test_utils::makeNoise (1, samples, seed, 0.5f);
    return { noise.getReadPointer (0), noise.getReadPointer (0) + samples };
}

/** The textbook sum, term by term in long double. */
std::complex<long double> directSum (const std::vector<float>& samples, juce::int64 start, int count, double frequency, bool hann, long double& usedEnergy)
{
    const auto pi = 3.141592653589793238462643383279502884L;
    std::complex<long double> sum;
    usedEnergy = 0.0L;

    for (int k = 0; k < count; ++k)
    {
        const auto index = start + k;

        // Indices outside the signal add neither a term nor window energy, so a window hanging off
        // either end is normalised only by the part that lies on the signal.
        if (index < 0 || index >= (juce::int64) samples.size())
            continue;

        // The Hann period uses count - 1, and the max keeps count 1 from dividing by zero: then k
        // = 0 gives w = 0.5 - 0.5 cos 0 = 0.
        const auto w = hann ? 0.5L - 0.5L * std::cos (2.0L * pi * k / std::max (count - 1, 1)) : 1.0L;
        const auto angle = -2.0L * pi * (long double) frequency * k / (long double) sampleRate;
        sum += (long double) samples[(size_t) index] * w * std::complex<long double> (std::cos (angle), std::sin (angle));
        // The sum of squared weights over the covered samples becomes the divisor that makes
        // partial windows comparable with whole ones.
        usedEnergy += w * w;
    }

    return sum;
}
} // namespace

TEST (EqTraceMeasures, ToneMagnitudeMatchesTheDirectWindowedSum)
{
    const auto samples = noiseVector (20000, 7);

    struct Case
    {
        juce::int64 start;
        int count;
        double frequency;
    };

    // Whole windows, a window hanging off each end, one wholly outside, the lowest and highest frequencies.
    const Case cases[] { { 1000, 4096, 20.0 }, { 1000, 8192, 1000.0 }, { 5000, 4096, 22800.0 }, { -2000, 4096, 440.0 }, { 18000, 4096, 3000.0 }, { 30000, 4096, 1000.0 }, { 100, 1, 50.0 } };

    for (const auto& c : cases)
    {
        long double energy = 0.0L;
        // Normalises by the root of the used energy. A window wholly outside, such as start 30000
        // on 20000 samples, gives sum 0 and energy 0, and the 1e-12 floor turns that into 0 / 1e-6
        // = 0. The count-1 case, where w is 0, ends the same way.
        const auto expected = std::abs (directSum (samples, c.start, c.count, c.frequency, true, energy)) / std::sqrt (std::max (energy, 1.0e-12L));
        const auto measured = toneMagnitudeAt (samples, c.start, c.count, c.frequency, sampleRate);
        // The tolerance is 1e-9 relative to the expected value, or 1e-9 absolute when the expected
        // value is below 1.
        EXPECT_NEAR (measured, (double) expected, 1.0e-9 * std::max (1.0, (double) expected)) << "start " << c.start << ", f " << c.frequency;

        // Taken in pairs (the sweep and noise measurements do), each signal reads as it does alone.
        const auto halved = std::vector<float> (samples.begin(), samples.begin() + 15000);
        const HannToneMeter meter (c.count);
        // halved stops at 15000 samples, so for start 18000 the second signal lies wholly outside
        // its window while the first does not. The pair must still match two separate calls
        // exactly.
        const auto [whole, shorter] = meter.magnitudesAt (samples, halved, c.start, c.frequency, sampleRate);
        EXPECT_DOUBLE_EQ (whole, meter.magnitudeAt (samples, c.start, c.frequency, sampleRate));
        EXPECT_DOUBLE_EQ (shorter, meter.magnitudeAt (halved, c.start, c.frequency, sampleRate));
    }
}

TEST (EqTraceMeasures, BatchedMeasurementsEqualOneAtATime)
{
    // Full batches of lanes, one holding a window off the end, and a part-filled last one.
    const auto first = noiseVector (12000, 3), second = noiseVector (11000, 4);
    const HannToneMeter meter (2048);
    const std::vector<HannToneMeter::Window> windows { { 0, 20.0 }, { 512, 997.0 }, { 4000, 22800.0 }, { 100, 440.0 }, { 9500, 3000.0 }, { 7000, 12345.0 }, { 1, 50.0 }, { 2, 60.0 }, { 3000, 70.0 }, { 8000, 80.0 } };
    // The same trailing argument goes to the batched call and to each single call below, so the
    // comparison changes only the batching.
    const auto batched = meter.magnitudesAt (first, second, windows, sampleRate, 37);
    ASSERT_EQ (batched.size(), windows.size());

    for (size_t i = 0; i < windows.size(); ++i)
        EXPECT_EQ (batched[i], meter.magnitudesAt (first, second, windows[i].start, windows[i].frequencyHz, sampleRate, 37)) << i;

    // Double-precision copies of 5000 samples feed the sum functions, which take double input.
    const std::vector<double> a (first.begin(), first.begin() + 5000), b (second.begin(), second.begin() + 5000);
    const std::vector<float> frequencies { 20.0f, 100.0f, 1000.0f, 5000.0f, 21000.0f };
    const auto sums = singleFrequencySums (a, b, frequencies, sampleRate);
    ASSERT_EQ (sums.size(), frequencies.size());

    for (size_t i = 0; i < frequencies.size(); ++i)
        EXPECT_EQ (sums[i], singleFrequencySums (a, b, frequencies[i], sampleRate)) << i;
}

TEST (EqTraceMeasures, LongSingleFrequencySumsStayExact)
{
    // The impulse stretch at 48 kHz: 96000 terms, down to 20 Hz, where a resonator loses precision first.
    const auto samples = noiseVector (96000, 11);
    const std::vector<double> values (samples.begin(), samples.end());

    for (const auto frequency : { 20.0, 21.3, 1000.0, 19000.0, 22800.0 })
    {
        long double energy = 0.0L;
        // The unwindowed reference, with every weight 1; the energy output is unused here.
        const auto expected = directSum (samples, 0, (int) samples.size(), frequency, false, energy);
        const auto sum = singleFrequencySum (values, frequency, sampleRate);
        // An absolute tolerance of 1e-7 across 96000 terms, checked at 20 Hz and 21.3 Hz, where
        // accumulated phase error would show first.
        EXPECT_NEAR (sum.real(), (double) expected.real(), 1.0e-7) << frequency;
        EXPECT_NEAR (sum.imag(), (double) expected.imag(), 1.0e-7) << frequency;
        // Giving the paired overload the same data twice must reproduce the single sum exactly in
        // its second element.
        EXPECT_EQ (singleFrequencySums (values, values, frequency, sampleRate).second, sum) << frequency;
    }

    // An empty input must give a zero complex value, not NaN.
    EXPECT_EQ (singleFrequencySum ({}, 1000.0, sampleRate), std::complex<double>());
}

TEST (EqTraceMeasures, InterpolationIsLinearInLogFrequencyAndHoldsItsEnds)
{
    // 316.2278 is the geometric midpoint of 100 and 1000: log10 is 2.5, halfway between 2 and 3,
    // so linear-in-log interpolation gives 0 + 0.5 x 10 = 5.
    const std::vector<float> targets { 10.0f, 100.0f, 316.2278f, 1000.0f, 5000.0f };

    // With no points every target reads 0, and with one point every target takes that point's
    // value.
    EXPECT_EQ (interpolateAtLogFrequencies ({}, {}, targets), std::vector<float> (5, 0.0f));
    EXPECT_EQ (interpolateAtLogFrequencies ({ 500.0f }, { -2.5f }, targets), std::vector<float> (5, -2.5f));

    const auto curve = interpolateAtLogFrequencies ({ 100.0f, 1000.0f }, { 0.0f, 10.0f }, targets);
    ASSERT_EQ (curve.size(), 5u);
    // 10 Hz lies below the first point and 5000 Hz above the last, so both hold the end values 0
    // and 10.
    EXPECT_FLOAT_EQ (curve[0], 0.0f);
    EXPECT_FLOAT_EQ (curve[1], 0.0f);
    EXPECT_NEAR (curve[2], 5.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (curve[3], 10.0f);
    EXPECT_FLOAT_EQ (curve[4], 10.0f);
}

TEST (EqTraceMeasures, BandFiguresUseAHalfOpenBandAndSkipNonFiniteValues)
{
    const std::vector<float> frequencies { 20.0f, 100.0f, 250.0f, 1000.0f, 2500.0f };
    const std::vector<float> values { -2.0f, NAN, 4.0f, -6.0f, 8.0f };

    // The band [20, 250) includes 20 and 100, but the NaN at 100 is skipped, leaving only |-2|:
    // mean 2, peak 2.
    EXPECT_FLOAT_EQ (meanAbsInBand (frequencies, values, 20.0f, 250.0f), 2.0f);
    EXPECT_FLOAT_EQ (peakAbsInBand (frequencies, values, 20.0f, 250.0f), 2.0f);
    // [250, 2500) takes 4 and -6, so the mean is (4 + 6) / 2 = 5 and the peak is 6. The 8 at 2500
    // lies outside the half-open band.
    EXPECT_FLOAT_EQ (meanAbsInBand (frequencies, values, 250.0f, 2500.0f), 5.0f);
    EXPECT_FLOAT_EQ (peakAbsInBand (frequencies, values, 250.0f, 2500.0f), 6.0f);
    // No frequency falls in the band, and the mean of nothing reads 0.
    EXPECT_FLOAT_EQ (meanAbsInBand (frequencies, values, 5000.0f, 22000.0f), 0.0f);
    EXPECT_FLOAT_EQ (peakAbsInBand (frequencies, { 1.0f }, 20.0f, 22000.0f), 1.0f); // only the indices present in both
}

TEST (EqTraceMeasures, ExtremesTakeTheFirstOccurrenceAndAnEqualCutLosesToTheBoost)
{
    const std::vector<float> frequencies { 100.0f, 200.0f, 300.0f, 400.0f };
    // Both +3 and -3 occur twice. The first of each wins (100 Hz and 200 Hz), and with equal
    // magnitudes the peak reports the boost.
    const auto tie = findResponseExtremes (frequencies, { 3.0f, -3.0f, 3.0f, -3.0f });

    EXPECT_FLOAT_EQ (tie.maxBoostFrequencyHz, 100.0f);
    EXPECT_FLOAT_EQ (tie.maxCutFrequencyHz, 200.0f);
    EXPECT_FLOAT_EQ (tie.peakDb(), 3.0f);
    EXPECT_FLOAT_EQ (tie.peakFrequencyHz(), 100.0f);

    // |-4| exceeds the largest boost of 2, so the cut at 300 Hz becomes the peak.
    const auto cut = findResponseExtremes (frequencies, { 1.0f, -0.5f, -4.0f, 2.0f });
    EXPECT_FLOAT_EQ (cut.peakDb(), -4.0f);
    EXPECT_FLOAT_EQ (cut.peakFrequencyHz(), 300.0f);
}

TEST (EqTraceMeasures, TheGridAndTheSweepStopBelowTheirLimitsAtLowRates)
{
    // At 22050 Hz the 160-point grid still starts at 20 Hz but ends at 10473.75 Hz, which is 0.475
    // x 22050. At 48000 Hz it ends at 20000 Hz.
    const auto grid = eqAnalysisFrequencies (22050.0);
    ASSERT_EQ (grid.size(), 160u);
    EXPECT_FLOAT_EQ (grid.front(), 20.0f);
    EXPECT_FLOAT_EQ (grid.back(), 10473.75f);
    EXPECT_NEAR (eqAnalysisFrequencies (48000.0).back(), 20000.0f, 0.01f);

    // A silent capture still walks the windows: the sweep frequencies rise towards 0.46 x 22050 = 10143 Hz.
    const std::vector<float> silence ((size_t) (22050 * 10), 0.0f);
    // Silence must still yield an axis below the 10143 Hz limit, with every level exactly 0 dB
    // rather than NaN or minus infinity.
    const auto response = measureSweepResponse (silence, silence, 22050.0, 0.0, 10.0);
    ASSERT_FALSE (response.axis.empty());
    EXPECT_GT (response.axis.front(), 20.0f);
    EXPECT_LT (response.axis.back(), 10143.0f);
    EXPECT_GT (response.axis.back(), 9000.0f);
    EXPECT_EQ (response.levelsDb, std::vector<float> (response.axis.size(), 0.0f));
}

TEST (EqTraceMeasures, NoiseTransferNeedsAWholeWindowInsideTheMargins)
{
    // 48000 samples is one second at the test rate.
    const auto noise = noiseVector (48000, 3);
    auto halved = noise;

    for (auto& x : halved)
        x *= 0.5f;

    const std::vector<float> frequencies { 100.0f, 1000.0f };
    const auto gains = measureNoiseTransfer (noise, halved, sampleRate, 0.0, 1.0, frequencies);
    ASSERT_EQ (gains.size(), 2u);
    // Halving the amplitude is 20 log10 0.5 = -6.0206 dB, expected at both frequencies.
    EXPECT_NEAR (gains[0], -6.0206f, 0.001f);
    EXPECT_NEAR (gains[1], -6.0206f, 0.001f);

    // 0.8 s leaves 0.1 s between the margins, less than one 8192-sample window.
    EXPECT_EQ (measureNoiseTransfer (noise, halved, sampleRate, 0.0, 0.8, frequencies), std::vector<float> (2, 0.0f));
}

TEST (EqTraceMeasures, FindingsAreAlwaysThreeCards)
{
    struct Case
    {
        float peakHz, peakDb, delta;
        bool declared;
        const char* firstTag;
        const char* firstDetail;
        const char* secondTag;
        const char* secondDetail;
    };

    // The cases pin down the formatting: 1234.567 Hz prints as 1.23 kHz and 998.029 Hz as 998 Hz.
    // A peak of -0.75 dB still counts as a change while 0.74 dB reads near flat, and a delta of
    // 1.234 prints as 1.23 dB.
    const Case cases[] {
        { 1234.567f, 3.0f, 0.0f, false, "eq_change_detected", "Measured response shows a clear EQ-like change around 1.23 kHz.", "declared_curve_missing", "No fixed band form is assumed; add declared EQ bands or controls before judging target-vs-measured fit." },
        { 998.029f, -0.75f, 0.5f, true, "eq_change_detected", "Measured response shows a clear EQ-like change around 998 Hz.", "declared_vs_measured_delta", "Declared curve comparison is available; mean absolute delta is 0.50 dB." },
        { 1000.0f, 0.74f, 1.234f, true, "eq_near_flat", "Measured response is near flat in the current trace.", "declared_vs_measured_delta", "Declared curve comparison is available; mean absolute delta is 1.23 dB." },
    };

    for (const auto& c : cases)
    {
        const auto findings = buildEqFindings (c.peakHz, c.peakDb, c.delta, c.declared);
        ASSERT_EQ (findings.size(), 3u);
        EXPECT_EQ (findings[0].tag, c.firstTag);
        EXPECT_EQ (findings[0].detail, c.firstDetail);
        // Only the near-flat card is "info"; a detected change is a "notice".
        EXPECT_EQ (findings[0].severity, juce::String (c.firstTag) == "eq_near_flat" ? "info" : "notice");
        EXPECT_EQ (findings[1].tag, c.secondTag);
        EXPECT_EQ (findings[1].detail, c.secondDetail);
        // Whatever the inputs, the third card is always the batch workflow card.
        EXPECT_EQ (findings[2].tag, "eq_multi_case_batch");
        EXPECT_EQ (findings[2].title, "Case workflow");
    }
}
} // namespace eq_trace_measures_test
