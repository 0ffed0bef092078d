/*
 * Tests the checks that saved state passes before it is read: parseFiniteNumber takes a number
 * only when the whole string is one finite value, plainXmlNesting counts element depth without
 * recursion and returns -1 for anything too deep or not plain XML, and readSavedStateXml refuses
 * binary XML blocks that are over maxSavedStateBytes, have a wrong first byte, come as a null
 * pointer or have a negative size. Each test feeds fixed inputs and compares the results with
 * expected values.
 */
#include "processor/SavedState.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace saved_state_test
{
namespace
{
// The byte count is the UTF-8 size, not the character count, and -1 means the text was refused.
int nestingOf (const juce::String& text)
{
    return plainXmlNesting (text.toRawUTF8(), text.getNumBytesAsUTF8(), maxSavedStateNesting);
}

// For example, nested (2) gives "<a><a></a></a>", which is two levels deep.
juce::String nested (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}
} // namespace

TEST (SavedStateNumbers, OnlyAWholeFiniteNumberIsRead)
{
    const std::pair<const char*, double> numbers[] = {
        { "1000.0", 1000.0 }, { " -0.5 ", -0.5 }, { "1e9", 1.0e9 }, { "0.8600000143051147", 0.8600000143051147 }, { "3", 3.0 }
    };
    for (const auto& [text, expected] : numbers)
        EXPECT_EQ (parseFiniteNumber (text), expected) << text;

    // "1e400" overflows a double, so it is refused just as "inf" is, and trailing text such as "
    // s" also refuses the number.
    for (auto* text : { "nan", "NaN", "-nan", "inf", "-inf", "infinity", "1e400", "", "   ", "abc", "2 s", "0x10", "1,5", "1.0.0", "--1" })
        EXPECT_EQ (parseFiniteNumber (text), std::nullopt) << text;
}

TEST (SavedStateXml, NestingIsCountedWithoutRecursionAndOnlyForPlainXml)
{
    // Angle brackets inside comments, processing instructions, quoted attribute values, character
    // references and CDATA count as no element, so the third case counts only its root r.
    const std::pair<juce::String, int> cases[] = {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PARAMETERS><PARAM id=\"freeze\" value=\"1.0\"/></PARAMETERS>", 2 },
        { "<PARAMETERS/>", 1 },
        { "<!-- a <b><b> comment --><?pi <c><c> ?><r a='x/>' b = \"&lt;&#60;&#x3C;&amp;q;\">text &gt; <![CDATA[<d><d><d>]]></r>trailing <junk>", 1 },
        { nested (maxSavedStateNesting), maxSavedStateNesting },
        { "<r>" + juce::String::repeatedString ("<x/>", 1000) + "</r>", 2 },
        // Refused: deeper than the limit, or anything the framework's parser might read another way.
        { nested (maxSavedStateNesting + 1), -1 },
        { nested (35000), -1 },
        { "<!DOCTYPE r [<!ENTITY e \"<a><a>\">]><r>&e;</r>", -1 },
        { "<r>&<a><a><a>;</r>", -1 }, // an unknown reference is read up to its semicolon, elements and all
        { "<r x=\"&q\"><!-- ;\" ><b><b><b></b></b></b> --></r>", -1 },
        { "<r x=\"1\"y'2'></r>", -1 },
        { "<r x=y></r>", -1 },
        { "< r></r>", -1 },
        { "text<r/>", -1 },
        { "<r><a></r>", -1 },
        { "<r><!-- never closed </r>", -1 },
        { "<r>&#1234567890123;</r>", -1 },
        { "", -1 },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (nestingOf (text), expected) << text.substring (0, 80);

    // The parser stops at a nul, and so does the count.
    const char withNul[] = "<r><a>\0</a></r>";
    // sizeof counts the closing nul, hence the minus one; the embedded nul ends the input while
    // <r><a> are still open.
    EXPECT_EQ (plainXmlNesting (withNul, sizeof (withNul) - 1, maxSavedStateNesting), -1);
}

TEST (SavedStateXml, BlocksOverTheSizeLimitOrNotBinaryXmlAreRefused)
{
    const auto stateOfSize = [] (int bytes)
    {
        const juce::String text ("<PARAMETERS><PARAM id=\"freeze\" value=\"1\"/></PARAMETERS>");
        // The 9 bytes are what binaryXml adds beyond the text, so the block comes out exactly
        // `bytes` long, as the assertion below checks.
        return test_utils::binaryXml (text + juce::String::repeatedString (" ", bytes - 9 - text.length()));
    };

    const auto fits = stateOfSize (maxSavedStateBytes);
    ASSERT_EQ ((int) fits.getSize(), maxSavedStateBytes);
    EXPECT_NE (readSavedStateXml (fits.getData(), (int) fits.getSize()), nullptr);

    const auto tooLarge = stateOfSize (maxSavedStateBytes + 1);
    EXPECT_EQ (readSavedStateXml (tooLarge.getData(), (int) tooLarge.getSize()), nullptr);

    auto wrongMagic = stateOfSize (100);
    // Overwriting the first byte breaks the binary XML marker, and the small size rules out the
    // size limit as the reason.
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    EXPECT_EQ (readSavedStateXml (wrongMagic.getData(), (int) wrongMagic.getSize()), nullptr);
    EXPECT_EQ (readSavedStateXml (nullptr, 100), nullptr);
    // A negative size is refused even though the data is a valid block.
    EXPECT_EQ (readSavedStateXml (fits.getData(), -5), nullptr);
}
} // namespace saved_state_test
