#include "report/TraceTypeEvaluations.h"

// The reverb tests are not measured yet: until they are, the report holds the frame's sections only.
void buildReverbTraceSections (TraceReport&, const TraceReportSnapshot&, const TraceCapture&, double)
{
}
