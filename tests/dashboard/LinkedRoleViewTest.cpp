// The dashboard in a linked role: the header names the role, the partner and the schedule; the
// recorder's pages show the pair's readings where they draw a chart and say what else there is.
#include "DashboardTestSupport.h"
#include "TextRecordingContext.h"

#include "analysis/FrequencyGrid.h"
#include "dashboard/ChartPlotting.h"
#include "dashboard/ChartValueFormat.h"
#include "dashboard/LinkedRoleView.h"
#include "dashboard/LiveFigureTexts.h"
#include "dashboard/PageTrendText.h"
#include "dashboard/ReportReaders.h"
#include "dashboard/ReportSections.h"
#include "dashboard/TraceReportDashboard.h"
#include "drawing/InterfacePalette.h"
#include "editor/EditorTestSupport.h"
#include "processor/BrivolanAudioProcessor.h"
#include "report/TraceCatalogue.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/DrawnTextCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace linked_role_view_test
{
using namespace dashboard_test;

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

/** A recorder's snapshot of trace kind `kind`: a +6 dB response measured from 1 to 2 kHz, 480 samples late, on the level sweep. */
std::unique_ptr<TraceReportSnapshot> recorderSnapshot (int kind, LatencyReading latency = latencyMeasured)
{
    auto s = makeSnapshot (kind);
    s->traceMode = traceModeLinkedRecorder;
    s->partnerValid = true;
    s->sequenceProgress = 0.42f;
    s->analysedProbeType = generatorLevelSweep;

    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
    {
        s->frequencyHz[i] = (float) gridFrequencyHz (i);
        const auto measured = s->frequencyHz[i] >= 1000.0f && s->frequencyHz[i] <= 2000.0f;
        s->magnitudeDb[i] = measured ? 6.0f : nan;
        s->phaseDeg[i] = measured ? -90.0f : nan;
        s->groupDelayMs[i] = measured ? 10.0f : nan;
    }

    s->latencyState = latency;
    s->latencySamples = latency == latencyMeasured ? 480.0f : nan;
    s->latencyMs = latency == latencyMeasured ? 10.0f : nan;
    s->curvePeakDb = 6.0f;
    s->curvePeakFrequencyHz = 1000.0f;

    // The level curve covered from -40 to -10 dB input, 4 dB below unity.
    for (int k = 0; k < curveSizes::levelCurveBins; ++k)
    {
        s->levelCurveInputDb[k] = -72.0f + k * 78.0f / 95.0f;
        s->levelCurveOutputDb[k] = s->levelCurveInputDb[k] - 4.0f;
        s->levelCurveCoverage[k] = s->levelCurveInputDb[k] >= -40.0f && s->levelCurveInputDb[k] <= -10.0f ? 1.0f : 0.0f;
    }

    return s;
}

/** A dashboard of 900 x 640 px, the window's own, showing `snapshot` on page `page`. */
struct Window
{
    BrivolanAudioProcessor processor;
    TraceReportDashboard dashboard { processor };

    Window()
    {
        dashboard.setSize (900, 640);
    }

    juce::StringArray texts (std::unique_ptr<TraceReportSnapshot> snapshot, int page)
    {
        dashboard.updateFromSnapshot (std::move (*snapshot));

        for (int i = 0; i < page; ++i)
            editor_test::findChild (dashboard, ">")->triggerClick();

        editor_test::pumpMessages (10);
        return drawnTexts (dashboard);
    }

    juce::Image picture() { return dashboard.createComponentSnapshot (dashboard.getLocalBounds(), false); }
};
} // namespace

TEST (LinkedRoleView, TheHeaderNamesTheRoleThePartnerAndTheSchedule)
{
    struct Case
    {
        int traceMode;
        bool partnerValid, scheduleOver;
        juce::String role, state;
        bool scheduleWaiting = false;
    };

    const Case cases[] {
        { traceModeLinkedRecorder, true, false, "Linked recorder", "Analyze starts the schedule", true },
        { traceModeLinkedGenerator, true, false, "Linked generator", "waits for the recorder's Analyze", true },
        { traceModeLinkedGenerator, false, false, "Linked generator", "waiting for the recorder", true },
        { traceModeLinkedRecorder, true, false, "Linked recorder", "schedule 42.0%, Level Sweep" },
        { traceModeLinkedRecorder, true, true, "Linked recorder", "last schedule's results" },
        { traceModeLinkedRecorder, false, false, "Linked recorder", "waiting for the generator" },
        { traceModeLinkedGenerator, true, false, "Linked generator", "schedule 42.0%, Level Sweep" },
        { traceModeLinkedGenerator, true, true, "Linked generator", "schedule complete" },
        { traceModeLinkedGenerator, false, false, "Linked generator", "waiting for the recorder" },
        { traceModeHosted, true, false, "", "" },
        { traceModeNone, false, false, "", "" },
    };

    for (const auto& c : cases)
    {
        auto s = recorderSnapshot (traceFocusEq);
        s->traceMode = c.traceMode;
        s->partnerValid = c.partnerValid;
        s->sequenceStarted = c.scheduleOver;
        s->scheduleWaiting = c.scheduleWaiting;
        const auto header = linkedRoleHeader (*s);
        EXPECT_EQ (header.role, c.role) << c.traceMode << " " << c.partnerValid;
        EXPECT_EQ (header.state, c.state) << c.traceMode << " " << c.partnerValid;
    }
}

TEST (LinkedRoleView, TheLatencyReadingSaysWhyItIsNoFigure)
{
    auto s = recorderSnapshot (traceFocusEq);
    EXPECT_EQ (latencyReadingText (*s), "480 samples (10.0 ms)");
    EXPECT_EQ (latencyReadingText (*recorderSnapshot (traceFocusEq, latencyUnmeasured)), "not measured by the Level Sweep");
    EXPECT_EQ (latencyReadingText (*recorderSnapshot (traceFocusEq, latencySettling)), "measuring: shown once it has held to the sample for 42.7 ms");
    EXPECT_EQ (latencyReadingText (*recorderSnapshot (traceFocusEq, latencyBeyondReach)), juce::String::fromUTF8 ("beyond \xc2\xb1"
                                                                                                                  "1024 samples"));
}

TEST (LinkedRoleView, ThePairsReadingsStandInForTheReportWhereTheyDrawAChart)
{
    // The EQ kinds: the transfer curves, the latency and the peak; unmeasured points and a
    // latency that is no figure are no value.
    const auto eq = pairReadingsReport (*recorderSnapshot (traceFocusDynamicEq, latencyBeyondReach));
    ASSERT_TRUE (reportMatchesFocus (eq, traceFocusDynamicEq));
    const auto impulse = getMeasuredSection (eq, "impulse");
    const auto curve = readPairedArrays (impulse, "curve_frequency_hz", "magnitude_curve_db");
    ASSERT_EQ (curve.size(), (size_t) curveSizes::frequencyGrid);
    EXPECT_EQ (finitePairs (curve).size(), 16u) << "1 to 2 kHz";
    EXPECT_NEAR (readFloatArrayByPosition (impulse["phase_curve_rad"])[100], -juce::MathConstants<float>::halfPi, 1.0e-6f);
    EXPECT_TRUE (impulse["latency_samples"].isVoid());
    EXPECT_EQ (readFloat (impulse, "magnitude_peak_db"), 6.0f);
    EXPECT_TRUE (readBool (impulse, "measurement_available"));
    EXPECT_TRUE (getMeasuredSection (eq, "static_curve").isVoid());

    // The compressors: the covered part of the level curve.
    const auto comp = pairReadingsReport (*recorderSnapshot (traceFocusMultibandComp));
    const auto levels = readPairedArrays (getMeasuredSection (comp, "static_curve"), "measured_input_rms_db", "measured_output_rms_db");
    ASSERT_EQ (levels.size(), 37u);
    EXPECT_NEAR (levels.y[0] - levels.x[0], -4.0f, 1.0e-5f);

    // Which pages draw them: the recorder's EQ pages 1 to 4 and the compressors' static curve.
    for (int chart = 1; chart <= 33; ++chart)
    {
        EXPECT_EQ (pairReadingsDrawChart (traceFocusEq, chart), chart <= 4) << chart;
        EXPECT_EQ (pairReadingsDrawChart (traceFocusComp, chart), chart == 9) << chart;
        EXPECT_FALSE (pairReadingsDrawChart (traceFocusReverb, chart)) << chart;
    }

    auto hosted = recorderSnapshot (traceFocusEq);
    hosted->traceMode = traceModeHosted;
    EXPECT_FALSE (isPageLive (*hosted, 1));
    EXPECT_TRUE (isPageLive (*recorderSnapshot (traceFocusEq), 1));
    EXPECT_FALSE (isPageLive (*recorderSnapshot (traceFocusEq), 5));
}

TEST (LinkedRoleView, TheRecordersPagesShowTheReadingsAndSayWhatTheOthersNeed)
{
    const auto has = [] (const juce::StringArray& texts, const juce::String& part)
    {
        for (const auto& text : texts)
            if (text.contains (part))
                return true;
        return false;
    };

    {
        // The magnitude page draws the pair's curve and reads it; no trace is asked for.
        Window window;
        auto noise = recorderSnapshot (traceFocusEq);
        noise->analysedProbeType = generatorWhiteNoise;
        const auto texts = window.texts (std::move (noise), 1);
        EXPECT_TRUE (has (texts, "Linked recorder")) << texts.joinIntoString (" | ");
        EXPECT_TRUE (has (texts, "Measured: one gain of +6 dB at every frequency drawn")) << texts.joinIntoString (" | "); // flat over the points drawn
        EXPECT_FALSE (has (texts, "Run Analyze")) << texts.joinIntoString (" | ");
        EXPECT_FALSE (has (texts, "No target loaded")) << texts.joinIntoString (" | ");
    }
    {
        // The impulse page quotes the latency as it stands.
        Window window;
        const auto texts = window.texts (recorderSnapshot (traceFocusEq, latencyBeyondReach), 4);
        EXPECT_TRUE (has (texts, juce::String::fromUTF8 ("Measured: latency beyond \xc2\xb1"
                                                         "1024 samples.")))
            << texts.joinIntoString (" | ");
    }
    {
        // A page the pair does not draw says what the pair shows and what the chart needs.
        Window window;
        const auto texts = window.texts (recorderSnapshot (traceFocusEq), 5);
        EXPECT_TRUE (has (texts, "The linked pair reads the live response")) << texts.joinIntoString (" | ");
        EXPECT_TRUE (has (texts, "needs a hosted EQ Trace")) << texts.joinIntoString (" | ");
    }
    {
        // The generator measures nothing of the target: its pages point to the recorder.
        Window window;
        auto generator = recorderSnapshot (traceFocusEq);
        generator->traceMode = traceModeLinkedGenerator;
        const auto texts = window.texts (std::move (generator), 1);
        EXPECT_TRUE (has (texts, "Linked generator")) << texts.joinIntoString (" | ");
        EXPECT_TRUE (has (texts, "the recorder after the target shows what")) << texts.joinIntoString (" | ");
        EXPECT_TRUE (has (texts, "Trend: a linked pair does not draw this chart.")) << texts.joinIntoString (" | ");
    }
}

TEST (LinkedRoleView, AToneMeasuredAtOneOrTwoPointsIsMarkedOnItsChart)
{
    // A steady tone's stage measures the response at its own grid points only: page 1 marks
    // them and quotes them, but judges no response from them. A point is marked where the chart
    // shows it: the cyan that moves when the tone's point moves from one place to another.
    const auto tonePoints = [] (std::vector<float> tonesHz)
    {
        auto s = recorderSnapshot (traceFocusEq, latencyUnmeasured);
        s->analysedProbeType = tonesHz.size() == 1 ? generatorSine : generatorTwoTone;

        for (int i = 0; i < curveSizes::frequencyGrid; ++i)
        {
            auto measured = false;

            for (const auto hz : tonesHz)
                measured = measured || i == nearestGridPoint (hz);

            s->magnitudeDb[i] = measured ? 6.0f : std::numeric_limits<float>::quiet_NaN();
            s->phaseDeg[i] = measured ? -90.0f : std::numeric_limits<float>::quiet_NaN();
            s->groupDelayMs[i] = std::numeric_limits<float>::quiet_NaN();
        }

        return s;
    };

    const auto cyanMoved = [] (const juce::Image& shown, const juce::Image& moved)
    {
        auto pixels = 0;

        for (int y = 0; y < shown.getHeight(); ++y)
        {
            for (int x = 0; x < shown.getWidth(); ++x)
            {
                const auto a = shown.getPixelAt (x, y), b = moved.getPixelAt (x, y);
                const auto nearCyan = std::abs (a.getRed() - accentCyan.getRed()) + std::abs (a.getGreen() - accentCyan.getGreen()) + std::abs (a.getBlue() - accentCyan.getBlue()) < 90;
                pixels += nearCyan && a != b ? 1 : 0;
            }
        }

        return pixels;
    };

    struct Case
    {
        const char* name;
        std::vector<float> tonesHz, movedHz;
    };

    const Case cases[] {
        { "Sine", { 1000.0f }, { 3000.0f } },
        { "Two-Tone", { 7000.0f, 60.0f }, { 3000.0f, 200.0f } },
    };

    for (const auto& c : cases)
    {
        Window shown, moved;
        const auto texts = shown.texts (tonePoints (c.tonesHz), 1);
        moved.texts (tonePoints (c.movedHz), 1);
        EXPECT_FALSE (texts.joinIntoString (" | ").contains ("Run Analyze")) << c.name << ": " << texts.joinIntoString (" | ");
        EXPECT_TRUE (texts.joinIntoString (" | ").contains ("Measured: +6 dB at ")) << c.name << ": " << texts.joinIntoString (" | ");
        EXPECT_TRUE (texts.joinIntoString (" | ").contains ("points, not a curve")) << c.name << ": " << texts.joinIntoString (" | ");
        EXPECT_GE (cyanMoved (shown.picture(), moved.picture()), 12 * (int) c.tonesHz.size()) << c.name;
        EXPECT_TRUE (texts.contains ("Magnitude (" + juce::String (c.name) + ")")) << c.name << ": the legend names the probe read, " << texts.joinIntoString (" | ");
        EXPECT_FALSE (texts.joinIntoString (" | ").contains ("(impulse)")) << c.name << ": no impulse was played";
        test_utils::writeScreenshot (shown.picture(), "linked-recorder-" + juce::String (c.name) + ".png");
    }

    {
        // Nothing measured: the chart says so, without sending the user to an Analyze the recorder does not run.
        Window window;
        const auto texts = window.texts (tonePoints ({}), 1).joinIntoString (" | ");
        EXPECT_TRUE (texts.contains ("The pair has not measured this curve yet.")) << texts;
        EXPECT_FALSE (texts.contains ("Run Analyze")) << texts;
    }
}

TEST (LinkedRoleView, TheResponsePagesJudgeOnlyACurveThatHoldsOne)
{
    // A -9 dB cut at 300 Hz as the schedule's sweep drew it, and what the pages say of it while
    // each stage plays: the sweep's curve kept under its name while a tone gives its point; a
    // sweep on its way reads only the band it has passed; a tone with no curve kept yet is quoted,
    // not judged. None calls the response flat.
    const auto cutDb = [] (double hz)
    { return -9.0 * std::exp (-std::pow (std::log2 (hz / 300.0), 2.0)); };

    const auto snapshotOf = [&] (int probe, double sweptToHz, bool curveKept)
    {
        constexpr auto unmeasured = std::numeric_limits<float>::quiet_NaN();
        auto s = recorderSnapshot (traceFocusEq, latencyUnmeasured);
        s->analysedProbeType = probe;
        const auto tone = probeGivesPointsOnly (probe) ? nearestGridPoint (1000.0) : -1;

        for (int i = 0; i < curveSizes::frequencyGrid; ++i)
        {
            const auto hz = s->frequencyHz[i];
            const auto shown = i == tone || (tone < 0 && hz <= sweptToHz);
            s->magnitudeDb[i] = shown ? (float) cutDb (hz) : unmeasured;
            s->phaseDeg[i] = s->groupDelayMs[i] = shown ? 0.0f : unmeasured;
            s->keptFrequencyHz[i] = hz;
            s->keptMagnitudeDb[i] = (float) cutDb (hz);
            s->keptPhaseDeg[i] = s->keptGroupDelayMs[i] = 0.0f;
        }

        s->keptCurveProbeType = curveKept ? generatorLogSweep : 0;
        return s;
    };

    const struct
    {
        const char* name;
        int probe;
        double sweptToHz;
        bool curveKept;
        const char* says;
    } cases[] {
        { "the sweep below the cut", generatorLogSweep, 150.0, false, "Measured so far, up to " },
        { "the sweep past the cut", generatorLogSweep, 2000.0, false, "Measured so far, up to 2" },
        { "the whole sweep", generatorLogSweep, 30000.0, false, "Measured: main cut is -9 dB at 29" },
        { "a sine after the sweep", generatorSine, 0.0, true, "Measured by the Log Sweep (kept while the Sine gives points): main cut is -9 dB at 29" },
        { "the level sweep after it", generatorLevelSweep, 0.0, true, "Measured by the Log Sweep (kept while the Level Sweep gives points): main cut" },
        { "a sine with no curve kept", generatorSine, 0.0, false, "under the Sine: points, not a curve" },
    };

    for (const auto& c : cases)
    {
        Window window;
        const auto texts = window.texts (snapshotOf (c.probe, c.sweptToHz, c.curveKept), 1).joinIntoString (" | ");
        EXPECT_TRUE (texts.contains (c.says)) << c.name << ": " << texts;
        EXPECT_FALSE (texts.contains ("flat")) << c.name << ": " << texts;

        if (c.curveKept)
        {
            EXPECT_TRUE (texts.contains ("Magnitude (Log Sweep)")) << c.name << ": the legend names the probe that drew the curve, " << texts;

            // The peak quoted is the kept curve's (0 dB away from the cut), not the tone's live +6 dB point.
            const auto impulse = getMeasuredSection (pairReadingsReport (*snapshotOf (c.probe, c.sweptToHz, c.curveKept)), "impulse");
            const auto curve = readPairedArrays (impulse, "curve_frequency_hz", "magnitude_curve_db");
            const auto highest = (size_t) std::distance (curve.y.begin(), std::max_element (curve.y.begin(), curve.y.end()));
            EXPECT_EQ (readFloat (impulse, "magnitude_peak_db"), curve.y[highest]) << c.name;
            EXPECT_EQ (readFloat (impulse, "magnitude_peak_frequency_hz"), curve.x[highest]) << c.name;
        }
    }
}

TEST (LinkedRoleView, TheStaticCurveQuotesOnlyWhatItsDrawnPointsHold)
{
    // The live fit holds its ratio to 0.25..20 and smooths it on its way from 1:1; the live
    // threshold starts at 0 dB, is smoothed toward the curve's and keeps its last value while no
    // covered stretch leaves slope 1 (a level sweep's first steps, a target that does not
    // compress). The page reads the drawn points, as a trace's report reads its curve: their own
    // slope (flat above the threshold: limiting), never an end of that range nor a figure on its
    // way; no ratio where too few lie above -30 dB to fit one; the threshold where they bend, or none.
    const struct
    {
        float fromDb, toDb, slopeAbove, liveRatio, liveThresholdDb;
        const char* says;
        float kneeDb = -30.0f, gainDb = 0.0f, rippleDb = 0.0f;
        float tailBelowDb = -120.0f; // below it the points carry the tail of an earlier probe, 3 dB more per dB lower
    } cases[] {
        { -60.0f, 0.0f, 0.0f, 20.0f, -30.0f, "holds flat above about -30" },
        { -60.0f, 0.0f, 0.0f, 19.9f, -30.0f, "limiting (100:1 or more)" },
        { -60.0f, 0.0f, 0.0f, 18.2f, -30.0f, "limiting (100:1 or more)" }, // the live ratio on its way to the end
        { -60.0f, 0.0f, 0.03f, 20.0f, -30.0f, "(ratio above 20:1)" },
        { -60.0f, 0.0f, 0.25f, 4.0f, -30.0f, "near 4" },
        { -60.0f, 0.0f, 0.25f, 3.1f, -30.0f, "near 4" },
        { -60.0f, 0.0f, 6.0f, 0.25f, -30.0f, "near 0.17:1" },
        { -60.0f, -28.0f, 0.0f, 20.0f, -30.0f, "too few steps above it to read a ratio" },
        // A knee that keeps bending all the way up: enough steps above it, but no one slope.
        { -60.0f, 0.0f, -1.0f, 4.0f, -30.0f, "its steps above it keep no one slope, so no ratio is read" },
        { -72.0f, 0.0f, 0.25f, 4.0f, -47.3f, "above about -30" }, // the live threshold on its way from 0 dB
        { -72.0f, -70.5f, 1.0f, 1.0f, 0.0f, "shows no compression threshold" }, // two steps
        { -72.0f, 0.0f, 1.0f, 1.0f, 0.0f, "shows no compression threshold" }, // unity all the way
        // A limiter at -20 dB: a fit from -30 dB on mixes the unity points below it with the flat ones.
        { -40.0f, -10.0f, 0.0f, 1.2f, -23.6f, "holds flat above about -20", -20.0f },
        { -40.0f, -6.0f, 0.25f, 1.6f, -23.6f, "near 4", -20.0f },
        // A reverb's tail: -3 dB all the way with +-0.3 dB ripple is a gain, with no threshold to quote.
        { -72.0f, 0.0f, 1.0f, 1.02f, -70.4f, "they lie at a constant gain of -3", -30.0f, -3.0f, 0.3f },
        // And with its first steps lifted by the tail of the sweep before: a gain from where they end.
        { -72.0f, -21.0f, 1.0f, 1.0f, -63.8f, "from -57.2 dBFS up they lie at a constant gain of -2.", -30.0f, -2.3f, 0.0f, -57.0f },
    };

    for (const auto& c : cases)
    {
        auto s = recorderSnapshot (traceFocusComp);
        s->thresholdLikeDb = c.liveThresholdDb;
        s->ratioLike = c.liveRatio;

        for (int k = 0; k < curveSizes::levelCurveBins; ++k)
        {
            const auto in = s->levelCurveInputDb[k];
            // A slope below -0.5 stands for a knee whose slope falls steadily from 1 to 0 over 30 dB.
            const auto above = in - c.kneeDb;
            const auto bent = c.slopeAbove < -0.5f ? c.kneeDb + above - above * above / 60.0f : c.kneeDb + above * c.slopeAbove;
            s->levelCurveOutputDb[k] = c.gainDb + c.rippleDb * std::sin ((float) k * 1.3f) + (in <= c.kneeDb ? in : bent) + juce::jmax (0.0f, 3.0f * (c.tailBelowDb - in));
            s->levelCurveCoverage[k] = in >= c.fromDb && in <= c.toDb ? 1.0f : 0.0f;
        }

        PageTrendContext context;
        context.traceKind = traceFocusComp;
        context.pairReadings = true;
        context.report = pairReadingsReport (*s);
        ReportPage page;
        page.chartNumber = 9;
        const auto sentence = buildPageTrendText (context, page);
        const auto name = ::testing::Message() << c.fromDb << ".." << c.toDb << " dB, slope " << c.slopeAbove << ", live " << c.liveRatio << ":1 above " << c.liveThresholdDb << ": ";
        EXPECT_TRUE (sentence.contains (c.says)) << name << sentence;
        EXPECT_FALSE (sentence.contains ("20.0:1") || sentence.contains ("20:1 above") || sentence.contains ("0.25:1") || sentence.contains ("above about 0 dBFS")) << name << sentence;

        // The recorder's own window says the same over the points it draws.
        if (c.kneeDb != -30.0f || c.rippleDb > 0.0f)
        {
            Window window;
            auto texts = window.texts (std::make_unique<TraceReportSnapshot> (*s), 0).joinIntoString (" | ");

            for (int click = 0; click < 20 && window.dashboard.getCurrentPage().chartNumber != 9; ++click)
            {
                editor_test::findChild (window.dashboard, ">")->triggerClick();
                editor_test::pumpMessages (10);
                texts = drawnTexts (window.dashboard).joinIntoString (" | ");
            }

            EXPECT_TRUE (texts.contains (c.says)) << name << texts;
            test_utils::writeScreenshot (window.picture(), "linked-recorder-static-curve-" + juce::String (&c - cases) + ".png");
        }

        if (c.rippleDb > 0.0f)
        {
            EXPECT_FALSE (sentence.contains (" above about ") || sentence.contains ("reads near")) << name << "ripple is neither a threshold nor a ratio: " << sentence;
        }
    }
}

TEST (LinkedRoleView, ThePagesKeepTheLastImpulseLatencyAndCurveWithTheProbeThatMadeThem)
{
    // The schedule's sweep placed a 480-sample latency and an impulse; a tone plays now, which
    // places neither: page 4 draws the sweep's impulse and quotes its latency under its name, as
    // it does once the schedule has played. Before any probe placed them it says so, and while the
    // sweep plays it quotes its own reading.
    enum class Stage
    {
        toneAfterTheSweep,
        afterTheSchedule,
        underTheSweep,
        toneBeforeAnySweep
    };

    const auto snapshotAt = [] (Stage stage)
    {
        const auto live = stage == Stage::afterTheSchedule || stage == Stage::underTheSweep;
        auto s = recorderSnapshot (traceFocusEq, live ? latencyMeasured : latencyUnmeasured);
        s->analysedProbeType = live ? generatorLogSweep : generatorSine;
        s->sequenceStarted = stage == Stage::afterTheSchedule;

        for (int i = 0; i < curveSizes::impulse; ++i)
        {
            const auto value = i == 10 ? 1.0f : i == 11 ? -0.25f
                                                        : 0.0f;
            s->impulseTimeMs[i] = s->keptImpulseTimeMs[i] = (float) i * 1000.0f / 48000.0f;
            s->impulseResponse[i] = live ? value : 0.0f;
            s->keptImpulseResponse[i] = value;
        }

        const auto kept = stage != Stage::toneBeforeAnySweep;
        s->keptImpulseProbeType = s->keptLatencyProbeType = kept ? generatorLogSweep : 0;
        s->keptLatencyState = latencyMeasured;
        s->keptLatencySamples = 480.0f;
        s->keptLatencyMs = 10.0f;
        return s;
    };

    const struct
    {
        Stage stage;
        const char* name;
        const char* says;
        bool impulseDrawn;
    } cases[] {
        { Stage::toneAfterTheSweep, "a tone after the sweep", "Measured by the Log Sweep (kept while the Sine places no delay): latency 480 samples (10.0 ms)", true },
        { Stage::afterTheSchedule, "after the schedule", "Measured by the last schedule's Log Sweep: latency 480 samples (10.0 ms)", true },
        { Stage::underTheSweep, "under the sweep", "Measured: latency 480 samples (10.0 ms)", true },
        { Stage::toneBeforeAnySweep, "a tone before any sweep", "Measured: latency not measured by the Sine.", false },
    };

    for (const auto& c : cases)
    {
        Window window;
        const auto texts = window.texts (snapshotAt (c.stage), 4).joinIntoString (" | ");
        EXPECT_TRUE (texts.contains (c.says)) << c.name << ": " << texts;
        EXPECT_EQ (texts.contains ("The pair has not measured this curve yet."), ! c.impulseDrawn) << c.name << ": " << texts;
        EXPECT_FALSE (texts.contains ("Run Analyze")) << c.name << ": " << texts;
        EXPECT_EQ (texts.contains ("Impulse response (Log Sweep)"), c.impulseDrawn) << c.name << ": the legend names the probe that placed it, " << texts;
        test_utils::writeScreenshot (window.picture(), "linked-recorder-impulse-" + juce::String (&c - cases) + ".png");

        const auto impulse = getMeasuredSection (pairReadingsReport (*snapshotAt (c.stage)), "impulse");
        EXPECT_EQ (impulse["latency_samples"].isVoid(), ! c.impulseDrawn) << c.name;
    }

    // The magnitude page after the schedule names the probe its curve was read under too.
    Window window;
    auto over = snapshotAt (Stage::afterTheSchedule);
    over->keptCurveProbeType = generatorLogSweep;
    const auto texts = window.texts (std::move (over), 1).joinIntoString (" | ");
    EXPECT_TRUE (texts.contains ("Measured by the last schedule's Log Sweep: one gain of +6 dB")) << texts;
    // Its sweep passed the whole band, but the curve kept holds 1 to 2 kHz only: the rest was never read.
    EXPECT_TRUE (texts.contains ("reading from 20.0 Hz to 998 Hz and from 2.09 kHz to 20.0 kHz")) << texts;
    EXPECT_TRUE (texts.contains ("last schedule's results, part lost")) << texts;
}

TEST (LinkedRoleView, APageOfATraceKindThePairDoesNotMeasureSaysSo)
{
    // The pair reads a reverb's, a limiter's or a saturator's pages no more than an EQ's fifth: each
    // says what the pair reads and what the chart needs, with no sentence of a measurement over an
    // empty chart.
    const struct
    {
        int kind, page;
    } cases[] {
        { traceFocusReverb, 1 },
        { traceFocusReverb, 2 },
        { traceFocusReverb, 3 },
        { traceFocusLimiter, 1 },
        { traceFocusSaturation, 1 },
        { traceFocusEq, 5 },
        { traceFocusComp, 2 },
    };

    for (const auto& c : cases)
    {
        Window window;
        const auto texts = window.texts (recorderSnapshot (c.kind), c.page).joinIntoString (" | ");
        const auto name = ::testing::Message() << traceDisplayName (c.kind) << " page " << c.page << ": ";
        EXPECT_TRUE (texts.contains ("The linked pair reads the live response")) << name << texts;
        EXPECT_TRUE (texts.contains ("needs a hosted " + traceDisplayName (c.kind))) << name << texts;
        EXPECT_TRUE (texts.contains ("Trend: a linked pair does not draw this chart.")) << name << texts;
        EXPECT_FALSE (texts.contains ("Measured:")) << name << texts;
        EXPECT_FALSE (isPageLive (*recorderSnapshot (c.kind), window.dashboard.getCurrentPage().chartNumber)) << name;

        if (c.kind == traceFocusReverb)
            test_utils::writeScreenshot (window.picture(), "linked-recorder-reverb-page-" + juce::String (c.page) + ".png");
    }
}

TEST (LinkedRoleView, EachResponsePageSpeaksOfItsOwnCurveAndItsDrawnReach)
{
    // A flat path: a tone's point at 1 kHz (a phase of -90 degrees, no group delay: a steady tone
    // gives none), and a sweep on its way up to 2 kHz. The phase and delay pages quote their own
    // quantities, never the magnitude, and a sweep's reach is the last point each page draws (the
    // group delay, a difference of the phase, ends a grid point before the magnitude).
    const auto snapshotOf = [] (int probe)
    {
        auto s = recorderSnapshot (traceFocusEq, latencyUnmeasured);
        s->analysedProbeType = probe;
        const auto tone = nearestGridPoint (1000.0);
        auto last = -1;

        for (int i = 0; i < curveSizes::frequencyGrid; ++i)
        {
            const auto shown = probe == generatorSine ? i == tone : s->frequencyHz[i] <= 2000.0f;
            last = shown ? i : last;
            s->magnitudeDb[i] = shown ? 0.0f : std::numeric_limits<float>::quiet_NaN();
            s->phaseDeg[i] = shown ? (probe == generatorSine ? -90.0f : 0.0f) : std::numeric_limits<float>::quiet_NaN();
            s->groupDelayMs[i] = shown && probe != generatorSine ? 0.0f : std::numeric_limits<float>::quiet_NaN();
        }

        if (probe != generatorSine)
            s->groupDelayMs[last] = std::numeric_limits<float>::quiet_NaN();

        return s;
    };

    const auto sweepReach = [&snapshotOf] (int chart)
    {
        const auto s = snapshotOf (generatorLogSweep);
        const auto* curve = chart == 3 ? s->groupDelayMs : s->magnitudeDb;
        auto last = 0;

        for (int i = 0; i < curveSizes::frequencyGrid; ++i)
            last = std::isfinite (curve[i]) ? i : last;

        return "up to " + formatFrequency (s->frequencyHz[last]) + " where";
    };

    const struct
    {
        int probe, chart;
        juce::String says;
    } cases[] {
        { generatorSine, 1, "Measured: 0 dB at 998 Hz under the Sine: points, not a curve; the response is judged" },
        { generatorSine, 2, "Measured: -1.57 rad at 998 Hz under the Sine: points, not a curve; the phase is judged" },
        { generatorSine, 3, "Measured: no group delay under the Sine: a steady tone gives none" },
        { generatorLogSweep, 1, sweepReach (1) + " the Log Sweep has come: nothing boosted or cut up to there." },
        { generatorLogSweep, 2, sweepReach (2) + " the Log Sweep has come: no frequency shifted up to there." },
        { generatorLogSweep, 3, sweepReach (3) + " the Log Sweep has come: no frequency delayed up to there." },
    };

    for (const auto& c : cases)
    {
        Window window;
        const auto texts = window.texts (snapshotOf (c.probe), c.chart).joinIntoString (" | ");
        const auto name = ::testing::Message() << "chart " << c.chart << ", " << (c.probe == generatorSine ? "sine" : "sweep") << ": ";
        EXPECT_TRUE (texts.contains (c.says)) << name << texts;

        if (c.chart != 1)
        {
            const auto sentence = texts.fromFirstOccurrenceOf ("Measured", true, false);
            EXPECT_FALSE (sentence.contains (" dB") || sentence.contains ("boosted")) << name << "the magnitude on another page: " << sentence;
        }

        test_utils::writeScreenshot (window.picture(), "linked-recorder-response-" + juce::String (&c - cases) + ".png");
    }
}

TEST (LinkedRoleView, APageSaysWhatALiveFigureStillWaitsForOrWhyItIsWithheld)
{
    // The recorder's pages under each state of the figure they draw, at 48 kHz: no point yet and
    // the wait named, the reason a point is withheld, or that the probe playing draws none.
    const auto noPoints = [] (int kind, int probe)
    {
        constexpr auto none = std::numeric_limits<float>::quiet_NaN();
        auto s = recorderSnapshot (kind, latencyUnmeasured);
        s->analysedProbeType = probe;
        s->sampleRateHz = 48000.0f;
        std::fill (std::begin (s->magnitudeDb), std::end (s->magnitudeDb), none);
        std::fill (std::begin (s->phaseDeg), std::end (s->phaseDeg), none);
        std::fill (std::begin (s->groupDelayMs), std::end (s->groupDelayMs), none);
        std::fill (std::begin (s->levelCurveCoverage), std::end (s->levelCurveCoverage), 0.0f);
        s->curvePeakDb = s->curvePeakFrequencyHz = none;
        return s;
    };

    const struct
    {
        const char* name;
        int kind, probe, chart, response, latency, levelCurve;
        juce::String says;
    } cases[] {
        { "tone measuring", traceFocusEq, generatorSine, 1, liveFigureMeasuring, latencyUnmeasured, liveFigureNotMeasured, "Measuring: no response under the Sine yet; a tone's point shows once it has held within 0.25 dB for 42.7 ms." },
        { "stepped tone measuring", traceFocusEq, generatorLevelSweep, 2, liveFigureMeasuring, latencyUnmeasured, liveFigureNotMeasured, "Measuring: no phase under the Level Sweep yet; a tone's point shows once it has held within 0.25 dB for 42.7 ms at two of its levels." },
        { "tone with no direct answer", traceFocusEq, generatorSine, 1, liveFigureWithheldNoDirectAnswer, latencyUnmeasured, liveFigureNotMeasured, "Withheld: no response under the Sine: the output answered the probe only later than the frames reach, an echo with no direct path." },
        { "tone moved by an echo", traceFocusEq, generatorTwoTone, 1, liveFigureWithheldEcho, latencyUnmeasured, liveFigureNotMeasured, "Withheld: no response under the Two-Tone: the tone's output stepped while the tone held, as an echo or the last probe's tail joins it." },
        { "sweep measuring", traceFocusEq, generatorLogSweep, 1, liveFigureMeasuring, latencySettling, liveFigureNotMeasured, "Measuring: no response under the Log Sweep yet; each point shows once the sweep has passed it." },
        { "noise measuring", traceFocusEq, generatorPinkNoise, 1, liveFigureMeasuring, latencySettling, liveFigureNotMeasured, "Measuring: no response under the Pink Noise yet; each point shows once the probe has played 128 ms and explains what the point measured." },
        { "noise partly explained", traceFocusEq, generatorWhiteNoise, 1, liveFigureWithheldEcho, latencyMeasured, liveFigureNotMeasured, "Withheld: no response under the White Noise: the probe explains only part of the output, as an echo or a tail from beyond the frames joins it." },
        { "latency of clicks", traceFocusEq, generatorImpulse, 4, liveFigureMeasuring, latencySettling, liveFigureNotMeasured, "Measuring the latency: shown once two clicks agree on it; the impulse response is judged once it is measured." },
        { "latency of a sweep", traceFocusEq, generatorLogSweep, 4, liveFigureMeasuring, latencySettling, liveFigureNotMeasured, "Measuring the latency: shown once it has held to the sample for 42.7 ms; the impulse response is judged once it is measured." },
        { "latency under a tone", traceFocusEq, generatorSine, 4, liveFigureMeasuring, latencyUnmeasured, liveFigureNotMeasured, "Measured: latency not measured by the Sine." },
        { "level sweep measuring", traceFocusComp, generatorLevelSweep, 9, liveFigureNotMeasured, latencyUnmeasured, liveFigureMeasuring, "Measuring: no point of the static curve yet; a level's point shows once the Level Sweep has played 250 ms past the latency and passed it." },
        { "level curve under a tone", traceFocusComp, generatorSine, 9, liveFigureNotMeasured, latencyUnmeasured, liveFigureNotMeasured, "Measured: no static curve under the Sine: only the schedule's Level Sweep draws its points." },
    };

    for (const auto& c : cases)
    {
        auto s = noPoints (c.kind, c.probe);
        s->responseState = c.response;
        s->latencyState = c.latency;
        s->levelCurveState = c.levelCurve;

        if (c.latency == latencyMeasured)
        {
            s->latencySamples = 480.0f;
            s->latencyMs = 10.0f;
        }

        Window window;
        auto texts = window.texts (std::move (s), 0).joinIntoString (" | ");

        for (int click = 0; click < 20 && window.dashboard.getCurrentPage().chartNumber != c.chart; ++click)
        {
            editor_test::findChild (window.dashboard, ">")->triggerClick();
            editor_test::pumpMessages (10);
            texts = drawnTexts (window.dashboard).joinIntoString (" | ");
        }

        EXPECT_TRUE (texts.contains (c.says)) << c.name << ": " << texts;

        // Drawn whole: no glyph cut by its box, no text shortened.
        juce::Image image (juce::Image::ARGB, window.dashboard.getWidth(), window.dashboard.getHeight(), true);
        std::vector<test_utils::DrawnGlyph> glyphs;
        {
            test_utils::GlyphRecorder recorder (image);
            juce::Graphics g (recorder);
            window.dashboard.paintEntireComponent (g, true);
            glyphs = recorder.glyphs;
        }

        for (const auto& glyph : test_utils::cutGlyphs (glyphs))
            ADD_FAILURE() << c.name << ": cut " << test_utils::describeGlyph (glyph);

        for (const auto& glyph : test_utils::shortenedTexts (glyphs))
            ADD_FAILURE() << c.name << ": shortened " << test_utils::describeGlyph (glyph);

        test_utils::writeScreenshot (window.picture(), "linked-recorder-live-state-" + juce::String (&c - cases) + ".png");
    }
}

TEST (LinkedRoleView, EachLiveFigureFamilyNamesItsWaitAndItsReasons)
{
    auto s = makeSnapshot (traceFocusSaturation);
    s->sampleRateHz = 48000.0f;
    s->analysedProbeType = generatorTwoTone;

    const struct
    {
        int family, state;
        juce::String says;
    } cases[] {
        { liveFamilyDistortion, liveFigureMeasured, "" },
        { liveFamilyDistortion, liveFigureMeasuring, "measuring: shown once 8 steady hops in a row (85.3 ms) agree within 10 %" },
        { liveFamilyProducts, liveFigureMeasuring, "measuring: shown once 8 steady hops in a row (85.3 ms) agree within 10 %" },
        { liveFamilyDistortion, liveFigureWithheldEcho, "withheld: the output moved while the tone held still, as an echo or the last probe's tail came out" },
        { liveFamilyDistortion, liveFigureWithheldUnresolved, "withheld: no harmonic lies clear of its neighbours' window lobes" },
        { liveFamilyProducts, liveFigureWithheldUnresolved, "withheld: no product lies clear of the tones' window lobes" },
        { liveFamilyProducts, liveFigureNotMeasured, "not measured by the Two-Tone" },
    };

    for (const auto& c : cases)
    {
        s->distortionState = s->productsState = c.state;
        EXPECT_EQ (liveFigureStateText (*s, c.family), c.says) << liveFigureFamilyNames[(size_t) c.family] << ", " << liveFigureReadingName (c.state);
    }

    // At 44.1 kHz the same hops and frame take longer.
    s->sampleRateHz = 44100.0f;
    s->distortionState = liveFigureMeasuring;
    EXPECT_EQ (liveFigureStateText (*s, liveFamilyDistortion), "measuring: shown once 8 steady hops in a row (92.9 ms) agree within 10 %");
    s->analysedProbeType = generatorLogSweep;
    s->latencyState = latencySettling;
    EXPECT_EQ (liveFigureStateText (*s, liveFamilyLatency), "measuring: shown once it has held to the sample for 46.4 ms");
}
} // namespace linked_role_view_test
