// What one measured move says: its numbers, flags and sentences, the pick of the best moves,
// the repeat check and reliability gate, and the claim of a gain control.
#include "processor/mapping/ControlMoveRead.h"
#include "classification/KeywordScoring.h"
#include "processor/mapping/ProbeTone.h"

#include <gtest/gtest.h>

namespace control_move_read_test
{
namespace
{
/** A flat, valid response at -21 dB; cases change it from here. */
ProbeResponse flatResponse()
{
    // Every tone starts at the same -21 dB with a small residue and the valid flag set, so a move
    // compared against a second flat response differs only in what a case changes.
    ProbeResponse r;
    for (int i = 0; i < ProbeResponse::toneCount; ++i)
    {
        // Frequencies come from the probe tone table, so the expected texts can name a tone by its
        // frequency: index 4 reads as 250 Hz, index 7 as 1.0 kHz and the first as 31.5 Hz.
        r.toneFrequencies[i] = probeToneFrequenciesHz[(size_t) i];
        r.toneLevelsDb[i] = -21.0f;
    }
    r.residuePercent = 0.1f;
    r.valid = true;
    return r;
}

// Applies one change to a fresh flat response and compares it with an untouched flat reference;
// the label becomes the first word of every sentence, as in "Upward step ...".
ControlMoveRead readOf (const std::function<void (ProbeResponse&)>& change, const char* label = "Upward")
{
    auto move = flatResponse();
    change (move);
    return compareMoveWithReference (move, flatResponse(), 0.0f, 0.6f, label, false);
}

// Builds a read by hand, with strength and peak change equal, so the picking, repeat and gate
// checks see only the numbers a case sets and never pass through compareMoveWithReference.
ControlMoveRead validMove (float strength, float breadth = 0.0f, float phase = 0.0f)
{
    ControlMoveRead read;
    read.valid = true;
    read.strength = strength;
    read.peakChangeDb = strength;
    read.breadth = breadth;
    read.peakPhaseChangeDeg = phase;
    read.moveText = "moved";
    return read;
}
} // namespace

TEST (ControlMoveRead, SentencesAndFlagsOfOneMove)
{
    struct Case
    {
        const char* what;
        std::function<void (ProbeResponse&)> change;
        const char* text;
    };

    // Each case pairs one change to the flat response with the exact sentence it must give. In the
    // uniform case the tones alternate +1.84 and +2.24 dB and still read as one shift of about
    // +2.0 dB. In the darker case the low five tones rise and the top six fall, and the text
    // quotes the largest change, -1.50 dB.
    const Case cases[] {
        { "uniform shift", [] (ProbeResponse& r)
            { for (int i = 0; i < 16; ++i) r.toneLevelsDb[i] += i % 2 == 0 ? 1.84f : 2.24f; },
            "Upward step mostly shifts overall level by +2.0 dB." },
        { "nothing moves", [] (ProbeResponse&) {}, "Upward step stays subtle within the mapped probe range." },
        { "one tone", [] (ProbeResponse& r)
            { r.toneLevelsDb[7] += 3.0f; },
            "Upward step pushes around 1.0 kHz hardest (+3.0 dB). The move is fairly focused rather than broad." },
        { "darker", [] (ProbeResponse& r)
            { for (int i = 0; i < 16; ++i) r.toneLevelsDb[i] += i < 5 ? 1.2f : (i >= 10 ? -1.5f : 0.0f); },
            "Upward step pushes around 4.0 kHz hardest (-1.50 dB). The move reads darker and more bottom-weighted." },
        { "phase", [] (ProbeResponse& r)
            { r.tonePhasesDeg[4] = 30.0f; },
            "Upward step rotates phase by about 30.0 degrees around 250 Hz." },
        { "level control", [] (ProbeResponse& r)
            { r.levelDependencyDb = 1.5f; },
            "Upward step tightens level control by about 1.5 dB." },
        { "harmonics", [] (ProbeResponse& r)
            { r.residuePercent = 0.5f; },
            "Upward step adds harmonic residue, pushing the quick color read to 0.50%." },
        { "cost", [] (ProbeResponse& r)
            { r.latencyMs = 0.5f; r.costPercent = 6.0f; },
            "Upward step raises operational cost by +0.50 ms and by +6.0% CPU." },
    };

    // Every case must give a valid read and exactly its sentence; the case name labels any
    // failure.
    for (const auto& c : cases)
    {
        const auto read = readOf (c.change);
        EXPECT_TRUE (read.valid) << c.what;
        EXPECT_EQ (read.moveText, c.text) << c.what;
    }

    // A shift that reaches all 16 tones counts every tone as moved, so breadth is exactly 1.
    const auto uniform = readOf (cases[0].change);
    EXPECT_TRUE (uniform.uniformShift);
    EXPECT_TRUE (uniform.broad);
    EXPECT_NEAR (uniform.breadth, 1.0f, 1.0e-6f);

    // With nothing changed every tone ties at zero, so strength is 0 and the read is subtle.
    const auto still = readOf (cases[1].change);
    EXPECT_TRUE (still.subtle);
    EXPECT_NEAR (still.strength, 0.0f, 1.0e-6f);
    EXPECT_EQ (still.peakFrequencyHz, 31.5f); // equal maxima: the first tone

    // One tone of 16 moved by 3 dB gives breadth 1/16 = 0.0625, and strength here equals that
    // tone's change.
    const auto single = readOf (cases[2].change);
    EXPECT_FLOAT_EQ (single.peakChangeDb, 3.0f);
    EXPECT_FLOAT_EQ (single.breadth, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ (single.strength, 3.0f);
    EXPECT_EQ (single.toneCount, 16);
    EXPECT_FLOAT_EQ (single.levelChangesDb[7], 3.0f);

    // Phase changes are taken the short way round.
    auto move = flatResponse(), reference = flatResponse();
    // The raw difference is 170 - (-170) = 340 degrees; taken the short way it is 360 - 340 = 20
    // degrees, small enough to stay subtle.
    move.tonePhasesDeg[4] = 170.0f;
    reference.tonePhasesDeg[4] = -170.0f;
    const auto wrapped = compareMoveWithReference (move, reference, 0.0f, 0.6f, "Upward", false);
    EXPECT_FLOAT_EQ (wrapped.peakPhaseChangeDeg, 20.0f);
    EXPECT_TRUE (wrapped.subtle);
}

// A latency of 121 ms voids the read when the third argument is 0.5 but not when it is 1.5. A 251%
// cost, or a move that is itself invalid, voids the read as well.
TEST (ControlMoveRead, LatencyOrCostJumpsAndInvalidResponsesMakeNoRead)
{
    auto move = flatResponse();
    move.latencyMs = 121.0f;
    EXPECT_FALSE (compareMoveWithReference (move, flatResponse(), 0.5f, 0.6f, "Upward", false).valid);
    EXPECT_TRUE (compareMoveWithReference (move, flatResponse(), 1.5f, 0.6f, "Upward", false).valid);

    move = flatResponse();
    move.costPercent = 251.0f;
    EXPECT_FALSE (compareMoveWithReference (move, flatResponse(), 0.0f, 0.6f, "Upward", false).valid);

    move = flatResponse();
    move.valid = false;
    EXPECT_FALSE (compareMoveWithReference (move, flatResponse(), 0.0f, 0.6f, "Upward", false).valid);
}

TEST (ControlMoveRead, BestMovesRepeatabilityAndTheGate)
{
    // Equal strengths: down is best, up second; role only when strictly stronger.
    ControlMoves moves { validMove (2.0f), validMove (2.0f), validMove (1.0f) };
    // Down and up tie at strength 2.0 and the third move is weaker, so the labels are the only way
    // to tell which one was picked.
    moves.down.directionLabel = "Downward";
    moves.up.directionLabel = "Upward";
    ControlMoveRead best, second;
    pickBestMoves (moves, best, second);
    EXPECT_EQ (best.directionLabel, "Downward");
    EXPECT_EQ (second.directionLabel, "Upward");

    // Replacement rule of the searches.
    auto subtle = validMove (0.3f);
    subtle.subtle = true;
    // Any valid move replaces an empty best, and also a subtle one even when it is weaker (0.1
    // against 0.3). Against a valid, non-subtle best at 1.0, a move at 1.04 does not replace it
    // and one at 1.06 does. Two empty reads never replace each other.
    EXPECT_TRUE (moveReplacesBest (validMove (0.1f), ControlMoveRead {}));
    EXPECT_TRUE (moveReplacesBest (validMove (0.1f), subtle));
    EXPECT_FALSE (moveReplacesBest (validMove (1.04f), validMove (1.0f)));
    EXPECT_TRUE (moveReplacesBest (validMove (1.06f), validMove (1.0f)));
    EXPECT_FALSE (moveReplacesBest (ControlMoveRead {}, ControlMoveRead {}));

    // Two identical moves give consistency 1, and the expected confidence works out to 0.71. A
    // repeat that is empty gives confidence 0.
    const auto same = compareRepeatedMove (validMove (2.55f), validMove (2.55f));
    EXPECT_FLOAT_EQ (same.consistency, 1.0f);
    EXPECT_NEAR (same.confidence, 0.58f * 0.5f + 0.42f, 1.0e-6f);
    EXPECT_EQ (compareRepeatedMove (validMove (2.0f), ControlMoveRead {}).confidence, 0.0f);

    const auto apart = compareRepeatedMove (validMove (1.0f), validMove (2.5f)); // peak apart by 1.5: 0.3 off
    // The 0.3 taken off full agreement leaves 1 - 0.3 = 0.7.
    EXPECT_NEAR (apart.consistency, 0.7f, 1.0e-6f);

    struct Gate
    {
        float strength, consistency, confidence;
        bool passes;
    };

    // At strength 0.9 and confidence 0.35, consistency 0.25 fails while 0.28 passes. Strength 1.0
    // passes even with consistency 0.1 and confidence 0.3. Strength 3 with full consistency still
    // fails at confidence 0.29.
    for (const auto& g : { Gate { 0.9f, 0.25f, 0.35f, false }, Gate { 0.9f, 0.28f, 0.35f, true }, Gate { 1.0f, 0.1f, 0.3f, true }, Gate { 3.0f, 1.0f, 0.29f, false } })
        EXPECT_EQ (passesReliabilityGate (validMove (g.strength), { g.consistency, g.confidence }), g.passes) << g.strength << " " << g.consistency;

    // A control that moves nothing repeats perfectly (consistency 1, confidence 0.42) and is still left out.
    const auto nothing = compareMoveWithReference (flatResponse(), flatResponse(), 0.0f, 0.6f, "Upward", false);
    // This is asserted first, because the gate check below only means something for a valid,
    // subtle read.
    ASSERT_TRUE (nothing.valid && nothing.subtle);
    EXPECT_FALSE (passesReliabilityGate (nothing, compareRepeatedMove (nothing, nothing)));
}

TEST (ControlMoveRead, AGainControlsClaimAgainstWhatWasObserved)
{
    MappingCandidate candidate;
    candidate.parameterIndex = 4;
    candidate.name = "Band 2 Gain";
    candidate.normalisedName = normaliseKeywordText (candidate.name);

    auto best = readOf ([] (ProbeResponse& r)
        { r.toneLevelsDb[7] += 8.4f; });
    // The boost sits in the second slot, the one the pick test labels "Upward"; the other two
    // slots hold empty reads.
    ControlMoves moves { ControlMoveRead {}, best, ControlMoveRead {} };

    MappedControlTexts texts;
    texts.from = { "-3.0 dB", true };
    texts.to = { "+6.0 dB", true };

    // The repeat result is given as consistency 1.0 and confidence 0.9, in the same order as the
    // gate cases above; the second-best read is left empty.
    const auto result = describeReliableRead (candidate, moves, best, {}, { 1.0f, 0.9f }, texts);
    EXPECT_EQ (result.read.notes, "claimed +9.0 dB vs observed +8.4 dB (-0.60 dB from claim) near 1.0 kHz");
    EXPECT_TRUE (result.read.claimChecked);
    EXPECT_FLOAT_EQ (result.read.claimedChangeDb, 9.0f);
    EXPECT_FLOAT_EQ (result.read.observedChangeDb, 8.4f);
    // The change text is the control's name followed by both of its own texts, joined by an arrow.
    EXPECT_EQ (result.read.changeText, "Band 2 Gain -3.0 dB -> +6.0 dB");
    EXPECT_EQ (result.summary, "Band 2 Gain: Upward step pushes around 1.0 kHz hardest (+8.4 dB). The move is fairly focused rather than broad.");
    EXPECT_FLOAT_EQ (result.weight, best.strength);

    // Our own percentage text when the control gives none is no claim of a level.
    texts.from = { "38%", false };
    texts.to = { "75%", false };
    // With the flag false on both texts, no claim is set (the claimed change stays 0), and the
    // note falls back to the observed peak and where it lies.
    const auto fallback = describeReliableRead (candidate, moves, best, {}, { 1.0f, 0.9f }, texts);
    EXPECT_FALSE (fallback.read.claimChecked);
    EXPECT_EQ (fallback.read.claimedChangeDb, 0.0f);
    EXPECT_EQ (fallback.read.notes, "peak +8.4 dB near 1.0 kHz");

    // A cut reads as a cut, in the note and against a claim.
    const auto cut = readOf ([] (ProbeResponse& r)
        { r.toneLevelsDb[7] -= 3.0f; });
    EXPECT_EQ (describeReliableRead (candidate, moves, cut, {}, { 1.0f, 0.9f }, texts).read.notes, "peak -3.0 dB near 1.0 kHz");
    // Going from +3.0 to 0.0 dB claims -3.0, which matches the observed -3.0. The difference still
    // prints signed and with two decimals, as +0.00.
    texts.from = { "+3.0 dB", true };
    texts.to = { "0.0 dB", true };
    const auto claimedCut = describeReliableRead (candidate, moves, cut, {}, { 1.0f, 0.9f }, texts);
    EXPECT_FLOAT_EQ (claimedCut.read.observedChangeDb, -3.0f);
    EXPECT_EQ (claimedCut.read.notes, "claimed -3.0 dB vs observed -3.0 dB (+0.00 dB from claim) near 1.0 kHz");

    // A control that is no gain control claims nothing either.
    candidate.normalisedName = normaliseKeywordText ("Band 2 Freq");
    texts.from = { "-3.0 dB", true };
    texts.to = { "+6.0 dB", true };
    EXPECT_FALSE (describeReliableRead (candidate, moves, best, {}, { 1.0f, 0.9f }, texts).read.claimChecked);
}

// Up is stronger (3.0 against 2.0), broader (0.75 against 0.25) and swings phase more (40 against
// 10 degrees). Each of these gaps adds its own sentence after the move text "moved".
TEST (ControlMoveRead, SymmetryRemarks)
{
    MappingCandidate candidate;
    candidate.name = "Tone";
    candidate.normalisedName = normaliseKeywordText (candidate.name);

    auto up = validMove (3.0f, 0.75f, 40.0f);
    auto down = validMove (2.0f, 0.25f, 10.0f);
    const ControlMoves moves { down, up, ControlMoveRead {} };

    const auto result = describeReliableRead (candidate, moves, up, down, { 1.0f, 0.9f }, {});
    EXPECT_EQ (result.summary, "Tone: moved One direction is noticeably stronger than the other. Boost stays broader than cut. Phase swing grows more in one direction than the other.");
    EXPECT_TRUE (result.read.asymmetric);
    EXPECT_TRUE (result.read.boostBroader);
    EXPECT_FALSE (result.read.boostTighter);
    EXPECT_TRUE (result.read.phaseSwingAsymmetric);

    // Once the down move carries a 1.5 dB level-dependency change, the summary gives the general
    // remark that the directions are not symmetric instead of the "noticeably stronger" sentence.
    down.levelDependencyChangeDb = 1.5f;
    const auto levels = describeReliableRead (candidate, { down, up, {} }, up, down, { 1.0f, 0.9f }, {});
    EXPECT_TRUE (levels.summary.contains ("The two directions do not feel symmetric across the mapped probe range."));
    EXPECT_FALSE (levels.summary.contains ("noticeably stronger"));
}

TEST (ControlMoveRead, NumberAndFrequencyTexts)
{
    // Below 1 kHz frequencies print as whole hertz, so 31.5 rounds to 32. Above it they print in
    // kHz with one decimal, yet 16000 prints as "16 kHz".
    EXPECT_EQ (probeFrequencyText (250.0), "250 Hz");
    EXPECT_EQ (probeFrequencyText (31.5), "32 Hz");
    EXPECT_EQ (probeFrequencyText (1000.0), "1.0 kHz");
    EXPECT_EQ (probeFrequencyText (12500.0), "12.5 kHz");
    EXPECT_EQ (probeFrequencyText (16000.0), "16 kHz");
    // With 0 decimals asked for, 12.5 still keeps its half while 100 prints whole. Signed values
    // always carry a sign, zero included.
    EXPECT_EQ (formatProbeNumber (12.5, 0), "12.5");
    EXPECT_EQ (formatProbeNumber (100.0, 0), "100");
    EXPECT_EQ (formatSignedValue (0.0, " dB", 1), "+0.0 dB");
    EXPECT_EQ (formatSignedValue (-0.6, " dB", 2), "-0.60 dB");
    // With the threshold at 2.0, a size of 2 (sign ignored) takes the first count, 1, and 1.99
    // takes the second, 2.
    EXPECT_EQ (decimalsBySize (-2.0, 1, 2, 2.0), 1);
    EXPECT_EQ (decimalsBySize (1.99, 1, 2, 2.0), 2);
}
} // namespace control_move_read_test
