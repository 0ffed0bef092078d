// The audio callback: routing of the probe, the input and plug-ins A and B, and their costs.
#include "processor/BrivolanAudioProcessor.h"
#include "processor/HostedBuses.h"

namespace
{
constexpr int reservedRoutingChannels = 8;

float inputLevelDb (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto channels = buffer.getNumChannels();

    if (channels == 0 || numSamples <= 0)
        return -120.0f;

    double sum = 0.0;

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);

        for (int i = 0; i < numSamples; ++i)
            sum += (double) samples[i] * samples[i];
    }

    const auto rms = std::sqrt (sum / (double) (channels * numSamples));
    return (float) juce::jmax (-120.0, 20.0 * std::log10 (juce::jmax (rms, 1.0e-9)));
}
} // namespace

//==============================================================================
void BrivolanAudioProcessor::reserveRoutingBuffers (int samples)
{
    const auto channels = hostedTargets.channelsToReserve (reservedRoutingChannels);

    for (auto* buffer : { &inputCopy, &referenceCopy, &generatorBuffer, &pluginABuffer, &pluginBBuffer })
        reserveBuffer (*buffer, channels, samples);

    hostedTargets.reserveScratch (channels, samples);

    comparePaths.reserve (channels, samples);
}

const juce::AudioBuffer<float>& BrivolanAudioProcessor::bufferFor (RoutedSignal signal) const noexcept
{
    switch (signal)
    {
        case RoutedSignal::generator: return generatorBuffer;
        case RoutedSignal::reference: return referenceCopy;
        case RoutedSignal::input:
        default: return inputCopy;
    }
}

RoutingState BrivolanAudioProcessor::currentRoutingState() const noexcept
{
    RoutingState state;
    state.traceMode = getTraceMode();
    state.paused = source.getSequence().isPaused();
    state.outputMode = juce::jlimit (0, 1, parameterCache.choice (ParameterIndex::outputMode));
    state.referenceSource = juce::jlimit (0, 2, parameterCache.choice (ParameterIndex::referenceSource));
    state.measuredSource = juce::jlimit (0, 2, parameterCache.choice (ParameterIndex::measuredSource));
    state.pluginARuns = hostedTargets.target().get() != nullptr && ! hostedTargets.isTargetBypassed();
    return state;
}

void BrivolanAudioProcessor::outputSafeBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    // The state is being replaced: pass the dry input where the routing passes input through, else silence.
    if (passesInputWhenBusy.load())
    {
        for (int channel = getMainBusNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
            buffer.clear (channel, 0, buffer.getNumSamples());
    }
    else
    {
        buffer.clear();
    }
}

//==============================================================================
void BrivolanAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const TraceFolderWriter::ScopedAudioThread audioThread; // publishes from here leave their files pending

    // Stamped before the lock is tried: a host that only gets safe blocks is still calling back,
    // and the offline render holds back for it.
    lastAudioCallbackMs = nowMs();
    const juce::ScopedTryLock tryLock (processingLock);

    if (! tryLock.isLocked())
    {
        safeBlocks.fetch_add (1, std::memory_order_relaxed);
        outputSafeBlock (buffer);
        return;
    }

    const auto n = buffer.getNumSamples();
    const AnalysisIntake::CallbackBlock inBlock (analysisIntake); // the intake's publish waits for the block's end

    // Read once: a block either plays and captures its stretch of a trace, or neither.
    const auto frozen = parameterCache.flag (ParameterIndex::freeze);

    // Bus views of the host's buffer.
    auto in = getBusBuffer (buffer, true, 0);
    auto out = getBusBuffer (buffer, false, 0);
    const auto hasReference = getBusCount (true) >= 2 && getBus (true, 1)->getNumberOfChannels() > 0;
    const auto ref = hasReference ? getBusBuffer (buffer, true, 1) : juce::AudioBuffer<float>();

    const auto c = juce::jmax (1, in.getNumChannels(), ref.getNumChannels(), out.getNumChannels());
    resizeInternalBuffers (c, n);

    inputCopy.clear();
    referenceCopy.clear();

    for (int channel = 0; channel < in.getNumChannels(); ++channel)
        inputCopy.copyFrom (channel, 0, in, channel, 0, n);

    const auto& referenceSource = hasReference ? ref : inputCopy;
    for (int channel = 0; channel < juce::jmin (referenceSource.getNumChannels(), referenceCopy.getNumChannels()); ++channel)
        referenceCopy.copyFrom (channel, 0, referenceSource, channel, 0, n);

    linkedPair.heartbeatAndUpdate();
    source.updatePauseState (inputLevelDb (inputCopy, n));
    if (getTraceMode() != traceModeNone)
        source.updateSequenceCompletion();

    // A trace that can no longer be captured through A stops before it plays another sample.
    traceRunner.stopIfItCannotGoOn (frozen);

    renderGeneratorBlock (c, n);

    const auto routing = currentRoutingState();
    auto* pluginA = hostedTargets.target().get();
    auto* pluginB = hostedTargets.compare().get();

    out.clear();

    auto k = juce::jmax (out.getNumChannels(), 2);
    if (pluginA != nullptr)
        k = juce::jmax (k, pluginA->getTotalNumInputChannels(), pluginA->getTotalNumOutputChannels());

    shapeBuffer (pluginABuffer, k, n);
    const auto& input = bufferFor (pluginAInputSignal (routing));

    // A running A hears the source on its main input only; A's unprocessed input, which the
    // host hears while A is absent or bypassed, carries the source on every channel.
    if (routing.pluginARuns)
        feedMainInput (pluginABuffer, input, mainInputChannels (*pluginA), n);
    else
        copySelectedChannels (pluginABuffer, input, n);

    if (pluginB != nullptr)
    {
        const auto needB = juce::jmax (pluginB->getTotalNumInputChannels(), pluginB->getTotalNumOutputChannels());
        shapeBuffer (pluginBBuffer, juce::jmax (k, needB), n);
        feedMainInput (pluginBBuffer, input, mainInputChannels (*pluginB), n);
    }

    const auto blockMs = (n > 0 && sampleRate > 0.0) ? n * 1000.0 / sampleRate : 0.0;

    const auto t0 = nowMs();
    if (routing.pluginARuns)
        hostedTargets.renderInPreparedPieces (*pluginA, pluginABuffer, midi);
    costA.update (nowMs() - t0, blockMs, routing.pluginARuns);
    lastBlockSamples = n;

    if (pluginB != nullptr)
    {
        const auto t2 = nowMs();
        hostedTargets.renderInPreparedPieces (*pluginB, pluginBBuffer, midi);
        costB.update (nowMs() - t2, blockMs, true);
    }
    else
    {
        costB.decay();
    }

    // What A gives is its main output bus; other outputs and a side-chain's channels are not listened to.
    auto outputA = mainOutputOf (pluginABuffer, routing.pluginARuns ? mainOutputChannels (*pluginA) : pluginABuffer.getNumChannels(), n);
    copySelectedChannels (out, outputA, n);

    if (outputIsSilenced (routing))
        out.clear();

    for (int channel = getTotalNumOutputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, n);

    passesInputWhenBusy = getTraceMode() == traceModeNone || (getTraceMode() == traceModeHosted && routing.paused);

    if (frozen)
        return;

    const auto& reference = bufferFor (analysisReferenceSignal (routing));
    const auto& measured = routing.pluginARuns ? outputA : bufferFor (analysisMeasuredSignal (routing));
    analysisIntake.ingestObservedBlock (reference, measured);

    updateComparePaths (reference, outputA, n);

    // A build at display rate, not on every block; a trace whose program has played completes at once.
    if (traceRunner.isCompletionDue())
        publisher.publish (true);
    else
        publisher.publishIfDue();
}

void BrivolanAudioProcessor::updateComparePaths (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& outputA, int n)
{
    auto* pluginB = hostedTargets.compare().get();

    if (pluginB == nullptr)
    {
        comparePaths.clear();
        return;
    }

    const auto outputB = mainOutputOf (pluginBBuffer, mainOutputChannels (*pluginB), n);

    ComparePathSettings settings;
    settings.sampleRate = sampleRate;
    settings.generatorType = source.getEffectiveGeneratorType();
    settings.generatorFrequencyHz = source.getEffectiveGeneratorFrequency();
    settings.phaseUnwrap = parameterCache.flag (ParameterIndex::phaseUnwrap);
    settings.phaseNormalize = parameterCache.flag (ParameterIndex::phaseNormalize);
    settings.magnitudeSmoothing = parameterCache.choice (ParameterIndex::magnitudeSmoothing);
    settings.precisionHarmonics = parameterCache.flag (ParameterIndex::precisionHarmonics);

    // The names are shared, not copied: nothing allocates.
    ComparePathSource pathB;
    pathB.pluginName = hostedTargets.compare().getName();
    pathB.pluginMaker = hostedTargets.compare().getMaker();
    pathB.processMs = costB.processMs;
    pathB.peakMs = costB.peakMs;
    pathB.cpuPercent = costB.cpuPercent;
    pathB.blockSize = n;
    const auto latencyOfB = pluginB->getLatencySamples();
    pathB.latencyMs = latencyOfB > 0 && sampleRate > 0.0 ? (float) (latencyOfB * 1000.0 / sampleRate) : 0.0f;

    // Measured by the next build; a new B's first block builds at once.
    if (comparePaths.takeBlock (settings, pathB, reference, outputA, outputB, n))
        publisher.bringNextBuildForward();
}
