// The compare paths' intake on the audio thread and their measurement at display rate.
#include "processor/audio/ComparePaths.h"

#include "processor/audio/SignalRouting.h"

namespace
{
/** Copies the first `samples` of every channel of `source`, reshaping `held` without giving storage back. */
void hold (juce::AudioBuffer<float>& held, const juce::AudioBuffer<float>& source, int samples) noexcept
{
    shapeBuffer (held, juce::jmax (1, source.getNumChannels()), samples);
    held.clear();

    for (int channel = 0; channel < source.getNumChannels(); ++channel)
        held.copyFrom (channel, 0, source, channel, 0, samples);
}
} // namespace

void ComparePaths::reserve (int channels, int samples)
{
    for (auto* buffer : { &heldReference, &heldB, &heldDifference })
        reserveBuffer (*buffer, channels, samples);
}

void ComparePaths::restart (const juce::String& pluginBName)
{
    labelB = pluginBName.isEmpty() ? juce::String ("Plugin B") : "B: " + pluginBName;
    labelDifference = pluginBName.isEmpty() ? juce::String ("Serial Diff") : "Diff: A vs " + pluginBName;
    analysis.reset();
    clear();
}

void ComparePaths::clear() noexcept
{
    blockHeld = false;

    // Called on every block without B: the results are large, so they are reset once.
    if (measured)
    {
        resultB = CompareTraceResult {};
        resultDifference = CompareTraceResult {};
        measured = false;
    }
}

bool ComparePaths::takeBlock (const ComparePathSettings& settings,
    const ComparePathSource& sourceOfB,
    const juce::AudioBuffer<float>& reference,
    const juce::AudioBuffer<float>& outputA,
    const juce::AudioBuffer<float>& outputB,
    int n) noexcept
{
    hold (heldReference, reference, n);
    hold (heldB, outputB, n);

    shapeBuffer (heldDifference, juce::jmax (1, outputA.getNumChannels(), outputB.getNumChannels()), n);
    heldDifference.clear();
    addSelectedChannels (heldDifference, outputA, n, 1.0f);
    addSelectedChannels (heldDifference, outputB, n, -1.0f);

    heldSettings = settings;
    heldSourceOfB = sourceOfB; // the labels are shared, not copied
    blockHeld = true;

    // Every block joins the paths' last samples and moves a sweep's curves, whether or not a build measures it.
    analysis.takeBlock (ComparePathAnalysis::pluginBPath, settings, heldReference, heldB);
    analysis.takeBlock (ComparePathAnalysis::differencePath, settings, heldReference, heldDifference);

    return ! resultB.valid;
}

void ComparePaths::measureHeldBlock (float levelOfADb) noexcept
{
    if (! blockHeld)
        return;

    blockHeld = false;
    measured = true;

    auto source = heldSourceOfB;
    source.label = labelB;
    analysis.analyseComparePath (ComparePathAnalysis::pluginBPath, heldSettings, source, heldReference, heldB, resultB, true);

    source.label = labelDifference;
    source.processMs = source.peakMs = source.cpuPercent = source.latencyMs = 0.0f;
    analysis.analyseComparePath (ComparePathAnalysis::differencePath, heldSettings, source, heldReference, heldDifference, resultDifference, true);

    resultDifference.relativeDifferenceDb = relativeDifferenceDb (levelOfADb, resultB.measuredRmsDb, resultDifference.measuredRmsDb);
}
