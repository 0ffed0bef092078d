/*
 * Turns a saved state's fingerprint axis values into prose: how it differs from another state, and
 * which of its own traits stand out. Both texts give way to describeSavedFallback for any state
 * whose measurement support is not targeted. Readings that are not finite count as 0. Axes are
 * ranked by a stable descending sort, and only moves or values past fixed thresholds are named.
 * The trait phrases are joined into sentences by joinSentences.
 */
#include "library/FingerprintTexts.h"

#include "library/DiagnosisNumbers.h"
#include "library/MeasuredFigures.h"
#include "library/ProfileInference.h"
#include "library/SentenceJoining.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
// A largest move of 5.9 reads as "still close"; 6.0 names it.
constexpr float reportedChange = 6.0f; // the largest move must reach this to be named
constexpr float secondReportedChange = 5.0f;
constexpr int rankedTraitAxes = 10; // buffered timing and CPU weight are never a clearest trait

float axisValue (const LibraryStateEntry& entry, int axis)
{
    return diagnosisNumbers::finiteReading (entry.axisValues[axis]);
}

/** Axis numbers ordered by `key` descending; equal keys keep the lower axis first. */
template <typename Key>
std::vector<int> axesByDescending (int count, Key key)
{
    // Stable sort, so ties keep ascending axis order: keys 7, 9, 9 for axes 0, 1, 2 give 1, 2, 0.
    std::vector<int> axes ((size_t) count);
    std::iota (axes.begin(), axes.end(), 0);
    std::stable_sort (axes.begin(), axes.end(), [&] (int a, int b)
        { return key (a) > key (b); });
    return axes;
}

juce::String movementWords (int axis, float delta)
{
    // A delta of exactly 0 takes the increase words.
    return delta >= 0.0f ? fingerprintAxisIncreaseWords (axis) : fingerprintAxisDecreaseWords (axis);
}

bool isSameState (const LibraryStateEntry& entry, const LibraryStateEntry& other)
{
    // Two states match by entry key, or by measurement key when the other's is non-empty; two
    // empty measurement keys alone never count as the same state.
    return other.key == entry.key || (other.measurementKey.isNotEmpty() && other.measurementKey == entry.measurementKey);
}
} // namespace

juce::String describeFingerprintChange (const LibraryStateEntry& entry, const LibraryStateEntry* other, const juce::String& noOtherText, const juce::String& sameStateText, const juce::String& leadIn)
{
    if (entry.measurementSupport != measurementSupportTargeted)
        return describeSavedFallback (entry);

    if (other == nullptr)
        return noOtherText;

    if (isSameState (entry, *other))
        return sameStateText;

    // Each delta is entry minus other, so a positive delta means this state reads higher on that
    // axis.
    std::array<float, fingerprintAxisCount> deltas {};

    for (int axis = 0; axis < fingerprintAxisCount; ++axis)
        deltas[(size_t) axis] = axisValue (entry, axis) - axisValue (*other, axis);

    const auto magnitude = [&] (int axis)
    { return std::abs (deltas[(size_t) axis]); };
    const auto order = axesByDescending (fingerprintAxisCount, magnitude);

    // order[0] is the axis with the largest absolute move; when even that stays under 6, no axis
    // is named.
    if (magnitude (order[0]) < reportedChange)
        return leadIn + " the fingerprint is still close overall.";

    auto text = leadIn + " this state " + movementWords (order[0], deltas[(size_t) order[0]]);

    // The second move needs only 5. Deltas of +8 on one axis and -5 on another name both, the
    // second with its decrease words.
    if (magnitude (order[1]) >= secondReportedChange)
        text << " and " << movementWords (order[1], deltas[(size_t) order[1]]);

    return text + ".";
}

juce::String describeFingerprintTraits (const LibraryStateEntry& entry)
{
    if (entry.measurementSupport != measurementSupportTargeted)
        return describeSavedFallback (entry);

    const auto value = [&] (int axis)
    { return axisValue (entry, axis); };
    // Only axes 0..9 are ranked, so cpuWeight (11) can enter only the restraint phrase below.
    const auto order = axesByDescending (rankedTraitAxes, value);

    // All axes at 0 without a measured figure are no reading: nothing is told as if measured.
    if (! entry.hasMetricSnapshot && entry.measuredFigures.isEmpty() && value (order[0]) <= 0.0f)
        return "This state holds no measured figures, so its traits are not read.";

    // A state that lists its figures speaks of an area only where it measured one.
    const auto measured = [&entry] (std::initializer_list<const char*> attributes)
    { return entry.measuredFigures.isEmpty() || holdsAnyFigure (entry, attributes); };
    const auto spaceMeasured = measured ({ "stereoCorrelation", "stereoWidth", "interChannelDelayMs" });
    const auto costMeasured = measured ({ "realtimeLoadPercent" }); // the sentence speaks of CPU
    const auto colourMeasured = measured ({ "thdPercent", "imdPercent", "aliasRatioPercent" });

    juce::StringArray phrases;

    // A top value under 42 means no trait is named. Top values 50, 40, 30 name the first two axes
    // only.
    if (value (order[0]) < 42.0f)
    {
        phrases.add ("No single axis dominates, so this state reads as fairly even rather than strongly stylized");
    }
    else
    {
        auto traits = "The clearest traits are " + fingerprintAxisName (order[0]);

        if (value (order[1]) >= 36.0f)
            traits << ", " << fingerprintAxisName (order[1]);

        if (value (order[2]) >= 34.0f)
            traits << ", and " << fingerprintAxisName (order[2]);

        phrases.add (traits);
    }

    constexpr int harmonicColour = 6, stereoWidth = 8, monoFragility = 9, cpuWeight = 11;

    // Restraint is checked first. The secondary-space phrase is tried only when restraint fails,
    // and each phrase needs its areas measured (or no figure list at all).
    if (spaceMeasured && costMeasured && value (monoFragility) < 34.0f && value (cpuWeight) < 34.0f)
        phrases.add ("mono fragility and CPU cost stay relatively restrained");
    else if (spaceMeasured && colourMeasured && value (stereoWidth) < 30.0f && value (harmonicColour) < 30.0f)
        phrases.add ("space and nonlinear color stay secondary to the core processing");

    return joinSentences (phrases);
}
