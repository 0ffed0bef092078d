#pragma once

/**
    How many blocks one offline render of a trace plays on the editor's 12 Hz tick. Blocks go on
    until half the tick has been used, so a trace finishes in seconds and the window keeps the
    other half. The first block always plays, so every tick moves the trace on; the block that
    starts last began inside the budget, so no render runs longer than the budget and one block.
    While the host's audio callback runs, every block rendered under the processing lock can
    cost the host a safe block: then no more blocks play than the 48 a tick always played.

    Pure arithmetic on times the caller reads; any thread.
*/
struct OfflineRenderBudget
{
    static constexpr double tickMs = 1000.0 / 12.0;
    static constexpr double budgetMs = tickMs / 2.0;
    static constexpr int maxBlocksWhileAudioRuns = 48;

    double startMs = 0.0;
    bool audioRunning = false;

    /** Whether another block may start at `nowMs` after `blocksPlayed` blocks of this render. */
    bool allowsBlock (int blocksPlayed, double nowMs) const noexcept
    {
        if (blocksPlayed == 0)
            return true;

        if (audioRunning && blocksPlayed >= maxBlocksWhileAudioRuns)
            return false;

        return nowMs - startMs < budgetMs;
    }
};
