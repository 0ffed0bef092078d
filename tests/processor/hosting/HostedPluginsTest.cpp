// Plug-in slots A and B, with in-process fakes installed the way a load installs a created instance.
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/FakePluginInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace hosted_plugins_test
{
using test_utils::FakeParameterSpec;
using test_utils::FakePluginInstance;
using test_utils::FakePluginLog;

namespace
{
// Each call gets a fresh log unless one is passed in, so tests that count instances or releases
// can share one log across several instances.
std::unique_ptr<FakePluginInstance> makeFake (const char* name,
    const char* maker = "Fake Works",
    std::vector<FakeParameterSpec> specs = {},
    std::shared_ptr<FakePluginLog> log = std::make_shared<FakePluginLog>())
{
    return std::make_unique<FakePluginInstance> (name, maker, std::move (specs), std::move (log));
}

// The description is read into a local before the move, so it does not depend on the argument
// evaluation order against the unique_ptr being moved from; installTarget then takes ownership of
// the instance.
void installAsA (BrivolanAudioProcessor& processor, std::unique_ptr<FakePluginInstance> fake)
{
    const auto description = fake->getPluginDescription();
    processor.targets().installTarget (std::move (fake), description);
}

// Same as installAsA, but into slot B through installCompare.
void installAsB (BrivolanAudioProcessor& processor, std::unique_ptr<FakePluginInstance> fake)
{
    const auto description = fake->getPluginDescription();
    processor.targets().installCompare (std::move (fake), description);
}

// The publish count, used to tell whether an action published new state.
long long publishSerial (const BrivolanAudioProcessor& processor)
{
    return processor.publishing().getPublishCount();
}

FakeParameterSpec named (const char* name, float value = 0.0f)
{
    FakeParameterSpec s;
    s.name = name;
    s.value = value;
    return s;
}

// Clears the buffer before each block so every block starts silent.
void renderBlocks (BrivolanAudioProcessor& processor, int count, int blockSize = 256)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int i = 0; i < count; ++i)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
}
} // namespace

// An empty A slot is named "None", while an empty B slot has an empty name. Every getter and
// setter returns a neutral value, and unloading empty slots publishes nothing.
TEST (HostedSlots, EmptySlotsReadAsNothingAndUnloadingThemDoesNothing)
{
    BrivolanAudioProcessor processor;

    EXPECT_FALSE (processor.targets().hasTarget());
    EXPECT_FALSE (processor.targets().hasCompare());
    EXPECT_EQ (processor.targets().getTargetName(), "None");
    EXPECT_EQ (processor.targets().getTargetMaker(), "");
    EXPECT_EQ (processor.targets().getCompareName(), "");
    EXPECT_EQ (processor.targets().getCompareMaker(), "");
    EXPECT_TRUE (processor.targets().getParameterSnapshots (96).empty());
    EXPECT_EQ (processor.targets().getParameterText (0, 0.5f), "");
    EXPECT_FALSE (processor.targets().setParameterValue (0, 0.5f));
    EXPECT_FALSE (processor.targets().setParameterFromText (0, "1"));
    EXPECT_EQ (processor.targets().createTargetEditor(), nullptr);
    EXPECT_EQ (processor.targets().createCompareEditor(), nullptr);

    const auto serial = publishSerial (processor);
    processor.targets().unloadTarget();
    processor.targets().unloadCompare();
    EXPECT_EQ (publishSerial (processor), serial);
}

TEST (HostedSlots, InstallingReplacesUnloadingReleasesAndEachPublishes)
{
    BrivolanAudioProcessor processor;
    auto logA = std::make_shared<FakePluginLog>();
    auto logB = std::make_shared<FakePluginLog>();

    auto serial = publishSerial (processor);
    // The maker is trimmed of blanks and tabs: "  Fake Works \t" becomes "Fake Works".
    installAsA (processor, makeFake ("First", "  Fake Works \t", {}, logA));
    EXPECT_GT (publishSerial (processor), serial);
    EXPECT_TRUE (processor.targets().hasTarget());
    EXPECT_EQ (processor.targets().getTargetName(), "First");
    EXPECT_EQ (processor.targets().getTargetMaker(), "Fake Works");

    // Bypass is set here so the replacement can show that it resets it.
    processor.targets().setTargetBypassed (true);
    installAsA (processor, makeFake ("Second", "Other", {}, logA));
    EXPECT_EQ (processor.targets().getTargetName(), "Second");
    EXPECT_FALSE (processor.targets().isTargetBypassed()) << "a new A starts unbypassed";
    EXPECT_EQ (logA->instancesAlive.load(), 1) << "the replaced A is deleted";
    EXPECT_EQ (logA->releaseCalls.load(), 1) << "a replaced A is released before it goes";

    installAsB (processor, makeFake ("Compare", " B Maker ", {}, logB));
    EXPECT_TRUE (processor.targets().hasCompare());
    EXPECT_EQ (processor.targets().getCompareName(), "Compare");
    EXPECT_EQ (processor.targets().getCompareMaker(), "B Maker");
    EXPECT_EQ (processor.targets().getTargetName(), "Second") << "B leaves A alone";

    // Set again so the unload can show that it clears bypass too.
    processor.targets().setTargetBypassed (true);
    serial = publishSerial (processor);
    processor.targets().unloadTarget();
    EXPECT_GT (publishSerial (processor), serial);
    EXPECT_FALSE (processor.targets().hasTarget());
    EXPECT_FALSE (processor.targets().isTargetBypassed());
    EXPECT_EQ (processor.targets().getTargetName(), "None");
    EXPECT_EQ (processor.targets().getTargetMaker(), "");
    // Two releases in all: the A replaced earlier and the A just unloaded.
    EXPECT_EQ (logA->releaseCalls.load(), 2);
    EXPECT_EQ (logA->instancesAlive.load(), 0);
    EXPECT_TRUE (processor.targets().hasCompare());

    processor.targets().unloadCompare();
    EXPECT_FALSE (processor.targets().hasCompare());
    EXPECT_EQ (processor.targets().getCompareName(), "");
    EXPECT_EQ (logB->releaseCalls.load(), 1);
    EXPECT_EQ (logB->instancesAlive.load(), 0);
}

TEST (HostedSlots, EveryInstanceGoesDeactivated)
{
    // Hosts release a plug-in before they delete it, and some plug-ins crash when they are not:
    // however A, B or the mirrored probe instance goes, it is released first.
    auto log = std::make_shared<FakePluginLog>();

    {
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);

        // Installs into A, B and the mirrored probe, all on one log so a single count covers every
        // instance.
        const auto installAll = [&processor, &log]
        {
            installAsA (processor, makeFake ("Target", "Fake Works", {}, log));
            installAsB (processor, makeFake ("Compare", "Fake Works", {}, log));
            processor.targets().installMirroredProbeForTesting (makeFake ("Target", "Fake Works", {}, log));
        };

        installAll();
        installAll(); // each replaced
        processor.targets().unloadTarget();
        processor.targets().unloadCompare();
        processor.targets().installMirroredProbeForTesting (nullptr);
        installAll(); // these go with the processor
        // Three alive: the last A, B and probe. The earlier rounds went through replacement,
        // unloading and the null probe.
        EXPECT_EQ (log->instancesAlive.load(), 3);
    }

    // Destroying the processor deletes the last three, and no instance at any point was deleted
    // while still active.
    EXPECT_EQ (log->instancesAlive.load(), 0);
    EXPECT_EQ (log->deletedWhileActive.load(), 0);
}

TEST (HostedSlots, InstancesFollowTheProcessorsRateAndBlockSize)
{
    auto log = std::make_shared<FakePluginLog>();

    {
        BrivolanAudioProcessor processor;
        installAsA (processor, makeFake ("Early", "Maker", {}, log));
        // Before prepareToPlay, installed instances are prepared at 44100 Hz and 512 samples.
        EXPECT_EQ (log->preparedRate.load(), 44100.0) << "before the host prepares us";
        EXPECT_EQ (log->preparedBlockSize.load(), 512);

        processor.prepareToPlay (48000.0, 256);
        EXPECT_EQ (log->preparedRate.load(), 48000.0);
        EXPECT_EQ (log->preparedBlockSize.load(), 256);

        // An instance installed after prepareToPlay takes the processor's current rate and block
        // size.
        installAsB (processor, makeFake ("Late", "Maker", {}, log));
        EXPECT_EQ (log->preparedRate.load(), 48000.0);
        EXPECT_EQ (log->preparedBlockSize.load(), 256);

        const auto releasesBefore = log->releaseCalls.load();
        processor.releaseResources();
        EXPECT_EQ (log->releaseCalls.load(), releasesBefore + 2) << "A and B are released with us";
    }

    EXPECT_EQ (log->instancesAlive.load(), 0) << "the processor deletes what it hosts";
}

TEST (HostedSlots, ParameterListSkipsMetaParametersAndStopsAtTheCount)
{
    BrivolanAudioProcessor processor;
    std::vector<FakeParameterSpec> specs;

    // 200 controls where every index ending in 3 is meta, so 20 are skipped and 180 can be listed.
    for (int i = 0; i < 200; ++i)
    {
        auto s = named (("Control " + juce::String (i)).toRawUTF8(), 0.25f);
        s.isMeta = i % 10 == 3;
        specs.push_back (s);
    }

    // A 120-character name, a dB display and special flags let the first snapshots check
    // truncation, text tidying, toggles, automation and limiting.
    specs[0].name = juce::String::repeatedString ("x", 120);
    specs[0].label = "dB";
    specs[0].display = [] (float v)
    { return juce::String (-24.0 + 48.0 * v, 3) + " dB"; };
    specs[1].isBoolean = true;
    specs[2].numSteps = 2;
    specs[4].isAutomatable = false;
    specs[5].value = 1.7f;

    installAsA (processor, makeFake ("Many", "Maker", specs));

    const auto list = processor.targets().getParameterSnapshots (96);
    ASSERT_EQ (list.size(), 96u);

    // With indices 3, 13, 23 and so on skipped, the first 96 listed indices are 0, 1, 2, 4, 5 and
    // onward.
    std::vector<int> expectedIndices;
    for (int i = 0; (int) expectedIndices.size() < 96; ++i)
        if (i % 10 != 3)
            expectedIndices.push_back (i);

    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ (list[i].index, expectedIndices[i]);

    // Names are cut to 96 characters. The display "-12.000 dB" for 0.25 is tidied to "-12 dB".
    EXPECT_EQ (list[0].name.length(), 96);
    EXPECT_EQ (list[0].label, "dB");
    EXPECT_EQ (list[0].valueText, "-12 dB");
    EXPECT_FLOAT_EQ (list[0].value, 0.25f);
    EXPECT_FALSE (list[0].isToggle);
    // A boolean parameter and a two-step parameter both count as toggles.
    EXPECT_TRUE (list[1].isToggle);
    EXPECT_TRUE (list[2].isToggle);
    EXPECT_TRUE (list[0].isAutomatable);
    EXPECT_FALSE (list[3].isAutomatable); // index 4: listed although not automatable
    EXPECT_FLOAT_EQ (list[4].value, 1.0f); // index 5, limited

    EXPECT_EQ (processor.targets().getParameterSnapshots (3).size(), 3u);
    EXPECT_TRUE (processor.targets().getParameterSnapshots (0).empty());
    // A limit larger than the list returns all 180 non-meta parameters.
    EXPECT_EQ (processor.targets().getParameterSnapshots (1000).size(), 180u);
}

TEST (HostedSlots, ValuesAreSetAsOneGestureAndReadAsTidyTexts)
{
    // Counts value changes and gesture starts and ends on one parameter.
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool starting) override { ++(starting ? starts : ends); }
        int changes = 0, starts = 0, ends = 0;
    };

    BrivolanAudioProcessor processor;
    auto gain = named ("Gain", 0.5f);
    gain.display = [] (float v)
    { return juce::String (-24.0 + 48.0 * v, 3) + " dB"; };
    auto fake = makeFake ("Fake", "Maker", { gain, named ("Mix", 0.2f) });
    // The pointer is taken before the fake is moved into the processor, which then owns it.
    auto* gainParameter = &fake->parameter (0);
    GestureCounter counter;
    gainParameter->addListener (&counter);
    installAsA (processor, std::move (fake));

    // 0.75 shows 12 dB. 3.0 is limited to 1 and shows 24 dB. Indices outside the two parameters
    // give empty text.
    EXPECT_EQ (processor.targets().getParameterText (0, 0.75f), "12 dB");
    EXPECT_EQ (processor.targets().getParameterText (0, 3.0f), "24 dB");
    EXPECT_EQ (processor.targets().getParameterText (2, 0.5f), "");
    EXPECT_EQ (processor.targets().getParameterText (-1, 0.5f), "");

    // 1.5 is limited to 1.0 and applied inside a single begin/end gesture.
    EXPECT_TRUE (processor.targets().setParameterValue (0, 1.5f));
    EXPECT_EQ (gainParameter->getValue(), 1.0f);
    EXPECT_EQ (counter.starts, 1);
    EXPECT_EQ (counter.ends, 1);

    EXPECT_TRUE (processor.targets().setParameterFromText (0, "-6 dB"));
    EXPECT_FLOAT_EQ (gainParameter->getValue(), 0.375f);
    EXPECT_EQ (processor.targets().getParameterSnapshots (96)[0].valueText, "-6 dB");

    // Unparsable text still returns true but leaves the value, matching the parser's rule that
    // text with no number keeps the current value.
    EXPECT_TRUE (processor.targets().setParameterFromText (0, "loud"));
    EXPECT_FLOAT_EQ (gainParameter->getValue(), 0.375f) << "unparsable text keeps the value";

    EXPECT_FALSE (processor.targets().setParameterValue (2, 0.5f));
    EXPECT_FALSE (processor.targets().setParameterFromText (5, "1"));
    // NaN is refused, and the value stays as it was.
    EXPECT_FALSE (processor.targets().setParameterValue (0, std::nanf ("")));
    EXPECT_FLOAT_EQ (gainParameter->getValue(), 0.375f);

    // The counter is destroyed before the processor that owns the parameter. It must be removed
    // first, or the parameter would keep a dangling listener.
    gainParameter->removeListener (&counter);
}

TEST (HostedSlots, AudioRendersAUnlessBypassedOrGone)
{
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto log = std::make_shared<FakePluginLog>();
    installAsA (processor, makeFake ("Rendered", "Maker", {}, log));

    renderBlocks (processor, 3);
    EXPECT_EQ (log->blocksRendered.load(), 3);

    processor.targets().setTargetBypassed (true);
    renderBlocks (processor, 3);
    EXPECT_EQ (log->blocksRendered.load(), 3);

    processor.targets().setTargetBypassed (false);
    // Each 512-sample block is rendered as two 256-sample pieces and the 100-sample block as one.
    // That makes 3 + 4 + 1 = 8 renders, none larger than 256.
    renderBlocks (processor, 2, 512); // larger than prepared: rendered in prepared-size pieces
    renderBlocks (processor, 1, 100);
    EXPECT_EQ (log->blocksRendered.load(), 8);
    EXPECT_EQ (log->largestBlock.load(), 256);

    processor.targets().unloadTarget();
    renderBlocks (processor, 2);
    EXPECT_EQ (log->blocksRendered.load(), 8);
}

TEST (HostedSlots, EditorsComeFromThePlugInOrAreGeneric)
{
    BrivolanAudioProcessor processor;
    // The final true gives this fake an editor of its own; B's fake has none.
    auto withEditor = std::make_unique<FakePluginInstance> ("Own", "Maker", std::vector<FakeParameterSpec> { named ("Gain") }, std::make_shared<FakePluginLog>(), true);
    auto* instanceA = withEditor.get();
    const auto description = withEditor->getPluginDescription();
    processor.targets().installTarget (std::move (withEditor), description);
    installAsB (processor, makeFake ("Plain", "Maker", { named ("Gain") }));

    auto editorA = processor.targets().createTargetEditor();
    ASSERT_NE (editorA, nullptr);
    EXPECT_EQ (instanceA->getActiveEditor(), editorA.get());
    // A second A editor is refused while the first is still open.
    EXPECT_EQ (processor.targets().createTargetEditor(), nullptr) << "the open editor already has an owner";

    auto editorB = processor.targets().createCompareEditor();
    // B has no editor of its own, so a generic editor is made for it.
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (editorB.get()), nullptr);

    editorA.reset();
    editorB.reset();
    // Once the first editor is gone, A's editor can be created again.
    EXPECT_NE (processor.targets().createTargetEditor(), nullptr);
}

TEST (HostedSlots, AudioNeverRendersAnInstanceBeingReplacedOrDeleted)
{
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    auto log = std::make_shared<FakePluginLog>();

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    // An audio thread renders as fast as it can while this thread swaps and unloads A.
    std::thread audio ([&]
        {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;

        while (running)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            ++blocks;
        } });

    for (int round = 0; round < 100; ++round)
    {
        installAsA (processor, makeFake ("A", "Maker", {}, log));
        installAsA (processor, makeFake ("A'", "Maker", {}, log));

        // Waits for two more blocks so the audio thread renders between rounds.
        for (const auto target = blocks + 2; blocks < target;)
            std::this_thread::yield();

        processor.targets().unloadTarget();
    }

    running = false;
    audio.join();

    // The fake's overlap counter stays zero, some blocks were rendered, and every instance is
    // deleted.
    EXPECT_EQ (log->overlaps.load(), 0);
    EXPECT_GT (log->blocksRendered.load(), 0);
    EXPECT_EQ (log->instancesAlive.load(), 0);
}
} // namespace hosted_plugins_test
