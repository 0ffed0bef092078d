#pragma once

/** The processor's published state for the editor. */
struct TraceReportSnapshot
{
    long long publishSerial = 0;
};
