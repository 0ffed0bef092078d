#include "dashboard/ChartLabels.h"

#include "dashboard/ChartStrokes.h"
#include "dashboard/ChartValueFormat.h"
#include "dashboard/DashboardLayout.h"
#include "drawing/ChartDrawingRules.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"

#include <cmath>

namespace
{
void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Justification justification, bool ellipsis)
{
    g.drawText (text, textBoxFor (box), justification, ellipsis);
}
} // namespace

std::array<float, 6> frequencyTickValues (float fMin, float fMax)
{
    const auto low = juce::jmax (fMin, 1.0f);
    const auto high = juce::jmax (fMax, low * 1.001f);
    const auto a = std::log10 (low);
    const auto b = std::log10 (high);

    std::array<float, 6> ticks {};

    for (size_t i = 0; i < ticks.size(); ++i)
        ticks[i] = std::pow (10.0f, a + (b - a) * (float) i / 5.0f);

    return ticks;
}

void paintAxisLabels (juce::Graphics& g, juce::Rectangle<float> plot, float xMin, float xMax, float yMin, float yMax, const juce::String& xTitle, const juce::String& yTitle)
{
    const auto bottom = plot.getBottom();
    const auto xDecimals = axisLabelDecimals (xMin, xMax, 0);
    const auto yDecimals = axisLabelDecimals (yMin, yMax, 0);

    g.setColour (textSecondary);
    g.setFont (makeStyledFont (10.5f, "Medium"));

    for (int i = 0; i <= 5; ++i)
        drawLabel (g, formatChartNumber (axisTickValueX (xMin, xMax, i), xDecimals), { plot.getX() + (float) i * plot.getWidth() / 5.0f - 26.0f, bottom + 2.0f, 52.0f, 14.0f }, juce::Justification::centred, false);

    for (int j = 0; j <= 4; ++j)
        drawLabel (g, formatChartNumber (axisTickValueY (yMin, yMax, j), yDecimals), { plot.getX() - 52.0f, bottom - (float) j * plot.getHeight() * 0.25f - 7.0f, 46.0f, 14.0f }, juce::Justification::topRight, false);

    g.setFont (makeStyledFont (11.0f, "Medium"));
    drawLabel (g, xTitle, { plot.getX(), bottom + 17.0f, plot.getWidth(), 16.0f }, juce::Justification::centred, false);
    drawLabel (g, yTitle, { plot.getX(), plot.getY() - 18.0f, juce::jmin (plot.getWidth(), 190.0f), 14.0f }, juce::Justification::centredLeft, true);
}

void paintFrequencyAxisLabels (juce::Graphics& g, juce::Rectangle<float> plot, float yMin, float yMax, const juce::String& yTitle, float fMin, float fMax)
{
    const auto bottom = plot.getBottom();
    const auto ticks = frequencyTickValues (fMin, fMax);
    const auto yDecimals = axisLabelDecimals (yMin, yMax, 1);

    g.setColour (textSecondary);
    g.setFont (makeStyledFont (10.5f, "Medium"));

    for (size_t i = 0; i < ticks.size(); ++i)
        drawLabel (g, formatFrequency (ticks[i]), { plot.getX() + (float) i / 5.0f * plot.getWidth() - 30.0f, bottom + 2.0f, 60.0f, 14.0f }, juce::Justification::centred, false);

    for (int j = 0; j <= 4; ++j)
        drawLabel (g, formatChartNumber (axisTickValueY (yMin, yMax, j), yDecimals), { plot.getX() - 50.0f, bottom - (float) j * plot.getHeight() * 0.25f - 7.0f, 44.0f, 14.0f }, juce::Justification::topRight, false);

    g.setFont (makeStyledFont (11.0f, "Medium"));
    drawLabel (g, "Frequency (Hz)", { plot.getX(), bottom + 17.0f, plot.getWidth(), 16.0f }, juce::Justification::centred, false);
    drawLabel (g, yTitle, { plot.getX() + 4.0f, plot.getY() - 19.0f, 260.0f, 16.0f }, juce::Justification::topLeft, false);
}

juce::String emptyChartMessage()
{
    return "Run Analyze again to generate this report curve.";
}

void paintEmptyChartMessage (juce::Graphics& g, juce::Rectangle<float> plot)
{
    g.setColour (textSecondary.withAlpha (0.82f));
    g.setFont (makeStyledFont (12.0f, "Medium"));
    drawLabel (g, emptyChartMessage(), insetNotBelowZero (plot, 18.0f), juce::Justification::centred, true);
}

void paintEmptyChart (juce::Graphics& g,
    juce::Rectangle<float> area,
    float xMin,
    float xMax,
    float yMin,
    float yMax,
    const juce::String& xTitle,
    const juce::String& yTitle,
    int xMinDecimals,
    int yMinDecimals)
{
    const auto plot = reportPlotArea (area);
    paintChartGrid (g, plot);
    paintAxisLabelsWithPrecision (g, plot, xMin, xMax, yMin, yMax, xTitle, yTitle, xMinDecimals, yMinDecimals);
    paintEmptyChartMessage (g, plot);
}

void paintLegendEntry (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& name, juce::Colour colour, int seriesIndex, bool dashed)
{
    if (area.getWidth() < 42.0f || area.getHeight() < 8.0f)
        return;

    const auto swatch = juce::jmin (area.getWidth(), 28.0f);
    const auto y = area.getY() + 6.0f + juce::jmax (area.getHeight() - 12.0f, 0.0f) / 2.0f;

    juce::Path line;
    line.startNewSubPath (area.getX() + 2.0f, y);
    line.lineTo (area.getX() + 2.0f + juce::jmax (swatch - 4.0f, 0.0f), y);
    strokeSeriesPath (g, line, colour, seriesIndex, dashed ? 1.2f : 1.35f, dashed);

    g.setColour (textSecondary);
    g.setFont (makeStyledFont (10.0f, "Medium"));
    g.drawFittedText (name, textBoxFor ({ area.getX() + swatch, area.getY(), area.getWidth() - swatch, area.getHeight() }), juce::Justification::centredLeft, 1);
}

void paintLegendBox (juce::Graphics& g, juce::Rectangle<float> plot, const std::vector<LegendValueRow>& rows, bool placeAtBottom)
{
    const auto box = legendBoxBounds (plot, (int) rows.size(), placeAtBottom);

    if (box.isEmpty())
        return;

    g.setColour (panelFill.withAlpha (0.8f));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (panelOutline.withAlpha (0.42f));
    g.drawRoundedRectangle (box, 5.0f, 1.0f);
    g.setFont (makeStyledFont (9.6f, "SemiBold"));

    const auto shown = juce::jmin ((int) rows.size(), 5);
    auto rowTop = box.getY() + 4.0f;

    for (int i = 0; i < shown; ++i, rowTop += 15.0f)
    {
        const auto& row = rows[(size_t) i];
        g.setColour (row.colour);
        g.fillEllipse (box.getX() + 7.0f, rowTop + 5.3f, 4.4f, 4.4f);

        g.setColour (textSecondary);
        drawLabel (g, row.name, { box.getX() + 15.0f, rowTop, 80.0f, 15.0f }, juce::Justification::centredLeft, true);
        g.setColour (textPrimary);
        drawLabel (g, row.value, { box.getX() + 93.0f, rowTop, 50.0f, 15.0f }, juce::Justification::centredRight, true);
    }
}

void paintSeriesLegend (juce::Graphics& g, juce::Rectangle<float> plot)
{
    juce::Rectangle<float> strip { plot.getX() + 2.0f, plot.getY() - 21.0f, juce::jmax (plot.getWidth() - 2.0f, 0.0f), 17.0f };
    g.setFont (makeStyledFont (10.0f, "Medium"));
    paintLegendItem (g, strip, "Current", accentGreen, false);
    paintLegendItem (g, strip, "Saved", accentViolet, true);
}

void paintLegendItem (juce::Graphics& g, juce::Rectangle<float>& remaining, const juce::String& label, juce::Colour colour, bool dashed)
{
    const auto width = juce::jmin (measureTextWidth (g.getCurrentFont(), label) + 42.0f, remaining.getWidth());

    if (width < 58.0f)
        return;

    const auto item = remaining.removeFromLeft (width);
    remaining.removeFromLeft (juce::jmin (remaining.getWidth(), 8.0f));

    const auto swatch = juce::jmin (width, 28.0f);
    const auto y = item.getY() + 7.0f + juce::jmax (item.getHeight() - 14.0f, 0.0f) / 2.0f;
    juce::Path line;
    line.startNewSubPath (item.getX() + 2.0f, y);
    line.lineTo (item.getX() + 2.0f + juce::jmax (swatch - 4.0f, 0.0f), y);
    strokeSeriesPath (g, line, colour, dashed ? 1 : 0, dashed ? 1.35f : 1.45f, dashed);

    g.setColour (textSecondary);
    drawLabel (g, label, { item.getX() + swatch, item.getY(), width - swatch, item.getHeight() }, juce::Justification::centredLeft, true);
}

void paintChartLegendCopy (juce::Graphics& g, juce::Rectangle<float> plot, std::vector<LegendEntry> entries)
{
    paintChartLegend (g, plot, entries);
}
