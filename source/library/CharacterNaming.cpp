/*
 * Names a measured state's character from its readings. characterInputsFromEntry copies a library
 * entry into CharacterInputs, marks which of the five areas (tone, level, colour, space, cost)
 * hold a measured figure, and turns the probe summary into ProbePhraseFlags. describeCharacter
 * then passes every float reading through finiteReading. It picks a delay, reverb or area-based
 * title with trait words and appends the mapped-controls sentence. Area scores are weighted sums
 * of ramps clamped to 0..1, and the highest area names the title unless it stays under 32. Phrase
 * handling splits text at line breaks and bullets, keeps lines holding a known trait phrase, and
 * sets flags from a fixed rule table.
 */
#include "library/CharacterNaming.h"

#include "classification/MeasurementClassification.h"
#include "library/DiagnosisNumbers.h"
#include "library/MeasuredFigures.h"
#include "library/SentenceJoining.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
using namespace diagnosisNumbers;

/** A copy of the inputs whose readings are all finite. */
CharacterInputs withFiniteReadings (CharacterInputs in)
{
    // Every float field of CharacterInputs is listed here; delayTapCount is an int and passes
    // unchanged. A float field added to the struct reaches scoring unfiltered unless it is added
    // to this list.
    for (auto* reading : { &in.responseSpanDb, &in.resonanceGainDb, &in.estimatedRatio, &in.kneeWidthEstimateDb, &in.makeupGainEstimateDb, &in.thdPercent, &in.imdPercent, &in.aliasRatioPercent, &in.driveCompressionDb, &in.stereoCorrelation, &in.stereoWidth, &in.interChannelDelayMs, &in.latencyMs, &in.realtimeLoadPercent, &in.delayTimeMs, &in.delayFeedbackPercent, &in.delayDampingDb, &in.delayModulationRateHz, &in.delayModulationDepthMs, &in.delayToneStabilityPercent, &in.reverbPreDelayMs, &in.reverbDecay60Ms, &in.reverbDensity, &in.reverbDampingDb, &in.reverbLateEnergyPercent })
        *reading = finiteReading (*reading);

    return in;
}

//==============================================================================
const juce::StringArray& knownTraitPhrases()
{
    // All lower case, since isKnownTraitPhrase lower-cases the text before matching substrings. A
    // flag text of phraseFlagRules that is missing here, such as "darker", only counts on a line
    // that also holds one of these, because lines are filtered by this list first.
    static const juce::StringArray phrases { "upward step", "downward step", "stays subtle", "pushes the", "pushes around", "rotates phase", "overall level", "tightens level control", "eases level control", "harmonic residue", "operational cost", "bottom-weighted", "top-weighted", "fairly focused", "stays broad rather than narrow", "do not feel symmetric", "one direction is noticeably stronger", "boost stays broader than cut", "boost stays tighter than cut", "phase swing grows more in one direction" };
    return phrases;
}

// Plain substring search, case-sensitive, so callers pass lower-cased text; an empty phrase list
// gives false.
bool containsAny (const juce::String& lowerText, const juce::StringArray& phrases)
{
    for (const auto& phrase : phrases)
        if (lowerText.contains (phrase))
            return true;

    return false;
}

// Strips repeated dash bullets with their spacing: "- - boost" gives "boost", and a lone "-" gives
// an empty phrase.
juce::String withoutLeadingDashes (juce::String phrase)
{
    phrase = phrase.trim();

    while (phrase.startsWithChar ('-'))
        phrase = phrase.substring (1).trim();

    return phrase;
}

/** Which texts in a lower-cased phrase set which flag. */
struct PhraseFlagRule
{
    // A pointer to member, so one loop can set any flag from the table.
    bool ProbePhraseFlags::*flag;
    juce::StringArray texts;
};

const std::vector<PhraseFlagRule>& phraseFlagRules()
{
    // One phrase may set several flags: "overall level" sets both levelShift and levelHandling.
    // lowBias and topBias can both be set; describeMappedControls then names only the low bias.
    static const std::vector<PhraseFlagRule> rules {
        { &ProbePhraseFlags::levelShift, { "overall level" } },
        { &ProbePhraseFlags::lowBias, { "bottom-weighted", "low band hardest", "darker" } },
        { &ProbePhraseFlags::topBias, { "top-weighted", "air band hardest", "presence band hardest", "brighter" } },
        { &ProbePhraseFlags::focused, { "fairly focused" } },
        { &ProbePhraseFlags::broad, { "stays broad rather than narrow" } },
        { &ProbePhraseFlags::phaseShift, { "rotates phase", "phase swing" } },
        { &ProbePhraseFlags::levelHandling, { "tightens level control", "eases level control", "overall level" } },
        { &ProbePhraseFlags::colourShift, { "harmonic residue" } },
        { &ProbePhraseFlags::costShift, { "operational cost" } },
        { &ProbePhraseFlags::feelAsymmetry, { "do not feel symmetric", "one direction is noticeably stronger" } },
        { &ProbePhraseFlags::shapeAsymmetry, { "boost stays broader than cut", "boost stays tighter than cut" } },
    };
    return rules;
}

//==============================================================================
enum CharacterArea
{
    // The order is the index into areaMeasured, AreaScores and the array returned by
    // characterAreaScores, so it must match the figure groups in characterInputsFromEntry.
    areaTone = 0,
    areaLevel,
    areaColour,
    areaSpace,
    areaCost,
    areaCount
};

using AreaScores = std::array<float, areaCount>;

/**
    0..1: how strongly the state bends the waveform, from its THD or, where a saturation trace
    measured no THD, from how far its drive moves the gain between the quietest and the hottest
    1 kHz step (0.1 dB clean, 6 dB or more in either direction full). The stronger reading
    counts, so the two never add up.
*/
float harmonicShare (const CharacterInputs& in)
{
    // Each ramp runs 0..1: THD 0.05 % gives 0 and 6 % gives 1. A drive change of -3 dB gives (3 -
    // 0.1) / 5.9 ≈ 0.49. With THD 1 % ((1 - 0.05) / 5.95 ≈ 0.16), the drive's 0.49 is taken.
    return std::max (clamp01 ((in.thdPercent - 0.05f) / 5.95f), clamp01 ((std::abs (in.driveCompressionDb) - 0.1f) / 5.9f));
}

AreaScores areaScores (const CharacterInputs& in)
{
    // Without a snapshot every score is 0, even for areas marked measured.
    if (! in.hasMetricSnapshot)
        return {};

    // The level, colour, space and cost weights each total 100, but tone tops out at 58 + 26 = 84.
    // It is 0 without a reference. A response span of 9.5 dB adds 58 × 8.5 / 17 = 29.
    const auto tone = in.hasReference ? 58.0f * clamp01 ((in.responseSpanDb - 1.0f) / 17.0f) + 26.0f * clamp01 ((std::abs (in.resonanceGainDb) - 0.8f) / 11.2f) : 0.0f;
    const auto level = 64.0f * clamp01 ((in.estimatedRatio - 1.1f) / 10.9f) + 22.0f * clamp01 ((in.kneeWidthEstimateDb - 0.5f) / 11.5f) + 14.0f * clamp01 ((std::abs (in.makeupGainEstimateDb) - 0.5f) / 11.5f);
    const auto colour = 58.0f * harmonicShare (in) + 12.0f * clamp01 ((in.imdPercent - 8.0f) / 152.0f) + 30.0f * clamp01 ((in.aliasRatioPercent - 0.05f) / 3.95f);
    // Space starts from decorrelation: a correlation of 1 gives a negative ramp and so 0, while
    // -0.1 gives (1.1 - 0.03) / 1.07 = 1 and the full 54.
    const auto space = 54.0f * clamp01 ((1.0f - in.stereoCorrelation - 0.03f) / 1.07f) + 28.0f * clamp01 ((in.stereoWidth - 0.08f) / 1.42f) + 18.0f * clamp01 ((std::abs (in.interChannelDelayMs) - 0.02f) / 1.98f);
    const auto cost = 58.0f * clamp01 ((in.latencyMs - 0.3f) / 23.7f) + 42.0f * clamp01 ((in.realtimeLoadPercent - 5.0f) / 80.0f);

    AreaScores scores { clampScore (tone), clampScore (level), clampScore (colour), clampScore (space), clampScore (cost) };

    // Zeroed after scoring, so default readings of an unmeasured area can neither win dominance
    // nor yield a trait.
    for (size_t area = 0; area < scores.size(); ++area)
        if (! in.areaMeasured[area])
            scores[area] = 0.0f;

    return scores;
}

/** The area with the highest score; a later area wins only when strictly higher. */
int dominantArea (const AreaScores& scores)
{
    // Ties go to the earlier area in tone-to-cost order; all-zero scores give tone.
    int dominant = areaTone;

    for (int area = areaTone + 1; area < areaCount; ++area)
        if (scores[(size_t) area] > scores[(size_t) dominant])
            dominant = area;

    return dominant;
}

juce::String areaTitle (int area, const CharacterInputs& in, const AreaScores& scores)
{
    switch (area)
    {
        case areaTone:
            // The level score is checked before resonance, so a level score of 45 or more gives
            // the mixed title even with a strong resonance.
            if (scores[areaLevel] >= 45.0f)
                return "Tone-led and level-reactive";
            if (std::abs (in.resonanceGainDb) >= 8.0f)
                return "Focused tone shaper";
            return in.responseSpanDb >= 6.0f ? "Broad tone shaper" : "Light tone shaper";

        case areaLevel:
            if (in.latencyMs >= 4.0f)
                return "Level-led processor with buffered control";
            return in.kneeWidthEstimateDb >= 3.0f ? "Level-led processor with softer control" : "Level-led processor with direct control";

        case areaColour:
            if (in.aliasRatioPercent >= 1.0f)
                return "Color-led processor with gritty edge";
            return in.thdPercent >= 0.7f ? "Color-led processor with harmonic bias" : "Color-led processor";

        case areaSpace:
            if (in.stereoCorrelation < 0.0f)
                return "Space-led processor with mono risk";
            return std::abs (in.interChannelDelayMs) >= 0.15f ? "Space-led processor with timing spread" : "Space-led processor with stable width";

        default:
            // Reached only for the cost area, the last one.
            return in.latencyMs >= 8.0f ? "Heavy processor with buffered timing" : "Cost-heavy processor";
    }
}

juce::String areaTrait (int area, const CharacterInputs& in, float score)
{
    switch (area)
    {
        case areaTone:
            // Tone and level name nothing below 45. Colour, space and cost name a quiet trait
            // below their lower threshold, nothing in the middle band, and an active trait from 45
            // up.
            if (score < 45.0f)
                return {};
            if (std::abs (in.resonanceGainDb) >= 6.0f)
                return "focused contour";
            return in.responseSpanDb >= 6.0f ? "audible contour" : juce::String();

        case areaLevel:
            if (score < 45.0f)
                return {};
            return in.latencyMs >= 4.0f ? "buffered level control" : "level-reactive control";

        case areaColour:
            if (score < 25.0f)
                return "mostly clean";
            if (score < 45.0f)
                return {};
            return in.aliasRatioPercent >= 1.0f ? "gritty color" : "harmonic color";

        case areaSpace:
            if (score < 22.0f)
                return "little stereo motion";
            if (score < 45.0f)
                return {};
            return in.stereoCorrelation < 0.0f ? "mono-risk width" : "stereo-active";

        default:
            if (score < 30.0f)
                return "light footprint";
            if (score < 45.0f)
                return {};
            return in.latencyMs >= 8.0f ? "high latency" : "heavier load";
    }
}

juce::String titleWithTraits (const juce::String& title, const juce::StringArray& traits)
{
    // No traits leave the title as it is; otherwise the joined words follow "; ".
    const auto words = joinWithAnd (traits);
    return words.isEmpty() ? title : title + "; " + words;
}

juce::String delayCharacter (const CharacterInputs& in)
{
    juce::String title ("Short echo processor with direct repeats");

    // The first matching test wins, so a 0.2 ms wobble at 0.5 Hz names the wobble even with 50 %
    // feedback over several taps.
    if (in.delayModulationDepthMs >= 0.16f && in.delayModulationRateHz >= 0.2f)
        title = "Delay-led repeat processor with audible wobble";
    else if (in.delayFeedbackPercent >= 35.0f && in.delayTapCount >= 3)
        title = "Delay-led repeat processor with a persistent tail";
    else if (in.delayTimeMs >= 1.0f)
        title = "Delay-led repeat processor with clear spacing";

    juce::StringArray traits;

    if (in.delayDampingDb <= -3.0f)
        traits.add ("dark repeats");
    else if (in.delayDampingDb >= 1.5f)
        traits.add ("bright repeats");

    // A stability of 0 adds nothing, so only a positive reading of 60 % or less names a wobbly
    // tone.
    if (in.delayToneStabilityPercent > 0.0f && in.delayToneStabilityPercent <= 60.0f)
        traits.add ("wobbly repeat tone");

    return titleWithTraits (title, traits);
}

juce::String reverbCharacter (const CharacterInputs& in)
{
    juce::String title ("Short reverb field with compact decay");

    // A 1500 ms decay at density 5 gives the long dense tail whatever the predelay; predelay is
    // only tested otherwise.
    if (in.reverbDecay60Ms >= 1400.0f && in.reverbDensity >= 4.5f)
        title = "Reverb field with a long dense tail";
    else if (in.reverbPreDelayMs >= 8.0f)
        title = "Reverb field with audible predelay";

    juce::StringArray traits;

    if (in.reverbDampingDb <= -3.0f)
        traits.add ("dark tail");
    else if (in.reverbDampingDb >= 1.5f)
        traits.add ("bright tail");

    if (in.reverbLateEnergyPercent >= 100.0f)
        traits.add ("late-heavy bloom");

    return titleWithTraits (title, traits);
}

juce::String areaCharacter (const CharacterInputs& in)
{
    // Scores of 0 without a single measured figure are no reading: "balanced" would be a claim.
    if (! in.hasMetricSnapshot || std::none_of (in.areaMeasured.begin(), in.areaMeasured.end(), [] (bool measured)
            { return measured; }))
        return "No measured figures are held for this state, so its character is not named";

    const auto scores = areaScores (in);
    const auto dominant = dominantArea (scores);

    juce::String title;

    // A dominant score of 30 gives the even-read title; targeted support only picks its wording.
    if (scores[(size_t) dominant] < 32.0f)
        title = in.targeted ? "Balanced read with no single dominant behavior" : "Shared read stays fairly even";
    else
        title = areaTitle (dominant, in, scores);

    juce::StringArray traits;

    // Areas are scanned in fixed order and only the first two non-empty traits are kept. For
    // example, "mostly clean" from colour and "little stereo motion" from space fill both slots,
    // and cost is never named.
    for (int area = areaTone; area < areaCount && traits.size() < 2; ++area)
        if (area != dominant && in.areaMeasured[(size_t) area])
            if (const auto trait = areaTrait (area, in, scores[(size_t) area]); trait.isNotEmpty())
                traits.add (trait);

    return titleWithTraits (title, traits);
}
} // namespace

//==============================================================================
CharacterInputs characterInputsFromEntry (const LibraryStateEntry& entry)
{
    CharacterInputs in;
    in.profile = entry.measurementProfile;
    in.subtype = entry.measurementSubtype;
    in.targeted = entry.measurementSupport == measurementSupportTargeted;
    // A negative or zero span with zero resonance gain counts as no reference, which zeroes the
    // tone score.
    in.hasReference = entry.responseSpanDb > 0.0f || std::abs (finiteReading (entry.resonanceGainDb)) != 0.0f;
    in.hasMetricSnapshot = entry.hasMetricSnapshot;
    // In CharacterArea order: tone, level, colour, space, cost.
    in.areaMeasured = { holdsAnyFigure (entry, { "responseSpanDb", "resonanceGainDb" }),
        holdsAnyFigure (entry, { "estimatedRatio", "kneeWidthEstimateDb", "makeupGainEstimateDb" }),
        holdsAnyFigure (entry, { "thdPercent", "imdPercent", "aliasRatioPercent", "driveCompressionDb" }),
        holdsAnyFigure (entry, { "stereoCorrelation", "stereoWidth", "interChannelDelayMs" }),
        holdsAnyFigure (entry, { "latencyMs", "realtimeLoadPercent" }) };
    in.responseSpanDb = entry.responseSpanDb;
    in.resonanceGainDb = entry.resonanceGainDb;
    in.estimatedRatio = entry.estimatedRatio;
    in.kneeWidthEstimateDb = entry.kneeWidthEstimateDb;
    in.makeupGainEstimateDb = entry.makeupGainEstimateDb;
    in.thdPercent = entry.thdPercent;
    in.imdPercent = entry.imdPercent;
    in.aliasRatioPercent = entry.aliasRatioPercent;
    // Without the figure the drive term is 0, so harmonicShare falls back to THD alone.
    in.driveCompressionDb = holdsFigure (entry, "driveCompressionDb") ? entry.driveCompressionDb : 0.0f;
    in.stereoCorrelation = entry.stereoCorrelation;
    in.stereoWidth = entry.stereoWidth;
    in.interChannelDelayMs = entry.interChannelDelayMs;
    in.latencyMs = entry.latencyMs;
    in.realtimeLoadPercent = entry.realtimeLoadPercent;
    in.delayTimeMs = entry.delayTimeMs;
    in.delayFeedbackPercent = entry.delayFeedbackPercent;
    in.delayTapCount = entry.delayTapCount;
    in.delayDampingDb = entry.delayDampingDb;
    in.delayModulationRateHz = entry.delayModulationRateHz;
    in.delayModulationDepthMs = entry.delayModulationDepthMs;
    in.delayToneStabilityPercent = entry.delayToneStabilityPercent;
    in.reverbPreDelayMs = entry.reverbPreDelayMs;
    in.reverbDecay60Ms = entry.reverbDecay60Ms;
    in.reverbDensity = entry.reverbDensity;
    in.reverbDampingDb = entry.reverbDampingDb;
    in.reverbLateEnergyPercent = entry.reverbLateEnergyPercent;
    // The probe summary wins. Otherwise the findings' known trait lines stand in, so
    // probePhraseFlagsFromText sees the same kind of text either way.
    in.probeSummary = entry.parameterProbeSummary.isNotEmpty() ? entry.parameterProbeSummary : keepKnownTraitLines (entry.findingSummary);
    in.probeFlags = probePhraseFlagsFromText (in.probeSummary);
    return in;
}

std::array<float, 5> characterAreaScores (const CharacterInputs& inputs)
{
    // Cleaning happens here, so callers may pass raw inputs.
    return areaScores (withFiniteReadings (inputs));
}

juce::String describeCharacter (const CharacterInputs& inputs)
{
    // Flags are taken from the inputs as given; finiteReading only touches readings, never flags.
    const auto mappedControls = describeMappedControls (inputs.probeFlags);
    const auto in = withFiniteReadings (inputs);

    juce::String character;

    // Any time-based subtype other than delay is named as a reverb.
    if (in.profile == measurementProfileTimeBased)
        character = in.subtype == measurementSubtypeDelay ? delayCharacter (in) : reverbCharacter (in);
    else
        character = areaCharacter (in);

    return joinSentences ({ character, mappedControls });
}

juce::String describeMappedControls (const ProbePhraseFlags& flags)
{
    if (flags.phraseCount == 0)
        return {};

    if (flags.allSubtle)
        return "Mapped controls stay subtle within the probed range.";

    juce::StringArray phrases;

    // Low bias is preferred over top bias, and a focused move over a broad one, so each pair adds
    // at most one phrase.
    if (flags.lowBias)
        phrases.add ("Mapped moves bias low-end first");
    else if (flags.topBias)
        phrases.add ("Mapped moves bias top-end first");

    if (flags.levelShift)
        phrases.add ("mapped moves mostly shift overall level");

    if (flags.focused)
        phrases.add ("the strongest move feels focused rather than broad");
    else if (flags.broad)
        phrases.add ("the strongest move stays broad rather than narrow");

    // Kept in this order after the bias, level and focus phrases, so the sentence order never
    // depends on the text's phrase order.
    const std::pair<bool, const char*> laterPhrases[] {
        { flags.shapeAsymmetry, "boost and cut do not keep the same shape" },
        { flags.phaseShift, "phase character shifts with the move" },
        { flags.levelHandling, "some controls change level handling as much as tone" },
        { flags.colourShift, "some controls shift color too" },
        { flags.costShift, "a few moves raise processing cost" },
        { flags.feelAsymmetry, "control feel is asymmetric across the probed range" },
    };

    for (const auto& [set, phrase] : laterPhrases)
        if (set)
            phrases.add (phrase);

    return joinSentences (phrases);
}

ProbePhraseFlags probePhraseFlagsFromText (const juce::String& text)
{
    ProbePhraseFlags flags;

    for (const auto& line : splitPhraseList (keepKnownTraitLines (text)))
    {
        const auto phrase = withoutLeadingDashes (line).toLowerCase();

        if (phrase.isEmpty())
            continue;

        // Counts every kept non-empty line, whether or not any rule matched it.
        ++flags.phraseCount;

        if (phrase.contains ("stays subtle"))
            ++flags.subtleCount;

        for (const auto& rule : phraseFlagRules())
            if (containsAny (phrase, rule.texts))
                flags.*(rule.flag) = true;
    }

    // Two lines that both hold "stays subtle" set allSubtle, but a single subtle line does not.
    flags.allSubtle = flags.phraseCount >= 2 && flags.subtleCount == flags.phraseCount;
    return flags;
}

juce::StringArray splitPhraseList (const juce::String& text)
{
    const auto bullet = juce::String::fromUTF8 ("\xe2\x80\xa2"); // U+2022
    // CRLF is replaced before a lone CR, so a Windows break becomes one newline. A bullet without
    // spaces around it is not a separator.
    const auto lines = text.replace ("\r\n", "\n")
                           .replaceCharacter ('\r', '\n')
                           .replace ("  " + bullet + "  ", "\n")
                           .replace (" " + bullet + " ", "\n");

    juce::StringArray phrases;

    for (const auto& line : juce::StringArray::fromLines (lines))
        if (const auto phrase = line.trim(); phrase.isNotEmpty())
            phrases.add (phrase);

    return phrases;
}

juce::String keepKnownTraitLines (const juce::String& text)
{
    juce::StringArray kept;

    // Dashes are stripped before the test and stay stripped in the kept text.
    for (const auto& line : splitPhraseList (text))
        if (const auto phrase = withoutLeadingDashes (line); phrase.isNotEmpty() && isKnownTraitPhrase (phrase))
            kept.add (phrase);

    return kept.joinIntoString ("\n");
}

bool isKnownTraitPhrase (const juce::String& text)
{
    // Lower-cased first, so matching is case-insensitive.
    return containsAny (text.toLowerCase(), knownTraitPhrases());
}
