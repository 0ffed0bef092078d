#pragma once

#include "library/LibraryStateEntry.h"

#include <juce_core/juce_core.h>

/*
    What a targeted state's fingerprint says: how it moved against another state, and which
    traits stand out. A state that is not targeted gets its saved-fallback sentence instead.
    Axis values that are not finite count as 0. Message thread; no state.
*/

/**
    How `entry` differs from `other`: `noOtherText` without another state, `sameStateText` when
    both are the same state (same key, or the same non-empty measurementKey), else `leadIn`
    followed by the one or two largest moves, or by "the fingerprint is still close overall".
*/
juce::String describeFingerprintChange (const LibraryStateEntry& entry, const LibraryStateEntry* other, const juce::String& noOtherText, const juce::String& sameStateText, const juce::String& leadIn);

/** The clearest of the first ten axes, and which secondary traits stay restrained. */
juce::String describeFingerprintTraits (const LibraryStateEntry& entry);
