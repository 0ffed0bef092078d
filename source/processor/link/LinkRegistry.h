#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <mutex>

/** How a linked-pair operation meets a busy mutex: the audio thread never waits for one. */
enum class LinkLocking
{
    wait,
    tryOnly
};

/** Takes `mutex` as `locking` asks; check owns_lock() after a try. */
inline std::unique_lock<std::mutex> lockForLink (std::mutex& mutex, LinkLocking locking)
{
    if (locking == LinkLocking::tryOnly)
        return std::unique_lock<std::mutex> (mutex, std::try_to_lock);

    return std::unique_lock<std::mutex> (mutex);
}

/** An instance's place in the registry. */
struct LinkRegistryEntry
{
    bool active = false;
    juce::int64 instanceId = 0;
    bool hostsPluginA = false; // at its last heartbeat
    double lastSeenMs = 0.0;
};

/**
    Where the instances of one process find each other: each refreshes its entry on every
    audio block and editor tick, and an entry not refreshed for 1500 ms counts as gone.

    Threads: any instance's audio and message threads, at any time. Everything is done under
    the registry's own mutex, held only for a scan of the eight entries; the audio thread only
    tries it and skips the operation when it is busy.
*/
class LinkRegistry
{
public:
    static constexpr int entryCount = 8;
    static constexpr double liveForMs = 1500.0; // a heartbeat this old still counts

    /** The process-wide registry every processor uses. */
    static LinkRegistry& shared();

    /** Registers or refreshes an instance. False when the mutex was busy (nothing changed). */
    bool heartbeat (juce::int64 instanceId, bool hostsPluginA, double nowMs, LinkLocking locking);

    /** Live unhosted instances other than the asking one. */
    struct Candidates
    {
        int count = 0;
        juce::int64 instanceId = 0; // the last one found
    };

    /** Retires stale entries and counts the candidates. False when the mutex was busy. */
    bool findCandidates (juce::int64 instanceId, double nowMs, LinkLocking locking, Candidates& found);

    std::array<LinkRegistryEntry, entryCount> getEntries() const;

    /** All entries inactive, as at load; the registry outlives every test. */
    void reset();

    /** Holds the mutex as another instance would (tests of the audio thread's skipping). */
    std::unique_lock<std::mutex> holdForTesting() { return std::unique_lock<std::mutex> (mutex); }

private:
    static bool isStale (const LinkRegistryEntry& entry, double nowMs) noexcept { return nowMs - entry.lastSeenMs > liveForMs; }
    int entryFor (juce::int64 instanceId, double nowMs) const noexcept;

    mutable std::mutex mutex;
    std::array<LinkRegistryEntry, entryCount> entries {};
};
