#pragma once

#include "library/DisplayProfile.h"

#include <juce_core/juce_core.h>

#include <vector>

/*
    The rows of the library view's measured-plugins list: one per target identity with saved
    states, plus a placeholder for the current target while nothing of it is saved. Rebuilt
    from the library on every paint; message thread, no state.
*/

enum LibrarySortMode : int
{
    librarySortRecent = 0,
    librarySortName = 1,
    librarySortMaker = 2,
    librarySortStates = 3
};

/** "Recent", "Name", "Maker", "States"; "Recent" for any other value. */
juce::String librarySortModeName (int sortMode);

struct PluginRow
{
    juce::String identityKey;
    juce::String target;
    juce::String maker;
    juce::String hostCategory; // of the newest entry, as are the four below
    int measurementProfile = 0;
    int measurementSupport = 0;
    juce::String familyText;
    juce::String supportText;
    int stateCount = 0;
    int setupCount = 0; // distinct context labels
    juce::int64 newestSavedAtMs = 0;
    bool isCurrentTarget = false;
};

/** The current target's maker and every entry's, in that order: the spellings makerWithCapitals picks from. */
juce::StringArray makerSpellings (const LibraryEntryList& entries, const juce::String& currentMaker);

/** The rows of the entries (library order) for the current target's name and maker (trimmed), ordered by `sortMode`. */
std::vector<PluginRow> buildPluginRows (const LibraryEntryList& entries, const juce::String& currentName, const juce::String& currentMaker, int sortMode);

/** Whether `a` goes before `b` under `sortMode`: a strict ordering, texts compared ignoring case. */
bool comparePluginRows (const PluginRow& a, const PluginRow& b, int sortMode);

/** "3 states  •  2 setups  •  family / support", with the enumeration names where a text is empty. */
juce::String pluginRowMetaText (const PluginRow& row);

/** The meta text and its shorter forms for a narrow card, fullest first: without the support, then the counts alone. */
juce::StringArray pluginRowMetaTexts (const PluginRow& row);
