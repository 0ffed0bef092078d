// The words on the pages of reports of third-party plug-ins: each sentence quotes what its
// report holds and what its chart draws, agrees with the value box beside it, says in words
// what was not measured, and follows the saved trace while the current one is hidden.
#include "FixtureReportSupport.h"
#include "RealReportSupport.h"
#include "TextRecordingContext.h"

#include "dashboard/ChartPlotting.h"
#include "dashboard/ChartValueFormat.h"
#include "dashboard/PageTrendText.h"
#include "dashboard/ReportReaders.h"
#include "dashboard/TraceReportDashboard.h"
#include "drawing/ChartAxes.h"
#include "editor/EditorTestSupport.h"
#include "numbers/NumberText.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <tuple>

namespace page_texts_of_real_reports_test
{
using namespace dashboard_test;

namespace
{
/** A dashboard showing one report, with another of its kind saved and chosen when given one. */
struct PageReader
{
    // When `saved` is given, its snapshot is loaded and saved as a library entry labelled "Other
    // setting" before `current` is loaded. That order lets the save call act on the partner's
    // trace, and `current` then replaces it as the trace the dashboard shows.
    PageReader (std::unique_ptr<TraceReportSnapshot> current, const juce::var& saved = {})
        : store (libraryFile())
    {
        // The size is fixed so every page lays out the same way, and the painted image used by
        // `paint()` and the row geometry checked by `boxValue` match from run to run.
        dashboard.setSize (1083, 839);
        // The kind is read here because `current` is moved into the dashboard further down.
        const auto kind = current->traceFocus;

        // The default argument is a void var, which is not an object, so a reader built without a
        // partner saves nothing and only loads `current`.
        if (saved.isObject())
        {
            // The partner report becomes a snapshot of the current trace's kind, so the saved
            // entry can be drawn on the same pages.
            auto savedTrace = makeSnapshot (kind, saved, true, 1.0f);
            savedTrace->testSetKey = testSetKey (kind);
            dashboard.updateFromSnapshot (std::move (*savedTrace));
            // A failed save is recorded as a test failure but does not stop construction, so the
            // reader still loads `current`.
            EXPECT_TRUE (dashboard.saveCurrentTrace ("Other setting"));
        }

        dashboard.updateFromSnapshot (std::move (*current));
    }

    // The file is deleted before the store opens it, so each reader starts with an empty library
    // and no entries from an earlier reader. It runs in the initializer of `store`, which is
    // declared first and is therefore built first.
    static juce::File libraryFile()
    {
        auto file = test_utils::testHome().getChildFile ("page-texts-library.xml");
        file.deleteFile();
        return file;
    }

    // After the click, one pass of the message loop runs, so the dashboard has handled the click
    // before the next check or press reads its state.
    void press (const char* name)
    {
        editor_test::findChild (dashboard, name)->triggerClick();
        editor_test::pumpMessages (1);
    }

    /** Shows the current trace, or the saved one alone ("Current" off, "Saved" on). */
    void showCurrent (bool current)
    {
        // Both buttons act as toggles. For `current == true`, "Saved" is switched off when it is
        // on and "Current" on when it is off. For `false`, "Saved" is switched on and "Current"
        // off, leaving the saved trace alone.
        if (dashboard.isShowingSaved() == current)
            press ("Saved");

        if (dashboard.isShowingCurrent() != current)
            press ("Current");
    }

    /** Goes to the page of `chart`; false when the trace kind has none. */
    bool showChart (int chart)
    {
        // The page list is rebuilt on each call, and its indices are the ones `getPageIndex` and
        // `showPage` use.
        const auto pages = dashboard.buildReportPages();

        for (int index = 0; index < (int) pages.size(); ++index)
            if (pages[(size_t) index].chartNumber == chart)
                return showPage (index), true;

        return false;
    }

    void showPage (int index)
    {
        // The page moves one step per press of the "<" or ">" buttons, the same way a user would
        // page, until the index matches.
        while (dashboard.getPageIndex() > index)
            press ("<");

        while (dashboard.getPageIndex() < index)
            press (">");
    }

    /** The texts the page draws, as a reader sees them. */
    std::vector<DrawnText> paint()
    {
        // A transparent ARGB image the size of the dashboard; the recording context wraps it and
        // keeps each text drawn on it with its box and baseline.
        juce::Image image (juce::Image::ARGB, dashboard.getWidth(), dashboard.getHeight(), true);
        TextRecordingContext context (image);

        {
            // The Graphics lives in its own scope, so it is destroyed before the recorded texts
            // are read.
            juce::Graphics g (context);
            dashboard.paintEntireComponent (g, false);
        }

        return context.texts();
    }

    /** The page's sentence: its caption after the "Read:" line. */
    juce::String sentence() const
    {
        // Everything after the caption's first line break, which drops the "Read:" line. JUCE
        // returns an empty string when there is no line break.
        return dashboard.getPageCaptionText (dashboard.getCurrentPage()).fromFirstOccurrenceOf ("\n", false, false);
    }

    // The members are built in declaration order (store, then processor, then dashboard), so both
    // references the dashboard takes are already constructed.
    DiagnosticLibraryStore store;
    BrivolanAudioProcessor processor;
    TraceReportDashboard dashboard { processor, store };
};

/** The value a value-box row of `name` shows: the text right of the name on its row; empty when there is no such row. */
juce::String boxValue (const std::vector<DrawnText>& texts, const juce::String& name)
{
    // Each text equal to `name` is tried as a row. The first other text on the same baseline
    // (within 0.5 px) that starts right of the name and less than 140 px from the name's left edge
    // is returned. For example, a name at x=10 that is 40 px wide accepts a value at x=60 but not
    // one at x=160.
    for (const auto& row : texts)
    {
        if (row.text != name)
            continue;

        for (const auto& value : texts)
            if (&value != &row && std::abs (value.baseline - row.baseline) < 0.5f && value.box.getX() > row.box.getRight() && value.box.getX() < row.box.getX() + 140.0f)
                return value.text;
    }

    return {};
}

bool draws (const std::vector<DrawnText>& texts, const juce::String& wanted)
{
    // Substring match, so a drawn "Saved: Other setting" counts for "Saved: ".
    return std::any_of (texts.begin(), texts.end(), [&wanted] (const DrawnText& t)
        { return t.text.contains (wanted); });
}

/** What is wrong with a text's numbers: more than about three significant digits, or a zero with many decimals. */
std::vector<std::string> numberProblems (const juce::String& text)
{
    // Matches only decimals, such as "12.5" or "-0.003", that are not part of a word, version or
    // longer number. Integers without a point are never checked.
    static const std::regex number ("(^|[^0-9A-Za-z.])-?([0-9]+)\\.([0-9]+)(?![0-9.])");
    const auto s = text.toStdString();
    std::vector<std::string> problems;

    for (std::sregex_iterator it (s.begin(), s.end(), number), end; it != end; ++it)
    {
        // Integer and fraction digits are joined so that leading zeros can be skipped. For
        // "0.0512" the digits are "00512", the first nonzero digit is at 2, and 3 digits count,
        // which passes. For "12.34" 4 digits count, which fails. For "1.500" trailing zeros count
        // too, giving 4.
        const auto digits = ((*it)[2].str() + (*it)[3].str());
        const auto first = digits.find_first_not_of ('0');
        // A zero's digits are its decimals: "0.000000000" carries nine.
        const auto count = first == std::string::npos ? (*it)[3].length() : digits.size() - first;

        // Only counts above three are reported, each with the whole text for context.
        if (count > 3)
            problems.push_back ("\"" + s + "\" writes " + (*it).str() + " with " + std::to_string (count) + " digits");
    }

    return problems;
}

// Keeps the order of `realReports()` and every report whose focus is among `kinds`.
std::vector<const RealReport*> realReportsOf (std::initializer_list<int> kinds)
{
    std::vector<const RealReport*> chosen;

    for (const auto& real : realReports())
        if (std::find (kinds.begin(), kinds.end(), real.focus) != kinds.end())
            chosen.push_back (&real);

    return chosen;
}

// Converts through double to float; a missing key is a void var and reads as 0.
float number (const juce::var& section, const char* key)
{
    return (float) (double) section[key];
}
} // namespace

TEST (PageTextsOfRealReports, EverySentenceSaysWhatWasNotMeasuredInWordsWithFewDigits)
{
    // At least 20 reports must exist, so the sentence count checked at the end is reachable.
    ASSERT_GE (realReports().size(), 20u);
    int sentences = 0;

    for (const auto& real : realReports())
    {
        const auto* partner = partnerOf (real);
        // A report without a partner passes a void var, so that reader has no saved entry.
        PageReader reader (completedRealTrace (real), partner != nullptr ? partner->report : juce::var());
        // The page count is taken once from the current trace and reused for the hidden pass.
        const auto pageCount = (int) reader.dashboard.buildReportPages().size();

        // The first pass shows the current trace; the second shows the saved trace alone, and runs
        // only when a partner was saved.
        for (const auto current : { true, false })
        {
            if (! current && partner == nullptr)
                continue;

            reader.showCurrent (current);

            for (int page = 0; page < pageCount; ++page)
            {
                reader.showPage (page);
                const auto sentence = reader.sentence();
                // Names report, visibility, page and sentence in every failure message.
                const auto where = real.name + (current ? " current" : " hidden") + " page " + juce::String (page) + ": " + sentence;
                const auto chart = reader.dashboard.getCurrentPage().chartNumber;

                EXPECT_FALSE (sentence.contains ("--")) << where;
                // Matches "nan" or "inf" only as whole words, in any case, so words such as
                // "infinite" are not flagged.
                EXPECT_FALSE (std::regex_search (sentence.toStdString(), std::regex ("\\b(nan|inf)\\b", std::regex::icase))) << where;

                // Pages of chart 0 keep the "Measured:"/"Trend:" form even while the current trace
                // is hidden. Other hidden pages must quote the saved entry's label or say it has
                // no curve there.
                if (current || chart == 0)
                    EXPECT_TRUE (sentence.startsWith ("Measured: ") || sentence.startsWith ("Trend: ")) << where;
                else
                    EXPECT_TRUE (sentence.startsWith ("Saved \"" + reader.dashboard.findSelectedLibraryEntry()->label + "\": ")
                                 || sentence == "Current trace hidden; the saved trace \"" + reader.dashboard.findSelectedLibraryEntry()->label + "\" has no curve on this chart.")
                        << where;

                for (const auto& problem : numberProblems (sentence))
                    ADD_FAILURE() << where << ": " << problem;

                // Labels and boxes; tick labels carry the decimals of their step, which the road test checks.
                for (const auto& drawn : reader.paint())
                    if (! std::regex_match (drawn.text.toStdString(), std::regex ("-?[0-9.]+")))
                        for (const auto& problem : numberProblems (drawn.text))
                            ADD_FAILURE() << real.name << " page " << page << ": " << problem;

                ++sentences;
            }
        }
    }

    // Counts every page visited in both passes across all reports.
    EXPECT_GT (sentences, 250);
}

TEST (PageTextsOfRealReports, StaticPagesQuoteTheReportNeverTheLiveReadings)
{
    for (const auto* real : realReportsOf ({ traceFocusComp, traceFocusMultibandComp, traceFocusLimiter }))
    {
        // Live readings a trace ends with, which no page may quote as its result.
        auto snapshot = completedRealTrace (*real);
        // These values are distinct from the report's figures. If "2.26" or "-40.5" shows up in
        // the sentence, the page quoted the snapshot's own readings instead of the report's
        // `static_curve` section.
        snapshot->ratioLike = 2.26f;
        snapshot->thresholdLikeDb = -40.5f;
        PageReader reader (std::move (snapshot));
        // Each of these kinds must have a chart 9 page.
        ASSERT_TRUE (reader.showChart (9));
        const auto sentence = reader.sentence();
        const auto section = real->report["measured_behavior"]["static_curve"];

        EXPECT_FALSE (sentence.contains ("2.26") || sentence.contains ("-40.5")) << real->name << ": " << sentence;

        if (real->focus == traceFocusLimiter)
        {
            // No ratio: how far the steps are held down, and the highest output peak.
            auto peaks = readFloatArray (section["output_peak_dbfs"]);
            // The exact limiter sentence: largest gain reduction from the report, then the highest
            // value of `output_peak_dbfs` with "FS" appended to its signed dB text.
            EXPECT_EQ (sentence, "Measured: largest gain reduction " + formatDb (number (section, "max_gain_reduction_db")) + "; output peaks reach at most " + formatSignedDb (*std::max_element (peaks.begin(), peaks.end())) + "FS.") << real->name;

            // The peaks it quotes are drawn, named by the legend and the Read line: the highest
            // point of the chart is the highest peak.
            const auto texts = reader.paint();
            // The view is read after `paint()`, so it holds the curves just drawn.
            const auto& view = reader.dashboard.getChartInteraction().view;
            EXPECT_TRUE (draws (texts, "Output peak")) << real->name;
            EXPECT_TRUE (reader.dashboard.getPageCaptionText (reader.dashboard.getCurrentPage()).startsWith ("Read: horizontal is input level, vertical is output level: amber is each step's output RMS, green its output peak.")) << real->name;
            ASSERT_TRUE (view.valid) << real->name;
            // Screen y grows downward, so the smallest y over all curve points, starting from the
            // plot's bottom, is the highest point drawn.
            auto top = view.plotBounds.getBottom();

            for (const auto& curve : view.curves)
                for (const auto& point : curve)
                    top = juce::jmin (top, point.y);

            const auto highest = *std::max_element (peaks.begin(), peaks.end());
            // The highest output peak, mapped into the same plot bounds and visible range, must
            // land within 1 px of that top point.
            EXPECT_NEAR (top, (PlotMapping { view.plotBounds, view.visible, false, false }.y (highest)), 1.0f) << real->name;
        }
        else if (section["threshold_like_db"].isVoid())
        {
            EXPECT_EQ (sentence, "Trend: static curve shows no compression threshold on the measured steps.") << real->name;
        }
        else
        {
            EXPECT_TRUE (sentence.contains ("above about " + formatSignedDb (number (section, "threshold_like_db")))) << real->name << ": " << sentence;
            // A ratio and a slope both exactly 1 mark a curve with no fit above the threshold.
            // Only then must the sentence say there are too few steps, and it must never write a
            // ratio of "near 1.00:1".
            const auto fitted = ! (number (section, "ratio_like") == 1.0f && number (section, "slope_above_threshold") == 1.0f);
            EXPECT_EQ (sentence.contains ("too few steps above it to read a ratio"), ! fitted) << real->name << ": " << sentence;
            EXPECT_FALSE (sentence.contains ("near 1.00:1")) << real->name << ": " << sentence;
        }
    }
}

TEST (PageTextsOfRealReports, AListOfLevelsIsReadAsItsRange)
{
    for (const auto* real : realReportsOf ({ traceFocusSaturation }))
    {
        PageReader reader (completedRealTrace (*real));
        ASSERT_TRUE (reader.showChart (18));
        // The sentence must cover the whole list of two-tone output levels, so at least two levels
        // are needed for a range.
        auto outputs = readFloatArray (real->report["measured_behavior"]["two_tone_imd"]["output_rms_dbfs"]);
        ASSERT_GE (outputs.size(), 2u) << real->name;

        const auto [lowest, highest] = std::minmax_element (outputs.begin(), outputs.end());
        // The lower end drops its " dB" unit and the upper end is written in dBFS, so the unit
        // appears once after the pair.
        const auto range = formatSignedDb (*lowest).upToLastOccurrenceOf (" dB", false, false) + " to " + formatSignedDbfs (*highest);
        EXPECT_TRUE (reader.sentence().contains ("two-tone output " + range + " over the drive steps")) << real->name << ": " << reader.sentence();
    }
}

TEST (PageTextsOfRealReports, LevelDependencyBoxAndSentenceAgree)
{
    // The fixture's dynamic EQ dips where the third-party targets barely move.
    std::vector<std::pair<juce::String, std::unique_ptr<TraceReportSnapshot>>> traces;
    // Fixture kind 1 is checked to be a dynamic EQ further down, like the real ones.
    traces.emplace_back ("fixture dynamic EQ", completedTrace (tracedKinds[1]));

    for (const auto* real : realReportsOf ({ traceFocusDynamicEq }))
        traces.emplace_back (real->name, completedRealTrace (*real));

    for (auto& [name, trace] : traces)
    {
        ASSERT_EQ (trace->traceFocus, traceFocusDynamicEq) << name;
        // The band summary is read here, before the trace is moved into the reader.
        const auto bands = trace->reportJson["measured_behavior"]["level_dependency"]["band_summary"];
        PageReader reader (std::move (trace));
        ASSERT_TRUE (reader.showChart (7));
        const auto texts = reader.paint();
        const auto sentence = reader.sentence();

        // The box shows each band's largest movement with the sign its curve draws; the largest
        // of them is the sentence's extreme.
        const auto curve = reader.dashboard.getSnapshot().reportJson["measured_behavior"]["level_dependency"];
        auto largest = 0.0f, largestSigned = 0.0f;

        // The bands are half-open, so a point at exactly 250 Hz or 2500 Hz belongs to the higher
        // band.
        for (const auto& [row, key, lowHz, highHz] : { std::tuple { "Low", "low_peak_abs_db", 20.0, 250.0 }, { "Mid", "mid_peak_abs_db", 250.0, 2500.0 }, { "High", "high_peak_abs_db", 2500.0, 22000.0 } })
        {
            auto drawn = 0.0f;

            // Keeps the signed value of largest magnitude in the band; with equal magnitudes the
            // first one stays, because the test is strict.
            for (int i = 0; i < curve["curve_frequency_hz"].size(); ++i)
                if (const auto hz = (double) curve["curve_frequency_hz"][i]; hz >= lowHz && hz < highHz && std::abs ((float) curve["difference_curve_db"][i]) > std::abs (drawn))
                    drawn = (float) curve["difference_curve_db"][i];

            // The magnitude must match the band summary within 1e-4 dB, and the box must show it
            // signed as the curve draws it.
            EXPECT_NEAR (std::abs (drawn), number (bands, key), 1.0e-4f) << name << " " << row;
            EXPECT_EQ (boxValue (texts, row), formatSignedDb (drawn)) << name << " " << row;

            // Tracks the extreme over all three bands. For bands of -0.3, +0.8 and -0.6 dB,
            // `largest` is 0.8 and `largestSigned` is +0.8.
            if (std::abs (drawn) > largest)
            {
                largest = std::abs (drawn);
                largestSigned = drawn;
            }
        }

        EXPECT_EQ (boxValue (texts, "Result"), describeBandMovement (largest)) << name;

        // 0.5 dB is the threshold: at or above it the sentence quotes the signed extreme, and
        // below it the sentence says the curves track closely.
        if (largest >= 0.5f)
            EXPECT_TRUE (sentence.contains ("reaches " + formatSignedDb (largestSigned) + " at ")) << name << ": " << sentence;
        else
            EXPECT_TRUE (sentence.contains ("track closely")) << name << ": " << sentence;
    }
}

TEST (PageTextsOfRealReports, DynamicsAndSaturationCardsWriteFiguresAsTheirPagesDo)
{
    // A card beside a page writes each figure as the page's own sentences and boxes do: a level
    // or change in dB to three significant digits (at most two decimals, no trailing zero), a time
    // in ms to 1 ms from 10 ms, a frequency to three significant digits.
    static const std::regex figure (R"(([+-]?[0-9]+(\.[0-9]+)?)\s?(dBFS|dB|ms|kHz|Hz)\b)");
    // Rewrites a card's figure with the formatter its page uses and strips the unit, so only the
    // digits are compared. kHz is turned into Hz first, so `formatFrequency` chooses its own unit.
    const auto asThePageWrites = [] (double value, const juce::String& unit)
    {
        if (unit == "ms")
            return formatMilliseconds ((float) value).upToLastOccurrenceOf (" ms", false, false);

        if (unit == "Hz" || unit == "kHz")
            return formatFrequency ((float) (unit == "kHz" ? value * 1000.0 : value)).upToLastOccurrenceOf (" " + unit, false, false);

        return formatDbAdaptive ((float) value).upToLastOccurrenceOf (" dB", false, false);
    };

    auto figures = 0;

    for (const auto* real : realReportsOf ({ traceFocusComp, traceFocusMultibandComp, traceFocusLimiter, traceFocusSaturation }))
    {
        for (const auto& card : *real->report["summary_cards"].getArray())
        {
            const auto detail = card["detail"].toString().toStdString();

            for (std::sregex_iterator it (detail.begin(), detail.end(), figure), end; it != end; ++it)
            {
                // The card's leading "+" is dropped before the comparison.
                const auto written = juce::String ((*it)[1].str()).trimCharactersAtStart ("+");

                // This text names the test tone rather than reporting a measurement.
                if (it->str() == "1 kHz")
                    continue; // the tone's name, "1 kHz level sweep"

                EXPECT_EQ (written, asThePageWrites (std::stod ((*it)[1].str()), (*it)[3].str())) << real->name << ": " << detail;
                ++figures;
            }
        }
    }

    // Ensures the cards actually contained figures to compare.
    EXPECT_GT (figures, 5);
}

TEST (PageTextsOfRealReports, LimiterRecoveryQuotesItsBoxUnderTheBoxsName)
{
    for (const auto* real : realReportsOf ({ traceFocusLimiter }))
    {
        PageReader reader (completedRealTrace (*real));
        ASSERT_TRUE (reader.showChart (14));
        // The Pumping row of chart 14 must exist and show the report's `pumping_depth_db` in the
        // adaptive dB format.
        const auto pumping = boxValue (reader.paint(), "Pumping");
        ASSERT_TRUE (pumping.isNotEmpty()) << real->name;
        EXPECT_EQ (pumping, formatDbAdaptive (number (real->report["measured_behavior"]["low_transient_recovery"], "pumping_depth_db"))) << real->name;
        // The sentence must open by quoting exactly the text the box shows.
        EXPECT_TRUE (reader.sentence().startsWith ("Measured: low-level recovery pumping " + pumping)) << real->name << ": " << reader.sentence();
    }
}

TEST (PageTextsOfRealReports, AttackAndReleaseReadOneFigureInBoxAndSentence)
{
    std::vector<std::pair<juce::String, std::unique_ptr<TraceReportSnapshot>>> traces;
    // Fixture kind 2 joins the real compressors.
    traces.emplace_back ("fixture compressor", completedTrace (tracedKinds[2]));

    for (const auto* real : realReportsOf ({ traceFocusComp, traceFocusMultibandComp }))
        traces.emplace_back (real->name, completedRealTrace (*real));

    int quoted = 0;

    for (auto& [name, trace] : traces)
    {
        PageReader reader (std::move (trace));
        ASSERT_TRUE (reader.showChart (10));
        const auto texts = reader.paint();
        const auto sentence = reader.sentence();

        for (const auto* edge : { "attack", "release" })
        {
            // Builds the row names "Attack 63%" and "Release 63%".
            const auto row = juce::String (edge).substring (0, 1).toUpperCase() + juce::String (edge).substring (1) + " 63%";
            // Takes the text after "attack is about " up to and including " ms", for example "12
            // ms". It is empty when the sentence lacks that phrase.
            const auto said = sentence.fromFirstOccurrenceOf (juce::String (edge) + " is about ", false, false).upToFirstOccurrenceOf (" ms", true, false);

            // A figure the sentence quotes is the box's; one it calls unreliable has no row.
            if (said.isNotEmpty())
            {
                // A quoted figure may have no box row, but where a row exists it must read the
                // same.
                EXPECT_TRUE (boxValue (texts, row).isEmpty() || boxValue (texts, row) == said) << name << ": " << row << " " << boxValue (texts, row) << " / " << sentence;
            }

            if (sentence.contains (juce::String (edge) + " not reliable"))
            {
                EXPECT_TRUE (boxValue (texts, row).isEmpty()) << name << ": " << row << " " << boxValue (texts, row);
            }

            // Counts edges whose figure appears in both the box and the sentence; at least two are
            // needed over all traces.
            quoted += said.isNotEmpty() && boxValue (texts, row).isNotEmpty() ? 1 : 0;
        }
    }

    EXPECT_GE (quoted, 2) << "box and sentence both quote some crossing";
}

TEST (PageTextsOfRealReports, WithCurrentHiddenOnlyWhatIsDrawnIsNamed)
{
    for (const auto& real : realReports())
    {
        const auto* partner = partnerOf (real);

        if (partner == nullptr)
            continue;

        PageReader reader (completedRealTrace (real), partner->report);
        const auto pageCount = (int) reader.dashboard.buildReportPages().size();
        reader.showCurrent (false);
        // The label is read once, after the current trace is hidden, and every page of this report
        // is checked against it.
        const auto label = reader.dashboard.findSelectedLibraryEntry()->label;

        // Page 0 is skipped; only chart pages are checked.
        for (int page = 1; page < pageCount; ++page)
        {
            reader.showPage (page);
            const auto texts = reader.paint();
            const auto chart = reader.dashboard.getCurrentPage().chartNumber;
            const auto& view = reader.dashboard.getChartInteraction().view;
            const auto where = real.name + " chart " + juce::String (chart);

            // The series row names the saved trace's own series at most, never the hidden ones.
            if (view.valid)
            {
                // Texts whose centre lies in the legend's series row must be names among this
                // chart's legend entries.
                const auto row = legendAreaRows (view.frameBounds).series;
                juce::StringArray allowed;

                for (const auto& entry : getPageLegendEntries (chart))
                    allowed.add (entry.name);

                for (const auto& drawn : texts)
                {
                    if (row.contains (drawn.box.getCentre()))
                    {
                        EXPECT_TRUE (allowed.contains (drawn.text)) << where << ": \"" << drawn.text << "\" is not drawn";
                    }
                }
            }

            // The saved trace is named where it is drawn, and said not to be where it is not.
            EXPECT_TRUE (draws (texts, "Saved: " + label) || draws (texts, "is not drawn on this chart") || draws (texts, "Saved data is selected")) << where;
        }
    }
}

TEST (PageTextsOfRealReports, ChapterNumbersAgreeWithTheSummaryTiles)
{
    std::set<int> kinds;

    for (const auto& real : realReports())
    {
        // `insert(...).second` is false for a kind already seen, so only the first report of each
        // kind is checked.
        if (! kinds.insert (real.focus).second)
            continue;

        PageReader reader (completedRealTrace (real));
        const auto texts = reader.paint();
        // The first page is not a chapter, so there is one chapter per remaining page.
        const auto chapters = (int) reader.dashboard.buildReportPages().size() - 1;
        // A new reader opens on the page whose status line starts with "Summary".
        EXPECT_EQ (reader.dashboard.getPageStatusLine().upToFirstOccurrenceOf ("  |", false, false), "Summary") << real.name;

        const auto tiles = reader.dashboard.getSummaryTiles();
        ASSERT_EQ ((int) tiles.size(), chapters) << real.name;

        // Chapter "i/n" opens the page that calls itself "i / n".
        for (const auto& tile : tiles)
        {
            // The tile badge is written "i/n" without spaces, while the status line writes "i / n"
            // with spaces.
            const auto badge = juce::String (tile.pageIndex) + "/" + juce::String (chapters);
            EXPECT_TRUE (draws (texts, badge)) << real.name << " " << badge;

            const auto centre = tile.bounds.getCentre();
            // Clicking the tile's centre must open chapter i; "Summary" then returns to the tiles
            // before the next one is clicked.
            reader.dashboard.mouseDown (editor_test::mouseEventOn (reader.dashboard, centre, centre));
            EXPECT_TRUE (reader.dashboard.getPageStatusLine().startsWith (juce::String (tile.pageIndex) + " / " + juce::String (chapters) + "  |  ")) << reader.dashboard.getPageStatusLine();
            reader.press ("Summary");
            reader.paint();
        }
    }

    // Exactly seven distinct trace kinds must appear among the real reports.
    EXPECT_EQ (kinds.size(), 7u) << "every trace type has a real report";
}
} // namespace page_texts_of_real_reports_test
