#pragma once

#include <juce_core/juce_core.h>

/**
    The user's folder for application settings, which holds the trace folder and the library
    file: $HOME/.config on Linux, ~/Library on macOS. Found from HOME alone, reading no file:
    the framework's own lookup on Linux first reads ~/.config/user-dirs.dirs whole, and a pipe
    there would hold a host's scan for ever and a link to /dev/zero would fill its memory. Any
    thread.
*/
juce::File userSettingsFolder();
