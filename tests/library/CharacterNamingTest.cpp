// Character naming: archetype titles and trait words, delay and reverb characters, the mapped-controls sentence.
#include "library/CharacterNaming.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace character_naming_test
{
namespace
{
using InputsSetup = std::function<void (CharacterInputs&)>;

/** A measured state that does little: identical channels and nothing else. */
CharacterInputs quietWith (const InputsSetup& setup)
{
    // Every case starts from this baseline, and setup runs last so a case may overwrite either
    // field; the mono-risk case, for one, sets correlation to -0.5.
    CharacterInputs in;
    // Without the snapshot flag describeCharacter names nothing and returns the "No measured
    // figures" sentence, as WithoutMetricsEveryScoreIsZero checks.
    in.hasMetricSnapshot = true;
    // A correlation of 0, the default, scores as a strong stereo effect, so 1 is needed to keep
    // the space area quiet unless a case lowers it.
    in.stereoCorrelation = 1.0f;
    setup (in);
    return in;
}

// Lets a case make level the clear leader, so the weaker areas show up only as traits, as in
// "focused contour trait" or "gritty and mono-risk traits".
void fullLevel (CharacterInputs& in) // level score 100
{
    in.estimatedRatio = 12.0f;
    in.kneeWidthEstimateDb = 12.0f;
    in.makeupGainEstimateDb = 12.0f;
}

// Expected whenever no area leads: the bare quiet state, ratio 6.5, tone readings without a
// reference, and readings that are not finite.
const juce::String quietShared = "Shared read stays fairly even; mostly clean and little stereo motion.";
} // namespace

// Each setup changes only the fields its case is about; the thresholds are checked in pairs just
// either side, such as ratio 6.5 against 6.6, whose names put level at 31.7 and 32.3: only the
// second is named level-led.
TEST (CharacterNaming, TitlesAndTraitsOfTheDominantArea)
{
    // The name is only for the failure message; expected is the full sentence, title then traits
    // after the semicolon.
    struct Case
    {
        const char* name;
        InputsSetup setup;
        juce::String expected;
    };

    // Some pairs show that an input alone is not enough: span and resonance count only with
    // hasReference, a drive of -0.5 dB reads as even, and 3% THD with 3 dB of drive does not add
    // up to a colour lead over full level.
    const Case cases[] {
        { "quiet", [] (auto&) {}, quietShared },
        { "quiet targeted", [] (auto& in)
            { in.targeted = true; },
            "Balanced read with no single dominant behavior; mostly clean and little stereo motion." },
        { "level 31.7 stays balanced", [] (auto& in)
            { in.estimatedRatio = 6.5f; },
            quietShared },
        { "level 32.3", [] (auto& in)
            { in.estimatedRatio = 6.6f; },
            "Level-led processor with direct control; mostly clean and little stereo motion." },
        { "softer knee", [] (auto& in)
            { in.estimatedRatio = 6.6f; in.kneeWidthEstimateDb = 3.0f; },
            "Level-led processor with softer control; mostly clean and little stereo motion." },
        { "buffered", [] (auto& in)
            { in.estimatedRatio = 6.6f; in.latencyMs = 4.0f; },
            "Level-led processor with buffered control; mostly clean and little stereo motion." },
        // The ratio at which the level score is exactly the tone score of 58: ties go to tone.
        { "tone ties level", [] (auto& in)
            { in.hasReference = true; in.responseSpanDb = 18.0f; fullLevel (in); in.estimatedRatio = 4.84687471f; },
            "Tone-led and level-reactive; level-reactive control and mostly clean." },
        { "level just above tone", [] (auto& in)
            { in.hasReference = true; in.responseSpanDb = 18.0f; fullLevel (in); in.estimatedRatio = 4.9f; },
            "Level-led processor with softer control; audible contour and mostly clean." },
        { "focused tone", [] (auto& in)
            { in.hasReference = true; in.responseSpanDb = 18.0f; in.resonanceGainDb = -8.0f; },
            "Focused tone shaper; mostly clean and little stereo motion." },
        { "broad tone", [] (auto& in)
            { in.hasReference = true; in.responseSpanDb = 12.0f; },
            "Broad tone shaper; mostly clean and little stereo motion." },
        { "light tone", [] (auto& in)
            { in.hasReference = true; in.responseSpanDb = 5.9f; in.resonanceGainDb = 7.9f; },
            "Light tone shaper; mostly clean and little stereo motion." },
        { "tone without reference", [] (auto& in)
            { in.responseSpanDb = 18.0f; in.resonanceGainDb = 12.0f; },
            quietShared },
        { "harmonic colour", [] (auto& in)
            { in.thdPercent = 6.0f; },
            "Color-led processor with harmonic bias; little stereo motion and light footprint." },
        { "gritty colour", [] (auto& in)
            { in.thdPercent = 6.0f; in.aliasRatioPercent = 1.0f; },
            "Color-led processor with gritty edge; little stereo motion and light footprint." },
        // Without THD, a saturation trace's drive moving the gain across its level sweep, either way, is its colour.
        { "compressing drive", [] (auto& in)
            { in.driveCompressionDb = 4.9f; },
            "Color-led processor; little stereo motion and light footprint." },
        { "lifting drive", [] (auto& in)
            { in.driveCompressionDb = -6.0f; },
            "Color-led processor; little stereo motion and light footprint." },
        { "drive of 0.5 dB stays even", [] (auto& in)
            { in.driveCompressionDb = -0.5f; },
            "Shared read stays fairly even; little stereo motion and light footprint." },
        { "THD and drive do not add up", [] (auto& in)
            { in.thdPercent = 3.0f; in.driveCompressionDb = 3.0f; fullLevel (in); },
            "Level-led processor with softer control; little stereo motion and light footprint." },
        { "mono risk", [] (auto& in)
            { in.stereoCorrelation = -0.5f; },
            "Space-led processor with mono risk; mostly clean and light footprint." },
        { "timing spread", [] (auto& in)
            { in.stereoCorrelation = 0.3f; in.interChannelDelayMs = -0.15f; },
            "Space-led processor with timing spread; mostly clean and light footprint." },
        { "stable width", [] (auto& in)
            { in.stereoCorrelation = 0.3f; },
            "Space-led processor with stable width; mostly clean and light footprint." },
        { "heavy with latency", [] (auto& in)
            { in.latencyMs = 8.0f; in.realtimeLoadPercent = 85.0f; },
            "Heavy processor with buffered timing; mostly clean and little stereo motion." },
        { "heavy load", [] (auto& in)
            { in.realtimeLoadPercent = 85.0f; },
            "Cost-heavy processor; mostly clean and little stereo motion." },
        { "focused contour trait", [] (auto& in)
            { fullLevel (in); in.hasReference = true; in.responseSpanDb = 18.0f; in.resonanceGainDb = 6.0f; },
            "Level-led processor with softer control; focused contour and mostly clean." },
        { "gritty and mono-risk traits", [] (auto& in)
            { fullLevel (in); in.thdPercent = 6.0f; in.aliasRatioPercent = 1.0f; in.stereoCorrelation = -0.5f; },
            "Level-led processor with softer control; gritty color and mono-risk width." },
        { "harmonic and high-latency traits", [] (auto& in)
            { fullLevel (in); in.thdPercent = 6.0f; in.stereoWidth = 1.5f; in.latencyMs = 8.0f; in.realtimeLoadPercent = 85.0f; },
            "Level-led processor with buffered control; harmonic color and high latency." },
        { "stereo-active and heavier-load traits", [] (auto& in)
            { fullLevel (in); in.thdPercent = 3.0f; in.stereoCorrelation = 0.3f; in.stereoWidth = 1.5f; in.latencyMs = 2.0f; in.realtimeLoadPercent = 85.0f; },
            "Level-led processor with softer control; stereo-active and heavier load." },
        // Readings that are not finite count as 0.
        { "infinite ratio, NaN latency", [] (auto& in)
            { in.estimatedRatio = std::numeric_limits<float>::infinity(); in.latencyMs = std::numeric_limits<float>::quiet_NaN(); },
            quietShared },
    };

    // The case name is streamed into the failure so a mismatch says which row broke.
    for (const auto& c : cases)
        EXPECT_EQ (describeCharacter (quietWith (c.setup)), c.expected) << c.name;
}

// describeCharacter names nothing unless there is a snapshot and at least one area was measured.
TEST (CharacterNaming, WithoutMetricsEveryScoreIsZero)
{
    // A state saved without metrics holds the default readings, correlation 0 among them;
    // scored as they are, that would read as a strong stereo effect.
    CharacterInputs unmeasured;
    // A width reading that would name a space trait if it were scored; the expected sentence shows
    // it is not.
    unmeasured.stereoWidth = 1.5f;
    EXPECT_EQ (describeCharacter (unmeasured), "No measured figures are held for this state, so its character is not named.") << "no title or trait claims a reading";

    unmeasured.hasMetricSnapshot = true;
    // Five flags, one per area; with a snapshot but none measured, the result is the same as with
    // no snapshot.
    unmeasured.areaMeasured = { false, false, false, false, false };
    EXPECT_EQ (describeCharacter (unmeasured), "No measured figures are held for this state, so its character is not named.");

    // A saved trace that measured only its space and cost figures names no colour trait.
    unmeasured.areaMeasured = { false, false, false, true, true };
    // With correlation left at 0 and width 1.5, the two measured areas give a space title and the
    // footprint trait, and the unmeasured colour area adds no "mostly clean".
    EXPECT_EQ (describeCharacter (unmeasured), "Space-led processor with stable width; light footprint.");

    unmeasured.areaMeasured = { true, true, true, true, true };
    // Marking every area measured brings back the colour trait "mostly clean" with the same title.
    EXPECT_EQ (describeCharacter (unmeasured), "Space-led processor with stable width; mostly clean and light footprint.");
}

TEST (CharacterNaming, ASavedDriveFigureColoursOnlyWhereItWasMeasured)
{
    LibraryStateEntry saturation;
    saturation.hasMetricSnapshot = true;
    // driveCompressionDb is in the list, so characterInputsFromEntry keeps the 4.9 dB reading and
    // marks index 2, the colour area.
    saturation.measuredFigures = { "driveGainChangeDb", "driveCompressionDb", "latencyMs" };
    saturation.driveCompressionDb = 4.9f;
    const auto measured = characterInputsFromEntry (saturation);
    EXPECT_TRUE (measured.areaMeasured[2]);
    // The expected colour score works out to 58 × 4.8 / 5.9, about 47.19, within 0.01.
    EXPECT_NEAR (characterAreaScores (measured)[2], 58.0f * 4.8f / 5.9f, 0.01f);

    // A save from before the figure, and a file from before the list, hold no drive figure to score.
    for (const auto& figures : { juce::StringArray { "driveGainChangeDb", "latencyMs" }, juce::StringArray() })
    {
        // A copy, so only measuredFigures differs: first a list without driveCompressionDb, then
        // an empty list.
        auto older = saturation;
        older.measuredFigures = figures;
        const auto in = characterInputsFromEntry (older);
        // The entry still holds 4.9 dB, but the reading is dropped to 0 because the list does not
        // name it.
        EXPECT_EQ (in.driveCompressionDb, 0.0f) << figures.joinIntoString (" ");
        EXPECT_EQ (characterAreaScores (in)[2], 0.0f) << figures.joinIntoString (" ");
    }
}

// Each pair sits either side of one threshold: modulation rate 0.2 against 0.19 Hz decides wobble
// or tail, delay time 1.0 against 0.9 ms decides spaced repeats or short echo, and damping -3
// against -2.9 dB decides whether dark repeats are named.
TEST (CharacterNaming, DelayAndReverbCharacters)
{
    struct Case
    {
        // Copied into the inputs by the loop after setup, together with the time-based profile.
        int subtype;
        InputsSetup setup;
        const char* expected;
    };

    // The case with correlation -1 and 9% THD names no stereo or colour trait, so the delay
    // sentence draws only on its own readings.
    const Case cases[] {
        { measurementSubtypeDelay, [] (auto& in)
            { in.delayModulationDepthMs = 0.16f; in.delayModulationRateHz = 0.2f; in.delayTapCount = 3; in.delayFeedbackPercent = 35.0f; },
            "Delay-led repeat processor with audible wobble." },
        { measurementSubtypeDelay, [] (auto& in)
            { in.delayModulationDepthMs = 0.16f; in.delayModulationRateHz = 0.19f; in.delayTapCount = 3; in.delayFeedbackPercent = 35.0f; },
            "Delay-led repeat processor with a persistent tail." },
        { measurementSubtypeDelay, [] (auto& in)
            { in.delayTapCount = 2; in.delayFeedbackPercent = 35.0f; in.delayTimeMs = 1.0f; },
            "Delay-led repeat processor with clear spacing." },
        { measurementSubtypeDelay, [] (auto& in)
            { in.delayTimeMs = 0.9f; },
            "Short echo processor with direct repeats." },
        { measurementSubtypeDelay, [] (auto& in)
            { in.delayDampingDb = -3.0f; in.delayToneStabilityPercent = 60.0f; },
            "Short echo processor with direct repeats; dark repeats and wobbly repeat tone." },
        { measurementSubtypeDelay, [] (auto& in)
            { in.delayDampingDb = 1.5f; in.delayToneStabilityPercent = 61.0f; },
            "Short echo processor with direct repeats; bright repeats." },
        { measurementSubtypeDelay, [] (auto& in)
            { in.delayDampingDb = -2.9f; in.stereoCorrelation = -1.0f; in.thdPercent = 9.0f; },
            "Short echo processor with direct repeats." },
        { measurementSubtypeReverb, [] (auto& in)
            { in.reverbDecay60Ms = 1400.0f; in.reverbDensity = 4.5f; in.reverbPreDelayMs = 20.0f; },
            "Reverb field with a long dense tail." },
        { measurementSubtypeReverb, [] (auto& in)
            { in.reverbDecay60Ms = 1400.0f; in.reverbDensity = 4.4f; in.reverbPreDelayMs = 8.0f; },
            "Reverb field with audible predelay." },
        { measurementSubtypeNone, [] (auto& in)
            { in.reverbPreDelayMs = 7.9f; in.delayTimeMs = 300.0f; },
            "Short reverb field with compact decay." },
        { measurementSubtypeReverb, [] (auto& in)
            { in.reverbDampingDb = -3.0f; in.reverbLateEnergyPercent = 100.0f; },
            "Short reverb field with compact decay; dark tail and late-heavy bloom." },
        { measurementSubtypeReverb, [] (auto& in)
            { in.reverbDampingDb = 1.5f; in.reverbLateEnergyPercent = 99.9f; },
            "Short reverb field with compact decay; bright tail." },
    };

    // In every case profile and subtype are set after setup, so no setup can change which
    // time-based path is taken.
    for (const auto& c : cases)
    {
        auto in = quietWith (c.setup);
        // With subtype none under this profile the sentence still reads as a reverb field, as the
        // case with 300 ms of delay time shows.
        in.profile = measurementProfileTimeBased;
        in.subtype = c.subtype;
        EXPECT_EQ (describeCharacter (in), c.expected) << c.subtype << " " << c.expected;
    }
}

// probePhraseFlagsFromText turns the text into flags and describeMappedControls turns the flags
// into sentences; empty text gives an empty result.
TEST (CharacterNaming, MappedControlsSentence)
{
    // Each pair is input text and the expected result; an empty expectation means no sentence at
    // all.
    const std::pair<const char*, const char*> cases[] {
        { "", "" },
        { "- Cutoff stays subtle\n- Gain stays subtle", "Mapped controls stay subtle within the probed range." },
        { "- Cutoff stays subtle", "" }, // one subtle line is not enough
        { "Cutoff stays subtle\nGain is bottom-weighted", "Mapped moves bias low-end first." },
        { "Gain shifts overall level  \xe2\x80\xa2  Freq is top-weighted", "Mapped moves bias top-end first. Mapped moves mostly shift overall level. Some controls change level handling as much as tone." },
        { "Band is fairly focused \xe2\x80\xa2 Width stays broad rather than narrow \xe2\x80\xa2 Drive adds harmonic residue", "The strongest move feels focused rather than broad. Some controls shift color too." },
        { "Unrelated words about phase swing\n-- Q rotates phase", "Phase character shifts with the move." }, // lines without a known phrase are ignored
        { "Mix: boost stays broader than cut\r\nAttack: one direction is noticeably stronger\rRelease raises operational cost\nRatio tightens level control", "Boost and cut do not keep the same shape. Some controls change level handling as much as tone. A few moves raise processing cost. Control feel is asymmetric across the probed range." },
    };

    // In the last case the sentences come out in a different order from their phrases in the
    // input, so the output order does not follow the text.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (describeMappedControls (probePhraseFlagsFromText (juce::String::fromUTF8 (text))), expected) << text;
}

TEST (CharacterNaming, InputsOfASavedEntry)
{
    LibraryStateEntry entry;
    // Mixes dash marks, the escaped UTF-8 separator, a line that is not a known phrase and an
    // empty last item.
    entry.findingSummary = juce::String::fromUTF8 ("- Gain pushes the low shelf\nOverall tilt is fine  \xe2\x80\xa2  -- Q stays subtle \xe2\x80\xa2 - ");
    auto in = characterInputsFromEntry (entry);
    // Only the two known phrases survive, with their marks stripped, joined by newlines; "Overall
    // tilt is fine" is dropped.
    EXPECT_EQ (in.probeSummary, "Gain pushes the low shelf\nQ stays subtle");
    EXPECT_EQ (in.probeFlags.phraseCount, 2);
    // Of the two phrases only "Q stays subtle" counts as subtle.
    EXPECT_EQ (in.probeFlags.subtleCount, 1);
    EXPECT_FALSE (in.hasReference);
    EXPECT_FALSE (in.targeted);

    // An own probe summary is used as it stands in place of the finding summary, and yields no
    // phrases because it holds none that are known.
    entry.parameterProbeSummary = "Own summary";
    entry.resonanceGainDb = -0.1f;
    // With this resonance reading and targeted support set, both hasReference and targeted turn
    // true below.
    entry.measurementSupport = measurementSupportTargeted;
    in = characterInputsFromEntry (entry);
    EXPECT_EQ (in.probeSummary, "Own summary");
    EXPECT_EQ (in.probeFlags.phraseCount, 0);
    EXPECT_TRUE (in.hasReference);
    EXPECT_TRUE (in.targeted);

    // A delay with its probe sentence, as the loader generates it.
    LibraryStateEntry delay;
    delay.hasMetricSnapshot = true;
    delay.measurementProfile = measurementProfileTimeBased;
    delay.measurementSubtype = measurementSubtypeDelay;
    delay.delayTimeMs = 250.0f;
    delay.delayDampingDb = -4.0f;
    delay.parameterProbeSummary = juce::String::fromUTF8 ("Time is top-weighted  \xe2\x80\xa2  Feedback rotates phase");
    // The 250 ms delay with -4 dB damping gives the title and the dark-repeats trait, and each
    // known phrase in the probe sentence adds its own mapped-controls sentence after them.
    EXPECT_EQ (describeCharacter (characterInputsFromEntry (delay)), "Delay-led repeat processor with clear spacing; dark repeats. Mapped moves bias top-end first. Phase character shifts with the move.");
}

TEST (CharacterNaming, PhraseLists)
{
    // Items are trimmed and split on \r\n, \r and the escaped separator; the blank line between
    // them yields no empty item.
    EXPECT_EQ (splitPhraseList (juce::String::fromUTF8 (" a \r\n\r\nb  \xe2\x80\xa2  c \xe2\x80\xa2 d\re ")), juce::StringArray ({ "a", "b", "c", "d", "e" }));
    // Repeated leading dash marks are stripped, and both the unknown "plain" line and the bare "-"
    // are dropped.
    EXPECT_EQ (keepKnownTraitLines ("- - Gain Rotates Phase\nplain\n-\nFreq upward step"), "Gain Rotates Phase\nFreq upward step");
    // Matching ignores letter case, yet a fragment of a known phrase, as the next line checks,
    // does not count.
    EXPECT_TRUE (isKnownTraitPhrase ("Phase Swing Grows More In One Direction"));
    EXPECT_FALSE (isKnownTraitPhrase ("phase swing"));
}
} // namespace character_naming_test
