#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace dashboard_test
{
/** One glyph a page drew where it can be seen: its character and its box on the page. */
struct DrawnGlyph
{
    juce::juce_wchar character = 0;
    juce::Rectangle<float> box; // advance wide, from the ascent to the descent
    float baseline = 0.0f, height = 0.0f;
    size_t order = 0; // its place among everything drawn
};

/** A shape filled where it can be seen (a stroked curve, a line, a box, a dot), in the image's coordinates. */
struct DrawnMark
{
    juce::Path shape;
    juce::Rectangle<float> bounds;
    float alpha = 0.0f;
    size_t order = 0;

    /** Whether any of a few points spread over `box` lies in the shape. */
    bool touches (juce::Rectangle<float> box) const
    {
        if (! bounds.intersects (box))
            return false;

        for (const auto& p : samplePoints (box))
            if (shape.contains (p))
                return true;

        return false;
    }

    /** Whether all of them do: the shape lies under (or over) the whole box. */
    bool holds (juce::Rectangle<float> box) const
    {
        if (! bounds.contains (box))
            return false;

        for (const auto& p : samplePoints (box))
            if (! shape.contains (p))
                return false;

        return true;
    }

    static std::vector<juce::Point<float>> samplePoints (juce::Rectangle<float> box)
    {
        std::vector<juce::Point<float>> points;
        const auto inner = box.reduced (0.75f, 1.0f);

        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                points.push_back ({ inner.getX() + inner.getWidth() * (float) i / 2.0f, inner.getY() + inner.getHeight() * (float) j / 2.0f });

        return points;
    }
};

/** Glyphs drawn one after another along one baseline: one text as a reader sees it. */
struct DrawnText
{
    juce::String text;
    juce::Rectangle<float> box;
    float baseline = 0.0f;
    std::vector<size_t> glyphs; // indices into the recorded glyphs
};

/**
    A software renderer that also records every glyph drawn visibly: the glyph's character (read
    back from its typeface), and its box in the image's coordinates; and every shape filled
    visibly (alpha 0.3 and up), so that what crosses a text can be found. Glyphs drawn inside a
    transparency layer of opacity 0 are not recorded, as nobody sees them; a glyph that a later
    opaque fill covers wholly is dropped, as nobody sees it either.
*/
class TextRecordingContext : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit TextRecordingContext (const juce::Image& image)
        : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void setOrigin (juce::Point<int> o) override
    {
        state.transform = juce::AffineTransform::translation ((float) o.x, (float) o.y).followedBy (state.transform);
        LowLevelGraphicsSoftwareRenderer::setOrigin (o);
    }

    void addTransform (const juce::AffineTransform& t) override
    {
        state.transform = t.followedBy (state.transform);
        LowLevelGraphicsSoftwareRenderer::addTransform (t);
    }

    void saveState() override
    {
        saved.push_back (state);
        LowLevelGraphicsSoftwareRenderer::saveState();
    }

    void restoreState() override
    {
        if (! saved.empty())
        {
            state = saved.back();
            saved.pop_back();
        }

        LowLevelGraphicsSoftwareRenderer::restoreState();
    }

    void beginTransparencyLayer (float opacity) override
    {
        saved.push_back (state);
        state.hidden = state.hidden || opacity <= 0.0f;
        LowLevelGraphicsSoftwareRenderer::beginTransparencyLayer (opacity);
    }

    void endTransparencyLayer() override
    {
        if (! saved.empty())
        {
            state = saved.back();
            saved.pop_back();
        }

        LowLevelGraphicsSoftwareRenderer::endTransparencyLayer();
    }

    void setFill (const juce::FillType& fill) override
    {
        state.transparent = fill.isColour() && fill.colour.getAlpha() == 0;
        state.opaque = fill.isColour() && fill.colour.isOpaque();
        state.alpha = fill.isColour() ? fill.colour.getFloatAlpha() : 1.0f;
        state.opacity = 1.0f; // a new fill comes with its own opacity
        LowLevelGraphicsSoftwareRenderer::setFill (fill);
    }

    void setOpacity (float opacity) override
    {
        state.opacity = opacity;
        LowLevelGraphicsSoftwareRenderer::setOpacity (opacity);
    }

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        recordRectangle (r.toFloat());
        LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
    }

    void fillRect (const juce::Rectangle<float>& r) override
    {
        recordRectangle (r);
        LowLevelGraphicsSoftwareRenderer::fillRect (r);
    }

    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        auto shape = path;
        shape.applyTransform (t);
        record (shape);
        LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);

        const auto& font = getFont();

        if (state.hidden || state.transparent)
            return;

        const auto character = characterOf (font, glyphNumber);
        const auto whole = t.followedBy (state.transform);
        const auto origin = juce::Point<float>().transformedBy (whole);
        const auto scaleX = std::hypot (whole.mat00, whole.mat10);
        const auto scaleY = std::hypot (whole.mat01, whole.mat11);
        const auto advance = font.getStringWidthFloat (juce::String::charToString (character)) * scaleX;
        const auto ascent = font.getAscent() * scaleY;
        const auto descent = font.getDescent() * scaleY;

        glyphs.push_back ({ character, { origin.x, origin.y - ascent, advance, ascent + descent }, origin.y, font.getHeight() * scaleY, nextOrder++ });
    }

    /** The glyphs grouped into texts: along one baseline, each starting where the last ended. */
    std::vector<DrawnText> texts() const
    {
        std::vector<DrawnText> result;

        for (size_t i = 0; i < glyphs.size(); ++i)
        {
            const auto& glyph = glyphs[i];
            auto* last = result.empty() ? nullptr : &result.back();
            const auto& previous = last != nullptr ? glyphs[last->glyphs.back()] : glyph;
            const auto gap = glyph.box.getX() - previous.box.getRight();
            const auto continues = last != nullptr && std::abs (glyph.baseline - last->baseline) < 0.5f && std::abs (glyph.height - previous.height) < 0.01f
                                   && gap > -0.3f * glyph.height && gap < 0.7f * glyph.height; // kerning may pull a glyph back a little

            if (! continues)
            {
                result.push_back ({ {}, glyph.box, glyph.baseline, {} });
                last = &result.back();
            }
            else if (gap > 0.2f * glyph.height)
            {
                last->text << " ";
            }

            last->text << juce::String::charToString (glyph.character);
            last->box = last->box.getUnion (glyph.box);
            last->glyphs.push_back (i);
        }

        return result;
    }

    /**
        What a glyph's reader sees across it: a visible shape drawn later over part or all of it, or
        one drawn earlier through it with no box under the glyph (alpha 0.6 and up) in between.
        None when nothing crosses it.
    */
    const DrawnMark* markAcross (const DrawnGlyph& glyph) const
    {
        for (const auto& mark : marks)
            if (mark.order > glyph.order && mark.touches (glyph.box))
                return &mark;

        for (auto it = marks.rbegin(); it != marks.rend(); ++it)
        {
            if (it->order > glyph.order)
                continue;

            if (it->alpha >= 0.6f && it->holds (glyph.box))
                return nullptr;

            if (it->touches (glyph.box))
                return &*it;
        }

        return nullptr;
    }

    std::vector<DrawnGlyph> glyphs;
    std::vector<DrawnMark> marks;

private:
    struct State
    {
        juce::AffineTransform transform;
        bool hidden = false, transparent = false, opaque = false;
        float alpha = 1.0f, opacity = 1.0f;
    };

    /** A visible fill, in the image's coordinates; an opaque one hides the glyphs it covers wholly. */
    void record (juce::Path shape)
    {
        const auto alpha = state.alpha * state.opacity;

        if (state.hidden || state.transparent || alpha < 0.3f)
            return;

        shape.applyTransform (state.transform);
        DrawnMark mark { std::move (shape), {}, alpha, nextOrder++ };
        mark.bounds = mark.shape.getBounds();

        if (state.opaque && state.opacity >= 1.0f)
            glyphs.erase (std::remove_if (glyphs.begin(), glyphs.end(), [&mark] (const DrawnGlyph& glyph)
                              { return mark.holds (glyph.box); }),
                glyphs.end());

        marks.push_back (std::move (mark));
    }

    void recordRectangle (juce::Rectangle<float> r)
    {
        juce::Path shape;
        shape.addRectangle (r);
        record (shape);
    }

    size_t nextOrder = 0;

    /** The character a glyph number of the font's typeface stands for; '?' when none of the common ones. */
    static juce::juce_wchar characterOf (const juce::Font& font, int glyphNumber)
    {
        static std::map<juce::String, std::map<int, juce::juce_wchar>> tables;
        const auto typeface = font.getTypefacePtr();
        auto& table = tables[typeface->getName() + "/" + typeface->getStyle()];

        if (table.empty())
        {
            juce::String characters;

            for (juce::juce_wchar c = 32; c < 127; ++c)
                characters << juce::String::charToString (c);

            characters << juce::String (juce::CharPointer_UTF8 ("\xc2\xb0\xc2\xb1\xc2\xb5\xe2\x80\xa2\xe2\x80\x93\xe2\x80\xa6\xc3\x97"));
            juce::Array<int> numbers;
            juce::Array<float> offsets;
            typeface->getGlyphPositions (characters, numbers, offsets);

            for (int i = 0; i < numbers.size() && i < characters.length(); ++i)
                table.emplace (numbers[i], characters[i]);
        }

        const auto found = table.find (glyphNumber);
        return found != table.end() ? found->second : (juce::juce_wchar) '?';
    }

    State state;
    std::vector<State> saved;
};

/** Every text a component draws where it can be seen, in the order drawn. */
inline juce::StringArray drawnTexts (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    TextRecordingContext context (image);
    {
        juce::Graphics g (context);
        component.paintEntireComponent (g, true);
    }

    juce::StringArray texts;
    for (const auto& text : context.texts())
        texts.add (text.text);
    return texts;
}
} // namespace dashboard_test
