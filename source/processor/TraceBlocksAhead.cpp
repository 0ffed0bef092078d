/*
 * Renders trace blocks one step ahead on a helper, using two blocks where `taken` indexes the one
 * handed out. renderAhead shapes the other block and starts the helper; take hands it over only
 * when start, length and channels match, and otherwise renders in line. waitForAhead adapts: after
 * a slow handover, the next blocksInLine requests render in line, and that stretch doubles up to
 * the longest.
 */
#include "processor/TraceBlocksAhead.h"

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
    // Resizing keeps existing allocations where they are large enough and clears the contents.
    block.probe.setSize (channels, numSamples, false, false, true);
    block.output.setSize (channels, numSamples, false, false, true);
}

RenderedTraceBlock& TraceBlocksAhead::take (juce::int64 start, int numSamples, int channels)
{
    const auto& next = ahead();

    // Any mismatch, or no ahead block ready, renders into the currently taken block on the calling
    // thread.
    if (aheadReady && next.start == start && next.numSamples == numSamples && next.channels == channels)
    {
        // Flips between 0 and 1, so the ahead block becomes the taken one.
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
    // During an in-line stretch, no ahead render is started; each call uses up one skip.
    if (blocksInLine > 0)
    {
        --blocksInLine;
        return;
    }

    shape (ahead(), start, numSamples, channels);
    aheadReady = true;

    // If the helper cannot begin, the ahead block is rendered on the calling thread, so aheadReady
    // still holds a rendered block.
    if (! helper.begin())
        render (ahead());
}

void TraceBlocksAhead::waitForAhead()
{
    if (helper.finish() <= slowHandOver)
    {
        inLineStretch = shortestInLineStretch;
        return;
    }

    blocksInLine = inLineStretch;
    // Each slow handover in a row doubles the next stretch, capped at longestInLineStretch; a fast
    // one resets it to the shortest.
    inLineStretch = juce::jmin (2 * inLineStretch, longestInLineStretch);
}

void TraceBlocksAhead::stop()
{
    helper.stop();
    aheadReady = false;
}
