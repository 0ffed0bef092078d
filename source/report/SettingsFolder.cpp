/*
 * Picks the user settings folder: ~/.config on Linux and BSD, the platform's application-data
 * folder elsewhere.
 */
#include "report/SettingsFolder.h"

juce::File userSettingsFolder()
{
#if JUCE_LINUX || JUCE_BSD
    return juce::File ("~/.config");
#else
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#endif
}
