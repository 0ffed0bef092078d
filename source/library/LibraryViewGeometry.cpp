/*
 * Computes the library view's rectangles from its bounds: layoutLibraryView splits the view into
 * the list, wheel, map and state panel, and hands the list panel to pluginListGeometry;
 * statePanelHeader lays out a header inside the panel it is given. Each part takes the smaller of
 * its size and what is left, so a shrinking view squeezes the last parts first. The scroll helpers
 * share one coordinate system in which row i starts at i × pluginRowPitch.
 */
#include "library/LibraryViewGeometry.h"

#include <cmath>

namespace
{
float atLeast0 (float x) { return juce::jmax (0.0f, x); }
} // namespace

PluginListGeometry pluginListGeometry (juce::Rectangle<float> panel)
{
    const auto left = panel.getX() + 14.0f;
    const auto top = panel.getY() + 12.0f;
    const auto width = atLeast0 (panel.getWidth() - 28.0f);
    const auto height = atLeast0 (panel.getHeight() - 24.0f);

    // Example: a 100 px panel leaves 76 px; the title (15), the gap (4) and the sort row (22)
    // leave 35, of which 6 go to the gap and 29 to the rows.
    const auto titleHeight = juce::jmin (height, 15.0f);
    const auto gapBelowTitle = juce::jmin (height - titleHeight, 4.0f);
    const auto sortHeight = juce::jmin (height - titleHeight - gapBelowTitle, 22.0f);
    const auto sortWidth = juce::jmin (width, 92.0f);
    const auto sortTop = top + titleHeight + gapBelowTitle;

    const auto rest = height - titleHeight - gapBelowTitle - sortHeight;
    const auto gapBelowSort = juce::jmin (rest, 6.0f);
    const auto barWidth = juce::jmin (width, 10.0f);
    const auto rowsTop = sortTop + sortHeight + gapBelowSort;
    const auto rowsHeight = rest - gapBelowSort;
    const auto besideBar = width - barWidth;

    PluginListGeometry g;
    g.title = { left, top, width, titleHeight };
    g.sortButton = { left + width - sortWidth, sortTop, sortWidth, sortHeight };
    g.scrollBar = { left + width - barWidth, rowsTop, barWidth, rowsHeight };
    // The rows stop 6 px short of the scroll bar, and their width is 0 when less than 6 px is left
    // beside it.
    g.rows = { left, rowsTop, besideBar - juce::jmin (besideBar, 6.0f), rowsHeight };
    return g;
}

LibraryViewLayout layoutLibraryView (juce::Rectangle<int> bounds)
{
    // A 6 px margin, then 10 px of inner spacing on every side.
    const auto width = atLeast0 (atLeast0 ((float) bounds.getWidth() - 12.0f) - 20.0f);
    const auto height = atLeast0 (atLeast0 ((float) bounds.getHeight() - 12.0f) - 20.0f);
    const auto left = (float) bounds.getX() + 16.0f;
    const auto top = (float) bounds.getY() + 16.0f;

    LibraryViewLayout layout;
    // The list widens with the window, so that plug-in names and their counts have room.
    const auto listWidth = juce::jmin (width, juce::jlimit (164.0f, 420.0f, 0.24f * width));
    // Example: a 920 px view leaves 888 px, and 24 % of that is 213.12, inside 164 .. 420, so the
    // list is 213.12 wide; the outer jmin keeps a view under 164 px from giving the list more than
    // it has.
    layout.listPanel = { left, top, listWidth, height };
    layout.list = pluginListGeometry (layout.listPanel);

    const auto gapRightOfList = juce::jmin (width - listWidth, 8.0f);
    const auto rightLeft = left + listWidth + gapRightOfList;
    const auto rightWidth = width - listWidth - gapRightOfList;
    // A 600 px view leaves 568 px, and 64 % of that is 363.5, so the top row is limited to 312.
    const auto topRowHeight = juce::jmin (height, juce::jlimit (272.0f, 312.0f, 0.64f * height));
    const auto gapBelowTopRow = juce::jmin (height - topRowHeight, 8.0f);
    // Not below 0: a column narrower than 8 px would give the wheel a negative width.
    const auto wheelWidth = atLeast0 (juce::jmin (rightWidth, 0.48f * (rightWidth - 8.0f)));
    const auto gapRightOfWheel = juce::jmin (rightWidth - wheelWidth, 8.0f);

    // At 888 px, the right column is 666.88 wide: the wheel gets 0.48 × 658.88 = 316.26, and the
    // map gets the remaining 342.62 after the 8 px gap.
    layout.wheel = { rightLeft, top, wheelWidth, topRowHeight };
    layout.map = { rightLeft + wheelWidth + gapRightOfWheel, top, rightWidth - wheelWidth - gapRightOfWheel, topRowHeight };
    layout.statePanel = { rightLeft, top + topRowHeight + gapBelowTopRow, rightWidth, height - topRowHeight - gapBelowTopRow };
    return layout;
}

float pluginListContentHeight (size_t rows, float visibleHeight)
{
    // Rows plus the 5 px gaps between them: 3 rows make 3 × 54 + 2 × 5 = 172.
    const auto all = rows > 0 ? pluginRowHeight * (float) rows + (pluginRowPitch - pluginRowHeight) * (float) (rows - 1) : 0.0f;
    return juce::jmax (all, juce::jmax (visibleHeight, 1.0f));
}

float limitListScrollOffset (float offset, float contentHeight, float visibleHeight)
{
    // Negative offsets and NaN both fail offset > 0.
    if (! (offset > 0.0f))
        return 0.0f;

    return juce::jmin (offset, atLeast0 (contentHeight - juce::jmax (visibleHeight, 1.0f)));
}

std::optional<float> scrollOffsetShowingRow (int index, float offset, float visibleHeight)
{
    if (index < 0)
        return std::nullopt;

    const auto top = pluginRowPitch * (float) index;

    if (offset > top)
        return top;

    // A row cut off below is brought in at the bottom: row 4 in a 200 px view from offset 0 starts
    // at 236, so the offset becomes 236 + 54 − 200 = 90.
    if (top + pluginRowHeight > offset + visibleHeight)
        return top + pluginRowHeight - visibleHeight;

    return std::nullopt;
}

bool pluginRowReachesArea (float top, juce::Rectangle<float> rows)
{
    return top + pluginRowHeight >= rows.getY() && top <= rows.getBottom();
}

StatePanelHeader statePanelHeader (juce::Rectangle<float> panel)
{
    const auto left = panel.getX() + 12.0f;
    const auto top = panel.getY() + 10.0f;
    const auto width = atLeast0 (panel.getWidth() - 24.0f);
    const auto rowHeight = juce::jmin (atLeast0 (panel.getHeight() - 20.0f), 24.0f);

    const auto titleWidth = juce::jmin (width, 100.0f);
    const auto besideTitle = width - titleWidth;
    const auto setupWidth = juce::jmin (besideTitle, 96.0f);
    const auto gap = juce::jmin (besideTitle - setupWidth, 6.0f);
    const auto remaining = besideTitle - setupWidth - gap;
    const auto stateWidth = juce::jmin (remaining, 96.0f);

    StatePanelHeader header;
    header.title = { left, top, titleWidth, rowHeight };
    // Example: a 500 px panel leaves 476 px. "Delete Setup" sits at 380 .. 476 and "Delete State"
    // at 278 .. 374, after the 6 px gap. The name gets 274 − 96 − 8 = 170.
    header.deleteSetup = { left + titleWidth + besideTitle - setupWidth, top, setupWidth, rowHeight };
    header.deleteState = { left + titleWidth + remaining - stateWidth, top, stateWidth, rowHeight };
    // A gap keeps a long name clear of "Delete State".
    header.stateName = { left + titleWidth, top, juce::jmax (0.0f, remaining - stateWidth - 8.0f), rowHeight };
    return header;
}
