#pragma once

#include "library/DiagnosticLibraryStore.h"
#include "library/LibraryXml.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace library_tests
{
/** Every test gets an empty folder of its own under the test HOME; the library file lies in it. */
class LibraryFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = test_utils::testHome().getChildFile ("library-tests").getNonexistentChildFile ("case", {}, false);
        ASSERT_TRUE (folder.createDirectory());
        file = folder.getChildFile ("diagnostic-library.xml");
    }

    void TearDown() override { folder.deleteRecursively(); }

    /** The library file holding exactly these UTF-8 bytes. */
    void writeFileText (const std::string& text) const
    {
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
    }

    /** A library file of version 12 around the given ENTRY elements, loaded by a fresh store. */
    std::vector<LibraryStateEntry> loadEntries (const std::string& entries) const
    {
        writeFileText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BRIVOLAN_DIAGNOSTIC_LIBRARY version=\"12\">" + entries + "</BRIVOLAN_DIAGNOSTIC_LIBRARY>");
        DiagnosticLibraryStore store (file);
        return store.entries();
    }

    /** The names of the files and folders beside the library file, sorted. */
    juce::StringArray namesInFolder() const
    {
        juce::StringArray names;

        for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (child.getFileName());

        names.sort (false);
        return names;
    }

    juce::File folder, file;
};

/** A file's bytes as they are. */
inline std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes.getSize() == 0 ? std::string() : std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

/** The entries' keys in list order. */
inline juce::StringArray keysOf (const std::vector<LibraryStateEntry>& entries)
{
    juce::StringArray keys;

    for (const auto& entry : entries)
        keys.add (entry.key);

    return keys;
}

/** The keys a fresh store reads from `file`. */
inline juce::StringArray keysInFile (const juce::File& file)
{
    DiagnosticLibraryStore reread (file);
    return keysOf (reread.entries());
}

/** An entry that the loader keeps: key and target set, everything else as constructed. */
inline LibraryStateEntry namedEntry (const juce::String& key, const juce::String& target = "Target")
{
    LibraryStateEntry entry;
    entry.key = key;
    entry.target = target;
    return entry;
}

/** An entry as constructed, then changed by `setup`: the rows of a table of entries. */
using EntrySetup = std::function<void (LibraryStateEntry&)>;

inline LibraryStateEntry entryWith (const EntrySetup& setup)
{
    LibraryStateEntry entry;
    setup (entry);
    return entry;
}

/** Pointers to the entries, in their order, as the library hands them out. */
inline std::vector<const LibraryStateEntry*> pointersTo (const std::vector<LibraryStateEntry>& entries)
{
    std::vector<const LibraryStateEntry*> list;

    for (const auto& e : entries)
        list.push_back (&e);

    return list;
}

inline std::string show (const juce::String& text) { return text.toStdString(); }
inline std::string show (juce::int64 value) { return std::to_string (value); }
inline std::string show (int value) { return std::to_string (value); }
inline std::string show (juce::uint32 value) { return std::to_string (value); }
inline std::string show (bool value) { return value ? "true" : "false"; }

inline std::string show (float value)
{
    std::ostringstream out;
    out.precision (9); // enough to tell every float apart
    out << value;
    return out.str();
}

/** Every field of an entry, one "name=value" line each, so that a failed comparison names the field. */
inline std::string describe (const LibraryStateEntry& e)
{
    std::ostringstream out;
#define LIBRARY_FIELD(name) out << #name << "=" << show (e.name) << "\n";
    LIBRARY_FIELD (key)
    LIBRARY_FIELD (measurementKey)
    LIBRARY_FIELD (target)
    LIBRARY_FIELD (manufacturer)
    LIBRARY_FIELD (label)
    LIBRARY_FIELD (stateLabel)
    LIBRARY_FIELD (contextLabel)
    LIBRARY_FIELD (hostCategory)
    LIBRARY_FIELD (measurementProfile)
    LIBRARY_FIELD (measurementSupport)
    LIBRARY_FIELD (measurementSubtype)
    LIBRARY_FIELD (metricSet)
    LIBRARY_FIELD (stimulusRecipes[0])
    LIBRARY_FIELD (stimulusRecipes[1])
    LIBRARY_FIELD (stimulusRecipes[2])
    LIBRARY_FIELD (stimulusRecipes[3])
    LIBRARY_FIELD (stimulusRecipeCount)
    LIBRARY_FIELD (personality)
    LIBRARY_FIELD (behaviorSignature)
    LIBRARY_FIELD (diagnosis)
    LIBRARY_FIELD (findingSummary)
    LIBRARY_FIELD (traitSummary)
    LIBRARY_FIELD (meaning)
    LIBRARY_FIELD (parameterProbeSummary)
    LIBRARY_FIELD (traceReport)
    LIBRARY_FIELD (traceFocusLabel)
    LIBRARY_FIELD (traceTestSet)
    LIBRARY_FIELD (hasMetricSnapshot)
    LIBRARY_FIELD (responseSpanDb)
    LIBRARY_FIELD (resonanceFrequencyHz)
    LIBRARY_FIELD (resonanceGainDb)
    LIBRARY_FIELD (estimatedRatio)
    LIBRARY_FIELD (thresholdEstimateDb)
    LIBRARY_FIELD (kneeWidthEstimateDb)
    LIBRARY_FIELD (makeupGainEstimateDb)
    LIBRARY_FIELD (delayTimeMs)
    LIBRARY_FIELD (delayFeedbackPercent)
    LIBRARY_FIELD (delayTapCount)
    LIBRARY_FIELD (delayDampingDb)
    LIBRARY_FIELD (delayModulationRateHz)
    LIBRARY_FIELD (delayModulationDepthMs)
    LIBRARY_FIELD (delayToneStabilityPercent)
    LIBRARY_FIELD (reverbPreDelayMs)
    LIBRARY_FIELD (reverbDecay20Ms)
    LIBRARY_FIELD (reverbDecay60Ms)
    LIBRARY_FIELD (reverbDensity)
    LIBRARY_FIELD (reverbDampingDb)
    LIBRARY_FIELD (reverbLateEnergyPercent)
    LIBRARY_FIELD (pitchShiftEvidence)
    LIBRARY_FIELD (pitchVoiceEvidence)
    LIBRARY_FIELD (modulationSidebandEvidence)
    LIBRARY_FIELD (modulationDriftEvidence)
    LIBRARY_FIELD (restorationNoiseEvidence)
    LIBRARY_FIELD (restorationHumEvidence)
    LIBRARY_FIELD (restorationToneLossEvidence)
    LIBRARY_FIELD (thdPercent)
    LIBRARY_FIELD (imdPercent)
    LIBRARY_FIELD (aliasRatioPercent)
    LIBRARY_FIELD (stereoCorrelation)
    LIBRARY_FIELD (stereoWidth)
    LIBRARY_FIELD (interChannelDelayMs)
    LIBRARY_FIELD (latencyMs)
    LIBRARY_FIELD (realtimeLoadPercent)
    LIBRARY_FIELD (driveGainChangeDb)
    LIBRARY_FIELD (driveCompressionDb)
    LIBRARY_FIELD (measuredFigures.joinIntoString (" "))
    LIBRARY_FIELD (colour)
    LIBRARY_FIELD (savedAtMs)
#undef LIBRARY_FIELD

    for (size_t slot = 0; slot < e.scores.size(); ++slot)
    {
        const auto& score = e.scores[slot];
        out << "score" << slot << "=" << show (score.label) << "|" << show (score.detail) << "|" << show (score.colour) << "|" << show (score.value) << "\n";
    }

    for (int axis = 0; axis < fingerprintAxisCount; ++axis)
        out << "axis" << axis << "=" << show (e.axisValues[axis]) << "\n";

    return out.str();
}
} // namespace library_tests
