#pragma once

#include "analysis/TraceReportSnapshot.h"

#include <juce_core/juce_core.h>

/*
    What a page says of a live figure it shows no value of: that the playing probe is still
    measuring it (how long that figure waits, and why), why it is withheld, or that the playing
    probe does not measure it. The waits are the live analysis's own, in time at the record's rate.
*/

/** The families of live figures the record gives a state for, in the pages' words. */
enum LiveFigureFamily : int
{
    liveFamilyResponse = 0, // the response's points
    liveFamilyLatency = 1,
    liveFamilyDistortion = 2, // harmonics, THD and THD+N
    liveFamilyProducts = 3, // two-tone products and IMD
    liveFamilyLevelCurve = 4 // the level curve's points
};

inline constexpr std::array<const char*, 5> liveFigureFamilyNames { "response", "latency", "distortion", "products", "level curve" };
static_assert (liveFigureFamilyNames.size() == liveFamilyLevelCurve + 1);

/** The family's LiveFigureReading in the record (the latency's LatencyReading read as one). */
int liveFigureState (const TraceReportSnapshot& snapshot, int family);

/**
    "measuring: shown once 8 steady hops in a row (85.3 ms) agree within 10 %", "withheld: ...",
    "not measured by the Sine"; empty for a measured figure. Lower case, no full stop: a clause
    for a sentence to carry.
*/
juce::String liveFigureStateText (const TraceReportSnapshot& snapshot, int family);

/** The generator type's name ("Log Sweep"), empty for none. */
juce::String probeName (int generatorType);
