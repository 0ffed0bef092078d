// The detail text of a saved state: golden texts, measured numbers, profile line and profile focus.
#include "LibraryTestSupport.h"

#include "library/StateDetailText.h"
#include "test_utils/ScopedTimeZone.h"

#include <gtest/gtest.h>

namespace state_detail_text_test
{
using namespace library_tests;

namespace
{
// Assigns the whole fingerprint-axis array in one step, so each call sets every one of the
// fingerprintAxisCount values. A braced list that is too short fills the remaining axes with zero.
// A list that is too long does not compile.
void setAxes (LibraryStateEntry& entry, std::array<float, fingerprintAxisCount> values)
{
    entry.axisValues.values = values;
}

// Builds the fully populated golden entry: a targeted dynamics measurement of the compressor
// subtype with a metric snapshot, so every section of the detail text has input. The fresh-load
// and previous states are copies of it that differ only in keys and axes.
LibraryStateEntry targetedCompressor()
{
    LibraryStateEntry e;
    // Both keys share one value. Each copy below gets its own pair ("fresh", "previous"), so the
    // three entries passed together stay distinct.
    e.key = e.measurementKey = "glue-reference";
    e.target = "Glue";
    e.manufacturer = "Tests";
    e.savedAtMs = 1700000000000; // 2023-11-14 22:13:20 UTC
    e.contextLabel = "Comp Trace";
    e.stateLabel = "Reference 2";
    e.hostCategory = "Dynamics";
    e.measurementProfile = measurementProfileDynamics;
    e.measurementSupport = measurementSupportTargeted;
    e.measurementSubtype = measurementSubtypeCompressor;
    e.metricSet = metricSetDynamicsCore;
    // Only the first stimulusRecipeCount slots are named. With a count of 2, the two zero slots
    // never reach the "Stimuli:" line.
    e.stimulusRecipes = { stimulusRecipeLevelSweep, stimulusRecipeBurstEnvelope, 0, 0 };
    e.stimulusRecipeCount = 2;
    e.personality = "Glue bus compressor";
    e.traitSummary = "punchy, clean";
    e.parameterProbeSummary = "Ratio tightens level control\nAttack stays subtle";
    // The separator between the two findings splits them into the two "- " lines under Measured
    // Findings, and the spaces around it are dropped.
    e.findingSummary = juce::String::fromUTF8 ("Ratio reads about 8:1  \xe2\x80\xa2  Attack is fast");
    // The surrounding spaces are trimmed: the expected text shows "Tames peaks." as its own
    // paragraph after the findings.
    e.meaning = " Tames peaks. ";
    // Without this flag the Measured Numbers section is empty, as the first MeasuredNumbers case
    // shows even with a THD value set.
    e.hasMetricSnapshot = true;
    // Worked numbers from the expected text: ratio 8.0 prints "8.00:1", threshold -20.5 prints
    // "-20.5 dB", makeup 3.0 gains an explicit sign as "+3.0 dB", and latency 5.5 prints "5.50
    // ms". That latency reads as buffered or lookahead-led, like 4.0 ms in ProfileFocus, whereas
    // 1.0 and 1.5 ms read as relatively direct.
    e.responseSpanDb = 0.4f;
    e.estimatedRatio = 8.0f;
    e.thresholdEstimateDb = -20.5f;
    e.kneeWidthEstimateDb = 6.0f;
    e.makeupGainEstimateDb = 3.0f;
    e.thdPercent = 0.5f;
    e.imdPercent = 0.25f;
    e.stereoCorrelation = 1.0f;
    e.latencyMs = 5.5f;
    e.realtimeLoadPercent = 12.3f;
    // Indices 3 to 5 hold the three largest values (70, 62, 40). These are the only axes the
    // fresh-load copy changes and the only one the previous copy changes.
    setAxes (e, { 10, 8, 5, 70, 62, 40, 12, 9, 2, 1, 20, 8 });
    return e;
}
} // namespace

// Compares the whole detail text, character for character, when both a fresh-load state and a
// previous state are given. It then checks the two comparison sections when the entry is its own
// fresh load and no previous state exists.
TEST (StateDetailText, TargetedCompressorAgainstFreshLoadAndPreviousState)
{
    // Pins the local time zone to a two-hour offset, so the "Saved:" line is the same on any
    // machine. 22:13 UTC plus two hours rolls over to 00:13 on the next day, and the seconds are
    // dropped.
    const test_utils::ScopedTimeZone twoHoursAhead ("XYZ-2");
    const auto entry = targetedCompressor();

    auto freshLoad = targetedCompressor();
    freshLoad.key = freshLoad.measurementKey = "fresh";
    // Lowers axes 3 to 5 (70 to 20, 62 to 15, 40 to 30). Against this baseline the entry "reacts
    // more to level and grips peaks harder".
    setAxes (freshLoad, { 10, 8, 5, 20, 15, 30, 12, 9, 2, 1, 20, 8 });

    auto previous = targetedCompressor();
    previous.key = previous.measurementKey = "previous";
    // A change of only 4 on one axis (70 against 66) is small enough to read as "still close
    // overall".
    previous.axisValues[3] = 66.0f;

    // Knee 6.0 appears in both the Dyn line and Profile Focus because it is non-zero. The Tone
    // line carries no resonance clause because the resonance fields are left at zero. Alias falls
    // back to its default of 0.00%.
    const juce::String expected = juce::String::fromUTF8 (
        "Saved: 2023-11-15 00:13\n"
        "Measurement: Comp Trace | State: Reference 2\n"
        "Host Category: Dynamics | Profile: Dynamics | Coverage: Targeted\n"
        "Subtype: Compressor | Metric Set: Dynamics Core\n"
        "Stimuli: Level Sweep, Burst Envelope\n"
        "Maker: Tests\n"
        "Read: Glue bus compressor\n"
        "Tags: punchy, clean\n"
        "\n"
        "Measured Numbers\n"
        "Tone  span 0.4 dB\n"
        "Dyn   ratio 8.00:1 | threshold -20.5 dB | knee 6.0 dB | makeup +3.0 dB\n"
        "Color THD 0.50% | IMD 0.25% | alias 0.00%\n"
        "Space corr 1.00 | width 0.00 | delay 0.00 ms\n"
        "Cost  latency 5.50 ms | CPU 12.3%\n"
        "\n"
        "Behavior Signature\n"
        "Level-led processor with buffered control; mostly clean and little stereo motion. Some controls change level handling as much as tone.\n"
        "\n"
        "Profile Focus\n"
        "Control curve is the primary read here, not the spider chart.\n"
        "Threshold sits near -20.5 dB, ratio reads about 8.00:1, and knee width is 6.0 dB. Makeup lands at +3.0 dB.\n"
        "Latency is 5.50 ms, so the control likely feels buffered or lookahead-led. CPU load reads 12.3%.\n"
        "\n"
        "Measured Findings\n"
        "- Ratio reads about 8:1\n"
        "- Attack is fast\n"
        "\n"
        "Tames peaks.\n"
        "\n"
        "Character\n"
        "The clearest traits are level reactivity, peak grip, and timing smoothness. Mono fragility and CPU cost stay relatively restrained.\n"
        "\n"
        "Change From Fresh Load\n"
        "Compared with fresh load, this state reacts more to level and grips peaks harder.\n"
        "\n"
        "After You Moved Controls\n"
        "Compared with the previous measured state, the fingerprint is still close overall.");

    // The second argument is the fresh-load state and the third is the previous state.
    EXPECT_EQ (buildStateDetailText (entry, &freshLoad, &previous), expected);

    // Without the other states, and as its own fresh load.
    const auto alone = buildStateDetailText (entry, &entry, nullptr);
    // Passing the entry itself as its fresh load produces the baseline sentence instead of a
    // comparison.
    EXPECT_TRUE (alone.contains ("Change From Fresh Load\nThis is the current fresh-load baseline for this target in this measurement context.\n\n"));
    // With a null previous state the section still appears, but it says nothing can be compared.
    // endsWith shows this section stays last.
    EXPECT_TRUE (alone.endsWith ("After You Moved Controls\nNo earlier measured state is available yet, so parameter movement cannot be compared yet."));
}

// Starts from entryWith's defaults. An empty host category reads "Unclassified", an unset save
// time reads "Unsaved time", and the profile is inferred as a reverb candidate from the target
// name. With both state pointers null, neither change section is written.
TEST (StateDetailText, UntargetedStateWithoutMetrics)
{
    const test_utils::ScopedTimeZone twoHoursAhead ("XYZ-2");
    const auto entry = entryWith ([] (auto& e)
        {
            e.key = "Big Plate";
            e.target = "Big Plate";
            e.contextLabel = "Legacy Capture";
            e.stateLabel = "Saved State";
            e.metricSet = metricSetSharedObservables;
            // Findings come from the diagnosis here. Both the separator and the newline split it,
            // giving three "- " lines.
            e.diagnosis = juce::String::fromUTF8 ("Wide \xe2\x80\xa2 Dark\nSoft"); });

    // Empty maker, read and tags lines are left out, and no Measured Numbers section appears
    // without a snapshot. A candidate profile on shared fallback adds the closing Profile Coverage
    // section.
    const juce::String expected (
        "Saved: Unsaved time\n"
        "Measurement: Legacy Capture | State: Saved State\n"
        "Host Category: Unclassified | Profile: Reverb Candidate | Coverage: Shared Fallback\n"
        "Subtype: None | Metric Set: Shared Observables\n"
        "Stimuli: None\n"
        "\n"
        "Behavior Signature\n"
        "No measured figures are held for this state, so its character is not named.\n"
        "\n"
        "Profile Focus\n"
        "This looks like a reverb candidate, but Brivolan only has the shared fallback read for this state. Tail shape, predelay, density, and late-field character are not being plotted as if they were measured yet.\n"
        "\n"
        "Measured Findings\n"
        "- Wide\n"
        "- Dark\n"
        "- Soft\n"
        "\n"
        "Profile Coverage\n"
        "Brivolan reads this target more like a reverb, but this saved state still only carries the shared fallback read, so onset, decay, density, and late-field comparisons are being withheld until a dedicated tail capture lands.");

    EXPECT_EQ (buildStateDetailText (entry, nullptr, nullptr), expected);

    // A stored signature is shown as it is; no findings at all read as such; a count above four lists four recipes.
    const auto other = entryWith ([] (auto& e)
        {
            // A stored signature replaces the generated Behavior Signature sentence verbatim.
            e.behaviorSignature = "Own words.";
            e.stimulusRecipes = { 1, 2, 3, 4 };
            // A count of 6 exceeds the four recipe slots, so only the four stored recipes are
            // listed.
            e.stimulusRecipeCount = 6; });
    const auto text = buildStateDetailText (other, nullptr, nullptr);
    EXPECT_TRUE (text.contains ("\nStimuli: Transfer Sweep, Impulse Response, Level Sweep, Burst Envelope\n"));
    EXPECT_TRUE (text.contains ("\n\nBehavior Signature\nOwn words.\n\n"));
    // With neither a finding summary nor a diagnosis, the section is still written with a
    // placeholder sentence.
    EXPECT_TRUE (text.contains ("\n\nMeasured Findings\nNo measured findings are available yet.\n\n"));
}

// Checks only the measured-numbers block. It shows which clauses are omitted at their limits and
// how many decimals each figure gets.
TEST (StateDetailText, MeasuredNumbers)
{
    // name labels a failing case, setup edits an entry made by entryWith, and expected is the
    // exact text.
    struct Case
    {
        const char* name;
        EntrySetup setup;
        const char* expected;
    };

    // Worked limits from the table. Threshold -113.9 prints but -114 is dropped. Makeup -0.1
    // prints but 0.09 is dropped, so the test applies before rounding. Percentages below 10 get
    // two decimals (9.99%), while 10.0 gets one. Delay modulation of 0.02 ms is dropped but 0.5 ms
    // prints. The RT-like decay and late energy appear only when non-zero. Reverb fields on a
    // delay subtype are ignored. A measuredFigures list limits the output to the listed figures,
    // so an unlisted CPU value or compression is dropped. An empty list yields no drive line.
    const Case cases[] {
        { "no metric snapshot", [] (auto& e)
            { e.hasMetricSnapshot = false; e.thdPercent = 3.0f; },
            "" },
        { "default readings", [] (auto&) {}, "Dyn   ratio 1.00:1\n"
                                             "Color THD 0.00% | IMD 0.00% | alias 0.00%\n"
                                             "Space corr 0.00 | width 0.00 | delay 0.00 ms\n"
                                             "Cost  latency 0.00 ms | CPU 0.0%" },
        { "percent decimals, limits of the dynamics clauses", [] (auto& e)
            { e.thdPercent = 9.99f; e.imdPercent = 10.0f; e.aliasRatioPercent = 0.05f; e.thresholdEstimateDb = -113.9f; e.makeupGainEstimateDb = -0.1f; },
            "Dyn   ratio 1.00:1 | threshold -113.9 dB | makeup -0.1 dB\n"
            "Color THD 9.99% | IMD 10.0% | alias 0.05%\n"
            "Space corr 0.00 | width 0.00 | delay 0.00 ms\n"
            "Cost  latency 0.00 ms | CPU 0.0%" },
        { "tone with resonance, threshold -114 left out", [] (auto& e)
            { e.resonanceFrequencyHz = 1000.0f; e.resonanceGainDb = -2.5f; e.thresholdEstimateDb = -114.0f; e.makeupGainEstimateDb = 0.09f; e.stereoCorrelation = 0.876f; e.stereoWidth = 0.25f; e.interChannelDelayMs = -0.126f; },
            "Tone  span 0.0 dB | resonance -2.5 dB @ 1000 Hz\n"
            "Dyn   ratio 1.00:1\n"
            "Color THD 0.00% | IMD 0.00% | alias 0.00%\n"
            "Space corr 0.88 | width 0.25 | delay -0.13 ms\n"
            "Cost  latency 0.00 ms | CPU 0.0%" },
        { "delay", [] (auto& e)
            { e.measurementSubtype = measurementSubtypeDelay; e.delayTimeMs = 250.0f; e.delayFeedbackPercent = 42.5f; e.delayTapCount = 3; e.delayDampingDb = -1.3f; e.delayModulationDepthMs = 0.5f; e.delayModulationRateHz = 0.8f; e.delayToneStabilityPercent = 75.0f; e.responseSpanDb = 3.26f; e.resonanceFrequencyHz = 20.0f; },
            "Tone  span 3.3 dB\n"
            "Dyn   ratio 1.00:1\n"
            "Delay time 250.00 ms | feedback 42.5% | taps 3 | damping -1.3 dB | mod 0.50 ms @ 0.80 Hz | stable 75%\n"
            "Color THD 0.00% | IMD 0.00% | alias 0.00%\n"
            "Space corr 0.00 | width 0.00 | delay 0.00 ms\n"
            "Cost  latency 0.00 ms | CPU 0.0%" },
        { "delay without modulation", [] (auto& e)
            { e.measurementSubtype = measurementSubtypeDelay; e.delayTimeMs = 80.0f; e.delayModulationDepthMs = 0.02f; },
            "Dyn   ratio 1.00:1\n"
            "Delay time 80.00 ms | feedback 0% | taps 0 | damping +0.0 dB\n"
            "Color THD 0.00% | IMD 0.00% | alias 0.00%\n"
            "Space corr 0.00 | width 0.00 | delay 0.00 ms\n"
            "Cost  latency 0.00 ms | CPU 0.0%" },
        { "reverb without an RT-like decay", [] (auto& e)
            { e.measurementSubtype = measurementSubtypeReverb; e.reverbPreDelayMs = 12.0f; e.reverbDecay20Ms = 300.0f; e.reverbDensity = 5.0f; },
            "Dyn   ratio 1.00:1\n"
            "Rvb   pre 12.00 ms | burst -20 dB in 300.00 ms | density 5.0 | damping +0.0 dB\n"
            "Color THD 0.00% | IMD 0.00% | alias 0.00%\n"
            "Space corr 0.00 | width 0.00 | delay 0.00 ms\n"
            "Cost  latency 0.00 ms | CPU 0.0%" },
        { "reverb with an RT-like decay and late energy", [] (auto& e)
            { e.measurementSubtype = measurementSubtypeReverb; e.reverbDensity = 5.0f; e.reverbDecay60Ms = 1800.0f; e.reverbDampingDb = -2.0f; e.reverbLateEnergyPercent = 92.5f; e.latencyMs = 1.5f; e.realtimeLoadPercent = 4.5f; },
            "Dyn   ratio 1.00:1\n"
            "Rvb   pre 0.00 ms | burst -20 dB in 0.00 ms | RT-like decay 1800.00 ms | density 5.0 | damping -2.0 dB | late 92.5%\n"
            "Color THD 0.00% | IMD 0.00% | alias 0.00%\n"
            "Space corr 0.00 | width 0.00 | delay 0.00 ms\n"
            "Cost  latency 1.50 ms | CPU 4.5%" },
        { "saturation: the drive figures only", [] (auto& e)
            { e.measuredFigures = { "driveGainChangeDb", "driveCompressionDb", "latencyMs" }; e.driveGainChangeDb = -4.91f; e.driveCompressionDb = 4.9f; },
            "Drive hottest 1 kHz step -4.9 dB | compression +4.9 dB\n"
            "Cost  latency 0.00 ms" },
        { "saturation from before the compression figure", [] (auto& e)
            { e.measuredFigures = { "driveGainChangeDb" }; e.driveGainChangeDb = 0.49f; e.driveCompressionDb = 12.0f; },
            "Drive hottest 1 kHz step +0.5 dB" },
        { "a snapshot without a list holds no drive figure", [] (auto& e)
            { e.driveCompressionDb = 3.0f; },
            "Dyn   ratio 1.00:1\n"
            "Color THD 0.00% | IMD 0.00% | alias 0.00%\n"
            "Space corr 0.00 | width 0.00 | delay 0.00 ms\n"
            "Cost  latency 0.00 ms | CPU 0.0%" },
        { "reverb readings of a delay", [] (auto& e)
            { e.measurementSubtype = measurementSubtypeDelay; e.reverbDensity = 5.0f; },
            "Dyn   ratio 1.00:1\n"
            "Color THD 0.00% | IMD 0.00% | alias 0.00%\n"
            "Space corr 0.00 | width 0.00 | delay 0.00 ms\n"
            "Cost  latency 0.00 ms | CPU 0.0%" },
    };

    for (const auto& c : cases)
    {
        // The snapshot flag is set before the case's setup runs, so the first case can switch it
        // off again.
        const auto entry = entryWith ([&] (auto& e)
            { e.hasMetricSnapshot = true; c.setup (e); });
        EXPECT_EQ (formatMeasuredNumbers (entry), c.expected) << c.name;
    }
}

// The profile line prints the host category verbatim, even when it contains the "|" used as the
// field separator.
TEST (StateDetailText, ProfileLine)
{
    // With no profile set, a candidate is inferred from the target name ("Plate" gives reverb) or
    // from a ratio of 2.0 (dynamics), and coverage reads Shared Fallback. An explicit time-based
    // profile on "Tape Echo" still reads as a delay candidate. The utility profile reads
    // Unsupported without any support being set.
    const std::pair<EntrySetup, const char*> cases[] {
        { [] (auto& e)
            { e.hostCategory = "Fx|EQ"; e.measurementProfile = measurementProfileEq; e.measurementSupport = measurementSupportTargeted; e.target = "Plate"; },
            "Host Category: Fx|EQ | Profile: EQ | Coverage: Targeted" },
        { [] (auto& e)
            { e.target = "Plate"; },
            "Host Category: Unclassified | Profile: Reverb Candidate | Coverage: Shared Fallback" },
        { [] (auto& e)
            { e.estimatedRatio = 2.0f; },
            "Host Category: Unclassified | Profile: Dynamics Candidate | Coverage: Shared Fallback" },
        { [] (auto& e)
            { e.target = "Tape Echo"; e.measurementProfile = measurementProfileTimeBased; e.measurementSupport = measurementSupportBaseline; },
            "Host Category: Unclassified | Profile: Delay Candidate | Coverage: Baseline" },
        { [] (auto& e)
            { e.target = "Tool"; e.measurementProfile = measurementProfileUtility; },
            "Host Category: Unclassified | Profile: Utility | Coverage: Unsupported" },
    };

    for (const auto& [setup, expected] : cases)
        EXPECT_EQ (formatProfileLine (entryWith (setup)), expected);
}

// Checks the Profile Focus paragraph alone. An empty expected string means no paragraph is written
// for that entry.
TEST (StateDetailText, ProfileFocus)
{
    struct Case
    {
        const char* name;
        EntrySetup setup;
        const char* expected;
    };

    const auto targeted = [] (LibraryStateEntry& e, int subtype)
    {
        // Marks the entry as a targeted measurement of the given subtype with a snapshot. Without
        // a figure list, every field counts as measured.
        e.measurementSupport = measurementSupportTargeted;
        e.measurementSubtype = subtype;
        e.hasMetricSnapshot = true;
    };
    // A saved trace lists what its report measured; nothing else is told as a reading.
    const auto savedTrace = [&targeted] (LibraryStateEntry& e, int subtype, juce::StringArray figures)
    {
        targeted (e, subtype);
        // Restricts the figures told as readings to this list. For example, the CPU sentence
        // disappears when it is not listed.
        e.measuredFigures = std::move (figures);
    };

    // Worked cases. Damping -2.46 rounds to "-2.5 dB", and -0.04 prints "0.0 dB" with no sign.
    // Late energy 92.0 prints "92%". A width of zero adds no width sentence. A knee of 0.1 and a
    // makeup of 0.09 add no clause. In the saturation cases, compression of 4.26 reads as
    // compressing, -1.0 as lifting, and -0.04 as the same gain. With only the gain change listed,
    // -4.26 still reads as compressing. Without any drive figure, the text is empty.
    const Case cases[] {
        { "reverb without an RT-like decay", [&] (auto& e)
            { targeted (e, measurementSubtypeReverb); e.reverbPreDelayMs = 12.5f; e.reverbDecay20Ms = 310.4f; e.reverbDensity = 5.3f; e.reverbDampingDb = -2.46f; e.stereoWidth = 0.35f; },
            "Tail shape is the primary read here, not the spider chart.\n"
            "Predelay lands around 12.50 ms, the noise burst falls 20 dB in about 310.4 ms.\n"
            "Density reads 5.3, damping tilts -2.5 dB. Width reads 0.35." },
        { "reverb with an RT-like decay", [&] (auto& e)
            { targeted (e, measurementSubtypeReverb); e.reverbDecay60Ms = 1800.0f; e.reverbDampingDb = -0.04f; e.reverbLateEnergyPercent = 92.0f; },
            "Tail shape is the primary read here, not the spider chart.\n"
            "Predelay lands around 0.00 ms, the noise burst falls 20 dB in about 0.0 ms, and the RT-like decay is about 1800.0 ms.\n"
            "Density reads 0.0, damping tilts 0.0 dB, and late energy sits around 92%." },
        { "limiter", [&] (auto& e)
            { targeted (e, measurementSubtypeLimiter); e.thresholdEstimateDb = -6.0f; e.estimatedRatio = 20.0f; e.kneeWidthEstimateDb = 0.1f; e.makeupGainEstimateDb = 0.09f; e.latencyMs = 1.0f; e.realtimeLoadPercent = 3.0f; },
            "Control curve is the primary read here, not the spider chart.\n"
            "Threshold sits near -6.0 dB, ratio reads about 20.00:1.\n"
            "Latency is 1.00 ms, so the control should stay relatively direct. CPU load reads 3.0%." },
        { "dynamics profile, negative makeup", [&] (auto& e)
            { targeted (e, measurementSubtypeNone); e.measurementProfile = measurementProfileDynamics; e.makeupGainEstimateDb = -1.5f; e.latencyMs = 4.0f; },
            "Control curve is the primary read here, not the spider chart.\n"
            "Ratio reads about 1.00:1. Makeup lands at -1.5 dB.\n"
            "Latency is 4.00 ms, so the control likely feels buffered or lookahead-led. CPU load reads 0.0%." },
        { "saved compressor trace: no CPU reading", [&] (auto& e)
            { savedTrace (e, measurementSubtypeCompressor, { "thresholdEstimateDb", "estimatedRatio", "latencyMs" }); e.thresholdEstimateDb = -30.2f; e.estimatedRatio = 3.96f; e.latencyMs = 0.0f; },
            "Control curve is the primary read here, not the spider chart.\n"
            "Threshold sits near -30.2 dB, ratio reads about 3.96:1.\n"
            "Latency is 0.00 ms, so the control should stay relatively direct." },
        { "saved limiter trace without a curve", [&] (auto& e)
            { savedTrace (e, measurementSubtypeLimiter, { "latencyMs" }); e.latencyMs = 1.5f; },
            "Control curve is the primary read here, not the spider chart.\n"
            "The control curve's threshold and ratio were not measured for this state.\n"
            "Latency is 1.50 ms, so the control should stay relatively direct." },
        { "saved reverb trace", [&] (auto& e)
            { savedTrace (e, measurementSubtypeReverb, { "reverbPreDelayMs", "reverbDecay60Ms", "stereoWidth" }); e.reverbPreDelayMs = 20.0f; e.reverbDecay60Ms = 1210.0f; e.stereoWidth = 0.4f; },
            "Tail shape is the primary read here, not the spider chart.\n"
            "Predelay lands around 20.00 ms, and the RT-like decay is about 1210.0 ms.\n"
            "Width reads 0.40." },
        { "saved saturation trace", [&] (auto& e)
            { savedTrace (e, measurementSubtypeSaturator, { "driveGainChangeDb", "driveCompressionDb" }); e.driveGainChangeDb = -4.26f; e.driveCompressionDb = 4.26f; },
            "Drive curve is the primary read here, not the spider chart.\n"
            "At the hottest 1 kHz drive step the level changes by -4.3 dB, 4.3 dB less gain than at the quietest step, so the drive compresses as it saturates." },
        // A trim after the drive moves the hottest step's level, not the drive's behaviour.
        { "saturation lifting its level under a trim", [&] (auto& e)
            { savedTrace (e, measurementSubtypeSaturator, { "driveGainChangeDb", "driveCompressionDb" }); e.driveGainChangeDb = -5.0f; e.driveCompressionDb = -1.0f; },
            "Drive curve is the primary read here, not the spider chart.\n"
            "At the hottest 1 kHz drive step the level changes by -5.0 dB, 1.0 dB more gain than at the quietest step, so the drive lifts the level." },
        { "saturation with an even gain", [&] (auto& e)
            { savedTrace (e, measurementSubtypeSaturator, { "driveGainChangeDb", "driveCompressionDb" }); e.driveGainChangeDb = 6.0f; e.driveCompressionDb = -0.04f; },
            "Drive curve is the primary read here, not the spider chart.\n"
            "At the hottest 1 kHz drive step the level changes by +6.0 dB, the same gain as at the quietest step, so the drive leaves the level about where it was." },
        { "saturation saved before the compression figure", [&] (auto& e)
            { savedTrace (e, measurementSubtypeSaturator, { "driveGainChangeDb" }); e.driveGainChangeDb = -4.26f; },
            "Drive curve is the primary read here, not the spider chart.\n"
            "At the hottest 1 kHz drive step the level changes by -4.3 dB, so the drive compresses as it saturates." },
        { "saturation without a drive figure", [&] (auto& e)
            { savedTrace (e, measurementSubtypeSaturator, { "latencyMs" }); },
            "" },
        { "targeted EQ", [&] (auto& e)
            { targeted (e, measurementSubtypeEqualizer); e.measurementProfile = measurementProfileEq; },
            "" },
        { "dynamics candidate", [] (auto& e)
            { e.target = "Bus Compressor"; },
            "This looks like a dynamics candidate, but Brivolan only has the shared fallback read for this state. Control-curve and timing behaviour are not being plotted as if they were measured yet." },
        { "delay candidate", [] (auto& e)
            { e.target = "Tape Echo"; },
            "" },
    };

    // A targeted EQ and a delay candidate both expect empty text, while a dynamics candidate gets
    // the shared-fallback sentence.
    for (const auto& c : cases)
        EXPECT_EQ (describeSpecialisedRead (entryWith (c.setup)), c.expected) << c.name;
}
} // namespace state_detail_text_test
