/*
 * Tests for the probe sequence: its pure schedule functions (pass lengths, the settings of a
 * linked pass at a given time, and picking a time-based subtype from scores), then the
 * ProbeSequence clock. The clock is driven by millisecond timestamps through updatePause and
 * updateCompletion, and read back through isPaused, getStartMs, elapsedSeconds, isComplete and
 * step. The fixture tests then run the same logic inside the processor. There, a test-owned clock,
 * a fixed noise seed and a 48 kHz preparation make the generator's output and the sequence timing
 * repeatable.
 */
#include "processor/probe/ProbeSequence.h"
#include "processor/BrivolanAudioProcessor.h"

#include "test_utils/ProcessorParameters.h"

#include <gtest/gtest.h>

#include <tuple>

namespace probe_sequence_test
{
namespace
{
// Short aliases for the profile constants so the case tables below stay in readable columns.
constexpr int eq = measurementProfileEq, dynamics = measurementProfileDynamics, timeBased = measurementProfileTimeBased, pitch = measurementProfilePitch,
              modulation = measurementProfileModulation, restoration = measurementProfileRestoration, spatial = measurementProfileSpatial;
// The tables also pass a bare subtype 3, which is used as it stands alongside these three.
constexpr int delay = measurementSubtypeDelay, reverb = measurementSubtypeReverb, noSubtype = measurementSubtypeNone;

// Hosted mode, plugin A active and output mode 0 is the only combination under which a loud input
// pauses a sequence (see OnlyAHostedPassingThroughPluginPauses); `playing` sets host playback,
// which pauses at any level.
PauseInputs hostedPassThrough (float levelDb, bool playing = false)
{
    PauseInputs in;
    in.traceMode = traceModeHosted;
    in.pluginAActive = true;
    in.outputMode = 0;
    in.hostPlaying = playing;
    in.inputLevelDb = levelDb;
    return in;
}
} // namespace

// Each row gives the expected pass length. In hosted mode a 0.25 s sweep gives 0.35 s and a 6.0 s
// sweep gives 6.0 s; the linked rows all use a 4.0 s sweep and differ by profile and subtype;
// traceModeNone with the spatial profile gives 13.0 s.
TEST (ProbeSequence, PassLengthsByModeProfileAndSubtype)
{
    struct Case
    {
        int mode;
        float sweepSeconds;
        int profile, subtype;
        double seconds;
    };
    // Row order is mode, sweep seconds, profile, subtype, expected seconds.
    const Case cases[] = {
        { traceModeHosted, 0.25f, timeBased, delay, 0.35 },
        { traceModeHosted, 6.0f, pitch, noSubtype, 6.0 },
        { traceModeLinkedGenerator, 4.0f, timeBased, delay, 6.8 },
        { traceModeLinkedRecorder, 4.0f, timeBased, reverb, 8.0 },
        { traceModeLinkedGenerator, 4.0f, timeBased, 3, 13.0 },
        { traceModeLinkedGenerator, 4.0f, pitch, noSubtype, 4.8 },
        { traceModeLinkedGenerator, 4.0f, modulation, noSubtype, 5.6 },
        { traceModeLinkedGenerator, 4.0f, restoration, noSubtype, 7.2 },
        { traceModeLinkedGenerator, 4.0f, eq, noSubtype, 13.0 },
        { traceModeNone, 4.0f, spatial, noSubtype, 13.0 },
    };

    // The streamed message names the failing row, since one loop checks them all.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (sequenceDurationSeconds (c.mode, c.sweepSeconds, c.profile, c.subtype), c.seconds)
            << "mode " << c.mode << " profile " << c.profile << " subtype " << c.subtype;
}

// Rows probe stretch boundaries. For pitch, t = 2.39 s still gives 220 Hz and t = 2.4 s gives 440
// Hz, so a boundary time belongs to the later stretch. For restoration, 4.9 s is the 60 Hz tone at
// -20 dB and 5.0 s is 1000 Hz. stepSeconds is the length of the matched stretch.
TEST (ProbeSequence, LinkedSchedulesPickTheFirstMatchingStretch)
{
    struct Case
    {
        int profile, subtype;
        double t;
        int analysisMode, type;
        float hz, db, stepSeconds;
    };
    const Case cases[] = {
        { timeBased, delay, 0.0, analysisStatic, generatorImpulse, 900.0f, -18.0f, 3.6f },
        { timeBased, delay, 3.6, analysisStatic, generatorSine, 900.0f, -20.0f, 3.2f },
        { timeBased, reverb, 7.9, analysisStatic, generatorImpulse, 600.0f, -18.0f, 8.0f },
        { pitch, noSubtype, 2.39, analysisHarmonics, generatorSine, 220.0f, -18.0f, 2.4f },
        { pitch, noSubtype, 2.4, analysisHarmonics, generatorSine, 440.0f, -18.0f, 2.4f },
        { modulation, noSubtype, 1.0, analysisHarmonics, generatorSine, 700.0f, -18.0f, 3.0f },
        { modulation, noSubtype, 3.0, analysisHarmonics, generatorSine, 1800.0f, -18.0f, 2.6f },
        { restoration, noSubtype, 0.0, analysisStatic, generatorWhiteNoise, 1000.0f, -18.0f, 2.8f },
        { restoration, noSubtype, 4.9, analysisHarmonics, generatorSine, 60.0f, -20.0f, 2.2f },
        { restoration, noSubtype, 5.0, analysisHarmonics, generatorSine, 1000.0f, -18.0f, 2.2f },
        { eq, noSubtype, 2.9, analysisStatic, generatorLogSweep, 1000.0f, -18.0f, 3.0f },
        { dynamics, noSubtype, 3.0, analysisDynamics, generatorLevelSweep, 1000.0f, -18.0f, 3.0f },
        { 0, noSubtype, 6.0, analysisHarmonics, generatorSine, 1000.0f, -18.0f, 2.5f },
        { timeBased, 3, 8.5, analysisHarmonics, generatorSine, 12000.0f, -18.0f, 2.0f },
        { spatial, noSubtype, 12.0, analysisHarmonics, generatorTwoTone, 7000.0f, -18.0f, 2.5f },
    };

    // Frequencies, levels and step lengths are compared with exact equality, so expected values
    // must be exactly the constants the schedule returns.
    for (const auto& c : cases)
    {
        const auto s = linkedScheduleSettings (c.profile, c.subtype, c.t);
        const auto where = "profile " + std::to_string (c.profile) + " t " + std::to_string (c.t);
        EXPECT_EQ (s.analysisMode, c.analysisMode) << where;
        EXPECT_EQ (s.generatorType, c.type) << where;
        EXPECT_EQ (s.frequencyHz, c.hz) << where;
        EXPECT_EQ (s.levelDb, c.db) << where;
        EXPECT_EQ (s.stepSeconds, c.stepSeconds) << where;
    }
}

// The rows bracket the decision. With no delay score, 0.28 picks reverb and 0.27 keeps delay; with
// delay at 0.30, a 0.04 lead keeps delay while a 0.06 lead picks reverb; all-zero scores and a
// leading delay both give delay.
TEST (ProbeSequence, TimeBasedSubtypeIsDelayUnlessReverbClearlyLeads)
{
    const std::tuple<float, float, int> cases[] = {
        { 0.0f, 0.0f, delay }, { 0.0f, 0.28f, reverb }, { 0.0f, 0.27f, delay }, { 0.30f, 0.34f, delay }, { 0.30f, 0.36f, reverb }, { 0.5f, 0.4f, delay }
    };
    for (const auto& [delayScore, reverbScore, expected] : cases)
        EXPECT_EQ (timeBasedSubtypeFromScores (delayScore, reverbScore), expected) << delayScore << " / " << reverbScore;
}

// Timestamps are in milliseconds. Activity needs a level strictly above -72 dBFS. After the last
// active update at 101100 the pause holds through 102600 (exactly 1500 ms later, inclusive) and
// ends at 102601.
TEST (ProbeSequence, ActivityThresholdAndHold)
{
    ProbeSequence sequence;
    sequence.restart (101000.0);

    sequence.updatePause (hostedPassThrough (-72.0f), 101000.0);
    EXPECT_FALSE (sequence.isPaused()) << "-72 dBFS exactly is not activity";

    sequence.updatePause (hostedPassThrough (-71.9f), 101100.0);
    EXPECT_TRUE (sequence.isPaused());

    sequence.updatePause (hostedPassThrough (-120.0f), 102600.0);
    EXPECT_TRUE (sequence.isPaused()) << "held 1500 ms after the input falls silent";

    sequence.updatePause (hostedPassThrough (-120.0f), 102601.0);
    EXPECT_FALSE (sequence.isPaused());

    // The input is silent here, so only hostPlaying can cause this pause.
    sequence.updatePause (hostedPassThrough (-120.0f, true), 103000.0);
    EXPECT_TRUE (sequence.isPaused()) << "host playback pauses too";
    EXPECT_TRUE (sequence.isHostPlaying());
}

// Activity from 102000 to 112000, plus the 1500 ms hold, keeps the sequence paused until it ends
// at 113600. The whole 11600 ms pause moves the start forward, so at 113600 the elapsed time is
// (113600 - 112600) / 1000 = 1.0 s.
TEST (ProbeSequence, APauseDoesNotCountAsSequenceTime)
{
    ProbeSequence sequence;
    sequence.restart (101000.0);

    sequence.updatePause (hostedPassThrough (-20.0f), 102000.0);
    sequence.updatePause (hostedPassThrough (-20.0f), 112000.0);
    sequence.updatePause (hostedPassThrough (-120.0f), 113500.0);
    sequence.updatePause (hostedPassThrough (-120.0f), 113600.0);
    EXPECT_FALSE (sequence.isPaused());
    EXPECT_DOUBLE_EQ (sequence.getStartMs(), 101000.0 + 11600.0);
    EXPECT_DOUBLE_EQ (sequence.elapsedSeconds (113600.0), 1.0);

    // With a 2.0 s length, 114000 is 1.4 s in and not complete; 114600 is exactly 2.0 s in and
    // completes, so reaching the length counts.
    sequence.updateCompletion (traceModeHosted, 2.0, 114000.0);
    EXPECT_FALSE (sequence.isComplete());
    sequence.updateCompletion (traceModeHosted, 2.0, 114600.0);
    EXPECT_TRUE (sequence.isComplete());

    // A pause that begins after completion leaves the clock alone.
    sequence.updatePause (hostedPassThrough (-20.0f), 115000.0);
    // After completion, neither the start of the activity nor the end of its hold moves the start
    // time.
    sequence.updatePause (hostedPassThrough (-120.0f), 120000.0);
    EXPECT_DOUBLE_EQ (sequence.getStartMs(), 112600.0);
}

// Each variant changes one field of the pausing base: output mode 1, no active plugin, or a linked
// mode. At -10 dB the base would pause.
TEST (ProbeSequence, OnlyAHostedPassingThroughPluginPauses)
{
    auto generatorOutput = hostedPassThrough (-10.0f);
    generatorOutput.outputMode = 1;
    auto noPlugin = hostedPassThrough (-10.0f);
    noPlugin.pluginAActive = false;
    auto linked = hostedPassThrough (-10.0f);
    linked.traceMode = traceModeLinkedGenerator;

    // A fresh sequence per variant keeps earlier pause state from leaking into the next check.
    for (const auto& in : { generatorOutput, noPlugin, linked })
    {
        ProbeSequence sequence;
        sequence.restart (1000.0);
        sequence.updatePause (in, 1000.0);
        EXPECT_FALSE (sequence.isPaused());
    }
}

// The linked pass starts at 1000 ms with a 4.8 s length, so it ends at 5800. At 5700 it is 4.7 s
// in.
TEST (ProbeSequence, CompletionAndStepsInTheLinkedRoles)
{
    ProbeSequence sequence;
    sequence.startLinkedPass (1000.0);

    EXPECT_EQ (sequence.step (traceModeLinkedGenerator, 4.8, 5700.0), 0);
    sequence.updateCompletion (traceModeLinkedGenerator, 4.8, 5700.0);
    EXPECT_FALSE (sequence.isComplete());

    // Even long past the end, traceModeNone leaves completion unset.
    sequence.updateCompletion (traceModeNone, 4.8, 9000.0);
    EXPECT_FALSE (sequence.isComplete()) << "never without a mode";

    sequence.updateCompletion (traceModeLinkedGenerator, 4.8, 5800.0);
    EXPECT_TRUE (sequence.isComplete());
    EXPECT_EQ (sequence.step (traceModeLinkedGenerator, 4.8, 30000.0), 1);
    EXPECT_EQ (sequence.step (traceModeNone, 4.8, 30000.0), 0);
    // The sequence is already complete here, yet the hosted step at 5700 is still 0. The step goes
    // by elapsed time and mode, not by the completion flag.
    EXPECT_EQ (sequence.step (traceModeHosted, 4.8, 5700.0), 0);
    EXPECT_EQ (sequence.step (traceModeHosted, 4.8, 5800.0), 1);
}

TEST (ProbeSequence, ALinkedPassPlaysOnlyFromTheUsersStartToItsEnd)
{
    ProbeSequence sequence;
    sequence.restart (1000.0);
    // Completion is updated before the flags are read, so each tuple reflects nowMs.
    const auto state = [&] (double nowMs)
    {
        sequence.updateCompletion (traceModeLinkedRecorder, 4.8, nowMs);
        return std::tuple { sequence.linkedPassPlays(), sequence.isWaitingForStart(), sequence.isComplete(), sequence.step (traceModeLinkedRecorder, 4.8, nowMs) };
    };
    using State = std::tuple<bool, bool, bool, int>; // plays, waits, complete, step

    // restart alone never lets a linked recorder pass play, however much time passes.
    EXPECT_EQ (state (30000.0), (State { false, true, false, 0 })) << "never started: no pass, however long";
    sequence.restart (30000.0);
    EXPECT_EQ (state (31000.0), (State { false, true, false, 0 })) << "a capture reset starts nothing";

    // This pass starts at 40000 with a 4.8 s length, so 44700 is inside it and 44800 is its end.
    sequence.startLinkedPass (40000.0);
    EXPECT_EQ (state (44700.0), (State { true, false, false, 0 }));
    EXPECT_EQ (state (44800.0), (State { false, false, true, 1 })) << "over after its length";

    sequence.restart (50000.0);
    EXPECT_EQ (state (60000.0), (State { false, true, false, 0 })) << "a pass that has played waits for the next start";

    sequence.startLinkedPass (60000.0);
    // awaitLinkedStart after a start puts the sequence back to waiting without playing.
    sequence.awaitLinkedStart(); // the pair formed anew
    EXPECT_EQ (state (61000.0), (State { false, true, false, 0 }));
}

//==============================================================================
class ProcessorGeneratorTest : public ::testing::Test
{
protected:
    // The meter's clock returns the `now` field, so tests advance time by changing `now`. A fixed
    // noise seed keeps noise output repeatable.
    void SetUp() override
    {
        processor.meter().setClockForTesting ([this]
            { return now; });
        processor.probeSource().setNoiseSeedForTesting (5);
        processor.prepareToPlay (48000.0, 512);
    }

    void setRaw (const char* id, float raw)
    {
        test_utils::setRawParameter (processor.getParameterTree(), id, raw);
    }

    // The starting test time in milliseconds; it stays fixed unless a test changes it.
    double now = 100000.0;
    BrivolanAudioProcessor processor;
};

// The expected gain is 10^(-6/20) ≈ 0.501, and at 48 kHz a 1500 Hz sine repeats every 32 samples.
// The second channel must match the first exactly.
TEST_F (ProcessorGeneratorTest, HostedSineFillsEveryChannelAtTheSetFrequencyAndLevel)
{
    processor.link().forceModeForTesting (traceModeHosted);
    setRaw ("generator_type", generatorSine);
    setRaw ("generator_frequency", 1500.0f);
    setRaw ("generator_level_db", -6.0f);

    processor.router().renderProbe (2, 512);
    const auto& buffer = processor.router().probe();
    const auto gain = std::pow (10.0f, -6.0f / 20.0f);

    for (int i = 0; i < 512; ++i)
    {
        const auto expected = gain * (float) std::sin (juce::MathConstants<double>::twoPi * 1500.0 * i / 48000.0);
        ASSERT_NEAR (buffer.getSample (0, i), expected, 1.0e-4) << i;
        ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i)) << i;
    }
}

// Without a trace mode nothing plays, whatever the parameter says. In hosted mode the parameter
// plays as set.
TEST_F (ProcessorGeneratorTest, TypeInForceByTraceMode)
{
    setRaw ("generator_type", generatorPinkNoise);
    EXPECT_EQ (processor.probeSource().getEffectiveGeneratorType(), generatorOff) << "no set-up plays nothing";

    processor.link().forceModeForTesting (traceModeHosted);
    EXPECT_EQ (processor.probeSource().getEffectiveGeneratorType(), generatorPinkNoise);

    processor.link().forceModeForTesting (traceModeLinkedRecorder);
    // The recorder's settings follow the linked schedule from its start, though its effective type
    // stays off.
    processor.link().restartPairSchedule(); // the recorder's Analyze
    EXPECT_EQ (processor.probeSource().getEffectiveGeneratorType(), generatorOff) << "the recorder follows the schedule but plays nothing";
    EXPECT_EQ (processor.probeSource().getEffectiveGeneratorSettings().generatorType, generatorLogSweep);

    processor.link().forceModeForTesting (traceModeLinkedGenerator);
    EXPECT_EQ (processor.probeSource().getEffectiveGeneratorType(), generatorOff) << "a pair just formed plays nothing until the user starts it";
    processor.link().restartPairSchedule();
    EXPECT_EQ (processor.probeSource().getEffectiveGeneratorType(), generatorLogSweep);
    // 13 s matches the linked eq pass length in the first test, so the pass is over at this point.
    now += 13000.0;
    processor.probeSource().updateSequenceCompletion();
    EXPECT_TRUE (processor.probeSource().getSequence().isComplete());
    EXPECT_EQ (processor.probeSource().getEffectiveGeneratorType(), generatorOff) << "silent once the pass is over";
    EXPECT_EQ (processor.probeSource().getEffectiveGeneratorSettings().stepSeconds, 5.0f);
}

// Reality-check modes 0 to 3 map to eq, dynamics, time-based and profile 3. With profile 3 left
// selected, a 0.25 s sweep gives the same 0.35 s as the hosted row of the first test.
TEST_F (ProcessorGeneratorTest, HostedProfileFollowsTheRealityCheckMode)
{
    processor.link().forceModeForTesting (traceModeHosted);
    const std::pair<int, int> cases[] = { { 0, eq }, { 1, dynamics }, { 2, timeBased }, { 3, 3 } };

    for (const auto& [mode, profile] : cases)
    {
        setRaw ("reality_check_mode", (float) mode);
        EXPECT_EQ (processor.probeSource().getEffectiveMeasurementProfile(), profile) << mode;
    }

    setRaw ("generator_sweep_seconds", 0.25f);
    EXPECT_DOUBLE_EQ (processor.probeSource().getSequenceDuration(), 0.35);
}

// A mode change restarts the sequence at `now`. Forcing the same mode again keeps the old start.
TEST_F (ProcessorGeneratorTest, ChangingTheTraceModeRestartsTheSequence)
{
    processor.link().forceModeForTesting (traceModeLinkedGenerator);
    EXPECT_DOUBLE_EQ (processor.probeSource().getSequence().getStartMs(), now);

    now += 2000.0;
    processor.link().forceModeForTesting (traceModeLinkedGenerator);
    EXPECT_DOUBLE_EQ (processor.probeSource().getSequence().getStartMs(), now - 2000.0) << "no change, no restart";

    processor.link().forceModeForTesting (traceModeNone);
    EXPECT_DOUBLE_EQ (processor.probeSource().getSequence().getStartMs(), now);
}

TEST_F (ProcessorGeneratorTest, PresetsSetTheirThirteenParametersAndPublish)
{
    // The published record carries the trace focus, so a focus changed behind the processor's back shows whether a preset published.
    setRaw ("trace_focus", 4.0f);
    // Preset 4 sets a two-tone probe at 7000 Hz with harmonics analysis, no phase normalisation
    // and no magnitude smoothing.
    processor.probeSource().applyMeasurementPreset (4);
    EXPECT_EQ (processor.getChoiceIndex ("analysis_mode"), analysisHarmonics);
    EXPECT_EQ (processor.getChoiceIndex ("reference_source"), 0);
    EXPECT_EQ (processor.getChoiceIndex ("measured_source"), 1);
    EXPECT_EQ (processor.getChoiceIndex ("generator_type"), generatorTwoTone);
    EXPECT_NEAR (processor.getParameterTree().getRawParameterValue ("generator_frequency")->load(), 7000.0f, 0.5f);
    EXPECT_NEAR (processor.getParameterTree().getRawParameterValue ("generator_sweep_seconds")->load(), 4.0f, 1.0e-4f);
    EXPECT_NEAR (processor.getParameterTree().getRawParameterValue ("analysis_averaging")->load(), 0.88f, 1.0e-4f);
    EXPECT_FALSE (processor.getBoolParameter ("phase_normalize"));
    EXPECT_EQ (processor.getChoiceIndex ("magnitude_smoothing"), 0);

    processor.probeSource().applyMeasurementPreset (3);
    EXPECT_EQ (processor.getChoiceIndex ("reference_source"), 1);
    EXPECT_EQ (processor.getChoiceIndex ("generator_type"), generatorOff);
    EXPECT_FALSE (processor.getBoolParameter ("precision_harmonics"));
    EXPECT_EQ (processor.getChoiceIndex ("magnitude_smoothing"), 1);

    // This copy shows focus 4, which proves a preset published after focus 4 was set.
    TraceReportSnapshot after;
    processor.publishing().copyOut (after);
    EXPECT_EQ (after.traceFocus, 4);
    // Focus 5 is set without publishing; any later publish would show 5 in the record.
    setRaw ("trace_focus", 5.0f);

    // The full saved state is the baseline that out-of-range presets must leave unchanged.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // The six preset names cover indices 0 to 5, so 6 and -1 are both outside them.
    for (auto index : { 6, -1 })
    {
        processor.probeSource().applyMeasurementPreset (index);
        juce::MemoryBlock unchanged;
        processor.getStateInformation (unchanged);
        EXPECT_EQ (unchanged, state) << index;
    }

    TraceReportSnapshot last;
    processor.publishing().copyOut (last);
    EXPECT_EQ (last.traceFocus, 4) << "an unknown preset publishes nothing";

    EXPECT_EQ (measurementPresetNames(), juce::StringArray ({ "Tone Sweep", "Level Sweep", "Color Probe", "Stereo Read", "IMD Probe", "Alias Probe" }));
}
} // namespace probe_sequence_test
