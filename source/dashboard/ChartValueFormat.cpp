#include "dashboard/ChartValueFormat.h"

#include "numbers/NumberText.h"

#include <cmath>

namespace
{
const juce::String missing ("--");

/** About three significant digits, to a hundredth of a dB at the finest: 12.7, 4.1, 0.55, 0. */
juce::String decibelNumber (float value)
{
    return formatCompact (value, 3, 2);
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
    return (value > 0.0f && text != "0" ? "+" : "") + text + " dB";
}

juce::String formatSignedDbfs (float value)
{
    return std::isfinite (value) ? formatSignedDb (value) + "FS" : missing;
}

juce::String formatDbAdaptive (float value)
{
    // The value boxes pass values read from the report, which may be missing.
    return std::isfinite (value) ? decibelNumber (value) + " dB" : missing;
}

juce::String formatFrequency (float hz)
{
    if (! std::isfinite (hz))
        return missing;

    if (std::abs (hz) >= 999.5f)
        return formatSignificant (hz / 1000.0f) + " kHz";

    return formatSignificant (hz, 3, 2) + " Hz";
}

juce::String formatRatio (float ratio)
{
    return std::isfinite (ratio) ? formatSignificant (ratio, 3, 2) + ":1" : missing;
}

juce::String formatMilliseconds (float ms)
{
    // 0 ms is a measured time like any other; a microsecond is the finest one worth a digit.
    return std::isfinite (ms) ? formatSignificant (ms, 3, 3) + " ms" : missing;
}

juce::String formatDuration (float seconds)
{
    if (! std::isfinite (seconds) || seconds < 0.0f)
        return missing;

    // The time left of a chapter is a difference of progress figures: what is under a hundredth is their rounding.
    if (seconds < 59.95f)
        return formatSignificant (seconds, 3, 2) + " s";

    return formatSignificant (seconds / 60.0f) + " min";
}

juce::String formatPercent (float fraction)
{
    const auto percent = fraction * 100.0f;
    return formatFixed (percent, std::abs (percent) >= 99.95f ? 0 : 1); // 1 decimal, whole at 100
}

juce::String orNotMeasured (float value, const juce::String& text)
{
    return std::isfinite (value) ? text : notMeasured;
}
