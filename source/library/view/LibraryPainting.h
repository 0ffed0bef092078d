#pragma once

#include <juce_graphics/juce_graphics.h>

/*
    Small painters shared by the library view's panels. Message thread, inside paint calls;
    each leaves the context's colour and font changed.
*/

/** A panel's rounded body and outline. */
void paintLibraryPanel (juce::Graphics& g, juce::Rectangle<float> area);

/** A delete button: tinted with `accent` when active, muted otherwise; the text cut at the bounds. */
void paintLibraryButton (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text, juce::Colour accent, bool active);

/** A legend item: a 10 px dot (filled when `filled`) and its text. */
void paintLibraryPill (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text, juce::Colour colour, bool filled);

/** The four legend items of a focused state's charts: Focused (its colour), Fresh Load, Current, Bookmark. */
void paintComparisonLegend (juce::Graphics& g, juce::Rectangle<float> row, juce::Colour focusedColour);

/** Text wrapped at words inside `bounds` in one font and colour; lines beyond the bounds are clipped. */
void paintLibraryTextBlock (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text, juce::Colour colour, float fontHeight, const juce::String& styleName, juce::Justification justification);

/** The fullest of `lines` (fullest first) that fits `box` in `font`, drawn in the current colour. */
void paintFittingLine (juce::Graphics& g, const juce::StringArray& lines, const juce::Font& font, juce::Rectangle<float> box);

/** Strokes `path` with curved joints and rounded ends. */
void strokeLibraryPath (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness);

/** A line with an arrow head at `to`; nothing when the points are under 4 px apart. */
void paintMapArrow (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, juce::Colour colour, float thickness);

/** A chart frame: the rectangle rounded to whole pixels, 1 px in the grid colour. */
void paintChartFrame (juce::Graphics& g, juce::Rectangle<float> chart);

/** A circle outline of `diameter` around `centre`. */
void drawCircle (juce::Graphics& g, juce::Point<float> centre, float diameter, float thickness);

/** A filled circle of `diameter` around `centre`. */
void fillCircle (juce::Graphics& g, juce::Point<float> centre, float diameter);

/** The contrast ratio of two opaque colours (1 to 21), as text legibility rules count it. */
float contrastRatio (juce::Colour a, juce::Colour b);

/** The text colour for a filled shape: the light text colour, or the deep background's where the fill is light. */
juce::Colour textColourOn (juce::Colour fill);

/** A text box whose position and size are cut to whole pixels. */
juce::Rectangle<int> truncatedBox (float x, float y, float width, float height);
