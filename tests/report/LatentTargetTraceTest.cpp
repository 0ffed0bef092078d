// Every trace type reads a latent target as the same target without latency: the fixture's
// models rendered in-process, once plain and once behind the latent build's 480 samples.
#include "FixtureTraceRender.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace latent_target_trace_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int latentSamples = 480;

struct TypeCase
{
    int focus;
    FixtureSettings settings;
};

FixtureSettings modelOf (FixtureModel model)
{
    FixtureSettings settings;
    settings.model = model;
    return settings;
}

FixtureSettings timedCompressor()
{
    auto settings = modelOf (FixtureModel::compressor);
    settings.compressor = { -30.0f, 4.0f, 0.0f, 10.0f, 200.0f, 0.0f, FixtureCompressorDetector::cycleRms };
    return settings;
}

FixtureSettings bell()
{
    auto settings = modelOf (FixtureModel::eq);
    settings.eq.frequencyHz = 1000.0f;
    settings.eq.gainDb = 6.0f;
    settings.eq.q = 2.0f;
    return settings;
}

FixtureSettings limiterAt (float ceilingDb)
{
    auto settings = modelOf (FixtureModel::limiter);
    settings.shaper.ceilingDb = ceilingDb;
    return settings;
}

const std::vector<TypeCase>& typeCases()
{
    static const std::vector<TypeCase> cases {
        { traceFocusComp, timedCompressor() },
        { traceFocusEq, bell() },
        { traceFocusMultibandComp, timedCompressor() },
        { traceFocusDynamicEq, bell() },
        { traceFocusLimiter, limiterAt (-6.0f) },
        { traceFocusSaturation, modelOf (FixtureModel::tanhSaturator) },
        { traceFocusReverb, modelOf (FixtureModel::reverb) },
    };

    return cases;
}

juce::var reportOf (int focus, const FixtureSettings& settings, int latency)
{
    return evaluateCompletedTrace (focus, renderTraceThroughFixture (focus, settings, rate, latency), rate);
}

/** Every number and text of `latent` that differs from `plain`, by its path; numbers within `tolerance` agree. */
void collectDifferences (const juce::var& plain, const juce::var& latent, const juce::String& path, double tolerance, std::vector<juce::String>& differences)
{
    if (auto* object = plain.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
            collectDifferences (property.value, latent[property.name], path + "." + property.name.toString(), tolerance, differences);

        return;
    }

    if (const auto* array = plain.getArray())
    {
        const auto* other = latent.getArray();

        if (other == nullptr || other->size() != array->size())
            differences.push_back (path + ": lengths differ");
        else
            for (int i = 0; i < array->size(); ++i)
                collectDifferences (array->getReference (i), other->getReference (i), path + "[" + juce::String (i) + "]", tolerance, differences);

        return;
    }

    if (path.contains ("impulse.latency_"))
        return; // the EQ impulse states the latency itself: checked on its own

    if (plain.isDouble() || plain.isInt() || plain.isInt64())
    {
        const auto a = (double) plain, b = (double) latent;

        if (! (latent.isDouble() || latent.isInt() || latent.isInt64()) || std::abs (a - b) > tolerance * std::max (1.0, std::abs (a)))
            differences.push_back (path + ": " + juce::String (a) + " vs " + juce::String (b));

        return;
    }

    if (plain.toString() != latent.toString() || plain.isVoid() != latent.isVoid())
        differences.push_back (path + ": \"" + plain.toString() + "\" vs \"" + latent.toString() + "\"");
}
} // namespace

TEST (LatentTargetTrace, EveryTraceTypeReadsTheFiguresOfThePlainTarget)
{
    for (const auto& c : typeCases())
    {
        const auto name = traceFocusKey (c.focus);
        const auto plain = reportOf (c.focus, c.settings, 0);
        const auto latent = reportOf (c.focus, c.settings, latentSamples);

        EXPECT_NEAR ((double) plain["raw_analysis"]["latency_ms"], 0.0, 1.0e-9) << name;
        EXPECT_NEAR ((double) latent["raw_analysis"]["latency_ms"], 10.0, 1.0e-9) << name;

        if (c.focus == traceFocusEq || c.focus == traceFocusDynamicEq)
        {
            EXPECT_EQ ((int) latent["measured_behavior"]["impulse"]["latency_samples"], latentSamples) << name;
        }

        // The measured copy moved back by the latency is the plain one but for the program's
        // last 10 ms, which the latent target plays after the capture ends: nothing the
        // evaluations read lies there, so every figure agrees to float rounding.
        std::vector<juce::String> differences;
        collectDifferences (plain["measured_behavior"], latent["measured_behavior"], "measured_behavior", 1.0e-4, differences);
        collectDifferences (plain["summary_cards"], latent["summary_cards"], "summary_cards", 0.0, differences);

        for (const auto& difference : differences)
            ADD_FAILURE() << name << " " << difference;
    }
}

/** Every number under `node` whose key names gain reduction, pumping or attenuation, by its path. */
void collectReductions (const juce::var& node, const juce::String& path, std::vector<std::pair<juce::String, double>>& found)
{
    if (auto* object = node.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
            collectReductions (property.value, path + "." + property.name.toString(), found);
    }
    else if (const auto* array = node.getArray())
    {
        for (int i = 0; i < array->size(); ++i)
            collectReductions (array->getReference (i), path + "[" + juce::String (i) + "]", found);
    }
    else if ((node.isDouble() || node.isInt()) && (path.contains ("gain_reduction") || path.contains ("gr_like") || path.contains ("pumping_depth") || path.contains ("attenuation")))
    {
        found.emplace_back (path, (double) node);
    }
}

TEST (LatentTargetTrace, PureDelayAtUnityReadsAsUnity)
{
    for (const auto delay : { 0, 96, 240, 480 })
    {
        FixtureSettings settings;
        settings.model = FixtureModel::gainDelay;
        settings.delaySamples = delay;

        const auto comp = reportOf (traceFocusComp, settings, 0);
        const auto staticCurve = comp["measured_behavior"]["static_curve"];
        EXPECT_EQ ((double) staticCurve["ratio_like"], 1.0) << delay;
        EXPECT_TRUE (staticCurve["threshold_like_db"].isVoid()) << delay;
        EXPECT_EQ (comp["classification"][0].toString(), "static_no_compression") << delay;
        EXPECT_NEAR ((double) comp["raw_analysis"]["latency_ms"], delay * 1000.0 / rate, 1.0e-9) << delay;

        const auto limiter = reportOf (traceFocusLimiter, settings, 0);
        std::vector<std::pair<juce::String, double>> reductions;
        collectReductions (limiter["measured_behavior"], "limiter", reductions);
        collectReductions (comp["measured_behavior"], "comp", reductions);
        EXPECT_GT (reductions.size(), 20u);

        for (const auto& [path, value] : reductions)
            EXPECT_LE (std::abs (value), 0.5) << delay << " samples: " << path;
    }
}

TEST (LatentTargetTrace, ReverbPreDelayAndDecayReadTheirSettings)
{
    for (const auto preDelayMs : { 0.0f, 20.0f, 50.0f })
    {
        for (const auto rt60Ms : { 500.0f, 1200.0f, 3000.0f })
        {
            FixtureSettings settings;
            settings.model = FixtureModel::reverb;
            settings.reverb = { rt60Ms, preDelayMs };
            const auto report = reportOf (traceFocusReverb, settings, 0);
            const auto impulse = report["measured_behavior"]["impulse"];
            const auto bands = report["measured_behavior"]["band_decay"];
            const auto label = juce::String (preDelayMs) + " ms, RT60 " + juce::String (rt60Ms) + " ms";

            EXPECT_NEAR ((double) impulse["pre_delay_like_ms"], preDelayMs, 1.0) << label;
            EXPECT_NEAR ((double) impulse["rt60_estimated_from_rt30_ms"], rt60Ms, 0.02 * rt60Ms) << label;
            EXPECT_NEAR ((double) impulse["rt60_estimated_from_rt20_ms"], rt60Ms, 0.02 * rt60Ms) << label;

            // The comb's modes lie 1297 Hz apart: none in the low band's octave, which has no decay to read.
            EXPECT_TRUE (bands["low_rt60_like_ms"].isVoid()) << label;

            for (const auto* band : { "mid_rt60_like_ms", "high_rt60_like_ms" })
                EXPECT_NEAR ((double) bands[band], rt60Ms, 0.05 * rt60Ms) << label << " " << band;
        }
    }
}

TEST (LatentTargetTrace, CompressorReleaseReadsItsTimeConstant)
{
    // The gain reduction falls by one pole: 63 % of the way after one time constant. The release
    // floor's reading runs towards the floor level's settled gain reduction, whatever the stage
    // before still leaves on the floor ahead of the burst.
    struct Case
    {
        float releaseMs, attackMs, ratio, makeupDb;
    };

    const Case cases[] {
        { 50.0f, 10.0f, 4.0f, 0.0f },
        { 200.0f, 10.0f, 4.0f, 0.0f },
        { 1000.0f, 10.0f, 4.0f, 0.0f },
        { 2000.0f, 10.0f, 4.0f, 0.0f },
        { 500.0f, 50.0f, 2.0f, 6.0f },
    };

    for (const auto& c : cases)
    {
        FixtureSettings settings;
        settings.model = FixtureModel::compressor;
        settings.compressor = { -30.0f, c.ratio, 0.0f, c.attackMs, c.releaseMs, c.makeupDb, FixtureCompressorDetector::cycleRms };
        const auto report = reportOf (traceFocusComp, settings, 0);
        const auto floor = report["measured_behavior"]["release_floor_burst"];
        const auto label = "release " + juce::String (c.releaseMs) + " ms, attack " + juce::String (c.attackMs) + " ms";

        EXPECT_NEAR ((double) floor["release_63_percent_ms"], c.releaseMs, 0.05 * c.releaseMs) << label;
        // The floor plays 3 s of the release: a 90 % time (2.303 time constants) beyond it is not found.
        EXPECT_EQ ((bool) floor["is_release_measurement_reliable"], 2.303f * c.releaseMs < 3000.0f) << label;
        // The card names the 63 % time all the same.
        EXPECT_EQ (report["summary_cards"][2]["tag"].toString(), c.releaseMs < 120.0f ? "release_fast" : c.releaseMs < 600.0f ? "release_medium_slow"
                                                                                                                              : "release_slow")
            << label;
    }
}

/**
    When the fixture's own gain reduction first covers 63 % of its step: the output over the
    input sample by sample (the compressor's gain is the same for every sample it scales),
    wherever the tone is clear of its zero crossings.
*/
double trueAttack63Ms (const TraceCapture& capture, double onsetSeconds, double steadySeconds, float makeupDb)
{
    const auto onset = (size_t) std::llround (onsetSeconds * rate);
    const auto grAt = [&] (size_t i)
    { return makeupDb - 20.0 * std::log10 (std::abs ((double) capture.measured[i] / (double) capture.reference[i])); };

    std::vector<std::pair<double, double>> points; // ms from the onset, GR-like dB
    for (auto i = onset; i < (size_t) std::llround (steadySeconds * rate); ++i)
        if (std::abs (capture.reference[i]) > 0.01f)
            points.emplace_back ((double) (i - onset) * 1000.0 / rate, grAt (i));

    const auto start = points.front().second, steady = points.back().second;
    const auto level = start + 0.632 * (steady - start);

    for (size_t k = 1; k < points.size(); ++k)
        if (points[k].second >= level)
            return points[k - 1].first + (points[k].first - points[k - 1].first) * (level - points[k - 1].second) / (points[k].second - points[k - 1].second);

    return -1.0;
}

TEST (LatentTargetTrace, CompressorAttackReadsItsTimeConstant)
{
    // Ratio 2, 6 dB makeup, release 500 ms: the burst before still holds a quarter of its gain
    // reduction as the timed burst starts. The truth is the fixture's own gain, sample by sample;
    // it lies about 3.5 ms beyond the time constant, as the burst fades in over 5 ms.
    for (const auto attackMs : { 1.0f, 10.0f, 50.0f })
    {
        FixtureSettings settings;
        settings.model = FixtureModel::compressor;
        settings.compressor = { -30.0f, 2.0f, 0.0f, attackMs, 500.0f, 6.0f, FixtureCompressorDetector::cycleRms };
        const auto capture = renderTraceThroughFixture (traceFocusComp, settings, rate);
        const auto burst = evaluateCompletedTrace (traceFocusComp, capture, rate)["measured_behavior"]["short_burst"];
        const auto truth = trueAttack63Ms (capture, 25.28, 25.55, 6.0f);

        EXPECT_NEAR ((double) burst["attack_63_percent_ms"], truth, 0.05 * truth) << attackMs << " ms";
        EXPECT_TRUE ((bool) burst["attack_measurement_is_reliable"]) << attackMs << " ms";
    }
}
} // namespace latent_target_trace_test
