#pragma once

#include "processor/trace/TraceEnd.h"

#include <juce_core/juce_core.h>

/*
    What the window tells the user when the target stops answering, a trace ends without the
    report it was started for, or its files cannot be written. Pure texts, any thread.
*/

/** A notice's title and text. */
struct NoticeText
{
    juce::String title, text;
};

/** The target has not returned from a block: of a trace's render (`duringTrace`, which then ended as timed out) or of the host's audio. */
NoticeText targetNotRespondingNotice (bool duringTrace);

/** What a notice told later than its event finds: the host may have moved again, the target may have changed again. */
struct TraceSetting
{
    double sampleRate = 0.0; // the rate the host has prepared us at now
    juce::String targetName; // the target loaded now; empty without one
};

/** Why the trace of `end` stopped or its report went, and what Analyze does with `now`; an empty notice for traceEndNone. */
NoticeText traceEndNotice (const TraceEnd& end, const TraceSetting& now);

/**
    A file of the trace folder could not be written, with the writer's reason: the report
    (`isReport`) or another file of the folder (the folder itself, the debug state). The trace's
    results stay on screen either way.
*/
NoticeText traceFileNotSavedNotice (bool isReport, const juce::String& reason);
