#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace test_utils
{
/** HOME in a fresh temp folder named after `prefix` for its lifetime: what the plug-in writes under HOME goes there. */
struct ScopedHome
{
    explicit ScopedHome (const juce::String& prefix)
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (prefix, "", false))
    {
        if (const auto* home = std::getenv ("HOME"))
            savedHome = home;

        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        setenv ("HOME", savedHome.c_str(), 1);
        folder.deleteRecursively();
    }

    ScopedHome (const ScopedHome&) = delete;
    ScopedHome& operator= (const ScopedHome&) = delete;

    const juce::File folder;
    std::string savedHome;
};
} // namespace test_utils
