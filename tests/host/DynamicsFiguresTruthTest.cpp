// The figures the Comp, Multiband Comp, Limiter and Saturation pages quote, against the truth
// of targets traced through the real VST3 path: the fixture's hard clip (its latent build runs
// 480 samples late, as a lookahead limiter does), tanh and compressor, and ZamAutoSat
// (y = 2x - x|x|) and ZamChild670 when BRIVOLAN_REAL_TARGETS names a folder of real bundles.
// Each truth is the target's curve applied here to the probe it was fed (the compressor's own
// signal code run here, a real compressor's captured output), read over the windows the page
// names; the capture is first checked to be that curve's output.
#include "FixtureModels.h"
#include "FixtureTraceRoad.h"
#include "TargetTracedAndPlayedApart.h"

#include "dashboard/TraceReportDashboard.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <regex>
#include <tuple>

namespace dynamics_figures_truth_test
{
namespace
{
constexpr double rate = 48000.0;
using Curve = std::function<double (double)>;

Curve hardClip (double ceilingDb)
{
    const auto ceiling = (double) std::pow (10.0f, (float) ceilingDb / 20.0f); // as the fixture computes it
    return [ceiling] (double x)
    { return std::clamp (x, -ceiling, ceiling); };
}

/** A trace's probe and output as captured, the published report, and each page's sentence by chart. */
struct Run
{
    std::vector<float> reference, measured;
    juce::var report;
    std::map<int, juce::String> sentences;

    juce::var section (const char* name) const { return report["measured_behavior"][name]; }
};

Run traceTarget (const juce::File& bundle, const target_truth::Settings& settings, int focus)
{
    Run run;
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (rate, 512);

    if (! target_truth::loadAsPluginA (processor, bundle, settings))
        return run;

    target_truth::TraceCapture capture;
    auto snapshot = target_truth::traceAsGenerator (processor, focus, &capture);
    run.reference = std::move (capture.reference);
    run.measured = std::move (capture.measured);
    run.report = snapshot->reportJson;

    TraceReportDashboard dashboard (processor);
    dashboard.updateFromSnapshot (std::move (*snapshot));

    for (const auto& page : dashboard.buildReportPages())
        run.sentences[page.chartNumber] = dashboard.getPageCaptionText (page).fromFirstOccurrenceOf ("\n", false, false);

    return run;
}

size_t sampleAt (double seconds)
{
    return (size_t) std::llround (seconds * rate);
}

/** Every output sample of [from, to) s is the curve of its input `latency` samples earlier: the capture is the target's. */
::testing::AssertionResult outputIsTheCurve (const Run& run, const Curve& curve, double from, double to, int latency = 0)
{
    for (auto i = sampleAt (from); i < sampleAt (to) && i + (size_t) latency < run.measured.size(); ++i)
        if (std::abs (run.measured[i + (size_t) latency] - curve (run.reference[i])) > 1.0e-5)
            return ::testing::AssertionFailure() << "sample " << i << " reads " << run.measured[i + (size_t) latency] << " for " << curve (run.reference[i]);

    return ::testing::AssertionSuccess();
}

/** Levels of the probe and of its curve over the samples [from, to) s: RMS and peak in dBFS, and means. */
struct Levels
{
    double inRmsDb, outRmsDb, inPeakDb, outPeakDb, inMean, outMean;
};

Levels levelsOver (const std::vector<float>& probe, const Curve& curve, size_t from, size_t to)
{
    double inSquares = 0.0, outSquares = 0.0, inPeak = 0.0, outPeak = 0.0, inSum = 0.0, outSum = 0.0;
    to = std::min (to, probe.size());

    for (auto i = from; i < to; ++i)
    {
        const auto x = (double) probe[i], y = curve (x);
        inSquares += x * x, outSquares += y * y, inSum += x, outSum += y;
        inPeak = std::max (inPeak, std::abs (x)), outPeak = std::max (outPeak, std::abs (y));
    }

    const auto n = (double) std::max<size_t> (to - from, 1);
    const auto db = [] (double v)
    { return 20.0 * std::log10 (std::max (v, 1.0e-9)); };
    return { db (std::sqrt (inSquares / n)), db (std::sqrt (outSquares / n)), db (inPeak), db (outPeak), inSum / n, outSum / n };
}

Levels levelsOver (const std::vector<float>& probe, const Curve& curve, double from, double to)
{
    return levelsOver (probe, curve, sampleAt (from), sampleAt (to));
}

/** The fixture model's own signal code run here on the probe: its output, sample by sample. */
std::vector<float> modelOutput (std::vector<float> probe, const FixtureSettings& settings)
{
    FixtureEngine engine;
    engine.prepare (rate, 1);

    for (size_t start = 0; start < probe.size(); start += 512)
    {
        float* channels[] = { probe.data() + start };
        juce::AudioBuffer<float> block (channels, 1, (int) std::min<size_t> (512, probe.size() - start));
        engine.process (block, settings);
    }

    return probe;
}

/** The RMS level in dBFS of samples [from, to) s of a signal. */
double rmsDbOver (const std::vector<float>& signal, double from, double to)
{
    return levelsOver (
        signal, [] (double x)
        { return x; },
        from,
        to)
        .inRmsDb;
}

double upperMedian (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

/**
    The makeup of a static curve's step gains: the median gain of the steps below the first one
    whose gain lies 1 dB or more under the median of those before it (of every step when none
    does), so that a target compressing from its quietest steps on is not read as compressed.
*/
double makeupOf (const std::vector<double>& gains)
{
    auto onset = gains.size();

    for (size_t i = 1; i < gains.size() && onset == gains.size(); ++i)
        if (upperMedian ({ gains.begin(), gains.begin() + (std::ptrdiff_t) i }) - gains[i] >= 1.0)
            onset = i;

    return upperMedian ({ gains.begin(), gains.begin() + (std::ptrdiff_t) onset });
}

/**
    While it lives, every block malloc hands out comes filled with 0xfe instead of what it held:
    a target that reads memory it never set (ZamChild670) comes up as that fill makes it.
*/
struct FreshMemoryFilled
{
    FreshMemoryFilled() { mallopt (M_PERTURB, 1); }
    ~FreshMemoryFilled() { mallopt (M_PERTURB, 0); }
};

/** The span of `values` between the `tail` and 1 - `tail` quantiles, linear between ranks. */
double spanBetween (std::vector<double> values, double tail)
{
    std::sort (values.begin(), values.end());
    const auto at = [&values] (double q)
    {
        const auto position = q * (double) (values.size() - 1);
        const auto below = (size_t) position;
        return values[below] + (position - (double) below) * (values[std::min (below + 1, values.size() - 1)] - values[below]);
    };

    return at (1.0 - tail) - at (tail);
}

/** The figures a sentence writes in `unit`, signs kept. */
std::vector<double> figuresOf (const juce::String& sentence, const std::string& unit)
{
    const std::regex figure ("([+-]?[0-9]+(\\.[0-9]+)?) " + unit + "(?![A-Za-z])");
    const auto s = sentence.toStdString();
    std::vector<double> figures;

    for (std::sregex_iterator it (s.begin(), s.end(), figure), end; it != end; ++it)
        figures.push_back (std::stod ((*it)[1].str()));

    return figures;
}

/** Whether a written figure stands for `value`: within half its last digit. */
bool quotes (const juce::String& sentence, const std::string& unit, double value)
{
    for (const auto figure : figuresOf (sentence, unit))
    {
        const auto text = juce::String (figure);
        const auto decimals = std::max (1, text.fromFirstOccurrenceOf (".", false, false).length());

        if (std::abs (std::abs (figure) - std::abs (value)) <= 0.5 * std::pow (10.0, -decimals) + 1.0e-6)
            return true;
    }

    return false;
}

/**
    The gain the hard clip takes off the Limiter's hottest pink burst, as its page draws it:
    50 ms Hann windows every 10 ms from the stage's start, the probe's RMS over the clipped
    probe's, for the windows that lie 75 ms clear of the burst's edges.
*/
std::vector<double> clippedPinkBurstReductionsDb (const std::vector<float>& probe, const Curve& clip)
{
    constexpr double stageStart = 54.85, hottestStart = stageStart + 0.5 + 1.7 * 5, burstSeconds = 0.7;
    const auto length = sampleAt (0.05), hop = sampleAt (0.01);
    std::vector<double> reductions;

    for (auto start = sampleAt (stageStart); start + length <= probe.size() && start < sampleAt (hottestStart + burstSeconds); start += hop)
    {
        const auto middle = ((double) start + (double) length / 2.0) / rate - hottestStart;

        if (middle < 0.075 || middle > burstSeconds - 0.075)
            continue;

        double in = 0.0, out = 0.0;

        for (size_t k = 0; k < length; ++k)
        {
            const auto w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) k / (double) (length - 1));
            const auto x = (double) probe[start + k];
            in += (w * x) * (w * x);
            out += std::pow (w * clip (x), 2.0);
        }

        reductions.push_back (10.0 * std::log10 (in / out));
    }

    return reductions;
}
} // namespace

TEST (DynamicsFiguresTruth, LimiterPumpingPageQuotesTheClippedCurvesHeldSpanAndTheTicksItLeavesOut)
{
    // Ceilings the hottest burst's peaks cross now and then: ticks of a few hundredths of a dB
    // (the noise level's zigzag), of half a dB on a curve held within 0.2 dB ("small"), and of
    // 1.3 dB on one held within 0.6 dB; the latent build, 480 samples late.
    for (const auto ceiling : { -1.0, -4.0, -6.0 })
    {
        const auto clip = hardClip (ceiling);
        const auto run = traceTarget (test_utils::fixtureBundle (test_utils::FixtureBuild::latent), { { "Model", "Limiter" }, { "Limiter Ceiling", juce::String (ceiling) } }, traceFocusLimiter);
        ASSERT_TRUE (outputIsTheCurve (run, clip, 63.85, 64.55, 480)) << ceiling;

        const auto truth = clippedPinkBurstReductionsDb (run.reference, clip);
        ASSERT_GE (truth.size(), 50u);
        const auto held = spanBetween (truth, 0.1), whole = spanBetween (truth, 0.0);

        // The report's figures, the drawn curve's, within 0.02 dB of the truth's.
        const auto section = run.section ("pink_noise_burst");
        EXPECT_NEAR ((double) section["pumping_depth_db"], held, 0.02) << ceiling;
        EXPECT_NEAR ((double) section["drawn_span_db"], whole, 0.02) << ceiling;

        // The steady reduction: the median of 25 ms windows 50 ms clear of the burst's edges.
        std::vector<double> windows;

        for (auto offsetMs = 50; offsetMs < 650; offsetMs += 25)
        {
            const auto window = levelsOver (run.reference, clip, 63.85 + offsetMs / 1000.0, 63.85 + (offsetMs + 25) / 1000.0);
            windows.push_back (window.inRmsDb - window.outRmsDb);
        }

        EXPECT_NEAR ((double) section["steady_gr_like_db"], upperMedian (windows), 0.02) << ceiling;

        // The page: the largest movement its sentence quotes is the curve's whole span (to the
        // figure's last digit), and it says the rule where the depth leaves ticks out.
        const auto& sentence = run.sentences.at (25);
        ASSERT_TRUE (sentence.startsWith ("Measured: broadband pumping")) << ceiling << ": " << sentence;
        const auto steady = std::abs ((double) section["steady_gr_like_db"]);
        auto largest = sentence.contains ("pumping is small") ? 0.0 : held;

        for (const auto figure : figuresOf (sentence, "dB"))
            if (std::abs (std::abs (figure) - steady) > 0.05)
                largest = std::max (largest, std::abs (figure));

        EXPECT_NEAR (largest, whole, 0.05) << ceiling << " dBFS: the curve spans " << whole << " dB, " << held << " dB for 80 % of it: " << sentence;
        EXPECT_EQ (sentence.contains ("for 80% of the burst 75 ms clear of its edges, its short ticks left out"), whole - held >= 0.05) << ceiling << ": " << sentence;
    }
}

TEST (DynamicsFiguresTruth, LimiterStaticCrestAndSoftTransientStepsAreTheClippedProbes)
{
    constexpr double ceiling = -6.0;
    const auto clip = hardClip (ceiling);
    const auto run = traceTarget (test_utils::fixtureBundle (test_utils::FixtureBuild::latent), { { "Model", "Limiter" }, { "Limiter Ceiling", "-6" } }, traceFocusLimiter);
    ASSERT_TRUE (outputIsTheCurve (run, clip, 0.0, 100.0, 480));

    // Static steps: each tone's RMS gain, the largest reduction and the highest output peak,
    // which the ceiling page quotes (0.02 dB).
    auto largestReduction = 0.0, highestPeak = -1000.0;

    for (int k = 0; k < 10; ++k)
    {
        const auto step = levelsOver (run.reference, clip, 0.85 * k + 0.12, 0.85 * k + 0.63);
        EXPECT_NEAR ((double) run.section ("static_ceiling")["gain_change_db"][k], step.outRmsDb - step.inRmsDb, 0.02) << k;
        largestReduction = std::max (largestReduction, step.inRmsDb - step.outRmsDb);
        highestPeak = std::max (highestPeak, step.outPeakDb);
    }

    EXPECT_NEAR ((double) run.section ("static_ceiling")["max_gain_reduction_db"], largestReduction, 0.02);
    EXPECT_TRUE (quotes (run.sentences.at (9), "dB", largestReduction) && quotes (run.sentences.at (9), "dBFS", highestPeak)) << run.sentences.at (9);

    // Loudness steps: each note's output crest factor, peak over RMS of the clipped note (0.02 dB).
    const auto loudness = run.section ("loudness_steps");
    ASSERT_EQ (loudness["rows"].size(), 8);
    auto lowestCrest = 1.0e9;

    for (int k = 0; k < 8; ++k)
    {
        const auto note = levelsOver (run.reference, clip, 80.15 + 2.25 * k + 0.15, 80.15 + 2.25 * k + 1.85);
        const auto row = loudness["rows"][k];
        EXPECT_NEAR ((double) row["output_crest_db"], note.outPeakDb - note.outRmsDb, 0.02) << k;
        EXPECT_NEAR ((double) row["crest_reduction_db"], (note.inPeakDb - note.inRmsDb) - (note.outPeakDb - note.outRmsDb), 0.02) << k;
        EXPECT_NEAR ((double) row["loudness_gain_like_db"], note.outRmsDb - note.inRmsDb, 0.02) << k;
        lowestCrest = std::min (lowestCrest, note.outPeakDb - note.outRmsDb);
    }

    EXPECT_TRUE (quotes (run.sentences.at (15), "dB", lowestCrest)) << lowestCrest << ": " << run.sentences.at (15);

    // Soft transients: each level's median peak change beyond the quietest level's (0.02 dB);
    // the sentence quotes the strongest.
    std::vector<double> medians;

    for (int level = 0; level < 7; ++level)
    {
        std::vector<double> changes;

        for (int i = 0; i < 3; ++i)
        {
            const auto centre = sampleAt (19.5 + 0.5 + 0.6 * (3 * level + i)), half = sampleAt (0.015);
            const auto peaks = levelsOver (run.reference, clip, centre - half, centre + half);
            changes.push_back (peaks.outPeakDb - peaks.inPeakDb);
        }

        medians.push_back (upperMedian (changes));
    }

    const auto soft = run.section ("soft_transient_train");
    auto strongest = 0.0;

    for (int level = 0; level < 7; ++level)
    {
        EXPECT_NEAR ((double) soft["median_leakage_vs_low_level_gain_db"][level], medians[(size_t) level] - medians[0], 0.02) << level;
        strongest = std::min (strongest, medians[(size_t) level] - medians[0]);
    }

    ASSERT_LT (strongest, -1.0);
    EXPECT_TRUE (quotes (run.sentences.at (13), "dB", strongest)) << strongest << ": " << run.sentences.at (13);
}

TEST (DynamicsFiguresTruth, CompStaticClicksPumpingAndReleaseFloorOfAClipAreTheClippedProbes)
{
    // A Comp trace of the clip at -30 dBFS: the clicks and the -12 dBFS pink burst clip, the
    // quiet static steps pass (no makeup).
    const auto clip = hardClip (-30.0);
    const auto run = traceTarget (test_utils::fixtureBundle(), { { "Model", "Limiter" }, { "Limiter Ceiling", "-24" }, { "Limiter Ceiling Drop", "6" } }, traceFocusComp);
    ASSERT_TRUE (outputIsTheCurve (run, clip, 0.0, 203.28));
    ASSERT_NEAR ((double) run.section ("static_curve")["makeup_gain_like_db"], 0.0, 1.0e-4);

    // The static steps: those from the first held 1 dB or more down lie on a line of slope under
    // 0.05 dB per dB ("holds flat"), which meets unity gain at the threshold the page quotes.
    std::vector<double> ins, outs;

    for (int step = 0; step < 12; ++step)
    {
        const auto window = levelsOver (run.reference, clip, 0.98 * step + 0.25, 0.98 * step + 0.75);
        EXPECT_NEAR ((double) run.section ("static_curve")["measured_output_rms_db"][step], window.outRmsDb, 0.02) << step;

        if (! ins.empty() || window.inRmsDb - window.outRmsDb >= 1.0)
            ins.push_back (window.inRmsDb), outs.push_back (window.outRmsDb);
    }

    ASSERT_GE (ins.size(), 3u);
    const auto n = (double) ins.size();
    const auto sx = std::accumulate (ins.begin(), ins.end(), 0.0), sy = std::accumulate (outs.begin(), outs.end(), 0.0);
    const auto sxx = std::inner_product (ins.begin(), ins.end(), ins.begin(), 0.0), sxy = std::inner_product (ins.begin(), ins.end(), outs.begin(), 0.0);
    const auto slope = (n * sxy - sx * sy) / (n * sxx - sx * sx), knee = (sy - slope * sx) / n / (1.0 - slope);
    EXPECT_LT (std::abs (slope), 0.05);
    EXPECT_TRUE (quotes (run.sentences.at (9), "dBFS", knee) && run.sentences.at (9).contains ("holds flat")) << knee << ": " << run.sentences.at (9);

    // Clicks, hard and rounded: each level's median peak change beyond the quietest's, read from
    // 2 ms before each click to 30 ms after it; the sentence quotes the strongest (0.02 dB).
    for (const auto& [name, chart, stageStart] : { std::tuple { "click_train", 11, 118.78 }, { "soft_click_train", 12, 130.78 } })
    {
        const auto section = run.section (name);
        std::vector<double> medians;

        for (int level = 0; level < 7; ++level)
        {
            std::vector<double> changes;

            for (int i = 0; i < 3; ++i)
            {
                const auto time = stageStart + 0.5 + 0.5 * (3 * level + i);
                EXPECT_NEAR ((double) section["event_results"][3 * level + i]["time_sec"], time, 1.0e-6) << name;
                const auto peaks = levelsOver (run.reference, clip, sampleAt (time) - sampleAt (0.002), sampleAt (time) + sampleAt (0.03));
                changes.push_back (peaks.outPeakDb - peaks.inPeakDb);
            }

            medians.push_back (upperMedian (changes));
        }

        auto strongest = 0.0;

        for (int level = 0; level < 7; ++level)
        {
            EXPECT_NEAR ((double) section["median_leakage_vs_low_level_gain_db"][level], medians[(size_t) level] - medians[0], 0.02) << name << " level " << level;
            strongest = std::min (strongest, medians[(size_t) level] - medians[0]);
        }

        ASSERT_LT (strongest, -1.0) << name;
        EXPECT_TRUE (quotes (run.sentences.at (chart), "dB", strongest)) << strongest << ": " << run.sentences.at (chart);
    }

    // The pink burst: 25 ms windows 50 ms clear of its edges, their median and span.
    const auto pink = run.section ("pink_noise_burst");
    const auto burstStart = (double) pink["selected_burst_start_sec"];
    ASSERT_NEAR (burstStart, 152.78 + 0.5 + 26.0, 1.0e-6);
    std::vector<double> reductions;

    for (auto offsetMs = 50; offsetMs < 450; offsetMs += 25)
    {
        const auto window = levelsOver (run.reference, clip, burstStart + offsetMs / 1000.0, burstStart + (offsetMs + 25) / 1000.0);
        reductions.push_back (window.inRmsDb - window.outRmsDb);
    }

    EXPECT_NEAR ((double) pink["steady_gr_like_db"], upperMedian (reductions), 0.02);
    EXPECT_NEAR ((double) pink["pumping_depth_db"], spanBetween (reductions, 0.0), 0.02);
    ASSERT_GT (upperMedian (reductions), 1.0);
    EXPECT_TRUE (quotes (run.sentences.at (25), "dB", upperMedian (reductions))) << run.sentences.at (25);

    // The release floor: the quiet tone's levels before and after the burst, and the reduction
    // over it (none: the tone passes) and at the burst's end.
    const auto floor = run.section ("release_floor_burst");
    constexpr double f = 195.28, b = f + 2.0, e = b + 2.0;
    const auto before = levelsOver (run.reference, clip, f + 0.4, b - 0.1), after = levelsOver (run.reference, clip, e + 0.1, e + 1.5), held = levelsOver (run.reference, clip, e - 0.3, e - 0.05);
    EXPECT_NEAR ((double) floor["floor_level_before_db"], before.inRmsDb, 0.02);
    EXPECT_NEAR ((double) floor["floor_level_after_db"], after.inRmsDb, 0.02);
    EXPECT_NEAR ((double) floor["floor_gr_like_db"], before.inRmsDb - before.outRmsDb, 0.02);
    EXPECT_NEAR ((double) floor["steady_gr_like_db"], held.inRmsDb - held.outRmsDb, 0.02);
    EXPECT_TRUE (quotes (run.sentences.at (26), "dBFS", before.inRmsDb) && quotes (run.sentences.at (26), "dBFS", after.inRmsDb)) << run.sentences.at (26);
}

TEST (DynamicsFiguresTruth, SlowReleaseHysteresisAndRecoveryAreTheCompressorModelsOwn)
{
    // The fixture's compressor with a 2 s release: on the Comp program's level ramp it gives back
    // its reduction late on the way down; on the Limiter program's low transients it still holds
    // down after each. Its own signal code, run here on the probe, is the truth.
    FixtureSettings slowRelease;
    slowRelease.model = FixtureModel::compressor;
    slowRelease.compressor.releaseMs = 2000.0f;
    const std::vector<std::pair<juce::String, juce::String>> settings { { "Model", "Compressor" }, { "Comp Release", "2000" } };

    {
        const auto run = traceTarget (test_utils::fixtureBundle(), settings, traceFocusComp);
        const auto output = modelOutput (run.reference, slowRelease);

        for (auto i = sampleAt (76.78); i < sampleAt (118.78); ++i)
            ASSERT_NEAR (run.measured[i], output[i], 1.0e-4) << "sample " << i;

        // 0.25 s windows on the rise and the fall, paired on the same input levels; the median
        // difference of the pairs where either direction holds 1 dB or more down (no makeup).
        const auto reductionsFrom = [&] (double first, double end)
        {
            std::vector<double> reductions;

            for (auto offset = first; offset < end - 1.0e-9; offset += 0.25)
                reductions.push_back (rmsDbOver (run.reference, 76.78 + offset, 76.78 + offset + 0.25) - rmsDbOver (output, 76.78 + offset, 76.78 + offset + 0.25));

            return reductions;
        };

        const auto rising = reductionsFrom (0.5, 19.5), falling = reductionsFrom (22.5, 41.5);
        ASSERT_EQ (rising.size(), falling.size());
        std::vector<double> differences;

        for (size_t j = 0; j < rising.size(); ++j)
            if (std::max (rising[j], falling[rising.size() - 1 - j]) >= 1.0)
                differences.push_back (std::abs (rising[j] - falling[rising.size() - 1 - j]));

        ASSERT_NEAR ((double) run.section ("static_curve")["makeup_gain_like_db"], 0.0, 0.05);
        const auto width = upperMedian (differences);
        ASSERT_GT (width, 0.5);
        EXPECT_NEAR ((double) run.section ("level_ramp")["hysteresis_width_db"], width, 0.05);
        EXPECT_TRUE (quotes (run.sentences.at (24), "dB", width)) << width << ": " << run.sentences.at (24);
    }

    {
        const auto run = traceTarget (test_utils::fixtureBundle(), settings, traceFocusLimiter);
        const auto output = modelOutput (run.reference, slowRelease);

        for (auto i = sampleAt (32.6); i < sampleAt (40.1); ++i)
            ASSERT_NEAR (run.measured[i], output[i], 1.0e-4) << "sample " << i;

        // The drawn curve: 20 ms Hann windows every 5 ms from the stage's start; what it holds
        // 250 ms after each transient (the median of its points within 12.5 ms), beyond the first's.
        const auto length = sampleAt (0.02), hop = sampleAt (0.005);
        std::vector<std::pair<double, double>> curve;
        auto largest = -1.0e9;

        for (auto start = sampleAt (32.6); start + length <= sampleAt (40.1); start += hop)
        {
            double in = 0.0, out = 0.0;

            for (size_t k = 0; k < length; ++k)
            {
                const auto w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) k / (double) (length - 1));
                in += std::pow (w * run.reference[start + k], 2.0), out += std::pow (w * output[start + k], 2.0);
            }

            curve.emplace_back (((double) start + (double) length / 2.0) / rate - 32.6, 10.0 * std::log10 (in / out));

            // The largest reduction counts the windows the probe is heard in (above -70 dBFS).
            if (10.0 * std::log10 (in / (length * 0.375)) > -70.0)
                largest = std::max (largest, curve.back().second);
        }

        std::vector<double> held;

        for (int k = 0; k < 6; ++k)
        {
            std::vector<double> near;

            for (const auto& [time, reduction] : curve)
                if (std::abs (time - (0.5 + k + 0.25)) <= 0.0125)
                    near.push_back (reduction);

            held.push_back (upperMedian (near));
        }

        auto deepest = -1.0e9;

        for (const auto value : held)
            deepest = std::max (deepest, value - held.front());

        ASSERT_GT (deepest, 0.5);
        const auto recovery = run.section ("low_transient_recovery");
        EXPECT_NEAR ((double) recovery["pumping_depth_db"], deepest, 0.05);
        EXPECT_NEAR ((double) recovery["max_gr_like_db"], largest, 0.05);
        EXPECT_TRUE (quotes (run.sentences.at (14), "dB", deepest) && quotes (run.sentences.at (14), "dB", largest)) << deepest << ", " << largest << ": " << run.sentences.at (14);
    }
}

TEST (DynamicsFiguresTruth, MultibandBandPumpingIsThatOfTheBandBurstsOutput)
{
    // The fixture's clip 6 dB under the band bursts' -12 dBFS sines, which holds each band's
    // reduction steady, and the tube compressor (ZamChild670, whose instances may come up stuck:
    // its figures are then those of its broken output), read from its captured output, once as
    // it comes up and once made stuck. Each window's reduction is the probe's RMS over the
    // output's as captured, less the makeup of the static steps' gains (makeupOf).
    struct Target
    {
        const char* name;
        std::optional<juce::File> bundle;
        std::vector<std::pair<juce::String, juce::String>> settings;
        Curve curve; // none: the model's output, or else the captured output, is the truth
        std::optional<FixtureSettings> model = {};
        bool stuck = false; // made as a stuck instance of ZamChild670 comes up
    };

    FixtureSettings slowCompressor;
    slowCompressor.model = FixtureModel::compressor;
    slowCompressor.compressor.attackMs = 100.0f;

    const Target targets[] {
        { "fixture clip at -18 dBFS", test_utils::fixtureBundle(), { { "Model", "Limiter" }, { "Limiter Ceiling", "-18" } }, hardClip (-18.0) },
        { "fixture compressor, attack 100 ms", test_utils::fixtureBundle(), { { "Model", "Compressor" }, { "Comp Attack", "100" } }, nullptr, slowCompressor },
        { "ZamChild670", target_truth::realTargetBundle ("ZamChild670"), {}, nullptr },
        { "ZamChild670, stuck", target_truth::realTargetBundle ("ZamChild670"), {}, nullptr, std::nullopt, true },
    };

    for (const auto& target : targets)
    {
        if (! target.bundle.has_value())
            continue;

        const auto run = [&target]
        {
            std::optional<FreshMemoryFilled> filled;

            if (target.stuck)
                filled.emplace();

            return traceTarget (*target.bundle, target.settings, traceFocusMultibandComp);
        }();
        ASSERT_GT (run.measured.size(), sampleAt (211.0)) << target.name;
        // None of them is latent: the match lies at most the few samples a filter's phase moves it.
        EXPECT_NEAR ((double) run.report["raw_analysis"]["latency_ms"], 0.0, 0.1) << target.name;

        // Stuck, it pins every even-numbered sample at -1 and passes the others dry.
        if (target.stuck)
        {
            ASSERT_TRUE (run.measured[sampleAt (0.5)] == -1.0f && run.measured[sampleAt (0.5) + 1] == run.reference[sampleAt (0.5) + 1]) << target.name;
        }

        if (target.curve != nullptr)
        {
            ASSERT_TRUE (outputIsTheCurve (run, target.curve, 0.0, 211.0)) << target.name;
        }

        // The model's own signal code, run here on the probe, and the capture checked against it.
        auto output = run.measured;

        if (target.model.has_value())
        {
            output = modelOutput (run.reference, *target.model);

            for (auto i = sampleAt (195.28); i < sampleAt (210.28); ++i)
                ASSERT_NEAR (run.measured[i], output[i], 1.0e-4) << target.name << " sample " << i;
        }

        const Curve same = [] (double x)
        { return x; };
        const auto levels = [&] (double from, double to)
        {
            if (target.curve != nullptr)
                return levelsOver (run.reference, target.curve, from, to);

            const auto in = levelsOver (run.reference, same, from, to);
            const auto out = levelsOver (output, same, from, to);
            return Levels { in.inRmsDb, out.inRmsDb, in.inPeakDb, out.inPeakDb, in.inMean, out.inMean };
        };

        std::vector<double> stepGains;

        for (int step = 0; step < 12; ++step)
        {
            const auto window = levels (0.98 * step + 0.25, 0.98 * step + 0.75);
            stepGains.push_back (window.outRmsDb - window.inRmsDb);
        }

        const auto makeup = makeupOf (stepGains);
        EXPECT_NEAR ((double) run.section ("static_curve")["makeup_gain_like_db"], makeup, 0.02) << target.name;
        const auto* bands = run.section ("pink_noise_burst")["band_limited_pumping"]["bands"].getArray();
        ASSERT_TRUE (bands != nullptr && bands->size() == 3) << target.name;

        for (int j = 0; j < 3; ++j)
        {
            // The band's second burst, 25 ms windows 60 ms clear of its edges.
            const auto start = 195.28 + 5.0 * j + 2.0, end = start + 0.6;
            std::vector<double> reductions;

            for (auto t = start + 0.06; t < end - 0.06 - 1.0e-9; t += 0.025)
            {
                const auto window = levels (t, t + 0.025);
                reductions.push_back (makeup - (window.outRmsDb - window.inRmsDb));
            }

            const auto& band = (*bands)[j];
            EXPECT_NEAR ((double) band["selected_burst_start_sec"], start, 1.0e-6) << target.name << " band " << j;
            EXPECT_NEAR ((double) band["steady_gr_like_db"], upperMedian (reductions), 0.02) << target.name << " band " << j;
            EXPECT_NEAR ((double) band["pumping_depth_db"], spanBetween (reductions, 0.0), 0.02) << target.name << " band " << j;
            EXPECT_TRUE (quotes (run.sentences.at (25), "dB", (double) band["pumping_depth_db"])) << target.name << ": " << run.sentences.at (25);
        }
    }
}

TEST (DynamicsFiguresTruth, SaturationRowsAreTheCurvesOfTheProbe)
{
    struct Target
    {
        const char* name;
        std::optional<juce::File> bundle;
        std::vector<std::pair<juce::String, juce::String>> settings;
        Curve curve;
    };

    const Target targets[] {
        { "fixture tanh", test_utils::fixtureBundle(), { { "Model", "Tanh" } }, [] (double x)
            { return (double) std::tanh ((float) x); } },
        { "ZamAutoSat", target_truth::realTargetBundle ("ZamAutoSat"), {}, [] (double x)
            { return 2.0 * x - x * std::abs (x); } },
    };

    for (const auto& target : targets)
    {
        if (! target.bundle.has_value())
            continue;

        const auto run = traceTarget (*target.bundle, target.settings, traceFocusSaturation);
        ASSERT_TRUE (outputIsTheCurve (run, target.curve, 0.0, 92.15)) << target.name;

        const auto gainOver = [&] (double from, double to)
        {
            const auto window = levelsOver (run.reference, target.curve, from, to);
            return window.outRmsDb - window.inRmsDb;
        };

        // The 1 kHz sweep's steps; the page quotes the hottest.
        const auto sweep = run.section ("sine_1k")["gain_change_db"];
        ASSERT_EQ (sweep.size(), 11) << target.name;

        for (int j = 0; j < 11; ++j)
            EXPECT_NEAR ((double) sweep[j], gainOver (0.5 + 1.15 * j + 0.15, 0.5 + 1.15 * j + 0.85), 0.02) << target.name << " step " << j;

        EXPECT_TRUE (quotes (run.sentences.at (16), "dB", gainOver (0.5 + 1.15 * 10 + 0.15, 0.5 + 1.15 * 10 + 0.85))) << target.name << ": " << run.sentences.at (16);

        // The low, mid and high drive rows, frequency by frequency.
        const auto transfer = run.section ("frequency_dependent_transfer")["rows"];
        auto t = 13.65;

        for (int row = 0; row < transfer.size(); ++row)
        {
            EXPECT_NEAR ((double) transfer[row]["gain_change_db"], gainOver (t + 0.1, t + 0.55), 0.02) << target.name << " transfer row " << row;
            t += 0.75 + (row % 8 == 7 ? 0.5 : 0.0);
        }

        // Two tones: each step's output level and gain; the page quotes their ranges.
        const auto imd = run.section ("two_tone_imd");
        std::vector<double> outputs;

        for (int i = 0; i < 8; ++i)
        {
            const auto step = levelsOver (run.reference, target.curve, 32.15 + 1.15 * i + 0.12, 32.15 + 1.15 * i + 0.82);
            EXPECT_NEAR ((double) imd["output_rms_dbfs"][i], step.outRmsDb, 0.02) << target.name << " two-tone step " << i;
            EXPECT_NEAR ((double) imd["gain_change_db"][i], step.outRmsDb - step.inRmsDb, 0.02) << target.name << " two-tone step " << i;
            outputs.push_back (step.outRmsDb);
        }

        const auto [quietest, loudest] = std::minmax_element (outputs.begin(), outputs.end());
        EXPECT_TRUE (quotes (run.sentences.at (18), "to", *quietest) && quotes (run.sentences.at (18), "dBFS", *loudest)) << target.name << ": " << run.sentences.at (18);

        // Transients: each level's median peak change of five; the page quotes the hottest level's.
        const auto transients = run.section ("transient_shape")["peak_gain_change_db"];
        ASSERT_EQ (transients.size(), 5) << target.name;
        auto hottest = 0.0;

        for (int level = 0; level < 5; ++level)
        {
            std::vector<double> changes;

            for (int m = 0; m < 5; ++m)
            {
                const auto centre = sampleAt (58.35 + 0.3 * (5 * level + m)), half = sampleAt (0.02);
                const auto peaks = levelsOver (run.reference, target.curve, centre - half, centre + half);
                changes.push_back (peaks.outPeakDb - peaks.inPeakDb);
            }

            EXPECT_NEAR ((double) transients[level], upperMedian (changes), 0.02) << target.name << " transient level " << level;
            hottest = upperMedian (changes);
        }

        const auto segmentPeaks = levelsOver (run.reference, target.curve, 57.85, 65.85);
        EXPECT_NEAR ((double) run.section ("transient_shape")["input_peak_dbfs"], segmentPeaks.inPeakDb, 0.02) << target.name;
        EXPECT_NEAR ((double) run.section ("transient_shape")["output_peak_dbfs"], segmentPeaks.outPeakDb, 0.02) << target.name;
        EXPECT_TRUE (quotes (run.sentences.at (20), "dB", hottest) && quotes (run.sentences.at (20), "dBFS", segmentPeaks.outPeakDb)) << target.name << ": " << run.sentences.at (20);

        // Pink noise: each drive step's gain and the whole segment's.
        const auto pink = run.section ("pink_noise_tone_shift");

        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR ((double) pink["gain_change_db"][i], gainOver (66.35 + 1.7 * i + 0.18, 66.35 + 1.7 * i + 1.25), 0.02) << target.name << " pink step " << i;

        EXPECT_NEAR ((double) pink["mean_gain_change_db"], gainOver (65.85, 79.95), 0.02) << target.name;
        EXPECT_TRUE (quotes (run.sentences.at (21), "dB", gainOver (65.85, 79.95))) << target.name << ": " << run.sentences.at (21);

        // HF aliasing: each event's output peak over its input's, the segment's output peak.
        const auto hf = run.section ("hf_aliasing");
        ASSERT_EQ (hf["peak_gain_change_db"].size(), 20) << target.name;

        for (int i = 0; i < 20; ++i)
        {
            const auto event = levelsOver (run.reference, target.curve, 41.85 + 0.8 * i + 0.1, 41.85 + 0.8 * i + 0.6);
            EXPECT_NEAR ((double) hf["peak_gain_change_db"][i], event.outPeakDb - event.inPeakDb, 0.02) << target.name << " event " << i;
        }

        const auto segment = levelsOver (run.reference, target.curve, 41.35, 57.85);
        EXPECT_NEAR ((double) hf["output_peak_dbfs"], segment.outPeakDb, 0.02) << target.name;
        EXPECT_TRUE (quotes (run.sentences.at (19), "dBFS", segment.outPeakDb)) << target.name << ": " << run.sentences.at (19);

        // DC offset rows: the input's and output's means over each row's window.
        const auto rows = run.section ("dc_offset_asymmetry")["rows"];
        ASSERT_EQ (rows.size(), 12) << target.name;
        t = 80.45;

        for (int row = 0; row < 12; ++row)
        {
            const auto means = levelsOver (run.reference, target.curve, t + 0.12, t + 0.68);
            EXPECT_NEAR ((double) rows[row]["input_mean"], means.inMean, 2.0e-5) << target.name << " row " << row;
            EXPECT_NEAR ((double) rows[row]["output_mean"], means.outMean, 2.0e-5) << target.name << " row " << row;
            t += 0.95 + (row % 4 == 3 ? 0.3 : 0.0);
        }
    }
}
} // namespace dynamics_figures_truth_test
