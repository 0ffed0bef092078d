/*
 * Renders a trace's next block ahead on a helper thread, in two blocks that trade places.
 * renderAhead() shapes the next block and hands it over, waitForAhead() waits for it and weighs
 * how long the caller waited, and take() returns it when it matches the request, otherwise renders
 * in place. When hand-overs keep coming slow, renderAhead() skips the helper for a stretch of
 * blocks that doubles each time, and stop() clears that history.
 */
#include "processor/trace/TraceBlocksAhead.h"

#include <bitset>

TraceBlocksAhead::TraceBlocksAhead (Render renderBlock)
    : render (std::move (renderBlock)), helper ([this]
                                            {
                                                const juce::ScopedNoDenormals noDenormals; // as the render thread plays the rest
                                                render (ahead()); })
{
}

void TraceBlocksAhead::shape (RenderedTraceBlock& block, juce::int64 start, int numSamples, int channels)
{
    block.start = start;
    block.numSamples = numSamples;
    block.channels = channels;
    block.probe.setSize (channels, numSamples, false, false, true);
    block.output.setSize (channels, numSamples, false, false, true);
}

RenderedTraceBlock& TraceBlocksAhead::take (juce::int64 start, int numSamples, int channels)
{
    const auto& next = ahead();

    // Only a block shaped for the same start, length and channels is reused; anything else is
    // rendered now, on the caller's thread, into the taken block.
    if (aheadReady && next.start == start && next.numSamples == numSamples && next.channels == channels)
    {
        taken = 1 - taken;
        aheadReady = false;
        return blocks[(size_t) taken];
    }

    aheadReady = false;
    auto& now = blocks[(size_t) taken];
    shape (now, start, numSamples, channels);
    render (now);
    return now;
}

void TraceBlocksAhead::renderAhead (juce::int64 start, int numSamples, int channels)
{
    if (blocksInLine > 0)
    {
        // In line: nothing is rendered ahead, so the next take() renders the block itself.
        --blocksInLine;
        return;
    }

    shape (ahead(), start, numSamples, channels);
    aheadReady = true;
    helperWasBegun = helper.begin();

    // The helper could not start, so the block is rendered here and take() still finds it ready.
    if (! helperWasBegun)
        render (ahead());
}

void TraceBlocksAhead::waitForAhead()
{
    if (! helperWasBegun)
        return;

    helperWasBegun = false;
    weigh (helper.finish());
}

void TraceBlocksAhead::weigh (HelperThread::HandOver handOver)
{
    const auto slow = handOver.waited > slowHandOver;
    // The last recentHandOvers outcomes as bits, the newest lowest, one bit set per slow
    // hand-over.
    recentSlowHandOvers = ((recentSlowHandOvers << 1) | (slow ? 1u : 0u)) & ((1u << recentHandOvers) - 1u);

    if (std::bitset<recentHandOvers> (recentSlowHandOvers).count() < slowOfRecent)
    {
        // Ahead for as long as a shortest stretch: the next stretch in line starts short again.
        if (++blocksAheadSinceInLine >= shortestInLineStretch)
            inLineStretch = shortestInLineStretch;

        return;
    }

    blocksInLine = inLineStretch;
    // Slow again after a stretch doubles the next one, up to longestInLineStretch.
    inLineStretch = juce::jmin (2 * inLineStretch, longestInLineStretch);
    recentSlowHandOvers = 0;
    blocksAheadSinceInLine = 0;
}

void TraceBlocksAhead::stop()
{
    helper.stop();
    aheadReady = helperWasBegun = false;
    recentSlowHandOvers = 0;
    blocksAheadSinceInLine = blocksInLine = 0;
    inLineStretch = shortestInLineStretch;
}
