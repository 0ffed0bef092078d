#pragma once

#include "processor/trace/HelperThread.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <functional>

/** One block of a trace's program as plug-in A rendered it. */
struct RenderedTraceBlock
{
    juce::int64 start = -1; // the program sample it begins at
    int numSamples = 0;
    int channels = 0; // of both buffers
    juce::AudioBuffer<float> probe; // the program, the same on every channel
    juce::AudioBuffer<float> output; // A's buffer after its render: its input fed from `probe`
    int mainInputs = 0, mainOutputs = 0; // A's, when it rendered the block
    double renderMs = 0.0; // what A took for it
};

/**
    A trace's blocks rendered one ahead of their intake: while the render thread takes block k
    into the analysis, a helper thread plays block k + 1 of the program through plug-in A. The
    two halves of a trace's work (the probe and the target; the analysis) then take the time of
    the longer one, and each still runs in the program's order: the probe's samples and A's
    blocks one after another on the helper, the intake on the render thread.

    Both halves run inside one render step, under the processing lock the render thread holds,
    and the step waits for the helper before it lets the lock go: A is rendered by one thread at
    a time, and what the helper reaches (the program's generator, A) is reached by nothing else
    meanwhile. Nothing the intake reads is written by the helper.

    That pays while each thread has a processor to itself. On a machine whose processors are
    busy, a hand-over waits for the scheduler, a time slice or more for a block that takes a
    tenth of a millisecond: once `slowOfRecent` of the last `recentHandOvers` hand-overs made
    the render thread wait longer than `slowHandOver` beyond the helper's work, the blocks are
    rendered in line (the same samples in the same order) for a stretch that doubles each time
    it comes back soon, and ahead again after it. A slow hand-over on its own is no sign: on a
    quiet machine a few of a trace's thousands take 0.3-2 ms (a helper woken after it slept
    through a display-rate build, a virtual processor's pause).

    Threads: everything on the trace's render thread under the processing lock, but forget()
    (under the lock, on any thread) and stop() (without it, once the render thread has ended or
    from it between steps). `render` runs on the helper, or on the calling thread when the
    block asked for was not rendered ahead.
*/
class TraceBlocksAhead
{
public:
    /** Renders a block whose start, length and channels are set. */
    using Render = std::function<void (RenderedTraceBlock&)>;

    explicit TraceBlocksAhead (Render renderBlock);

    /** The block of `numSamples` at `start`: the one rendered ahead when it is that block, else rendered now. */
    RenderedTraceBlock& take (juce::int64 start, int numSamples, int channels);

    /**
        Starts rendering the block that follows the one taken, unless blocks are rendered in line
        for now (the next take() renders it); on this thread when the helper cannot start.
    */
    void renderAhead (juce::int64 start, int numSamples, int channels);

    /** Waits until the block rendered ahead is done. */
    void waitForAhead();

    /** The block rendered ahead will not be asked for: the program starts over or ends. */
    void forget() noexcept { aheadReady = false; }

    /** Ends the helper thread (its next block starts it again); the next trace starts ahead. */
    void stop();

private:
    static constexpr auto slowHandOver = std::chrono::microseconds (250);
    static constexpr int recentHandOvers = 8, slowOfRecent = 3;
    static constexpr int shortestInLineStretch = 64, longestInLineStretch = 4096; // blocks

    RenderedTraceBlock& ahead() noexcept { return blocks[(size_t) (1 - taken)]; }
    static void shape (RenderedTraceBlock& block, juce::int64 start, int numSamples, int channels);
    void weigh (HelperThread::HandOver handOver);

    Render render;
    std::array<RenderedTraceBlock, 2> blocks;
    int taken = 0; // the block handed out last; the other is the one ahead
    bool aheadReady = false;
    bool helperWasBegun = false; // for the block ahead under way
    unsigned recentSlowHandOvers = 0; // a bit for each of the last hand-overs, the newest lowest
    int blocksAheadSinceInLine = 0;
    int blocksInLine = 0; // still to render in line before the next try ahead
    int inLineStretch = shortestInLineStretch; // the next stretch
    HelperThread helper;
};
