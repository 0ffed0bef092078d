// The linked pair as a user meets it: two instances around the fixture target in a chain that a
// host's audio thread plays in real time, both windows open on the message thread.
#include "ChainInRealTime.h"
#include "FixtureVariants.h"
#include "HostCheck.h"
#include "HostedBrivolan.h"
#include "dashboard/LinkedRoleView.h"
#include "dashboard/TextRecordingContext.h"
#include "dashboard/TraceReportDashboard.h"
#include "editor/BrivolanAudioProcessorEditor.h"
#include "processor/BrivolanAudioProcessor.h"
#include "report/TraceCatalogue.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <thread>

namespace linked_pair_in_real_time_test
{
using dashboard_test::drawnTexts;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double blockMs = blockSize * 1000.0 / rate;

juce::Button* findButton (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            if (auto* button = dynamic_cast<juce::Button*> (child))
                return button;

    return nullptr;
}

/** Runs the message loop (the windows' ticks) until `done` holds or `timeoutMs` has passed; whether it held. */
template <typename Condition>
bool runMessagesUntil (Condition done, double timeoutMs)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();

    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() - start > timeoutMs)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    return true;
}

/** The windows' ticks for `ms` milliseconds. */
void runMessagesFor (double ms)
{
    runMessagesUntil ([]
        { return false; },
        ms);
}

/** The recorder's Comp page figures as its pages read them. */
struct CompFigures
{
    bool available = false;
    double ratio = 0.0, thresholdDb = 0.0;
};

CompFigures compFiguresOf (const TraceReportSnapshot& snapshot)
{
    const auto curve = pairReadingsReport (snapshot)["measured_behavior"]["static_curve"];
    CompFigures figures;
    figures.available = (bool) curve["measurement_available"];

    if (figures.available)
    {
        figures.ratio = (double) curve["ratio_like"];
        figures.thresholdDb = (double) curve["threshold_like_db"];
    }

    return figures;
}

/** Both windows as the user sees them, into the build folder and, where it exists, the photo folder. */
void photograph (BrivolanAudioProcessorEditor& window, const juce::String& name)
{
    window.timerCallback();
    const auto shot = window.createComponentSnapshot (window.getLocalBounds(), false);
    const auto file = test_utils::writeScreenshot (shot, name);
    const juce::File photos ("/work/photos/issue-73");

    if (file.existsAsFile() && photos.isDirectory())
        file.copyFileTo (photos.getChildFile (name));
}
} // namespace

TEST (LinkedPairInRealTime, TheRecorderReadsTheLatentCompressorThroughTheScheduleAndKeepsItsResults)
{
    // Instances of earlier tests in this process count for 1500 ms after their last block.
    std::this_thread::sleep_for (std::chrono::milliseconds (1600));

    // The fixture's latent build (480 samples) compressing at -30 dB, 4:1: the recorder's level
    // curve must line the target's output up with what went in, and keep only the level sweep.
    BrivolanAudioProcessor generator, recorder;
    PluginHost host;
    juce::String error;
    auto target = host.load (test_utils::fixtureBundle (test_utils::FixtureBuild::latent), rate, blockSize, error);
    ASSERT_NE (target, nullptr) << error;

    for (const auto& [name, text] : { std::pair { "Model", "Compressor" }, { "Comp Threshold", "-30" }, { "Comp Ratio", "4" } })
        setParameterFromText (*target, name, text);

    for (auto* processor : std::initializer_list<juce::AudioProcessor*> { &generator, &recorder, target.get() })
        processor->prepareToPlay (rate, blockSize);

    std::unique_ptr<BrivolanAudioProcessorEditor> windows[2];
    windows[0].reset (dynamic_cast<BrivolanAudioProcessorEditor*> (generator.createEditor()));
    windows[1].reset (dynamic_cast<BrivolanAudioProcessorEditor*> (recorder.createEditor()));
    auto& recorderWindow = *windows[1];

    ChainInRealTime chain ({ &generator, target.get(), &recorder }, rate, blockSize);

    ASSERT_TRUE (runMessagesUntil ([&]
        { return generator.link().getMode() == traceModeLinkedGenerator && recorder.link().getMode() == traceModeLinkedRecorder; },
        10000.0));

    // The recorder's Analyze starts the schedule. A trace-type click in the recorder, a second
    // into it: both roles start it over together, from the same moment. Its window then shows
    // the Comp page's static curve.
    auto* analyze = findButton (recorderWindow, "Analyze");
    ASSERT_NE (analyze, nullptr);
    analyze->triggerClick();
    runMessagesFor (1000.0);
    auto* comp = findButton (recorderWindow, "Comp");
    ASSERT_NE (comp, nullptr);
    comp->triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&]
        { return generator.probeSource().getSequence().getStartMs() >= recorder.probeSource().getSequence().getStartMs() - blockMs; },
        5000.0))
        << "the generator did not follow the recorder's restart";
    runMessagesFor (200.0);
    EXPECT_NEAR (generator.probeSource().getSequence().getStartMs(), recorder.probeSource().getSequence().getStartMs(), blockMs);
    auto* nextPage = findButton (*recorderWindow.getDashboard(), ">");
    ASSERT_NE (nextPage, nullptr);
    nextPage->triggerClick();

    // Through the schedule's tone stages, after its level sweep, and after the schedule: ratio
    // and threshold as the compressor's, the latency as the build's once the sweep placed it.
    TraceReportSnapshot snapshot;
    const auto progressOf = [&]
    {
        recorder.publishing().copyOut (snapshot);
        return snapshot.sequenceStarted ? 1.1 : (double) snapshot.sequenceProgress;
    };

    const auto checkCompPage = [&] (const char* when)
    {
        snapshot.traceFocus = traceFocusComp; // the page the recorder's window shows
        const auto figures = compFiguresOf (snapshot);
        ASSERT_TRUE (figures.available) << when;
        EXPECT_NEAR (figures.ratio, 4.0, 0.2) << when;
        EXPECT_NEAR (figures.thresholdDb, -30.0, 1.0) << when;
    };

    ASSERT_TRUE (runMessagesUntil ([&]
        { return progressOf() >= 7.0 / 13.0; },
        60000.0));
    checkCompPage ("during the 1 kHz sine, after the level sweep");
    const auto duringTexts = drawnTexts (*recorderWindow.getDashboard()).joinIntoString (" | ");

    ASSERT_TRUE (runMessagesUntil ([&]
        { return progressOf() >= 12.0 / 13.0; },
        60000.0));
    checkCompPage ("during the two-tone");
    photograph (*windows[0], "linked-generator-before-schedule-end.png");
    photograph (recorderWindow, "linked-recorder-comp-before-schedule-end.png");

    ASSERT_TRUE (runMessagesUntil ([&]
        { return progressOf() > 1.0; },
        60000.0));
    runMessagesFor (1000.0); // the silence after the schedule reaches the recorder's readings
    progressOf();
    checkCompPage ("after the schedule");
    EXPECT_EQ (snapshot.latencyState, latencyMeasured);
    EXPECT_EQ (snapshot.latencySamples, (float) fixtureFixedLatencySamples) << "after the schedule";

    // The log sweep's transfer stays too: at -18 dBFS the compressor takes a steady 6.75 dB off.
    auto pointsKept = 0;
    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
    {
        if (snapshot.frequencyHz[i] < 100.0f || snapshot.frequencyHz[i] > 10000.0f || ! std::isfinite (snapshot.magnitudeDb[i]))
            continue;

        ++pointsKept;
        EXPECT_NEAR (snapshot.magnitudeDb[i], -6.75f, 0.75f) << snapshot.frequencyHz[i] << " Hz";
    }
    EXPECT_GT (pointsKept, 50);

    const auto afterTexts = drawnTexts (*recorderWindow.getDashboard()).joinIntoString (" | ");
    EXPECT_TRUE (afterTexts.contains ("last schedule's results")) << afterTexts;
    photograph (*windows[0], "linked-generator-after-schedule-end.png");
    photograph (recorderWindow, "linked-recorder-comp-after-schedule-end.png");
    EXPECT_TRUE (afterTexts.contains ("Static Transfer Curve")) << afterTexts;
    std::cout << "during: " << duringTexts << "\nafter: " << afterTexts << "\n";

    // The same record on the EQ pages, as the recorder's window draws them for an EQ trace (its
    // trace-type click would start the schedule over): the sweep's response, the latency it placed.
    TraceReportDashboard eqPages (recorder);
    eqPages.setSize (recorderWindow.getDashboard()->getWidth(), recorderWindow.getDashboard()->getHeight());
    auto eqRecord = std::make_unique<TraceReportSnapshot> (snapshot);
    eqRecord->traceFocus = traceFocusEq;
    eqPages.updateFromSnapshot (std::move (*eqRecord));
    findButton (eqPages, ">")->triggerClick();
    runMessagesFor (100.0);
    const auto eqTexts = drawnTexts (eqPages).joinIntoString (" | ");
    EXPECT_TRUE (eqTexts.contains ("Magnitude Response")) << eqTexts;
    EXPECT_FALSE (eqTexts.contains ("The pair has not measured this curve yet.")) << eqTexts;
    const auto eqShot = test_utils::writeScreenshot (eqPages.createComponentSnapshot (eqPages.getLocalBounds(), false), "linked-recorder-eq-page-after-schedule-end.png");
    if (eqShot.existsAsFile() && juce::File ("/work/photos/issue-73").isDirectory())
        eqShot.copyFileTo (juce::File ("/work/photos/issue-73").getChildFile (eqShot.getFileName()));
    std::cout << "EQ page after: " << eqTexts << "\n";
}
} // namespace linked_pair_in_real_time_test
