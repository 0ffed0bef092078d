/*
 * Lays out the hosted-parameter panel and its rows, and fits text into them.
 * hostedParameterPanelFrame gives the title, optional saved-data box, help text and scrolling
 * viewport; hostedParameterContentBounds sizes the scrolled content for a row count,
 * hostedParameterRowBounds stacks the rows in it, and hostedParameterRowFrame places each row's
 * controls around a unit column sized by hostedParameterUnitColumnWidth. The text helpers shorten
 * strings with an ellipsis and pack saved-data items into lines; the last functions choose a row's
 * control kind and turn a mouse drag into a normalised value.
 */
#include "editor/HostedParameterLayout.h"

#include "drawing/StyledFont.h"

#include <cmath>
#include <utility>

namespace
{
constexpr int rowHeight = 30;
constexpr int contentPadding = 3; // above the first row and below the last
constexpr int unitGap = 4; // px between a value field and its unit
} // namespace

HostedParameterPanelFrame hostedParameterPanelFrame (juce::Rectangle<int> bounds, bool hasSavedData)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto innerWidth = juce::jmax (w - 24, 0);
    // The header shrinks in a short panel: h = 40 gives 16 px, all of it title.
    const auto headerHeight = juce::jlimit (0, 34, h - 24);
    const auto titleHeight = juce::jmin (headerHeight, 17);

    HostedParameterPanelFrame frame;
    frame.title = { x + 12, y + 12, innerWidth, titleHeight };
    frame.subtitle = { x + 12, y + 12 + titleHeight, innerWidth, headerHeight - titleHeight };

    if (hasSavedData)
        frame.savedDataBox = { x + 12, y + 54, innerWidth, juce::jlimit (0, 64, h - 66) };

    // Both the help text and the viewport move down 72 px when a saved-data box is shown.
    const auto helpTop = y + 62 + (hasSavedData ? 72 : 0);
    const auto helpBottom = y + 16 + juce::jmax (h - 32, 0);
    frame.helpText = { x + 16, helpTop, juce::jmax (w - 32, 0), juce::jmax (helpBottom - helpTop, 0) };

    juce::Rectangle<int> area (x + 10, y + 10, juce::jmax (w - 20, 0), juce::jmax (h - 20, 0));
    area.removeFromTop (38);

    if (hasSavedData)
        area.removeFromTop (72);

    frame.viewport = area;
    return frame;
}

juce::Rectangle<int> hostedParameterContentBounds (juce::Rectangle<int> viewport, int rows)
{
    // The height is never less than the viewport's, so few rows still fill it; 10 rows need 306
    // px.
    return { 0, 0, juce::jmax (viewport.getWidth() - 16, 1), juce::jmax (rows * rowHeight + 2 * contentPadding, viewport.getHeight()) };
}

std::vector<juce::Rectangle<int>> hostedParameterRowBounds (juce::Rectangle<int> content, int rows)
{
    std::vector<juce::Rectangle<int>> bounds;
    auto y = contentPadding;
    auto remaining = juce::jmax (content.getHeight() - 2 * contentPadding, 0);

    for (int i = 0; i < rows; ++i)
    {
        // Rows beyond the content's height get height 0 rather than a negative one.
        const auto height = juce::jmin (rowHeight, remaining);
        bounds.emplace_back (0, y, content.getWidth(), height);
        y += height;
        remaining -= height;
    }

    return bounds;
}

HostedParameterRowFrame hostedParameterRowFrame (juce::Rectangle<int> rowBounds, int unitColumnWidth)
{
    const auto x = rowBounds.getX(), y = rowBounds.getY(), w = rowBounds.getWidth(), h = rowBounds.getHeight();
    const auto available = juce::jmax (w - 16, 0);
    // The unit column is clamped so it never takes more than the row's usable width.
    const auto unitColumn = juce::jlimit (0, available, unitColumnWidth);
    const auto beforeUnit = available - unitColumn;
    // Example: row width 300 and unit column 30 give available 284, beforeUnit 254, and a 74 px
    // field ending where the unit column begins.
    const auto fieldWidth = juce::jmin (beforeUnit, 74);
    const auto fieldHeight = juce::jmax (h - 10, 0);

    HostedParameterRowFrame frame;
    frame.valueEditor = { x + 8 + beforeUnit - fieldWidth, y + 5, fieldWidth, fieldHeight };
    // The toggle shares the field's right edge but starts 18 px further right.
    frame.toggle = { x + 26 + beforeUnit - fieldWidth, y + 5, juce::jmax (fieldWidth - 18, 0), fieldHeight };

    // A unit column no wider than the gap gets no unit label.
    if (unitColumn > unitGap)
        frame.unit = { x + 8 + beforeUnit + unitGap, y + 5, unitColumn - unitGap, fieldHeight };

    // The name ends 4 px before a full-width 74 px field.
    frame.name = { x + 8, y + 7, juce::jmax (beforeUnit - 78, 0), juce::jmax (h - 14, 0) };
    frame.card = { x, y + 3, w, juce::jmax (h - 6, 0) };
    return frame;
}

juce::Font hostedParameterUnitFont()
{
    return makeStyledFont (10.5f, "Medium");
}

int hostedParameterUnitColumnWidth (const juce::StringArray& units)
{
    const auto font = hostedParameterUnitFont();
    auto widest = 0.0f;

    for (const auto& unit : units)
        if (unit.trim().isNotEmpty())
            widest = juce::jmax (widest, font.getStringWidthFloat (unit.trim()));

    // Capped at 44 px; 0 when no row has unit text, which drops the unit label in
    // hostedParameterRowFrame.
    return widest > 0.0f ? juce::jmin ((int) std::ceil (widest) + unitGap, 44) : 0;
}

namespace
{
const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

/** `text` cut at a word or character so that it and an ellipsis fit `width`. */
juce::String withEllipsis (const juce::String& text, const juce::Font& font, float width)
{
    // Prefixes are tried one character shorter each time, with trailing spaces trimmed, so long
    // texts cost many width measurements.
    for (auto length = text.length(); length > 0; --length)
    {
        const auto candidate = text.substring (0, length).trimEnd() + ellipsis;

        if (font.getStringWidthFloat (candidate) <= width)
            return candidate;
    }

    // When not even the ellipsis fits, the result is empty.
    return font.getStringWidthFloat (ellipsis) <= width ? ellipsis : juce::String();
}
} // namespace

juce::String fitWithEllipsis (const juce::String& text, const juce::Font& font, float width)
{
    return font.getStringWidthFloat (text) <= width ? text : withEllipsis (text, font, width);
}

juce::StringArray wrapSavedDataItems (const juce::StringArray& items, const juce::Font& font, float width, int maxLines)
{
    static const juce::String separator ("  |  ");
    juce::StringArray lines;
    juce::String line;

    // A non-positive width or line count gives no lines.
    if (maxLines <= 0 || width <= 0.0f)
        return lines;

    const auto fits = [&] (const juce::String& text)
    { return font.getStringWidthFloat (text) <= width; };

    for (int i = 0; i < items.size(); ++i)
    {
        const auto& item = items[i];

        // Items join the current line while the joined text fits.
        if (line.isNotEmpty() && fits (line + separator + item))
        {
            line << separator << item;
            continue;
        }

        if (line.isNotEmpty())
            lines.add (line);

        // On overflow the last line gets the next item appended and is cut with an ellipsis to
        // show that items were left out.
        if (lines.size() >= maxLines)
        {
            // Items are left out: the last line says so.
            lines.set (maxLines - 1, withEllipsis (lines[maxLines - 1] + separator + item, font, width));
            return lines;
        }

        // An item too wide for a line of its own is cut with an ellipsis.
        line = fits (item) ? item : withEllipsis (item, font, width);
    }

    if (line.isNotEmpty())
        lines.add (line);

    return lines;
}

juce::StringArray splitSavedDataItems (const juce::String& text)
{
    juce::StringArray items;
    auto rest = text;

    while (rest.isNotEmpty())
    {
        const auto at = rest.indexOf ("  |  ");
        items.add ((at < 0 ? rest : rest.substring (0, at)).trim());
        // 5 is the separator's length; it is the same separator wrapSavedDataItems joins with.
        // Items are trimmed and empties dropped: "a  |    |  b" gives {"a", "b"}.
        rest = at < 0 ? juce::String() : rest.substring (at + 5);
    }

    items.removeEmptyStrings();
    return items;
}

HostedParameterControl hostedParameterControl (bool isReadOnly, bool isTwoStep, const juce::String& offText, const juce::String& onText)
{
    if (isReadOnly)
        return HostedParameterControl::reading;

    if (! isTwoStep)
        return HostedParameterControl::valueField;

    // Texts are compared trimmed and lowercased; a two-step parameter with any other pair, such as
    // "Mono"/"Stereo", gets a step choice.
    static const std::pair<const char*, const char*> switchWords[] {
        { "", "" }, { "off", "on" }, { "false", "true" }, { "no", "yes" }, { "0", "1" }, { "disabled", "enabled" }
    };

    const auto off = offText.trim().toLowerCase(), on = onText.trim().toLowerCase();

    for (const auto& [offWord, onWord] : switchWords)
        if (off == offWord && on == onWord)
            return HostedParameterControl::tickBox;

    return HostedParameterControl::stepChoice;
}

bool isValueDrag (juce::Point<float> offset) noexcept
{
    // The drag's distance, not its direction, decides, so a diagonal move counts as much as a
    // straight one.
    return offset.getDistanceFromOrigin() >= dragValueThreshold;
}

float draggedValue (float startValue, juce::Point<float> offset, bool fine) noexcept
{
    // Dragging right or up both raise the value: 100 px right adds 0.35, or 0.12 when fine, and
    // the result is clamped to 0..1.
    const auto perPixel = fine ? 0.0012f : 0.0035f;
    return juce::jlimit (0.0f, 1.0f, startValue + offset.x * perPixel - offset.y * perPixel);
}
