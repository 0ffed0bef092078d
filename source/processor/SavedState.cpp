/*
 * Reads a state block handed over by the host. It checks the copyXmlToBinary header and the
 * declared length, bounds the text's nesting before parsing, and then merges only known parameter
 * values, clamped to their ranges, into a copy of the parameter tree's current state.
 */
#include "processor/SavedState.h"

#include "report/PlainXmlNesting.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace
{
constexpr juce::uint32 binaryXmlMagic = 0x21324356; // the header copyXmlToBinary writes

// Returns the first PARAM child with a matching id; later duplicates are ignored.
const juce::XmlElement* savedParameter (const juce::XmlElement& saved, const juce::String& id)
{
    for (auto* child : saved.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return child;

    return nullptr;
}
} // namespace

std::unique_ptr<juce::XmlElement> readSavedStateXml (const void* data, int sizeInBytes)
{
    // More than 8 bytes are needed: a 4-byte magic, a 4-byte little-endian length, and at least
    // one byte of text.
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maxSavedStateBytes)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    // A declared length above the int range becomes negative here and is then rejected.
    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic || declaredLength <= 0)
        return nullptr;

    // A short block wins over its declared length; a 100-byte block declaring 500 yields 92 bytes
    // of text.
    const auto length = std::min (sizeInBytes - 8, declaredLength);

    // Nesting is checked on the raw bytes before parsing, so a deeply nested block never reaches
    // parseXML.
    if (plainXmlNesting (bytes + 8, (size_t) length, maxSavedStateNesting) < 0)
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (bytes + 8, length));
}

std::optional<double> parseFiniteNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto* begin = trimmed.toRawUTF8();
    const auto* end = begin + trimmed.getNumBytesAsUTF8();
    double value = 0.0;
    const auto [stop, error] = std::from_chars (begin, end, value);

    // Trailing text fails through `stop`, so "1.5x" is rejected, while " 2 " passes after the
    // trim; "inf" and "nan" fail the isfinite test.
    if (begin == end || error != std::errc() || stop != end || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

juce::ValueTree restoredParameterState (const juce::XmlElement& saved, juce::AudioProcessorValueTreeState& tree)
{
    if (! saved.hasTagName (tree.state.getType().toString()))
        return {};

    // The tree's own copy keeps its layout, so a state saved again is byte for byte the same.
    auto restored = tree.copyState();
    bool holdsKnownParameter = false;

    for (auto child : restored)
    {
        const auto id = child.getProperty ("id").toString();
        const auto* parameter = savedParameter (saved, id);

        // Tree entries absent from `saved`, or not known to the tree as parameters, keep their
        // current value.
        if (parameter == nullptr || tree.getParameter (id) == nullptr)
            continue;

        holdsKnownParameter = true;

        if (const auto value = parseFiniteNumber (parameter->getStringAttribute ("value")))
        {
            const auto range = tree.getParameterRange (id).getRange();
            // The value is clamped in double and then narrowed to float.
            child.setProperty ("value", (float) std::clamp (*value, (double) range.getStart(), (double) range.getEnd()), nullptr);
        }
    }

    return holdsKnownParameter ? restored : juce::ValueTree();
}
