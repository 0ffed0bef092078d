/*
 * Ranks mapping candidates and probe results and turns the three best-ranked results into a short
 * bulleted summary, one line per result.
 */
#include "processor/mapping/ParameterMapping.h"

#include <algorithm>

void sortMappingCandidates (std::vector<MappingCandidate>& candidates)
{
    std::stable_sort (candidates.begin(), candidates.end(), [] (const MappingCandidate& a, const MappingCandidate& b)
        {
            if (a.roleScore != b.roleScore)
                return a.roleScore > b.roleScore;

            return a.parameterIndex < b.parameterIndex; });
}

float mappingResultKey (const MappingProbeResult& result) noexcept
{
    // Confidence is limited to 0..1 before use, so a zero-confidence result keeps 35% of its
    // weight. For example, confidence 0.5 and weight 2 give (0.35 + 0.325) x 2 = 1.35.
    return (0.35f + 0.65f * juce::jlimit (0.0f, 1.0f, result.read.confidence)) * result.weight;
}

void sortMappingProbeResults (std::vector<MappingProbeResult>& results)
{
    std::stable_sort (results.begin(), results.end(), [] (const MappingProbeResult& a, const MappingProbeResult& b)
        { return mappingResultKey (a) > mappingResultKey (b); });
}

juce::String shortlistMappingResults (const std::vector<MappingProbeResult>& results)
{
    if (results.empty())
        return {};

    // This sorts a copy, so the caller's probing order is left as it was.
    auto ranked = results;
    sortMappingProbeResults (ranked);

    juce::StringArray lines;

    for (size_t i = 0; i < std::min<size_t> (ranked.size(), 3); ++i)
        if (ranked[i].summary.isNotEmpty())
            lines.add ("- " + ranked[i].summary);

    return lines.joinIntoString ("\n");
}
