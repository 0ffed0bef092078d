#pragma once

#include "analysis/LiveAnalysis.h"
#include "analysis/TimeBasedAnalysis.h"
#include "analysis/TransferAnalysis.h"
#include "processor/snapshot/TraceReportSnapshot.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>

/**
    The heavy part of a snapshot build: from the averaged spectra, the transfer analysis
    (spectra, transfer curves, impulse and latency), the delay and reverb figures and the four
    stereo spectrum curves, and the state they keep between builds.

    Threads: compute() runs on whichever thread builds, under the stage's own lock (never the
    processing lock's business, so a build elsewhere never holds the audio thread off). On the
    audio thread it only tries that lock; without the worker nothing else takes it then, since
    every build runs under the processing lock.
    startWorker() runs once where the processor is made (the plug-in's entry; tests choose),
    before any audio, so that any build may ask isWorkerRunning() without a lock.
    From then on a build on the audio thread computes nothing: exchange(), on the audio thread
    only (each slot has one writer), copies the spectra and settings into a lock-free slot for
    the worker thread and takes the worker's last result of the current generation. Results and
    inputs pass through triple buffers, each side owning its own slot, so neither side waits.
    requestReset() runs with every capture reset, under the processing lock on any thread, the
    audio thread included: it starts a new generation, clears the state at once when the stage
    lock is free (it only tries it), else before the next computation, and no result of an
    older generation is shown. The latency readings the intake reads every block and the
    computation counts are atomics, read anywhere. setHistoryReadObserver() is for tests and
    takes the stage lock.
*/
class CurveStage
{
public:
    /** Everything a computation reads besides the spectra. */
    struct Settings
    {
        double sampleRate = 44100.0;
        bool phaseUnwrap = false;
        bool phaseNormalize = false;
        int magnitudeSmoothing = 0;
        bool latencyPlaceable = true;
        bool latencyHeld = false;
        bool impulsiveProbe = false;
        bool traceProgram = false;
        bool broadbandProbe = false;
        bool referencePresent = false;
        int analysedProbeType = 0; // the generator type the spectra were read under (TraceReportSnapshot::curveProbeType)
        int profile = 0; // measurement profile and subtype, for the delay and reverb figures
        int subtype = 0;
        bool timeBased = false;
        float smoothingSteps = 1.0f;
        juce::uint64 targetControls = 0; // HostedTargets::controlValuesFingerprint
        float analysisAveraging = 0.86f;
        const CaptureHistories* histories = nullptr; // read only where mayReadHistories
        bool mayReadHistories = false;
    };

    CurveStage();
    ~CurveStage();

    /** Starts the worker thread that takes the computation off the audio thread (once, before any audio). */
    void startWorker();
    bool isWorkerRunning() const noexcept { return worker != nullptr; }

    /**
        Writes the stage's fields of `record` (a fresh record) from `spectra`. Waits for the lock
        when `mayWait`, else returns false, leaving `record` as it was, while the lock is busy.
    */
    bool compute (const AveragedSpectra& spectra, const Settings& settings, TraceReportSnapshot& record, bool mayWait) noexcept;

    /**
        Audio thread, with the worker running: hands the spectra and settings to the worker and
        copies into `record` its last result of the current generation; without one, `record`
        is left as it was (fresh) until the worker has caught up.
    */
    void exchange (const AveragedSpectra& spectra, const Settings& settings, TraceReportSnapshot& record) noexcept;

    /** Clears the kept state and the latency readings: a new capture starts. */
    void requestReset() noexcept;

    /** The latency the hop frames are lined up by, in samples (may be negative), and the shown reading in ms (NaN while it is no figure). */
    int detectedLatencySamples() const noexcept { return latencySamples.load (std::memory_order_relaxed); }
    /** Whether that latency has held for a frame's worth of audio (TransferReadings::alignmentHeld). */
    bool alignmentHeld() const noexcept { return alignmentHeldFlag.load (std::memory_order_relaxed); }
    float latencyMs() const noexcept { return smoothedLatencyMs.load (std::memory_order_relaxed); }
    /** What the target has shown of an echo from beyond the frames (TransferReadings::echoHeard, a ResponseWithheld). */
    int echoHeard() const noexcept { return echoHeardState.load (std::memory_order_relaxed); }

    /** Computations run so far by the worker thread, and by the threads that build. */
    juce::int64 getWorkerComputations() const noexcept { return workerComputations.load(); }
    juce::int64 getComputationsOffWorker() const noexcept { return computationsOffWorker.load(); }

    /** Seam for tests: called on the reading thread just before each read of the capture histories. */
    void setHistoryReadObserver (std::function<void()> observer);

private:
    class Worker;

    /** Three slots and the index of the middle one: the writer fills its own, then swaps it in. */
    class SlotExchange
    {
    public:
        int writeSlot() const noexcept { return back; }
        int readSlot() const noexcept { return front; }
        void publish() noexcept { back = middle.exchange (back | freshFlag, std::memory_order_acq_rel) & slotMask; }
        bool takeFresh() noexcept;

    private:
        static constexpr int freshFlag = 4, slotMask = 3;
        std::atomic<int> middle { 1 };
        int back = 0, front = 2;
    };

    struct Input
    {
        juce::uint32 generation = 0;
        AveragedSpectra spectra;
        Settings settings;
    };

    struct Output
    {
        juce::uint32 generation = 0;
        bool valid = false;
        TraceReportSnapshot record;
    };

    void computeLocked (const AveragedSpectra& spectra, const Settings& settings, TraceReportSnapshot& record) noexcept;
    void applyPendingReset() noexcept;
    /** Computes the newest input, if one came; false when none did. */
    bool runWorkerOnce() noexcept;

    juce::CriticalSection stageLock; // guards transfer, timeBased and appliedGeneration
    TransferAnalysis transfer;
    TimeBasedAnalysis timeBased;
    juce::uint32 appliedGeneration = 0;

    std::atomic<juce::uint32> generation { 0 };
    std::atomic<int> latencySamples { 0 };
    std::atomic<bool> alignmentHeldFlag { false };
    std::atomic<int> echoHeardState { 0 };
    std::atomic<float> smoothedLatencyMs { 0.0f };
    std::atomic<juce::int64> workerComputations { 0 }, computationsOffWorker { 0 };

    std::array<Input, 3> inputSlots;
    SlotExchange inputExchange;
    std::array<Output, 3> outputSlots;
    SlotExchange outputExchange;

    std::unique_ptr<Worker> worker;

    JUCE_DECLARE_NON_COPYABLE (CurveStage)
};
