#pragma once

#include "analysis/TraceReportSnapshot.h"
#include "report/TraceEvaluationInputs.h"
#include "report/TraceReport.h"

/**
    Evaluates a completed trace into `report`, which is reset first: the record head, the
    suggested and declared settings, the captured parameters, the measured tests of the
    trace type, raw_analysis and the classification tags. Returns the report.

    A pure computation over `inputs` and the snapshot being built (its trace identity and
    progress, latencyMs, sampleRateHz, hasReference, parameterProbeSummary and whatever the
    trace type's tests read). It allocates and reads minutes of samples, so it never runs
    on the audio thread, and it writes no file. `inputs` is taken by value because its
    capture is aligned to the target's latency in place: move it in to save the copy.
*/
TraceReport& buildTimeBasedReportSections (TraceEvaluationInputs inputs, TraceReport& report, const TraceReportSnapshot& snapshot);
