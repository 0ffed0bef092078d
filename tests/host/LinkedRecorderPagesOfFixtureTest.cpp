// The linked recorder's pages through the meaning checks: around the fixture target, over a whole
// schedule and after it, each page the recorder's window draws says what its chart draws and what
// the pair measured, and a page the pair does not draw says so.
#include "FixtureEq.h"
#include "PairAroundFixture.h"
#include "analysis/FrequencyGrid.h"
#include "dashboard/ChartValueFormat.h"
#include "dashboard/LinkedRoleView.h"
#include "dashboard/ReportSections.h"
#include "dashboard/ShownPageOfDashboard.h"
#include "dashboard/TraceReportDashboard.h"
#include "processor/PluginParameters.h"
#include "report/TraceCatalogue.h"
#include "test_utils/DisplayUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <sched.h>
#include <thread>

namespace linked_recorder_pages_of_fixture_test
{
using namespace dashboard_test;

namespace
{
/** A recorder's page as drawn, kept for the mutation rows: its picture, texts and what the checks read. */
struct DrawnPage
{
    juce::Image image { juce::Image::ARGB, 900, 640, true };
    std::unique_ptr<TextRecordingContext> context;
    ChartView view;
    ShownPage page;
};

/** The recorder's window showing `snapshot` as trace kind `kind`, on the page of chart `chart`; null when the kind has no such page. */
std::unique_ptr<DrawnPage> drawRecorderPage (TraceReportDashboard& dashboard, const TraceReportSnapshot& snapshot, int kind, int chart)
{
    auto copy = snapshot;
    copy.traceFocus = kind;
    dashboard.updateFromSnapshot (std::move (copy));
    const auto pages = dashboard.buildReportPages();
    const auto page = std::find_if (pages.begin(), pages.end(), [chart] (const ReportPage& p)
        { return p.chartNumber == chart; });

    if (page == pages.end())
        return nullptr;

    dashboard.showPage ((int) (page - pages.begin()));
    auto drawn = std::make_unique<DrawnPage>();
    drawn->context = std::make_unique<TextRecordingContext> (drawn->image);

    {
        juce::Graphics g (*drawn->context);
        dashboard.paintEntireComponent (g, false);
    }

    drawn->view = dashboard.getChartInteraction().view;
    drawn->page = shownPageOf (dashboard, *drawn->context, drawn->image);
    drawn->page.view = &drawn->view;
    return drawn;
}

/** What the fixture does, as the recorder's pages must hold it. */
struct Truth
{
    juce::String latency; // the latency page 4 quotes once a probe has placed it
    float thresholdDb = std::nanf (""); // a limiter's, where the Comp page reads it flat above
    juce::String magnitude; // what page 1 reads once the sweep has drawn its curve; empty: not checked
    std::function<double (double)> responseDbAt = nullptr; // the path's closed form: a depth page 1 quotes lies within 0.5 dB of it at the named grid point
};

/** The fixture's bell in closed form, |H| in dB at a frequency, at the pair's rate. */
std::function<double (double)> bellDb (double frequencyHz, double gainDb, double q)
{
    const auto bell = FixtureBiquad::equaliser (FixtureEqShape::bell, frequencyHz, gainDb, q, rate);
    return [bell] (double hz)
    { return 20.0 * std::log10 (std::abs (bell.responseAt (hz, rate))); };
}

struct Case
{
    const char* name;
    TargetSettings settings;
    test_utils::FixtureBuild build;
    Truth truth;
};

/** The pages drawn at a moment: the ones the pair draws, and once the schedule has played each trace kind's first pages too. */
const std::vector<std::pair<int, int>> pairPages { { traceFocusEq, 1 }, { traceFocusEq, 2 }, { traceFocusEq, 3 }, { traceFocusEq, 4 }, { traceFocusComp, 9 } };
const std::vector<std::pair<int, int>> undrawnPages { { traceFocusEq, 5 }, { traceFocusComp, 10 }, { traceFocusLimiter, 9 }, { traceFocusSaturation, 16 }, { traceFocusReverb, 27 }, { traceFocusReverb, 28 }, { traceFocusReverb, 29 } };

juce::String kindName (int kind)
{
    return traceDisplayName (kind).upToFirstOccurrenceOf (" Trace", false, false).replaceCharacter (' ', '-');
}

/** "Log Sweep", "Sine": how the schedule's stages are named. */
juce::String probeLabel (int generatorType)
{
    return generatorTypeNames()[generatorType];
}

/** The static curve's sentence read as `ratio`:1 above the threshold it names. */
std::function<juce::String (const juce::String&)> readingRatio (const char* ratio)
{
    return [=] (const juce::String& sentence)
    {
        const auto threshold = numberAfter (sentence, " above about ");
        return threshold.has_value() ? "Trend: static curve reads near " + juce::String (ratio) + ":1 above about " + threshold->text + "." : sentence;
    };
}

/** The sentence's "up to" reach moved one grid point past where it stands. */
juce::String reachOneGridPointOn (const juce::String& sentence)
{
    const auto reach = numberAfter (sentence, " up to ");

    if (! reach.has_value())
        return sentence;

    const auto next = formatFrequency ((float) gridFrequencyHz (nearestGridPoint (hertzOf (*reach)) + 1));
    return sentence.replace ("up to " + reach->text, "up to " + next);
}

/** `text` with its first match of `pattern` replaced. */
std::function<juce::String (const juce::String&)> replacing (const char* pattern, const char* to)
{
    return [=] (const juce::String& text)
    { return juce::String (std::regex_replace (text.toStdString(), std::regex (pattern), to, std::regex_constants::format_first_only)); };
}
} // namespace

TEST (LinkedRecorderPagesOfFixture, EachPageMeansWhatItDrawsThroughTheScheduleAndAfterItAndEachMutationIsCaught)
{
    // The fixture as a lookahead limiter (its latent build, 480 samples) at two ceilings, a
    // reverb, a delay with no dry path (500 ms) and a 10 dB cut at 1 kHz, between the pair on the
    // samples' clock. The recorder's window is drawn a second into each stage of the schedule, at
    // its last moment and a second after the schedule, on each page the pair draws (the EQ
    // kind's first four, the Comp kind's static curve) and, after the schedule, on pages of each
    // trace kind it does not draw. Every page passes the meaning checks, and holds what the pair
    // measured: once a probe placed the latency, page 4 quotes it and draws an impulse under any
    // later probe; a limiter reads flat above its ceiling; the cut reads as the cut.
    const Case cases[] {
        { "latent limiter at -24 dBFS", { { "Model", "Limiter" }, { "Limiter Ceiling", "-24" } }, test_utils::FixtureBuild::latent, { "480 samples (10.0 ms)", -24.0f - 3.01f, {} } },
        { "latent limiter at -36 dBFS", { { "Model", "Limiter" }, { "Limiter Ceiling", "-24" }, { "Limiter Ceiling Drop", "12" } }, test_utils::FixtureBuild::latent, { "480 samples (10.0 ms)", -36.0f - 3.01f, {} } },
        { "reverb", { { "Model", "Reverb" } }, test_utils::FixtureBuild::stereo, {} },
        { "wet-only delay", { { "Model", "Gain Delay" }, { "Delay", "24000" } }, test_utils::FixtureBuild::stereo, { juce::String::fromUTF8 ("beyond \xc2\xb1") + "1024 samples", std::nanf (""), {} } },
        { "cut", { { "Model", "EQ" }, { "EQ Shape", "Bell" }, { "EQ Frequency", "1000" }, { "EQ Gain", "-10" }, { "EQ Q", "1" } }, test_utils::FixtureBuild::stereo, { "0 samples (0 ms)", std::nanf (""), "main cut is -10", bellDb (1000.0, -10.0, 1.0) } },
        // A cut narrower than the live frames resolve, and a path that only lowers the level.
        { "narrow cut", { { "Model", "EQ" }, { "EQ Shape", "Bell" }, { "EQ Frequency", "300" }, { "EQ Gain", "-9" }, { "EQ Q", "4" } }, test_utils::FixtureBuild::stereo, { "0 samples (0 ms)", std::nanf (""), {}, bellDb (300.0, -9.0, 4.0) } },
        { "flat gain", { { "Model", "Gain Delay" }, { "Gain", "-7.76" }, { "Delay", "0" } }, test_utils::FixtureBuild::stereo, { "0 samples (0 ms)", std::nanf (""), "one gain of -7.76 dB", [] (double)
                                                                                                                                   { return -7.76; } } },
    };

    juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("linked-recorder-pages").createDirectory();
    BrivolanAudioProcessor viewer;
    TraceReportDashboard dashboard (viewer);
    dashboard.setSize (900, 640);
    std::map<juce::String, std::unique_ptr<DrawnPage>> kept; // "<case>|<moment>|<kind>|<chart>", for the mutation rows
    juce::StringArray moments;
    double now = 1000.0;

    for (const auto& c : cases)
    {
        now += 2000.0; // the last case's instances are no longer live
        PairAroundFixture pair (now, blockSize, c.settings, c.build);
        ASSERT_NE (pair.target, nullptr) << pair.error;
        pair.startSchedule (now);

        TraceReportSnapshot snapshot, before;
        auto probe = -1, pages = 0;
        auto stageStart = 0.0, doneAt = -1.0;
        auto midChecked = false, measuringChecked = false, latencyPlaced = false, thresholdRead = false, magnitudeRead = false;

        const auto checkMoment = [&] (const TraceReportSnapshot& s, const juce::String& moment, bool after)
        {
            moments.addIfNotAlreadyThere (moment);
            auto drawnPages = pairPages;

            if (after)
                drawnPages.insert (drawnPages.end(), undrawnPages.begin(), undrawnPages.end());

            for (const auto& [kind, chart] : drawnPages)
            {
                auto drawn = drawRecorderPage (dashboard, s, kind, chart);
                const auto name = juce::String (c.name) + ", " + moment + ", " + traceDisplayName (kind) + " chart " + juce::String (chart);

                if (drawn == nullptr)
                {
                    ADD_FAILURE() << name << ": no such page";
                    continue;
                }

                ++pages;
                const auto& page = drawn->page;

                for (const auto& problem : meaningProblems (page))
                    ADD_FAILURE() << name << ": " << problem;

                const auto texts = drawnTexts (dashboard).joinIntoString (" | ");

                // What the pair measured stays on the page, under any later probe.
                if (chart == 4 && latencyPlaced && c.truth.latency.isNotEmpty())
                {
                    EXPECT_TRUE (page.sentence.contains ("latency " + c.truth.latency)) << name << ": " << page.sentence;

                    // An echo beyond the reach places no impulse in the window drawn.
                    if (c.truth.latency.endsWith ("ms)"))
                    {
                        EXPECT_FALSE (texts.contains ("The pair has not measured this curve yet.")) << name << ": the impulse the probe placed, " << texts;
                    }
                }

                if (chart == 9 && kind == traceFocusComp && std::isfinite (c.truth.thresholdDb) && page.sentence.contains (" above about "))
                {
                    thresholdRead = true;
                    const auto threshold = numberAfter (page.sentence, " above about ");
                    EXPECT_TRUE (threshold.has_value() && std::abs (threshold->value - c.truth.thresholdDb) <= 2.0) << name << ": " << page.sentence;
                }

                magnitudeRead = magnitudeRead || (chart == 1 && c.truth.magnitude.isNotEmpty() && page.sentence.contains (c.truth.magnitude));

                // A depth quoted is the path's at the grid point named; one the curve cannot resolve is not quoted.
                if (chart == 1 && kind == traceFocusEq && c.truth.responseDbAt != nullptr)
                {
                    for (const auto* lead : { "main cut is ", "main boost is ", "one gain of " })
                    {
                        const auto depth = numberAfter (page.sentence, lead);
                        const auto at = numberAfter (page.sentence.fromFirstOccurrenceOf (lead, false, false), " at ");

                        if (depth.has_value() && depth->unit == "dB")
                        {
                            const auto truth = at.has_value() ? c.truth.responseDbAt (gridFrequencyHz (nearestGridPoint (hertzOf (*at)))) : c.truth.responseDbAt (1000.0);
                            EXPECT_NEAR (depth->value, truth, 0.5) << name << ": " << page.sentence;
                        }
                    }
                }
                EXPECT_EQ (page.chartLive, pairReadingsDrawChart (kind, chart)) << name;
                test_utils::writeScreenshot (drawn->image, "linked-recorder-pages/" + juce::String (&c - cases) + "-" + moment.replaceCharacter (' ', '-') + "-" + kindName (kind) + "-c" + juce::String (chart) + ".png");
                kept[juce::String (c.name) + "|" + moment + "|" + juce::String (kind) + "|" + juce::String (chart)] = std::move (drawn);
            }
        };

        for (auto t = 0.0; doneAt < 0.0 || t < doneAt + 1.0;)
        {
            pair.playSeconds (now, 0.1);
            t = pair.generator.probeSource().getSequence().elapsedSeconds (now);
            const auto playing = pair.generator.probeSource().getSequence().isComplete() ? generatorOff : pair.generator.probeSource().getEffectiveGeneratorType();
            pair.recorder.publishing().copyOut (snapshot);

            if (playing != probe)
            {
                // The stage that ended, at its last moment.
                if (probe > 0)
                    checkMoment (before, probeLabel (probe) + " end", false);

                probe = playing;
                stageStart = t;
                midChecked = false;

                if (playing == generatorOff && doneAt < 0.0)
                    doneAt = t;
            }

            latencyPlaced = latencyPlaced || snapshot.latencyState == latencyMeasured || snapshot.latencyState == latencyBeyondReach;

            // The first moment the latency is still measuring under a probe that places it.
            if (! measuringChecked && latencyReadingText (snapshot).startsWith ("measuring: ") && playing != generatorOff)
            {
                checkMoment (snapshot, "latency measuring", false);
                measuringChecked = true;
            }

            // An echo with no direct path: no probe reads a point of it, nor a level out of it.
            if (c.truth.latency.startsWith ("beyond"))
            {
                for (int i = 0; i < curveSizes::frequencyGrid; ++i)
                    EXPECT_FALSE (std::isfinite (snapshot.magnitudeDb[i])) << c.name << ": " << snapshot.magnitudeDb[i] << " dB at " << snapshot.frequencyHz[i] << " Hz at " << t << " s";

                for (int b = 0; b < curveSizes::levelCurveBins; ++b)
                    EXPECT_EQ (snapshot.levelCurveCoverage[b], 0.0f) << c.name << ": a level-curve point at " << snapshot.levelCurveInputDb[b] << " dBFS at " << t << " s";
            }

            if (playing != generatorOff && ! midChecked && t - stageStart >= 1.0)
            {
                checkMoment (snapshot, probeLabel (playing) + " 1 s", false);
                midChecked = true;
            }

            before = snapshot;
            ASSERT_LT (t, 30.0) << c.name << ": the schedule never ended";
        }

        checkMoment (snapshot, "after", true);
        EXPECT_TRUE (latencyPlaced || c.truth.latency.isEmpty()) << c.name;
        EXPECT_TRUE (thresholdRead || ! std::isfinite (c.truth.thresholdDb)) << c.name << ": the limiter's threshold was never read";
        EXPECT_TRUE (magnitudeRead || c.truth.magnitude.isEmpty()) << c.name;
        std::cout << c.name << ": " << pages << " pages checked\n";
    }

    // A deliberately wrong page: each is caught by the meaning checks.
    struct Mutation
    {
        const char* kind;
        std::function<juce::String (const juce::String&)> changeSentence;
        std::function<void (juce::DynamicObject&)> changeStaticCurve = nullptr; // the reading the sentence quotes, made to agree with it
        std::function<void (juce::DynamicObject&)> changeImpulse = nullptr; // the response drawn, changed under an unchanged sentence
        const char* caughtBy = nullptr; // words of the problem that must catch it, where another might too
    };

    // The drawn response's deepest point on a kept page, as the sentence would quote it.
    const auto drawnDeepest = [&kept] (const juce::String& where)
    {
        const auto found = kept.find (where);
        const auto points = found != kept.end() ? readFloatArray (getMeasuredSection (found->second->page.sentenceReport, "impulse")["magnitude_curve_db"]) : std::vector<float>();
        auto deepest = 0.0f;

        for (const auto v : points)
            deepest = std::isfinite (v) ? std::min (deepest, v) : deepest;

        return formatSignedDb (deepest);
    };

    // Points the analysis never read, as lost frames leave them: a stretch of the drawn response blanked.
    const auto losingPoints = [] (int from, int to)
    {
        return [=] (juce::DynamicObject& impulse)
        {
            for (const auto* curve : { "magnitude_curve_db", "phase_curve_rad", "group_delay_curve_ms" })
                if (auto* points = impulse.getProperty (curve).getArray())
                    for (int i = from; i <= to && i < points->size(); ++i)
                        points->set (i, std::nan (""));
        };
    };
    const auto unchanged = [] (const juce::String& sentence)
    { return sentence; };

    const auto key = [] (const char* caseName, const juce::String& moment, int kind, int chart)
    { return juce::String (caseName) + "|" + moment + "|" + juce::String (kind) + "|" + juce::String (chart); };

    const std::vector<std::pair<juce::String, Mutation>> mutations {
        // A ratio read over the limiter's flat steps, and one read off a curve that has none.
        // The reading itself wrong, the sentence quoting it: only the drawn steps tell.
        { key ("latent limiter at -24 dBFS", "after", traceFocusComp, 9), { "ratio", readingRatio ("1.16"), [] (juce::DynamicObject& curve)
                                                                              { curve.setProperty ("ratio_like", 1.16); } } },
        { key ("latent limiter at -36 dBFS", "after", traceFocusComp, 9), { "ratio", readingRatio ("1.50"), [] (juce::DynamicObject& curve)
                                                                              { curve.setProperty ("ratio_like", 1.5); } } },
        // The threshold moved off where the drawn steps bend, to a step the curve holds.
        { key ("latent limiter at -24 dBFS", "after", traceFocusComp, 9), { "threshold", replacing ("above about -[0-9.]+ dBFS", "above about -37.5 dBFS"), [] (juce::DynamicObject& curve)
                                                                              { curve.setProperty ("threshold_like_db", -37.5); } } },
        { key ("latent limiter at -36 dBFS", "after", traceFocusComp, 9), { "threshold", replacing ("above about -[0-9.]+ dBFS", "above about -26.8 dBFS"), [] (juce::DynamicObject& curve)
                                                                              { curve.setProperty ("threshold_like_db", -26.8); } } },
        // The latency the sweep placed, lost or changed under a later probe and after the schedule.
        { key ("latent limiter at -24 dBFS", "Sine 1 s", traceFocusEq, 4), { "latency", replacing ("latency 480 samples \\(10.0 ms\\)", "latency not measured") } },
        { key ("latent limiter at -24 dBFS", "after", traceFocusEq, 4), { "latency", replacing ("480 samples \\(10.0 ms\\)", "0 samples (0 ms)") } },
        { key ("cut", "Two-Tone 1 s", traceFocusEq, 4), { "latency", replacing ("0 samples \\(0 ms\\)", "480 samples (10.0 ms)") } },
        // Wording: the magnitude quoted on the phase and delay pages, a reach past the last drawn
        // point, the probe misnamed, a measurement over a chart the pair does not draw.
        { key ("cut", "Sine 1 s", traceFocusEq, 2), { "wording", replacing ("Measured by the Log Sweep \\(kept while the Sine gives points\\): .*", "Measured: -10 dB at 1.00 kHz under the Sine: points, not a curve; the response is judged once a sweep of the schedule has drawn one.") } },
        { key ("cut", "Log Sweep 1 s", traceFocusEq, 3), { "wording", replacing ("max \\|delay\\| is [0-9.]+ m?s at ([0-9.]+ k?Hz)", "main cut is -0.5 dB at $1") } },
        { key ("cut", "Log Sweep 1 s", traceFocusEq, 3), { "wording", reachOneGridPointOn } },
        { key ("cut", "Level Sweep 1 s", traceFocusEq, 1), { "wording", replacing ("Measured by the Log Sweep", "Measured by the Level Sweep") } },
        { key ("reverb", "after", traceFocusReverb, 27), { "wording", [] (const juce::String&)
                                                             { return juce::String ("Measured: RT-like decay was not stable enough to quote."); } } },
        // A verdict on the impulse while its delay still measures.
        { key ("latent limiter at -24 dBFS", "latency measuring", traceFocusEq, 4), { "measuring verdict", replacing ("; the impulse response is judged once it is measured\\.", "; the impulse response rings: from 1 ms after its peak it still swings to 40% of it, so the target keeps resonating."), nullptr, nullptr, "still measuring" } },
        // A level change read as a cut at the frequency where its ripple peaks.
        { key ("flat gain", "after", traceFocusEq, 1), { "flat gain", replacing ("one gain of ([-+0-9.]+) dB at every frequency drawn[^;]*; no frequency is boosted or cut", "main cut is $1 dB at 23.8 Hz"), nullptr, nullptr, "one gain" } },
        // A depth quoted of a cut the curve draws too narrow to resolve.
        { key ("narrow cut", "after", traceFocusEq, 1), { "unresolved depth", [&] (const juce::String& sentence)
                                                            { return replacing ("main cut lies near ([^,]+), narrower than [^:]+: drawn shallower than it goes, so no depth quoted", ("main cut is " + drawnDeepest (key ("narrow cut", "after", traceFocusEq, 1)) + " at $1").toRawUTF8()) (sentence); },
                                                            nullptr,
                                                            nullptr,
                                                            "narrower than the" } },
        // A curve with a stretch never read, its sentence as if whole.
        { key ("cut", "after", traceFocusEq, 1), { "untold gap", unchanged, nullptr, losingPoints (60, 80), "does not tell" } },
        { key ("cut", "after", traceFocusEq, 3), { "untold gap", unchanged, nullptr, losingPoints (100, 120), "does not tell" } },
        { key ("cut", "after", traceFocusEq, 2), { "untold gap", unchanged, nullptr, losingPoints (145, curveSizes::frequencyGrid - 1), "does not tell" } },
        // A level curve whose steps above -42 dBFS were never read, its sentence as if whole.
        { key ("latent limiter at -24 dBFS", "after", traceFocusComp, 9), { "untold gap", unchanged, [] (juce::DynamicObject& curve)
                                                                              {
                                                                                  auto* inputs = curve.getProperty ("measured_input_rms_db").getArray();
                                                                                  auto* outputs = curve.getProperty ("measured_output_rms_db").getArray();
                                                                                  while (inputs != nullptr && outputs != nullptr && ! inputs->isEmpty() && (double) inputs->getLast() > -42.0)
                                                                                      inputs->removeLast(), outputs->removeLast();
                                                                              },
                                                                              nullptr,
                                                                              "does not tell" } },
    };

    for (const auto& [where, mutation] : mutations)
    {
        const auto found = kept.find (where);

        if (found == kept.end())
        {
            ADD_FAILURE() << mutation.kind << ": no page " << where << " was drawn (moments: " << moments.joinIntoString (", ") << ")";
            continue;
        }

        auto page = found->second->page;
        page.sentence = mutation.changeSentence (page.sentence);

        if (mutation.changeStaticCurve != nullptr)
        {
            page.sentenceReport = juce::JSON::parse (juce::JSON::toString (page.sentenceReport));
            mutation.changeStaticCurve (*getMeasuredSection (page.sentenceReport, "static_curve").getDynamicObject());
        }

        if (mutation.changeImpulse != nullptr)
        {
            page.sentenceReport = page.sentenceReport.clone();
            mutation.changeImpulse (*getMeasuredSection (page.sentenceReport, "impulse").getDynamicObject());
        }

        if (page.sentence == found->second->page.sentence && mutation.changeImpulse == nullptr && mutation.changeStaticCurve == nullptr)
        {
            ADD_FAILURE() << mutation.kind << " changed nothing on " << where << ": " << page.sentence;
            continue;
        }
        const auto problems = meaningProblems (page);
        const auto caught = std::find_if (problems.begin(), problems.end(), [&mutation] (const std::string& problem)
            { return mutation.caughtBy == nullptr || problem.find (mutation.caughtBy) != std::string::npos; });
        EXPECT_NE (caught, problems.end()) << mutation.kind << " on " << where << " was not caught" << (mutation.caughtBy != nullptr ? juce::String (" as \"") + mutation.caughtBy + "\"" : juce::String()) << ": " << page.sentence;
        std::cout << "| " << mutation.kind << " | " << where << " | " << (caught == problems.end() ? "NOT CAUGHT" : *caught) << " |" << std::endl;
    }
}

TEST (LinkedRecorderPagesOfFixture, AStarvedCurveWorkerLeavesTheKeptCurveWholeOrItsGapTold)
{
    // The recorder's curve stage on its worker thread, as in a host, starved: the chain renders as
    // fast as this thread can (many times real time) while a spinner shares the worker's core.
    // The worker computes only the newest spectra it is handed, so the frames of a sweep's
    // passage it never reached are never read.
    // After the schedule the kept curve is either whole, or drawn with its gap, which its
    // sentence and the header tell.
    double now = 5.0e6;
    PairAroundFixture pair (now, blockSize, { { "Model", "EQ" }, { "EQ Shape", "Bell" }, { "EQ Frequency", "1000" }, { "EQ Gain", "-10" }, { "EQ Q", "1" } });
    ASSERT_NE (pair.target, nullptr) << pair.error;

    // This thread, a spinner and the worker share one core (threads take their maker's cores).
    cpu_set_t before, one;
    ASSERT_EQ (sched_getaffinity (0, sizeof (before), &before), 0);
    CPU_ZERO (&one);
    CPU_SET (sched_getcpu(), &one);
    ASSERT_EQ (sched_setaffinity (0, sizeof (one), &one), 0);
    std::atomic<bool> spinning { true };
    std::thread spinner ([&spinning]
        {
            while (spinning.load (std::memory_order_relaxed))
                ; });
    pair.recorder.getCurveStage().startWorker();
    pair.startSchedule (now);

    for (auto t = 0.0; ! pair.generator.probeSource().getSequence().isComplete() && t < 30.0; t += 0.1)
        pair.playSeconds (now, 0.1);

    pair.playSeconds (now, 1.0);
    spinning = false;
    spinner.join();
    sched_setaffinity (0, sizeof (before), &before);
    ASSERT_TRUE (pair.generator.probeSource().getSequence().isComplete()) << "the schedule never ended";
    EXPECT_GT (pair.recorder.getCurveStage().getWorkerComputations(), 0);

    TraceReportSnapshot snapshot;
    pair.recorder.publishing().copyOut (snapshot);
    BrivolanAudioProcessor viewer;
    TraceReportDashboard dashboard (viewer);
    dashboard.setSize (900, 640);
    auto lost = 0, first = -1, last = -1;

    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
        if (std::isfinite (snapshot.magnitudeDb[i]))
            first = first < 0 ? i : first, last = i;

    for (int i = first; first >= 0 && i <= last; ++i)
        lost += std::isfinite (snapshot.magnitudeDb[i]) ? 0 : 1;

    // The sweep passed the whole band: a curve starting or stopping half an octave short of either end lost the rest.
    if (first >= 8)
        lost += first;

    if (last < curveSizes::frequencyGrid - 8)
        lost += curveSizes::frequencyGrid - 1 - last;

    ASSERT_GE (first, 0) << "no curve was kept";
    std::cout << "kept curve: " << (last - first + 1 - lost) << " points drawn, " << lost << " lost; worker computations " << pair.recorder.getCurveStage().getWorkerComputations() << "\n";

    for (const auto chart : { 1, 2, 3 })
    {
        auto drawn = drawRecorderPage (dashboard, snapshot, traceFocusEq, chart);
        ASSERT_NE (drawn, nullptr);

        for (const auto& problem : meaningProblems (drawn->page))
            ADD_FAILURE() << "chart " << chart << ": " << problem;

        const auto texts = drawnTexts (dashboard).joinIntoString (" | ");
        EXPECT_EQ (lost > 0, drawn->page.sentence.contains ("no reading ")) << drawn->page.sentence;
        EXPECT_EQ (lost > 0, texts.contains ("part lost")) << texts;
        test_utils::writeScreenshot (drawn->image, "linked-recorder-pages/starved-worker-c" + juce::String (chart) + ".png");
    }
}
} // namespace linked_recorder_pages_of_fixture_test
