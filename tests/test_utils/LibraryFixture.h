#pragma once

#include "library/DiagnosticLibrary.h"
#include "library/LibraryLabels.h"

#include <vector>

namespace test_utils
{
/**
    `count` saved states, oldest first, of six targets (dynamics, reverb, delay, harmonic, an
    unclassified one and an EQ, which holds the newest state) in two contexts, with every kind
    of state, measured metrics and fingerprints that differ from state to state. Some states
    of a setup share their measurement key, as repeated saves of one measurement do.
*/
inline std::vector<LibraryStateEntry> makeFixtureLibrary (int count)
{
    const struct
    {
        const char* name;
        const char* maker;
        int profile, subtype, support;
    } targets[] {
        { "Glue Comp", "acme", measurementProfileDynamics, measurementSubtypeCompressor, measurementSupportTargeted },
        { "Plate Verb", "northhall", measurementProfileTimeBased, measurementSubtypeReverb, measurementSupportTargeted },
        { "Tape Echo", "", measurementProfileTimeBased, measurementSubtypeDelay, measurementSupportBaseline },
        { "Grit Box", "fuzzworks", measurementProfileHarmonic, measurementSubtypeSaturator, measurementSupportTargeted },
        { "Color Strip", "acme", measurementProfileGeneric, measurementSubtypeNone, measurementSupportBaseline },
        { "Air EQ", "acme", measurementProfileEq, measurementSubtypeEqualizer, measurementSupportTargeted },
    };
    const char* states[] { "Fresh Load", "Saved Trace", "Reference", "Saved Trace", "User Bookmark" };
    const char* contexts[] { "Mix Bus", "Vocal" };
    const juce::uint32 colours[] { 0xff5edfe8, 0xff6ce6a6, 0xfff8b44c, 0xffa594ff, 0xffff7373, 0xffe87fd0 };

    std::vector<LibraryStateEntry> entries;

    for (int i = 0; i < count; ++i)
    {
        const auto& t = targets[i % 6];
        const auto k = i / 6; // the how-many-th state of this target
        const auto f = (float) k;

        LibraryStateEntry e;
        e.key = "fixture|" + juce::String (i);
        e.target = t.name;
        e.manufacturer = t.maker;
        e.stateLabel = states[k % 5];
        e.contextLabel = contexts[(k / 2) % 2];
        e.label = makeStateLabel (t.name, e.stateLabel, 0);
        e.measurementKey = makeIdentityKey (t.name, t.maker) + "|" + e.contextLabel + "|" + juce::String (k % 3);
        e.measurementProfile = t.profile;
        e.measurementSubtype = t.subtype;
        e.measurementSupport = t.support;
        e.hostCategory = "Fx";

        e.hasMetricSnapshot = true;
        e.responseSpanDb = 2.0f + f;
        e.resonanceGainDb = 1.0f + 0.5f * f;
        e.estimatedRatio = 1.5f + 0.4f * f;
        e.thresholdEstimateDb = -10.0f - 2.0f * f;
        e.kneeWidthEstimateDb = (float) (k % 4) * 2.0f;
        e.makeupGainEstimateDb = 0.5f * f;
        e.delayTimeMs = 120.0f + 10.0f * f;
        e.delayFeedbackPercent = 20.0f + f;
        e.delayTapCount = 2 + k % 4;
        e.reverbPreDelayMs = 5.0f + 3.0f * f;
        e.reverbDecay20Ms = 80.0f + 20.0f * f;
        e.reverbDecay60Ms = 600.0f + 150.0f * f;
        e.reverbDensity = 0.5f + 0.1f * f;
        e.reverbDampingDb = -2.0f;
        e.reverbLateEnergyPercent = 20.0f + f;
        e.thdPercent = 0.5f + 0.3f * f;
        e.stereoWidth = 0.2f + 0.02f * f;
        e.latencyMs = 1.0f;
        e.realtimeLoadPercent = 4.0f + f;
        e.scores[profileScoreLevel].value = 30.0f;

        for (int a = 0; a < fingerprintAxisCount; ++a)
            e.axisValues[a] = (float) ((37 * a * a + 23 * k * (a + 1) + 11 * (i % 6)) % 100);

        e.colour = colours[i % 6];
        e.savedAtMs = 1700000000000 + (juce::int64) i * 60000;
        entries.push_back (e);
    }

    return entries;
}

/** Makes `entries` the process's library and writes its file. */
inline void useLibrary (std::vector<LibraryStateEntry> entries)
{
    loadDiagnosticLibrary();
    diagnosticLibrary().flush(); // the list holds the file's entries: the saves below replace them

    // Emptied first: a save merges by entry, so the same entries in another order would change nothing.
    diagnosticLibraryEntries().clear();
    saveDiagnosticLibrary();
    diagnosticLibrary().flush();

    diagnosticLibraryEntries() = std::move (entries);
    saveDiagnosticLibrary();
    diagnosticLibrary().flush();
}
} // namespace test_utils
