#pragma once

#include "processor/audio/CallbackMeter.h"

#include <atomic>

/**
    Keeps the window from waiting for the processing lock while the audio callback may be
    inside plug-in A. The callback holds that lock for its whole block, A's render included, and
    a target that never returns from a block holds it for good: a window that waited for it
    would freeze with it. So before the window asks for anything that takes the lock, it holds
    the callback off (HoldOff): from then on a callback gives the host the safe block without
    trying the lock, and the window waits for the block under way only, at most the stall limit.
    A block that has not returned by then is stuck: the window tells the user and leaves the
    lock alone.

    The callback marks its block before it looks whether it is held off, and the window holds
    it off before it looks for a block under way (sequentially consistent atomics), so one of
    the two always sees the other: no block can start unseen while the window waits or works.

    Threads: Block on the audio thread (atomics only, nothing allocated); HoldOff on the message
    thread, nested as actions nest (and, without waiting, wherever a trace control changes); the
    readers on any thread. The block's start is the
    callback's stamp (CallbackMeter), on the processor's clock.
*/
class CallbackGate
{
public:
    /** A block that has not returned after this long is stuck: a live block is a few milliseconds of audio. */
    static constexpr double stallLimitMs = 500.0;

    explicit CallbackGate (const CallbackMeter& meterToUse) noexcept
        : meter (meterToUse) {}

    /** The callback's block, from its stamp to its end; not entered while the window holds the callback off. */
    class Block
    {
    public:
        explicit Block (CallbackGate& gateToUse) noexcept;
        ~Block();

        /** False: the window holds the callback off, so the host gets the safe block. */
        bool isEntered() const noexcept { return entered; }

    private:
        CallbackGate& gate;
        bool entered = false;

        JUCE_DECLARE_NON_COPYABLE (Block)
    };

    /**
        The window's hold on the callback: no block takes the processing lock while one exists.
        Clear once the block under way (if any) has returned; with `waitForBlock` it waits for
        that block, at most the stall limit, otherwise it looks once.
    */
    class HoldOff
    {
    public:
        HoldOff (CallbackGate& gateToUse, bool waitForBlock);
        ~HoldOff();

        /** No callback block is under way, nor can one start: the processing lock can be waited for. */
        bool isClear() const noexcept { return clear; }

    private:
        CallbackGate& gate;
        bool clear = false;

        JUCE_DECLARE_NON_COPYABLE (HoldOff)
    };

    /** A callback block is under way. */
    bool isInBlock() const noexcept { return inBlock.load(); }

    /** A callback block has been under way for longer than the stall limit. */
    bool isBlockStalled() const;

    /** The window holds the callback off now (on the message thread: this thread does). */
    bool isHeldOff() const noexcept { return holders.load() > 0; }

private:
    const CallbackMeter& meter;
    std::atomic<int> holders { 0 };
    std::atomic<bool> inBlock { false };

    JUCE_DECLARE_NON_COPYABLE (CallbackGate)
};
