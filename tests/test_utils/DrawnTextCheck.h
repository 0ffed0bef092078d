#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace test_utils
{
/** One glyph as it was drawn: its ink box and the clip it was drawn into, both in image pixels. */
struct DrawnGlyph
{
    juce::Rectangle<float> box;
    juce::Rectangle<int> clip;
    int order = 0; // draw order, so that neighbours of one text can be told apart from other texts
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
            glyphs.push_back ({ outline.getBoundsTransformed (glyphToDevice), stack->clip->getClipBounds(), (int) glyphs.size() });
        }

        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

    std::vector<DrawnGlyph> glyphs;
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

inline juce::String describeGlyph (const DrawnGlyph& glyph)
{
    return "glyph " + juce::String (glyph.order) + " at " + glyph.box.toString() + " clip " + glyph.clip.toString();
}
} // namespace test_utils
