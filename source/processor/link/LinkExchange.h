#pragma once

#include "analysis/CurveSizes.h"
#include "processor/link/LinkRegistry.h"

#include <cstdint>
#include <mutex>
#include <vector>

/** The four live readings a linked instance hands its partner. */
struct LinkReadings
{
    float measuredRmsDb = -120.0f;
    float measuredPeakDb = -120.0f;
    float dominantFrequencyHz = 0.0f;
    float latencyMs = 0.0f;
};

/**
    The probe the writer's generator plays (generator types numbered as the processor numbers
    them): the recorder measures what its partner plays, so it reads its blocks as that probe.
*/
struct LinkProbe
{
    std::int32_t generatorType = 0; // "Off"
    float frequencyHz = 1000.0f;
};

/**
    The largest block whose reference the exchange carries whole: twice the largest block the
    runner plays. A larger host block carries its last this many samples.
*/
constexpr int linkBlockCapacity = 16384;

/** One slot of the exchange without its samples: what its writer measured. */
struct LinkSlotHeader
{
    bool valid = false;
    std::int32_t reserved = 0; // written as 0; a reader takes only slots where it is 0
    std::int32_t role = 0; // 0 generator, 1 recorder: the slot's index
    LinkReadings readings;
    LinkProbe probe; // in force as the samples were written
    float blockRmsDb = -120.0f; // of the samples carried
    double timeMs = 0.0;
    std::int32_t sampleCount = 0; // 0..linkBlockCapacity
    std::int32_t scheduleRestarts = 0; // how often the writer's user started the pair's schedule again
    double scheduleRestartMs = 0.0; // when it last did, on the clock the pair's instances share
    std::int32_t partnerRestartsFollowed = -1; // the reader's scheduleRestarts the writer has started over for; -1 before the first
};

/** One slot of the exchange: the header and the writer's whole last block of mono reference samples. */
struct LinkExchangeSlot
{
    LinkSlotHeader header;
    std::vector<float> samples = std::vector<float> ((size_t) linkBlockCapacity, 0.0f); // the first sampleCount are the block's
};

/**
    An instance's own copy of its partner's latest slot; the reset values mean no partner.
    Its samples are sized once at construction; reset() only zeroes what was used.
*/
struct PartnerWindow
{
    bool valid = false;
    LinkReadings readings;
    LinkProbe probe;
    float blockRmsDb = -120.0f;
    int sampleCount = 0;
    int scheduleRestarts = 0;
    double scheduleRestartMs = 0.0;
    int partnerRestartsFollowed = -1;
    std::vector<float> samples = std::vector<float> ((size_t) linkBlockCapacity, 0.0f);

    void reset() noexcept;
};

/**
    The two slots through which the linked generator (slot 0) and recorder (slot 1) of one
    process hand each other their data once per analysed block.

    Threads: any instance's audio and message threads. Slots are written and read only under
    the exchange's own mutex (never together with the registry's), held for a copy of one
    block's samples; the audio thread only tries it and skips the block's exchange when it is busy.
    The slots are sized at construction; nothing allocates while exchanging.
*/
class LinkExchange
{
public:
    static constexpr int slotCount = 2;
    static constexpr double freshForMs = 1500.0; // a slot this old is still read

    /** The process-wide exchange every processor uses. */
    static LinkExchange& shared();

    /** Stores a slot's header and its `header.sampleCount` samples. False when the mutex was busy (nothing changed). */
    bool write (int slotIndex, const LinkSlotHeader& header, const float* samples, LinkLocking locking);

    enum class ReadResult
    {
        busy, // the mutex was busy: nothing read, nothing changed
        fresh, // the window holds the slot
        retired, // the slot's writer stopped more than 1500 ms ago; the slot is emptied
        none // nothing usable; the slot stays as it is
    };

    /**
        Tells the partner at once that the writer's user started the pair's schedule (again): the
        slot's count and moment of starts change, nothing else. Nothing happens to a slot without
        data (the partner then reads the start with the writer's next block). False when the
        mutex was busy.
    */
    bool announceScheduleStart (int slotIndex, int scheduleRestarts, double scheduleRestartMs, LinkLocking locking);

    /** Copies a fresh slot into `window`; only `fresh` touches the window. */
    ReadResult read (int slotIndex, double nowMs, LinkLocking locking, PartnerWindow& window);

    /** A copy of a slot (message thread and tests: it allocates). */
    LinkExchangeSlot getSlot (int slotIndex) const;

    /** Both slots invalid, as at load; the exchange outlives every test. */
    void reset();

    /** Holds the mutex as another instance would (tests of the audio thread's skipping). */
    std::unique_lock<std::mutex> holdForTesting() { return std::unique_lock<std::mutex> (mutex); }

    /** Seam for tests: writes a slot as it stands, whatever its fields say. */
    void setSlotForTesting (int slotIndex, const LinkExchangeSlot& slot);

private:
    mutable std::mutex mutex;
    LinkExchangeSlot slots[slotCount];
};
