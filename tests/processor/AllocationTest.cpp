// Counts heap allocations made by the audio callback on the calling thread.
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/FakePluginInstance.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace allocation_test
{
namespace
{
thread_local bool counting = false;
thread_local int allocations = 0;

// Every form of operator new and delete is replaced, so that each allocation is counted and
// each block goes back to the allocator it came from (sanitizers check the pairing).
void* allocate (std::size_t size, std::size_t alignment = 0) noexcept
{
    if (counting)
        ++allocations;

    size = size == 0 ? 1 : size;

    if (alignment <= alignof (std::max_align_t))
        return std::malloc (size);

    return std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocateOrThrow (std::size_t size, std::size_t alignment = 0)
{
    if (auto* p = allocate (size, alignment))
        return p;

    throw std::bad_alloc();
}

// Out of line: a compiler that inlines a delete next to its new (the sanitized builds, at -O1)
// would otherwise see free () given the new's block and warn of a mismatch.
[[gnu::noinline]] void release (void* p) noexcept
{
    std::free (p);
}
} // namespace
} // namespace allocation_test

void* operator new (std::size_t size) { return allocation_test::allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocation_test::allocateOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocation_test::allocateOrThrow (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocation_test::allocateOrThrow (size, (std::size_t) a); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocation_test::allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocation_test::allocate (size); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocation_test::allocate (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocation_test::allocate (size, (std::size_t) a); }

void operator delete (void* p) noexcept { allocation_test::release (p); }
void operator delete[] (void* p) noexcept { allocation_test::release (p); }
void operator delete (void* p, std::size_t) noexcept { allocation_test::release (p); }
void operator delete[] (void* p, std::size_t) noexcept { allocation_test::release (p); }
void operator delete (void* p, std::align_val_t) noexcept { allocation_test::release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { allocation_test::release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { allocation_test::release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { allocation_test::release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { allocation_test::release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { allocation_test::release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { allocation_test::release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { allocation_test::release (p); }

namespace allocation_test
{
TEST (AudioThread, ProcessBlockAllocatesNothingOnceRunning)
{
    // reality_check_mode 2 makes the target Time-Based: each block's publish also measures delay
    // and reverb from the impulse, and shows the history figures of the last forced publish.
    // With plug-in B, both compare paths take every block in and the builds measure them; the
    // generator's default log sweep moves their sweep curves on every block.
    // With the curve stage's worker, as the plug-in runs, each build takes the worker's last result.
    for (auto [traceMode, outputMode, realityCheckMode, withB, withWorker] : { std::tuple { 1, 1, 0, false, false }, std::tuple { 1, 0, 0, false, false }, std::tuple { 0, 0, 0, false, false }, std::tuple { 1, 1, 2, false, false }, std::tuple { 1, 1, 0, true, false }, std::tuple { 0, 0, 0, true, false }, std::tuple { 1, 1, 0, false, true }, std::tuple { 1, 1, 2, true, true } })
    {
        BrivolanAudioProcessor processor;

        if (withWorker)
            processor.getCurveStage().startWorker();

        processor.prepareToPlay (48000.0, 512);

        auto fake = std::make_unique<test_utils::FakePluginInstance> ("Half", "Tests");
        fake->getLog()->spinWhileRendering = false;
        const auto description = fake->getPluginDescription();
        processor.targets().installTarget (std::move (fake), description);
        processor.link().forceModeForTesting (traceMode);
        auto* output = processor.getParameterTree().getParameter ("output_mode");
        output->setValueNotifyingHost ((float) outputMode);

        processor.setChoiceParameterIndex ("reality_check_mode", realityCheckMode);

        if (withB)
        {
            auto fakeB = std::make_unique<test_utils::FakePluginInstance> ("Other", "Tests");
            fakeB->getLog()->spinWhileRendering = false;
            const auto descriptionB = fakeB->getPluginDescription();
            processor.targets().installCompare (std::move (fakeB), descriptionB);
        }

        auto buffer = test_utils::makeNoise (2, 512, 3, 0.3f);
        juce::MidiBuffer midi;

        for (int block = 0; block < 40; ++block) // the first block may settle the trace mode
        {
            processor.processBlock (buffer, midi);

            if (withWorker)
                juce::Thread::sleep (1); // the worker's results are there to be taken
        }

        processor.refreshAndPublish (true);

        allocations = 0;
        counting = true;
        for (int block = 0; block < 64; ++block)
        {
            processor.processBlock (buffer, midi);

            if (withWorker)
                juce::Thread::sleep (1);
        }
        counting = false;

        EXPECT_EQ (allocations, 0) << "trace mode " << traceMode << ", output mode " << outputMode << ", reality check " << realityCheckMode << (withB ? ", with B" : "") << (withWorker ? ", with the worker" : "");
        if (withWorker)
        {
            EXPECT_GT (processor.getCurveStage().getWorkerComputations(), 0);
        }
    }
}

TEST (AudioThread, LinkedPairAllocatesNothingOnceRunning)
{
    BrivolanAudioProcessor generator, recorder;
    generator.prepareToPlay (48000.0, 512);
    recorder.prepareToPlay (48000.0, 512);

    auto buffer = test_utils::makeNoise (2, 512, 3, 0.3f);
    juce::MidiBuffer midi;
    const auto renderPair = [&] (int blocks)
    {
        for (int block = 0; block < blocks; ++block)
        {
            generator.processBlock (buffer, midi);
            recorder.processBlock (buffer, midi);
        }
    };

    renderPair (40);
    ASSERT_EQ (generator.link().getMode(), traceModeLinkedGenerator);
    ASSERT_EQ (recorder.link().getMode(), traceModeLinkedRecorder);
    ASSERT_TRUE (recorder.link().getPartnerWindow().valid);

    allocations = 0;
    counting = true;
    renderPair (64);
    counting = false;

    EXPECT_EQ (allocations, 0);
}
} // namespace allocation_test
