/*
 * Thin wrappers that paint the charts' shared marks on a juce::Graphics. Each one sets its own
 * colour, and its font for text, before drawing, so no call depends on the state an earlier call
 * left. Text boxes pass through textBoxFor before drawing. ScopedPlotClip holds a saved graphics
 * state as a member, so the clip it sets lasts only as long as the object.
 */
#include "dashboard/ChartStrokes.h"

#include "drawing/ChartDrawingRules.h"

void strokeCurve (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness)
{
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void fillDots (juce::Graphics& g, const std::vector<juce::Point<float>>& points, int step, float diameter, juce::Colour colour)
{
    g.setColour (colour);

    // The index grows by `step`, so `step` must be at least 1. With 10 points and step 3, dots go
    // on points 0, 3, 6 and 9.
    for (size_t j = 0; j < points.size(); j += (size_t) step)
        g.fillEllipse (points[j].x - diameter / 2.0f, points[j].y - diameter / 2.0f, diameter, diameter);
}

void drawRule (juce::Graphics& g, juce::Line<float> line, juce::Colour colour, float thickness)
{
    juce::Path path;
    path.startNewSubPath (line.getStart());
    path.lineTo (line.getEnd());
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (thickness));
}

void drawChartText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& font, juce::Colour colour, juce::Justification justification, bool ellipsis)
{
    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, textBoxFor (box), justification, ellipsis);
}

void drawFittedChartText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& font, juce::Colour colour, juce::Justification justification, int maxLines)
{
    g.setColour (colour);
    g.setFont (font);
    g.drawFittedText (text, textBoxFor (box), justification, maxLines);
}

void paintChip (juce::Graphics& g, juce::Rectangle<float> chip, float corner, juce::Colour fill, juce::Colour outline)
{
    g.setColour (fill);
    g.fillRoundedRectangle (chip, corner);

    // The default outline is transparent, so a chip painted without one gets only its fill.
    if (! outline.isTransparent())
    {
        g.setColour (outline);
        g.drawRoundedRectangle (chip, corner, 1.0f);
    }
}

juce::Rectangle<float> insetNotBelowZero (juce::Rectangle<float> area, float inset)
{
    // Width and height are clamped at 0, so an inset over half the size gives an empty rectangle
    // instead of a negative one: a 10-wide area inset by 8 starts at x + 8 and is 0 wide.
    return { area.getX() + inset, area.getY() + inset, juce::jmax (area.getWidth() - 2.0f * inset, 0.0f), juce::jmax (area.getHeight() - 2.0f * inset, 0.0f) };
}

ScopedPlotClip::ScopedPlotClip (juce::Graphics& g, juce::Rectangle<float> plot)
    : saved (g)
{
    g.reduceClipRegion (plot.toNearestInt());
}
