/*
 * A single process-wide set of link slots that instances write to and read from, each access
 * guarded by one mutex. Writes and reads may only try the lock and report that they did not get
 * it, while getSlot, reset and the test setter always wait.
 */
#include "processor/LinkExchange.h"

LinkExchange& LinkExchange::shared()
{
    static LinkExchange exchange;
    return exchange;
}

bool LinkExchange::write (int slotIndex, const LinkExchangeSlot& slot, LinkLocking locking)
{
    jassert (slotIndex >= 0 && slotIndex < slotCount);
    // When the lock could not be taken the slot is left unchanged and false returned.
    const auto lock = lockForLink (mutex, locking);

    if (! lock.owns_lock())
        return false;

    slots[(size_t) slotIndex] = slot;
    return true;
}

LinkExchange::ReadResult LinkExchange::read (int slotIndex, double nowMs, LinkLocking locking, PartnerWindow& window)
{
    jassert (slotIndex >= 0 && slotIndex < slotCount);
    const auto lock = lockForLink (mutex, locking);

    if (! lock.owns_lock())
        return ReadResult::busy;

    auto& slot = slots[(size_t) slotIndex];

    if (! slot.valid)
        return ReadResult::none;

    // A slot older than freshForMs is invalidated and zeroed here, so later reads of it give none
    // until it is written again.
    if (nowMs - slot.timeMs > freshForMs)
    {
        slot.valid = false;
        slot.samples.fill (0.0f);
        slot.sampleCount = 0;
        return ReadResult::retired;
    }

    // A slot whose reserved field is set, or whose role is not its own index, is not handed out.
    if (slot.reserved != 0 || slot.role != slotIndex)
        return ReadResult::none;

    window.valid = true;
    window.readings = slot.readings;
    window.blockRmsDb = slot.blockRmsDb;
    // The count is clamped to 0..partnerSamples before it reaches the window.
    window.sampleCount = juce::jlimit (0, curveSizes::partnerSamples, (int) slot.sampleCount);
    window.samples = slot.samples;
    return ReadResult::fresh;
}

LinkExchangeSlot LinkExchange::getSlot (int slotIndex) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Out-of-range indices are clamped: -1 reads slot 0, slotCount reads the last one.
    return slots[(size_t) juce::jlimit (0, slotCount - 1, slotIndex)];
}

void LinkExchange::reset()
{
    const std::lock_guard<std::mutex> lock (mutex);
    slots = {};
}

void LinkExchange::setSlotForTesting (int slotIndex, const LinkExchangeSlot& slot)
{
    const std::lock_guard<std::mutex> lock (mutex);
    slots[(size_t) juce::jlimit (0, slotCount - 1, slotIndex)] = slot;
}
