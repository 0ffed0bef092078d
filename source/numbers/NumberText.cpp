#include "numbers/NumberText.h"

#include <cmath>

juce::String formatFixed (double value, int decimals)
{
    if (! std::isfinite (value))
        return "--";

    // The framework writes a count of 0 decimals in the general notation: round here instead.
    if (decimals <= 0)
        return juce::String ((juce::int64) std::llround (value));

    // Judged on the text itself, so no rounding of this side can leave a "-0.00" behind.
    const auto text = juce::String (value, decimals);
    return text.containsAnyOf ("123456789") ? text : juce::String (0.0, decimals);
}

juce::String formatSignificant (double value, int digits, int maxDecimals)
{
    if (! std::isfinite (value))
        return "--";

    const auto magnitude = std::abs (value);

    if (magnitude == 0.0)
        return "0";

    digits = juce::jmax (1, digits);
    maxDecimals = juce::jlimit (0, 9, maxDecimals);
    auto decimals = juce::jlimit (0, maxDecimals, digits - 1 - (int) std::floor (std::log10 (magnitude)));

    // 9.996 with two decimals rounds to 10.00: one digit too many.
    const auto scale = std::pow (10.0, decimals);

    if (decimals > 0 && std::round (magnitude * scale) / scale >= std::pow (10.0, digits - decimals))
        --decimals;

    // What rounds to nothing at the finest decimal allowed is a zero, written as one.
    const auto text = formatFixed (value, decimals);
    return text.containsAnyOf ("123456789") ? text : juce::String ("0");
}

juce::String formatCompact (double value, int digits, int maxDecimals)
{
    const auto text = formatSignificant (value, digits, maxDecimals);
    return text.containsChar ('.') ? text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".") : text;
}

juce::String formatNumber (double value, int decimals)
{
    if (decimals > 0)
        return formatFixed (value, decimals);

    // Up to six significant digits without trailing zeros, as printf's %g writes them.
    return formatCompact (value, 6);
}

juce::String formatGainChange (float value, int decimals)
{
    const auto shown = std::abs (value) < 0.05f ? 0.0f : value;
    return juce::String (shown > 0.0f ? "+" : "") + formatNumber (shown, decimals) + " dB";
}
