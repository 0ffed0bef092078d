#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

/** Above this (+60 dBFS, a thousand times full scale) no output is a level a working target puts out. */
constexpr float maxSaneOutputLevel = 1000.0f;
constexpr int maxSaneOutputDbfs = 60;

/**
    Output frames (one sample of each of the target's output channels, as its mono and channels
    hold them) that hold a sample that is no level: not a finite number (NaN, infinity), or beyond
    maxSaneOutputLevel either way. A frame counts once, as not finite where any sample is.
*/
struct UnusableOutput
{
    long long nonFinite = 0;
    long long overLimit = 0;

    /** Counts the frame of these samples when one is unusable; true when it was. */
    bool countFrame (float mono, float left, float right) noexcept;

    /** True when `sample` is no level. */
    static bool isUnusable (float sample) noexcept { return ! std::isfinite (sample) || std::abs (sample) > maxSaneOutputLevel; }
};

/**
    The capture histories, written as one ring: the reference and the measured signal (each as
    its mono), and the measured signal's left and right channels where a reader needs them.
    Two kinds are made, and only while a capture needs them:

    - A trace's capture (forTrace): made on the trace's render thread when its first block is
      rendered, and written only there. It holds the trace program's samples, oldest first:
      its ring is 240 s long at the rate (capacityFor), which no program reaches, and its
      storage is reserved for that ring without being written, so it takes memory only as the
      program's samples arrive: the program's own length at the rate, never 240 s. Its channels
      are kept only for a trace type whose evaluation reads them; otherwise the unusable samples
      among them are counted as they pass. The report's evaluation takes it over once the trace
      is complete (no copy), and it is freed with that evaluation.
    - The live view's ring (forLiveView): for a Time-Based target between traces, written on
      the audio thread. It holds the last liveSecondsHeld of reference and measured mono, made
      and written to zeros on the message or host thread, so the audio thread never touches a
      fresh page; it is freed once no Time-Based capture needs it.

    Clearing resets the counters (and lets a trace's capture grow afresh), so the audio thread
    never zeroes anything. Readers never read past `count`.
*/
struct CaptureHistories
{
    std::vector<float> reference, measured, measuredLeft, measuredRight;
    int ringLength = 0; // samples after which the ring wraps; 0: no histories
    bool keepsChannels = false; // measuredLeft and measuredRight are written
    int writeIndex = 0;
    int count = 0;
    std::int64_t written = 0; // samples written since the counters were reset
    std::uint32_t resets = 0; // counts the resets, so a reader can tell new samples from old ones
    UnusableOutput unkeptChannels; // the frames written since the reset while the channels were not kept

    /** Samples a trace's capture rings over at a prepared rate: 240 s at no less than 44.1 kHz, at least 4096. */
    static int capacityFor (double sampleRate);

    /** What the live view's ring holds: twice the longest impulse period the generator plays (its 20 s sweep-seconds maximum). */
    static constexpr double liveSecondsHeld = 40.0;
    static int liveCapacityFor (double sampleRate);

    /** A trace's capture of `ringLength` samples, reserved and empty; false (and no histories) when memory runs out. */
    bool forTrace (int ringLength, bool keepChannels) noexcept;

    /** The live view's ring of `ringLength` samples of reference and measured mono, written to zeros; false (and none) when memory runs out. */
    bool forLiveView (int ringLength) noexcept;

    /** All four histories, `capacity` zeros each (tests and benchmarks write them by index); false (and none) when memory runs out. */
    bool allocate (int capacity) noexcept;

    /** Takes one sample of each signal; never allocates (the storage was reserved for the whole ring). */
    void write (float referenceSample, float measuredSample, float left, float right) noexcept
    {
        if ((int) reference.size() < ringLength)
        {
            reference.push_back (referenceSample);
            measured.push_back (measuredSample);

            if (keepsChannels)
            {
                measuredLeft.push_back (left);
                measuredRight.push_back (right);
            }
        }
        else
        {
            const auto index = (size_t) writeIndex;
            reference[index] = referenceSample;
            measured[index] = measuredSample;

            if (keepsChannels)
            {
                measuredLeft[index] = left;
                measuredRight[index] = right;
            }
        }

        if (! keepsChannels)
            unkeptChannels.countFrame (measuredSample, left, right);

        writeIndex = writeIndex + 1 < ringLength ? writeIndex + 1 : 0;
        count = count < ringLength ? count + 1 : ringLength;
        ++written;
    }

    /**
        Calls `work (i)` for i = 0..3, one call for each history (reference, measured, measuredLeft,
        measuredRight). With `sideBySide` three of them run on helper threads of their own: for
        minutes of samples most of the time goes to the kernel handing over fresh pages, and four
        at once take about a third as long. A helper that cannot be started leaves its call to this
        thread. `work` must not throw; all four calls have returned when this does.
    */
    static void forEachHistory (bool sideBySide, const std::function<void (size_t)>& work) noexcept;

    /** Histories at least this long are filled side by side. */
    static constexpr size_t sideBySideFrom = 1 << 20;

    /** Where the storage of the first `samples` of each kept history lies: for making its pages resident ahead of the writer. */
    struct StorageSpan
    {
        void* start = nullptr;
        std::size_t bytes = 0;
    };
    std::vector<StorageSpan> storageOfFirst (int samples) const;

    /**
        Has the kernel make `spans` resident (zeroed, writable) a few megabytes at a time, until
        done or `stop` turns true; false where the platform cannot. It changes no sample, so it
        may run on a thread of its own beside the writer, as long as the storage outlives it.
    */
    static bool makeResident (const std::vector<StorageSpan>& spans, const std::atomic<bool>& stop) noexcept;

    /** Gives the samples back (no histories). */
    void release() noexcept;

    /** Exchanges samples, ring and counters with `other` without copying. */
    void swap (CaptureHistories& other) noexcept;

    void resetCounters() noexcept;

    /** True once a sample written since the reset has been overwritten: the oldest is no longer the first. */
    bool hasWrapped() const noexcept { return written > (std::int64_t) ringLength; }

    int capacity() const noexcept { return ringLength; }
    bool isEmpty() const noexcept { return ringLength == 0; }
};
