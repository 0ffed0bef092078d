/*
 * Tests the reverb evaluation's measures on level curves and signals whose decay is known in
 * closed form, then checks whole reverb reports built from captures. timesFor and line build
 * points 0.1 s apart for the curve measures, and envelopeOf builds 5 ms envelopes for the band
 * decay. evaluateReverb wraps a capture in a completed reverb snapshot, runs the time-based report
 * sections, writes the report JSON and parses it back, so every check reads the report as its text
 * holds it. decayFiguresOf gathers every decay figure one report quotes, so a designed tail can be
 * checked against all of them at once.
 */
#include "report/ReverbTraceEvaluation.h"
#include "report/JsonWriter.h"
#include "report/TimeBasedReportSections.h"
#include "report/TraceReportHelpers.h"
#include "test_utils/TestUtils.h"

#include "FixtureTraceRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace reverb_trace_evaluation_test
{
/*
    The reverb measures on known curves and signals, the card boundaries, and the shape of a
    report made from an empty capture. The figures of a real decay are checked through the
    whole road with the fixture's reverb (host tests).
*/

using test_utils::keysOf;
using test_utils::numbersOf;

namespace
{
// Levels that are not finite, fed to the measures to see them passed over.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

/** Points at 0.1 s, 0.2 s, ... with the given levels. */
std::vector<float> timesFor (size_t count)
{
    // Times start at 0.1 s, not 0: timesFor (3) gives 0.1, 0.2 and 0.3, so point n reads n × 100
    // ms.
    std::vector<float> times;

    for (size_t i = 0; i < count; ++i)
        times.push_back (0.1f * (float) (i + 1));

    return times;
}

/** A straight decay of `dbPerSecond` over `count` points 0.1 s apart, starting at `fromDb`. */
std::vector<float> line (size_t count, float fromDb, float dbPerSecond)
{
    // Level i is fromDb + dbPerSecond × 0.1 × i: line (3, -5, -25) gives -5, -7.5 and -10.
    std::vector<float> levels;

    for (size_t i = 0; i < count; ++i)
        levels.push_back (fromDb + dbPerSecond * 0.1f * (float) i);

    return levels;
}

// Collects one named field's text from each card, in card order.
juce::StringArray cardField (const juce::Array<juce::var>& cards, const char* field)
{
    juce::StringArray texts;

    for (const auto& card : cards)
        texts.add (card[field].toString());

    return texts;
}

juce::var evaluateReverb (const TraceCapture& capture)
{
    // The snapshot marks the reverb trace complete and fixes the correlation at 0.25 and the
    // side-to-mid ratio at 0.5. An empty capture's stereo section reports exactly these values.
    auto snapshot = std::make_unique<TraceReportSnapshot>();
    snapshot->traceFocus = traceFocusReverb;
    snapshot->testSetKey = testSetKey (traceFocusReverb);
    snapshot->traceComplete = true;
    snapshot->correlation = 0.25f;
    snapshot->sideMidRatio = 0.5f;

    TraceEvaluationInputs inputs;
    inputs.capture = capture;
    inputs.sampleRate = 48000.0;
    TraceReport report;
    // The report is serialized and parsed back, so checks see the types and values the written
    // text holds.
    return juce::JSON::parse (toJsonText (buildTraceReportJson (buildTimeBasedReportSections (inputs, report, *snapshot))));
}
} // namespace

TEST (ReverbMeasures, TimeToDrop)
{
    struct Case
    {
        const char* what;
        std::vector<float> levels;
        float dropDb;
        std::optional<float> expectedMs;
    };

    // In the second case the peak is the 0 dB at 0.2 s, and the later 0 dB does not replace it. -3
    // dB is first reached at 0.5 s, giving 500 ms: the point's own time, not its distance from the
    // peak. The NaN case takes -10 dB at 0.2 s as its peak and is 20 dB below it at 0.3 s.
    const Case cases[] = {
        { "one point is no curve", { 0.0f }, 3.0f, std::nullopt },
        { "from the first peak on", { -4.0f, 0.0f, -1.0f, 0.0f, -3.0f, -6.0f }, 3.0f, 500.0f },
        { "exactly the drop counts", { 0.0f, -2.0f, -3.0f }, 3.0f, 300.0f },
        { "a level before the peak does not count", { -9.0f, 0.0f, -1.0f }, 3.0f, std::nullopt },
        { "a level that is not a number is never the peak", { notANumber, -10.0f, -30.0f }, 20.0f, 300.0f },
    };

    for (const auto& c : cases)
    {
        const auto result = timeToDropMs (timesFor (c.levels.size()), c.levels, c.dropDb);
        ASSERT_EQ (result.has_value(), c.expectedMs.has_value()) << c.what;

        if (result)
        {
            EXPECT_NEAR (*result, *c.expectedMs, 1.0e-3f) << c.what;
        }
    }

    // With one time and two levels only the first point counts, and one point is no curve.
    EXPECT_FALSE (timeToDropMs ({ 0.1f }, { 0.0f, -9.0f }, 3.0f)) << "only the points both arrays hold count";
}

TEST (ReverbMeasures, DecayTimeFromSlope)
{
    struct Case
    {
        const char* what;
        std::vector<float> levels;
        std::optional<float> expectedMs;
    };

    auto withOutliers = line (16, -2.0f, -25.0f); // -2 .. -39.5 dB: the fit takes -5 .. -35 only
    withOutliers.push_back (notANumber);

    // -25 dB/s falls 60 dB in 60 / 25 = 2.4 s, which is 2400 ms. Twelve points from -5 dB reach
    // -32.5 dB, all inside the fit's range. Seven points, a flat slope or a rising one give no
    // figure.
    const Case cases[] = {
        { "-25 dB/s reads 2400 ms", line (12, -5.0f, -25.0f), 2400.0f },
        { "points outside the range are left out", withOutliers, 2400.0f },
        { "seven points are too few", line (7, -5.0f, -25.0f), std::nullopt },
        { "a flat curve has no decay", std::vector<float> (12, -10.0f), std::nullopt },
        { "a rising curve has no decay", line (12, -35.0f, 20.0f), std::nullopt },
    };

    for (const auto& c : cases)
    {
        // Every case fits between -5 and -35 dB.
        const auto result = decayTimeFromSlope (timesFor (c.levels.size()), c.levels, -5.0f, -35.0f);
        ASSERT_EQ (result.has_value(), c.expectedMs.has_value()) << c.what;

        if (result)
        {
            EXPECT_NEAR (*result, *c.expectedMs, 0.05f) << c.what;
        }
    }

    // The same times repeated: no spread to fit a slope on.
    EXPECT_FALSE (decayTimeFromSlope (std::vector<float> (10, 1.0f), line (10, -5.0f, -10.0f), -5.0f, -35.0f));
}

TEST (ReverbMeasures, LargestFiniteValueAndNumbersRead)
{
    // The largest finite value is 0 for an empty list or one with no finite entry; otherwise NaN
    // and infinities are passed over.
    EXPECT_EQ (maxFiniteValue ({}), 0.0f);
    EXPECT_EQ (maxFiniteValue ({ notANumber, infinity, -infinity }), 0.0f);
    EXPECT_EQ (maxFiniteValue ({ -3.0f, notANumber, -1.5f, infinity }), -1.5f);

    // The holder var keeps the object alive, so the raw new is owned from here on.
    auto* object = new juce::DynamicObject();
    const juce::var holder (object);
    object->setProperty ("ms", 12.5);
    object->setProperty ("count", 3);
    object->setProperty ("none", juce::var());
    object->setProperty ("infinite", (double) infinity);
    object->setProperty ("text", "12");

    // Integers and doubles read back as floats. A void, infinite, textual or missing property
    // reads NaN, as does a void holder.
    EXPECT_EQ (readNumberOrNaN (holder, "ms"), 12.5f);
    EXPECT_EQ (readNumberOrNaN (holder, "count"), 3.0f);

    for (const auto* key : { "none", "infinite", "text", "missing" })
        EXPECT_TRUE (std::isnan (readNumberOrNaN (holder, key))) << key;

    EXPECT_TRUE (std::isnan (readNumberOrNaN (juce::var(), "ms")));
}

TEST (ReverbMeasures, SchroederCurveOfAnExponentialDecay)
{
    // Samples falling 60 dB in 0.5 s at 1 kHz: the remaining energy of an exponential falls just as fast.
    constexpr double rate = 1000.0;
    std::vector<float> samples (100, 0.0f);

    // 10^(-3i/500) falls 60 dB every 500 samples, which is 0.5 s at 1 kHz. The 100 leading zeros
    // put the decay's start at index 100.
    for (int i = 0; i < 2000; ++i)
        samples.push_back ((float) std::pow (10.0, -3.0 * i / 500.0));

    // Read from sample 100 to 2100 with a point every 2 samples, the curve has 1000 points. Time 0
    // is the start sample and the first level is 0 dB, so point 250 sits at 0.5 s and -60 dB.
    const auto curve = schroederDecayCurve (samples, rate, 100, 2100, 0.1);
    ASSERT_EQ (curve.axis.size(), 1000u); // every 2 samples
    EXPECT_FLOAT_EQ (curve.axis.front(), 0.0f);
    EXPECT_FLOAT_EQ (curve.levelsDb.front(), 0.0f);
    EXPECT_NEAR (curve.axis[250], 0.5f, 1.0e-6f);
    EXPECT_NEAR (curve.levelsDb[250], -60.0f, 0.01f);

    // A start past the samples gives no curve, while bounds out of order give one point at the
    // start.
    EXPECT_TRUE (schroederDecayCurve (samples, rate, 2100, 3000, 0.0).axis.empty()) << "a start past the end reads nothing";
    const auto single = schroederDecayCurve (samples, rate, 150, 100, 0.0);
    ASSERT_EQ (single.axis.size(), 1u) << "an end before the start reads the sample at the start";
    EXPECT_FLOAT_EQ (single.levelsDb[0], 0.0f);
}

TEST (ReverbMeasures, BandDecayIsTheIntegratedEnergysAndOnlyWhereTheBandDecaysThroughTheRange)
{
    // Envelopes at 5 ms over 2.5 s, as the band decay draws them.
    const auto envelopeOf = [] (auto levelAt)
    {
        // 500 points 5 ms apart span 0 to 2.495 s.
        LevelEnvelope envelope;

        for (int i = 0; i < 500; ++i)
        {
            envelope.axis.push_back (0.005f * (float) i);
            envelope.levelsDb.push_back ((float) levelAt (0.005 * i));
        }

        return envelope;
    };

    const auto low = octaveBandwidthHz (125.0), mid = octaveBandwidthHz (1000.0);
    // The expected width is 125 × 0.707 ≈ 88.4 Hz.
    EXPECT_NEAR (low, 88.4, 0.1);

    // Modes beating at 7 Hz on a fall of 60 dB per 1.2 s, swinging by 6 dB: a line through the
    // envelope's own points reads 1287 ms; its energy summed backward falls at the modes' rate.
    const auto beating = envelopeOf ([] (double t)
        { return -50.0 * t + 10.0 * std::log10 (0.3 + std::pow (std::cos (juce::MathConstants<double>::pi * 7.0 * t), 2.0)); });
    // The beating term 10·log10 (0.3 + cos²) swings between about -5.2 and +1.1 dB around a fall
    // of 50 dB/s, which is 60 dB in 1.2 s. The figure must land within 1 % of 1200 ms.
    ASSERT_TRUE (bandDecayMs (beating, mid).has_value());
    EXPECT_NEAR (*bandDecayMs (beating, mid), 1200.0f, 12.0f);

    // -60 dB/s gives 60 / 60 = 1 s, and -500 dB/s gives 60 / 500 = 0.12 s. The 0.12 s fall is read
    // in the mid band but refused in the low one, whose filter rings about that long. A slow fall,
    // an early spike, a lone echo and a steady level give no figure.
    const struct
    {
        const char* what;
        std::function<double (double)> levelAt;
        double bandwidthHz;
        std::optional<float> decayMs;
    } cases[] {
        { "an exact fall of 60 dB per second", [] (double t)
            { return -60.0 * t; },
            low,
            1000.0f },
        { "a tail still within 10 dB at the window's end of where the fit ends", [] (double t)
            { return -15.0 * t; },
            mid,
            std::nullopt },
        { "an early spike over a body that falls 25 dB in the window", [] (double t)
            { return t < 0.02 ? 0.0 : -25.0 - 10.0 * t; },
            mid,
            std::nullopt },
        { "a fall of 60 dB in 120 ms, the low band filter's own ringing", [] (double t)
            { return -500.0 * t; },
            low,
            std::nullopt },
        { "the same fall in the mid band, whose filter rings for 23 ms", [] (double t)
            { return -500.0 * t; },
            mid,
            120.0f },
        { "a lone echo: one window and then silence", [] (double t)
            { return t < 0.02 ? 0.0 : -120.0; },
            mid,
            std::nullopt },
        { "a level that never falls", [] (double)
            { return -3.0; },
            mid,
            std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto decay = bandDecayMs (envelopeOf (c.levelAt), c.bandwidthHz);
        ASSERT_EQ (decay.has_value(), c.decayMs.has_value()) << c.what;

        if (decay)
        {
            // Each figure must fall within 1 % of its expected value.
            EXPECT_NEAR (*decay, *c.decayMs, 0.01f * *c.decayMs) << c.what;
        }
    }

    // An empty envelope has no decay.
    EXPECT_FALSE (bandDecayMs (LevelEnvelope {}, mid).has_value());
}

TEST (ReverbTraceEvaluation, BandsOfABeatingReverbReadItsDecay)
{
    // The fixture's bank of combs at RT60 1200 ms: after each tone burst its modes beat and the
    // tail's envelope swings by 10 dB and more; every band of it falls 60 dB per 1.2 s.
    FixtureSettings settings;
    settings.model = FixtureModel::reverb;
    settings.reverb.beating = true;
    // Renders through the fixture's beating comb bank and reads the band decay section.
    const auto bands = evaluateReverb (renderTraceThroughFixture (traceFocusReverb, settings, 48000.0))["measured_behavior"]["band_decay"];

    for (const auto* key : { "low_rt60_like_ms", "mid_rt60_like_ms", "high_rt60_like_ms" })
    {
        // All three bands must give a figure within 15 % of the designed 1200 ms.
        ASSERT_FALSE (bands[key].isVoid()) << key;
        EXPECT_NEAR ((double) bands[key], 1200.0, 180.0) << key;
    }
}

TEST (ReverbMeasures, RelativeSpectrum)
{
    constexpr double rate = 32000.0;
    // Half a second of a 1 kHz sine at half scale: 16000 samples at 32 kHz.
    const auto sine = test_utils::makeSine (1, 16000, rate, 1000.0, 0.5f);
    const std::vector<float> samples (sine.getReadPointer (0), sine.getReadPointer (0) + sine.getNumSamples());

    juce::DynamicObject spectrum;
    // Writes a frequency list and a level list, both named with the given prefix.
    writeRelativeSpectrum (spectrum, "late", samples, rate, 0, 16000);
    EXPECT_EQ (keysOf (juce::var (new juce::DynamicObject (spectrum))), juce::StringArray ({ "late_frequency_hz", "late_relative_db" }));

    const auto frequencies = numbersOf (spectrum.getProperty ("late_frequency_hz"));
    const auto levels = numbersOf (spectrum.getProperty ("late_relative_db"));
    // 240 points from 20 Hz to 20 kHz, whatever the sample rate.
    ASSERT_EQ (frequencies.size(), 240u);
    ASSERT_EQ (levels.size(), 240u);
    EXPECT_NEAR (frequencies.front(), 20.0, 1.0e-4);
    EXPECT_NEAR (frequencies.back(), 20000.0, 0.01) << "above the Nyquist frequency at 32 kHz, evaluated all the same";

    const auto loudest = (size_t) std::distance (levels.begin(), std::max_element (levels.begin(), levels.end()));
    // The loudest point must sit within 0.05 octave of 1 kHz.
    EXPECT_LT (std::abs (std::log2 (frequencies[loudest] / 1000.0)), 0.05) << "the tone stands out at its frequency";
    EXPECT_LT (levels[loudest], 0.0) << "smoothing takes the peak below 0 dB";
    EXPECT_LT (levels.front(), -60.0);

    for (const auto level : levels)
        EXPECT_TRUE (std::isfinite (level));

    juce::DynamicObject tooShort;
    // From 15990 only 10 samples remain, under the 16 needed, so nothing is written.
    writeRelativeSpectrum (tooShort, "early", samples, rate, 15990, 16100);
    EXPECT_TRUE (tooShort.getProperties().isEmpty()) << "fewer than 16 samples from the start";

    juce::DynamicObject raised;
    // A one-sample request is widened to 16 samples and still gives all 240 points.
    writeRelativeSpectrum (raised, "early", samples, rate, 100, 101);
    EXPECT_EQ (numbersOf (raised.getProperty ("early_relative_db")).size(), 240u) << "a short request reads 16 samples";

    // A stretch at the level floor has no spectrum to be relative to: both keys, null.
    for (const auto amplitude : { 0.0f, 1.0e-7f, 2.0e-5f })
    {
        std::vector<float> quiet (samples);

        for (auto& sample : quiet)
            sample *= amplitude;

        juce::DynamicObject floor;
        writeRelativeSpectrum (floor, "late", quiet, rate, 0, 16000);
        // The floor test is rangeRmsDb at or below -120 dB. Amplitudes 0 and 1e-7 fall under it
        // and 2e-5 does not; at the floor both keys are still written, but void.
        const auto atFloor = rangeRmsDb (quiet, 0, 16000) <= -120.0f;
        EXPECT_EQ (keysOf (juce::var (new juce::DynamicObject (floor))), juce::StringArray ({ "late_frequency_hz", "late_relative_db" })) << amplitude;
        EXPECT_EQ (floor.getProperty ("late_relative_db").isVoid(), atFloor) << amplitude;
        EXPECT_EQ (floor.getProperty ("late_frequency_hz").isVoid(), atFloor) << amplitude;
        EXPECT_EQ (atFloor, amplitude < 1.0e-6f) << amplitude; // -129 dB is at the floor, -97 dB is not
    }
}

TEST (ReverbMeasures, ATailWindowsSpectrumHoldsItsHighsWhereTheyAre)
{
    // The late window (1.4 s) and the mid window (0.48 s) at 48 kHz: a tone stands at its own
    // frequency, nothing of it folded below, however long the window.
    struct Case
    {
        double seconds, hz;
    };

    constexpr double rate = 48000.0;

    for (const auto& c : { Case { 1.4, 15000.0 }, Case { 1.4, 5000.0 }, Case { 0.48, 15000.0 } })
    {
        // 1.4 s gives 67200 samples and 0.48 s gives 23040.
        const auto length = (int) (c.seconds * rate);
        const auto sine = test_utils::makeSine (1, length, rate, c.hz, 0.5f);
        const std::vector<float> samples (sine.getReadPointer (0), sine.getReadPointer (0) + length);
        juce::DynamicObject spectrum;
        writeRelativeSpectrum (spectrum, "late", samples, rate, 0, length);
        const auto frequencies = numbersOf (spectrum.getProperty ("late_frequency_hz"));
        const auto levels = numbersOf (spectrum.getProperty ("late_relative_db"));
        ASSERT_EQ (levels.size(), 240u);
        const auto loudest = (size_t) std::distance (levels.begin(), std::max_element (levels.begin(), levels.end()));
        // The loudest point must sit within 0.05 octave of the tone.
        EXPECT_LT (std::abs (std::log2 (frequencies[loudest] / c.hz)), 0.05) << c.hz << " Hz over " << c.seconds << " s stands at " << frequencies[loudest] << " Hz";

        // A Hann window's sidelobes fall fast: an octave under the tone there is nothing.
        for (size_t k = 0; k < levels.size(); ++k)
            if (frequencies[k] < c.hz / 2.0)
            {
                EXPECT_LT (levels[k], -60.0) << c.hz << " Hz over " << c.seconds << " s at " << frequencies[k] << " Hz";
            }
    }
}

TEST (ReverbTraceEvaluation, WindowsThatHoldOnlySilenceHaveNoSpectrum)
{
    // The fixture's comb falls 60 dB per RT60: a 100 ms tail is some 360 dB down by the late
    // window (0.6 to 2 s after the impulse), a 1.2 s one 30 dB; a 250 ms pre-delay holds the
    // early window (20 to 120 ms) silent.
    struct Case
    {
        float rt60Ms, preDelayMs;
        bool early, mid, late; // measured
    };

    // The short 100 ms tail leaves the late window unmeasured, and the 250 ms pre-delay leaves the
    // early one unmeasured.
    const Case cases[] { { 1200.0f, 0.0f, true, true, true }, { 100.0f, 0.0f, true, true, false }, { 1200.0f, 250.0f, false, true, true } };

    for (const auto& c : cases)
    {
        FixtureSettings settings;
        settings.model = FixtureModel::reverb;
        settings.reverb = { c.rt60Ms, c.preDelayMs };
        // Renders with no latency and reads the impulse section.
        const auto impulse = evaluateReverb (renderTraceThroughFixture (traceFocusReverb, settings, 48000.0, 0, 8.0))["measured_behavior"]["impulse"];
        const auto label = juce::String (c.rt60Ms) + " ms, pre-delay " + juce::String (c.preDelayMs);

        // A window's two keys are void together when it goes unmeasured. A measured window holds
        // 240 levels spread over more than 3 dB.
        for (const auto& [prefix, measured] : { std::pair { "early", c.early }, std::pair { "mid", c.mid }, std::pair { "late", c.late } })
        {
            const auto levels = impulse[juce::Identifier (juce::String (prefix) + "_relative_db")];
            EXPECT_EQ (levels.isVoid(), ! measured) << label << ", " << prefix;
            EXPECT_EQ (impulse[juce::Identifier (juce::String (prefix) + "_frequency_hz")].isVoid(), ! measured) << label << ", " << prefix;

            if (measured)
            {
                const auto values = numbersOf (levels);
                ASSERT_EQ (values.size(), 240u) << label << ", " << prefix;
                const auto [lowest, highest] = std::minmax_element (values.begin(), values.end());
                EXPECT_GT (*highest - *lowest, 3.0) << label << ", " << prefix << ": a shape, not a flat line";
            }
        }
    }
}

TEST (ReverbFindings, CardsFollowTheirBoundaries)
{
    struct Case
    {
        float decayMs, preDelayMs, ratio, lateTailDbfs;
        juce::StringArray tags;
        juce::StringArray details;
    };

    // NaN or 0 reads unmeasured; 699.99 ms is short, 700 ms medium and 1800 ms long. A ratio of
    // 0.64 is clear damping, 0.65 somewhat faster and 0.9 similar. A tail at -120 dBFS gets the
    // floor text and -119.9 a level. Decays round to whole ms (1234.567 gives 1235); pre-delays of
    // 12.34 and 99.94 keep one decimal, while 499.96 reads 500.
    const Case cases[] = {
        { notANumber, notANumber, notANumber, notANumber, { "reverb_decay_unmeasured" }, { "No stable RT-like decay estimate was available in this run." } },
        { 0.0f, 0.0f, 0.0f, notANumber, { "reverb_decay_unmeasured" }, { "No stable RT-like decay estimate was available in this run." } },
        { 699.99f, notANumber, notANumber, notANumber, { "reverb_decay_short" }, { "Measured tail is short, around 700 ms RT-like." } },
        { 700.0f, notANumber, 0.64f, notANumber, { "reverb_decay_medium", "reverb_hf_damping" }, { "Measured tail is medium length, around 700 ms RT-like.", "High frequencies decay much faster than the mid band, suggesting clear damping." } },
        { 1234.567f, 12.34f, 0.65f, -47.25f, { "reverb_decay_medium", "reverb_predelay", "reverb_hf_damping", "reverb_late_tail_level" }, { "Measured tail is medium length, around 1235 ms RT-like.", "First strong response arrived about 12.3 ms after the impulse.", "High frequencies decay somewhat faster than the mid band.", "Late tail RMS measured around -47.3 dBFS." } },
        { 1800.0f, notANumber, 0.9f, -120.0f, { "reverb_decay_long", "reverb_hf_damping", "reverb_late_tail_level" }, { "Measured tail is long, around 1800 ms RT-like.", "High and mid-band decay times are relatively similar.", "Late tail RMS lies at or below the -120 dBFS measurement floor." } },
        // A decay to the millisecond however many digits its figure carries; a tail just above the floor is a level.
        { 500.0f, 499.96f, notANumber, notANumber, { "reverb_decay_short", "reverb_predelay" }, { "Measured tail is short, around 500 ms RT-like.", "First strong response arrived about 500 ms after the impulse." } },
        { 500.0f, 99.94f, notANumber, notANumber, { "reverb_decay_short", "reverb_predelay" }, { "Measured tail is short, around 500 ms RT-like.", "First strong response arrived about 99.9 ms after the impulse." } },
        { 1200.01f, notANumber, notANumber, -119.9f, { "reverb_decay_medium", "reverb_late_tail_level" }, { "Measured tail is medium length, around 1200 ms RT-like.", "Late tail RMS measured around -119.9 dBFS." } },
    };

    for (const auto& c : cases)
    {
        const auto cards = buildReverbFindings (c.decayMs, c.preDelayMs, c.ratio, c.lateTailDbfs);
        EXPECT_EQ (cardField (cards, "tag"), c.tags) << c.decayMs;
        EXPECT_EQ (cardField (cards, "detail"), c.details) << c.decayMs;
    }

    // With all four figures present, the cards come in the order decay, pre-delay, tone, late
    // tail. The 1200 ms decay card is a notice, while a 500 ms one is only info.
    const auto cards = buildReverbFindings (1200.0f, 40.0f, 1.0f, -30.0f);
    EXPECT_EQ (cardField (cards, "title"), juce::StringArray ({ "Decay", "Pre-delay", "Tone / damping", "Late tail" }));
    EXPECT_EQ (cardField (cards, "severity"), juce::StringArray ({ "notice", "info", "info", "info" }));
    EXPECT_EQ (cardField (buildReverbFindings (500.0f, notANumber, notANumber, notANumber), "severity"), juce::StringArray ({ "info" }));
}

TEST (ReverbTraceEvaluation, EmptyCaptureGivesTheWholeShape)
{
    const auto report = evaluateReverb (TraceCapture {});
    const auto tests = report["measured_behavior"];
    // Every section is written even for an empty capture.
    EXPECT_EQ (keysOf (tests), juce::StringArray ({ "impulse", "short_noise_burst", "band_decay", "stereo", "impulse_train" }));

    const auto impulse = tests["impulse"];
    EXPECT_EQ (keysOf (impulse), juce::StringArray ({ "curve_time_sec", "rms_envelope_db", "decay_time_sec", "decay_curve_db", "rt60_estimated_from_rt20_ms", "rt60_estimated_from_rt30_ms", "pre_delay_like_ms", "tail_rms_dbfs_0_5_to_3s", "measurement_available" }));
    // Curves are empty lists, the RT and pre-delay figures are void, and the tail level is -120.
    EXPECT_TRUE (numbersOf (impulse["curve_time_sec"]).empty() && numbersOf (impulse["decay_curve_db"]).empty());
    EXPECT_TRUE (impulse["rt60_estimated_from_rt20_ms"].isVoid() && impulse["rt60_estimated_from_rt30_ms"].isVoid() && impulse["pre_delay_like_ms"].isVoid());
    EXPECT_EQ ((double) impulse["tail_rms_dbfs_0_5_to_3s"], -120.0);

    const auto burst = tests["short_noise_burst"];
    EXPECT_EQ (keysOf (burst), juce::StringArray ({ "curve_time_sec", "tail_envelope_db", "decay_20db_ms", "decay_40db_ms", "tail_rms_dbfs", "measurement_available" }));

    const auto bands = tests["band_decay"];
    EXPECT_EQ (keysOf (bands), juce::StringArray ({ "band_0_time_sec", "band_0_envelope_db", "band_1_time_sec", "band_1_envelope_db", "band_2_time_sec", "band_2_envelope_db", "band_index", "rt60_like_ms", "band_labels", "low_rt60_like_ms", "mid_rt60_like_ms", "high_rt60_like_ms", "high_to_mid_decay_ratio", "low_to_mid_decay_ratio", "measurement_available" }));
    // The band list holds zeros while the named band figures are void, and band indices stay
    // integers after the round trip.
    EXPECT_EQ (numbersOf (bands["rt60_like_ms"]), (std::vector<double> { 0.0, 0.0, 0.0 }));
    EXPECT_EQ (bands["band_labels"][2].toString(), "High 8 kHz");
    EXPECT_TRUE (bands["band_index"][0].isInt());

    for (const auto* key : { "low_rt60_like_ms", "mid_rt60_like_ms", "high_rt60_like_ms", "high_to_mid_decay_ratio", "low_to_mid_decay_ratio" })
        EXPECT_TRUE (bands[key].isVoid()) << key;

    const auto stereo = tests["stereo"];
    EXPECT_EQ (keysOf (stereo), juce::StringArray ({ "time_sec", "left_waveform", "right_waveform", "late_tail_correlation", "late_tail_width_like", "left_input_to_right_output_db", "right_input_to_left_output_db", "measurement_available" }));
    // The stereo figures are the snapshot's 0.25 and 0.5, not values read from the capture.
    EXPECT_DOUBLE_EQ ((double) stereo["late_tail_correlation"], 0.25);
    EXPECT_DOUBLE_EQ ((double) stereo["late_tail_width_like"], 0.5);

    const auto train = tests["impulse_train"];
    EXPECT_EQ (keysOf (train).size(), 12);
    EXPECT_EQ (keysOf (train)[8], "impulse_index");
    // Four tail peaks at -120 dBFS give a span of 0 dB.
    EXPECT_EQ (numbersOf (train["tail_peak_dbfs"]), (std::vector<double> (4, -120.0)));
    EXPECT_EQ ((double) train["tail_peak_span_db"], 0.0);

    // With nothing captured, only band_decay and impulse_train claim a measurement.
    const std::pair<const char*, bool> available[] = { { "impulse", false }, { "short_noise_burst", false }, { "band_decay", true }, { "stereo", false }, { "impulse_train", true } };

    for (const auto& [test, expected] : available)
        EXPECT_EQ ((bool) tests[test]["measurement_available"], expected) << test;

    // Two classifications, the first being the unmeasured decay; the second card carries the floor
    // text for the late tail.
    EXPECT_EQ (report["classification"].getArray()->size(), 2);
    EXPECT_EQ (report["classification"][0].toString(), "reverb_decay_unmeasured");
    EXPECT_EQ (report["summary_cards"][1]["detail"].toString(), "Late tail RMS lies at or below the -120 dBFS measurement floor.");
    EXPECT_FALSE (report["raw_analysis"].hasProperty ("reverb")) << "nothing is added to raw_analysis";
}

TEST (ReverbTraceEvaluation, LateTailStereoComesFromTheCapturedChannels)
{
    struct Case
    {
        const char* name;
        float rightGain;
        double correlation, widthLike, widthTolerance;
    };

    // Right = gain × left: identical, opposite (no mid: side rms of uniform noise over the 1e-5 floor) and half-level channels.
    const Case cases[] = { { "identical", 1.0f, 1.0, 0.0, 1.0e-6 },
        { "opposite", -1.0f, -1.0, std::sqrt (1.0 / 12.0) / 1.0e-5, 300.0 },
        { "half level", 0.5f, 1.0, 1.0 / 3.0, 1.0e-6 } };

    // Identical channels correlate at 1 with no side. Opposite ones correlate at -1 with no mid,
    // so the width is side RMS over the 1e-5 floor: sqrt (1/12) / 1e-5 ≈ 28868 for noise uniform
    // in [-0.5, 0.5), hence the loose tolerance. At half level, side is 0.25 and mid 0.75 of the
    // left, a width of 1/3.
    for (const auto& c : cases)
    {
        TraceCapture capture;
        const auto length = (size_t) (48000 * 8);
        // A fixed seed gives every case the same noise.
        juce::Random random (7);

        for (size_t i = 0; i < length; ++i)
        {
            const auto sample = random.nextFloat() - 0.5f;
            capture.measuredLeft.push_back (sample);
            capture.measuredRight.push_back (sample * c.rightGain);
        }

        // The mono copies take the left channel, and the whole 8 s counts as valid history.
        capture.reference = capture.measured = capture.measuredLeft;
        capture.historyCapacitySamples = capture.historyValidSamples = (juce::int64) length;

        const auto stereo = evaluateReverb (capture)["measured_behavior"]["stereo"];
        EXPECT_NEAR ((double) stereo["late_tail_correlation"], c.correlation, 1.0e-6) << c.name;
        EXPECT_NEAR ((double) stereo["late_tail_width_like"], c.widthLike, c.widthTolerance) << c.name;
    }
}

TEST (ReverbTraceEvaluation, TheEnvelopeSeesTheDirectSoundAndTheTailStartsAfterIt)
{
    // A dry impulse at the program's impulse and one echo 100 ms later at a quarter of its level.
    TraceCapture capture;
    capture.measured.assign ((size_t) (48000 * 8), 0.0f);
    // The impulse sits at sample 24000, 0.5 s at 48 kHz. The echo comes 4800 samples (100 ms)
    // later at 0.125, a quarter of 0.5, which is -12.04 dB.
    capture.measured[24000] = 0.5f;
    capture.measured[24000 + 4800] = 0.125f;
    capture.reference = capture.measuredLeft = capture.measuredRight = capture.measured;
    capture.historyCapacitySamples = capture.historyValidSamples = (juce::int64) capture.measured.size();

    const auto impulse = evaluateReverb (capture)["measured_behavior"]["impulse"];
    const auto times = numbersOf (impulse["curve_time_sec"]);
    const auto levels = numbersOf (impulse["rms_envelope_db"]);
    ASSERT_GE (levels.size(), 60u);

    // The first window is centred on the impulse; those beside it still hold it.
    EXPECT_NEAR (times[0], 0.0, 1.0e-6);
    EXPECT_NEAR (levels[0], 0.0, 1.0e-3) << "the direct sound is the envelope's peak";

    // Envelope points are 2 ms apart: the next window's centre is 96 samples on, leaving the
    // impulse at position 144 of a 480-point Hann window.
    EXPECT_NEAR (levels[1], 20.0 * std::log10 (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * 144.0 / 479.0)), 0.01) << "the window centred 2 ms later weights the impulse by its Hann weight there";

    // The echo is 12 dB under the direct sound in the window centred on it, at 100 ms.
    EXPECT_NEAR (levels[50], -12.04, 0.05) << times[50];

    // The field starts with the echo: that is its pre-delay, and the integrated decay leaves the
    // direct sound out, holding 0 dB until the echo and falling to nothing past it.
    EXPECT_NEAR ((double) impulse["pre_delay_like_ms"], 100.0, 1.0e-3);
    const auto decayTimes = numbersOf (impulse["decay_time_sec"]);
    const auto decayLevels = numbersOf (impulse["decay_curve_db"]);
    // Decay points also run 2 ms apart, so point 50 is the echo at 0.1 s and point 51 the first
    // one past it.
    ASSERT_GT (decayLevels.size(), 51u);
    EXPECT_NEAR (decayTimes.front(), 0.0, 1.0e-6);
    EXPECT_NEAR (decayTimes[50], 0.1, 1.0e-6);
    EXPECT_NEAR (decayLevels[50], 0.0, 1.0e-6) << "the echo's own point";
    EXPECT_LT (decayLevels[51], -120.0) << "past the echo";
}

namespace
{
/** A fixture reverb design with the decay it is built to have and how near each figure must come to it. */
struct DesignedTail
{
    const char* name;
    FixtureReverbSettings settings;
    // tolerance is a fraction of designedMs.
    float designedMs, tolerance;
};

/** The decay figures a reverb report quotes: the headline's two, the curve page 2 fits, the card's, and each quoted band's. */
std::vector<std::pair<juce::String, double>> decayFiguresOf (const juce::var& report)
{
    // A figure missing from the report enters as NaN, so EXPECT_NEAR fails on it instead of
    // passing it over.
    const auto impulse = report["measured_behavior"]["impulse"];
    const auto bands = report["measured_behavior"]["band_decay"];
    std::vector<std::pair<juce::String, double>> figures;

    for (const auto* key : { "rt60_estimated_from_rt30_ms", "rt60_estimated_from_rt20_ms" })
        figures.push_back ({ key, impulse[key].isVoid() ? std::nan ("") : (double) impulse[key] });

    std::vector<float> times, levels;

    for (const auto& value : numbersOf (impulse["decay_time_sec"]))
        times.push_back ((float) value);

    for (const auto& value : numbersOf (impulse["decay_curve_db"]))
        levels.push_back ((float) value);

    // Refits the drawn integrated curve from -5 to -35 dB, giving NaN where the fit yields
    // nothing.
    figures.push_back ({ "page 2's fit of the drawn integrated decay from -5 to -35 dB", fitIntegratedDecay (times, levels, -5.0f, -35.0f).ms.value_or (std::nanf ("")) });
    const auto card = report["summary_cards"][0]["detail"].toString();
    // The card's figure is the number after "around ", so "around 1235 ms RT-like." reads 1235.
    figures.push_back ({ "the decay card (" + card + ")", card.fromFirstOccurrenceOf ("around ", false, false).getDoubleValue() });

    // Band figures enter only when written; a void band is left out.
    for (const auto* key : { "low_rt60_like_ms", "mid_rt60_like_ms", "high_rt60_like_ms" })
        if (! bands[key].isVoid())
            figures.push_back ({ key, (double) bands[key] });

    return figures;
}
} // namespace

TEST (ReverbTraceEvaluation, EveryDecayFigureIsTheTailsAtAnyDryMix)
{
    // A comb tail 40 dB under a dry impulse at 0 dB, 50 ms after it, holds a hundredth of the energy;
    // a late field that builds up for 70 ms after two louder early reflections; an echo train of
    // 500 ms whose echoes fall 10.4 dB each (60 dB in 2885 ms), as a delay's at feedback 0.3.
    auto comb = FixtureReverbSettings {};
    // The comb's wet level sits 40 dB under the dry impulse, and its tail starts 50 ms after it.
    comb.wetLevelDb = -40.0f;
    comb.preDelayMs = 50.0f;
    auto buildUp = FixtureReverbSettings {};
    buildUp.rt60Ms = 1000.0f;
    buildUp.buildUp = true;
    buildUp.wetLevelDb = -12.0f;
    auto echoes = FixtureReverbSettings {};
    echoes.rt60Ms = 2885.0f;
    echoes.echoPeriodMs = 500.0f;

    // Tolerances are 5 % of 1200 ms and 1000 ms, and 10 % of 2885 ms.
    const DesignedTail designs[] { { "comb", comb, 1200.0f, 0.05f }, { "build-up", buildUp, 1000.0f, 0.05f }, { "echo train", echoes, 2885.0f, 0.1f } };

    // Each also behind the latent build's 480 samples, which the capture states and the evaluation takes off.
    for (const auto& design : designs)
    {
        // Dry at -100 dB is labelled off. The last pair renders the same tail 480 samples late.
        for (const auto& [dryDb, latency] : { std::pair { -100.0f, 0 }, std::pair { -12.0f, 0 }, std::pair { 0.0f, 0 }, std::pair { 0.0f, 480 } })
        {
            FixtureSettings settings;
            settings.model = FixtureModel::reverb;
            settings.reverb = design.settings;
            settings.reverb.dryLevelDb = dryDb;
            const auto report = evaluateReverb (renderTraceThroughFixture (traceFocusReverb, settings, 48000.0, latency, 8.0));
            const auto label = juce::String (design.name) + (dryDb <= -100.0f ? ", dry off" : ", dry at " + juce::String (dryDb) + " dB") + (latency > 0 ? ", latent" : "");

            // Every quoted figure, including the card's and each band's, must land within the
            // design's tolerance.
            for (const auto& [figure, ms] : decayFiguresOf (report))
                EXPECT_NEAR (ms, design.designedMs, design.tolerance * design.designedMs) << label << ": " << figure;
        }
    }
}
} // namespace reverb_trace_evaluation_test
