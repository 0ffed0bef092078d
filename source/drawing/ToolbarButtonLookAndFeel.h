#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The drawn state of a toolbar button, first match wins in this order. */
enum class ToolbarButtonState
{
    disabled,
    toggledOn,
    pressed,
    highlighted,
    idle
};

/** Colours of one toolbar button in one state. */
struct ToolbarButtonColours
{
    juce::Colour fill;
    juce::Colour outline;
    juce::Colour shadow;
};

ToolbarButtonState toolbarButtonState (bool enabled, bool toggledOn, bool isDown, bool isHighlighted) noexcept;

/** The fill, outline and shadow of a toolbar button whose on-colour is `accent`. */
ToolbarButtonColours toolbarButtonColours (ToolbarButtonState state, juce::Colour accent);

/**
    The rounded buttons of the editor's toolbar and of the dashboard. A button carries its
    accent in TextButton::buttonOnColourId and its text colours in textColourOffId and
    textColourOnId; its plain button colour plays no part in the drawing.
*/
class ToolbarButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ToolbarButtonLookAndFeel() = default;
    ~ToolbarButtonLookAndFeel() override = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;

    static constexpr float cornerRadius = 10.0f;
    static constexpr int textInset = 7; // px on each side of the text box
};

/**
    The one instance every editor and dashboard in the process shares. It is made on first
    use rather than during static initialisation, because a look-and-feel may not be built
    before the framework's colour constants, and lives until the module is unloaded.
*/
ToolbarButtonLookAndFeel& toolbarButtonLookAndFeel();
