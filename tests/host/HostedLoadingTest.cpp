// Plug-ins A and B loaded into the processor through the real VST3 path, using the fixture target.
#include "HostCheck.h"
#include "TraceRunner.h"
#include "drawing/OpenDialogs.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/DamagedBundles.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <sys/stat.h>

namespace hosted_loading_test
{
namespace
{
// Only a choice that is no bundle is told how to choose one; this build hosts VST3 alone.
const juce::String attempted = "\nAttempted formats: VST3";
// The advice on choosing the .vst3 bundle follows the attempted-formats line. The cases below
// expect it only for a choice that is no bundle, such as an empty folder or a text file. A broken
// bundle instead gets its own reason, and then only `attempted`.
const juce::String vst3Advice = attempted + "\nFor VST3, select the .vst3 bundle itself.";

// Finds a loaded target's parameter by its name in the processor's snapshot list. It returns that
// snapshot's index, or -1 when no snapshot has the name, so a failed ASSERT_EQ shows -1.
// currentText passes the same argument to getParameterSnapshots, so both helpers search the same
// list.
int indexOfParameter (const BrivolanAudioProcessor& processor, const juce::String& name)
{
    for (const auto& snapshot : processor.targets().getParameterSnapshots (96))
        if (snapshot.name == name)
            return snapshot.index;

    return -1;
}

// Returns the value text of the snapshot with this index. When no snapshot has the index it
// returns "(not listed)", so a failed EXPECT_EQ prints a readable word instead of an empty string.
juce::String currentText (const BrivolanAudioProcessor& processor, int index)
{
    for (const auto& snapshot : processor.targets().getParameterSnapshots (96))
        if (snapshot.index == index)
            return snapshot.valueText;

    return "(not listed)";
}

// The fixture bundle's library in its x86_64 Linux folder. Tests load the bundle through this
// file, and OnlyWhatTheLoaderMapsMustBeInTheFile uses its bytes as the source it cuts short.
juce::File fixtureLibrary()
{
    return test_utils::fixtureBundle().getChildFile ("Contents/x86_64-linux/Fixture Target.so");
}

/** Folders and files that are not plug-ins, made once under the test HOME. */
struct NotPlugins
{
    // root is made first because every other entry lives inside it. The broken bundle gets its
    // Contents/x86_64-linux folder before Info.txt is written. That yields a bundle-shaped folder
    // that has no library in it.
    NotPlugins()
    {
        root.createDirectory();
        emptyFolder.createDirectory();
        textFile.replaceWithText ("not a plug-in");
        brokenBundle.getChildFile ("Contents/x86_64-linux").createDirectory();
        fileInBrokenBundle.replaceWithText ("still not a plug-in");
    }

    // Deleting root removes everything the constructor made, also when an ASSERT leaves the test
    // early.
    ~NotPlugins() { root.deleteRecursively(); }

    // Members are initialised in declaration order, so root is set before the paths below are
    // built from it.
    juce::File root = test_utils::testHome().getChildFile ("not-plugins");
    juce::File emptyFolder = root.getChildFile ("Empty Folder");
    juce::File textFile = root.getChildFile ("notes.txt");
    juce::File brokenBundle = root.getChildFile ("Broken.VST3");
    juce::File fileInBrokenBundle = brokenBundle.getChildFile ("Contents/Info.txt");
    // Names the library that is missing. It is named after the bundle, so Broken.VST3 looks for
    // Broken.so. The cases below show that the upper-case extension is still treated as a bundle.
    juce::String brokenBundleReason = "\nThe bundle could not be loaded: its library " + brokenBundle.getFullPathName() + "/Contents/x86_64-linux/Broken.so is missing.";
};
} // namespace

// Loads the fixture as A and then as B in one processor. It checks both names and makers, the
// parameter indices 0 to 2, and text round trips. error starts as "stale", so the test also proves
// that a successful load empties it.
TEST (HostedLoading, FixtureLoadsAsAAndAsBWithItsNamesAndParameters)
{
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::String error = "stale";

    ASSERT_TRUE (processor.targets().loadTargetFromFile (test_utils::fixtureBundle(), error)) << error;
    EXPECT_EQ (error, "");
    EXPECT_EQ (processor.targets().getTargetName(), "Fixture Target");
    EXPECT_EQ (processor.targets().getTargetMaker(), "Fixture Works");

    const auto model = indexOfParameter (processor, "Model");
    const auto gain = indexOfParameter (processor, "Gain");
    const auto delay = indexOfParameter (processor, "Delay");
    // These are ASSERTs because every later step addresses parameters by these indices.
    ASSERT_EQ (model, 0);
    ASSERT_EQ (gain, 1);
    ASSERT_EQ (delay, 2);
    EXPECT_EQ (currentText (processor, model), "Unity");

    EXPECT_TRUE (processor.targets().setParameterFromText (gain, "-6"));
    EXPECT_EQ (currentText (processor, gain), "-6");
    EXPECT_TRUE (processor.targets().setParameterFromText (model, "Gain Delay"));
    EXPECT_EQ (currentText (processor, model), "Gain Delay");
    EXPECT_TRUE (processor.targets().setParameterFromText (delay, "48"));
    EXPECT_EQ (currentText (processor, delay), "48");

    ASSERT_TRUE (processor.targets().loadCompareFromFile (test_utils::fixtureBundle(), error)) << error;
    EXPECT_EQ (processor.targets().getCompareName(), "Fixture Target");
    EXPECT_EQ (processor.targets().getCompareMaker(), "Fixture Works");
    // Gain still reads -6 after B loads, so loading a compare neither resets A nor shares its
    // instance.
    EXPECT_EQ (currentText (processor, gain), "-6") << "B is a separate instance";

    processor.targets().unloadTarget();
    processor.targets().unloadCompare();
    EXPECT_FALSE (processor.targets().hasTarget());
    EXPECT_FALSE (processor.targets().hasCompare());
    // Unloading slots that are already empty must pass without effect.
    processor.targets().unloadTarget();
    processor.targets().unloadCompare();
}

TEST (HostedLoading, AFileInsideABundleLoadsTheBundle)
{
    // Checking the file first makes a broken fixture layout fail here rather than look like a
    // loader fault.
    ASSERT_TRUE (fixtureLibrary().existsAsFile());

    BrivolanAudioProcessor processor;
    juce::String error;
    ASSERT_TRUE (processor.targets().loadTargetFromFile (fixtureLibrary(), error)) << error;
    EXPECT_EQ (processor.targets().getTargetName(), "Fixture Target");
}

// Tries each file that holds no plug-in in both slots. The first pass starts with the slots empty
// and the second with the fixture in both. Each failure must give exactly its expected text and
// leave the slot as it was. An empty A reports "None" as its name, but an empty B reports "".
TEST (HostedLoading, FilesThatHoldNoPluginFailWithTheirTextAndLeaveTheSlots)
{
    const NotPlugins files;
    const auto missing = files.root.getChildFile ("gone.vst3");

    // A missing path gets its own message. The folder and the text file get the bundle advice. The
    // broken bundle and a file inside it both name the bundle, so a file is traced up to its
    // bundle, as in AFileInsideABundleLoadsTheBundle.
    const std::pair<juce::File, juce::String> cases[] = {
        { missing, "The selected plugin file does not exist." },
        { files.emptyFolder, "No hosted plugin description could be created from: " + files.emptyFolder.getFullPathName() + vst3Advice },
        { files.textFile, "No hosted plugin description could be created from: " + files.textFile.getFullPathName() + vst3Advice },
        { files.brokenBundle, "No hosted plugin description could be created from: " + files.brokenBundle.getFullPathName() + files.brokenBundleReason + attempted },
        { files.fileInBrokenBundle, "No hosted plugin description could be created from: " + files.brokenBundle.getFullPathName() + files.brokenBundleReason + attempted },
    };

    for (const auto withPlugins : { false, true })
    {
        BrivolanAudioProcessor processor;
        juce::String error;

        if (withPlugins)
        {
            ASSERT_TRUE (processor.targets().loadTargetFromFile (test_utils::fixtureBundle(), error)) << error;
            ASSERT_TRUE (processor.targets().loadCompareFromFile (test_utils::fixtureBundle(), error)) << error;
        }

        for (const auto& [file, expected] : cases)
        {
            // error is reset before each call, so text left by the previous call cannot pass the
            // check.
            error = "stale";
            EXPECT_FALSE (processor.targets().loadTargetFromFile (file, error));
            EXPECT_EQ (error, expected);
            EXPECT_EQ (processor.targets().hasTarget(), withPlugins);
            EXPECT_EQ (processor.targets().getTargetName(), withPlugins ? "Fixture Target" : "None");

            error = "stale";
            EXPECT_FALSE (processor.targets().loadCompareFromFile (file, error));
            EXPECT_EQ (error, expected);
            EXPECT_EQ (processor.targets().hasCompare(), withPlugins);
            EXPECT_EQ (processor.targets().getCompareName(), withPlugins ? "Fixture Target" : "");
        }

        if (withPlugins)
        {
            // Index 1 is Gain. Setting it proves the A kept through every refused load is still
            // usable.
            EXPECT_TRUE (processor.targets().setParameterFromText (1, "-12")) << "the kept A still works";
            EXPECT_EQ (currentText (processor, 1), "-12");
        }
    }
}

TEST (HostedLoading, BundlesThatDoNotLoadSayWhy)
{
    const auto root = test_utils::testHome().getChildFile ("unloadable");
    // Removes what an earlier run left, so copyDirectoryTo starts from nothing.
    root.deleteRecursively();

    // The fixture's bundle with its library spoilt, and a file where a bundle folder belongs.
    const auto spoilt = root.getChildFile ("Spoilt.vst3");
    ASSERT_TRUE (test_utils::fixtureBundle().copyDirectoryTo (spoilt));
    const auto library = spoilt.getChildFile ("Contents/x86_64-linux/Spoilt.so");
    // The library is renamed to match the bundle (Spoilt.so) and then overwritten with text. The
    // loader therefore finds it where it expects a library but cannot open it.
    ASSERT_TRUE (spoilt.getChildFile ("Contents/x86_64-linux/Fixture Target.so").moveFileTo (library));
    ASSERT_TRUE (library.replaceWithText ("not a library"));
    const auto lone = root.getChildFile ("Lone.vst3");
    ASSERT_TRUE (lone.replaceWithText ("not a bundle"));

    const std::pair<juce::File, juce::String> cases[] = {
        { spoilt, "The bundle could not be loaded: its library " + library.getFullPathName() + " could not be loaded: " + library.getFullPathName() + ": " },
        { lone, "The bundle could not be loaded: it is a file, but a VST3 plug-in here is a bundle folder." },
    };

    BrivolanAudioProcessor processor;

    for (const auto& [bundle, reason] : cases)
    {
        juce::String error;
        EXPECT_FALSE (processor.targets().loadTargetFromFile (bundle, error));
        const auto lines = juce::StringArray::fromLines (error);
        // This is an ASSERT, so lines[1] and lines[2] are never read from a shorter array.
        ASSERT_EQ (lines.size(), 3) << error;
        EXPECT_EQ (lines[0], "No hosted plugin description could be created from: " + bundle.getFullPathName());
        EXPECT_TRUE (lines[1].startsWith (reason)) << lines[1]; // then the loader's own words
        EXPECT_EQ (lines[2], "Attempted formats: VST3") << "no advice on choosing a bundle that was chosen";
    }

    root.deleteRecursively();
}

// Each damaged bundle, plus one holding a foreign-machine library, must be refused within a
// second. This holds whether it is chosen as a file or named in a description. A stays empty, and
// the host check refuses it just as quickly. When a display is available, the message box is also
// saved as a screenshot.
TEST (HostedLoading, BinariesThatCannotBeOpenedAreRefusedWithTheirTrueCause)
{
    const auto root = test_utils::testHome().getChildFile ("binaries");
    root.deleteRecursively();
    auto cases = test_utils::makeDamagedBundles (root);

    // A 64-bit ELF header of an ARM64 shared object: the loader would say the file does not exist.
    const auto otherMachine = root.getChildFile ("Other Machine.vst3");
    ASSERT_TRUE (test_utils::fixtureBundle().copyDirectoryTo (otherMachine));
    const auto otherLibrary = otherMachine.getChildFile ("Contents/x86_64-linux/Other Machine.so");
    // With the fixture's library gone, the foreign header is the only library file the bundle
    // holds.
    ASSERT_TRUE (otherMachine.getChildFile ("Contents/x86_64-linux/Fixture Target.so").deleteFile());
    unsigned char header[64] = { 0x7f, 'E', 'L', 'F', 2, 1, 1 };
    header[16] = 3; // a shared object
    header[18] = 183; // ARM64
    ASSERT_TRUE (otherLibrary.replaceWithData (header, sizeof (header)));
    cases.push_back ({ "other machine", otherMachine, otherLibrary, "its library " + otherLibrary.getFullPathName() + " is built for ARM64 (AArch64), not for this computer (x86-64)" });

    // The real fixture's description, taken from the VST3 format's scan. Each description load
    // below differs from a good one only in fileOrIdentifier.
    juce::PluginDescription fixture;
    {
        juce::OwnedArray<juce::PluginDescription> found;
        juce::VST3PluginFormat().findAllTypesForFile (found, test_utils::fixtureBundle().getFullPathName());
        ASSERT_FALSE (found.isEmpty());
        fixture = *found.getFirst();
    }

    BrivolanAudioProcessor processor;

    for (const auto& c : cases)
    {
        // Chosen as a file, and named by a description: refused at once either way, A left as it was.
        juce::String error;
        // The timer starts before both loads, so the one-second bound further down covers the file
        // choice and the description load together.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE (processor.targets().loadTargetFromFile (c.bundle, error));
        EXPECT_TRUE (error.startsWith ("No hosted plugin description could be created from: " + c.bundle.getFullPathName() + "\nThe bundle could not be loaded: ")) << error;
        EXPECT_TRUE (test_utils::holdsCause (error, c.cause + "." + attempted)) << c.what << ": " << error;

        auto description = fixture;
        description.fileOrIdentifier = c.bundle.getFullPathName();
        EXPECT_FALSE (processor.targets().loadTarget (description, error));
        // Through a description, the text has a different prefix and no attempted-formats line
        // after the cause.
        EXPECT_TRUE (error.startsWith ("The plugin could not be loaded: ") && test_utils::holdsCause (error, c.cause + ".")) << c.what << ": " << error;
        EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(), 1.0) << c.what;
        EXPECT_FALSE (processor.targets().hasTarget());

        // The runner's check refuses it as the trace path does, at once: a pipe does not hold it.
        const auto checkStart = std::chrono::steady_clock::now();
        const auto check = runHostCheck (c.bundle);
        EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - checkStart).count(), 1.0) << c.what;
        EXPECT_FALSE (check.passed) << c.what;
        EXPECT_TRUE (test_utils::holdsCause (check.lines.joinIntoString ("\n"), "The bundle could not be loaded: " + c.cause + ".")) << c.what << ": " << check.lines.joinIntoString ("\n");

        // The box the window shows it in, its icon whole.
        if (test_utils::prepareDisplayForWindows())
        {
            // This load runs again only to get the file-choice text back. The description load
            // above overwrote error with its own wording.
            processor.targets().loadTargetFromFile (c.bundle, error);
            const auto box = OpenDialogs::makeMessageBox (juce::MessageBoxIconType::WarningIcon, "Hosted Plugin Load Failed", error);
            // The name comes from c.what with spaces turned into hyphens; "other machine" gives
            // notice-load-failed-other-machine.png.
            test_utils::writeScreenshot (box->createComponentSnapshot (box->getLocalBounds(), false), "notice-load-failed-" + juce::String (c.what).replaceCharacter (' ', '-') + ".png");
        }
    }

    root.deleteRecursively();
}

// A first cut at 4096 bytes fails, and its error gives the byte where the loadable segments end. A
// cut one byte short of that must fail, and a cut exactly there must load.
TEST (HostedLoading, OnlyWhatTheLoaderMapsMustBeInTheFile)
{
    // The library cut where its loadable segments end still loads (what follows is for
    // debuggers and linkers); one byte less is refused.
    const auto root = test_utils::testHome().getChildFile ("segment-ends");
    root.deleteRecursively();
    juce::MemoryBlock whole;
    ASSERT_TRUE (fixtureLibrary().loadFileAsData (whole));

    // Each copy is named by its size, and its library is renamed to match. For example, cutAt
    // (4096) writes the first 4096 bytes to "Cut 4096.vst3/Contents/x86_64-linux/Cut 4096.so".
    const auto cutAt = [&] (size_t size)
    {
        const auto bundle = root.getChildFile ("Cut " + juce::String ((juce::int64) size) + ".vst3");
        EXPECT_TRUE (test_utils::fixtureBundle().copyDirectoryTo (bundle));
        EXPECT_TRUE (bundle.getChildFile ("Contents/x86_64-linux/Fixture Target.so").deleteFile());
        EXPECT_TRUE (bundle.getChildFile ("Contents/x86_64-linux/" + bundle.getFileNameWithoutExtension() + ".so").replaceWithData (whole.getData(), size));
        return bundle;
    };

    BrivolanAudioProcessor processor;
    juce::String error;
    ASSERT_FALSE (processor.targets().loadTargetFromFile (cutAt (4096), error));
    // If the phrase is absent, fromFirstOccurrenceOf yields an empty string, the value becomes 0,
    // and the ASSERT_GT below fails.
    const auto segmentsEnd = (size_t) error.fromFirstOccurrenceOf ("segments end at byte ", false, false).getLargeIntValue();
    // These bounds make sure the 4096 cut falls inside the segments and that the file has bytes
    // past them. Otherwise the cuts below would prove nothing.
    ASSERT_GT (segmentsEnd, 4096u) << error;
    ASSERT_LT (segmentsEnd, whole.getSize());

    EXPECT_FALSE (processor.targets().loadTargetFromFile (cutAt (segmentsEnd - 1), error));
    EXPECT_TRUE (error.contains ("is cut short or damaged")) << error;
    EXPECT_TRUE (processor.targets().loadTargetFromFile (cutAt (segmentsEnd), error)) << error;
    EXPECT_EQ (processor.targets().getTargetName(), "Fixture Target");

    processor.targets().unloadTarget();
    root.deleteRecursively();
}

// Runs the command-line runner as a child process, with check and then trace, on each damaged
// bundle. check must exit with 1 and trace with traceRunFailed, and both must print the cause. A
// runner killed by a signal would not give these codes.
TEST (HostedLoading, TheRunnerRefusesDamagedBundlesAndLives)
{
    // As a user runs it: a library that kills its process would end the runner with a signal.
    const auto root = test_utils::testHome().getChildFile ("runner-binaries");
    root.deleteRecursively();

    for (const auto& c : test_utils::makeDamagedBundles (root))
    {
        const struct
        {
            juce::StringArray arguments;
            juce::uint32 exitCode;
        } runs[] = {
            { { BRIVOLAN_RUN_PATH, "check", c.bundle.getFullPathName() }, 1 },
            { { BRIVOLAN_RUN_PATH, "trace", c.bundle.getFullPathName(), "comp" }, (juce::uint32) traceRunFailed },
        };

        for (const auto& run : runs)
        {
            juce::ChildProcess runner;
            ASSERT_TRUE (runner.start (run.arguments));
            // The output is read before waiting, so it is available for the failure messages. The
            // wait is bounded at 60 seconds.
            const auto output = runner.readAllProcessOutput();
            ASSERT_TRUE (runner.waitForProcessToFinish (60000)) << c.what << ": " << run.arguments[1];
            EXPECT_EQ (runner.getExitCode(), run.exitCode) << c.what << ": " << run.arguments[1] << "\n"
                                                           << output;
            EXPECT_TRUE (test_utils::holdsCause (output, "The bundle could not be loaded: " + c.cause + ".")) << c.what << ": " << output;
        }
    }

    root.deleteRecursively();
}

// Descriptions in other formats are refused in both slots, with a message naming the slot.
// AudioUnit and AU give the framework's text. A description pointing at the broken bundle reports
// its missing library. Afterwards both slots are empty, and the unchanged fixture description
// loads with error emptied.
TEST (HostedLoading, DescriptionsAreCheckedForTheirFormat)
{
    juce::PluginDescription fixture;
    {
        juce::OwnedArray<juce::PluginDescription> found;
        juce::VST3PluginFormat().findAllTypesForFile (found, test_utils::fixtureBundle().getFullPathName());
        ASSERT_FALSE (found.isEmpty());
        fixture = *found.getFirst();
    }

    const NotPlugins files;
    auto withFormat = [&] (const juce::String& format)
    {
        auto description = fixture;
        description.pluginFormatName = format;
        return description;
    };
    auto brokenFile = fixture;
    brokenFile.fileOrIdentifier = files.brokenBundle.getFullPathName();
    const auto brokenLibraryMissing = "The plugin could not be loaded: its library " + files.brokenBundle.getFullPathName() + "/Contents/x86_64-linux/Broken.so is missing.";

    struct Case
    {
        juce::PluginDescription description;
        juce::String hostedError, compareError;
    };

    // AudioUnit passes the loaders' check but has no format on this platform: the framework's text is passed on.
    const Case cases[] = {
        { withFormat ("LADSPA"), "Only AU and VST3 are supported for hosted plugins.", "Only AU and VST3 are supported for compare plugins." },
        { withFormat ("VST"), "Only AU and VST3 are supported for hosted plugins.", "Only AU and VST3 are supported for compare plugins." },
        { withFormat ("AudioUnit"), "No compatible plug-in format exists for this plug-in", "No compatible plug-in format exists for this plug-in" },
        { withFormat ("AU"), "No compatible plug-in format exists for this plug-in", "No compatible plug-in format exists for this plug-in" },
        { brokenFile, brokenLibraryMissing, brokenLibraryMissing },
    };

    BrivolanAudioProcessor processor;
    juce::String error;

    for (const auto& c : cases)
    {
        EXPECT_FALSE (processor.targets().loadTarget (c.description, error));
        EXPECT_EQ (error, c.hostedError) << c.description.pluginFormatName;
        EXPECT_FALSE (processor.targets().loadCompare (c.description, error));
        EXPECT_EQ (error, c.compareError) << c.description.pluginFormatName;
    }

    EXPECT_FALSE (processor.targets().hasTarget());
    EXPECT_FALSE (processor.targets().hasCompare());

    EXPECT_TRUE (processor.targets().loadTarget (fixture, error)) << error;
    EXPECT_EQ (error, "");
}

// An audio thread calls processBlock without pause while the main thread loads A, loads it again
// and unloads it, fifty times over. All 100 loads must succeed. The waits of 2 + 2 + 1 blocks per
// round already ensure 250 blocks, so the final check asks for at least one block more.
TEST (HostedLoading, AudioKeepsRunningWhileAIsLoadedReplacedAndUnloaded)
{
    BrivolanAudioProcessor processor;
    constexpr int blockSize = 256;
    processor.prepareToPlay (48000.0, blockSize);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
        {
        auto buffer = test_utils::makeNoise (2, blockSize, 7, 0.25f);
        juce::MidiBuffer midi;

        while (running)
        {
            processor.processBlock (buffer, midi);
            ++blocks;
        } });

    const auto waitForBlocks = [&] (int count)
    {
        // The target is fixed on entry; with blocks at 40 and count 2, the loop spins until blocks
        // reaches 42. This proves the audio thread ran between steps.
        for (const auto target = blocks + count; blocks < target;)
            std::this_thread::yield();
    };

    juce::String error;
    auto loads = 0;

    for (int round = 0; round < 50; ++round)
    {
        loads += processor.targets().loadTargetFromFile (test_utils::fixtureBundle(), error) ? 1 : 0;
        waitForBlocks (2);

        // Gain is changed before the second load, so that load replaces an A whose parameter was
        // changed.
        processor.targets().setParameterFromText (1, "-6");
        loads += processor.targets().loadTargetFromFile (test_utils::fixtureBundle(), error) ? 1 : 0;
        waitForBlocks (2);

        processor.targets().unloadTarget();
        waitForBlocks (1);
    }

    // The flag stops the loop and join waits for the thread. Only then do the checks run, and only
    // then does the processor go out of scope.
    running = false;
    audio.join();

    EXPECT_EQ (loads, 100) << error;
    EXPECT_FALSE (processor.targets().hasTarget());
    EXPECT_GT (blocks.load(), 250);
}
} // namespace hosted_loading_test
