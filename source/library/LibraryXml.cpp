/*
 * Converts library entries to and from XML attributes through tables of member pointers:
 * entryFields and scoreFields give each attribute, the member it fills and its default, and the
 * same tables drive reading, writing and comparison. Reading never fails on a value: it bounds the
 * texts, fills what older files lack, and derives missing summaries and axes. writeEntry stores
 * texts as they are; makeTextsValidXml, run over a document, maps U+001F to U+241F and other
 * characters XML 1.0 forbids to U+FFFD, and textFromFile maps U+241F back on reading.
 */
#include "library/LibraryXml.h"

#include "classification/CategoryTokens.h"
#include "library/CharacterNaming.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <variant>

namespace
{
/** One attribute of a record: its name, the member it fills (whose type is the field's type) and its value when absent. */
template <typename Record>
struct Field
{
    using Member = std::variant<juce::String Record::*, int Record::*, float Record::*, bool Record::*, juce::uint32 Record::*, juce::int64 Record::*>;

    // Score attributes get their slot number appended to this name, as in "scoreValue2".
    const char* attribute;
    Member member;
    // For float members this also replaces a non-finite number, both in parseInto and formatValue;
    // for other numeric members it is cast to the member's type, so the colour default becomes the
    // ARGB value.
    double numberWhenAbsent = 0.0; // also what a non-finite number becomes
    const char* textWhenAbsent = "";
};

using Entry = LibraryStateEntry;

// The ENTRY attributes in the order the writer sets them.
const Field<Entry> entryFields[] {
    { "key", &Entry::key },
    { "measurementKey", &Entry::measurementKey },
    { "target", &Entry::target },
    { "manufacturer", &Entry::manufacturer },
    { "label", &Entry::label },
    { "stateLabel", &Entry::stateLabel, 0.0, "Saved State" },
    { "contextLabel", &Entry::contextLabel, 0.0, "Legacy Capture" },
    { "hostCategory", &Entry::hostCategory },
    { "measurementProfile", &Entry::measurementProfile },
    { "measurementSupport", &Entry::measurementSupport },
    { "measurementSubtype", &Entry::measurementSubtype },
    { "metricSet", &Entry::metricSet },
    { "stimulusRecipeCount", &Entry::stimulusRecipeCount },
    { "personality", &Entry::personality },
    { "behaviorSignature", &Entry::behaviorSignature },
    { "diagnosis", &Entry::diagnosis },
    { "findingSummary", &Entry::findingSummary },
    { "traitSummary", &Entry::traitSummary },
    { "meaning", &Entry::meaning },
    { "parameterProbeSummary", &Entry::parameterProbeSummary },
    { "traceFocusLabel", &Entry::traceFocusLabel },
    { "traceTestSet", &Entry::traceTestSet },
    { "hasMetricSnapshot", &Entry::hasMetricSnapshot },
    { "responseSpanDb", &Entry::responseSpanDb },
    { "resonanceFrequencyHz", &Entry::resonanceFrequencyHz },
    { "resonanceGainDb", &Entry::resonanceGainDb },
    { "estimatedRatio", &Entry::estimatedRatio, 1.0 },
    { "thresholdEstimateDb", &Entry::thresholdEstimateDb, -120.0 },
    { "kneeWidthEstimateDb", &Entry::kneeWidthEstimateDb },
    { "makeupGainEstimateDb", &Entry::makeupGainEstimateDb },
    { "delayTimeMs", &Entry::delayTimeMs },
    { "delayFeedbackPercent", &Entry::delayFeedbackPercent },
    { "delayTapCount", &Entry::delayTapCount },
    { "delayDampingDb", &Entry::delayDampingDb },
    { "delayModulationRateHz", &Entry::delayModulationRateHz },
    { "delayModulationDepthMs", &Entry::delayModulationDepthMs },
    { "delayToneStabilityPercent", &Entry::delayToneStabilityPercent },
    { "reverbPreDelayMs", &Entry::reverbPreDelayMs },
    { "reverbDecay20Ms", &Entry::reverbDecay20Ms },
    { "reverbDecay60Ms", &Entry::reverbDecay60Ms },
    { "reverbDensity", &Entry::reverbDensity },
    { "reverbDampingDb", &Entry::reverbDampingDb },
    { "reverbLateEnergyPercent", &Entry::reverbLateEnergyPercent },
    { "pitchShiftEvidence", &Entry::pitchShiftEvidence },
    { "pitchVoiceEvidence", &Entry::pitchVoiceEvidence },
    { "modulationSidebandEvidence", &Entry::modulationSidebandEvidence },
    { "modulationDriftEvidence", &Entry::modulationDriftEvidence },
    { "restorationNoiseEvidence", &Entry::restorationNoiseEvidence },
    { "restorationHumEvidence", &Entry::restorationHumEvidence },
    { "restorationToneLossEvidence", &Entry::restorationToneLossEvidence },
    { "thdPercent", &Entry::thdPercent },
    { "imdPercent", &Entry::imdPercent },
    { "aliasRatioPercent", &Entry::aliasRatioPercent },
    { "stereoCorrelation", &Entry::stereoCorrelation },
    { "stereoWidth", &Entry::stereoWidth },
    { "interChannelDelayMs", &Entry::interChannelDelayMs },
    { "latencyMs", &Entry::latencyMs },
    { "realtimeLoadPercent", &Entry::realtimeLoadPercent },
    { "driveGainChangeDb", &Entry::driveGainChangeDb },
    { "driveCompressionDb", &Entry::driveCompressionDb },
    { "colour", &Entry::colour, (double) libraryDefaultColourArgb },
    { "savedAtMs", &Entry::savedAtMs },
};

// Each score's attributes, followed by its slot number.
const Field<ProfileScore> scoreFields[] {
    { "scoreLabel", &ProfileScore::label },
    { "scoreDetail", &ProfileScore::detail },
    { "scoreValue", &ProfileScore::value },
    { "scoreColour", &ProfileScore::colour, (double) libraryDefaultColourArgb },
};

constexpr const char* axisAttribute = "axisValue";
constexpr const char* figuresAttribute = "measuredFigures"; // attribute names, space-separated
constexpr const char* recipeAttribute = "stimulusRecipe";

//==============================================================================
/** The leading decimal integer after blanks, limited to the 64-bit range; 0 when there is none. */
juce::int64 leadingInteger (const juce::String& text)
{
    // Blanks before the sign are skipped, but none between the sign and the digits; "12abc" gives
    // 12, and "abc", "-" or "" give 0.
    auto p = text.getCharPointer().findEndOfWhitespace();
    const auto negative = *p == '-';

    if (negative || *p == '+')
        ++p;

    // A negative magnitude may reach 2^63, one more than the largest int64, so the smallest int64
    // can be read.
    const auto limit = (juce::uint64) std::numeric_limits<juce::int64>::max() + (negative ? 1u : 0u);
    juce::uint64 magnitude = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
    {
        const auto digit = (juce::uint64) (*p - '0');
        // The check keeps magnitude × 10 + digit within the limit; past it the value saturates and
        // stays there, so "99999999999999999999" reads as the largest int64.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }

    if (! negative)
        return (juce::int64) magnitude;

    // −2^63 has no positive int64 counterpart to negate, so it is returned directly.
    return magnitude == limit ? std::numeric_limits<juce::int64>::min() : -(juce::int64) magnitude;
}

/** `value` as a float, or `fallback` when it is not finite or lies beyond the float range. */
float finiteFloatOr (double value, double fallback)
{
    // Example: 1e39 exceeds float's largest value and gives the fallback instead of infinity.
    if (std::isfinite (value) && std::abs (value) <= (double) std::numeric_limits<float>::max())
        return (float) value;

    return (float) fallback;
}

/** The shortest text that reads back as exactly this value widened to double. */
juce::String floatText (float value)
{
    char buffer[32];
    // std::to_chars on the double gives its shortest round-trip form, so 0.1f is written as
    // 0.10000000149011612 and parses back to the same float; 32 characters hold any such text.
    const auto end = std::to_chars (std::begin (buffer), std::end (buffer), (double) value).ptr;
    return juce::String (buffer, (size_t) (end - buffer));
}

//==============================================================================
// U+001F, the separator of identity keys, is one of the characters XML 1.0 forbids.
constexpr juce::juce_wchar keySeparator = 0x1f, keySeparatorInFile = 0x241f, replacementCharacter = 0xfffd;

bool allowedInXml (juce::juce_wchar c) noexcept
{
    // These are the characters XML 1.0 permits: tab, newline, carriage return and the listed
    // ranges, which leave out the surrogates, U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
}

juce::juce_wchar toXmlCharacter (juce::juce_wchar c) noexcept
{
    if (c == keySeparator)
        return keySeparatorInFile;

    return allowedInXml (c) ? c : replacementCharacter;
}

/** `text` with each character mapped, built in one pass; the text itself (its buffer shared) when none changes. */
template <typename Map>
juce::String mapCharacters (const juce::String& text, Map map)
{
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        const auto c = *p;

        // The first pass only looks for a character the map changes; a text without one is
        // returned without copying.
        if (map (c) != c)
            break;

        ++p;
    }

    // Returning the same String lets callers tell, by comparing character pointers, that nothing
    // changed.
    if (p.isEmpty())
        return text;

    std::vector<juce::juce_wchar> mapped;
    // A text has at least as many UTF-8 bytes as characters, so the vector does not grow while it
    // is filled.
    mapped.reserve (text.getNumBytesAsUTF8());

    for (auto q = text.getCharPointer(); ! q.isEmpty();)
        mapped.push_back (map (q.getAndAdvance()));

    return juce::String (juce::CharPointer_UTF32 (mapped.data()), mapped.size());
}

/** At most `maxLength` characters: a longer text keeps its start and ends in an ellipsis. */
juce::String cutText (const juce::String& text, int maxLength)
{
    // lengthUpTo stops counting at maxLength + 1, so a very long text is not walked to its end.
    if ((int) text.getCharPointer().lengthUpTo ((size_t) maxLength + 1) <= maxLength)
        return text;

    // maxLength − 1 characters and the ellipsis make exactly maxLength: with 5, "abcdefg" becomes
    // "abcd…".
    return text.substring (0, maxLength - 1) + juce::String::charToString (0x2026);
}

/** A text as read: U+001F, written as U+241F, back in its place. */
juce::String textFromFile (const juce::String& text)
{
    return mapCharacters (text, [] (juce::juce_wchar c)
        { return c == keySeparatorInFile ? keySeparator : c; });
}

/** A key within its bound, without two long keys meeting. */
juce::String boundedKey (const juce::String& key)
{
    if ((int) key.getCharPointer().lengthUpTo ((size_t) maxLibraryKeyLength + 1) <= maxLibraryKeyLength)
        return key;

    // The whole key's 64-bit hash as 16 hex digits tells apart long keys that share their start,
    // unless the hashes collide; the 17 places for it and the ellipsis keep the result at
    // maxLibraryKeyLength.
    const auto hash = juce::String::toHexString (key.hashCode64()).paddedLeft ('0', 16);
    return key.substring (0, maxLibraryKeyLength - 17) + juce::String::charToString (0x2026) + hash;
}

/** Keys, names and texts of an entry read within their bounds, so every later use of them is short. */
void boundTexts (LibraryStateEntry& e)
{
    // Keys get the hashed form rather than a plain cut, so they stay distinct; names and texts are
    // only cut, while the trace report and the measured figures are left as read.
    for (auto* key : { &e.key, &e.measurementKey })
        *key = boundedKey (*key);

    for (auto* name : { &e.target, &e.manufacturer, &e.label, &e.stateLabel, &e.contextLabel, &e.hostCategory, &e.traceFocusLabel, &e.traceTestSet })
        *name = cutText (*name, maxLibraryNameLength);

    for (auto* text : { &e.personality, &e.behaviorSignature, &e.diagnosis, &e.findingSummary, &e.traitSummary, &e.meaning, &e.parameterProbeSummary })
        *text = cutText (*text, maxLibraryTextLength);
}

void boundTexts (ProfileScore& score)
{
    score.label = cutText (score.label, maxLibraryNameLength);
    score.detail = cutText (score.detail, maxLibraryTextLength);
}

//==============================================================================
void parseInto (juce::String& out, const juce::String& text, double) { out = textFromFile (text); }
// The 64-bit reading is clamped to int: "3000000000" becomes 2147483647.
void parseInto (int& out, const juce::String& text, double) { out = (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), leadingInteger (text)); }
void parseInto (float& out, const juce::String& text, double whenNotFinite) { out = finiteFloatOr (text.getDoubleValue(), whenNotFinite); }
// Keeps the low 32 bits, so the signed number formatValue writes reads back as the same ARGB:
// 0xff5edfe8 is written as -10559512.
void parseInto (juce::uint32& out, const juce::String& text, double) { out = (juce::uint32) (juce::uint64) leadingInteger (text); } // the low 32 bits: ARGB
void parseInto (juce::int64& out, const juce::String& text, double) { out = leadingInteger (text); }

void parseInto (bool& out, const juce::String& text, double)
{
    const auto first = *text.getCharPointer().findEndOfWhitespace();
    // Only the first non-blank character counts: "1", "true" and "yes" are true, while "0",
    // "false" and an empty value are false.
    out = first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

template <typename Value>
void assignAbsent (Value& out, double number, const char*)
{
    // Cast from the table's double: 0.0 becomes false for a bool, and the default colour stays
    // exact because a double holds any 32-bit value.
    out = (Value) number;
}
void assignAbsent (juce::String& out, double, const char* text) { out = text; }

juce::String formatValue (const juce::String& value, double) { return value; }
juce::String formatValue (int value, double) { return juce::String (value); }
// A non-finite float is written as the field's absent value, so no attribute holds inf or nan.
juce::String formatValue (float value, double whenNotFinite) { return floatText (std::isfinite (value) ? value : (float) whenNotFinite); }
juce::String formatValue (bool value, double) { return value ? "1" : "0"; }
juce::String formatValue (juce::uint32 value, double) { return juce::String ((juce::int32) value); } // signed: alpha 128 and up reads negative
juce::String formatValue (juce::int64 value, double) { return juce::String (value); }

template <typename Record>
void readField (const juce::XmlElement& xml, const juce::String& name, const Field<Record>& field, Record& record)
{
    std::visit ([&] (auto member)
        {
            // An attribute that is present but empty is parsed, not defaulted: an empty stateLabel
            // stays empty here, which is why readEntry sets the text defaults again.
            if (xml.hasAttribute (name))
                parseInto (record.*member, xml.getStringAttribute (name), field.numberWhenAbsent);
            else
                assignAbsent (record.*member, field.numberWhenAbsent, field.textWhenAbsent); },
        field.member);
}

template <typename Record>
void writeField (juce::XmlElement& xml, const juce::String& name, const Field<Record>& field, const Record& record)
{
    std::visit ([&] (auto member)
        { xml.setAttribute (name, formatValue (record.*member, field.numberWhenAbsent)); },
        field.member);
}

float readNumber (const juce::XmlElement& xml, const juce::String& name)
{
    // Used for the axis values: a missing or non-finite attribute reads as 0.
    return finiteFloatOr (xml.getStringAttribute (name).getDoubleValue(), 0.0);
}

int readInteger (const juce::XmlElement& xml, const juce::String& name)
{
    int value = 0;
    // A missing attribute comes back from getStringAttribute as an empty string, which reads as 0.
    parseInto (value, xml.getStringAttribute (name), 0.0);
    return value;
}

//==============================================================================
/** Support, subtype, metric set and recipes of an entry saved without them, in that order. */
void inferClassification (const juce::XmlElement& xml, LibraryStateEntry& entry)
{
    // Each step runs only when its value is still 0 and its attribute is missing, so a 0 written
    // in the file is kept. The steps feed each other: the subtype needs the profile set here, and
    // the metric set and recipes need the subtype.
    if (entry.measurementSupport == 0 && entry.hostCategory.isNotEmpty() && ! xml.hasAttribute ("measurementSupport"))
    {
        entry.measurementProfile = profileFromCategoryToken (entry.hostCategory);
        entry.measurementSupport = supportForProfile (entry.measurementProfile);
    }

    if (entry.measurementSubtype == 0 && entry.measurementProfile != 0 && ! xml.hasAttribute ("measurementSubtype"))
        entry.measurementSubtype = subtypeFromNames (entry.measurementProfile, entry.hostCategory, entry.target);

    if (entry.metricSet == 0 && ! xml.hasAttribute ("metricSet"))
        entry.metricSet = metricSetForSubtype (entry.measurementSubtype);

    // Without a recipe count in the file, the recommended recipes fill every slot and no
    // stimulusRecipe attribute is read.
    if (entry.stimulusRecipeCount <= 0 && ! xml.hasAttribute ("stimulusRecipeCount"))
    {
        int recipes[maxStimulusRecipes] {};
        entry.stimulusRecipeCount = recommendedStimulusRecipes (entry.measurementSubtype, recipes);
        std::copy (std::begin (recipes), std::end (recipes), entry.stimulusRecipes.begin());
        return;
    }

    // A written count is clamped to the array: −3 gives no recipes, and a missing
    // stimulusRecipe<i> reads as 0.
    entry.stimulusRecipeCount = juce::jlimit (0, maxStimulusRecipes, entry.stimulusRecipeCount);

    for (int i = 0; i < entry.stimulusRecipeCount; ++i)
        entry.stimulusRecipes[(size_t) i] = readInteger (xml, recipeAttribute + juce::String (i));
}

LibraryStateEntry readEntry (const juce::XmlElement& xml)
{
    LibraryStateEntry entry;

    for (const auto& field : entryFields)
        readField (xml, field.attribute, field, entry);

    // Bounding comes before the key checks of readLibraryEntries and before anything is derived
    // from the texts.
    boundTexts (entry);
    // Splitting on single blanks leaves empty tokens where two blanks meet; they are removed next.
    entry.measuredFigures = juce::StringArray::fromTokens (xml.getStringAttribute (figuresAttribute), " ", {});
    entry.measuredFigures.removeEmptyStrings();

    if (entry.measurementKey.isEmpty())
        entry.measurementKey = entry.key;

    if (entry.stateLabel.isEmpty())
        entry.stateLabel = "Saved State";

    if (entry.contextLabel.isEmpty())
        entry.contextLabel = "Legacy Capture";

    inferClassification (xml, entry);

    // Example: diagnosis "Bright" and meaning "Lifts highs" give "Bright\nLifts highs"; an empty
    // meaning gives the diagnosis alone.
    if (entry.findingSummary.isEmpty())
        entry.findingSummary = entry.meaning.isEmpty() ? entry.diagnosis : entry.diagnosis + "\n" + entry.meaning;

    if (entry.behaviorSignature.isEmpty())
        entry.behaviorSignature = describeCharacter (characterInputsFromEntry (entry));

    // The report is the child's text, trimmed and with U+241F turned back; unlike the attributes,
    // it is not cut to a bound.
    if (const auto* report = xml.getChildByName (libraryReportTag))
        entry.traceReport = textFromFile (report->getAllSubText().trim());

    for (size_t slot = 0; slot < entry.scores.size(); ++slot)
    {
        for (const auto& field : scoreFields)
            readField (xml, field.attribute + juce::String (slot), field, entry.scores[slot]);

        boundTexts (entry.scores[slot]);
    }

    // Axes once written are kept as they are, never derived again.
    if (xml.hasAttribute (axisAttribute + juce::String (0)))
    {
        // Only axisValue0 decides: once it is present every axis is read, and one missing after it
        // reads as 0; otherwise the axes come from the scores read above.
        for (int axis = 0; axis < fingerprintAxisCount; ++axis)
            entry.axisValues[axis] = readNumber (xml, axisAttribute + juce::String (axis));
    }
    else
    {
        entry.axisValues = deriveFingerprint (entry.scores);
    }

    return entry;
}

template <typename Value>
bool sameValue (const Value& a, const Value& b)
{
    return a == b;
}

// Two NaNs count as equal, so an entry holding NaN still equals its copy.
bool sameValue (const float& a, const float& b) { return a == b || (std::isnan (a) && std::isnan (b)); }

bool sameValue (const juce::String& a, const juce::String& b)
{
    // Copies share their buffer, so an unchanged report is not compared character by character.
    return a.getCharPointer() == b.getCharPointer() || a == b;
}

template <typename Record>
bool sameFields (const Field<Record>* begin, const Field<Record>* end, const Record& a, const Record& b)
{
    return std::all_of (begin, end, [&] (const Field<Record>& field)
        { return std::visit ([&] (auto member)
              { return sameValue (a.*member, b.*member); },
              field.member); });
}

void writeEntry (juce::XmlElement& xml, const LibraryStateEntry& entry)
{
    for (const auto& field : entryFields)
        writeField (xml, field.attribute, field, entry);

    // An empty list writes no attribute, so it reads back as the empty list that older entries
    // have.
    if (! entry.measuredFigures.isEmpty())
        xml.setAttribute (figuresAttribute, entry.measuredFigures.joinIntoString (" "));

    for (size_t slot = 0; slot < entry.scores.size(); ++slot)
        for (const auto& field : scoreFields)
            writeField (xml, field.attribute + juce::String (slot), field, entry.scores[slot]);

    for (int axis = 0; axis < fingerprintAxisCount; ++axis)
        xml.setAttribute (axisAttribute + juce::String (axis), formatValue (entry.axisValues[axis], 0.0));

    // Only the first stimulusRecipeCount recipes are written, clamped as on reading.
    for (int i = 0; i < juce::jlimit (0, maxStimulusRecipes, entry.stimulusRecipeCount); ++i)
        xml.setAttribute (recipeAttribute + juce::String (i), entry.stimulusRecipes[(size_t) i]);

    // The report goes into a child text element, not an attribute.
    if (entry.traceReport.isNotEmpty())
        xml.createNewChildElement (libraryReportTag)->addTextElement (entry.traceReport);
}
} // namespace

//==============================================================================
void keepNewestLibraryEntries (std::vector<LibraryStateEntry>& entries)
{
    // Library order is oldest first, so the front is dropped: with a bound of 96, 100 entries lose
    // their first 4.
    if (entries.size() > (size_t) maxLibraryEntries)
        entries.erase (entries.begin(), entries.end() - maxLibraryEntries);
}

std::vector<LibraryStateEntry> readLibraryEntries (const juce::XmlElement& root)
{
    std::vector<LibraryStateEntry> entries;

    for (const auto* xml : root.getChildWithTagNameIterator (libraryEntryTag))
    {
        auto entry = readEntry (*xml);

        // Entries whose key or target is empty after bounding are dropped before the count is
        // limited.
        if (entry.key.isNotEmpty() && entry.target.isNotEmpty())
            entries.push_back (std::move (entry));
    }

    keepNewestLibraryEntries (entries);
    return entries;
}

std::unique_ptr<juce::XmlElement> makeLibraryDocument (const std::vector<LibraryStateEntry>& entries)
{
    auto root = std::make_unique<juce::XmlElement> (libraryRootTag);
    root->setAttribute ("version", libraryFileVersion);

    // Only the last maxLibraryEntries entries are written; the vector itself is left whole.
    const auto first = entries.size() > (size_t) maxLibraryEntries ? entries.size() - (size_t) maxLibraryEntries : 0;

    for (auto i = first; i < entries.size(); ++i)
        writeEntry (*root->createNewChildElement (libraryEntryTag), entries[i]);

    return root;
}

std::unique_ptr<juce::XmlElement> makeEntryElement (const LibraryStateEntry& entry)
{
    auto xml = std::make_unique<juce::XmlElement> (libraryEntryTag);
    writeEntry (*xml, entry);
    return xml;
}

bool sameLibraryEntry (const LibraryStateEntry& a, const LibraryStateEntry& b)
{
    // Equality goes by the same tables the reader and writer use, plus the report, every score
    // slot, every axis, the whole recipe array (slots past the count included) and the measured
    // figures.
    if (! sameFields (std::begin (entryFields), std::end (entryFields), a, b) || ! sameValue (a.traceReport, b.traceReport))
        return false;

    for (size_t slot = 0; slot < a.scores.size(); ++slot)
        if (! sameFields (std::begin (scoreFields), std::end (scoreFields), a.scores[slot], b.scores[slot]))
            return false;

    for (int axis = 0; axis < fingerprintAxisCount; ++axis)
        if (! sameValue (a.axisValues[axis], b.axisValues[axis]))
            return false;

    return a.stimulusRecipes == b.stimulusRecipes && a.measuredFigures == b.measuredFigures;
}

juce::String libraryKeyOf (const juce::XmlElement& entry)
{
    // The key as readEntry would make it from the same element, so an element can be matched to
    // read entries without reading all of it.
    return boundedKey (textFromFile (entry.getStringAttribute ("key")));
}

void makeTextsValidXml (juce::XmlElement& document)
{
    for (int i = 0; i < document.getNumAttributes(); ++i)
    {
        const auto& value = document.getAttributeValue (i);

        // A new buffer means some character changed; only then is the attribute set again under
        // its own name.
        if (auto valid = mapCharacters (value, toXmlCharacter); valid.getCharPointer() != value.getCharPointer())
            document.setAttribute (document.getAttributeName (i), valid);
    }

    // Text elements hold the report, whose text is mapped the same way.
    if (document.isTextElement())
        if (auto valid = mapCharacters (document.getText(), toXmlCharacter); valid.getCharPointer() != document.getText().getCharPointer())
            document.setText (valid);

    // Documents are checked for depth before they are parsed, so this recursion is shallow.
    for (auto* child : document.getChildIterator())
        makeTextsValidXml (*child);
}
