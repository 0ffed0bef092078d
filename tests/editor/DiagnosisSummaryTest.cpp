// The live diagnosis: headline and tags from the snapshot, the profile texts, and the editor's diagnosis line.
#include "EditorTestSupport.h"

#include "editor/DiagnosisSummary.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace diagnosis_summary_test
{
using namespace editor_test;

namespace
{
using SnapshotSetup = std::function<void (TraceReportSnapshot&)>;

// Separator that the tag line puts between its four tags; the expected tag lines below are built
// by joining the words with it.
const juce::String bullet = juce::String::fromUTF8 ("  \xe2\x80\xa2  ");
// A reading that is not a number, used to check that such readings count as 0 or as missing rather
// than passing a threshold.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Default-constructs a snapshot and hands it to `setup` to fill, so each case states only the
// fields it changes.
std::unique_ptr<TraceReportSnapshot> snapshotWith (const SnapshotSetup& setup)
{
    auto snapshot = std::make_unique<TraceReportSnapshot>();
    setup (*snapshot);
    return snapshot;
}

/** A hosted, targeted EQ read with a reference and nothing measured yet (identical channels). */
void targetedQuiet (TraceReportSnapshot& s)
{
    // Trace mode 1 is the one whose tag reads "Hosted Auto-Probe" in the time-based and baseline
    // cases; mode 0 gives "Awaiting Target" and mode 3 gives "Sandwich Reader".
    s.traceMode = 1;
    s.classification.measurementProfile = measurementProfileEq;
    s.classification.measurementSupport = measurementSupportTargeted;
    s.hasReference = true;
    // A correlation of 1 keeps the stereo reading quiet, so only the fields a case sets can raise
    // a score.
    s.correlation = 1.0f;
}

// Baseline support with the time-based profile still gets a title from the delay or reverb
// readings, and the subtype picks which readings count.
void timeBased (TraceReportSnapshot& s, int subtype)
{
    s.traceMode = 1;
    s.classification.measurementProfile = measurementProfileTimeBased;
    s.classification.measurementSupport = measurementSupportBaseline;
    s.classification.measurementSubtype = subtype;
}

// Readings that fill one score each; see the score formulae.
void toneSpan18Resonance12 (TraceReportSnapshot& s) // tone 82 with a reference
{
    // One point 18 dB above the other points' defaults makes an 18 dB span; the NaN cases below
    // show that only measured points count toward a span.
    s.magnitudeDb[40] = 18.0f;
    // The negative fit gain still reads as a resonance of 12; the NaN-magnitudes case uses +12 and
    // also reaches the tonal title.
    s.measuredFitGainDb = -12.0f;
}

void nonlinear72 (TraceReportSnapshot& s)
{
    // Distortion, distortion-plus-noise and intermodulation readings together fill the nonlinear
    // score to 72.
    s.thdPercent = 8.0f;
    s.thdPlusNoisePercent = 12.0f;
    s.imdPercent = 6.0f;
}

void stereo70 (TraceReportSnapshot& s)
{
    // Near-zero correlation, a side louder than the mid, and a 6 dB channel imbalance together
    // fill the stereo score to 70.
    s.correlation = -0.04f;
    s.sideMidRatio = 1.5f;
    s.leftRightDb = -6.0f;
}
} // namespace

TEST (DiagnosisSummary, AwaitingAPathNamesTheClassificationInTheTags)
{
    // A default snapshot has no trace mode, profile or readings, so every tag takes its fallback
    // word.
    const auto summary = buildDiagnosisSummary (TraceReportSnapshot());
    EXPECT_EQ (summary.title, "Awaiting measurement path");
    EXPECT_EQ (summary.tagLine, "Awaiting Target" + bullet + "Generic unsupported" + bullet + "Low latency" + bullet + "Light CPU load");

    // Strong readings do not make a title without a measurement path.
    const auto measured = snapshotWith ([] (auto& s)
        { targetedQuiet (s); toneSpan18Resonance12 (s); s.traceMode = 0; s.latencyMs = 12.0f; s.pluginACpuPercent = 40.0f; });
    // With trace mode 0 the title stays on "Awaiting measurement path" even with strong readings,
    // but the tags still follow the snapshot: 12 ms is at least 10 (High latency) and 40% is at
    // least 35 (Heavy CPU load).
    const auto awaiting = buildDiagnosisSummary (*measured);
    EXPECT_EQ (awaiting.title, "Awaiting measurement path");
    EXPECT_EQ (awaiting.tagLine, "Awaiting Target" + bullet + "EQ targeted" + bullet + "High latency" + bullet + "Heavy CPU load");
}

TEST (DiagnosisSummary, TargetedTitlesFollowTheirRulesInOrder)
{
    // One title rule per case: a name for the failure message, the readings laid over
    // `targetedQuiet`, and the expected title.
    struct Case
    {
        const char* name;
        SnapshotSetup setup;
        const char* title;
    };

    // The cases run from combined readings to single ones, so a snapshot that meets two rules
    // shows which one wins; for example, tone plus level gives the spectral title, not either
    // single one.
    const Case cases[] {
        { "tone and level", [] (auto& s)
            { toneSpan18Resonance12 (s); s.ratioLike = 12.0f; },
            "Dynamic spectral processor" },
        { "nonlinear and level", [] (auto& s)
            { nonlinear72 (s); s.ratioLike = 12.0f; },
            "Nonlinear dynamics processor" },
        { "nonlinear", [] (auto& s)
            { nonlinear72 (s); },
            "Nonlinear color processor" },
        { "stereo with tone", [] (auto& s)
            { stereo70 (s); s.magnitudeDb[0] = 18.0f; },
            "Spatial tone processor" },
        { "stereo", [] (auto& s)
            { stereo70 (s); },
            "Stereo image processor" },
        { "level", [] (auto& s)
            { s.ratioLike = 12.0f; s.kneeWidthDb = 12.0f; },
            "Dynamics processor" },
        { "level with 4 ms latency", [] (auto& s)
            { s.ratioLike = 12.0f; s.kneeWidthDb = 12.0f; s.latencyMs = 4.0f; },
            "Lookahead dynamics processor" },
        { "tone", [] (auto& s)
            { toneSpan18Resonance12 (s); },
            "Mostly linear tonal processor" },
        { "nothing strong", [] (auto&) {}, "Hybrid signal processor" },
        // The level-curve coverage counts: ratio 12 (54) + full coverage (10) reaches 60.
        { "level with coverage", [] (auto& s)
            { s.ratioLike = 12.0f; std::fill (std::begin (s.levelCurveCoverage), std::end (s.levelCurveCoverage), 1.0f); },
            "Dynamics processor" },
        // Readings that are not finite count as 0 rather than passing every threshold.
        { "infinite ratio, NaN latency", [] (auto& s)
            { s.ratioLike = infinity; s.kneeWidthDb = 12.0f; s.latencyMs = notANumber; s.measuredFitGainDb = notANumber; },
            "Hybrid signal processor" },
        // Unmeasured points (NaN) count toward no span: two measured points 18 dB apart make it.
        { "NaN magnitudes", [] (auto& s)
            { std::fill (std::begin (s.magnitudeDb), std::end (s.magnitudeDb), notANumber); s.magnitudeDb[3] = 18.0f; s.magnitudeDb[90] = 0.0f; s.measuredFitGainDb = 12.0f; },
            "Mostly linear tonal processor" },
        { "NaN magnitudes around one point", [] (auto& s)
            { std::fill (std::begin (s.magnitudeDb), std::end (s.magnitudeDb), notANumber); s.magnitudeDb[3] = 18.0f; },
            "Hybrid signal processor" },
    };

    // Each case starts from a targeted EQ read with a reference, so the title depends only on the
    // readings the case adds.
    for (const auto& c : cases)
    {
        // `targetedQuiet` runs first so that a case's setup can override its fields.
        const auto snapshot = snapshotWith ([&] (auto& s)
            { targetedQuiet (s); c.setup (s); });
        EXPECT_EQ (buildDiagnosisSummary (*snapshot).title, c.title) << c.name;
    }
}

// Takes the reference away from the same readings and checks that tone no longer makes a title:
// the combined and tone-only titles drop to the title of what remains.
TEST (DiagnosisSummary, WithoutAReferenceNoTargetedTitleComesFromTone)
{
    struct Case
    {
        const char* name;
        SnapshotSetup setup;
        const char* withReference;
        const char* withoutReference;
    };

    const Case cases[] {
        { "tone and level", [] (auto& s)
            { toneSpan18Resonance12 (s); s.ratioLike = 12.0f; },
            "Dynamic spectral processor",
            "Hybrid signal processor" },
        { "stereo with tone", [] (auto& s)
            { stereo70 (s); toneSpan18Resonance12 (s); },
            "Spatial tone processor",
            "Stereo image processor" },
        { "tone", [] (auto& s)
            { toneSpan18Resonance12 (s); std::fill (std::begin (s.groupDelayMs), std::end (s.groupDelayMs), -12.0f); },
            "Mostly linear tonal processor",
            "Hybrid signal processor" },
    };

    for (const auto& c : cases)
    {
        // The same setup runs with and without a reference; `hasReference` is set last so that it
        // overrides `targetedQuiet`.
        for (const auto hasReference : { true, false })
        {
            const auto snapshot = snapshotWith ([&] (auto& s)
                { targetedQuiet (s); c.setup (s); s.hasReference = hasReference; });
            EXPECT_EQ (buildDiagnosisSummary (*snapshot).title, hasReference ? c.withReference : c.withoutReference) << c.name;
        }
    }
}

TEST (DiagnosisSummary, TimeBasedTitlesComeFromTheDelayOrReverbReadings)
{
    struct Case
    {
        int subtype;
        SnapshotSetup setup;
        const char* title;
    };

    // Pairs of cases sit on either side of a threshold: modulation depth 0.16 against 0.15, three
    // taps against two, decay 1400 against 1399 ms, density 4.5 against 4.4, and late energy 85
    // against 84.9 %.
    const Case cases[] {
        { measurementSubtypeDelay, [] (auto& s)
            { s.delayModulationDepthMs = 0.16f; s.delayModulationRateHz = 0.2f; s.delayTimeMs = 300.0f; },
            "Modulated delay" },
        { measurementSubtypeDelay, [] (auto& s)
            { s.delayModulationDepthMs = 0.15f; s.delayModulationRateHz = 0.2f; s.delayFeedbackPercent = 35.0f; s.delayTapCount = 3; },
            "Feedback delay" },
        { measurementSubtypeDelay, [] (auto& s)
            { s.delayFeedbackPercent = 35.0f; s.delayTapCount = 2; s.delayTimeMs = 1.0f; },
            "Delay line" },
        { measurementSubtypeDelay, [] (auto& s)
            { s.delayTimeMs = 0.9f; },
            "Short echo process" },
        { measurementSubtypeReverb, [] (auto& s)
            { s.reverbDecay60Ms = 1400.0f; s.reverbDensity = 4.5f; },
            "Diffuse long-tail reverb" },
        { measurementSubtypeReverb, [] (auto& s)
            { s.reverbDecay60Ms = 1400.0f; s.reverbDensity = 4.4f; s.reverbPreDelayMs = 8.0f; },
            "Predelayed reverb" },
        { measurementSubtypeReverb, [] (auto& s)
            { s.reverbDecay60Ms = 1399.0f; s.reverbDensity = 4.5f; s.reverbLateEnergyPercent = 85.0f; },
            "Diffuse reverb" },
        { measurementSubtypeReverb, [] (auto& s)
            { s.reverbDecay60Ms = 1399.0f; s.reverbDensity = 4.5f; s.reverbLateEnergyPercent = 84.9f; },
            "Short ambience reverb" },
        // Any subtype but Delay reads as a reverb.
        { measurementSubtypeNone, [] (auto& s)
            { s.delayTimeMs = 300.0f; s.reverbPreDelayMs = 12.0f; },
            "Predelayed reverb" },
    };

    for (const auto& c : cases)
    {
        const auto snapshot = snapshotWith ([&] (auto& s)
            { timeBased (s, c.subtype); c.setup (s); });
        const auto summary = buildDiagnosisSummary (*snapshot);
        // On failure the subtype number is printed, since these cases have no names.
        EXPECT_EQ (summary.title, c.title) << c.subtype;
        // For time-based reads the second tag is the subtype's name, not the profile and support.
        EXPECT_EQ (summary.tagLine, "Hosted Auto-Probe" + bullet + measurementSubtypeName (c.subtype) + bullet + "Low latency" + bullet + "Light CPU load");
    }
}

TEST (DiagnosisSummary, UntargetedStatesReadAsBaselineOrRawObservables)
{
    // Under baseline support a strong level reading (ratio 12) still gives the baseline title, not
    // a dynamics one.
    const auto baseline = snapshotWith ([] (auto& s)
        { targetedQuiet (s); s.classification.measurementProfile = measurementProfileHarmonic; s.classification.measurementSupport = measurementSupportBaseline; s.ratioLike = 12.0f; });
    const auto summary = buildDiagnosisSummary (*baseline);
    EXPECT_EQ (summary.title, "Harmonic baseline read");
    EXPECT_EQ (summary.tagLine, "Hosted Auto-Probe" + bullet + "Harmonic baseline" + bullet + "Low latency" + bullet + "Light CPU load");

    const auto unsupported = snapshotWith ([] (auto& s)
        { targetedQuiet (s); s.classification.measurementProfile = measurementProfileUtility; s.classification.measurementSupport = measurementSupportUnsupported; s.traceMode = 3; });
    // Unsupported support gives the raw-observables title whatever the trace mode, and mode 3
    // changes only the first tag.
    EXPECT_EQ (buildDiagnosisSummary (*unsupported).title, "Utility raw observables only");
    EXPECT_EQ (buildDiagnosisSummary (*unsupported).tagLine, "Sandwich Reader" + bullet + "Utility unsupported" + bullet + "Low latency" + bullet + "Light CPU load");
}

TEST (DiagnosisSummary, LatencyAndLoadWords)
{
    // Latency below 2 ms is Low, 2 up to below 10 is Moderate, and 10 or more is High; negative,
    // NaN and infinite readings all read as Low.
    const std::pair<float, const char*> latencies[] {
        { 1.99f, "Low latency" }, { 2.0f, "Moderate latency" }, { 9.99f, "Moderate latency" }, { 10.0f, "High latency" }, { -5.0f, "Low latency" }, { notANumber, "Low latency" }, { infinity, "Low latency" }, // a missing reading is no latency
    };

    for (const auto& [ms, word] : latencies)
        EXPECT_EQ (latencyWord (ms), word) << ms;

    // CPU load below 10% is Light, 10 up to below 35 is Moderate, and 35 or more is Heavy; NaN
    // reads as Light.
    const std::pair<float, const char*> loads[] {
        { 9.99f, "Light CPU load" },
        { 10.0f, "Moderate CPU load" },
        { 34.99f, "Moderate CPU load" },
        { 35.0f, "Heavy CPU load" },
        { notANumber, "Light CPU load" },
    };

    for (const auto& [percent, word] : loads)
        EXPECT_EQ (cpuLoadWord (percent), word) << percent;
}

TEST (DiagnosisSummary, ProfileTextsFallBackToTheNamesWhereNotTargeted)
{
    struct Case
    {
        const char* name;
        SnapshotSetup setup;
        const char* targetText;
        const char* profile;
        const char* support;
    };

    // Only a targeted classification is kept as it stands; otherwise the target's text or category
    // gives the profile, and the support falls back unless the classification names one, as
    // Baseline does here.
    const Case cases[] {
        { "targeted keeps its classification", [] (auto& s)
            { targetedQuiet (s); },
            "Room Verb Tests",
            "EQ",
            "Targeted" },
        { "reverb name", [] (auto&) {}, "Room Verb Tests", "Reverb Candidate", "Shared Fallback" },
        { "dynamics category", [] (auto& s)
            { s.pluginACategory = "Dynamics"; },
            "",
            "Dynamics Candidate",
            "Shared Fallback" },
        { "delay keeps the support", [] (auto& s)
            { s.classification.measurementSupport = measurementSupportBaseline; s.classification.measurementProfile = measurementProfileTimeBased; },
            "Tape Echo",
            "Delay Candidate",
            "Baseline" },
        { "nothing to go on", [] (auto&) {}, "Plain Tool", "Generic", "Unsupported" },
    };

    for (const auto& c : cases)
    {
        // Unlike the title tests, no `targetedQuiet` here: the classification stays at its default
        // unless the case sets it.
        const auto snapshot = snapshotWith (c.setup);
        // The second argument is the target's text that the fallback reads; an empty string leaves
        // only the category to go on.
        const auto texts = diagnosisProfileTexts (*snapshot, c.targetText);
        EXPECT_EQ (texts.profile, c.profile) << c.name;
        EXPECT_EQ (texts.support, c.support) << c.name;
    }
}

TEST (DiagnosisSummary, EditorsDiagnosisLineEndsInTheSummary)
{
    // A fresh processor with no target installed, so the label shows the default snapshot's
    // summary.
    BrivolanAudioProcessor processor;
    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);

    // The label joins its fields with "   |   " and ends in the summary's title and then its tag
    // line, matching the default snapshot's summary from the first test.
    EXPECT_EQ (editor->getDiagnosisLabel().getText(),
        "Awaiting Target   |   Comp Trace / comp   |   Passive observation   |   Generic (Unsupported)   |   Awaiting measurement path   |   Awaiting Target"
            + bullet + "Generic unsupported" + bullet + "Low latency" + bullet + "Light CPU load");
}
} // namespace diagnosis_summary_test
