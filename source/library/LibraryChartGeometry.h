#pragma once

#include "library/DisplayProfile.h"
#include "library/LibrarySetups.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>
#include <vector>

/*
    The geometry of the library view's charts: the profile wheel's polygon, the comparison
    map's points, clouds and arrows, the dynamics and reverb curves of a focused state and the
    positions of its history map. Metrics that are not finite read as 0, so no coordinate is
    ever NaN.
*/

//==============================================================================
/** The angle of wheel axis `index` (0..5): axis 0 points up, the order runs clockwise on screen. */
float wheelAxisAngle (int index);

/** computeProfileAxisValue / 100, limited to 0..1. */
float normalisedAxisValue (const LibraryStateEntry& entry, int metric);

/** The closed six-point polygon of the entry's axis values of `displayProfile` around `centre`. */
juce::Path buildWheelPolygon (const LibraryStateEntry& entry, juce::Point<float> centre, float radius, int displayProfile);

/** The top-left corner of a hover box (248 x 92) placed 14 px below-right of the pointer and kept inside `area`. */
juce::Point<float> hoverBoxPosition (juce::Point<float> pointer, juce::Rectangle<float> area);

//==============================================================================
/** The entry's point on a comparison map: its normalised x and y axis values across `plot`, y upwards. */
juce::Point<float> mapPointOf (const LibraryStateEntry& entry, juce::Rectangle<float> plot, const ProfileComparisonMap& map);

/** The points of the group's entries (exact target, maker and context) in list order. */
std::vector<juce::Point<float>> placeMapPoints (const SetupGroup& group, const LibraryEntryList& entries, juce::Rectangle<float> plot, const ProfileComparisonMap& map);

/** The convex hull by monotone chain, collinear points left out; fewer than 3 points come back as they are. */
std::vector<juce::Point<float>> computeConvexHull (std::vector<juce::Point<float>> points);

/** Each hull point moved `distance` away from the hull's centroid. */
std::vector<juce::Point<float>> pushAwayFromCentroid (const std::vector<juce::Point<float>>& hull, float distance);

/** The head of an arrow of this thickness from `from` to `to`: the tip and its two back corners; none under 4 px. */
std::optional<std::array<juce::Point<float>, 3>> mapArrowHead (juce::Point<float> from, juce::Point<float> to, float thickness);

/** The map position of a focused dynamics (3) or reverb (any other) state in `plot`. */
juce::Point<float> computeMapPosition (int displayProfile, const LibraryStateEntry& entry, juce::Rectangle<float> plot);

/** The names of the four ends of the history map's axes. */
struct MapAxisEnds
{
    const char* xLow;
    const char* xHigh;
    const char* yLow;
    const char* yHigh;
};

MapAxisEnds historyMapAxisEnds (int displayProfile);

//==============================================================================
/** x of a level (dBFS) on a chart whose both axes run -72 .. +6 dBFS. */
float compressorChartX (float levelDb, juce::Rectangle<float> chart);

/** The 72 points of the entry's static compressor curve from -72 to +6 dBFS in, with its makeup. */
std::vector<juce::Point<float>> compressorCurvePoints (const LibraryStateEntry& entry, juce::Rectangle<float> chart);
juce::Path buildCompressorCurvePath (const LibraryStateEntry& entry, juce::Rectangle<float> chart);

/** The span (ms) of the reverb chart that holds every given tail (null entries skipped); at least 220. */
float reverbTailSpanMs (const LibraryEntryList& entries);

/** x of a time (ms) on the reverb chart of span `spanMs`. */
float reverbChartX (float timeMs, juce::Rectangle<float> chart, float spanMs);

/** The six points of the entry's decay envelope: start, pre-delay, onset, -20 dB, -60 dB, chart end. */
std::vector<juce::Point<float>> reverbTailPoints (const LibraryStateEntry& entry, juce::Rectangle<float> chart, float spanMs);
juce::Path buildReverbTailPath (const LibraryStateEntry& entry, juce::Rectangle<float> chart, float spanMs);

/** An open path through the points in order; empty for none. */
juce::Path pathThrough (const std::vector<juce::Point<float>>& points);
