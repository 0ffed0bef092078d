// The headless runner.
//   brivolan_run check [bundle]                 loads Brivolan.vst3 as a host would and reports on it
//   brivolan_run trace <target> [trace type] [--set "Name=text"]... [--rate Hz] [--block N] [--stall s] [--play-before s]
//                                               sets the target's parameters, runs a full trace of it and reports
#include "HostCheck.h"
#include "TraceRunner.h"

#include <csignal>
#include <iostream>

namespace
{
juce::File fileArgument (const char* text)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

int printAndExit (const juce::StringArray& lines, int exitCode)
{
    for (const auto& line : lines)
        std::cout << line << "\n";

    return exitCode;
}

int usage()
{
    std::cerr << "usage: brivolan_run check [Brivolan.vst3]\n"
                 "       brivolan_run trace <target plug-in> [comp|eq|multiband_comp|dynamic_eq|limiter|saturation|reverb]\n"
                 "                          [--set \"Name=text\"]... [--rate Hz] [--block N] [--stall seconds] [--play-before seconds]\n";
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    // Targets run in this process, as in a DAW: a target's write to a socket whose reader has
    // gone fails with EPIPE instead of ending the run.
    std::signal (SIGPIPE, SIG_IGN);

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::String command = argc > 1 ? argv[1] : "check";

    if (command == "check")
    {
        const auto bundle = argc > 2 ? fileArgument (argv[2])
                                     : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Brivolan.vst3");
        const auto report = runHostCheck (bundle);
        return printAndExit (report.lines, report.passed ? 0 : 1);
    }

    if (command == "trace" && argc > 2)
    {
        juce::StringArray arguments;

        for (int i = 2; i < argc; ++i)
            arguments.add (juce::String::fromUTF8 (argv[i]));

        const auto result = runTraceCommand (arguments, juce::File::getCurrentWorkingDirectory());
        printAndExit (result.lines, result.exitCode);
        return result.exitCode == traceRunBadRequest ? usage() : result.exitCode;
    }

    return usage();
}
