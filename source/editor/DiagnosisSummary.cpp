/*
 * Turns a trace report snapshot into a diagnosis title and a bullet-joined tag line, and the
 * profile and support names used alongside them. readingsOf gathers the snapshot's measurements,
 * passing most through finiteReading; for targeted support scoresOf weighs them into five category
 * scores that targetedTitle ranks, time-based profiles get delay or reverb titles from their own
 * readings, and other supports a title from profile and support names. Every tag line ends with
 * the latency and CPU words, and diagnosisProfileTexts swaps in names inferred from the target's
 * text when support is not targeted.
 */
#include "editor/DiagnosisSummary.h"

#include "analysis/LevelCurveAnalysis.h"
#include "editor/EditorStatusTexts.h"
#include "library/DiagnosisNumbers.h"
#include "library/ProfileInference.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace diagnosisNumbers;

/** The readings the scores and titles are made of, all finite. */
struct DiagnosisReadings
{
    float responseSpanDb = 0.0f;
    float maxGroupDelayMs = 0.0f;
    float resonanceGainDb = 0.0f;
    float estimatedRatio = 0.0f;
    float kneeWidthEstimateDb = 0.0f;
    float makeupGainEstimateDb = 0.0f;
    float levelCoverageFraction = 0.0f;
    float thdPercent = 0.0f;
    float thdPlusNoisePercent = 0.0f;
    float imdPercent = 0.0f;
    float aliasRatioPercent = 0.0f; // the live state has no alias reading
    float stereoCorrelation = 0.0f;
    float stereoWidth = 0.0f;
    float stereoBalanceDb = 0.0f;
    float stereoWidthDb = 0.0f;
    float interChannelDelayMs = 0.0f;
    float latencyMs = 0.0f;
    float realtimeLoadPercent = 0.0f;
};

DiagnosisReadings readingsOf (const TraceReportSnapshot& s)
{
    DiagnosisReadings r;

    // The response span is measured only with a reference; lowest and highest start from the first
    // finite value, so 0 never enters the span: values −3, NaN, 5 give 8 dB, and no finite value
    // gives 0.
    if (s.hasReference)
    {
        // Over the measured points: an unmeasured one (NaN) has no level to span.
        auto lowest = 0.0f, highest = 0.0f;
        auto anyMeasured = false;

        for (const auto value : s.magnitudeDb)
        {
            if (! std::isfinite (value))
                continue;

            lowest = anyMeasured ? juce::jmin (lowest, value) : value;
            highest = anyMeasured ? juce::jmax (highest, value) : value;
            anyMeasured = true;
        }

        r.responseSpanDb = highest - lowest;

        // Group delay counts by magnitude: a −7 ms point reads as 7 ms.
        for (const auto value : s.groupDelayMs)
            r.maxGroupDelayMs = juce::jmax (r.maxGroupDelayMs, std::abs (finiteReading (value)));
    }

    r.resonanceGainDb = finiteReading (s.measuredFitGainDb);
    r.estimatedRatio = finiteReading (s.ratioLike);
    r.kneeWidthEstimateDb = finiteReading (s.kneeWidthDb);
    r.makeupGainEstimateDb = finiteReading (s.gainOffsetDb);
    r.levelCoverageFraction = getLevelCurveCoverage (s);
    r.thdPercent = finiteReading (s.thdPercent);
    r.thdPlusNoisePercent = finiteReading (s.thdPlusNoisePercent);
    r.imdPercent = finiteReading (s.imdPercent);
    // Not measured (a mono output has no two channels to compare): no evidence of width, as the other stereo readings' 0.
    r.stereoCorrelation = std::isfinite (s.correlation) ? s.correlation : 1.0f;
    r.stereoWidth = finiteReading (s.sideMidRatio);
    r.stereoBalanceDb = finiteReading (s.leftRightDb);
    r.stereoWidthDb = finiteReading (s.sideMidDb);
    r.interChannelDelayMs = finiteReading (s.interChannelDelayMs);
    r.latencyMs = finiteReading (s.latencyMs);
    r.realtimeLoadPercent = finiteReading (s.pluginACpuPercent);
    return r;
}

struct DiagnosisScores
{
    float tone = 0.0f, level = 0.0f, nonlinear = 0.0f, stereo = 0.0f, cost = 0.0f;
};

// Each category adds terms of weight × clamp01((reading − floor) / span), with weights summing to
// 100 in every category; a 9.5 dB response span gives (9.5 − 1) / 17 = 0.5, or 24 of tone's 48
// points. Tone stays 0 without a reference.
DiagnosisScores scoresOf (const DiagnosisReadings& r, bool hasReference)
{
    DiagnosisScores s;

    if (hasReference)
        s.tone = 48.0f * clamp01 ((r.responseSpanDb - 1.0f) / 17.0f) + 34.0f * clamp01 ((std::abs (r.resonanceGainDb) - 0.8f) / 11.2f) + 18.0f * clamp01 ((r.maxGroupDelayMs - 0.5f) / 11.5f);

    s.level = 54.0f * clamp01 ((r.estimatedRatio - 1.1f) / 10.9f) + 24.0f * clamp01 ((r.kneeWidthEstimateDb - 0.5f) / 11.5f) + 12.0f * clamp01 ((std::abs (r.makeupGainEstimateDb) - 0.5f) / 11.5f)
              + 10.0f * clamp01 ((r.levelCoverageFraction - 0.1f) / 0.75f);
    s.nonlinear = 34.0f * clamp01 ((r.thdPercent - 0.05f) / 7.95f) + 16.0f * clamp01 ((r.thdPlusNoisePercent - 0.1f) / 11.9f) + 22.0f * clamp01 ((r.imdPercent - 0.05f) / 5.95f)
                  + 28.0f * clamp01 ((r.aliasRatioPercent - 0.05f) / 3.95f);
    s.stereo = 32.0f * clamp01 ((1.0f - r.stereoCorrelation - 0.03f) / 1.07f) + 22.0f * clamp01 ((r.stereoWidth - 0.08f) / 1.42f) + 18.0f * clamp01 ((std::abs (r.stereoBalanceDb) - 0.4f) / 5.6f)
               + 14.0f * clamp01 ((std::abs (r.stereoWidthDb) - 0.8f) / 11.2f) + 14.0f * clamp01 ((std::abs (r.interChannelDelayMs) - 0.02f) / 1.98f);
    // Negative latency and load are floored at 0 before scaling.
    s.cost = 56.0f * clamp01 ((juce::jmax (r.latencyMs, 0.0f) - 0.3f) / 23.7f) + 44.0f * clamp01 ((juce::jmax (r.realtimeLoadPercent, 0.0f) - 5.0f) / 80.0f);

    return { clampScore (s.tone), clampScore (s.level), clampScore (s.nonlinear), clampScore (s.stereo), clampScore (s.cost) };
}

// Tests run in order and the first match wins: depth ≥ 0.16 ms with rate ≥ 0.2 Hz names a
// modulated delay even when feedback would also qualify; feedback needs both ≥ 35 % and at least 3
// taps.
juce::String delayTitle (const TraceReportSnapshot& s)
{
    if (finiteReading (s.delayModulationDepthMs) >= 0.16f && finiteReading (s.delayModulationRateHz) >= 0.2f)
        return "Modulated delay";

    if (finiteReading (s.delayFeedbackPercent) >= 35.0f && s.delayTapCount >= 3)
        return "Feedback delay";

    return finiteReading (s.delayTimeMs) >= 1.0f ? "Delay line" : "Short echo process";
}

// A decay of 1400 ms or more gives the long-tail title when density is at least 4.5; shorter tails
// need density plus at least 85 % late energy for the diffuse title. Otherwise predelay decides:
// decay 900 ms, density 5, late energy 60 %, predelay 10 ms gives Predelayed reverb.
juce::String reverbTitle (const TraceReportSnapshot& s)
{
    const auto dense = finiteReading (s.reverbDensity) >= 4.5f;
    const auto predelayTitle = finiteReading (s.reverbPreDelayMs) >= 8.0f ? "Predelayed reverb" : "Short ambience reverb";

    if (finiteReading (s.reverbDecay60Ms) >= 1400.0f)
        return dense ? "Diffuse long-tail reverb" : predelayTitle;

    return dense && finiteReading (s.reverbLateEnergyPercent) >= 85.0f ? "Diffuse reverb" : predelayTitle;
}

// Checks run from the combined cases down and the first match wins: tone 60 with level 55 is a
// dynamic spectral processor even if nonlinear is 70.
juce::String targetedTitle (const DiagnosisScores& s, float latencyMs)
{
    if (s.tone >= 58.0f && s.level >= 52.0f)
        return "Dynamic spectral processor";
    if (s.nonlinear >= 68.0f && s.level >= 45.0f)
        return "Nonlinear dynamics processor";
    if (s.nonlinear >= 60.0f)
        return "Nonlinear color processor";
    if (s.stereo >= 60.0f)
        return s.tone >= 35.0f ? "Spatial tone processor" : "Stereo image processor";
    if (s.level >= 60.0f)
        return latencyMs >= 4.0f ? "Lookahead dynamics processor" : "Dynamics processor";
    if (s.tone >= 55.0f)
        return "Mostly linear tonal processor";
    return "Hybrid signal processor";
}

juce::String joinTags (const juce::String& first, const juce::String& second, const DiagnosisReadings& r)
{
    // The separator is a bullet with two spaces on each side, joining mode, the second tag, the
    // latency word and the CPU word.
    const auto separator = juce::String::fromUTF8 ("  \xe2\x80\xa2  "); // U+2022
    return juce::StringArray { first, second, latencyWord (r.latencyMs), cpuLoadWord (r.realtimeLoadPercent) }.joinIntoString (separator);
}
} // namespace

DiagnosisSummary buildDiagnosisSummary (const TraceReportSnapshot& snapshot)
{
    const auto& classification = snapshot.classification;
    const auto readings = readingsOf (snapshot);
    const auto modeName = traceModeName (snapshot.traceMode);

    // Time-based profiles take the delay or reverb title by subtype, but only with a trace mode
    // set; mode 0 always falls to the awaiting title.
    if (snapshot.traceMode != 0 && classification.measurementProfile == measurementProfileTimeBased)
    {
        const auto isDelay = classification.measurementSubtype == measurementSubtypeDelay;
        return { isDelay ? delayTitle (snapshot) : reverbTitle (snapshot),
            joinTags (modeName, measurementSubtypeName (classification.measurementSubtype), readings) };
    }

    const auto profileName = measurementProfileName (classification.measurementProfile);
    const auto profileTag = profileName + " " + measurementSupportName (classification.measurementSupport).toLowerCase();
    const auto tagLine = joinTags (modeName, profileTag, readings);

    if (snapshot.traceMode == 0)
        return { "Awaiting measurement path", tagLine };

    if (classification.measurementSupport == measurementSupportTargeted)
        return { targetedTitle (scoresOf (readings, snapshot.hasReference), readings.latencyMs), tagLine };

    // Untargeted supports name the profile: baseline adds baseline read, any other support adds
    // raw observables only.
    const auto title = profileName + (classification.measurementSupport == measurementSupportBaseline ? " baseline read" : " raw observables only");
    return { title, tagLine };
}

juce::String latencyWord (float latencyMs)
{
    const auto ms = finiteReading (latencyMs);
    // Bands are half-open: 2 ms reads Moderate and 10 ms High.
    return ms < 2.0f ? "Low latency" : ms < 10.0f ? "Moderate latency"
                                                  : "High latency";
}

juce::String cpuLoadWord (float loadPercent)
{
    const auto load = finiteReading (loadPercent);
    // Likewise 10 % reads Moderate and 35 % Heavy.
    return load < 10.0f ? "Light CPU load" : load < 35.0f ? "Moderate CPU load"
                                                          : "Heavy CPU load";
}

DiagnosisProfileTexts diagnosisProfileTexts (const TraceReportSnapshot& snapshot, const juce::String& targetText)
{
    const auto& classification = snapshot.classification;
    DiagnosisProfileTexts texts { measurementProfileName (classification.measurementProfile), measurementSupportName (classification.measurementSupport) };

    // Targeted support keeps the classification's names; otherwise names are inferred from the
    // snapshot and target text, the profile is replaced only for inferences at or past
    // displayProfileEq, and support becomes Shared Fallback for dynamics or reverb.
    if (classification.measurementSupport == measurementSupportTargeted)
        return texts;

    const auto inferred = inferStateProfileFromNames (snapshot, targetText);

    if (inferred >= displayProfileEq)
        texts.profile = profileCandidateName (inferred);

    if (inferred == displayProfileDynamics || inferred == displayProfileReverb)
        texts.support = "Shared Fallback";

    return texts;
}
