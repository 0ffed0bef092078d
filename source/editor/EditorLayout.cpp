/*
 * Computes the editor's pixel geometry from the window's bounds: editorFrameFor splits them into
 * title, toolbar row, dashboard and parameter panel, and toolbarStripFor gives the painted strip
 * behind the toolbar. Button widths from toolbarButtonWidthFor feed toolbarNeedsCompactCaptions
 * and placeToolbar, which fit the two groups into editorFrameFor's toolbarWidth. Sizes are clamped
 * at 0, so a tiny window yields empty rectangles rather than negative ones.
 */
#include "editor/EditorLayout.h"

#include <cmath>

namespace
{
constexpr int edge = 7; // px around the window's content
constexpr int toolbarHeight = 40;
constexpr int toolbarLeft = 195; // px from the window's left edge, right of the title
constexpr int toolbarReserved = 184; // px of the inner width the title takes
} // namespace

EditorFrame editorFrameFor (juce::Rectangle<int> bounds)
{
    const auto x = bounds.getX(), y = bounds.getY();
    const auto innerW = juce::jmax (0, bounds.getWidth() - 2 * edge);
    const auto innerH = juce::jmax (0, bounds.getHeight() - 2 * edge);
    // Clamping to the inner height keeps contentH at 0 or more when the window is shorter than the
    // toolbar.
    const auto toolbarH = juce::jmin (toolbarHeight, innerH);
    const auto contentTop = y + edge + toolbarH;
    const auto contentH = innerH - toolbarH;

    EditorFrame frame;
    frame.title = { x + 21, y + 6, 146, toolbarH + 2 };
    frame.toolbarX = x + toolbarLeft;
    frame.toolbarY = y + 11;
    // For a 1000 px wide window: innerW 986, minus the 184 px title gives 802, minus the 8 px
    // group gap gives 794.
    frame.toolbarWidth = juce::jmax (0, juce::jmax (0, innerW - toolbarReserved) - toolbarGroupGap);
    frame.buttonHeight = juce::jmax (0, toolbarH - 8);

    const auto gap = juce::jmin (edge, contentH);
    const auto top = contentTop + gap;
    const auto height = contentH - gap;
    // Example: innerW 986 gives 256 (26 % lies within 248..296), which leaves the dashboard 986 -
    // 256 - 7 = 723 px.
    const auto panelW = juce::jmin (innerW, juce::jlimit (248, 296, (int) (innerW * 0.26)));

    // The gap between dashboard and panel shrinks to what is left when the panel takes nearly all
    // the inner width.
    frame.dashboard = { x + edge, top, innerW - panelW - juce::jmin (edge, innerW - panelW), height };
    frame.parameterPanel = { x + edge + innerW - panelW, top, panelW, height };
    return frame;
}

juce::Rectangle<float> toolbarStripFor (juce::Rectangle<int> bounds)
{
    const auto innerW = juce::jmax (0, bounds.getWidth() - 2 * edge);
    const auto innerH = juce::jmax (0, bounds.getHeight() - 2 * edge);
    return { (float) (bounds.getX() + 191),
        (float) (bounds.getY() + 8),
        (float) juce::jmax (0, innerW - toolbarReserved),
        (float) juce::jmax (0, juce::jmin (toolbarHeight, innerH) - 2) };
}

int toolbarButtonWidthFor (float captionWidth, int minimumWidth) noexcept
{
    return juce::jmax (minimumWidth, (int) std::ceil (captionWidth) + toolbarTextPadding);
}

int toolbarGroupWidth (const std::vector<int>& widths) noexcept
{
    // Without this early return the gap term would give -toolbarGap for no buttons.
    if (widths.empty())
        return 0;

    int sum = 0;

    for (auto w : widths)
        sum += w;

    // Example: {50, 38} gives 88 + 4 = 92.
    return sum + toolbarGap * ((int) widths.size() - 1);
}

bool toolbarNeedsCompactCaptions (int availableWidth, const std::vector<int>& left, const std::vector<int>& right) noexcept
{
    return toolbarGroupWidth (left) + toolbarGroupGap + toolbarGroupWidth (right) > availableWidth;
}

namespace
{
/** Places `widths` from `x`, each limited to what is left of `freeWidth`, with the toolbar's gaps. */
std::vector<juce::Rectangle<int>> placeGroup (int x, int y, int freeWidth, int buttonHeight, const std::vector<int>& widths)
{
    std::vector<juce::Rectangle<int>> placed;

    for (auto wanted : widths)
    {
        // Buttons past the free width are clipped, down to 0 px wide, rather than overflowing the
        // group's area.
        const auto width = juce::jmin (wanted, freeWidth);
        placed.emplace_back (x, y, width, buttonHeight);
        x += width;
        freeWidth -= width;

        // Gaps are added only while space remains and the buttons have height, and are clipped
        // too.
        if (freeWidth > 0 && buttonHeight > 0)
        {
            const auto gap = juce::jmin (toolbarGap, freeWidth);
            x += gap;
            freeWidth -= gap;
        }
    }

    return placed;
}
} // namespace

ToolbarPlacement placeToolbar (int x, int y, int availableWidth, int buttonHeight, const std::vector<int>& left, const std::vector<int>& right)
{
    const auto sumR = toolbarGroupWidth (right);
    const auto rightW = juce::jmin (availableWidth, sumR);
    auto remaining = availableWidth - rightW;

    // The group gap is taken only when both groups have buttons.
    if (sumR > 0 && ! left.empty())
        remaining -= juce::jmin (toolbarGroupGap, remaining);

    ToolbarPlacement placement;
    placement.right = placeGroup (x + availableWidth - rightW, y, rightW, buttonHeight, right);

    if (! left.empty())
    {
        const auto n = (int) left.size();
        int sumW = 0;

        for (auto w : left)
            sumW += w;

        // Spare width is shared out evenly. Example: remaining 300, left {50, 38, 68}: 156 + 8 of
        // gaps leaves 136, so the first button gains 46 and the others 45.
        const auto spare = juce::jmax (0, remaining - sumW - toolbarGap * (n - 1));
        auto widened = left;

        for (int i = 0; i < n; ++i)
            widened[(size_t) i] += spare / n + (i < spare % n ? 1 : 0);

        placement.left = placeGroup (x, y, remaining, buttonHeight, widened);
    }

    return placement;
}
