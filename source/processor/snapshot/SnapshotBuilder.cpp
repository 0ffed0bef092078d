// Building the published record: the processor's state, the snapshot-side analysis, the trace
// state and its completion, the model comparisons, the trace-folder files and the report.
#include "processor/snapshot/SnapshotPublisher.h"

#include "processor/PluginParameters.h"
#include "processor/audio/ComparePaths.h"
#include "processor/audio/OfflineProbeCycle.h"
#include "processor/audio/SignalRouting.h"
#include "processor/hosting/HostedTargets.h"
#include "processor/hosting/TargetClassifier.h"
#include "processor/link/LinkedPair.h"
#include "processor/mapping/DeclaredEqBands.h"
#include "processor/mapping/ParameterMapping.h"
#include "processor/probe/ProbeSource.h"
#include "processor/trace/FullTraceRunner.h"

#include "analysis/LevelCurveAnalysis.h"
#include "analysis/SnapshotCurves.h"
#include "report/FullTraceSchedule.h"
#include "report/TimeBasedReportSections.h"
#include "report/TraceDebugState.h"

#include <array>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace
{
// Both text tables hold one entry for each focus from 0 to 6, and any other focus is clamped into
// that range before lookup.
constexpr int offeredFocusCount = 7;

// Texts the audio thread puts into every record, made once so that a build only shares them.
const juce::String& traceStateLabel (bool running, bool timedOut, bool complete)
{
    // Function-local statics are built once, on the first call. Each build then hands out a
    // reference, so assigning one to the record shares the existing juce::String instead of
    // building new text.
    static const juce::String analyzing ("Analyzing"), timedOutText ("Timed out"), completeText ("Complete"), idle ("Idle");

    // The checks run in order of precedence: a running trace reads "Analyzing" even when timedOut
    // or complete is also true, and a timeout outranks completion.
    if (running)
        return analyzing;
    if (timedOut)
        return timedOutText;
    return complete ? completeText : idle;
}

const juce::String& sharedTestSetKey (int focus)
{
    // The lambda runs only on the first call and fills the key for every offered focus at once.
    static const auto keys = []
    {
        std::array<juce::String, offeredFocusCount> table;
        for (int f = 0; f < offeredFocusCount; ++f)
            table[(size_t) f] = testSetKey (f);
        return table;
    }();

    // The clamp keeps the index in range: focus -1 gets the key of focus 0, and focus 9 gets the
    // key of focus 6.
    return keys[(size_t) juce::jlimit (0, offeredFocusCount - 1, focus)];
}

const juce::String& sharedMarkerId (int focus)
{
    static const auto ids = []
    {
        std::array<juce::String, offeredFocusCount> table;
        for (int f = 0; f < offeredFocusCount; ++f)
            table[(size_t) f] = "BRIVOLAN|A|" + measurementTypeKey (f) + "|" + testSetKey (f);
        return table;
    }();

    return ids[(size_t) juce::jlimit (0, offeredFocusCount - 1, focus)];
}

float clamp01 (float x) noexcept { return juce::jlimit (0.0f, 1.0f, x); }

// This returns true at the first word that matches. An empty word list returns false.
bool containsAnyWord (const juce::String& normalisedName, std::initializer_list<const char*> words)
{
    for (auto* word : words)
        if (containsKeyword (normalisedName, word))
            return true;

    return false;
}
} // namespace

//==============================================================================
const DynamicLevelCurve& SnapshotPublisher::publishedLevelCurve() noexcept
{
    auto& p = sources;
    const auto& live = p.liveAnalysis.getLevelCurve();

    // The recorder's curve holds only its partner's level sweep, lined up and settled already.
    if (p.linkedPair.getMode() == traceModeLinkedRecorder)
        return live;

    // For every mode except the recorder, the live curve passes through levelCurveGate. The gate
    // is told which probe produced the curve and how far the capture has got.
    const auto& probe = p.liveAnalysis.getAnalysedProbe();
    LevelCurveGateInputs in;
    in.generatorType = probe.generatorType;
    in.referenceIsProbe = probe.referenceIsProbe;
    in.referenceDb = p.liveAnalysis.getLevelCurveReferenceDb();
    in.measuredDb = p.liveAnalysis.getLevelCurveMeasuredDb();
    in.levelPointsTaken = p.liveAnalysis.getLevelPointsTaken();
    // This counts the samples taken in: whole hops run, plus the part of the current hop already
    // used. For example, with a hop of 512, 10 hops run and a countdown of 200, the count is 10 ×
    // 512 + 312 = 5432.
    in.samplesTakenIn = (juce::int64) p.liveAnalysis.getHopsRun() * hopSizes::hop + (hopSizes::hop - p.liveAnalysis.getHopCountdown());
    in.latencySamples = p.curveStage.detectedLatencySamples();
    in.toneDelayHops = p.liveAnalysis.getSpectra().toneDelayHops;
    in.echoHeard = p.curveStage.echoHeard() != 0;
    in.sampleRate = p.sampleRate;
    return levelCurveGate.take (live, in);
}

void SnapshotPublisher::build (TraceReportSnapshot& record)
{
    auto& p = sources;
    // Every later step writes into this fresh record, so fields no step sets keep their
    // default-constructed values; the mapped-read means and the word counts below add onto those
    // starting values.
    const juce::ScopedLock sl (p.processingLock); // re-entrant: the audio thread holds it already

    // Made afresh where it lies: a temporary and its copy would double the cost of clearing it.
    std::destroy_at (&record);
    ::new (&record) TraceReportSnapshot();

    const auto& readings = p.liveAnalysis.getReadings();
    const auto& scope = p.liveAnalysis.getScopeRings();

    // The snapshot-side analysis, then the analysis mode.
    buildCurveStage (record);
    // Hosted mode reads the analysis-mode parameter and clamps it to 0..3. The linked modes take
    // the mode from the probe generator's effective settings.
    record.analysisMode = p.linkedPair.getMode() == traceModeHosted ? juce::jlimit (0, 3, p.parameterCache.choice (ParameterIndex::analysisMode))
                                                                    : p.probeSource.getEffectiveGeneratorSettings().analysisMode;
    // This fills staticCurveReadings. Those readings are copied into the record below, and
    // copyBlockReadings uses them for ratioLike, so this call must come before both.
    analyseLevelCurve (publishedLevelCurve(), scope, p.sampleRate, staticCurveReadings, record, smoothingSteps);
    // The recorder reports the raw state, to match the ungated curve that publishedLevelCurve
    // returns for it.
    record.levelCurveState = p.linkedPair.getMode() == traceModeLinkedRecorder ? p.liveAnalysis.getLevelCurveState()
                                                                               : levelCurveGate.stateOf (p.liveAnalysis.getLevelCurveState());
    copyHarmonicReadings (p.liveAnalysis.getHarmonicReadings(), record);
    copyVectorscope (scope, readings.stereoDelayReadingMs, record);
    copyScopeHistories (scope, p.sampleRate, record);
    copyHarmonicLevels (p.liveAnalysis.getHarmonicReadings().harmonicLevelsDb.data(), record);

    copyBlockReadings (record);
    // fillTraceState sets traceComplete and traceFocus, and takeReport at the end of the build
    // depends on both.
    fillTraceState (record);

    copyPartnerWindow (p.linkedPair.getPartnerWindow(), record);
    // linkedRole is true for either linked mode, while isRecorder is set only for the recorder.
    // keepOrRestorePairResults reads isRecorder.
    record.linkedRole = p.linkedPair.getMode() == traceModeLinkedGenerator || p.linkedPair.getMode() == traceModeLinkedRecorder;
    record.isRecorder = p.linkedPair.getMode() == traceModeLinkedRecorder ? 1 : 0;

    record.thresholdLikeDb = staticCurveReadings.thresholdLikeDb;
    record.kneeWidthDb = staticCurveReadings.kneeWidthDb;
    record.gainOffsetDb = staticCurveReadings.gainOffsetDb;
    record.behaviourCues = p.liveAnalysis.getBehaviourCues();
    record.pluginACategory = p.hostedTargets.target().getCategoryToken();
    record.realityCheckMode = limitRealityCheckMode (p.parameterCache.raw (ParameterIndex::realityCheckMode));
    record.classification = p.classifier.getClassification();
    record.traceMode = p.linkedPair.getMode();
    record.sequenceStep = p.probeSource.getSequenceStep();
    // This sets sequenceStarted, which the next call reads. The next call also needs the curve
    // stage's readings already in the record, so neither call can move earlier.
    fillSequenceProgress (record);
    keepOrRestorePairResults (record);
    record.controlsSettling = p.probeCycle.controlsSettling();
    record.latencyCompensation = p.parameterCache.flag (ParameterIndex::latencyCompensation);

    // fillDeclaredEqBands fills eqBands and sets hasDeclaredEqClaim, and compareEqBandModel reads
    // both. All of the model comparisons read record fields that earlier steps of this build
    // wrote.
    fillMappingState (record);
    fillDeclaredEqBands (record);
    compareEqBandModel (record);
    compareStaticModel (record);
    compareDecayModel (record);

    record.hostPlaying = p.probeSource.getSequence().isHostPlaying();
    record.sequencePaused = p.probeSource.getSequence().isPaused();
    record.inputLevelDb = p.probeSource.getSequence().getInputLevelDb();
    record.thdPlusNoisePercent = p.liveAnalysis.getHarmonicReadings().thdPlusNoiseReadingPercent;
    record.pluginACpuPercent = p.costA.cpuPercent;
    record.blockSize = p.lastBlockSamples;
    record.pluginAProcessMs = p.costA.processMs;
    record.pluginAPeakMs = p.costA.peakMs;
    record.sampleRateHz = (float) p.sampleRate;
    // A's level is the live reading of the measured signal: A's output while A runs.
    p.comparePaths.measureHeldBlock (readings.measuredRmsReadingDb);
    record.compareB = p.comparePaths.getResultB();
    record.compareDiff = p.comparePaths.getResultDifference();
    // Plugin B counts as present only when the compare slot holds a non-null instance.
    record.hasPluginB = p.hostedTargets.compare().get() != nullptr;
    record.pluginBName = p.hostedTargets.compare().getName();
    record.pluginBMaker = p.hostedTargets.compare().getMaker();
    record.pluginBCategory = p.hostedTargets.compare().getCategoryToken();

    // The report step comes last, because it reads the trace state and the completeness that
    // fillTraceState settled.
    takeReport (record);
    ++buildCount;
}

void SnapshotPublisher::buildCurveStage (TraceReportSnapshot& record)
{
    auto& p = sources;
    const auto& spectra = p.liveAnalysis.getSpectra();
    const auto settings = p.curveStageSettings();
    // A build runs on the audio thread exactly when TraceFolderWriter::mayWriteNow() is false. The
    // same test decides below whether the report may be evaluated.
    const auto onAudioThread = ! TraceFolderWriter::mayWriteNow();

    // With its worker, the audio thread leaves the stage to it and shows its last result.
    if (onAudioThread && p.curveStage.isWorkerRunning())
        p.curveStage.exchange (spectra, settings, record);
    else
        p.curveStage.compute (spectra, settings, record, ! onAudioThread);
}

void SnapshotPublisher::copyBlockReadings (TraceReportSnapshot& record) const noexcept
{
    const auto& p = sources;
    const auto& r = p.liveAnalysis.getReadings();

    record.measuredPeakDb = r.measuredPeakReadingDb;
    record.measuredRmsDb = r.measuredRmsReadingDb;
    record.referencePeakDb = r.referencePeakReadingDb;
    record.referenceRmsDb = r.referenceRmsReadingDb;
    record.crestFactorDb = r.crestReadingDb;
    record.gainDb = r.gainReadingDb;
    // ratioLike comes from staticCurveReadings, which analyseLevelCurve filled earlier in this
    // build.
    record.ratioLike = staticCurveReadings.ratioLike;
    record.thdPercent = p.liveAnalysis.getHarmonicReadings().thdReadingPercent;
    record.dominantFrequencyHz = r.peakFrequencyReadingHz;
    record.correlation = r.correlationReading;
    record.sideMidRatio = r.sideMidRatioReading;
    record.leftRightDb = r.balanceReadingDb;
    record.sideMidDb = r.sideMinusMidReadingDb;
    record.dcLeftPercent = r.dcLeftReadingPercent;
    record.dcRightPercent = r.dcRightReadingPercent;
    // latencyMs, measuredFloorDb and the curve extremes come from the transfer analysis.

    // A mono output is one signal: nothing between its channels is measured (its two channels are
    // one and the same, whatever the input was).
    const auto& analysed = p.liveAnalysis.getAnalysedProbe();
    record.measuredChannels = analysed.measuredChannels;
    record.analysedProbeType = analysed.generatorType;

    // With one measured channel, the five between-channel fields become NaN. That marks them as
    // not measured, so they cannot be mistaken for real readings such as a correlation of 0.
    // interChannelDelayMs is overwritten here even if the curve stage set it.
    if (record.measuredChannels == 1)
        record.correlation = record.sideMidRatio = record.leftRightDb = record.sideMidDb = record.interChannelDelayMs = std::numeric_limits<float>::quiet_NaN();
}

//==============================================================================
SnapshotPublisher::CaptureCompleteness SnapshotPublisher::captureCompleteness (int focus) const noexcept
{
    const auto& p = sources;
    const auto& histories = p.liveAnalysis.getHistories();
    CaptureCompleteness c;
    c.requiredSamples = fullTraceRequiredSamples (focus, p.sampleRate);
    // The capture needed is the smaller of the ring's capacity and the program's length. For
    // example, a capacity of 100000 samples and a program of 150000 samples gives 100000.
    c.requiredCapture = juce::jmin ((juce::int64) histories.capacity(), c.requiredSamples);
    // A trace starts with the capture reset, so its first sample sits at index 0; a Time-Based
    // profile captures on after completion, and once the ring wraps the program is no longer whole.
    c.captureReady = c.requiredCapture >= 1 && histories.count >= c.requiredCapture && ! histories.hasWrapped();
    c.keptReportReady = keptReportJson.isObject();
    return c;
}

void SnapshotPublisher::fillTraceState (TraceReportSnapshot& record)
{
    auto& p = sources;
    // The trace path choice is clamped to 0..2 before use.
    const auto path = juce::jlimit (0, 2, p.parameterCache.choice (ParameterIndex::tracePath));
    const auto focus = toTraceFocus (p.parameterCache.choice (ParameterIndex::traceFocus));
    const auto capture = captureCompleteness (focus);
    const auto required = capture.requiredSamples;

    auto& runner = p.traceRunner;

    // The runner is marked complete only when a positive required length has been reached and the
    // capture still holds it whole. With a required length of 0, it is never completed here.
    if (required > 0 && runner.getPosition() >= required && capture.captureReady)
        runner.complete (required);

    const auto position = runner.getPosition();
    const auto running = runner.isRunning();
    const auto complete = runner.isComplete();

    record.traceRunning = running;
    // There are two routes to completion. The first is a runner marked complete whose capture is
    // whole or whose report was kept, so a wrapped ring still shows complete once a report exists.
    // The second is a stopped runner that passed the required length with a whole capture.
    record.traceComplete = (complete && (capture.captureReady || capture.keptReportReady))
                           || (! running && required > 0 && position >= required && capture.captureReady);
    record.traceStateLabel = traceStateLabel (running, runner.hasTimedOut(), record.traceComplete);
    // The signal counts as active while the trace runs. Outside the host path, it also counts as
    // active whenever the probe generator is not off.
    record.traceSignalActive = running || (path != tracePathHost && p.probeSource.getEffectiveGeneratorType() != generatorOff);

    record.sessionId = TraceReportSnapshot::defaultSessionId();
    // The sample rate is floored at 1 so that a rate of 0 cannot divide by zero. For example,
    // position 96000 at 48000 Hz gives 2 s.
    record.traceElapsedSeconds = (float) ((double) position / juce::jmax (p.sampleRate, 1.0));
    record.traceSecondsLeft = (float) runner.estimatedSecondsLeft (p.nowMs());
    // The restart reason is shown only while the trace runs, and is empty otherwise.
    record.traceRestartedFor = running ? runner.getRestartedFor() : juce::String();
    setTraceControls (record, focus, path);
}

void SnapshotPublisher::setTraceControls (TraceReportSnapshot& record, int focus, int path)
{
    const auto duration = fullTraceDurationSeconds (focus);
    record.traceFocus = focus;
    record.tracePath = path;
    record.testSetKey = sharedTestSetKey (focus);
    record.markerId = sharedMarkerId (focus);
    record.traceDurationSeconds = (float) duration;

    // Progress is written only for a positive duration; otherwise it keeps the record's default.
    // For example, 15 s elapsed of a 10 s trace clamps to 1.
    if (duration > 0.0)
        record.traceProgress = juce::jlimit (0.0f, 1.0f, (float) (record.traceElapsedSeconds / duration));

    record.traceSegmentName = fullTraceSegmentName (focus, record.traceElapsedSeconds);
}

void SnapshotPublisher::showTraceTimedOut()
{
    {
        // This writes straight into the shared snapshot under the spin lock, not through a full
        // build. publishCount is bumped so that readers see the change.
        const juce::SpinLock::ScopedLockType sl (snapshotLock);
        auto& record = *sharedSnapshot;
        record.traceRunning = false;
        record.traceComplete = false;
        record.traceStateLabel = traceStateLabel (false, true, false);
        record.traceSecondsLeft = -1.0f;
        ++publishCount;
    }

    // The debug-state file is marked pending and written only after the spin lock is released.
    traceFiles.markPending (TraceFolderWriter::traceFileDebugState);
    writeFilesLeftPending();
}

void SnapshotPublisher::keepOrRestorePairResults (TraceReportSnapshot& record) noexcept
{
    // Only the linked recorder keeps or restores the pair's schedule results; every other mode
    // leaves the record as built.
    if (record.isRecorder == 0)
        return;

    // Once the schedule has played, the pages show what it read until it starts again. While it
    // plays, each build carries the last curve, impulse and latency beside its own readings, for
    // the stages that measure none of them (a tone).
    if (record.sequenceStarted)
    {
        // The returned flag, which says whether any results were kept, is not used here.
        pairResults.restoreInto (record);
    }
    else
    {
        // The order matters. This build's own readings are kept first, and only then are the kept
        // results lent into the record's kept fields.
        pairResults.keepFrom (record);
        pairResults.lendTo (record);
    }
}

void SnapshotPublisher::fillSequenceProgress (TraceReportSnapshot& record) const
{
    const auto& p = sources;
    const auto linked = p.linkedPair.getMode() == traceModeLinkedGenerator || p.linkedPair.getMode() == traceModeLinkedRecorder;

    // A schedule can wait for its start only in the two linked modes.
    record.scheduleWaiting = linked && p.probeSource.getSequence().isWaitingForStart();

    // Progress is 0 when unlinked or waiting, and 1 once a linked schedule completes. Otherwise it
    // is elapsed time over duration, with the duration floored at 0.25 s; for example, 3 s of a 12
    // s schedule gives 0.25. Hosted mode always takes the last branch.
    if (p.linkedPair.getMode() == traceModeNone || record.scheduleWaiting)
        record.sequenceProgress = 0.0f;
    else if (linked && p.probeSource.getSequence().isComplete())
        record.sequenceProgress = 1.0f;
    else
        record.sequenceProgress = clamp01 ((float) (p.probeSource.getSequence().elapsedSeconds (p.nowMs()) / juce::jmax (p.probeSource.getSequenceDuration(), 0.25)));

    // Hosted mode counts as started only from step 1 onwards. The linked modes also count a
    // completed sequence as started.
    if (p.linkedPair.getMode() == traceModeNone)
        record.sequenceStarted = false;
    else if (p.linkedPair.getMode() == traceModeHosted)
        record.sequenceStarted = record.sequenceStep >= 1;
    else
        record.sequenceStarted = p.probeSource.getSequence().isComplete() || record.sequenceStep >= 1;
}

//==============================================================================
void SnapshotPublisher::fillMappingState (TraceReportSnapshot& record) const
{
    const auto& p = sources;
    record.mappingRunning = p.mapping.mappingRunning;
    record.mappingDone = p.mapping.mappingDone;
    record.mappingProgress = p.mapping.mappingProgress;

    // Progress is clamped to 0..1 before being shown as a percentage. When mapping is neither
    // running nor done, the status text keeps its default.
    if (p.mapping.mappingRunning)
        record.mappingStatusText = "Mapping " + p.mapping.mappingControlName + " (" + juce::String (clamp01 (p.mapping.mappingProgress) * 100.0f) + "%)";
    else if (p.mapping.mappingDone)
        record.mappingStatusText = p.mapping.parameterProbeSummary.isNotEmpty() ? "Parameter map ready" : "Parameter map skipped";

    record.parameterProbeSummary = p.mapping.parameterProbeSummary;

    if (p.mapping.mappingResults.empty())
        return;

    // A copy is sorted, so the order of mappingResults stays as it is. Only the first
    // maxMappedReads entries reach the record.
    auto sorted = p.mapping.mappingResults;
    sortMappingProbeResults (sorted);
    record.mappedReadCount = juce::jmin ((int) sorted.size(), TraceReportSnapshot::maxMappedReads);

    for (int i = 0; i < record.mappedReadCount; ++i)
    {
        record.mappedReads[i] = sorted[(size_t) i].read;
        // Each read adds its share, 1/count, so the sums end as means. This relies on both fields
        // starting at zero in the fresh record.
        record.mappedMeanConfidence += record.mappedReads[i].confidence / (float) record.mappedReadCount;
        record.mappedMeanConsistency += record.mappedReads[i].consistency / (float) record.mappedReadCount;
    }
}

void SnapshotPublisher::fillDeclaredEqBands (TraceReportSnapshot& record)
{
    auto& p = sources;
    // Band centres are capped at 0.475 × the sample rate, which is 22800 Hz at 48000 Hz. The jmax
    // with 20 keeps the clamp range valid at very low rates, so a rate of 0 pins every centre to
    // 20 Hz.
    const auto upper = 0.475 * p.sampleRate;
    const MappedControlRead* firstClaim = nullptr;

    // Bands the probe confirmed: each checked claim of a change gives one.
    for (const auto& result : p.mapping.mappingResults)
    {
        const auto& read = result.read;

        // A result is skipped once the band table is full, when its claim was not checked, or when
        // the claimed change is under 0.1 dB either way.
        if (record.eqBandCount >= TraceReportSnapshot::maxEqBands || ! read.claimChecked || std::abs (read.claimedChangeDb) < 0.1f)
            continue;

        auto& band = record.eqBands[record.eqBandCount++];
        band.name = result.name;
        // The displayed frequency is used when it is positive; otherwise the measured peak
        // frequency is used.
        band.centreHz = (float) juce::jlimit (20.0, juce::jmax (20.0, upper), (double) (read.displayedFrequencyHz > 0.0f ? read.displayedFrequencyHz : read.peakFrequencyHz));
        band.gainDb = read.claimedChangeDb;
        // Without a displayed Q, a focused read gets a Q of 1.4 and any other read gets 0.7.
        band.q = read.displayedQ > 0.0f ? read.displayedQ : (read.focused ? 1.4f : 0.7f);
        band.widthOctaves = estimateBandWidthOctaves (band.q, read, band.gainDb);
        band.confidence = read.confidence;
        band.consistency = read.consistency;
        band.active = true;
        copyCharacterFlags (read, band);

        // firstClaim points into p.mapping.mappingResults. It is copied into declaredEqClaim
        // before this function returns.
        if (firstClaim == nullptr)
            firstClaim = &read;
    }

    // Bands are taken from the controls' texts only when no probe-confirmed claim produced one.
    if (firstClaim == nullptr)
        addBandsDeclaredByTexts (p.mapping, p.sampleRate, record);

    // Word counts over the probed controls' names.
    for (const auto& candidate : p.mapping.mappingCandidates)
    {
        const auto& name = candidate.normalisedName;
        const auto gainWord = containsAnyWord (name, { "gain", "boost", "cut" });
        const auto frequencyWord = containsAnyWord (name, { "freq", "frequency", "cutoff" });
        const auto qWord = containsAnyWord (name, { "q", "bandwidth", "resonance", "reso" });
        const auto bandWord = containsAnyWord (name, { "band", "low", "lows", "lowmid", "mid", "mids", "highmid", "high", "highs", "bass", "treble", "presence" });

        // One name can raise several counts; for example, a name containing both "gain" and "band"
        // adds to both.
        record.gainWordCount += gainWord ? 1 : 0;
        record.frequencyWordCount += frequencyWord ? 1 : 0;
        record.qWordCount += qWord ? 1 : 0;
        record.bandWordCount += bandWord ? 1 : 0;

        if (! (gainWord || frequencyWord || qWord || bandWord))
            continue;

        // best stays at -1 when no result carries this candidate's name, or when every matching
        // key is negative. The scores below are then left unchanged.
        auto best = -1.0f;
        for (const auto& result : p.mapping.mappingResults)
            if (result.name == candidate.name)
                best = juce::jmax (best, mappingResultKey (result));

        if (best >= 0.0f)
        {
            record.bestMappedControlScore = juce::jmax (record.bestMappedControlScore, best);
            // A control counts as strong when its best key reaches 1.
            record.strongMappedControlCount += best >= 1.0f ? 1 : 0;
        }
    }

    // The claim is kept as a copy, so later builds' model comparisons do not depend on the mapping
    // results staying in place.
    declaredEqClaim = firstClaim != nullptr ? *firstClaim : MappedControlRead {};
    hasDeclaredEqClaim = firstClaim != nullptr;
}

void SnapshotPublisher::compareEqBandModel (TraceReportSnapshot& record) const noexcept
{
    // Only active bands with at least 0.1 dB of gain count towards the model's mean confidence.
    // With none, no model is published.
    int counted = 0;
    auto confidenceSum = 0.0f;

    for (int b = 0; b < record.eqBandCount; ++b)
    {
        const auto& band = record.eqBands[b];
        if (band.active && std::abs (band.gainDb) >= 0.1f)
        {
            ++counted;
            confidenceSum += band.confidence;
        }
    }

    if (counted == 0)
        return;

    // eqModelFromMapping is true when the bands came from probe-confirmed claims rather than from
    // the controls' texts.
    record.eqModelFromMapping = hasDeclaredEqClaim;
    record.eqModelPresent = true;
    record.eqModelConfidence = clamp01 (confidenceSum / (float) counted);

    auto absDiffSum = 0.0;
    auto compared = 0;

    // At each grid frequency, the model sums the response of every active band and clamps the
    // result to ±24 dB.
    for (int k = 0; k < curveSizes::frequencyGrid; ++k)
    {
        auto model = 0.0f;
        for (int b = 0; b < record.eqBandCount; ++b)
            if (record.eqBands[b].active)
                model += evaluateBandResponseDb (record.frequencyHz[k], record.eqBands[b]);

        record.eqModelCurveDb[k] = juce::jlimit (-24.0f, 24.0f, model);

        // Only where the response is measured: an unmeasured point has no difference either.
        if (record.hasReference)
        {
            const auto d = record.magnitudeDb[k] - record.eqModelCurveDb[k];
            // A non-finite difference is stored unclamped and left out of the mean, which averages
            // only the finite points.
            record.eqModelDiffDb[k] = std::isfinite (d) ? juce::jlimit (-24.0f, 24.0f, d) : d;

            if (std::isfinite (d))
            {
                absDiffSum += std::abs (d);
                ++compared;
            }
        }
    }

    if (record.hasReference && compared > 0)
        record.eqModelMeanAbsDiffDb = (float) (absDiffSum / compared);

    if (record.eqModelFromMapping && hasDeclaredEqClaim)
        computeDeclaredEqCurve (record, declaredEqClaim);
}

void SnapshotPublisher::compareStaticModel (TraceReportSnapshot& record) const noexcept
{
    constexpr auto bins = curveSizes::levelCurveBins;
    // covered is the fraction of bins whose coverage weight reaches levelCurveCoveredWeight. For
    // example, 9 of 50 bins gives 0.18, which is just enough on its own to build the model.
    const auto covered = (float) std::count_if (record.levelCurveCoverage, record.levelCurveCoverage + bins, [] (float c)
                             { return c >= levelCurveCoveredWeight; })
                         / (float) bins;

    // The model is built only when some shaping shows: a ratio, a gain offset, a knee, or enough
    // of the level range covered.
    if (! (record.ratioLike >= 1.05f || std::abs (record.gainOffsetDb) >= 0.2f || record.kneeWidthDb >= 0.5f || covered >= 0.18f))
        return;

    const auto threshold = juce::jlimit (-72.0f, 6.0f, record.thresholdLikeDb);
    const auto knee = juce::jlimit (0.0f, 24.0f, record.kneeWidthDb);
    // The knee spans half its width on each side of the threshold. For example, a threshold of -20
    // dB with a 6 dB knee gives lo -23 and hi -17.
    const auto lo = juce::jlimit (-72.0f, 6.0f, threshold - knee * 0.5f);
    const auto hi = juce::jlimit (-72.0f, 6.0f, threshold + knee * 0.5f);
    auto sum = 0.0;
    int count = 0;

    for (int k = 0; k < bins; ++k)
    {
        const auto x = juce::jlimit (-72.0f, 6.0f, record.levelCurveInputDb[k]);
        // Above the threshold, the slope is 1/ratio, with the ratio floored at 1 so a ratio below
        // 1 never expands. For example, x = -10, threshold -20 and ratio 4 gives -17.5.
        const auto compressed = (x - threshold) / juce::jmax (record.ratioLike, 1.0f) + threshold;
        float model;

        // A knee of 0.1 dB or less is treated as hard: the output switches straight from input to
        // compressed at the threshold.
        if (knee <= 0.1f)
        {
            model = x >= threshold ? compressed : x;
        }
        else if (x <= lo)
        {
            model = x;
        }
        else if (x >= hi)
        {
            model = compressed;
        }
        else
        {
            const auto t = juce::jlimit (0.0f, 1.0f, (x - lo) / juce::jmax (hi - lo, 0.001f));
            // Inside the knee, the output blends from the input to the compressed level with the
            // weight t²(3−2t). For example, lo -23, hi -17 and x -20 give t = 0.5 and a weight of
            // 0.5.
            model = x + (compressed - x) * (t * t * (3.0f - 2.0f * t));
        }

        record.staticModelCurveDb[k] = juce::jlimit (-72.0f, 6.0f, model + record.gainOffsetDb);

        // Differences are taken only on covered bins; the other bins keep their default
        // difference.
        if (record.levelCurveCoverage[k] >= levelCurveCoveredWeight)
        {
            const auto d = record.levelCurveOutputDb[k] - record.staticModelCurveDb[k];
            record.staticModelDiffDb[k] = juce::jlimit (-24.0f, 24.0f, d);
            sum += std::abs (d);
            ++count;
        }
    }

    // Shape is the largest of three normalised cues: knee 0.5 to 12 dB, |offset| 0.25 to 6 dB, and
    // ratio 1.05 to 8. For example, a ratio of 4.525 scores 0.5. Confidence then weights shape at
    // 45% and coverage at 55%.
    const auto shape = juce::jmax (clamp01 ((record.kneeWidthDb - 0.5f) / 11.5f),
        clamp01 ((std::abs (record.gainOffsetDb) - 0.25f) / 5.75f),
        clamp01 ((record.ratioLike - 1.05f) / 6.95f));
    record.staticModelConfidence = clamp01 (shape * 0.45f + covered * 0.55f);
    // The model counts as valid only with more than 3 covered bins compared.
    record.staticModelValid = count > 3;

    if (count > 0)
        record.staticModelMeanAbsDiffDb = (float) (sum / count);
}

void SnapshotPublisher::compareDecayModel (TraceReportSnapshot& record) const noexcept
{
    // The measured 60 dB decay is used when it exceeds 12 ms; otherwise it is estimated as three
    // times the 20 dB decay. For example, a 20 dB decay of 50 ms gives 150 ms.
    const auto d60 = record.reverbDecay60Ms > 12.0f ? record.reverbDecay60Ms : juce::jmax (3.0f * record.reverbDecay20Ms, 0.0f);
    const auto hasDecay = record.reverbPreDelayMs > 0.2f || record.reverbDecay20Ms > 3.0f || d60 > 12.0f
                          || record.reverbDensity > 0.05f || record.reverbLateEnergyPercent > 2.0f;

    // The comparison is skipped when there is no decay cue, or when the last point of the decay
    // curve's time axis is not positive.
    if (! hasDecay || record.decayCurveTimeMs[curveSizes::impulse - 1] <= 0.0f)
        return;

    auto sum = 0.0;
    int count = 0;

    for (int i = 0; i < curveSizes::impulse; ++i)
    {
        const auto model = modelDecayEnvelopeDb (record.decayCurveTimeMs[i], record.reverbPreDelayMs, record.reverbDecay20Ms, d60, record.reverbDensity, -84.0f);
        record.decayModelCurveDb[i] = model;
        const auto d = record.decayCurveDb[i] - model;
        record.decayModelDiffDb[i] = juce::jlimit (-24.0f, 24.0f, d);

        // A point counts only if the measurement or the model is above -80 dB, so points where
        // both sit near the shared floor do not dilute the mean.
        if (record.decayCurveDb[i] > -80.0f || model > -80.0f)
        {
            sum += std::abs (d);
            ++count;
        }
    }

    // The weights 0.2, 0.35, 0.2 and 0.25 sum to 1. Each cue is normalised over its own range:
    // pre-delay 0.5 to 40 ms, decay 40 to 1600 ms, density 0.1 to 8, and late energy 2 to 70%.
    record.decayModelConfidence = clamp01 (clamp01 ((record.reverbPreDelayMs - 0.5f) / 39.5f) * 0.2f
                                           + clamp01 ((d60 - 40.0f) / 1560.0f) * 0.35f
                                           + clamp01 ((record.reverbDensity - 0.1f) / 7.9f) * 0.2f
                                           + clamp01 ((record.reverbLateEnergyPercent - 2.0f) / 68.0f) * 0.25f);
    // The fit counts as valid only with more than 5 compared points.
    record.decayModelValid = count > 5;

    if (count > 0)
        record.decayModelMeanAbsDiffDb = (float) (sum / count);
}

//==============================================================================
void SnapshotPublisher::takeReport (TraceReportSnapshot& record)
{
    const auto& p = sources;
    const auto capture = captureCompleteness (record.traceFocus);
    const auto& histories = p.liveAnalysis.getHistories();

    // What the capture held when this build began: the evaluation below takes it over.
    lastFacts.historyCapacitySamples = (juce::int64) histories.capacity();
    lastFacts.historyValidSamples = histories.count;
    lastFacts.requiredCaptureSamples = capture.requiredCapture;
    lastFacts.captureReady = capture.captureReady;
    lastFacts.programPosition = p.traceRunner.getPosition();

    // The report: evaluated once per completed capture, never on the audio thread; until then
    // (and after the capture is gone) the kept report stands in.
    auto source = (int) traceReportSourceNone;

    if (record.traceComplete)
    {
        // The report is evaluated only when the capture is whole, no report is kept yet, and the
        // build is off the audio thread. Once it is kept, this branch is not taken again.
        if (capture.captureReady && ! keptReportJson.isObject() && TraceFolderWriter::mayWriteNow())
        {
            evaluateTraceReport (record);
            source = traceReportSourceCapture;
        }
        else if (keptReportJson.isObject())
        {
            // The report was evaluated from this capture while it is still whole; after that it is kept.
            source = capture.captureReady ? traceReportSourceCapture : traceReportSourceCache;
        }

        // The record always receives the kept report and cards, even when none exists yet and
        // keptReportJson is not an object.
        record.reportJson = keptReportJson;
        record.summaryCards = keptReportCards;
    }

    lastReportSource = source;
    // keptReportReady comes from the completeness read before any evaluation above, so it matches
    // the other facts taken at the start of the build.
    lastFacts.keptReportReady = capture.keptReportReady;
}

SnapshotPublisher::FilesToWrite SnapshotPublisher::prepareFiles (const TraceReportSnapshot& record)
{
    FilesToWrite files;

    // When the debug state is deferred on the audio thread, the returned files have no record, and
    // writeFiles then does nothing. The call for the last report is made only for its effect.
    if (traceFiles.deferredOnAudioThread (TraceFolderWriter::traceFileDebugState))
    {
        if (record.traceComplete && keptReportJson.isObject())
            traceFiles.deferredOnAudioThread (TraceFolderWriter::traceFileLastReport);

        writeSessionState(); // leaves it pending where it is due
        return files;
    }

    // The debug state is made from copies once the lock is let go: making it reads the clock's
    // time zone from the disk.
    files.record = std::make_unique<TraceReportSnapshot> (record);
    files.facts = lastFacts;
    files.reportSource = lastReportSource;

    // The report is added when it is not yet on disk: either its file is pending, or the serial
    // last written differs from the kept one.
    if (record.traceComplete && record.reportJson.isObject()
        && (traceFiles.isPending (TraceFolderWriter::traceFileLastReport) || writtenReportSerial.load() != keptReportSerial))
    {
        files.report = record.reportJson;
        files.reportSerial = keptReportSerial;
    }

    files.session = true;
    return files;
}

void SnapshotPublisher::writeFiles (const FilesToWrite& files)
{
    // A null record means prepareFiles deferred the whole write, so not even the session state is
    // written.
    if (files.record == nullptr)
        return;

    // When trace files are not written, only the session state is, and only if it was asked for.
    if (! writesTraceFiles())
    {
        if (files.session)
            writeSessionState();

        return;
    }

    const std::lock_guard<std::mutex> writing (fileWriting);

    // Under the mutex, a set made at an earlier publish than one already written is dropped. This
    // stops an older write from landing after a newer one; a set from the same publish still
    // passes.
    if (files.madeAtPublish < writtenAtPublish)
        return;

    writtenAtPublish = files.madeAtPublish;

    const auto& record = *files.record;
    auto debugState = makeTraceDebugState (record, files.facts, juce::Time::getCurrentTime());

    if (record.traceComplete)
        addTraceReportDebugState (debugState, record, files.facts, files.reportSource);

    noteFileWrite (TraceFolderWriter::traceFileDebugState, writeTraceDebugState (traceFiles, debugState), 0);

    if (files.report.isObject())
    {
        const auto written = writeLastTraceReport (traceFiles, files.report);
        noteFileWrite (TraceFolderWriter::traceFileLastReport, written, files.reportSerial);

        // The serial advances only on a successful write. After a failed write the serials differ,
        // so prepareFiles offers the report again.
        if (written.wasOk())
            writtenReportSerial = files.reportSerial;
    }

    if (files.session)
        writeSessionState();
}

void SnapshotPublisher::evaluateTraceReport (const TraceReportSnapshot& record)
{
    const auto& p = sources;
    TraceEvaluationInputs inputs;
    // The program's own samples, taken over without a copy: nothing captures into them after this.
    const auto programSamples = captureCompleteness (record.traceFocus).requiredCapture;
    // The capture histories are taken out of the processor here, so the capture no longer holds
    // the program once the report is evaluated.
    inputs.capture = takeTraceCapture (p.takeCaptureHistories(), programSamples);
    inputs.sampleRate = p.sampleRate;
    inputs.pluginName = p.hostedTargets.target().getName();
    inputs.magnitudeSmoothing = p.parameterCache.choice (ParameterIndex::magnitudeSmoothing);

    inputs.capturedParameters = p.traceRunner.getParametersAtStart();
    inputs.quietBefore = p.traceRunner.getQuietBefore();

    // The reported latency is filled in only when a target plugin instance exists.
    if (auto* pluginA = p.hostedTargets.target().get())
        inputs.capture.reportedLatencySamples = pluginA->getLatencySamples();

    TraceReport report;
    buildTimeBasedReportSections (std::move (inputs), report, record);

    keptReportJson = buildTraceReportJson (report);
    keptReportCards = report.summaryCards;
    ++keptReportSerial; // a new report, not yet on disk
    // reportKept follows whether the evaluation produced a JSON object.
    reportKept = keptReportJson.isObject();
}
