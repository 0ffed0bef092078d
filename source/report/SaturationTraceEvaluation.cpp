#include "report/TraceTypeEvaluations.h"

// The saturation tests are not measured yet: until they are, the report holds the frame's sections only.
void buildSaturationTraceSections (TraceReport&, const TraceReportSnapshot&, const TraceCapture&, double)
{
}
