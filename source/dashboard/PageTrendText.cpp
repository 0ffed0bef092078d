#include "dashboard/PageTrendText.h"

#include "editor/InterfacePalette.h"

#include <cmath>

juce::String buildPageTrendText (const TraceReportSnapshot&, const ReportPage&)
{
    // Until the pages read their measurements, every page promises its sentence.
    return "Trend: this chart will summarize the measured tendency after Analyze finishes.";
}

juce::String describeBandMovement (float db)
{
    const auto magnitude = std::abs (db);

    if (! std::isfinite (magnitude))
        return "unknown";

    if (magnitude < 0.01f)
        return "flat";

    return magnitude < 1.0f ? "mild" : "strong";
}

juce::Colour getBandMovementColour (float db)
{
    const auto magnitude = std::abs (db);

    if (! std::isfinite (magnitude) || magnitude < 0.01f)
        return textSecondary;

    return magnitude < 1.0f ? accentGreen : accentAmber;
}
