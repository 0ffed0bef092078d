// Every window the framework makes on a bare virtual display sets a property named by an atom
// the display lacks, and the server answers with an X error. Xlib's own handler ends the
// process on it: a window test must not be ended by it, even when the test's own connection to
// the display, which a display busy resetting refuses, never came.
#include "test_utils/XErrorRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace window_test_errors_test
{
namespace
{
constexpr auto helperVariable = "BRIVOLAN_REFUSED_WINDOW_HELPER";
} // namespace

// Runs only as the process of the test below.
TEST (RefusedWindowProcess, MakesAWindowWithoutTheTestsOwnConnection)
{
    if (std::getenv (helperVariable) == nullptr)
        GTEST_SKIP() << "a helper of WindowTestErrors.AnErrorOfTheFrameworksWindowEndsNoTestProgram";

    // No prepareDisplayForWindows: as when the display refused the test's own connection.
    juce::TopLevelWindow window ("Refused", true);
    ASSERT_TRUE (test_utils::refuseRequestOfFramework (window));
    std::cout << "the window test went on" << std::endl;
}

TEST (WindowTestErrors, AnErrorOfTheFrameworksWindowEndsNoTestProgram)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display: run under xvfb-run";

    setenv (helperVariable, "1", 1);
    juce::ChildProcess helper;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto started = helper.start (juce::StringArray { self, "--gtest_filter=RefusedWindowProcess.*" }, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    unsetenv (helperVariable);
    ASSERT_TRUE (started);

    const auto output = helper.readAllProcessOutput();
    ASSERT_TRUE (helper.waitForProcessToFinish (120000));
    EXPECT_EQ (helper.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("the window test went on")) << output;
    EXPECT_FALSE (output.contains ("X Error")) << output;
}
} // namespace window_test_errors_test
