/*
 * Lists every field of each snapshot record through X-macros and turns each list into a FieldList
 * specialisation. A FieldList can visit the fields of one or two records in step, and it reports
 * each field's offset, size and alignment. declaredLayoutGaps replays those spans against the
 * record's real layout, so a list that skips or reorders a field shows up. Three visitors walk the
 * lists: PatternFiller writes distinct non-default values, FieldComparer collects the paths that
 * differ between two records, and ValueReader gathers each field's values as text for fieldPaths
 * and nonZeroValues. Fields that are themselves listed records are walked recursively, and their
 * paths are written "outer.inner".
 */
#pragma once

/*
    Field lists of the snapshot records, in declared order, for tests that must touch every
    field: fill a record with a pattern, compare two records field by field, or find the
    fields that differ from zero. `declaredLayoutGaps` proves that a list names every field
    of its record in order, so a field added to a record without its list fails a test.
*/

#include "analysis/TraceReportSnapshot.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

// clang-format off
#define BRIVOLAN_BEHAVIOUR_CUES_FIELDS(X) \
    X (pitchShift) X (separateVoice) X (modulation) X (pitchDrift) X (noiseReduction) X (hum) X (restorationLevel)

// Each list must follow its record's member declaration order. The spans are checked one after
// another, so a skipped or swapped entry puts a field at an offset other than where the previous
// one ended.
#define BRIVOLAN_EQ_BAND_MODEL_FIELDS(X) \
    X (name) X (centreHz) X (gainDb) X (q) X (widthOctaves) X (confidence) X (consistency) X (active) \
    X (darker) X (brighter) X (focused) X (broad) X (phaseMoves) X (asymmetric) X (boostBroader) X (boostTighter)

#define BRIVOLAN_MAPPED_CONTROL_READ_FIELDS(X) \
    X (name) X (changeText) X (notes) X (moveText) X (strength) X (confidence) X (consistency) \
    X (sweepDirectionCount) X (peakFrequencyHz) X (peakChangeDb) X (claimedChangeDb) X (observedChangeDb) \
    X (displayedFrequencyHz) X (displayedQ) X (toneCount) X (toneFrequencies) X (levelChangesDb) \
    X (levelDependencyChangeDb) X (breadth) X (peakPhaseChangeDeg) X (residueChangePercent) X (latencyChangeMs) \
    X (costChangePercent) X (subtle) X (uniformShift) X (darker) X (brighter) X (focused) X (broad) X (phaseMoves) \
    X (levelControlChanges) X (harmonicsChange) X (costRises) X (asymmetric) X (boostBroader) X (boostTighter) \
    X (phaseSwingAsymmetric) X (claimChecked)

#define BRIVOLAN_COMPARE_TRACE_RESULT_FIELDS(X) \
    X (valid) X (label) X (pluginName) X (pluginMaker) X (magnitudeDb) X (phaseDeg) X (groupDelayMs) \
    X (leftSpectrumDb) X (rightSpectrumDb) X (midSpectrumDb) X (sideSpectrumDb) X (impulseResponse) \
    X (levelCurveOutputDb) X (levelCurveCoverage) X (harmonicLevelDb) X (harmonicDisplayDb) \
    X (harmonicDisplayPercent) X (sweepThdPercent) X (sweepFundamentalDb) X (measuredWaveform) \
    X (measuredEnvelopeDb) X (imdFrequencyHz) X (imdLevelDb) X (residualFrequencyHz) X (residualLevelDb) \
    X (measuredPeakDb) X (measuredRmsDb) X (gainDb) X (thdPercent) X (thdPlusNoisePercent) X (imdPercent) X (imdResolvedProducts) \
    X (residualPercent) X (ratioLike) X (thresholdLikeDb) X (gainOffsetDb) X (attackMs) X (releaseMs) \
    X (relativeDifferenceDb) X (latencyMs) X (processMs) X (peakMs) X (cpuPercent) X (blockSize)

#define BRIVOLAN_MEASUREMENT_CLASSIFICATION_FIELDS(X) \
    X (measurementProfile) X (measurementSupport) X (measurementSubtype) X (metricSet) X (stimulusRecipes) \
    X (stimulusRecipeCount)

#define BRIVOLAN_STATIC_CURVE_REGION_FIELDS(X) \
    X (name) X (lowDb) X (highDb) X (slope) X (gainReductionDb) X (confidence) X (valid)

// Some of these fields are themselves listed records or arrays of them, such as eqBands,
// staticCurveRegions, compareB and compareDiff. The visitors' record overloads descend into them,
// which is why their inner types need lists of their own above.
#define BRIVOLAN_TRACE_REPORT_SNAPSHOT_FIELDS(X) \
    X (frequencyHz) X (referenceSpectrumDb) X (measuredSpectrumDb) X (magnitudeDb) X (phaseDeg) X (groupDelayMs) \
    X (impulseResponse) X (impulseTimeMs) X (decayCurveDb) X (decayCurveTimeMs) \
    X (levelCurveInputDb) X (levelCurveOutputDb) X (levelCurveCoverage) X (referenceEnvelopeDb) X (measuredEnvelopeDb) \
    X (harmonicLevelDb) X (harmonicFrequencyHz) X (harmonicDisplayDb) X (harmonicDisplayPercent) X (sweepThdPercent) \
    X (sweepFundamentalDb) X (sweepHarmonicDb) X (sweepAliasDb) X (imdPercent) X (imdFrequencyHz) X (imdLevelDb) X (imdResolvedProducts) \
    X (residualPercent) X (residualDb) X (residualFrequencyHz) X (residualLevelDb) \
    X (linkedRole) X (partnerValid) X (isRecorder) X (partnerMeasuredRmsDb) X (partnerMeasuredPeakDb) \
    X (partnerDominantFrequencyHz) X (partnerLatencyMs) X (partnerBlockRmsDb) X (partnerSampleCount) X (partnerSamples) \
    X (vectorscopeX) X (vectorscopeY) X (referenceWaveform) X (measuredWaveform) X (scopePointCount) X (scopeSpanMs) \
    X (peakFrequencyHz) X (peakLevelDb) X (dipFrequencyHz) X (dipLevelDb) X (leftSpectrumDb) X (rightSpectrumDb) \
    X (measuredPeakDb) X (measuredRmsDb) X (referencePeakDb) X (referenceRmsDb) X (crestFactorDb) X (gainDb) \
    X (ratioLike) X (thdPercent) X (dominantFrequencyHz) X (latencyMs) X (measuredFloorDb) X (correlation) \
    X (sideMidRatio) X (leftRightDb) X (sideMidDb) X (dcLeftPercent) X (dcRightPercent) X (curvePeakFrequencyHz) \
    X (curvePeakDb) X (curveMinimumDb) \
    X (measuredFitActive) X (measuredFitCentreHz) X (measuredFitGainDb) X (measuredFitQ) X (measuredFitWidthOctaves) \
    X (measuredFitConfidence) X (hasReference) X (traceSignalActive) X (traceRunning) X (traceComplete) \
    X (traceStateLabel) X (hostPlaying) X (sequencePaused) X (inputLevelDb) X (interChannelDelayMs) \
    X (midSpectrumDb) X (sideSpectrumDb) \
    X (thdPlusNoisePercent) X (pluginACpuPercent) X (latencySamples) X (latencyState) X (responseState) X (distortionState) \
    X (productsState) X (levelCurveState) X (measuredChannels) X (analysedProbeType) X (curveProbeType) \
    X (keptCurveProbeType) X (keptFrequencyHz) X (keptMagnitudeDb) X (keptPhaseDeg) X (keptGroupDelayMs) X (keptImpulseProbeType) X (keptImpulseResponse) X (keptImpulseTimeMs) \
    X (keptLatencyProbeType) X (keptLatencyState) X (keptLatencySamples) X (keptLatencyMs) X (thresholdLikeDb) X (kneeWidthDb) \
    X (gainOffsetDb) X (attackMs) X (releaseMs) X (stepSizeDb) X (stepFromDb) X (stepToDb) X (stepConfidence) \
    X (staticCurveRegions) X (staticCurveRegionCount) X (delayTimeMs) X (delayFeedbackPercent) X (delayTapCount) \
    X (delayDampingDb) X (delayModulationRateHz) X (delayModulationDepthMs) X (delayToneStabilityPercent) \
    X (reverbPreDelayMs) X (reverbDecay20Ms) X (reverbDecay60Ms) X (reverbDensity) X (reverbDampingDb) \
    X (reverbLateEnergyPercent) X (behaviourCues) \
    X (pluginACategory) X (realityCheckMode) X (classification) X (analysisMode) X (traceMode) X (sequenceStep) \
    X (sequenceProgress) X (sequenceStarted) X (scheduleWaiting) X (controlsSettling) X (latencyCompensation) X (mappingRunning) \
    X (mappingDone) X (mappingProgress) X (mappingStatusText) X (parameterProbeSummary) X (mappedReads) \
    X (mappedReadCount) X (mappedMeanConfidence) X (mappedMeanConsistency) \
    X (eqBands) X (eqBandCount) X (eqModelPresent) X (eqModelFromMapping) X (eqModelIsMeasuredFit) \
    X (eqModelMeanAbsDiffDb) X (eqModelConfidence) X (eqModelCurveDb) X (eqModelDiffDb) X (declaredCurvePresent) \
    X (declaredCurveDb) X (staticModelValid) X (staticModelMeanAbsDiffDb) X (staticModelConfidence) \
    X (staticModelCurveDb) X (staticModelDiffDb) X (decayModelValid) X (decayModelMeanAbsDiffDb) \
    X (decayModelConfidence) X (decayModelCurveDb) X (decayModelDiffDb) \
    X (gainWordCount) X (frequencyWordCount) X (qWordCount) X (bandWordCount) X (strongMappedControlCount) \
    X (bestMappedControlScore) X (blockSize) X (pluginAProcessMs) X (pluginAPeakMs) X (sampleRateHz) X (compareB) \
    X (compareDiff) X (hasPluginB) X (pluginBName) X (pluginBMaker) X (pluginBCategory) \
    X (traceFocus) X (tracePath) X (sessionId) X (testSetKey) X (markerId) X (traceProgress) \
    X (traceElapsedSeconds) X (traceDurationSeconds) X (traceSecondsLeft) X (traceSegmentName) X (traceRestartedFor) X (reportJson) X (summaryCards)
// clang-format on

namespace record_fields
{
// Where one listed field sits in its record. declaredLayoutGaps uses the offset, size and
// alignment to predict where the next field must start.
struct FieldSpan
{
    // The stringised field name from the list, a string literal, so the pointer stays valid for
    // the program's lifetime.
    const char* name;
    size_t offset, size, alignment;
};

/** FieldList<Record>::visit (visitor, records...) calls visitor (name, records.field...) for each field in order. */
template <typename Record>
struct FieldList;

// The pack expansion passes the same field of every record given, so one record serves the filler
// and reader, and two records serve the comparer.
#define BRIVOLAN_VISIT_FIELD(field) visitor (#field, records.field...);
// For an array field, sizeof covers all its elements, and alignof is taken of the array type,
// which equals its element's alignment. offsetof is only well-defined here because of the
// standard-layout assertion in the specialisation.
#define BRIVOLAN_FIELD_SPAN(field) { #field, offsetof (Record, field), sizeof (Record::field), alignof (decltype (Record::field)) },

// Each expansion gives a record both views of the same list, so visiting and the layout check can
// never disagree about which fields exist.
#define BRIVOLAN_DEFINE_FIELD_LIST(Type, LIST)                                           \
    template <>                                                                          \
    struct FieldList<Type>                                                               \
    {                                                                                    \
        using Record = Type;                                                             \
        static_assert (std::is_standard_layout_v<Record>);                               \
                                                                                         \
        template <typename Visitor, typename... Records>                                 \
        static void visit (Visitor&& visitor, Records&... records)                       \
        {                                                                                \
            LIST (BRIVOLAN_VISIT_FIELD)                                                  \
        }                                                                                \
                                                                                         \
        static std::vector<FieldSpan> spans() { return { LIST (BRIVOLAN_FIELD_SPAN) }; } \
    };

// Only these seven types get a FieldList. HasFieldList is true for exactly these, and the
// visitors' record overloads accept nothing else.
BRIVOLAN_DEFINE_FIELD_LIST (BehaviourCues, BRIVOLAN_BEHAVIOUR_CUES_FIELDS)
BRIVOLAN_DEFINE_FIELD_LIST (EqBandModel, BRIVOLAN_EQ_BAND_MODEL_FIELDS)
BRIVOLAN_DEFINE_FIELD_LIST (MappedControlRead, BRIVOLAN_MAPPED_CONTROL_READ_FIELDS)
BRIVOLAN_DEFINE_FIELD_LIST (CompareTraceResult, BRIVOLAN_COMPARE_TRACE_RESULT_FIELDS)
BRIVOLAN_DEFINE_FIELD_LIST (MeasurementClassification, BRIVOLAN_MEASUREMENT_CLASSIFICATION_FIELDS)
BRIVOLAN_DEFINE_FIELD_LIST (StaticCurveRegion, BRIVOLAN_STATIC_CURVE_REGION_FIELDS)
BRIVOLAN_DEFINE_FIELD_LIST (TraceReportSnapshot, BRIVOLAN_TRACE_REPORT_SNAPSHOT_FIELDS)

#undef BRIVOLAN_DEFINE_FIELD_LIST
#undef BRIVOLAN_FIELD_SPAN
#undef BRIVOLAN_VISIT_FIELD

template <typename T, typename = void>
struct HasFieldList : std::false_type
{
};

// Detection idiom: FieldList's primary template is declared but never defined, so spans() is
// ill-formed for any other type, and this partial specialisation drops out.
template <typename T>
struct HasFieldList<T, std::void_t<decltype (FieldList<T>::spans())>> : std::true_type
{
};

/**
    The places where the field list and the record's layout disagree: a field missing from
    the list, listed out of order, or bytes of the record that no listed field covers.
    Empty when the list names every field in declared order.
*/
template <typename Record>
std::vector<std::string> declaredLayoutGaps()
{
    std::vector<std::string> gaps;
    // Byte just past the previous listed field; zero before the first, so the first field must sit
    // at offset 0.
    size_t end = 0;

    for (const auto& span : FieldList<Record>::spans())
    {
        // Rounds end up to the field's alignment, giving where the next declared member would
        // start. For example, end 5 with alignment 4 gives (5 + 3) / 4 * 4 = 8. A skipped field
        // pushes the listed one later than this, and a swapped one can put it earlier.
        const auto expectedOffset = (end + span.alignment - 1) / span.alignment * span.alignment;
        if (span.offset != expectedOffset)
            gaps.push_back (std::string (span.name) + " at " + std::to_string (span.offset) + ", expected " + std::to_string (expectedOffset));
        // Continues from the field's real position, not the expected one, so one misplaced entry
        // is reported once instead of shifting every later check.
        end = span.offset + span.size;
    }

    // Pads the last field's end to the record's alignment. For example, an end of 13 with alignof
    // 8 becomes 16; if sizeof is 24, the bytes from 16 onward belong to fields the list never
    // named.
    const auto recordEnd = (end + alignof (Record) - 1) / alignof (Record) * alignof (Record);
    if (recordEnd != sizeof (Record))
        gaps.push_back ("unlisted bytes after the last field");

    return gaps;
}

//==============================================================================
/** Writes a value into every field that differs from the field's default and from every other field. */
struct PatternFiller
{
    // Starts at 1 and rises with every scalar written, so no number equals a zero default and no
    // two fields or elements share a value, even across nested records.
    int next = 1;

    // The added 0.25 keeps each float off an integer, so it cannot match a default such as 1 or
    // -120 that the int counter might otherwise reach.
    void operator() (const char*, float& value) { value = (float) next++ + 0.25f; }
    void operator() (const char*, int& value) { value = next++; }
    // Bools are flipped rather than counted: each is visited once, so it always ends opposite to
    // the value it held.
    void operator() (const char*, bool& value) { value = ! value; }
    void operator() (const char*, juce::String& value) { value = "text " + juce::String (next++); }

    void operator() (const char*, juce::var& value)
    {
        // Each call makes a new object inside a new array, so two filled fields never share
        // storage, and FieldComparer's identity check on arrays can tell them apart.
        auto* object = new juce::DynamicObject();
        object->setProperty ("n", next++);
        value = juce::Array<juce::var> { juce::var (object) };
    }

    // Arrays are filled element by element under the field's own name. A two-dimensional array
    // recurses again, because its element type T is itself an array.
    template <typename T, size_t size>
    void operator() (const char* name, T (&values)[size])
    {
        for (auto& value : values)
            (*this) (name, value);
    }

    // Nested records continue with this same filler, so the counter keeps running and values stay
    // distinct across the whole outer record.
    template <typename Record, std::enable_if_t<HasFieldList<Record>::value, int> = 0>
    void operator() (const char*, Record& record)
    {
        FieldList<Record>::visit (*this, record);
    }
};

template <typename Record>
void fillWithPattern (Record& record)
{
    // A fresh filler per record, so the pattern always begins at 1.
    PatternFiller filler;
    FieldList<Record>::visit (filler, record);
}

/** Collects the fields whose values differ between two records ("outer.inner" for nested ones); JSON values must be the same object. */
struct FieldComparer
{
    // Paths in the order first found; each path appears at most once, however many array elements
    // differ.
    std::vector<std::string> differing;

    // Exact equality, because a faithful copy or move reproduces the same bits.
    void operator() (const char* name, const float& a, const float& b) { note (name, a == b); }
    void operator() (const char* name, const int& a, const int& b) { note (name, a == b); }
    void operator() (const char* name, const bool& a, const bool& b) { note (name, a == b); }
    void operator() (const char* name, const juce::String& a, const juce::String& b) { note (name, a == b); }

    void operator() (const char* name, const juce::var& a, const juce::var& b)
    {
        // Array vars count as equal only when both hold the very same underlying array, so a copy
        // that shares the array passes. Other vars must match in both type and value.
        const auto sameObject = a.isArray() ? a.getArray() == b.getArray() : a.equalsWithSameType (b);
        note (name, sameObject);
    }

    // Every element is noted under the array's name, so an array with any differing element
    // reports a single path.
    template <typename T, size_t size>
    void operator() (const char* name, const T (&a)[size], const T (&b)[size])
    {
        for (size_t i = 0; i < size; ++i)
            (*this) (name, a[i], b[i]);
    }

    template <typename Record, std::enable_if_t<HasFieldList<Record>::value, int> = 0>
    void operator() (const char* name, const Record& a, const Record& b)
    {
        // Saving and restoring the prefix keeps fields visited after the nested record at the
        // outer level. Nested records inside nested records build paths such as "a.b.c".
        const auto outer = prefix;
        prefix += std::string (name) + ".";
        FieldList<Record>::visit (*this, a, b);
        prefix = outer;
    }

    void note (const char* name, bool same)
    {
        const auto path = prefix + name;
        // The linear search de-duplicates array elements and the repeated visits of each element
        // of an array of records.
        if (! same && std::find (differing.begin(), differing.end(), path) == differing.end())
            differing.push_back (path);
    }

    // Empty at top level; it only grows while a nested record is being walked.
    std::string prefix;
};

// Returns an empty vector when every listed field matches, including every element and nested
// field.
template <typename Record>
std::vector<std::string> differingFields (const Record& a, const Record& b)
{
    FieldComparer comparer;
    FieldList<Record>::visit (comparer, a, b);
    return comparer.differing;
}

/** Reads every field as text ("outer.inner" for nested ones), collecting the distinct values of each. */
struct ValueReader
{
    // Path to the set of distinct texts seen there. Array elements and array-of-record entries
    // collapse into one set per path.
    std::map<std::string, std::set<std::string>> values;

    // Default ostream formatting prints whole floats without a decimal point, so -120.0f reads
    // "-120" and 1.0f reads "1", matching the expected texts in the tests.
    void operator() (const char* name, const float& value) { note (name, numberText (value)); }
    void operator() (const char* name, const int& value) { note (name, numberText (value)); }
    void operator() (const char* name, const bool& value) { note (name, value ? "true" : "false"); }
    // Quoting keeps an empty string distinct from other texts: it reads "\"\"", which
    // nonZeroValues treats as empty.
    void operator() (const char* name, const juce::String& value) { note (name, "\"" + value.toStdString() + "\""); }
    // Only whether a var is set is recorded; its contents are never read.
    void operator() (const char* name, const juce::var& value) { note (name, value.isVoid() ? "void" : "set"); }

    template <typename T, size_t size>
    void operator() (const char* name, const T (&elements)[size])
    {
        for (const auto& element : elements)
            (*this) (name, element);
    }

    template <typename Record, std::enable_if_t<HasFieldList<Record>::value, int> = 0>
    void operator() (const char* name, const Record& record)
    {
        const auto outer = prefix;
        prefix += std::string (name) + ".";
        FieldList<Record>::visit (*this, record);
        prefix = outer;
    }

    template <typename Number>
    static std::string numberText (Number value)
    {
        std::ostringstream text;
        text << value;
        return text.str();
    }

    void note (const char* name, const std::string& text) { values[prefix + name].insert (text); }

    std::string prefix;
};

/** Every field's path, "outer.inner" for the fields of nested records. */
template <typename Record>
std::set<std::string> fieldPaths (const Record& record)
{
    // Every field is noted at least once, since C++ arrays have at least one element, so every
    // listed path becomes a key.
    ValueReader reader;
    FieldList<Record>::visit (reader, record);

    std::set<std::string> paths;
    for (const auto& entry : reader.values)
        paths.insert (entry.first);
    return paths;
}

/**
    The fields that hold anything but zero, false, empty or void, each with its distinct
    values joined by "|" (an array with some zero entries reads like "-120|0").
*/
template <typename Record>
std::map<std::string, std::string> nonZeroValues (const Record& record)
{
    // Texts that count as empty; a field is dropped only when all its values produce exactly one
    // of them.
    static const std::set<std::string> zeroTexts { "0", "false", "\"\"", "void" };

    ValueReader reader;
    FieldList<Record>::visit (reader, record);

    std::map<std::string, std::string> result;
    for (const auto& [path, texts] : reader.values)
    {
        // A field is skipped only when it has one distinct text and that text is a zero text. An
        // array mixing zeros with other values is kept with all of them.
        if (texts.size() == 1 && zeroTexts.count (*texts.begin()) > 0)
            continue;

        std::string joined;
        for (const auto& text : texts)
            joined += (joined.empty() ? "" : "|") + text;
        result[path] = joined;
    }
    return result;
}
} // namespace record_fields
