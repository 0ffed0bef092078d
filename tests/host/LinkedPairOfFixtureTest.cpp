// Two instances in one process around a real target, rendered in chain order as a host would:
// the earlier-created one plays the probe, the later one records and measures the target.
#include "FixtureEq.h"
#include "FixtureTraceRoad.h"
#include "FixtureVariants.h"
#include "HostCheck.h"
#include "HostedBrivolan.h"
#include "PairAroundFixture.h"
#include "analysis/CurveSizes.h"
#include "analysis/LevelCurveAnalysis.h"
#include "dashboard/LinkedRoleView.h"
#include "dashboard/TextRecordingContext.h"
#include "dashboard/TraceReportDashboard.h"
#include "editor/BrivolanAudioProcessorEditor.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <set>

namespace linked_pair_of_fixture_test
{
using dashboard_test::drawnTexts;

namespace
{
/** A click as the framework delivers it, through the message loop. */
void click (juce::Button& button)
{
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

juce::Button* findChild (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            if (auto* button = dynamic_cast<juce::Button*> (child))
                return button;

    return nullptr;
}

bool isSilent (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        if (buffer.getMagnitude (c, 0, buffer.getNumSamples()) != 0.0f)
            return false;
    return true;
}
} // namespace

TEST (LinkedPairOfFixture, GeneratorPlaysTheProbeAndRecorderMeasuresTheTarget)
{
    // Both instances and the sequence clock run on the samples' time, not the wall clock.
    double now = 1000.0;
    PairAroundFixture pair (now, blockSize);
    ASSERT_NE (pair.target, nullptr) << pair.error;
    auto& generator = pair.generator;
    auto& recorder = pair.recorder;
    auto& target = pair.target;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    TraceReportSnapshot snapshot;
    const auto lastBlock = (int) (2.8 * rate / blockSize); // the schedule's log sweep lasts 3 s
    // The sweep starts at 20 Hz: the latency is a figure once the transfer is known up to a quarter
    // of the band, the sweep past 6 kHz 2.48 s into its 3 s (a narrower band places only its own
    // delay); before that the reading shows no figure other than the true one.
    const auto settledBlock = (int) (2.5 * rate / blockSize);
    pair.startSchedule (now);

    for (int block = 0; block <= lastBlock; ++block)
    {
        buffer.clear();
        generator.processBlock (buffer, midi);

        if (block > 0) // the generator follows the recorder's start at its first block
        {
            ASSERT_EQ (generator.link().getMode(), traceModeLinkedGenerator) << block;
            ASSERT_EQ (generator.probeSource().getEffectiveGeneratorType(), 3) << "the schedule opens with a log sweep";
            const auto& probe = generator.router().probe();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ (buffer.getSample (c, i), probe.getSample (c, i)) << "block " << block << " sample " << i;
        }

        target->processBlock (buffer, midi);
        recorder.processBlock (buffer, midi);
        ASSERT_EQ (recorder.link().getMode(), traceModeLinkedRecorder) << block;
        ASSERT_TRUE (isSilent (buffer)) << "the recorder is silent, block " << block;

        recorder.publishing().copyOut (snapshot);
        if (block >= settledBlock || std::isfinite (snapshot.latencySamples))
        {
            ASSERT_EQ (snapshot.latencySamples, 48.0f) << "block " << block;
        }

        now += blockMs;
    }

    EXPECT_GT (generator.router().probe().getMagnitude (0, 0, blockSize), 0.05f) << "a sweep at -18 dB";
    EXPECT_NEAR (generator.probeSource().getSequence().elapsedSeconds (now), (lastBlock + 1) * blockMs / 1000.0, 1.0e-9)
        << "the generator's schedule started at the recorder's Analyze";

    // The recorder holds the generator's latest block and readings.
    const auto& partner = recorder.link().getPartnerWindow();
    const auto& readings = generator.getLiveAnalysis().getReadings();
    ASSERT_TRUE (partner.valid);
    EXPECT_EQ (partner.sampleCount, curveSizes::partnerSamples);
    EXPECT_EQ (partner.readings.measuredRmsDb, readings.measuredRmsReadingDb);
    EXPECT_EQ (partner.readings.measuredPeakDb, readings.measuredPeakReadingDb);
    EXPECT_EQ (partner.readings.dominantFrequencyHz, readings.peakFrequencyReadingHz);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (partner.samples[(size_t) i], generator.router().probe().getSample (0, i)) << i;

    EXPECT_TRUE (snapshot.partnerValid);
    EXPECT_EQ (snapshot.isRecorder, 1);
    EXPECT_NEAR (snapshot.latencyMs, 1.0f, 1.0e-3f);

    expectMagnitudeWithin (snapshot, -6.0f, 0.5f, 100.0f, 10000.0f);
}

TEST (LinkedPairOfFixture, ReadingsHoldAtEveryHostBlockSize)
{
    // A flat -6 dB path of 48 samples (1 ms) read by the recorder while the schedule plays its
    // log sweep and, later, its clean 1 kHz sine.
    struct Reading
    {
        int blockSize;
        float sweepGainDb = 0.0f, sweepLatencyMs = 0.0f, sineThdPercent = 0.0f, sineGainDb = 0.0f;
    };

    std::vector<Reading> readings;
    double now = 1000.0;

    for (const auto size : { 32, 256, 512, 1024, 2048, 4096 })
    {
        now += 2000.0; // the last case's instances are no longer live
        PairAroundFixture pair (now, size);
        ASSERT_NE (pair.target, nullptr) << pair.error;
        pair.startSchedule (now, size);
        auto& generator = pair.generator;
        auto& recorder = pair.recorder;
        auto& target = pair.target;

        juce::AudioBuffer<float> buffer (2, size);
        juce::MidiBuffer midi;
        TraceReportSnapshot snapshot;
        Reading reading { size };
        const auto sizeMs = size * 1000.0 / rate;
        auto sweepRead = false;

        for (auto t = 0.0; t < 8.3;)
        {
            buffer.clear();
            generator.processBlock (buffer, midi);
            target->processBlock (buffer, midi);
            recorder.processBlock (buffer, midi);
            ASSERT_EQ (recorder.link().getMode(), traceModeLinkedRecorder) << size;

            // The level sweep between the log sweep and the sine plays at four times the clock.
            t = generator.probeSource().getSequence().elapsedSeconds (now);
            now += (t >= 3.0 && t < 5.9) ? 4.0 * sizeMs : sizeMs;

            if (! sweepRead && t >= 2.85) // the sweep's last blocks, far above 20 Hz
            {
                recorder.publishing().copyOut (snapshot);
                reading.sweepGainDb = snapshot.gainDb;
                reading.sweepLatencyMs = snapshot.latencyMs;
                sweepRead = true;
            }
        }

        ASSERT_EQ (generator.probeSource().getEffectiveGeneratorType(), 1) << "the schedule's 1 kHz sine";
        recorder.publishing().copyOut (snapshot);
        reading.sineThdPercent = snapshot.thdPercent;
        reading.sineGainDb = snapshot.gainDb;
        readings.push_back (reading);
    }

    for (const auto& r : readings)
    {
        std::cout << "block " << r.blockSize << ": gain " << r.sweepGainDb << " dB, latency " << r.sweepLatencyMs << " ms, sine THD "
                  << r.sineThdPercent << " %, sine gain " << r.sineGainDb << " dB\n";
        EXPECT_NEAR (r.sweepGainDb, -6.02f, 0.05f) << "block " << r.blockSize;
        EXPECT_NEAR (r.sweepLatencyMs, 1.0f, 0.02f) << "block " << r.blockSize;
        EXPECT_LT (r.sineThdPercent, 0.01f) << "block " << r.blockSize;
    }
}

TEST (LinkedPairOfFixture, RecorderReadsEveryStageOfTheScheduleByTheLiveViewsRules)
{
    // A +6 dB bell at 1.4 kHz in the fixture's stereo, latent (480 samples) and mono builds; the
    // mono one as hosts run it in a stereo chain: the other channel left as the generator played
    // it, silenced, or given the mono output too. Through every stage of the schedule (log
    // sweep, level sweep, the 1 and 12 kHz sines, the two-tone, then silence) the recorder shows
    // only what the stage's probe measured, within 0.5 dB of the bell; a latency only as the
    // build's exact one and only under the sweep, which places it; once the sweep has played,
    // the latency; once the schedule has played, the sweep's curve and latency. Each steady tone
    // is drawn at its own frequency (12 kHz and 7 kHz lie between grid points), and an impulse
    // response only under the sweep, which places one, and after it.
    const TargetSettings lateBell { { "Model", "EQ" }, { "EQ Shape", "Bell" }, { "EQ Frequency", "1400" }, { "EQ Gain", "6" }, { "EQ Q", "1" } };
    const auto band = FixtureBiquad::equaliser (FixtureEqShape::bell, 1400.0, 6.0, 1.0, rate);
    const auto truthDb = [&band] (double hz)
    { return 20.0 * std::log10 (std::abs (band.responseAt (hz, rate))); };
    const auto binHz = rate / hopSizes::frame;

    enum class SecondChannel
    {
        asTheHostLeftIt,
        silenced,
        monoOutputCopied
    };

    struct Case
    {
        const char* name;
        test_utils::FixtureBuild build;
        int latency;
        SecondChannel second;
    };

    const Case cases[] {
        { "stereo", test_utils::FixtureBuild::stereo, 0, SecondChannel::asTheHostLeftIt },
        { "latent", test_utils::FixtureBuild::latent, fixtureFixedLatencySamples, SecondChannel::asTheHostLeftIt },
        { "mono, second channel as the host left it", test_utils::FixtureBuild::monoSidechain, 0, SecondChannel::asTheHostLeftIt },
        { "mono, second channel silenced", test_utils::FixtureBuild::monoSidechain, 0, SecondChannel::silenced },
        { "mono, mono output on both channels", test_utils::FixtureBuild::monoSidechain, 0, SecondChannel::monoOutputCopied },
    };

    double now = 1000.0;

    for (const auto& c : cases)
    {
        for (const auto size : { 256, 1024 })
        {
            const auto name = ::testing::Message() << c.name << ", block " << size;
            now += 2000.0; // the last case's instances are no longer live
            PairAroundFixture pair (now, size, lateBell, c.build);
            ASSERT_NE (pair.target, nullptr) << pair.error;
            pair.startSchedule (now, size);

            juce::AudioBuffer<float> buffer (2, size);
            juce::MidiBuffer midi;
            TraceReportSnapshot snapshot;
            std::set<int> stagesChecked;
            std::set<std::pair<int, int>> tonesPlayed, tonesDrawn; // stage and Hz, once it has played half a second
            juce::String fault;
            auto latencyFound = false, keptShown = false;
            const auto note = [&fault] (const juce::String& what)
            {
                if (fault.isEmpty())
                    fault = what;
            };

            const auto probeOf = [&pair]
            { return std::make_pair (pair.generator.probeSource().getEffectiveGeneratorType(), pair.generator.probeSource().getEffectiveGeneratorFrequency()); };
            auto blockProbe = probeOf();

            const auto chainBlock = [&]
            {
                buffer.clear();
                pair.generator.processBlock (buffer, midi);
                blockProbe = probeOf(); // what it played in this block
                pair.target->processBlock (buffer, midi);

                if (c.second == SecondChannel::silenced)
                    buffer.clear (1, 0, size);
                else if (c.second == SecondChannel::monoOutputCopied)
                    buffer.copyFrom (1, 0, buffer, 0, 0, size);

                pair.recorder.processBlock (buffer, midi);
                now += size * 1000.0 / rate;
            };

            for (auto t = 0.0, stageStart = 0.0; t < 14.0;)
            {
                const auto published = pair.recorder.publishing().getPublishCount();
                const auto probeBefore = blockProbe;
                chainBlock();
                t = pair.generator.probeSource().getSequence().elapsedSeconds (now);
                const auto stage = blockProbe.first;
                stageStart = blockProbe != probeBefore ? t : stageStart;

                if (pair.recorder.publishing().getPublishCount() == published || t < 0.5)
                    continue;

                pair.recorder.publishing().copyOut (snapshot);
                stagesChecked.insert (stage);
                const auto at = " (" + juce::String (t, 2) + " s, generator type " + juce::String (stage) + ")";

                if (std::isfinite (snapshot.latencySamples) && snapshot.latencySamples != (float) c.latency)
                    note ("latency " + juce::String (snapshot.latencySamples) + at);

                // Once the schedule has played, the pages keep what its sweep read.
                const auto kept = snapshot.sequenceStarted;
                keptShown = keptShown || kept;

                if (kept && snapshot.latencyState != latencyMeasured)
                    note ("the sweep's latency not kept" + at);

                if (! kept && stage != generatorLogSweep && snapshot.latencyState != latencyUnmeasured)
                    note ("a latency state under a probe that cannot place it" + at);

                latencyFound = latencyFound || (stage == generatorLogSweep && snapshot.latencyState == latencyMeasured);

                const auto drawsImpulse = std::any_of (std::begin (snapshot.impulseResponse), std::end (snapshot.impulseResponse), [] (float v)
                    { return v != 0.0f; });

                if ((kept || stage != generatorLogSweep) && drawsImpulse != kept)
                    note (juce::String (drawsImpulse ? "an impulse" : "no impulse") + at);

                // The tones of the stage, and how far the first sweep has come.
                std::vector<double> tones;
                if (stage == generatorSine || stage == generatorLevelSweep)
                    tones = { (double) blockProbe.second };
                else if (stage == generatorTwoTone)
                    tones = { (double) blockProbe.second, 60.0 };

                const auto sweepFront = 20.0 * std::pow (1000.0, t / 3.0) + 1.5 * binHz;

                for (int i = 0; i < curveSizes::frequencyGrid; ++i)
                {
                    const double hz = snapshot.frequencyHz[i];

                    if (! std::isfinite (snapshot.magnitudeDb[i]))
                        continue;

                    const auto excited = kept                         ? true
                                         : stage == generatorLogSweep ? hz <= sweepFront
                                         : stage == generatorOff      ? false
                                                                      : std::any_of (tones.begin(), tones.end(), [hz, binHz] (double tone)
                                                                     { return std::abs (hz - tone) <= binHz; });

                    if (! excited)
                        note ("a point at " + juce::String (hz, 1) + " Hz" + at);

                    if ((kept || t - stageStart >= 0.5) && std::abs (snapshot.magnitudeDb[i] - truthDb (hz)) > 0.5)
                        note (juce::String (snapshot.magnitudeDb[i] - truthDb (hz), 2) + " dB off at " + juce::String (hz, 1) + " Hz" + at);

                    for (const auto tone : tones)
                        if (! kept && t - stageStart >= 0.5 && std::abs (hz - tone) <= binHz)
                            tonesDrawn.insert ({ stage, juce::roundToInt (tone) });
                }

                for (const auto tone : tones)
                    if (! kept && t - stageStart >= 0.5)
                        tonesPlayed.insert ({ stage, juce::roundToInt (tone) });
            }

            EXPECT_TRUE (fault.isEmpty()) << name << ": " << fault;
            EXPECT_TRUE (latencyFound) << name;
            EXPECT_TRUE (keptShown) << name;
            EXPECT_EQ (stagesChecked, (std::set<int> { 0, 1, 2, 3, 8 })) << name;
            EXPECT_EQ (tonesDrawn, tonesPlayed) << name;
            EXPECT_EQ (tonesPlayed.size(), 5u) << name << ": the level sweep's, the sines' and the two-tone's";
        }
    }
}

namespace
{
/** The edits and gestures of every parameter of an instance, as its VST3 wrapper hears them and passes them to the host. */
struct ParameterMoves : juce::AudioProcessorParameter::Listener
{
    explicit ParameterMoves (juce::AudioProcessor& p)
        : processor (p), moves ((size_t) p.getParameters().size())
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~ParameterMoves() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float) override { note (index); }
    void parameterGestureChanged (int index, bool) override { note (index); }

    void note (int index)
    {
        ++moves[(size_t) index];

        if (index == (int) ParameterIndex::outputMode)
            ++outputModeMovesEver;
    }

    void reset() { std::fill (moves.begin(), moves.end(), 0); }

    juce::StringArray moved() const
    {
        juce::StringArray names;

        for (size_t i = 0; i < moves.size(); ++i)
            if (moves[i] > 0)
                names.add (processor.getParameters()[(int) i]->getName (64));

        return names;
    }

    juce::AudioProcessor& processor;
    std::vector<int> moves;
    int outputModeMovesEver = 0;
};
} // namespace

TEST (LinkedPairOfFixture, TheRecordersWindowNamesItsRoleAndItsAnalyzeStartsTheScheduleAgain)
{
    double now = 1000.0;
    const TargetSettings bellAt1k { { "Model", "EQ" }, { "EQ Shape", "Bell" }, { "EQ Frequency", "1000" }, { "EQ Gain", "6" }, { "EQ Q", "1" } };
    PairAroundFixture pair (now, blockSize, bellAt1k);
    ASSERT_NE (pair.target, nullptr) << pair.error;

    const auto playSeconds = [&] (double seconds)
    { pair.playSeconds (now, seconds); };
    const auto windows = pair.openWindows();

    // What each instance's host hears of its parameters: the wrapper passes on exactly these.
    ParameterMoves generatorMoves (pair.generator), recorderMoves (pair.recorder);

    const auto headerOf = [] (BrivolanAudioProcessorEditor& window)
    {
        window.timerCallback();
        return drawnTexts (*window.getDashboard()).joinIntoString (" | ");
    };

    // The EQ pages: the recorder draws the live response on the first of them. Paired, both wait
    // for the user: the generator's track keeps its own sound.
    click (*findChild (*windows[1], "EQ"));
    playSeconds (0.5);
    EXPECT_TRUE (headerOf (*windows[0]).contains ("waits for the recorder's Analyze")) << headerOf (*windows[0]);
    EXPECT_TRUE (headerOf (*windows[1]).contains ("Analyze starts the schedule")) << headerOf (*windows[1]);
    EXPECT_EQ (pair.generator.probeSource().getEffectiveGeneratorType(), generatorOff);

    auto* analyze = findChild (*windows[1], "Analyze");
    ASSERT_NE (analyze, nullptr);
    ASSERT_TRUE (analyze->isVisible());
    click (*analyze);
    playSeconds (1.5);
    EXPECT_TRUE (headerOf (*windows[0]).contains ("Linked generator")) << headerOf (*windows[0]);
    const auto recorderTexts = headerOf (*windows[1]);
    EXPECT_TRUE (recorderTexts.contains ("Linked recorder")) << recorderTexts;
    EXPECT_TRUE (recorderTexts.contains ("schedule 1")) << recorderTexts; // 11.5% of the 13 s pass
    EXPECT_TRUE (recorderTexts.contains ("Log Sweep")) << recorderTexts;
    EXPECT_FALSE (recorderTexts.contains ("No target loaded")) << recorderTexts;

    // The schedule at its level sweep; Analyze in the recorder starts it over for both.
    playSeconds (2.5);
    ASSERT_EQ (pair.generator.probeSource().getEffectiveGeneratorType(), generatorLevelSweep);
    click (*analyze);
    EXPECT_LT (pair.recorder.probeSource().getSequence().elapsedSeconds (now), 0.01) << "the recorder starts at once";
    playSeconds (3.0 * blockMs / 1000.0);
    EXPECT_LT (pair.generator.probeSource().getSequence().elapsedSeconds (now), 4.0 * blockMs / 1000.0) << "the generator at its next block";
    EXPECT_EQ (pair.generator.probeSource().getEffectiveGeneratorType(), generatorLogSweep);
    EXPECT_FALSE (headerOf (*windows[1]).contains ("Load Target First"));

    // Nothing was borrowed of the recorder's output: no word of giving Output Mode back.
    EXPECT_EQ (pair.recorder.getParameterTree().getParameter ("output_mode")->getValue(), 0.0f);
    EXPECT_FALSE (windows[1]->getDashboard()->getPageStatusLine().contains ("Output Mode")) << windows[1]->getDashboard()->getPageStatusLine();

    // A second request is followed too; the first was not followed twice. The schedule it
    // starts over moves no parameter of either instance: a host records nothing of it.
    playSeconds (1.0);
    generatorMoves.reset();
    recorderMoves.reset();
    click (*analyze);
    playSeconds (3.0 * blockMs / 1000.0);
    EXPECT_LT (pair.generator.probeSource().getSequence().elapsedSeconds (now), 4.0 * blockMs / 1000.0);
    playSeconds (0.5);
    EXPECT_GT (pair.generator.probeSource().getSequence().elapsedSeconds (now), 0.45);
    EXPECT_TRUE (generatorMoves.moved().isEmpty()) << generatorMoves.moved().joinIntoString (", ");
    EXPECT_TRUE (recorderMoves.moved().isEmpty()) << recorderMoves.moved().joinIntoString (", ");
    EXPECT_EQ (generatorMoves.outputModeMovesEver, 0);
    EXPECT_EQ (recorderMoves.outputModeMovesEver, 0);
}

TEST (LinkedPairOfFixture, TheRecordersStaticCurveIsTheCompressorsAndTheScheduleResultsStayAfterIt)
{
    // The fixture compressing at -30 dB, 4:1, in its stereo, latent (480 samples) and mono builds,
    // the mono one with its second channel silent or passing the generator's probe by. Only the
    // level sweep writes the recorder's level curve, lined up by the path's latency: the
    // compressor's ratio and threshold read through the stages after it and once the schedule has
    // played, when the sweep's transfer and latency stay on the pages too. Below its threshold the
    // compressor gives back the probe itself, which must not read as the channel passed by.
    const TargetSettings compressor { { "Model", "Compressor" }, { "Comp Threshold", "-30" }, { "Comp Ratio", "4" } };

    struct Case
    {
        const char* name;
        test_utils::FixtureBuild build;
        int latency;
        bool probeOnSecondChannel = false;
    };

    const Case cases[] {
        { "stereo", test_utils::FixtureBuild::stereo, 0 },
        { "latent", test_utils::FixtureBuild::latent, fixtureFixedLatencySamples },
        { "mono, second channel silent", test_utils::FixtureBuild::monoSidechain, 0 },
        { "mono, probe passed by on the second channel", test_utils::FixtureBuild::monoSidechain, 0, true },
    };

    double now = 1000.0;

    for (const auto& c : cases)
    {
        now += 2000.0; // the last case's instances are no longer live
        PairAroundFixture pair (now, blockSize, compressor, c.build);
        ASSERT_NE (pair.target, nullptr) << pair.error;
        pair.startSchedule (now);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        TraceReportSnapshot snapshot;
        juce::String fault;
        auto checks = 0;

        const auto checkCompPage = [&] (const juce::String& when)
        {
            snapshot.traceFocus = traceFocusComp; // the Comp page
            const auto curve = pairReadingsReport (snapshot)["measured_behavior"]["static_curve"];
            const auto ratio = (double) curve["ratio_like"], threshold = (double) curve["threshold_like_db"];
            ++checks;

            if (fault.isEmpty() && (! (bool) curve["measurement_available"] || std::abs (ratio - 4.0) > 0.2 || std::abs (threshold + 30.0) > 1.0))
                fault = when + ": " + juce::String (ratio, 2) + ":1 above " + juce::String (threshold, 1) + " dB";
        };

        juce::AudioBuffer<float> played (2, blockSize);

        for (auto t = 0.0; t < 14.0; now += blockMs)
        {
            buffer.clear();
            pair.generator.processBlock (buffer, midi);
            played.makeCopyOf (buffer, true);
            pair.target->processBlock (buffer, midi);

            if (c.probeOnSecondChannel)
                buffer.copyFrom (1, 0, played, 1, 0, blockSize);

            pair.recorder.processBlock (buffer, midi);
            t = pair.generator.probeSource().getSequence().elapsedSeconds (now);
            pair.recorder.publishing().copyOut (snapshot);

            if (t >= 6.5)
                checkCompPage (juce::String (c.name) + " at " + juce::String (t, 2) + " s");
        }

        EXPECT_TRUE (fault.isEmpty()) << fault;
        EXPECT_GT (checks, 100) << c.name;
        // Below its threshold the compressor passes the sweep as it is: a latent build's points
        // lie on the diagonal too, not a latency's worth of the sweep's rise below it.
        auto unityPoints = 0;
        for (int k = 0; k < curveSizes::levelCurveBins; ++k)
            if (const auto in = snapshot.levelCurveInputDb[k]; snapshot.levelCurveCoverage[k] >= levelCurveCoveredWeight && in >= -60.0f && in <= -32.0f)
            {
                ++unityPoints;
                EXPECT_NEAR (snapshot.levelCurveOutputDb[k], in, 0.05f) << c.name << " at " << in << " dB in";
            }
        EXPECT_GT (unityPoints, 20) << c.name;
        ASSERT_TRUE (snapshot.sequenceStarted) << c.name << ": the schedule has played";
        EXPECT_EQ (snapshot.latencyState, latencyMeasured) << c.name;
        EXPECT_EQ (snapshot.latencySamples, (float) c.latency) << c.name;
        EXPECT_EQ (linkedRoleHeader (snapshot).state, "last schedule's results") << c.name;

        // At -18 dBFS the compressor takes a steady 6.75 dB off the sweep.
        auto kept = 0;
        for (int i = 0; i < curveSizes::frequencyGrid; ++i)
            if (snapshot.frequencyHz[i] >= 100.0f && snapshot.frequencyHz[i] <= 10000.0f && std::isfinite (snapshot.magnitudeDb[i]))
            {
                ++kept;
                EXPECT_NEAR (snapshot.magnitudeDb[i], -6.75f, 0.75f) << c.name << " at " << snapshot.frequencyHz[i] << " Hz";
            }
        EXPECT_GT (kept, 50) << c.name;
    }
}

TEST (LinkedPairOfFixture, ATraceTypeClickInEitherRoleStartsTheSchedulesOfBothAtOnce)
{
    double now = 1000.0;
    PairAroundFixture pair (now, blockSize);
    ASSERT_NE (pair.target, nullptr) << pair.error;

    const auto playSeconds = [&] (double seconds)
    { pair.playSeconds (now, seconds); };
    const auto windows = pair.openWindows();

    // While the pair waits for its start, a trace-type click starts nothing.
    playSeconds (0.2);
    click (*findChild (*windows[0], "Comp"));
    playSeconds (0.2);
    EXPECT_FALSE (pair.generator.probeSource().linkedSchedulePlays() || pair.recorder.probeSource().linkedSchedulePlays());
    pair.startSchedule (now);

    // What each instance's host hears of its parameters: the wrapper passes on exactly these.
    ParameterMoves generatorMoves (pair.generator), recorderMoves (pair.recorder);

    struct Click
    {
        double after; // seconds of the schedule played before it
        int window;
        const char* button;
    };

    // The first comes under the schedule's 1 kHz sine: none of it may reach the new log sweep's curve.
    for (const auto& [after, window, button] : { Click { 7.0, 1, "Comp" }, Click { 2.0, 0, "EQ" }, Click { 2.0, 1, "Limiter" } })
    {
        const auto name = ::testing::Message() << button << " in the " << (window == 1 ? "recorder" : "generator");
        playSeconds (after);
        auto* typeButton = findChild (*windows[window], button);
        ASSERT_NE (typeButton, nullptr) << name;
        const auto clickedAt = now;
        now += 3.0; // the click comes between two blocks
        click (*typeButton);
        playSeconds (2.0 * blockMs / 1000.0);

        // The partner follows within two blocks (the recorder hands its request over in its next), from the moment of the click.
        for (auto* processor : { &pair.generator, &pair.recorder })
            EXPECT_NEAR (processor->probeSource().getSequence().getStartMs(), clickedAt + 3.0, 1.0e-6) << name;

        playSeconds (0.5);
        EXPECT_NEAR (pair.generator.probeSource().getSequence().elapsedSeconds (now), 0.5 + 2.0 * blockMs / 1000.0, 2.0 * blockMs / 1000.0) << name;

        // Half a second into the log sweep, which has passed 63 Hz.
        TraceReportSnapshot snapshot;
        pair.recorder.publishing().copyOut (snapshot);
        for (int i = 0; i < curveSizes::frequencyGrid; ++i)
            EXPECT_FALSE (snapshot.frequencyHz[i] > 200.0f && std::isfinite (snapshot.magnitudeDb[i]))
                << name << ": a point at " << snapshot.frequencyHz[i] << " Hz, " << snapshot.magnitudeDb[i] << " dB";
    }
}

TEST (LinkedPairOfFixture, TheRecordersPagesJudgeOnlyACurveAndQuoteNoRatioBeyondTheFit)
{
    // The fixture cutting 9 dB at 300 Hz, and limiting at -60 dBFS (flat over the level sweep
    // above -30 dBFS, where the live fit stops at its end, 20:1), between the pair on the
    // samples' clock; the recorder's window on the page that draws its readings (the EQ
    // magnitude, the Comp static curve) read every 0.1 s through the whole schedule and after it.
    // The EQ page never calls the response flat: while a tone gives points it reads the sweep's
    // curve under the sweep's name, and a sweep on its way only the band it has passed. The Comp
    // page never quotes a ratio (the live fit's, smoothed on its way to the end of its range,
    // 20:1, where the fit stopped, is no measurement): the flat curve reads as limiting.
    struct Case
    {
        const char* name;
        TargetSettings settings;
        const char* traceButton;
        int chartNumber;
    };

    const Case cases[] {
        { "cut", { { "Model", "EQ" }, { "EQ Shape", "Bell" }, { "EQ Frequency", "300" }, { "EQ Gain", "-9" }, { "EQ Q", "1" } }, "EQ", 1 },
        { "limiter", { { "Model", "Limiter" }, { "Limiter Ceiling", "-24" }, { "Limiter Ceiling Drop", "36" } }, "Comp", 9 },
    };

    double now = 1000.0;

    for (const auto& c : cases)
    {
        now += 2000.0; // the last case's instances are no longer live
        PairAroundFixture pair (now, blockSize, c.settings);
        ASSERT_NE (pair.target, nullptr) << pair.error;
        const auto windows = pair.openWindows();
        auto& recorder = *windows[1];
        click (*findChild (recorder, c.traceButton));
        recorder.timerCallback();

        auto& dashboard = *recorder.getDashboard();
        const auto pages = dashboard.buildReportPages();
        const auto page = std::find_if (pages.begin(), pages.end(), [&c] (const ReportPage& p)
            { return p.chartNumber == c.chartNumber; });
        ASSERT_NE (page, pages.end()) << c.name;
        dashboard.showPage ((int) (page - pages.begin()));
        pair.startSchedule (now);

        juce::StringArray seen;
        std::set<juce::String> kinds;
        juce::String fault;
        auto cutRead = false, limitingRead = false;

        for (auto t = 0.0; t < 15.0;)
        {
            pair.playSeconds (now, 0.1);
            t = pair.generator.probeSource().getSequence().elapsedSeconds (now);
            recorder.timerCallback();
            const auto sentence = dashboard.getPageCaptionText (dashboard.getCurrentPage()).fromFirstOccurrenceOf ("\n", false, false);
            const auto at = " at " + juce::String (t, 2) + " s: ";
            // Each kind of sentence once, with the figures it first read.
            if (kinds.insert (sentence.retainCharacters ("abcdefghijklmnopqrstuvwxyz ;:()")).second)
                seen.add (juce::String (t, 1) + " s: " + sentence);

            if (c.chartNumber == 1)
            {
                if (sentence.contains ("flat") && fault.isEmpty())
                    fault = "flat" + at + sentence;

                // The grid's points nearest 300 Hz read the bell's -8.99 dB once the sweep has passed them.
                const auto cutDb = sentence.fromFirstOccurrenceOf ("main cut is ", false, false).getDoubleValue();
                cutRead = cutRead || (sentence.contains ("main cut is ") && std::abs (cutDb + 9.0) <= 0.1);
            }
            else
            {
                // Over the limiter's flat curve any ratio read is the live fit's, on its way to or at its end.
                if (sentence.contains ("near ") && fault.isEmpty())
                    fault = "a ratio over a flat curve" + at + sentence;

                limitingRead = limitingRead || sentence.contains ("limiting");
            }
        }

        EXPECT_TRUE (fault.isEmpty()) << c.name << ": " << fault;
        EXPECT_TRUE (c.chartNumber == 1 ? cutRead : limitingRead) << c.name << ": " << seen.joinIntoString ("\n");

        // The sweep's kept curve has a point wherever it passed (from 20 Hz to 20 kHz), the
        // cut's flanks too, where the latency it follows moves with the band's group delay.
        if (c.chartNumber == 1)
        {
            TraceReportSnapshot snapshot;
            pair.recorder.publishing().copyOut (snapshot);
            ASSERT_EQ (snapshot.keptCurveProbeType, generatorLogSweep);
            const auto band = FixtureBiquad::equaliser (FixtureEqShape::bell, 300.0, -9.0, 1.0, rate);
            juce::StringArray missing, off;

            for (int i = 0; i < curveSizes::frequencyGrid; ++i)
            {
                const auto hz = (double) snapshot.keptFrequencyHz[i];
                const auto db = snapshot.keptMagnitudeDb[i];

                if (! std::isfinite (db))
                    missing.add (juce::String (std::lround (hz)));
                else if (std::abs (db - 20.0 * std::log10 (std::abs (band.responseAt (hz, rate)))) > 0.5)
                    off.add (juce::String (std::lround (hz)) + " Hz: " + juce::String (db, 2) + " dB");
            }

            EXPECT_TRUE (missing.isEmpty()) << "no kept point at (Hz) " << missing.joinIntoString (", ");
            EXPECT_TRUE (off.isEmpty()) << off.joinIntoString (", ");
        }
        std::cout << c.name << ", the sentences read:\n  " << seen.joinIntoString ("\n  ") << "\n";
    }
}
} // namespace linked_pair_of_fixture_test
