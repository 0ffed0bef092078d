#include "dashboard/ChartValueFormat.h"

#include "numbers/NumberText.h"

#include <cmath>

namespace
{
const juce::String missing ("--");

/** 1 decimal, or whole from 100 up, so that no level or share carries more than three digits. */
juce::String decibelNumber (float value)
{
    return formatFixed (value, std::abs (value) >= 99.95f ? 0 : 1);
}
} // namespace

juce::String formatDb (float value)
{
    return std::isfinite (value) ? decibelNumber (std::abs (value)) + " dB" : missing;
}

juce::String formatSignedDb (float value)
{
    if (! std::isfinite (value))
        return missing;

    const auto text = decibelNumber (value);
    return (value > 0.0f && text != "0.0" ? "+" : "") + text + " dB";
}

juce::String formatDbAdaptive (float value)
{
    // The band box passes values read from the report, which may be missing.
    if (! std::isfinite (value))
        return missing;

    const auto magnitude = std::abs (value);
    const auto decimals = magnitude < 0.01f ? 4 : (magnitude < 0.1f ? 3 : 1);
    return formatFixed (value, decimals) + " dB";
}

juce::String formatFrequency (float hz)
{
    if (! std::isfinite (hz))
        return missing;

    if (std::abs (hz) >= 999.5f)
        return formatSignificant (hz / 1000.0f) + " kHz";

    return formatSignificant (hz) + " Hz";
}

juce::String formatMilliseconds (float ms)
{
    if (! std::isfinite (ms) || ms <= 0.0f)
        return missing;

    return formatSignificant (ms) + " ms";
}

juce::String formatDuration (float seconds)
{
    if (! std::isfinite (seconds) || seconds < 0.0f)
        return missing;

    if (seconds < 59.95f)
        return formatSignificant (seconds) + " s";

    return formatSignificant (seconds / 60.0f) + " min";
}

juce::String formatPercent (float fraction)
{
    return decibelNumber (fraction * 100.0f); // 1 decimal, whole at 100
}
