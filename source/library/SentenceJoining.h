#pragma once

#include <juce_core/juce_core.h>

/*
    Every diagnosis and detail text is a list of phrases joined into sentences or into word
    lists. A phrase keeps its own first letter: a lower-case start after ". " is intended.
*/

/**
    The items trimmed and stripped of trailing ".", "!" and "?", blank ones dropped, joined with
    ". " and closed with "."; empty when no item remains.
*/
juce::String joinSentences (const juce::StringArray& items);

/** The non-blank items: one alone, two joined with " and ", more with ", " and ", and " before the last. */
juce::String joinWithAnd (const juce::StringArray& items);
