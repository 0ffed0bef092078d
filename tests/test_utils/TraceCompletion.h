#pragma once

#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/Waiting.h"

namespace test_utils
{
/**
    Waits for a started trace to end on its render thread, then runs one editor tick, which
    evaluates the report and writes the files its last publish left (as the message thread does
    once the render asks). False when the trace still runs after `timeoutMs`.
*/
inline bool finishTrace (BrivolanAudioProcessor& processor, int timeoutMs = patientWaitMs)
{
    auto& trace = processor.fullTrace();

    if (! waitUntil ([&trace]
            { return ! trace.isRunning() && ! trace.isRendering(); },
            timeoutMs))
        return false;

    processor.runOfflineTick();
    return true;
}
} // namespace test_utils
