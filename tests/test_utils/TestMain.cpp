// Starts JUCE for every test executable, with HOME in a fresh temporary folder so that
// no test reads or writes the user's files, and X errors tolerated.
#include "processor/link/LinkExchange.h"
#include "processor/link/LinkRegistry.h"
#include "test_utils/DisplayUtils.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace
{
std::string makeTemporaryHome()
{
    const auto base = std::string (std::getenv ("TMPDIR") != nullptr ? std::getenv ("TMPDIR") : "/tmp");
    std::string pattern = base + "/brivolan-test-home-XXXXXX";

    if (mkdtemp (pattern.data()) == nullptr)
        std::abort();

    return pattern;
}

/** The linked pair's registry and exchange are process-wide: no test meets another's instances. */
struct LinkStateReset : ::testing::EmptyTestEventListener
{
    void OnTestStart (const ::testing::TestInfo&) override
    {
        LinkRegistry::shared().reset();
        LinkExchange::shared().reset();
    }
};
} // namespace

int main (int argc, char** argv)
{
    // The tests host plug-ins in process, as a DAW does: a plug-in's write to a socket whose
    // reader has gone (a framework's message queue torn down with its last instance) fails
    // with EPIPE instead of ending the host.
    std::signal (SIGPIPE, SIG_IGN);

    // Any test may make a window, on a display that may lack the atoms the framework names; the
    // tolerance must not hang on a connection of the test's own, which a busy display can refuse.
    test_utils::tolerateXErrors();

    const auto home = makeTemporaryHome();
    setenv ("HOME", home.c_str(), 1);

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append (new LinkStateReset());
    int result = 0;

    {
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    juce::File (home).deleteRecursively();
    return result;
}
