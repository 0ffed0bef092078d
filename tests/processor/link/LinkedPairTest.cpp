/*
 * Tests how linked instances pair up through a shared LinkRegistry and pass audio blocks to each
 * other through a shared LinkExchange. Each instance sends a heartbeat to the registry and then
 * updates its mode from the live entries. In a generator/recorder pair, each instance writes its
 * block, readings and probe details into its own exchange slot and reads its partner's slot into a
 * window. A fixture holds one registry, one exchange and a fake millisecond clock, so heartbeat
 * ages and slot freshness are set by moving the clock. Every call takes a locking choice: wait
 * blocks until the lock is free, while tryOnly skips the step when the lock is busy.
 */
#include "processor/link/LinkedPair.h"

#include "classification/MeasurementClassification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace linked_pair_test
{
namespace
{
// Short names for the two locking choices every call takes.
constexpr auto waits = LinkLocking::wait;
constexpr auto tryOnly = LinkLocking::tryOnly;

/** Instances sharing a registry and an exchange of their own, on one fake clock. */
struct PairFixture
{
    LinkRegistry registry;
    LinkExchange exchange;
    // Fake clock in milliseconds, read by every instance the fixture makes; tests move it forward
    // to age heartbeats and slots.
    double now = 100000.0;

    // Each instance reads the clock through this fixture, so the fixture must outlive the
    // instances it makes.
    std::unique_ptr<LinkedPair> make (juce::int64 id)
    {
        return std::make_unique<LinkedPair> (
            id, [this]
            { return now; },
            registry,
            exchange);
    }

    /** One audio block's worth of registry work for each instance, heartbeats first. */
    static void block (std::initializer_list<std::pair<LinkedPair*, bool>> instances)
    {
        // All heartbeats go in before any update, so each instance decides its mode from the
        // others' entries for this same block.
        for (auto [pair, hostsA] : instances)
            pair->sendHeartbeat (hostsA, waits);
        for (auto [pair, hostsA] : instances)
            pair->updateMode (hostsA, waits);
    }
};

// Channel 0 rises by 0.001 per sample and channel 1 falls by 0.0005, so sample i of the
// two-channel mono mix is (i + 1) × 0.00025 and every position holds a different value.
juce::AudioBuffer<float> rampBlock (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, (float) (i + 1) * (c == 0 ? 0.001f : -0.0005f));
    return buffer;
}

// Pairs two unhosted instances in one block, and stops the test unless the first argument became
// the generator and the second the recorder.
void linkAsGeneratorAndRecorder (LinkedPair& generator, LinkedPair& recorder)
{
    PairFixture::block ({ { &generator, false }, { &recorder, false } });
    ASSERT_EQ (generator.getMode(), traceModeLinkedGenerator);
    ASSERT_EQ (recorder.getMode(), traceModeLinkedRecorder);
}
} // namespace

TEST (LinkedPair, ModesFollowCreationOrderHostingAndCount)
{
    PairFixture f;
    auto three = f.make (3), five = f.make (5), seven = f.make (7);

    PairFixture::block ({ { three.get(), false } });
    EXPECT_EQ (three->getMode(), traceModeNone) << "alone and unhosted";

    PairFixture::block ({ { three.get(), false }, { five.get(), false } });
    EXPECT_EQ (three->getMode(), traceModeLinkedGenerator) << "the earlier-created one generates";
    EXPECT_EQ (five->getMode(), traceModeLinkedRecorder);

    // Plug-in A loaded into 3: hosted at once; 5 notices at its next update after 3's heartbeat.
    EXPECT_TRUE (three->updateMode (true, waits));
    EXPECT_EQ (three->getMode(), traceModeHosted);
    EXPECT_FALSE (five->updateMode (false, waits)) << "3's entry still says unhosted";
    PairFixture::block ({ { three.get(), true }, { five.get(), false } });
    EXPECT_EQ (three->getMode(), traceModeHosted);
    EXPECT_EQ (five->getMode(), traceModeNone);

    PairFixture::block ({ { three.get(), false }, { five.get(), false } });
    EXPECT_EQ (three->getMode(), traceModeLinkedGenerator) << "A unloaded: the pair forms again";
    EXPECT_EQ (five->getMode(), traceModeLinkedRecorder);

    // With three live instances, none of them pairs.
    PairFixture::block ({ { three.get(), false }, { five.get(), false }, { seven.get(), false } });
    for (const auto* pair : { three.get(), five.get(), seven.get() })
        EXPECT_EQ (pair->getMode(), traceModeNone) << "a third live instance breaks the pair";

    // A mode change is reported once; the same mode again is not a change.
    EXPECT_FALSE (three->updateMode (false, waits));
    // Forcing a different mode makes the next update report a change back; the update after that
    // reports none.
    three->forceModeForTesting (traceModeLinkedRecorder);
    EXPECT_TRUE (three->updateMode (false, waits));
    EXPECT_FALSE (three->updateMode (false, waits));
}

// The partner's heartbeat is aged by ageMs before this instance's update. At 1500 ms it still
// pairs; at 1501 ms the update marks the partner's entry inactive and leaves this instance
// unpaired.
TEST (LinkedPair, PartnerCountsUpTo1500MsAfterItsLastHeartbeat)
{
    const struct
    {
        double ageMs;
        int mode;
        bool partnerStaysLive;
    } cases[] = { { 0.0, traceModeLinkedGenerator, true }, { 1500.0, traceModeLinkedGenerator, true }, { 1501.0, traceModeNone, false } };

    for (const auto& c : cases)
    {
        PairFixture f;
        auto three = f.make (3), five = f.make (5);
        five->sendHeartbeat (false, waits);
        f.now += c.ageMs;
        three->sendHeartbeat (false, waits);
        three->updateMode (false, waits);

        EXPECT_EQ (three->getMode(), c.mode) << "partner seen " << c.ageMs << " ms ago";
        const auto entries = f.registry.getEntries();
        const auto fiveLive = std::any_of (entries.begin(), entries.end(), [] (const auto& e)
            { return e.active && e.instanceId == 5; });
        EXPECT_EQ (fiveLive, c.partnerStaysLive) << c.ageMs;
    }
}

// Ids 100 to 107 fill all eight entries first. With all of them live the newcomer takes entry 0;
// otherwise it takes the entry whose heartbeat is 1501 ms old.
TEST (LinkedPair, HeartbeatTakesItsOwnThenAFreeOrStaleEntryThenEntryZero)
{
    const struct
    {
        int staleEntry; // -1: all eight live
        int expectedEntry;
    } cases[] = { { -1, 0 }, { 5, 5 } };

    for (const auto& c : cases)
    {
        PairFixture f;
        for (int i = 0; i < LinkRegistry::entryCount; ++i)
            f.registry.heartbeat (100 + i, false, f.now, waits);
        if (c.staleEntry >= 0)
            f.registry.heartbeat (100 + c.staleEntry, false, f.now - 1501.0, waits);

        auto three = f.make (3);
        three->sendHeartbeat (true, waits);
        f.now += 10.0;
        three->sendHeartbeat (false, waits); // refreshes the same entry

        const auto entries = f.registry.getEntries();
        for (int i = 0; i < LinkRegistry::entryCount; ++i)
        {
            if (i == c.expectedEntry)
            {
                EXPECT_TRUE (entries[(size_t) i].active);
                EXPECT_EQ (entries[(size_t) i].instanceId, 3);
                EXPECT_FALSE (entries[(size_t) i].hostsPluginA);
                EXPECT_EQ (entries[(size_t) i].lastSeenMs, f.now);
            }
            else
            {
                EXPECT_EQ (entries[(size_t) i].instanceId, 100 + i) << "entry " << i << " kept";
            }
        }
    }
}

// The cases include a zero-channel block, whose mono samples are all zero, and a block 100 samples
// over linkBlockCapacity, of which only the last linkBlockCapacity samples are carried.
TEST (LinkedPair, ExchangeCarriesTheWholeBlockAndTheSnapshotItsLast512)
{
    const struct
    {
        int channels, samples, expectedCount;
    } cases[] = { { 2, 1024, 1024 }, { 2, 100, 100 }, { 1, 4096, 4096 }, { 0, 64, 64 }, { 2, linkBlockCapacity + 100, linkBlockCapacity } };

    for (const auto& c : cases)
    {
        PairFixture f;
        auto three = f.make (3), five = f.make (5);
        linkAsGeneratorAndRecorder (*three, *five);

        const auto block = rampBlock (c.channels, c.samples);
        const LinkReadings readings { -12.0f, -6.0f, 1000.0f, 1.0f };
        // Five is the recorder, so it writes slot 1 with role 1.
        five->writeExchange (block, readings, {}, waits);

        const auto slot = f.exchange.getSlot (1);
        ASSERT_TRUE (slot.header.valid);
        EXPECT_EQ (slot.header.role, 1) << "the recorder's slot";
        EXPECT_EQ (slot.header.reserved, 0);
        EXPECT_EQ (slot.header.sampleCount, c.expectedCount);
        EXPECT_EQ (slot.header.timeMs, f.now);
        EXPECT_EQ (slot.header.readings.measuredPeakDb, -6.0f);
        EXPECT_EQ (slot.header.readings.latencyMs, 1.0f);
        EXPECT_FALSE (f.exchange.getSlot (0).header.valid) << "the generator's slot is the generator's";

        const auto mono = [&] (int i)
        {
            if (c.channels == 1)
                return block.getSample (0, i);
            if (c.channels == 2)
                return (block.getSample (0, i) + block.getSample (1, i)) * 0.5f;
            return 0.0f;
        };

        double sum = 0.0;
        // Index of the first carried sample; for the over-capacity case this is 100.
        const auto start = c.samples - c.expectedCount;
        for (int i = 0; i < c.expectedCount; ++i)
        {
            ASSERT_EQ (slot.samples[(size_t) i], mono (start + i)) << c.channels << " x " << c.samples << " at " << i;
            sum += (double) mono (start + i) * mono (start + i);
        }

        const auto rms = std::sqrt (sum / c.expectedCount);
        // Block RMS in dB of the carried mono samples, floored at -120 dB when the block is
        // silent, as in the zero-channel case.
        const auto expectedDb = rms > 0.0 ? (float) (20.0 * std::log10 (rms)) : -120.0f;
        EXPECT_NEAR (slot.header.blockRmsDb, expectedDb, 1.0e-4f);

        // The partner reads the whole block; a snapshot keeps its last 512, zero-padded.
        three->readExchange (waits);
        const auto& window = three->getPartnerWindow();
        ASSERT_TRUE (window.valid);
        ASSERT_EQ (window.sampleCount, c.expectedCount);
        EXPECT_EQ (window.samples[(size_t) c.expectedCount - 1], mono (c.samples - 1));

        TraceReportSnapshot record;
        copyPartnerWindow (window, record);
        // The snapshot keeps the last min(count, partnerSamples) samples and zero-fills the rest,
        // so a 100-sample block leaves every position from index 100 on at zero.
        const auto kept = std::min (c.expectedCount, curveSizes::partnerSamples);
        EXPECT_EQ (record.partnerSampleCount, kept);
        for (int i = 0; i < curveSizes::partnerSamples; ++i)
            ASSERT_EQ (record.partnerSamples[i], i < kept ? mono (c.samples - kept + i) : 0.0f) << c.samples << " at " << i;
    }

    // A shorter block after a longer one leaves nothing of the longer one in the window.
    PairFixture f;
    // The generator writes 2048 samples and then 32; after the second read, positions 32 up to
    // 2047 must be zero.
    auto three = f.make (3), five = f.make (5);
    linkAsGeneratorAndRecorder (*three, *five);
    three->writeExchange (rampBlock (1, 2048), {}, {}, waits);
    five->readExchange (waits);
    three->writeExchange (rampBlock (1, 32), {}, {}, waits);
    five->readExchange (waits);
    EXPECT_EQ (five->getPartnerWindow().sampleCount, 32);
    EXPECT_EQ (five->getPartnerWindow().samples[32], 0.0f);
    EXPECT_EQ (five->getPartnerWindow().samples[2047], 0.0f);
}

TEST (LinkedPair, PartnersReadEachOthersFreshSlotsOnly)
{
    PairFixture f;
    auto three = f.make (3), five = f.make (5);
    linkAsGeneratorAndRecorder (*three, *five);

    // The readings fill rms, peak, dominant frequency and latency in that order; the probe gives
    // generator type 3 at 250 Hz.
    three->writeExchange (rampBlock (2, 256), { -20.0f, -14.0f, 440.0f, 0.0f }, { 3, 250.0f }, waits);
    f.now += 1500.0;
    five->readExchange (waits);
    const auto& window = five->getPartnerWindow();
    EXPECT_TRUE (window.valid) << "1500 ms old still counts";
    EXPECT_EQ (window.readings.measuredRmsDb, -20.0f);
    EXPECT_EQ (window.readings.dominantFrequencyHz, 440.0f);
    EXPECT_EQ (window.probe.generatorType, 3) << "the generator's log sweep";
    EXPECT_EQ (window.probe.frequencyHz, 250.0f);
    EXPECT_EQ (window.sampleCount, 256);
    EXPECT_EQ (window.samples[0], f.exchange.getSlot (0).samples[0]);

    // A recorder's slot from 2 s ago: the generator retires it and has no partner.
    five->writeExchange (rampBlock (2, 512), {}, {}, waits);
    three->readExchange (waits);
    EXPECT_TRUE (three->getPartnerWindow().valid);
    f.now += 2000.0;
    // 2000 ms after the recorder's write, the read finds the slot stale. It clears the slot and
    // resets the window to invalid, with -120 dB and no probe.
    three->readExchange (waits);
    EXPECT_FALSE (three->getPartnerWindow().valid);
    EXPECT_EQ (three->getPartnerWindow().blockRmsDb, -120.0f);
    EXPECT_EQ (three->getPartnerWindow().probe.generatorType, 0);
    const auto retired = f.exchange.getSlot (1);
    EXPECT_FALSE (retired.header.valid);
    EXPECT_EQ (retired.header.sampleCount, 0);
    EXPECT_EQ (retired.samples[10], 0.0f);

    // A fresh slot with a non-zero reserved field or the wrong role is left alone and not read.
    for (const auto& [reserved, role] : { std::pair { 1, 1 }, std::pair { 0, 0 } })
    {
        // The slot is fresh, so only the reserved field or the role can make the read turn it
        // down, and the slot is not retired either.
        LinkExchangeSlot odd;
        odd.header.valid = true;
        odd.header.reserved = reserved;
        odd.header.role = role;
        odd.header.timeMs = f.now;
        odd.header.sampleCount = 5;
        f.exchange.setSlotForTesting (1, odd);
        three->readExchange (waits);
        EXPECT_FALSE (three->getPartnerWindow().valid) << "reserved " << reserved << " role " << role;
        EXPECT_TRUE (f.exchange.getSlot (1).header.valid);
        EXPECT_EQ (f.exchange.getSlot (1).header.sampleCount, 5);
    }

    // Out of the linked roles the window is reset and nothing is written.
    three->forceModeForTesting (traceModeNone);
    // The clock is now 3500 ms past the last heartbeats, so the update finds no live partner and
    // three stays unlinked.
    three->updateMode (false, waits);
    // Cleared so an earlier write cannot pass for one made now.
    f.exchange.reset();
    three->writeExchange (rampBlock (2, 64), {}, {}, waits);
    three->readExchange (waits);
    EXPECT_FALSE (f.exchange.getSlot (0).header.valid);
    EXPECT_FALSE (three->getPartnerWindow().valid);
}

TEST (LinkedPair, AUsersStartReachesThePartnerAtItsNextReadFromTheMomentAsked)
{
    // Owned pairs, as processors own them: each notes the moments its schedule starts at.
    PairFixture f;
    juce::CriticalSection generatorLock, recorderLock;
    std::vector<double> generatorStarts, recorderStarts;
    // Builds a pair owned the way a processor owns one: it gets a processing lock, reports that it
    // hosts no plug-in A, ignores mode changes and records every schedule start time it is given.
    const auto owned = [&f] (juce::int64 id, juce::CriticalSection& lock, std::vector<double>& starts)
    {
        LinkOwner owner;
        owner.processingLock = &lock;
        owner.hostsPluginA = []
        { return false; };
        owner.modeChanged = [] {};
        owner.scheduleStartsAt = [&starts] (double startMs)
        { starts.push_back (startMs); };
        return std::make_unique<LinkedPair> (
            id, [&f]
            { return f.now; },
            f.registry,
            f.exchange,
            owner);
    };

    auto generator = owned (3, generatorLock, generatorStarts), recorder = owned (5, recorderLock, recorderStarts);
    linkAsGeneratorAndRecorder (*generator, *recorder);

    // A block of each, in chain order: each has read the other's slot once.
    generator->writeExchange (rampBlock (1, 64), {}, {}, waits);
    recorder->readExchange (waits);
    recorder->writeExchange (rampBlock (1, 64), {}, {}, waits);
    generator->readExchange (waits);
    EXPECT_TRUE (generatorStarts.empty() && recorderStarts.empty()) << "pairing starts nothing";

    // The recorder's Analyze between two blocks: the generator's next read, before the recorder
    // has written another block, starts its schedule from the moment of the click.
    f.now += 10.0;
    const auto clickedAt = f.now;
    // The recorder starts its own schedule at once, from the moment of the click.
    recorder->restartPairSchedule();
    EXPECT_EQ (recorderStarts, std::vector<double> { clickedAt });

    f.now += 3.0;
    // Read twice, 3 ms later, with no new write from the recorder. The generator starts once, at
    // the click time rather than the read time.
    generator->readExchange (waits);
    generator->readExchange (waits);
    EXPECT_EQ (generatorStarts, std::vector<double> { clickedAt }) << "followed once, from the moment asked";
}

TEST (LinkedPair, AudioThreadSkipsWhatIsBusyAndKeepsItsState)
{
    PairFixture f;
    auto three = f.make (3), five = f.make (5);
    linkAsGeneratorAndRecorder (*three, *five);
    three->writeExchange (rampBlock (2, 512), { -30.0f, -20.0f, 100.0f, 0.5f }, {}, waits);
    five->readExchange (waits);

    {
        // While the exchange is held, the tryOnly write and read are skipped instead of blocking.
        const auto held = f.exchange.holdForTesting();
        five->writeExchange (rampBlock (1, 512), {}, {}, tryOnly);
        five->readExchange (tryOnly);
    }
    EXPECT_TRUE (five->getPartnerWindow().valid) << "the window keeps the last values";
    EXPECT_EQ (five->getPartnerWindow().readings.measuredRmsDb, -30.0f);
    EXPECT_FALSE (f.exchange.getSlot (1).header.valid) << "the write was skipped";

    {
        // While the registry is held, the tryOnly heartbeat is skipped; hosting still changes the
        // mode, but the registry-based update leaves five as it was.
        const auto held = f.registry.holdForTesting();
        f.now += 1000.0;
        three->sendHeartbeat (true, tryOnly);
        EXPECT_TRUE (three->updateMode (true, tryOnly)) << "hosting needs no registry";
        EXPECT_FALSE (five->updateMode (false, tryOnly));
        EXPECT_EQ (five->getMode(), traceModeLinkedRecorder) << "the mode stays while the registry is busy";
    }
    EXPECT_FALSE (f.registry.getEntries()[0].hostsPluginA) << "the heartbeat was skipped";

    // Waiting callers (the message thread) get through once the other side lets go.
    std::atomic<bool> held { false };
    // Holds the registry on another thread for 20 ms. The waiting heartbeat below blocks until the
    // hold ends and then lands.
    std::thread holder ([&f, &held]
        {
        const auto lock = f.registry.holdForTesting();
        held = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (20)); });

    // Spins until the holder really has the lock, so the heartbeat takes the waiting path.
    while (! held)
        std::this_thread::yield();

    three->sendHeartbeat (true, waits);
    holder.join();
    EXPECT_TRUE (f.registry.getEntries()[0].hostsPluginA);
}

// Each row maps a mode, a reality check setting, a classified profile and name scores to the
// profile in use. In the hosted rows the profile follows the reality check setting and not the
// classification. The linked generator keeps its classified profile. The recorder and unlinked
// rows whose name scores favour time-based get the time-based profile over generic or utility.
TEST (LinkedPair, EffectiveProfileByModeRealityCheckAndNameEvidence)
{
    ClassificationScores none;
    ClassificationScores reverbNames;
    reverbNames.addToProfile (measurementProfileTimeBased, 0.9f);

    const struct
    {
        int mode, realityCheckMode, classified;
        const ClassificationScores* scores;
        int expected;
    } cases[] = {
        { traceModeHosted, 2, measurementProfileDynamics, &none, measurementProfileTimeBased },
        { traceModeHosted, 0, measurementProfileTimeBased, &reverbNames, measurementProfileEq },
        { traceModeHosted, 1, measurementProfileGeneric, &none, measurementProfileDynamics },
        { traceModeHosted, 3, measurementProfileGeneric, &none, measurementProfileHarmonic },
        { traceModeLinkedGenerator, 2, measurementProfilePitch, &reverbNames, measurementProfilePitch },
        { traceModeLinkedRecorder, 2, measurementProfileGeneric, &reverbNames, measurementProfileTimeBased },
        { traceModeNone, 0, measurementProfileUtility, &reverbNames, measurementProfileTimeBased },
        { traceModeLinkedGenerator, 0, measurementProfileSpatial, &none, measurementProfileSpatial },
    };

    for (const auto& c : cases)
        EXPECT_EQ (effectiveMeasurementProfile (c.mode, c.realityCheckMode, c.classified, *c.scores), c.expected)
            << "mode " << c.mode << " reality check " << c.realityCheckMode << " classified " << c.classified;
}
} // namespace linked_pair_test
