// The headless runner.
//   brivolan_run check [bundle] [--stall s]     loads Brivolan.vst3 as a host would and reports on it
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
    std::cerr << "usage: brivolan_run check [Brivolan.vst3] [--stall seconds]\n"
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
        auto bundle = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Brivolan.vst3");
        auto stallSeconds = 10.0;

        for (int i = 2; i < argc; ++i)
        {
            const auto argument = juce::String::fromUTF8 (argv[i]);

            if (argument == "--stall")
            {
                const auto value = i + 1 < argc ? juce::String::fromUTF8 (argv[++i]) : juce::String();
                stallSeconds = value.getDoubleValue();

                if (! value.containsOnly ("0123456789.") || ! (stallSeconds >= 0.1 && stallSeconds <= 3600.0))
                {
                    std::cerr << "error: --stall needs the seconds a plug-in may stay in one block, 0.1 to 3600\n";
                    return usage();
                }
            }
            else if (i == 2)
            {
                bundle = fileArgument (argv[i]);
            }
            else
            {
                return usage();
            }
        }

        const auto report = runHostCheck (bundle, stallSeconds);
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
