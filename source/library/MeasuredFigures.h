#pragma once

#include "library/LibraryStateEntry.h"

#include <juce_core/juce_core.h>

#include <array>

/*
    Which measured figures a library entry holds, and the figures of a saved trace taken from
    its report. A text or view reads a figure only where the entry holds it: a figure the
    report did not measure stays absent, never a default read as a measurement.
    Message thread only.
*/

/**
    True when `entry` holds the figure of this library attribute ("thresholdEstimateDb" ...).
    An entry that lists its figures holds exactly those; one that lists none (every file
    written before the list) holds all its metrics when it has a metric snapshot.
*/
bool holdsFigure (const LibraryStateEntry& entry, const juce::String& attribute);

/** True when `entry` holds at least one of the figures. */
bool holdsAnyFigure (const LibraryStateEntry& entry, std::initializer_list<const char*> attributes);

/**
    Fills the figures that a saved trace's report measured (by the report's trace type),
    lists them in measuredFigures, and, when there is any, sets hasMetricSnapshot and the
    five scores and twelve fingerprint axes that the library's views place the state by.
*/
void fillFiguresFromReport (LibraryStateEntry& entry, const juce::var& report);
