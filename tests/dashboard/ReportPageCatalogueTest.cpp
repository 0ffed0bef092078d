// The pages of each trace kind, their captions and the legends of the multi-series charts.
#include "dashboard/ReportPageCatalogue.h"
#include "drawing/InterfacePalette.h"

#include <gtest/gtest.h>

namespace report_page_catalogue_test
{
namespace
{
// Collects each page's chartNumber in page order, so a whole page list can be checked against one
// expected vector in a single EXPECT_EQ; an empty list gives an empty vector.
std::vector<int> chartsOf (const std::vector<ReportPage>& pages)
{
    std::vector<int> charts;

    for (const auto& page : pages)
        charts.push_back (page.chartNumber);

    return charts;
}

// Same walk for titles, returned as a StringArray so that expected titles can be changed by index
// with set() before comparing.
juce::StringArray titlesOf (const std::vector<ReportPage>& pages)
{
    juce::StringArray titles;

    for (const auto& page : pages)
        titles.add (page.title);

    return titles;
}
} // namespace

// For each trace kind this checks the chart sequence and the summary page's id, title, subtitle
// and opening read text. Kinds 7 and -1 lie outside 0..6 and expect the compressor list, as kind 0
// does.
TEST (ReportPageCatalogue, PagesOfEveryTraceKind)
{
    // Kinds 1 and 3 share this list, and kinds 0, 2, 7 and -1 share comp; chart 0, the summary,
    // comes first in every list.
    const std::vector<int> eq { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    const std::vector<int> comp { 0, 9, 10, 11, 12, 24, 25, 26 };

    const struct
    {
        int kind;
        std::vector<int> charts;
        const char* summaryTitle;
        const char* readText;
    } cases[] {
        { 0, comp, "Comp Trace Summary", "compressor" },
        { 1, eq, "EQ Trace Summary", "EQ" },
        { 2, comp, "Multiband Comp Trace Summary", "compressor" },
        { 3, eq, "Dynamic EQ Trace Summary", "EQ" },
        { 4, { 0, 9, 11, 13, 14, 25, 15 }, "Limiter Trace Summary", "limiter" },
        { 5, { 0, 16, 17, 18, 19, 20, 21, 22 }, "Saturation Trace Summary", "saturation" },
        { 6, { 0, 27, 28, 29, 30, 31, 32, 33 }, "Reverb Trace Summary", "reverb" },
        { 7, comp, "Comp Trace Summary", "compressor" },
        { -1, comp, "Comp Trace Summary", "compressor" },
    };

    for (const auto& c : cases)
    {
        const auto pages = buildReportPages (c.kind);
        EXPECT_EQ (chartsOf (pages), c.charts) << "kind " << c.kind;
        // ASSERT leaves the whole test before pages[0] is read from an empty list. The chart
        // comparison sits above it, so a wrong list is still reported first.
        ASSERT_FALSE (pages.empty());
        EXPECT_EQ (pages[0].pageId, "summary");
        EXPECT_EQ (pages[0].title, c.summaryTitle) << "kind " << c.kind;
        EXPECT_EQ (pages[0].subtitle, "Chapter-level interpretation");
        // For example, kind 4 must begin "Read: each page isolates one limiter behavior".
        EXPECT_TRUE (getPageReadText (pages[0], c.kind).startsWith (juce::String ("Read: each page isolates one ") + c.readText + " behavior")) << "kind " << c.kind;
    }
}

// Kind 3 must match kind 1 title for title except at index 0 (summary) and index 7. Every index
// must then agree in pageId, subtitle and description, compared as one joined string.
TEST (ReportPageCatalogue, DynamicEqAndMultibandDifferOnlyInTheirTitles)
{
    const auto eq = buildReportPages (1);
    const auto dynamicEq = buildReportPages (3);
    auto expected = titlesOf (eq);
    expected.set (0, "Dynamic EQ Trace Summary");
    expected.set (7, "Dynamic Band Movement");
    EXPECT_EQ (titlesOf (dynamicEq), expected);

    for (size_t i = 0; i < eq.size(); ++i)
        EXPECT_EQ (eq[i].pageId + eq[i].subtitle + eq[i].description, dynamicEq[i].pageId + dynamicEq[i].subtitle + dynamicEq[i].description);

    // Kinds 0 and 2 share the same chart numbers, but each has its own full title list pinned
    // here.
    EXPECT_EQ (titlesOf (buildReportPages (0)), juce::StringArray ({ "Comp Trace Summary", "Static Transfer Curve", "Attack and Release Response", "Hard Transient Handling", "Rounded Transient Handling", "Level Ramp and Hysteresis", "Broadband Pumping", "Release Into Low-Level Floor" }));
    EXPECT_EQ (titlesOf (buildReportPages (2)), juce::StringArray ({ "Multiband Comp Trace Summary", "Aggregate Transfer Curve", "Aggregate Attack and Release", "Hard Transient Handling", "Rounded Transient Handling", "Level Ramp and Hysteresis", "Cross-Band Pumping", "Low-Level Recovery" }));

    // Indexes 5 and 6 of the limiter list hold charts 25 and 15 in the first test, and their page
    // ids are fixed here.
    const auto limiter = buildReportPages (4);
    EXPECT_EQ (limiter[5].pageId, "07_pink_burst_pumping");
    EXPECT_EQ (limiter[6].pageId, "09_loudness_headroom_steps");
}

// Chart 34 and chart -1 belong to no list, so the page's own description is returned as is. Under
// kind 1, chart 1 gives the frequency caption, and charts 5 and 6 must give exactly the same text.
TEST (ReportPageCatalogue, ReadTextsFallBackToTheDescriptionOutsideTheCharts)
{
    ReportPage page { "x", "Title", "Subtitle", 34, "Own description." };
    EXPECT_EQ (getPageReadText (page, 0), "Own description.");
    page.chartNumber = -1;
    EXPECT_EQ (getPageReadText (page, 0), "Own description.");

    page.chartNumber = 1;
    const auto frequency = getPageReadText (page, 1);
    EXPECT_TRUE (frequency.startsWith ("Read: horizontal is frequency, vertical is level change."));

    for (int chart : { 5, 6 })
    {
        page.chartNumber = chart;
        EXPECT_EQ (getPageReadText (page, 1), frequency) << chart;
    }

    page.chartNumber = 23;
    EXPECT_TRUE (getPageReadText (page, 0).startsWith ("Read: each loud section holds compression"));
    page.chartNumber = 33;
    EXPECT_TRUE (getPageReadText (page, 6).startsWith ("Read: repeated impulse tails are overlaid."));

    // Every page of every list has its own caption.
    for (int kind = 0; kind <= 6; ++kind)
        for (const auto& listed : buildReportPages (kind))
            EXPECT_TRUE (getPageReadText (listed, kind).startsWith ("Read: ")) << listed.pageId;

    // Index 8 is one past the compressor list's eight pages and yields a page with chart 0; index
    // -1 yields a page with an empty title.
    EXPECT_EQ (pageAt (buildReportPages (0), 8).chartNumber, 0);
    EXPECT_TRUE (pageAt (buildReportPages (0), -1).title.isEmpty());
}

// Uses the overload that takes a PageDrawing. Named words are matched case-sensitively and unnamed
// words case-insensitively, so "The marks show" and "the marks show" are both excluded. The cases
// tie the second flag to the "Dashed" saved-trace sentence.
TEST (ReportPageCatalogue, ReadLinesNameOnlyWhatTheChartDraws)
{
    // The colours a line names, whether it promises the 63%/90% marks, and the saved trace's dashes.
    const struct
    {
        int chart;
        PageDrawing drawing;
        juce::StringArray named, unnamed;
    } cases[] {
        { 10, { true, false, true, true, true }, { "cyan", "green", "the marks show" }, { "amber", "not reliable" } },
        { 10, { true, false, true, true, false }, { "cyan", "green", "No 63% or 90% time" }, { "the marks show" } },
        { 10, { true, false, true, false, true }, { "cyan", "The marks show" }, { "green" } },
        { 10, { true, false, false, true, false }, { "green", "No 63% or 90% time" }, { "cyan", "marks show" } },
        { 10, { true, false, false, false, false }, { "amber" }, { "cyan", "green" } },
        { 26, { true, false, false, false, false }, { "amber" }, { "green" } },
        // The current trace hidden: no live colour or mark, nor the grey diagonal.
        { 9, { false, true }, { "Dashed curves are the saved trace." }, { "grey", "diagonal" } },
        { 10, { false, false }, {}, { "cyan", "green", "marks", "Dashed" } },
        { 28, { false, true }, { "Dashed" }, { "RT20" } },
    };

    for (const auto& c : cases)
    {
        // Every case passes an empty description and kind 0, so the text depends only on the chart
        // number and the drawing flags.
        const auto text = getPageReadText ({ "x", "Title", "Subtitle", c.chart, "" }, 0, c.drawing);

        for (const auto& word : c.named)
            EXPECT_TRUE (text.contains (word)) << c.chart << ": " << text << " lacks " << word;

        for (const auto& word : c.unnamed)
            EXPECT_FALSE (text.containsIgnoreCase (word)) << c.chart << ": " << text << " names " << word;
    }
}

// Legend names must come back in drawing order. Charts without several series, including chart 34
// outside every list, must return no entries.
TEST (ReportPageCatalogue, LegendsOfTheMultiSeriesCharts)
{
    const auto names = [] (int chart)
    {
        juce::StringArray result;

        for (const auto& entry : getPageLegendEntries (chart))
            result.add (entry.name);

        return result;
    };

    EXPECT_EQ (names (17), juce::StringArray ({ "100 Hz", "1 kHz", "8 kHz" }));
    EXPECT_EQ (names (22), juce::StringArray ({ "Input mean", "Output mean" }));
    EXPECT_EQ (names (27), juce::StringArray ({ "RMS envelope", "Schroeder decay" }));
    EXPECT_EQ (names (29), juce::StringArray ({ "Early 20-120 ms", "Mid 120-600 ms", "Late 600-2000 ms" }));
    EXPECT_EQ (names (31), juce::StringArray ({ "Low 125 Hz", "Mid 1 kHz", "High 8 kHz" }));
    EXPECT_EQ (names (32), juce::StringArray ({ "Left output", "Right output" }));
    EXPECT_EQ (names (33), juce::StringArray ({ "0.5 s impulse", "3.0 s impulse", "5.5 s impulse", "8.0 s impulse" }));

    for (int chart : { 0, 1, 9, 16, 28, 34 })
        EXPECT_TRUE (getPageLegendEntries (chart).empty()) << chart;

    // The third and fourth impulse entries are pinned to palette accents, so a reordered legend
    // changes their colours.
    const auto impulses = getPageLegendEntries (33);
    EXPECT_EQ (impulses[2].colour, accentAmber);
    EXPECT_EQ (impulses[3].colour, accentViolet);
}
} // namespace report_page_catalogue_test
