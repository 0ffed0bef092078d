#include "report/TraceEvaluationInputs.h"
#include "report/TraceReportHelpers.h"

#include <new>

TraceCapture copyTraceCapture (const CaptureHistories& histories)
{
    TraceCapture capture;
    capture.historyCapacitySamples = (juce::int64) histories.reference.size();
    capture.historyValidSamples = histories.count;

    try
    {
        capture.reference = copyHistoryChronological (histories, histories.reference);
        capture.measured = copyHistoryChronological (histories, histories.measured);
        capture.measuredLeft = copyHistoryChronological (histories, histories.measuredLeft);
        capture.measuredRight = copyHistoryChronological (histories, histories.measuredRight);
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
