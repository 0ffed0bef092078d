#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>

/** What the host hears of us, as far as its latency goes. */
struct HeardPath
{
    bool targetLoaded = false;
    bool targetBypassed = false;
    int outputMode = 0; // 0 Pass Through, 1 Generator
    int latencyOfTarget = 0; // plug-in A's own, in samples
};

/**
    The latency the host is to compensate: plug-in A's while the output passes through A (the
    hosted set-up with Output Mode "Pass Through" and A running); none for the dry input (no A,
    or A bypassed), the generator and silence. Plug-in B runs beside A on a copy of A's input for
    the compare paths and is never heard, so its latency never counts.
*/
int heardLatencySamples (const HeardPath& path) noexcept;

/**
    What the host hears of us, kept right for it:

    - The latency reported to the host follows what it hears: A loaded, replaced or unloaded,
      A's own latency changes, bypass and Output Mode. The framework's setLatencySamples calls
      the wrapper, which takes locks and may post a message before the host hears of it, so it
      is called only on the message thread: at once when the change is made there, otherwise at
      the next turn of this engine's timer (a host automating Output Mode does so within its
      audio block).
    - "Analyze" borrows the output for its probe (Output Mode "Generator") and the trace gives
      it back once it ends, however it ends (complete, timed out, cancelled, its target
      replaced) or when it never started: Output Mode returns to what it was before the click,
      unless the user set it meanwhile. What happened is kept for the window to tell. Output
      Mode is set back on the message thread only, in a change gesture, so the host hears of
      it as of a user's change: a trace that ends on its render thread has it set back at the
      message loop's next turn.

    Threads: analyzeStarting() and analyzeDone() on the message thread (the editor's "Analyze");
    targetChanged() on the message thread under the processing lock; updateLatency() on any
    thread (it reports only on the message thread); giveBackIfTraceEnded() on any thread but the
    audio thread (a trace's render thread as it ends, the message thread), which gives back on
    the message thread only (an async update from elsewhere); outputModeChanged()
    on any thread (a parameter listener, the audio thread included: atomics only); told() on any
    thread. A's change notifications arrive on whichever thread A sends them (the message
    thread for a VST3 target). The timer runs on the message thread.
*/
class HeardOutput : private juce::AudioProcessorListener, private juce::Timer, private juce::AsyncUpdater
{
public:
    struct Hooks
    {
        std::function<bool()> targetLoaded; // atomics only
        std::function<bool()> targetBypassed;
        std::function<int()> outputMode; // output_mode, 0..1
        std::function<void (int)> setOutputMode; // through the host
        std::function<bool()> traceRuns;
        std::function<int()> reportedLatency; // what the host was last told
        std::function<void (int)> reportLatency; // tells the host (message thread)
    };

    /** What the host was given back when a trace ended. */
    enum Outcome : int
    {
        outcomeNone = 0,
        outcomeGivenBack = 1, // Output Mode is back as it was before "Analyze"
        outcomeKeptAsSet = 2 // the user set Output Mode during the trace; it stays so
    };

    struct Told
    {
        int outcome = outcomeNone;
        int outputMode = 0; // the Output Mode the outcome left
    };

    explicit HeardOutput (Hooks hooks);
    ~HeardOutput() override;

    //==============================================================================
    // The latency

    /** A is new (null: unloaded): its latency is watched from now on. Message thread, under the processing lock. */
    void targetChanged (juce::AudioProcessor* newTarget);

    /** Tells the host the latency of what it hears, when that changed; off the message thread only noted for the timer. */
    void updateLatency();

    //==============================================================================
    // The output a trace borrows

    /** "Analyze" is about to set Output Mode: what the host hears now is what it gets back (a trace still running keeps what it borrowed). */
    void analyzeStarting();
    /** "Analyze" has started its trace, or found none to start: then the output is given back at once. */
    void analyzeDone();
    /** Once the trace "Analyze" started no longer runs, Output Mode goes back (unless the user set it meanwhile). */
    void giveBackIfTraceEnded();
    /** Output Mode changed (parameter listener). */
    void outputModeChanged();

    /** What the last trace's end did with the output, while Output Mode still stands so; outcomeNone otherwise. */
    Told told() const noexcept;

private:
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void timerCallback() override;
    void handleAsyncUpdate() override;

    Hooks hooks;

    // The latency
    juce::CriticalSection reportLock; // one report at a time; re-entrant, as the host may answer within it
    std::atomic<juce::AudioProcessor*> watchedTarget { nullptr };
    std::atomic<int> latencyOfTarget { 0 };

    // The output a trace borrows
    std::mutex borrowMutex; // analyzeStarting() and a give-back never interleave
    int modeBeforeAnalyze = 0; // under borrowMutex, from analyzeStarting() to analyzeDone()
    std::atomic<int> borrowedFrom { -1 }; // the Output Mode to give back; -1 while nothing is borrowed
    std::atomic<bool> userSetMode { false };
    std::atomic<bool> givingBack { false };
    std::atomic<int> outcome { outcomeNone };
    std::atomic<int> outcomeMode { 0 };

    JUCE_DECLARE_NON_COPYABLE (HeardOutput)
};
