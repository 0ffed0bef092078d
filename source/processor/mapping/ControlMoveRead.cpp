/*
 * Turns two probe responses of a control, taken before and after one step, into a ControlMoveRead.
 * That read holds per-tone level and phase differences; changes in level dependency, residue,
 * latency and CPU; flags set by fixed thresholds; a strength score; and English sentences.
 * compareRepeatedMove scores how closely a repeated step matches, pickBestMoves ranks the down, up
 * and role moves by strength, and passesReliabilityGate decides whether the best is kept.
 * describeReliableRead then builds the mapping result, checking a dB change claimed by the
 * control's displayed text against the observed peak.
 */
#include "processor/mapping/ControlMoveRead.h"

#include "classification/KeywordScoring.h"
#include "processor/hosting/HostedParameterText.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace
{
constexpr int toneCount = ProbeResponse::toneCount;

float clamp01 (float x) noexcept { return juce::jlimit (0.0f, 1.0f, x); }

// Folds a difference into [-180, 180]: 350 becomes -10 and -200 becomes 160, so a step across the
// wrap reads as the short way round.
float wrapDegrees (float degrees) noexcept
{
    while (degrees > 180.0f)
        degrees -= 360.0f;
    while (degrees < -180.0f)
        degrees += 360.0f;
    return degrees;
}

/** Index of the largest value; a later one replaces only when strictly larger. */
int indexOfLargest (const float (&values)[toneCount]) noexcept
{
    int index = 0;
    for (int i = 1; i < toneCount; ++i)
        if (values[i] > values[index])
            index = i;
    return index;
}

juce::String firstCharacterRemark (const ControlMoveRead& read)
{
    // Only the first matching trait is reported, in the order darker, brighter, focused, broad.
    if (read.darker)
        return " The move reads darker and more bottom-weighted.";
    if (read.brighter)
        return " The move reads brighter and more top-weighted.";
    if (read.focused)
        return " The move is fairly focused rather than broad.";
    if (read.broad)
        return " The move stays broad rather than narrow.";
    return {};
}

juce::String costSentence (const juce::String& label, const ControlMoveRead& read)
{
    auto text = label + " step raises operational cost";
    // These 0.25 ms and 5% thresholds are the ones that set costRises, so whenever this is called
    // at least one part is present.
    const auto latencyPart = read.latencyChangeMs >= 0.25f;

    if (latencyPart)
        text << " by +" << formatProbeNumber (read.latencyChangeMs, decimalsBySize (read.latencyChangeMs, 1, 2, 4.0)) << " ms";

    // Example: +0.3 ms and +12% give "X step raises operational cost by +0.30 ms and by +12.0%
    // CPU."
    if (read.costChangePercent >= 5.0f)
        text << (latencyPart ? " and" : "") << " by +" << formatProbeNumber (read.costChangePercent, read.costChangePercent < 20.0f ? 1 : 0) << "% CPU";

    return text + ".";
}

juce::StringArray moveSentences (const juce::String& label, const ControlMoveRead& read, const ProbeResponse& move, float mean, int peakTone, int phaseTone, const float (&levelChange)[toneCount])
{
    juce::StringArray sentences;

    // A level change of 0.85 dB or more gets one sentence. A near-uniform change is reported as
    // its mean; otherwise the sentence names the tone with the largest absolute change and its
    // signed value.
    if (read.peakChangeDb >= 0.85f)
    {
        if (read.uniformShift)
            sentences.add (label + " step mostly shifts overall level by " + formatSignedValue (mean, " dB", decimalsBySize (mean, 1, 2, 2.0)) + ".");
        else
            sentences.add (label + " step pushes around " + probeFrequencyText (move.toneFrequencies[peakTone]) + " hardest ("
                           + formatSignedValue (levelChange[peakTone], " dB", decimalsBySize (levelChange[peakTone], 1, 2, 2.0)) + ")."
                           + firstCharacterRemark (read));
    }

    if (read.phaseMoves)
        sentences.add (label + " step rotates phase by about " + formatProbeNumber (read.peakPhaseChangeDeg, read.peakPhaseChangeDeg < 90.0f ? 1 : 0)
                       + " degrees around " + probeFrequencyText (move.toneFrequencies[phaseTone]) + ".");

    if (read.levelControlChanges)
    {
        // A positive level-dependency change reads as tightening, and zero or negative as easing.
        if (read.levelDependencyChangeDb > 0.0f)
            sentences.add (label + " step tightens level control by about " + formatProbeNumber (read.levelDependencyChangeDb, 1) + " dB.");
        else
            sentences.add (label + " step eases level control by about " + formatProbeNumber (std::abs (read.levelDependencyChangeDb), 1) + " dB.");
    }

    if (read.harmonicsChange)
    {
        // The residue quoted is the move's own value, not the change.
        const auto r = move.residuePercent;
        const auto text = formatProbeNumber (r, decimalsBySize (r, 1, 2, 10.0));

        if (read.residueChangePercent > 0.0f)
            sentences.add (label + " step adds harmonic residue, pushing the quick color read to " + text + "%.");
        else
            sentences.add (label + " step cleans the harmonic residue back toward " + text + "%.");
    }

    if (read.costRises)
        sentences.add (costSentence (label, read));

    return sentences;
}

DisplayNumber numberOf (const MirroredValueText& text, int kind)
{
    // The percentage fallback is our own text, not the control's: it says nothing about dB or Hz.
    return text.fromParameter ? parseDisplayNumber (text.text, kind) : DisplayNumber {};
}
} // namespace

//==============================================================================
ControlMoveRead compareMoveWithReference (const ProbeResponse& move,
    const ProbeResponse& reference,
    float baselineLatencyMs,
    float targetValue,
    const juce::String& directionLabel,
    bool withCompanions)
{
    ControlMoveRead read;
    read.targetValue = targetValue;
    read.directionLabel = directionLabel;
    read.withCompanions = withCompanions;

    // Invalid probes, or a move whose latency exceeds the baseline by over 120 ms or whose CPU
    // exceeds the reference's by over 250 points, return a read with valid false and only target,
    // label and companions set.
    if (! move.valid || ! reference.valid || move.latencyMs > baselineLatencyMs + 120.0f || move.costPercent > reference.costPercent + 250.0f)
        return read;

    float levelChange[toneCount] {}, absLevel[toneCount] {}, absPhase[toneCount] {};
    auto highest = -std::numeric_limits<float>::infinity(), lowest = std::numeric_limits<float>::infinity(), sum = 0.0f;

    for (int i = 0; i < toneCount; ++i)
    {
        levelChange[i] = move.toneLevelsDb[i] - reference.toneLevelsDb[i];
        absLevel[i] = std::abs (levelChange[i]);
        // Phase differences are wrapped before the magnitude is taken, so 355 against 5 degrees
        // counts as 10, not 350.
        absPhase[i] = std::abs (wrapDegrees (move.tonePhasesDeg[i] - reference.tonePhasesDeg[i]));
        highest = juce::jmax (highest, levelChange[i]);
        lowest = juce::jmin (lowest, levelChange[i]);
        sum += levelChange[i];
    }

    // Ties go to the lowest tone index, which matches the scan in signedPeakChangeDb.
    const auto peakTone = indexOfLargest (absLevel);
    const auto phaseTone = indexOfLargest (absPhase);
    const auto mean = sum / (float) toneCount;
    read.peakChangeDb = absLevel[peakTone];
    read.peakFrequencyHz = move.toneFrequencies[peakTone];
    read.peakPhaseChangeDeg = absPhase[phaseTone];

    if (read.peakChangeDb > 0.0f)
    {
        // Breadth is the share of tones that change by at least 45% of the peak, with a floor of
        // 1.1 dB. A 4 dB peak gives a line of 1.8 dB, while a 2 dB peak gives max(0.9, 1.1) = 1.1
        // dB. With no change at all, breadth keeps its default.
        const auto clear = juce::jmax (0.45f * read.peakChangeDb, 1.1f);
        read.breadth = (float) std::count_if (absLevel, absLevel + toneCount, [clear] (float c)
                           { return c >= clear; })
                       / (float) toneCount;
    }

    read.levelDependencyChangeDb = move.levelDependencyDb - reference.levelDependencyDb;
    read.residueChangePercent = move.residuePercent - reference.residuePercent;
    read.latencyChangeMs = move.latencyMs - reference.latencyMs;
    read.costChangePercent = move.costPercent - reference.costPercent;

    // The low band is 0.25 times the sum of tones 0 to 3, and highMean adds each tone from index
    // 10 on, divided by 6. darker and brighter need the two to differ by 0.9 dB in their
    // direction.
    const auto lowSum = levelChange[0] + levelChange[1] + levelChange[2] + levelChange[3];
    auto highMean = 0.0f;
    for (int i = 10; i < toneCount; ++i)
        highMean += levelChange[i] / 6.0f;

    // uniformShift means all tones lie within 0.65 dB of each other. focused needs a real move
    // plus either few tones above the breadth line or a spread of at least 1.4 dB.
    read.uniformShift = highest - lowest < 0.65f;
    read.darker = 0.25f * lowSum - highMean >= 0.9f;
    read.brighter = highMean - 0.25f * lowSum >= 0.9f;
    read.focused = read.peakChangeDb >= 0.85f && (read.breadth <= 0.26f || highest - lowest >= 1.4f);
    read.broad = read.peakChangeDb >= 0.85f && read.breadth >= 0.56f;
    read.phaseMoves = read.peakPhaseChangeDeg >= 24.0f;
    read.levelControlChanges = std::abs (read.levelDependencyChangeDb) >= 1.0f;
    // Residue must move by a quarter of the reference's residue, and by at least 0.12 points: a
    // reference at 2% needs 0.5, while one at 0.2% needs 0.12.
    read.harmonicsChange = std::abs (read.residueChangePercent) >= juce::jmax (0.25f * reference.residuePercent, 0.12f);
    read.costRises = read.latencyChangeMs >= 0.25f || read.costChangePercent >= 5.0f;

    auto sentences = moveSentences (directionLabel, read, move, mean, peakTone, phaseTone, levelChange);

    // With no sentence the move is marked subtle, which both moveReplacesBest and
    // passesReliabilityGate use.
    if (sentences.isEmpty())
    {
        sentences.add (directionLabel + " step stays subtle within the mapped probe range.");
        read.subtle = true;
    }

    read.moveText = sentences.joinIntoString (" ");
    // Strength puts each change on one scale. A 1 dB peak counts 1, 1 dB of level dependency 0.85,
    // 10 degrees of phase 0.12, a residue point 0.22, 10% CPU 0.7 and 1 ms of latency 0.35. CPU
    // and latency count only when they rise.
    read.strength = 0.85f * std::abs (read.levelDependencyChangeDb) + read.peakChangeDb + 0.012f * read.peakPhaseChangeDeg
                    + 0.22f * std::abs (read.residueChangePercent) + 0.07f * juce::jmax (read.costChangePercent, 0.0f)
                    + 0.35f * juce::jmax (read.latencyChangeMs, 0.0f);
    read.valid = true;
    read.toneCount = toneCount;

    for (int i = 0; i < toneCount; ++i)
    {
        read.toneFrequencies[i] = move.toneFrequencies[i];
        read.levelChangesDb[i] = levelChange[i];
    }

    return read;
}

bool moveReplacesBest (const ControlMoveRead& move, const ControlMoveRead& best) noexcept
{
    if (! move.valid)
        return false;

    // A non-subtle move beats a subtle best whatever its strength; otherwise it must exceed the
    // best by more than 0.05, so near ties keep the earlier one.
    return ! best.valid || (best.subtle && ! move.subtle) || move.strength > best.strength + 0.05f;
}

MoveRepeatability compareRepeatedMove (const ControlMoveRead& move, const ControlMoveRead& repeat) noexcept
{
    if (! move.valid || ! repeat.valid)
        return {};

    // Each part ignores differences up to offset and reaches its full weight at offset + width.
    // The weights sum to 1.0, so spread stays between 0 and 1. Example: peaks of 3.0 and 3.8 dB
    // give 0.3 * (0.8 - 0.1) / 1.4 = 0.15.
    const auto part = [] (float a, float b, float offset, float width, float weight)
    { return weight * juce::jlimit (0.0f, 1.0f, (std::abs (a - b) - offset) / width); };

    const auto spread = part (move.peakChangeDb, repeat.peakChangeDb, 0.1f, 1.4f, 0.3f)
                        + part (move.levelDependencyChangeDb, repeat.levelDependencyChangeDb, 0.15f, 2.35f, 0.22f)
                        + part (move.peakPhaseChangeDeg, repeat.peakPhaseChangeDeg, 2.0f, 34.0f, 0.16f)
                        + part (move.residueChangePercent, repeat.residueChangePercent, 0.03f, 0.77f, 0.12f)
                        + part (move.latencyChangeMs, repeat.latencyChangeMs, 0.01f, 0.99f, 0.1f)
                        + part (move.costChangePercent, repeat.costChangePercent, 0.5f, 17.5f, 0.1f);

    MoveRepeatability result;
    result.consistency = 1.0f - clamp01 (spread);
    // Strength maps 0.6 to 0 and 4.5 to 1, and confidence blends it 58:42 with consistency.
    // Example: strength 2.55 gives 0.5, and with consistency 0.8 the confidence is 0.29 + 0.336 =
    // 0.626.
    const auto strength = clamp01 ((juce::jmax (move.strength, repeat.strength) - 0.6f) / 3.9f);
    result.confidence = clamp01 (0.58f * strength + 0.42f * result.consistency);
    return result;
}

void pickBestMoves (const ControlMoves& moves, ControlMoveRead& best, ControlMoveRead& second)
{
    best = {};
    second = {};

    // Invalid moves are skipped, and a new leader pushes the old best down to second. Ties keep
    // the earlier move in the order down, up, role.
    for (const auto* read : { &moves.down, &moves.up, &moves.role })
    {
        if (! read->valid)
            continue;

        if (! best.valid || read->strength > best.strength)
        {
            second = best;
            best = *read;
        }
        else if (! second.valid || read->strength > second.strength)
        {
            second = *read;
        }
    }
}

bool passesReliabilityGate (const ControlMoveRead& best, const MoveRepeatability& repeatability) noexcept
{
    // A control whose every move stayed subtle repeats perfectly, which alone would let it in.
    if (best.subtle)
        return false;

    // Example: confidence 0.35 with strength 0.8 also needs consistency of 0.28 or more; with
    // strength of 1.0 or more, only the confidence is checked.
    return repeatability.confidence >= 0.3f && (best.strength >= 1.0f || repeatability.consistency >= 0.28f);
}

float signedPeakChangeDb (const ControlMoveRead& read) noexcept
{
    // The tone of the largest absolute change, the first of equal ones, as peakChangeDb was found.
    auto peakTone = 0;

    // The bound is clamped to the array size, so a toneCount of 1 or less yields tone 0.
    for (int i = 1; i < juce::jlimit (0, toneCount, read.toneCount); ++i)
        if (std::abs (read.levelChangesDb[i]) > std::abs (read.levelChangesDb[peakTone]))
            peakTone = i;

    return read.levelChangesDb[peakTone];
}

MappingProbeResult describeReliableRead (const MappingCandidate& candidate,
    const ControlMoves& moves,
    const ControlMoveRead& best,
    const ControlMoveRead& second,
    const MoveRepeatability& repeatability,
    const MappedControlTexts& texts)
{
    MappingProbeResult result;
    result.parameterIndex = candidate.parameterIndex;
    result.bandNumber = candidate.bandNumber;
    result.name = candidate.name;
    result.weight = best.strength;
    result.summary = candidate.name + ": " + best.moveText;

    auto& read = result.read;
    read.name = candidate.name;

    const auto fromNumber = numberOf (texts.from, displayNumberPlain);
    const auto toNumber = numberOf (texts.to, displayNumberPlain);
    // A claim exists only when both texts come from the parameter, parse as numbers, and the name
    // mentions gain, boost or cut; the claimed change is to minus from.
    const auto hasClaim = fromNumber.found && toNumber.found && containsAnyKeyword (candidate.normalisedName, { "gain", "boost", "cut" });
    read.claimedChangeDb = hasClaim ? toNumber.value - fromNumber.value : 0.0f;

    read.displayedFrequencyHz = best.peakFrequencyHz;
    // The displayed frequency starts as the measured peak tone. The control's frequency text
    // replaces it only when the candidate has a frequency probe value and that text parses.
    if (candidate.frequencyProbeValue >= 0.0f)
        if (const auto frequency = numberOf (texts.frequency, displayNumberFrequency); frequency.found)
            read.displayedFrequencyHz = frequency.value;

    if (candidate.qProbeValue >= 0.0f)
        if (const auto q = numberOf (texts.q, displayNumberQ); q.found)
            read.displayedQ = q.value;

    const auto peak = best.peakChangeDb;
    const auto signedPeak = signedPeakChangeDb (best); // a cut reads as a cut
    juce::StringArray notes;

    // The claim is compared once the peak reaches 0.2 dB; below that, a plain peak note needs 0.35
    // dB. Example: claimed +3 dB and observed +2.4 dB read "claimed +3.0 dB vs observed +2.4 dB
    // (-0.60 dB from claim) near ...".
    if (hasClaim && peak >= 0.2f)
    {
        const auto claimed = read.claimedChangeDb;
        read.observedChangeDb = signedPeak;
        notes.add ("claimed " + formatSignedValue (claimed, " dB", decimalsBySize (claimed, 1, 2, 2.0)) + " vs observed "
                   + formatSignedValue (read.observedChangeDb, " dB", peak >= 2.0f ? 1 : 2) + " ("
                   + formatSignedValue (read.observedChangeDb - claimed, " dB", decimalsBySize (read.observedChangeDb - claimed, 1, 2, 2.0))
                   + " from claim) near " + probeFrequencyText (best.peakFrequencyHz));
    }
    else if (peak >= 0.35f)
    {
        notes.add ("peak " + formatSignedValue (signedPeak, " dB", peak >= 2.0f ? 1 : 2) + " near " + probeFrequencyText (best.peakFrequencyHz));
    }

    if (std::abs (best.levelDependencyChangeDb) >= 0.35f)
        notes.add ("level response " + formatSignedValue (best.levelDependencyChangeDb, " dB", 1));
    if (std::abs (best.residueChangePercent) >= 0.05f)
        notes.add ("harmonics " + formatSignedValue (best.residueChangePercent, "%", decimalsBySize (best.residueChangePercent, 1, 2, 1.0)));
    if (best.peakPhaseChangeDeg >= 8.0f)
        notes.add ("phase up to " + formatProbeNumber (best.peakPhaseChangeDeg, best.peakPhaseChangeDeg < 60.0f ? 1 : 0) + " deg");
    if (notes.isEmpty())
        notes.add ("no large change inside the safe sweep");

    read.changeText = candidate.name + " " + texts.from.text + " -> " + texts.to.text;
    read.notes = notes.joinIntoString (" / ");
    read.moveText = best.moveText;
    read.strength = best.strength;
    read.confidence = repeatability.confidence;
    read.consistency = repeatability.consistency;
    read.sweepDirectionCount = 2;
    read.peakFrequencyHz = best.peakFrequencyHz;
    read.peakChangeDb = best.peakChangeDb;
    read.toneCount = best.toneCount;

    for (int i = 0; i < toneCount; ++i)
    {
        read.toneFrequencies[i] = best.toneFrequencies[i];
        read.levelChangesDb[i] = best.levelChangesDb[i];
    }

    read.levelDependencyChangeDb = best.levelDependencyChangeDb;
    read.breadth = best.breadth;
    read.peakPhaseChangeDeg = best.peakPhaseChangeDeg;
    read.residueChangePercent = best.residueChangePercent;
    read.latencyChangeMs = best.latencyChangeMs;
    read.costChangePercent = best.costChangePercent;
    read.subtle = best.subtle;
    read.uniformShift = best.uniformShift;
    read.darker = best.darker;
    read.brighter = best.brighter;
    read.focused = best.focused;
    read.broad = best.broad;
    read.phaseMoves = best.phaseMoves;
    read.levelControlChanges = best.levelControlChanges;
    read.harmonicsChange = best.harmonicsChange;
    read.costRises = best.costRises;
    read.claimChecked = hasClaim && peak >= 0.2f;

    // The runner-up may be the role move rather than the opposite direction; level asymmetry takes
    // the summary sentence before peak asymmetry.
    if (second.valid)
    {
        const auto levelAsymmetry = std::abs (best.levelDependencyChangeDb - second.levelDependencyChangeDb) >= 1.2f;
        const auto peakAsymmetry = std::abs (best.peakChangeDb - second.peakChangeDb) >= 0.9f;
        read.asymmetric = levelAsymmetry || peakAsymmetry;

        if (levelAsymmetry)
            result.summary << " The two directions do not feel symmetric across the mapped probe range.";
        else if (peakAsymmetry)
            result.summary << " One direction is noticeably stronger than the other.";
    }

    // Boost against cut compares only the up and down moves. A breadth gap of 0.18 or more says
    // which is broader, and a phase gap of 18 degrees marks an asymmetric swing.
    if (moves.down.valid && moves.up.valid)
    {
        if (std::abs (moves.up.breadth - moves.down.breadth) >= 0.18f)
        {
            read.boostBroader = moves.up.breadth > moves.down.breadth;
            read.boostTighter = moves.up.breadth < moves.down.breadth;
            result.summary << (read.boostBroader ? " Boost stays broader than cut." : " Boost stays tighter than cut.");
        }

        if (std::abs (moves.up.peakPhaseChangeDeg - moves.down.peakPhaseChangeDeg) >= 18.0f)
        {
            read.phaseSwingAsymmetric = true;
            result.summary << " Phase swing grows more in one direction than the other.";
        }
    }

    return result;
}

//==============================================================================
juce::String formatProbeNumber (double x, int decimals)
{
    // With decimals, juce::String fixes the digit count. With 0 or fewer, the classic-locale
    // stream prints the short form, so 12.5 stays "12.5" and 10 gives "10", always with a point as
    // the separator.
    if (decimals > 0)
        return juce::String (x, decimals);

    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream << x;
    return stream.str();
}

juce::String formatSignedValue (double value, const juce::String& unit, int decimals)
{
    return (value >= 0.0 ? "+" : "") + formatProbeNumber (value, decimals) + unit;
}

juce::String probeFrequencyText (double frequencyHz)
{
    // From 10 kHz up the stream form is used, so 12500 Hz gives "12.5 kHz". From 1 kHz one decimal
    // is used, so 2500 gives "2.5 kHz". Below that the value is rounded to whole Hz.
    if (frequencyHz >= 10000.0)
        return formatProbeNumber (frequencyHz / 1000.0, 0) + " kHz";
    if (frequencyHz >= 1000.0)
        return formatProbeNumber (frequencyHz / 1000.0, 1) + " kHz";
    return juce::String (std::lround (frequencyHz)) + " Hz";
}

// Example: a value of 3.0 with a limit of 2.0 gets large, while 0.6 gets small; the sign does not
// matter.
int decimalsBySize (double value, int large, int small, double limit) noexcept
{
    return std::abs (value) >= limit ? large : small;
}
