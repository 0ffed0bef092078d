#include "report/TraceTypeEvaluations.h"

// The EQ tests are not measured yet: until they are, the report holds the frame's sections only.
void buildEqTraceSections (TraceReport&, const TraceReportSnapshot&, const TraceCapture&, double)
{
}
