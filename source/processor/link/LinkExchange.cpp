/*
 * Exchanges audio blocks between linked instances through one shared object, reached through
 * shared(). It holds a fixed array of slots, each a header plus up to linkBlockCapacity samples,
 * all guarded by one mutex. write and announceScheduleStart fill a slot; read copies a fresh slot
 * into the caller's PartnerWindow and retires slots that have gone stale. The LinkLocking argument
 * decides how the lock is taken: when it is not obtained, write and announceScheduleStart return
 * false and read returns busy. getSlot, reset and setSlotForTesting always wait for the mutex.
 */
#include "processor/link/LinkExchange.h"

#include <algorithm>

LinkExchange& LinkExchange::shared()
{
    // A function-local static, built on the first call; C++ makes that first construction
    // thread-safe.
    static LinkExchange exchange;
    return exchange;
}

void PartnerWindow::reset() noexcept
{
    // Zeroes only the part the last read filled, with the count clamped to the array so that a bad
    // count cannot overrun it.
    std::fill (samples.begin(), samples.begin() + juce::jlimit (0, (int) samples.size(), sampleCount), 0.0f);
    valid = false;
    readings = {};
    probe = {};
    blockRmsDb = -120.0f;
    sampleCount = 0;
    scheduleRestarts = 0;
    scheduleRestartMs = 0.0;
    partnerRestartsFollowed = -1;
}

bool LinkExchange::write (int slotIndex, const LinkSlotHeader& header, const float* samples, LinkLocking locking)
{
    jassert (slotIndex >= 0 && slotIndex < slotCount);
    const auto lock = lockForLink (mutex, locking);

    if (! lock.owns_lock())
        return false;

    auto& slot = slots[slotIndex];
    // The count is clamped to 0..linkBlockCapacity, so a negative count copies nothing. The stored
    // header keeps the clamped count, which stops readers from going past the samples. The
    // caller's array must hold at least that many samples.
    const auto count = juce::jlimit (0, linkBlockCapacity, (int) header.sampleCount);
    slot.header = header;
    slot.header.sampleCount = count;
    std::copy (samples, samples + count, slot.samples.begin());
    return true;
}

bool LinkExchange::announceScheduleStart (int slotIndex, int scheduleRestarts, double scheduleRestartMs, LinkLocking locking)
{
    jassert (slotIndex >= 0 && slotIndex < slotCount);
    const auto lock = lockForLink (mutex, locking);

    if (! lock.owns_lock())
        return false;

    // Only a valid header whose role matches its own slot is updated. Otherwise nothing changes,
    // yet true is still returned because the lock was held.
    if (auto& header = slots[slotIndex].header; header.valid && header.role == slotIndex)
    {
        header.scheduleRestarts = scheduleRestarts;
        header.scheduleRestartMs = scheduleRestartMs;
    }

    return true;
}

LinkExchange::ReadResult LinkExchange::read (int slotIndex, double nowMs, LinkLocking locking, PartnerWindow& window)
{
    jassert (slotIndex >= 0 && slotIndex < slotCount);
    const auto lock = lockForLink (mutex, locking);

    if (! lock.owns_lock())
        return ReadResult::busy;

    auto& slot = slots[slotIndex];
    const auto& header = slot.header;

    if (! header.valid)
        return ReadResult::none;

    // A block older than freshForMs is zeroed and invalidated, so this call reports retired and
    // later calls report none.
    if (nowMs - header.timeMs > freshForMs)
    {
        std::fill (slot.samples.begin(), slot.samples.begin() + juce::jlimit (0, linkBlockCapacity, (int) header.sampleCount), 0.0f);
        slot.header.valid = false;
        slot.header.sampleCount = 0;
        return ReadResult::retired;
    }

    // A header with a non-zero reserved field or a foreign role leaves the window untouched.
    if (header.reserved != 0 || header.role != slotIndex)
        return ReadResult::none;

    // Whatever the window held beyond this block is zeroed, so it never shows an older block's tail.
    const auto count = juce::jlimit (0, juce::jmin (linkBlockCapacity, (int) window.samples.size()), (int) header.sampleCount);
    // Clamped to the window so that a corrupted sampleCount cannot index past it.
    const auto previous = juce::jlimit (0, (int) window.samples.size(), window.sampleCount);
    std::copy (slot.samples.begin(), slot.samples.begin() + count, window.samples.begin());
    if (previous > count)
        std::fill (window.samples.begin() + count, window.samples.begin() + previous, 0.0f);

    window.valid = true;
    window.readings = header.readings;
    window.probe = header.probe;
    window.blockRmsDb = header.blockRmsDb;
    window.sampleCount = count;
    window.scheduleRestarts = header.scheduleRestarts;
    window.scheduleRestartMs = header.scheduleRestartMs;
    window.partnerRestartsFollowed = header.partnerRestartsFollowed;
    return ReadResult::fresh;
}

LinkExchangeSlot LinkExchange::getSlot (int slotIndex) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Returns a copy taken under the lock. Out-of-range indices are clamped, so -1 reads slot 0.
    return slots[juce::jlimit (0, slotCount - 1, slotIndex)];
}

void LinkExchange::reset()
{
    const std::lock_guard<std::mutex> lock (mutex);
    for (auto& slot : slots)
    {
        slot.header = {};
        std::fill (slot.samples.begin(), slot.samples.end(), 0.0f);
    }
}

void LinkExchange::setSlotForTesting (int slotIndex, const LinkExchangeSlot& slot)
{
    const std::lock_guard<std::mutex> lock (mutex);
    auto& stored = slots[juce::jlimit (0, slotCount - 1, slotIndex)];
    stored.header = slot.header;
    // The header is copied whole, sampleCount included and unclamped, while the samples are cut to
    // the stored array's size.
    std::copy (slot.samples.begin(), slot.samples.begin() + juce::jmin (slot.samples.size(), stored.samples.size()), stored.samples.begin());
}
