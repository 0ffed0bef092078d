#pragma once

#include "classification/KeywordScoring.h"
#include "classification/MeasurementClassification.h"
#include "processor/snapshot/TraceReportSnapshot.h"
#include "report/TraceCatalogue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <utility>

struct MeasuredComparisonInputs;

/**
    Classification of plug-in A: the name evidence read on load, the profile and subtype the
    trace controls select, the reality check that keeps the classification there, and the
    measured comparison that may move it.

    Threads and lock: the scores and the classification are written only under the processor's
    processing lock (re-entrant). Loading and unloading (message thread) call classifyTarget and
    clearTarget; a publish (message and host threads, or the audio thread while it already
    holds the lock) calls selectProfileFromTraceFocus, runRealityCheck and
    classifiedProfileAndSubtype; the full-trace runner (message thread) calls
    selectProfileFromTraceFocus; tests call setMeasurementClassification with no audio running.
    Every writer takes the lock itself, and the audio thread only reaches a writer while it
    holds the lock already, so none of them ever waits on the audio thread. The getters return
    references: read them under the lock, as the build, the intake and the capture-history
    check do (the audio thread reads them only while it holds it). scoreTarget and
    categoryTokenFor touch no state and run on any thread; traceControlsSelectTimeBased reads
    only atomics. The hooks are called under the lock, but for hasTarget and traceControls
    (atomics), which traceControlsSelectTimeBased calls wherever it is asked.
*/
class TargetClassifier
{
public:
    /** The trace controls as the classification reads them. */
    struct TraceControls
    {
        TraceFocus focus = traceFocusComp;
        int realityCheckMode = 0; // limited to 0..3
        int rawRealityCheckMode = 0; // rounded, not limited
    };

    /** What the classifier reads of its surroundings and what it sets off there. */
    struct Hooks
    {
        std::function<bool()> hasTarget; // plug-in A is loaded
        std::function<juce::String()> targetCategoryToken, targetName; // A's, under the lock
        std::function<TraceControls()> traceControls; // atomics only
        std::function<bool()> fullTraceHolds; // a full trace runs or is complete
        std::function<void()> resetCapture;
        std::function<void()> clearMapping;
        /** The measured evidence of a snapshot; the classifier adds its own profile, subtype and scores. */
        std::function<MeasuredComparisonInputs (const TraceReportSnapshot&)> measuredInputs;
    };

    TargetClassifier (juce::CriticalSection& processingLock, Hooks hooks);

    /** A's category token from its description. */
    static juce::String categoryTokenFor (const juce::PluginDescription& description);

    /** Name evidence about a new instance, read before it is installed, while it is still the caller's alone. */
    static ClassificationScores scoreTarget (const juce::AudioPluginInstance& instance, const juce::PluginDescription& description);

    /** A was installed with these scores: keeps them, classifies from the trace controls and empties the mapping. */
    void classifyTarget (const ClassificationScores& newScores);

    /** A was unloaded: no scores, no classification, no mapping. */
    void clearTarget();

    /** Stores a profile and subtype (subtype 0: the one A's category token and name point to) and derives the rest. */
    void setMeasurementClassification (int profile, int subtype);

    /** With plug-in A loaded, sets profile and subtype from trace_focus and reality_check_mode. */
    void selectProfileFromTraceFocus();

    /** With A loaded, whether trace_focus and reality_check_mode select the Time-Based profile. */
    bool traceControlsSelectTimeBased() const noexcept;

    /**
        Puts the classification back on the pair the trace controls select, resetting the capture
        state when that changes it; nothing without A or while a full trace runs or is complete.
    */
    void runRealityCheck (const TraceReportSnapshot& snapshot);

    /** Takes the lock, so any thread but the audio thread without the lock may ask. */
    std::pair<int, int> classifiedProfileAndSubtype() const;

    const MeasurementClassification& getClassification() const noexcept { return classification; }
    const ClassificationScores& getScores() const noexcept { return scores; }

private:
    void runMeasuredRealityComparison (const TraceReportSnapshot& snapshot);

    juce::CriticalSection& lock;
    Hooks hooks;
    MeasurementClassification classification;
    ClassificationScores scores;

    JUCE_DECLARE_NON_COPYABLE (TargetClassifier)
};
