/*
 * Turns the processor's capture rings into a TraceCapture, either by copying them or by taking
 * their storage over. It then silences the measured samples that are not usable and counts the
 * frames that held them. Both capture paths clamp the valid count to maxSamples and carry the
 * unkept-channel counts across.
 */
#include "report/TraceEvaluationInputs.h"
#include "report/TraceReportHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

TraceCapture copyTraceCapture (const CaptureHistories& histories, juce::int64 maxSamples)
{
    TraceCapture capture;
    capture.historyCapacitySamples = (juce::int64) histories.capacity();
    // Clamped into 0..maxSamples: a count of 5000 with maxSamples 3000 gives 3000, and a negative
    // maxSamples gives 0.
    capture.historyValidSamples = std::max<juce::int64> (0, std::min ((juce::int64) histories.count, maxSamples));
    capture.unkeptChannels = histories.unkeptChannels;

    // Index i of copies, rings and copied names the same channel.
    const std::array<std::vector<float>*, 4> copies { &capture.reference, &capture.measured, &capture.measuredLeft, &capture.measuredRight };
    const std::array<const std::vector<float>*, 4> rings { &histories.reference, &histories.measured, &histories.measuredLeft, &histories.measuredRight };
    std::array<bool, 4> copied {};

    const auto copyOne = [&] (size_t i)
    {
        // A throwing copy, such as one that runs out of memory, just leaves copied[i] false.
        try
        {
            *copies[i] = copyHistoryChronological (histories, *rings[i], maxSamples);
            copied[i] = true;
        }
        catch (const std::exception&)
        {
        }
    };

    CaptureHistories::forEachHistory ((size_t) capture.historyValidSamples >= CaptureHistories::sideBySideFrom, copyOne);
    const auto allCopied = std::all_of (copied.begin(), copied.end(), [] (bool done)
        { return done; });

    // One failed copy discards all four, and the unkept-channel counts too; only the two history
    // figures survive.
    if (! allCopied)
    {
        // The host carries on; the report shows a capture of 0 samples.
        TraceCapture empty;
        empty.historyCapacitySamples = capture.historyCapacitySamples;
        empty.historyValidSamples = capture.historyValidSamples;
        return empty;
    }

    return capture;
}

TraceCapture takeTraceCapture (CaptureHistories&& histories, juce::int64 maxSamples) noexcept
{
    TraceCapture capture;
    capture.historyCapacitySamples = (juce::int64) histories.capacity();
    capture.historyValidSamples = std::max<juce::int64> (0, std::min ((juce::int64) histories.count, maxSamples));
    capture.unkeptChannels = histories.unkeptChannels;

    for (auto [ring, copy] : { std::pair { &histories.reference, &capture.reference },
             std::pair { &histories.measured, &capture.measured },
             std::pair { &histories.measuredLeft, &capture.measuredLeft },
             std::pair { &histories.measuredRight, &capture.measuredRight } })
    {
        if (ring->empty())
            continue;

        // Oldest first: a ring that has filled starts where the next write would have gone.
        if (histories.count >= (int) ring->size())
            std::rotate (ring->begin(), ring->begin() + histories.writeIndex % (int) ring->size(), ring->end());

        // Keeps the first, oldest samples up to the clamped valid count.
        ring->resize ((size_t) capture.historyValidSamples);
        copy->swap (*ring);
    }

    histories.release();
    return capture;
}

UnusableOutput silenceUnusableSamples (TraceCapture& capture) noexcept
{
    // Frames, counted once however many of the copies hold them: the channels where they were
    // kept, as they passed where not (their mono is among them then).
    UnusableOutput found = capture.unkeptChannels;
    auto& mono = capture.measured;
    auto& left = capture.measuredLeft;
    auto& right = capture.measuredRight;
    // Frames are counted from the original values, before the loop below zeroes them; without
    // either side channel only unkeptChannels is counted.
    if (! left.empty() || ! right.empty())
        for (size_t i = 0; i < mono.size(); ++i)
            found.countFrame (mono[i], i < left.size() ? left[i] : mono[i], i < right.size() ? right[i] : mono[i]);

    for (auto* copy : { &mono, &left, &right })
    {
        for (auto& sample : *copy)
            if (UnusableOutput::isUnusable (sample))
                sample = 0.0f;
    }
    capture.unusable = found;
    return found;
}
