/*
 * Paints the small pieces shared by the library panels through juce::Graphics: panel bodies,
 * buttons, legend pills, wrapped text, lines that fit, arrows, circles and chart frames. It also
 * picks a text colour by contrast. Each function sets the colour and font it needs, and only
 * paintLibraryTextBlock restores the context when it returns. paintComparisonLegend measures its
 * items with the same constants that paintLibraryPill draws with, so the widths it reserves match
 * what each pill paints.
 */
#include "library/view/LibraryPainting.h"

#include "drawing/ChartDrawing.h"
#include "drawing/ChartDrawingRules.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"
#include "library/LibraryChartGeometry.h"

#include <cmath>

namespace
{
// The dot column's width, the gap between dot and text, and the text height, shared by the pill
// and the legend's width measure.
constexpr float pillDotColumn = 14.0f, pillGap = 6.0f, pillFontHeight = 10.5f;
} // namespace

void paintLibraryPanel (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (panelFill.brighter (0.05f));
    g.fillRoundedRectangle (area, 16.0f);
    g.setColour (panelOutline.withAlpha (0.8f));
    g.drawRoundedRectangle (area, 16.0f, 1.0f);
}

void paintLibraryButton (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text, juce::Colour accent, bool active)
{
    g.setColour (active ? accent.withAlpha (0.18f) : panelFill.brighter (0.04f).withAlpha (0.88f));
    g.fillRoundedRectangle (bounds, 11.0f);
    g.setColour (active ? accent.withAlpha (0.55f) : panelOutline.withAlpha (0.6f));
    g.drawRoundedRectangle (bounds, 11.0f, 1.0f);

    g.setColour (active ? textPrimary : textSecondary.withAlpha (0.78f));
    g.setFont (makeStyledFont (11.5f, "SemiBold"));
    g.drawText (text, textBoxFor (bounds), juce::Justification::centred, true);
}

void paintLibraryPill (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text, juce::Colour colour, bool filled)
{
    // The dot column is capped at the pill's width; the 10 px dot is centred in that column and on
    // the pill's vertical centre.
    const auto dotColumn = juce::jmin (bounds.getWidth(), pillDotColumn);
    const juce::Rectangle<float> dot { bounds.getX() + dotColumn / 2.0f - 5.0f, bounds.getCentreY() - 5.0f, 10.0f, 10.0f };

    if (filled)
    {
        g.setColour (colour.withAlpha (0.85f));
        g.fillEllipse (dot);
    }

    g.setColour (colour);
    g.drawEllipse (dot, 1.3f);

    // The text box starts after the dot column and gap; rest and gap are never negative, so the
    // box width is never below zero.
    const auto rest = bounds.getWidth() - dotColumn;
    const auto gap = juce::jmin (rest, pillGap);
    g.setColour (textSecondary);
    g.setFont (makeStyledFont (pillFontHeight, "SemiBold"));
    g.drawText (text, textBoxFor ({ bounds.getX() + dotColumn + gap, bounds.getY(), rest - gap, bounds.getHeight() }), juce::Justification::centredLeft, true);
}

void paintComparisonLegend (juce::Graphics& g, juce::Rectangle<float> row, juce::Colour focusedColour)
{
    const struct
    {
        const char* text;
        juce::Colour colour;
        bool filled;
    } items[] { { "Focused", focusedColour, true }, { "Fresh Load", accentGreen, false }, { "Current", accentCyan, false }, { "Bookmark", accentAmber, false } };

    // Each item as wide as its dot and its text, the rest shared out: in a narrow row no text is cut.
    const auto font = makeStyledFont (pillFontHeight, "SemiBold");
    // Each item's width is 14 + 6 + the text width rounded up + 1. A quarter of any leftover width
    // goes to each item, and the last item takes whatever remains. For a 400 px row with 300 px of
    // items, each item gets 25 px more.
    float widths[4], total = 0.0f;

    for (size_t i = 0; i < 4; ++i)
        total += widths[i] = pillDotColumn + pillGap + std::ceil (font.getStringWidthFloat (items[i].text)) + 1.0f;

    const auto spare = juce::jmax (0.0f, row.getWidth() - total) / 4.0f;
    auto rest = row;

    for (size_t i = 0; i < 4; ++i)
        paintLibraryPill (g, i < 3 ? rest.removeFromLeft (widths[i] + spare) : rest, items[i].text, items[i].colour, items[i].filled);
}

void paintLibraryTextBlock (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text, juce::Colour colour, float fontHeight, const juce::String& styleName, juce::Justification justification)
{
    // The saved state puts back the clip, colour and font when the function returns.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (bounds.toNearestInt());

    juce::AttributedString attributed;
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.setJustification (justification);
    attributed.append (text, makeStyledFont (fontHeight, styleName), colour);
    attributed.draw (g, bounds);
}

void paintFittingLine (juce::Graphics& g, const juce::StringArray& lines, const juce::Font& font, juce::Rectangle<float> box)
{
    g.setFont (font);
    g.drawText (firstTextThatFits (lines, font, box.getWidth()), textBoxFor (box), juce::Justification::centredLeft, true);
}

void strokeLibraryPath (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness)
{
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void paintMapArrow (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, juce::Colour colour, float thickness)
{
    // When mapArrowHead gives no head, the points are too close, and nothing is drawn, not even
    // the line.
    const auto head = mapArrowHead (from, to, thickness);

    if (! head.has_value())
        return;

    strokeLibraryPath (g, pathThrough ({ from, to }), colour, thickness);

    juce::Path triangle;
    // The head is filled in the colour strokeLibraryPath has just set.
    triangle.addTriangle ((*head)[0], (*head)[1], (*head)[2]);
    g.fillPath (triangle);
}

void paintChartFrame (juce::Graphics& g, juce::Rectangle<float> chart)
{
    g.setColour (gridLine);
    g.drawRect (chart.toNearestInt(), 1);
}

void drawCircle (juce::Graphics& g, juce::Point<float> centre, float diameter, float thickness)
{
    g.drawEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre), thickness);
}

void fillCircle (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
}

juce::Rectangle<int> truncatedBox (float x, float y, float width, float height)
{
    // The casts cut toward zero: 12.7 becomes 12 and −3.5 becomes −3.
    return { (int) x, (int) y, (int) width, (int) height };
}

float contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto channel = [] (juce::uint8 value)
        {
            const auto v = (double) value / 255.0;
            // Linearises each sRGB channel, weights the channels into a relative luminance, then
            // takes (lighter + 0.05) / (darker + 0.05): white on black gives 1.05 / 0.05 = 21.
            return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
    };

    const auto la = luminance (a), lb = luminance (b);
    return (float) ((juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05));
}

juce::Colour textColourOn (juce::Colour fill)
{
    // When both contrasts are equal, the primary text colour wins.
    return contrastRatio (textPrimary, fill) >= contrastRatio (backgroundDeep, fill) ? textPrimary : backgroundDeep;
}
