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

void HeardOutput::timerCallback()
{
    noteIfTraceEnded();
    updateLatency();
}

//==============================================================================
void HeardOutput::analyzeStarting()
{
    const std::lock_guard<std::mutex> hold (holdMutex);

    // A trace still running was started by an earlier click: a change the user made during it still counts.
    if (! holding.load())
        userSetMode = false;

    holding = false;
    outcome = outcomeNone;
}

void HeardOutput::analyzeDone()
{
    holding = true;

    // A trace that did not start (no target, a bypassed one) or ended at once is over now.
    noteIfTraceEnded();
    updateLatency();
}

void HeardOutput::noteIfTraceEnded()
{
    if (! holding.load() || hooks.traceRuns())
        return;

    const std::lock_guard<std::mutex> hold (holdMutex);

    if (! holding.exchange (false))
        return;

    // Output Mode was never touched: what it says now is what the host hears.
    outcomeMode = hooks.outputMode();
    outcome = userSetMode.exchange (false) ? outcomeKeptAsSet : outcomeGivenBack;
}

void HeardOutput::outputModeChanged()
{
    if (holding.load())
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
