// The heavy part of a snapshot build, on the building thread or on a worker of its own.
#include "processor/snapshot/CurveStage.h"

#include "analysis/SnapshotCurves.h"

#include <limits>
#include <memory>
#include <new>

namespace
{
// Well inside a display interval of 33 ms while builds come; an instance whose host has stopped
// sleeps longer, so that a session of many instances does not keep waking.
constexpr int busyPollMs = 4, idlePollMs = 50;

// Gives each per-bin vector hopSizes::bins zeroed entries once, when the slots are made.
// copySpectra copies only up to the shorter size, so later fills of a slot on the audio thread
// never reallocate.
void sizeLikeTheLiveSpectra (AveragedSpectra& spectra)
{
    for (auto* power : { &spectra.referencePower, &spectra.measuredPower, &spectra.referencePowerDenominator, &spectra.leftPower, &spectra.rightPower, &spectra.midPower, &spectra.sidePower })
        power->assign ((size_t) hopSizes::bins, 0.0f);

    spectra.crossSpectrum.assign ((size_t) hopSizes::bins, {});
    spectra.probeReach.assign ((size_t) hopSizes::bins, 0.0f);

    for (auto* click : { &spectra.lastClick, &spectra.clickBefore })
    {
        click->crossSpectrum.assign ((size_t) hopSizes::bins, {});
        click->referencePower.assign ((size_t) hopSizes::bins, 0.0f);
        click->measuredPower.assign ((size_t) hopSizes::bins, 0.0f);
    }
}

// Copies between vectors of equal size: element by element, so nothing is reallocated.
template <typename Value>
void copyValues (const std::vector<Value>& from, std::vector<Value>& to) noexcept
{
    // The shorter size wins: copying a 1025-entry source into a 513-entry slot copies 513 values,
    // and a longer destination keeps its tail.
    std::copy_n (from.begin(), std::min (from.size(), to.size()), to.begin());
}

// Only the fields a computation reads are copied; the vectors go through copyValues and the
// scalars are assigned.
void copySpectra (const AveragedSpectra& from, AveragedSpectra& to) noexcept
{
    copyValues (from.referencePower, to.referencePower);
    copyValues (from.measuredPower, to.measuredPower);
    copyValues (from.referencePowerDenominator, to.referencePowerDenominator);
    copyValues (from.crossSpectrum, to.crossSpectrum);
    copyValues (from.probeReach, to.probeReach);
    copyValues (from.leftPower, to.leftPower);
    copyValues (from.rightPower, to.rightPower);
    copyValues (from.midPower, to.midPower);
    copyValues (from.sidePower, to.sidePower);
    to.measuredShiftSamples = from.measuredShiftSamples;
    to.reachOf = from.reachOf;
    to.reachToneHz[0] = from.reachToneHz[0];
    to.reachToneHz[1] = from.reachToneHz[1];
    to.reachGeneration = from.reachGeneration;
    copyValues (from.lastClick.crossSpectrum, to.lastClick.crossSpectrum);
    copyValues (from.lastClick.referencePower, to.lastClick.referencePower);
    copyValues (from.clickBefore.crossSpectrum, to.clickBefore.crossSpectrum);
    copyValues (from.clickBefore.referencePower, to.clickBefore.referencePower);
    copyValues (from.lastClick.measuredPower, to.lastClick.measuredPower);
    copyValues (from.clickBefore.measuredPower, to.clickBefore.measuredPower);
    to.lastClick.measuredShiftSamples = from.lastClick.measuredShiftSamples;
    to.clickBefore.measuredShiftSamples = from.clickBefore.measuredShiftSamples;
    to.clicksCompleted = from.clicksCompleted;
    to.toneDelayHops = from.toneDelayHops;
    to.toneOutputStepped = from.toneOutputStepped;
    to.passageBin = from.passageBin;
    to.fullFrames = from.fullFrames;
}

// Ends the old record's lifetime and builds a default one in the same storage, so each field
// starts from its default before a computation writes its share.
void makeFresh (TraceReportSnapshot& record)
{
    std::destroy_at (&record);
    ::new (&record) TraceReportSnapshot();
}
} // namespace

//==============================================================================
class CurveStage::Worker : public juce::Thread
{
public:
    explicit Worker (CurveStage& owner)
        : juce::Thread ("Brivolan curve stage"), stage (owner) {}

    // Asks run() to leave its loop and waits up to 2000 ms for it.
    ~Worker() override { stopThread (2000); }

    void run() override
    {
        int idlePolls = 0;

        while (! threadShouldExit())
        {
            idlePolls = stage.runWorkerOnce() ? 0 : idlePolls + 1;
            // A computation resets the wait to 4 ms, and each empty poll adds 4 ms up to 50. For
            // example, after 3 empty polls the wait is min(50, 4 * 4) = 16 ms; from the 12th on it
            // is 50 ms.
            wait (juce::jmin (idlePollMs, busyPollMs * (1 + idlePolls)));
        }
    }

private:
    CurveStage& stage;
};

//==============================================================================
bool CurveStage::SlotExchange::takeFresh() noexcept
{
    // Without the fresh flag nothing new was published, and the reader keeps its front slot.
    if ((middle.load (std::memory_order_acquire) & freshFlag) == 0)
        return false;

    // Swaps the reader's old front into the middle, unflagged, and takes the slot the writer
    // published; the mask strips the flag. For example, a middle of 4 | 1 = 5 makes the front 1.
    front = middle.exchange (front, std::memory_order_acq_rel) & slotMask;
    return true;
}

//==============================================================================
CurveStage::CurveStage()
{
    for (auto& input : inputSlots)
        sizeLikeTheLiveSpectra (input.spectra);
}

CurveStage::~CurveStage()
{
    worker.reset(); // stops the thread before the state it reads goes
}

void CurveStage::startWorker()
{
    // A second call does nothing, so one worker at most runs per stage.
    if (worker != nullptr)
        return;

    worker = std::make_unique<Worker> (*this);
    worker->startThread();
}

void CurveStage::setHistoryReadObserver (std::function<void()> observer)
{
    const juce::ScopedLock sl (stageLock);
    timeBased.setHistoryReadObserver (std::move (observer));
}

//==============================================================================
bool CurveStage::compute (const AveragedSpectra& spectra, const Settings& settings, TraceReportSnapshot& record, bool mayWait) noexcept
{
    // The waiting branch blocks on the stage lock. The other only tries it and returns false with
    // the record untouched, so the audio thread never waits behind a worker's computation.
    if (mayWait)
    {
        const juce::ScopedLock sl (stageLock);
        computeLocked (spectra, settings, record);
    }
    else
    {
        const juce::ScopedTryLock sl (stageLock);

        if (! sl.isLocked())
            return false;

        computeLocked (spectra, settings, record);
    }

    // Counted only when a computation actually ran.
    ++computationsOffWorker;
    return true;
}

void CurveStage::computeLocked (const AveragedSpectra& spectra, const Settings& settings, TraceReportSnapshot& record) noexcept
{
    // A reset that was requested while the lock was busy is applied here first, so the analyses
    // never carry an older capture's state into this computation.
    applyPendingReset();

    TransferAnalysisInputs inputs;
    inputs.sampleRate = settings.sampleRate;
    inputs.spectra = &spectra;
    inputs.phaseUnwrap = settings.phaseUnwrap;
    inputs.phaseNormalize = settings.phaseNormalize;
    inputs.magnitudeSmoothing = settings.magnitudeSmoothing;
    inputs.timeBased = settings.timeBased;
    inputs.smoothingSteps = settings.smoothingSteps;
    inputs.latencyPlaceable = settings.latencyPlaceable;
    inputs.latencyHeld = settings.latencyHeld;
    inputs.impulsiveProbe = settings.impulsiveProbe;
    inputs.traceProgram = settings.traceProgram;
    inputs.broadbandProbe = settings.broadbandProbe;
    inputs.targetControls = settings.targetControls;
    inputs.analysisAveraging = settings.analysisAveraging;

    TimeBasedAnalysis::Build build;
    build.sampleRate = settings.sampleRate;
    build.profile = settings.profile;
    build.subtype = settings.subtype;
    build.histories = settings.histories;
    build.mayReadHistories = settings.mayReadHistories;
    build.smoothingSteps = settings.smoothingSteps;

    // The held figures go into the record before the new build begins, and beginBuild runs before
    // transfer.analyse, which is handed the time-based analysis.
    timeBased.copyHeldFigures (record);
    timeBased.beginBuild (build);
    transfer.analyse (inputs, record, settings.referencePresent, &timeBased);

    const auto& readings = transfer.getReadings();
    record.hasReference = settings.referencePresent;
    record.curveProbeType = settings.analysedProbeType;
    // Both latency fields hold a figure only in the measured state; every other state writes NaN.
    // The atomics below take the detected samples whatever the state.
    const auto latencyState = readings.shownLatencyState();
    const auto latencyShown = latencyState == latencyMeasured;
    constexpr auto notShown = std::numeric_limits<float>::quiet_NaN();
    record.latencyState = latencyState;
    record.latencySamples = latencyShown ? (float) readings.detectedLatencySamples : notShown;
    record.latencyMs = latencyShown ? readings.latencyMs : notShown;
    record.measuredFloorDb = readings.measuredFloorDb;
    record.curvePeakFrequencyHz = readings.curvePeakFrequencyHz;
    record.curvePeakDb = readings.curvePeakDb;
    record.curveMinimumDb = readings.curveMinimumDb;

    midSideSpectrumCurves (spectra, settings.sampleRate, record);
    stereoSpectrumCurves (spectra, settings.sampleRate, record);

    // Relaxed stores: each reading is read on its own, with no order between the four.
    latencySamples.store (readings.detectedLatencySamples, std::memory_order_relaxed);
    alignmentHeldFlag.store (readings.alignmentHeld, std::memory_order_relaxed);
    smoothedLatencyMs.store (record.latencyMs, std::memory_order_relaxed);
    echoHeardState.store (readings.echoHeard, std::memory_order_relaxed);

    // A reset that came in meanwhile has cleared them already; what this computation read is gone.
    if (generation.load() != appliedGeneration)
    {
        // For example, generation went from 5 to 6 while appliedGeneration stayed 5, so these are
        // zeroed once more after the stores above.
        latencySamples.store (0, std::memory_order_relaxed);
        alignmentHeldFlag.store (false, std::memory_order_relaxed);
        smoothedLatencyMs.store (0.0f, std::memory_order_relaxed);
        echoHeardState.store (0, std::memory_order_relaxed);
    }
}

//==============================================================================
void CurveStage::requestReset() noexcept
{
    // The generation is raised before the readings are cleared, so any computation that finishes
    // after these stores sees the mismatch and clears them again.
    ++generation;
    latencySamples.store (0, std::memory_order_relaxed);
    alignmentHeldFlag.store (false, std::memory_order_relaxed);
    smoothedLatencyMs.store (0.0f, std::memory_order_relaxed);
    echoHeardState.store (0, std::memory_order_relaxed);

    // This only tries the lock, since it may run on the audio thread. When the lock is busy, the
    // next computeLocked applies the reset.
    if (stageLock.tryEnter())
    {
        applyPendingReset();
        stageLock.exit();
    }
}

void CurveStage::applyPendingReset() noexcept
{
    // At most one reset per generation; several requests before it is applied collapse into one.
    const auto current = generation.load();

    if (appliedGeneration == current)
        return;

    transfer.reset();
    timeBased.reset();
    appliedGeneration = current;
}

//==============================================================================
void CurveStage::exchange (const AveragedSpectra& spectra, const Settings& settings, TraceReportSnapshot& record) noexcept
{
    const auto current = generation.load();

    // The writer fills its own slot, which the worker cannot read until publish swaps it into the
    // middle.
    auto& input = inputSlots[(size_t) inputExchange.writeSlot()];
    input.generation = current;
    copySpectra (spectra, input.spectra);
    input.settings = settings;
    input.settings.histories = nullptr; // the worker never reads the capture
    input.settings.mayReadHistories = false;
    inputExchange.publish();

    // Takes the newest result if one came; otherwise the previous front slot is read again.
    outputExchange.takeFresh();
    const auto& output = outputSlots[(size_t) outputExchange.readSlot()];

    // A slot never written, or a result from before a reset, leaves the record as it was.
    if (output.valid && output.generation == current)
        record = output.record;
}

bool CurveStage::runWorkerOnce() noexcept
{
    // No new input: returning false lets the worker's poll back off.
    if (! inputExchange.takeFresh())
        return false;

    const auto& input = inputSlots[(size_t) inputExchange.readSlot()];

    // Handed over before a reset: the capture it came from is gone.
    if (input.generation != generation.load())
        return true;

    // The output slot is rebuilt as a default record first, so no field of an earlier result
    // lingers in it.
    auto& output = outputSlots[(size_t) outputExchange.writeSlot()];
    makeFresh (output.record);

    {
        const juce::ScopedLock sl (stageLock);
        // Checked again under the lock: a reset that came between the check above and taking the
        // lock drops this input.
        applyPendingReset();

        if (input.generation != appliedGeneration)
            return true;

        computeLocked (input.spectra, input.settings, output.record);
    }

    // The result carries its input's generation, so exchange can reject it after a later reset;
    // once a slot is published, valid stays true.
    output.generation = input.generation;
    output.valid = true;
    outputExchange.publish();
    ++workerComputations;
    return true;
}
