// The dashboard as a user meets it. A Comp trace of the fixture's compressor driven by the
// editor's ticks: the header while it runs, the pages once complete, and a zoom that outlives
// later ticks. Then every page of every trace type at two sizes, with and without a saved trace
// and with the current one hidden, its drawn text read back and checked: the fixture's traces
// and the reports of third-party plug-ins in tests/dashboard/data. And every page before a trace
// completes, as the editor drives it: idle, under live readings and while the trace runs, with
// and without the explanation cards.
#include "DashboardTestSupport.h"
#include "FixtureReportSupport.h"
#include "PageMeaning.h"
#include "RealReportSupport.h"
#include "ReverbMeaning.h"
#include "ShownPageOfDashboard.h"
#include "TextRecordingContext.h"

#include "dashboard/ChartValueFormat.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/ReportSections.h"
#include "dashboard/TraceReportDashboard.h"
#include "drawing/ChartScales.h"
#include "drawing/InterfacePalette.h"
#include "editor/EditorTestSupport.h"
#include "editor/EditorWorkflow.h"
#include "numbers/NumberText.h"
#include "report/AtomicFileWrite.h"
#include "report/FullTraceSchedule.h"
#include "test_utils/TestUtils.h"
#include "test_utils/TraceCompletion.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>

namespace dashboard_road_test
{
using namespace editor_test;
using dashboard_test::brightPixels;
using dashboard_test::isAmberish;
using dashboard_test::TextRecordingContext;

namespace
{
int indexOfParameter (const BrivolanAudioProcessor& processor, const juce::String& name)
{
    for (const auto& parameter : processor.targets().getParameterSnapshots (96))
        if (parameter.name == name)
            return parameter.index;

    return -1;
}

/** What is wrong with the text a page drew: overlapping texts, numbers with too many digits, "-0". */
std::vector<std::string> textProblems (const TextRecordingContext& context)
{
    std::vector<std::string> problems;
    const auto texts = context.texts();
    const auto& glyphs = context.glyphs;

    // Two texts overlap where a glyph of one covers a glyph of the other.
    for (size_t a = 0; a < texts.size(); ++a)
    {
        for (size_t b = a + 1; b < texts.size(); ++b)
        {
            if (! texts[a].box.intersects (texts[b].box))
                continue;

            const auto overlap = [&]
            {
                for (auto i : texts[a].glyphs)
                    for (auto j : texts[b].glyphs)
                        if (glyphs[i].box.reduced (0.75f, 1.0f).intersects (glyphs[j].box.reduced (0.75f, 1.0f)))
                            return true;

                return false;
            }();

            if (overlap)
                problems.push_back ("\"" + texts[a].text.toStdString() + "\" overlaps \"" + texts[b].text.toStdString() + "\"");
        }
    }

    static const std::regex number ("(^|[^0-9A-Za-z.])(-?)([0-9]+)(\\.([0-9]+))?(?![0-9.])");
    static const std::regex onlyNumber ("^-?[0-9]+(\\.[0-9]+)?$");
    static const std::regex notANumber ("(^|[^A-Za-z])(nan|inf)([^A-Za-z]|$)", std::regex::icase);

    struct Tick
    {
        double value;
        int decimals;
        float baseline, right;
    };

    std::vector<Tick> ticks;

    for (const auto& drawn : texts)
    {
        const auto text = drawn.text.toStdString();

        if (std::regex_search (text, notANumber))
            problems.push_back ("\"" + text + "\" reads nan or inf");

        for (std::sregex_iterator it (text.begin(), text.end(), number), end; it != end; ++it)
        {
            const auto& m = *it;
            const auto whole = m[3].str();
            const auto fraction = m[5].str();
            const auto isZero = whole.find_first_not_of ('0') == std::string::npos && fraction.find_first_not_of ('0') == std::string::npos;

            if (m[2].length() > 0 && isZero)
                problems.push_back ("\"" + text + "\" reads minus zero");

            // Decimals only where they carry one of about three significant digits.
            if (! fraction.empty())
            {
                const auto digits = (whole + fraction).substr (juce::jmin ((whole + fraction).find_first_not_of ('0'), (whole + fraction).size()));

                if (digits.size() > 3)
                    problems.push_back ("\"" + text + "\" carries " + std::to_string (digits.size()) + " significant digits");
            }
        }

        if (std::regex_match (text, onlyNumber))
            ticks.push_back ({ std::stod (text), drawn.text.fromFirstOccurrenceOf (".", false, false).length(), drawn.baseline, drawn.box.getRight() });
    }

    // Tick labels: numbers alone in a row (x axis) or a column (y axis) carry the decimals of their step.
    const auto checkGroup = [&problems] (std::vector<Tick> group, const char* axis)
    {
        if (group.size() < 3)
            return;

        std::sort (group.begin(), group.end(), [] (const Tick& a, const Tick& b)
            { return a.value < b.value; });
        auto step = std::numeric_limits<double>::infinity();

        for (size_t i = 1; i < group.size(); ++i)
            if (group[i].value > group[i - 1].value)
                step = juce::jmin (step, group[i].value - group[i - 1].value);

        const auto needed = decimalsForStep (step * (1.0 - 1.0e-6));

        for (const auto& tick : group)
            if (tick.decimals > needed)
                problems.push_back (std::string (axis) + " tick " + formatFixed (tick.value, tick.decimals).toStdString() + " carries " + std::to_string (tick.decimals) + " decimals for a step of " + formatSignificant (step).toStdString());
    };

    std::vector<bool> grouped (ticks.size(), false);

    for (size_t i = 0; i < ticks.size(); ++i)
    {
        std::vector<Tick> row, column;

        for (size_t j = 0; j < ticks.size(); ++j)
        {
            if (std::abs (ticks[j].baseline - ticks[i].baseline) < 0.5f)
                row.push_back (ticks[j]);

            if (std::abs (ticks[j].right - ticks[i].right) < 1.5f)
                column.push_back (ticks[j]);
        }

        if (! grouped[i])
        {
            checkGroup (row, "x");
            checkGroup (column, "y");

            for (size_t j = 0; j < ticks.size(); ++j)
                grouped[j] = grouped[j] || std::abs (ticks[j].baseline - ticks[i].baseline) < 0.5f || std::abs (ticks[j].right - ticks[i].right) < 1.5f;
        }
    }

    return problems;
}

/** Zeros are numbers too: one written with more decimals than about three digits carry ("0.000000000 ms", "0.0000 dB"). */
std::vector<std::string> zeroProblems (const TextRecordingContext& context)
{
    static const std::regex zero ("(^|[^0-9A-Za-z.])-?0\\.(0+)(?![0-9.])");
    std::vector<std::string> problems;

    for (const auto& drawn : context.texts())
    {
        const auto text = drawn.text.toStdString();

        for (std::sregex_iterator it (text.begin(), text.end(), zero), end; it != end; ++it)
            if ((*it)[2].length() > 3)
                problems.push_back ("\"" + text + "\" writes zero with " + std::to_string ((*it)[2].length()) + " decimals");
    }

    return problems;
}

/**
    No figure is written finer than a microsecond in ms: a number with more than three decimals is
    a leftover written in full ("0.00400 s"). Tick labels carry the decimals of their step instead.
*/
std::vector<std::string> decimalsProblems (const TextRecordingContext& context)
{
    static const std::regex longFraction ("(^|[^0-9A-Za-z.])-?[0-9]+\\.([0-9]{4,})(?![0-9.])");
    static const std::regex onlyNumber ("^-?[0-9]+(\\.[0-9]+)?$");
    std::vector<std::string> problems;

    for (const auto& drawn : context.texts())
    {
        const auto text = drawn.text.toStdString();
        std::smatch match;

        if (! std::regex_match (text, onlyNumber) && std::regex_search (text, match, longFraction))
            problems.push_back ("\"" + text + "\" writes a number with " + std::to_string (match[2].length()) + " decimals");
    }

    return problems;
}

/** A sentence says in words what was not measured: neither the page's sentence nor any drawn sentence holds "--". */
std::vector<std::string> sentenceProblems (const juce::String& caption, const TextRecordingContext& context)
{
    std::vector<std::string> problems;

    if (caption.contains ("--"))
        problems.push_back ("the page's sentence holds \"--\": " + caption.toStdString());

    for (const auto& drawn : context.texts())
        if (drawn.text.contains ("--") && juce::StringArray::fromTokens (drawn.text, " ", "").size() >= 3)
            problems.push_back ("\"" + drawn.text.toStdString() + "\" holds \"--\"");

    return problems;
}

void pressButton (juce::Component& parent, const juce::String& name)
{
    auto* button = findChild (parent, name);
    ASSERT_NE (button, nullptr) << name;
    button->triggerClick();
    pumpMessages (1);
}

juce::File pagePicture()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("dashboard-comp-summary-page.png");
}
} // namespace

TEST (DashboardRoad, CompTraceOfTheFixtureCompressorThroughEditorTicks)
{
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 1024);
    auto editor = openEditor (processor);
    editor->stopTimer(); // the test ticks the editor itself
    editor->setSize (1280, 800);
    CapturedNotices notices (*editor);

    editor->loadChosenPluginFile (test_utils::fixtureBundle(), false);
    ASSERT_TRUE (notices.notices.empty()) << notices.notices[0].text;

    for (const auto& [name, text] : { std::pair { "Model", "Compressor" }, { "Comp Threshold", "-30" }, { "Comp Ratio", "4" }, { "Comp Attack", "20" }, { "Comp Release", "150" } })
        ASSERT_TRUE (processor.targets().setParameterFromText (indexOfParameter (processor, name), text)) << name;

    click (*findChild (*editor, "Comp"));
    click (*findChild (*editor, "Analyze"));
    ASSERT_TRUE (processor.fullTrace().isRunning());

    auto& dashboard = *editor->getDashboard();
    const auto& snapshot = dashboard.getSnapshot();

    // Running: the header's bar and the status line follow the trace, which renders on its own
    // thread; the dashboard keeps the copy of its last tick.
    ASSERT_TRUE (test_utils::waitUntil ([&]
        {
        editor->timerCallback();
        return snapshot.traceProgress >= 0.4f || ! snapshot.traceRunning; }));

    ASSERT_TRUE (snapshot.traceRunning);
    ASSERT_LT (snapshot.traceProgress, 0.999f);
    ASSERT_GE (snapshot.traceSecondsLeft, 0.0f);
    EXPECT_EQ (dashboard.getPageStatusLine(),
        "Summary  |  Chapter-level interpretation  |  " + formatPercent (snapshot.traceProgress) + "% done, " + formatDuration (snapshot.traceSecondsLeft) + " left");

    {
        const auto image = dashboard.createComponentSnapshot (dashboard.getLocalBounds(), false);
        const auto track = headerProgressTrack ({ 0.0f, 0.0f, (float) dashboard.getWidth(), 62.0f });
        const auto filled = snapshot.traceProgress * track.getWidth();
        const auto y = (int) track.getCentreY();
        EXPECT_TRUE (isAmberish (image.getPixelAt ((int) (track.getX() + filled * 0.5f), y))) << "the bar's filled part";
        EXPECT_EQ (image.getPixelAt ((int) (track.getX() + filled + (track.getWidth() - filled) * 0.5f), y), juce::Colour (15, 31, 40)) << "the rest of the track";
    }

    ASSERT_TRUE (test_utils::finishTrace (processor));
    editor->timerCallback(); // the tick after completion shows the evaluated report
    ASSERT_TRUE (processor.fullTrace().isComplete());
    ASSERT_TRUE (snapshot.reportJson.isObject());

    // Complete: eight pages, the buttons enabled where they lead somewhere.
    ASSERT_EQ (dashboard.buildReportPages().size(), 8u);
    EXPECT_TRUE (dashboard.getPageStatusLine().contains ("  |  Complete"));
    EXPECT_FALSE (findChild (dashboard, "<")->isEnabled());
    EXPECT_FALSE (findChild (dashboard, "Summary")->isEnabled());
    EXPECT_TRUE (findChild (dashboard, ">")->isEnabled());

    const auto summaryPage = dashboard.createComponentSnapshot (dashboard.getLocalBounds(), false);
    {
        juce::FileOutputStream out (pagePicture());
        ASSERT_TRUE (out.openedOk() && out.setPosition (0) && out.truncate().wasOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (summaryPage, out));
    }

    ASSERT_EQ (dashboard.getSummaryTiles().size(), 7u);
    const auto lastTile = dashboard.getSummaryTiles().back().bounds.getCentre();
    dashboard.mouseDown (mouseEventOn (dashboard, lastTile, lastTile));
    EXPECT_EQ (dashboard.getPageIndex(), 7);
    EXPECT_EQ (dashboard.getCurrentPage().chartNumber, 26);
    EXPECT_TRUE (findChild (dashboard, "<")->isEnabled());
    EXPECT_TRUE (findChild (dashboard, "Summary")->isEnabled());
    EXPECT_FALSE (findChild (dashboard, ">")->isEnabled());

    click (*findChild (dashboard, "Summary"));
    dashboard.createComponentSnapshot (dashboard.getLocalBounds(), false);
    const auto firstTile = dashboard.getSummaryTiles().front().bounds.getCentre();
    dashboard.mouseDown (mouseEventOn (dashboard, firstTile, firstTile));
    ASSERT_EQ (dashboard.getCurrentPage().chartNumber, 9);

    // The static-curve page shows the current measurement; hiding it draws the frame's badge.
    dashboard.createComponentSnapshot (dashboard.getLocalBounds(), false);
    const auto& view = dashboard.getChartInteraction().view;
    ASSERT_TRUE (view.valid);
    const auto plot = view.plotBounds;
    const auto badgeText = juce::Rectangle<float> (plot.getX() + 15.0f, plot.getY() + 10.0f, 102.0f, 16.0f).toNearestInt();
    EXPECT_EQ (brightPixels (dashboard.createComponentSnapshot (dashboard.getLocalBounds(), false), badgeText), 0);

    click (*findChild (dashboard, "Current"));
    EXPECT_GT (brightPixels (dashboard.createComponentSnapshot (dashboard.getLocalBounds(), false), badgeText), 40);
    click (*findChild (dashboard, "Current"));
    ASSERT_TRUE (dashboard.isShowingCurrent());

    // A zoom stays while audio blocks and ticks keep republishing the same report.
    const auto from = plot.getCentre();
    const auto to = from + juce::Point<float> (plot.getWidth() * 0.25f, plot.getHeight() * 0.25f);
    dashboard.mouseDown (mouseEventOn (dashboard, from, from));
    dashboard.mouseDrag (mouseEventOn (dashboard, to, from));
    dashboard.mouseUp (mouseEventOn (dashboard, to, from));
    ASSERT_TRUE (dashboard.getChartInteraction().zoom.active);
    const auto window = dashboard.getChartInteraction().zoom.window;
    const auto report = snapshot.reportJson;

    juce::AudioBuffer<float> block (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), 1024);
    juce::MidiBuffer midi;
    const auto publishesBefore = processor.publishing().getPublishCount();

    for (int tick = 0; tick < 24; ++tick)
    {
        for (int b = 0; b < 4; ++b)
        {
            block.clear();
            processor.processBlock (block, midi);
        }

        editor->timerCallback();
        dashboard.createComponentSnapshot (dashboard.getLocalBounds(), false);

        ASSERT_TRUE (dashboard.getChartInteraction().zoom.active) << "tick " << tick;
        EXPECT_EQ (dashboard.getChartInteraction().zoom.window.x0, window.x0);
        EXPECT_EQ (dashboard.getChartInteraction().zoom.window.y1, window.y1);
        EXPECT_EQ (dashboard.getChartInteraction().view.visible.x1, window.x1);
    }

    // Blocks publish at display rate: at least once per display interval of the audio they carried.
    EXPECT_GE (processor.publishing().getPublishCount() - publishesBefore, 24 * 4 * 1024 / SnapshotPublisher::displayIntervalSamples (processor.getPreparedSampleRate()));
    EXPECT_TRUE (snapshot.reportJson.equals (report)) << "the completed trace republishes its one report object";
}

namespace
{
/** Labels inside the plot that a curve, a line or a box crosses: drawn over them later, or under them without a chip. */
std::vector<std::string> crossedLabelProblems (const TextRecordingContext& context, const ChartView& view)
{
    std::vector<std::string> problems;

    if (! view.valid)
        return problems;

    const auto inside = view.frameBounds.expanded (0.5f);

    for (const auto& text : context.texts())
    {
        if (! inside.contains (text.box))
            continue;

        for (auto i : text.glyphs)
        {
            if (const auto* mark = context.markAcross (context.glyphs[i]))
            {
                const auto b = mark->bounds.toNearestInt();
                problems.push_back ("\"" + text.text.toStdString() + "\" is crossed by a shape drawn " + (mark->order > context.glyphs[i].order ? "over" : "under") + " it at "
                                    + std::to_string (b.getX()) + ", " + std::to_string (b.getY()) + " (" + std::to_string (b.getWidth()) + " x " + std::to_string (b.getHeight()) + ")");
                break;
            }
        }
    }

    return problems;
}

/** Points of the current and saved curves that the chart drew outside its plot. */
std::vector<std::string> pointsOutsidePlotProblems (const ChartView& view)
{
    std::vector<std::string> problems;

    if (! view.valid)
        return problems;

    const auto plot = view.plotBounds.expanded (0.5f);

    for (size_t c = 0; c < view.curves.size(); ++c)
    {
        const auto& curve = view.curves[c];
        const auto outside = std::count_if (curve.begin(), curve.end(), [&plot] (juce::Point<float> p)
            { return ! plot.contains (p); });

        if (outside > 0)
            problems.push_back ("curve " + std::to_string (c) + " has " + std::to_string (outside) + " of its " + std::to_string (curve.size()) + " points outside the plot");
    }

    return problems;
}

/** The page as the meaning checks read it: its texts, the reports its sentence and its chart read, and what it drew. */
dashboard_test::ShownPage shownPage (const TraceReportDashboard& dashboard, const dashboard_test::TextRecordingContext& context, const juce::Image& image)
{
    return dashboard_test::shownPageOf (dashboard, context, image);
}

/**
    Every page of the dashboard from the first, each drawn whole, its text read back and checked,
    and its picture written to `folder` as "<name>-p<page>-c<chart>.png". The count of pages.
*/
/** The unit an axis title names in its brackets: "Time after event (ms)" reads ms. */
juce::String unitOfTitle (const juce::String& title)
{
    return title.contains ("(") ? title.fromLastOccurrenceOf ("(", false, false).upToFirstOccurrenceOf (")", false, false) : juce::String();
}

/** The units of each chart's axes as a page first drew them, so that every later state draws the same. */
using AxisUnits = std::map<int, std::pair<juce::String, juce::String>>;

/** A check of its own that a road test runs on every page besides the meaning checks. */
using PageCheck = std::function<std::vector<std::string> (const dashboard_test::ShownPage&)>;

int checkEveryPageOf (TraceReportDashboard& dashboard, const juce::String& name, const juce::File& folder, AxisUnits* axisUnits = nullptr, const PageCheck& extraCheck = nullptr)
{
    while (dashboard.getPageIndex() > 0)
        pressButton (dashboard, "<");

    const auto pageCount = (int) dashboard.buildReportPages().size();

    for (int page = 0; page < pageCount; ++page)
    {
        if (page > 0)
            pressButton (dashboard, ">");

        EXPECT_EQ (dashboard.getPageIndex(), page);
        juce::Image image (juce::Image::ARGB, dashboard.getWidth(), dashboard.getHeight(), true);
        TextRecordingContext context (image);

        {
            juce::Graphics g (context);
            dashboard.paintEntireComponent (g, false);
        }

        const auto pageName = name + "-p" + juce::String (page) + "-c" + juce::String (dashboard.getCurrentPage().chartNumber);
        const auto& view = dashboard.getChartInteraction().view;

        for (const auto& problem : textProblems (context))
            ADD_FAILURE() << pageName << ": " << problem;

        for (const auto& problem : zeroProblems (context))
            ADD_FAILURE() << pageName << ": " << problem;

        for (const auto& problem : decimalsProblems (context))
            ADD_FAILURE() << pageName << ": " << problem;

        for (const auto& problem : sentenceProblems (dashboard.getPageCaptionText (dashboard.getCurrentPage()), context))
            ADD_FAILURE() << pageName << ": " << problem;

        for (const auto& problem : crossedLabelProblems (context, view))
            ADD_FAILURE() << pageName << ": " << problem;

        for (const auto& problem : pointsOutsidePlotProblems (view))
            ADD_FAILURE() << pageName << ": " << problem;

        for (const auto& problem : dashboard_test::meaningProblems (shownPage (dashboard, context, image)))
            ADD_FAILURE() << pageName << ": " << problem;

        for (const auto& problem : dashboard_test::reverbVerdictProblems (shownPage (dashboard, context, image)))
            ADD_FAILURE() << pageName << ": " << problem;

        if (extraCheck != nullptr)
            for (const auto& problem : extraCheck (shownPage (dashboard, context, image)))
                ADD_FAILURE() << pageName << ": " << problem;

        // A chart's axes read in the same units whichever trace it draws.
        if (const auto chart = dashboard.getCurrentPage().chartNumber; axisUnits != nullptr && view.valid && ! view.categoryBars && chart != 0)
        {
            const std::pair units { unitOfTitle (view.xTitle), unitOfTitle (view.yTitle) };

            if (const auto [first, inserted] = axisUnits->emplace (chart, units); ! inserted && first->second != units)
                ADD_FAILURE() << pageName << ": the axes read (" << units.first << ", " << units.second << ") where this chart first read (" << first->second.first << ", " << first->second.second << ")";
        }

        EXPECT_FALSE (context.glyphs.empty()) << pageName;

        juce::FileOutputStream out (folder.getChildFile (pageName + ".png"));
        EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out)) << pageName;
    }

    return pageCount;
}

/** A trace the road test draws: its kind, the current trace and the trace saved beside it. */
struct RoadTrace
{
    juce::String name;
    int focus;
    std::function<std::unique_ptr<TraceReportSnapshot>()> current, saved;
    PageCheck extraCheck = nullptr;
};

/**
    Every page of the trace at two sizes: alone, with the saved trace, with the current one hidden,
    and while the next trace runs (with and without the saved one); each page's drawn text read
    back and checked, and its pictures written to `folder`. The count of pages checked.
*/
int checkEveryPageOfTrace (const RoadTrace& trace, const juce::File& folder)
{
    using namespace dashboard_test;

    const auto libraryFolder = test_utils::testHome().getChildFile ("road-test-library");
    libraryFolder.createDirectory();

    enum class View
    {
        currentOnly,
        withSaved,
        currentHidden
    };

    const struct
    {
        View view;
        const char* name;
    } views[] { { View::currentOnly, "current" }, { View::withSaved, "saved" }, { View::currentHidden, "hidden" } };

    int pagesChecked = 0;

    for (const auto& [width, height] : { std::pair { 631, 519 }, { 1083, 839 } })
    {
        const auto libraryFile = libraryFolder.getChildFile (trace.name + juce::String (width) + ".xml");
        libraryFile.deleteFile();
        DiagnosticLibraryStore store (libraryFile);
        BrivolanAudioProcessor processor;
        TraceReportDashboard dashboard (processor, store);
        dashboard.targetName = "Road Target";
        dashboard.setSize (width, height);
        dashboard.updateFromSnapshot (std::move (*trace.saved()));
        EXPECT_TRUE (dashboard.saveCurrentTrace ("Reference")) << trace.name;
        dashboard.updateFromSnapshot (std::move (*trace.current()));

        AxisUnits axisUnits;
        const auto checkEveryPage = [&] (const char* state)
        {
            pagesChecked += checkEveryPageOf (dashboard, trace.name + "-" + juce::String (width) + "x" + juce::String (height) + "-" + state, folder, &axisUnits, trace.extraCheck);
        };

        for (const auto& view : views)
        {
            if (dashboard.isShowingSaved() != (view.view != View::currentOnly))
                pressButton (dashboard, "Saved");

            if (dashboard.isShowingCurrent() != (view.view != View::currentHidden))
                pressButton (dashboard, "Current");

            EXPECT_EQ (dashboard.isShowingSaved(), view.view != View::currentOnly);
            EXPECT_EQ (dashboard.isShowingCurrent(), view.view != View::currentHidden);
            checkEveryPage (view.name);
        }

        // The next trace running: its pages wait for their chapters, or show the saved trace alone.
        if (! dashboard.isShowingCurrent())
            pressButton (dashboard, "Current");

        auto running = makeSnapshot (trace.focus, {}, false, 0.3f);
        running->traceRunning = true;
        running->traceDurationSeconds = (float) fullTraceDurationSeconds (trace.focus);
        running->traceElapsedSeconds = 0.3f * running->traceDurationSeconds;
        running->traceSecondsLeft = 3.5f;
        running->traceRestartedFor = "Comp Threshold"; // the longest status line a running trace shows
        running->testSetKey = testSetKey (trace.focus);
        dashboard.updateFromSnapshot (std::move (*running));

        if (dashboard.isShowingSaved())
            checkEveryPage ("running-saved");

        if (dashboard.isShowingSaved())
            pressButton (dashboard, "Saved");

        checkEveryPage ("running");
    }

    return pagesChecked;
}

/** A fresh folder for one road test's pictures: build output beside the test program, never in git. */
juce::File freshPictureFolder (const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}
} // namespace

TEST (DashboardRoad, EveryPageOfEveryTraceTypeReadsCleanlyAtTwoSizesAndThreeStates)
{
    using namespace dashboard_test;

    const auto startedAt = juce::Time::getMillisecondCounterHiRes();
    const auto folder = freshPictureFolder ("dashboard-road-pictures");
    int pagesChecked = 0;

    // The fixture's traces are saved beside themselves.
    for (const auto& kind : tracedKinds)
    {
        const auto snapshot = [&kind]
        {
            auto made = completedTrace (kind);
            made->testSetKey = testSetKey (kind.focus);
            return made;
        };

        pagesChecked += checkEveryPageOfTrace ({ kind.name, kind.focus, snapshot, snapshot }, folder);
    }

    // A limiter traced as Comp: its static curve holds flat above the threshold.
    const auto limiting = []
    {
        auto made = makeSnapshot (traceFocusComp, limitingCompressorReport(), true, 1.0f);
        made->testSetKey = testSetKey (traceFocusComp);
        return made;
    };
    pagesChecked += checkEveryPageOfTrace ({ "limiting-comp", traceFocusComp, limiting, limiting }, folder);

    // A reverb whose bands beat after each tone, as a room's do.
    const auto beating = []
    {
        auto made = makeSnapshot (traceFocusReverb, beatingReverbReport(), true, 1.0f);
        made->testSetKey = testSetKey (traceFocusReverb);
        return made;
    };
    pagesChecked += checkEveryPageOfTrace ({ "beating-reverb", traceFocusReverb, beating, beating }, folder);

    EXPECT_GT (pagesChecked, 200);
    std::cout << pagesChecked << " pages checked in " << juce::roundToInt ((juce::Time::getMillisecondCounterHiRes() - startedAt) / 1000.0) << " s" << std::endl;
}

namespace
{
const char* traceButtonOf (int focus)
{
    for (const auto& spec : traceTypeButtonSpecs())
        if (spec.traceFocus == focus)
            return spec.name;

    return "";
}
} // namespace

TEST (DashboardRoad, EveryPageReadsCleanlyBeforeATraceCompletes)
{
    using namespace dashboard_test;

    const auto startedAt = juce::Time::getMillisecondCounterHiRes();
    const auto folder = freshPictureFolder ("dashboard-road-pictures-before-complete");
    int pagesChecked = 0;

    for (const auto& kind : tracedKinds)
    {
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        auto editor = openEditor (processor);
        editor->stopTimer(); // the test ticks the editor itself
        CapturedNotices notices (*editor);
        editor->loadChosenPluginFile (test_utils::fixtureBundle(), false);
        ASSERT_TRUE (processor.targets().hasTarget()) << kind.name;
        ASSERT_TRUE (processor.targets().setParameterFromText (indexOfParameter (processor, "Model"), fixtureModelNames()[(int) kind.model])) << kind.name;
        click (*findChild (*editor, traceButtonOf (kind.focus)));

        auto& dashboard = *editor->getDashboard();
        const auto& snapshot = dashboard.getSnapshot();

        // Each state at two sizes, with and without the column of explanation cards.
        const auto checkState = [&] (const char* state)
        {
            for (const auto& [width, height] : { std::pair { 631, 519 }, { 1083, 839 } })
            {
                dashboard.setSize (width, height);

                for (const auto details : { false, true })
                {
                    dashboard.setShowExplanationCards (details);
                    pagesChecked += checkEveryPageOf (dashboard, juce::String (kind.name) + "-" + juce::String (width) + "x" + juce::String (height) + "-" + state + (details ? "-details" : ""), folder);
                }
            }
        };

        editor->timerCallback();
        ASSERT_EQ (snapshot.traceFocus, kind.focus);
        checkState ("idle");

        // The trace type's probe sequence playing through the target for three seconds: live readings, no report.
        juce::AudioBuffer<float> block (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;

        for (int b = 1; b <= 288; ++b)
        {
            block.clear();
            processor.processBlock (block, midi);

            if (b % 8 == 0)
                editor->timerCallback();
        }

        EXPECT_EQ (snapshot.traceMode, traceModeHosted) << kind.name;
        EXPECT_GT (snapshot.sequenceProgress, 0.2f) << kind.name << ": the probe sequence is not under way";
        EXPECT_FALSE (snapshot.reportJson.isObject()) << kind.name;
        checkState ("live");

        // The trace renders on its own thread; the dashboard keeps the copy of the tick that saw it under way.
        click (*findChild (*editor, "Analyze"));
        test_utils::waitUntil ([&]
            {
            editor->timerCallback();
            return snapshot.traceProgress > 0.0f || ! snapshot.traceRunning; });

        ASSERT_TRUE (snapshot.traceRunning) << kind.name;
        ASSERT_GT (snapshot.traceProgress, 0.0f) << kind.name;
        checkState ("running");
        EXPECT_TRUE (notices.notices.empty()) << kind.name;
    }

    std::cout << pagesChecked << " pages checked in " << juce::roundToInt ((juce::Time::getMillisecondCounterHiRes() - startedAt) / 1000.0) << " s" << std::endl;
}

/** The reports of third-party plug-ins of one trace type, each with its other setting as the saved trace. */
class RealReportRoad : public ::testing::TestWithParam<int>
{
};

TEST_P (RealReportRoad, EveryPageReadsCleanlyAtTwoSizesAndInEveryState)
{
    using namespace dashboard_test;

    const auto focus = GetParam();
    const auto startedAt = juce::Time::getMillisecondCounterHiRes();
    const auto folder = freshPictureFolder ("dashboard-road-pictures-" + traceFocusKey (focus));
    int pagesChecked = 0, reports = 0;

    for (const auto& real : realReports())
    {
        if (real.focus != focus)
            continue;

        const auto* partner = partnerOf (real);
        const auto& saved = partner != nullptr ? *partner : real;
        pagesChecked += checkEveryPageOfTrace ({ real.name, focus, [&real]
                                                   { return completedRealTrace (real); },
                                                   [&saved]
                                                   { return completedRealTrace (saved); } },
            folder);
        ++reports;
    }

    EXPECT_GE (reports, 1) << "no report of " << traceFocusKey (focus);
    std::cout << pagesChecked << " pages of " << reports << " reports checked in " << juce::roundToInt ((juce::Time::getMillisecondCounterHiRes() - startedAt) / 1000.0) << " s" << std::endl;
}

INSTANTIATE_TEST_SUITE_P (EveryTraceType, RealReportRoad, ::testing::Range (0, traceFocusReverb + 1), [] (const ::testing::TestParamInfo<int>& kind)
    { return traceFocusKey (kind.param).toStdString(); });

namespace
{
/** A real report by name, as the road test draws it. */
const dashboard_test::RealReport& realReportNamed (const juce::String& name)
{
    for (const auto& real : dashboard_test::realReports())
        if (real.name == name)
            return real;

    static const dashboard_test::RealReport none;
    ADD_FAILURE() << "no report " << name;
    return none;
}

/** A page of a report as drawn, with what the meaning checks read of it; its texts and picture are kept alongside. */
struct DrawnPage
{
    juce::Image image { juce::Image::ARGB, 1083, 839, true };
    std::unique_ptr<TextRecordingContext> context;
    dashboard_test::ShownPage page;
};

/** Draws the page of `chart` of `report`, alone, at the larger road-test size. */
std::unique_ptr<DrawnPage> drawPage (const dashboard_test::RealReport& real, const juce::var& report, int chart)
{
    const auto libraryFile = test_utils::testHome().getChildFile ("mutation-library.xml");
    libraryFile.deleteFile();
    DiagnosticLibraryStore store (libraryFile);
    BrivolanAudioProcessor processor;
    TraceReportDashboard dashboard (processor, store);
    dashboard.setSize (1083, 839);
    dashboard.updateFromSnapshot (std::move (*dashboard_test::makeSnapshot (real.focus, report, true, 1.0f)));

    const auto pages = dashboard.buildReportPages();

    for (size_t i = 0; i < pages.size() && dashboard.getCurrentPage().chartNumber != chart; ++i)
        pressButton (dashboard, ">");

    if (dashboard.getCurrentPage().chartNumber != chart)
    {
        ADD_FAILURE() << real.name << " has no page of chart " << chart;
        return nullptr;
    }

    auto drawn = std::make_unique<DrawnPage>();
    drawn->context = std::make_unique<TextRecordingContext> (drawn->image);

    {
        juce::Graphics g (*drawn->context);
        dashboard.paintEntireComponent (g, false);
    }

    drawn->page = shownPage (dashboard, *drawn->context, drawn->image);
    // The page outlives the dashboard: its view is copied.
    static std::vector<std::unique_ptr<ChartView>> views;
    views.push_back (std::make_unique<ChartView> (dashboard.getChartInteraction().view));
    drawn->page.view = views.back().get();
    return drawn;
}

/** `text` with the number written after `lead` replaced by `replacement`. */
juce::String replaceNumberAfter (const juce::String& text, const juce::String& lead, const juce::String& replacement)
{
    const auto from = text.indexOf (lead) + lead.length();
    const auto number = dashboard_test::writtenNumbers (text.substring (from));

    if (text.indexOf (lead) < 0 || number.empty())
        return text;

    const auto at = from + number.front().position;
    const auto digits = number.front().text.upToFirstOccurrenceOf (" ", false, false).length();
    return text.substring (0, at) + replacement + text.substring (at + digits);
}

/** The mutation of one real page: what it changes in the report the page draws, or in what the page says. */
struct PageMutation
{
    const char* kind;
    const char* report;
    int chart;
    std::function<void (juce::var&)> changeReport; // the report drawn, under the unchanged "Read:" line
    std::function<juce::String (const juce::String&)> changeSentence;
    std::function<void (ChartView&)> changeView = nullptr; // what the chart drew, where neither report nor sentence shows the fault
    std::function<void (dashboard_test::ShownPage&)> changeShown = nullptr; // another text of the page: its subtitle
};

/**
    A number of the same section for a placeholder: "{median}" is the sentence's own median,
    "{attack90}" the 90% attack time, "{rt20}" the RT20-based decay, "{envelopeFit}" the RMS
    envelope's own RT-like slope from its peak, "{first}" the first drive step's gain change.
*/
juce::String resolvePlaceholders (juce::String sentence, const juce::var& report, const juce::String& original)
{
    const auto written = [&original] (const char* lead)
    {
        const auto number = dashboard_test::numberAfter (original, lead);
        return number.has_value() ? number->text.upToFirstOccurrenceOf (" ", false, false) : juce::String ("?");
    };

    const auto measured = report["measured_behavior"];
    const auto firstGain = readFloatArray (measured["sine_1k"]["gain_change_db"]);

    return sentence.replace ("{median}", written ("median |change| "))
        .replace ("{attack90}", formatMilliseconds ((float) (double) measured["short_burst"]["attack_90_percent_ms"]).upToFirstOccurrenceOf (" ", false, false))
        .replace ("{rt20}", juce::String ((double) measured["impulse"]["rt60_estimated_from_rt20_ms"], 0))
        .replace ("{envelopeFit}", juce::String (dashboard_test::fittedDecayMs (readFloatArray (measured["impulse"]["curve_time_sec"]), readFloatArray (measured["impulse"]["rms_envelope_db"])), 0))
        .replace ("{first}", firstGain.empty() ? juce::String ("?") : formatSignedDb (firstGain.front()).upToFirstOccurrenceOf (" ", false, false));
}

/** The report as an impulse envelope blind to the direct sound drew it: on its floor through the direct sound's windows, the response said to begin at once. */
juce::var withDirectSoundUnseen (juce::var report)
{
    report = juce::JSON::parse (juce::JSON::toString (report));
    auto impulse = report["measured_behavior"]["impulse"];
    const auto times = readFloatArray (impulse["curve_time_sec"]);

    if (auto* levels = impulse["rms_envelope_db"].getArray())
        for (int i = 0; i < std::min ((int) times.size(), levels->size()); ++i)
            if (times[(size_t) i] < 0.006f)
                levels->set (i, -120.0);

    impulse.getDynamicObject()->setProperty ("pre_delay_like_ms", 0.0);
    return report;
}

/** The report with its integrated decay drawn from the impulse, a direct sound `stepDb` above the tail's energy included. */
juce::var withDirectSoundInDecay (juce::var report, double stepDb)
{
    report = juce::JSON::parse (juce::JSON::toString (report));
    auto impulse = report["measured_behavior"]["impulse"];
    const auto times = readFloatArray (impulse["decay_time_sec"]);
    const auto levels = readFloatArray (impulse["decay_curve_db"]);
    juce::Array<juce::var> newTimes { 0.0 }, newLevels { 0.0 };

    for (auto t = 0.002; ! times.empty() && t < times.front() - 1.0e-6; t += 0.002)
        newTimes.add (t), newLevels.add (-stepDb);

    for (size_t i = 0; i < std::min (times.size(), levels.size()); ++i)
        newTimes.add (times[i]), newLevels.add (levels[i] - stepDb);

    impulse.getDynamicObject()->setProperty ("decay_time_sec", newTimes);
    impulse.getDynamicObject()->setProperty ("decay_curve_db", newLevels);
    return report;
}

/** The report with its decay card's figure scaled by `factor`, the impulse's figures left as they are. */
juce::var withDecayCardScaled (juce::var report, double factor)
{
    report = juce::JSON::parse (juce::JSON::toString (report));

    for (const auto& card : *report["summary_cards"].getArray())
        if (card["title"].toString() == "Decay")
        {
            const auto detail = card["detail"].toString();
            const auto figure = detail.fromFirstOccurrenceOf ("around ", false, false).upToFirstOccurrenceOf (" ", false, false);
            card.getDynamicObject()->setProperty ("detail", detail.replace (figure, juce::String (figure.getDoubleValue() * factor, 0)));
        }

    return report;
}

/** The report with its stereo chart drawn from 0.4 s, the impulse's direct sound (half full scale in both channels) at 0.5 s. */
juce::var withStereoFromBeforeTheImpulse (juce::var report)
{
    report = juce::JSON::parse (juce::JSON::toString (report));
    auto stereo = report["measured_behavior"]["stereo"];
    juce::Array<juce::var> times, left, right;

    for (int i = 0; i < 50; ++i)
        times.add (0.4 + 0.002 * i), left.add (0.0), right.add (0.0);

    times.add (0.5), left.add (0.5), right.add (0.5);

    for (const auto* key : { "time_sec", "left_waveform", "right_waveform" })
        if (const auto* values = stereo[key].getArray())
            (juce::String (key) == "time_sec" ? times : juce::String (key) == "left_waveform" ? left
                                                                                              : right)
                .addArray (*values);

    stereo.getDynamicObject()->setProperty ("time_sec", times);
    stereo.getDynamicObject()->setProperty ("left_waveform", left);
    stereo.getDynamicObject()->setProperty ("right_waveform", right);
    return report;
}

/** The report with a tail window's spectrum at 0 to -1 dB above `hz`, as folded energy draws it. */
juce::var withSpectrumFlatAbove (juce::var report, const char* window, double hz)
{
    report = juce::JSON::parse (juce::JSON::toString (report));
    const auto impulse = report["measured_behavior"]["impulse"];
    const auto frequencies = readFloatArray (impulse[juce::Identifier (juce::String (window) + "_frequency_hz")]);

    if (auto* levels = impulse[juce::Identifier (juce::String (window) + "_relative_db")].getArray())
        for (int i = 0; i < std::min ((int) frequencies.size(), levels->size()); ++i)
            if (frequencies[(size_t) i] > hz)
                levels->set (i, -0.5 - 0.5 * std::sin ((double) i));

    return report;
}

/** The report with the train's four tail peaks at the first one's, their span 0. */
juce::var withTrainPeaksAlike (juce::var report)
{
    report = juce::JSON::parse (juce::JSON::toString (report));
    auto train = report["measured_behavior"]["impulse_train"];

    if (auto* peaks = train["tail_peak_dbfs"].getArray(); peaks != nullptr && ! peaks->isEmpty())
        for (int i = 1; i < peaks->size(); ++i)
            peaks->set (i, (*peaks)[0]);

    train.getDynamicObject()->setProperty ("tail_peak_span_db", 0.0);
    return report;
}

/** The report with the detail of its card titled `title` replaced. */
juce::var withCardDetail (juce::var report, const juce::String& title, const juce::String& detail)
{
    report = juce::JSON::parse (juce::JSON::toString (report));

    for (const auto& card : *report["summary_cards"].getArray())
        if (card["title"].toString() == title)
            card.getDynamicObject()->setProperty ("detail", detail);

    return report;
}

juce::var withoutCurve (juce::var report, const char* section, const char* curve)
{
    report = juce::JSON::parse (juce::JSON::toString (report));
    auto target = report["measured_behavior"][section];

    if (auto* object = target.getDynamicObject(); object != nullptr && juce::String (curve).contains ("."))
        object->setProperty (juce::String (curve).upToFirstOccurrenceOf (".", false, false), juce::var (new juce::DynamicObject()));
    else if (object != nullptr)
        object->setProperty (curve, juce::Array<juce::var>());

    return report;
}

/** `report` with one value of a curve of `section` set, and other figures of that section. */
juce::var withCurveValue (juce::var report, const char* section, const char* curve, int index, double value, std::map<juce::String, double> figures = {})
{
    report = juce::JSON::parse (juce::JSON::toString (report));
    auto target = report["measured_behavior"][section];

    if (auto* values = target[curve].getArray(); values != nullptr && index < values->size())
        values->set (index, value);

    for (const auto& [name, figure] : figures)
        target.getDynamicObject()->setProperty (name, figure);

    return report;
}
/** The report with the extreme of one section's main boost or cut set to `db` at `hz`. */
juce::var withMainExtreme (juce::var report, const char* section, double db, double hz)
{
    report = juce::JSON::parse (juce::JSON::toString (report));
    auto* target = report["measured_behavior"][section].getDynamicObject();
    const auto boost = (double) target->getProperty ("max_boost_db"), cut = (double) target->getProperty ("max_cut_db");
    const auto isCut = std::abs (cut) > std::abs (boost);
    target->setProperty (isCut ? "max_cut_db" : "max_boost_db", db);
    target->setProperty (isCut ? "max_cut_freq_hz" : "max_boost_freq_hz", hz);

    for (const auto& [dbKey, hzKey] : { std::pair { "magnitude_peak_db", "magnitude_peak_frequency_hz" }, { "peak_gain_db", "peak_frequency_hz" } })
        if (target->hasProperty (dbKey))
            target->setProperty (dbKey, db), target->setProperty (hzKey, hz);

    return report;
}

/** The report with its group delay the central difference of its phase over the grid's neighbours. */
juce::var withGridGroupDelay (juce::var report)
{
    report = juce::JSON::parse (juce::JSON::toString (report));
    auto impulse = report["measured_behavior"]["impulse"];
    const auto f = readFloatArray (impulse["curve_frequency_hz"]);
    const auto phase = readFloatArray (impulse["phase_curve_rad"]);
    juce::Array<juce::var> delays;

    for (size_t i = 0; i < f.size() && i < phase.size(); ++i)
    {
        const auto below = i > 0 ? i - 1 : i, above = std::min (i + 1, f.size() - 1);
        delays.add (-1000.0 * (phase[above] - phase[below]) / (juce::MathConstants<double>::twoPi * std::max (1.0e-6, (double) f[above] - f[below])));
    }

    impulse.getDynamicObject()->setProperty ("group_delay_curve_ms", delays);
    return report;
}

/** The report with its EQ card's detail replaced. */
juce::var withEqCard (juce::var report, const juce::String& detail)
{
    report = juce::JSON::parse (juce::JSON::toString (report));

    for (const auto& card : *report["summary_cards"].getArray())
        if (card["tag"].toString() == "eq_change_detected")
            card.getDynamicObject()->setProperty ("detail", detail);

    return report;
}
} // namespace

TEST (DashboardRoad, ARealTraceSavedBesideItselfLeavesEveryCurveToBeSeen)
{
    using namespace dashboard_test;

    // Equal saved and current curves: each must still show, in its own dashes, as strokes rather
    // than as flecks between the dashes of the curves over it.
    const auto folder = freshPictureFolder ("dashboard-road-pictures-saved-beside-itself");
    const auto& real = realReportNamed ("ZamChild670_multiband_comp_default");
    checkEveryPageOfTrace ({ real.name, real.focus, [&real]
                               { return completedRealTrace (real); },
                               [&real]
                               { return completedRealTrace (real); },
                               readLineStrokeProblems },
        folder);
}

TEST (DashboardRoad, MeaningChecksReportEachMutationOfARealPage)
{
    using namespace dashboard_test;

    const auto everyMeaningProblem = [] (const ShownPage& page)
    {
        auto problems = meaningProblems (page);
        const auto verdicts = reverbVerdictProblems (page);
        problems.insert (problems.end(), verdicts.begin(), verdicts.end());
        return problems;
    };

    const auto replace = [] (const char* from, const char* to)
    {
        return [=] (const juce::String& sentence)
        { return sentence.replace (from, to); };
    };

    const auto replacePattern = [] (const char* pattern, const char* to)
    {
        return [=] (const juce::String& sentence)
        { return juce::String (std::regex_replace (sentence.toStdString(), std::regex (pattern), to)); };
    };

    const auto numberAfterWith = [] (const char* lead, const char* value)
    {
        return [=] (const juce::String& sentence)
        { return replaceNumberAfter (sentence, lead, value); };
    };

    const auto flipSignAfter = [] (const char* lead)
    {
        return [=] (const juce::String& sentence)
        {
            const auto number = numberAfter (sentence, lead);

            if (! number.has_value())
                return sentence;

            const auto digits = number->text.upToFirstOccurrenceOf (" ", false, false);
            const auto flipped = digits.startsWith ("-") ? digits.substring (1) : "-" + digits.trimCharactersAtStart ("+");
            return replaceNumberAfter (sentence, lead, flipped);
        };
    };

    const std::vector<PageMutation> mutations {
        // A number swapped for another of the same section.
        { "number swapped", "3BandEQ_eq_low6dB-high-6dB", 6, nullptr, numberAfterWith ("boost is ", "{median}") },
        { "number swapped", "ZamChild670_comp_default", 10, nullptr, numberAfterWith ("attack is about ", "{attack90}") },
        { "number swapped", "MVerb_reverb_decay-50", 27, nullptr, numberAfterWith ("decay is about ", "{rt20}") },
        { "number swapped", "SoulForce_saturation_shape-0.5", 16, nullptr, numberAfterWith ("changes gain by ", "{first}") },
        // A sign flipped.
        { "sign flipped", "3BandEQ_eq_low-6dB-mid3dB-high6dB", 6, nullptr, flipSignAfter ("cut is ") },
        { "sign flipped", "ZamChild670_comp_ac-threshold-1", 25, nullptr, flipSignAfter ("steady gain reduction ") },
        { "sign flipped", "SoulForce_saturation_shape-0.5", 16, nullptr, flipSignAfter ("changes gain by ") },
        // A verdict inverted.
        { "verdict inverted", "ZamChild670_comp_default", 9, nullptr, replacePattern ("reads near [0-9.]+:1", "holds flat") },
        { "verdict inverted", "ZamGateX2_comp_threshold-20-makeup-2", 10, nullptr, replace ("The gain reduction did not rise after the burst started, so no attack or release was timed.", "Attack/release crossings were not stable enough to quote.") },
        { "verdict inverted", "3BandEQ_dynamic_eq_flat", 2, nullptr, replace ("the phase is flat; no frequency is shifted", "max |phase| is 0 rad at 70.5 Hz") },
        { "verdict inverted", "ZamDelay_reverb_time-500-feedback-0.3", 30, nullptr, replace (" first reaches -20 dB", " reaches -20 dB") },
        // A verdict against the report's own figures: they call a 0.57 dB difference very similar.
        { "verdict inverted", "3BandEQ_dynamic_eq_flat", 7, [] (juce::var& report)
            { report = withCurveValue (report, "level_dependency", "difference_curve_db", 80, -0.57, { { "mean_curve_difference_db", 0.08 }, { "max_curve_difference_db", 0.57 } }); },
            replace ("high and low level sweeps track closely, so level-reactive EQ behavior is small", "high minus low level sweep reaches -0.57 dB at 646 Hz (the quiet sweep higher), so the EQ is level-reactive") },
        // A flat impulse beside a sweep that cuts, with no word of its level.
        { "verdict inverted", "3BandEQ_dynamic_eq_flat", 1, [] (juce::var& report)
            { report = withCurveValue (report, "sweep_magnitude_response", "curve_db", 80, -9.87); },
            [] (const juce::String& sentence)
            { return sentence; } },
        // Band envelopes drawn, called unmeasured where no decay time was timed from them.
        { "verdict inverted", "MVerb_reverb_decay-50", 31, [] (juce::var& report)
            {
                report = juce::JSON::parse (juce::JSON::toString (report));

                for (const auto* time : { "low_rt60_like_ms", "mid_rt60_like_ms", "high_rt60_like_ms" })
                    report["measured_behavior"]["band_decay"].getDynamicObject()->setProperty (time, juce::var()); },
            [] (const juce::String&)
            { return juce::String ("Measured: low, mid and high decay times were not measured in this run."); } },
        // Reverb verdicts against their drawn envelopes: ripple on a smooth tail called an echo,
        // a band given another band's time, a time quoted where the band does not decay through
        // the range, and the damping card against the drawn decays' ratio.
        { "verdict inverted", "MVerb_reverb_decay-80-size-100", 30, nullptr, replace ("; tail RMS", "; later echoes rise above -20 dB again; tail RMS") },
        { "number swapped", "MVerb_reverb_decay-50", 31, nullptr, replacePattern ("low [0-9.]+ m?s", "low 2228 ms") },
        { "verdict inverted", "MVerb_reverb_decay-80-size-100", 31, nullptr, replace ("mid does not decay far enough to time", "mid 2893 ms") },
        { "verdict inverted", "MVerb_reverb_decay-50", 31, [] (juce::var& report)
            {
                report = juce::JSON::parse (juce::JSON::toString (report));

                for (const auto& card : *report["summary_cards"].getArray())
                    if (card["tag"].toString() == "reverb_hf_damping")
                        card.getDynamicObject()->setProperty ("detail", "High and mid-band decay times are relatively similar."); },
            nullptr },
        // A curve removed that the "Read:" line names.
        { "named curve removed", "ZamChild670_comp_default", 10, [] (juce::var& report)
            { report = withoutCurve (report, "short_burst", "attack_response_curve.normalized_response"); },
            nullptr },
        { "named curve removed", "MVerb_reverb_decay-50", 27, [] (juce::var& report)
            { report = withoutCurve (report, "impulse", "rms_envelope_db"); },
            nullptr },
        // Output peaks quoted where the chart draws output RMS alone.
        { "named curve removed", "ZamChild670_limiter_input-0dB-time-1", 9, [] (juce::var& report)
            { report = withoutCurve (report, "static_curve", "output_peak_dbfs"); },
            [] (const juce::String& sentence)
            { return sentence; } },
        // A figure at a point that the chart draws elsewhere: the segment's input peak for the hottest step.
        { "number swapped", "SoulForce_saturation_shape-0.5", 20, nullptr, replace ("the hottest step, +6 dBFS,", "the hottest step, +7.02 dBFS,") },
        // The residual axis named in a unit its bars are not written in.
        { "unit swapped", "ZamChild670_dynamic_eq_ac-threshold-1", 8, nullptr, nullptr, [] (ChartView& view)
            { view.yTitle = "Level (dB)"; } },
        // Verdicts flipped: each word against the drawn property that decides it.
        { "verdict flipped", "ZamPhono_eq_riaa-playback", 4, nullptr, [] (const juce::String&)
            { return juce::String ("Trend: impulse response is compact, with little visible timing smear."); } },
        { "verdict flipped", "3BandEQ_eq_low6dB-high-6dB", 6, nullptr, [] (const juce::String&)
            { return juce::String ("Measured: the response is flat; no frequency is boosted or cut."); } },
        { "verdict flipped", "3BandEQ_dynamic_eq_flat", 8, [] (juce::var& report)
            { report = withCurveValue (report, "residual", "none", 0, 0.0, { { "residual_peak_dbfs", -97.2 } }); },
            [] (const juce::String& sentence)
            { return sentence; } },
        { "verdict flipped", "ZamChild670_limiter_input-0dB-time-1", 9, nullptr, replacePattern ("largest gain reduction [0-9.]+ dB", "no step is held down") },
        { "verdict flipped", "ZamChild670_comp_default", 25, [] (juce::var& report)
            { report = withCurveValue (report, "pink_noise_burst", "none", 0, 0.0, { { "pumping_depth_db", 0.001 } }); },
            nullptr },
        // A limiter flat through the burst but for one tick of 30 ms to 1.12 dB, its depth the
        // span the curve keeps to for most of the burst: the tick left out and never said.
        { "ticks unsaid", "ZamChild670_limiter_input-0dB-time-1", 25, [] (juce::var& report)
            {
                report = withCurveValue (report, "pink_noise_burst", "none", 0, 0.0, { { "pumping_depth_db", 0.0 }, { "drawn_span_db", 0.0 }, { "steady_gr_like_db", 0.0 } });
                const auto section = report["measured_behavior"]["pink_noise_burst"];
                const auto* times = section["curve_time_sec"].getArray();
                auto* values = section["curve_level_reduction_db"].getArray();
                const std::map<int, double> tick { { 405, 0.4 }, { 415, 1.12 }, { 425, 0.9 } };

                for (int i = 0; times != nullptr && values != nullptr && i < juce::jmin (times->size(), values->size()); ++i)
                {
                    const auto ms = (int) std::lround ((double) (*times)[i] * 1000.0);

                    if (ms >= 0 && ms <= 700)
                        values->set (i, tick.count (ms) > 0 ? tick.at (ms) : 0.0);
                } },
            nullptr },
        // A limiter flat through the burst but for two ticks of 30 to 40 ms, given the span of its
        // points as its pumping: "strong" from one figure, where the drawn curve holds still.
        { "verdict flipped", "ZamChild670_limiter_input-0dB-time-1", 25, [] (juce::var& report)
            {
                report = withCurveValue (report, "pink_noise_burst", "none", 0, 0.0, { { "pumping_depth_db", 1.09 }, { "steady_gr_like_db", 0.0 } });
                const auto section = report["measured_behavior"]["pink_noise_burst"];
                const auto* times = section["curve_time_sec"].getArray();
                auto* values = section["curve_level_reduction_db"].getArray();
                const std::map<int, double> ticks { { 205, 0.12 }, { 215, 0.37 }, { 225, 0.3 }, { 235, 0.1 }, { 405, 0.4 }, { 415, 1.12 }, { 425, 0.9 }, { 435, 0.2 } };

                for (int i = 0; times != nullptr && values != nullptr && i < juce::jmin (times->size(), values->size()); ++i)
                {
                    const auto ms = (int) std::lround ((double) (*times)[i] * 1000.0);

                    if (ms >= 0 && ms <= 700)
                        values->set (i, ticks.count (ms) > 0 ? ticks.at (ms) : 0.0);
                } },
            nullptr },
        { "verdict flipped", "ZamChild670_limiter_input-0dB-time-1", 14, [] (juce::var& report)
            { report = withCurveValue (report, "low_transient_recovery", "none", 0, 0.0, { { "pumping_depth_db", 0.0 } }); },
            nullptr },
        { "probe renamed", "ZamChild670_multiband_comp_default", 25, nullptr, nullptr, nullptr, [] (ShownPage& page)
            { page.subtitle = "Noise burst held steady, then cut"; } },
        // A reverb's decay read past its tail. The envelope blind to the direct sound: on its floor
        // until the field, the response said to begin at once.
        { "direct sound unseen", "MVerb_reverb_decay-50", 27, [] (juce::var& report)
            { report = withDirectSoundUnseen (report); },
            nullptr },
        // The integrated decay drawn with the direct sound's step in it (the dry impulse holding
        // 99.7 % of the energy), its slope no longer the figure's.
        { "direct sound fitted", "MVerb_reverb_decay-50", 28, [] (juce::var& report)
            { report = withDirectSoundInDecay (report, 25.0); },
            [] (const juce::String& sentence)
            { return sentence; } },
        // The headline taken from the RMS envelope's own slope, as the figure of another kind it is.
        { "decay of another kind", "MVerb_reverb_decay-50", 27, nullptr, [] (const juce::String& sentence)
            { return replaceNumberAfter (sentence, "decay is about ", "{envelopeFit}").replace ("the integrated decay's points", "the RMS envelope's points").replace ("below the tail's start", "below its peak"); } },
        // The decay card against the figure the pages draw: one report, two decay times.
        { "decay card apart", "MVerb_reverb_decay-50", 27, [] (juce::var& report)
            { report = withDecayCardScaled (report, 1.3); },
            [] (const juce::String& sentence)
            { return sentence; } },
        // An echo train's decay that is not the slope through its echoes.
        { "number swapped", "ZamDelay_reverb_time-500-feedback-0.3", 28, nullptr, replacePattern ("about [0-9.]+ m?s", "about 3227 ms") },
        // The noise-burst tail of a delay timed from the curve's start, its late first echo unnamed.
        { "late peak unnamed", "ZamDelay_reverb_time-500-feedback-0.3", 30, nullptr, [] (const juce::String& sentence)
            { return juce::String (std::regex_replace (sentence.toStdString(), std::regex (" peaks late, at [0-9.]+ m?s;"), "")).replace (" below that peak at ", " in "); } },
        // A delay whose tail is the burst's echo from the burst's end on, said to peak late at a
        // ripple of that echo (its curve started 20 ms after the burst's end, as it once did).
        { "late peak of a ripple", "ZamDelay_reverb_time-160", 30, nullptr, [] (const juce::String& sentence)
            { return sentence.replace ("noise-burst tail", "noise-burst tail peaks late, at 77.0 ms;").replace (" dB in ", " dB below that peak at "); } },
        // The late tail's stereo figures taken over the dry impulse, which holds most of the
        // energy, or its chart drawn from before the impulse.
        { "stereo of the direct sound", "MVerb_reverb_decay-50", 32, nullptr, replacePattern ("width [0-9.-]+; correlation [0-9.-]+", "width 0.17; correlation 0.94") },
        { "stereo drawn over the direct sound", "MVerb_reverb_decay-50", 32, [] (juce::var& report)
            { report = withStereoFromBeforeTheImpulse (report); },
            [] (const juce::String& sentence)
            { return sentence; } },
        // A late window's highs folded down from above its sparse samples' Nyquist frequency: flat
        // to 20 kHz where the band decays say the highs die fastest.
        { "late spectrum folded", "MVerb_reverb_decay-50", 29, [] (juce::var& report)
            { report = withSpectrumFlatAbove (report, "late", 3000.0); },
            [] (const juce::String& sentence)
            { return sentence; } },
        // The train's tail peaks read at each impulse's direct sound: alike however the tails differ
        // (a long feedback delay's, each impulse's echoes over the last ones').
        { "tail peaks of the direct sound", "ZamDelay_reverb_time-300-feedback-0.8", 33, [] (juce::var& report)
            { report = withTrainPeaksAlike (report); },
            replacePattern ("about [+-]?[0-9.]+ dB", "about 0 dB") },
        // Cards to digits nobody measured, and the level floor read as a level.
        { "card digits", "MVerb_reverb_decay-50", 0, [] (juce::var& report)
            { report = withCardDetail (report, "Decay", "Measured tail is long, around 2064.18 ms RT-like."); },
            [] (const juce::String& sentence)
            { return sentence; } },
        { "card reads the floor", "DragonflyEarlyReflections_reverb_size-20", 0, [] (juce::var& report)
            { report = withCardDetail (report, "Late tail", "Late tail RMS measured around -120.0 dBFS."); },
            [] (const juce::String& sentence)
            { return sentence; } },
        // An EQ's figures where its response has them. The group delay drawn by the grid's central
        // difference under the sentence of the phase's derivative; the grid point's value quoted
        // for the main cut found between grid points; a main extreme that lies away from the drawn
        // one, or nearer 0 dB than it; a card's frequency to six digits.
        { "group delay of the grid", "ZamGEQ31_eq_1257Hz-12dB", 3, [] (juce::var& report)
            { report = withGridGroupDelay (report); },
            [] (const juce::String& sentence)
            { return sentence; } },
        { "grid point quoted", "ZamGEQ31_eq_1257Hz-12dB", 1, [] (juce::var& report)
            { report = withMainExtreme (report, "impulse", 12.9, 1300.0); },
            [] (const juce::String& sentence)
            { return sentence; } },
        { "extreme moved away", "ZamGEQ31_eq_1257Hz-12dB", 1, [] (juce::var& report)
            { report = withMainExtreme (report, "impulse", 12.0, 2000.0); },
            nullptr },
        { "extreme shallower than drawn", "ZamGEQ31_eq_1257Hz-12dB", 6, [] (juce::var& report)
            { report = withMainExtreme (report, "sweep_magnitude_response", 11.0, (double) report["measured_behavior"]["sweep_magnitude_response"]["peak_frequency_hz"]); },
            nullptr },
        { "card to six digits", "ZamGEQ31_eq_1257Hz-12dB", 0, [] (juce::var& report)
            { report = withEqCard (report, "Measured response shows a clear EQ-like change around " + juce::String ((double) report["measured_behavior"]["impulse"]["magnitude_peak_frequency_hz"], 2) + " Hz."); },
            nullptr },
    };

    // Each changed report's page as drawn, to be looked at.
    const auto folder = freshPictureFolder ("dashboard-mutation-pictures");

    for (const auto& mutation : mutations)
    {
        const auto& real = realReportNamed (mutation.report);
        const auto original = drawPage (real, real.report, mutation.chart);
        ASSERT_NE (original, nullptr);
        const auto clean = everyMeaningProblem (original->page);
        EXPECT_TRUE (clean.empty()) << mutation.report << " chart " << mutation.chart << " before the mutation: " << (clean.empty() ? "" : clean.front());

        auto mutated = original->page;
        std::unique_ptr<DrawnPage> redrawn;

        if (mutation.changeReport != nullptr)
        {
            auto report = real.report;
            mutation.changeReport (report);
            redrawn = drawPage (real, report, mutation.chart);
            ASSERT_NE (redrawn, nullptr);
            juce::FileOutputStream out (folder.getChildFile (juce::String (mutation.report) + "-c" + juce::String (mutation.chart) + "-changed-report.png"));
            EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (redrawn->image, out)) << mutation.report;
            mutated = redrawn->page;
            mutated.readLine = original->page.readLine;
        }

        if (mutation.changeSentence != nullptr)
            mutated.sentence = resolvePlaceholders (mutation.changeSentence (original->page.sentence), real.report, original->page.sentence);

        auto view = *mutated.view;

        if (mutation.changeView != nullptr)
        {
            mutation.changeView (view);
            mutated.view = &view;
        }

        if (mutation.changeShown != nullptr)
            mutation.changeShown (mutated);

        ASSERT_NE (mutated.sentence + mutated.readLine + mutated.subtitle + mutated.view->yTitle, original->page.sentence + original->page.readLine + original->page.subtitle + original->page.view->yTitle + (mutation.changeReport != nullptr ? "x" : "")) << mutation.kind << " changed nothing on " << mutation.report;
        const auto found = everyMeaningProblem (mutated);
        EXPECT_FALSE (found.empty()) << mutation.kind << " on " << mutation.report << " chart " << mutation.chart << " was not reported: " << mutated.sentence;
        std::cout << "| " << mutation.kind << " | " << mutation.report << " | " << mutation.chart << " | " << (found.empty() ? "NOT CAUGHT" : found.front()) << " |" << std::endl;
    }
}
} // namespace dashboard_road_test
