#pragma once

#include "library/LibraryStateEntry.h"

#include <juce_core/juce_core.h>

#include <vector>

/**
    The identity of a target: the trimmed maker in lower case, U+001F and the trimmed name, or
    the trimmed name alone when the maker is empty. Entries with equal keys belong to the same
    plug-in. The maker's letter case does not count: libraries written before makers kept
    their capitals hold them in lower case.
*/
juce::String makeIdentityKey (const juce::String& target, const juce::String& manufacturer);

/** The same maker, whatever the letter case (see makeIdentityKey). */
bool isSameMaker (const juce::String& a, const juce::String& b);

/**
    `maker` as it is written with its capitals: the first of `spellings` that is the same
    maker and not all in lower case, else `maker` itself. Entries saved before makers kept
    their capitals find them so in newer entries or in the current target.
*/
juce::String makerWithCapitals (const juce::String& maker, const juce::StringArray& spellings);

/**
    The display label of a new entry: the name ("State" when empty), then " • " and the state
    label when there is one, then a blank and count + 1 when count > 0, except for "Fresh Load".
    A state label that starts with the name (as the proposed names of saved traces do) is
    given without it, so the label names the plug-in once.
*/
juce::String makeStateLabel (const juce::String& name, const juce::String& stateLabel, int count);

/**
    What a save tells of the entries it removed to keep the library at 96: 'The library holds
    96 traces: "<label>" was removed to make room.' (several labels joined with "and"). With
    `othersSavedMeanwhile`, the write found the file filled by saves elsewhere (another window
    or program) and says so first. Empty when none was removed.
*/
juce::String removedToMakeRoomText (const std::vector<LibraryStateEntry>& removed, bool othersSavedMeanwhile = false);

/** Both texts of one write, one a line: the entries a full list let go, then those that saves elsewhere pushed out. */
juce::String removedToMakeRoomNotice (const std::vector<LibraryStateEntry>& removedFromFull, const std::vector<LibraryStateEntry>& removedFilledMeanwhile);
