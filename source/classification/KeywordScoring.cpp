/*
 * Turns a plug-in's texts into keyword scores and reads profile and subtype guesses back out of
 * them. classifyByNames zeroes the scores, normalises each text and matches it against two static
 * keyword tables at a per-text weight. Hits on the name table are counted per group in a
 * KeywordHitCounts array, and applyCoOccurrenceRules then adds bonuses for combinations of those
 * counts. guessProfileFromScores and guessSubtypeFromScores only read the finished
 * ClassificationScores. They return a value only when one score leads clearly, and otherwise fall
 * back to Generic or the caller's default.
 */
#include "classification/KeywordScoring.h"

#include "classification/MeasurementClassification.h"

#include <algorithm>
#include <vector>

namespace
{
/** Slot of a subtype in ClassificationScores::subtypeScores, -1 when it has none. */
int subtypeSlot (int subtype) noexcept
{
    // Following the slot order documented in ClassificationScores, Delay and Reverb take slots 0
    // and 1. Subtypes 2..7 keep their own number as their slot, and 10..21 move down two, so Pitch
    // Shifter (10) lands in slot 8 and Repair (21) in slot 19, the last of 20. Any other value,
    // including None and Equalizer, gets -1, which callers treat as having no score.
    if (subtype == measurementSubtypeDelay)
        return 0;
    if (subtype == measurementSubtypeReverb)
        return 1;
    if (subtype >= measurementSubtypeCompressor && subtype <= measurementSubtypeExciter)
        return subtype;
    if (subtype >= measurementSubtypePitchShifter && subtype <= measurementSubtypeRepair)
        return subtype - 2;

    return -1;
}

bool hasProfileScore (int profile) noexcept
{
    // Profiles 1..7 index profileScores at profile - 1; any value outside that range has no score.
    return profile >= measurementProfileEq && profile <= measurementProfileRestoration;
}

void addLimited (float& score, float amount) noexcept
{
    // The clamp runs on every addition rather than once at the end. A run of hits therefore
    // saturates at maxScore (1.35), and a negative amount can never take a score below 0.
    score = juce::jlimit (0.0f, ClassificationScores::maxScore, score + amount);
}

/** A keyword group and what a hit adds, before the text's weight: a profile and, optionally, a subtype. */
struct KeywordGroup
{
    // These are rewritten by normalised() when the table is built, so matching never has to
    // normalise a table keyword again.
    juce::StringArray keywords; // normalised once
    // Generic with a 0 amount means the group scores no profile, because addToProfile ignores
    // values outside 1..7.
    int profile;
    float profileAmount;
    // None leaves every subtype untouched, because addToSubtype ignores a value without a slot.
    int subtype = measurementSubtypeNone;
    float subtypeAmount = 0.0f;
};

// Takes the groups by value and rewrites each keyword in place, so "pro-r" becomes " pro r ".
// Different spellings can end up identical, which only repeats a test.
std::vector<KeywordGroup> normalised (std::vector<KeywordGroup> groups)
{
    for (auto& group : groups)
        for (auto& keyword : group.keywords)
            keyword = normaliseKeywordText (keyword);

    return groups;
}

// The table is built on the first call as a function-local static, so its initialisation is
// thread-safe, and it is only read afterwards. A group's position is its identity: group k sits at
// index k - 1 of KeywordHitCounts, and applyCoOccurrenceRules refers to groups by number.
// Inserting or reordering a group therefore silently changes those rules. A keyword may appear in
// several groups ("ceiling", "presence", "space"), and a text containing it then hits each of
// those groups.
const std::vector<KeywordGroup>& nameGroups()
{
    static const auto groups = normalised ({
        { { "eq", "equalizer", "equaliser", "filter", "band", "bell", "shelf", "notch", "cutoff", "highpass", "lowpass", "hipass", "lopass", "frequency", "freq" }, measurementProfileEq, 0.14f },
        { { "gain", "boost", "cut" }, measurementProfileEq, 0.10f },
        { { "q", "bandwidth", "resonance", "reso" }, measurementProfileEq, 0.12f },
        { { "low", "lows", "lowmid", "mid", "mids", "highmid", "high", "highs", "bass", "treble", "presence" }, measurementProfileEq, 0.09f },
        { { "threshold", "thresh" }, measurementProfileDynamics, 0.14f },
        { { "ratio", "range" }, measurementProfileDynamics, 0.14f },
        { { "attack", "atk" }, measurementProfileDynamics, 0.08f },
        { { "release", "rel" }, measurementProfileDynamics, 0.08f },
        { { "knee", "soft" }, measurementProfileDynamics, 0.08f },
        { { "makeup", "ceiling" }, measurementProfileDynamics, 0.08f },
        { { "limit", "limiter", "maxim", "ceiling", "lookahead" }, measurementProfileGeneric, 0.0f, measurementSubtypeLimiter, 0.12f },
        { { "gate", "expander", "hold" }, measurementProfileGeneric, 0.0f, measurementSubtypeGateExpander, 0.12f },
        { { "satur", "drive", "distort", "tube", "tape", "bias", "warmth" }, measurementProfileHarmonic, 0.14f, measurementSubtypeSaturator, 0.14f },
        { { "clip", "ceiling", "hardness" }, measurementProfileHarmonic, 0.10f, measurementSubtypeClipper, 0.16f },
        { { "exciter", "air", "sparkle", "presence" }, measurementProfileHarmonic, 0.10f, measurementSubtypeExciter, 0.16f },
        { { "delay", "echo", "repeat", "tap" }, measurementProfileTimeBased, 0.11f, measurementSubtypeDelay, 0.15f },
        { { "sync", "tempo", "division", "ping", "pong" }, measurementProfileTimeBased, 0.08f, measurementSubtypeDelay, 0.12f },
        { { "feedback", "regen" }, measurementProfileTimeBased, 0.12f, measurementSubtypeDelay, 0.15f },
        { { "reverb", "verb", "decay", "tail", "rt60", "ambience", "space", "distance", "brightness", "propagation", "pro r", "pro-r", "pro r2", "pro-r2", "pror", "pror2" }, measurementProfileTimeBased, 0.11f, measurementSubtypeReverb, 0.15f },
        { { "predelay", "pre delay" }, measurementProfileTimeBased, 0.09f, measurementSubtypeReverb, 0.12f },
        { { "room", "hall", "plate", "chamber", "size", "space", "distance" }, measurementProfileTimeBased, 0.08f, measurementSubtypeReverb, 0.11f },
        { { "diffusion", "early", "late", "damp", "damping", "brightness", "character" }, measurementProfileTimeBased, 0.09f, measurementSubtypeReverb, 0.12f },
        { { "pitch", "shift", "transpose", "octave", "semitone", "cents", "formant" }, measurementProfilePitch, 0.14f, measurementSubtypePitchShifter, 0.16f },
        { { "retune", "correct", "humanize", "scale", "key" }, measurementProfilePitch, 0.12f, measurementSubtypePitchCorrector, 0.18f },
        { { "harmon", "voice", "voices", "interval" }, measurementProfilePitch, 0.10f, measurementSubtypeHarmonizer, 0.18f },
        { { "rate", "speed" }, measurementProfileModulation, 0.08f },
        { { "depth", "intensity" }, measurementProfileModulation, 0.08f },
        { { "spread", "width", "image" }, measurementProfileModulation, 0.06f },
        { { "flanger", "manual", "jet" }, measurementProfileModulation, 0.14f, measurementSubtypeFlanger, 0.18f },
        { { "phaser", "stage", "stages" }, measurementProfileModulation, 0.14f, measurementSubtypePhaser, 0.18f },
        { { "tremolo", "chop" }, measurementProfileModulation, 0.14f, measurementSubtypeTremolo, 0.18f },
        { { "vibrato" }, measurementProfileModulation, 0.14f, measurementSubtypeVibrato, 0.18f },
        { { "chorus", "ensemble", "detune" }, measurementProfileModulation, 0.14f, measurementSubtypeChorus, 0.18f },
        { { "denoise", "noise", "hiss", "learn", "profile", "reduction" }, measurementProfileRestoration, 0.18f, measurementSubtypeDenoise, 0.18f },
        { { "dehum", "hum", "50hz", "60hz" }, measurementProfileRestoration, 0.16f, measurementSubtypeDehum, 0.18f },
        { { "declick", "click", "crackle", "pop" }, measurementProfileRestoration, 0.16f, measurementSubtypeDeclick, 0.18f },
        { { "repair", "artifact", "sensitivity", "focus" }, measurementProfileRestoration, 0.14f, measurementSubtypeRepair, 0.18f },
    });

    // Ties this table to nameKeywordGroupCount, which sizes the hit-count array.
    jassert ((int) groups.size() == nameKeywordGroupCount);
    return groups;
}

// Matched only by scorePluginTypeKeywords. Its hits are never counted, so the co-occurrence rules
// do not see them.
const std::vector<KeywordGroup>& pluginTypeGroups()
{
    static const auto groups = normalised ({
        // "comp" last, after the longer words that contain it as a word of their own.
        { { "compressor", "compression", "compander", "dynamic", "dynamics", "leveler", "leveller", "comp" }, measurementProfileDynamics, 0.20f, measurementSubtypeCompressor, 0.16f },
        { { "limiter", "maximizer", "maximiser", "maxim" }, measurementProfileDynamics, 0.14f, measurementSubtypeLimiter, 0.18f },
        { { "gate", "expander" }, measurementProfileDynamics, 0.14f, measurementSubtypeGateExpander, 0.18f },
        { { "reverb", "verb", "plate", "hall", "room", "chamber", "ambience", "propagation", "pro r", "pro-r", "pro r2", "pro-r2", "pror", "pror2" }, measurementProfileTimeBased, 0.18f, measurementSubtypeReverb, 0.22f },
    });

    return groups;
}

/** The group's keywords are normalised already, so the test is a plain search of the padded text. */
bool groupHits (const KeywordGroup& group, const juce::String& normalisedText)
{
    // Keywords are padded with blanks just as the text is, so " q " matches the word Q but not
    // "quality". An empty keyword, left by one with no letter or digit, is skipped because it
    // would be contained in every text.
    return std::any_of (group.keywords.begin(), group.keywords.end(), [&] (const juce::String& keyword)
        { return keyword.isNotEmpty() && normalisedText.contains (keyword); });
}

void addGroup (const KeywordGroup& group, float w, ClassificationScores& scores)
{
    // Both amounts are scaled by the text's weight. Group 16 on the name (weight 1.0) adds 0.11 to
    // Time-Based and 0.15 to Delay; on a parameter name (weight 0.42) it adds only about 0.046 and
    // 0.063.
    scores.addToProfile (group.profile, group.profileAmount * w);
    scores.addToSubtype (group.subtype, group.subtypeAmount * w);
}

// Reads the hit counts totalled over all texts, so it must run after every text has been scored.
// Group numbers follow nameGroups: 1 is EQ words, 2 gain words, 3 Q words, 4 band names, and so
// on.
void applyCoOccurrenceRules (const KeywordHitCounts& hits, ClassificationScores& s)
{
    const auto n = [&hits] (int group)
    { return hits[(size_t) (group - 1)]; };

    // Example: parameters "Band 1 Gain" and "Band 2 Gain" each hit groups 1 and 2 once, so n(1) =
    // n(2) = 2 and EQ gains 0.22. Adding "Band 1 Q" makes n(1) = 3 and n(3) = 1, which adds 0.18.
    // The four-group total of 6 then adds a further 0.16.
    if (n (1) >= 2)
    {
        if (n (2) >= 2)
            s.addToProfile (measurementProfileEq, 0.22f);
        if (n (3) >= 1)
            s.addToProfile (measurementProfileEq, 0.18f);
    }

    if (n (4) >= 2 && n (2) >= 1)
        s.addToProfile (measurementProfileEq, 0.20f);
    if (n (2) >= 3)
        s.addToProfile (measurementProfileEq, 0.22f);
    if (n (1) + n (2) + n (3) + n (4) >= 5)
        s.addToProfile (measurementProfileEq, 0.16f);

    if (n (5) >= 1 && n (6) >= 1)
        s.addToProfile (measurementProfileDynamics, 0.24f);
    if (n (7) >= 1 && n (8) >= 1)
        s.addToProfile (measurementProfileDynamics, 0.18f);
    if (n (11) >= 1 && n (10) >= 1)
        s.addToSubtype (measurementSubtypeLimiter, 0.18f);
    if (n (12) >= 1 && n (8) >= 1)
        s.addToSubtype (measurementSubtypeGateExpander, 0.18f);

    // Must run after the limiter and gate rules above, because it reads their results. Compressor
    // becomes the default kind for a Dynamics score of at least 0.26, unless Limiter or Gate /
    // Expander has already reached 0.28.
    if (s.subtype (measurementSubtypeLimiter) < 0.28f && s.subtype (measurementSubtypeGateExpander) < 0.28f
        && s.profile (measurementProfileDynamics) >= 0.26f)
        s.addToSubtype (measurementSubtypeCompressor, 0.22f);

    // Saturation words alone favour Saturator, and saturation words together with clip words
    // favour Clipper. Saturation words with exciter words but no clip words add to neither.
    if (n (13) >= 1 && n (14) == 0 && n (15) == 0)
        s.addToSubtype (measurementSubtypeSaturator, 0.20f);
    else if (n (14) >= 1 && n (13) >= 1)
        s.addToSubtype (measurementSubtypeClipper, 0.16f);

    if (n (15) >= 1 && n (1) >= 1)
        s.addToSubtype (measurementSubtypeExciter, 0.14f);

    if (n (16) >= 1 && n (18) >= 1)
    {
        s.addToProfile (measurementProfileTimeBased, 0.24f);
        s.addToSubtype (measurementSubtypeDelay, 0.24f);
    }

    if (n (19) >= 1 && (n (20) >= 1 || n (21) >= 1 || n (22) >= 1))
    {
        s.addToProfile (measurementProfileTimeBased, 0.24f);
        s.addToSubtype (measurementSubtypeReverb, 0.24f);
    }

    // Correction and harmony words count toward Pitch only when pitch words are also present.
    if (n (23) >= 1)
    {
        if (n (24) >= 1 || n (25) >= 1)
            s.addToProfile (measurementProfilePitch, 0.20f);
        if (n (24) >= 1)
            s.addToSubtype (measurementSubtypePitchCorrector, 0.18f);
        if (n (25) >= 1)
            s.addToSubtype (measurementSubtypeHarmonizer, 0.18f);
    }

    // Works like the compressor rule: it runs after the two additions above and makes Pitch
    // Shifter the default kind for a Pitch score of at least 0.24.
    if (s.subtype (measurementSubtypePitchCorrector) < 0.24f && s.subtype (measurementSubtypeHarmonizer) < 0.24f
        && s.profile (measurementProfilePitch) >= 0.24f)
        s.addToSubtype (measurementSubtypePitchShifter, 0.18f);

    if (n (26) >= 1 && n (27) >= 1)
        s.addToProfile (measurementProfileModulation, 0.22f);
    if (n (33) >= 1 && n (28) >= 1)
        s.addToSubtype (measurementSubtypeChorus, 0.18f);
    if (n (29) >= 1 && n (18) >= 1)
        s.addToSubtype (measurementSubtypeFlanger, 0.18f);
    if (n (30) >= 1 && n (1) >= 1)
        s.addToSubtype (measurementSubtypePhaser, 0.18f);
    if (n (31) >= 1 && n (26) >= 1)
        s.addToSubtype (measurementSubtypeTremolo, 0.18f);
    if (n (32) >= 1 && n (26) >= 1)
        s.addToSubtype (measurementSubtypeVibrato, 0.18f);

    // Restoration gains here only when noise words appear together with hum, click or repair
    // words.
    if (n (34) >= 1 && (n (35) >= 1 || n (36) >= 1 || n (37) >= 1))
        s.addToProfile (measurementProfileRestoration, 0.18f);
}

/** The subtypes a profile chooses among, in the order that settles ties. */
struct SubtypeCandidates
{
    std::array<int, 5> subtypes {};
    // Only the first count entries of subtypes are meaningful; the rest stay 0.
    int count = 0;
};

// Equalizer is absent because guessSubtypeFromScores answers EQ before asking. Any other profile
// outside Dynamics..Restoration gets count 0, and the caller then keeps its default.
SubtypeCandidates subtypeCandidates (int profile) noexcept
{
    switch (profile)
    {
        case measurementProfileDynamics: return { { measurementSubtypeCompressor, measurementSubtypeLimiter, measurementSubtypeGateExpander }, 3 };
        case measurementProfileHarmonic: return { { measurementSubtypeSaturator, measurementSubtypeClipper, measurementSubtypeExciter }, 3 };
        case measurementProfileTimeBased: return { { measurementSubtypeDelay, measurementSubtypeReverb }, 2 };
        case measurementProfilePitch: return { { measurementSubtypePitchShifter, measurementSubtypePitchCorrector, measurementSubtypeHarmonizer }, 3 };
        case measurementProfileModulation: return { { measurementSubtypeChorus, measurementSubtypeFlanger, measurementSubtypePhaser, measurementSubtypeTremolo, measurementSubtypeVibrato }, 5 };
        case measurementProfileRestoration: return { { measurementSubtypeDenoise, measurementSubtypeDehum, measurementSubtypeDeclick, measurementSubtypeRepair }, 4 };
        default: return {};
    }
}

float limitToUnit (float x) noexcept { return juce::jlimit (0.0f, 1.0f, x); }
} // namespace

//==============================================================================
float ClassificationScores::profile (int measurementProfile) const noexcept
{
    // Returns the raw score, which can reach maxScore; callers that need 0..1 clamp it themselves.
    return hasProfileScore (measurementProfile) ? profileScores[(size_t) (measurementProfile - 1)] : 0.0f;
}

float ClassificationScores::subtype (int measurementSubtype) const noexcept
{
    const auto slot = subtypeSlot (measurementSubtype);
    return slot >= 0 ? subtypeScores[(size_t) slot] : 0.0f;
}

void ClassificationScores::addToProfile (int measurementProfile, float amount) noexcept
{
    if (hasProfileScore (measurementProfile))
        addLimited (profileScores[(size_t) (measurementProfile - 1)], amount);
}

void ClassificationScores::addToSubtype (int measurementSubtype, float amount) noexcept
{
    const auto slot = subtypeSlot (measurementSubtype);

    if (slot >= 0)
        addLimited (subtypeScores[(size_t) slot], amount);
}

void ClassificationScores::zeroScores() noexcept
{
    profileScores.fill (0.0f);
    subtypeScores.fill (0.0f);
}

//==============================================================================
juce::String normaliseKeywordText (const juce::String& text)
{
    // Built as characters and made a text once: appending to a String scans it for its end.
    std::vector<juce::juce_wchar> result;
    // Every character takes at least one UTF-8 byte, so the byte count plus the two padding blanks
    // bounds the output and the vector never reallocates.
    result.reserve (text.getNumBytesAsUTF8() + 2);
    // The leading blank also guarantees that result.back() exists at the first separator, so runs
    // of separators collapse into one blank without a size check.
    result.push_back (' ');

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (juce::CharacterFunctions::isLetterOrDigit (c))
            result.push_back (juce::CharacterFunctions::toLowerCase (c));
        else if (result.back() != ' ')
            result.push_back (' ');
    }

    // Only the leading blank is present, so the text had no letter or digit.
    if (result.size() == 1)
        return {};

    // A text ending in a letter or digit gets its closing blank here; one ending in separators
    // already has it. For example, "Hi-Pass  Freq" becomes " hi pass freq ".
    if (result.back() != ' ')
        result.push_back (' ');

    return juce::String (juce::CharPointer_UTF32 (result.data()), result.size());
}

bool containsKeyword (const juce::String& normalisedText, const juce::String& keyword)
{
    if (normalisedText.isEmpty())
        return false;

    // Normalises the keyword on every call, unlike the table keywords, which are normalised once.
    const auto normalisedKeyword = normaliseKeywordText (keyword);
    return normalisedKeyword.isNotEmpty() && normalisedText.contains (normalisedKeyword);
}

bool containsAnyKeyword (const juce::String& normalisedText, const juce::StringArray& keywords)
{
    for (const auto& keyword : keywords)
        if (containsKeyword (normalisedText, keyword))
            return true;

    return false;
}

void scoreNameKeywords (const juce::String& text, float w, ClassificationScores& scores, KeywordHitCounts& hits)
{
    const auto normalisedText = normaliseKeywordText (text);

    if (normalisedText.isEmpty())
        return;

    const auto& groups = nameGroups();

    for (size_t k = 0; k < groups.size(); ++k)
    {
        // A group counts once per text however many of its keywords match, so a parameter named
        // "EQ Filter" adds group 1's amount and hit count only once.
        if (groupHits (groups[k], normalisedText))
        {
            // Hits accumulate across every text scored into the same array. k is zero-based, so
            // this entry counts group k + 1.
            ++hits[k];
            addGroup (groups[k], w, scores);
        }
    }
}

void scorePluginTypeKeywords (const juce::String& text, float w, ClassificationScores& scores)
{
    const auto normalisedText = normaliseKeywordText (text);

    if (normalisedText.isEmpty())
        return;

    for (const auto& group : pluginTypeGroups())
        if (groupHits (group, normalisedText))
            addGroup (group, w, scores);
}

void classifyByNames (const TargetNames& target, ClassificationScores& scores)
{
    // Zeroing first makes repeated calls on the same scores object give the same result instead of
    // stacking.
    scores.zeroScores();
    KeywordHitCounts hits {};

    // The weights rank the texts: category token 1.2, name 1.0, maker 0.25, parameter names 0.42
    // and parameter labels 0.16. A keyword in the category therefore counts almost three times as
    // much as the same keyword in one parameter name.
    scoreNameKeywords (target.categoryToken, 1.2f, scores, hits);
    scoreNameKeywords (target.name, 1.0f, scores, hits);
    scoreNameKeywords (target.maker.trim(), 0.25f, scores, hits);

    // The category token and name are also matched against the plug-in type table; parameters
    // never are.
    scorePluginTypeKeywords (target.categoryToken, 1.15f, scores);
    scorePluginTypeKeywords (target.name, 1.0f, scores);

    for (const auto& parameter : target.parameters)
    {
        // Only the first 64 characters of a parameter name are scored.
        scoreNameKeywords (parameter.name.substring (0, 64), 0.42f, scores, hits);
        scoreNameKeywords (parameter.label, 0.16f, scores, hits);
    }

    // Must come after every text, because the rules read the totalled hits and the scores built so
    // far.
    applyCoOccurrenceRules (hits, scores);
}

//==============================================================================
int guessProfileFromScores (const ClassificationScores& scores) noexcept
{
    // Scores can reach 1.35, so they are clamped to 0..1 before comparing; a leader above 1 gains
    // no extra margin from the excess.
    std::array<float, ClassificationScores::profileCount> values {};
    std::transform (scores.profileScores.begin(), scores.profileScores.end(), values.begin(), limitToUnit);

    // A later profile takes the lead only when strictly higher: the earlier one wins ties.
    size_t leader = 0;
    for (size_t i = 1; i < values.size(); ++i)
        if (values[i] > values[leader])
            leader = i;

    auto runnerUp = 0.0f;
    for (size_t i = 0; i < values.size(); ++i)
        if (i != leader)
            runnerUp = std::max (runnerUp, values[i]);

    // profileScores holds profile p at index p - 1, so index 0 is profile 1, EQ.
    const auto leaderProfile = (int) leader + 1;
    const auto lead = values[leader];
    const auto e = values[(size_t) (measurementProfileEq - 1)];
    const auto m = values[(size_t) (measurementProfileModulation - 1)];
    // The strongest modulation kind. It separates a Modulation score backed by chorus, flanger and
    // similar words from one built on rate and depth words alone.
    const auto s = std::max ({ limitToUnit (scores.subtype (measurementSubtypeChorus)),
        limitToUnit (scores.subtype (measurementSubtypeFlanger)),
        limitToUnit (scores.subtype (measurementSubtypePhaser)),
        limitToUnit (scores.subtype (measurementSubtypeTremolo)),
        limitToUnit (scores.subtype (measurementSubtypeVibrato)) });

    // Rate and depth words are common on EQs too: a modulation lead without a modulation
    // kind behind it yields to a close EQ score.
    if (leaderProfile == measurementProfileModulation)
    {
        // Example: Modulation leads at 0.45 with s = 0.10 and EQ at 0.36. EQ is within 0.10 of the
        // lead, so eqClose holds, but 0.36 < 0.40 gives Generic; with EQ at 0.42 the result would
        // be EQ. Without a close EQ, a Modulation score below 0.38 gives Generic, and a higher one
        // falls through to the general rule.
        if (s < 0.20f)
        {
            const auto eqClose = e >= 0.26f && e >= lead - 0.10f;

            if (eqClose)
                return e >= 0.40f ? measurementProfileEq : measurementProfileGeneric;

            if (m < 0.38f)
                return measurementProfileGeneric;
        }
        else if (e >= 0.34f && e >= lead - 0.05f)
        {
            return measurementProfileEq;
        }
    }

    // Example: a lead of 0.50 over a runner-up of 0.45 fails the 0.07 margin and gives Generic;
    // 0.50 over 0.42 returns the leader.
    return (lead >= 0.44f && lead >= runnerUp + 0.07f) ? leaderProfile : measurementProfileGeneric;
}

int guessSubtypeFromScores (const ClassificationScores& scores, int profile, int defaultSubtype) noexcept
{
    // An EQ always gets the single Equalizer subtype, whatever the scores say.
    if (profile == measurementProfileEq)
        return measurementSubtypeEqualizer;

    const auto candidates = subtypeCandidates (profile);

    if (candidates.count == 0)
        return defaultSubtype;

    // The default stays the leader until a candidate scores above 0, so all-zero scores return it.
    auto leader = defaultSubtype;
    auto leaderValue = 0.0f;
    auto runnerUpValue = 0.0f;

    for (int i = 0; i < candidates.count; ++i)
    {
        const auto candidate = candidates.subtypes[(size_t) i];
        const auto value = scores.subtype (candidate);

        // Only a strictly higher value takes the lead. An equal value becomes the runner-up, and
        // the leader then fails the 0.05 margin.
        if (value > leaderValue)
        {
            runnerUpValue = leaderValue;
            leader = candidate;
            leaderValue = value;
        }
        else if (value > runnerUpValue)
        {
            runnerUpValue = value;
        }
    }

    // Example: Compressor 0.40 over Limiter 0.38 returns the default because 0.40 < 0.43, while
    // Compressor 0.40 over 0.30 returns Compressor.
    return (leaderValue < 0.28f || leaderValue < runnerUpValue + 0.05f) ? defaultSubtype : leader;
}
