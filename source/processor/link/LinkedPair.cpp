/*
 * Runs one instance's side of the pairing: heartbeats and mode decisions against the shared
 * registry, and per-block writes and reads of the two-slot exchange. The generator writes slot 0
 * and the recorder slot 1, and each role reads the other's slot into its partner window. Schedule
 * restarts travel as a growing count in the slot headers, and a fresh read showing a new count
 * makes the reader call its owner's scheduleStartsAt. recorderMeasuredChannels picks which input
 * channels the recorder measures by comparing them with the partner's probe samples.
 */
#include "processor/link/LinkedPair.h"

#include "classification/MeasurementClassification.h"
#include "report/TraceFolderWriter.h"

#include <cmath>

namespace
{
constexpr int generatorSlot = 0;
constexpr int recorderSlot = 1;

// Averages the first two channels; any further channels are ignored, and a buffer without channels
// reads 0.
float monoSample (const juce::AudioBuffer<float>& buffer, int index) noexcept
{
    const auto channels = buffer.getNumChannels();

    if (channels <= 0)
        return 0.0f;

    if (channels == 1)
        return buffer.getSample (0, index);

    return (buffer.getSample (0, index) + buffer.getSample (1, index)) * 0.5f;
}

// Sums squares in double. The 1e-9 floor keeps log10 finite for silence, and the result never
// drops below -120 dB, which an empty count also returns. A constant 0.5 gives about -6.02 dB.
float rmsDb (const float* samples, int count) noexcept
{
    if (count <= 0)
        return -120.0f;

    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += (double) samples[i] * samples[i];

    const auto db = 20.0 * std::log10 (std::max (std::sqrt (sum / count), 1.0e-9));
    return (float) std::max (db, -120.0);
}
} // namespace

// Threads allowed to write a trace folder wait for the shared locks; all others only try them.
LinkLocking linkLockingOnThisThread() noexcept
{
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

void LinkedPair::restartPairSchedule()
{
    // An unowned pair ignores the request; an owned one changes the count, the time and the
    // announcement under the processing lock, as it does for every other operation.
    if (owner.processingLock == nullptr)
        return;

    const juce::ScopedLock sl (*owner.processingLock);

    if (! isLinkedMode (getMode()))
        return;

    // The count only grows, so the partner spots a new start by inequality with what it last saw.
    // The time is read once and serves both the announcement and this owner's own start.
    ++scheduleRestarts;
    scheduleRestartMs = clock();
    announceScheduleStart();

    if (owner.scheduleStartsAt)
        owner.scheduleStartsAt (scheduleRestartMs);
}

void LinkedPair::noteOwnScheduleRestart() noexcept
{
    if (! isLinkedMode (getMode()))
        return;

    ++scheduleRestarts;
    scheduleRestartMs = clock();
    announceScheduleStart();
}

void LinkedPair::announceScheduleStart() noexcept
{
    // The partner's next block, not this role's, starts it: its probe then begins when the schedule does.
    const auto slot = getMode() == traceModeLinkedRecorder ? recorderSlot : generatorSlot;
    exchange.announceScheduleStart (slot, scheduleRestarts, scheduleRestartMs, linkLockingOnThisThread());
}

void LinkedPair::forceModeForTesting (int forced)
{
    // Unowned, only the stored mode changes and the next updateMode applies it; owned, the mode is
    // recomputed at once, so modeChanged may fire here.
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

// decided is false only when the registry's mutex could not be taken. Example: unhosted ids 5 and
// 9, alone, each see one candidate, so 5 generates and 9 records; a third unhosted instance gives
// everyone a count of 2 and mode none.
int LinkedPair::computeMode (bool hostsPluginA, LinkLocking locking, bool& decided)
{
    decided = true;

    if (forcedMode >= 0)
        return forcedMode;

    if (hostsPluginA)
        return traceModeHosted;

    LinkRegistry::Candidates candidates;
    decided = registry.findCandidates (instanceId, clock(), locking, candidates);

    if (candidates.count != 1)
        return traceModeNone;

    return instanceId < candidates.instanceId ? traceModeLinkedGenerator : traceModeLinkedRecorder;
}

bool LinkedPair::updateMode (bool hostsPluginA, LinkLocking locking)
{
    bool decided = false;
    const auto newMode = computeMode (hostsPluginA, locking, decided);

    // An undecided result never changes the mode, so a busy registry keeps the pair as it stands.
    if (! decided || newMode == getMode())
        return false;

    mode.store (newMode, std::memory_order_relaxed);
    partnerRestartsSeen = -1; // a new partner's count is followed from what it says now
    targetChannels = 0; // and which channels carry the target is found again
    return true;
}

void LinkedPair::writeExchange (const juce::AudioBuffer<float>& reference, const LinkReadings& readings, const LinkProbe& probe, LinkLocking locking)
{
    const auto current = getMode();

    if (! isLinkedMode (current))
    {
        partner.valid = false;
        return;
    }

    // The whole block: the recorder's reference must line up with every sample it measures.
    const auto n = reference.getNumSamples();
    // A longer block keeps its last linkBlockCapacity samples: for n = 20000, count is 16384 and
    // start is 3616, so the slot still ends on the block's last sample.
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
    header.scheduleRestarts = scheduleRestarts;
    header.scheduleRestartMs = scheduleRestartMs;
    // Echoing the partner's count lets the partner tell, through partnerPlaysThisSchedule, whether
    // this role has followed its latest restart.
    header.partnerRestartsFollowed = partnerRestartsSeen;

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

    if (result == LinkExchange::ReadResult::retired || result == LinkExchange::ReadResult::none)
        resetPartnerWindow();

    // The partner's user started the schedule (again): this role starts it too, as the partner
    // already has. The start clears the partner window as well; the count is kept aside.
    if (result == LinkExchange::ReadResult::fresh)
    {
        const auto asked = partner.scheduleRestarts;
        const auto askedAtMs = partner.scheduleRestartMs;
        // The first fresh read after a mode change, with partnerRestartsSeen at -1, only records
        // the count, so a new partner's earlier restarts are not replayed. Seen 2 and told 3
        // follows; seen -1 and told 3 just records 3.
        const auto follow = partnerRestartsSeen >= 0 && asked != partnerRestartsSeen;
        partnerRestartsSeen = asked;

        if (! follow)
            return;

        // From the partner's moment, not this block's: the two play the same stage at the same time.
        if (owner.scheduleStartsAt)
            owner.scheduleStartsAt (juce::jmin (askedAtMs, clock()));
    }
}

// True only once the partner has echoed this role's current count, that is, when its blocks were
// played after it followed the latest restart.
bool LinkedPair::partnerPlaysThisSchedule() const noexcept
{
    return partner.valid && partner.partnerRestartsFollowed == scheduleRestarts;
}

juce::AudioBuffer<float> LinkedPair::recorderMeasuredChannels (const juce::AudioBuffer<float>& input) noexcept
{
    const auto n = input.getNumSamples();
    auto* const* channels = const_cast<float* const*> (input.getArrayOfReadPointers());
    const auto all = juce::AudioBuffer<float> (channels, input.getNumChannels(), n);

    // Without a partner block, or with fewer than two channels, the whole input is measured.
    if (! partner.valid || partner.sampleCount <= 0 || input.getNumChannels() < 2)
        return all;

    // The partner's block ends where this one does.
    const auto overlap = juce::jmin (n, partner.sampleCount);
    // The two blocks are aligned at their ends: with n = 512 and sampleCount = 2048, overlap is
    // 512 and probe starts at partner sample 1536.
    const auto* probe = partner.samples.data() + (partner.sampleCount - overlap);

    const auto isSilent = [&] (int channel)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (channels[channel], n);
        return range.getStart() == 0.0f && range.getEnd() == 0.0f;
    };

    const auto isProbe = [&] (int channel)
    {
        const auto* tail = channels[channel] + (n - overlap);
        // This is exact float equality, so any change at all, even the smallest gain, marks the
        // channel as changed.
        return std::equal (tail, tail + overlap, probe);
    };

    auto changed = 0, sounding = 0;

    for (int channel = 0; channel < 2; ++channel)
        if (! isSilent (channel))
        {
            sounding |= 1 << channel;
            changed |= isProbe (channel) ? 0 : 1 << channel;
        }

    // A target that leaves the probe as it is (a compressor below its threshold) looks like the
    // channel a host passes by: the channels last found carrying its output still carry it.
    if (changed != 0)
        targetChannels = changed;

    // Bits 1 and 2 stand for channels 0 and 1. Channels that differ now come first, then those
    // that last differed, then any sounding ones. Example: left equal to the probe and right
    // differing gives 2, so only the right channel is measured.
    const auto measured = changed != 0 ? changed : targetChannels != 0 ? targetChannels
                                                                       : sounding;

    // One bit gives a one-channel view; 0 (all silent) or 3 keeps the whole input.
    if (measured == 1 || measured == 2)
    {
        float* kept[1] { channels[measured == 1 ? 0 : 1] };
        return juce::AudioBuffer<float> (kept, 1, n);
    }

    return all;
}

//==============================================================================
int effectiveMeasurementProfile (int traceMode, int realityCheckMode, int classifiedProfile, const ClassificationScores& scores) noexcept
{
    // When hosted, modes 1 to 3 pick dynamics, time-based or harmonic, and any other value gives
    // EQ.
    if (traceMode == traceModeHosted)
    {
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
    // Only the last curveSizes::partnerSamples samples fit. The rest of the array is zeroed so
    // that a shorter window leaves nothing behind from an earlier one.
    const auto count = juce::jlimit (0, curveSizes::partnerSamples, window.sampleCount);
    const auto start = juce::jmax (0, window.sampleCount - count);
    record.partnerSampleCount = count;
    std::copy (window.samples.begin() + start, window.samples.begin() + start + count, record.partnerSamples);
    std::fill (record.partnerSamples + count, record.partnerSamples + curveSizes::partnerSamples, 0.0f);
}
