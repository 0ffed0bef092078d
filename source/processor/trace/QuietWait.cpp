#include "processor/trace/QuietWait.h"

#include <cmath>

namespace
{
double toDbfs (double amplitude) noexcept
{
    return amplitude > 1.0e-12 ? 20.0 * std::log10 (amplitude) : -240.0;
}

/** The block's peak; a sample that is no finite number counts as full loud, and is told in `notFinite`. */
float peakOf (const juce::AudioBuffer<float>& output, int channels, int numSamples, double& squares, bool& notFinite) noexcept
{
    auto peak = 0.0f;
    notFinite = false;

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* samples = output.getReadPointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto magnitude = std::abs (samples[i]);
            const auto finite = std::isfinite (magnitude);
            notFinite = notFinite || ! finite;
            peak = finite ? juce::jmax (peak, magnitude) : 1.0e30f;
            squares += finite ? (double) magnitude * magnitude : 1.0e30;
        }
    }

    return peak;
}
} // namespace

void QuietWait::begin (double sampleRate) noexcept
{
    rate = sampleRate > 1.0 ? sampleRate : 1.0;
    waiting = true;
    rendered = quietRun = windowSamples = holdSamples = 0;
    windowSquares = 0.0;
    holdPeak = 0.0f;
    holdNotFinite = false;
    windowsTaken = 0;
    result = {};
}

bool QuietWait::takeBlock (const juce::AudioBuffer<float>& output, int channels, int numSamples) noexcept
{
    if (! waiting)
        return true;

    const auto hold = (juce::int64) std::ceil (holdMs * 0.001 * rate);
    channels = juce::jlimit (0, output.getNumChannels(), channels);
    auto squares = 0.0;
    auto notFinite = false;
    const auto peak = peakOf (output, channels, numSamples, squares, notFinite);

    if (rendered == 0)
    {
        result.fromLevelDbfs = toDbfs (peak);
        result.fromNotFinite = notFinite;
        result.carried = result.fromLevelDbfs >= quietDbfs;
    }

    rendered += numSamples;
    quietRun = toDbfs (peak) < quietDbfs ? quietRun + numSamples : 0;

    // The peak over the last hold time, kept by the hold's stretches.
    if (holdSamples >= hold)
        holdPeak = 0.0f, holdSamples = 0, holdNotFinite = false;

    holdPeak = juce::jmax (holdPeak, peak);
    holdNotFinite = holdNotFinite || notFinite;
    holdSamples += numSamples;
    result.endLevelDbfs = toDbfs (holdPeak);
    result.endNotFinite = holdNotFinite;

    windowSquares += squares;
    windowSamples += (juce::int64) numSamples * juce::jmax (1, channels);

    if (windowSamples >= (juce::int64) std::ceil (settleWindowMs * 0.001 * rate) * juce::jmax (1, channels))
    {
        for (int i = settleWindows - 1; i > 0; --i)
            windowsDb[i] = windowsDb[i - 1];

        windowsDb[0] = 0.5 * toDbfs (windowSquares / (double) windowSamples);
        windowsTaken = juce::jmin (settleWindows, windowsTaken + 1);
        windowSquares = 0.0;
        windowSamples = 0;
    }

    // A floor counts only while the output is not quiet, and once the peaks since the last hold
    // time began lie under the floor's limit too: silence itself is steady, and so may be a
    // tail's first stretches.
    if (quietRun >= hold)
        finish (quietWaitQuiet);
    else if (quietRun == 0 && toDbfs (holdPeak) < floorLimitDbfs && hasSettled())
        finish (quietWaitSteady);
    else if ((double) rendered >= limitMs * 0.001 * rate)
        finish (quietWaitNotQuiet);

    return ! waiting;
}

bool QuietWait::hasSettled() const noexcept
{
    if (windowsTaken < settleWindows)
        return false;

    auto lowest = windowsDb[0], highest = windowsDb[0];

    for (const auto db : windowsDb)
        lowest = juce::jmin (lowest, db), highest = juce::jmax (highest, db);

    return highest < floorLimitDbfs && highest - lowest <= settleSpreadDb;
}

void QuietWait::finish (int outcome) noexcept
{
    waiting = false;
    result.outcome = outcome;

    // A wait that did not end quiet is told, however silent its first block was.
    result.carried = result.carried || outcome != quietWaitQuiet;
    result.waitedMs = (double) rendered * 1000.0 / rate;
}
