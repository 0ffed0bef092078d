#pragma once

#include "analysis/TraceReportSnapshot.h"
#include "processor/mapping/ParameterMapping.h"

/** The character flags of the read a band came from. */
void copyCharacterFlags (const MappedControlRead& read, EqBandModel& band) noexcept;

/**
    Adds the bands plug-in A's gain controls declare by their own texts, in candidate order,
    until the record holds its most bands: for the build when no probe confirmed a band.
*/
void addBandsDeclaredByTexts (const ParameterMappingState& mapping, double sampleRate, TraceReportSnapshot& record);
