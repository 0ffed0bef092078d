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
    - A trace takes the output over for its own duration without touching Output Mode: the
      parameter stays as the user (or the host's automation) set it, so a host recording
      automation records nothing of a trace, and the host never holds a value the plug-in does
      not. The output itself is the trace's meanwhile (silence, faded in and out by the router).
      What the host hears once the trace ends, however it ends (complete, timed out,
      cancelled, its target replaced), is what Output Mode says then; whether the user set it
      during the trace is kept for the window to tell.

    Threads: analyzeStarting() and analyzeDone() on the message thread (the editor's "Analyze");
    targetChanged() on the message thread under the processing lock; updateLatency() on any
    thread (it reports only on the message thread); noteIfTraceEnded() on any thread but the
    audio thread (a trace's render thread as it ends, the message thread); outputModeChanged()
    on any thread (a parameter listener, the audio thread included: atomics only); told() on any
    thread. A's change notifications arrive on whichever thread A sends them (the message
    thread for a VST3 target). The timer runs on the message thread.
*/
class HeardOutput : private juce::AudioProcessorListener, private juce::Timer
{
public:
    struct Hooks
    {
        std::function<bool()> targetLoaded; // atomics only
        std::function<bool()> targetBypassed;
        std::function<int()> outputMode; // output_mode, 0..1
        std::function<bool()> traceRuns;
        std::function<int()> reportedLatency; // what the host was last told
        std::function<void (int)> reportLatency; // tells the host (message thread)
    };

    /** What the host hears once a trace has ended. */
    enum Outcome : int
    {
        outcomeNone = 0,
        outcomeGivenBack = 1, // the output follows Output Mode again, which the trace left as it was
        outcomeKeptAsSet = 2 // the user set Output Mode during the trace: the output follows it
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
    // The output a trace takes over

    /** "Analyze" is about to start a trace (a trace still running goes on holding the output). */
    void analyzeStarting();
    /** "Analyze" has started its trace, or found none to start: then the output is the host's again at once. */
    void analyzeDone();
    /** Once the trace "Analyze" started no longer runs, what the host hears again is noted for the window. */
    void noteIfTraceEnded();
    /** Output Mode changed (parameter listener). */
    void outputModeChanged();

    /** What the last trace's end did with the output, while Output Mode still stands so; outcomeNone otherwise. */
    Told told() const noexcept;

private:
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void timerCallback() override;

    Hooks hooks;

    // The latency
    juce::CriticalSection reportLock; // one report at a time; re-entrant, as the host may answer within it
    std::atomic<juce::AudioProcessor*> watchedTarget { nullptr };
    std::atomic<int> latencyOfTarget { 0 };

    // The output a trace takes over
    std::mutex holdMutex; // analyzeStarting() and a trace's end never interleave
    std::atomic<bool> holding { false }; // a trace "Analyze" started holds the output
    std::atomic<bool> userSetMode { false };
    std::atomic<int> outcome { outcomeNone };
    std::atomic<int> outcomeMode { 0 };

    JUCE_DECLARE_NON_COPYABLE (HeardOutput)
};
