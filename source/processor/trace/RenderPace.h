#pragma once

#include <juce_core/juce_core.h>

#include <array>

/**
    How fast a trace's render moves through its program now: program samples per millisecond
    over its latest stretch of wall time. A render's pace is not the program's (it runs at full
    speed, slower while the host or a window loads the machine, and its first blocks are slow
    with what a start makes), so what is left is told by the pace it keeps lately, not by its
    average since it began.

    Threads: the render step notes and restarts it, the snapshot build reads it, all under the
    processing lock (a start or clear restarts it on the message thread under the lock too).
*/
class RenderPace
{
public:
    /** Wall time the pace is read over, once the render has gone on for that long. */
    static constexpr double windowMs = 500.0;

    /** The program starts again from `position` at `nowMs`: what came before says nothing of its pace. */
    void restart (double nowMs, juce::int64 position) noexcept;

    /** The render reached `position` at `nowMs`. */
    void note (double nowMs, juce::int64 position) noexcept;

    /** Program samples per millisecond up to `position` at `nowMs`, over the latest window (since the restart while shorter); 0 while not known. */
    double samplesPerMs (double nowMs, juce::int64 position) const noexcept;

private:
    struct Point
    {
        double ms = 0.0;
        juce::int64 position = 0;
    };

    static constexpr double spacingMs = windowMs / 10.0;

    std::array<Point, 16> points; // oldest first from `first`; spaced at least spacingMs apart
    int first = 0, count = 0;
};
