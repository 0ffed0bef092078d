#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/*
    The drawing kit that gives the editor, the dashboard and the library view one look: the
    titled card, the chart grid, the dashed series and the measuring of text. Chart axes and
    the legend area are in ChartAxes.h. Message thread, inside paint calls; each painter
    leaves the context's colour and font changed.
*/

/** One item of a legend strip. */
struct LegendEntry
{
    juce::String name;
    juce::Colour colour;
    int seriesIndex = 0; // the dash pattern its curve is stroked in (strokeSeriesPath)
};

/** The width of `text` laid out on one line in `font`, px; 0 for an empty text. */
float measureTextWidth (const juce::Font& font, const juce::String& text);

/**
    The height, px, that the framework's fitted-text drawing takes for `text` in `font` across
    `width` in at most `maximumLines` lines (its default horizontal squash first); 0 for an empty text.
*/
float fittedTextHeight (const juce::Font& font, const juce::String& text, float width, int maximumLines);

/**
    The font of `style` at the largest height from `largest` down to `smallest`, in 0.5 px steps,
    at which `text` fits `width` without being cut; at `smallest` when it fits at none.
*/
juce::Font fontToFit (const juce::String& text, float width, const juce::String& style, float largest, float smallest);

/** The first of `variants` (the fullest first) that fits `width` in `font` uncut; the last when none does. */
juce::String firstTextThatFits (const juce::StringArray& variants, const juce::Font& font, float width);

/** A rounded card with a drop shadow, a gradient body and an outline; a non-empty title gets its row and an accent mark. */
void paintPanelCard (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, juce::Colour accent);

/** Seven vertical and five horizontal one-pixel lines across `plot`. */
void paintChartGrid (juce::Graphics& g, juce::Rectangle<float> plot);

/** Strokes `path` in the dash pattern of its series index (or the dashed pattern when `dashed`), at the pattern's alpha times the colour's. */
void strokeSeriesPath (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int seriesIndex, float thickness, bool dashed);
