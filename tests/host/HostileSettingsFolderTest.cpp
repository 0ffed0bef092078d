// A host's scan of Brivolan.vst3, also in a home folder whose XDG folder list is no plain file:
// every call returns at once, in bounded memory, and nothing is written.
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace hostile_settings_folder_test
{
namespace
{
constexpr const char* homeVariable = "BRIVOLAN_SCAN_HOME";
constexpr double stepLimitMs = 2000.0;
constexpr double memoryLimitMb = 100.0;
const char* const steps[] = { "factory", "instance", "state", "prepare", "block", "destroy" };

double residentMb()
{
    long pages = 0, resident = 0;

    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;

        std::fclose (statm);
    }

    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

/**
    Times each step of the host's and follows the process's memory meanwhile; a step that has not
    returned within the limit, or has grown the memory past it, ends the process with its name:
    a call stuck on a pipe can be neither joined nor unwound.
*/
class StepWatch
{
public:
    StepWatch()
        : thread ([this]
            { watch(); })
    {
    }

    ~StepWatch()
    {
        stopping = true;
        thread.join();
    }

    void run (const char* name, const std::function<void()>& step)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            current = name;
            startMs = juce::Time::getMillisecondCounterHiRes();
            startMb = peakMb = residentMb();
        }

        step();

        const std::lock_guard<std::mutex> lock (mutex);
        peakMb = juce::jmax (peakMb, residentMb());
        std::cout << "step " << name << " " << juce::Time::getMillisecondCounterHiRes() - startMs << " ms " << peakMb - startMb << " MB" << std::endl;
        current = nullptr;
    }

private:
    void watch()
    {
        while (! stopping)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
            const std::lock_guard<std::mutex> lock (mutex);

            if (current == nullptr)
                continue;

            peakMb = juce::jmax (peakMb, residentMb());
            const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - startMs;

            if (elapsedMs > stepLimitMs || peakMb - startMb > memoryLimitMb)
            {
                std::cout << "step " << current << " stopped after " << elapsedMs << " ms, grown by " << peakMb - startMb << " MB" << std::endl;
                std::_Exit (3);
            }
        }
    }

    std::mutex mutex;
    const char* current = nullptr;
    double startMs = 0.0, startMb = 0.0, peakMb = 0.0;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

void writeLinesOfText (const juce::File& file, juce::int64 bytes)
{
    const juce::String line ("XDG_MUSIC_DIR=\"$HOME/Music\"\n");
    juce::String chunk;

    while (chunk.length() < (1 << 20))
        chunk << line;

    juce::FileOutputStream out (file);

    for (juce::int64 written = 0; written < bytes; written += chunk.length())
        out.writeText (chunk, false, false, nullptr);
}

/** What is under `folder`, as paths relative to it. */
juce::StringArray entriesUnder (const juce::File& folder)
{
    juce::StringArray entries;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, juce::File::FollowSymlinks::no))
        entries.add (entry.getFile().getRelativePathFrom (folder));

    entries.sort (false);
    return entries;
}
} // namespace

// Runs only as the process of the test below, in the home folder it names.
TEST (HostScanProcess, MakesEachCallOfAScan)
{
    const auto* home = std::getenv (homeVariable);

    if (home == nullptr)
        GTEST_SKIP() << "a helper of HostileSettingsFolder.AScanReturnsFromEveryCallInBoundedMemoryAndWritesNothing";

    setenv ("HOME", home, 1);

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::String error;
    StepWatch watch;

    // As a host's scan: the module's factory and the descriptions it makes (an instance is made
    // for each), then an instance, its state saved and restored, prepared, one block, and gone.
    watch.run ("factory", [&]
        { format.findAllTypesForFile (found, test_utils::brivolanBundle().getFullPathName()); });
    ASSERT_FALSE (found.isEmpty());

    watch.run ("instance", [&]
        { plugin = format.createInstanceFromDescription (*found.getFirst(), 48000.0, 512, error); });
    ASSERT_NE (plugin, nullptr) << error;

    watch.run ("state", [&]
        {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        plugin->setStateInformation (state.getData(), (int) state.getSize()); });

    watch.run ("prepare", [&]
        {
        plugin->setRateAndBufferSizeDetails (48000.0, 512);
        plugin->prepareToPlay (48000.0, 512); });

    watch.run ("block", [&]
        {
        juce::AudioBuffer<float> buffer (juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), 512);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
        plugin->releaseResources(); });

    watch.run ("destroy", [&]
        { plugin.reset(); });
}

TEST (HostileSettingsFolder, AScanReturnsFromEveryCallInBoundedMemoryAndWritesNothing)
{
    // The framework's lookup of the settings folder read this list whole: a pipe held the scan
    // for ever, and /dev/zero or a large file filled its memory.
    struct Case
    {
        const char* name;
        std::function<bool (const juce::File& list)> make;
    };

    const Case cases[] = {
        { "a plain list", [] (const juce::File& list)
            { return list.replaceWithText ("XDG_MUSIC_DIR=\"$HOME/Music\"\n"); } },
        { "a pipe", [] (const juce::File& list)
            { return mkfifo (list.getFullPathName().toRawUTF8(), 0644) == 0; } },
        { "a link to /dev/zero", [] (const juce::File& list)
            { return symlink ("/dev/zero", list.getFullPathName().toRawUTF8()) == 0; } },
        { "a 100 MB file", [] (const juce::File& list)
            {
            writeLinesOfText (list, 100 << 20);
            return list.getSize() >= (100 << 20); } },
    };

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto home = test_utils::testHome().getNonexistentChildFile ("hostile-home", "", false);
        const auto config = home.getChildFile (".config");
        ASSERT_TRUE (config.createDirectory().wasOk());
        ASSERT_TRUE (c.make (config.getChildFile ("user-dirs.dirs")));

        setenv (homeVariable, home.getFullPathName().toRawUTF8(), 1);
        juce::ChildProcess process;
        const auto started = process.start (juce::StringArray { self.getFullPathName(), "--gtest_filter=HostScanProcess.MakesEachCallOfAScan" });
        unsetenv (homeVariable);
        ASSERT_TRUE (started);

        // The process watches its own steps; this bound is only for a process that never ends.
        const auto finished = process.waitForProcessToFinish (120000);

        if (! finished)
            process.kill();

        const auto output = process.readAllProcessOutput();
        ASSERT_TRUE (finished) << output;
        EXPECT_EQ (process.getExitCode(), 0u) << output;

        for (const auto* step : steps)
        {
            const auto line = output.fromFirstOccurrenceOf (juce::String ("step ") + step + " ", false, false).upToFirstOccurrenceOf ("\n", false, false);
            if (! line.endsWith (" MB") || ! line.contains (" ms "))
            {
                ADD_FAILURE() << step << " did not return:\n"
                              << output;
                break;
            }

            const auto ms = line.upToFirstOccurrenceOf (" ms", false, false).getDoubleValue();
            const auto mb = line.fromFirstOccurrenceOf ("ms ", false, false).getDoubleValue();
            std::cout << c.name << ": " << step << " " << ms << " ms, " << mb << " MB" << std::endl;
            EXPECT_LT (ms, stepLimitMs) << step;
            EXPECT_LT (mb, memoryLimitMb) << step;
        }

        // No window opened and no trace ran: the scan leaves the settings folder as it found it.
        EXPECT_EQ (entriesUnder (config).joinIntoString (", "), "user-dirs.dirs");
        home.deleteRecursively();
    }
}
} // namespace hostile_settings_folder_test
