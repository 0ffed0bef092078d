/*
 * Keeps a fixed table of eight instance entries behind one mutex. heartbeat writes an instance's
 * entry with the caller's clock time, and entryFor chooses the slot it lands in. findCandidates
 * scans the table, retires entries older than liveForMs and counts the live unhosted others. Under
 * tryOnly locking, a held mutex makes both return false without touching the table.
 */
#include "processor/link/LinkRegistry.h"

LinkRegistry& LinkRegistry::shared()
{
    static LinkRegistry registry;
    return registry;
}

// The instance's own slot is preferred, then the first inactive or stale one, so an id that keeps
// beating never holds two slots.
int LinkRegistry::entryFor (juce::int64 instanceId, double nowMs) const noexcept
{
    for (int i = 0; i < entryCount; ++i)
        if (entries[(size_t) i].instanceId == instanceId)
            return i;

    for (int i = 0; i < entryCount; ++i)
        if (! entries[(size_t) i].active || isStale (entries[(size_t) i], nowMs))
            return i;

    // Eight live others: the first is evicted until its next heartbeat.
    return 0;
}

bool LinkRegistry::heartbeat (juce::int64 instanceId, bool hostsPluginA, double nowMs, LinkLocking locking)
{
    const auto lock = lockForLink (mutex, locking);

    if (! lock.owns_lock())
        return false;

    entries[(size_t) entryFor (instanceId, nowMs)] = { true, instanceId, hostsPluginA, nowMs };
    return true;
}

bool LinkRegistry::findCandidates (juce::int64 instanceId, double nowMs, LinkLocking locking, Candidates& found)
{
    const auto lock = lockForLink (mutex, locking);

    if (! lock.owns_lock())
        return false;

    found = {};

    for (auto& entry : entries)
    {
        if (! entry.active)
            continue;

        if (isStale (entry, nowMs))
        {
            entry.active = false;
            continue;
        }

        // Each match overwrites instanceId, so with a count of 1 it names the only candidate; with
        // more it names the last in table order.
        if (entry.instanceId != instanceId && ! entry.hostsPluginA)
        {
            ++found.count;
            found.instanceId = entry.instanceId;
        }
    }

    return true;
}

std::array<LinkRegistryEntry, LinkRegistry::entryCount> LinkRegistry::getEntries() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return entries;
}

void LinkRegistry::reset()
{
    const std::lock_guard<std::mutex> lock (mutex);
    entries = {};
}
