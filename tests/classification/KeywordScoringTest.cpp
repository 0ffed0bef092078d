/*
 * Tests the name-based scoring in several stages. normaliseKeywordText and containsKeyword give
 * whole-word matching. scoreNameKeywords counts hits per keyword group. classifyByNames builds
 * profile and subtype scores from a target's token, name, maker and parameter names.
 * guessProfileFromScores and guessSubtypeFromScores turn those scores into a verdict. The helpers
 * build targets and score sets directly, so each test sets only the inputs it is about. Expected
 * scores are sums of fixed weights, checked within a small tolerance.
 */
#include "classification/KeywordScoring.h"
#include "classification/MeasurementClassification.h"
#include "test_utils/Waiting.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace keyword_scoring_test
{
namespace
{
// Float sums of several weights, such as 0.15 + 0.11 + 0.22 + 0.24, need not land exactly on the
// decimal total, so comparisons allow this much.
constexpr float tolerance = 1.0e-5f;

// Name groups by their place in the table, as the co-occurrence rules count them.
enum Group
{
    eqWords = 1,
    gainWords = 2,
    bandRegion = 4,
    delayWords = 16,
    reverbWords = 19,
    predelayWords = 20,
    roomWords = 21,
};

// Groups are numbered from 1, so group g sits at index g - 1 of the hit counts; eqWords reads
// index 0.
int hitsOf (const KeywordHitCounts& hits, int group) { return hits[(size_t) (group - 1)]; }

// Scores a single text at weight 1.0 and keeps only the hit counts; the scores it fills are
// dropped.
KeywordHitCounts hitsFor (const juce::String& text)
{
    ClassificationScores scores;
    KeywordHitCounts hits {};
    scoreNameKeywords (text, 1.0f, scores, hits);
    return hits;
}

int totalHits (const KeywordHitCounts& hits)
{
    auto total = 0;
    for (const auto n : hits)
        total += n;
    return total;
}

// Each parameter name gets an empty second field, so only the name itself can score.
TargetNames target (const char* token, const char* name, const char* maker, std::initializer_list<const char*> parameterNames = {})
{
    TargetNames t;
    t.categoryToken = token;
    t.name = name;
    t.maker = maker;

    for (auto* parameterName : parameterNames)
        t.parameters.push_back ({ parameterName, {} });

    return t;
}

ClassificationScores scored (const TargetNames& t)
{
    ClassificationScores scores;
    classifyByNames (t, scores);
    return scores;
}

// Writes straight into the profile array at profile - 1, bypassing addToProfile. Values above the
// ceiling therefore stay as given until the guess limits them.
ClassificationScores profileScores (std::initializer_list<std::pair<int, float>> values)
{
    ClassificationScores scores;
    for (const auto& [profile, value] : values)
        scores.profileScores[(size_t) (profile - 1)] = value;
    return scores;
}

// Goes through addToSubtype, so values are limited on the way in and land only in subtypes that
// have a slot.
ClassificationScores subtypeScores (std::initializer_list<std::pair<int, float>> values)
{
    ClassificationScores scores;
    for (const auto& [subtype, value] : values)
        scores.addToSubtype (subtype, value);
    return scores;
}
} // namespace

//==============================================================================
TEST (KeywordText, NormalisingKeepsLettersAndDigitsAsPaddedLowerCaseWords)
{
    // Each run of characters that are not letters or digits becomes one space, letters are
    // lowered, and the result is padded with one space on each side. Text with no letter or digit
    // at all yields the empty string, not a lone space.
    const std::pair<const char*, const char*> cases[] {
        { "Pre-Delay (ms)", " pre delay ms " },
        { "  --Low__Cut--  ", " low cut " },
        { "RT60", " rt60 " },
        { "50Hz", " 50hz " },
        { "Q", " q " },
        { "-- () --", "" },
        { "", "" },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (normaliseKeywordText (text), juce::String (expected)) << "\"" << text << "\"";

    // A name of a million characters and more (from a damaged file or a hostile plug-in) takes time in
    // proportion: built character by character with a scan for the end, this took seconds.
    const auto huge = juce::String::repeatedString ("Ab-", 1 << 19);
    const auto start = test_utils::threadProcessorMs();
    const auto normalised = normaliseKeywordText (huge);
    EXPECT_LT (test_utils::threadProcessorMs() - start, 1000.0);
    // 2^19 copies of "Ab-" give 524,288 words "ab". Each word takes a leading space and two
    // letters, plus one closing space: 3 × 524,288 + 1 = 1,572,865 characters.
    EXPECT_EQ (normalised.length(), 3 * (1 << 19) + 1);
    EXPECT_TRUE (normalised.startsWith (" ab ab ") && normalised.endsWith (" ab "));
}

TEST (KeywordText, KeywordsMatchWholeWordsOrRunsOfWordsOnly)
{
    // This normalises to " pro r 2 low cut freq ". A keyword matches only where its normalised
    // words stand between spaces.
    const auto text = normaliseKeywordText ("Pro-R 2 Low Cut Freq");

    EXPECT_TRUE (containsKeyword (text, "cut"));
    EXPECT_TRUE (containsKeyword (text, "low cut"));
    EXPECT_TRUE (containsKeyword (text, "pro r")); // the keyword is normalised too
    EXPECT_TRUE (containsKeyword (text, "PRO-R"));
    // The text holds "r" and "2" as two words, so the joined "r2" is not there.
    EXPECT_FALSE (containsKeyword (text, "pro r2"));
    EXPECT_FALSE (containsKeyword (text, "fre")); // part of a word
    EXPECT_FALSE (containsKeyword (normaliseKeywordText ("Cutoff"), "cut"));
    // A keyword that normalises to empty never matches.
    EXPECT_FALSE (containsKeyword (text, "--"));
    EXPECT_FALSE (containsKeyword ({}, "cut"));

    EXPECT_TRUE (containsAnyKeyword (text, { "gate", "freq" }));
    EXPECT_FALSE (containsAnyKeyword (text, { "gate", "hold" }));
    EXPECT_FALSE (containsAnyKeyword (text, {}));
    EXPECT_FALSE (containsAnyKeyword ({}, { "cut" }));
}

TEST (KeywordScoring, EachTextHitsAGroupAtMostOnceAndOnlyByWholeWords)
{
    // A group counts a text once however many of its keywords appear, so these three hits come
    // from three different groups.
    const auto lowCutFreq = hitsFor ("Low Cut Freq");
    EXPECT_EQ (hitsOf (lowCutFreq, eqWords), 1);
    EXPECT_EQ (hitsOf (lowCutFreq, gainWords), 1);
    EXPECT_EQ (hitsOf (lowCutFreq, bandRegion), 1);
    EXPECT_EQ (totalHits (lowCutFreq), 3);

    // "cut" does not match inside "Cutoff" (see the previous test), so this single eq hit comes
    // from some other eq keyword that does match it.
    const auto cutoff = hitsFor ("Cutoff");
    EXPECT_EQ (hitsOf (cutoff, eqWords), 1);
    EXPECT_EQ (totalHits (cutoff), 1);

    // With the hyphen, "Pre-Delay" becomes two words and hits both the predelay and delay groups.
    // Written as one word, "PreDelay" has no whole word "delay", so it hits predelay only.
    const auto preDashDelay = hitsFor ("Pre-Delay");
    EXPECT_EQ (hitsOf (preDashDelay, predelayWords), 1);
    EXPECT_EQ (hitsOf (preDashDelay, delayWords), 1);
    EXPECT_EQ (totalHits (preDashDelay), 2);

    const auto preDelayWord = hitsFor ("PreDelay");
    EXPECT_EQ (hitsOf (preDelayWord, predelayWords), 1);
    EXPECT_EQ (totalHits (preDelayWord), 1);

    // One keyword in three groups: three hits, one text.
    EXPECT_EQ (totalHits (hitsFor ("Ceiling")), 3);
    // Text with no letters or digits normalises to empty and hits nothing.
    EXPECT_EQ (totalHits (hitsFor ("  -- ")), 0);
}

TEST (KeywordScoring, RoomVerbScoresFromItsNameAndTheReverbCoOccurrence)
{
    const auto scores = scored (target ("Rverb", "Room Verb", ""));

    EXPECT_NEAR (scores.subtype (measurementSubtypeReverb), 0.72f, tolerance); // 0.15 + 0.11 + 0.22 + 0.24
    EXPECT_NEAR (scores.profile (measurementProfileTimeBased), 0.61f, tolerance); // 0.11 + 0.08 + 0.18 + 0.24

    // Each other profile from EQ to Restoration must stay at zero, so no keyword in "Rverb" or
    // "Room Verb" reaches another group.
    for (int profile = measurementProfileEq; profile <= measurementProfileRestoration; ++profile)
    {
        if (profile != measurementProfileTimeBased)
        {
            EXPECT_EQ (scores.profile (profile), 0.0f) << measurementProfileName (profile);
        }
    }

    EXPECT_EQ (guessProfileFromScores (scores), measurementProfileTimeBased);
    // Delay is passed as the fallback, so a Reverb result shows that the reverb score led on its
    // own.
    EXPECT_EQ (guessSubtypeFromScores (scores, measurementProfileTimeBased, measurementSubtypeDelay), measurementSubtypeReverb);
}

TEST (KeywordScoring, MakerCountsAtAQuarterOfTheNamesWeight)
{
    // Only the maker is filled in, padded with spaces. The expected values are a quarter of what
    // the same words would score in the name: 0.11 / 4 = 0.0275 for the profile and 0.15 / 4 =
    // 0.0375 for the delay subtype.
    const auto scores = scored (target ("", "", "  Delay Works "));

    EXPECT_NEAR (scores.profile (measurementProfileTimeBased), 0.0275f, tolerance);
    EXPECT_NEAR (scores.subtype (measurementSubtypeDelay), 0.0375f, tolerance);
}

TEST (KeywordScoring, CompressorControlsAddTheDynamicsPairRules)
{
    // The pieces in the comments below add up as follows. Profile: 0.23 + 0.20 + 0.1176 + 0.0672 +
    // 0.24 + 0.18 = 1.0348. Compressor: 0.184 + 0.16 + 0.22 = 0.564. The profile total is not
    // clipped, so the ceiling lies at or above 1.0348.
    const auto scores = scored (target ("Dynamics", "Bus Compressor", "Fake Works", { "Threshold", "Ratio", "Attack", "Release" }));

    // Type words: token 0.20 x 1.15 and name 0.20; controls: 2 x 0.14 x 0.42 + 2 x 0.08 x 0.42;
    // threshold with ratio 0.24, attack with release 0.18.
    EXPECT_NEAR (scores.profile (measurementProfileDynamics), 1.0348f, tolerance);
    // Type words 0.16 x 1.15 + 0.16, and 0.22 with no limiter or gate evidence.
    EXPECT_NEAR (scores.subtype (measurementSubtypeCompressor), 0.564f, tolerance);
    EXPECT_EQ (guessProfileFromScores (scores), measurementProfileDynamics);
    EXPECT_EQ (guessSubtypeFromScores (scores, measurementProfileDynamics, measurementSubtypeNone), measurementSubtypeCompressor);
}

TEST (KeywordScoring, ScoringStartsAfreshButKeepsTheCategoryVerdict)
{
    ClassificationScores scores;
    scores.categoryProfile = measurementProfileTimeBased;
    scores.categorySubtype = measurementSubtypeReverb;
    scores.addToProfile (measurementProfileEq, 0.9f);
    scores.addToSubtype (measurementSubtypeChorus, 0.9f);

    // The old EQ and chorus scores must be wiped while the category fields survive. A second call
    // on the same scores then gives the same numbers as a fresh one.
    classifyByNames (target ("Rverb", "Room Verb", ""), scores);

    EXPECT_EQ (scores.categoryProfile, measurementProfileTimeBased);
    EXPECT_EQ (scores.categorySubtype, measurementSubtypeReverb);
    EXPECT_EQ (scores.profile (measurementProfileEq), 0.0f);
    EXPECT_EQ (scores.subtype (measurementSubtypeChorus), 0.0f);
    EXPECT_NEAR (scores.subtype (measurementSubtypeReverb), 0.72f, tolerance);
}

TEST (KeywordScoring, ScoresNeverPassTheCeilingHoweverManyControlsHit)
{
    TargetNames t = target ("EQ", "Mega EQ", "");

    // 40 bands with three controls each add 120 parameters, enough to push the EQ score to the
    // ceiling.
    for (int band = 1; band <= 40; ++band)
        for (auto* control : { " Gain", " Freq", " Q" })
            t.parameters.push_back ({ "Band " + juce::String (band) + control, "dB" });

    const auto scores = scored (t);

    EXPECT_FLOAT_EQ (scores.profile (measurementProfileEq), ClassificationScores::maxScore);

    for (const auto value : scores.profileScores)
        EXPECT_LE (value, ClassificationScores::maxScore);
    for (const auto value : scores.subtypeScores)
        EXPECT_LE (value, ClassificationScores::maxScore);

    // Additions are limited one by one: a score at the ceiling stays there.
    ClassificationScores full;
    // Adding 5.0 already reaches the ceiling. The next 0.1 is limited again instead of being added
    // to an unlimited total.
    full.addToProfile (measurementProfileEq, 5.0f);
    full.addToProfile (measurementProfileEq, 0.1f);
    EXPECT_FLOAT_EQ (full.profile (measurementProfileEq), ClassificationScores::maxScore);
}

TEST (KeywordScoring, ScoresWithoutASlotReadAsZeroAndIgnoreAdditions)
{
    ClassificationScores scores;

    // Generic, Spatial, Utility and the out-of-range -1 and 11 have no profile slot: additions are
    // dropped and reads give zero.
    for (const int profile : { (int) measurementProfileGeneric, (int) measurementProfileSpatial, (int) measurementProfileUtility, -1, 11 })
    {
        scores.addToProfile (profile, 0.5f);
        EXPECT_EQ (scores.profile (profile), 0.0f) << profile;
    }

    // None and Equalizer have no subtype slot either. The guess tests show that an EQ's subtype
    // comes from its profile alone.
    for (const int subtype : { (int) measurementSubtypeNone, (int) measurementSubtypeEqualizer, -1, 22 })
    {
        scores.addToSubtype (subtype, 0.5f);
        EXPECT_EQ (scores.subtype (subtype), 0.0f) << subtype;
    }

    for (const auto value : scores.profileScores)
        EXPECT_EQ (value, 0.0f);
    for (const auto value : scores.subtypeScores)
        EXPECT_EQ (value, 0.0f);

    // Every subtype with a score has a slot of its own.
    for (int subtype = measurementSubtypeCompressor; subtype <= measurementSubtypeRepair; ++subtype)
    {
        // Scores one subtype at a time and checks that every other subtype, None included, still
        // reads zero, so no two scored subtypes share a slot.
        ClassificationScores one;
        one.addToSubtype (subtype, 0.5f);

        for (int other = measurementSubtypeNone; other <= measurementSubtypeRepair; ++other)
            EXPECT_EQ (one.subtype (other), other == subtype ? 0.5f : 0.0f) << subtype << " / " << other;
    }
}

//==============================================================================
TEST (ScoreGuesses, ProfileIsGuessedOnlyWithAClearLead)
{
    using M = MeasurementProfile;

    struct Case
    {
        const char* what;
        ClassificationScores scores;
        int expected;
    };

    // A profile wins only at 0.44 or more and at least 0.07 ahead of the next; otherwise the guess
    // is Generic. Values above the ceiling are limited first, so 1.35 and 1.1 tie. Modulation is
    // the exception: an EQ close behind it (0.45 against 0.50) takes over, although the same gap
    // between EQ and Dynamics gives Generic. A weak EQ close behind (0.36 against 0.45) only
    // blocks the lead. An EQ far behind (0.30) leaves Modulation standing.
    const Case cases[] {
        { "no evidence", {}, M::measurementProfileGeneric },
        { "EQ alone", profileScores ({ { M::measurementProfileEq, 0.60f } }), M::measurementProfileEq },
        { "EQ below 0.44", profileScores ({ { M::measurementProfileEq, 0.43f } }), M::measurementProfileGeneric },
        { "EQ less than 0.07 ahead", profileScores ({ { M::measurementProfileEq, 0.50f }, { M::measurementProfileDynamics, 0.45f } }), M::measurementProfileGeneric },
        { "both at the ceiling after limiting", profileScores ({ { M::measurementProfileEq, 1.35f }, { M::measurementProfileDynamics, 1.1f } }), M::measurementProfileGeneric },
        { "modulation lead with a close EQ", profileScores ({ { M::measurementProfileModulation, 0.50f }, { M::measurementProfileEq, 0.45f } }), M::measurementProfileEq },
        { "modulation lead with a close but weak EQ", profileScores ({ { M::measurementProfileModulation, 0.45f }, { M::measurementProfileEq, 0.36f } }), M::measurementProfileGeneric },
        { "modulation lead with EQ far behind", profileScores ({ { M::measurementProfileModulation, 0.50f }, { M::measurementProfileEq, 0.30f } }), M::measurementProfileModulation },
    };

    for (const auto& c : cases)
        EXPECT_EQ (guessProfileFromScores (c.scores), c.expected) << c.what;

    // A modulation kind behind the lead lets EQ take over only when nearly level.
    auto chorus = profileScores ({ { M::measurementProfileModulation, 0.60f }, { M::measurementProfileEq, 0.56f } });
    // A scored chorus subtype narrows the takeover. EQ 0.04 behind still takes over. EQ 0.10
    // behind, written straight into its slot below, leaves Modulation.
    chorus.addToSubtype (measurementSubtypeChorus, 0.30f);
    EXPECT_EQ (guessProfileFromScores (chorus), M::measurementProfileEq);

    chorus.profileScores[(size_t) (M::measurementProfileEq - 1)] = 0.50f;
    EXPECT_EQ (guessProfileFromScores (chorus), M::measurementProfileModulation);
}

TEST (ScoreGuesses, SubtypeIsGuessedOnlyWithAClearLeadInsideTheProfile)
{
    struct Case
    {
        const char* what;
        ClassificationScores scores;
        int profile;
        int expected;
    };

    // 99 is no subtype, so a fallback result cannot be mistaken for a real pick.
    constexpr int fallback = 99;

    // A subtype wins only at 0.28 or more and at least 0.05 ahead. Reverb at 0.36 over delay at
    // 0.30 leads by 0.06 and wins; at 0.34 it leads by 0.04 and falls back. Only subtypes of the
    // given profile compete. The vibrato and repair rows check that the last subtype of each range
    // is reached. EQ needs no score, while Spatial and Generic fall back even with a high limiter
    // score.
    const Case cases[] {
        { "limiter less than 0.05 ahead", subtypeScores ({ { measurementSubtypeLimiter, 0.30f }, { measurementSubtypeCompressor, 0.27f } }), measurementProfileDynamics, fallback },
        { "limiter alone", subtypeScores ({ { measurementSubtypeLimiter, 0.40f } }), measurementProfileDynamics, measurementSubtypeLimiter },
        { "leader below 0.28", subtypeScores ({ { measurementSubtypeLimiter, 0.27f } }), measurementProfileDynamics, fallback },
        { "reverb clearly ahead of delay", subtypeScores ({ { measurementSubtypeDelay, 0.30f }, { measurementSubtypeReverb, 0.36f } }), measurementProfileTimeBased, measurementSubtypeReverb },
        { "reverb not clearly ahead", subtypeScores ({ { measurementSubtypeDelay, 0.30f }, { measurementSubtypeReverb, 0.34f } }), measurementProfileTimeBased, fallback },
        { "scores of another profile do not count", subtypeScores ({ { measurementSubtypeReverb, 0.9f } }), measurementProfileDynamics, fallback },
        { "vibrato last among modulation kinds", subtypeScores ({ { measurementSubtypeVibrato, 0.5f } }), measurementProfileModulation, measurementSubtypeVibrato },
        { "repair last among restoration kinds", subtypeScores ({ { measurementSubtypeRepair, 0.5f }, { measurementSubtypeDehum, 0.4f } }), measurementProfileRestoration, measurementSubtypeRepair },
        { "no evidence", {}, measurementProfilePitch, fallback },
        { "EQ is always an equalizer", {}, measurementProfileEq, measurementSubtypeEqualizer },
        { "outside the scored profiles", subtypeScores ({ { measurementSubtypeLimiter, 0.9f } }), measurementProfileSpatial, fallback },
        { "generic", subtypeScores ({ { measurementSubtypeLimiter, 0.9f } }), measurementProfileGeneric, fallback },
    };

    for (const auto& c : cases)
        EXPECT_EQ (guessSubtypeFromScores (c.scores, c.profile, fallback), c.expected) << c.what;
}
} // namespace keyword_scoring_test
