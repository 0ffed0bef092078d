#include "report/TraceTypeEvaluations.h"

// The comp tests are not measured yet: until they are, the report holds the frame's sections only.
void buildCompTraceSections (TraceReport&, const TraceReportSnapshot&, const TraceCapture&, double)
{
}
