#include "processor/trace/CaptureHistoryKeeper.h"

#include "report/TraceFolderWriter.h"

#include <juce_events/juce_events.h>

#include <limits>

CaptureHistoryKeeper::CaptureHistoryKeeper (juce::CriticalSection& processingLock,
    LiveAnalysis& analysis,
    std::function<bool()> liveViewNeeds,
    std::function<bool()> traceCaptures)
    : lock (processingLock), liveAnalysis (analysis), liveViewNeedsHistories (std::move (liveViewNeeds)), traceIsCapturing (std::move (traceCaptures))
{
}

CaptureHistoryKeeper::~CaptureHistoryKeeper()
{
    stopPrefaulting();
}

void CaptureHistoryKeeper::stopPrefaulting()
{
    if (! prefaulter.joinable())
        return;

    prefaultStop = true;
    prefaulter.join(); // at most one chunk of the kernel's work
}

void CaptureHistoryKeeper::prepare (double newSampleRate, CaptureHistories& dropped)
{
    // Rings are as long as the rate makes them; the capture is reset with the new rate anyway.
    if (newSampleRate != sampleRate)
    {
        stopPrefaulting();
        liveAnalysis.swapHistories (dropped);
    }

    sampleRate = newSampleRate;
}

bool CaptureHistoryKeeper::ensureTraceCapture (bool keepChannels, juce::int64 programSamples)
{
    const juce::ScopedLock sl (lock);

    if (! liveAnalysis.getHistories().isEmpty())
        return true;

    stopPrefaulting();

    // Reserving writes nothing: it costs no more than a call, and the pages come as the program fills them.
    CaptureHistories made;

    if (! made.forTrace (CaptureHistories::capacityFor (sampleRate), keepChannels))
        return false;

    liveAnalysis.swapHistories (made);

    // The pages the program will fill, zeroed by the kernel on another thread; without one the render takes them itself.
    const auto spans = liveAnalysis.getHistories().storageOfFirst ((int) juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max(), programSamples));
    prefaultStop = false;

    try
    {
        prefaulter = std::thread ([spans, this]
            { CaptureHistories::makeResident (spans, prefaultStop); });
    }
    catch (const std::exception&)
    {
    }

    return true;
}

void CaptureHistoryKeeper::dropForTrace (CaptureHistories& dropped)
{
    const juce::ScopedLock sl (lock);
    stopPrefaulting();
    liveAnalysis.swapHistories (dropped);
}

void CaptureHistoryKeeper::dropOnRelease (CaptureHistories& dropped)
{
    dropForTrace (dropped);
}

CaptureHistories CaptureHistoryKeeper::takeForEvaluation()
{
    CaptureHistories taken;
    const juce::ScopedLock sl (lock);
    stopPrefaulting();

    if (takeObserver)
        takeObserver (liveAnalysis.getHistories());

    liveAnalysis.swapHistories (taken);
    return taken;
}

void CaptureHistoryKeeper::update()
{
    if (! TraceFolderWriter::mayWriteNow())
        return; // never on the audio thread

    updateRequested = false;
    bool needed = false, present = false;
    int length = 0;

    {
        const juce::ScopedLock sl (lock);

        // A trace's render thread makes and keeps its own capture.
        if (traceIsCapturing())
            return;

        needed = liveViewNeedsHistories();
        present = ! liveAnalysis.getHistories().isEmpty();
        length = CaptureHistories::liveCapacityFor (sampleRate);
    }

    if (needed && ! present)
    {
        // Seconds of zeros are written here, with the lock free; a failure leaves none, so nothing is captured.
        CaptureHistories made;

        if (! made.forLiveView (length))
            return;

        const juce::ScopedLock sl (lock);

        // Fresh histories start with their counters at 0, as a capture reset leaves them.
        if (liveAnalysis.getHistories().isEmpty() && ! traceIsCapturing())
        {
            stopPrefaulting();
            liveAnalysis.swapHistories (made);
        }
    }
    else if (! needed && present)
    {
        CaptureHistories dropped; // given back after the lock
        const juce::ScopedLock sl (lock);

        // Only once nothing is held: samples captured since the last reset stay readable until the next.
        if (! liveViewNeedsHistories() && ! traceIsCapturing() && liveAnalysis.getHistories().count == 0)
        {
            stopPrefaulting();
            liveAnalysis.swapHistories (dropped);
        }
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
