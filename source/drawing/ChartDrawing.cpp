/*
 * Drawing helpers for charts and panels: measuring and fitting text, painting a card's background
 * and title, a plain grid, and stroking a series path. Two width measures are used.
 * measureTextWidth reads the laid-out line's bounds, while fitsUncut, which fontToFit and
 * firstTextThatFits rely on, checks the glyphs' advance, the measure by which drawn text gets cut.
 * strokeSeriesPath takes its alpha and dash pattern from seriesStrokeStyle and dashes each
 * sub-path on its own.
 */
#include "drawing/ChartDrawing.h"

#include "drawing/ChartDrawingRules.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"

namespace
{
constexpr float cardCorner = 16.0f;
} // namespace

float measureTextWidth (const juce::Font& font, const juce::String& text)
{
    juce::AttributedString attributed;
    attributed.setWordWrap (juce::AttributedString::none);
    attributed.append (text, font);

    juce::TextLayout layout;
    // The text is laid out as one unwrapped line in a 1e6 px box, so no width limit breaks it.
    // Text that yields no line measures 0.
    layout.createLayout (attributed, 1.0e6f);

    if (layout.getNumLines() == 0)
        return 0.0f;

    return layout.getLine (0).getLineBoundsX().getLength();
}

namespace
{
/** Whether drawing `text` in `font` into `width` keeps it whole: the framework cuts by the glyphs' advance. */
bool fitsUncut (const juce::Font& font, const juce::String& text, float width)
{
    return font.getStringWidthFloat (text) <= width - 1.0f; // a box rounded to whole pixels may lose up to one
}
} // namespace

float fittedTextHeight (const juce::Font& font, const juce::String& text, float width, int maximumLines)
{
    // Laid out as the drawing lays it out, in a box too tall to limit it: its lines set the height.
    juce::GlyphArrangement arrangement;
    arrangement.addFittedText (font, text, 0.0f, 0.0f, width, 1.0e6f, juce::Justification::topLeft, maximumLines, 0.0f);
    // Layout starts at y = 0, so the glyphs' bottom is the height. Text with no glyphs gives 0.
    return arrangement.getNumGlyphs() > 0 ? arrangement.getBoundingBox (0, -1, true).getBottom() : 0.0f;
}

juce::Font fontToFit (const juce::String& text, float width, const juce::String& style, float largest, float smallest)
{
    auto height = largest;
    auto font = makeStyledFont (height, style);

    // The height steps down 0.5 px at a time and never goes below `smallest`. With 14 and 11,
    // heights 14, 13.5 ... 11 are tried, and 11 is returned even when it still does not fit. A
    // `largest` below `smallest` is returned unchanged.
    while (height - 0.5f >= smallest && ! fitsUncut (font, text, width))
    {
        height -= 0.5f;
        font = makeStyledFont (height, style);
    }

    return font;
}

juce::String firstTextThatFits (const juce::StringArray& variants, const juce::Font& font, float width)
{
    // Variants are tried in order. When none fits, the last one is returned to be drawn cut, and
    // an empty list gives an empty string.
    for (const auto& text : variants)
        if (fitsUncut (font, text, width))
            return text;

    return variants.isEmpty() ? juce::String() : variants[variants.size() - 1];
}

void paintPanelCard (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, juce::Colour accent)
{
    g.setColour (panelShadow);
    // The shadow is the card's shape moved 4 px down. It is painted first, so the card covers all
    // of it but its lower edge.
    g.fillRoundedRectangle (area.translated (0.0f, 4.0f), cardCorner);

    // The gradient runs from a slightly brighter fill at the top-left corner to a darker one at
    // the bottom-right.
    g.setGradientFill (juce::ColourGradient (panelFill.brighter (0.03f), area.getX(), area.getY(), panelFill.darker (0.18f), area.getRight(), area.getBottom(), false));
    g.fillRoundedRectangle (area, cardCorner);

    g.setColour (panelOutline);
    g.drawRoundedRectangle (area, cardCorner, 1.0f);

    // A card without a title gets no accent mark either.
    if (title.isEmpty())
        return;

    const auto placement = panelCardTitle (area, true);
    g.setColour (textPrimary);
    g.setFont (makeStyledFont (14.0f, "Bold"));
    g.drawText (title, placement.titleBox, juce::Justification::centredLeft, false);

    g.setColour (accent.withAlpha (0.85f));
    g.fillRoundedRectangle (placement.accentMark, 1.0f);
}

void paintChartGrid (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const auto lines = chartGridLines (plot);
    g.setColour (gridLine);

    // Vertical lines are drawn only when the plot has height, horizontal ones only when it has
    // width.
    if (plot.getHeight() > 0.0f)
        for (auto x : lines.x)
            g.drawVerticalLine (x, plot.getY(), plot.getBottom());

    if (plot.getWidth() > 0.0f)
        for (auto y : lines.y)
            g.drawHorizontalLine (y, plot.getX(), plot.getRight());
}

void strokeSeriesPath (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int seriesIndex, float thickness, bool dashed)
{
    // An empty path returns before the colour is set, so the Graphics state is left untouched.
    if (path.isEmpty())
        return;

    const auto style = seriesStrokeStyle (seriesIndex, dashed);
    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (colour.withMultipliedAlpha (style.alpha));

    // A style with no dash lengths gets a solid stroke.
    if (style.dashLengths.empty())
    {
        g.strokePath (path, stroke);
        return;
    }

    // Each sub-path dashed on its own: the framework's dashing would bridge the gap between two
    // open sub-paths (a break in the data) with a dash.
    juce::Path dashes, part;

    // Turns the gathered sub-path into dash outlines, adds them to `dashes` and empties `part`. It
    // does nothing when no sub-path has been gathered.
    const auto dashPart = [&]
    {
        if (part.isEmpty())
            return;

        juce::Path partDashes;
        stroke.createDashedStroke (partDashes, part, style.dashLengths.data(), (int) style.dashLengths.size());
        dashes.addPath (partDashes);
        part.clear();
    };

    for (juce::Path::Iterator it (path); it.next();)
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                // A new sub-path first flushes the previous one, so the dash pattern restarts at
                // the start of each sub-path.
                dashPart();
                part.startNewSubPath (it.x1, it.y1);
                break;
            case juce::Path::Iterator::lineTo:
                part.lineTo (it.x1, it.y1);
                break;
            case juce::Path::Iterator::quadraticTo:
                part.quadraticTo (it.x1, it.y1, it.x2, it.y2);
                break;
            case juce::Path::Iterator::cubicTo:
                part.cubicTo (it.x1, it.y1, it.x2, it.y2, it.x3, it.y3);
                break;
            case juce::Path::Iterator::closePath:
                part.closeSubPath();
                break;
            default:
                break;
        }
    }

    // The last sub-path has no following start to flush it, so it is flushed here.
    dashPart();
    // createDashedStroke yields outlines, so the dashes are filled rather than stroked.
    g.fillPath (dashes);
}
