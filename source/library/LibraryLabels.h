#pragma once

#include <juce_core/juce_core.h>

/**
    The identity of a target: the trimmed maker, U+001F and the trimmed name, or the trimmed
    name alone when the maker is empty. Entries with equal keys belong to the same plug-in.
    The maker's letter case is kept; callers pass it as their own texts show it.
*/
juce::String makeIdentityKey (const juce::String& target, const juce::String& manufacturer);

/**
    The display label of a new entry: the name ("State" when empty), then " • " and the state
    label when there is one, then a blank and count + 1 when count > 0, except for "Fresh Load".
    A state label that starts with the name (as the proposed names of saved traces do) is
    given without it, so the label names the plug-in once.
*/
juce::String makeStateLabel (const juce::String& name, const juce::String& stateLabel, int count);
