// Bands plug-in A's gain controls declare by their own texts, when no probe confirmed one.
#include "processor/mapping/DeclaredEqBands.h"
#include "classification/KeywordScoring.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/ProbeFakePlugin.h"

#include <gtest/gtest.h>

namespace declared_eq_bands_test
{
namespace
{
// The normalised name is derived from the same text as the name, so the two stay in step.
MappingCandidate gainCandidate (int index, const juce::String& name)
{
    MappingCandidate c;
    c.parameterIndex = index;
    c.name = name;
    c.normalisedName = normaliseKeywordText (name);
    return c;
}

// A frequency or Q of 0 stands for "not declared", which leaves placement to the name or to a
// probe read.
DeclaredBandTexts declaredGain (float db, float hz = 0.0f, float q = 0.0f)
{
    DeclaredBandTexts texts;
    texts.hasGain = true;
    texts.gainDb = db;
    texts.frequencyHz = hz;
    texts.q = q;
    return texts;
}
} // namespace

TEST (DeclaredEqBands, GainTextsMakeBandsPlacedByTheirFrequencyTheirNameOrTheirRead)
{
    ParameterMappingState mapping;
    // Candidates and declared texts pair up by position: the first declares 1200 Hz and Q 2, Low
    // and Tilt declare only a gain, Band 4 is a frequency control, Band 5's switch reads 0, and
    // Drive declares no number at all.
    mapping.mappingCandidates = { gainCandidate (0, "Band 1 Gain"), gainCandidate (1, "Low Gain"), gainCandidate (2, "Tilt Gain"), gainCandidate (3, "Band 4 Freq"), gainCandidate (4, "Band 5 Gain"), gainCandidate (5, "Drive Gain") };
    auto off = declaredGain (3.0f);
    off.hasEnable = true;
    off.enableValue = 0.0f;
    DeclaredBandTexts noNumber;
    mapping.declaredBandTexts = { declaredGain (6.0f, 1200.0f, 2.0f), declaredGain (-4.0f), declaredGain (2.0f), declaredGain (5.0f), off, noNumber };

    // The read is matched to its candidate by parameter index 2. Being darker places the band at
    // 160 Hz, being focused gives Q 1.4, and its confidence of 0.8 is carried over.
    MappingProbeResult tilt;
    tilt.parameterIndex = 2;
    tilt.read.darker = true;
    tilt.read.focused = true;
    tilt.read.confidence = 0.8f;
    tilt.read.consistency = 0.9f;
    mapping.mappingResults = { tilt };

    TraceReportSnapshot record;
    addBandsDeclaredByTexts (mapping, 48000.0, record);

    ASSERT_EQ (record.eqBandCount, 4); // the frequency control and the gain without a number give none
    const auto& first = record.eqBands[0];
    EXPECT_EQ (first.name, "Band 1 Gain");
    EXPECT_FLOAT_EQ (first.centreHz, 1200.0f);
    EXPECT_FLOAT_EQ (first.gainDb, 6.0f);
    EXPECT_FLOAT_EQ (first.q, 2.0f);
    EXPECT_TRUE (first.active);
    // A band known only from its texts carries confidence 0.
    EXPECT_EQ (first.confidence, 0.0f);

    // "Low" in the name, with no frequency declared, places the band at 110 Hz with Q 0.7.
    EXPECT_FLOAT_EQ (record.eqBands[1].centreHz, 110.0f);
    EXPECT_FLOAT_EQ (record.eqBands[1].q, 0.7f);

    const auto& probed = record.eqBands[2];
    EXPECT_FLOAT_EQ (probed.centreHz, 160.0f); // its read is darker
    EXPECT_FLOAT_EQ (probed.q, 1.4f); // and focused
    EXPECT_FLOAT_EQ (probed.confidence, 0.8f);
    EXPECT_TRUE (probed.darker);

    EXPECT_FALSE (record.eqBands[3].active); // its switch is off
}

TEST (DeclaredEqBands, TheMirrorsIndexesAreCheckedAgainstPluginAsOwnList)
{
    const auto eq = test_utils::threeBandEq (0.75f);

    // The mirror holds all three bands, while A gets only the first four parameter specs.
    auto mirror = std::make_unique<test_utils::ProbeFakePlugin> (eq, test_utils::ProbeFakeBehaviour {});
    // An A with only the first band: the second and third bands' indexes lie past its list.
    auto pluginA = std::make_unique<test_utils::ProbeFakePlugin> (std::vector<test_utils::FakeParameterSpec> (eq.begin(), eq.begin() + 4), test_utils::ProbeFakeBehaviour {});
    HostedTargets::prepareInstance (*mirror, 48000.0, 512);

    juce::CriticalSection lock;
    // Each probe gets its target from this factory: the mirror, A, the rate and the block size,
    // all guarded by the shared lock.
    ParameterProbeEngine engine (lock, [&]
        { return ProbeTarget { mirror.get(), pluginA.get(), 48000.0, 512 }; });
    engine.runAutomaticParameterMapping ({ true, 1, 0 });

    const auto& state = engine.getState();
    // Declared texts must line up one to one, by position, with the candidates.
    ASSERT_EQ (state.declaredBandTexts.size(), state.mappingCandidates.size());

    for (size_t i = 0; i < state.mappingCandidates.size(); ++i)
    {
        const auto& candidate = state.mappingCandidates[i];
        const auto& texts = state.declaredBandTexts[i];

        if (candidate.name == "Band 1 Gain")
        {
            EXPECT_TRUE (texts.hasGain);
            EXPECT_FLOAT_EQ (texts.gainDb, 6.0f);
            // The declared frequency is the band's frequency control read at a value of 0.566,
            // within 0.1 Hz.
            EXPECT_NEAR (texts.frequencyHz, test_utils::frequencyFromValue (0.566f), 0.1f);
            EXPECT_TRUE (texts.hasEnable);
        }
        else if (candidate.parameterIndex >= 4)
        {
            EXPECT_FALSE (texts.hasGain) << candidate.name;
            EXPECT_FALSE (texts.hasEnable) << candidate.name;
            EXPECT_EQ (texts.frequencyHz, 0.0f) << candidate.name;
        }
    }
}
} // namespace declared_eq_bands_test
