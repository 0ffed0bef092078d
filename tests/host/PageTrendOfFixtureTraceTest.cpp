// The dashboard's page sentences after whole traces of the fixture: a dashboard handed the
// snapshot that published the report quotes each page's figures from that report.
#include "FixtureTraceRoad.h"

#include "dashboard/ChartValueFormat.h"
#include "dashboard/ReportPageCatalogue.h"
#include "dashboard/TraceReportDashboard.h"
#include "processor/BrivolanAudioProcessor.h"

#include <gtest/gtest.h>

#include <map>

namespace page_trend_of_fixture_trace_test
{
namespace
{
/** The trend line of each page's caption, by chart number, on a dashboard showing the traced snapshot. */
std::map<int, juce::String> trendLinesOf (const TracedReport& traced)
{
    std::map<int, juce::String> lines;

    if (traced.snapshot == nullptr)
    {
        ADD_FAILURE() << "the trace published no snapshot";
        return lines;
    }

    BrivolanAudioProcessor processor;
    TraceReportDashboard dashboard (processor);
    auto copy = std::make_unique<TraceReportSnapshot> (*traced.snapshot); // the record is large
    dashboard.updateFromSnapshot (std::move (*copy));

    for (const auto& page : dashboard.buildReportPages())
    {
        const auto caption = dashboard.getPageCaptionText (page);
        // The "Read:" line names what the chart draws, which the trace decides; the trend line follows it.
        EXPECT_TRUE (caption.startsWith ("Read: ")) << caption;

        const auto line = caption.fromFirstOccurrenceOf ("\n", false, false);
        EXPECT_TRUE (line.startsWith ("Measured: ") || line.startsWith ("Trend: ")) << line;
        EXPECT_FALSE (line.contains ("will summarize")) << line;
        lines[page.chartNumber] = line;
    }

    return lines;
}

float numberAfter (const juce::String& line, const juce::String& marker)
{
    return line.fromFirstOccurrenceOf (marker, false, false).getFloatValue();
}

float floatOf (const juce::var& value)
{
    return (float) (double) value;
}
} // namespace

TEST (PageTrendOfFixtureTrace, ReverbPagesQuoteTheirReport)
{
    // The comb's tail falls exactly 60 dB per RT60.
    const auto traced = traceFixture ({ { "Model", "Reverb" }, { "Reverb RT60", "1200" }, { "Reverb Pre-delay", "0" } }, traceFocusReverb);
    const auto measured = traced.published["measured_behavior"];
    const auto lines = trendLinesOf (traced);
    ASSERT_EQ (lines.size(), 8u);

    EXPECT_EQ (lines.at (0), "Trend: use the pages below to separate decay length, noise-burst recovery, frequency damping, and repeated-tail consistency.");

    const auto rt = floatOf (measured["impulse"]["rt60_estimated_from_rt30_ms"]);
    const auto preDelay = floatOf (measured["impulse"]["pre_delay_like_ms"]);
    EXPECT_EQ (preDelay, 0.0f); // the comb answers the impulse at once
    EXPECT_EQ (lines.at (27), "Measured: the tail's RT-like decay is about " + formatMilliseconds (rt) + ", fitted on the integrated decay's points from -5 to -35 dB below the tail's start, the direct sound left out; pre-delay-like response 0 ms.");
    EXPECT_NEAR (numberAfter (lines.at (27), "decay is about "), rt, 0.5f); // whole milliseconds
    EXPECT_NEAR (numberAfter (lines.at (27), "decay is about "), 1200.0f, 24.0f);
    // The integrated decay quotes its own slope, which for the comb is the same 60 dB per RT60.
    EXPECT_TRUE (lines.at (28).startsWith ("Measured: the tail's integrated decay falls 60 dB in about ")) << lines.at (28);
    EXPECT_NEAR (numberAfter (lines.at (28), "falls 60 dB in about "), 1200.0f, 36.0f) << lines.at (28);

    EXPECT_NEAR (numberAfter (lines.at (30), "reaches -20 dB in "), 400.0f, 15.0f) << lines.at (30);
    EXPECT_NEAR (numberAfter (lines.at (30), "; -40 dB in "), 800.0f, 20.0f) << lines.at (30);
    EXPECT_TRUE (lines.at (31).endsWith ("; high/mid ratio 1.00.")) << lines.at (31);
    EXPECT_TRUE (lines.at (33).startsWith ("Measured: repeated impulse tail peaks span about ")) << lines.at (33);
}

TEST (PageTrendOfFixtureTrace, CompPagesQuoteTheirReport)
{
    const auto traced = traceFixture ({ { "Model", "Compressor" }, { "Comp Threshold", "-30" }, { "Comp Ratio", "4" }, { "Comp Attack", "20" }, { "Comp Release", "150" }, { "Comp Detector", "Cycle RMS" } });
    const auto measured = traced.published["measured_behavior"];
    const auto lines = trendLinesOf (traced);
    ASSERT_EQ (lines.size(), 8u);

    EXPECT_EQ (lines.at (0), "Trend: use the pages below to separate static compression, timing, transient handling, pumping, and release behavior.");

    // The static curve the trace measured, not the live readings it ended with.
    EXPECT_NEAR (numberAfter (lines.at (9), "reads near "), 4.0f, 0.1f) << lines.at (9);
    EXPECT_TRUE (lines.at (9).endsWith (":1 above about " + formatSignedDbfs (floatOf (measured["static_curve"]["threshold_like_db"])) + ".")) << lines.at (9);

    // A crossing the report marks unreliable is not quoted: the sentence says so.
    const auto burst = measured["short_burst"];
    ASSERT_TRUE ((bool) burst["attack_measurement_is_reliable"]);
    const auto attack = "Measured: attack is about " + formatMilliseconds (floatOf (burst["attack_63_percent_ms"]));

    if ((bool) burst["release_measurement_is_reliable"])
        EXPECT_EQ (lines.at (10), attack + " and release is about " + formatMilliseconds (floatOf (burst["release_63_percent_ms"])) + " on the selected short burst.");
    else
        EXPECT_TRUE (lines.at (10).startsWith (attack + " on the selected short burst; release not reliable")) << lines.at (10);

    EXPECT_TRUE (lines.at (25).startsWith ("Measured: broadband pumping")) << lines.at (25);
    EXPECT_NEAR (numberAfter (lines.at (26), "; release 63% "), 150.0f, 12.0f) << lines.at (26);
}
} // namespace page_trend_of_fixture_trace_test
