#pragma once

#include "analysis/LiveAnalysis.h"
#include "processor/link/LinkedPair.h"
#include "processor/snapshot/CurveStage.h"
#include "processor/snapshot/SnapshotPublisher.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

/**
    Takes each block of reference and measured signal into the live analysis: reads the linked
    partner's slot first, hands this block to the partner after, and asks the publisher for a
    build at display rate (inside the audio callback, at the end of its block).

    Threads: ingestAnalysisBlock and ingestObservedBlock run with the processor's processing
    lock held: from processBlock on the audio thread (which only tries the lock), from the
    offline tick's probe cycle on the message thread and from a full trace's render thread;
    tests call them with no audio running. A CallbackBlock is made only by processBlock, under
    the lock, and readPartnerBeforeRouting is called only inside one. The hooks are called under
    the lock. setObserverForTesting runs on the message thread before any audio and any trace;
    the observer runs where the intake does.
*/
class AnalysisIntake
{
public:
    struct Hooks
    {
        std::function<LiveAnalysisContext()> context; // what the analysis of this block reads
        std::function<LinkProbe()> probeInForce; // the probe the partner is told this block carries
    };

    AnalysisIntake (LiveAnalysis& analysis, CurveStage& curveStage, LinkedPair& linkedPair, SnapshotPublisher& publisher, Hooks hooks);

    /**
        Takes one block into the live analysis and asks for an unforced publish; an empty block is
        ignored. `referenceIsProbe` tells a reference that is the probe in force from the host's
        own signal, which no probe kind describes; `probeReachesMeasured` false: that probe does not
        go into what is measured (Pass Through with the internal reference).
    */
    void ingestAnalysisBlock (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured, bool referenceIsProbe = false, bool probeReachesMeasured = true);

    /**
        The callback's block reads the partner's slot before it is routed, so that a start of the
        pair's schedule asked for in the partner is followed in this very block: the probe then
        begins when the schedule does. The block's intake then reads nothing more.
    */
    void readPartnerBeforeRouting();

    /** The same for what the callback and the offline renders hand over, which the test observer sees first. */
    void ingestObservedBlock (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured, bool referenceIsProbe, bool probeReachesMeasured = true);

    /** While one lives, the intake's publish waits for the end of the callback's block. */
    class CallbackBlock
    {
    public:
        explicit CallbackBlock (AnalysisIntake& i) noexcept
            : intake (i) { intake.blockInProgress = true; }
        ~CallbackBlock()
        {
            intake.blockInProgress = false;
            intake.partnerRead = false;
        }

    private:
        AnalysisIntake& intake;
        JUCE_DECLARE_NON_COPYABLE (CallbackBlock)
    };

    // Seam for tests: what the callback and the offline renders hand to the intake.
    using Observer = std::function<void (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured)>;
    void setObserverForTesting (Observer newObserver) { observer = std::move (newObserver); }

private:
    void writeLinkExchange (const juce::AudioBuffer<float>& reference);
    void publishAtDisplayRate (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured);

    LiveAnalysis& analysis;
    CurveStage& curveStage;
    LinkedPair& linkedPair;
    SnapshotPublisher& publisher;
    Hooks hooks;
    Observer observer;
    bool blockInProgress = false;
    bool partnerRead = false; // by this callback block, before its routing
};
