// Publishing the snapshot: the display-rate cadence, the builds of one publish with the reality
// check between them, the hand-over, and the trace-folder files a publish writes.
#include "processor/snapshot/SnapshotPublisher.h"

#include "processor/PluginParameters.h"
#include "processor/audio/ComparePaths.h"
#include "processor/audio/SignalRouting.h"
#include "processor/hosting/HostedTargets.h"
#include "processor/hosting/TargetClassifier.h"
#include "processor/link/LinkedPair.h"
#include "processor/mapping/ParameterMapping.h"
#include "processor/probe/ProbeSource.h"
#include "processor/trace/FullTraceRunner.h"
#include "report/TraceFolder.h"

namespace
{
constexpr double displayRateHz = 30.0;

// The smoothed snapshot-side readings move once per hop's worth of samples, as they did when
// every 512-sample block built.
constexpr int smoothingStepSamples = hopSizes::hop;
} // namespace

int SnapshotPublisher::displayIntervalSamples (double sampleRate) noexcept
{
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return 1;

    return juce::jlimit (1, std::numeric_limits<int>::max() / 2, (int) (sampleRate / displayRateHz));
}

void SnapshotPublisher::setSampleRate (double sampleRate) noexcept
{
    interval = displayIntervalSamples (sampleRate);
    samplesSinceBuild = juce::jmin (samplesSinceBuild, interval);
}

bool SnapshotPublisher::noteSamplesTakenIn (int samples) noexcept
{
    if (samples > 0)
    {
        samplesSinceBuild = juce::jmin (samplesSinceBuild + samples, 2 * interval);
        samplesToSmoothOver = juce::jmin (samplesToSmoothOver + samples, (juce::int64) 1 << 40);
    }

    return samplesSinceBuild >= interval;
}

void SnapshotPublisher::publishIfDue()
{
    if (samplesSinceBuild >= interval)
        publish (false);
}

//==============================================================================
void SnapshotPublisher::publish (bool force)
{
    FilesToWrite files;
    publishUnderProcessingLock (force, files);

    // Written once the processing lock is let go: a disk that keeps a write waiting for
    // milliseconds must not hold the audio callback off meanwhile.
    if (force)
        writeFiles (files);
}

void SnapshotPublisher::publishUnderProcessingLock (bool force, FilesToWrite& files)
{
    auto& p = sources;

    // Two publishes never run at once; the audio thread already holds this lock when it gets here.
    const juce::ScopedLock processing (p.processingLock);
    const juce::ScopedValueSetter<bool> forced (buildingForcedPublish, force);

    p.classifier.selectProfileFromTraceFocus();
    auto& record = *spareSnapshot;
    smoothingSteps = juce::jmax (1.0f, (float) samplesToSmoothOver / (float) smoothingStepSamples);
    build (record);
    smoothingSteps = 1.0f; // a rebuild in the same publish moves them once more, as every build did
    samplesToSmoothOver = 0;

    // The reality check may move the classification; the record must show where it ended.
    const auto builtWith = p.classifier.classifiedProfileAndSubtype();
    const auto checkAndRebuild = [&]
    {
        p.classifier.runRealityCheck (record);

        if (p.classifier.classifiedProfileAndSubtype() != builtWith)
            build (record);
    };

    if (! p.traceRunner.isComplete())
        checkAndRebuild();

    checkAndRebuild();

    // Files once per publish, from its last build; a display-rate build leaves them to the next forced publish.
    if (force)
    {
        files = prepareFiles (record);
    }
    else
    {
        traceFiles.markPending (TraceFolderWriter::traceFileDebugState);

        if (record.traceComplete && keptReportJson.isObject() && writtenReportSerial.load() != keptReportSerial)
            traceFiles.markPending (TraceFolderWriter::traceFileLastReport);

        if (p.parameterCache.choice (ParameterIndex::tracePath) > tracePathHost)
            traceFiles.markPending (TraceFolderWriter::traceFileSession);
        else
            traceFiles.clearPending (TraceFolderWriter::traceFileSession);
    }

    if (force)
    {
        const juce::SpinLock::ScopedLockType handOver (snapshotLock);
        handOverLocked();
        files.madeAtPublish = publishCount.load();
    }
    else if (snapshotLock.tryEnter())
    {
        handOverLocked();
        snapshotLock.exit();
    }

    // The interval runs from this build; a display-rate build keeps what it overran by, so
    // builds keep to the rate whatever the block size.
    samplesSinceBuild = force ? 0 : juce::jlimit (0, interval - 1, samplesSinceBuild - interval);
}

void SnapshotPublisher::handOverLocked() noexcept
{
    std::swap (sharedSnapshot, spareSnapshot);
    sharedFiles.facts = lastFacts;
    sharedFiles.reportSource = lastReportSource;
    sharedFiles.reportSerial = keptReportSerial;
    ++publishCount;
}

TraceReportSnapshot& SnapshotPublisher::copyOut (TraceReportSnapshot& destination) const
{
    const juce::SpinLock::ScopedLockType sl (snapshotLock);
    destination = *sharedSnapshot;
    return destination;
}

//==============================================================================
void SnapshotPublisher::clearKeptReport()
{
    keptReportJson = juce::var();
    keptReportCards = juce::var (juce::Array<juce::var>());
    reportKept = false;
}

juce::Result SnapshotPublisher::getReportFileResult() const
{
    juce::uint32 serial = 0;

    {
        const juce::ScopedLock sl (sources.processingLock);

        if (! keptReportJson.isObject())
            return juce::Result::fail ("there is no report");

        serial = keptReportSerial;
    }

    if (writtenReportSerial.load() == serial)
        return juce::Result::ok();

    const std::lock_guard<std::mutex> lock (writeOutcomes);
    return juce::Result::fail (reportFailure.isNotEmpty() ? reportFailure : "Could not write " + lastTraceReportFile().getFullPathName() + ": it was not written yet");
}

SnapshotPublisher::WriteFailure SnapshotPublisher::takeUntoldWriteFailure()
{
    const std::lock_guard<std::mutex> lock (writeOutcomes);
    return std::exchange (untoldFailure, {});
}

void SnapshotPublisher::noteFileWrite (int file, const juce::Result& result, juce::uint32 reportSerial)
{
    if (file < 0 || file >= TraceFolderWriter::traceFileCount)
        return;

    const std::lock_guard<std::mutex> lock (writeOutcomes);

    if (file == TraceFolderWriter::traceFileLastReport)
        reportFailure = result.getErrorMessage();

    if (result.wasOk())
    {
        failureKeys[file].clear();
        return;
    }

    const auto key = result.getErrorMessage() + (file == TraceFolderWriter::traceFileLastReport ? "#" + juce::String (reportSerial) : juce::String());

    if (key != failureKeys[file])
        untoldFailure = { file, result.getErrorMessage() };

    failureKeys[file] = key;
}

void SnapshotPublisher::showTraceControls()
{
    const auto& p = sources;
    const auto focus = toTraceFocus (p.parameterCache.choice (ParameterIndex::traceFocus));
    const auto path = juce::jlimit (0, 2, p.parameterCache.choice (ParameterIndex::tracePath));

    {
        const juce::SpinLock::ScopedLockType sl (snapshotLock);
        auto& record = *sharedSnapshot;

        if (record.traceFocus == focus && record.tracePath == path)
            return;

        setTraceControls (record, focus, path);
        ++publishCount;
    }

    traceFiles.markPending (TraceFolderWriter::traceFileDebugState);
    writeFilesLeftPending();
}

bool SnapshotPublisher::hasDeferredWork() const
{
    return hasFilesLeftPending() || hasReportToEvaluate();
}

bool SnapshotPublisher::mayHaveReportToEvaluate() const noexcept
{
    return sources.traceRunner.isComplete() && ! reportKept.load();
}

bool SnapshotPublisher::hasReportToEvaluate() const
{
    const auto& p = sources;

    if (! mayHaveReportToEvaluate())
        return false;

    const juce::ScopedLock sl (p.processingLock);
    const auto focus = toTraceFocus (p.parameterCache.choice (ParameterIndex::traceFocus));
    return ! keptReportJson.isObject() && captureCompleteness (focus).captureReady;
}

void SnapshotPublisher::writeFilesLeftPending()
{
    if (! TraceFolderWriter::mayWriteNow())
        return;

    // From the last record handed over; the processing lock is not taken.
    FilesToWrite files;
    files.record = std::make_unique<TraceReportSnapshot>();

    {
        const juce::SpinLock::ScopedLockType sl (snapshotLock);
        *files.record = *sharedSnapshot;
        files.facts = sharedFiles.facts;
        files.reportSource = sharedFiles.reportSource;
        files.reportSerial = sharedFiles.reportSerial;
        files.madeAtPublish = publishCount.load();
    }

    const auto& record = *files.record;

    if (record.traceComplete && record.reportJson.isObject()
        && (traceFiles.isPending (TraceFolderWriter::traceFileLastReport) || writtenReportSerial.load() != files.reportSerial))
        files.report = record.reportJson;

    files.session = true;
    writeFiles (files);
}

void SnapshotPublisher::writeSessionState()
{
    const auto& p = sources;
    const auto path = p.parameterCache.choice (ParameterIndex::tracePath);

    // Off the AAX paths no session file is due, even one an audio-thread publish left pending.
    if (path <= tracePathHost)
    {
        traceFiles.clearPending (TraceFolderWriter::traceFileSession);
        return;
    }

    if (traceFiles.deferredOnAudioThread (TraceFolderWriter::traceFileSession))
        return;

    TraceSession session;
    session.sessionId = "A";
    session.focus = toTraceFocus (p.parameterCache.choice (ParameterIndex::traceFocus));
    session.path = juce::jmin (path, (int) tracePathAaxRecorder);
    session.state = "armed";
    session.updatedAt = juce::Time::getCurrentTime();

    juce::String ignoredError;
    writeSessionFile (session, ignoredError, traceFiles);
}
