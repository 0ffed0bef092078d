#include "LibraryTestSupport.h"
#include "library/LibraryLabels.h"

namespace library_file_test
{
using namespace library_tests;

namespace
{
/** Texts that XML must escape or carry unchanged: U+001F, CR/LF, a tab, <>&, quotes and non-ASCII. */
juce::String awkwardText (const char* name)
{
    return juce::String (name) + juce::String::charToString (0x1f) + "\r\n\t<a & b> \"q\" 'x' " + juce::String::fromUTF8 ("\xc3\xa9\xe2\x80\xa2\xf0\x9f\x8e\x9b");
}

/** An entry with every field set away from its default. */
LibraryStateEntry fullEntry (const juce::String& key, juce::int64 savedAtMs)
{
    LibraryStateEntry e;
    e.key = key;
    e.measurementKey = awkwardText ("measurement");
    e.target = awkwardText ("target");
    e.manufacturer = awkwardText ("maker");
    e.label = awkwardText ("label");
    e.stateLabel = awkwardText ("state");
    e.contextLabel = awkwardText ("context");
    e.hostCategory = "Dynamics";
    e.measurementProfile = 2;
    e.measurementSupport = 2;
    e.measurementSubtype = 3;
    e.metricSet = 3;
    e.stimulusRecipes = { 3, 4, 17, 9 };
    e.stimulusRecipeCount = 4;
    e.personality = awkwardText ("personality");
    e.behaviorSignature = awkwardText ("signature");
    e.diagnosis = awkwardText ("diagnosis");
    e.findingSummary = awkwardText ("findings");
    e.traitSummary = awkwardText ("traits");
    e.meaning = awkwardText ("meaning");
    e.parameterProbeSummary = awkwardText ("probe");
    e.traceReport = "{\"trace\": \"<Limiter & co>\", \"values\": [0.1, -2.5e-7]}";
    e.traceFocusLabel = "Limiter Trace";
    e.traceTestSet = "limiter";
    e.hasMetricSnapshot = true;

    // Distinct values, among them 0.1f and numbers that need every digit of a float.
    float* metrics[] { &e.responseSpanDb, &e.resonanceFrequencyHz, &e.resonanceGainDb, &e.estimatedRatio, &e.thresholdEstimateDb, &e.kneeWidthEstimateDb, &e.makeupGainEstimateDb, &e.delayTimeMs, &e.delayFeedbackPercent, &e.delayDampingDb, &e.delayModulationRateHz, &e.delayModulationDepthMs, &e.delayToneStabilityPercent, &e.reverbPreDelayMs, &e.reverbDecay20Ms, &e.reverbDecay60Ms, &e.reverbDensity, &e.reverbDampingDb, &e.reverbLateEnergyPercent, &e.pitchShiftEvidence, &e.pitchVoiceEvidence, &e.modulationSidebandEvidence, &e.modulationDriftEvidence, &e.restorationNoiseEvidence, &e.restorationHumEvidence, &e.restorationToneLossEvidence, &e.thdPercent, &e.imdPercent, &e.aliasRatioPercent, &e.stereoCorrelation, &e.stereoWidth, &e.interChannelDelayMs, &e.latencyMs, &e.realtimeLoadPercent, &e.driveGainChangeDb, &e.driveCompressionDb };
    static_assert (std::size (metrics) == 36, "the 37 metric fields less delayTapCount");

    for (size_t i = 0; i < std::size (metrics); ++i)
        *metrics[i] = (i % 2 == 0 ? 1.0f : -1.0f) * (0.1f + (float) i * 3.3333333f);

    e.responseSpanDb = 0.1f;
    e.resonanceFrequencyHz = 16777217.0f; // rounds to a float that needs eight digits
    e.thresholdEstimateDb = 1.0e-38f;
    e.delayTapCount = -7;
    e.measuredFigures = { "latencyMs", "driveGainChangeDb" };

    for (size_t slot = 0; slot < e.scores.size(); ++slot)
    {
        e.scores[slot].label = awkwardText ("score") + juce::String ((int) slot);
        e.scores[slot].detail = "detail " + juce::String ((int) slot);
        e.scores[slot].colour = slot % 2 == 0 ? 0xff000000u + (juce::uint32) slot : 0x7f102030u; // alpha 255 and 127
        e.scores[slot].value = 12.5f * (float) slot + 0.1f;
    }

    for (int axis = 0; axis < fingerprintAxisCount; ++axis)
        e.axisValues[axis] = 99.9f - (float) axis * 7.77f; // not what the scores derive

    e.colour = 0xff102030u;
    e.savedAtMs = savedAtMs;
    return e;
}

bool allowedInXml10 (juce::juce_wchar c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
}

/** The first character of `text`, written as itself or as a reference, that XML 1.0 forbids; 0 when none. */
juce::juce_wchar firstCharacterXml10Forbids (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (! allowedInXml10 (c))
            return c;

        if (c == '&' && *p == '#')
        {
            ++p;
            const auto hex = *p == 'x';
            const auto digits = juce::String (hex ? p + 1 : p).upToFirstOccurrenceOf (";", false, false);
            const auto referenced = (juce::juce_wchar) (hex ? digits.getHexValue32() : digits.getIntValue());

            if (! allowedInXml10 (referenced))
                return referenced;
        }
    }

    return 0;
}
} // namespace

TEST_F (LibraryFolderTest, EveryFieldSurvivesARoundTripAndASecondSaveWritesTheSameBytes)
{
    auto full = fullEntry ("full", 1733990000123);
    full.traceReport = "  \r\n\t" + full.traceReport + " \n ";
    const auto negativeTime = fullEntry ("negative time", -1733990000123);
    const auto plain = namedEntry ("plain", "Plain");

    {
        DiagnosticLibraryStore store (file);
        store.append (full);
        store.append (negativeTime);
        store.append (plain);
        ASSERT_TRUE (store.save());
    }

    auto expectedFull = full;
    expectedFull.traceReport = full.traceReport.trim();

    // An entry saved with empty labels and signature reads them back as the loader's defaults.
    auto expectedPlain = plain;
    expectedPlain.measurementKey = plain.key;
    expectedPlain.stateLabel = "Saved State";
    expectedPlain.contextLabel = "Legacy Capture";
    // Without measured figures its character is not named: "balanced" or "mostly clean" would be readings it never took.
    expectedPlain.behaviorSignature = "No measured figures are held for this state, so its character is not named.";

    DiagnosticLibraryStore fresh (file);
    const auto loaded = fresh.entries();
    ASSERT_EQ (loaded.size(), 3u);
    EXPECT_EQ (describe (loaded[0]), describe (expectedFull));
    EXPECT_EQ (describe (loaded[1]), describe (negativeTime));
    EXPECT_EQ (describe (loaded[2]), describe (expectedPlain));

    // What was read back is written the same way every time.
    ASSERT_TRUE (fresh.save());
    const auto secondBytes = bytesOf (file);
    ASSERT_TRUE (DiagnosticLibraryStore (file).save());
    EXPECT_TRUE (bytesOf (file) == secondBytes);
}

TEST_F (LibraryFolderTest, WritesTheDocumentInTheFileLayout)
{
    auto entry = fullEntry ("k", 1733990000123);
    entry.stimulusRecipeCount = 2;

    DiagnosticLibraryStore store (file);
    store.append (entry);
    ASSERT_TRUE (store.save());

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text.substring (0, 60);

    const auto root = juce::XmlDocument::parse (text);
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("BRIVOLAN_DIAGNOSTIC_LIBRARY"));
    EXPECT_EQ (root->getStringAttribute ("version"), "12");
    ASSERT_EQ (root->getNumChildElements(), 1);

    const auto* xml = root->getChildElement (0);
    EXPECT_TRUE (xml->hasTagName ("ENTRY"));

    juce::StringArray names;

    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add (xml->getAttributeName (i));

    const auto expected = juce::StringArray::fromTokens (
        "key measurementKey target manufacturer label stateLabel contextLabel hostCategory measurementProfile measurementSupport "
        "measurementSubtype metricSet stimulusRecipeCount personality behaviorSignature diagnosis findingSummary traitSummary meaning "
        "parameterProbeSummary traceFocusLabel traceTestSet hasMetricSnapshot responseSpanDb resonanceFrequencyHz resonanceGainDb "
        "estimatedRatio thresholdEstimateDb kneeWidthEstimateDb makeupGainEstimateDb delayTimeMs delayFeedbackPercent delayTapCount "
        "delayDampingDb delayModulationRateHz delayModulationDepthMs delayToneStabilityPercent reverbPreDelayMs reverbDecay20Ms "
        "reverbDecay60Ms reverbDensity reverbDampingDb reverbLateEnergyPercent pitchShiftEvidence pitchVoiceEvidence "
        "modulationSidebandEvidence modulationDriftEvidence restorationNoiseEvidence restorationHumEvidence restorationToneLossEvidence "
        "thdPercent imdPercent aliasRatioPercent stereoCorrelation stereoWidth interChannelDelayMs latencyMs realtimeLoadPercent driveGainChangeDb driveCompressionDb colour savedAtMs measuredFigures "
        "scoreLabel0 scoreDetail0 scoreValue0 scoreColour0 scoreLabel1 scoreDetail1 scoreValue1 scoreColour1 "
        "scoreLabel2 scoreDetail2 scoreValue2 scoreColour2 scoreLabel3 scoreDetail3 scoreValue3 scoreColour3 "
        "scoreLabel4 scoreDetail4 scoreValue4 scoreColour4 "
        "axisValue0 axisValue1 axisValue2 axisValue3 axisValue4 axisValue5 axisValue6 axisValue7 axisValue8 axisValue9 axisValue10 axisValue11 "
        "stimulusRecipe0 stimulusRecipe1",
        false);
    EXPECT_EQ (names.joinIntoString (" "), expected.joinIntoString (" "));

    // Colours are signed 32-bit numbers, so alpha 255 reads negative; the time is a 64-bit number.
    EXPECT_EQ (xml->getStringAttribute ("colour"), "-15720400");
    EXPECT_EQ (xml->getStringAttribute ("scoreColour1"), juce::String (0x7f102030));
    EXPECT_EQ (xml->getStringAttribute ("savedAtMs"), "1733990000123");
    EXPECT_EQ (xml->getStringAttribute ("hasMetricSnapshot"), "1");
    EXPECT_EQ (xml->getStringAttribute ("measuredFigures"), "latencyMs driveGainChangeDb");
    EXPECT_EQ (xml->getChildByName ("TRACE_REPORT")->getAllSubText(), entry.traceReport);

    // A state without a report has no report element.
    store.entries()[0].traceReport.clear();
    ASSERT_TRUE (store.save());
    EXPECT_FALSE (file.loadFileAsString().contains ("TRACE_REPORT"));
}

TEST_F (LibraryFolderTest, WritesOnlyWhatXml10AllowsAndKeysOfEarlierFilesStillMatch)
{
    // Identity keys hold U+001F; a damaged name may hold other control characters.
    const auto identity = makeIdentityKey ("Comp", "Acme");
    auto entry = namedEntry (identity + "|Saved Trace|1", "Bad" + juce::String::charToString (0x01) + "Name");
    entry.measurementKey = identity + "|Saved Trace";

    DiagnosticLibraryStore store (file);
    store.append (entry);
    ASSERT_TRUE (store.save());

    const auto written = file.loadFileAsString();
    EXPECT_EQ (firstCharacterXml10Forbids (written), 0u) << written;
    EXPECT_TRUE (written.contains ("&#9247;")) << "the separator written as U+241F";

    // Read back, keys are as they were made, so saves, renames and deletions find their entries.
    const auto reread = DiagnosticLibraryStore (file).entries();
    ASSERT_EQ (reread.size(), 1u);
    EXPECT_EQ (reread[0].key, entry.key);
    EXPECT_EQ (reread[0].measurementKey, entry.measurementKey);
    EXPECT_EQ (reread[0].target, "Bad" + juce::String::charToString (0xfffd) + "Name");

    // A file of an earlier version holds the separator as "&#31;" (entry a); an earlier version
    // that read a new file writes back the U+241F it read (entry b). Both keys match the ones this
    // version makes, and a rename by key reaches the file, which is then XML 1.0 throughout.
    writeFileText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BRIVOLAN_DIAGNOSTIC_LIBRARY version=\"12\">"
                   "<ENTRY key=\"Acme&#31;Comp|a\" target=\"Comp\" manufacturer=\"Acme\"/>"
                   "<ENTRY key=\"Acme&#9247;Comp|b\" target=\"Comp\" manufacturer=\"Acme\"/>"
                   "</BRIVOLAN_DIAGNOSTIC_LIBRARY>");
    DiagnosticLibraryStore earlier (file);
    const auto keyStart = "Acme" + juce::String::charToString (0x1f) + "Comp"; // keys are kept as written
    const auto bothKeys = keyStart + "|a," + keyStart + "|b";
    ASSERT_EQ (keysOf (earlier.entries()).joinIntoString (","), bothKeys);
    EXPECT_EQ (earlier.entries()[0].measurementKey, keyStart + "|a");

    earlier.entries()[0].label = "renamed";
    ASSERT_TRUE (earlier.save());
    const auto rewritten = file.loadFileAsString();
    EXPECT_EQ (firstCharacterXml10Forbids (rewritten), 0u) << rewritten;
    EXPECT_EQ (keysInFile (file).joinIntoString (","), bothKeys);
    EXPECT_EQ (DiagnosticLibraryStore (file).entries()[0].label, "renamed");
}
} // namespace library_file_test
