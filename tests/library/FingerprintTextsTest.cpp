// The fingerprint's axis words, how a state moved against another, and its clearest traits.
#include "library/FingerprintTexts.h"

#include <gtest/gtest.h>

#include <limits>

namespace fingerprint_texts_test
{
namespace
{
// Builds a targeted entry whose key and measurementKey match; only the listed axes are set, and
// the cases below clear or change measurementKey where a comparison needs it.
LibraryStateEntry targetedEntry (const juce::String& key, std::initializer_list<std::pair<int, float>> axes = {})
{
    LibraryStateEntry entry;
    entry.key = key;
    entry.measurementKey = key;
    // Targeted support makes describeFingerprintChange compare the two states; the untargeted
    // entry further down falls back to the traits text instead.
    entry.measurementSupport = measurementSupportTargeted;

    for (const auto& [axis, value] : axes)
        entry.axisValues[axis] = value;

    return entry;
}

// The sentence most traits texts end with; the last two trait cases show other axis values
// replacing it or dropping it.
const juce::String restrained = " Mono fragility and CPU cost stay relatively restrained.";
} // namespace

TEST (FingerprintTexts, AxisNamesAndWords)
{
    struct Case
    {
        int axis;
        const char* name;
        const char* increase;
        const char* decrease;
    };

    // Indices -1 and 12 fall outside the twelve axes, and both read as "character" and "changes"
    // in both directions.
    const Case cases[] {
        { 0, "tone contour", "adds more tone contour", "moves closer to flat" },
        { 5, "timing smoothness", "shifts toward slower or smoother timing", "gets more immediate" },
        { 11, "CPU weight", "gets heavier on CPU", "lightens CPU cost" },
        { -1, "character", "changes", "changes" },
        { 12, "character", "changes", "changes" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (fingerprintAxisName (c.axis), c.name) << c.axis;
        EXPECT_EQ (fingerprintAxisIncreaseWords (c.axis), c.increase) << c.axis;
        EXPECT_EQ (fingerprintAxisDecreaseWords (c.axis), c.decrease) << c.axis;
    }
}

TEST (FingerprintTexts, ChangeAgainstAnotherState)
{
    struct Case
    {
        const char* name;
        LibraryStateEntry entry;
        LibraryStateEntry other;
        const char* expected;
    };

    // Keys differ ("b" against "a"), but measurementKey "a" matches the other's, so the result is
    // still the same-state text.
    auto sharedMeasurement = targetedEntry ("b", { { 3, 40.0f } });
    sharedMeasurement.measurementKey = "a";
    // Both measurement keys are emptied, so they do not count as a match, and the axis-3 value of
    // 40 is reported as a move.
    auto noMeasurementKeys = targetedEntry ("a", { { 3, 40.0f } });
    noMeasurementKeys.measurementKey = {};
    auto otherWithoutKey = targetedEntry ("b");
    otherWithoutKey.measurementKey = {};

    // Bounds the cases trace: a lead move must differ by at least 6 (56 against 50 is named, 55.99
    // is not), and a second move by at least 5 (45 against 40 adds "widens further", 44.99 does
    // not). Among equal moves the lower axes win, so axis 11 is left out. A NaN on axis 4 reads as
    // 0, a fall of 8 against 8.
    const Case cases[] {
        { "same key", targetedEntry ("a", { { 3, 90.0f } }), targetedEntry ("a"), "Same." },
        { "same measurement key", sharedMeasurement, targetedEntry ("a"), "Same." },
        { "no measurement keys", noMeasurementKeys, otherWithoutKey, "Lead, this state reacts more to level." },
        { "exactly 6", targetedEntry ("a", { { 3, 56.0f } }), targetedEntry ("b", { { 3, 50.0f } }), "Lead, this state reacts more to level." },
        { "5.99", targetedEntry ("a", { { 3, 55.99f } }), targetedEntry ("b", { { 3, 50.0f } }), "Lead, the fingerprint is still close overall." },
        { "second of exactly 5", targetedEntry ("a", { { 0, 10.0f }, { 8, 45.0f } }), targetedEntry ("b", { { 0, 20.0f }, { 8, 40.0f } }), "Lead, this state moves closer to flat and widens further." },
        { "second of 4.99", targetedEntry ("a", { { 0, 10.0f }, { 8, 44.99f } }), targetedEntry ("b", { { 0, 20.0f }, { 8, 40.0f } }), "Lead, this state moves closer to flat." },
        { "equal moves keep the lower axis first", targetedEntry ("a", { { 2, 7.0f }, { 11, 0.0f } }), targetedEntry ("b", { { 1, -7.0f }, { 11, 7.0f } }), "Lead, this state becomes more surgical and leans more phase-heavy." },
        { "non-finite axes count as 0", targetedEntry ("a", { { 4, std::numeric_limits<float>::quiet_NaN() } }), targetedEntry ("b", { { 4, 8.0f } }), "Lead, this state relaxes its grip." },
    };

    // The three strings are, in order, the text for no other state, the text for the same state,
    // and the lead-in that starts every change sentence.
    for (const auto& c : cases)
        EXPECT_EQ (describeFingerprintChange (c.entry, &c.other, "None.", "Same.", "Lead,"), c.expected) << c.name;

    // A null other with a targeted entry gives the no-other text.
    EXPECT_EQ (describeFingerprintChange (targetedEntry ("a"), nullptr, "None.", "Same.", "Lead,"), "None.");

    // Support is left at its default, so this entry is not targeted, and even with a null other it
    // gets its traits description.
    LibraryStateEntry untargeted;
    untargeted.target = "Plate";
    EXPECT_EQ (describeFingerprintChange (untargeted, nullptr, "None.", "Same.", "Lead,"), describeFingerprintTraits (untargeted));
    EXPECT_TRUE (describeFingerprintTraits (untargeted).startsWith ("Brivolan reads this target more like a reverb"));
}

TEST (FingerprintTexts, ClearestTraits)
{
    struct Case
    {
        const char* name;
        LibraryStateEntry entry;
        juce::String expected;
    };

    // A trait must be above 42 (41.9 is not). Equal values are ordered by axis index, so axis 3
    // comes before axis 7. Axes 10 and 11 never rank, even at 90.
    const Case cases[] {
        { "third follows the first", targetedEntry ("a", { { 0, 50.0f }, { 1, 35.0f }, { 2, 34.5f } }), "The clearest traits are tone contour, and phase movement." + restrained },
        { "three traits", targetedEntry ("a", { { 0, 50.0f }, { 1, 36.0f }, { 2, 34.0f } }), "The clearest traits are tone contour, band focus, and phase movement." + restrained },
        { "equal values keep the lower axis first", targetedEntry ("a", { { 7, 60.0f }, { 3, 60.0f } }), "The clearest traits are level reactivity, artifact edge." + restrained },
        { "nothing above 42", targetedEntry ("a", { { 0, 41.9f }, { 3, 41.0f } }), "No single axis dominates, so this state reads as fairly even rather than strongly stylized." + restrained },
        { "buffered timing and CPU weight never rank", targetedEntry ("a", { { 3, 50.0f }, { 10, 90.0f }, { 11, 90.0f } }), "The clearest traits are level reactivity. Space and nonlinear color stay secondary to the core processing." },
        { "no secondary sentence", targetedEntry ("a", { { 8, 60.0f }, { 9, 40.0f } }), "The clearest traits are stereo width, mono fragility." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describeFingerprintTraits (c.entry), c.expected) << c.name;
}
} // namespace fingerprint_texts_test
