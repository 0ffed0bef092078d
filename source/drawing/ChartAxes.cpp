/*
 * Turns a chart's data ranges into pixel positions, tick labels and grid lines, and paints the
 * legend area above the plot. layoutAxisLabels does the layout, and paintAxesGrid and
 * paintAxesLabels each call it with the same tick font, so a label and its grid line land on the
 * same pixel without keeping any layout between calls. Linear x ticks lower their count until no
 * two labels touch. Log x ticks keep every grid line and drop labels that would collide. Every y
 * tick is labelled. paintLegendArea fills the three rows that legendAreaRows places above the
 * frame and returns any text it had to shorten, for a hover.
 */
#include "drawing/ChartAxes.h"

#include "drawing/ChartDrawingRules.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"
#include "numbers/NumberText.h"

#include <algorithm>
#include <cmath>

namespace
{
// collides widens each box by half of this on both sides, so two labels are accepted only when
// their boxes are at least this far apart.
constexpr float labelGap = 6.0f; // px kept free between neighbouring tick labels
constexpr float labelHeight = 14.0f;

juce::Font tickFont()
{
    return makeStyledFont (10.0f, "Medium");
}

juce::Font titleFont()
{
    return makeStyledFont (10.5f, "Medium");
}

// If any range end is NaN or infinite, layoutAxisLabels returns an empty layout, so no tick is
// formatted or placed from such a value.
bool isFinite (const ChartAxes& axes)
{
    return std::isfinite (axes.x0) && std::isfinite (axes.x1) && std::isfinite (axes.y0) && std::isfinite (axes.y1);
}

juce::Rectangle<int> xLabelBox (const ChartAxes& axes, float x, float textWidth)
{
    // Centred on its tick, but kept clear of the y labels' column left of the frame.
    const auto width = std::ceil (textWidth) + 2.0f;
    // The left edge is clamped to 4 px left of the frame: a 30 px label on a tick at the frame's x
    // would start 15 px left of it, and is moved right to start at x - 4.
    const auto left = juce::jmax (x - width / 2.0f, axes.frame.getX() - 4.0f);
    return textBoxFor ({ left, axes.frame.getBottom() + 2.0f, width, labelHeight });
}

juce::Rectangle<int> yLabelBox (const ChartAxes& axes, float y)
{
    // A 42 px box that ends 6 px left of the frame (from x - 48 to x - 6), centred vertically on
    // the tick.
    return textBoxFor ({ axes.frame.getX() - 48.0f, y - labelHeight / 2.0f, 42.0f, labelHeight });
}

bool collides (juce::Rectangle<int> box, const std::vector<AxisLabel>& accepted)
{
    // Both boxes are widened by 3 px, so the test fails for gaps under 6 px. The widening is
    // horizontal only, since all x labels share one row.
    const auto widened = box.expanded ((int) labelGap / 2, 0);
    return std::any_of (accepted.begin(), accepted.end(), [&widened] (const AxisLabel& label)
        { return label.box.expanded ((int) labelGap / 2, 0).intersects (widened); });
}

/** Linear x ticks: the most that fit side by side without touching. */
void layoutLinearX (const ChartAxes& axes, const juce::Font& font, AxisLabelLayout& layout)
{
    // Starts at one tick per 36 px plus one, limited to 2..11 (a 300 px plot tries 9), and asks
    // for one fewer each time a label collides.
    for (auto maxCount = juce::jlimit (2, 11, (int) (axes.plot.getWidth() / 36.0f) + 1); maxCount >= 2; --maxCount)
    {
        const auto ticks = niceLinearTicks (axes.x0, axes.x1, maxCount);
        std::vector<AxisLabel> labels;
        auto fits = true;

        for (const auto value : ticks.values)
        {
            const auto text = formatFixed (value, ticks.decimals);
            const auto x = axes.xOf (value);
            const auto box = xLabelBox (axes, x, measureTextWidth (font, text));

            if (collides (box, labels))
            {
                // One collision rejects the whole set for this count. The labels kept so far are
                // discarded unless this is the last try.
                fits = false;
                break;
            }

            labels.push_back ({ text, box, x });
        }

        // At a count of 2, the labels gathered before the first collision are kept as they are, so
        // a very narrow plot may show fewer than two. In this layout grid lines go only where a
        // label does.
        if (fits || maxCount == 2)
        {
            layout.x = std::move (labels);

            for (const auto& label : layout.x)
                layout.xGrid.push_back (label.position);

            return;
        }
    }
}

/** Log-frequency ticks: every 1-2-5 tick gets a grid line; labels go to 1 x 10^n first, then 5, then 2, where they fit. */
void layoutLogX (const ChartAxes& axes, const juce::Font& font, AxisLabelLayout& layout)
{
    // One tick per 64 px plus one, limited to 2..8, is the count passed to logFrequencyTicks.
    auto ticks = logFrequencyTicks (axes.x0, axes.x1, juce::jlimit (2, 8, (int) (axes.plot.getWidth() / 64.0f) + 1));
    // The stable sort puts lower priority values first, so those ticks claim label room first, and
    // ticks of equal priority keep their order.
    std::stable_sort (ticks.begin(), ticks.end(), [] (const FrequencyTick& a, const FrequencyTick& b)
        { return a.priority < b.priority; });

    for (const auto& tick : ticks)
    {
        const auto x = axes.xOf (tick.hz);
        const auto text = formatFrequencyTick (tick);
        const auto box = xLabelBox (axes, x, measureTextWidth (font, text));

        // A tick whose label would collide with an accepted one still gets its grid line, but no
        // label.
        if (! collides (box, layout.x))
            layout.x.push_back ({ text, box, x });

        layout.xGrid.push_back (x);
    }

    // Labels were accepted in priority order, so they are put back in left-to-right order. xGrid
    // stays in priority order, and drawing does not depend on that order.
    std::sort (layout.x.begin(), layout.x.end(), [] (const AxisLabel& a, const AxisLabel& b)
        { return a.position < b.position; });
}

void layoutY (const ChartAxes& axes, AxisLabelLayout& layout)
{
    // One tick per 20 px plus one, limited to 2..9. No collision test is made, so every tick gets
    // both a label and a grid line.
    const auto maxCount = juce::jlimit (2, 9, (int) (axes.plot.getHeight() / 20.0f) + 1);
    const auto ticks = niceLinearTicks (axes.y0, axes.y1, maxCount);

    for (const auto value : ticks.values)
    {
        const auto y = axes.yOf (value);
        layout.y.push_back ({ formatFixed (value, ticks.decimals), yLabelBox (axes, y), y });
        layout.yGrid.push_back (y);
    }
}
} // namespace

float ChartAxes::xOf (double value) const
{
    double t;

    if (logX)
    {
        // Values and x0 below 1e-3, including zero and negatives, are clamped before log10. high
        // is kept at least 1.001 times the low end, so the span stays positive. For 20..20000 Hz,
        // 1000 Hz gives t = (3 - 1.301) / 3 ≈ 0.566.
        const auto low = std::log10 (juce::jmax ((double) x0, 1.0e-3));
        const auto high = std::log10 (juce::jmax ((double) x1, 1.001 * juce::jmax ((double) x0, 1.0e-3)));
        t = (std::log10 (juce::jmax (value, 1.0e-3)) - low) / juce::jmax (high - low, 1.0e-3);
    }
    else
    {
        // A zero or reversed span divides by 1e-9 instead of by zero. Neither branch clamps t, so
        // values outside the range map outside the plot.
        t = (value - x0) / juce::jmax ((double) x1 - x0, 1.0e-9);
    }

    return plot.getX() + (float) t * plot.getWidth();
}

float ChartAxes::yOf (double value) const
{
    // The axis is inverted: y0 sits at the plot's bottom and y1 at its top. The same 1e-9 guard
    // applies to the span.
    const auto u = (value - y0) / juce::jmax ((double) y1 - y0, 1.0e-9);
    return plot.getBottom() - (float) u * plot.getHeight();
}

AxisLabelLayout layoutAxisLabels (const ChartAxes& axes, const juce::Font& font)
{
    AxisLabelLayout layout;

    // An empty plot or a non-finite range gives no labels and no grid lines.
    if (! isFinite (axes) || axes.plot.isEmpty())
        return layout;

    // Where the x axis names categories, the chart writes them itself.
    if (axes.xTicks && axes.logX)
        layoutLogX (axes, font, layout);
    else if (axes.xTicks)
        layoutLinearX (axes, font, layout);

    // The y axis is laid out even where xTicks is false.
    layoutY (axes, layout);
    return layout;
}

void paintAxesGrid (juce::Graphics& g, const ChartAxes& axes)
{
    const auto& frame = axes.frame;

    // An empty frame gets neither outline nor grid.
    if (frame.isEmpty())
        return;

    // Tick positions come from the plot rectangle, but the lines run across the whole frame.
    const auto layout = layoutAxisLabels (axes, tickFont());
    g.setColour (gridLine);

    for (const auto x : { frame.getX(), frame.getRight() })
        g.drawVerticalLine ((int) std::lround (x), frame.getY(), frame.getBottom());

    for (const auto y : { frame.getY(), frame.getBottom() })
        g.drawHorizontalLine ((int) std::lround (y), frame.getX(), frame.getRight());

    // Inner lines within 1 px of the frame's edges are skipped, so they do not double its outline.
    for (const auto x : layout.xGrid)
        if (x > frame.getX() + 1.0f && x < frame.getRight() - 1.0f)
            g.drawVerticalLine ((int) std::lround (x), frame.getY(), frame.getBottom());

    for (const auto y : layout.yGrid)
        if (y > frame.getY() + 1.0f && y < frame.getBottom() - 1.0f)
            g.drawHorizontalLine ((int) std::lround (y), frame.getX(), frame.getRight());
}

void paintAxesLabels (juce::Graphics& g, const ChartAxes& axes, const juce::String& xTitle, const juce::String& yTitle)
{
    const auto font = tickFont();
    // This is the same layout call with the same tick font as in paintAxesGrid, so each label lies
    // at its grid line.
    const auto layout = layoutAxisLabels (axes, font);
    const auto& frame = axes.frame;

    g.setColour (textSecondary);
    g.setFont (font);

    for (const auto& label : layout.x)
        g.drawText (label.text, label.box, juce::Justification::centred, false);

    for (const auto& label : layout.y)
        g.drawText (label.text, label.box, juce::Justification::centredRight, false);

    g.setFont (titleFont());

    if (xTitle.isNotEmpty())
        g.drawText (xTitle, textBoxFor ({ frame.getX(), frame.getBottom() + 17.0f, frame.getWidth(), 16.0f }), juce::Justification::centred, true);

    if (yTitle.isNotEmpty())
    {
        // The y title goes in the row just above the plot, capped at 260 px wide.
        const auto row = legendAreaRows (frame).yTitle;
        g.drawText (yTitle, textBoxFor (row.withWidth (juce::jmin (row.getWidth(), 260.0f))), juce::Justification::centredLeft, true);
    }
}

//==============================================================================
LegendAreaRows legendAreaRows (juce::Rectangle<float> frame)
{
    // Measured from the frame's top, the series row spans -49..-34, the key row -33..-19 and the y
    // title row -18..-4, with 1 px between them. A negative frame width becomes zero.
    const auto width = juce::jmax (frame.getWidth(), 0.0f);
    return { { frame.getX(), frame.getY() - 49.0f, width, 15.0f },
        { frame.getX(), frame.getY() - 33.0f, width, 14.0f },
        { frame.getX(), frame.getY() - 18.0f, width, 14.0f } };
}

namespace
{
/** One swatch and name at the left of `row`, which loses them and a gap; false when no room is left. */
bool paintLegendRowItem (juce::Graphics& g, juce::Rectangle<float>& row, const juce::String& name, juce::Colour colour, int seriesIndex, bool dashed)
{
    constexpr float swatch = 22.0f;

    // An item needs the 22 px swatch plus 20 px for its name. A false return makes the caller stop
    // adding items to this row.
    if (row.getWidth() < swatch + 20.0f)
        return false;

    // The last item of a narrow chart's row is set smaller (down to 70 %) rather than cut short.
    auto font = g.getCurrentFont();
    const auto wanted = std::ceil (measureTextWidth (font, name)) + 2.0f;

    if (wanted > row.getWidth() - swatch)
        font = font.withHeight (font.getHeight() * juce::jmax (0.7f, (row.getWidth() - swatch) / wanted));

    // This restores the caller's font on return, so each item starts from the same size.
    const juce::Graphics::ScopedSaveState keepFont (g);
    g.setFont (font);
    const auto nameWidth = juce::jmin (std::ceil (measureTextWidth (font, name)) + 2.0f, row.getWidth() - swatch);
    const auto item = row.removeFromLeft (swatch + nameWidth);
    // Leaves a 12 px gap before the next item, or uses up whatever width is left.
    row.removeFromLeft (juce::jmin (row.getWidth(), 12.0f));

    juce::Path line;
    const auto y = item.getCentreY();
    line.startNewSubPath (item.getX() + 2.0f, y);
    line.lineTo (item.getX() + swatch - 5.0f, y);

    // A saved swatch carries the light rim and dark core that saved curves are drawn with: its
    // dashes alone would read as those of a live series drawn dashed.
    if (dashed)
    {
        // The rim and the core are drawn first, each wider than the 1.6 px coloured stroke drawn
        // on top of them last.
        strokeSeriesPath (g, line, juce::Colours::white, seriesIndex, 1.6f + 3.0f, true);
        strokeSeriesPath (g, line, juce::Colours::black.withAlpha (0.62f), seriesIndex, 1.6f + 0.55f, true);
    }

    strokeSeriesPath (g, line, colour, seriesIndex, 1.6f, dashed);

    g.setColour (textSecondary);
    g.drawText (name, textBoxFor (item.withTrimmedLeft (swatch)), juce::Justification::centredLeft, true);
    return true;
}

/** `text` at the left of `row`, set smaller (down to 70 %) where it is too wide and shortened past that; what it shortened. */
ShortenedLegendText paintLegendNote (juce::Graphics& g, juce::Rectangle<float> row, const juce::String& text)
{
    const auto box = textBoxFor (row);
    const auto room = (float) box.getWidth() - 2.0f;
    auto font = g.getCurrentFont();
    const auto wanted = std::ceil (measureTextWidth (font, text));

    // This is the same scaling as in paintLegendRowItem, but with no swatch and no minimum room.
    if (wanted > room && room > 0.0f)
        font = font.withHeight (font.getHeight() * juce::jmax (0.7f, room / wanted));

    const juce::Graphics::ScopedSaveState keepFont (g);
    g.setFont (font);
    g.setColour (textSecondary.withAlpha (0.88f));
    g.drawText (text, box, juce::Justification::centredLeft, true);

    // Text that is still wider than the room after scaling was cut by drawText. The box and the
    // full text are returned so a hover can show it whole.
    if (std::ceil (measureTextWidth (font, text)) <= room)
        return {};

    return { box.toFloat(), text };
}
} // namespace

ShortenedLegendText paintLegendArea (juce::Graphics& g, juce::Rectangle<float> frame, const std::vector<LegendEntry>& series, const SavedTraceKey& key)
{
    const auto rows = legendAreaRows (frame);
    g.setFont (makeStyledFont (10.0f, "Medium"));

    auto seriesRow = rows.series;

    // With the current trace hidden the series named are the saved trace's, drawn as saved curves are.
    const auto seriesSaved = key.shown && ! key.currentShown;

    // The loop stops at the first series that does not fit, so later series are dropped rather
    // than squeezed.
    for (size_t i = 0; i < series.size(); ++i)
        if (! paintLegendRowItem (g, seriesRow, series[i].name, series[i].colour, series[i].seriesIndex, seriesSaved))
            break;

    auto keyRow = rows.key;

    if (key.currentHiddenInRow)
    {
        const juce::String hidden ("Current hidden");
        g.setColour (textSecondary);
        // The text is right-aligned at the key row's end and taken out of the room left for the
        // key items, with a 12 px gap after it.
        g.drawText (hidden, textBoxFor (keyRow.removeFromRight (juce::jmin (keyRow.getWidth(), std::ceil (measureTextWidth (g.getCurrentFont(), hidden)) + 4.0f))), juce::Justification::centredRight, true);
        keyRow.removeFromRight (juce::jmin (keyRow.getWidth(), 12.0f));
    }

    if (! key.shown)
        return paintLegendNote (g, keyRow, key.notDrawnNote);

    // The Current item is skipped while the current curve is hidden. The caption is drawn only
    // when every key item fit.
    const auto currentFits = ! key.currentShown || paintLegendRowItem (g, keyRow, "Current", key.currentColour, 0, false);

    if (currentFits && paintLegendRowItem (g, keyRow, "Saved", key.savedColour, 1, true) && key.caption.isNotEmpty())
        return paintLegendNote (g, keyRow, key.caption);

    // Reached when the caption is empty or the row ran out of room before it, so nothing is
    // reported as shortened.
    return {};
}
