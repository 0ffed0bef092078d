#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

/*
    Where the library view puts its panels, and how its list of measured plug-ins scrolls.
    Sizes never go below 0, however small the view.
*/

/** The smallest view at which the list, the wheel, the map and the state panel all show whole. */
constexpr int libraryViewMinimumWidth = 920;
constexpr int libraryViewMinimumHeight = 600;

constexpr float pluginRowHeight = 54.0f;
constexpr float pluginRowPitch = 59.0f; // row height and the 5 px gap below it

/** The parts of the measured-plugins panel. */
struct PluginListGeometry
{
    juce::Rectangle<float> title;
    juce::Rectangle<float> sortButton;
    juce::Rectangle<float> scrollBar;
    juce::Rectangle<float> rows; // left of the scroll bar, 6 px apart
};

/** The parts of the panel of the measured-plugins list at `panel`. */
PluginListGeometry pluginListGeometry (juce::Rectangle<float> panel);

struct LibraryViewLayout
{
    juce::Rectangle<float> listPanel;
    PluginListGeometry list;
    juce::Rectangle<float> wheel;
    juce::Rectangle<float> map;
    juce::Rectangle<float> statePanel;
};

/** The panels of a view with these local bounds: the list at the left, wheel and map above the state panel. */
LibraryViewLayout layoutLibraryView (juce::Rectangle<int> bounds);

/** The height of `rows` rows, never less than the visible height (at least 1). */
float pluginListContentHeight (size_t rows, float visibleHeight);

/** `offset` limited to 0 .. content - visible (visible at least 1); NaN gives 0. */
float limitListScrollOffset (float offset, float contentHeight, float visibleHeight);

/** The offset that brings row `index` into view from `offset`, or none when it is in view (or the index is negative). */
std::optional<float> scrollOffsetShowingRow (int index, float offset, float visibleHeight);

/** Whether a row from `top` (54 px high) reaches into `rows`; touching counts. */
bool pluginRowReachesArea (float top, juce::Rectangle<float> rows);

/** The header of the state panel: the title's box and the two delete buttons, right-aligned beside it. */
struct StatePanelHeader
{
    juce::Rectangle<float> title;
    juce::Rectangle<float> stateName;
    juce::Rectangle<float> deleteState;
    juce::Rectangle<float> deleteSetup;
};

StatePanelHeader statePanelHeader (juce::Rectangle<float> panel);
