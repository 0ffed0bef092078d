#include "processor/BrivolanAudioProcessor.h"

#include "editor/BrivolanAudioProcessorEditor.h"
#include "processor/BusLayoutRules.h"
#include "processor/HostedBuses.h"

#include <atomic>

BrivolanAudioProcessor::BrivolanAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                          .withInput ("Reference", juce::AudioChannelSet::stereo(), false))
    , parameters (*this, nullptr, "PARAMETERS", createParameterLayout())
    , parameterCache (parameters)
{
    sequence.restart (nowMs());

    resetCaptureState();
    refreshAndPublish (true);
}

BrivolanAudioProcessor::~BrivolanAudioProcessor() = default;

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
const juce::String BrivolanAudioProcessor::getProgramName (int) { return {}; }
void BrivolanAudioProcessor::changeProgramName (int, const juce::String&) {}

bool BrivolanAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return isSupportedBusLayout (layouts);
}

//==============================================================================
void BrivolanAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    {
        const juce::ScopedLock sl (processingLock);

        sampleRate = newSampleRate;
        blockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);

        resizeInternalBuffers (2, blockSize);
        reserveRoutingBuffers (blockSize);
        liveAnalysis.allocateHistories (CaptureHistories::capacityFor (sampleRate));

        for (auto* instance : { hosted.a.get(), hosted.mirroredProbe.get(), hosted.b.get() })
            if (instance != nullptr)
                prepareHostedInstance (*instance, sampleRate, blockSize);

        resetCaptureState();
    }

    refreshAndPublish (true);
}

void BrivolanAudioProcessor::setCaptureCapacityForTesting (int samples)
{
    const juce::ScopedLock sl (processingLock);
    liveAnalysis.allocateHistories (samples);
    resetCaptureState();
}

void BrivolanAudioProcessor::releaseResources()
{
    const juce::ScopedLock sl (processingLock);

    for (auto* instance : { hosted.a.get(), hosted.mirroredProbe.get(), hosted.b.get() })
        if (instance != nullptr)
            instance->releaseResources();

    for (auto* buffer : { &inputCopy, &referenceCopy, &generatorBuffer })
        if (buffer->getNumChannels() > 0 || buffer->getNumSamples() > 0)
            buffer->setSize (0, 0);

    liveAnalysis.releaseHistories();
}

void BrivolanAudioProcessor::resizeInternalBuffers (int channels, int samples)
{
    const auto wantedChannels = juce::jmax (1, channels);
    const auto wantedSamples = juce::jmax (1, samples);

    for (auto* buffer : { &inputCopy, &referenceCopy, &generatorBuffer })
        if (buffer->getNumChannels() != wantedChannels || buffer->getNumSamples() != wantedSamples)
            buffer->setSize (wantedChannels, wantedSamples, false, false, true);
}

void BrivolanAudioProcessor::prepareHostedInstance (juce::AudioProcessor& instance, double rate, int samplesPerBlock)
{
    prepareInstanceForMeasurement (instance, rate, samplesPerBlock);
}

//==============================================================================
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
    auto* parameter = parameters.getParameter (identifier);

    if (parameter == nullptr)
        return;

    const auto steps = parameter->getNumSteps();
    const auto normalised = steps > 1 ? (float) juce::jlimit (0, steps - 1, index) / (float) (steps - 1) : 0.0f;
    parameter->setValueNotifyingHost (normalised);
}

int BrivolanAudioProcessor::getRealityCheckMode() const
{
    return limitRealityCheckMode (parameterCache.raw (ParameterIndex::realityCheckMode));
}

TraceFocus BrivolanAudioProcessor::toTraceFocus (int value) noexcept
{
    return (value >= 1 && value <= 6) ? static_cast<TraceFocus> (value) : traceFocusComp;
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
    if (data != nullptr && sizeInBytes > 0)
        if (auto xml = getXmlFromBinary (data, sizeInBytes))
            if (xml->hasTagName (parameters.state.getType()))
                parameters.replaceState (juce::ValueTree::fromXml (*xml));

    refreshAndPublish (true);
}

//==============================================================================
void BrivolanAudioProcessor::resetCaptureState()
{
    liveAnalysis.reset();
    transferAnalysis.reset();
    timeBasedAnalysis.reset();
    generator.reset();
    sequence.restart (nowMs());
    publishRequestCount = 100; // the next unforced request goes through at once
    staticCurveReadings = {};
    costA = {};
    costB = {};
    lastBlockSamples = 0;
    compareResultB = CompareTraceResult {};
    compareResultDifference = CompareTraceResult {};
    linkedPair.resetPartnerWindow();
}

void BrivolanAudioProcessor::resetComparePaths()
{
    const auto& bName = hosted.b.getName();
    compareLabelB = bName.isEmpty() ? juce::String ("Plugin B") : "B: " + bName;
    compareLabelDifference = bName.isEmpty() ? juce::String ("Serial Diff") : "Diff: A vs " + bName;

    // A new or absent B starts from nothing: no result and no sweep of the one before.
    compareResultB = CompareTraceResult {};
    compareResultDifference = CompareTraceResult {};
    comparePaths.reset();
    reserveRoutingBuffers (juce::jmax (1, blockSize));
}

void BrivolanAudioProcessor::refreshAndPublish (bool force)
{
    // Two publishes never run at once; the audio thread already holds this lock when it gets here.
    const juce::ScopedLock processing (processingLock);

    if (! force && publishRequestCount < 2)
        return;

    const juce::ScopedValueSetter<bool> forced (buildingForcedPublish, force);
    selectProfileFromTraceFocus();
    TraceReportSnapshot record;
    buildTraceReportSnapshot (record);

    // The reality check may move the classification; the record must show where it ended.
    const auto builtWith = classifiedProfileAndSubtype();
    const auto checkAndRebuild = [&]
    {
        runRealityCheck (record);

        if (classifiedProfileAndSubtype() != builtWith)
            buildTraceReportSnapshot (record);
    };

    if (! isFullTraceComplete())
        checkAndRebuild();

    checkAndRebuild();

    writeSessionState(); // after the builds, before the hand-over

    if (force)
    {
        const juce::SpinLock::ScopedLockType handOver (snapshotLock);
        sharedSnapshot = std::move (record);
        ++publishCount;
    }
    else if (snapshotLock.tryEnter())
    {
        sharedSnapshot = std::move (record);
        ++publishCount;
        snapshotLock.exit();
    }

    publishRequestCount = 0;
}

TraceReportSnapshot& BrivolanAudioProcessor::getTraceReportSnapshot (TraceReportSnapshot& destination) const
{
    const juce::SpinLock::ScopedLockType sl (snapshotLock);
    destination = sharedSnapshot;
    return destination;
}
