#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/*
    The editor's geometry, apart from any component: the areas of a window of a given size
    and the placing of the toolbar's two button groups.
*/

/** Where the editor puts its title, toolbar buttons and panes (editor coordinates). */
struct EditorFrame
{
    juce::Rectangle<int> title;
    int toolbarX = 0, toolbarY = 0;
    int toolbarWidth = 0; // px available to both groups
    int buttonHeight = 0;
    juce::Rectangle<int> dashboard;
    juce::Rectangle<int> parameterPanel;
};

EditorFrame editorFrameFor (juce::Rectangle<int> bounds);

/** The painted strip behind the toolbar. */
juce::Rectangle<float> toolbarStripFor (juce::Rectangle<int> bounds);

constexpr int toolbarGap = 4; // px between buttons of a group
constexpr int toolbarGroupGap = 8; // px between the groups
constexpr int toolbarTextPadding = 22; // px added to a caption's width

/** Minimum widths of the right group's buttons, px. */
constexpr int loadAButtonMinimumWidth = 64;
constexpr int aControlsButtonMinimumWidth = 38;
constexpr int analyzeButtonMinimumWidth = 70;
constexpr int generateButtonMinimumWidth = 118;

/** A button's toolbar width for a caption `captionWidth` px wide (fractional widths round up). */
int toolbarButtonWidthFor (float captionWidth, int minimumWidth) noexcept;

/** The widths of a group plus the gaps between them; 0 for an empty group. */
int toolbarGroupWidth (const std::vector<int>& widths) noexcept;

/** True when the two groups at full captions do not fit in `availableWidth`. */
bool toolbarNeedsCompactCaptions (int availableWidth, const std::vector<int>& left, const std::vector<int>& right) noexcept;

/** Bounds of each button of the two groups, in the groups' order. */
struct ToolbarPlacement
{
    std::vector<juce::Rectangle<int>> left, right;
};

/**
    The right group sits flush right; the left group starts at `x` and shares out what the
    right group and the gap between the groups leave.
*/
ToolbarPlacement placeToolbar (int x, int y, int availableWidth, int buttonHeight, const std::vector<int>& left, const std::vector<int>& right);
