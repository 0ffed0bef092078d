/*
 * Holds the editor's workflow rules as plain functions: the table of trace-type buttons and the
 * choices each sets, Analyze's settings per trace focus, the TraceActivity read from a snapshot,
 * which controls show, and the next-step guide. The guide functions chain: nextStepGuideStep picks
 * a step, nextStepHighlight and nextStepBadge shape it at a pulse from nextStepPulse, and
 * nextStepGuideArea unions the shapes at both pulse ends for repainting. Apart from the static
 * button table, nothing here keeps state.
 */
#include "editor/EditorWorkflow.h"

#include "drawing/InterfacePalette.h"
#include "processor/link/TraceMode.h"
#include "processor/probe/ProbeGenerator.h"
#include "report/TraceCatalogue.h"

// Choice indices of the parameters the buttons set.
namespace
{
// Values are the reality-check parameter's choice indices, so their order must match that
// parameter's choices.
enum RealityCheckChoice : int
{
    realityEq = 0,
    realityComp = 1,
    realityReverb = 2,
    realityHarmonic = 3
};

// At or above this progress a trace counts as complete and no longer as analysing, even while
// traceRunning is still set.
constexpr float completeProgress = 0.999f;
} // namespace

const std::array<TraceTypeButtonSpec, traceTypeButtonCount>& traceTypeButtonSpecs()
{
    // The analysis and generator columns agree with what analyzeSettingsFor picks for the same
    // trace focus; changing one without the other makes the button and Analyze set different
    // choices.
    static const std::array<TraceTypeButtonSpec, traceTypeButtonCount> specs { {
        { "Comp", "Comp", 50, traceFocusComp, realityComp, analysisDynamics, generatorLevelSweep },
        { "EQ", "EQ", 38, traceFocusEq, realityEq, analysisStatic, generatorLogSweep },
        { "Multiband", "Multi", 68, traceFocusMultibandComp, realityComp, analysisDynamics, generatorLevelSweep },
        { "Dynamic EQ", "Dyn EQ", 70, traceFocusDynamicEq, realityEq, analysisStatic, generatorLogSweep },
        { "Limiter", "Limiter", 62, traceFocusLimiter, realityComp, analysisDynamics, generatorLevelSweep },
        { "Saturation", "Sat", 58, traceFocusSaturation, realityHarmonic, analysisHarmonics, generatorSine },
        { "Reverb", "Reverb", 64, traceFocusReverb, realityReverb, analysisStatic, generatorImpulse },
    } };

    return specs;
}

juce::Colour traceTypeButtonAccent (int buttonIndex)
{
    // The index is clamped, so an out-of-range index takes the first or last colour.
    const std::array<juce::Colour, traceTypeButtonCount> accents { accentCyan, accentCyan, accentAmber, accentViolet, accentGreen, accentViolet, accentCyan };
    return accents[(size_t) juce::jlimit (0, traceTypeButtonCount - 1, buttonIndex)];
}

juce::Colour traceTypeButtonInitialOnColour (int buttonIndex)
{
    const std::array<juce::Colour, traceTypeButtonCount> colours { accentAmber, accentCyan, accentAmber, accentCyan, accentAmber, accentViolet, accentGreen };
    return colours[(size_t) juce::jlimit (0, traceTypeButtonCount - 1, buttonIndex)];
}

AnalyzeSettings analyzeSettingsFor (int traceFocus, int traceMode) noexcept
{
    // Defaults: host path, reference source 0, measured source 0 in the linked recorder and 1
    // elsewhere, static analysis with a log sweep; EQ and Dynamic EQ keep these.
    AnalyzeSettings settings { tracePathHost, 0, traceMode == traceModeLinkedRecorder ? 0 : 1, analysisStatic, generatorLogSweep };

    switch (traceFocus)
    {
        case traceFocusComp:
        case traceFocusMultibandComp:
        case traceFocusLimiter:
            settings.analysisMode = analysisDynamics;
            settings.generatorType = generatorLevelSweep;
            break;
        case traceFocusSaturation:
            settings.analysisMode = analysisHarmonics;
            settings.generatorType = generatorSine;
            break;
        case traceFocusReverb:
            settings.analysisMode = analysisStatic;
            settings.generatorType = generatorImpulse;
            break;
        default:
            break;
    }

    return settings;
}

TraceActivity traceActivityOf (const TraceReportSnapshot& snapshot) noexcept
{
    TraceActivity activity;
    // Example: running at 0.9995 gives analysing false and complete true.
    activity.analysing = snapshot.traceRunning && snapshot.traceProgress < completeProgress;
    activity.complete = snapshot.traceComplete || snapshot.traceProgress >= completeProgress;
    // Without a trace mode there is never a bookmark, whatever the progress.
    activity.bookmarkReady = (snapshot.sequenceStarted || activity.complete) && snapshot.traceMode != traceModeNone;
    return activity;
}

bool analyzeButtonShown (bool hasPluginA, int traceMode) noexcept
{
    return hasPluginA || traceMode == traceModeLinkedRecorder;
}

bool pluginAControlsShown (bool hasPluginA) noexcept
{
    return hasPluginA;
}

int nextStepGuideStep (bool hasPluginA, int traceMode, const TraceActivity& activity, bool traceTypeChosen, bool controlsOpened) noexcept
{
    // No step is highlighted while a trace runs.
    if (activity.analysing)
        return nextStepNone;

    // After a completed trace, the later steps stay unhighlighted.
    const auto unlessComplete = [&activity] (int step)
    { return activity.complete ? nextStepNone : step; };

    if (! hasPluginA)
    {
        // A linked role without plug-in A skips loading and choosing and points at Analyze.
        if (traceMode == traceModeLinkedGenerator || traceMode == traceModeLinkedRecorder)
            return unlessComplete (nextStepAnalyze);

        return nextStepLoadTarget;
    }

    // The trace type is asked for only until a trace completes.
    if (! traceTypeChosen && ! activity.complete)
        return nextStepChooseTraceType;

    if (! controlsOpened)
        return unlessComplete (nextStepOpenControls);

    return unlessComplete (nextStepAnalyze);
}

juce::Colour nextStepAccent (int step)
{
    switch (step)
    {
        case nextStepLoadTarget: return accentCyan;
        case nextStepChooseTraceType: return accentAmber;
        case nextStepOpenControls: return accentViolet;
        case nextStepAnalyze: return accentGreen;
        default: return juce::Colours::transparentBlack;
    }
}

float nextStepPulse (double milliseconds) noexcept
{
    // A 1.35 Hz sine mapped from -1..1 to 0..1; at 0 ms the pulse is 0.5.
    return (float) (std::sin (milliseconds * 0.001 * juce::MathConstants<double>::twoPi * 1.35) * 0.5 + 0.5);
}

juce::Rectangle<float> nextStepBadge (juce::Rectangle<float> highlight, juce::Rectangle<float> window) noexcept
{
    // The toolbar's buttons sit 11 px from the top: the badge's place above them lies partly outside the window.
    constexpr float size = 20.0f, ring = 1.0f;
    const auto inside = window.reduced (ring);
    // Example: a highlight at (191, 7) puts the badge at (185, -1), which is then pushed down to
    // the window's top plus the 1 px ring.
    const auto x = juce::jmax (inside.getX(), juce::jmin (highlight.getX() - 6.0f, inside.getRight() - size));
    const auto y = juce::jmax (inside.getY(), juce::jmin (highlight.getY() - 8.0f, inside.getBottom() - size));
    return { x, y, size, size };
}

juce::Rectangle<int> nextStepGuideArea (juce::Rectangle<float> target, int step, juce::Rectangle<float> window) noexcept
{
    if (step == nextStepNone || target.getWidth() <= 0.0f || target.getHeight() <= 0.0f)
        return {};

    // The shapes grow steadily with the pulse: its two ends bound every phase between them.
    auto area = nextStepHighlight (target, step, 0.0f).getUnion (nextStepHighlight (target, step, 1.0f));

    // Only later steps have a badge, so only they add it to the area.
    if (step != nextStepLoadTarget)
        for (const auto pulse : { 0.0f, 1.0f })
            area = area.getUnion (nextStepBadge (nextStepHighlight (target, step, pulse), window));

    // Outlines (at most 2.4 px, half of it outside) and anti-aliasing reach past the shapes.
    return area.expanded (3.0f).getSmallestIntegerContainer();
}

juce::Rectangle<float> nextStepHighlight (juce::Rectangle<float> target, int step, float pulse) noexcept
{
    // Step 1 ignores the pulse: its highlight sits 1 px inside the target.
    if (step == nextStepLoadTarget)
        return { target.getX() + 1.0f, target.getY() + 1.0f, juce::jmax (0.0f, target.getWidth() - 2.0f), juce::jmax (0.0f, target.getHeight() - 2.0f) };

    // Pulse 0 grows the target by 4 px on each side; pulse 1 by 7 px horizontally and 6 px
    // vertically.
    const auto gx = 3.0f * pulse + 4.0f;
    const auto gy = 2.0f * pulse + 4.0f;
    return { target.getX() - gx, target.getY() - gy, juce::jmax (0.0f, target.getWidth() + 2.0f * gx), juce::jmax (0.0f, target.getHeight() + 2.0f * gy) };
}
