// The headless runner: loads the installed Brivolan.vst3 as a host would and reports on it.
#include "HostCheck.h"

#include <iostream>

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto bundle = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                 : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Brivolan.vst3");

    const auto report = runHostCheck (bundle);

    for (const auto& line : report.lines)
        std::cout << line << "\n";

    return report.passed ? 0 : 1;
}
