#include "report/TraceTypeEvaluations.h"

// The limiter tests are not measured yet: until they are, the report holds the frame's sections only.
void buildLimiterTraceSections (TraceReport&, const TraceReportSnapshot&, const TraceCapture&, double)
{
}
