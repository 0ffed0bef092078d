#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/*
    The strokes, marks and small texts the report charts share: curves, dots, reference
    rules, chips and messages. Message thread,
    inside the dashboard's paint.
*/

/** Strokes with curved joints and rounded ends. */
void strokeCurve (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness);

/** Filled dots of `diameter` centred on every `step`-th point from the first. */
void fillDots (juce::Graphics& g, const std::vector<juce::Point<float>>& points, int step, float diameter, juce::Colour colour);

/** A plain (mitered, flat-ended) straight line. */
void drawRule (juce::Graphics& g, juce::Line<float> line, juce::Colour colour, float thickness);

/** Text in the integer box of `box`, with an ellipsis when `ellipsis` and it is too long. */
void drawChartText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& font, juce::Colour colour, juce::Justification justification, bool ellipsis = true);

/** Text fitted into at most `maxLines` lines of the integer box of `box`. */
void drawFittedChartText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& font, juce::Colour colour, juce::Justification justification, int maxLines);

/** A filled rounded rectangle, outlined 1 px when `outline` is not transparent. */
void paintChip (juce::Graphics& g, juce::Rectangle<float> chip, float corner, juce::Colour fill, juce::Colour outline = juce::Colours::transparentBlack);

/** `area` shrunk by `inset` on every side, its size never below 0. */
juce::Rectangle<float> insetNotBelowZero (juce::Rectangle<float> area, float inset);

/** Saves the graphics state and clips it to `plot` rounded to whole pixels until the scope ends. */
struct ScopedPlotClip
{
    ScopedPlotClip (juce::Graphics& g, juce::Rectangle<float> plot);

    juce::Graphics::ScopedSaveState saved;
};
