#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/**
    Where a full trace stands. Changed under the processor's processing lock; the flags and the
    position are atomics so that they can be read anywhere without it.
*/
struct FullTraceState
{
    std::atomic<juce::int64> position { 0 }; // program samples played since the start
    std::atomic<bool> running { false };
    std::atomic<bool> complete { false }; // the whole program has been rendered
    std::atomic<bool> timedOut { false }; // the last trace stopped on a time-out

    double startMs = 0.0; // 0 when none
    double lastProgressMs = 0.0; // when the render step last saw the position move
    juce::int64 positionAtLastProgress = 0;
};
