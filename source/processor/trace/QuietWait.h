#pragma once

#include "report/TraceEvaluationInputs.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    Tells when a target fed silence has fallen quiet, block by block of its output: a trace
    starts its program only then, so that it measures the target and not the tail of what the
    host played before it.

    Quiet: every sample of the output below quietDbfs for holdMs in a row: long enough for a
    compressor that keeps its gain reduction through a reset to release it, though its output
    under silence does not show it (a release time constant of 0.8 s leaves 0.2 % of it). A target with a
    steady floor of its own (noise, hum) never gets there, and waiting does not change what it
    plays: it counts as settled once the RMS of each of the last settleWindows stretches of
    settleWindowMs lies within settleSpreadDb of the others, under floorLimitDbfs. Neither within
    limitMs of silence (a feedback delay at full regeneration, a generator): the wait ends
    there, and the report says what the output still carried. Every bound is in program time.

    Threads: begin() and skip() on the message thread as a trace starts or is cleared,
    takeBlock() and isWaiting() on the trace's render thread, record() on whichever thread
    evaluates the report; every call under the processing lock.
*/
class QuietWait
{
public:
    static constexpr double quietDbfs = -90.0;
    static constexpr double holdMs = 5000.0;
    static constexpr double settleWindowMs = 250.0;
    static constexpr double limitMs = 20000.0;
    static constexpr double floorLimitDbfs = -60.0;
    static constexpr double settleSpreadDb = 1.0;
    static constexpr int settleWindows = 8;

    /** Starts a wait at `sampleRate`. */
    void begin (double sampleRate) noexcept;

    /** No wait: the record says nothing was carried. */
    void skip() noexcept
    {
        waiting = false;
        result = {};
    }

    /** Takes one block of the output (its main channels); true once the wait is over. */
    bool takeBlock (const juce::AudioBuffer<float>& output, int channels, int numSamples) noexcept;

    bool isWaiting() const noexcept { return waiting; }

    /** How the last wait went. */
    const QuietBeforeTrace& record() const noexcept { return result; }

private:
    bool hasSettled() const noexcept;
    void finish (int outcome) noexcept;

    double rate = 48000.0;
    bool waiting = false;
    juce::int64 rendered = 0, quietRun = 0, windowSamples = 0;
    double windowSquares = 0.0;
    float holdPeak = 0.0f; // the peak since the last hold time began
    bool holdNotFinite = false; // a sample since then was no finite number
    juce::int64 holdSamples = 0;
    double windowsDb[settleWindows] {};
    int windowsTaken = 0;
    QuietBeforeTrace result;
};
