#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    A font of `base`'s height and options in the typeface style `styleName` ("Medium",
    "SemiBold", "Bold"). Where the typeface has no face of that style, the face of the
    nearest weight is used (ties go lighter up to Medium, heavier above), so a missing
    "SemiBold" reads as bold and a missing "Medium" as regular.
*/
juce::Font makeStyledFont (const juce::Font& base, const juce::String& styleName);

/** makeStyledFont of the default typeface at `height`. */
juce::Font makeStyledFont (float height, const juce::String& styleName);

/** The weight (100..900) a style name stands for; 400 for regular names and unknown ones. */
int typefaceStyleWeight (const juce::String& styleName);

/**
    The style of `available` to use for `wanted`: the same name (ignoring case) when
    present, else the upright face of the nearest weight. Empty when `available` is empty.
*/
juce::String nearestTypefaceStyle (const juce::StringArray& available, const juce::String& wanted);
