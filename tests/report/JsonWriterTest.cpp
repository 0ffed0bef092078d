/*
 * Tests the report JSON writer. A table of doubles must format to exact text through
 * formatJsonDouble and toJsonText alike, and each finite entry must parse back within its written
 * precision. Integers, flags and void values are checked, along with string escaping, object key
 * order on one line, and key escaping. The helpers build dynamic objects in a given property order
 * and take the raw UTF-8 bytes of a string for byte-exact comparison.
 */
#include "report/JsonWriter.h"

#include <gtest/gtest.h>

#include <limits>

namespace json_writer_test
{
namespace
{
// Pairs a double with the exact text it must be written as. Both number tests use the same table.
struct NumberCase
{
    double value;
    const char* text;
};

// Whole numbers keep one decimal; magnitudes from 1e6 and up to 1e-5 are scientific;
// everything else has at most 15 decimals with the trailing zeros dropped.
const NumberCase numberCases[] = {
    { (double) 0.1f, "0.100000001490116" }, // a float reading widened, not rounded to its shortest form
    { 0.1, "0.1" },
    { 1.0 / 3.0, "0.333333333333333" },
    { 123.456, "123.456000000000003" },
    { -2.5, "-2.5" },
    { 1.0, "1.0" },
    { -10.0, "-10.0" },
    { 192000.0, "192000.0" },
    { 999999.5, "999999.5" },
    { 1.0e6, "1.0e6" },
    { 1234567.0, "1.234567e6" },
    { -12345678901234567.0, "-1.234567890123457e16" },
    { 1.0e40, "1.0e40" },
    { -1.0e300, "-1.0e300" },
    { 0.00006, "0.00006" },
    { 1.0e-5, "1.0e-5" },
    { 0.000006, "6.0e-6" },
    { -3.7e-27, "-3.7e-27" },
    { std::numeric_limits<double>::denorm_min(), "4.940656458412465e-324" },
    { 0.0, "0.0" },
    { -0.0, "0.0" }, // a negative zero reads as zero
    { std::numeric_limits<double>::quiet_NaN(), "null" },
    { std::numeric_limits<double>::infinity(), "null" },
    { -std::numeric_limits<double>::infinity(), "null" },
};

struct TextCase
{
    juce::String value;
    const char* json;
};

// Only quotes, backslashes and control characters below 0x20 are expected to be escaped. The
// forward slash, character 0x7f and multi-byte UTF-8 sequences pass through unchanged.
const TextCase textCases[] = {
    { "plain", R"("plain")" },
    { "", R"("")" },
    { "say \"hi\"", R"("say \"hi\"")" },
    { "C:\\path\\", R"("C:\\path\\")" },
    { "a/b", R"("a/b")" },
    { "line\nbreak\r\ttab", R"("line\nbreak\r\ttab")" },
    { "\b\f", R"("\b\f")" },
    { juce::String::charToString (1) + juce::String::charToString (0x1f) + juce::String::charToString (0x7f), "\"\\u0001\\u001f\x7f\"" },
    { juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f"
                                            "e \xe2\x9c\x93 \xf0\x9f\x8e\x9b")),
        "\"Gr\xc3\xbc\xc3\x9f"
        "e \xe2\x9c\x93 \xf0\x9f\x8e\x9b\"" },
};

// Sets the properties in list order, which the writer must keep. The returned var holds the
// reference-counted object.
juce::var makeObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();

    for (const auto& [key, value] : properties)
        object->setProperty (key, value);

    return juce::var (object);
}

// The string is built from the raw UTF-8 bytes without the terminator, so the comparison checks
// the encoded bytes rather than the characters.
std::string utf8Of (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}
} // namespace

TEST (JsonWriter, NumbersFollowTheReportFormat)
{
    for (const auto& c : numberCases)
    {
        // Both entry points must give identical text for every value.
        EXPECT_EQ (formatJsonDouble (c.value), c.text) << "value " << c.value;
        EXPECT_EQ (toJsonText (c.value), c.text) << "value " << c.value;
    }
}

TEST (JsonWriter, WrittenNumbersReadBackWithinTheirDecimals)
{
    for (const auto& c : numberCases)
    {
        // NaN and the infinities are written as null, which does not read back as a number.
        if (! std::isfinite (c.value))
            continue;

        const auto parsed = juce::JSON::parse (juce::String ("[") + c.text + "]");
        ASSERT_TRUE (parsed.isArray()) << c.text;
        const auto back = (double) parsed[0];
        // The tolerance covers the 15-decimal cut; for example, 1/3 written as 0.333333333333333
        // is off by about 3.3e-16, which is inside the absolute 5e-16 allowance.
        EXPECT_NEAR (back, c.value, std::abs (c.value) * 1.0e-15 + 5.0e-16) << c.text;
        // Negative zero is written as "0.0", so for a zero the sign read back is expected to be
        // positive.
        EXPECT_EQ (std::signbit (back), std::signbit (c.value) && c.value != 0.0) << c.text; // zero has no sign
    }
}

TEST (JsonWriter, IntegersFlagsAndMissingValues)
{
    EXPECT_EQ (toJsonText (42), "42");
    EXPECT_EQ (toJsonText (-7), "-7");
    // This value is one above 2^53, which a double cannot hold exactly, so the exact digits show
    // the integer path never goes through a double.
    EXPECT_EQ (toJsonText ((juce::int64) 9007199254740993LL), "9007199254740993");
    // The most negative int64 must print all of its digits.
    EXPECT_EQ (toJsonText (std::numeric_limits<juce::int64>::min()), "-9223372036854775808");
    EXPECT_EQ (toJsonText (true), "true");
    EXPECT_EQ (toJsonText (false), "false");
    // Both a void var and an undefined var are written as null.
    EXPECT_EQ (toJsonText (juce::var()), "null");
    EXPECT_EQ (toJsonText (juce::var::undefined()), "null");
}

TEST (JsonWriter, TextIsEscapedOnlyWhereJsonNeedsIt)
{
    for (const auto& c : textCases)
    {
        const auto json = toJsonText (c.value);
        EXPECT_EQ (utf8Of (json), c.json);

        // Parsing the escaped text must give back the original string.
        EXPECT_EQ (juce::JSON::parse ("[" + json + "]")[0].toString(), c.value) << c.json;
    }
}

TEST (JsonWriter, ObjectsKeepTheirKeyOrderAndNestInOneLine)
{
    // The keys "b" then "a" check that output follows insertion order, not sorted order.
    auto inner = makeObject ({ { "b", 2 }, { "a", 1 } });
    auto emptyArray = juce::var (juce::Array<juce::var>());
    auto mixed = juce::var (juce::Array<juce::var> { 1, 0.5, "x", juce::var(), true, juce::var (juce::Array<juce::var> { 2 }) });
    auto root = makeObject ({ { "zeta", "first" },
        { "alpha", inner },
        { "curve", emptyArray },
        { "mixed", mixed },
        { "empty", makeObject ({}) },
        { "not_computed", juce::var() } });

    // Setting a key that exists replaces its value where it stands.
    root.getDynamicObject()->setProperty ("zeta", 0.25);

    // Setting "zeta" again replaced its value without moving it, so it is still written first, now
    // with the value 0.25.
    const auto json = toJsonText (root);
    // Separators are ", " and ": ", integers have no decimal point, and empty arrays and objects
    // are written as [] and {}.
    EXPECT_EQ (json, R"({"zeta": 0.25, "alpha": {"b": 2, "a": 1}, "curve": [], "mixed": [1, 0.5, "x", null, true, [2]], "empty": {}, "not_computed": null})");
    // Nested objects and arrays stay on one line, with no carriage return or line feed anywhere.
    EXPECT_FALSE (json.containsAnyOf ("\r\n"));

    juce::var parsed;
    ASSERT_TRUE (juce::JSON::parse (json, parsed).wasOk());
    EXPECT_EQ (parsed["alpha"]["a"], juce::var (1));
    EXPECT_EQ (parsed["mixed"].size(), 6);
}

TEST (JsonWriter, KeysAreEscapedLikeText)
{
    // A key is escaped by the same rules as a string value.
    EXPECT_EQ (toJsonText (makeObject ({ { "say \"k\"", 1 } })), R"({"say \"k\"": 1})");
}
} // namespace json_writer_test
