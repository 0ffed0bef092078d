/*
 * Checks the fixed tables of the measurement classification. These are the name of each value of
 * five enumerations with the fallback for values outside them, the support level of each profile,
 * the metric set of each subtype, the stimulus recipes recommended for each subtype, and
 * normaliseToRange. Expectations are plain numbers and names indexed by enum value, so reordering
 * or extending an enumeration fails these tests.
 */
#include "classification/MeasurementClassification.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace measurement_classification_test
{
namespace
{
using NameFunction = juce::String (*) (int);

// One enumeration: its name function, the size of its name table and the expected name at each
// value. Values out of range must give the value-0 name.
struct NameTableCase
{
    const char* enumeration;
    NameFunction nameOf;
    size_t tableSize;
    std::vector<const char*> namesByValue; // index = value; entry 0 is also the fallback
};

const std::vector<NameTableCase> nameTableCases {
    { "MeasurementProfile", measurementProfileName, measurementProfileNames.size(), { "Generic", "EQ", "Dynamics", "Harmonic", "Time-Based", "Pitch", "Modulation", "Restoration", "Spatial", "Instrument", "Utility" } },
    { "MeasurementSupport", measurementSupportName, measurementSupportNames.size(), { "Unsupported", "Baseline", "Targeted" } },
    { "MeasurementSubtype", measurementSubtypeName, measurementSubtypeNames.size(), { "None", "Equalizer", "Compressor", "Limiter", "Gate / Expander", "Saturator", "Clipper", "Exciter", "Delay", "Reverb", "Pitch Shifter", "Pitch Corrector", "Harmonizer", "Chorus", "Flanger", "Phaser", "Tremolo", "Vibrato", "Denoise", "Dehum", "Declick", "Repair" } },
    { "MetricSet", metricSetName, metricSetNames.size(), { "None", "Shared Observables", "EQ Core", "Dynamics Core", "Harmonic Core", "Delay Core", "Reverb Core", "Pitch Core", "Pitch Correction Core", "Modulation Core", "Restoration Core" } },
    { "StimulusRecipe", stimulusRecipeName, stimulusRecipeNames.size(), { "None", "Transfer Sweep", "Impulse Response", "Level Sweep", "Burst Envelope", "Harmonic Sine", "Alias Sine", "IMD Two-Tone", "Impulse Tail", "Burst Decay", "Feedback Trace", "Note Sweep", "Interval Pair", "Modulated Tone", "Stereo Phase Pass", "Degraded Reference Pair", "Noise Profile Pair", "Transient Recovery Pair" } },
};

struct RecipeCase
{
    int subtype;
    std::vector<int> recipes;
};

// Expected recipe numbers per subtype, in slot order, following the StimulusRecipe names above.
// For example, subtype 8 (Delay) gets Impulse Tail, Feedback Trace and Modulated Tone. None, -1
// and 22 get none.
const std::vector<RecipeCase> recipeCases {
    { -1, {} },
    { 0, {} },
    { 1, { 1, 2 } },
    { 2, { 3, 4 } },
    { 3, { 3, 4 } },
    { 4, { 3, 4 } },
    { 5, { 5, 6, 7 } },
    { 6, { 5, 6, 7 } },
    { 7, { 5, 6, 7 } },
    { 8, { 8, 10, 13 } },
    { 9, { 8, 9 } },
    { 10, { 11, 12, 5 } },
    { 11, { 11, 12 } },
    { 12, { 11, 12, 5 } },
    { 13, { 13, 14 } },
    { 14, { 13, 14 } },
    { 15, { 13, 14 } },
    { 16, { 13, 4 } },
    { 17, { 13, 14 } },
    { 18, { 15, 16 } },
    { 19, { 15, 16, 5 } },
    { 20, { 15, 17 } },
    { 21, { 15, 16, 17 } },
    { 22, {} },
};
} // namespace

TEST (MeasurementNames, EveryValueHasItsNameAndUnlistedValuesFallBack)
{
    for (const auto& table : nameTableCases)
    {
        SCOPED_TRACE (table.enumeration);
        EXPECT_EQ (table.tableSize, table.namesByValue.size()) << "count of values";

        for (size_t value = 0; value < table.namesByValue.size(); ++value)
            EXPECT_EQ (table.nameOf ((int) value), table.namesByValue[value]) << "value " << value;

        const juce::String fallback (table.namesByValue.front());
        // The edges of int are tried along with the first value past each end of the table.
        for (const auto unlisted : { -1, (int) table.namesByValue.size(), INT_MIN, INT_MAX })
            EXPECT_EQ (table.nameOf (unlisted), fallback) << "value " << unlisted;
    }
}

TEST (MeasurementMappings, SupportFollowsProfile)
{
    // Spatial, Instrument and Utility have names but no measurement program.
    const int supportByProfile[] = { 0, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0 };

    // Values are MeasurementSupport numbers: 2 (Targeted) for EQ, Dynamics and Harmonic; 1
    // (Baseline) for Time-Based through Restoration; 0 (Unsupported) for Generic, Spatial,
    // Instrument and Utility.
    for (int profile = 0; profile < (int) std::size (supportByProfile); ++profile)
    {
        EXPECT_EQ (supportForProfile (profile), supportByProfile[profile]) << "profile " << profile;
        // isTargetedProfile must agree with the table: true only for the three entries of 2.
        EXPECT_EQ (isTargetedProfile (profile), supportByProfile[profile] == measurementSupportTargeted) << "profile " << profile;
    }

    for (const auto unlisted : { -1, 11, INT_MAX })
    {
        EXPECT_EQ (supportForProfile (unlisted), measurementSupportUnsupported) << "profile " << unlisted;
        EXPECT_FALSE (isTargetedProfile (unlisted)) << "profile " << unlisted;
    }
}

TEST (MeasurementMappings, MetricSetFollowsSubtypeAndIsNeverNone)
{
    // MetricSet numbers by subtype. None and out-of-range subtypes get 1 (Shared Observables), and
    // Harmonizer shares Pitch Core (7) with Pitch Shifter.
    const int metricSetBySubtype[] = { 1, 2, 3, 3, 3, 4, 4, 4, 5, 6, 7, 8, 7, 9, 9, 9, 9, 9, 10, 10, 10, 10 };
    // The build fails if a subtype is added without a row here.
    static_assert (std::size (metricSetBySubtype) == measurementSubtypeNames.size());

    for (int subtype = 0; subtype < (int) std::size (metricSetBySubtype); ++subtype)
        EXPECT_EQ (metricSetForSubtype (subtype), metricSetBySubtype[subtype]) << "subtype " << subtype;

    for (const auto unlisted : { -1, 22, INT_MIN })
        EXPECT_EQ (metricSetForSubtype (unlisted), metricSetSharedObservables) << "subtype " << unlisted;
}

TEST (MeasurementMappings, RecommendedRecipesFillSlotsInOrderAndZeroTheRest)
{
    for (const auto& c : recipeCases)
    {
        // Slots start at 99, so the test sees that each slot past the count is written with 0
        // rather than left alone.
        int slots[maxStimulusRecipes] = { 99, 99, 99, 99 };
        const auto count = recommendedStimulusRecipes (c.subtype, slots);

        // ASSERT ends the test on a wrong count, since the slot loop would otherwise index past
        // the expected list.
        ASSERT_EQ (count, (int) c.recipes.size()) << "subtype " << c.subtype;
        for (int slot = 0; slot < maxStimulusRecipes; ++slot)
        {
            const auto expected = slot < count ? c.recipes[(size_t) slot] : 0;
            EXPECT_EQ (slots[slot], expected) << "subtype " << c.subtype << ", slot " << slot;
        }
    }
}

TEST (MeasurementMappings, NormaliseToRange)
{
    struct Case
    {
        float x, lo, hi, expected;
    };

    // Results are clamped to 0..1, and an empty or reversed range gives 0 whatever x is. For
    // example, -15 in -20..-10 gives (-15 + 20) / 10 = 0.5.
    const Case cases[] = {
        { 5.0f, 2.0f, 2.0f, 0.0f }, // empty range
        { 1.0f, 4.0f, 0.0f, 0.0f }, // reversed range
        { -1.0f, 0.0f, 4.0f, 0.0f },
        { 9.0f, 0.0f, 4.0f, 1.0f },
        { 1.0f, 0.0f, 4.0f, 0.25f },
        { -15.0f, -20.0f, -10.0f, 0.5f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (normaliseToRange (c.x, c.lo, c.hi), c.expected) << c.x << " in " << c.lo << ".." << c.hi;
}
} // namespace measurement_classification_test
