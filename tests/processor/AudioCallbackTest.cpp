/*
 * Drives the processor's audio callback in tests and checks where the sound goes and what comes
 * out of it. CallbackFixture wraps one processor with a hand-advanced clock and an optional fake
 * plug-in A, which the expected() model treats as halving its input. It also hooks observers that
 * copy channel 0 of what A renders, the intake's reference and measured buffers, and the host
 * output of each run(). Expected signals are rebuilt from the input and the router's probe buffer.
 * The routing, freeze, cost, plug-in B and fade tests use the fixture; the publishing tests drive
 * bare processors to check build cadence, lock handling and concurrent editor access.
 */
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/FakePluginInstance.h"
#include "test_utils/ProcessorParameters.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace audio_callback_test
{
using test_utils::FakeParameterSpec;
using test_utils::FakePluginInstance;
using test_utils::FakePluginLog;

namespace
{
constexpr double rate = 48000.0;
// Every observer copies exactly this many samples, so each buffer given to run() must be at least
// this long; at 48 kHz one block lasts 5.333 ms.
constexpr int blockSize = 256;

// How plug-in A is set up for a case: not installed, installed and rendering, or installed but
// bypassed.
enum class Slot
{
    absent,
    present,
    bypassed
};

/** Which known signal a buffer carries. */
enum class Carries
{
    silence,
    input,
    generator,
    pluginOfInput, // plug-in A's output for the input (half of it)
    pluginOfGenerator // plug-in A's output for the probe
};

// Names a Carries value for failure messages; "?" is reached only by a value outside the enum.
const char* nameOf (Carries c)
{
    switch (c)
    {
        case Carries::silence: return "silence";
        case Carries::input: return "input";
        case Carries::generator: return "generator";
        case Carries::pluginOfInput: return "A(input)";
        case Carries::pluginOfGenerator: return "A(generator)";
    }
    return "?";
}

// What one run() saw on channel 0. It is cleared at the start of each run, so a path that was
// never fed stays empty and fails expectCarries' size check.
struct Observed
{
    std::vector<float> pluginInput, hostOutput, reference, measured;
    bool pluginRendered = false;
};

class CallbackFixture
{
public:
    // The clock hook is set before prepareToPlay, and A is installed after it; a bypassed A is
    // still installed, so it stays in the slot but is marked bypassed.
    explicit CallbackFixture (Slot slot)
    {
        // The meter reads time only from `now`, so costs depend on the fixture's own bookkeeping:
        // run() adds a block's duration and tests may add render time by hand.
        processor.meter().setClockForTesting ([this]
            { return now; });
        processor.prepareToPlay (rate, blockSize);

        if (slot != Slot::absent)
        {
            // The fixture's log is handed to the fake, so setting log->onRender here and in tests
            // hooks into A's renders.
            auto fake = std::make_unique<FakePluginInstance> ("Half", "Tests", std::vector<FakeParameterSpec> {}, log);
            log->spinWhileRendering = false;
            // Set only when A actually renders, which lets the tests tell a bypassed or absent A
            // from a present one.
            log->onRender = [this] (const juce::AudioBuffer<float>& b)
            {
                observed.pluginRendered = true;
                observed.pluginInput.assign (b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples());
            };
            const auto description = fake->getPluginDescription();
            processor.targets().installTarget (std::move (fake), description);
            processor.targets().setTargetBypassed (slot == Slot::bypassed);
        }

        // Records the first blockSize samples of channel 0 of both analysis inputs each time the
        // intake is given a block.
        processor.intake().setObserverForTesting ([this] (const auto& reference, const auto& measured)
            {
            observed.reference.assign (reference.getReadPointer (0), reference.getReadPointer (0) + blockSize);
            observed.measured.assign (measured.getReadPointer (0), measured.getReadPointer (0) + blockSize); });

        // Sets the generator type as a raw parameter value, the choice index cast to float.
        setRaw ("generator_type", (float) generatorSine);
    }

    void setRaw (const char* id, float raw)
    {
        test_utils::setRawParameter (processor.getParameterTree(), id, raw);
    }

    /** One block of `input` through the processor. */
    void run (const juce::AudioBuffer<float>& input)
    {
        // Clears the last block's observations so nothing carries over between runs.
        observed = {};
        // Processes a copy, so the caller's input stays intact for expected() to model against.
        buffer.makeCopyOf (input);
        processor.processBlock (buffer, midi);
        observed.hostOutput.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        // Advances the clock by one block: 1000 * 256 / 48000 = 5.333 ms.
        now += 1000.0 * blockSize / rate;
    }

    // Builds the channel 0 samples a path should carry for `c`. The generator cases read the
    // router's probe as it stands now, so this must be called after the run whose block it models.
    // The plug-in cases scale by 0.5, and silence stays all zeros.
    std::vector<float> expected (Carries c, const juce::AudioBuffer<float>& input) const
    {
        const auto* generator = processor.router().probe().getReadPointer (0);
        const auto* in = input.getReadPointer (0);
        std::vector<float> out ((size_t) blockSize, 0.0f);

        for (int i = 0; i < blockSize; ++i)
        {
            switch (c)
            {
                case Carries::silence: break;
                case Carries::input: out[(size_t) i] = in[i]; break;
                case Carries::generator: out[(size_t) i] = generator[i]; break;
                case Carries::pluginOfInput: out[(size_t) i] = 0.5f * in[i]; break;
                case Carries::pluginOfGenerator: out[(size_t) i] = 0.5f * generator[i]; break;
            }
        }
        return out;
    }

    double now = 100000.0;
    BrivolanAudioProcessor processor;
    std::shared_ptr<FakePluginLog> log = std::make_shared<FakePluginLog>();
    Observed observed;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// One routing row. traceMode is 1 for hosted, 2 for linked generator and 3 for linked recorder;
// outputMode 1 makes a hosted set-up play the generator. The last three Carries fields give what
// the host output, the reference and the measured path must hold.
struct RoutingCase
{
    const char* setUp;
    int traceMode;
    int outputMode;
    bool loudInput; // loud input pauses a hosted, passing-through plug-in A
    Slot slot;
    Carries pluginGets; // only checked when A renders
    Carries hostHears, reference, measured;
    bool scheduleStarted = true; // in a linked role, the user started the schedule
};

// Quiet input sits below the -72 dBFS activity threshold, loud input well above it.
const RoutingCase routingCases[] = {
    { "hosted pass-through", 1, 0, false, Slot::present, Carries::input, Carries::silence, Carries::generator, Carries::pluginOfInput },
    { "hosted pass-through", 1, 0, false, Slot::bypassed, Carries::input, Carries::silence, Carries::generator, Carries::input },
    { "hosted pass-through", 1, 0, false, Slot::absent, Carries::input, Carries::silence, Carries::generator, Carries::input },
    { "hosted generator", 1, 1, true, Slot::present, Carries::generator, Carries::silence, Carries::generator, Carries::pluginOfGenerator },
    { "hosted generator", 1, 1, true, Slot::bypassed, Carries::generator, Carries::silence, Carries::generator, Carries::input },
    { "hosted generator", 1, 1, true, Slot::absent, Carries::generator, Carries::silence, Carries::generator, Carries::input },
    { "hosted paused", 1, 0, true, Slot::present, Carries::input, Carries::pluginOfInput, Carries::input, Carries::pluginOfInput },
    { "hosted loud, A bypassed (no pause)", 1, 0, true, Slot::bypassed, Carries::input, Carries::silence, Carries::generator, Carries::input },
    { "hosted loud, A absent (no pause)", 1, 0, true, Slot::absent, Carries::input, Carries::silence, Carries::generator, Carries::input },
    { "linked generator", 2, 0, true, Slot::present, Carries::generator, Carries::pluginOfGenerator, Carries::generator, Carries::pluginOfGenerator },
    { "linked generator", 2, 0, true, Slot::bypassed, Carries::generator, Carries::generator, Carries::generator, Carries::input },
    { "linked generator", 2, 0, true, Slot::absent, Carries::generator, Carries::generator, Carries::generator, Carries::input },
    { "linked recorder", 3, 0, true, Slot::present, Carries::input, Carries::silence, Carries::input, Carries::pluginOfInput },
    { "linked recorder", 3, 0, true, Slot::bypassed, Carries::input, Carries::silence, Carries::input, Carries::input },
    { "linked recorder", 3, 0, true, Slot::absent, Carries::input, Carries::silence, Carries::input, Carries::input },
    { "linked generator, not started", 2, 0, true, Slot::absent, Carries::input, Carries::input, Carries::silence, Carries::input, false },
    { "linked recorder, not started", 3, 0, true, Slot::absent, Carries::input, Carries::input, Carries::input, Carries::input, false },
};

// Compares sample by sample within 1.0e-7. Its ASSERTs leave only this helper, so the calling test
// still checks its remaining paths and cases.
void expectCarries (const std::vector<float>& actual, const std::vector<float>& expected, const std::string& what)
{
    ASSERT_EQ (actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR (actual[i], expected[i], 1.0e-7f) << what << " at " << i;
}
} // namespace

TEST (AudioCallback, RoutingBySetUpAndPluginState)
{
    // Each row gets a fresh fixture, so no pause, schedule or parameter state leaks between rows.
    for (const auto& c : routingCases)
    {
        CallbackFixture fixture (c.slot);
        fixture.processor.link().forceModeForTesting (c.traceMode);
        fixture.setRaw ("output_mode", (float) c.outputMode);
        const auto linked = c.traceMode == 2 || c.traceMode == 3;

        // Only linked rows whose schedule was started call restartPairSchedule; the two "not
        // started" rows stay idle and pass the input through.
        if (linked && c.scheduleStarted)
            fixture.processor.link().restartPairSchedule(); // the recorder's Analyze

        // A peak of 1.0e-4 is -80 dBFS, under the -72 dBFS threshold; 0.3 is about -10.5 dBFS,
        // well above it.
        const auto input = test_utils::makeNoise (2, blockSize, 11, c.loudInput ? 0.3f : 1.0e-4f);
        fixture.run (input);

        const auto where = std::string (c.setUp) + (c.slot == Slot::present ? ", A present" : c.slot == Slot::bypassed ? ", A bypassed"
                                                                                                                       : ", A absent");
        // In the table this holds only for "hosted paused": hosted, pass-through, loud input and A
        // rendering. A bypassed or absent A under loud input does not pause.
        const auto paused = c.traceMode == 1 && c.outputMode == 0 && c.loudInput && c.slot == Slot::present;
        // The probe must be all zero for the recorder, for a paused hosted set-up, and for a
        // linked role before its schedule starts. The last check of the loop compares this with
        // the probe's magnitude over the block.
        const auto generatorIsSilent = c.traceMode == 3 || paused || (linked && ! c.scheduleStarted);
        EXPECT_EQ (fixture.observed.pluginRendered, c.slot == Slot::present) << where;

        // A's input is checked only when it renders; otherwise pluginInput stays empty.
        if (c.slot == Slot::present)
            expectCarries (fixture.observed.pluginInput, fixture.expected (c.pluginGets, input), where + ": A gets " + nameOf (c.pluginGets));

        expectCarries (fixture.observed.hostOutput, fixture.expected (c.hostHears, input), where + ": host hears " + nameOf (c.hostHears));
        expectCarries (fixture.observed.reference, fixture.expected (c.reference, input), where + ": reference " + nameOf (c.reference));
        expectCarries (fixture.observed.measured, fixture.expected (c.measured, input), where + ": measured " + nameOf (c.measured));

        const auto& generator = fixture.processor.router().probe();
        EXPECT_EQ (generator.getMagnitude (0, 0, blockSize) == 0.0f, generatorIsSilent) << where << ": the recorder and a paused sequence play no probe";
    }
}

// All three cases share one fixture with A absent and quiet input. Each case sets both source
// parameters before its run, so an earlier case's choice cannot remain.
TEST (AudioCallback, ReferenceBusAndMeasuredSourceChoices)
{
    CallbackFixture fixture (Slot::absent);
    fixture.processor.link().forceModeForTesting (1);

    const auto input = test_utils::makeNoise (2, blockSize, 3, 1.0e-4f);
    const std::tuple<int, int, Carries, Carries> cases[] = {
        { 0, 0, Carries::generator, Carries::generator },
        { 1, 1, Carries::input, Carries::input },
        { 2, 2, Carries::input, Carries::input }, // "Sidechain" with the Reference bus off reads the main input
    };

    // Source 0 routes the generator to both paths, and 1 routes the input. Source 2 also reads the
    // input, because the fixture's processor has its Reference bus off.
    for (const auto& [referenceSource, measuredSource, reference, measured] : cases)
    {
        fixture.setRaw ("reference_source", (float) referenceSource);
        fixture.setRaw ("measured_source", (float) measuredSource);
        fixture.run (input);
        expectCarries (fixture.observed.reference, fixture.expected (reference, input), "reference source " + std::to_string (referenceSource));
        expectCarries (fixture.observed.measured, fixture.expected (measured, input), "measured source " + std::to_string (measuredSource));
    }
}

// Loud input with A present in hosted pass-through enters the pause first. Freezing then has to
// keep the host hearing A while publishing nothing and giving the intake no block.
TEST (AudioCallback, FreezeKeepsTheSoundAndPublishesNothing)
{
    CallbackFixture fixture (Slot::present);
    fixture.processor.link().forceModeForTesting (1);
    const auto input = test_utils::makeNoise (2, blockSize, 5, 0.3f);
    fixture.run (input); // enters the pause: the host hears A

    fixture.setRaw ("freeze", 1.0f);
    const auto published = fixture.processor.publishing().getPublishCount();
    auto intakeCalls = 0;
    // Replacing the fixture's intake observer with a counter means any intake call during the
    // frozen run is caught.
    fixture.processor.intake().setObserverForTesting ([&] (const auto&, const auto&)
        { ++intakeCalls; });

    fixture.run (input);
    expectCarries (fixture.observed.hostOutput, fixture.expected (Carries::pluginOfInput, input), "frozen output");
    EXPECT_TRUE (fixture.observed.pluginRendered);
    EXPECT_EQ (fixture.processor.publishing().getPublishCount(), published);
    EXPECT_EQ (intakeCalls, 0);
}

TEST (AudioCallback, CostsFollowTheirSmoothing)
{
    CallbackFixture fixture (Slot::present);
    fixture.processor.link().forceModeForTesting (1);
    // Each of A's renders moves the clock on by 1 ms, so the meter sees a 1 ms render inside a
    // 5.333 ms block.
    fixture.log->onRender = [&] (const auto&)
    { fixture.now += 1.0; }; // each render takes 1 ms

    const auto input = test_utils::makeNoise (2, blockSize, 5, 1.0e-4f);
    fixture.run (input);

    // A 256-sample block at 48 kHz lasts 5.333 ms: a 1 ms render is an 18.75 % load.
    const auto& a = fixture.processor.meter().costOfA();
    // Starting from zero, load smooths by 0.18 per block: 0.18 * 18.75 = 3.375 %. Process time
    // smooths by 0.2 (0.2 * 1 ms), and the peak takes the full 1 ms at once.
    EXPECT_NEAR (a.cpuPercent, 0.18f * 18.75f, 1.0e-4f);
    EXPECT_NEAR (a.processMs, 0.2f, 1.0e-5f);
    EXPECT_NEAR (a.peakMs, 1.0f, 1.0e-5f);

    fixture.run (input);
    // Second block: 3.375 + (18.75 - 3.375) * 0.18 = 6.1425 %, and process time is 0.2 + 0.8 * 0.2
    // = 0.36 ms.
    EXPECT_NEAR (a.cpuPercent, 3.375f + (18.75f - 3.375f) * 0.18f, 1.0e-4f);
    EXPECT_NEAR (a.processMs, 0.2f + 0.8f * 0.2f, 1.0e-5f);

    fixture.log->onRender = nullptr; // now instantaneous
    fixture.run (input);
    // With renders now instantaneous, the 1 ms peak falls to 0.992 ms after one block instead of
    // dropping to zero.
    EXPECT_NEAR (a.peakMs, 0.992f, 1.0e-5f) << "the peak decays";

    fixture.processor.targets().setTargetBypassed (true);
    const auto before = a.cpuPercent;
    fixture.run (input);
    // Bypassing A makes the block count zero load, so the load only decays: before * (1 - 0.18).
    // The meter still records the block's length, and with no B its peak stays at 0.
    EXPECT_NEAR (a.cpuPercent, before * 0.82f, 1.0e-4f) << "a bypassed A counts no load";
    EXPECT_EQ (fixture.processor.meter().lastBlockLength(), blockSize);
    EXPECT_EQ (fixture.processor.meter().costOfB().peakMs, 0.0f);
}

TEST (AudioCallback, PluginBRendersACopyOfAsInputAndLabelsItsPaths)
{
    CallbackFixture fixture (Slot::present);
    fixture.processor.link().forceModeForTesting (1);

    // B's log is separate from A's; its render hook keeps channel 0 of what B receives, to compare
    // with what A received in the same block.
    auto logB = std::make_shared<FakePluginLog>();
    logB->spinWhileRendering = false;
    std::vector<float> bInput;
    logB->onRender = [&] (const juce::AudioBuffer<float>& b)
    { bInput.assign (b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples()); };
    auto fakeB = std::make_unique<FakePluginInstance> ("Other", "Tests", std::vector<FakeParameterSpec> {}, logB);
    const auto description = fakeB->getPluginDescription();
    fixture.processor.targets().installCompare (std::move (fakeB), description);

    const auto input = test_utils::makeNoise (2, blockSize, 9, 1.0e-4f);
    fixture.run (input);
    expectCarries (bInput, fixture.observed.pluginInput, "B gets what A got");
    EXPECT_EQ (fixture.processor.comparison().getResultB().label, "B: Other");
    EXPECT_EQ (fixture.processor.comparison().getResultDifference().label, "Diff: A vs Other");

    // Blocks publish at display rate: play on until one has.
    const auto published = fixture.processor.publishing().getPublishCount();
    // Publishing is throttled to display rate, so the loop keeps playing blocks until the count
    // moves; the snapshot copied out afterwards then comes from one of these blocks.
    while (fixture.processor.publishing().getPublishCount() == published)
        fixture.run (input);

    TraceReportSnapshot copy;
    fixture.processor.publishing().copyOut (copy);
    EXPECT_TRUE (copy.hasPluginB) << "the blocks' publish carries B";
    EXPECT_EQ (copy.pluginBName, "Other");
    EXPECT_EQ (copy.compareB.label, "B: Other");
    EXPECT_EQ (copy.traceMode, 1);
    EXPECT_EQ (copy.blockSize, blockSize);

    // After B is unloaded, one more block must reset the comparison results, which leaves B's
    // label empty.
    fixture.processor.targets().unloadCompare();
    fixture.run (input);
    EXPECT_TRUE (fixture.processor.comparison().getResultB().label.isEmpty()) << "without B both results are reset";
}

TEST (AudioCallback, ALinkedGeneratorsTrackKeepsItsSoundUntilTheStartAndFadesToTheScheduleAndBack)
{
    // The Pitch schedule (a 220 Hz then a 440 Hz sine at -18 dBFS, 4.8 s) on a track playing a
    // 1 kHz tone. A twin whose clock never reaches the schedule's end plays the probe on: the
    // probe the generator's track would have carried had it not ended.
    constexpr float toneAmplitude = 0.25f;
    // 5 ms at 48 kHz: round(5 * 0.001 * 48000) = 240 samples, shorter than one 256-sample block.
    const auto fadeLength = (int) std::round (OutputFade::fadeMs * 0.001 * rate); // 240 samples
    // -18 dB is a gain of about 0.126, the level the expected 220 Hz probe is scaled by.
    const auto probeGain = juce::Decibels::decibelsToGain (-18.0f);
    // Both fixtures get the same blocks. The twin's clock is held back during the schedule, so its
    // output shows the probe as it would have gone on.
    CallbackFixture track (Slot::absent), twin (Slot::absent);

    for (auto* fixture : { &track, &twin })
    {
        fixture->processor.classifier().setMeasurementClassification (measurementProfilePitch, measurementSubtypeNone);
        fixture->processor.link().forceModeForTesting (traceModeLinkedGenerator);
    }

    juce::int64 position = 0;
    // The tone's phase runs on across calls through `position`; each block is made once and fed to
    // both fixtures, so their inputs match.
    const auto toneBlock = [&]
    {
        juce::AudioBuffer<float> tone (2, blockSize);
        for (int i = 0; i < blockSize; ++i)
            for (int c = 0; c < 2; ++c)
                tone.setSample (c, i, toneAmplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) (position + i) / rate));
        position += blockSize;
        return tone;
    };
    const auto expectBlock = [] (const std::vector<float>& heard, const std::function<float (int)>& expected, const char* what)
    {
        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR (heard[(size_t) i], expected (i), 1.0e-5f) << what << " at " << i;
    };
    // Sample 0 gets 239/240 and sample 239 reaches 0; later samples in the block stay at 0.
    const auto fadingOut = [fadeLength] (int i)
    { return juce::jmax (0.0f, 1.0f - (float) (i + 1) / (float) fadeLength); };
    // Sample 0 gets 1/240, and the gain reaches 1 at sample 239 and holds there.
    const auto fadingIn = [fadeLength] (int i)
    { return juce::jmin (1.0f, (float) (i + 1) / (float) fadeLength); };

    // Paired, not started: the track's own sound, sample for sample.
    for (int block = 0; block < 8; ++block)
    {
        const auto tone = toneBlock();
        track.run (tone);
        twin.run (tone);
        ASSERT_EQ (track.observed.hostOutput, std::vector<float> (tone.getReadPointer (0), tone.getReadPointer (0) + blockSize)) << block;
    }

    // The start: the tone fades out over 5 ms, and the probe follows from its first sample.
    const auto startMs = track.now;
    // Both fixtures start their schedules at the same clock time, so their schedule positions stay
    // in step until the twin's clock is held.
    track.processor.link().restartPairSchedule();
    twin.processor.link().restartPairSchedule();
    auto tone = toneBlock();
    track.run (tone);
    twin.run (tone);
    expectBlock (
        track.observed.hostOutput, [&] (int i)
        { return tone.getSample (0, i) * fadingOut (i); },
        "the tone fading out");
    tone = toneBlock();
    track.run (tone);
    twin.run (tone);
    // The probe starts in the block after the fade-out, at phase zero from its first sample: a 220
    // Hz sine at -18 dBFS.
    expectBlock (
        track.observed.hostOutput, [&] (int i)
        { return probeGain * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / rate); },
        "the probe from its start");

    // To the schedule's end: the probe plays on as it was while it fades out, then the tone fades in.
    while (track.now < startMs + 4800.0)
    {
        tone = toneBlock();
        track.run (tone);
        // Each twin run starts no later than 4700 ms into the schedule and adds 5.333 ms, so the
        // twin never reaches the 4800 ms end.
        twin.now = juce::jmin (twin.now, startMs + 4700.0);
        twin.run (tone);
        ASSERT_EQ (track.observed.hostOutput, twin.observed.hostOutput) << "the schedule at " << track.now - startMs << " ms";
    }

    tone = toneBlock();
    track.run (tone);
    twin.run (tone);
    // The track's schedule has now ended. Its probe fades out against the twin's still-playing
    // probe, and the tone fades back in over the next block.
    EXPECT_TRUE (track.processor.probeSource().getSequence().isComplete());
    expectBlock (
        track.observed.hostOutput, [&] (int i)
        { return twin.observed.hostOutput[(size_t) i] * fadingOut (i); },
        "the probe fading out");
    tone = toneBlock();
    track.run (tone);
    expectBlock (
        track.observed.hostOutput, [&] (int i)
        { return tone.getSample (0, i) * fadingIn (i); },
        "the tone fading in");
    tone = toneBlock();
    track.run (tone);
    EXPECT_EQ (track.observed.hostOutput, std::vector<float> (tone.getReadPointer (0), tone.getReadPointer (0) + blockSize)) << "the track's own sound again";
}

// Block lengths include zero, one, an odd 17 and 1000, larger than the 64 given to prepareToPlay.
// Every output sample must be finite at each rate.
TEST (AudioCallback, OddBlockSizesAndRatesStayFinite)
{
    for (auto blockRate : { 44100.0, 96000.0, 192000.0 })
    {
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (blockRate, 64);
        auto fake = std::make_unique<FakePluginInstance> ("Half", "Tests");
        fake->getLog()->spinWhileRendering = false;
        const auto description = fake->getPluginDescription();
        processor.targets().installTarget (std::move (fake), description);

        for (auto n : { 0, 1, 17, 64, 1000 })
        {
            auto buffer = test_utils::makeNoise (2, n, 1, 0.5f);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i))) << blockRate << " " << n;
        }
    }
}

//==============================================================================
TEST (Publishing, BlocksTakenInPublishOncePerDisplayInterval)
{
    // 1600 samples at 48 kHz: 30 builds a second. What a build overran the interval by counts
    // toward the next, so the rate holds whatever the block size.
    ASSERT_EQ (SnapshotPublisher::displayIntervalSamples (rate), 1600);

    // 512-sample blocks against the 1600-sample interval. Three blocks make 1536, too few; the
    // fourth makes 2048, one build, with 448 carried over. Three more give 448 + 1536 = 1984,
    // which is enough for the next build.
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();

    const auto start = processor.publishing().getPublishCount();
    processor.intake().ingestAnalysisBlock (block, block);
    processor.intake().ingestAnalysisBlock (block, block);
    processor.intake().ingestAnalysisBlock (block, block);
    EXPECT_EQ (processor.publishing().getPublishCount(), start) << "1536 samples since the last publish";
    processor.intake().ingestAnalysisBlock (block, block);
    EXPECT_EQ (processor.publishing().getPublishCount(), start + 1) << "2048 samples: a build, 448 over";
    for (int i = 0; i < 3; ++i)
        processor.intake().ingestAnalysisBlock (block, block);
    EXPECT_EQ (processor.publishing().getPublishCount(), start + 2) << "448 + 1536 samples";

    // After a capture reset or a forced publish, the next non-empty block publishes at once
    // whatever was counted before.
    processor.resetCaptureState();
    processor.intake().ingestAnalysisBlock (block, block);
    EXPECT_EQ (processor.publishing().getPublishCount(), start + 3) << "a capture reset lets the next block through at once";

    processor.refreshAndPublish (true);
    processor.intake().ingestAnalysisBlock (block, block);
    EXPECT_EQ (processor.publishing().getPublishCount(), start + 4) << "a forced publish restarts the interval";

    // Zero-length blocks add nothing to the count, so ten of them still leave the interval unmet.
    juce::AudioBuffer<float> empty (2, 0);
    for (int i = 0; i < 10; ++i)
        processor.intake().ingestAnalysisBlock (empty, empty);
    EXPECT_EQ (processor.publishing().getPublishCount(), start + 4) << "empty blocks are not counted";
}

TEST (Publishing, AudioBlocksBuildAtDisplayRateWhateverTheirSize)
{
    struct Case
    {
        int block;
        int builds; // in one second of audio at 48 kHz
    };

    // 30 a second while blocks are no longer than the interval; one per block beyond it.
    for (const auto c : { Case { 64, 30 }, Case { 256, 30 }, Case { 480, 30 }, Case { 512, 30 }, Case { 1600, 30 }, Case { 2048, 24 } })
    {
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, c.block);
        processor.link().forceModeForTesting (traceModeHosted);
        auto buffer = test_utils::makeNoise (2, c.block, 2, 0.2f);
        juce::MidiBuffer midi;

        // All blocks run on one separate thread, and the build count is taken only after a first
        // block has been let through by the capture reset.
        std::thread audio ([&]
            {
            processor.processBlock (buffer, midi); // a capture reset lets the first block through
            const auto start = processor.publishing().getBuildCount();
            for (int done = 0; done < (int) rate; done += c.block)
                processor.processBlock (buffer, midi);
            EXPECT_EQ (processor.publishing().getBuildCount() - start, c.builds) << c.block << "-sample blocks"; });
        audio.join();
    }
}

TEST (Publishing, UnforcedDropsWhileTheLockIsHeldAndForcedWaits)
{
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();

    auto& lock = processor.publishing().getLock();
    const auto start = processor.publishing().getPublishCount();

    // The reset means the next block would publish at once, so holding the publish lock is the
    // only thing that can stop it.
    processor.resetCaptureState();
    lock.enter();
    processor.intake().ingestAnalysisBlock (block, block); // tries once and drops
    EXPECT_EQ (processor.publishing().getPublishCount(), start);

    std::atomic<bool> forcedDone { false };
    std::thread forced ([&]
        {
        processor.refreshAndPublish (true);
        forcedDone = true; });
    // The 50 ms sleep gives the forced publish time to finish had it not been blocked; it must
    // still be waiting on the lock.
    juce::Thread::sleep (50);
    EXPECT_FALSE (forcedDone.load()) << "a forced publish waits for the lock";
    lock.exit();
    forced.join();
    EXPECT_EQ (processor.publishing().getPublishCount(), start + 1);

    // Both the dropped attempt and the forced publish restarted the interval, so one more
    // 256-sample block does not publish.
    processor.intake().ingestAnalysisBlock (block, block);
    EXPECT_EQ (processor.publishing().getPublishCount(), start + 1) << "the dropped attempt reset the count";
}

TEST (Publishing, StressAudioPublishingWhileTheEditorCopiesAndLoads)
{
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (rate, 128);
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    // The audio thread plays blocks nonstop while the main thread installs and unloads A fifty
    // times and copies out snapshots in between. The test passes if this finishes, the audio
    // thread made progress and the last copy carries the prepared rate.
    std::thread audio ([&]
        {
        auto buffer = test_utils::makeNoise (2, 128, 4, 0.2f);
        juce::MidiBuffer midi;
        while (running)
        {
            processor.processBlock (buffer, midi);
            ++blocks;
        } });

    TraceReportSnapshot copy;
    for (int round = 0; round < 50; ++round)
    {
        auto fake = std::make_unique<FakePluginInstance> ("Round", "Tests");
        const auto description = fake->getPluginDescription();
        processor.targets().installTarget (std::move (fake), description);
        for (int i = 0; i < 20; ++i)
            processor.publishing().copyOut (copy);
        processor.targets().unloadTarget();
        processor.publishing().copyOut (copy);
    }

    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (copy.sampleRateHz, (float) rate);
}
} // namespace audio_callback_test
