#include "report/TraceEvaluationInputs.h"
#include "report/TraceReportHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

TraceCapture copyTraceCapture (const CaptureHistories& histories, juce::int64 maxSamples)
{
    TraceCapture capture;
    capture.historyCapacitySamples = (juce::int64) histories.reference.size();
    capture.historyValidSamples = std::max<juce::int64> (0, std::min ((juce::int64) histories.count, maxSamples));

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

UnusableOutput silenceUnusableSamples (TraceCapture& capture) noexcept
{
    UnusableOutput found;

    for (auto* copy : { &capture.measured, &capture.measuredLeft, &capture.measuredRight })
    {
        for (auto& sample : *copy)
        {
            if (! std::isfinite (sample))
                ++found.nonFinite;
            else if (std::abs (sample) > maxSaneOutputLevel)
                ++found.overLimit;
            else
                continue;

            sample = 0.0f;
        }
    }

    capture.unusable = found;
    return found;
}
