#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/*
    The dashboard's geometry apart from painting: where its controls sit, how its paint
    splits the component, the parts of the page panel, the summary tiles and the plot
    rectangle every report chart shares.
*/

/** The bounds of the dashboard's controls, in its own coordinates; the toggles at the top right of the page panel, narrower beside the card column. */
struct DashboardControlsLayout
{
    juce::Rectangle<int> previousPage, summary, nextPage;
    juce::Rectangle<int> savedData, overlayMenu;
    juce::Rectangle<int> currentToggle, savedToggle;
    juce::Rectangle<int> libraryNotice; // one line under the saved-data controls, ending with them
};

DashboardControlsLayout dashboardControlsLayout (int width, int height, bool withCards = false);

/** The header strip, the page panel and (with explanation cards) the card column. */
struct DashboardPaintAreas
{
    juce::Rectangle<float> header, pagePanel, cards;
};

DashboardPaintAreas dashboardPaintAreas (float width, float height, bool withCards);

/** The page panel's title and status lines, its chart area and its caption pill. */
struct PagePanelLayout
{
    juce::Rectangle<float> title, statusLine, chart, pill;
};

PagePanelLayout pagePanelLayout (juce::Rectangle<float> area);

/** The header's name box width: what is left of the card once the button row's 404 px are kept free. */
float headerTextWidth (float headerWidth);

/**
    The box of the header's target text in a header `headerWidth` x `headerHeight` at the
    dashboard's top left: from 12 px in to 10 px before the leftmost control of the button row,
    8 px down, at most 32 px high (two lines).
*/
juce::Rectangle<float> headerTextBox (float headerWidth, float headerHeight);

/** The track of the running trace's progress bar at the bottom of the header card. */
juce::Rectangle<float> headerProgressTrack (juce::Rectangle<float> header);

//==============================================================================
/** A chapter tile of the summary page: the page it opens and where it lies. */
struct SummaryTile
{
    int pageIndex = 0;
    juce::Rectangle<float> bounds;
};

/** The row height of the summary tiles for `pageCount` pages in a chart area `areaHeight` px high. */
float summaryTileRowHeight (float areaHeight, int pageCount);

/** The tiles of pages 1.. that fit the chart area, in order. */
std::vector<SummaryTile> summaryTileRows (juce::Rectangle<float> area, int pageCount);

/** A tile's page badge, and its title and stimulus lines. */
struct SummaryTileParts
{
    juce::Rectangle<float> badge, title, stimulus;
};

SummaryTileParts summaryTileParts (juce::Rectangle<float> tile, float rowHeight);

//==============================================================================
/** The plot rectangle of a report chart in chart area `area`: 50 px off the left and top, 22 right, 33 bottom. */
juce::Rectangle<float> reportPlotArea (juce::Rectangle<float> area);

/** The value box of at most 5 rows, 8 px inside the plot's right edge, at its top or bottom. */
juce::Rectangle<float> legendBoxBounds (juce::Rectangle<float> plot, int rowCount, bool placeAtBottom);
