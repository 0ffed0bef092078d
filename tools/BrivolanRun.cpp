// The headless runner.
//   brivolan_run check [bundle]                 loads Brivolan.vst3 as a host would and reports on it
//   brivolan_run trace <target> [trace type]    runs a full trace of the target and reports
#include "HostCheck.h"
#include "TraceRunner.h"

#include <iostream>

namespace
{
juce::File fileArgument (const char* text)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

int printAndExit (const juce::StringArray& lines, bool passed)
{
    for (const auto& line : lines)
        std::cout << line << "\n";

    return passed ? 0 : 1;
}

int usage()
{
    std::cerr << "usage: brivolan_run check [Brivolan.vst3]\n"
                 "       brivolan_run trace <target plug-in> [comp|eq|multiband_comp|dynamic_eq|limiter|saturation|reverb]\n";
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::String command = argc > 1 ? argv[1] : "check";

    if (command == "check")
    {
        const auto bundle = argc > 2 ? fileArgument (argv[2])
                                     : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Brivolan.vst3");
        const auto report = runHostCheck (bundle);
        return printAndExit (report.lines, report.passed);
    }

    if (command == "trace" && argc > 2)
    {
        TraceRunOptions options;
        options.target = fileArgument (argv[2]);
        options.traceType = argc > 3 ? argv[3] : "comp";
        const auto result = runFullTrace (options);
        return printAndExit (result.lines, result.completed);
    }

    return usage();
}
