#include "drawing/ChartDrawingRules.h"

#include <cmath>

namespace
{
constexpr float legendRowOffset = 42.0f; // px from the strip's top to the plot's top
constexpr float legendMinimumItemSpace = 42.0f;
constexpr float legendSwatchWidth = 22.0f;
constexpr float legendNameMaximumWidth = 130.0f;

int roundHalfAwayFromZero (float value)
{
    return (int) std::lround (value);
}
} // namespace

juce::String formatChartNumber (double value, int decimals)
{
    return juce::String (value, juce::jmax (0, decimals));
}

juce::String formatGainChange (float value, int decimals)
{
    const auto shown = std::abs (value) < 0.05f ? 0.0f : value;
    return juce::String (shown > 0.0f ? "+" : "") + formatChartNumber (shown, decimals) + " dB";
}

int axisLabelDecimals (float minValue, float maxValue, int minimumDecimals)
{
    const auto span = std::abs (maxValue - minValue);

    if (! std::isfinite (span) || span <= 0.0f)
        return minimumDecimals;

    const auto step = span / 5.0f;
    auto decimals = minimumDecimals;

    if (step < 0.01f)
        decimals = juce::jmax (decimals, 4);
    else if (step < 0.1f)
        decimals = juce::jmax (decimals, 3);
    else if (step < 1.0f)
        decimals = juce::jmax (decimals, 2);
    else if (step < 10.0f)
        decimals = juce::jmax (decimals, 1);

    return juce::jlimit (0, 4, decimals);
}

juce::Rectangle<int> textBoxFor (juce::Rectangle<float> area)
{
    return area.toNearestInt();
}

//==============================================================================
ChartGridLines chartGridLines (juce::Rectangle<float> plot)
{
    ChartGridLines lines;

    for (int i = 0; i < (int) lines.x.size(); ++i)
        lines.x[(size_t) i] = roundHalfAwayFromZero (plot.getX() + (float) i * plot.getWidth() / 6.0f);

    for (int j = 0; j < (int) lines.y.size(); ++j)
        lines.y[(size_t) j] = roundHalfAwayFromZero (plot.getY() + (float) j * plot.getHeight() * 0.25f);

    return lines;
}

//==============================================================================
AxisLabelBoxes axisLabelBoxes (juce::Rectangle<float> plot)
{
    AxisLabelBoxes boxes;
    const auto bottom = plot.getBottom();

    for (int i = 0; i < (int) boxes.x.size(); ++i)
        boxes.x[(size_t) i] = textBoxFor ({ plot.getX() + (float) i * plot.getWidth() / 5.0f - 28.0f, bottom + 2.0f, 56.0f, 14.0f });

    for (int j = 0; j < (int) boxes.y.size(); ++j)
        boxes.y[(size_t) j] = textBoxFor ({ plot.getX() - 48.0f, bottom - (float) j * plot.getHeight() * 0.25f - 7.0f, 42.0f, 14.0f });

    boxes.xTitle = textBoxFor ({ plot.getX(), bottom + 17.0f, plot.getWidth(), 16.0f });
    boxes.yTitle = textBoxFor ({ plot.getX(), plot.getY() - 19.0f, juce::jmin (plot.getWidth(), 260.0f), 14.0f });
    return boxes;
}

float axisTickValueX (float minValue, float maxValue, int index)
{
    return minValue + (float) index * (maxValue - minValue) / 5.0f;
}

float axisTickValueY (float minValue, float maxValue, int index)
{
    return minValue + (float) index * (maxValue - minValue) * 0.25f;
}

//==============================================================================
PanelCardTitle panelCardTitle (juce::Rectangle<float> area, bool hasTitle)
{
    if (! hasTitle)
        return {};

    const auto titleWidth = juce::jmax (area.getWidth() - 24.0f, 0.0f);
    const auto titleHeight = juce::jlimit (0.0f, 18.0f, area.getHeight() - 20.0f);
    const auto titleX = area.getX() + 12.0f;

    PanelCardTitle title;
    title.titleBox = textBoxFor ({ titleX, area.getY() + 10.0f, titleWidth, titleHeight });
    title.accentMark = { titleX + titleWidth - 22.0f, area.getY() + 17.0f, 14.0f, 2.0f };
    return title;
}

//==============================================================================
LegendPlacement placeChartLegend (juce::Rectangle<float> plot, const std::vector<float>& nameWidths)
{
    if (nameWidths.empty())
        return {};

    const auto left = plot.getX() + 2.0f;
    const auto top = plot.getY() - legendRowOffset;

    auto naturalWidth = 10.0f;

    for (auto width : nameWidths)
        naturalWidth += width + 32.0f;

    LegendPlacement legend;
    legend.background = { left - 4.0f, top - 1.0f, juce::jmax (juce::jmin (naturalWidth, plot.getWidth() - 12.0f) + 8.0f, 0.0f), 20.0f };

    auto itemLeft = left;
    auto remaining = juce::jmax (plot.getWidth() - 4.0f, 0.0f);

    for (auto width : nameWidths)
    {
        if (remaining < legendMinimumItemSpace)
            break;

        const auto swatch = juce::jmin (remaining, legendSwatchWidth);
        const auto textStart = itemLeft + swatch;
        remaining -= swatch;

        const auto nameWidth = juce::jmin (juce::jmin (width + 18.0f, legendNameMaximumWidth), remaining);
        remaining -= nameWidth;

        LegendItemPlacement item;
        item.lineStart = { itemLeft + 2.0f, top + 9.0f };
        item.lineLength = juce::jmax (swatch - 4.0f, 0.0f);
        item.dot = { item.lineStart.x + (swatch - 4.0f) / 2.0f - 2.0f, top + 7.0f, 4.0f, 4.0f };
        item.nameBox = textBoxFor ({ textStart, top, nameWidth, 18.0f });
        legend.items.push_back (item);

        itemLeft = textStart + nameWidth;
    }

    return legend;
}

//==============================================================================
SeriesStrokeStyle seriesStrokeStyle (int seriesIndex, bool dashed)
{
    const auto k = ((seriesIndex % 4) + 4) % 4;

    if (dashed)
        return { { 5.0f, 4.0f }, 0.72f };

    switch (k)
    {
        case 1: return { { 5.0f, 4.0f }, 0.98f };
        case 2: return { { 1.4f, 3.6f }, 0.98f };
        case 3: return { { 8.0f, 3.0f, 2.0f, 3.0f }, 0.98f };
        default: return { {}, 0.98f };
    }
}
