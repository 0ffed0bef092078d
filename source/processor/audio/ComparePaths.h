#pragma once

#include "analysis/ComparePathAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The compare paths of plug-in B (B's output, and A's output less B's, each against the
    reference) split as the live analysis is: the audio callback takes each block in (a copy of
    the block, and while a log sweep plays the sweep curves' step), and the snapshot build
    measures the last block taken in, so the results are those of the block before the build.

    Threads: takeBlock() runs on the audio thread inside processBlock and in the message
    thread's offline probe cycle; measureHeldBlock() and the result getters on whichever
    thread builds the snapshot; reserve() on the host's thread (prepareToPlay) and on the
    message thread (a load of A, a load or unload of B); restart() on the message thread when
    B changes; clear() with every capture reset and on every block without B, so on the audio
    thread too. All of them run under the processor's processing lock, which the audio
    callback only tries. The held block is reserved off the audio thread: takeBlock() allocates
    only for a block larger than the host promised, as the callback's other buffers do.
*/
class ComparePaths
{
public:
    /** Room for blocks of up to `samples` with up to `channels` channels. */
    void reserve (int channels, int samples);

    /** The labels for B's name ("" without B); both paths back to no result and no sweep. */
    void restart (const juce::String& pluginBName);

    /** No result, and no block waiting to be measured; the sweep curves stay. */
    void clear() noexcept;

    /**
        Takes one block in: the reference, A's output and B's output (the first n samples).
        Returns true while the paths have no result yet, so the caller can build at once.
    */
    bool takeBlock (const ComparePathSettings& settings,
        const ComparePathSource& sourceOfB,
        const juce::AudioBuffer<float>& reference,
        const juce::AudioBuffer<float>& outputA,
        const juce::AudioBuffer<float>& outputB,
        int n) noexcept;

    /** Measures the last block taken in, once; `levelOfADb` is A's level the difference is read against. */
    void measureHeldBlock (float levelOfADb) noexcept;

    const CompareTraceResult& getResultB() const noexcept { return resultB; }
    const CompareTraceResult& getResultDifference() const noexcept { return resultDifference; }

private:
    ComparePathAnalysis analysis; // with each path's sweep curves

    juce::AudioBuffer<float> heldReference, heldB, heldDifference;
    ComparePathSettings heldSettings;
    ComparePathSource heldSourceOfB;
    bool blockHeld = false;

    CompareTraceResult resultB, resultDifference;
    bool measured = false; // the results are not the defaults
    juce::String labelB { "Plugin B" }, labelDifference { "Serial Diff" };
};
