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
    capture.historyValidSamples = std::max<juce::int64> (0, std::min ((juce::int64) histories.count, maxSamples));
    capture.unkeptChannels = histories.unkeptChannels;

    const std::array<std::vector<float>*, 4> copies { &capture.reference, &capture.measured, &capture.measuredLeft, &capture.measuredRight };
    const std::array<const std::vector<float>*, 4> rings { &histories.reference, &histories.measured, &histories.measuredLeft, &histories.measuredRight };
    std::array<bool, 4> copied {};

    const auto copyOne = [&] (size_t i)
    {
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

        ring->resize ((size_t) capture.historyValidSamples);
        copy->swap (*ring);
    }

    histories.release();
    return capture;
}

UnusableOutput silenceUnusableSamples (TraceCapture& capture) noexcept
{
    UnusableOutput found;

    for (auto* copy : { &capture.measured, &capture.measuredLeft, &capture.measuredRight })
    {
        for (auto& sample : *copy)
            if (found.count (sample))
                sample = 0.0f;
    }

    found.nonFinite += capture.unkeptChannels.nonFinite;
    found.overLimit += capture.unkeptChannels.overLimit;
    capture.unusable = found;
    return found;
}
