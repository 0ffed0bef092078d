/*
 * Infers a display profile for a saved or live state and turns profiles and support levels into
 * the texts the library lists and explains. Both sources fill one ProfileEvidence, and
 * inferProfile runs a single chain on it that stops at the first rule that fires: subtype first,
 * then words in the names and texts, then the tail, repeat and level metrics.
 * describeFamilyAndSupport and describeSavedFallback call the inference only for entries that are
 * not targeted or carry no profile. Nothing is stored between calls; the word lists are
 * function-local statics built on first use.
 */
#include "library/ProfileInference.h"

#include "analysis/LevelCurveAnalysis.h"
#include "classification/KeywordScoring.h"
#include "library/DiagnosisNumbers.h"

#include <cmath>

namespace
{
/** What the inference reads of a state, saved or live. */
struct ProfileEvidence
{
    juce::String text; // names and texts, not yet normalised
    int subtype = 0;
    float reverbDensity = 0.0f;
    float reverbLateEnergyPercent = 0.0f;
    float reverbDecay60Ms = 0.0f;
    float reverbDecay20Ms = 0.0f;
    float delayTapCount = 0.0f;
    float delayFeedbackPercent = 0.0f;
    float delayTimeMs = 0.0f;
    float estimatedRatio = 0.0f;
    float makeupGainEstimateDb = 0.0f;
    float kneeWidthEstimateDb = 0.0f;
    float thresholdEstimateDb = 0.0f;
    bool levelCurveEvident = false; // the level score, or the live curve's coverage, is high enough
};

using diagnosisNumbers::finiteReading;

// Checked before the delay and dynamics lists, so a name with words from several lists, such as
// "Plate Delay", reads as a reverb.
const juce::StringArray& reverbWords()
{
    static const juce::StringArray words { "reverb", "verb", "plate", "hall", "room", "chamber", "ambience", "space", "distance", "brightness", "propagation", "pro-r", "pro r", "pro-r2", "pro r2", "pror", "pror2", "tail", "rt60" };
    return words;
}

const juce::StringArray& delayWords()
{
    static const juce::StringArray words { "delay", "echo", "tap", "repeater" };
    return words;
}

const juce::StringArray& dynamicsWords()
{
    static const juce::StringArray words { "compressor", "limiter", "expander", "gate", "dynamics" };
    return words;
}

// Returns at the first rule that fires, so a rule's position in the chain matters as much as its
// threshold.
DisplayProfile inferProfile (const ProfileEvidence& e)
{
    // Any of these five subtypes decides the profile outright, whatever the text and metrics say.
    // Every other subtype, 0 included, falls through to the word rules.
    switch (e.subtype)
    {
        case measurementSubtypeCompressor:
        case measurementSubtypeLimiter:
        case measurementSubtypeGateExpander: return displayProfileDynamics;
        case measurementSubtypeDelay: return displayProfileDelay;
        case measurementSubtypeReverb: return displayProfileReverb;
        default: break;
    }

    // The evidence text is raw, so it is normalised here before matching against the word lists.
    const auto text = normaliseKeywordText (e.text);

    if (containsAnyKeyword (text, reverbWords()))
        return displayProfileReverb;

    if (containsAnyKeyword (text, delayWords()))
        return displayProfileDelay;

    if (containsAnyKeyword (text, dynamicsWords()))
        return displayProfileDynamics;

    // The density reading is scaled by 80 so it can compete with the percent and millisecond
    // readings. For example, a density of 0.2 gives 16, and that is the tail value unless a
    // late-energy or decay reading is higher.
    const auto tail = juce::jmax (finiteReading (e.reverbDensity) * 80.0f, finiteReading (e.reverbLateEnergyPercent), finiteReading (e.reverbDecay60Ms), finiteReading (e.reverbDecay20Ms));
    // Tap count, feedback percent and delay time are in different units; only their largest
    // magnitude is compared.
    const auto repeats = juce::jmax (finiteReading (e.delayTapCount), finiteReading (e.delayFeedbackPercent), finiteReading (e.delayTimeMs));

    // The tail must reach 12 and beat the repeats by more than 6. With tail 16 and repeats 9 this
    // gives Reverb; with repeats 11 the test fails and the next rule returns Delay.
    if (tail >= 12.0f && tail > repeats + 6.0f)
        return displayProfileReverb;

    // Any repeat reading of 2 or more, such as two taps, counts as a delay.
    if (repeats >= 2.0f)
        return displayProfileDelay;

    // A knee width on its own counts only with a threshold above -108 dB and an evident level
    // curve.
    const auto kneeShaped = finiteReading (e.kneeWidthEstimateDb) >= 0.9f && finiteReading (e.thresholdEstimateDb) > -108.0f && e.levelCurveEvident;

    // A ratio of 1.08 or more, or a makeup gain of at least 0.35 dB either way, is enough. For
    // example, ratio 1.05 with makeup -0.4 dB still gives Dynamics.
    if (finiteReading (e.estimatedRatio) >= 1.08f || std::abs (finiteReading (e.makeupGainEstimateDb)) >= 0.35f || kneeShaped)
        return displayProfileDynamics;

    // Reached when nothing fires, including states whose readings are all zero or not finite.
    return displayProfileShared;
}

// An empty category yields an empty clause, so the sentences that embed it read on without a gap.
juce::String categoryClause (const juce::String& hostCategory)
{
    return hostCategory.isEmpty() ? juce::String() : ". Host category currently reads " + hostCategory;
}
} // namespace

juce::String profileCandidateName (int displayProfile)
{
    switch (displayProfile)
    {
        case displayProfileEq: return "EQ Candidate";
        case displayProfileDynamics: return "Dynamics Candidate";
        case displayProfileHarmonic: return "Harmonic Candidate";
        case displayProfileDelay: return "Delay Candidate";
        case displayProfileReverb: return "Reverb Candidate";
        case displayProfilePitch: return "Pitch Candidate";
        case displayProfileModulation: return "Modulation Candidate";
        case displayProfileRestoration: return "Restoration Candidate";
        default: return "Generic";
    }
}

ProfileReadTexts describeFamilyAndSupport (const LibraryStateEntry& entry)
{
    // Starts from the stored profile and support names. A targeted state keeps them unchanged.
    ProfileReadTexts texts { measurementProfileName (entry.measurementProfile), measurementSupportName (entry.measurementSupport) };

    if (entry.measurementSupport == measurementSupportTargeted)
        return texts;

    const auto inferred = inferProfileFromNames (entry);

    // A Shared inference fails this test and keeps the stored profile name, as the header
    // describes; the other three inferences become candidate names.
    if (inferred >= displayProfileEq)
        texts.family = profileCandidateName (inferred);

    // A Delay candidate keeps the stored support name.
    if (inferred == displayProfileDynamics || inferred == displayProfileReverb)
        texts.support = "Shared Fallback";

    return texts;
}

DisplayProfile inferProfileFromNames (const LibraryStateEntry& entry)
{
    ProfileEvidence e;
    // All names and texts are joined with blanks, so a keyword in any field counts.
    e.text = juce::StringArray { entry.target, entry.hostCategory, entry.personality, entry.behaviorSignature, entry.diagnosis, entry.parameterProbeSummary, entry.findingSummary }.joinIntoString (" ");
    e.subtype = entry.measurementSubtype;
    e.reverbDensity = entry.reverbDensity;
    e.reverbLateEnergyPercent = entry.reverbLateEnergyPercent;
    e.reverbDecay60Ms = entry.reverbDecay60Ms;
    e.reverbDecay20Ms = entry.reverbDecay20Ms;
    // Cast to float so the tap count joins the float repeat comparison.
    e.delayTapCount = (float) entry.delayTapCount;
    e.delayFeedbackPercent = entry.delayFeedbackPercent;
    e.delayTimeMs = entry.delayTimeMs;
    e.estimatedRatio = entry.estimatedRatio;
    e.makeupGainEstimateDb = entry.makeupGainEstimateDb;
    e.kneeWidthEstimateDb = entry.kneeWidthEstimateDb;
    e.thresholdEstimateDb = entry.thresholdEstimateDb;
    // The level score is on the 0..100 scale, so evidence needs at least 18 of it.
    e.levelCurveEvident = finiteReading (entry.scores[profileScoreLevel].value) >= 18.0f;
    return inferProfile (e);
}

DisplayProfile inferStateProfileFromNames (const TraceReportSnapshot& snapshot, const juce::String& targetText)
{
    ProfileEvidence e;
    // The live state has only the target text and plug-in A's host category to search for words.
    e.text = targetText + " " + snapshot.pluginACategory;
    e.subtype = snapshot.classification.measurementSubtype;
    e.reverbDensity = snapshot.reverbDensity;
    e.reverbLateEnergyPercent = snapshot.reverbLateEnergyPercent;
    e.reverbDecay60Ms = snapshot.reverbDecay60Ms;
    e.reverbDecay20Ms = snapshot.reverbDecay20Ms;
    e.delayTapCount = (float) snapshot.delayTapCount;
    e.delayFeedbackPercent = snapshot.delayFeedbackPercent;
    e.delayTimeMs = snapshot.delayTimeMs;
    // The live snapshot's ratio, gain offset, knee and threshold readings fill the slots a saved
    // entry fills from its estimates.
    e.estimatedRatio = snapshot.ratioLike;
    e.makeupGainEstimateDb = snapshot.gainOffsetDb;
    e.kneeWidthEstimateDb = snapshot.kneeWidthDb;
    e.thresholdEstimateDb = snapshot.thresholdLikeDb;
    // The live curve's coverage, at 0.22 or more, stands in for a saved state's level score.
    e.levelCurveEvident = getLevelCurveCoverage (snapshot) >= 0.22f;
    return inferProfile (e);
}

juce::String describeProfileStatus (const juce::String& hostCategory, int measurementProfile, int measurementSupport)
{
    // Profile 0 means the target is not mapped yet. The category clause is inserted mid-sentence,
    // before the closing clause.
    if (measurementProfile == 0)
        return "Brivolan has not locked this target to a dedicated profile yet" + categoryClause (hostCategory)
               + ", so profile-specific scoring is being withheld until a full scan produces a clear match.";

    juce::String text ("Brivolan maps this target to the " + measurementProfileName (measurementProfile) + " profile");

    if (hostCategory.isNotEmpty())
        text << " from host category " << hostCategory;

    // Every support value other than baseline gets the closing clause below.
    if (measurementSupport == measurementSupportBaseline)
        return text + ", and the profile-specific wheel/map now read from the baseline observables that are implemented so far.";

    return text + ", and that profile does not have a dedicated measurement set yet.";
}

juce::String describeSavedFallback (const LibraryStateEntry& entry)
{
    // Only unmapped entries whose inference is Reverb or Dynamics get these explanations. Delay
    // and Shared inferences, and every mapped entry, fall through to describeProfileStatus.
    if (entry.measurementProfile == 0)
    {
        const auto inferred = inferProfileFromNames (entry);

        if (inferred == displayProfileReverb)
            return "Brivolan reads this target more like a reverb, but this saved state still only carries the shared fallback read" + categoryClause (entry.hostCategory)
                   + ", so onset, decay, density, and late-field comparisons are being withheld until a dedicated tail capture lands.";

        if (inferred == displayProfileDynamics)
            return "Brivolan reads this target more like a dynamics processor, but this saved state still only carries the shared fallback read" + categoryClause (entry.hostCategory)
                   + ", so threshold, knee, ratio, and timing comparisons are being withheld until a stronger control-curve capture lands.";
    }

    return describeProfileStatus (entry.hostCategory, entry.measurementProfile, entry.measurementSupport);
}
