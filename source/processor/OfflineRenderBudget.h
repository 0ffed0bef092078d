#pragma once

/**
    How many blocks one offline render of a trace plays on the editor's 12 Hz tick. Blocks go on
    until half the tick has been used, the publish that follows the render included (the time
    the last one took is kept free), so a trace finishes in seconds and the window keeps the
    other half. The first block always plays, so every tick moves the trace on; the block that
    starts last began inside the budget, so no tick runs longer than the budget and one block.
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
    double publishReserveMs = 0.0; // kept free for the publish after the render

    /** Whether another block may start at `nowMs` after `blocksPlayed` blocks of this render. */
    bool allowsBlock (int blocksPlayed, double nowMs) const noexcept
    {
        if (blocksPlayed == 0)
            return true;

        if (audioRunning && blocksPlayed >= maxBlocksWhileAudioRuns)
            return false;

        return nowMs - startMs + publishReserveMs < budgetMs;
    }
};
