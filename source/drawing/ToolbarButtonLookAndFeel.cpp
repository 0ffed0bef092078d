/*
 * Draws rounded toolbar buttons in one of five states. drawButtonBackground reduces the button's
 * enabled, toggle, down and hover flags to a single state with toolbarButtonState.
 * toolbarButtonColours then turns that state and the button's on-colour into a fill, outline and
 * shadow, most of them mixed from one fixed dark base towards the accent. drawButtonText picks the
 * on or off text colour by toggle state, and one shared instance comes from
 * toolbarButtonLookAndFeel.
 */
#include "drawing/ToolbarButtonLookAndFeel.h"

#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"

namespace
{
const juce::Colour toolbarButtonBase { 0xff0f1d28 }; // 15, 29, 40
}

// Disabled overrides everything, and a toggled-on button keeps its toggled look while pressed or
// hovered.
ToolbarButtonState toolbarButtonState (bool enabled, bool toggledOn, bool isDown, bool isHighlighted) noexcept
{
    if (! enabled)
        return ToolbarButtonState::disabled;
    if (toggledOn)
        return ToolbarButtonState::toggledOn;
    if (isDown)
        return ToolbarButtonState::pressed;
    if (isHighlighted)
        return ToolbarButtonState::highlighted;

    return ToolbarButtonState::idle;
}

ToolbarButtonColours toolbarButtonColours (ToolbarButtonState state, juce::Colour accent)
{
    const auto startOutline = panelOutline.withAlpha (0.72f);
    // The shadow is fainter only when disabled; every other state shares the 0.42 alpha.
    const auto shadow = panelShadow.withAlpha (state == ToolbarButtonState::disabled ? 0.22f : 0.42f);

    // The accent's share of the fill rises from idle 0.04 to highlighted 0.10, pressed 0.17 and
    // toggled 0.48, and the outline alpha rises with it. Only the disabled case ignores the
    // accent.
    switch (state)
    {
        case ToolbarButtonState::disabled:
            return { toolbarButtonBase.brighter (0.05f).withAlpha (0.62f), panelOutline.withAlpha (0.35f), shadow };
        case ToolbarButtonState::toggledOn:
            return { toolbarButtonBase.interpolatedWith (accent, 0.48f), accent.withAlpha (1.0f), shadow };
        case ToolbarButtonState::pressed:
            return { toolbarButtonBase.interpolatedWith (accent, 0.17f), accent.withAlpha (0.82f), shadow };
        case ToolbarButtonState::highlighted:
            return { toolbarButtonBase.interpolatedWith (accent, 0.10f), accent.withAlpha (0.62f), shadow };
        case ToolbarButtonState::idle:
            break;
    }

    // Idle outline: the panel outline at 72% alpha, moved a fifth of the way towards the accent.
    return { toolbarButtonBase.interpolatedWith (accent, 0.04f), startOutline.interpolatedWith (accent, 0.2f), shadow };
}

void ToolbarButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool isHighlighted, bool isDown)
{
    // A half-pixel inset puts the 1 px outline on pixel centres inside the component. jmax keeps
    // the size at zero for buttons under 1 px.
    const auto bounds = juce::Rectangle<float> (0.5f, 0.5f, juce::jmax (0.0f, (float) button.getWidth() - 1.0f), juce::jmax (0.0f, (float) button.getHeight() - 1.0f));
    const auto state = toolbarButtonState (button.isEnabled(), button.getToggleState(), isDown, isHighlighted);
    // The backgroundColour argument is not used; the accent always comes from buttonOnColourId.
    const auto drawn = toolbarButtonColours (state, button.findColour (juce::TextButton::buttonOnColourId));

    g.setColour (drawn.shadow);
    // Shadow first, 3 px lower, so the fill covers all of it except a band along the bottom.
    g.fillRoundedRectangle (bounds.translated (0.0f, 3.0f), cornerRadius);
    g.setColour (drawn.fill);
    g.fillRoundedRectangle (bounds, cornerRadius);
    g.setColour (drawn.outline);
    g.drawRoundedRectangle (bounds, cornerRadius, 1.0f);
}

void ToolbarButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;

    // Disabled text keeps its colour at 54% alpha.
    g.setColour (button.findColour (colourId).withAlpha (button.isEnabled() ? 1.0f : 0.54f));
    g.setFont (makeStyledFont (12.0f, "SemiBold"));
    // The text box is inset textInset (7 px) on each side, so an 80 px button centres text in 66
    // px. Text that does not fit is cut off, without an ellipsis.
    g.drawText (button.getButtonText(),
        juce::Rectangle<int> (textInset, 0, juce::jmax (button.getWidth() - 2 * textInset, 0), juce::jmax (button.getHeight(), 0)),
        juce::Justification::centred,
        false);
}

ToolbarButtonLookAndFeel& toolbarButtonLookAndFeel()
{
    // Built on first call, not during static initialisation.
    static ToolbarButtonLookAndFeel instance;
    return instance;
}
