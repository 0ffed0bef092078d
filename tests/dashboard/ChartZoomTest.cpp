// Zoom and pan of the report chart: the window rules, drags, the wheel and the chip's text.
#include "dashboard/ChartZoom.h"

#include <gtest/gtest.h>

#include <cmath>

namespace chart_zoom_test
{
namespace
{
// The plot spans x 100 to 600 and y 50 to 350 on screen, so the pixel offsets in the tests below
// can be turned into data values with these numbers.
const juce::Rectangle<float> plot { 100.0f, 50.0f, 500.0f, 300.0f };

/** An interaction whose last painter registered `full` on the plot above. */
ChartInteraction registered (ChartRange full, bool logX = false)
{
    // A fresh interaction with one registerPlot call, made the way a paint would make it, so that
    // view and the wheel and drag methods have a plot to map against.
    ChartInteraction interaction;
    interaction.registerPlot (full, plot, logX);
    return interaction;
}

/** The point at fractions (tx, ty) of the plot, from its left and its bottom. */
juce::Point<float> at (float tx, float ty)
{
    // Screen y grows downwards, so ty is taken from the bottom edge: at (0.5, 0.25) is (350, 275).
    return { plot.getX() + tx * plot.getWidth(), plot.getBottom() - ty * plot.getHeight() };
}

ZoomWheel notched (float deltaY)
{
    // A vertical-only step with smooth, Ctrl and Shift all false; the tests below pass true in the
    // third, fourth and fifth places for a trackpad, Ctrl and Shift.
    return { 0.0f, deltaY, false, false, false };
}

// A tolerance of 0 asks for exact equality of all four bounds.
void expectRange (const ChartRange& actual, const ChartRange& expected, float tolerance)
{
    EXPECT_NEAR (actual.x0, expected.x0, tolerance);
    EXPECT_NEAR (actual.x1, expected.x1, tolerance);
    EXPECT_NEAR (actual.y0, expected.y0, tolerance);
    EXPECT_NEAR (actual.y1, expected.y1, tolerance);
}
} // namespace

TEST (ChartZoom, AWindowStaysOnlyWithinTwoPercentOfTheFullRange)
{
    // Both spans are 100, so two percent is 2 units on each side: -1 is kept and -3 drops the
    // zoom.
    const ChartRange full { 0.0f, 100.0f, -50.0f, 50.0f };

    const struct
    {
        ChartRange window;
        bool stays;
    } cases[] {
        { { 10.0f, 40.0f, -10.0f, 10.0f }, true },
        { { -1.0f, 40.0f, -10.0f, 10.0f }, true }, // 1 % past the left
        { { 10.0f, 101.0f, -10.0f, 10.0f }, true }, // 1 % past the right
        { { 10.0f, 40.0f, -51.0f, 10.0f }, true },
        { { -3.0f, 40.0f, -10.0f, 10.0f }, false }, // 3 % past: the full chart is shown
        { { 10.0f, 103.0f, -10.0f, 10.0f }, false },
        { { 10.0f, 40.0f, -10.0f, 53.0f }, false },
        { { 100.5f, 101.5f, -10.0f, 10.0f }, false }, // no overlap
    };

    for (const auto& c : cases)
    {
        auto interaction = registered (full);
        interaction.setZoomRange (c.window);
        // The drag is marked active beforehand so that the re-registration below can show whether
        // dropping the zoom also clears it.
        interaction.drag.active = true;
        // A second registerPlot, as on the next paint, is where the window is checked against the
        // full range.
        const auto visible = interaction.registerPlot (full, plot, false);

        EXPECT_EQ (interaction.zoom.active, c.stays) << c.window.x0 << ".." << c.window.x1 << ", " << c.window.y0 << ".." << c.window.y1;
        expectRange (visible, c.stays ? c.window : full, 0.0f);
        expectRange (interaction.view.visible, visible, 0.0f);
        EXPECT_EQ (interaction.drag.active, c.stays) << "a dropped zoom ends the drag too";
        expectRange (interaction.view.dataBounds, full, 0.0f); // recorded while unzoomed only
    }
}

TEST (ChartZoom, DragsSelectAWindowFromEightPixelsUp)
{
    const auto interaction = registered ({ 0.0f, 10.0f, -20.0f, 20.0f });
    const auto start = at (0.2f, 0.8f);

    // Each axis must move at least 8 px: 7 px on either axis gives no window, whatever the other
    // axis does.
    EXPECT_FALSE (dragZoomWindow (interaction.view, start, start + juce::Point<float> (7.0f, 100.0f)));
    EXPECT_FALSE (dragZoomWindow (interaction.view, start, start + juce::Point<float> (100.0f, 7.0f)));
    EXPECT_TRUE (dragZoomWindow (interaction.view, start, start + juce::Point<float> (8.0f, 8.0f)));

    // Backwards from the bottom right, reaching past the plot: cut to the plot's edges.
    const auto window = dragZoomWindow (interaction.view, at (0.5f, 0.25f), { plot.getRight() + 40.0f, plot.getY() - 40.0f });
    ASSERT_TRUE (window);
    // The drag covers screen x 350 to 640 and y 275 to 10. Cut to the plot, that is x 350 to 600
    // and ty 0.25 to 1, or x 5 to 10 and y -20 + 0.25 x 40 = -10 up to 20, with the corners put in
    // order.
    expectRange (*window, { 5.0f, 10.0f, -10.0f, 20.0f }, 1.0e-4f);

    // Outside the plot entirely: nothing.
    EXPECT_FALSE (dragZoomWindow (interaction.view, { 10.0f, 10.0f }, { 60.0f, 40.0f }));

    auto applied = registered ({ 0.0f, 10.0f, -20.0f, 20.0f });
    // The drag holds whether it is active, then two points, both set to the press position here;
    // finishDrag supplies the release point.
    applied.drag = { true, at (0.5f, 0.25f), at (0.5f, 0.25f) };
    EXPECT_TRUE (applied.finishDrag (at (1.0f, 1.0f)));
    EXPECT_FALSE (applied.drag.active);
    EXPECT_TRUE (applied.zoom.active);
    expectRange (applied.zoom.window, { 5.0f, 10.0f, -10.0f, 20.0f }, 1.0e-4f);
}

TEST (ChartZoom, WheelAmountsCancelAndClamp)
{
    const ChartRange full { 0.0f, 10.0f, -20.0f, 20.0f };

    auto cancelling = registered (full);
    // The x amount 0.4 and the y amount -0.4 cancel, so no zoom starts, yet the event is still
    // reported as handled.
    EXPECT_TRUE (cancelling.applyWheel (at (0.5f, 0.5f), { 0.4f, -0.4f, false, false, false })); // consumed
    EXPECT_FALSE (cancelling.zoom.active);

    auto outside = registered (full);
    EXPECT_FALSE (outside.applyWheel ({ 10.0f, 10.0f }, notched (1.0f))); // the parent's
    EXPECT_FALSE (ChartInteraction {}.applyWheel (at (0.5f, 0.5f), notched (1.0f))); // no plot registered

    auto one = registered (full);
    auto three = registered (full);
    ASSERT_TRUE (one.applyWheel (at (0.5f, 0.5f), notched (1.0f)));
    ASSERT_TRUE (three.applyWheel (at (0.5f, 0.5f), notched (3.0f)));
    ASSERT_TRUE (one.zoom.active);
    // A notched delta of 3 zooms exactly as far as a delta of 1.
    expectRange (three.zoom.window, one.zoom.window, 0.0f);

    // A notched step narrows both spans by exp(-0.105) about the pointer; a trackpad by exp(-0.055).
    const auto notchedFactor = std::exp (-0.105f);
    // About the centre (5, 0), exp(-0.105) is about 0.9003, so the window is about 0.498 to 9.502
    // by -18.01 to 18.01.
    expectRange (one.zoom.window, { 5.0f - 5.0f * notchedFactor, 5.0f + 5.0f * notchedFactor, -20.0f * notchedFactor, 20.0f * notchedFactor }, 1.0e-4f);

    auto smooth = registered (full);
    smooth.applyWheel (at (0.5f, 0.5f), { 0.0f, 1.0f, true, false, false });
    // exp(-0.055) is about 0.9465, so the x span shrinks from 10 to about 9.46.
    EXPECT_NEAR (smooth.zoom.window.x1 - smooth.zoom.window.x0, 10.0f * std::exp (-0.055f), 1.0e-4f);
}

TEST (ChartZoom, ALogStepAt632HertzKeeps270Decades)
{
    auto interaction = registered ({ 20.0f, 20000.0f, -24.0f, 24.0f }, true);
    // On a log axis the centre pixel maps to the geometric mean, sqrt(20 x 20000), which is about
    // 632.456 Hz.
    EXPECT_NEAR (pixelToDataX (interaction.view, plot.getCentreX()), 632.456f, 0.05f);

    ASSERT_TRUE (interaction.applyWheel (at (0.5f, 0.5f), notched (1.0f)));
    const auto& window = interaction.zoom.window;
    // The full range is 3 decades, and 3 x 0.9003 gives about 2.70 decades, centred in log terms
    // on the pointer's frequency.
    EXPECT_NEAR (std::log10 (window.x1) - std::log10 (window.x0), 3.0f * std::exp (-0.105f), 1.0e-4f);
    EXPECT_NEAR (std::sqrt (window.x0 * window.x1), 632.456f, 0.05f);
    EXPECT_NEAR (std::log10 (window.x1) - std::log10 (window.x0), 2.70f, 0.005f);
}

TEST (ChartZoom, AWheelStepNearThePlotsCornerZoomsAndSurvivesTheNextPaint)
{
    const struct
    {
        ChartRange full;
        bool logX;
        float tx, ty;
    } cases[] {
        { { 0.0f, 4.0f, -80.0f, 5.0f }, false, 0.1f, 0.1f },
        { { 0.0f, 4.0f, -80.0f, 5.0f }, false, 0.9f, 0.9f },
        { { 20.0f, 20000.0f, -24.0f, 24.0f }, true, 0.1f, 0.1f },
        { { 20.0f, 20000.0f, -24.0f, 24.0f }, true, 0.9f, 0.9f },
    };

    for (const auto& c : cases)
    {
        auto interaction = registered (c.full, c.logX);
        ASSERT_TRUE (interaction.applyWheel (at (c.tx, c.ty), notched (1.0f)));
        ASSERT_TRUE (interaction.zoom.active);
        const auto window = interaction.zoom.window;

        // Its size is the step's; it lies inside the full range.
        const auto xSpan = c.logX ? std::log10 (window.x1 / window.x0) : window.x1 - window.x0;
        const auto fullXSpan = c.logX ? std::log10 (c.full.x1 / c.full.x0) : c.full.x1 - c.full.x0;
        // The tolerance scales with the full span, so the 3-decade log case and the span-4 linear
        // case are held to the same relative accuracy.
        EXPECT_NEAR (xSpan, fullXSpan * std::exp (-0.105f), 1.0e-3f * fullXSpan);
        EXPECT_NEAR (window.y1 - window.y0, (c.full.y1 - c.full.y0) * std::exp (-0.105f), 1.0e-3f);

        // Registering again, as the next paint does, must keep the window: a step near a corner
        // has to stay within the full range.
        const auto visible = interaction.registerPlot (c.full, plot, c.logX);
        EXPECT_TRUE (interaction.zoom.active) << "logX " << c.logX << " at " << c.tx;
        expectRange (visible, window, 0.0f);
    }
}

TEST (ChartZoom, PanningStopsAtTheFullRangeAndKeepsTheWindowsSize)
{
    const ChartRange full { 0.0f, 100.0f, -50.0f, 50.0f };

    auto interaction = registered (full);
    interaction.setZoomRange ({ 20.0f, 40.0f, -10.0f, 10.0f });

    // A notched step to the left moves 1.8 x 40 px of plot: 72 / 500 of the span.
    interaction.applyWheel (at (0.5f, 0.5f), { 0.0f, 1.0f, false, false, false });
    // The window is 20 wide over 500 px, so 72 px is 2.88 units, giving 17.12 to 37.12.
    expectRange (interaction.zoom.window, { 20.0f - 20.0f * 72.0f / 500.0f, 40.0f - 20.0f * 72.0f / 500.0f, -10.0f, 10.0f }, 1.0e-4f);

    for (int step = 0; step < 20; ++step)
        interaction.applyWheel (at (0.5f, 0.5f), notched (1.0f));

    // Twenty steps of 2.88 go past 0, yet the window stops at 0 and stays 20 wide.
    expectRange (interaction.zoom.window, { 0.0f, 20.0f, -10.0f, 10.0f }, 1.0e-4f);

    for (int step = 0; step < 60; ++step)
        interaction.applyWheel (at (0.5f, 0.5f), notched (-1.0f));

    // Each step moves 2.88, so sixty steps are more than the 28 needed to reach the right end,
    // where the window stops at 100.
    expectRange (interaction.zoom.window, { 80.0f, 100.0f, -10.0f, 10.0f }, 1.0e-4f);

    // With Shift a vertical wheel moves sideways (sign inverted) and up.
    interaction.setZoomRange ({ 20.0f, 40.0f, -10.0f, 10.0f });
    interaction.applyWheel (at (0.5f, 0.5f), { 0.0f, 0.5f, false, false, true });
    // A delta of 0.5 moves 0.5 x 72 = 36 px: 1.44 units sideways over 500 px and 2.4 units up over
    // 300 px, giving 18.56 to 38.56 by -7.6 to 12.4.
    expectRange (interaction.zoom.window, { 20.0f - 20.0f * 36.0f / 500.0f, 40.0f - 20.0f * 36.0f / 500.0f, -10.0f + 20.0f * 36.0f / 300.0f, 10.0f + 20.0f * 36.0f / 300.0f }, 1.0e-4f);

    // With Ctrl (or Alt) a zoomed view zooms further instead.
    interaction.setZoomRange ({ 20.0f, 40.0f, -10.0f, 10.0f });
    interaction.applyWheel (at (0.5f, 0.5f), { 0.0f, 1.0f, false, true, false });
    // 20 x 0.9003 is about 18.01.
    EXPECT_NEAR (interaction.zoom.window.x1 - interaction.zoom.window.x0, 20.0f * std::exp (-0.105f), 1.0e-4f);
}

TEST (ChartZoom, LogPanningStopsAtTheLowestFrequency)
{
    auto interaction = registered ({ 20.0f, 20000.0f, -24.0f, 24.0f }, true);
    interaction.setZoomRange ({ 100.0f, 1000.0f, -6.0f, 6.0f });

    // Each step pans 72/500 of the single decade, which is 0.144 decades, so about five steps are
    // enough to reach 20 Hz from 100 Hz; forty make sure it is reached.
    for (int step = 0; step < 40; ++step)
        interaction.applyWheel (at (0.5f, 0.5f), notched (1.0f));

    EXPECT_NEAR (interaction.zoom.window.x0, 20.0f, 0.01f);
    // The window stays one decade wide once it stops at the lowest frequency, which puts its top
    // at 200 Hz.
    EXPECT_NEAR (interaction.zoom.window.x1, 200.0f, 0.1f);
}

TEST (ChartZoom, ChipTextFollowsTheVisibleRanges)
{
    // A default view, which is not valid, gets the plain label with no ranges.
    EXPECT_EQ (zoomLabelText (ChartView {}), "Zoomed");

    const struct
    {
        ChartRange visible;
        bool logX;
        const char* text;
    } cases[] {
        { { 0.0f, 4.0f, -80.0f, 5.0f }, false, "Zoom 0 to 4 / -80 to 5" },
        { { 0.0f, 0.02f, 0.0f, 0.2f }, false, "Zoom 0.000 to 0.020 / 0.00 to 0.20" },
        { { 0.0f, 100.0f, -50.0f, 50.0f }, false, "Zoom 0 to 100 / -50 to 50" },
        { { 3.0f, 3.0f, 1.0f, 1.0f }, false, "Zoom 3.00 to 3.00 / 1.00 to 1.00" }, // zero spans: three digits
        { { 20.0f, 20000.0f, -24.0f, 24.0f }, true, "Zoom 20.0 Hz to 20.0 kHz / -24 to 24" },
    };

    for (const auto& c : cases)
    {
        ChartView view;
        view.valid = true;
        view.visible = c.visible;
        view.logX = c.logX;
        EXPECT_EQ (zoomLabelText (view), c.text);
    }

    // The chip sits 6 px in from the plot's top-right corner and is 17 px tall; a text width of 30
    // gives a chip 86 wide.
    EXPECT_EQ (zoomChipBounds (plot, 30.0f), juce::Rectangle<float> (plot.getRight() - 92.0f, plot.getY() + 6.0f, 86.0f, 17.0f));
    // A text width of 400 gives a chip only 260 wide, so the width does not grow with the text
    // past that point.
    EXPECT_EQ (zoomChipBounds (plot, 400.0f).getWidth(), 260.0f);
}
} // namespace chart_zoom_test
