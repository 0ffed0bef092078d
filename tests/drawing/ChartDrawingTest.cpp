// The chart and card drawing kit: label boxes, legend layout, dash patterns and pixels.
#include "drawing/ChartDrawing.h"
#include "drawing/ChartDrawingRules.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"
#include "numbers/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace chart_drawing_test
{
namespace
{
// Gives an opaque background of known colour, so that what a painter adds can be read back pixel
// by pixel.
juce::Image imageFilledWith (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics (image).fillAll (colour);
    return image;
}

// Accepts accentRed (255, 115, 115). It rejects white and greys, whose green equals their red, and
// the dark panel colours, whose red is below 120.
bool isReddish (juce::Colour c)
{
    return c.getRed() > 120 && c.getRed() > c.getGreen() + 60;
}

// Visits every pixel of `area`, row by row, and counts those `test` accepts. The area is expected
// to lie inside the image.
int countPixels (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> test)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += test (image.getPixelAt (x, y)) ? 1 : 0;

    return count;
}

// The largest channel, so light text scores high whatever its hue, while panelFill (0x0c1b25)
// scores 37.
int brightness (juce::Colour c)
{
    return juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
}
} // namespace

TEST (ChartGeometry, TextBoxesRoundHalvesToEvenAndGridLinesAwayFromZero)
{
    EXPECT_EQ (textBoxFor ({ 0.5f, 1.5f, 2.5f, 3.5f }), juce::Rectangle<int> (0, 2, 2, 4));

    // Halves away from zero: 10.5 reads 11, where the framework's round-to-int gives 10.
    const auto lines = chartGridLines ({ 10.5f, 20.5f, 60.0f, 40.0f });
    EXPECT_EQ (lines.x, (std::array<int, 7> { 11, 21, 31, 41, 51, 61, 71 }));
    EXPECT_EQ (lines.y, (std::array<int, 5> { 21, 31, 41, 51, 61 }));
}

// Each title box is inset 12 px from the left and right and 10 px from the top, with height 18. In
// the first case the width is 160 - 24 = 136. The 14 x 2 accent mark ends 20 px inside the right
// edge (180 - 20 - 14 = 146) at y + 17. In a 30 px card the title height drops to 10, and in a 10
// px card both sizes drop to 0. The accent keeps its size and position rule even when that puts it
// at x -10.
TEST (ChartGeometry, CardTitleRowShrinksWithTheCard)
{
    const struct
    {
        juce::Rectangle<float> area;
        juce::Rectangle<int> titleBox;
        juce::Rectangle<float> accent;
    } cases[] {
        { { 20.0f, 20.0f, 160.0f, 100.0f }, { 32, 30, 136, 18 }, { 146.0f, 37.0f, 14.0f, 2.0f } },
        { { 0.0f, 0.0f, 100.0f, 30.0f }, { 12, 10, 76, 10 }, { 66.0f, 17.0f, 14.0f, 2.0f } },
        { { 0.0f, 0.0f, 10.0f, 15.0f }, { 12, 10, 0, 0 }, { -10.0f, 17.0f, 14.0f, 2.0f } },
    };

    for (const auto& c : cases)
    {
        const auto title = panelCardTitle (c.area, true);
        EXPECT_EQ (title.titleBox, c.titleBox) << c.area.toString();
        EXPECT_EQ (title.accentMark, c.accent) << c.area.toString();
    }

    // With `false` no accent mark is made at all, however wide the card.
    EXPECT_TRUE (panelCardTitle ({ 0.0f, 0.0f, 200.0f, 100.0f }, false).accentMark.isEmpty());
}

TEST (ChartGeometry, SeriesCycleThroughFourDashPatterns)
{
    // The four live patterns are in lengths of dash, gap, and so on. An empty list strokes solid.
    const std::vector<float> solid, dash { 5.0f, 4.0f }, dot { 1.4f, 3.6f }, dashDot { 8.0f, 3.0f, 2.0f, 3.0f };

    const struct
    {
        int index;
        bool dashed;
        std::vector<float> pattern;
        float alpha;
    } cases[] {
        { 0, false, solid, 0.98f },
        { 1, false, dash, 0.98f },
        { 2, false, dot, 0.98f },
        { 3, false, dashDot, 0.98f },
        { 4, false, solid, 0.98f },
        { 5, false, dash, 0.98f },
        // A saved series' patterns differ from every live one and from each other.
        { 0, true, { 6.0f, 3.0f }, 0.72f },
        { 1, true, { 3.0f, 5.0f }, 0.72f },
        { 2, true, { 9.0f, 3.0f, 1.5f, 3.0f }, 0.72f },
        { 7, true, { 2.5f, 3.0f }, 0.72f },
        { -1, false, dashDot, 0.98f },
    };

    // Live series repeat the patterns every four indices, so 4 reads like 0 and 5 like 1. Index -1
    // wraps to the last pattern, dash-dot. Saved (dashed) series have a set of four of their own,
    // and index 7 lands on the fourth of them. The alpha depends only on live or saved: 0.98
    // against 0.72.
    for (const auto& c : cases)
    {
        const auto style = seriesStrokeStyle (c.index, c.dashed);
        EXPECT_EQ (style.dashLengths, c.pattern) << c.index << (c.dashed ? " dashed" : "");
        EXPECT_EQ (style.alpha, c.alpha) << c.index << (c.dashed ? " dashed" : "");
    }
}

//==============================================================================
TEST (ChartPainting, CardHasShadowGradientOutlineAndAnAccentOnlyWithATitle)
{
    const juce::Rectangle<float> area { 20.0f, 20.0f, 160.0f, 100.0f };

    auto titled = imageFilledWith (200, 140, juce::Colours::white);
    {
        juce::Graphics g (titled);
        paintPanelCard (g, area, "Levels", accentRed);
    }

    // The shadow shows 4 px below the card: black at alpha 100 over white.
    EXPECT_NEAR (titled.getPixelAt (100, 122).getRed(), 155, 2);
    // Seven pixels below the card the shadow no longer reaches, so the white stays exact.
    EXPECT_EQ (titled.getPixelAt (100, 127), juce::Colours::white);

    // The body runs from brighter at the top left to darker at the bottom right.
    const auto topLeft = titled.getPixelAt (40, 60), bottomRight = titled.getPixelAt (170, 110);
    // At the top left the gradient starts within 3 of panelFill's blue (0x25).
    EXPECT_NEAR (topLeft.getBlue(), panelFill.getBlue(), 3);
    EXPECT_GT (topLeft.getBlue(), bottomRight.getBlue() + 4);

    // The outline is lighter than the body next to it.
    EXPECT_GT (titled.getPixelAt (20, 70).getGreen(), titled.getPixelAt (24, 70).getGreen() + 15);

    // Title text and the accent mark at the right end of the title row.
    EXPECT_TRUE (isReddish (titled.getPixelAt (152, 37))) << titled.getPixelAt (152, 37).toDisplayString (true);
    // The body never exceeds a brightness of about 37, so more than ten bright pixels in the title
    // box can only come from the title text.
    EXPECT_GT (countPixels (titled, { 32, 30, 60, 18 }, [] (juce::Colour c)
                   { return brightness (c) > 150; }),
        10);

    auto untitled = imageFilledWith (200, 140, juce::Colours::white);
    {
        juce::Graphics g (untitled);
        paintPanelCard (g, area, {}, accentRed);
    }

    EXPECT_EQ (countPixels (untitled, { 20, 24, 160, 30 }, isReddish), 0);
    EXPECT_EQ (countPixels (untitled, { 32, 30, 60, 18 }, [] (juce::Colour c)
                   { return brightness (c) > 150; }),
        0);
}

TEST (ChartPainting, GridDrawsOnePixelLinesAndSkipsEmptyOnes)
{
    auto image = imageFilledWith (100, 80, juce::Colours::black);
    {
        juce::Graphics g (image);
        // The half-pixel plot origin rounds up to 11, so the vertical lines fall at 11, 21 … 71
        // and the horizontal lines at 11 … 51.
        paintChartGrid (g, { 10.5f, 10.5f, 60.0f, 40.0f });
    }

    const auto lineLevel = (int) gridLine.getAlpha(); // white at alpha 22 over black
    EXPECT_NEAR (image.getPixelAt (11, 30).getRed(), lineLevel, 1);
    EXPECT_NEAR (image.getPixelAt (71, 30).getRed(), lineLevel, 1);
    // Columns 10 and 12 stay black on either side of the line at 11, which shows each line is
    // exactly one pixel wide with no antialiased spread.
    EXPECT_EQ (image.getPixelAt (10, 30).getRed(), 0);
    EXPECT_EQ (image.getPixelAt (12, 30).getRed(), 0);
    EXPECT_NEAR (image.getPixelAt (30, 11).getRed(), lineLevel, 1);
    EXPECT_NEAR (image.getPixelAt (30, 51).getRed(), lineLevel, 1);
    EXPECT_EQ (image.getPixelAt (30, 12).getRed(), 0);
    // Row 60 lies below the last horizontal line at 51, so no line extends past the plot's bottom.
    EXPECT_EQ (image.getPixelAt (30, 60).getRed(), 0);

    // A plot of zero height has only zero-length vertical lines: nothing of them is drawn.
    auto flat = imageFilledWith (100, 80, juce::Colours::black);
    {
        juce::Graphics g (flat);
        // The checked bands leave rows 39 and 40 out, where the horizontal lines of a plot at y 40
        // lie.
        paintChartGrid (g, { 10.0f, 40.0f, 60.0f, 0.0f });
    }

    EXPECT_EQ (countPixels (flat, { 0, 0, 100, 39 }, [] (juce::Colour c)
                   { return c.getRed() > 0; }),
        0);
    EXPECT_EQ (countPixels (flat, { 0, 41, 100, 39 }, [] (juce::Colour c)
                   { return c.getRed() > 0; }),
        0);
}

TEST (ChartPainting, SeriesDashesLeaveGapsAndTheSolidOneDoesNot)
{
    juce::Path line;
    line.startNewSubPath (10.0f, 10.0f);
    line.lineTo (190.0f, 10.0f);

    // Each tuple gives the series index, whether it is saved, and whether gaps are expected. Index
    // 4 wraps to solid like 0, index 1 is dashed, and saved index 0 has its own dashed pattern.
    for (auto [index, dashed, expectGaps] : { std::tuple { 0, false, false }, std::tuple { 4, false, false }, std::tuple { 1, false, true }, std::tuple { 0, true, true } })
    {
        auto image = imageFilledWith (200, 20, juce::Colours::black);
        {
            juce::Graphics g (image);
            strokeSeriesPath (g, line, juce::Colours::white, index, 2.0f, dashed);
        }

        // Only the centre row is sampled, from x 20 to 179, so the line's ends are left out. A
        // pixel darker than 40 under a white 2 px stroke is a gap in the pattern.
        const auto gaps = countPixels (image, { 20, 10, 160, 1 }, [] (juce::Colour c)
            { return c.getRed() < 40; });
        EXPECT_EQ (gaps > 0, expectGaps) << "series " << index << (dashed ? " dashed" : "");
    }

    // Two open pieces of a broken line: every pattern leaves the break between them empty.
    juce::Path broken;
    broken.startNewSubPath (10.0f, 10.0f);
    broken.lineTo (60.0f, 10.0f);
    broken.startNewSubPath (140.0f, 10.0f);
    broken.lineTo (190.0f, 10.0f);

    for (auto [index, dashed] : { std::pair { 0, false }, std::pair { 1, false }, std::pair { 2, false }, std::pair { 3, false }, std::pair { 0, true } })
    {
        auto image = imageFilledWith (200, 20, juce::Colours::black);
        {
            juce::Graphics g (image);
            strokeSeriesPath (g, broken, juce::Colours::white, index, 2.0f, dashed);
        }

        // Columns 64 to 135 keep 4 px clear of each piece's end. Anything lit there would mean the
        // pieces had been joined across the break.
        EXPECT_EQ (countPixels (image, { 64, 0, 72, 20 }, [] (juce::Colour c)
                       { return c.getRed() > 40; }),
            0)
            << "series " << index << (dashed ? " dashed" : "");
        // The second piece is still drawn, so a pattern carries on across a new sub-path.
        EXPECT_GT (countPixels (image, { 140, 0, 50, 20 }, [] (juce::Colour c)
                       { return c.getRed() > 40; }),
            0)
            << "series " << index << (dashed ? " dashed" : "");
    }

    auto untouched = imageFilledWith (20, 20, juce::Colours::black);
    juce::Graphics g (untouched);
    // An empty path must leave the image untouched and must not fail.
    strokeSeriesPath (g, {}, juce::Colours::white, 0, 2.0f, false);
    EXPECT_EQ (untouched.getPixelAt (10, 10), juce::Colours::black);
}

TEST (ChartPainting, TextWidthOfOneLine)
{
    const auto font = makeStyledFont (10.5f, "Medium");
    // An empty string measures exactly zero.
    EXPECT_EQ (measureTextWidth (font, {}), 0.0f);
    // The measured width stays within 1 px of the framework's own width for the same font.
    EXPECT_NEAR (measureTextWidth (font, "Gain Reduction"), font.getStringWidthFloat ("Gain Reduction"), 1.0f);
    EXPECT_GT (measureTextWidth (font, "Gain Reduction"), measureTextWidth (font, "Gain"));
}
} // namespace chart_drawing_test
