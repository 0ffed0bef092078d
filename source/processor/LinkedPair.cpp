/*
 * Pairs two instances without a hosted plug-in A: a heartbeat goes to the shared registry, and the
 * mode is chosen from the instances found there. A linked instance writes its reference block and
 * readings into its own exchange slot and reads its partner's slot into the partner window.
 * Locking follows the thread: threads that may write files wait for the shared locks, others only
 * try them, and an attempt that fails leaves the mode or window as it was. The free functions
 * choose the measurement profile a mode implies and copy a partner window into a report snapshot.
 */
#include "processor/LinkedPair.h"

#include "classification/MeasurementClassification.h"
#include "report/TraceFolderWriter.h"

#include <cmath>

namespace
{
// The generator writes slot 0 and the recorder slot 1; each reads the other's.
constexpr int generatorSlot = 0;
constexpr int recorderSlot = 1;

// Averages the first two channels; further channels are ignored and a buffer with none gives 0.
float monoSample (const juce::AudioBuffer<float>& buffer, int index) noexcept
{
    const auto channels = buffer.getNumChannels();

    if (channels <= 0)
        return 0.0f;

    if (channels == 1)
        return buffer.getSample (0, index);

    return (buffer.getSample (0, index) + buffer.getSample (1, index)) * 0.5f;
}

float rmsDb (const float* samples, int count) noexcept
{
    if (count <= 0)
        return -120.0f;

    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += (double) samples[i] * samples[i];

    // The floor of 1e-9 would give -180 dB, so the clamp below makes -120 the lowest result, as
    // for an empty block.
    const auto db = 20.0 * std::log10 (std::max (std::sqrt (sum / count), 1.0e-9));
    return (float) std::max (db, -120.0);
}
} // namespace

LinkLocking linkLockingOnThisThread() noexcept
{
    // Threads allowed to write files may wait for the link locks; every other thread only tries
    // them.
    return TraceFolderWriter::mayWriteNow() ? LinkLocking::wait : LinkLocking::tryOnly;
}

LinkedPair::LinkedPair (juce::int64 id, std::function<double()> newClock, LinkRegistry& sharedRegistry, LinkExchange& sharedExchange, Owner newOwner)
    : instanceId (id)
    , clock (std::move (newClock))
    , registry (sharedRegistry)
    , exchange (sharedExchange)
    , owner (std::move (newOwner))
{
}

void LinkedPair::heartbeatAndUpdate()
{
    sendHeartbeat (owner.hostsPluginA(), linkLockingOnThisThread());
    updateOwnersMode();
}

void LinkedPair::updateOwnersMode()
{
    if (updateMode (owner.hostsPluginA(), linkLockingOnThisThread()) && owner.modeChanged)
        owner.modeChanged();
}

void LinkedPair::forceModeForTesting (int forced)
{
    // Without a processing lock the forced mode is only stored and takes effect at the next mode
    // update.
    if (owner.processingLock == nullptr)
    {
        forcedMode = forced;
        return;
    }

    const juce::ScopedLock sl (*owner.processingLock);
    forcedMode = forced;
    updateOwnersMode();
}

void LinkedPair::sendHeartbeat (bool hostsPluginA, LinkLocking locking)
{
    registry.heartbeat (instanceId, hostsPluginA, clock(), locking);
}

int LinkedPair::computeMode (bool hostsPluginA, LinkLocking locking, bool& decided)
{
    decided = true;

    // A forced mode of 0 or more overrides everything; only the registry lookup can leave the
    // choice undecided.
    if (forcedMode >= 0)
        return forcedMode;

    if (hostsPluginA)
        return traceModeHosted;

    LinkRegistry::Candidates candidates;
    decided = registry.findCandidates (instanceId, clock(), locking, candidates);

    // Linking needs exactly one other instance; none or several give no linked mode.
    if (candidates.count != 1)
        return traceModeNone;

    // The lower id generates: ids 5 and 9 make 5 the generator and 9 the recorder.
    return instanceId < candidates.instanceId ? traceModeLinkedGenerator : traceModeLinkedRecorder;
}

bool LinkedPair::updateMode (bool hostsPluginA, LinkLocking locking)
{
    bool decided = false;
    const auto newMode = computeMode (hostsPluginA, locking, decided);

    // An undecided lookup, such as a lock only tried and not taken, keeps the old mode.
    if (! decided || newMode == getMode())
        return false;

    mode.store (newMode, std::memory_order_relaxed);
    return true;
}

void LinkedPair::writeExchange (const juce::AudioBuffer<float>& reference, const LinkReadings& readings, const LinkProbe& probe, LinkLocking locking)
{
    const auto current = getMode();

    if (! isLinkedMode (current))
    {
        // Outside linked modes nothing is written and the partner window is marked invalid.
        partner.valid = false;
        return;
    }

    // The whole block: the recorder's reference must line up with every sample it measures.
    const auto n = reference.getNumSamples();
    // Only the block's last samples fit: were the capacity 1024 and the block 1500 long, samples
    // 476 to 1499 are sent.
    const auto count = juce::jmin (n, linkBlockCapacity);
    const auto start = n - count;

    for (int i = 0; i < count; ++i)
        outgoing.samples[(size_t) i] = monoSample (reference, start + i);

    const auto slot = current == traceModeLinkedRecorder ? recorderSlot : generatorSlot;
    auto& header = outgoing.header;
    header.valid = true;
    header.reserved = 0;
    header.role = slot;
    header.readings = readings;
    header.probe = probe;
    header.blockRmsDb = rmsDb (outgoing.samples.data(), count);
    header.timeMs = clock();
    header.sampleCount = count;

    // Busy: the partner reads this block's predecessor, well inside its 1500 ms.
    exchange.write (slot, header, outgoing.samples.data(), locking);
}

void LinkedPair::readExchange (LinkLocking locking)
{
    const auto current = getMode();

    if (! isLinkedMode (current))
    {
        resetPartnerWindow();
        return;
    }

    const auto partnerSlot = current == traceModeLinkedGenerator ? recorderSlot : generatorSlot;
    const auto result = exchange.read (partnerSlot, clock(), locking, partner);

    // A busy read keeps the window from the last fresh one; retired or missing data clears it.
    if (result == LinkExchange::ReadResult::retired || result == LinkExchange::ReadResult::none)
        resetPartnerWindow();
}

//==============================================================================
int effectiveMeasurementProfile (int traceMode, int realityCheckMode, int classifiedProfile, const ClassificationScores& scores) noexcept
{
    if (traceMode == traceModeHosted)
    {
        // Hosted traces take the profile from the reality check mode: 1 dynamics, 2 time-based, 3
        // harmonic, anything else EQ.
        switch (realityCheckMode)
        {
            case 1: return measurementProfileDynamics;
            case 2: return measurementProfileTimeBased;
            case 3: return measurementProfileHarmonic;
            default: return measurementProfileEq;
        }
    }

    // Outside the profiles the measurement covers, clear name evidence decides.
    if (classifiedProfile == measurementProfileGeneric
        || (classifiedProfile >= measurementProfileSpatial && classifiedProfile <= measurementProfileUtility))
        if (const auto guess = guessProfileFromScores (scores); guess != measurementProfileGeneric)
            return guess;

    // Otherwise the classified profile stands.
    return classifiedProfile;
}

void copyPartnerWindow (const PartnerWindow& window, TraceReportSnapshot& record) noexcept
{
    record.partnerValid = window.valid;
    record.partnerMeasuredRmsDb = window.readings.measuredRmsDb;
    record.partnerMeasuredPeakDb = window.readings.measuredPeakDb;
    record.partnerDominantFrequencyHz = window.readings.dominantFrequencyHz;
    record.partnerLatencyMs = window.readings.latencyMs;
    record.partnerBlockRmsDb = window.blockRmsDb;
    // The last samples of the window are copied, up to the snapshot's size, and the rest is
    // zero-filled; a negative count copies nothing.
    const auto count = juce::jlimit (0, curveSizes::partnerSamples, window.sampleCount);
    const auto start = juce::jmax (0, window.sampleCount - count);
    record.partnerSampleCount = count;
    std::copy (window.samples.begin() + start, window.samples.begin() + start + count, record.partnerSamples);
    std::fill (record.partnerSamples + count, record.partnerSamples + curveSizes::partnerSamples, 0.0f);
}
