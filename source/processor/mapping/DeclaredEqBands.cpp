/*
 * Turns the gain controls whose texts declare a band into EQ bands of a trace report, pairing the
 * i-th candidate with the i-th declared text. Declared numbers come first. The latest probe read
 * of the control fills in a missing centre or Q and supplies confidence, consistency and character
 * flags. A default-constructed read is used when the control was never probed.
 */
#include "processor/mapping/DeclaredEqBands.h"

#include "analysis/SnapshotCurves.h"
#include "classification/KeywordScoring.h"

namespace
{
/** Where a band sits by the words of its name, else by the character of its read. */
float centreFromName (const juce::String& name, const MappedControlRead& read)
{
    struct Group
    {
        juce::StringArray words;
        float hz;
    };

    // The first group, in the order listed, that has a matching word decides the centre. With no
    // match, darker is checked before brighter, and 1000 Hz is the last resort.
    static const Group groups[] { { { "sub", "bass", "low", "lows" }, 110.0f },
        { { "lowmid" }, 250.0f },
        { { "mid", "mids" }, 1000.0f },
        { { "highmid", "presence" }, 3200.0f },
        { { "air", "treble", "high", "highs" }, 8200.0f } };

    for (const auto& group : groups)
        if (containsAnyKeyword (name, group.words))
            return group.hz;

    return read.darker ? 160.0f : (read.brighter ? 5200.0f : 1000.0f);
}

const MappedControlRead* lastReadOf (const ParameterMappingState& mapping, int parameterIndex)
{
    // Every result is scanned and a later match overwrites an earlier one, so the latest read of
    // the parameter wins; nullptr when it was never read.
    const MappedControlRead* found = nullptr;

    for (const auto& result : mapping.mappingResults)
        if (result.parameterIndex == parameterIndex)
            found = &result.read;

    return found;
}
} // namespace

void copyCharacterFlags (const MappedControlRead& read, EqBandModel& band) noexcept
{
    band.darker = read.darker;
    band.brighter = read.brighter;
    band.focused = read.focused;
    band.broad = read.broad;
    band.phaseMoves = read.phaseMoves;
    band.asymmetric = read.asymmetric;
    band.boostBroader = read.boostBroader;
    band.boostTighter = read.boostTighter;
}

void addBandsDeclaredByTexts (const ParameterMappingState& mapping, double sampleRate, TraceReportSnapshot& record)
{
    // The ceiling is 47.5% of the sample rate, e.g. 22800 Hz at 48 kHz, and it never drops below
    // 20 Hz.
    const auto upper = juce::jmax (20.0, 0.475 * sampleRate);
    const MappedControlRead noRead;

    for (size_t i = 0; i < mapping.mappingCandidates.size() && i < mapping.declaredBandTexts.size(); ++i)
    {
        const auto& candidate = mapping.mappingCandidates[i];
        const auto& declared = mapping.declaredBandTexts[i];

        // This returns rather than continues, because a full record can take no later band.
        if (record.eqBandCount >= TraceReportSnapshot::maxEqBands)
            return;

        if (! declared.hasGain || ! containsAnyKeyword (candidate.normalisedName, { "gain", "boost", "cut" }))
            continue;

        const auto* probed = lastReadOf (mapping, candidate.parameterIndex);
        const auto& read = probed != nullptr ? *probed : noRead;

        auto& band = record.eqBands[record.eqBandCount++];
        band = {};
        band.name = candidate.name;
        band.centreHz = (float) juce::jlimit (20.0, upper, (double) (declared.frequencyHz > 0.0f ? declared.frequencyHz : centreFromName (candidate.normalisedName, read)));
        band.gainDb = declared.gainDb;
        // Without a declared Q, a focused read gives 1.4 and any other read 0.7.
        band.q = declared.q > 0.0f ? declared.q : (read.focused ? 1.4f : 0.7f);
        band.widthOctaves = estimateBandWidthOctaves (band.q, read, band.gainDb);
        band.confidence = probed != nullptr ? read.confidence : 0.0f;
        band.consistency = probed != nullptr ? read.consistency : 0.0f;
        // A band is active only with at least 0.1 dB of gain and, when an enable is declared, an
        // enable value of 0.5 or more.
        band.active = std::abs (band.gainDb) >= 0.1f && (! declared.hasEnable || declared.enableValue >= 0.5f);
        copyCharacterFlags (read, band);
    }
}
