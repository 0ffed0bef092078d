#pragma once

#include "analysis/LevelCurveAnalysis.h"
#include "analysis/MappedControlRead.h"
#include "processor/snapshot/CurveStage.h"
#include "processor/snapshot/PairScheduleResults.h"
#include "processor/snapshot/TraceReportSnapshot.h"
#include "report/TraceDebugState.h"
#include "report/TraceFolderWriter.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

class ComparePaths;
class FullTraceRunner;
class HostedTargets;
class LinkedPair;
class OfflineProbeCycle;
class ParameterCache;
class ProbeSource;
class TargetClassifier;
struct CostMeter;
struct ParameterMappingState;

/**
    Publishing: builds the TraceReportSnapshot from the processor's engines and state, hands it to the
    editor, keeps the last evaluated report and writes the trace folder's files.

    Threads: publish(), publishIfDue() and noteSamplesTakenIn() run on whichever thread
    publishes: the audio thread (at display rate), the message
    thread (editor ticks and actions), a full trace's render thread (at display rate as its
    blocks are taken in, and by force once it has ended) and host threads (construction,
    prepareToPlay, setStateInformation). They run under the processor's processing lock, which
    serialises publishes and guards everything a build reads and writes: publish() takes it
    (re-entrant; the audio thread holds it already), the others are called with it held.
    So are the cadence and reset calls: makeDue() and resetReadings() with every capture reset
    (on whichever thread resets, the audio thread included), bringNextBuildForward() from the
    compare paths' feed (audio thread, offline probe cycle), setSampleRate() from prepareToPlay,
    clearKeptReport() from a trace start or clear (message thread); isBuildingForcedPublish()
    and getSmoothingSteps() are read by the build under way. The editor's tick (message thread)
    asks hasDeferredWork() and hasReportToEvaluate() without the lock (they read atomics and
    take it only while a completed trace's report may be due) and calls
    writeFilesLeftPending(), which never takes it; so does a full trace's render thread while
    it renders. writeSessionState() runs within a publish,
    under the lock or after it, and touches only parameter atomics and the file writer.
    showTraceTimedOut() and showTraceControls() run on the message thread without it. copyOut(), getPublishCount(), getBuildCount() and displayIntervalSamples() run on any
    thread; getLock() and getTraceFolderWriter() are for tests. The shared record has a spin
    lock of its own, held only to move a record in or copy it out.

    A build reads what the live analysis holds; it runs at display rate (every
    displayIntervalSamples() taken in), not on every block. Its heavy part is the curve stage
    (CurveStage), which on the audio thread is left to the stage's worker once that runs. Files are written only by a forced
    publish off the audio thread, once per publish, and only once they are wanted
    (writeTraceFilesFromNowOn()); every other build leaves them pending.
    Two threads can write after one another (a trace's render thread and the window's tick):
    each write carries the publish count of the record it was made from, and one made from an
    older record than the file on disk already shows is not written, so the files never go
    back in time.
*/
class SnapshotPublisher
{
public:
    /**
        What a build reads and moves on, bound once by the processor: its engines and the state of
        its callback, all read under the processing lock.
    */
    struct Sources
    {
        juce::CriticalSection& processingLock;
        const ParameterCache& parameterCache;
        const double& sampleRate;
        const int& lastBlockSamples;
        const CostMeter& costA;
        const LiveAnalysis& liveAnalysis;
        CurveStage& curveStage;
        ComparePaths& comparePaths; // its held block is measured by the build
        const HostedTargets& hostedTargets;
        ProbeSource& probeSource;
        TargetClassifier& classifier; // the build runs the reality check
        FullTraceRunner& traceRunner; // the build may complete the trace
        const ParameterMappingState& mapping;
        const OfflineProbeCycle& probeCycle;
        const LinkedPair& linkedPair;
        std::function<double()> nowMs;
        std::function<CurveStage::Settings()> curveStageSettings;
        std::function<CaptureHistories()> takeCaptureHistories; // the report's evaluation takes the trace's capture over
    };

    explicit SnapshotPublisher (Sources sourcesToRead)
        : sources (std::move (sourcesToRead)) {}

    /** At least 30 builds per second of audio taken in. */
    static int displayIntervalSamples (double sampleRate) noexcept;

    /**
        Builds, runs the reality check with its rebuilds and hands the record over. Forced: waits
        for the snapshot lock and writes the trace-folder files (off the audio thread). Otherwise
        the lock is tried once and the record dropped when it is busy.
    */
    void publish (bool force);

    /** Counts a block taken in by the live analysis; true once a display interval has passed since the last build. */
    bool noteSamplesTakenIn (int samples) noexcept;

    /** Builds (unforced) when a display interval has passed since the last build. */
    void publishIfDue();

    /** The next block taken in builds at once (after the capture state was cleared). */
    void makeDue() noexcept { samplesSinceBuild = interval; }

    /** Builds at the end of the current block; the build after comes when it would have. */
    void bringNextBuildForward() noexcept { samplesSinceBuild = juce::jmin (samplesSinceBuild + interval, 2 * interval); }

    /** The rate the display interval follows. */
    void setSampleRate (double sampleRate) noexcept;

    /** Copies the last published snapshot into `destination` under the snapshot lock. */
    TraceReportSnapshot& copyOut (TraceReportSnapshot& destination) const;

    /** Records handed over to the shared snapshot so far. */
    juce::int64 getPublishCount() const noexcept { return publishCount.load(); }

    /** Builds made so far, handed over or not. */
    juce::int64 getBuildCount() const noexcept { return buildCount.load(); }

    /** True while the build under way serves a forced publish. */
    bool isBuildingForcedPublish() const noexcept { return buildingForcedPublish; }

    /**
        How many times the build under way moves the smoothed snapshot-side readings: once for
        each hop's worth of samples (512) taken in since the last build, at least once, so that
        they settle in the same time whatever the host's block size and however often it builds.
    */
    float getSmoothingSteps() const noexcept { return smoothingSteps; }

    juce::SpinLock& getLock() noexcept { return snapshotLock; }
    TraceFolderWriter& getTraceFolderWriter() noexcept { return traceFiles; }

    /** Work a publish on the audio thread left for another thread: files to write, a report to evaluate. */
    bool hasDeferredWork() const;

    /** A completed trace whose report is still to be evaluated (takes the processing lock only then). */
    bool hasReportToEvaluate() const;

    /** A completed trace's report is not kept yet: only then does hasReportToEvaluate() take the lock. Atomics. */
    bool mayHaveReportToEvaluate() const noexcept;

    /** Files a build on the audio thread left for another thread to write. Atomics. */
    bool hasFilesLeftPending() const noexcept
    {
        return writesTraceFiles() ? traceFiles.hasPendingWrites() : traceFiles.isPending (TraceFolderWriter::traceFileSession);
    }

    /**
        The debug state and the report are written from now on: once a trace starts or a window
        opens on this instance. Until then a publish writes neither, so a host that only makes,
        scans, prepares or restores the instance finds nothing written, and neither the folder
        nor the clock's time zone is looked up (the session file of an AAX trace path is the
        user's own choice and is written whenever that path is set). Any thread.
    */
    void writeTraceFilesFromNowOn() noexcept { traceFilesWanted = true; }
    bool writesTraceFiles() const noexcept { return traceFilesWanted.load(); }

    /**
        Off the audio thread: writes the files the audio thread's builds left pending, from the
        last record handed over, without the processing lock (while the audio callback builds).
    */
    void writeFilesLeftPending();

    /**
        Shows the running trace as timed out in the record handed over, and writes the files
        from it, without the processing lock: a target stuck in a block holds that lock, and no
        build can run until it returns. Message thread.
    */
    void showTraceTimedOut();

    /**
        Shows the trace controls the parameters hold (trace type, path, and what follows from
        them) in the record handed over, and writes the files from it, without the processing
        lock: while a target is stuck in a block no build can show what the host set meanwhile.
        Message thread.
    */
    void showTraceControls();

    /**
        Whether the report now kept is the one in the trace folder's report file: fails, with
        why, when there is no report, or its write failed or has not happened yet. Any thread
        but the audio thread; takes the processing lock.
    */
    juce::Result getReportFileResult() const;

    /**
        The last failure to write a trace-folder file that no window has told yet (file -1: none); each
        failure is told once: a file that keeps failing for the same reason (the debug state
        rewritten on every tick) again only after a write of it worked, a report for each report.
        Any thread.
    */
    struct WriteFailure
    {
        int file = -1; // TraceFolderWriter::TraceFile; -1: none
        juce::String reason;
    };
    WriteFailure takeUntoldWriteFailure();

    /** Drops the kept report, as starting or clearing a trace does. */
    void clearKeptReport();

    /** Back to the initial snapshot-side readings, as a capture reset does. */
    void resetReadings() noexcept
    {
        staticCurveReadings = {};
        levelCurveGate.reset();
        pairResults.clear();
    }

    /** Refreshes the session file while trace_path selects an AAX path; on the audio thread it is left pending. */
    void writeSessionState();

private:
    struct CaptureCompleteness
    {
        juce::int64 requiredSamples = 0; // program samples of the trace type
        juce::int64 requiredCapture = 0; // the capture a complete trace needs
        bool captureReady = false;
        bool keptReportReady = false;
    };

    /** Fills `record` afresh from the processor (may complete the trace and evaluate its report). */
    void build (TraceReportSnapshot& record);

    CaptureCompleteness captureCompleteness (int focus) const noexcept;
    void buildCurveStage (TraceReportSnapshot& record);
    /** The live level curve as it is published: the recorder's as it is, else what the gate let through. */
    const DynamicLevelCurve& publishedLevelCurve() noexcept;
    void copyBlockReadings (TraceReportSnapshot& record) const noexcept;
    void fillTraceState (TraceReportSnapshot& record);
    static void setTraceControls (TraceReportSnapshot& record, int focus, int path); // and what follows from them, at the record's elapsed time
    void fillSequenceProgress (TraceReportSnapshot& record) const;
    void keepOrRestorePairResults (TraceReportSnapshot& record) noexcept;
    void fillMappingState (TraceReportSnapshot& record) const;
    void fillDeclaredEqBands (TraceReportSnapshot& record);
    void compareEqBandModel (TraceReportSnapshot& record) const noexcept;
    void compareStaticModel (TraceReportSnapshot& record) const noexcept;
    void compareDecayModel (TraceReportSnapshot& record) const noexcept;
    void takeReport (TraceReportSnapshot& record);
    void evaluateTraceReport (const TraceReportSnapshot& record);

    /** What a forced publish writes: made from its last build under the processing lock, written after. */
    struct FilesToWrite
    {
        std::unique_ptr<TraceReportSnapshot> record; // null: nothing to write (on the audio thread they are left pending)
        TraceCaptureFacts facts;
        int reportSource = traceReportSourceNone;
        juce::var report; // void: the last report is on disk already
        juce::uint32 reportSerial = 0;
        bool session = false;
        juce::int64 madeAtPublish = 0; // the publish count of the record it was made from
    };

    void publishUnderProcessingLock (bool force, FilesToWrite& files);
    void handOverLocked() noexcept;
    FilesToWrite prepareFiles (const TraceReportSnapshot& record);
    void writeFiles (const FilesToWrite& files);
    void noteFileWrite (int file, const juce::Result& result, juce::uint32 reportSerial);

    Sources sources;

    // Two records made once: a build fills the spare in place and the hand-over swaps the
    // pointers, so no 60 KB record is made, cleared or copied on the way to the editor.
    std::unique_ptr<TraceReportSnapshot> sharedSnapshot = std::make_unique<TraceReportSnapshot>();
    std::unique_ptr<TraceReportSnapshot> spareSnapshot = std::make_unique<TraceReportSnapshot>();
    mutable juce::SpinLock snapshotLock;
    std::atomic<juce::int64> publishCount { 0 }, buildCount { 0 };

    int interval = displayIntervalSamples (44100.0);
    int samplesSinceBuild = 0; // audio taken in since the last build, held to two intervals
    juce::int64 samplesToSmoothOver = 0; // audio taken in since the last build, all of it
    float smoothingSteps = 1.0f;
    bool buildingForcedPublish = false;

    TraceFolderWriter traceFiles;
    std::atomic<bool> traceFilesWanted { false };
    juce::var keptReportJson, keptReportCards; // the last evaluated report, until a trace is started or cleared
    juce::uint32 keptReportSerial = 0; // counts the reports evaluated
    std::atomic<bool> reportKept { false };

    // What the files of the shared record are written with, handed over with it.
    struct SharedFileFacts
    {
        TraceCaptureFacts facts;
        int reportSource = traceReportSourceNone;
        juce::uint32 reportSerial = 0;
    };
    SharedFileFacts sharedFiles;
    std::atomic<juce::uint32> writtenReportSerial { 0 }; // of the last report written to disk
    std::mutex fileWriting; // a write and the check that it is not older than the last one
    juce::int64 writtenAtPublish = -1; // of the record the files on disk were made from, under fileWriting

    // How the trace-folder writes went, under writeOutcomes.
    mutable std::mutex writeOutcomes;
    juce::String failureKeys[TraceFolderWriter::traceFileCount]; // the failure each file last had, empty once written
    juce::String reportFailure; // why the last report write failed, empty once one worked
    WriteFailure untoldFailure;

    // What the last build knew, for the debug-state file the publish writes once.
    TraceCaptureFacts lastFacts;
    int lastReportSource = traceReportSourceNone;

    StaticCurveReadings staticCurveReadings;
    LevelCurveGate levelCurveGate;
    PairScheduleResults pairResults; // the linked recorder's, kept once its schedule has played
    MappedControlRead declaredEqClaim; // the first checked claim of the last build
    bool hasDeclaredEqClaim = false;

    JUCE_DECLARE_NON_COPYABLE (SnapshotPublisher)
};
