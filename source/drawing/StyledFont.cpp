/*
 * Turns a requested typeface style name into one the font's family actually has, then applies it
 * to the font. makeStyledFont finds the real family name and asks a process-wide cache; on a miss
 * the cache lists the family's styles and nearestTypefaceStyle picks one by comparing the numeric
 * weights that typefaceStyleWeight reads from style names. The cache is guarded by a mutex, so
 * callers on different threads share one set of answers.
 */
#include "drawing/StyledFont.h"

#include <map>
#include <mutex>

namespace
{
bool isSlantedOrCondensed (const juce::String& style)
{
    // Substring tests, so "Bold Italic" and "SemiCondensed" both count. Such faces are left out of
    // weight matching unless nothing else remains.
    return style.containsIgnoreCase ("italic") || style.containsIgnoreCase ("oblique") || style.containsIgnoreCase ("condensed");
}

/** The typeface's own family name; a font of the default typeface only carries a placeholder. */
juce::String resolvedFamilyName (const juce::Font& font)
{
    if (auto typeface = font.getTypefacePtr())
        if (typeface->getName().isNotEmpty())
            return typeface->getName();

    return font.getTypefaceName();
}

/** Resolving a style scans the font list, so each family and style is resolved once. */
juce::String cachedNearestStyle (const juce::String& family, const juce::String& wanted)
{
    // Function-local statics are built once, on first call. Nothing here ever erases from the map,
    // so each family and style keeps its first answer for the life of the process.
    static std::mutex mutex;
    static std::map<std::pair<juce::String, juce::String>, juce::String> resolved;

    const std::lock_guard<std::mutex> lock (mutex);
    const auto key = std::make_pair (family, wanted);

    if (auto found = resolved.find (key); found != resolved.end())
        return found->second;

    auto style = nearestTypefaceStyle (juce::Font::findAllTypefaceStyles (family), wanted);

    // An empty answer means the family listed no styles; the wanted name is then cached and passed
    // through unchanged.
    if (style.isEmpty())
        style = wanted;

    resolved.emplace (key, style);
    return style;
}
} // namespace

int typefaceStyleWeight (const juce::String& styleName)
{
    // Lowercasing and dropping spaces, hyphens and underscores makes "Semi Bold", "semi-bold" and
    // "SemiBold" all read "semibold". Order matters: "ExtraLight" also contains "light" and must
    // hit 200 before the 300 test.
    const auto s = styleName.toLowerCase().removeCharacters (" -_");

    if (s.contains ("extrabold") || s.contains ("ultrabold"))
        return 800;
    if (s.contains ("semibold") || s.contains ("demibold"))
        return 600;
    if (s.contains ("black") || s.contains ("heavy"))
        return 900;
    if (s.contains ("bold"))
        return 700;
    if (s.contains ("extralight") || s.contains ("ultralight"))
        return 200;
    if (s.contains ("thin") || s.contains ("hairline"))
        return 100;
    if (s.contains ("light"))
        return 300;
    if (s.contains ("medium"))
        return 500;

    return 400;
}

juce::String nearestTypefaceStyle (const juce::StringArray& available, const juce::String& wanted)
{
    // An exact match returns the family's own spelling of the name, not the caller's.
    for (const auto& style : available)
        if (style.equalsIgnoreCase (wanted))
            return style;

    juce::StringArray candidates;

    for (const auto& style : available)
        if (! isSlantedOrCondensed (style))
            candidates.add (style);

    // A family whose faces are all slanted or condensed falls back to every face.
    if (candidates.isEmpty())
        candidates = available;

    const auto target = typefaceStyleWeight (wanted);
    juce::String best;
    int bestDistance = std::numeric_limits<int>::max();

    for (const auto& style : candidates)
    {
        const auto weight = typefaceStyleWeight (style);
        const auto distance = std::abs (weight - target);
        // Breaks ties in distance. For "Medium" (500) with Regular (400) and SemiBold (600) both
        // 100 away, target <= 500 prefers the lighter face, so Regular wins. For "SemiBold" (600)
        // with Medium and Bold, the heavier Bold wins.
        const auto onPreferredSide = target <= 500 ? weight < target : weight > target;

        if (distance < bestDistance || (distance == bestDistance && onPreferredSide))
        {
            best = style;
            bestDistance = distance;
        }
    }

    return best;
}

juce::Font makeStyledFont (const juce::Font& base, const juce::String& styleName)
{
    // The real family name is the cache key, so fonts of the default typeface share entries with
    // that family.
    return base.withTypefaceStyle (cachedNearestStyle (resolvedFamilyName (base), styleName));
}

juce::Font makeStyledFont (float height, const juce::String& styleName)
{
    return makeStyledFont (juce::Font (height), styleName);
}
