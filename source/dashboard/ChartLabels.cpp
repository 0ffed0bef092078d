#include "dashboard/ChartLabels.h"

#include "dashboard/ChartStrokes.h"
#include "dashboard/ChartValueFormat.h"
#include "dashboard/DashboardLayout.h"
#include "drawing/ChartAxes.h"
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

void paintEmptyChart (juce::Graphics& g, juce::Rectangle<float> area, ChartRange range, const juce::String& xTitle, const juce::String& yTitle, bool logX)
{
    const auto plot = reportPlotArea (area);
    const ChartAxes axes { plot, plot, range.x0, range.x1, range.y0, range.y1, logX };
    paintAxesGrid (g, axes);
    paintAxesLabels (g, axes, xTitle, yTitle);
    paintEmptyChartMessage (g, plot);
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
