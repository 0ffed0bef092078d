#include "dashboard/ChartValueFormat.h"

#include "drawing/ChartDrawingRules.h"

#include <cmath>

namespace
{
const juce::String missing ("--");

/** 1 decimal below `limit`, else the general notation. */
juce::String oneDecimalBelow (float value, float limit)
{
    return formatChartNumber (value, value < limit ? 1 : 0);
}
} // namespace

juce::String formatDb (float value)
{
    return std::isfinite (value) ? formatChartNumber (std::abs (value), 1) + " dB" : missing;
}

juce::String formatSignedDb (float value)
{
    if (! std::isfinite (value))
        return missing;

    return juce::String (value > 0.0f ? "+" : "") + formatChartNumber (value, 1) + " dB";
}

juce::String formatDbAdaptive (float value)
{
    // The band box passes values read from the report, which may be missing.
    if (! std::isfinite (value))
        return missing;

    const auto magnitude = std::abs (value);
    const auto decimals = magnitude < 0.01f ? 4 : (magnitude < 0.1f ? 3 : 1);
    return formatChartNumber (value, decimals) + " dB";
}

juce::String formatFrequency (float hz)
{
    if (! std::isfinite (hz))
        return missing;

    if (hz >= 1000.0f)
    {
        const auto khz = hz / 1000.0f;
        return formatChartNumber (khz, hz < 10000.0f ? 2 : 1) + " kHz";
    }

    return oneDecimalBelow (hz, 100.0f) + " Hz";
}

juce::String formatMilliseconds (float ms)
{
    if (! std::isfinite (ms) || ms <= 0.0f)
        return missing;

    return oneDecimalBelow (ms, 10.0f) + " ms";
}

juce::String formatDuration (float seconds)
{
    if (! std::isfinite (seconds) || seconds < 0.0f)
        return missing;

    if (seconds < 60.0f)
        return oneDecimalBelow (seconds, 10.0f) + " s";

    return formatChartNumber (seconds / 60.0f, 1) + " min";
}

juce::String formatPercent (float fraction)
{
    return formatChartNumber (fraction * 100.0f, 1);
}
