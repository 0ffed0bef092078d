#pragma once

#include "processor/BrivolanAudioProcessor.h"

#include <memory>

namespace test_utils
{
/** Each offline block "costs" this long on the render's budget clock: 48 blocks fit a tick's budget (the 48th starts at 41.1 ms). */
constexpr double costOf48BlocksPerTick = 0.875;

/**
    The offline render's budget clock moves on by `blockCostMs` with each block taken in, so a
    tick plays a known number of blocks whatever the machine: 0 plays the whole program in one
    tick. Takes the processor's intake observer.
*/
inline void renderOfflineBlocksAtCost (BrivolanAudioProcessor& processor, double blockCostMs)
{
    auto renderNow = std::make_shared<double> (0.0);
    processor.fullTrace().setBudgetClockForTesting ([renderNow]
        { return *renderNow; });
    processor.intake().setObserverForTesting ([renderNow, blockCostMs] (const auto&, const auto&)
        { *renderNow += blockCostMs; });
}
} // namespace test_utils
