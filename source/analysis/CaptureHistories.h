#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

/**
    The four capture histories of a full trace, written as one ring.

    Sized once per prepare; clearing resets the counters only, so the audio thread
    never zeroes minutes of samples. Readers never read past `count`.
*/
struct CaptureHistories
{
    std::vector<float> reference, measured, measuredLeft, measuredRight;
    int writeIndex = 0;
    int count = 0;
    std::int64_t written = 0; // samples written since the counters were reset
    std::uint32_t resets = 0; // counts the resets, so a reader can tell new samples from old ones

    /** Samples each history holds for a prepared rate: 240 s at no less than 44.1 kHz, at least 4096. */
    static int capacityFor (double sampleRate);

    /** Resizes all four to `capacity` zeros. Returns false, leaving them empty, when memory runs out. */
    bool allocate (int capacity) noexcept;

    /**
        Calls `work (i)` for i = 0..3, one call for each history (reference, measured, measuredLeft,
        measuredRight). With `sideBySide` three of them run on helper threads of their own: for
        minutes of samples most of the time goes to the kernel handing over fresh pages, and four
        at once take about a third as long. A helper that cannot be started leaves its call to this
        thread. `work` must not throw; all four calls have returned when this does.
    */
    static void forEachHistory (bool sideBySide, const std::function<void (size_t)>& work) noexcept;

    /** Histories at least this long are filled or copied side by side. */
    static constexpr size_t sideBySideFrom = 1 << 20;

    /** Gives the samples back (the vectors become empty). */
    void release() noexcept;

    /** Exchanges samples and counters with `other` without copying. */
    void swap (CaptureHistories& other) noexcept
    {
        reference.swap (other.reference);
        measured.swap (other.measured);
        measuredLeft.swap (other.measuredLeft);
        measuredRight.swap (other.measuredRight);
        std::swap (writeIndex, other.writeIndex);
        std::swap (count, other.count);
        std::swap (written, other.written);
    }

    void resetCounters() noexcept
    {
        writeIndex = count = 0;
        written = 0;
        ++resets;
    }

    /** True once a sample written since the reset has been overwritten: the oldest is no longer the first. */
    bool hasWrapped() const noexcept { return written > (std::int64_t) reference.size(); }

    int capacity() const noexcept { return (int) reference.size(); }
    bool isEmpty() const noexcept { return reference.empty() || measured.empty(); }
};
