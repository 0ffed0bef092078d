#include "processor/SavedState.h"
#include "processor/BrivolanAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::MemoryBlock binaryXml (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

int nestingOf (const juce::String& text)
{
    return plainXmlNesting (text.toRawUTF8(), text.getNumBytesAsUTF8(), maxSavedStateNesting);
}

juce::String nested (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}

float rawValue (BrivolanAudioProcessor& processor, const char* id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}
} // namespace

TEST (SavedStateNumbers, OnlyAWholeFiniteNumberIsRead)
{
    const std::pair<const char*, double> numbers[] = {
        { "1000.0", 1000.0 }, { " -0.5 ", -0.5 }, { "1e9", 1.0e9 }, { "0.8600000143051147", 0.8600000143051147 }, { "3", 3.0 }
    };
    for (const auto& [text, expected] : numbers)
        EXPECT_EQ (parseFiniteNumber (text), expected) << text;

    for (auto* text : { "nan", "NaN", "-nan", "inf", "-inf", "infinity", "1e400", "", "   ", "abc", "2 s", "0x10", "1,5", "1.0.0", "--1" })
        EXPECT_EQ (parseFiniteNumber (text), std::nullopt) << text;
}

TEST (SavedStateXml, NestingIsCountedWithoutRecursionAndOnlyForPlainXml)
{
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
    EXPECT_EQ (plainXmlNesting (withNul, sizeof (withNul) - 1, maxSavedStateNesting), -1);
}

TEST (SavedStateXml, BlocksOverTheSizeLimitOrNotBinaryXmlAreRefused)
{
    const auto stateOfSize = [] (int bytes)
    {
        const juce::String text ("<PARAMETERS><PARAM id=\"freeze\" value=\"1\"/></PARAMETERS>");
        return binaryXml (text + juce::String::repeatedString (" ", bytes - 9 - text.length()));
    };

    const auto fits = stateOfSize (maxSavedStateBytes);
    ASSERT_EQ ((int) fits.getSize(), maxSavedStateBytes);
    EXPECT_NE (readSavedStateXml (fits.getData(), (int) fits.getSize()), nullptr);

    const auto tooLarge = stateOfSize (maxSavedStateBytes + 1);
    EXPECT_EQ (readSavedStateXml (tooLarge.getData(), (int) tooLarge.getSize()), nullptr);

    auto wrongMagic = stateOfSize (100);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    EXPECT_EQ (readSavedStateXml (wrongMagic.getData(), (int) wrongMagic.getSize()), nullptr);
    EXPECT_EQ (readSavedStateXml (nullptr, 100), nullptr);
    EXPECT_EQ (readSavedStateXml (fits.getData(), -5), nullptr);
}

TEST (SavedState, KnownValuesAreClampedAndEverythingElseIsDropped)
{
    struct Case
    {
        const char* id;
        const char* saved;
        float expected; // raw value afterwards
    };
    const Case cases[] = {
        { "freeze", "-0.5", 0.0f },
        { "latency_compensation", "7", 1.0f },
        { "analysis_mode", "7.6", 3.0f },
        { "link_pair_slot", "5", 5.0f },
        { "generator_frequency", "1e9", 20000.0f },
        { "generator_level_db", "-1e9", -72.0f },
        { "generator_sweep_seconds", "12.5", 12.5f },
        { "analysis_averaging", "nan", 0.5f }, // kept as it was
        { "trace_focus", "abc", 2.0f },
        { "generator_type", "", 6.0f },
        { "reality_check_mode", "inf", 1.0f },
    };

    BrivolanAudioProcessor processor;
    for (const auto& [id, value] : { std::pair { "analysis_averaging", 0.5f }, { "trace_focus", 2.0f }, { "generator_type", 6.0f }, { "reality_check_mode", 1.0f } })
    {
        auto* parameter = processor.getParameterTree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::String children ("<JUNK><PARAM id=\"freeze\" value=\"1\"/></JUNK><PARAM id=\"mystery\" value=\"1\"/>");
    for (const auto& c : cases)
        children << "<PARAM id=\"" << c.id << "\" value=\"" << c.saved << "\" note=\"x\"/>";

    const auto state = binaryXml ("<PARAMETERS version=\"9\">" + children + "</PARAMETERS>");
    processor.setStateInformation (state.getData(), (int) state.getSize());

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (rawValue (processor, c.id), c.expected) << c.id << " = " << c.saved;

    // Saved again, the state holds the 21 parameters with their id and value and nothing else.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 0);
    EXPECT_EQ (xml->getNumChildElements(), parameterCount);
    for (auto* child : xml->getChildIterator())
        EXPECT_TRUE (child->hasTagName ("PARAM") && child->getNumAttributes() == 2) << child->toString();
}

TEST (SavedState, StatesWithoutAKnownParameterChangeNothing)
{
    BrivolanAudioProcessor processor;
    auto* level = processor.getParameterTree().getParameter ("generator_level_db");
    level->setValueNotifyingHost (level->convertTo0to1 (-40.0f));
    juce::MemoryBlock before;
    processor.getStateInformation (before);

    const juce::StringArray texts { "<PARAMETERS/>",
        "<PARAMETERS>",
        "<PARAMETERS><PARAM id=\"other\" value=\"1\"/></PARAMETERS>",
        "<OTHER><PARAM id=\"generator_level_db\" value=\"-3\"/></OTHER>",
        "<PARAMETERS>" + nested (20) + "<PARAM id=\"generator_level_db\" value=\"-3\"/></PARAMETERS>" };

    for (const auto& text : texts)
    {
        const auto state = binaryXml (text);
        processor.setStateInformation (state.getData(), (int) state.getSize());

        juce::MemoryBlock after;
        processor.getStateInformation (after);
        EXPECT_EQ (after, before) << text.substring (0, 80);
    }
}
