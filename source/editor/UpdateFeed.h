#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/*
    Reading the maker's product feed: the version numbers, their comparison and the result
    the update check stores (see UpdateCheckState).
*/

/** The plug-in's own version, the one the feed's latest version is compared with. */
juce::String builtInVersion();

/**
    The numbers of a version text: only its digits and dots are kept, split at each dot, an
    empty piece reading 0 and a trailing dot adding nothing ("r1.2.3-beta" gives 1, 2, 3).
*/
std::vector<int> parseVersionNumbers (const juce::String& text);

/**
    True when `candidate` names a later version than `current`: compared number by number
    (missing numbers read 0) after trimming and lower-casing; an empty or equal candidate is
    not newer, and a text without numbers is newer whenever it differs.
*/
bool isNewerVersion (const juce::String& current, const juce::String& candidate);

/**
    The update check's result for a feed document: 2 when products.brivolan.latest_version is
    newer than `current`, 1 when it is not, -1 when the document is not a JSON object or
    "products" or its "brivolan" member is not an object.
*/
int updateResultForFeed (const juce::String& feedText, const juce::String& current);
