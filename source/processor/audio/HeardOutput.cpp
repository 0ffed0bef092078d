#include "processor/audio/HeardOutput.h"

namespace
{
constexpr int outputModePassThrough = 0;
constexpr int timerIntervalMs = 100;

bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}
} // namespace

int heardLatencySamples (const HeardPath& path) noexcept
{
    const auto hearsTarget = path.targetLoaded && ! path.targetBypassed && path.outputMode == outputModePassThrough;
    return hearsTarget ? juce::jmax (0, path.latencyOfTarget) : 0;
}

HeardOutput::HeardOutput (Hooks hooksToUse)
    : hooks (std::move (hooksToUse))
{
    startTimer (timerIntervalMs);
}

HeardOutput::~HeardOutput()
{
    stopTimer();
    cancelPendingUpdate();

    if (auto* target = watchedTarget.exchange (nullptr))
        target->removeListener (this);
}

//==============================================================================
void HeardOutput::targetChanged (juce::AudioProcessor* newTarget)
{
    // The instance before is still alive here: it is deleted once the lock is let go.
    if (auto* previous = watchedTarget.exchange (newTarget))
        previous->removeListener (this);

    if (newTarget != nullptr)
    {
        newTarget->addListener (this);
        latencyOfTarget = newTarget->getLatencySamples();
    }
    else
    {
        latencyOfTarget = 0;
    }
}

void HeardOutput::audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details)
{
    if (! details.latencyChanged || processor != watchedTarget.load())
        return;

    latencyOfTarget = processor->getLatencySamples();
    updateLatency();
}

void HeardOutput::updateLatency()
{
    if (! onMessageThread())
        return; // the timer tells the host

    const juce::ScopedLock sl (reportLock);

    HeardPath path;
    path.targetLoaded = hooks.targetLoaded();
    path.targetBypassed = hooks.targetBypassed();
    path.outputMode = hooks.outputMode();
    path.latencyOfTarget = latencyOfTarget.load();

    const auto heard = heardLatencySamples (path);

    if (heard != hooks.reportedLatency())
        hooks.reportLatency (heard);
}

void HeardOutput::handleAsyncUpdate()
{
    giveBackIfTraceEnded();
}

void HeardOutput::timerCallback()
{
    giveBackIfTraceEnded();
    updateLatency();
}

//==============================================================================
void HeardOutput::analyzeStarting()
{
    const std::lock_guard<std::mutex> hold (borrowMutex);

    // A trace still running was started by an earlier click: what it borrowed is what goes back.
    const auto borrowed = borrowedFrom.exchange (-1);
    modeBeforeAnalyze = borrowed >= 0 && ! userSetMode.load() ? borrowed : hooks.outputMode();
    userSetMode = false;
    outcome = outcomeNone;
}

void HeardOutput::analyzeDone()
{
    {
        const std::lock_guard<std::mutex> hold (borrowMutex);
        userSetMode = false;
        borrowedFrom = modeBeforeAnalyze;
    }

    // A trace that did not start (no target, a bypassed one) or ended at once gives back now.
    giveBackIfTraceEnded();
    updateLatency();
}

void HeardOutput::giveBackIfTraceEnded()
{
    if (borrowedFrom.load() < 0 || hooks.traceRuns())
        return;

    // Set elsewhere, the host would hear of it only as an output parameter change.
    if (! onMessageThread())
    {
        triggerAsyncUpdate();
        return;
    }

    const std::lock_guard<std::mutex> hold (borrowMutex);
    const auto before = borrowedFrom.exchange (-1);

    if (before < 0)
        return;

    if (userSetMode.load())
    {
        outcomeMode = hooks.outputMode();
        outcome = outcomeKeptAsSet;
        return;
    }

    givingBack = true; // the listener hears our own change, not the user's
    hooks.setOutputMode (before);
    givingBack = false;

    outcomeMode = before;
    outcome = outcomeGivenBack;
    updateLatency();
}

void HeardOutput::outputModeChanged()
{
    if (! givingBack.load() && borrowedFrom.load() >= 0)
        userSetMode = true;

    updateLatency();
}

HeardOutput::Told HeardOutput::told() const noexcept
{
    Told result;
    result.outcome = outcome.load();
    result.outputMode = outcomeMode.load();

    // Told only while it is still what the host hears.
    if (result.outcome != outcomeNone && result.outputMode != hooks.outputMode())
        result.outcome = outcomeNone;

    return result;
}
