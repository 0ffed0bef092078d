// Saved states from a damaged or hostile project file, handed to the built Brivolan.vst3 as a host would.
#include "HostedBrivolan.h"
#include "processor/PluginParameters.h"

#include <algorithm>
#include <functional>

namespace hostile_state_test
{
namespace
{
constexpr const char* privateDataMarker = "JUCEPrivateData";

/** Brivolan's state around any text, as its component writes it. */
juce::MemoryBlock parametersState (const juce::String& children, const juce::String& rootAttributes = {})
{
    // The root attributes go between the tag name and the closing bracket, so each caller's text
    // starts with a space, as in " owner=...".
    return test_utils::binaryXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PARAMETERS" + rootAttributes + ">" + children + "</PARAMETERS>");
}

juce::String param (const juce::String& id, const juce::String& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

juce::String everyParameterWithValue (const juce::String& value)
{
    juce::String children;
    // Writes one PARAM element per id, in the order of parameterIds, each with the same value
    // text.
    for (auto* id : parameterIds)
        children << param (id, value);
    return children;
}

/** The plug-in's own state followed by the wrapper's private-data trailer holding `privateData`. */
juce::MemoryBlock withPrivateData (juce::MemoryBlock state, const juce::MemoryBlock& privateData)
{
    // Passing true appends to the copy of `state` rather than overwriting it. The trailer is laid
    // out as: a zero int64, the private data, its size as an int64, then the marker text.
    juce::MemoryOutputStream out (state, true);
    out.writeInt64 (0);
    out.write (privateData.getData(), privateData.getSize());
    out.writeInt64 ((juce::int64) privateData.getSize());
    out << privateDataMarker;
    out.flush();
    return state;
}

/** Empty when the saved state holds the 21 parameters, each with its id and a finite value, and nothing else. */
juce::String problemsWithSavedState (const juce::MemoryBlock& component)
{
    // The size check comes before any parsing, so an oversized state is reported without being
    // read as XML.
    if (component.getSize() > 4096)
        return "saved state of " + juce::String (component.getSize()) + " bytes";

    auto xml = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());

    // The root must carry no attributes, so attributes smuggled onto the root and copied into the
    // next save fail here.
    if (xml == nullptr || ! xml->hasTagName ("PARAMETERS") || xml->getNumAttributes() != 0)
        return "no clean PARAMETERS root";

    // The count is checked first. Together with the id set below, this catches a repeated id: with
    // 21 children and one duplicate, addIfNotAlreadyThere keeps 20 distinct ids, and the loop at
    // the end reports the missing one.
    if (xml->getNumChildElements() != parameterCount)
        return juce::String (xml->getNumChildElements()) + " children";

    juce::StringArray ids;

    for (auto* child : xml->getChildIterator())
    {
        if (! child->hasTagName ("PARAM") || child->getNumAttributes() != 2 || child->getNumChildElements() != 0)
            return "unexpected child " + child->toString();

        const auto value = child->getStringAttribute ("value");

        // Both the parsed number and the raw text are tested, so a value spelled "nan" in any case
        // is rejected whatever the parse makes of it.
        if (! std::isfinite (value.getDoubleValue()) || value.containsIgnoreCase ("nan"))
            return "non-finite value in " + child->toString();

        ids.addIfNotAlreadyThere (child->getStringAttribute ("id"));
    }

    for (auto* id : parameterIds)
        if (! ids.contains (id))
            return juce::String ("no ") + id;

    return {};
}

juce::String nestedElements (int depth)
{
    juce::String text;
    // Each level takes 7 bytes ("<a>" plus "</a>"), so 8 bytes per level is always enough to avoid
    // regrowing the string.
    text.preallocateBytes ((size_t) depth * 8);
    for (int i = 0; i < depth; ++i)
        text << "<a>";
    for (int i = 0; i < depth; ++i)
        text << "</a>";
    return text;
}

/** A value tree of the framework's binary form nested `depth` levels deep. */
juce::MemoryBlock nestedValueTree (int depth)
{
    // Each level writes a name, zero properties and exactly one child. The leaf after the loop has
    // no children, so the stream holds depth + 1 nested trees.
    juce::MemoryOutputStream out;
    for (int i = 0; i < depth; ++i)
    {
        out.writeString ("a");
        out.writeCompressedInt (0); // properties
        out.writeCompressedInt (1); // children
    }
    out.writeString ("a");
    out.writeCompressedInt (0);
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock forgedTrailer()
{
    juce::MemoryOutputStream out;
    // The block has no plug-in state before its trailer, and its size field claims far more bytes
    // than the block holds.
    out.writeInt64 (0x1234567);
    out.writeInt64 (0x0102030405060708);
    out.writeInt64 (0x7fffffffffff0000); // the private data's size
    out << privateDataMarker;
    return out.getMemoryBlock();
}

juce::MemoryBlock cutAfterOpeningTag (const juce::MemoryBlock& state)
{
    const juce::String tag ("<PARAMETERS>");
    const auto* begin = static_cast<const char*> (state.getData());
    const auto* end = begin + state.getSize();
    // The cut falls just past the opening root tag, so the XML is left with no children and no
    // closing tag.
    const auto* found = std::search (begin, end, tag.toRawUTF8(), tag.toRawUTF8() + tag.length());
    return { begin, (size_t) (found - begin) + (size_t) tag.length() };
}

struct HostileCase
{
    const char* name;
    std::function<juce::MemoryBlock (const juce::MemoryBlock& validState)> make;
    // These are the normalised values expected after the hostile load. Any parameter not listed
    // must keep the value it had from the valid state.
    std::vector<std::pair<const char*, float>> changed; // normalised values the state may set; the rest stay as they were
};
} // namespace

TEST (HostileSavedState, NeverCrashesNorReachesTheParametersUnchecked)
{
    const HostileCase cases[] = {
        { "35,000 nested elements", [] (auto&)
            { return parametersState (nestedElements (35000)); },
            {} },
        { "forged private-data size", [] (auto&)
            { return forgedTrailer(); },
            {} },
        { "deeply nested private data", [] (auto& valid)
            { return withPrivateData (valid, nestedValueTree (200000)); },
            {} },
        { "nan everywhere", [] (auto&)
            { return parametersState (everyParameterWithValue ("nan")); },
            {} },
        { "out of range and not numbers",
            [] (auto&)
            {
                // Expected results: out-of-range numbers clamp to the ends (-0.5 becomes 0, 1e9
                // becomes 1, 7.6 becomes 1). Text that is not a number ("abc", "", "2 s") must
                // leave its parameter unchanged.
                return parametersState (param ("freeze", "-0.5") + param ("generator_frequency", "1e9") + param ("generator_level_db", "-1e9")
                                        + param ("analysis_mode", "7.6") + param ("trace_focus", "abc") + param ("analysis_averaging", "")
                                        + param ("generator_sweep_seconds", "2 s"));
            },
            { { "freeze", 0.0f }, { "generator_frequency", 1.0f }, { "generator_level_db", 0.0f }, { "analysis_mode", 1.0f } } },
        { "junk children and attributes",
            [] (auto&)
            {
                // Of all this text, only trace_path is expected to change, even though its element
                // carries an extra attribute.
                return parametersState ("<JUNK a=\"1\"><DEEPER/></JUNK>" + param ("unknown_id", "3")
                                            + "<PARAM id=\"trace_path\" value=\"2\" extra=\"x\"/>",
                    " owner=\"someone else\"");
            },
            { { "trace_path", 1.0f } } },
        { "2 MB attribute", [] (auto&)
            { return parametersState (param ("trace_path", "2"), " big=\"" + juce::String::repeatedString ("x", 2 << 20) + "\""); },
            {} },
        { "1.2 million extra children", [] (auto&)
            { return parametersState (juce::String::repeatedString ("<x/>", 1200000) + param ("trace_path", "2")); },
            {} },
        { "cut after the opening tag", [] (auto& valid)
            { return cutAfterOpeningTag (valid); },
            {} },
    };

    auto plugin = loadBrivolan();
    ASSERT_NE (plugin, nullptr);
    // Moving two parameters away from their defaults lets the test tell "left unchanged" apart
    // from "reset to defaults".
    plugin->getParameters()[2]->setValueNotifyingHost (4.0f / 6.0f); // trace_focus: Limiter Trace
    plugin->getParameters()[16]->setValueNotifyingHost (0.3f); // generator_frequency
    const auto validState = componentStateOf (*plugin);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Reloading the valid state before each case stops an earlier case's values from carrying
        // into the expectation of the next one.
        const auto valid = hostState (validState);
        plugin->setStateInformation (valid.getData(), (int) valid.getSize());
        auto expected = parameterValuesOf (*plugin);

        // Ids are matched to indices by name. Values beyond parameterIds, such as the bypass, keep
        // the value read back from the plug-in.
        for (const auto& [id, value] : c.changed)
            for (int i = 0; i < parameterCount; ++i)
                if (juce::String (parameterIds[(size_t) i]) == id)
                    expected[(size_t) i] = value;

        const auto hostile = hostState (c.make (validState));
        plugin->setStateInformation (hostile.getData(), (int) hostile.getSize());

        const auto values = parameterValuesOf (*plugin);
        for (size_t i = 0; i < values.size(); ++i)
        {
            EXPECT_TRUE (std::isfinite (values[i])) << i;
            // The label falls back to "bypass" for the index past the 21 listed parameters.
            EXPECT_NEAR (values[i], expected[i], 1.0e-6f) << (i < parameterIds.size() ? parameterIds[i] : "bypass");
        }

        // Whatever was loaded, the plug-in's next save must pass every check in
        // problemsWithSavedState.
        EXPECT_EQ (problemsWithSavedState (componentStateOf (*plugin)), "");
    }
}

TEST (HostileSavedState, ValidStateRoundTripsExactly)
{
    auto first = loadBrivolan();
    auto second = loadBrivolan();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Index 21 is the bypass that the wrapper adds, set here so the round trip covers it as well
    // as the plug-in's own parameters.
    const std::pair<int, float> settings[] = { { 0, 2.0f / 3.0f }, { 8, 0.0f }, { 15, 0.5f }, { 16, 0.123f }, { 17, 0.4f }, { 18, 0.77f }, { 19, 0.31f }, { 21, 1.0f } }; // 21: the wrapper's bypass
    for (const auto& [index, value] : settings)
        first->getParameters()[index]->setValueNotifyingHost (value);

    const auto state = componentStateOf (*first);
    EXPECT_EQ (problemsWithSavedState (state), "");

    const auto host = hostState (state);
    second->setStateInformation (host.getData(), (int) host.getSize());
    // The second instance must write back exactly the same bytes it was given, not merely
    // equivalent values.
    EXPECT_EQ (componentStateOf (*second), state);
    EXPECT_EQ (second->getParameters()[21]->getValue(), 1.0f);
}
} // namespace hostile_state_test
