#pragma once

#include "analysis/TraceReportSnapshot.h"
#include "library/DisplayProfile.h"
#include "library/LibraryStateEntry.h"

#include <juce_core/juce_core.h>

/*
    The display profile of a state when the classification has not settled on one: read from
    the subtype, then from reverb, delay and dynamics words in the names and texts, then from
    the tail, repeat and level metrics. Yields Shared, Dynamics, Delay or Reverb only.
    Readings that are not finite count as 0. Message thread; no state.
*/

/** "EQ Candidate" ... "Restoration Candidate" for 2..9, "Generic" otherwise. */
juce::String profileCandidateName (int displayProfile);

/** The family and support texts a saved state is listed under. */
struct ProfileReadTexts
{
    juce::String family; // "Dynamics", "Reverb Candidate" ...
    juce::String support; // "Targeted", "Shared Fallback" ...
};

/**
    A targeted state's profile and support names; otherwise the candidate its names suggest
    (the profile name when they suggest none or Shared), with "Shared Fallback" support where
    that candidate is Dynamics or Reverb.
*/
ProfileReadTexts describeFamilyAndSupport (const LibraryStateEntry& entry);

/** The profile of a saved state, from its names, texts, subtype and metrics. */
DisplayProfile inferProfileFromNames (const LibraryStateEntry& entry);

/**
    The profile of the live state. `targetText` is plug-in A's name, a blank and its maker, or
    empty; the level-curve coverage stands where a saved state has its level score.
*/
DisplayProfile inferStateProfileFromNames (const TraceReportSnapshot& snapshot, const juce::String& targetText);

/** How the classification maps the target, and what that means for the profile read. */
juce::String describeProfileStatus (const juce::String& hostCategory, int measurementProfile, int measurementSupport);

/** describeProfileStatus of a saved state, or why its shared fallback read holds back a reverb or dynamics comparison. */
juce::String describeSavedFallback (const LibraryStateEntry& entry);
