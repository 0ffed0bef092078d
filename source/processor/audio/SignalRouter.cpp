/*
 * Routes each audio block. takeHostInput copies the host's input and reference into owned work
 * buffers. routeThroughTargets then asks OutputFade for the routing to render, renders the probe
 * to suit it, feeds and times A and B, and writes the faded host output. The analysis accessors
 * afterwards read the views that block left (referenceOfA, outputOfA) and the routing it chose.
 * reserve() grows every work buffer ahead of time, so the callback only reshapes them within
 * storage they already hold. outputSafeBlock, outputBypassBlock and the compare-path functions
 * give the host or the compare paths a block without routing a new one.
 */
#include "processor/audio/SignalRouter.h"

#include "processor/PluginParameters.h"
#include "processor/audio/CallbackMeter.h"
#include "processor/audio/ComparePaths.h"
#include "processor/hosting/HostedBuses.h"
#include "processor/hosting/HostedTargets.h"
#include "processor/link/LinkedPair.h"
#include "processor/mapping/ParameterProbeEngine.h"
#include "processor/probe/ProbeSource.h"
#include "processor/snapshot/SnapshotPublisher.h"
#include "processor/trace/FullTraceRunner.h"

#include <array>

namespace
{
// The routing's own channel need, handed to channelsToReserve; the count actually reserved is
// whatever HostedTargets returns for it.
constexpr int reservedRoutingChannels = 8;
// The Output Mode choice that plays the generator, the same value 1 that pluginAInputSignal treats
// as feeding A the generator.
constexpr int outputModeGenerator = 1;
} // namespace

//==============================================================================
void SignalRouter::reserve (int samples)
{
    const auto channels = engines.hostedTargets.channelsToReserve (reservedRoutingChannels);

    // reserveBuffer grows each buffer to channels x samples and shrinks it back without freeing,
    // so the shapes the callback sees stay the same while later reshapes within that size allocate
    // nothing.
    for (auto* buffer : { &inputCopy, &referenceCopy, &generatorBuffer, &pluginABuffer, &pluginBBuffer })
        reserveBuffer (*buffer, channels, samples);

    engines.hostedTargets.reserveScratch (channels, samples);

    engines.comparePaths.reserve (channels, samples);
}

void SignalRouter::resizeWorkBuffers (int channels, int samples)
{
    // At least 1 x 1, so a block of zero channels or samples still leaves valid buffers;
    // renderProbeBlock then clamps its work to what it asked for.
    const auto wantedChannels = juce::jmax (1, channels);
    const auto wantedSamples = juce::jmax (1, samples);

    // Only the three block copies; A's and B's buffers are shaped per block. Content is not kept,
    // since every caller clears or overwrites right after.
    for (auto* buffer : { &inputCopy, &referenceCopy, &generatorBuffer })
        if (buffer->getNumChannels() != wantedChannels || buffer->getNumSamples() != wantedSamples)
            buffer->setSize (wantedChannels, wantedSamples, false, false, true);
}

void SignalRouter::release()
{
    // setSize(0, 0) without avoidReallocating frees the storage; buffers already empty are
    // skipped.
    for (auto* buffer : { &inputCopy, &referenceCopy, &generatorBuffer })
        if (buffer->getNumChannels() > 0 || buffer->getNumSamples() > 0)
            buffer->setSize (0, 0);
}

//==============================================================================
bool SignalRouter::fullTraceProgramPlays() const noexcept
{
    const auto& parameters = engines.parameterCache;

    // The parameter-probe focus never plays the trace program, even while the runner is running.
    if (parameters.choice (ParameterIndex::traceFocus) == traceFocusParameterProbe)
        return false;

    if (engines.traceRunner.isRunning())
        return true;

    // The path choice is clamped to 0..2 before it is compared.
    const auto path = juce::jlimit (0, 2, parameters.choice (ParameterIndex::tracePath));

    // With no trace running, the program still plays when the generator is on, Output Mode is the
    // generator and the path is one of the two AAX paths.
    return engines.probeSource.getEffectiveGeneratorType() != generatorOff
           && parameters.choice (ParameterIndex::outputMode) == outputModeGenerator
           && (path == tracePathAaxGenerator || path == tracePathAaxRecorder);
}

const juce::AudioBuffer<float>& SignalRouter::renderProbe (int channels, int n)
{
    return renderProbeBlock (channels, n, ProbeBlock::inForce);
}

const juce::AudioBuffer<float>& SignalRouter::renderProbeBlock (int channels, int n, ProbeBlock kind)
{
    resizeWorkBuffers (channels, n);
    generatorBuffer.clear();

    const auto usedChannels = juce::jmin (channels, generatorBuffer.getNumChannels());
    const auto usedSamples = juce::jmin (n, generatorBuffer.getNumSamples());

    // held returns the cleared buffer: the probe is silent while what the host heard fades out,
    // and the generator is not called, so it does not advance.
    if (usedChannels <= 0 || usedSamples <= 0 || kind == ProbeBlock::held)
        return generatorBuffer;

    // What plays is settled once for the block: the parameters, the trace state and the
    // sequence's clock are those of the block's start for each of its samples.
    auto* first = generatorBuffer.getWritePointer (0);

    if (fullTraceProgramPlays())
    {
        for (int i = 0; i < usedSamples; ++i)
            first[i] = engines.traceRunner.nextSample();
    }
    else
    {
        // Only inForce re-reads the generator's inputs; asBefore reuses probeInputs from the last
        // block, so a probe fading out keeps the settings it had.
        if (kind == ProbeBlock::inForce)
            probeInputs = engines.probeSource.getEffectiveGeneratorInputs (engines.sampleRate);

        auto& generator = engines.probeSource.getGenerator();

        for (int i = 0; i < usedSamples; ++i)
            first[i] = generator.nextSample (probeInputs);
    }

    // The probe is mono: channel 0 is rendered once and copied into every other used channel.
    for (int channel = 1; channel < usedChannels; ++channel)
        generatorBuffer.copyFrom (channel, 0, generatorBuffer, 0, 0, usedSamples);

    return generatorBuffer;
}

//==============================================================================
void SignalRouter::takeHostInput (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& reference, int outChannels)
{
    blockSamples = in.getNumSamples();
    // As wide as the widest of input, reference and output and at least 1, so every later copy
    // into the outputs finds a source channel.
    blockChannels = juce::jmax (1, in.getNumChannels(), reference.getNumChannels(), outChannels);
    resizeWorkBuffers (blockChannels, blockSamples);

    // Cleared first, so channels beyond the host's input stay silent instead of holding an earlier
    // block.
    inputCopy.clear();
    referenceCopy.clear();

    for (int channel = 0; channel < in.getNumChannels(); ++channel)
        inputCopy.copyFrom (channel, 0, in, channel, 0, blockSamples);

    // With no reference bus, the reference is the input copy, including its silent padding
    // channels.
    const auto& referenceSource = reference.getNumChannels() > 0 ? reference : inputCopy;
    for (int channel = 0; channel < juce::jmin (referenceSource.getNumChannels(), referenceCopy.getNumChannels()); ++channel)
        referenceCopy.copyFrom (channel, 0, referenceSource, channel, 0, blockSamples);
}

float SignalRouter::inputLevelDb() const noexcept
{
    const auto channels = inputCopy.getNumChannels();

    if (channels == 0 || blockSamples <= 0)
        return -120.0f;

    // Four running sums: one alone waits on each addition before the next.
    std::array<double, 4> sums {};

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* samples = inputCopy.getReadPointer (channel);

        // i & 3 spreads consecutive samples over the four sums; sample 5, for example, goes into
        // sums[1].
        for (int i = 0; i < blockSamples; ++i)
            sums[(size_t) (i & 3)] += (double) samples[i] * samples[i];
    }

    const auto sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    // The mean runs over every channel of the copy, padding included; a full-scale sine on each
    // channel gives an RMS near 0.707, about -3 dB.
    const auto rms = std::sqrt (sum / (double) (channels * blockSamples));
    // The 1e-9 floor keeps log10 finite on silence, where it gives -180 dB before the clamp to
    // -120.
    return (float) juce::jmax (-120.0, 20.0 * std::log10 (juce::jmax (rms, 1.0e-9)));
}

RoutingState SignalRouter::currentRoutingState() const noexcept
{
    const auto& parameters = engines.parameterCache;
    RoutingState state;
    state.traceMode = engines.linkedPair.getMode();
    state.paused = engines.probeSource.getSequence().isPaused();
    // The choices are clamped to the ranges the routing functions switch on.
    state.outputMode = juce::jlimit (0, 1, parameters.choice (ParameterIndex::outputMode));
    state.referenceSource = juce::jlimit (0, 2, parameters.choice (ParameterIndex::referenceSource));
    state.measuredSource = juce::jlimit (0, 2, parameters.choice (ParameterIndex::measuredSource));
    // A counts as running only when loaded and not bypassed in HostedTargets; otherwise its input
    // is passed on unprocessed.
    state.pluginARuns = engines.hostedTargets.target().get() != nullptr && ! engines.hostedTargets.isTargetBypassed();
    state.schedulePlays = engines.probeSource.linkedSchedulePlays();
    return state;
}

const juce::AudioBuffer<float>& SignalRouter::bufferFor (RoutedSignal signal) const noexcept
{
    switch (signal)
    {
        case RoutedSignal::generator: return generatorBuffer;
        case RoutedSignal::reference: return referenceCopy;
        case RoutedSignal::input:
        // Any other signal falls back to the input copy.
        default: return inputCopy;
    }
}

void SignalRouter::routeThroughTargets (juce::AudioBuffer<float>& out, juce::MidiBuffer& midi, bool hostBypasses)
{
    const auto n = blockSamples;

    auto& targets = engines.hostedTargets;
    auto* pluginA = targets.target().get();

    // A switch of what the host hears waits until the output has faded out of the routing in force.
    routing = fade.routingFor (currentRoutingState(), pluginA != nullptr ? pluginA->getLatencySamples() : 0, hostBypasses);
    // This comes after routingFor, because probeWaits and fadesProbeOut read the state that call
    // just set: held while the old signal fades out before the probe, asBefore while the probe
    // itself fades out.
    renderProbeBlock (blockChannels, n, fade.probeWaits() ? ProbeBlock::held : fade.fadesProbeOut() ? ProbeBlock::asBefore
                                                                                                    : ProbeBlock::inForce);
    auto* pluginB = targets.compare().get();

    out.clear();

    // At least two channels, and as wide as A's buses when A is loaded, so A's render sees every
    // channel it declares.
    auto k = juce::jmax (out.getNumChannels(), 2);
    if (pluginA != nullptr)
        k = juce::jmax (k, pluginA->getTotalNumInputChannels(), pluginA->getTotalNumOutputChannels());

    shapeBuffer (pluginABuffer, k, n);
    // A's input follows the routing the fade chose, which can lag the parameters as they stand
    // now.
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
        // B's buffer is at least as wide as A's, so B gets the same channel layout of the input.
        shapeBuffer (pluginBBuffer, juce::jmax (k, needB), n);
        feedMainInput (pluginBBuffer, input, mainInputChannels (*pluginB), n);
    }

    const auto blockMs = blockDurationMs (n, engines.sampleRate);
    auto& meter = engines.meter;

    // The render is timed even when A does not run; update's counts flag then reports it as zero
    // load, so A's CPU meter falls toward zero.
    const auto t0 = meter.now();
    if (routing.pluginARuns)
        targets.renderInPreparedPieces (*pluginA, pluginABuffer, midi);
    meter.costOfA().update (meter.now() - t0, blockMs, routing.pluginARuns);
    meter.setLastBlockSamples (n);

    if (pluginB != nullptr)
    {
        const auto t2 = meter.now();
        targets.renderInPreparedPieces (*pluginB, pluginBBuffer, midi);
        meter.costOfB().update (meter.now() - t2, blockMs, true);
    }
    else
    {
        // Without B, its meters decay toward zero instead of holding their last values.
        meter.costOfB().decay();
    }

    // What A gives is its main output bus; other outputs and a side-chain's channels are not listened to.
    outputOfA = mainOutputOf (pluginABuffer, routing.pluginARuns ? mainOutputChannels (*pluginA) : pluginABuffer.getNumChannels(), n);
    // Every output channel is filled; outputs wider than A's repeat A's last channel.
    copySelectedChannels (out, outputOfA, n);

    const auto& reference = bufferFor (analysisReferenceSignal (routing));
    // The reference is trimmed to the channels A's main input took, so reference and measured line
    // up channel for channel.
    referenceOfA = referenceAsFed (reference, routing.pluginARuns ? mainInputChannels (*pluginA) : reference.getNumChannels(), n);

    // During a running hosted trace, or the linked recorder's schedule, the host hears nothing,
    // though A and B have run and the analysis views are filled.
    if (outputIsSilenced (routing))
        out.clear();

    // The host's bypass, fading out: its input as the framework's bypass passes it (none on outputs beyond the input's).
    if (fade.bypassedInForce())
        for (int channel = 0; channel < out.getNumChannels(); ++channel)
            out.copyFrom (channel, 0, inputCopy, juce::jmin (channel, inputCopy.getNumChannels() - 1), 0, n);

    // The gain is applied last, so it scales whatever this block left in out: A's output, silence
    // or the bypassed input.
    fade.apply (out, n, engines.sampleRate);

    // Kept for outputSafeBlock: when the lock is busy, the host keeps its input only if this block
    // was heard as its own audio.
    passesInputWhenBusy = heardSignalOf (routing) == heardHostAudio;
}

const juce::AudioBuffer<float>& SignalRouter::analysisReference() const noexcept
{
    return referenceOfA;
}

bool SignalRouter::analysisReferenceIsProbe() const noexcept
{
    return analysisReferenceSignal (routing) == RoutedSignal::generator;
}

bool SignalRouter::analysisProbeReachesMeasured() const noexcept
{
    // The linked roles measure across the pair, where the partner's probe is what is heard.
    if (routing.traceMode != traceModeHosted || analysisReferenceSignal (routing) != RoutedSignal::generator)
        return true;

    // With A running, the measured signal is A's output, so the probe reaches it only if A was fed
    // the probe; without A, it is what measuredSource names.
    const auto measuredSignal = routing.pluginARuns ? pluginAInputSignal (routing) : analysisMeasuredSignal (routing);
    return measuredSignal == RoutedSignal::generator;
}

const juce::AudioBuffer<float>& SignalRouter::analysisMeasured() const noexcept
{
    return routing.pluginARuns ? outputOfA : bufferFor (analysisMeasuredSignal (routing));
}

void SignalRouter::feedComparePathsOfBlock()
{
    // The full routed reference buffer, not referenceOfA's view trimmed to A's main input.
    feedComparePaths (bufferFor (analysisReferenceSignal (routing)), outputOfA, blockSamples);
}

void SignalRouter::outputSafeBlock (juce::AudioBuffer<float>& buffer, int mainInputChannels) const noexcept
{
    // The state is being replaced: pass the dry input where the routing passes input through, else
    // silence. An output faded out, or fading out for a trace, stays silent. Before the first
    // routed block nothing has faded: the host hears its input, as that block goes on to pass it.
    const auto inputHeard = ! fade.isHoldingSilent() && (! fade.hasStarted() || ! fade.isSilent());

    // The main input channels are left as the host's buffer holds them; only the channels beyond
    // them are cleared.
    if (passesInputWhenBusy.load() && inputHeard)
    {
        for (int channel = mainInputChannels; channel < buffer.getNumChannels(); ++channel)
            buffer.clear (channel, 0, buffer.getNumSamples());
    }
    else
    {
        buffer.clear();
    }
}

void SignalRouter::outputBypassBlock (juce::AudioBuffer<float>& buffer, bool traceRuns) noexcept
{
    // traceRuns is passed on so the fade can choose between switching at once and fading in.
    fade.applyBypass (buffer, buffer.getNumSamples(), engines.sampleRate, traceRuns);
}

//==============================================================================
void SignalRouter::renderCompareOnProbe (const juce::AudioBuffer<float>& probe, int channels, int n)
{
    auto* pluginB = engines.hostedTargets.compare().get();

    if (pluginB == nullptr)
        return;

    // The widest of the probe and B's buses; avoidReallocating keeps the storage that reserve
    // gave.
    pluginBBuffer.setSize (juce::jmax (channels, pluginB->getTotalNumInputChannels(), pluginB->getTotalNumOutputChannels()), n, false, false, true);
    feedMainInput (pluginBBuffer, probe, mainInputChannels (*pluginB), n);

    // A local, empty MIDI buffer: B gets no MIDI in the probe cycle.
    juce::MidiBuffer midi;
    auto& meter = engines.meter;
    const auto startB = meter.now();
    ParameterProbeEngine::renderInPreparedPieces (*pluginB, pluginBBuffer, midi);
    meter.costOfB().update (meter.now() - startB, blockDurationMs (n, engines.sampleRate), true);
}

void SignalRouter::feedComparePaths (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& outputA, int n)
{
    const auto& compare = engines.hostedTargets.compare();
    auto* pluginB = compare.get();

    if (pluginB == nullptr)
    {
        // Without B, the compare paths are emptied so they keep no earlier B's result.
        engines.comparePaths.clear();
        return;
    }

    // A view of B's main output in pluginBBuffer, which holds whichever of routeThroughTargets or
    // renderCompareOnProbe rendered B last.
    const auto outputB = mainOutputOf (pluginBBuffer, mainOutputChannels (*pluginB), n);
    const auto& parameters = engines.parameterCache;
    const auto sampleRate = engines.sampleRate;

    ComparePathSettings settings;
    settings.sampleRate = sampleRate;
    settings.generatorType = engines.probeSource.getEffectiveGeneratorType();
    settings.generatorFrequencyHz = engines.probeSource.getEffectiveGeneratorFrequency();
    settings.phaseUnwrap = parameters.flag (ParameterIndex::phaseUnwrap);
    settings.phaseNormalize = parameters.flag (ParameterIndex::phaseNormalize);
    settings.magnitudeSmoothing = parameters.choice (ParameterIndex::magnitudeSmoothing);
    settings.precisionHarmonics = parameters.flag (ParameterIndex::precisionHarmonics);

    // The names are shared, not copied: nothing allocates.
    const auto& costB = engines.meter.costOfB();
    ComparePathSource pathB;
    pathB.pluginName = compare.getName();
    pathB.pluginMaker = compare.getMaker();
    pathB.processMs = costB.processMs;
    pathB.peakMs = costB.peakMs;
    pathB.cpuPercent = costB.cpuPercent;
    pathB.blockSize = n;
    const auto latencyOfB = pluginB->getLatencySamples();
    // 480 samples of latency at 48000 Hz give 10 ms; it is zero with no latency or no sample rate
    // yet.
    pathB.latencyMs = latencyOfB > 0 && sampleRate > 0.0 ? (float) (latencyOfB * 1000.0 / sampleRate) : 0.0f;

    // Measured by the next build; a new B's first block builds at once.
    if (engines.comparePaths.takeBlock (settings, pathB, reference, outputA, outputB, n))
        engines.publisher.bringNextBuildForward();
}
