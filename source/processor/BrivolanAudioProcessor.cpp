#include "processor/BrivolanAudioProcessor.h"

#include "editor/BrivolanAudioProcessorEditor.h"
#include "processor/BusLayoutRules.h"
#include "processor/SavedState.h"

#include <atomic>

BrivolanAudioProcessor::BrivolanAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                          .withInput ("Reference", juce::AudioChannelSet::stereo(), false))
    , parameters (*this, nullptr, "PARAMETERS", createParameterLayout())
    , parameterCache (parameters)
{
    source.getSequence().restart (callbackMeter.now());

    for (auto index : { ParameterIndex::traceFocus, ParameterIndex::realityCheckMode })
        parameters.addParameterListener (parameterId (index), &traceControlListener);

    parameters.addParameterListener (parameterId (ParameterIndex::outputMode), &outputModeListener);

    resetCaptureState();
    refreshAndPublish (true);
}

BrivolanAudioProcessor::~BrivolanAudioProcessor()
{
    // The render thread reaches engines declared after the runner, which go first.
    traceRunner.cancelRendering();

    for (auto index : { ParameterIndex::traceFocus, ParameterIndex::realityCheckMode })
        parameters.removeParameterListener (parameterId (index), &traceControlListener);

    parameters.removeParameterListener (parameterId (ParameterIndex::outputMode), &outputModeListener);
}

void BrivolanAudioProcessor::resetAfterTargetChange()
{
    workflowProgress.startOver();
    probeCycle.reset();
    resetCaptureState();
    linkedPair.updateOwnersMode();
}

juce::int64 BrivolanAudioProcessor::takeNextInstanceId() noexcept
{
    static std::atomic<juce::int64> nextId { 1 };
    return nextId.fetch_add (1);
}

//==============================================================================
const juce::String BrivolanAudioProcessor::getName() const { return "Brivolan"; }
double BrivolanAudioProcessor::getTailLengthSeconds() const { return 20.0; }
bool BrivolanAudioProcessor::acceptsMidi() const { return false; }
bool BrivolanAudioProcessor::producesMidi() const { return false; }
bool BrivolanAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* BrivolanAudioProcessor::createEditor()
{
    return new BrivolanAudioProcessorEditor (*this);
}

int BrivolanAudioProcessor::getNumPrograms() { return 1; }
int BrivolanAudioProcessor::getCurrentProgram() { return 0; }
void BrivolanAudioProcessor::setCurrentProgram (int) {}
// Hosts list the one program by its name, and VST3 validation refuses an empty one.
const juce::String BrivolanAudioProcessor::getProgramName (int) { return "Default"; }
void BrivolanAudioProcessor::changeProgramName (int, const juce::String&) {}

bool BrivolanAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return isSupportedBusLayout (layouts);
}

//==============================================================================
void BrivolanAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // Hosts prepare again when the user changes the buffer size or the device. A running trace
    // renders on at the same rate: its program and its blocks never followed the host's block
    // size. At another rate it ends, and the window says so. Outside the lock: it waits for the
    // render thread.
    traceRunner.endIfRateChanges (newSampleRate);

    CaptureHistories dropped; // histories sized for the old rate are given back after the lock

    {
        const juce::ScopedLock sl (processingLock);
        const auto tracing = traceRunner.isRenderingTrace();

        sampleRate = newSampleRate;
        blockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
        publisher.setSampleRate (sampleRate);
        traceRunner.prepare (sampleRate, blockSize);

        signalRouter.resizeWorkBuffers (2, blockSize);
        signalRouter.reserve (blockSize);

        // The trace keeps its capture and A, which it renders at A's own block size, with the
        // state A has built up so far.
        if (! tracing)
            histories.prepare (sampleRate, dropped);

        hostedTargets.prepare (sampleRate, blockSize, ! tracing);

        if (! tracing)
            resetCaptureState();
    }

    refreshAndPublish (true);
}

//==============================================================================
bool BrivolanAudioProcessor::liveViewNeedsHistories() const noexcept
{
    return ! (traceRunner.isStarting() || traceRunner.isRunning())
           && (targetClassifier.getClassification().measurementProfile == measurementProfileTimeBased || targetClassifier.traceControlsSelectTimeBased());
}

void BrivolanAudioProcessor::releaseResources()
{
    CaptureHistories dropped; // given back after the lock
    const juce::ScopedLock sl (processingLock);

    // A running trace needs no host: it goes on rendering through A, with its capture, and a
    // preparation at the same rate finds it running (prepareToPlay).
    const auto tracing = traceRunner.isRenderingTrace();
    hostedTargets.release (! tracing);

    if (tracing)
        return;

    signalRouter.release();
    histories.dropOnRelease (dropped);
}

//==============================================================================
bool BrivolanAudioProcessor::getBoolParameter (const juce::String& identifier) const
{
    if (auto* value = parameters.getRawParameterValue (identifier))
        return value->load() > 0.5f;

    return false;
}

int BrivolanAudioProcessor::getChoiceIndex (const juce::String& identifier) const
{
    if (auto* value = parameters.getRawParameterValue (identifier))
        return roundedChoice (value->load());

    return 0;
}

void BrivolanAudioProcessor::setChoiceParameterIndex (const juce::String& identifier, int index)
{
    setChoiceIndexNotifyingHost (parameters, identifier, index);
}

int BrivolanAudioProcessor::getRealityCheckMode() const
{
    return limitRealityCheckMode (parameterCache.raw (ParameterIndex::realityCheckMode));
}

//==============================================================================
void BrivolanAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void BrivolanAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The parameters take no lock: what the host gave is in force at once, whatever A does.
    if (auto xml = readSavedStateXml (data, sizeInBytes))
        if (auto restored = restoredParameterState (*xml, parameters); restored.isValid())
        {
            parameters.replaceState (restored);
            // A restored Output Mode is the host's word: the window tells it as set during the trace.
            heardOutputEngine.outputModeChanged();
        }

    publishForHostCall();
}

void BrivolanAudioProcessor::publishForHostCall()
{
    // A host calls from its message thread, which must never wait on a block stuck in A: such a
    // block holds the processing lock for good. This waits for a callback block under way (at
    // most the stall limit), never for a trace's render, whose block may be stuck before it
    // shows as stalled. A publish it cannot make the window's tick makes once A has returned;
    // meanwhile the callback's and the render's own builds read the parameters as they are.
    const CallbackGate::HoldOff holdOff (callbackGate, true);

    if (holdOff.isClear() && ! traceRunner.isRenderingTrace())
        refreshAndPublish (true);
    else
        publishOwed = true;
}

void BrivolanAudioProcessor::holdOutputSilentForTrace (bool hold)
{
    auto& fade = signalRouter.outputFade();
    fade.holdSilent (hold);

    if (! hold)
        return;

    // A host whose blocks are long, late or stuck in A is not waited for long: the trace then
    // starts while the output is still fading, and the safe blocks meanwhile are silent.
    const auto blockMs = blockDurationMs (blockSize, sampleRate);
    const auto limitMs = juce::jlimit (30.0, 250.0, 3.0 * blockMs + OutputFade::fadeMs);
    const auto until = juce::Time::getMillisecondCounterHiRes() + limitMs;

    while (! fade.isSilent() && callbackMeter.isAudioRunning() && ! callbackGate.isBlockStalled()
           && juce::Time::getMillisecondCounterHiRes() < until)
        juce::Thread::sleep (1);
}

//==============================================================================
void BrivolanAudioProcessor::resetCaptureState()
{
    liveAnalysis.reset();
    curveStage.requestReset();
    source.getGenerator().reset();
    source.getSequence().restart (callbackMeter.now());
    publisher.makeDue(); // the next block taken in publishes at once
    publisher.resetReadings();
    callbackMeter.resetCosts();
    comparePaths.clear();
    linkedPair.resetPartnerWindow();
}

void BrivolanAudioProcessor::refreshAndPublish (bool force)
{
    if (force)
        histories.update();

    publisher.publish (force);

    // A report evaluated just now took the trace's capture over: the live view's ring comes back.
    if (force)
        histories.update();
}
