/*
 * Declares the trace type and measurement path enumerations and the lookups that turn them into
 * report keys, captions and test signal lists.
 */
#pragma once

#include <juce_core/juce_core.h>

/** Trace types offered by the trace_focus parameter; 7 exists only in keys and texts. */
enum TraceFocus : int
{
    traceFocusComp = 0,
    traceFocusEq = 1,
    traceFocusMultibandComp = 2,
    traceFocusDynamicEq = 3,
    traceFocusLimiter = 4,
    traceFocusSaturation = 5,
    traceFocusReverb = 6,
    /* Must stay the last index of focusKeys in TraceCatalogue.cpp; its caption comes from a
       special case in traceDisplayName rather than from focusNames. */
    traceFocusParameterProbe = 7
};

/** Measurement paths of the trace_path parameter. */
enum TracePath : int
{
    tracePathHost = 0,
    tracePathAaxGenerator = 1,
    tracePathAaxRecorder = 2
};

juce::String traceFocusKey (int focus);
juce::String measurementTypeKey (int focus);
juce::String testSetKey (int focus);
juce::String traceDisplayName (int focus);
juce::StringArray traceDisplayNames();

juce::String tracePathKey (int path);
juce::StringArray tracePathDisplayNames();

juce::StringArray compTestSignalFiles();
juce::StringArray eqTestSignalFiles();
juce::StringArray dynamicEqCaseFolders();
juce::StringArray limiterTestSignalFiles();
juce::StringArray saturationTestSignalFiles();
juce::StringArray reverbTestSignalFiles();
