/*
 * Computes the geometry the chart painters draw, with no graphics context: integer text boxes,
 * grid line positions, a card's title box and accent mark, and a series' dash pattern and alpha.
 * Each function works only from the rectangles and flags it is given and keeps no state.
 */
#include "drawing/ChartDrawingRules.h"

#include <cmath>

namespace
{
int roundHalfAwayFromZero (float value)
{
    // std::lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3, unlike the
    // halves-to-even rounding used for text boxes.
    return (int) std::lround (value);
}
} // namespace

juce::Rectangle<int> textBoxFor (juce::Rectangle<float> area)
{
    return area.toNearestInt();
}

//==============================================================================
ChartGridLines chartGridLines (juce::Rectangle<float> plot)
{
    ChartGridLines lines;

    // Seven lines at sixths of the width, the first on the left edge and the last on the right: x
    // 10, width 120 gives 10, 30, 50 … 130.
    for (int i = 0; i < (int) lines.x.size(); ++i)
        lines.x[(size_t) i] = roundHalfAwayFromZero (plot.getX() + (float) i * plot.getWidth() / 6.0f);

    // Five lines at quarters of the height, from the top edge to the bottom edge.
    for (int j = 0; j < (int) lines.y.size(); ++j)
        lines.y[(size_t) j] = roundHalfAwayFromZero (plot.getY() + (float) j * plot.getHeight() * 0.25f);

    return lines;
}

//==============================================================================
PanelCardTitle panelCardTitle (juce::Rectangle<float> area, bool hasTitle)
{
    if (! hasTitle)
        return {};

    // The title row is inset 12 px on each side; a card narrower than 24 px gets a zero width
    // rather than a negative one.
    const auto titleWidth = juce::jmax (area.getWidth() - 24.0f, 0.0f);
    // At most 18 px high, shrinking to leave 20 px of the card: a 30 px card gets 10, one under 20
    // px gets 0.
    const auto titleHeight = juce::jlimit (0.0f, 18.0f, area.getHeight() - 20.0f);
    const auto titleX = area.getX() + 12.0f;

    PanelCardTitle title;
    title.titleBox = textBoxFor ({ titleX, area.getY() + 10.0f, titleWidth, titleHeight });
    // A 14 x 2 px bar at the right end of the title row, 22 px in from its right edge.
    title.accentMark = { titleX + titleWidth - 22.0f, area.getY() + 17.0f, 14.0f, 2.0f };
    return title;
}

//==============================================================================
SeriesStrokeStyle seriesStrokeStyle (int seriesIndex, bool dashed)
{
    // Maps any index, negatives included, into 0..3: -1 gives ((-1 % 4) + 4) % 4 = 3.
    const auto k = ((seriesIndex % 4) + 4) % 4;

    // A saved trace's series each have a pattern of their own, none a live series': curves that
    // run alike leave one another to be seen in their gaps.
    if (dashed)
    {
        switch (k)
        {
            case 1: return { { 3.0f, 5.0f }, 0.72f };
            case 2: return { { 9.0f, 3.0f, 1.5f, 3.0f }, 0.72f };
            case 3: return { { 2.5f, 3.0f }, 0.72f };
            default: return { { 6.0f, 3.0f }, 0.72f };
        }
    }

    switch (k)
    {
        case 1: return { { 5.0f, 4.0f }, 0.98f };
        case 2: return { { 1.4f, 3.6f }, 0.98f };
        case 3: return { { 8.0f, 3.0f, 2.0f, 3.0f }, 0.98f };
        default: return { {}, 0.98f };
    }
}
