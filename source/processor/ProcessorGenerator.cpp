// The processor's side of the probe source and the linked pair.
#include "processor/BrivolanAudioProcessor.h"

namespace
{
constexpr int outputModeGenerator = 1;
} // namespace

//==============================================================================
LinkedPair::Owner BrivolanAudioProcessor::linkOwner()
{
    LinkedPair::Owner owner;
    owner.processingLock = &processingLock;
    owner.hostsPluginA = [this]
    { return hostedTargets.hasTarget(); };
    // A new set-up measures afresh: the sequence restarts and the capture is cleared by its counters.
    owner.modeChanged = [this]
    { resetCaptureState(); };
    return owner;
}

//==============================================================================
ProbeSource::Hooks BrivolanAudioProcessor::probeSourceHooks()
{
    ProbeSource::Hooks hooks;
    hooks.traceMode = [this]
    { return getTraceMode(); };
    hooks.now = [this]
    { return nowMs(); };
    hooks.targetActive = [this]
    { return hostedTargets.hasTarget() && ! hostedTargets.isTargetBypassed(); };
    hooks.hostPlaying = [this]
    {
        if (auto* head = getPlayHead())
            if (const auto position = head->getPosition())
                return position->getIsPlaying();
        return false;
    };
    hooks.publish = [this]
    { refreshAndPublish (true); };
    return hooks;
}

//==============================================================================
bool BrivolanAudioProcessor::fullTraceProgramPlays() const noexcept
{
    if (parameterCache.choice (ParameterIndex::traceFocus) == traceFocusParameterProbe)
        return false;

    if (traceRunner.isRunning())
        return true;

    const auto path = juce::jlimit (0, 2, parameterCache.choice (ParameterIndex::tracePath));

    return source.getEffectiveGeneratorType() != generatorOff
           && parameterCache.choice (ParameterIndex::outputMode) == outputModeGenerator
           && (path == tracePathAaxGenerator || path == tracePathAaxRecorder);
}

void BrivolanAudioProcessor::renderGeneratorBlock (int channels, int n) noexcept
{
    generatorBuffer.clear();

    const auto usedChannels = juce::jmin (channels, generatorBuffer.getNumChannels());
    const auto usedSamples = juce::jmin (n, generatorBuffer.getNumSamples());

    if (usedChannels <= 0 || usedSamples <= 0)
        return;

    // What plays is settled once for the block: the parameters, the trace state and the
    // sequence's clock are those of the block's start for each of its samples.
    auto* first = generatorBuffer.getWritePointer (0);

    if (fullTraceProgramPlays())
    {
        for (int i = 0; i < usedSamples; ++i)
            first[i] = traceRunner.nextSample();
    }
    else
    {
        const auto inputs = source.getEffectiveGeneratorInputs (sampleRate);

        for (int i = 0; i < usedSamples; ++i)
            first[i] = source.getGenerator().nextSample (inputs);
    }

    for (int channel = 1; channel < usedChannels; ++channel)
        generatorBuffer.copyFrom (channel, 0, generatorBuffer, 0, 0, usedSamples);
}
