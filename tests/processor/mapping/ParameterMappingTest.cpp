/*
 * Tests the pure ranking and reporting helpers of parameter mapping, and what a
 * default-constructed ParameterMappingState holds. The local factories fill only the fields these
 * helpers read, so each expected value can be worked out from the arguments alone.
 */
#include "processor/mapping/ParameterMapping.h"

#include <gtest/gtest.h>

namespace parameter_mapping_test
{
namespace
{
// Sets only the index and role score, which are the two fields sortMappingCandidates ranks by.
MappingCandidate candidate (int parameterIndex, float roleScore)
{
    MappingCandidate c;
    c.parameterIndex = parameterIndex;
    c.roleScore = roleScore;
    return c;
}

/** A result whose key is `weight` (full confidence). */
MappingProbeResult result (const char* summary, float weight, float confidence = 1.0f)
{
    MappingProbeResult r;
    r.summary = summary;
    // The name is set to the summary text as well, so whichever field a helper prints or compares
    // gives the same string.
    r.name = summary;
    r.weight = weight;
    // Confidence is the only read field the key uses, and it defaults to 1.0 so the key reduces to
    // the weight.
    r.read.confidence = confidence;
    return r;
}

std::vector<int> indicesOf (const std::vector<MappingCandidate>& candidates)
{
    std::vector<int> indices;
    for (const auto& c : candidates)
        indices.push_back (c.parameterIndex);
    return indices;
}
} // namespace

TEST (ParameterMapping, CandidatesRankByRoleScoreThenByLowerParameterIndex)
{
    // Index 9 leads with 6.5. The three ties at 4.0 then come in ascending index order (1, 2, 5),
    // and index 0 with 1.0 comes last.
    std::vector<MappingCandidate> candidates { candidate (5, 4.0f), candidate (2, 4.0f), candidate (9, 6.5f), candidate (0, 1.0f), candidate (1, 4.0f) };

    sortMappingCandidates (candidates);

    EXPECT_EQ (indicesOf (candidates), (std::vector<int> { 9, 1, 2, 5, 0 }));
}

TEST (ParameterMapping, ResultKeyWeighsStrengthByLimitedConfidence)
{
    // Key = (0.35 + 0.65 * confidence) * weight, with confidence clamped to [0, 1]. At 0.5 this
    // gives 0.675 * 2 = 1.35. At 3.0 the clamp to 1 gives 2.0, and at -1 the clamp to 0 gives 0.35
    // * 2 = 0.7.
    EXPECT_FLOAT_EQ (mappingResultKey (result ("a", 2.0f, 0.5f)), (0.35f + 0.65f * 0.5f) * 2.0f);
    EXPECT_FLOAT_EQ (mappingResultKey (result ("a", 2.0f, 3.0f)), 2.0f);
    EXPECT_FLOAT_EQ (mappingResultKey (result ("a", 2.0f, -1.0f)), 0.7f);
}

TEST (ParameterMapping, ShortlistNamesTheThreeStrongestInProbingOrderOnTies)
{
    const std::vector<MappingProbeResult> results { result ("first", 2.0f), result ("second", 2.0f), result ("weak", 1.0f), result ("late", 2.0f) };

    // The three 2.0 results tie and keep their probing order, so "weak" (1.0) is the one left out.
    // Lines are joined by "\n" with no trailing newline.
    EXPECT_EQ (shortlistMappingResults (results), "- first\n- second\n- late");

    // The list itself keeps probing order; only the sort reorders.
    auto sorted = results;
    sortMappingProbeResults (sorted);
    EXPECT_EQ (sorted[2].summary, "late");
    EXPECT_EQ (sorted[3].summary, "weak");
}

TEST (ParameterMapping, ShortlistSkipsEmptySummariesAmongTheTopThreeWithoutReachingFurther)
{
    const std::vector<MappingProbeResult> results { result ("", 3.0f), result ("x", 2.0f), result ("y", 1.0f), result ("z", 0.5f) };

    // The empty summary still takes one of the three top places, so "z" in fourth place never
    // appears. The output can therefore have fewer than three lines.
    EXPECT_EQ (shortlistMappingResults (results), "- x\n- y");
    EXPECT_EQ (shortlistMappingResults ({}), "");
    EXPECT_EQ (shortlistMappingResults ({ result ("", 1.0f) }), "");
}

TEST (ParameterMapping, ClearedStateHasNoCandidatesResultsOrBaseline)
{
    const ParameterMappingState state;

    EXPECT_TRUE (state.mappingCandidates.empty());
    EXPECT_TRUE (state.mappingResults.empty());
    EXPECT_FALSE (state.baselineResponse.valid);
    // The band means start at -120 dB rather than 0, while the tone levels start at 0.
    EXPECT_EQ (state.baselineResponse.lowBandMeanDb, -120.0f);
    EXPECT_EQ (state.baselineResponse.highBandMeanDb, -120.0f);
    EXPECT_EQ (state.baselineResponse.toneLevelsDb[0], 0.0f);
    EXPECT_EQ (state.baselineState.getSize(), 0u);
    EXPECT_FALSE (state.mappingRunning);
    EXPECT_FALSE (state.mappingDone);
    EXPECT_EQ (state.mappingProgress, 0.0f);
    EXPECT_TRUE (state.parameterProbeSummary.isEmpty());
}
} // namespace parameter_mapping_test
