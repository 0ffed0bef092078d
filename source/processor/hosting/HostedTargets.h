#pragma once

#include "classification/KeywordScoring.h"
#include "processor/hosting/HostedPlugins.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

/** One parameter of plug-in A as the hosted-parameter panel shows it. */
struct HostedParameterSnapshot
{
    int index = 0; // position in A's parameter list
    juce::String name; // at most 96 characters
    juce::String label; // the unit, as the plug-in gives it (untrimmed)
    juce::String valueText; // tidied display text at the current value
    float value = 0.0f; // normalised, 0..1
    bool isToggle = false; // boolean, or exactly 2 steps
    juce::String offText, onText; // a two-step parameter's texts at 0 and 1
    bool isAutomatable = false;
    bool isReadOnly = false; // a value the plug-in reports (isReadingOnly), shown but never set
};

/**
    The hosted plug-ins: A (the target), B (the compare plug-in) and the mirrored probe
    instance that measures A's parameters offline. Loading, unloading, bypass, names, A's
    parameters, editors, preparing and rendering.

    Threads and lock (the processor's processing lock, re-entrant; the audio thread only tries it):
    - Message thread only (never the audio thread): the loaders, createInstance, createFromFile, the installers
      and unloaders, the editors, A's parameter snapshots, texts and values,
      installMirroredProbeForTesting. Instances are created, prepared for the first time and
      deleted outside the lock; only the hand-over into or out of a slot takes it, so audio keeps
      running while a plug-in loads.
    - Any thread: hasTarget, hasCompare, hasMirroredProbe, isTargetBypassed, setTargetBypassed,
      controlValuesFingerprint (atomics), the static helpers; noteControlValues on the message
      thread.
    - Names and makers are written by the message thread under the lock: read them on the
      message thread or under the lock (the audio thread reads them only while it holds it).
    - The slot and instance accessors: under the lock, or on the message thread, which alone
      replaces the slots (the offline probe cycle looks at them there before it locks).
    - Caller holds the lock: prepare and release (the host's thread); channelsToReserve and
      reserveScratch (the host's thread, and the message thread when A is loaded or B changes);
      render and renderInPreparedPieces (the audio thread); renderInInstanceBlocks (the full
      trace's render thread). The render methods allocate nothing once reserveScratch has
      run for the channels and samples they get.
*/
class HostedTargets
{
public:
    /**
        What a change of the slots sets off in the processor, on the message thread. Every hook
        runs under the lock but `wantsMirroredProbe` (asked before it; atomics only),
        `targetChanging` (before it; it may wait for a thread that takes it) and `publish`.
    */
    struct Hooks
    {
        std::function<bool()> wantsMirroredProbe; // trace_focus selects the parameter probe
        std::function<void()> targetChanging; // A is about to be replaced or unloaded: nothing may render it after this
        std::function<void (const ClassificationScores&)> targetInstalled; // A is new (with its name evidence)
        std::function<void()> targetRemoved; // A was unloaded
        std::function<void()> compareChanged; // B is new or gone
        std::function<void()> mirroredProbeReplaced; // a test installed another mirrored probe instance
        std::function<void()> publish; // a forced publish, once the lock is released
    };

    HostedTargets (juce::CriticalSection& processingLock, Hooks hooks);

    /** Deactivates B, the mirrored probe instance and A, then deletes them, in that order. */
    ~HostedTargets();

    //==============================================================================
    // Loading (message thread)

    /** Loads the first plug-in in the chosen file's bundle as A. False with `error` set on failure. */
    bool loadTargetFromFile (const juce::File& file, juce::String& error);
    /** Loads the first plug-in in the chosen file's bundle as B. */
    bool loadCompareFromFile (const juce::File& file, juce::String& error);

    /** A plug-in made from a chosen file, not yet installed. */
    struct Created
    {
        std::unique_ptr<juce::AudioPluginInstance> instance; // null on failure
        juce::PluginDescription description;
    };

    /**
        The first half of a load from a file: the first plug-in in the chosen file's bundle,
        created and prepared without the lock (audio plays on meanwhile), for installTarget or
        installCompare. Null with `error` set on failure.
    */
    Created createFromFile (const juce::File& file, bool asCompare, juce::String& error);

    /** Creates an instance from `description` and installs it as A; A stays as it was on failure. */
    bool loadTarget (const juce::PluginDescription& description, juce::String& error);
    /** Creates an instance from `description` and installs it as B; B stays as it was on failure. */
    bool loadCompare (const juce::PluginDescription& description, juce::String& error);

    /** A new instance prepared at the processor's rate and block size (44100 Hz and 512 before the host prepares us). */
    std::unique_ptr<juce::AudioPluginInstance> createInstance (const juce::PluginDescription& description, juce::String& error);

    /** Installs a created instance as A, or as B, exactly as a load does after creating it (tests install in-process fakes through these). */
    void installTarget (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::PluginDescription& description);
    void installCompare (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::PluginDescription& description);

    /** Releases and deletes A, or B; nothing happens when the slot is empty. */
    void unloadTarget();
    void unloadCompare();

    /** Seam for tests: installs an instance as the mirrored probe instance, prepared as the loader would. */
    void installMirroredProbeForTesting (std::unique_ptr<juce::AudioPluginInstance> instance);

    //==============================================================================
    // Identity and bypass

    bool hasTarget() const noexcept { return plugins.a.isLoaded(); }
    bool hasCompare() const noexcept { return plugins.b.isLoaded(); }
    bool hasMirroredProbe() const noexcept { return mirrorLoaded.load(); }

    /** The rate the host prepared us at; 0 until it does. Any thread. */
    double getPreparedSampleRate() const noexcept { return preparedSampleRate.load(); }

    /** A's name, or "None" without A. */
    juce::String getTargetName() const;
    /** A's maker, trimmed; empty without A. */
    juce::String getTargetMaker() const { return plugins.a.getMaker(); }
    juce::String getCompareName() const { return plugins.b.getName(); }
    juce::String getCompareMaker() const { return plugins.b.getMaker(); }

    /** A bypassed A is neither rendered nor timed, from the next audio block on. */
    bool isTargetBypassed() const noexcept { return plugins.bypassA.load(); }
    void setTargetBypassed (bool shouldBeBypassed) noexcept { plugins.bypassA = shouldBeBypassed; }

    /**
        Message thread: takes the fingerprint of A's control values (0 without A), which any
        thread then reads: readings that a turned control moves for a reason of its own start
        over when it changes.
    */
    void noteControlValues();
    juce::uint64 controlValuesFingerprint() const noexcept { return controlValues.load(); }

    //==============================================================================
    // Editors and A's parameters (message thread)

    /** A's (or B's) own editor, or a generic one when it has none; nothing without that plug-in. The caller owns it. */
    std::unique_ptr<juce::AudioProcessorEditor> createTargetEditor();
    std::unique_ptr<juce::AudioProcessorEditor> createCompareEditor();

    /** A's non-meta parameters in order, at most `maxCount`. */
    std::vector<HostedParameterSnapshot> getParameterSnapshots (int maxCount) const;

    /** The tidied display text of A's parameter at a normalised value; empty for a bad index or without A. */
    juce::String getParameterText (int index, float value) const;

    /** Sets A's parameter to a normalised value (limited to 0..1) as one gesture; false for a bad index or without A. */
    bool setParameterValue (int index, float value);

    /** Sets A's parameter from a typed text; an unparsable text keeps the current value. */
    bool setParameterFromText (int index, const juce::String& text);

    //==============================================================================
    // Preparing and rendering (caller holds the lock)

    /** Readies a hosted instance at the given rate and block size in its measurement layout (HostedBuses.h). Any thread that owns the instance. */
    static void prepareInstance (juce::AudioProcessor& instance, double rate, int samplesPerBlock);

    /** Keeps the host's rate and block size for instances made later and prepares the hosted instances at them (A only with `includingTarget`). */
    void prepare (double sampleRate, int blockSize, bool includingTarget = true);
    /** Releases the hosted instances (A only with `includingTarget`). */
    void release (bool includingTarget = true);

    const HostedSlot& target() const noexcept { return plugins.a; }
    const HostedSlot& compare() const noexcept { return plugins.b; }
    juce::AudioPluginInstance* mirroredProbe() const noexcept { return plugins.mirroredProbe.get(); }

    /** The channels the routing buffers need: at least `minimum`, and every channel A and B use. */
    int channelsToReserve (int minimum) const noexcept;
    void reserveScratch (int channels, int samples);

    /**
        Renders one block through a hosted instance in place; an instance that needs more
        channels than the buffer has renders through scratch space, and the buffer comes back
        with max(2, that many) channels.
    */
    void render (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** As render; a host block larger than the instance was prepared for reaches it in pieces of that size. */
    void renderInPreparedPieces (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** As render, in pieces of the block size the instance itself was prepared with (a full trace's render). */
    void renderInInstanceBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer);

private:
    struct ProcessingSettings
    {
        double sampleRate;
        int blockSize;
    };

    /** The rate and block size a hosted instance is prepared with. */
    ProcessingSettings processingSettings() const;

    /** Re-prepares an instance made before the host last changed our settings. Caller holds the lock. */
    void prepareForCurrentSettings (juce::AudioPluginInstance& instance);

    /** Installs a created plug-in as A, or as B; false when none was created. */
    bool installCreated (Created created, bool asCompare);

    /** A new instance for a loader, or nullptr with `error` set (`unsupportedFormatText` for a format we do not host). */
    std::unique_ptr<juce::AudioPluginInstance> createLoadableInstance (const juce::PluginDescription& description,
        const juce::String& unsupportedFormatText,
        juce::String& error);
    std::unique_ptr<juce::AudioPluginInstance> createMirroredProbeInstance (const juce::PluginDescription& description);
    std::unique_ptr<juce::AudioPluginInstance> exchangeMirroredProbe (std::unique_ptr<juce::AudioPluginInstance> instance);
    juce::AudioProcessorParameter* getParameter (int index) const;
    /** Releases `instance` (deactivating it), then deletes it; nothing when it is null. */
    static void deactivateAndDelete (std::unique_ptr<juce::AudioPluginInstance>& instance);

    juce::CriticalSection& lock;
    Hooks hooks;
    HostedPlugins plugins;
    std::atomic<bool> mirrorLoaded { false };
    std::atomic<juce::uint64> controlValues { 0 };

    // Written under the lock, read without it when an instance is made.
    std::atomic<double> preparedSampleRate { 0.0 }; // 0 until the host prepares us
    std::atomic<int> preparedBlockSize { 0 };
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer pieceMidi;

    JUCE_DECLARE_NON_COPYABLE (HostedTargets)
};
