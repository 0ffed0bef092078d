#include "processor/audio/AnalysisIntake.h"

AnalysisIntake::AnalysisIntake (LiveAnalysis& a, CurveStage& stage, LinkedPair& pair, SnapshotPublisher& p, Hooks h)
    : analysis (a), curveStage (stage), linkedPair (pair), publisher (p), hooks (std::move (h))
{
}

void AnalysisIntake::ingestObservedBlock (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured, bool referenceIsProbe, bool probeReachesMeasured)
{
    if (observer)
        observer (reference, measured);

    ingestAnalysisBlock (reference, measured, referenceIsProbe, probeReachesMeasured);
}

void AnalysisIntake::ingestAnalysisBlock (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured, bool referenceIsProbe, bool probeReachesMeasured)
{
    if (juce::jmin (reference.getNumSamples(), measured.getNumSamples()) < 1)
        return;

    // The partner's slot is read before the block is taken in: in a chain the generator has
    // already written this same block, so the recorder's reference lines up with what it hears.
    if (! partnerRead)
        linkedPair.readExchange (linkLockingOnThisThread());

    partnerRead = false;

    // The recorder started the pair's schedule over and the generator has not yet followed: its
    // block belongs to the schedule before. The recorder only hands its own over, which carries the request.
    if (linkedPair.getMode() == traceModeLinkedRecorder && ! linkedPair.partnerPlaysThisSchedule())
    {
        writeLinkExchange (reference);
        publishAtDisplayRate (reference, measured);
        return;
    }

    auto context = hooks.context();
    context.referenceIsProbe = referenceIsProbe;
    context.probeReachesMeasured = probeReachesMeasured;

    // The recorder measures what came out of the target, which a host may have run on one channel.
    const auto& partner = linkedPair.getPartnerWindow();
    juce::AudioBuffer<float> recorderView;
    const auto* measuredOfTarget = &measured;

    if (linkedPair.getMode() == traceModeLinkedRecorder)
    {
        recorderView = linkedPair.recorderMeasuredChannels (measured);
        measuredOfTarget = &recorderView;
    }

    if (! analysis.ingest (reference, *measuredOfTarget, context))
        return;

    writeLinkExchange (reference);
    analysis.completeBlock (*measuredOfTarget, context, partner.blockRmsDb);

    publishAtDisplayRate (reference, measured);
}

void AnalysisIntake::readPartnerBeforeRouting()
{
    linkedPair.readExchange (linkLockingOnThisThread());
    partnerRead = true;
}

void AnalysisIntake::publishAtDisplayRate (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured)
{
    // Inside the audio callback, at the end of its block.
    if (publisher.noteSamplesTakenIn (juce::jmin (reference.getNumSamples(), measured.getNumSamples())) && ! blockInProgress)
        publisher.publish (false);
}

void AnalysisIntake::writeLinkExchange (const juce::AudioBuffer<float>& reference)
{
    const auto& readings = analysis.getReadings();
    const LinkReadings handed { readings.measuredRmsReadingDb,
        readings.measuredPeakReadingDb,
        readings.peakFrequencyReadingHz,
        curveStage.latencyMs() };
    linkedPair.writeExchange (reference, handed, hooks.probeInForce(), linkLockingOnThisThread());
}
