/*
 * Computes the dashboard's rectangles from its size alone, with most widths and heights clamped at
 * zero so that a small window gives empty boxes rather than negative ones. dashboardControlsLayout
 * right-aligns the page buttons in the header and puts the saved-data group 10 px to their left.
 * It places the toggles from the page panel width that dashboardPaintAreas gives, so both must be
 * passed the same withCards. headerTextBox reads the saved-data control's x, and the summary-tile
 * functions share one row height so that the tiles and their parts line up.
 */
#include "dashboard/DashboardLayout.h"

#include <cmath>

namespace
{
constexpr int headerHeight = 62;
constexpr float headerButtonRowWidth = 404.0f; // kept free at the header's right for the button row

/** Lays boxes out from the left of a group, each taking what it wants of what is left. */
struct RowCursor
{
    // x advances and rest shrinks with each take; rest never drops below zero, so once a group is
    // used up any later box comes back zero wide.
    int x, y, height, rest;

    juce::Rectangle<int> take (int wanted)
    {
        const auto width = juce::jmin (rest, wanted);
        const juce::Rectangle<int> box { x, y, width, height };
        x += width;
        rest -= width;
        return box;
    }

    void skip (int gap) { take (gap); }
};
} // namespace

DashboardControlsLayout dashboardControlsLayout (int width, int height, bool withCards)
{
    DashboardControlsLayout layout;

    const auto strip = juce::jmin (height, headerHeight);
    // The 24 px button row is centred in the header strip and raised 2 px: a 62 px strip gives (62
    // - 20) / 2 - 2 = 19.
    const auto rowY = juce::jmax (strip - 20, 0) / 2 - 2;
    const auto row = juce::jmax (width - 20, 0);

    const auto pageGroup = juce::jmin (row, 172);
    // The page group ends 10 px from the right edge; its 34 + 6 + 92 + 6 + 34 = 172 px fill it
    // exactly when the width allows.
    RowCursor pages { 10 + row - pageGroup, rowY, 24, pageGroup };
    layout.previousPage = pages.take (34);
    pages.skip (6);
    layout.summary = pages.take (92);
    pages.skip (6);
    layout.nextPage = pages.take (34);

    const auto leftOfPages = row - pageGroup;
    // Keeps a 10 px gap between the saved-data group and the page buttons.
    const auto savedRow = leftOfPages - juce::jmin (leftOfPages, 10);
    const auto savedGroup = juce::jmin (savedRow, 200);
    // The 200 px group holds 160 + 6 + 30 = 196 px of controls, so the overlay menu ends 4 px
    // short of that gap.
    RowCursor saved { 10 + savedRow - savedGroup, rowY, 24, savedGroup };
    layout.savedData = saved.take (160);
    saved.skip (6);
    layout.overlayMenu = saved.take (30);

    // At most 440 px wide and never nearer than 10 px to the left edge; its height is what the
    // strip leaves below the saved-data box, up to 15 px.
    const auto noticeLeft = juce::jmax (10, layout.overlayMenu.getRight() - 440);
    layout.libraryNotice = { noticeLeft, layout.savedData.getBottom() + 1, layout.overlayMenu.getRight() - noticeLeft, juce::jmax (0, juce::jmin (15, strip - layout.savedData.getBottom() - 1)) };

    const auto height0 = juce::jmax (height, 0);
    // The toggles follow the page panel's width, so with the card column they sit to its left.
    const auto panelWidth = (int) dashboardPaintAreas ((float) width, (float) height, withCards).pagePanel.getWidth();
    const auto toggleRow = juce::jmax (panelWidth - 40, 0);
    const auto toggleGroup = juce::jmin (toggleRow, 174);
    const auto toggleY = juce::jmin (height0, 82);
    // Right-aligned 20 px inside the panel at y 82, at most 28 px high; 82 + 6 + 82 uses 170 of
    // the 174 px group.
    RowCursor toggles { 20 + toggleRow - toggleGroup, toggleY, juce::jmin (height0 - toggleY, 28), toggleGroup };
    layout.currentToggle = toggles.take (82);
    toggles.skip (6);
    layout.savedToggle = toggles.take (82);

    return layout;
}

DashboardPaintAreas dashboardPaintAreas (float width, float height, bool withCards)
{
    const auto strip = juce::jmin (height, (float) headerHeight);
    // A 7 px gap under the header, shrinking when the height leaves less.
    const auto gap = juce::jmin (height - strip, 7.0f);
    const auto top = strip + gap;
    const auto content = height - strip - gap;

    DashboardPaintAreas areas;
    areas.header = { 0.0f, 0.0f, width, strip };

    if (! withCards)
    {
        areas.pagePanel = { 0.0f, top, width, content };
        return areas;
    }

    // The card column takes 28 % of the width, held between 210 and 270 px: 1000 px gives 270 and,
    // after the 7 px gap, a 723 px page panel.
    const auto column = juce::jmin (width, juce::jlimit (210.0f, 270.0f, 0.28f * width));
    areas.pagePanel = { 0.0f, top, width - column - juce::jmin (width - column, 7.0f), content };
    areas.cards = { width - column, top, column, content };
    return areas;
}

PagePanelLayout pagePanelLayout (juce::Rectangle<float> area)
{
    const auto x = area.getX() + 14.0f;
    const auto y = area.getY() + 14.0f;
    const auto w = juce::jmax (area.getWidth() - 28.0f, 0.0f);
    const auto h = juce::jmax (area.getHeight() - 28.0f, 0.0f);
    // For a 500 px high area: h = 472, head 38, gap 8, rest 426, the pill 64 px at the bottom, and
    // the chart 426 - 64 - 8 = 354.
    const auto head = juce::jmin (h, 38.0f);
    const auto titleHeight = juce::jmin (head, 19.0f);
    const auto textWidth = juce::jmax (w - 188.0f, 0.0f); // the toggles sit at the right

    const auto gap = juce::jmin (h - head, 8.0f);
    const auto rest = h - head - gap;
    const auto pill = juce::jmin (rest, 64.0f);
    const auto chart = rest - pill - juce::jmin (rest - pill, 8.0f);

    PagePanelLayout layout;
    layout.title = { x, y, textWidth, titleHeight };
    layout.statusLine = { x, y + titleHeight, textWidth, head - titleHeight };
    layout.chart = { x, y + head + gap, w, chart };
    layout.pill = { x, y + head + gap + rest - pill, w, pill };
    return layout;
}

float headerTextWidth (float headerWidth)
{
    // 24 px of the card's padding come off before the button row's width.
    return juce::jmax (juce::jmax (headerWidth - 24.0f, 0.0f) - headerButtonRowWidth, 0.0f);
}

juce::Rectangle<float> headerTextBox (float headerWidth, float headerHeight)
{
    // Only the saved-data x is read, and that does not depend on withCards, so the default is
    // enough.
    const auto controls = dashboardControlsLayout ((int) headerWidth, (int) headerHeight);
    const auto right = (float) controls.savedData.getX() - 10.0f;
    return { 12.0f, 8.0f, juce::jmax (right - 12.0f, 0.0f), juce::jmin (juce::jmax (headerHeight - 16.0f, 0.0f), 32.0f) };
}

juce::Rectangle<float> headerProgressTrack (juce::Rectangle<float> header)
{
    // The bar sits at the bottom of the area 6 px inside the header, at most 4 px high and as wide
    // as the name box.
    const auto inner = juce::jmax (header.getHeight() - 12.0f, 0.0f);
    const auto barHeight = juce::jmin (inner, 4.0f);
    return { header.getX() + 12.0f, header.getY() + 6.0f + inner - barHeight, headerTextWidth (header.getWidth()), barHeight };
}

//==============================================================================
float summaryTileRowHeight (float areaHeight, int pageCount)
{
    const auto inner = juce::jmax (areaHeight - 16.0f, 0.0f);
    // Page 0 is the summary itself, so pageCount - 1 tiles share the height less 16 px: 216 px and
    // 6 pages give 200 / 5 = 40.
    return juce::jlimit (28.0f, 42.0f, inner / (float) juce::jmax (pageCount - 1, 1));
}

std::vector<SummaryTile> summaryTileRows (juce::Rectangle<float> area, int pageCount)
{
    std::vector<SummaryTile> tiles;

    // No tiles for the summary page alone or for no pages.
    if (pageCount <= 1)
        return tiles;

    const auto row = summaryTileRowHeight (area.getHeight(), pageCount);
    const auto width = juce::jmax (area.getWidth() - 20.0f, 0.0f);
    auto left = juce::jmax (area.getHeight() - 16.0f, 0.0f);
    auto top = area.getY() + 8.0f;

    // A tile up to 1 px short of a row still goes in. With 100 px left and 28 px rows, tiles take
    // 28, 28 and 28, and the 16 px remainder stops the loop: three tiles.
    for (int i = 1; i < pageCount && left >= row - 1.0f; ++i)
    {
        const auto taken = juce::jmin (left, row);
        // Each tile is inset 1.5 px above and below within its row, and 10 px at each side.
        tiles.push_back ({ i, { area.getX() + 10.0f, top + 1.5f, width, juce::jmax (taken - 3.0f, 0.0f) } });
        top += taken;
        left -= taken;
    }

    return tiles;
}

SummaryTileParts summaryTileParts (juce::Rectangle<float> tile, float rowHeight)
{
    const auto inner = juce::jmax (tile.getWidth() - 20.0f, 0.0f);
    const auto badgeWidth = juce::jmin (inner, 44.0f);
    const auto gap = juce::jmin (inner - badgeWidth, 8.0f);
    const auto textX = tile.getX() + 10.0f + badgeWidth + gap;
    const auto textWidth = inner - badgeWidth - gap;
    const auto textHeight = juce::jmax (tile.getHeight() - 8.0f, 0.0f);
    // Compact rows under 32 px get a 13 px title line; the stimulus line takes what the title
    // leaves.
    const auto titleHeight = juce::jmin (textHeight, rowHeight < 32.0f ? 13.0f : 15.0f);

    SummaryTileParts parts;
    parts.badge = { tile.getX() + 10.0f, tile.getY() + 6.0f, badgeWidth, juce::jmax (tile.getHeight() - 12.0f, 0.0f) };
    parts.title = { textX, tile.getY() + 4.0f, textWidth, titleHeight };
    parts.stimulus = { textX, tile.getY() + 4.0f + titleHeight, textWidth, textHeight - titleHeight };
    return parts;
}

//==============================================================================
juce::Rectangle<float> reportPlotArea (juce::Rectangle<float> area)
{
    return { area.getX() + 50.0f, area.getY() + 50.0f, juce::jmax (area.getWidth() - 72.0f, 0.0f), juce::jmax (area.getHeight() - 83.0f, 0.0f) };
}

juce::Rectangle<float> legendBoxBounds (juce::Rectangle<float> plot, int rowCount, bool placeAtBottom)
{
    const auto rows = juce::jmin (rowCount, 5);

    if (rows <= 0)
        return {};

    const auto height = (float) rows * 15.0f + 8.0f;
    // Placed 28 px under the plot's top or 8 px above its bottom, then kept 6 px inside. The top
    // check wins, so a plot shorter than the box plus 12 px keeps the box's top and lets it run
    // past the bottom. Three rows make 3 * 15 + 8 = 53 px.
    auto top = placeAtBottom ? plot.getBottom() - height - 8.0f : plot.getY() + 28.0f;

    if (top < plot.getY() + 6.0f)
        top = plot.getY() + 6.0f;
    else if (top > plot.getBottom() - height - 6.0f)
        top = plot.getBottom() - height - 6.0f;

    return { plot.getRight() - 158.0f, top, 150.0f, height };
}
