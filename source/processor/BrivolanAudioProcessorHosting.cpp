// Hosting of plug-ins A and B: loading, unloading, bypass, editors and A's parameters.
//
// Instances are created and deleted outside processingLock, so audio keeps running while a
// plug-in loads; only the hand-over into or out of a slot happens under the lock, which is
// the only place the audio thread looks at the slots.
#include "processor/BrivolanAudioProcessor.h"
#include "processor/HostedParameterText.h"

#include <cmath>
#include <utility>

namespace
{
// Used when the processor has not been prepared yet. Its sampleRate starts at 44100 and its
// blockSize at 0, so a plug-in loaded before the first prepareToPlay runs at 44100 Hz with
// 512-sample blocks.
constexpr auto defaultHostedSampleRate = 44100.0;
constexpr auto defaultHostedBlockSize = 512;

// Returns null when there is no instance or its editor is already open. Otherwise it returns the
// plug-in's own editor, or a generic parameter editor when it has none. The caller owns what comes
// back.
std::unique_ptr<juce::AudioProcessorEditor> createEditorFor (juce::AudioPluginInstance* instance)
{
    if (instance == nullptr)
        return nullptr;

    // An open editor already has an owner; handing it out again would delete it twice.
    if (instance->getActiveEditor() != nullptr)
        return nullptr;

    // Null when the plug-in offers no editor of its own; the generic editor below then stands in.
    if (auto* own = instance->createEditorIfNeeded())
        return std::unique_ptr<juce::AudioProcessorEditor> (own);

    return std::make_unique<juce::GenericAudioProcessorEditor> (*instance);
}
} // namespace

//==============================================================================
bool BrivolanAudioProcessor::loadHostedPluginFromFile (const juce::File& file, juce::String& error)
{
    // Cleared first, so an earlier call's message never survives a success. findFirstDescription
    // fills it on failure, and the && skips the load.
    error.clear();
    juce::PluginDescription description;
    return hosted.findFirstDescription (file, description, error) && loadHostedPlugin (description, error);
}

bool BrivolanAudioProcessor::loadComparePluginFromFile (const juce::File& file, juce::String& error)
{
    error.clear();
    juce::PluginDescription description;
    return hosted.findFirstDescription (file, description, error) && loadComparePlugin (description, error);
}

bool BrivolanAudioProcessor::loadHostedPlugin (const juce::PluginDescription& description, juce::String& error)
{
    auto instance = createLoadableInstance (description, "Only AU and VST3 are supported for hosted plugins.", error);

    if (instance == nullptr)
        return false;

    installHostedInstance (std::move (instance), description);
    return true;
}

bool BrivolanAudioProcessor::loadComparePlugin (const juce::PluginDescription& description, juce::String& error)
{
    auto instance = createLoadableInstance (description, "Only AU and VST3 are supported for compare plugins.", error);

    if (instance == nullptr)
        return false;

    installCompareInstance (std::move (instance), description);
    return true;
}

// Every null return leaves error holding text: either the caller's unsupported-format wording, the
// creator's own message, or the generic one below.
std::unique_ptr<juce::AudioPluginInstance> BrivolanAudioProcessor::createLoadableInstance (const juce::PluginDescription& description,
    const juce::String& unsupportedFormatText,
    juce::String& error)
{
    error.clear();

    if (! HostedPlugins::isLoadableFormatName (description.pluginFormatName))
    {
        error = unsupportedFormatText;
        return nullptr;
    }

    auto instance = createHostedInstance (description, error);

    if (instance == nullptr && error.isEmpty())
        error = "No compatible plugin format was found.";

    return instance;
}

// The instance is created and prepared here without processingLock, so audio keeps running through
// a slow load. The settings it is prepared with can be stale by the time it is installed.
std::unique_ptr<juce::AudioPluginInstance> BrivolanAudioProcessor::createHostedInstance (const juce::PluginDescription& description, juce::String& error)
{
    const auto settings = hostedProcessingSettings();
    auto instance = hosted.createInstance (description, settings.sampleRate, settings.blockSize, error);

    if (instance != nullptr)
        prepareHostedInstance (*instance, settings.sampleRate, settings.blockSize);

    return instance;
}

BrivolanAudioProcessor::HostedProcessingSettings BrivolanAudioProcessor::hostedProcessingSettings() const
{
    const juce::ScopedLock sl (processingLock);
    // For example, with sampleRate 48000 and blockSize 0 (never prepared), the plug-in gets 48000
    // Hz and 512 samples.
    return { sampleRate > 0.0 ? sampleRate : defaultHostedSampleRate, blockSize >= 1 ? blockSize : defaultHostedBlockSize };
}

void BrivolanAudioProcessor::prepareForCurrentSettings (juce::AudioPluginInstance& instance)
{
    const auto settings = hostedProcessingSettings();

    // Prepares again only when either value differs, so an instance just created at these same
    // settings is not prepared a second time.
    if (instance.getSampleRate() != settings.sampleRate || instance.getBlockSize() != settings.blockSize)
        prepareHostedInstance (instance, settings.sampleRate, settings.blockSize);
}

std::unique_ptr<juce::AudioPluginInstance> BrivolanAudioProcessor::createMirroredProbeInstance (const juce::PluginDescription& description)
{
    // A mirror exists only while the trace focus is the parameter probe. Any other focus installs
    // an empty mirror slot.
    if (toTraceFocus (parameterCache.choice (ParameterIndex::traceFocus)) != traceFocusParameterProbe)
        return nullptr;

    juce::String ignoredError;
    // A failed creation simply yields null, and the mirror slot is then left empty.
    return createHostedInstance (description, ignoredError);
}

//==============================================================================
void BrivolanAudioProcessor::installHostedInstance (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::PluginDescription& description)
{
    // Debug builds stop on a null instance; release builds return without touching any slot.
    jassert (instance != nullptr);

    if (instance == nullptr)
        return;

    // Made before the lock, like A itself, so its loading does not hold processingLock.
    auto mirror = createMirroredProbeInstance (description);
    std::unique_ptr<juce::AudioPluginInstance> previous, previousMirror;

    // The new instance is still ours alone: read its names before the audio thread waits on us.
    const auto scores = TargetClassifier::scoreTarget (*instance, description);

    {
        // Inside the lock, each step runs before the audio thread's next successful try: the
        // settings recheck, the swap, the buffers, the classification and the resets. The first
        // block after it therefore sees the new A with fresh capture state.
        const juce::ScopedLock sl (processingLock);

        // The host may have prepared us again while the instance was being created.
        prepareForCurrentSettings (*instance);

        if (mirror != nullptr)
            prepareForCurrentSettings (*mirror);

        // The old instance comes back here and is kept, so it is destroyed only after the lock is
        // let go.
        previous = hosted.a.replace (std::move (instance), description, TargetClassifier::categoryTokenFor (description));
        // jmax covers blockSize 0 before the first prepareToPlay, reserving for at least one
        // sample.
        reserveRoutingBuffers (juce::jmax (1, blockSize));
        previousMirror = std::exchange (hosted.mirroredProbe, std::move (mirror));
        // A newly loaded A always starts unbypassed, whatever the previous one was set to.
        hosted.bypassA = false;

        // Uses the scores read before the lock, so no call into the new plug-in's names happens
        // while the lock is held.
        targetClassifier.classifyTarget (scores);
        resetOfflineProbeCycle();
        resetCaptureState();
        updateTraceMode();
    }

    // Out of the slots, so the audio thread can no longer reach them.
    previousMirror.reset();
    // Both old instances are destroyed here, with processingLock free, so a slow teardown inside a
    // plug-in does not hold the lock.
    previous.reset();

    // A forced publish, made after the lock is released.
    refreshAndPublish (true);
}

void BrivolanAudioProcessor::installCompareInstance (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::PluginDescription& description)
{
    jassert (instance != nullptr);

    if (instance == nullptr)
        return;

    std::unique_ptr<juce::AudioPluginInstance> previous;

    {
        const juce::ScopedLock sl (processingLock);

        prepareForCurrentSettings (*instance);
        // Replacing B leaves the classifier, the trace mode and the capture state alone; only the
        // compare paths start over.
        previous = hosted.b.replace (std::move (instance), description, TargetClassifier::categoryTokenFor (description));
        resetComparePaths();
    }

    previous.reset();
    refreshAndPublish (true);
}

void BrivolanAudioProcessor::unloadHostedPlugin()
{
    // Also guarantees that previous is non-null when releaseResources is called on it below.
    if (! hosted.a.isLoaded())
        return;

    std::unique_ptr<juce::AudioPluginInstance> previous, previousMirror;

    {
        const juce::ScopedLock sl (processingLock);

        previous = hosted.a.clear();
        // The mirror goes out together with A, so no mirror outlives the target it mirrors.
        previousMirror = std::move (hosted.mirroredProbe);
        hosted.bypassA = false;

        targetClassifier.clearTarget();
        resetOfflineProbeCycle();
        resetCaptureState();
        updateTraceMode();
    }

    // The instance is no longer in its slot, so the audio thread cannot reach it while it releases
    // and is deleted.
    previous->releaseResources();
    previous.reset();
    previousMirror.reset();

    refreshAndPublish (true);
}

void BrivolanAudioProcessor::unloadComparePlugin()
{
    if (! hosted.b.isLoaded())
        return;

    std::unique_ptr<juce::AudioPluginInstance> previous;

    {
        const juce::ScopedLock sl (processingLock);
        previous = hosted.b.clear();
        resetComparePaths();
    }

    previous->releaseResources();
    previous.reset();

    refreshAndPublish (true);
}

//==============================================================================
bool BrivolanAudioProcessor::hasHostedPlugin() const noexcept { return hosted.a.isLoaded(); }
bool BrivolanAudioProcessor::hasComparePlugin() const noexcept { return hosted.b.isLoaded(); }

juce::String BrivolanAudioProcessor::getHostedPluginName() const
{
    // Only A's name falls back to "None"; B's name and both makers come from the slots as they
    // are.
    return hosted.a.isLoaded() ? hosted.a.getName() : juce::String ("None");
}

juce::String BrivolanAudioProcessor::getHostedPluginMaker() const { return hosted.a.getMaker(); }
juce::String BrivolanAudioProcessor::getComparePluginName() const { return hosted.b.getName(); }
juce::String BrivolanAudioProcessor::getComparePluginMaker() const { return hosted.b.getMaker(); }

bool BrivolanAudioProcessor::isHostedPluginBypassed() const noexcept { return hosted.bypassA; }
// Only the flag changes: no reset or publish follows a bypass change.
void BrivolanAudioProcessor::setHostedPluginBypassed (bool shouldBeBypassed) noexcept { hosted.bypassA = shouldBeBypassed; }

// Null when no plug-in is loaded or its editor is already open, so callers must handle an empty
// result.
std::unique_ptr<juce::AudioProcessorEditor> BrivolanAudioProcessor::createHostedPluginEditor() { return createEditorFor (hosted.a.get()); }
std::unique_ptr<juce::AudioProcessorEditor> BrivolanAudioProcessor::createComparePluginEditor() { return createEditorFor (hosted.b.get()); }

//==============================================================================
juce::AudioProcessorParameter* BrivolanAudioProcessor::getHostedParameter (int index) const
{
    if (auto* instance = hosted.a.get())
        return instance->getParameters()[index]; // nullptr outside the list

    return nullptr;
}

std::vector<BrivolanAudioProcessor::HostedParameterSnapshot> BrivolanAudioProcessor::getHostedParameterSnapshots (int maxCount) const
{
    std::vector<HostedParameterSnapshot> snapshots;
    auto* instance = hosted.a.get();

    // maxCount below 1, or no A, gives an empty list.
    if (instance == nullptr || maxCount < 1)
        return snapshots;

    const auto& hostedParameters = instance->getParameters();

    // maxCount counts kept snapshots, not indices. Null and meta parameters are skipped without
    // using it up: if parameter 0 is a meta parameter and maxCount is 2, the snapshots hold
    // indices 1 and 2.
    for (int index = 0; index < hostedParameters.size() && (int) snapshots.size() < maxCount; ++index)
    {
        const auto* parameter = hostedParameters[index];

        if (parameter == nullptr || parameter->isMetaParameter())
            continue;

        HostedParameterSnapshot snapshot;
        snapshot.index = index;
        snapshot.name = parameter->getName (96);
        snapshot.label = parameter->getLabel();
        snapshot.value = limitToUnit (parameter->getValue());
        snapshot.valueText = tidyDisplayNumbers (parameter->getText (snapshot.value, 80));
        // A parameter with exactly two steps counts as a toggle as well. For those, the off and on
        // texts are its own texts at 0 and 1; boolean parameters get no such texts here.
        snapshot.isToggle = parameter->isBoolean() || parameter->getNumSteps() == 2;

        if (snapshot.isToggle && ! parameter->isBoolean())
        {
            snapshot.offText = tidyDisplayNumbers (parameter->getText (0.0f, 80));
            snapshot.onText = tidyDisplayNumbers (parameter->getText (1.0f, 80));
        }
        snapshot.isAutomatable = parameter->isAutomatable();
        snapshots.push_back (std::move (snapshot));
    }

    return snapshots;
}

juce::String BrivolanAudioProcessor::getHostedParameterText (int index, float value) const
{
    // Gives an empty string when no A is loaded or the index is outside its list.
    if (const auto* parameter = getHostedParameter (index))
        return tidyDisplayNumbers (parameter->getText (limitToUnit (value), 80));

    return {};
}

bool BrivolanAudioProcessor::setHostedParameterValue (int index, float value)
{
    auto* parameter = getHostedParameter (index);

    // Not a number is no value at all; the parameter keeps its own.
    if (parameter == nullptr || std::isnan (value))
        return false;

    // The begin and end gesture calls bracket the change, so the host sees each set as one whole
    // gesture.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (limitToUnit (value));
    parameter->endChangeGesture();
    return true;
}

bool BrivolanAudioProcessor::setHostedParameterFromText (int index, const juce::String& text)
{
    // If the parsed text comes out as NaN, setHostedParameterValue refuses it, returns false and
    // leaves the parameter as it was.
    if (const auto* parameter = getHostedParameter (index))
        return setHostedParameterValue (index, parseHostedParameterText (*parameter, text));

    return false;
}

//==============================================================================
