// Display profiles of saved states: the profile of an entry, its axis values, usable metrics and the layout tables.
#include "LibraryTestSupport.h"

#include "library/DisplayProfile.h"

#include <gtest/gtest.h>

#include <limits>

namespace display_profile_test
{
using namespace library_tests;

namespace
{
// NaN is fed to several metrics below to check that an unusable number reads as 0, or as no
// evidence, instead of spreading into profiles and axes.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

// Each case edits a few fields of an entry and expects one display profile. The Time-Based cases
// show the order of the choice: a Delay or Reverb subtype decides even against the other kind's
// metrics, and only without a subtype is the tail weighed against the repeats.
TEST (DisplayProfile, ProfileOfAnEntry)
{
    struct Case
    {
        const char* name;
        EntrySetup setup;
        DisplayProfile expected;
    };

    // A 301 ms tail against a 300 ms delay picks Reverb. 40 % late energy against 40 % feedback is
    // a tie and picks Delay, and so does a single tap with no tail. A Chorus subtype with no
    // metrics, or a NaN tail, leaves no evidence and gives None. Generic and Utility fall back to
    // words in the target name, so "Hall Reverb" reads as Reverb. A profile number outside the
    // known range (11 or -1) gives None, even with that name.
    const Case cases[] {
        { "EQ", [] (LibraryStateEntry& e)
            { e.measurementProfile = measurementProfileEq; },
            displayProfileEq },
        { "Dynamics", [] (LibraryStateEntry& e)
            { e.measurementProfile = measurementProfileDynamics; },
            displayProfileDynamics },
        { "Harmonic", [] (LibraryStateEntry& e)
            { e.measurementProfile = measurementProfileHarmonic; },
            displayProfileHarmonic },
        { "Pitch", [] (LibraryStateEntry& e)
            { e.measurementProfile = measurementProfilePitch; },
            displayProfilePitch },
        { "Modulation", [] (LibraryStateEntry& e)
            { e.measurementProfile = measurementProfileModulation; },
            displayProfileModulation },
        { "Restoration", [] (LibraryStateEntry& e)
            { e.measurementProfile = measurementProfileRestoration; },
            displayProfileRestoration },
        { "Time-Based, subtype Delay, reverb metrics", [] (LibraryStateEntry& e)
            { e.measurementProfile = measurementProfileTimeBased; e.measurementSubtype = measurementSubtypeDelay; e.reverbDecay60Ms = 900.0f; },
            displayProfileDelay },
        { "Time-Based, subtype Reverb, delay metrics", [] (LibraryStateEntry& e)
            { e.measurementProfile = measurementProfileTimeBased; e.measurementSubtype = measurementSubtypeReverb; e.delayTimeMs = 300.0f; },
            displayProfileReverb },
        { "Time-Based, tail above repeats", [] (LibraryStateEntry& e)
            { e.measurementProfile = measurementProfileTimeBased; e.reverbDecay20Ms = 301.0f; e.delayTimeMs = 300.0f; },
            displayProfileReverb },
        { "Time-Based, tail equal to repeats", [] (LibraryStateEntry& e)
            { e.measurementProfile = measurementProfileTimeBased; e.reverbLateEnergyPercent = 40.0f; e.delayFeedbackPercent = 40.0f; },
            displayProfileDelay },
        { "Time-Based, taps only", [] (LibraryStateEntry& e)
            { e.measurementProfile = measurementProfileTimeBased; e.delayTapCount = 1; },
            displayProfileDelay },
        { "Time-Based Chorus, no evidence", [] (LibraryStateEntry& e)
            { e.measurementProfile = measurementProfileTimeBased; e.measurementSubtype = measurementSubtypeChorus; },
            displayProfileNone },
        { "Time-Based, NaN tail reads 0", [] (LibraryStateEntry& e)
            { e.measurementProfile = measurementProfileTimeBased; e.reverbDecay60Ms = notANumber; },
            displayProfileNone },
        { "Generic reads the names", [] (LibraryStateEntry& e)
            { e.target = "Hall Reverb"; },
            displayProfileReverb },
        { "Utility reads the names", [] (LibraryStateEntry& e)
            { e.measurementProfile = measurementProfileUtility; e.target = "Bus Compressor"; },
            displayProfileDynamics },
        { "Spatial without words or metrics", [] (LibraryStateEntry& e)
            { e.measurementProfile = measurementProfileSpatial; e.target = "Widener"; },
            displayProfileShared },
        { "profile out of range", [] (LibraryStateEntry& e)
            { e.measurementProfile = 11; e.target = "Hall Reverb"; },
            displayProfileNone },
        { "negative profile", [] (LibraryStateEntry& e)
            { e.measurementProfile = -1; },
            displayProfileNone },
    };

    // The case name is streamed with each failure so the failing row can be found in the table.
    for (const auto& c : cases)
        EXPECT_EQ (inferDisplayProfile (entryWith (c.setup)), c.expected) << c.name;
}

// Each case reads one metric id from an entry with a few fields set and expects its 0 to 100 axis
// value, within a thousandth.
TEST (DisplayProfile, AxisValuesAtTheirBounds)
{
    struct Case
    {
        const char* name;
        int metric;
        EntrySetup setup;
        float expected;
    };

    // Decay maps 150 ms to 0 and 9000 ms to 100, so 238.5 ms, which is 88.5 ms into the 8850 ms
    // span, reads 1.0. The decay20 cases expect 50 ms to read like 150 ms, and 5000 ms to land
    // past the top and clamp to 100. Metric 16 gives 100 at -48 dB, but at -114 dB it takes
    // fingerprint axis 3 instead. Metric 4 copies fingerprint axis 6 with no limit, so 130 stays
    // 130.
    const Case cases[] {
        { "decay 150 ms is the bottom", 35, [] (LibraryStateEntry& e)
            { e.reverbDecay60Ms = 150.0f; },
            0.0f },
        { "decay20 50 ms counts as 150", 35, [] (LibraryStateEntry& e)
            { e.reverbDecay20Ms = 50.0f; },
            0.0f },
        { "decay just above 150 ms", 35, [] (LibraryStateEntry& e)
            { e.reverbDecay60Ms = 238.5f; },
            1.0f },
        { "decay 9000 ms is the top", 35, [] (LibraryStateEntry& e)
            { e.reverbDecay60Ms = 9000.0f; },
            100.0f },
        { "decay beyond 9000 ms stays at the top", 35, [] (LibraryStateEntry& e)
            { e.reverbDecay20Ms = 5000.0f; },
            100.0f },
        { "one tap reads 0", 30, [] (LibraryStateEntry& e)
            { e.delayTapCount = 1; },
            0.0f },
        { "eight taps read 100", 30, [] (LibraryStateEntry& e)
            { e.delayTapCount = 8; },
            100.0f },
        { "threshold -48 dB is fully working", 16, [] (LibraryStateEntry& e)
            { e.thresholdEstimateDb = -48.0f; },
            100.0f },
        { "threshold -114 dB follows fingerprint axis 3", 16, [] (LibraryStateEntry& e)
            { e.thresholdEstimateDb = -114.0f; e.axisValues[3] = 42.0f; },
            42.0f },
        { "ratio 20 is the top", 17, [] (LibraryStateEntry& e)
            { e.estimatedRatio = 20.0f; },
            100.0f },
        { "fingerprint copy is not limited again", 4, [] (LibraryStateEntry& e)
            { e.axisValues[6] = 130.0f; },
            130.0f },
        { "resonance or focus, the larger", 11, [] (LibraryStateEntry& e)
            { e.resonanceGainDb = -6.4f; e.axisValues[1] = 10.0f; },
            50.0f },
        { "cost mixes latency and load", 15, [] (LibraryStateEntry& e)
            { e.latencyMs = 30.0f; e.realtimeLoadPercent = 0.0f; },
            44.0f },
        { "NaN metric reads 0", 34, [] (LibraryStateEntry& e)
            { e.reverbPreDelayMs = notANumber; },
            0.0f },
        { "NaN fingerprint reads 0", 0, [] (LibraryStateEntry& e)
            { e.axisValues[0] = notANumber; },
            0.0f },
        { "id 58 reads 0", 58, [] (LibraryStateEntry& e)
            { e.axisValues.values.fill (90.0f); },
            0.0f },
        { "id -1 reads 0", -1, [] (LibraryStateEntry& e)
            { e.axisValues.values.fill (90.0f); },
            0.0f },
    };

    // The tolerance absorbs float rounding in the scaled values, such as the 1.0 from the decay
    // case.
    for (const auto& c : cases)
        EXPECT_NEAR (computeProfileAxisValue (entryWith (c.setup), c.metric), c.expected, 1.0e-3f) << c.name;
}

// An entry with no measurements, and with its threshold and ratio set to NaN, must still give
// every axis of profiles 0 to 10 a value between 0 and 100.
TEST (DisplayProfile, EveryLayoutAxisAndMapReadsAFiniteValueOnAnEmptyEntry)
{
    LibraryStateEntry entry;
    entry.thresholdEstimateDb = notANumber;
    entry.estimatedRatio = notANumber;

    for (int profile = 0; profile <= 10; ++profile)
    {
        const auto& layout = getProfileLayout (profile);

        for (const auto& axis : layout.axes)
        {
            const auto value = computeProfileAxisValue (entry, axis.metric);
            EXPECT_TRUE (value >= 0.0f && value <= 100.0f) << profile << " " << axis.label;
        }
    }
}

// Profiles 0 and 10 have no short name of their own and show "Profile".
TEST (DisplayProfile, NamesAndLayoutsFallBack)
{
    EXPECT_EQ (profileShortName (0), "Profile");
    EXPECT_EQ (profileShortName (10), "Profile");
    EXPECT_EQ (profileShortName (displayProfileRestoration), "Restoration");
    // Layout 0 and out-of-range 42 return the very same table object as EQ; the test compares
    // addresses, not contents.
    EXPECT_EQ (&getProfileLayout (0), &getProfileLayout (displayProfileEq));
    EXPECT_EQ (&getProfileLayout (42), &getProfileLayout (displayProfileEq));
    EXPECT_STREQ (getProfileLayout (displayProfileShared).maps[3].title, "Stereo vs Mono Risk");
    // Axis 5 of the Reverb table reads metric 6, which shows that a profile's axes can reuse low
    // metric ids.
    EXPECT_EQ (getProfileLayout (displayProfileReverb).axes[5].metric, 6);

    // Each profile's own table: its first axis names it apart from EQ's.
    const char* firstAxes[] { "Span", "Tone", "Span", "Thresh", "THD", "Time", "Pre", "Shift", "Motion", "Noise" };

    // Indexes 0 to 9 each have a table whose first axis label is checked; 0 and 2 both start with
    // "Span".
    for (int profile = 0; profile <= 9; ++profile)
        EXPECT_STREQ (getProfileLayout (profile).axes[0].label, firstAxes[profile]) << profile;
}

// Each pair of cases sits just either side of the point where a metric starts to count. For
// Dynamics: a ratio above 1.02, a makeup of -0.2 dB but not 0.19 dB, a knee from 0.5 dB and a
// level score from 18. For Reverb: pre-delay above 0.2 ms, decay20 above 3 ms, decay60 above 12
// ms, density above 0.05 and late energy above 2 %.
TEST (DisplayProfile, UsableMetricsJustInsideAndOutsideEachThreshold)
{
    struct Case
    {
        const char* name;
        int profile;
        EntrySetup setup;
        bool usable;
    };

    // The last two cases show that an infinite ratio does not count, and that EQ never reports
    // usable metrics, even with dynamics and reverb values set.
    const Case cases[] {
        { "ratio 1.03", displayProfileDynamics, [] (LibraryStateEntry& e)
            { e.estimatedRatio = 1.03f; },
            true },
        { "ratio 1.02", displayProfileDynamics, [] (LibraryStateEntry& e)
            { e.estimatedRatio = 1.02f; },
            false },
        { "makeup -0.2", displayProfileDynamics, [] (LibraryStateEntry& e)
            { e.makeupGainEstimateDb = -0.2f; },
            true },
        { "makeup 0.19", displayProfileDynamics, [] (LibraryStateEntry& e)
            { e.makeupGainEstimateDb = 0.19f; },
            false },
        { "knee 0.5", displayProfileDynamics, [] (LibraryStateEntry& e)
            { e.kneeWidthEstimateDb = 0.5f; },
            true },
        { "knee 0.49", displayProfileDynamics, [] (LibraryStateEntry& e)
            { e.kneeWidthEstimateDb = 0.49f; },
            false },
        { "level score 18", displayProfileDynamics, [] (LibraryStateEntry& e)
            { e.scores[profileScoreLevel].value = 18.0f; },
            true },
        { "level score 17.9", displayProfileDynamics, [] (LibraryStateEntry& e)
            { e.scores[profileScoreLevel].value = 17.9f; },
            false },
        { "pre-delay 0.21", displayProfileReverb, [] (LibraryStateEntry& e)
            { e.reverbPreDelayMs = 0.21f; },
            true },
        { "pre-delay 0.2", displayProfileReverb, [] (LibraryStateEntry& e)
            { e.reverbPreDelayMs = 0.2f; },
            false },
        { "decay20 3.01", displayProfileReverb, [] (LibraryStateEntry& e)
            { e.reverbDecay20Ms = 3.01f; },
            true },
        { "decay20 3", displayProfileReverb, [] (LibraryStateEntry& e)
            { e.reverbDecay20Ms = 3.0f; },
            false },
        { "decay60 12.01", displayProfileReverb, [] (LibraryStateEntry& e)
            { e.reverbDecay60Ms = 12.01f; },
            true },
        { "decay60 12", displayProfileReverb, [] (LibraryStateEntry& e)
            { e.reverbDecay60Ms = 12.0f; },
            false },
        { "density 0.051", displayProfileReverb, [] (LibraryStateEntry& e)
            { e.reverbDensity = 0.051f; },
            true },
        { "density 0.05", displayProfileReverb, [] (LibraryStateEntry& e)
            { e.reverbDensity = 0.05f; },
            false },
        { "late 2.01", displayProfileReverb, [] (LibraryStateEntry& e)
            { e.reverbLateEnergyPercent = 2.01f; },
            true },
        { "late 2", displayProfileReverb, [] (LibraryStateEntry& e)
            { e.reverbLateEnergyPercent = 2.0f; },
            false },
        { "infinite ratio reads 0", displayProfileDynamics, [] (LibraryStateEntry& e)
            { e.estimatedRatio = std::numeric_limits<float>::infinity(); },
            false },
        { "other profiles never", displayProfileEq, [] (LibraryStateEntry& e)
            { e.estimatedRatio = 8.0f; e.reverbDecay60Ms = 900.0f; },
            false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (hasUsableMetrics (entryWith (c.setup), c.profile), c.usable) << c.name;
}

// The filter keeps the input order and drops null pointers. For EQ it returns the two EQ entries.
// Shared takes every non-null entry. None and Reverb find nothing in this list.
TEST (DisplayProfile, FilterKeepsOrderAndSkipsMissingEntries)
{
    const auto eq = entryWith ([] (LibraryStateEntry& e)
        { e.key = "eq"; e.measurementProfile = measurementProfileEq; });
    const auto dynamics = entryWith ([] (LibraryStateEntry& e)
        { e.key = "dyn"; e.measurementProfile = measurementProfileDynamics; });
    const auto eq2 = entryWith ([] (LibraryStateEntry& e)
        { e.key = "eq2"; e.measurementProfile = measurementProfileEq; });
    // The null pointer sits between real entries, so the filter has to step over it and keep the
    // order of the entries around it.
    const LibraryEntryList entries { &eq, nullptr, &dynamics, &eq2 };

    EXPECT_EQ (filterEntriesByProfile (entries, displayProfileEq), (LibraryEntryList { &eq, &eq2 }));
    EXPECT_EQ (filterEntriesByProfile (entries, displayProfileShared), (LibraryEntryList { &eq, &dynamics, &eq2 }));
    EXPECT_TRUE (filterEntriesByProfile (entries, displayProfileNone).empty());
    EXPECT_TRUE (filterEntriesByProfile (entries, displayProfileReverb).empty());
}
} // namespace display_profile_test
