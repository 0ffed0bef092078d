#pragma once

#include "library/LibraryStateEntry.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/*
    The colours of saved states. The library view draws a setup's fresh load green, its current
    state cyan and its bookmark amber; a state's own colour is never one of those three, so a
    focused state never looks like the state it is compared with. ARGB values.
*/

/** Green, cyan and amber: the comparison colours of the library view. */
const std::array<juce::uint32, 3>& comparisonColours();

/** The colours saves cycle through, none of them a comparison colour. */
const std::array<juce::uint32, 6>& savedStatePalette();

/** The next save's colour: the palette colour after that of the newest saved trace in `library`; the first without one. */
juce::uint32 nextSavedStateColour (const std::vector<LibraryStateEntry>& library);

/** The colour a state is drawn in: its own, or in place of a comparison colour (older files hold them) a palette colour of its own. */
juce::uint32 stateDisplayColour (juce::uint32 argb);
