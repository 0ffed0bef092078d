#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

namespace test_utils
{
/** One glyph as it was drawn: its ink box and the clip it was drawn into, both in image pixels. */
struct DrawnGlyph
{
    juce::Rectangle<float> box;
    juce::Rectangle<int> clip;
    int order = 0; // draw order, so that neighbours of one text can be told apart from other texts
    bool isDot = false; // a full stop: three in a row are the ellipsis the framework puts at the end of a shortened text
    bool isEllipsis = false; // the one-character ellipsis, as the system's own shortened texts end
};

/**
    A software renderer that notes the ink box of every glyph it draws. Paint a component into
    it to find text that its clip cuts or that lies on other text.
*/
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit GlyphRecorder (const juce::Image& image)
        : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        const auto& font = getFont();
        juce::Path outline;

        if (auto typeface = font.getTypefacePtr())
            typeface->getOutlineForGlyph (glyphNumber, outline);

        if (! outline.isEmpty() && stack->clip != nullptr)
        {
            const auto glyphToDevice = stack->transform.getTransformWith (juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight()).followedBy (transform));
            const auto [dot, ellipsis] = marksOf (font);
            glyphs.push_back ({ outline.getBoundsTransformed (glyphToDevice), stack->clip->getClipBounds(), (int) glyphs.size(), glyphNumber == dot, glyphNumber == ellipsis });
        }

        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

    std::vector<DrawnGlyph> glyphs;

private:
    /** The glyph numbers of "." and of the ellipsis character in the font's typeface. */
    std::pair<int, int> marksOf (const juce::Font& font)
    {
        auto* typeface = font.getTypefacePtr().get();
        const auto known = marksByTypeface.find (typeface);

        if (known != marksByTypeface.end())
            return known->second;

        juce::Array<int> numbers;
        juce::Array<float> offsets;

        if (typeface != nullptr)
            typeface->getGlyphPositions (juce::String::fromUTF8 (".\xe2\x80\xa6"), numbers, offsets);

        const auto found = std::make_pair (numbers.size() > 0 ? numbers[0] : -1, numbers.size() > 1 ? numbers[1] : -1);
        marksByTypeface[typeface] = found;
        return found;
    }

    std::map<juce::Typeface*, std::pair<int, int>> marksByTypeface;
};

/** The glyphs of `component` painted whole at its size. */
inline std::vector<DrawnGlyph> recordGlyphs (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (component.getWidth(), 1), juce::jmax (component.getHeight(), 1), true);
    GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        component.paintEntireComponent (g, true);
    }
    return recorder.glyphs;
}

/** Glyphs that their clip cuts: partly inside and partly outside it (half a pixel of anti-aliasing allowed). */
inline std::vector<DrawnGlyph> cutGlyphs (const std::vector<DrawnGlyph>& glyphs)
{
    std::vector<DrawnGlyph> cut;

    for (const auto& glyph : glyphs)
    {
        const auto clip = glyph.clip.toFloat().expanded (0.5f);

        if (clip.intersects (glyph.box) && ! clip.contains (glyph.box))
            cut.push_back (glyph);
    }

    return cut;
}

/** Pairs of glyphs of different texts whose ink overlaps by more than a third of the smaller one. */
inline std::vector<std::pair<DrawnGlyph, DrawnGlyph>> overlappingGlyphs (const std::vector<DrawnGlyph>& glyphs)
{
    std::vector<std::pair<DrawnGlyph, DrawnGlyph>> pairs;

    for (size_t i = 0; i < glyphs.size(); ++i)
    {
        for (size_t j = i + 2; j < glyphs.size(); ++j) // a glyph's next neighbour may touch it
        {
            const auto overlap = glyphs[i].box.getIntersection (glyphs[j].box);
            const auto smaller = juce::jmin (glyphs[i].box.getWidth() * glyphs[i].box.getHeight(), glyphs[j].box.getWidth() * glyphs[j].box.getHeight());

            if (smaller > 1.0f && overlap.getWidth() * overlap.getHeight() > smaller / 3.0f)
                pairs.emplace_back (glyphs[i], glyphs[j]);
        }
    }

    return pairs;
}

/**
    Texts drawn shortened: the last glyph of each ellipsis, whether the one character or three
    full stops in a row on one line right after other glyphs of the same line (the framework's
    ending of a text too wide for its box). A text of dots alone (a "..." button) is no ellipsis.
*/
inline std::vector<DrawnGlyph> shortenedTexts (const std::vector<DrawnGlyph>& glyphs)
{
    std::vector<DrawnGlyph> shortened;

    for (size_t i = 0; i < glyphs.size(); ++i)
    {
        if (glyphs[i].isEllipsis)
        {
            shortened.push_back (glyphs[i]);
            continue;
        }

        if (i < 3 || ! (glyphs[i].isDot && glyphs[i - 1].isDot && glyphs[i - 2].isDot) || glyphs[i - 3].isDot)
            continue;

        const auto& before = glyphs[i - 3];
        const auto sameLine = std::abs (glyphs[i].box.getBottom() - glyphs[i - 2].box.getBottom()) < 1.0f;
        const auto inOrder = glyphs[i - 2].box.getX() < glyphs[i - 1].box.getX() && glyphs[i - 1].box.getX() < glyphs[i].box.getX();
        const auto afterText = std::abs (before.box.getBottom() - glyphs[i - 2].box.getBottom()) < 4.0f && glyphs[i - 2].box.getX() > before.box.getX()
                               && glyphs[i - 2].box.getX() - before.box.getRight() < 6.0f;
        const auto longerRun = i + 1 < glyphs.size() && glyphs[i + 1].isDot;

        if (sameLine && inOrder && afterText && ! longerRun)
            shortened.push_back (glyphs[i]);
    }

    return shortened;
}

inline juce::String describeGlyph (const DrawnGlyph& glyph)
{
    return "glyph " + juce::String (glyph.order) + " at " + glyph.box.toString() + " clip " + glyph.clip.toString();
}
} // namespace test_utils
