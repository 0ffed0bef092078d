/*
 * Serialises a juce::var tree as JSON text on an output stream. writeJson dispatches on the
 * value's type and recurses through writeArray and writeObject. Strings go through
 * writeEscapedString, and finite doubles go through formatDouble, which picks fixed or scientific
 * notation and trims the result with tidyFloatText. Non-finite doubles and values JSON cannot hold
 * become null. toJsonText gathers the same output in memory and returns it as text.
 */
#include "report/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Digits after the point that to_chars is asked for, in both fixed and scientific notation, before
// trailing zeros are trimmed.
constexpr int maxDecimalPlaces = 15;

/**
    Drops the trailing zeros of the fraction (keeping one digit after the point) and
    tidies the exponent: "1.500000000000000e+06" becomes "1.5e6"; an exponent of zero goes.
*/
std::string tidyFloatText (const char* begin, const char* end)
{
    const auto* exponentStart = std::find (begin, end, 'e');
    std::string text (begin, exponentStart);

    if (text.find ('.') != std::string::npos)
    {
        // A point always has a digit before it in to_chars output, so stripping zeros stops at the
        // point at the latest.
        while (text.back() == '0')
            text.pop_back();

        if (text.back() == '.')
            text.push_back ('0');
    }

    if (exponentStart == end)
        return text;

    const auto* digit = exponentStart + 1;
    const auto negative = digit != end && *digit == '-';

    if (digit != end && (*digit == '-' || *digit == '+'))
        ++digit;

    // Skipping the sign and leading zeros turns "+06" into "6" and "-05" into "5". For "e+00"
    // nothing is left, so no exponent is appended.
    while (digit != end && *digit == '0')
        ++digit;

    if (digit != end)
        text.append (negative ? "e-" : "e").append (digit, end);

    return text;
}

std::string formatDouble (double value)
{
    if (value == 0.0)
        return "0.0"; // a negative zero too

    char buffer[64];
    const auto magnitude = std::abs (value);

    // Very large and very small magnitudes (zero included) in scientific notation.
    if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
    {
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::scientific, maxDecimalPlaces);
        return tidyFloatText (buffer, result.ptr);
    }

    // Whole numbers keep one decimal so that they read back as doubles.
    if ((double) (int) value == value)
    {
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, 1);
        return { buffer, result.ptr };
    }

    // 0.1 comes out as "0.100000000000000" and is trimmed to "0.1".
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, maxDecimalPlaces);
    return tidyFloatText (buffer, result.ptr);
}

void writeAscii (juce::OutputStream& out, const char* text)
{
    out.write (text, std::strlen (text));
}

void writeAscii (juce::OutputStream& out, const std::string& text)
{
    out.write (text.data(), text.size());
}

void writeEscapedString (juce::OutputStream& out, const juce::String& text)
{
    // Only ASCII bytes need escapes, and no byte of a multi-byte UTF-8 sequence is ASCII,
    // so the text is copied byte by byte in runs between the escapes.
    const auto* bytes = text.toRawUTF8();
    const auto* runStart = bytes;

    out.writeByte ('"');

    for (const auto* p = bytes; *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;

        // Bytes from 0x20 up pass through unchanged, 0x7F and every byte of 0x80 and above
        // included; only control bytes, the quote and the backslash end a run.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;

        // The run before the escaped byte is flushed, and the next run starts after that byte.
        out.write (runStart, (size_t) (p - runStart));
        runStart = p + 1;

        switch (c)
        {
            case '"': writeAscii (out, "\\\""); break;
            case '\\': writeAscii (out, "\\\\"); break;
            case '\b': writeAscii (out, "\\b"); break;
            case '\f': writeAscii (out, "\\f"); break;
            case '\t': writeAscii (out, "\\t"); break;
            case '\r': writeAscii (out, "\\r"); break;
            case '\n': writeAscii (out, "\\n"); break;
            default:
            {
                char escape[8];
                std::snprintf (escape, sizeof (escape), "\\u%04x", (unsigned int) c);
                writeAscii (out, escape);
                break;
            }
        }
    }

    // Flushes what follows the last escape, or the whole text when none was needed.
    out.write (runStart, std::strlen (runStart));
    out.writeByte ('"');
}

void writeArray (juce::OutputStream& out, const juce::Array<juce::var>& array)
{
    out.writeByte ('[');

    for (int i = 0; i < array.size(); ++i)
    {
        if (i > 0)
            writeAscii (out, ", ");

        // Elements recurse through writeJson, so nested arrays and objects are written to any
        // depth.
        writeJson (out, array.getReference (i));
    }

    out.writeByte (']');
}

void writeObject (juce::OutputStream& out, juce::DynamicObject& object)
{
    out.writeByte ('{');
    auto first = true;

    // Properties are written in the order the object stores them, and their names are escaped like
    // string values.
    for (const auto& property : object.getProperties())
    {
        if (! first)
            writeAscii (out, ", ");

        first = false;
        writeEscapedString (out, property.name.toString());
        writeAscii (out, ": ");
        writeJson (out, property.value);
    }

    out.writeByte ('}');
}
} // namespace

juce::String formatJsonDouble (double value)
{
    // JSON has no literal for NaN or infinity, so these become null, the same rule writeJson
    // applies to double values.
    if (! std::isfinite (value))
        return "null";

    return formatDouble (value);
}

void writeJson (juce::OutputStream& out, const juce::var& value)
{
    if (value.isString())
        writeEscapedString (out, value.toString());
    else if (value.isBool())
        writeAscii (out, (bool) value ? "true" : "false");
    else if (value.isInt())
        writeAscii (out, std::to_string ((int) value));
    else if (value.isInt64())
        writeAscii (out, std::to_string ((juce::int64) value));
    else if (value.isDouble())
        writeAscii (out, std::isfinite ((double) value) ? formatDouble ((double) value) : std::string ("null"));
    else if (const auto* array = value.getArray())
        writeArray (out, *array);
    else if (auto* object = value.getDynamicObject())
        writeObject (out, *object);
    else
        // void and undefined, and what JSON cannot hold (methods, binary data, other objects)
        writeAscii (out, "null");
}

juce::String toJsonText (const juce::var& value)
{
    juce::MemoryOutputStream out;
    // The stream collects the whole document before it is turned into a String.
    writeJson (out, value);
    return out.toUTF8();
}
