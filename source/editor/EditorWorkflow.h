#pragma once

#include "analysis/TraceReportSnapshot.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/*
    The rules of the editor's measurement workflow, apart from any component: what each
    button sets, when a control shows, and which control the next-step guide points at.
*/

/** One of the seven trace-type buttons and the four choices it sets, in the order they are set. */
struct TraceTypeButtonSpec
{
    const char* name; // component name and full caption
    const char* compactCaption;
    int minimumWidth; // px, in the toolbar
    int traceFocus;
    int realityCheckMode;
    int analysisMode;
    int generatorType;
};

constexpr int traceTypeButtonCount = 7;

/** Comp, EQ, Multiband, Dynamic EQ, Limiter, Saturation, Reverb. */
const std::array<TraceTypeButtonSpec, traceTypeButtonCount>& traceTypeButtonSpecs();

/** The accent a trace-type button shows while its trace type is selected (every status refresh). */
juce::Colour traceTypeButtonAccent (int buttonIndex);

/** The on-colour a trace-type button is built with, before the first status refresh. */
juce::Colour traceTypeButtonInitialOnColour (int buttonIndex);

/** The choices "Analyze" sets before starting the full trace (Output Mode is left as it is: the trace takes the output over on its own). */
struct AnalyzeSettings
{
    int tracePath;
    int referenceSource;
    int measuredSource;
    int analysisMode;
    int generatorType;
};

/** "Analyze"'s settings for the snapshot's trace focus and TraceMode. */
AnalyzeSettings analyzeSettingsFor (int traceFocus, int traceMode) noexcept;

/** How far the current trace has got, as the status texts and the guide read it. */
struct TraceActivity
{
    bool analysing = false; // running, below 99.9 %
    bool complete = false; // complete, or at 99.9 % or more
    bool bookmarkReady = false; // something to save: the sequence got going or the trace is complete, in a TraceMode
};

TraceActivity traceActivityOf (const TraceReportSnapshot& snapshot) noexcept;

/** "Analyze" shows with plug-in A, or in a linked recorder without it. */
bool analyzeButtonShown (bool hasPluginA, int traceMode) noexcept;

/** "UI" shows with plug-in A. */
bool pluginAControlsShown (bool hasPluginA) noexcept;

/**
    The choice a trace-control box (trace, reality mode, path) stood at when its handler last ran.
    A box also moves when its attachment catches up with the parameter it shows: where a host opens
    the window off the plug-in's message thread, the framework hands a new window's boxes their
    parameters' values later, once the change handlers are connected. Only a box that moves away
    from what was last seen changes the trace controls (and clears the trace).
*/
struct SeenChoice
{
    int index = -1;

    /** True, and remembered, when `shown` differs from the choice last seen. */
    bool changesTo (int shown) noexcept
    {
        if (shown == index)
            return false;

        index = shown;
        return true;
    }
};

/** Steps of the next-step guide; none while nothing is to be highlighted. */
enum NextStep : int
{
    nextStepNone = 0,
    nextStepLoadTarget = 1,
    nextStepChooseTraceType = 2,
    nextStepOpenControls = 3,
    nextStepAnalyze = 4
};

int nextStepGuideStep (bool hasPluginA, int traceMode, const TraceActivity& activity, bool traceTypeChosen, bool controlsOpened) noexcept;

juce::Colour nextStepAccent (int step);

/** The guide's pulse, 0..1, at 1.35 cycles per second of the millisecond counter. */
float nextStepPulse (double milliseconds) noexcept;

/** The highlight around the step's controls: step 1 inset by 1 px, later steps grown with the pulse. */
juce::Rectangle<float> nextStepHighlight (juce::Rectangle<float> target, int step, float pulse) noexcept;

/** The step badge, 20 px across, 6 px left of and 8 px above the highlight, moved inside `window` with its ring. */
juce::Rectangle<float> nextStepBadge (juce::Rectangle<float> highlight, juce::Rectangle<float> window) noexcept;

/**
    All the guide may draw for a step's target at any pulse: the highlight at its widest with its
    outline, and the badge with its ring, in whole pixels; empty without a step or a target.
    Repainting this area whole keeps partial repaints from leaving pieces of another pulse.
*/
juce::Rectangle<int> nextStepGuideArea (juce::Rectangle<float> target, int step, juce::Rectangle<float> window) noexcept;
