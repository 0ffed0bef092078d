#include "library/view/FocusedStateTexts.h"

#include "drawing/ChartDrawingRules.h"
#include "drawing/InterfacePalette.h"
#include "library/DiagnosisNumbers.h"
#include "library/LibraryTextNumbers.h"

namespace
{
using diagnosisNumbers::finiteReading;

const juce::String bullet = juce::String::fromUTF8 ("  \xe2\x80\xa2  ");

juce::String fixed (float value, int decimals) { return formatLibraryNumber (value, decimals); }

/** A signed dB figure: 1 decimal, 0 under 0.05 in magnitude, "+" above 0. */
juce::String signedDb (float value) { return formatGainChange (finiteReading (value), 1); }
} // namespace

juce::String dynamicsMetricLine (const LibraryStateEntry& entry)
{
    return "Thresh " + fixed (entry.thresholdEstimateDb, 1) + " dB" + bullet + "Ratio " + fixed (entry.estimatedRatio, 2) + ":1" + bullet
           + "Knee " + fixed (entry.kneeWidthEstimateDb, 1) + " dB" + bullet + "Makeup " + signedDb (entry.makeupGainEstimateDb);
}

juce::String reverbMetricLine (const LibraryStateEntry& entry)
{
    return "Damp " + signedDb (entry.reverbDampingDb) + bullet + "Width " + fixed (entry.stereoWidth, 2);
}

std::array<KeyValueText, 5> reverbValueRows (const LibraryStateEntry& entry)
{
    return { { { "Pre", fixed (entry.reverbPreDelayMs, 2) + " ms", accentCyan },
        { "RT20", fixed (entry.reverbDecay20Ms, 1) + " ms", accentAmber },
        { "RT60", fixed (entry.reverbDecay60Ms, 1) + " ms", accentRed },
        { "Dense", fixed (entry.reverbDensity, 1), textPrimary },
        { "Late", fixed (entry.reverbLateEnergyPercent, 0) + " %", accentViolet } } };
}
