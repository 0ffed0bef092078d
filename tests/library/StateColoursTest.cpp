// The colours of saved states and of text on the library view's filled cards.
#include "library/StateColours.h"
#include "drawing/InterfacePalette.h"
#include "library/view/LibraryPainting.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace state_colours_test
{
TEST (StateColours, NoStateIsDrawnInAComparisonColour)
{
    const auto& comparison = comparisonColours();
    EXPECT_EQ (juce::Colour (comparison[0]), accentGreen);
    EXPECT_EQ (juce::Colour (comparison[1]), accentCyan);
    EXPECT_EQ (juce::Colour (comparison[2]), accentAmber);

    const auto isComparison = [&comparison] (juce::uint32 argb)
    { return std::find (comparison.begin(), comparison.end(), argb | 0xff000000u) != comparison.end(); };

    for (const auto colour : savedStatePalette())
    {
        EXPECT_FALSE (isComparison (colour)) << juce::Colour (colour).toDisplayString (true);
        EXPECT_EQ (stateDisplayColour (colour), colour) << "a palette colour is drawn as it is";
    }

    // Older files hold comparison colours (an amber save looked like the bookmark): each is drawn in a colour of its own.
    std::vector<juce::uint32> shown;

    for (const auto colour : comparison)
    {
        const auto displayed = stateDisplayColour (colour);
        EXPECT_FALSE (isComparison (displayed)) << juce::Colour (colour).toDisplayString (true);
        shown.push_back (displayed);
    }

    std::sort (shown.begin(), shown.end());
    EXPECT_EQ (std::unique (shown.begin(), shown.end()), shown.end()) << "the three stay apart";
    EXPECT_EQ (stateDisplayColour (accentAmber.withAlpha ((juce::uint8) 0x80).getARGB()) >> 24, 0x80u) << "alpha is kept";
}

TEST (StateColours, NewSavesCycleFromTheNewestSave)
{
    const auto& palette = savedStatePalette();
    std::vector<LibraryStateEntry> library;
    EXPECT_EQ (nextSavedStateColour (library), palette[0]);

    LibraryStateEntry state; // a state without a report takes no part
    state.colour = palette[3];
    library.push_back (state);
    EXPECT_EQ (nextSavedStateColour (library), palette[0]);

    LibraryStateEntry save;
    save.traceReport = "{}";

    for (size_t i = 0; i < 2 * palette.size(); ++i)
    {
        save.colour = nextSavedStateColour (library);
        EXPECT_EQ (save.colour, palette[i % palette.size()]) << i;
        library.push_back (save);
    }

    // A full library whose oldest entries fall away keeps cycling: the count of entries plays no part.
    library.erase (library.begin(), library.begin() + 5);
    EXPECT_EQ (nextSavedStateColour (library), palette[0]);

    save.colour = accentAmber.getARGB(); // an older save in a comparison colour: start again
    library.push_back (save);
    EXPECT_EQ (nextSavedStateColour (library), palette[0]);
}

TEST (StateColours, TextOnASelectedCardKeepsItsContrast)
{
    EXPECT_NEAR (contrastRatio (juce::Colours::white, juce::Colours::black), 21.0f, 0.01f);
    EXPECT_LT (contrastRatio (textPrimary, accentGreen), 4.5f) << "light text on the green card was illegible";

    for (const auto fill : { accentGreen, accentViolet, accentCyan, accentAmber, panelFill, backgroundBase })
        EXPECT_GE (contrastRatio (textColourOn (fill), fill), 4.5f) << fill.toDisplayString (false);

    EXPECT_EQ (textColourOn (panelFill), textPrimary);
    EXPECT_EQ (textColourOn (accentGreen), backgroundDeep);
}
} // namespace state_colours_test
