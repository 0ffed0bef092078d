#pragma once

#include "library/LibraryStateEntry.h"

/**
    The behaviour signature the loader gives an entry saved without one. Empty until the
    character naming exists, so such an entry gets a signature again at every load.
*/
juce::String behaviourSignatureFor (const LibraryStateEntry& entry);
