#pragma once

#include <juce_core/juce_core.h>

/**
    The figures a trace measured that tell a reader at once what the target did: a compressor's
    ratio and threshold, an EQ's largest boost and cut, a limiter's ceiling, a saturator's drive
    curve, a reverb's decay. One line each, read from the report as written; a figure the report
    leaves out reads "not measured", and a report whose output was replaced by silence has none.
    The runner prints them after the summary cards.
*/
juce::StringArray measuredFigureLines (int traceFocus, const juce::var& report);
