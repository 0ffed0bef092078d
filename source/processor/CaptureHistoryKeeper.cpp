#include "processor/CaptureHistoryKeeper.h"

#include "report/TraceFolderWriter.h"

#include <juce_events/juce_events.h>

CaptureHistoryKeeper::CaptureHistoryKeeper (juce::CriticalSection& processingLock,
    LiveAnalysis& analysis,
    std::function<bool()> needed,
    std::function<void()> resetCaptureState)
    : lock (processingLock), liveAnalysis (analysis), captureNeedsHistories (std::move (needed)), resetCapture (std::move (resetCaptureState))
{
}

void CaptureHistoryKeeper::prepare (double newSampleRate, CaptureHistories& dropped)
{
    sampleRate = newSampleRate;
    capacityForTesting = 0;

    if (! liveAnalysis.getHistories().isEmpty() && liveAnalysis.getHistories().capacity() != CaptureHistories::capacityFor (sampleRate))
        liveAnalysis.swapHistories (dropped);
}

void CaptureHistoryKeeper::setCapacityForTesting (int samples)
{
    CaptureHistories made;
    made.allocate (samples);

    const juce::ScopedLock sl (lock);
    capacityForTesting = samples;
    liveAnalysis.swapHistories (made);
    resetCapture();
}

CaptureHistories CaptureHistoryKeeper::makeIfMissing()
{
    int capacity = 0;

    {
        const juce::ScopedLock sl (lock);

        if (liveAnalysis.getHistories().isEmpty())
            capacity = capacityForTesting > 0 ? capacityForTesting : CaptureHistories::capacityFor (sampleRate);
    }

    // Minutes of zeros are written here, with the lock free; a failure leaves them empty, so
    // nothing is captured and no trace completes.
    CaptureHistories made;

    if (capacity > 0)
        made.allocate (capacity);

    return made;
}

void CaptureHistoryKeeper::install (CaptureHistories&& made)
{
    const juce::ScopedLock sl (lock);

    // Fresh histories start with their counters at 0, as a capture reset leaves them.
    if (! made.isEmpty() && liveAnalysis.getHistories().isEmpty())
        liveAnalysis.swapHistories (made);
}

void CaptureHistoryKeeper::update()
{
    if (! TraceFolderWriter::mayWriteNow())
        return; // never on the audio thread

    updateRequested = false;
    bool needed = false, present = false;

    {
        const juce::ScopedLock sl (lock);
        needed = captureNeedsHistories();
        present = ! liveAnalysis.getHistories().isEmpty();
    }

    if (needed && ! present)
    {
        install (makeIfMissing());
    }
    else if (! needed && present)
    {
        CaptureHistories dropped; // given back after the lock
        const juce::ScopedLock sl (lock);

        // Only once nothing is held: samples captured since the last reset stay readable until the next.
        if (! captureNeedsHistories() && liveAnalysis.getHistories().count == 0)
            liveAnalysis.swapHistories (dropped);
    }
}

void CaptureHistoryKeeper::requestUpdate (bool mayWaitForLock)
{
    if (mayWaitForLock && juce::MessageManager::existsAndIsCurrentThread())
        update();
    else
        updateRequested = true;
}

void CaptureHistoryKeeper::updateIfRequested()
{
    if (updateRequested.load())
        update();
}
