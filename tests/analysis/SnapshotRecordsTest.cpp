/*
 * Checks the snapshot record types through their field lists. Each list must cover its record's
 * layout, copies and moves must reproduce every field, and defaults must be zero except for a
 * named set. Copying a snapshot must duplicate its arrays while sharing its JSON report objects.
 * The layout test guards the others, since a field left off a list would be skipped by the fill
 * and compare helpers.
 */
#include "RecordFields.h"

#include <gtest/gtest.h>

#include <memory>

namespace snapshot_records_test
{
using record_fields::declaredLayoutGaps;
using record_fields::differingFields;
using record_fields::fillWithPattern;
using record_fields::nonZeroValues;

using Values = std::map<std::string, std::string>;

namespace
{
// Non-zero defaults of CompareTraceResult in the text form nonZeroValues produces. They are reused
// under compareB and compareDiff in the snapshot's expectations.
const Values compareResultDefaults {
    { "imdLevelDb", "-120" },
    { "residualLevelDb", "-120" },
    { "measuredPeakDb", "-120" },
    { "measuredRmsDb", "-120" },
    { "ratioLike", "1" },
    { "relativeDifferenceDb", "-120" },
};

// Rewrites each path as "outer.path", matching the prefixes that ValueReader gives nested records.
Values nested (const std::string& outer, const Values& values)
{
    Values result;
    for (const auto& [path, value] : values)
        result[outer + "." + path] = value;
    return result;
}

Values snapshotDefaults()
{
    Values values {
        { "imdLevelDb", "-120" },
        { "residualDb", "-120" },
        { "residualLevelDb", "-120" },
        { "partnerMeasuredRmsDb", "-120" },
        { "partnerMeasuredPeakDb", "-120" },
        { "partnerBlockRmsDb", "-120" },
        { "measuredPeakDb", "-96" },
        { "measuredRmsDb", "-96" },
        { "referencePeakDb", "-96" },
        { "referenceRmsDb", "-96" },
        { "ratioLike", "1" },
        { "measuredFloorDb", "-96" },
        { "inputLevelDb", "-120" },
        { "staticCurveRegions.slope", "1" },
        { "latencyCompensation", "true" },
        { "sessionId", "\"A\"" },
        { "traceSecondsLeft", "-1" }, // not known
        { "latencyState", "1" }, // not measured
        { "responseState", "2" }, // not measured
        { "distortionState", "2" },
        { "productsState", "2" },
        { "levelCurveState", "2" },
        { "keptLatencyState", "1" }, // none kept
    };

    // Every nested key starts with a prefix absent from the top-level keys, so merge moves all of
    // them.
    values.merge (nested ("compareB", compareResultDefaults));
    values.merge (nested ("compareDiff", compareResultDefaults));
    return values;
}
} // namespace

//==============================================================================
template <typename Record>
class SnapshotRecord : public ::testing::Test
{
};

using SnapshotRecordTypes = ::testing::Types<BehaviourCues,
    EqBandModel,
    MappedControlRead,
    CompareTraceResult,
    MeasurementClassification,
    StaticCurveRegion,
    TraceReportSnapshot>;
// Each typed test below runs once per record type listed.
TYPED_TEST_SUITE (SnapshotRecord, SnapshotRecordTypes);

TYPED_TEST (SnapshotRecord, FieldListNamesEveryFieldInDeclaredOrder)
{
    // Guards the pattern test below: a field missing from its list would go unchecked.
    EXPECT_EQ (declaredLayoutGaps<TypeParam>(), std::vector<std::string> {});
}

// Each of copied and assigned is checked before it is moved from, so each of the four operations
// is compared against the untouched source.
TYPED_TEST (SnapshotRecord, CopyAndMoveReproduceEveryField)
{
    // Records this size live on the heap here, as they do in the editor.
    auto source = std::make_unique<TypeParam>();
    fillWithPattern (*source);

    auto copied = std::make_unique<TypeParam> (*source);
    EXPECT_EQ (differingFields (*copied, *source), std::vector<std::string> {}) << "copy construction";

    auto assigned = std::make_unique<TypeParam>();
    *assigned = *source;
    EXPECT_EQ (differingFields (*assigned, *source), std::vector<std::string> {}) << "copy assignment";

    auto moved = std::make_unique<TypeParam> (std::move (*copied));
    EXPECT_EQ (differingFields (*moved, *source), std::vector<std::string> {}) << "move construction";

    auto moveAssigned = std::make_unique<TypeParam>();
    *moveAssigned = std::move (*assigned);
    EXPECT_EQ (differingFields (*moveAssigned, *source), std::vector<std::string> {}) << "move assignment";

    // The pattern leaves no field at its default, so a field skipped by a copy would show.
    const auto defaults = std::make_unique<TypeParam>();
    const auto changed = differingFields (*source, *defaults);
    // fieldPaths yields every listed path, so equality means every field, nested fields included,
    // was changed by the pattern.
    EXPECT_EQ (std::set<std::string> (changed.begin(), changed.end()), record_fields::fieldPaths (*defaults));
}

//==============================================================================
TEST (SnapshotRecordDefaults, OnlyTheListedFieldsStartAwayFromZero)
{
    // Each expectation is an exact map, so any field with an unexpected non-zero default also
    // fails.
    EXPECT_EQ (nonZeroValues (BehaviourCues {}), Values {});
    EXPECT_EQ (nonZeroValues (EqBandModel {}), Values {}) << "a default band is inactive";
    EXPECT_EQ (nonZeroValues (MappedControlRead {}), Values {}) << "an empty read";
    EXPECT_EQ (nonZeroValues (MeasurementClassification {}), Values {});
    EXPECT_EQ (nonZeroValues (StaticCurveRegion {}), (Values { { "slope", "1" } }));
    EXPECT_EQ (nonZeroValues (CompareTraceResult {}), compareResultDefaults);

    const auto snapshot = std::make_unique<TraceReportSnapshot>();
    EXPECT_EQ (nonZeroValues (*snapshot), snapshotDefaults());
    // Void vars read as a zero text and are left out of the map above, so their default state is
    // checked directly.
    EXPECT_TRUE (snapshot->reportJson.isVoid());
    EXPECT_TRUE (snapshot->summaryCards.isVoid());
}

TEST (TraceReportSnapshotCopy, ArraysAreOwnedWhileTheReportIsShared)
{
    auto source = std::make_unique<TraceReportSnapshot>();
    // Both JSON values are set so the copy has shared objects whose identity can be compared.
    source->reportJson = new juce::DynamicObject();
    source->summaryCards = juce::Array<juce::var> { juce::var (new juce::DynamicObject()) };
    source->magnitudeDb[10] = 3.0f;
    source->compareB.phaseDeg[5] = 45.0f;

    auto copy = std::make_unique<TraceReportSnapshot> (*source);
    copy->magnitudeDb[10] = -6.0f;
    copy->sweepHarmonicDb[2][100] = -40.0f;
    copy->compareB.phaseDeg[5] = -90.0f;
    copy->eqBands[0].gainDb = 4.0f;

    // Writes to the copy, including to a two-dimensional array and to fields of nested records,
    // must leave the source unchanged.
    EXPECT_EQ (source->magnitudeDb[10], 3.0f);
    EXPECT_EQ (source->sweepHarmonicDb[2][100], 0.0f);
    EXPECT_EQ (source->compareB.phaseDeg[5], 45.0f);
    EXPECT_EQ (source->eqBands[0].gainDb, 0.0f);

    // The copy refers to the same object and the same array as the source instead of duplicating
    // them.
    EXPECT_EQ (copy->reportJson.getDynamicObject(), source->reportJson.getDynamicObject());
    EXPECT_EQ (copy->summaryCards.getArray(), source->summaryCards.getArray());
}
} // namespace snapshot_records_test
