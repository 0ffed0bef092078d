#pragma once

#include "library/LibraryStateEntry.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** The kind of processor the diagnosis texts and the library view read a state as; 0 means none. */
enum DisplayProfile : int
{
    displayProfileNone = 0,
    displayProfileShared = 1,
    displayProfileEq = 2,
    displayProfileDynamics = 3,
    displayProfileHarmonic = 4,
    displayProfileDelay = 5,
    displayProfileReverb = 6,
    displayProfilePitch = 7,
    displayProfileModulation = 8,
    displayProfileRestoration = 9
};

/*
    How the library view reads a saved state through a display profile: the six wheel axes and
    four comparison maps of each profile, and where a state sits on an axis (0..100). Metrics
    that are not finite read as 0, so no axis value or position is ever NaN. Constant tables
    and stateless functions.
*/

/** One axis of a profile wheel; hovering its label chooses comparison map `group` (0..3). */
struct ProfileAxis
{
    const char* label;
    int metric; // profile metric id of computeProfileAxisValue
    const char* description;
    int group;
};

/** One two-axis comparison map of a profile. */
struct ProfileComparisonMap
{
    const char* title;
    int xMetric;
    int yMetric;
    const char* xLowLabel;
    const char* xHighLabel;
    const char* yLowLabel;
    const char* yHighLabel;
};

constexpr int profileAxisCount = 6;
constexpr int profileMapCount = 4;

struct ProfileLayout
{
    std::array<ProfileAxis, profileAxisCount> axes;
    std::array<ProfileComparisonMap, profileMapCount> maps;
};

using LibraryEntryList = std::vector<const LibraryStateEntry*>;

/** "Shared", "EQ" ... "Restoration" for 1..9, "Profile" otherwise. */
juce::String profileShortName (int displayProfile);

/** The layout table of the profile; EQ's for 2 and for every value without a table of its own. */
const ProfileLayout& getProfileLayout (int displayProfile);

/** The display profile of a saved state from its classification, subtype and metrics (names for the open profiles). */
DisplayProfile inferDisplayProfile (const LibraryStateEntry& entry);

/** The value 0..100 of profile metric `metric` (0..57) for the entry; 0 for any other id. */
float computeProfileAxisValue (const LibraryStateEntry& entry, int metric);

/** Whether the dynamics (3) or reverb (6) metrics are good enough to chart; false for other profiles. */
bool hasUsableMetrics (const LibraryStateEntry& entry, int displayProfile);

/** The entries read as `displayProfile` in their order: none for 0, all for Shared; null entries are skipped. */
LibraryEntryList filterEntriesByProfile (const LibraryEntryList& entries, int displayProfile);
