// Instances are created and deleted outside the processing lock, so audio keeps running while a
// plug-in loads; only the hand-over into or out of a slot happens under the lock, which is the
// only place the audio thread looks at the slots. Each instance is released before it is
// deleted, as hosts do: on a replace, an unload and when the processor goes.
#include "processor/hosting/HostedTargets.h"

#include "processor/audio/SignalRouting.h"
#include "processor/hosting/HostedBuses.h"
#include "processor/hosting/HostedParameterText.h"
#include "processor/hosting/TargetClassifier.h"

#include <cmath>
#include <utility>

namespace
{
// Fallbacks for instances created before the host has prepared us. processingSettings uses them
// when the stored rate is not above 0 or the stored block size is below 1.
constexpr auto defaultHostedSampleRate = 44100.0;
constexpr auto defaultHostedBlockSize = 512;

// Builds an editor that the caller owns. An empty slot or an already open editor gives nothing.
// Otherwise the plug-in's own editor is used, or a generic parameter editor over the instance when
// it has none.
std::unique_ptr<juce::AudioProcessorEditor> createEditorFor (juce::AudioPluginInstance* instance)
{
    if (instance == nullptr)
        return nullptr;

    // An open editor already has an owner; handing it out again would delete it twice.
    if (instance->getActiveEditor() != nullptr)
        return nullptr;

    // createEditorIfNeeded makes the new editor the instance's active one. Further calls for this
    // instance then stop at the check above until that editor is gone.
    if (auto* own = instance->createEditorIfNeeded())
        return std::unique_ptr<juce::AudioProcessorEditor> (own);

    return std::make_unique<juce::GenericAudioProcessorEditor> (*instance);
}
} // namespace

HostedTargets::HostedTargets (juce::CriticalSection& processingLock, Hooks hooksToUse)
    : lock (processingLock), hooks (std::move (hooksToUse))
{
}

//==============================================================================
HostedTargets::Created HostedTargets::createFromFile (const juce::File& file, bool asCompare, juce::String& error)
{
    // Cleared first so the caller sees only this attempt's text. findFirstDescription fills it
    // when no description is found.
    error.clear();
    // Default-constructed, so the instance stays null when no description is found, and
    // installCreated treats that as failure.
    Created created;

    // The two texts differ only in naming the slot. `asCompare` picks the one reported for a
    // format the loaders reject.
    if (plugins.findFirstDescription (file, created.description, error))
        created.instance = createLoadableInstance (created.description,
            asCompare ? "Only AU and VST3 are supported for compare plugins." : "Only AU and VST3 are supported for hosted plugins.",
            error);

    return created;
}

bool HostedTargets::loadTargetFromFile (const juce::File& file, juce::String& error)
{
    // The instance is created without the lock. installCreated installs only a created instance,
    // so on failure A and its mirrored probe stay as they were and `error` keeps the creation
    // text.
    return installCreated (createFromFile (file, false, error), false);
}

bool HostedTargets::loadCompareFromFile (const juce::File& file, juce::String& error)
{
    return installCreated (createFromFile (file, true, error), true);
}

// Takes the Created by value and moves its instance into the chosen slot. A null instance returns
// false without calling any hook or publishing.
bool HostedTargets::installCreated (Created created, bool asCompare)
{
    if (created.instance == nullptr)
        return false;

    if (asCompare)
        installCompare (std::move (created.instance), created.description);
    else
        installTarget (std::move (created.instance), created.description);

    return true;
}

bool HostedTargets::loadTarget (const juce::PluginDescription& description, juce::String& error)
{
    auto instance = createLoadableInstance (description, "Only AU and VST3 are supported for hosted plugins.", error);

    if (instance == nullptr)
        return false;

    installTarget (std::move (instance), description);
    return true;
}

bool HostedTargets::loadCompare (const juce::PluginDescription& description, juce::String& error)
{
    auto instance = createLoadableInstance (description, "Only AU and VST3 are supported for compare plugins.", error);

    if (instance == nullptr)
        return false;

    installCompare (std::move (instance), description);
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> HostedTargets::createLoadableInstance (const juce::PluginDescription& description,
    const juce::String& unsupportedFormatText,
    juce::String& error)
{
    error.clear();

    // The format check comes before any creation, so a rejected description never reaches the
    // format manager. Only "VST3", "AudioUnit" and "AU" pass; anything else returns nullptr with
    // the caller's text.
    if (! HostedPlugins::isLoadableFormatName (description.pluginFormatName))
    {
        error = unsupportedFormatText;
        return nullptr;
    }

    auto instance = createInstance (description, error);

    // Covers a failure that left no text, so the loaders never return false with an empty error.
    if (instance == nullptr && error.isEmpty())
        error = "No compatible plugin format was found.";

    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> HostedTargets::createInstance (const juce::PluginDescription& description, juce::String& error)
{
    // Read once so creation and preparation use the same pair. Before the host prepares us, that
    // pair is 44100 Hz and 512.
    const auto settings = processingSettings();
    auto instance = plugins.createInstance (description, settings.sampleRate, settings.blockSize, error);

    // This first preparation happens outside the lock. The installers prepare again under the lock
    // only if the host's settings changed meanwhile.
    if (instance != nullptr)
        prepareInstance (*instance, settings.sampleRate, settings.blockSize);

    return instance;
}

HostedTargets::ProcessingSettings HostedTargets::processingSettings() const
{
    // Example: after the host prepares at 48000 and 256, this gives {48000, 256}. Before any
    // prepare the atomics hold 0 and 0, giving {44100, 512}.
    const auto rate = preparedSampleRate.load();
    const auto block = preparedBlockSize.load();
    return { rate > 0.0 ? rate : defaultHostedSampleRate, block >= 1 ? block : defaultHostedBlockSize };
}

void HostedTargets::prepareForCurrentSettings (juce::AudioPluginInstance& instance)
{
    const auto settings = processingSettings();

    // Exact comparison. An instance created at 48000/256 after the host moved to 96000/256 is
    // prepared again; one that already matches is left alone, so an install costs no second
    // prepare.
    if (instance.getSampleRate() != settings.sampleRate || instance.getBlockSize() != settings.blockSize)
        prepareInstance (instance, settings.sampleRate, settings.blockSize);
}

std::unique_ptr<juce::AudioPluginInstance> HostedTargets::createMirroredProbeInstance (const juce::PluginDescription& description)
{
    // Asked outside the lock. When no probe is wanted, A is installed with none and any old probe
    // is swapped out for null.
    if (! hooks.wantsMirroredProbe())
        return nullptr;

    // A probe that fails to create does not fail the load; A is installed without one.
    juce::String ignoredError;
    return createInstance (description, ignoredError);
}

std::unique_ptr<juce::AudioPluginInstance> HostedTargets::exchangeMirroredProbe (std::unique_ptr<juce::AudioPluginInstance> instance)
{
    // Kept in step with the slot so hasMirroredProbe can answer on any thread without the lock.
    mirrorLoaded = instance != nullptr;
    // Hands back the old probe so the caller can release and delete it after leaving the lock.
    return std::exchange (plugins.mirroredProbe, std::move (instance));
}

//==============================================================================
void HostedTargets::deactivateAndDelete (std::unique_ptr<juce::AudioPluginInstance>& instance)
{
    // As hosts do: some plug-ins crash when they are deleted while still active.
    if (instance == nullptr)
        return;

    // Deactivates before deleting; the reference parameter leaves the caller's pointer null.
    instance->releaseResources();
    instance.reset();
}

HostedTargets::~HostedTargets()
{
    // Nothing renders any more: the processor is going, and its engines with it.
    auto a = plugins.a.clear();
    // All slots are emptied before any instance is released, then deletion runs B, probe, A. No
    // lock is taken because nothing renders any more.
    auto mirror = exchangeMirroredProbe (nullptr);
    auto b = plugins.b.clear();

    deactivateAndDelete (b);
    deactivateAndDelete (mirror);
    deactivateAndDelete (a);
}

void HostedTargets::installTarget (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::PluginDescription& description)
{
    // A debug-only check; release builds return silently below without touching A.
    jassert (instance != nullptr);

    if (instance == nullptr)
        return;

    // Made before the lock and before targetChanging, so creating a second instance never holds up
    // audio. It uses A's description.
    auto mirror = createMirroredProbeInstance (description);
    std::unique_ptr<juce::AudioPluginInstance> previous, previousMirror;

    // The new instance is still ours alone: read its names before the audio thread waits on us.
    const auto scores = TargetClassifier::scoreTarget (*instance, description);

    // Outside the lock because this hook may wait for a thread that takes it. From here on,
    // nothing may render the old A.
    hooks.targetChanging();

    {
        // Only the hand-over runs under the lock: a possible re-prepare, two pointer swaps and a
        // hook, keeping the audio thread's wait short.
        const juce::ScopedLock sl (lock);

        // The host may have prepared us again while the instance was being created.
        prepareForCurrentSettings (*instance);

        if (mirror != nullptr)
            prepareForCurrentSettings (*mirror);

        // The category token comes from the description alone. replace returns the old A for
        // deletion after the lock.
        previous = plugins.a.replace (std::move (instance), description, TargetClassifier::categoryTokenFor (description));
        previousMirror = exchangeMirroredProbe (std::move (mirror));
        // A new A starts unbypassed, so a bypass set for the previous plug-in does not carry over.
        plugins.bypassA = false;

        // Receives the scores computed before the lock, so the hook does no name reading while
        // audio waits.
        hooks.targetInstalled (scores);
    }

    // Out of the slots, so the audio thread can no longer reach them.
    deactivateAndDelete (previousMirror);
    // Both old instances are out of the slots, so releasing and deleting them needs no lock and
    // audio carries on.
    deactivateAndDelete (previous);

    // Hooks requires publish to run only after the lock is released.
    hooks.publish();
}

void HostedTargets::installCompare (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::PluginDescription& description)
{
    jassert (instance != nullptr);

    if (instance == nullptr)
        return;

    std::unique_ptr<juce::AudioPluginInstance> previous;

    {
        const juce::ScopedLock sl (lock);

        // B gets the same re-prepare as A but has no mirrored probe, no bypass and no
        // targetChanging call.
        prepareForCurrentSettings (*instance);
        previous = plugins.b.replace (std::move (instance), description, TargetClassifier::categoryTokenFor (description));
        hooks.compareChanged();
    }

    deactivateAndDelete (previous);
    hooks.publish();
}

void HostedTargets::unloadTarget()
{
    // isLoaded is atomic, so an empty A returns without hooks, lock or publish.
    if (! plugins.a.isLoaded())
        return;

    std::unique_ptr<juce::AudioPluginInstance> previous, previousMirror;

    hooks.targetChanging();

    {
        const juce::ScopedLock sl (lock);

        // Clearing A also drops its mirrored probe and resets the bypass, as installing a new A
        // does.
        previous = plugins.a.clear();
        previousMirror = exchangeMirroredProbe (nullptr);
        plugins.bypassA = false;

        hooks.targetRemoved();
    }

    deactivateAndDelete (previous);
    deactivateAndDelete (previousMirror);

    hooks.publish();
}

void HostedTargets::unloadCompare()
{
    // An empty B returns before the lock, with no compareChanged and no publish.
    if (! plugins.b.isLoaded())
        return;

    std::unique_ptr<juce::AudioPluginInstance> previous;

    {
        const juce::ScopedLock sl (lock);
        previous = plugins.b.clear();
        hooks.compareChanged();
    }

    deactivateAndDelete (previous);

    hooks.publish();
}

void HostedTargets::installMirroredProbeForTesting (std::unique_ptr<juce::AudioPluginInstance> instance)
{
    std::unique_ptr<juce::AudioPluginInstance> previous;

    {
        const juce::ScopedLock sl (lock);

        // A null instance is accepted: it removes the probe and clears hasMirroredProbe. Unlike
        // the loaders, this path does not publish.
        if (instance != nullptr)
            prepareForCurrentSettings (*instance);

        previous = exchangeMirroredProbe (std::move (instance));
        hooks.mirroredProbeReplaced();
    }

    deactivateAndDelete (previous);
}

//==============================================================================
juce::String HostedTargets::getTargetName() const
{
    // "None" appears only for an empty slot; a loaded A keeps its own name, even an empty one.
    return plugins.a.isLoaded() ? plugins.a.getName() : juce::String ("None");
}

// Both editors go through createEditorFor, so an empty slot or an already open editor gives
// nullptr.
std::unique_ptr<juce::AudioProcessorEditor> HostedTargets::createTargetEditor() { return createEditorFor (plugins.a.get()); }
std::unique_ptr<juce::AudioProcessorEditor> HostedTargets::createCompareEditor() { return createEditorFor (plugins.b.get()); }

//==============================================================================
void HostedTargets::prepareInstance (juce::AudioProcessor& instance, double rate, int samplesPerBlock)
{
    prepareInstanceForMeasurement (instance, rate, samplesPerBlock);
}

void HostedTargets::prepare (double sampleRate, int blockSize, bool includingTarget)
{
    // Stored before preparing, so later createInstance calls and prepareForCurrentSettings see the
    // new pair.
    preparedSampleRate = sampleRate;
    preparedBlockSize = blockSize;

    // A null stands in for A when `includingTarget` is false, so one loop covers both cases.
    // Example: prepare (48000, 256, false) prepares the probe and B, while A keeps its old block
    // size, which renderInPreparedPieces then uses as its piece size.
    for (auto* instance : { includingTarget ? plugins.a.get() : nullptr, plugins.mirroredProbe.get(), plugins.b.get() })
        if (instance != nullptr)
            prepareInstance (*instance, sampleRate, blockSize);
}

void HostedTargets::release (bool includingTarget)
{
    // Same selection as prepare: A is left active unless `includingTarget` is set.
    for (auto* instance : { includingTarget ? plugins.a.get() : nullptr, plugins.mirroredProbe.get(), plugins.b.get() })
        if (instance != nullptr)
            instance->releaseResources();
}

int HostedTargets::channelsToReserve (int minimum) const noexcept
{
    auto channels = minimum;

    // The mirrored probe is not counted. Example: minimum 2, A with 2 inputs and 6 outputs, B with
    // 4 and 4, gives 6.
    for (auto* instance : { plugins.a.get(), plugins.b.get() })
        if (instance != nullptr)
            channels = juce::jmax (channels, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());

    return channels;
}

void HostedTargets::reserveScratch (int channels, int samples)
{
    // Runs before rendering so that shapeBuffer on scratch in render does not need to allocate for
    // blocks up to these sizes.
    reserveBuffer (scratch, channels, samples);
}

void HostedTargets::render (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Buses are set up when the instance is prepared (HostedBuses.h); switching them here would
    // turn a side-chain on behind the plug-in's back while it runs.
    const auto need = juce::jmax (1, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());

    // At least one channel is always needed. A wide enough buffer is processed in place.
    if (buffer.getNumChannels() >= need)
    {
        instance.processBlock (buffer, midi);
        return;
    }

    // Example: a stereo buffer for an instance with 4 inputs and 6 outputs. need is 6, so scratch
    // takes 6 zeroed channels and channels 0-1 are copied in; the extra inputs hear silence. After
    // processing, the buffer is reshaped to 6 channels and all 6 are copied back.
    const auto samples = buffer.getNumSamples();
    shapeBuffer (scratch, need, samples);
    scratch.clear();

    for (int channel = 0; channel < juce::jmin (need, buffer.getNumChannels()); ++channel)
        scratch.copyFrom (channel, 0, buffer, channel, 0, samples);

    instance.processBlock (scratch, midi);

    // The buffer can come back wider than it went in, so its storage must cover channelsToReserve.
    // Its minimum width is 2.
    shapeBuffer (buffer, juce::jmax (2, need), samples);
    buffer.clear();

    for (int channel = 0; channel < juce::jmin (scratch.getNumChannels(), buffer.getNumChannels()); ++channel)
        buffer.copyFrom (channel, 0, scratch, channel, 0, samples);
}

void HostedTargets::renderInPreparedPieces (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();
    const auto need = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());

    // A host block larger than promised reaches the plug-in in pieces it was prepared for. An A
    // that a trace kept through the host's new preparation keeps the block size it had.
    const auto pieceSize = instance.getBlockSize() > 0 ? instance.getBlockSize() : preparedBlockSize.load();

    // Pieces alias the buffer, so they cannot be widened. A narrow buffer, an unknown block size
    // or a block that fits takes one plain render. Example: n 1000 with pieces of 256 gives 256,
    // 256, 256 and 232.
    if (pieceSize <= 0 || n <= pieceSize || buffer.getNumChannels() < need)
    {
        render (instance, buffer, midi);
        return;
    }

    for (int start = 0; start < n; start += pieceSize)
    {
        // The piece points into the buffer's own channels at `start`, so the output lands in place
        // with nothing to copy back.
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, juce::jmin (pieceSize, n - start));
        pieceMidi.clear();
        // All of the host's MIDI goes with the first piece; later pieces get pieceMidi, emptied
        // before each one.
        render (instance, piece, start == 0 ? midi : pieceMidi);
    }
}

void HostedTargets::renderInInstanceBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer)
{
    // The offline block may be larger than the block the instance was prepared with: it gets it in pieces.
    const auto n = buffer.getNumSamples();
    // An instance with no block size takes the whole buffer as one piece; an empty buffer runs no
    // pieces.
    const auto prepared = instance.getBlockSize() > 0 ? instance.getBlockSize() : n;

    for (int start = 0; start < n; start += prepared)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, juce::jmin (prepared, n - start));
        // This path carries no MIDI: every piece gets an emptied pieceMidi.
        pieceMidi.clear();
        render (instance, piece, pieceMidi);
    }
}

//==============================================================================
juce::AudioProcessorParameter* HostedTargets::getParameter (int index) const
{
    if (auto* instance = plugins.a.get())
        return instance->getParameters()[index]; // nullptr outside the list

    return nullptr;
}

std::vector<HostedParameterSnapshot> HostedTargets::getParameterSnapshots (int maxCount) const
{
    std::vector<HostedParameterSnapshot> snapshots;
    auto* instance = plugins.a.get();

    // Without A, or with maxCount below 1, the result is empty.
    if (instance == nullptr || maxCount < 1)
        return snapshots;

    const auto& hostedParameters = instance->getParameters();

    // Meta parameters are skipped but `index` keeps each parameter's position in A's full list,
    // which is what getParameterText and setParameterValue take. The loop stops after maxCount
    // snapshots, not after maxCount parameters.
    for (int index = 0; index < hostedParameters.size() && (int) snapshots.size() < maxCount; ++index)
    {
        const auto* parameter = hostedParameters[index];

        if (parameter == nullptr || parameter->isMetaParameter())
            continue;

        HostedParameterSnapshot snapshot;
        snapshot.index = index;
        snapshot.name = parameter->getName (96);
        snapshot.label = parameter->getLabel();
        // Limited first, so the display text describes exactly the stored value.
        snapshot.value = limitToUnit (parameter->getValue());
        snapshot.valueText = tidyDisplayNumbers (parameter->getText (snapshot.value, 80));
        // A two-step parameter that is not boolean also counts as a toggle. Only those get off and
        // on texts; true booleans leave them empty.
        snapshot.isToggle = parameter->isBoolean() || parameter->getNumSteps() == 2;

        if (snapshot.isToggle && ! parameter->isBoolean())
        {
            snapshot.offText = tidyDisplayNumbers (parameter->getText (0.0f, 80));
            snapshot.onText = tidyDisplayNumbers (parameter->getText (1.0f, 80));
        }
        snapshot.isAutomatable = parameter->isAutomatable();
        snapshot.isReadOnly = isReadingOnly (*parameter);
        snapshots.push_back (std::move (snapshot));
    }

    return snapshots;
}

juce::String HostedTargets::getParameterText (int index, float value) const
{
    if (const auto* parameter = getParameter (index))
        return tidyDisplayNumbers (parameter->getText (limitToUnit (value), 80));

    return {};
}

bool HostedTargets::setParameterValue (int index, float value)
{
    auto* parameter = getParameter (index);

    // Not a number is no value at all; the parameter keeps its own.
    if (parameter == nullptr || std::isnan (value))
        return false;

    parameter->beginChangeGesture();
    // One begin/end gesture around a single set, so the host records one change. Example: 1.5 is
    // limited to 1.
    parameter->setValueNotifyingHost (limitToUnit (value));
    parameter->endChangeGesture();
    return true;
}

bool HostedTargets::setParameterFromText (int index, const juce::String& text)
{
    // The parsed value goes through the same NaN check and limiting as a direct set.
    if (const auto* parameter = getParameter (index))
        return setParameterValue (index, parseHostedParameterText (*parameter, text));

    return false;
}

void HostedTargets::noteControlValues()
{
    const auto* instance = plugins.a.get();
    // Stored atomically so any thread can compare it with controlValuesFingerprint; 0 means no A.
    controlValues = instance != nullptr ? fingerprintHostedParameters (*instance) : 0;
}
