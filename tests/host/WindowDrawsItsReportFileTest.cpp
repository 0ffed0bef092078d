// One report, one truth: after a trace run from the window while the host's audio keeps playing,
// every page the window draws is the page drawn from the report file the trace wrote, as the
// dashboard's road test draws it: the same curves, point by point, and the same texts.
#include "FixtureTraceRoad.h"

#include "FixtureModels.h"
#include "dashboard/DashboardTestSupport.h"
#include "dashboard/DashboardTexts.h"
#include "dashboard/TextRecordingContext.h"
#include "dashboard/TraceReportDashboard.h"
#include "editor/EditorTestSupport.h"
#include "editor/EditorWorkflow.h"
#include "processor/BrivolanAudioProcessor.h"
#include "report/TraceFolder.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/PacedHostAudio.h"
#include "test_utils/Waiting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace window_draws_its_report_file_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct WindowTrace
{
    const char* name;
    int focus;
    FixtureModel model;
    const char* eqGainDb; // the bell's gain: a curve with a shape, and a Dynamic EQ that cuts as it moves
    bool reopenedMidTrace; // the window closed while the trace runs and opened again
};

// Named by its trace, so the test's name is the same in every build (not the case's bytes).
void PrintTo (const WindowTrace& trace, std::ostream* out) { *out << trace.name; }

const WindowTrace windowTraces[] {
    { "eq", traceFocusEq, FixtureModel::eq, "6", false },
    { "dynamic-eq", traceFocusDynamicEq, FixtureModel::dynamicEq, "-6", false },
    { "comp", traceFocusComp, FixtureModel::compressor, "0", true },
    { "multiband", traceFocusMultibandComp, FixtureModel::compressor, "0", false },
    { "limiter", traceFocusLimiter, FixtureModel::limiter, "0", false },
    { "saturation", traceFocusSaturation, FixtureModel::tanhSaturator, "0", false },
    { "reverb", traceFocusReverb, FixtureModel::reverb, "0", false },
};

/** What a page draws that a reader takes in: its caption (Read line and sentence), its texts and its curves' points. */
struct DrawnPage
{
    int chartNumber = -1;
    juce::String caption;
    juce::StringArray texts;
    std::vector<std::vector<juce::Point<float>>> curves;
    juce::Image image;
};

DrawnPage drawPage (TraceReportDashboard& dashboard)
{
    DrawnPage page;
    juce::Image image (juce::Image::ARGB, dashboard.getWidth(), dashboard.getHeight(), true);
    dashboard_test::TextRecordingContext context (image);
    {
        juce::Graphics g (context);
        dashboard.paintEntireComponent (g, false);
    }

    page.chartNumber = dashboard.getCurrentPage().chartNumber;
    page.caption = dashboard.getPageCaptionText (dashboard.getCurrentPage());

    for (const auto& text : context.texts())
        page.texts.add (text.text);

    page.curves = dashboard.getChartInteraction().view.curves;
    page.image = image;
    return page;
}

void showPage (TraceReportDashboard& dashboard, int index)
{
    dashboard.showPage (index);
    editor_test::pumpMessages (1);
}

/** Where the window's page and the file's page differ, in words; empty when they are the same. */
std::vector<std::string> differences (const DrawnPage& window, const DrawnPage& file)
{
    std::vector<std::string> found;

    if (window.chartNumber != file.chartNumber)
        found.push_back ("chart " + std::to_string (window.chartNumber) + " where the file's page is chart " + std::to_string (file.chartNumber));

    if (window.caption != file.caption)
        found.push_back ("the caption reads \"" + window.caption.toStdString() + "\" where the file's reads \"" + file.caption.toStdString() + "\"");

    for (const auto& text : window.texts)
        if (! file.texts.contains (text))
            found.push_back ("\"" + text.toStdString() + "\" is drawn only in the window");

    for (const auto& text : file.texts)
        if (! window.texts.contains (text))
            found.push_back ("\"" + text.toStdString() + "\" is drawn only from the file");

    if (window.curves.size() != file.curves.size())
        found.push_back (std::to_string (window.curves.size()) + " curves where the file's page draws " + std::to_string (file.curves.size()));

    for (size_t c = 0; c < juce::jmin (window.curves.size(), file.curves.size()); ++c)
    {
        const auto& a = window.curves[c];
        const auto& b = file.curves[c];

        if (a.size() != b.size())
        {
            found.push_back ("curve " + std::to_string (c) + " has " + std::to_string (a.size()) + " points where the file's has " + std::to_string (b.size()));
            continue;
        }

        for (size_t i = 0; i < a.size(); ++i)
        {
            if (a[i].getDistanceFrom (b[i]) > 0.01f)
            {
                found.push_back ("curve " + std::to_string (c) + " point " + std::to_string (i) + " lies at " + a[i].toString().toStdString() + " where the file's lies at " + b[i].toString().toStdString());
                break;
            }
        }
    }

    return found;
}

/** The report file's trace as the road test draws it: the completed trace of its kind holding the report. */
std::unique_ptr<TraceReportSnapshot> snapshotOfReportFile (int focus, const juce::var& report)
{
    auto snapshot = dashboard_test::makeSnapshot (focus, report, true, 1.0f);
    snapshot->testSetKey = testSetKey (focus);
    return snapshot;
}

const char* traceButtonOf (int focus)
{
    for (const auto& spec : traceTypeButtonSpecs())
        if (spec.traceFocus == focus)
            return spec.name;

    return "";
}

/** The processor's window on the display, its own ticks running, as a host opens it. */
std::unique_ptr<BrivolanAudioProcessorEditor> openWindow (BrivolanAudioProcessor& processor, editor_test::CapturedNotices& notices)
{
    auto editor = editor_test::openEditor (processor);
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);
    notices.attach (*editor);
    test_utils::waitForWindowToSettle (*editor);
    return editor;
}

float traceProgressOf (const BrivolanAudioProcessorEditor& editor)
{
    return editor.getDashboard() != nullptr ? editor.getDashboard()->getSnapshot().traceProgress : 0.0f;
}
} // namespace

class WindowDrawsItsReportFile : public ::testing::TestWithParam<WindowTrace>
{
};

TEST_P (WindowDrawsItsReportFile, EveryPageAfterAHostedTraceIsThePageOfTheFile)
{
    if (! test_utils::prepareDisplayForWindows())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    const auto& trace = GetParam();
    lastTraceReportFile().deleteFile();

    BrivolanAudioProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    ASSERT_TRUE (loadFixtureAsTarget (processor, { { "Model", fixtureModelNames()[(int) trace.model] }, { "EQ Gain", trace.eqGainDb } }));

    editor_test::CapturedNotices notices;
    auto editor = openWindow (processor, notices);

    // From here to the end the host calls back in real time with a tone at its input.
    test_utils::PacedHostAudio audio (processor, rate, blockSize);
    editor_test::click (*editor_test::findChild (*editor, traceButtonOf (trace.focus)));
    editor_test::click (*editor_test::findChild (*editor, "Analyze"));
    ASSERT_TRUE (processor.fullTrace().isRunning()) << trace.name;

    if (trace.reopenedMidTrace)
    {
        ASSERT_TRUE (test_utils::waitWhileMessagesRun ([&]
            { return traceProgressOf (*editor) > 0.3f || processor.fullTrace().isComplete(); },
            test_utils::patientWaitMs,
            5));
        editor.reset();
        editor_test::pumpMessages (300);
        editor = openWindow (processor, notices);
    }

    ASSERT_TRUE (test_utils::waitWhileMessagesRun ([&]
        { return processor.fullTrace().isComplete() && lastTraceReportFile().existsAsFile(); },
        test_utils::patientWaitMs,
        5))
        << trace.name;

    // The host plays on after the trace, and the window ticks: its live readings move on.
    test_utils::waitForWindowToSettle (*editor, test_utils::patientWaitMs, 1000);
    EXPECT_TRUE (notices.notices.empty()) << notices.notices[0].text;

    const auto report = juce::JSON::parse (lastTraceReportFile());
    ASSERT_TRUE (report.isObject()) << trace.name;

    auto& window = *editor->getDashboard();
    ASSERT_TRUE (window.getSnapshot().traceComplete) << trace.name;

    BrivolanAudioProcessor another;
    TraceReportDashboard file (another);
    file.targetName = window.targetName;
    file.targetMaker = window.targetMaker;
    file.setShowExplanationCards (window.isShowingExplanationCards());
    // What the trace's end did with the host's output is the window's own, not the report's.
    const auto told = processor.heardOutput().told();
    file.setHeardOutputNote (heardOutputNote (told.outcome, told.outputMode));
    file.updateFromSnapshot (std::move (*snapshotOfReportFile (trace.focus, report)));

    const auto pages = (int) window.buildReportPages().size();
    ASSERT_EQ (pages, (int) file.buildReportPages().size()) << trace.name;
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("window-and-file-pages");
    folder.createDirectory();

    // At the window's first size and at its smallest.
    const auto* limits = editor->getConstrainer();
    ASSERT_NE (limits, nullptr);

    for (const auto& [width, height] : { std::pair { editor->getWidth(), editor->getHeight() }, { limits->getMinimumWidth(), limits->getMinimumHeight() } })
    {
        editor->setSize (width, height);
        file.setSize (window.getWidth(), window.getHeight());
        const auto size = juce::String (width) + "x" + juce::String (height);

        for (int index = 0; index < pages; ++index)
        {
            showPage (window, index);
            showPage (file, index);
            const auto drawnInWindow = drawPage (window);
            const auto drawnFromFile = drawPage (file);
            const auto pageName = juce::String (trace.name) + "-" + size + "-p" + juce::String (index) + "-c" + juce::String (drawnInWindow.chartNumber);

            for (const auto& difference : differences (drawnInWindow, drawnFromFile))
                ADD_FAILURE() << pageName << ": " << difference;

            // For the eye, beside the test program: the window as the screen shows it, and the file's page.
            test_utils::waitForWindowToSettle (*editor, 10000, 100);
            test_utils::writeScreenshot (test_utils::captureScreenArea (editor->getScreenBounds()), "window-and-file-pages/" + pageName + "-window.png");
            juce::FileOutputStream out (folder.getChildFile (pageName + "-file.png"));
            EXPECT_TRUE (out.openedOk() && out.setPosition (0) && out.truncate().wasOk() && juce::PNGImageFormat().writeImageToStream (drawnFromFile.image, out)) << pageName;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EveryTraceType, WindowDrawsItsReportFile, ::testing::ValuesIn (windowTraces), [] (const ::testing::TestParamInfo<WindowTrace>& trace)
    { return juce::String (trace.param.name).replaceCharacter ('-', '_').toStdString(); });
} // namespace window_draws_its_report_file_test
