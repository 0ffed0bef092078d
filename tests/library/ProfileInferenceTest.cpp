// Sentence joining, the display profile inferred from names and metrics, and the profile status sentences.
#include "LibraryTestSupport.h"

#include "library/ProfileInference.h"
#include "library/SentenceJoining.h"

#include <gtest/gtest.h>

#include <limits>

namespace profile_inference_test
{
using namespace library_tests;

namespace
{
constexpr float infinity = std::numeric_limits<float>::infinity();
} // namespace

TEST (SentenceJoining, SentencesAndWordLists)
{
    // Each item is trimmed and its trailing punctuation stripped, including spaced dots ("a . ."
    // gives "A."). Items left empty are dropped. Each remaining item is capitalised, ends with one
    // period, and is joined to the next with a space.
    const std::pair<juce::StringArray, const char*> sentences[] {
        { { "Flat!", "", "Wide." }, "Flat. Wide." },
        { {}, "" },
        { { "  ", ".", "?!" }, "" },
        { { " Ends?!. ", "lower start" }, "Ends. Lower start." }, // every sentence starts with a capital
        { { "a . .", "b" }, "A. B." },
        { { "The clearest traits are tone contour", "mono fragility and CPU cost stay relatively restrained" }, "The clearest traits are tone contour. Mono fragility and CPU cost stay relatively restrained." },
    };

    for (const auto& [items, expected] : sentences)
        EXPECT_EQ (joinSentences (items), expected) << items.joinIntoString ("|");

    // Blank items are dropped. Two items are joined with " and ", and three or more with commas
    // and ", and" before the last.
    const std::pair<juce::StringArray, const char*> lists[] {
        { {}, "" },
        { { "one" }, "one" },
        { { "one", " ", "two" }, "one and two" },
        { { "one", "two", "", "three" }, "one, two, and three" },
        { { "a", "b", "c", "d" }, "a, b, c, and d" },
    };

    for (const auto& [items, expected] : lists)
        EXPECT_EQ (joinWithAnd (items), expected) << items.joinIntoString ("|");
}

TEST (ProfileInference, CandidateNames)
{
    // Profiles 0, 1 and 10 all read "Generic", as does -1 below. Only 2 to 9 name a candidate.
    const char* const names[] { "Generic", "Generic", "EQ Candidate", "Dynamics Candidate", "Harmonic Candidate", "Delay Candidate", "Reverb Candidate", "Pitch Candidate", "Modulation Candidate", "Restoration Candidate", "Generic" };

    for (int profile = 0; profile <= 10; ++profile)
        EXPECT_EQ (profileCandidateName (profile), names[profile]) << profile;

    EXPECT_EQ (profileCandidateName (-1), "Generic");
}

// Evidence is read in a fixed order. The measurement subtype comes first, except saturator, which
// falls through. Next come words in the target, probe summary, findings and host category, with
// reverb words beating delay words and delay words beating dynamics words. Last come metric
// thresholds. Each pair of near-boundary cases pins one threshold from both sides.
TEST (ProfileInference, SavedStatesReadFromSubtypeThenWordsThenMetrics)
{
    // name tags a failure, setup fills the entry, and expected is the profile it must infer.
    struct Case
    {
        const char* name;
        EntrySetup setup;
        DisplayProfile expected;
    };

    // The boundary pairs are: tail 12 ms (delay) against 12.5 ms (reverb) with 6 % repeats, makeup
    // magnitude 0.35 against 0.34, ratio 1.08 against 1.07, and level score 18 against 17.9 with a
    // threshold of -100. At a threshold of -108 the knee no longer counts, even with a level score
    // of 50.
    const Case cases[] {
        { "delay subtype over reverb words", [] (auto& e)
            { e.measurementSubtype = measurementSubtypeDelay; e.target = "Big Hall Reverb"; },
            displayProfileDelay },
        { "compressor subtype", [] (auto& e)
            { e.measurementSubtype = measurementSubtypeCompressor; e.target = "Hall"; },
            displayProfileDynamics },
        { "gate subtype", [] (auto& e)
            { e.measurementSubtype = measurementSubtypeGateExpander; },
            displayProfileDynamics },
        { "reverb subtype", [] (auto& e)
            { e.measurementSubtype = measurementSubtypeReverb; e.delayTapCount = 4; },
            displayProfileReverb },
        { "saturator falls through to words", [] (auto& e)
            { e.measurementSubtype = measurementSubtypeSaturator; e.target = "Tape Echo"; },
            displayProfileDelay },
        { "roomy is not room", [] (auto& e)
            { e.target = "Roomy Drive"; },
            displayProfileShared },
        { "Pro-R 2", [] (auto& e)
            { e.target = "Pro-R 2"; },
            displayProfileReverb },
        { "reverb words before delay words", [] (auto& e)
            { e.target = "Echo Hall"; },
            displayProfileReverb },
        { "delay words before dynamics words", [] (auto& e)
            { e.target = "Gate"; e.parameterProbeSummary = "Tap stays subtle"; },
            displayProfileDelay },
        { "words in the findings", [] (auto& e)
            { e.findingSummary = "- Long tail after the burst"; },
            displayProfileReverb },
        { "dynamics in the category", [] (auto& e)
            { e.hostCategory = "Fx|Dynamics"; },
            displayProfileDynamics },
        { "tail 12 with repeats 6", [] (auto& e)
            { e.reverbDecay60Ms = 12.0f; e.delayFeedbackPercent = 6.0f; },
            displayProfileDelay },
        { "tail 12.5 with repeats 6", [] (auto& e)
            { e.reverbDecay60Ms = 12.5f; e.delayFeedbackPercent = 6.0f; },
            displayProfileReverb },
        { "density counts 80 times", [] (auto& e)
            { e.reverbDensity = 0.2f; },
            displayProfileReverb },
        { "two taps", [] (auto& e)
            { e.delayTapCount = 2; },
            displayProfileDelay },
        { "delay time under 2", [] (auto& e)
            { e.delayTimeMs = 1.9f; },
            displayProfileShared },
        { "makeup 0.35", [] (auto& e)
            { e.makeupGainEstimateDb = 0.35f; },
            displayProfileDynamics },
        { "makeup -0.35", [] (auto& e)
            { e.makeupGainEstimateDb = -0.35f; },
            displayProfileDynamics },
        { "makeup 0.34", [] (auto& e)
            { e.makeupGainEstimateDb = 0.34f; },
            displayProfileShared },
        { "ratio 1.08", [] (auto& e)
            { e.estimatedRatio = 1.08f; },
            displayProfileDynamics },
        { "ratio 1.07", [] (auto& e)
            { e.estimatedRatio = 1.07f; },
            displayProfileShared },
        { "knee with level score 18", [] (auto& e)
            { e.kneeWidthEstimateDb = 0.9f; e.thresholdEstimateDb = -100.0f; e.scores[profileScoreLevel].value = 18.0f; },
            displayProfileDynamics },
        { "knee with level score 17.9", [] (auto& e)
            { e.kneeWidthEstimateDb = 0.9f; e.thresholdEstimateDb = -100.0f; e.scores[profileScoreLevel].value = 17.9f; },
            displayProfileShared },
        { "knee at threshold -108", [] (auto& e)
            { e.kneeWidthEstimateDb = 0.9f; e.thresholdEstimateDb = -108.0f; e.scores[profileScoreLevel].value = 50.0f; },
            displayProfileShared },
        { "nothing", [] (auto&) {}, displayProfileShared },
        // Readings that are not finite count as 0.
        { "infinite tail", [] (auto& e)
            { e.reverbDecay20Ms = infinity; },
            displayProfileShared },
        { "infinite ratio", [] (auto& e)
            { e.estimatedRatio = infinity; e.makeupGainEstimateDb = std::numeric_limits<float>::quiet_NaN(); },
            displayProfileShared },
    };

    // Each case starts from a default entry, so any field a case leaves alone stays at its
    // default, and the "nothing" case shows those defaults read as shared.
    for (const auto& c : cases)
        EXPECT_EQ (inferProfileFromNames (entryWith (c.setup)), c.expected) << c.name;
}

TEST (ProfileInference, LiveStatesReadTheTargetTextAndTheLevelCurveCoverage)
{
    struct Case
    {
        const char* name;
        std::function<void (TraceReportSnapshot&)> setup;
        const char* targetText;
        DisplayProfile expected;
    };

    // The helper sets a narrow knee and a -100 dB threshold, then fills the first bins of the
    // coverage curve with 0.18. Only the number of filled bins varies, and 21 against 22 decides
    // between shared and dynamics.
    const auto covered = [] (TraceReportSnapshot& s, int bins)
    {
        s.kneeWidthDb = 0.9f;
        s.thresholdLikeDb = -100.0f;

        for (int i = 0; i < bins; ++i)
            s.levelCurveCoverage[i] = 0.18f;
    };

    const Case cases[] {
        { "reverb name", [] (auto&) {}, "Room Verb Tests", displayProfileReverb },
        { "delay category", [] (auto& s)
            { s.pluginACategory = "Delay"; },
            "Plain",
            displayProfileDelay },
        { "subtype", [] (auto& s)
            { s.classification.measurementSubtype = measurementSubtypeLimiter; },
            "Hall",
            displayProfileDynamics },
        { "tail", [] (auto& s)
            { s.reverbLateEnergyPercent = 40.0f; s.delayTimeMs = 30.0f; },
            "",
            displayProfileReverb },
        { "ratio", [] (auto& s)
            { s.ratioLike = 1.08f; },
            "",
            displayProfileDynamics },
        { "knee with 22 covered bins", [&] (auto& s)
            { covered (s, 22); },
            "",
            displayProfileDynamics }, // 0.229
        { "knee with 21 covered bins", [&] (auto& s)
            { covered (s, 21); },
            "",
            displayProfileShared }, // 0.219
        { "nothing", [] (auto&) {}, "", displayProfileShared },
    };

    for (const auto& c : cases)
    {
        // Each case gets a freshly made snapshot, so values one case sets cannot leak into the
        // next.
        auto snapshot = std::make_unique<TraceReportSnapshot>();
        c.setup (*snapshot);
        EXPECT_EQ (inferStateProfileFromNames (*snapshot, c.targetText), c.expected) << c.name;
    }
}

TEST (ProfileInference, StatusSentences)
{
    struct Case
    {
        const char* category;
        int profile, support;
        const char* expected;
    };

    // An empty category leaves out the host category clause. Profile 0 gives the not-locked
    // sentence with either support value. Profile 4 with support 1 names Time-Based and the
    // baseline observables. Profile 8 with support 0 names Spatial and says it has no dedicated
    // measurement set.
    const Case cases[] {
        { "", 0, 0, "Brivolan has not locked this target to a dedicated profile yet, so profile-specific scoring is being withheld until a full scan produces a clear match." },
        { "Fx", 0, 1, "Brivolan has not locked this target to a dedicated profile yet. Host category currently reads Fx, so profile-specific scoring is being withheld until a full scan produces a clear match." },
        { "Delay", 4, 1, "Brivolan maps this target to the Time-Based profile from host category Delay, and the profile-specific wheel/map now read from the baseline observables that are implemented so far." },
        { "", 8, 0, "Brivolan maps this target to the Spatial profile, and that profile does not have a dedicated measurement set yet." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describeProfileStatus (c.category, c.profile, c.support), c.expected) << c.category << " " << c.profile;
}

TEST (ProfileInference, SavedFallbackSentences)
{
    struct Case
    {
        const char* name;
        EntrySetup setup;
        const char* expected;
    };

    // An entry without a profile that reads as reverb or dynamics gets a sentence naming the
    // comparisons being withheld, with the category clause only when a category is set. A
    // delay-like entry gets the generic not-locked sentence. An entry with a profile gets that
    // profile's status sentence.
    const Case cases[] {
        { "reverb without profile", [] (auto& e)
            { e.target = "Plate"; e.hostCategory = "Fx"; },
            "Brivolan reads this target more like a reverb, but this saved state still only carries the shared fallback read. Host category currently reads Fx, so onset, decay, density, and late-field comparisons are being withheld until a dedicated tail capture lands." },
        { "dynamics without profile", [] (auto& e)
            { e.estimatedRatio = 2.0f; },
            "Brivolan reads this target more like a dynamics processor, but this saved state still only carries the shared fallback read, so threshold, knee, ratio, and timing comparisons are being withheld until a stronger control-curve capture lands." },
        { "delay without profile", [] (auto& e)
            { e.target = "Echo"; },
            "Brivolan has not locked this target to a dedicated profile yet, so profile-specific scoring is being withheld until a full scan produces a clear match." },
        { "reverb with a profile", [] (auto& e)
            { e.target = "Plate"; e.measurementProfile = measurementProfileTimeBased; e.measurementSupport = measurementSupportBaseline; },
            "Brivolan maps this target to the Time-Based profile, and the profile-specific wheel/map now read from the baseline observables that are implemented so far." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describeSavedFallback (entryWith (c.setup)), c.expected) << c.name;
}
} // namespace profile_inference_test
