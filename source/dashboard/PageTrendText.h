#pragma once

#include "analysis/TraceReportSnapshot.h"
#include "dashboard/ReportPageCatalogue.h"

#include <juce_graphics/juce_graphics.h>

/** The sentence that reads a page's measurement for the user ("Trend: ..." or "Measured: ..."). */
juce::String buildPageTrendText (const TraceReportSnapshot& snapshot, const ReportPage& page);

/** "flat", "mild", "strong" or "unknown" for a band's level movement in dB (sign ignored). */
juce::String describeBandMovement (float db);

/** The colour of a band's level movement: secondary text when flat or unknown, green when mild, amber when strong. */
juce::Colour getBandMovementColour (float db);
