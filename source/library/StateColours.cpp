#include "library/StateColours.h"

#include <algorithm>

namespace
{
constexpr juce::uint32 opaque (juce::uint32 argb) noexcept { return argb | 0xff000000u; }
} // namespace

const std::array<juce::uint32, 3>& comparisonColours()
{
    static const std::array<juce::uint32, 3> colours { 0xff6ce6a6u /* green */, 0xff5edfe8u /* cyan */, 0xfff8b44cu /* amber */ };
    return colours;
}

const std::array<juce::uint32, 6>& savedStatePalette()
{
    // Violet, red, blue, pink, lime and the light text colour: apart from each other and from the three comparison colours.
    static const std::array<juce::uint32, 6> palette { 0xffa594ffu, 0xffff7373u, 0xff6ea0ffu, 0xffff8ac8u, 0xffc4de60u, 0xffe9f1f3u };
    return palette;
}

juce::uint32 nextSavedStateColour (const std::vector<LibraryStateEntry>& library)
{
    const auto& palette = savedStatePalette();

    for (auto e = library.rbegin(); e != library.rend(); ++e)
    {
        if (e->traceReport.isEmpty())
            continue;

        const auto at = std::find (palette.begin(), palette.end(), opaque (e->colour));

        if (at != palette.end())
            return palette[(size_t) ((at - palette.begin() + 1) % (std::ptrdiff_t) palette.size())];
    }

    return palette.front();
}

juce::uint32 stateDisplayColour (juce::uint32 argb)
{
    const auto& comparison = comparisonColours();
    const auto at = std::find (comparison.begin(), comparison.end(), opaque (argb));

    if (at == comparison.end())
        return argb;

    // Green, cyan and amber become lime, blue and pink.
    static const std::array<juce::uint32, 3> replacements { 0xffc4de60u, 0xff6ea0ffu, 0xffff8ac8u };
    return (replacements[(size_t) (at - comparison.begin())] & 0x00ffffffu) | (argb & 0xff000000u);
}
