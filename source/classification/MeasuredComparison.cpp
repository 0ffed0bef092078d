/*
 * Revisits a name-based profile and subtype using measured readings of the plug-in.
 * runMeasuredComparison first settles Delay against Reverb for a Time-Based result, whatever the
 * category. Only when the category token named Generic, Spatial, Instrument or Utility does it go
 * further. It then blends the frequency response, distortion, impulse tail, stereo and modulation
 * readings with the keyword scores into one evidence value for each profile 1..7. A new leader
 * replaces the present profile only when it clears thresholds that depend on whether it is the
 * same profile, a named EQ or a targeted profile; subtypeForProfile then picks its subtype.
 */
#include "classification/MeasuredComparison.h"

#include "classification/CategoryTokens.h"
#include "classification/MeasurementClassification.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>

namespace
{
// Clamps to 0..1. Most terms below use it as c((x - lo) / (hi - lo)), which maps a reading from lo
// to hi onto 0..1 and saturates outside that range.
float c (float x) noexcept { return juce::jlimit (0.0f, 1.0f, x); }

struct Choice
{
    int subtype;
    float value;
};

/** The leader among the choices (earlier wins ties, from 0), or `fallback` unless it leads clearly. */
int pickSubtype (std::initializer_list<Choice> choices, float threshold, int fallback) noexcept
{
    // leader points into the initializer list, which lives for the whole call. A leader needs a
    // value above 0, so all-zero or negative choices return the fallback.
    const Choice* leader = nullptr;
    auto leaderValue = 0.0f;

    for (const auto& choice : choices)
        if (choice.value > leaderValue)
        {
            leader = &choice;
            leaderValue = choice.value;
        }

    if (leader == nullptr)
        return fallback;

    auto runnerUp = 0.0f;
    for (const auto& choice : choices)
        if (&choice != leader)
            runnerUp = juce::jmax (runnerUp, choice.value);

    // Example with threshold 0.24: values 0.30 and 0.27 return the fallback because 0.30 < 0.32,
    // while 0.30 and 0.20 return the first choice's subtype.
    return leaderValue >= threshold && leaderValue >= runnerUp + 0.05f ? leader->subtype : fallback;
}

bool isMagnitudePeak (const std::array<float, 512>& ir, int i, float floor) noexcept
{
    // Reads ir[i - 1] and ir[i + 1], so i must lie in 1..510, and every caller keeps to that.
    // Neighbouring samples of equal magnitude each count as a peak.
    const auto m = std::abs (ir[(size_t) i]);
    return m >= floor && m >= std::abs (ir[(size_t) i - 1]) && m >= std::abs (ir[(size_t) i + 1]);
}

int countAbove (const std::array<float, 512>& ir, int from, int to, float floor) noexcept
{
    int count = 0;
    // Both ends of the range are included.
    for (int i = from; i <= to; ++i)
        count += std::abs (ir[(size_t) i]) >= floor ? 1 : 0;
    return count;
}

int countPeaks (const std::array<float, 512>& ir, int from, int to, float floor) noexcept
{
    int count = 0;
    for (int i = from; i <= to; ++i)
        count += isMagnitudePeak (ir, i, floor) ? 1 : 0;
    return count;
}

/** Stage A: Delay against Reverb for a Time-Based classification; 0 when undecided. */
int decideTimeBasedSubtype (const MeasuredComparisonInputs& in) noexcept
{
    // Name scores are clamped to 0..1, so two names that both saturate compare as equal.
    const auto d = c (in.scores.subtype (measurementSubtypeDelay));
    const auto r = c (in.scores.subtype (measurementSubtypeReverb));
    // Both counts look only at samples 264..510 of the 512-sample impulse response. Two or more
    // separate peaks there are taken as echoes.
    const auto echoPeaks = countPeaks (in.impulseResponse, 264, 510, 0.16f);
    const auto tailCount = countAbove (in.impulseResponse, 264, 510, 0.08f);

    // Measured readings decide first, with Delay checked before Reverb, so a result showing both a
    // delay time and a long decay is called Delay. Names decide only when no reading qualifies,
    // and then only with a 0.08 margin.
    if (in.delayTimeMs >= 0.6f || in.delayTapCount >= 2 || echoPeaks >= 2)
        return measurementSubtypeDelay;
    if (in.reverbDecay20Ms >= 3.0f || in.reverbDensity >= 0.8f || tailCount >= 12)
        return measurementSubtypeReverb;
    if (d > r + 0.08f)
        return measurementSubtypeDelay;
    if (r > d + 0.08f)
        return measurementSubtypeReverb;
    return 0;
}

float mappedEqEvidence (const std::vector<MappedControlEvidence>& controls)
{
    int gainCount = 0, freqCount = 0, qCount = 0, bandCount = 0, strongCount = 0;
    auto best = 0.0f;

    for (const auto& control : controls)
    {
        // normalisedName goes straight to containsAnyKeyword, which expects text that is already
        // normalised. One name can count toward several of the four groups; "Low Gain", for
        // example, counts for both gain and band.
        const auto& name = control.normalisedName;
        const auto gain = containsAnyKeyword (name, { "gain", "boost", "cut" });
        const auto freq = containsAnyKeyword (name, { "freq", "frequency", "cutoff" });
        const auto q = containsAnyKeyword (name, { "q", "bandwidth", "resonance", "reso" });
        const auto band = containsAnyKeyword (name, { "band", "low", "lows", "lowmid", "mid", "mids", "highmid", "high", "highs", "bass", "treble", "presence" });

        gainCount += gain ? 1 : 0;
        freqCount += freq ? 1 : 0;
        qCount += q ? 1 : 0;
        bandCount += band ? 1 : 0;

        // A negative bestKey keeps the control out of best and strongCount, though it still counts
        // toward the four groups.
        if ((gain || freq || q || band) && control.bestKey >= 0.0f)
        {
            best = juce::jmax (best, control.bestKey);
            strongCount += control.bestKey >= 1.0f ? 1 : 0;
        }
    }

    // Each count term starts at the second control, so a single gain knob adds nothing. Example: 3
    // gain, 2 freq and 2 band controls, no Q, best 1.2 and 2 strong controls give 0.16 + 0.06 +
    // 0.08 + 0 + 0.05 + 0.06 ≈ 0.41. The two bonuses below then raise it to about 0.79.
    auto mapEq = c (0.24f * c ((float) (gainCount - 1) / 3.0f) + 0.18f * c ((float) (bandCount - 1) / 3.0f) + 0.16f * c ((float) (freqCount - 1) * 0.5f)
                    + 0.12f * c ((float) (qCount - 1) * 0.5f) + 0.16f * c ((best - 0.75f) / 1.45f) + 0.12f * c ((float) (strongCount - 1) * 0.5f));

    if (gainCount >= 2 && (bandCount >= 1 || freqCount >= 1))
        mapEq = c (mapEq + 0.24f);
    if (gainCount >= 3)
        mapEq = c (mapEq + 0.14f);

    return mapEq;
}

/** How far the measured tone sits from a played sine, as evidence of a pitch change. */
float tonePitchEvidence (const MeasuredComparisonInputs& in)
{
    // There is a tone to compare only when generatorType is 1, the sequence is not paused and
    // traceMode is neither 0 nor 3; otherwise the result is 0.
    if (in.traceMode == 0 || in.traceMode == 3 || in.sequencePaused || in.generatorType != 1)
        return 0.0f;

    // A silent output has no tone to compare: that is no pitch shift.
    if (! (in.dominantFrequencyHz > 0.0f) || in.measuredRmsDb <= measuredSilenceFloorDb)
        return 0.0f;

    // The played frequency is floored at 20 Hz and the ratio at 0.01, so the logarithm stays
    // finite. Deviations under 35 cents give 0, and the full 0.62 is reached at 700 cents. For
    // example, 880 Hz measured against 440 Hz played is 1200 cents and gives 0.62, while 50 cents
    // gives about 0.014.
    const auto ratio = juce::jmax (in.dominantFrequencyHz / juce::jmax (in.generatorFrequencyHz, 20.0f), 0.01f);
    return 0.62f * c ((std::abs (1200.0f * std::log2 (ratio)) - 35.0f) / 665.0f);
}

int subtypeForProfile (const MeasuredComparisonInputs& in, int profile, float span, float gdPeak)
{
    const auto& scores = in.scores;
    const auto S = [&scores] (int subtype)
    { return scores.subtype (subtype); };
    const auto cS = [&S] (int subtype)
    { return c (S (subtype)); };
    // The name-based subtype is the fallback every branch returns when the scores and measurements
    // leave the choice open.
    auto n = subtypeFromNames (profile, in.categoryToken, in.name);

    switch (profile)
    {
        case measurementProfileEq:
        case measurementProfileDynamics:
        case measurementProfileHarmonic:
            // Measured readings play no part for these three profiles, and EQ always yields
            // Equalizer.
            return guessSubtypeFromScores (scores, profile, n);

        case measurementProfileTimeBased:
        {
            // Computed from the raw scores with a 0.05 margin, and used only when neither measured
            // rule below fires.
            const auto picked = pickSubtype ({ { measurementSubtypeDelay, S (measurementSubtypeDelay) }, { measurementSubtypeReverb, S (measurementSubtypeReverb) } }, 0.28f, n);

            // Repeats Stage A's delay-time, tap and decay thresholds, but without its
            // impulse-response counts.
            if (in.delayTimeMs >= 0.6f || in.delayTapCount >= 2 || cS (measurementSubtypeDelay) > cS (measurementSubtypeReverb) + 0.08f)
                return measurementSubtypeDelay;
            if (in.reverbDecay20Ms >= 3.0f || in.reverbDensity >= 0.8f || cS (measurementSubtypeReverb) > cS (measurementSubtypeDelay) + 0.08f)
                return measurementSubtypeReverb;
            return picked;
        }

        case measurementProfilePitch:
        {
            // Picks from names alone first, then uses that choice as the fallback of a second
            // pick. In the second pick each kind takes the larger of a measured cue and its name
            // score, so measurement can raise a candidate but never lowers it below its name
            // score.
            const auto first = pickSubtype ({ { measurementSubtypePitchShifter, S (measurementSubtypePitchShifter) },
                                                { measurementSubtypePitchCorrector, S (measurementSubtypePitchCorrector) },
                                                { measurementSubtypeHarmonizer, S (measurementSubtypeHarmonizer) } },
                0.28f,
                n);
            return pickSubtype ({ { measurementSubtypePitchShifter, juce::jmax (0.82f * in.pitchShift, S (measurementSubtypePitchShifter)) },
                                    { measurementSubtypePitchCorrector, juce::jmax (0.18f * (1.0f - in.pitchShift) + 0.28f * c (scores.profile (measurementProfilePitch)), S (measurementSubtypePitchCorrector)) },
                                    { measurementSubtypeHarmonizer, juce::jmax (0.86f * in.separateVoice, S (measurementSubtypeHarmonizer)) } },
                0.26f,
                first);
        }

        case measurementProfileModulation:
            // Name scores first settle a fallback among the five kinds. The measured blend below
            // overrides it only with a leader of at least 0.24 and a 0.05 margin.
            n = guessSubtypeFromScores (scores, measurementProfileModulation, n);
            // Each kind mixes the shared modulation cue with the reading that sets it apart: side
            // level for Chorus, inter-channel delay for Flanger, group-delay peak and magnitude
            // span for Phaser, level change for Tremolo, and pitch drift for Vibrato.
            return pickSubtype ({ { measurementSubtypeChorus, juce::jmax (0.22f * c ((in.sideMidRatio - 0.08f) / (1.3f - 0.08f)) + 0.3f * in.modulation, S (measurementSubtypeChorus)) },
                                    { measurementSubtypeFlanger, juce::jmax (0.22f * c ((std::abs (in.interChannelDelayMs) - 0.02f) / 0.98f) + 0.3f * in.modulation + 0.14f * cS (measurementSubtypeDelay), S (measurementSubtypeFlanger)) },
                                    { measurementSubtypePhaser, juce::jmax (0.24f * c ((gdPeak - 0.4f) / 7.6f) + 0.26f * in.modulation + 0.14f * c ((span - 2.0f) * 0.0625f), S (measurementSubtypePhaser)) },
                                    { measurementSubtypeTremolo, juce::jmax (0.18f * in.pitchDrift + 0.26f * in.modulation + 0.14f * c ((std::abs (in.gainDb) - 0.5f) / 9.5f), S (measurementSubtypeTremolo)) },
                                    { measurementSubtypeVibrato, juce::jmax (0.18f * in.modulation + 0.34f * in.pitchDrift, S (measurementSubtypeVibrato)) } },
                0.24f,
                n);

        case measurementProfileRestoration:
            n = guessSubtypeFromScores (scores, measurementProfileRestoration, n);
            // restorationLevel lowers the Denoise cue and is itself the only measured cue for
            // Declick.
            return pickSubtype ({ { measurementSubtypeDenoise, juce::jmax (0.78f * in.noiseReduction - 0.22f * in.restorationLevel, S (measurementSubtypeDenoise)) },
                                    { measurementSubtypeDehum, juce::jmax (0.86f * in.hum, S (measurementSubtypeDehum)) },
                                    { measurementSubtypeDeclick, juce::jmax (0.1f * in.restorationLevel, S (measurementSubtypeDeclick)) },
                                    { measurementSubtypeRepair, juce::jmax (0.22f * in.noiseReduction, S (measurementSubtypeRepair)) } },
                0.24f,
                n);

        default:
            // Profiles with no subtype choice keep the name-based answer.
            return n;
    }
}

bool movesTimeOrVoice (int profile) noexcept
{
    // Covers profiles Time-Based through Restoration. A switch into or out of any of them sets
    // resetCapture.
    return profile >= measurementProfileTimeBased && profile <= measurementProfileRestoration;
}
} // namespace

MeasuredComparisonOutcome runMeasuredComparison (const MeasuredComparisonInputs& in)
{
    MeasuredComparisonOutcome outcome;
    // Starts from the name-based result. Every change below is made relative to it, and changed is
    // computed against it at the end.
    outcome.profile = in.profile;
    outcome.subtype = in.subtype;

    // Stage A.
    if (outcome.profile == measurementProfileTimeBased)
        if (const auto decision = decideTimeBasedSubtype (in); decision != 0 && decision != outcome.subtype)
            outcome.subtype = decision;

    // Stage A above runs whatever the category says; the profile itself is reconsidered only for
    // these four category profiles.
    const auto categoryProfile = in.scores.categoryProfile;
    const auto categorySaysNothing = categoryProfile == measurementProfileGeneric || categoryProfile == measurementProfileSpatial
                                     || categoryProfile == measurementProfileInstrument || categoryProfile == measurementProfileUtility;

    if (categorySaysNothing)
    {
        const auto& s = in.scores;
        const auto cP = [&s] (int profile)
        { return c (s.profile (profile)); };
        const auto cS = [&s] (int subtype)
        { return c (s.subtype (subtype)); };

        // Response shape.
        auto span = 0.0f, gdPeak = 0.0f;
        // Without a reference, span and gdPeak stay 0, and every term that reads them contributes
        // only its floor.
        if (in.hasReference)
        {
            // Over the measured points only (an unmeasured one is NaN).
            auto lowest = std::numeric_limits<float>::max(), highest = std::numeric_limits<float>::lowest();
            for (const auto m : in.magnitudeDb)
            {
                if (std::isfinite (m))
                {
                    lowest = juce::jmin (lowest, m);
                    highest = juce::jmax (highest, m);
                }
            }

            // If no magnitude point is finite, highest stays below lowest and the span is 0.
            span = highest >= lowest ? highest - lowest : 0.0f;
            for (const auto g : in.groupDelayMs)
                if (std::isfinite (g))
                    gdPeak = juce::jmax (gdPeak, std::abs (g));
        }

        // Harmonic readings.
        const auto thdN = c ((in.thdPlusNoisePercent - 0.12f) / 11.88f);
        // thdPlusNoisePercent is mapped from 0.12..12 % and thdPercent from 0.08..8 % onto 0..1.
        // h1 drives the distortion penalties on EQ, Dynamics and Modulation. h2 adds
        // intermodulation and drives the Harmonic evidence.
        const auto thd = c ((in.thdPercent - 0.08f) / 7.92f);
        const auto h1 = c (0.22f * thdN + 0.42f * thd + 0.36f * c ((in.residualPercent - 0.05f) / 3.95f));
        const auto h2 = c (0.3f * normaliseToRange (in.residualPercent, 0.05f, 4.0f) + 0.32f * thd + 0.18f * thdN + 0.2f * c ((in.imdPercent - 1.0f) / 139.0f));

        // Impulse tail.
        auto early = 0.0, late = 0.0;
        // Samples 0..262 count as early energy and 263..511 as late.
        for (size_t i = 0; i < in.impulseResponse.size(); ++i)
            (i <= 262 ? early : late) += (double) in.impulseResponse[i] * in.impulseResponse[i];
        // Late energy divided by early energy, with the denominator floored at 1e-6 so a silent
        // head cannot divide by zero.
        const auto lateRatio = (float) (late / juce::jmax (1.0e-6, early));
        // The number of samples in 265..511 at or above 0.08, divided by 256.
        const auto tailDensity = (float) countAbove (in.impulseResponse, 265, 511, 0.08f) / 256.0f;
        // The range stops at 510 because isMagnitudePeak reads the following sample.
        const auto tailPeaks = (float) countPeaks (in.impulseResponse, 265, 510, 0.16f);

        const auto mapEq = mappedEqEvidence (in.mappedControls);

        // Measured evidence.
        const auto stereo = c (0.28f * c ((in.sideMidRatio - 0.08f) / 1.42f) + 0.42f * c ((1.0f - in.correlation - 0.03f) / 0.97f)
                               + 0.16f * c ((std::abs (in.interChannelDelayMs) - 0.02f) / 1.98f) + 0.14f * c ((in.delayModulationDepthMs - 0.03f) / 1.47f));
        // Each measured score adds the readings that point to its profile and subtracts those that
        // point elsewhere; a ratio-like reading, for example, counts against EQ and for Dynamics.
        const auto eqMeasured = c (0.22f * c ((std::abs (in.curvePeakDb) - 0.8f) / 11.2f) + 0.54f * c ((span - 1.5f) / 16.5f) + 0.18f * c ((gdPeak - 0.5f) / 11.5f)
                                   - 0.22f * c ((in.ratioLike - 1.3f) / 8.7f) - 0.14f * h1);
        // Example: ratioLike 4 with every other reading at its floor gives 0.48 × (2.85 / 8.85) ≈
        // 0.15.
        const auto dynMeasured = c (0.48f * c ((in.ratioLike - 1.15f) / 8.85f) + 0.18f * c ((in.kneeWidthDb - 0.5f) / 11.5f) + 0.12f * c ((std::abs (in.gainOffsetDb) - 0.5f) / 11.5f)
                                    + 0.22f * c ((in.levelCurveCoverage - 0.1f) / 0.75f) - 0.1f * h1);
        const auto harmMeasured = c (0.62f * h2 + 0.1f * c ((std::abs (in.gainDb) - 0.8f) / 17.2f) - 0.14f * c ((in.ratioLike - 1.25f) / 8.75f));
        // The last term takes whichever is further along its range: reverbDecay20Ms over 3..500 or
        // delayTimeMs over 0.6..250.
        const auto timeMeasured = c (0.32f * c ((tailPeaks - 1.0f) * 0.25f) + 0.26f * c ((lateRatio - 0.03f) / 1.27f) + 0.16f * c ((tailDensity - 0.05f) / 0.35f)
                                     + 0.26f * juce::jmax (c ((in.reverbDecay20Ms - 3.0f) / 497.0f), c ((in.delayTimeMs - 0.6f) / 249.4f)));

        const auto tonePitch = tonePitchEvidence (in);

        float modMeasured;
        // With any delay-modulation reading present, modulation is measured from its rate, depth
        // and tone stability. Otherwise it comes from stereo and group-delay readings, minus the
        // distortion and dynamics evidence.
        if (in.delayModulationDepthMs > 0.0f || in.delayModulationRateHz > 0.0f)
            modMeasured = c (0.28f * c ((in.delayModulationRateHz - 0.15f) / 9.85f) + 0.5f * c ((in.delayModulationDepthMs - 0.03f) / 1.47f)
                             + 0.22f * c ((100.0f - in.delayToneStabilityPercent - 5.0f) / 55.0f));
        else
            modMeasured = c (0.18f * c ((in.sideMidRatio - 0.08f) / 1.42f) + 0.24f * c ((1.0f - in.correlation - 0.03f) / 0.97f)
                             + 0.2f * c ((std::abs (in.interChannelDelayMs) - 0.02f) / 1.98f) + 0.18f * c ((gdPeak - 0.5f) / 11.5f) - 0.16f * h1 - 0.16f * dynMeasured);

        // Cues and names.
        const auto pitchCue = c (juce::jmax (c (0.48f * in.separateVoice + 0.72f * in.pitchShift), tonePitch));
        const auto modCue = c (juce::jmax (c (0.34f * in.pitchDrift + 0.58f * in.modulation), modMeasured));
        const auto restCue = c (0.44f * in.hum + 0.52f * in.noiseReduction - 0.28f * in.restorationLevel);

        const auto modNames = c (0.34f * c (0.34f * in.pitchDrift + 0.58f * in.modulation)
                                 + 0.48f * std::max ({ cS (measurementSubtypeVibrato), cS (measurementSubtypeTremolo), cS (measurementSubtypePhaser), cS (measurementSubtypeFlanger), cS (measurementSubtypeChorus) })
                                 + 0.18f * stereo);
        // The modulation name score is scaled down by mapped EQ controls, and cut to a quarter
        // when measured stereo evidence is below 0.12.
        const auto modProfileNames = juce::jmax (0.0f, (1.0f - 0.68f * mapEq) * cP (measurementProfileModulation) * (stereo >= 0.12f ? 1.0f : 0.25f));
        const auto dynNames = std::max ({ 0.78f * cS (measurementSubtypeGateExpander), 0.78f * cS (measurementSubtypeLimiter), 0.86f * cS (measurementSubtypeCompressor), cP (measurementProfileDynamics) });
        // Dynamics subtype names take up to 0.18 off the EQ name score, so a plug-in named as a
        // compressor, limiter or gate gains less from EQ words.
        const auto eqNames = juce::jmax (0.0f, cP (measurementProfileEq) - 0.18f * std::max ({ cS (measurementSubtypeGateExpander), cS (measurementSubtypeLimiter), cS (measurementSubtypeCompressor) }));

        const auto eqSupport = c (0.54f * eqNames + 0.18f * mapEq + 0.18f * c ((span - 3.0f) / 21.0f) + 0.1f * c ((std::abs (in.curvePeakDb) - 1.0f) / 17.0f));
        // phaseOnly is high only when a large group-delay peak, a wide magnitude span and few
        // modulation names come together. It adds a little to EQ and takes up to 0.34 from
        // Modulation.
        const auto phaseOnly = c (c ((gdPeak - 0.5f) / 13.5f) * c ((span - 3.0f) / 21.0f) * (1.0f - modNames) * (0.6f * juce::jmax (mapEq, eqNames) + 0.4f));

        // Profile evidence, profiles 1..7.
        const std::array<float, 7> evidence {
            c (0.1f * phaseOnly + c (0.56f * eqMeasured + 0.24f * eqNames + 0.18f * mapEq + 0.18f * eqSupport)),
            c (0.34f * dynNames + 0.74f * dynMeasured),
            c (0.36f * cP (measurementProfileHarmonic) + 0.72f * harmMeasured),
            c (0.7f * timeMeasured + 0.4f * cP (measurementProfileTimeBased)),
            c (0.62f * cP (measurementProfilePitch) + 0.44f * pitchCue),
            juce::jmax (0.0f, c (0.62f * modCue + 0.3f * modProfileNames) - 0.34f * phaseOnly),
            c (0.18f * restCue + 0.86f * cP (measurementProfileRestoration))
        };

        // Earlier profiles win ties, as in guessProfileFromScores. Y below is the 1-based profile
        // of the leader, L its evidence and R the best of the other six.
        size_t leader = 0;
        for (size_t i = 1; i < evidence.size(); ++i)
            if (evidence[i] > evidence[leader])
                leader = i;

        auto runnerUp = 0.0f;
        for (size_t i = 0; i < evidence.size(); ++i)
            if (i != leader)
                runnerUp = juce::jmax (runnerUp, evidence[i]);

        const auto present = outcome.profile;
        // The evidence for the profile already chosen. It is 0 when that profile lies outside
        // 1..7, so any leader then beats it on margin.
        const auto current = present >= 1 && present <= 7 ? evidence[(size_t) present - 1] : 0.0f;
        const auto L = evidence[leader], R = runnerUp;
        const auto Y = (int) leader + 1;

        const auto strongLead = L >= 0.58f && L >= R + 0.12f;
        const auto modulated = modNames >= 0.22f;
        // When modulation names are present, EQ must show more support (0.46 rather than 0.34) and
        // a larger lead before it counts as decisive.
        const auto eqNamed = eqSupport >= (modulated ? 0.46f : 0.34f);
        const auto eqDecisive = Y == measurementProfileEq && eqNamed && L >= (modulated ? 0.5f : 0.42f) && L >= R + (modulated ? 0.06f : 0.02f);

        auto allowed = true;
        // A leader for which isTargetedProfile holds is refused before the sequence starts. After
        // that it still needs a strong lead or a decisive EQ case, unless it is the present
        // profile and that profile is targeted too.
        if (isTargetedProfile (Y))
        {
            if (! in.sequenceStarted)
                allowed = false;
            else if (! (strongLead || eqDecisive) && ! (Y == present && isTargetedProfile (present)))
                allowed = false;
        }

        const auto same = Y == present;
        // Keeping the present profile needs only 0.48. Switching needs 0.58 and a lead of 0.1 over
        // the present profile's evidence.
        auto margin = same ? 0.0f : 0.1f;
        auto need = 0.48f;

        // Named EQ backed by mapped EQ controls relaxes both limits. Example, unmodulated: the
        // margin becomes 0.02 and need 0.40, so an EQ leader at 0.45 replaces a present profile at
        // 0.40, which the default 0.58 would have refused.
        if (Y == measurementProfileEq && eqNamed && mapEq >= (modulated ? 0.24f : 0.16f))
        {
            margin = juce::jmax (margin - (modulated ? 0.06f : 0.1f), modulated ? 0.04f : 0.02f);
            need = modulated ? 0.44f : 0.4f;
        }

        // Time-Based is never accepted before the sequence has started.
        const auto accepted = allowed && L >= need + (same ? 0.0f : margin) && (same || L >= current + margin)
                              && (Y != measurementProfileTimeBased || in.sequenceStarted);

        if (accepted)
        {
            // The subtype is recomputed even when Y equals the present profile, so an accepted
            // same-profile result can still change the subtype.
            const auto subtype = subtypeForProfile (in, Y, span, gdPeak);
            // Capture is reset only on a real profile change that enters or leaves
            // Time-Based..Restoration.
            outcome.resetCapture = Y != present && (movesTimeOrVoice (Y) || movesTimeOrVoice (present));
            outcome.profile = Y;
            outcome.subtype = subtype;
        }
    }

    // Also true when only Stage A moved the subtype.
    outcome.changed = outcome.profile != in.profile || outcome.subtype != in.subtype;
    return outcome;
}
