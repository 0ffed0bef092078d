/*
 * Converts between hosted parameters' display texts and their normalised values, and hashes
 * control values. Typed text goes through parseHostedParameterText, which tries the plug-in's own
 * parser first and then percent, frequency, Q and gain rules; the rule cases search the
 * parameter's own display texts with findValueForDisplayNumber, whose distance depends on the
 * number kind. tidyDisplayNumbers shortens numbers in report texts with scanDisplayNumber and
 * formatTrimmedNumber. fingerprintHostedParameters folds quantised control values into a 64-bit
 * xor-and-multiply hash.
 */
#include "processor/hosting/HostedParameterText.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using Chars = std::vector<juce::juce_wchar>;

// Splits the text into code points so every index is one character rather than one UTF-8 byte;
// fromChars rebuilds a range of them as UTF-32, which matches the 32-bit juce_wchar.
Chars toChars (const juce::String& text)
{
    Chars chars;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        chars.push_back (p.getAndAdvance());
    return chars;
}

juce::String fromChars (const Chars& chars, size_t start, size_t end)
{
    // An empty or reversed range gives an empty string.
    if (start >= end)
        return {};

    return juce::String (juce::CharPointer_UTF32 (chars.data() + start), juce::CharPointer_UTF32 (chars.data() + end));
}

bool isDigitAt (const Chars& chars, size_t i) noexcept
{
    return i < chars.size() && chars[i] >= '0' && chars[i] <= '9';
}

bool isCharAt (const Chars& chars, size_t i, juce::juce_wchar c) noexcept
{
    return i < chars.size() && chars[i] == c;
}

bool isSignAt (const Chars& chars, size_t i) noexcept
{
    return isCharAt (chars, i, '+') || isCharAt (chars, i, '-');
}

// Frequencies are compared in octaves, so 1000 Hz against 2000 Hz and 50 Hz against 100 Hz both
// give 1; a non-positive or non-finite number gives the largest float, which never beats the
// initial best distance and so is never picked.
float displayDistance (float number, float target, int kind) noexcept
{
    constexpr auto largest = std::numeric_limits<float>::max();

    if (! std::isfinite (number) || ! std::isfinite (target))
        return largest;

    if (kind == displayNumberFrequency)
        return (number <= 0.0f || target <= 0.0f) ? largest : std::abs (std::log2 (number / target));

    return std::abs (number - target);
}

bool containsAny (const juce::String& text, std::initializer_list<const char*> words)
{
    for (auto* word : words)
        if (text.contains (word))
            return true;

    return false;
}

/** Where a number of a display text ends, given where it starts; notes a point or exponent. */
size_t scanDisplayNumber (const Chars& chars, size_t start, bool& hasPointOrExponent)
{
    auto end = start;
    auto hasPoint = false;
    auto hasExponent = false;

    if (isSignAt (chars, end))
        ++end;

    while (end < chars.size())
    {
        if (isDigitAt (chars, end))
        {
            ++end;
            continue;
        }

        // A point counts only once and only before an exponent, so "1.2.3" ends before its second
        // point.
        if (chars[end] == '.' && ! hasPoint && ! hasExponent)
        {
            hasPoint = true;
            ++end;
            continue;
        }

        // An exponent is taken only when a digit follows the letter and its optional sign:
        // "1.5e+3x" scans to just before "x", while "2e-" ends before the "e".
        if ((chars[end] == 'e' || chars[end] == 'E') && ! hasExponent)
        {
            auto digits = end + 1;

            if (isSignAt (chars, digits))
                ++digits;

            if (isDigitAt (chars, digits))
            {
                hasExponent = true;
                end = digits;
                continue;
            }
        }

        break;
    }

    hasPointOrExponent = hasPoint || hasExponent;
    return end;
}

// A sign starts a number when a digit or point follows it, so "-.5" starts at its sign; a lone
// point needs a digit after it. Any start therefore makes scanDisplayNumber move past it.
bool startsDisplayNumber (const Chars& chars, size_t i) noexcept
{
    if (isDigitAt (chars, i))
        return true;

    if (isSignAt (chars, i))
        return isDigitAt (chars, i + 1) || isCharAt (chars, i + 1, '.');

    return isCharAt (chars, i, '.') && isDigitAt (chars, i + 1);
}

// Decimals by size: 123.456 gets 0, 12.345 gets 1, 1.2345 gets 2 and 0.12345 gets 3.
int decimalsForMagnitude (double x) noexcept
{
    const auto magnitude = std::abs (x);
    return magnitude >= 100.0 ? 0 : (magnitude >= 10.0 ? 1 : (magnitude >= 1.0 ? 2 : 3));
}

/** A control the user sets, as opposed to a meter or a display that the plug-in moves itself. */
bool countsAsControl (const juce::AudioProcessorParameter& parameter)
{
    // Besides category, the lowercased first 96 characters of the name exclude a parameter when
    // they contain any of the listed words.
    if (! parameter.isAutomatable() || parameter.isMetaParameter() || isMeterCategory (parameter.getCategory()))
        return false;

    return ! containsAny (parameter.getName (96).toLowerCase(),
        { "meter", "analysis", "analyzer", "display", "scope", "trace", "gain reduction", "gr meter", "reduction meter", "level meter" });
}

constexpr juce::uint64 fingerprintSeed = 0x14650FB0739D0383ULL;
constexpr juce::uint64 fingerprintPrime = 0x100000001B3ULL;

juce::uint64 mixParameterValue (juce::uint64 h, float value) noexcept
{
    // The value is quantised to millionths of 0..1, so 0.5 becomes 500000 and changes smaller than
    // about half a millionth leave the hash unchanged; its four bytes are mixed lowest first.
    const auto u = (juce::uint32) std::lround ((double) limitToUnit (value) * 1000000.0);

    for (int shift = 0; shift < 32; shift += 8)
        h = (h ^ ((u >> shift) & 0xffu)) * fingerprintPrime;

    return h;
}
} // namespace

//==============================================================================
DisplayNumber parseDisplayNumber (const juce::String& text, int kind)
{
    // Lowercasing lets "kHz" and "KHZ" match the "khz" test below.
    const auto q = text.trim().toLowerCase();
    const auto chars = toChars (q);

    auto start = chars.size();

    for (size_t i = 0; i < chars.size(); ++i)
    {
        const auto startsHere = isDigitAt (chars, i) || ((isSignAt (chars, i) || isCharAt (chars, i, '.')) && isDigitAt (chars, i + 1));

        if (startsHere)
        {
            start = i;
            break;
        }
    }

    if (start == chars.size())
        return {};

    auto end = start;
    auto hasDigit = false;

    // The run takes any mix of digits, signs and points and ends at any other character, so no
    // exponent is read: "1e3" gives 1.
    while (end < chars.size() && (isDigitAt (chars, end) || isSignAt (chars, end) || chars[end] == '.'))
        hasDigit = isDigitAt (chars, end++) || hasDigit;

    if (! hasDigit)
        return {};

    auto number = (float) fromChars (chars, start, end).getDoubleValue();

    if (! std::isfinite (number))
        return {};

    // Only the frequency kind scales: "2.5 kHz" gives 2500, while "2.5 kHz" parsed as plain gives
    // 2.5.
    if (kind == displayNumberFrequency && (q.contains ("khz") || q.contains ("k hz")))
        number *= 1000.0f;

    return { number, true };
}

float findValueForDisplayNumber (const juce::AudioProcessorParameter& parameter, int kind, float target, float fallback)
{
    // Starts from the limited fallback; `found` stays false, and the fallback is returned, when no
    // probed text holds a number.
    auto best = limitToUnit (fallback);
    auto bestDistance = std::numeric_limits<float>::max();
    auto found = false;

    const auto consider = [&] (float value)
    {
        const auto display = parseDisplayNumber (parameter.getText (value, 64), kind);

        if (! display.found)
            return;

        const auto distance = displayDistance (display.value, target, kind);

        // The strict comparison keeps the first of equally close values, which in the coarse pass
        // is the lowest.
        if (distance < bestDistance)
        {
            best = value;
            bestDistance = distance;
            found = true;
        }
    };

    // Coarse values 0, 1/24, ... 1; the fine pass covers best plus or minus 0.12 in steps of about
    // 0.0133, so a best of 0.5 probes 0.38 to 0.62, and near the ends the limited values repeat 0
    // or 1. At most 44 getText calls are made.
    for (int i = 0; i <= 24; ++i)
        consider ((float) i / 24.0f);

    // The fine steps follow `best` as it improves within the pass.
    if (found)
        for (int j = 0; j <= 18; ++j)
            consider (limitToUnit (best - 0.12f + (float) j * 0.24f / 18.0f));

    return best;
}

float parseHostedParameterText (const juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    const auto t = text.trim();
    const auto current = limitToUnit (parameter.getValue());

    if (t.isEmpty())
        return current;

    const auto lt = t.toLowerCase();
    const auto name = parameter.getName (128).toLowerCase();
    const auto label = parameter.getLabel().toLowerCase();

    // The plug-in's own parser wins whenever it gives a finite value within 0..1; the rules below
    // apply in order, so "50%" on a frequency parameter reads as 0.5 before the frequency rule is
    // tried.
    if (const auto own = parameter.getValueForText (t); std::isfinite (own) && own >= 0.0f && own <= 1.0f)
        return own;

    if (lt.contains ("%") || label == "%")
        if (const auto n = parseDisplayNumber (t, displayNumberPlain); n.found)
            return limitToUnit (n.value / 100.0f);

    if (containsAny (name, { "freq", "cutoff" }) || label.contains ("hz") || lt.contains ("hz"))
        if (const auto n = parseDisplayNumber (t, displayNumberFrequency); n.found)
            return findValueForDisplayNumber (parameter, displayNumberFrequency, n.value, current);

    if (name == "q" || containsAny (name, { " q", "q ", "quality", "resonance" }))
        if (const auto n = parseDisplayNumber (t, displayNumberQ); n.found)
            return findValueForDisplayNumber (parameter, displayNumberQ, n.value, current);

    if (containsAny (name, { "gain", "level", "trim", "output", "input" }) || label.contains ("db") || lt.contains ("db"))
        if (const auto n = parseDisplayNumber (t, displayNumberPlain); n.found)
            return findValueForDisplayNumber (parameter, displayNumberPlain, n.value, current);

    // Last resort: a bare number already within 0..1 is taken as normalised, so "0.25" gives 0.25
    // while "3" keeps the current value.
    if (const auto n = parseDisplayNumber (t, displayNumberPlain); n.found && n.value >= 0.0f && n.value <= 1.0f)
        return n.value;

    return current;
}

//==============================================================================
juce::String tidyDisplayNumbers (const juce::String& text)
{
    const auto t = text.trim();

    if (t.isEmpty())
        return t;

    const auto chars = toChars (t);
    juce::String result;
    size_t copiedUpTo = 0;

    for (size_t i = 0; i < chars.size();)
    {
        if (! startsDisplayNumber (chars, i))
        {
            ++i;
            continue;
        }

        auto hasPointOrExponent = false;
        const auto end = scanDisplayNumber (chars, i, hasPointOrExponent);

        // Only numbers with a point or exponent are rewritten; integers such as the "4" in "4:1"
        // stay as the plug-in wrote them.
        if (hasPointOrExponent)
        {
            const auto run = fromChars (chars, i, end);
            const auto x = run.getDoubleValue();
            const auto shortened = formatTrimmedNumber (x, decimalsForMagnitude (x));

            // Text between numbers is copied from `copiedUpTo`; "12.500 dB" gives 12.5 with one
            // decimal and becomes "12.5 dB", and a non-finite number keeps its original run.
            result += fromChars (chars, copiedUpTo, i) + (shortened.isNotEmpty() ? shortened : run);
            copiedUpTo = end;
        }

        i = end;
    }

    result += fromChars (chars, copiedUpTo, chars.size());
    return result.trim();
}

juce::String formatTrimmedNumber (double x, int decimals)
{
    if (! std::isfinite (x))
        return {};

    // Positive decimals give fixed notation; 0 gives the string's default double format.
    const auto text = decimals > 0 ? juce::String (x, decimals) : juce::String (x);

    // Zeros are trimmed from the digits before an exponent only: "1.5e+10" keeps its "0".
    const auto exponentStart = text.indexOfAnyOf ("eE");
    auto digits = exponentStart >= 0 ? text.substring (0, exponentStart) : text;
    const auto exponent = exponentStart >= 0 ? text.substring (exponentStart) : juce::String();

    // Zeros are trimmed only while a point remains, so "100" keeps its zeros and "0.250" becomes
    // "0.25".
    while (digits.containsChar ('.') && digits.endsWithChar ('0'))
        digits = digits.dropLastCharacters (1);

    if (digits.endsWithChar ('.'))
        digits = digits.dropLastCharacters (1);

    const auto trimmed = digits + exponent;
    // A rounded negative zero such as "-0.000" ends as "-0" and is reported as "0".
    return trimmed == "-0" ? juce::String ("0") : trimmed;
}

//==============================================================================
bool isMeterCategory (juce::AudioProcessorParameter::Category category) noexcept
{
    using Category = juce::AudioProcessorParameter::Category;

    switch (category)
    {
        case Category::inputMeter:
        case Category::outputMeter:
        case Category::compressorLimiterGainReductionMeter:
        case Category::analysisMeter:
        case Category::otherMeter:
            return true;
        default:
            return false;
    }
}

bool isReadingOnly (const juce::AudioProcessorParameter& parameter)
{
    const auto category = parameter.getCategory();
    // The expander/gate gain-reduction meter joins the readings here although isMeterCategory
    // leaves it out, so countsAsControl still counts it unless its name matches one of the meter
    // words.
    return ! parameter.isAutomatable() || isMeterCategory (category) || category == juce::AudioProcessorParameter::expanderGateGainReductionMeter;
}

juce::uint64 fingerprintHostedParameters (const juce::AudioProcessor& instance)
{
    const auto& parameters = instance.getParameters();

    auto h = fingerprintSeed;
    auto counted = 0;

    // Values are mixed in list order, so the same values in another parameter order give another
    // fingerprint.
    for (auto* parameter : parameters)
    {
        if (parameter != nullptr && countsAsControl (*parameter))
        {
            h = mixParameterValue (h, parameter->getValue());
            ++counted;
        }
    }

    if (counted > 0)
        return h;

    // A plug-in that shows only meters still changes its fingerprint when they move.
    h = fingerprintSeed;

    // The fallback mixes every parameter that is not a meta parameter, automatable or not.
    for (auto* parameter : parameters)
        if (parameter != nullptr && ! parameter->isMetaParameter())
            h = mixParameterValue (h, parameter->getValue());

    return h;
}
