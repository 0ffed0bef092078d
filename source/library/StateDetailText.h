#pragma once

#include "library/LibraryStateEntry.h"

#include <juce_core/juce_core.h>

/*
    The plain text the library view shows for a focused saved state: header, measured
    numbers, behaviour signature, profile focus, findings, and for targeted states the
    character and the changes against the fresh load and the previous measured state.
    Readings that are not finite count as 0. Message thread; no state.
*/

/** The whole text, sections apart by an empty line; `freshLoad` and `previous` may be null. */
juce::String buildStateDetailText (const LibraryStateEntry& entry, const LibraryStateEntry* freshLoad, const LibraryStateEntry* previous);

/** Up to seven lines of measured figures; empty for an entry without a metric snapshot. */
juce::String formatMeasuredNumbers (const LibraryStateEntry& entry);

/** "Host Category: … | Profile: … | Coverage: …", with the inferred candidate where the state is not targeted. */
juce::String formatProfileLine (const LibraryStateEntry& entry);

/** What the dynamics or reverb read of the state means; empty where there is none. */
juce::String describeSpecialisedRead (const LibraryStateEntry& entry);
