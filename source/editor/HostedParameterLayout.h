#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/*
    The hosted-parameter panel's geometry and drag rule, apart from its components.
*/

/** Where the panel draws its header, saved-data box and help text, and where its list sits (panel coordinates). */
struct HostedParameterPanelFrame
{
    juce::Rectangle<int> title, subtitle;
    juce::Rectangle<int> savedDataBox; // empty without saved data
    juce::Rectangle<int> helpText;
    juce::Rectangle<int> viewport;
};

HostedParameterPanelFrame hostedParameterPanelFrame (juce::Rectangle<int> bounds, bool hasSavedData);

/** The list's size for `rows` rows in a viewport of `viewportSize`, and each row's bounds in it. */
juce::Rectangle<int> hostedParameterContentBounds (juce::Rectangle<int> viewport, int rows);
std::vector<juce::Rectangle<int>> hostedParameterRowBounds (juce::Rectangle<int> content, int rows);

/** A row's value field, toggle, unit, name box and card (row coordinates). */
struct HostedParameterRowFrame
{
    juce::Rectangle<int> valueEditor, toggle, unit, name, card;
};

/**
    The row's boxes with a unit column `unitColumnWidth` px wide (its gap included) right of
    the value field; the field moves left by it and the name box gives it up. Without a unit
    column the unit box is empty.
*/
HostedParameterRowFrame hostedParameterRowFrame (juce::Rectangle<int> rowBounds, int unitColumnWidth = 0);

/** The font of the units beside the value fields. */
juce::Font hostedParameterUnitFont();

/** The unit column for these units (trimmed): the widest in the unit font and a 4 px gap, at most 44 px; 0 when none has a unit. */
int hostedParameterUnitColumnWidth (const juce::StringArray& units);

/**
    The saved-data box's items, "name: value" each, laid into at most `maxLines` lines no
    wider than `width` in `font`: items are joined with "  |  " while they fit, an item
    wider than a line and a last line that leaves items out end in an ellipsis.
*/
juce::StringArray wrapSavedDataItems (const juce::StringArray& items, const juce::Font& font, float width, int maxLines);

/** `text` as it is when it fits `width` in `font`, else cut at its end with an ellipsis. */
juce::String fitWithEllipsis (const juce::String& text, const juce::Font& font, float width);

/** The items of a saved-data text joined with "  |  ". */
juce::StringArray splitSavedDataItems (const juce::String& text);

/** How a parameter's row shows its value. */
enum class HostedParameterControl
{
    valueField, // type or drag
    tickBox, // a switch: off and on
    stepChoice, // two steps with texts of their own, chosen by name
    reading // a value the target reports: shown, never set
};

/**
    A value the target reports is a reading. A two-step parameter whose step texts are no
    plain off/on pair (or a boolean, which gives no texts) shows its two texts in a choice
    box; an empty tick box would not say which step is set.
*/
HostedParameterControl hostedParameterControl (bool isReadOnly, bool isTwoStep, const juce::String& offText, const juce::String& onText);

/** A drag shorter than this (px) still selects text. */
constexpr float dragValueThreshold = 4.0f;

/** True once a press has moved far enough to count as a value drag. */
bool isValueDrag (juce::Point<float> offset) noexcept;

/** The value a drag by `offset` gives from `startValue`: right and up raise it, 0.0035 per px (0.0012 with Shift), within 0..1. */
float draggedValue (float startValue, juce::Point<float> offset, bool fine) noexcept;
