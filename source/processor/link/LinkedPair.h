#pragma once

#include "analysis/TraceReportSnapshot.h"
#include "classification/KeywordScoring.h"
#include "processor/link/LinkExchange.h"
#include "processor/link/LinkRegistry.h"
#include "processor/link/TraceMode.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>

/**
    The processor that owns a linked pair: its processing lock, whether it hosts plug-in A, its
    restart when the mode changes (a pair just formed waits for the user's start) and its start
    of the pair's schedule.
*/
struct LinkOwner
{
    juce::CriticalSection* processingLock = nullptr;
    std::function<bool()> hostsPluginA;
    std::function<void()> modeChanged;
    std::function<void (double startMs)> scheduleStartsAt; // the user's start, here or followed from the partner
};

/**
    The instance's side of the linked pair: its TraceMode, its heartbeat in the process-wide
    registry, its half of the exchange and the partner window it reads back. Two unhosted
    instances pair by creation order (the smaller id generates, the larger records); a third
    breaks the pair for everyone. A pair just formed plays nothing until the user starts its
    schedule in either role (restartPairSchedule), which the partner follows.

    Threads: the owning processor calls every operation under its processing lock, with
    LinkLocking::tryOnly on the audio thread and LinkLocking::wait elsewhere:
    heartbeatAndUpdate from processBlock (audio thread), from the editor's tick while no
    audio runs and from a running trace's publishes (message thread); updateOwnersMode when A is loaded or unloaded and when a
    trace starts or is cleared (message thread); readExchange (in processBlock before its routing), writeExchange and getPartnerWindow from the intake (the
    audio thread, the full trace's render thread and the message thread's probe cycle), getPartnerWindow also from the
    snapshot build; resetPartnerWindow with every capture reset, on whichever thread resets.
    The owner's hooks are called under the lock. The pair's instances share one process and so one clock:
    a role that follows its partner's restart starts its schedule at the partner's time. forceModeForTesting takes that lock itself, on
    the message thread; tests drive unowned pairs (sendHeartbeat, updateMode, the exchange)
    from their own threads. The registry and the exchange are taken one at a time, never both.
    The mode is an atomic so that anyone may read it.
*/
class LinkedPair
{
public:
    using Owner = LinkOwner;

    LinkedPair (juce::int64 instanceId,
        std::function<double()> clock,
        LinkRegistry& registry = LinkRegistry::shared(),
        LinkExchange& exchange = LinkExchange::shared(),
        Owner owner = {});

    int getMode() const noexcept { return mode.load (std::memory_order_relaxed); }
    static bool isLinkedMode (int traceMode) noexcept { return traceMode == traceModeLinkedGenerator || traceMode == traceModeLinkedRecorder; }

    /** Registers or refreshes this instance; skipped when the registry is busy and `locking` is tryOnly. */
    void sendHeartbeat (bool hostsPluginA, LinkLocking locking);

    /**
        Recomputes the mode: hosted with plug-in A, else linked when exactly one other live
        unhosted instance exists, else none. True when it changed (the caller then restarts the
        sequence and clears the capture). A busy registry under tryOnly keeps the mode.
    */
    bool updateMode (bool hostsPluginA, LinkLocking locking);

    /**
        Hands the block's mono reference samples, the whole block (its last linkBlockCapacity
        samples when longer), the readings and the probe in force to the partner.
    */
    void writeExchange (const juce::AudioBuffer<float>& reference, const LinkReadings& readings, const LinkProbe& probe, LinkLocking locking);

    /** Takes the partner's latest slot into the partner window; a busy exchange keeps the window. */
    void readExchange (LinkLocking locking);

    const PartnerWindow& getPartnerWindow() const noexcept { return partner; }

    /**
        Whether the partner window holds a block of the schedule this role plays: after this role
        started it over, the partner's blocks of the schedule before say nothing of this one.
    */
    bool partnerPlaysThisSchedule() const noexcept;
    void resetPartnerWindow() noexcept { partner.reset(); }

    /**
        What the recorder measures of its input: the channels that came out of the target. A host
        that runs a mono target in a stereo chain leaves the other channel silent or passes the
        partner's probe through it untouched; such a channel is left out while another remains,
        and what remains is measured (a single channel as a mono output). While no channel differs
        from the probe (a target at unity, or closed), the channels that last did are measured:
        the probe passing by, or a silent channel, is never averaged in. A view of `input`; it
        allocates nothing. Caller holds the owner's lock (the intake).
    */
    juce::AudioBuffer<float> recorderMeasuredChannels (const juce::AudioBuffer<float>& input) noexcept;

    /** The owner's heartbeat and then its mode, with the locking this thread may use. Caller holds the owner's lock. */
    void heartbeatAndUpdate();

    /** Recomputes the owner's mode; a change calls its modeChanged (the sequence restarts, the capture clears). Caller holds the owner's lock. */
    void updateOwnersMode();

    /**
        The user's start of the pair's schedule, or its start again, from either role: its own
        schedule starts at once, and the partner's at its next block, when it reads the request
        from the exchange. Takes the owner's lock (message thread). Nothing happens outside a
        linked role.
    */
    void restartPairSchedule();

    /**
        The owner restarted its own schedule while it played (its trace type changed): the partner
        is asked to follow, so the two never play different stages. Caller holds the owner's lock.
    */
    void noteOwnScheduleRestart() noexcept;

    /**
        Seam for tests: a fixed mode for every update; a negative one computes it again. With an
        owner, takes its lock and updates the mode at once.
    */
    void forceModeForTesting (int forced);

private:
    int computeMode (bool hostsPluginA, LinkLocking locking, bool& decided);
    void announceScheduleStart() noexcept;

    const juce::int64 instanceId;
    std::function<double()> clock;
    LinkRegistry& registry;
    LinkExchange& exchange;
    Owner owner;

    std::atomic<int> mode { traceModeNone };
    int forcedMode = -1;
    PartnerWindow partner;
    int scheduleRestarts = 0; // asked for in this role, handed to the partner in every slot
    double scheduleRestartMs = 0.0; // when the last of them was asked for
    int partnerRestartsSeen = -1; // the partner's count followed so far; -1 before the first
    LinkExchangeSlot outgoing; // filled outside the exchange's mutex, copied in under it
    int targetChannels = 0; // bit per input channel last found carrying the target's output; 0 before any
};

/** Waits for the registry and exchange off the audio thread; the audio thread only tries them. */
LinkLocking linkLockingOnThisThread() noexcept;

/**
    The profile that picks the linked schedule, the sequence's pass length and the behaviour
    cues: hosted, the one reality_check_mode names; otherwise the classified one, replaced by a
    clear guess from the name evidence when it lies outside the measured profiles.
*/
int effectiveMeasurementProfile (int traceMode, int realityCheckMode, int classifiedProfile, const ClassificationScores& scores) noexcept;

/** The partner fields of a snapshot from the window: its readings and the last (up to 512) of its samples. Under the owner's lock (the build). */
void copyPartnerWindow (const PartnerWindow& window, TraceReportSnapshot& record) noexcept;
