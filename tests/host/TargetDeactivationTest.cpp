// Hosts deactivate a plug-in before they delete it, and some plug-ins crash when they are not:
// every way A, B or the mirrored probe instance goes deactivates it first. The fixture target,
// through the real VST3 path, logs what its host does to each of its instances. (The framework's
// VST3 hosting deactivates on deletion too; the in-process fakes of the slot tests show ours.)
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace target_deactivation_test
{
namespace
{
/** For the scope's lifetime the fixture target logs its preparations, releases and deletions to a file. */
struct LifecycleLog
{
    LifecycleLog() { setenv ("FIXTURE_TARGET_LIFECYCLE_LOG", file.getFullPathName().toRawUTF8(), 1); }
    ~LifecycleLog()
    {
        unsetenv ("FIXTURE_TARGET_LIFECYCLE_LOG");
        file.deleteFile();
    }

    /** Each instance's events in order, by "<bundle>/<instance>". */
    std::map<juce::String, juce::StringArray> eventsByInstance() const
    {
        std::map<juce::String, juce::StringArray> events;

        for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString().trim()))
            events[line.upToFirstOccurrenceOf (" ", false, false)].add (line.fromFirstOccurrenceOf (" ", false, false));

        return events;
    }

    juce::File file = juce::File::createTempFile ("fixture-lifecycle.log");
};

std::unique_ptr<juce::AudioPluginInstance> createFixture (BrivolanAudioProcessor& processor, test_utils::FixtureBuild build)
{
    juce::String error;
    auto created = processor.targets().createFromFile (test_utils::fixtureBundle (build), false, error);
    EXPECT_NE (created.instance, nullptr) << error;
    return std::move (created.instance);
}
} // namespace

TEST (HostedTargetsGoing, EveryInstanceIsDeactivatedBeforeItIsDeleted)
{
    using test_utils::FixtureBuild;
    LifecycleLog log;

    {
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        auto& targets = processor.targets();
        juce::String error;

        const auto loadAll = [&] (FixtureBuild build)
        {
            ASSERT_TRUE (targets.loadTargetFromFile (test_utils::fixtureBundle (build), error)) << error;
            ASSERT_TRUE (targets.loadCompareFromFile (test_utils::fixtureBundle (build), error)) << error;
            targets.installMirroredProbeForTesting (createFixture (processor, build));
        };

        loadAll (FixtureBuild::stereo);
        loadAll (FixtureBuild::latent); // each replaced
        targets.unloadTarget();
        targets.unloadCompare();
        targets.installMirroredProbeForTesting (nullptr);
        loadAll (FixtureBuild::stereo); // and these go with the processor
    }

    // Reading a bundle's plug-in descriptions makes instances too, never prepared: the others are ours.
    auto prepared = 0;

    for (const auto& [instance, lifecycle] : log.eventsByInstance())
    {
        if (! lifecycle.contains ("prepare"))
            continue;

        ++prepared;
        const auto text = lifecycle.joinIntoString (", ");
        ASSERT_GE (lifecycle.size(), 3) << instance << ": " << text;
        EXPECT_EQ (lifecycle[lifecycle.size() - 1], "delete") << instance << ": " << text;
        EXPECT_EQ (lifecycle[lifecycle.size() - 2], "release") << "deleted while active: " << instance << ": " << text;
    }

    EXPECT_EQ (prepared, 9) << "three of A, B and the mirrored instance each";
}
} // namespace target_deactivation_test
