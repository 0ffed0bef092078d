// The toolbar buttons' look, the palette and the styled fonts.
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"
#include "drawing/ToolbarButtonLookAndFeel.h"

#include <gtest/gtest.h>

namespace toolbar_look_test
{
namespace
{
/** A toolbar button drawn into an image of its size. */
juce::Image paintButton (juce::TextButton& button, bool highlighted = false, bool down = false)
{
    // Each side is at least 1 px, so a zero-sized button still gets a real image. The image starts
    // transparent, so anything not painted reads alpha 0.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, button.getWidth()), juce::jmax (1, button.getHeight()), true);
    juce::Graphics g (image);
    auto& lf = toolbarButtonLookAndFeel();
    // The background is drawn first, then the text on top of it, both through the shared look and
    // feel. This mirrors what the button would paint.
    lf.drawButtonBackground (g, button, button.findColour (juce::TextButton::buttonColourId), highlighted, down);
    lf.drawButtonText (g, button, highlighted, down);
    return image;
}

// The accent goes in as the button's on colour, and the on text is amber. The returned owner must
// outlive any painting.
std::unique_ptr<juce::TextButton> makeButton (juce::Colour accent)
{
    auto button = std::make_unique<juce::TextButton> ("Probe");
    button->setLookAndFeel (&toolbarButtonLookAndFeel());
    button->setColour (juce::TextButton::buttonOnColourId, accent);
    button->setColour (juce::TextButton::textColourOffId, textPrimary);
    button->setColour (juce::TextButton::textColourOnId, accentAmber);
    button->setSize (90, 32);
    return button;
}
} // namespace

TEST (ToolbarLook, PaletteHoldsTheInterfaceColours)
{
    // panelShadow is black at alpha 100 and gridLine is white at alpha 22. The other colours are
    // opaque.
    const std::vector<std::pair<juce::Colour, juce::uint32>> palette {
        { accentCyan, 0xff5edfe8 },
        { accentGreen, 0xff6ce6a6 },
        { accentAmber, 0xfff8b44c },
        { accentViolet, 0xffa594ff },
        { accentRed, 0xffff7373 },
        { backgroundBase, 0xff081118 },
        { backgroundDeep, 0xff04090e },
        { panelFill, 0xff0c1b25 },
        { panelOutline, 0xff35565e },
        { panelShadow, 0x64000000 },
        { gridLine, 0x16ffffff },
        { textPrimary, 0xffe9f1f3 },
        { textSecondary, 0xff9ab0b6 },
    };

    for (const auto& [colour, argb] : palette)
        EXPECT_EQ (colour.getARGB(), argb);

    // Brightening by 0.05 maps c to 255 - (255 - c) / 1.05, truncated: the disabled fill.
    EXPECT_EQ (juce::Colour (15, 29, 40).brighter (0.05f), juce::Colour (26, 39, 50));
}

// Each case turns on every flag below the expected state's, so that higher states are seen to win.
// Disabled beats toggled, toggled beats pressed, and pressed beats highlighted.
TEST (ToolbarLook, StateDecidesFillAndOutlineFirstMatchWins)
{
    using S = ToolbarButtonState;
    struct Case
    {
        bool enabled, toggled, down, highlighted;
        S expected;
    };

    const Case cases[] {
        { false, true, true, true, S::disabled },
        { true, true, true, true, S::toggledOn },
        { true, false, true, true, S::pressed },
        { true, false, false, true, S::highlighted },
        { true, false, false, false, S::idle },
    };

    for (const auto& c : cases)
        EXPECT_EQ (toolbarButtonState (c.enabled, c.toggled, c.down, c.highlighted), c.expected);

    // The fill of every enabled state is this base mixed toward the accent.
    const juce::Colour base (15, 29, 40);
    const auto disabled = toolbarButtonColours (S::disabled, accentCyan);
    // Disabled ignores the accent: its fill is the base brightened by 0.05, at alpha 0.62.
    EXPECT_EQ (disabled.fill, juce::Colour (26, 39, 50).withAlpha (0.62f));
    EXPECT_EQ (disabled.outline, panelOutline.withAlpha (0.35f));
    EXPECT_EQ (disabled.shadow, panelShadow.withAlpha (0.22f));

    // Each tuple gives the state, how far the fill moves toward the accent, and the outline. All
    // enabled states share a shadow at alpha 0.42.
    const std::vector<std::tuple<S, float, juce::Colour>> mixed {
        { S::toggledOn, 0.48f, accentCyan },
        { S::pressed, 0.17f, accentCyan.withAlpha (0.82f) },
        { S::highlighted, 0.10f, accentCyan.withAlpha (0.62f) },
        { S::idle, 0.04f, panelOutline.withAlpha (0.72f).interpolatedWith (accentCyan, 0.2f) },
    };

    for (const auto& [state, amount, outline] : mixed)
    {
        const auto colours = toolbarButtonColours (state, accentCyan);
        EXPECT_EQ (colours.fill, base.interpolatedWith (accentCyan, amount));
        EXPECT_EQ (colours.outline, outline);
        EXPECT_EQ (colours.shadow, panelShadow.withAlpha (0.42f));
    }
}

TEST (ToolbarLook, DrawsTheStateNotThePlainButtonColour)
{
    auto owned = makeButton (accentViolet);
    auto& button = *owned;
    const auto centreFill = [] (const juce::Image& image)
    { return image.getPixelAt (4, image.getHeight() / 2); };

    const auto idle = centreFill (paintButton (button));
    // Column 4 at mid height is inside the button and clear of its text, so it reads the fill
    // alone.
    EXPECT_EQ (idle, juce::Colour (15, 29, 40).interpolatedWith (accentViolet, 0.04f));

    // The plain button colour plays no part.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
    EXPECT_EQ (centreFill (paintButton (button)), idle);

    // Pressed and highlighted draws pressed; toggled and pressed draws toggled.
    EXPECT_EQ (centreFill (paintButton (button, true, true)), juce::Colour (15, 29, 40).interpolatedWith (accentViolet, 0.17f));
    button.setToggleState (true, juce::dontSendNotification);
    // Toggled and down picks the toggled mix of 0.48.
    EXPECT_EQ (centreFill (paintButton (button, false, true)), juce::Colour (15, 29, 40).interpolatedWith (accentViolet, 0.48f));
}

TEST (ToolbarLook, DisabledToggledButtonDrawsDisabledWithDimmedText)
{
    auto owned = makeButton (accentGreen);
    auto& button = *owned;
    // Wide letters put many text pixels into the button, so the brightest one is sure to be text.
    button.setButtonText ("WWWWWW");
    button.setToggleState (true, juce::dontSendNotification);
    button.setEnabled (false);
    const auto image = paintButton (button);

    // The disabled fill (alpha 0.62) over the disabled shadow (alpha 0.22), not the toggled green mix.
    const auto fill = image.getPixelAt (4, 16);
    // Fill at alpha 0.62 over shadow at alpha 0.22 gives 0.62 + 0.22 × 0.38 ≈ 0.70, about 179 of
    // 255.
    EXPECT_NEAR (fill.getAlpha(), (0.62f + 0.22f * 0.38f) * 255.0f, 1.5f);
    // A toggled green mix would lift green far above 60, since accentGreen's green is 230.
    EXPECT_LT (fill.getGreen(), 60);

    // The on-text colour (amber) at alpha 0.54 over the fill: no pixel reaches the full amber.
    int brightest = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            brightest = juce::jmax (brightest, (int) image.getPixelAt (x, y).getRed());

    // Amber's red is 248, and at alpha 0.54 over the dark fill the text lands between 120 and 200.
    EXPECT_GT (brightest, 120);
    EXPECT_LT (brightest, 200);
}

TEST (ToolbarLook, TinyButtonDrawsNothingVisible)
{
    auto owned = makeButton (accentRed);
    auto& button = *owned;
    // With no text and a 1 x 1 size, neither fill nor text may reach the single pixel.
    button.setButtonText ({});
    button.setSize (1, 1);
    const auto image = paintButton (button);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
}

TEST (ToolbarLook, StylesMapToTheNearestAvailableFace)
{
    // Requested styles map to the nearest face that exists. Medium gets Book and SemiBold gets
    // Bold. Matching ignores case, an exact match wins, Medium with only Light or Black gets
    // Light, and an empty list gives an empty string.
    const juce::StringArray dejaVu { "Book", "Bold", "Bold Oblique", "Condensed Bold", "ExtraLight", "Oblique" };
    EXPECT_EQ (nearestTypefaceStyle (dejaVu, "Medium"), "Book");
    EXPECT_EQ (nearestTypefaceStyle (dejaVu, "SemiBold"), "Bold");
    EXPECT_EQ (nearestTypefaceStyle (dejaVu, "bold"), "Bold");
    EXPECT_EQ (nearestTypefaceStyle ({ "Regular", "Medium", "SemiBold", "Bold" }, "SemiBold"), "SemiBold");
    EXPECT_EQ (nearestTypefaceStyle ({ "Light", "Black" }, "Medium"), "Light");
    EXPECT_EQ (nearestTypefaceStyle ({}, "Bold"), "");

    // Whatever the machine's fonts, the three styles keep their order of weight and the height.
    const auto medium = makeStyledFont (12.0f, "Medium");
    const auto semiBold = makeStyledFont (12.0f, "SemiBold");
    const auto bold = makeStyledFont (12.0f, "Bold");
    EXPECT_FLOAT_EQ (semiBold.getHeight(), 12.0f);
    EXPECT_LE (typefaceStyleWeight (medium.getTypefaceStyle()), typefaceStyleWeight (semiBold.getTypefaceStyle()));
    EXPECT_LE (typefaceStyleWeight (semiBold.getTypefaceStyle()), typefaceStyleWeight (bold.getTypefaceStyle()));
    EXPECT_TRUE (bold.isBold());
}
} // namespace toolbar_look_test
