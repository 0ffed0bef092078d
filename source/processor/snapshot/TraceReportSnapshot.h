#pragma once

// The record is built partly by the analysis, classification and report code, so it lives
// with the analysis records; the processor publishes it.
#include "analysis/TraceReportSnapshot.h"
