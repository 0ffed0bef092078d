#include "report/TraceEvaluationInputs.h"
#include "report/TraceReportHelpers.h"

#include <algorithm>
#include <new>

TraceCapture copyTraceCapture (const CaptureHistories& histories, juce::int64 maxSamples)
{
    TraceCapture capture;
    capture.historyCapacitySamples = (juce::int64) histories.reference.size();
    capture.historyValidSamples = std::max<juce::int64> (0, std::min ((juce::int64) histories.count, maxSamples));

    try
    {
        capture.reference = copyHistoryChronological (histories, histories.reference, maxSamples);
        capture.measured = copyHistoryChronological (histories, histories.measured, maxSamples);
        capture.measuredLeft = copyHistoryChronological (histories, histories.measuredLeft, maxSamples);
        capture.measuredRight = copyHistoryChronological (histories, histories.measuredRight, maxSamples);
    }
    catch (const std::bad_alloc&)
    {
        // The host carries on; the report shows a capture of 0 samples.
        TraceCapture empty;
        empty.historyCapacitySamples = capture.historyCapacitySamples;
        empty.historyValidSamples = capture.historyValidSamples;
        return empty;
    }

    return capture;
}
