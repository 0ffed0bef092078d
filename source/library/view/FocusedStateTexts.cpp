/*
 * Builds the number text of the focused dynamics and reverb views from one state entry. Each
 * figure is tested by its attribute name with holdsFigure and is left out when the entry lacks it.
 * The metric lines join the figures they keep with a bullet separator, and the reverb rows keep
 * their table order. Numbers go through the library's formatting helpers, with one signed-dB form
 * for gain-like figures.
 */
#include "library/view/FocusedStateTexts.h"

#include "drawing/InterfacePalette.h"
#include "library/DiagnosisNumbers.h"
#include "library/LibraryTextNumbers.h"
#include "library/MeasuredFigures.h"

#include <tuple>

namespace
{
using diagnosisNumbers::finiteReading;

// Separator between the figures of a metric line.
const juce::String bullet = juce::String::fromUTF8 ("  \xe2\x80\xa2  ");

juce::String fixed (float value, int decimals) { return formatLibraryNumber (value, decimals); }

/** A signed dB figure: 1 decimal, 0 under 0.05 in magnitude, "+" above 0. */
juce::String signedDb (float value) { return formatLibraryGainChange (value, 1); }
} // namespace

juce::String dynamicsMetricLine (const LibraryStateEntry& entry)
{
    juce::StringArray parts;

    // The threshold is also left out at or below −114 dB, judged on its finite reading: a stored
    // −120 is dropped, and −20 prints as "Thresh -20.0 dB".
    if (holdsFigure (entry, "thresholdEstimateDb") && finiteReading (entry.thresholdEstimateDb) > -114.0f)
        parts.add ("Thresh " + fixed (entry.thresholdEstimateDb, 1) + " dB");

    if (holdsFigure (entry, "estimatedRatio"))
        parts.add ("Ratio " + fixed (entry.estimatedRatio, 2) + ":1");

    if (holdsFigure (entry, "kneeWidthEstimateDb"))
        parts.add ("Knee " + fixed (entry.kneeWidthEstimateDb, 1) + " dB");

    if (holdsFigure (entry, "makeupGainEstimateDb"))
        parts.add ("Makeup " + signedDb (entry.makeupGainEstimateDb));

    return parts.joinIntoString (bullet);
}

juce::String reverbMetricLine (const LibraryStateEntry& entry)
{
    juce::StringArray parts;

    if (holdsFigure (entry, "reverbDampingDb"))
        parts.add ("Damp " + signedDb (entry.reverbDampingDb));

    if (holdsFigure (entry, "stereoWidth"))
        parts.add ("Width " + fixed (entry.stereoWidth, 2));

    return parts.joinIntoString (bullet);
}

std::vector<KeyValueText> reverbValueRows (const LibraryStateEntry& entry)
{
    // Each attribute name is paired with a ready-built row, so all five values are formatted even
    // when some are dropped.
    const std::tuple<const char*, KeyValueText> rows[] {
        { "reverbPreDelayMs", { "Pre", fixed (entry.reverbPreDelayMs, 2) + " ms", accentCyan } },
        // The noise burst's time to fall 20 dB (short enough for the narrowest view), and the dashboard's RT-like decay.
        { "reverbDecay20Ms", { "-20 dB", fixed (entry.reverbDecay20Ms, 1) + " ms", accentAmber } },
        { "reverbDecay60Ms", { "RT-like", fixed (entry.reverbDecay60Ms, 1) + " ms", accentRed } },
        { "reverbDensity", { "Dense", fixed (entry.reverbDensity, 1), textPrimary } },
        { "reverbLateEnergyPercent", { "Late", formatPlainLibraryNumber (entry.reverbLateEnergyPercent) + " %", accentViolet } },
    };

    std::vector<KeyValueText> held;

    // Rows whose attribute the entry holds are kept in table order.
    for (const auto& [attribute, row] : rows)
        if (holdsFigure (entry, attribute))
            held.push_back (row);

    return held;
}
