// The dashboard's mouse: summary tiles open pages, drags and the wheel zoom and pan the chart.
#include "dashboard/TraceReportDashboard.h"

#include "drawing/ChartDrawing.h"
#include "drawing/ChartDrawingRules.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"

// On the summary page a press inside a tile opens that tile's page and returns, so it never starts
// a drag. A press elsewhere starts one only over the plot, with start and end both at the press
// point.
void TraceReportDashboard::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;

    if (pageIndex == 0)
    {
        for (const auto& tile : summaryTiles)
        {
            if (tile.bounds.contains (p))
            {
                showPage (tile.pageIndex);
                return;
            }
        }
    }

    if (interaction.isOverPlot (p))
        interaction.drag = { true, p, p };
}

void TraceReportDashboard::mouseDrag (const juce::MouseEvent& e)
{
    if (! interaction.drag.active)
        return;

    // Only the end moves while dragging. The repaint lets paintZoomChip draw the selection from
    // the start point to here.
    interaction.drag.end = e.position;
    repaint();
}

void TraceReportDashboard::mouseUp (const juce::MouseEvent& e)
{
    if (! interaction.drag.active)
        return;

    // The interaction applies the final position. The repaint then clears the selection box or
    // shows the new zoom.
    interaction.finishDrag (e.position);
    repaint();
}

void TraceReportDashboard::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! interaction.isOverPlot (e.position))
        return;

    // A double-click resets the zoom only over the plot; elsewhere it does nothing.
    resetZoom();
    repaint();
}

void TraceReportDashboard::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Ctrl and Alt count as the same modifier, while Shift is passed on its own.
    const ZoomWheel zoomWheel { wheel.deltaX, wheel.deltaY, wheel.isSmooth, e.mods.isCtrlDown() || e.mods.isAltDown(), e.mods.isShiftDown() };

    // Away from the plot the wheel belongs to the parent (which may scroll).
    if (! interaction.applyWheel (e.position, zoomWheel))
    {
        Component::mouseWheelMove (e, wheel);
        return;
    }

    repaint();
}

void TraceReportDashboard::paintZoomChip (juce::Graphics& g)
{
    const auto& view = interaction.view;

    // Without a valid view there is no plot to place the chip or the selection on, so nothing is
    // drawn.
    if (! view.valid)
        return;

    if (interaction.zoom.active)
    {
        const auto text = zoomLabelText (view);
        const auto font = makeStyledFont (9.5f, "SemiBold");
        // The chip is sized from the label's measured width.
        const auto chip = zoomChipBounds (view.plotBounds, measureTextWidth (font, text));

        g.setColour (accentCyan.withAlpha (0.22f));
        g.fillRoundedRectangle (chip, 4.0f);
        g.setColour (accentCyan.withAlpha (0.82f));
        g.drawRoundedRectangle (chip, 4.0f, 1.0f);
        g.setColour (textPrimary);
        g.setFont (font);
        // The text is inset 6 px on each side, and its width is clamped at zero when the chip is
        // narrower than 12 px.
        g.drawText (text, textBoxFor ({ chip.getX() + 6.0f, chip.getY() + 1.0f, juce::jmax (chip.getWidth() - 12.0f, 0.0f), 15.0f }), juce::Justification::centred, true);
    }

    if (interaction.drag.active)
    {
        const auto selection = dragSelection (interaction.drag.start, interaction.drag.end, view.plotBounds);

        // A selection with no width or height is not drawn.
        if (selection.getWidth() > 0.0f && selection.getHeight() > 0.0f)
        {
            g.setColour (accentCyan.withAlpha (0.18f));
            g.fillRect (selection);
            g.setColour (accentCyan.withAlpha (0.88f));
            g.drawRect (selection, 1.0f);
        }
    }
}
