/*
 * Block marks inBlock before checking holders and backs out when held off; HoldOff raises holders
 * before polling inBlock. Sequentially consistent atomics make one side always see the other, and
 * the wait ends on a clear block, a stall, or wall time.
 */
#include "processor/audio/CallbackGate.h"

#include <chrono>
#include <thread>

CallbackGate::Block::Block (CallbackGate& gateToUse) noexcept
    : gate (gateToUse)
{
    // The mark comes first, so a HoldOff that raised holders meanwhile either sees this block or
    // this block sees it.
    gate.inBlock.store (true);

    if (gate.holders.load() > 0)
        gate.inBlock.store (false);
    else
        entered = true;
}

CallbackGate::Block::~Block()
{
    if (entered)
        gate.inBlock.store (false);
}

bool CallbackGate::isBlockStalled() const
{
    return inBlock.load() && meter.now() - meter.lastCallbackMsStamp() > stallLimitMs;
}

CallbackGate::HoldOff::HoldOff (CallbackGate& gateToUse, bool waitForBlock)
    : gate (gateToUse)
{
    gate.holders.fetch_add (1);

    // Wall time bounds the wait too: the processor's clock may be a test's, standing still.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli> (stallLimitMs);

    while (gate.inBlock.load())
    {
        // Returns without setting clear on no-wait, a stalled block, or the wall-time limit;
        // holders stays raised until destruction.
        if (! waitForBlock || gate.isBlockStalled() || std::chrono::steady_clock::now() > giveUpAt)
            return;

        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    clear = true;
}

CallbackGate::HoldOff::~HoldOff()
{
    gate.holders.fetch_sub (1);
}
