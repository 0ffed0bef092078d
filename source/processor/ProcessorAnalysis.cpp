// The processor's side of the live analysis.
#include "processor/BrivolanAudioProcessor.h"

// The analysis tells these apart by value.
static_assert (LiveAnalysisContext::linkedRecorderMode == traceModeLinkedRecorder);
static_assert (LiveAnalysisContext::sineGenerator == generatorSine);
static_assert (LiveAnalysisContext::whiteNoiseGenerator == generatorWhiteNoise);
static_assert (LiveAnalysisContext::pinkNoiseGenerator == generatorPinkNoise);
static_assert (LiveAnalysisContext::twoToneGenerator == generatorTwoTone);

LiveAnalysisContext BrivolanAudioProcessor::makeLiveAnalysisContext() const noexcept
{
    LiveAnalysisContext context;
    context.sampleRate = sampleRate;
    context.capturing = isFullTraceRunning() || classification.measurementProfile == measurementProfileTimeBased;
    context.traceMode = traceMode;
    // The partner window stays invalid until instances pair up.
    context.generatorType = getEffectiveGeneratorType();
    context.generatorFrequencyHz = getEffectiveGeneratorFrequency();
    context.measurementProfile = getEffectiveMeasurementProfile();
    context.pitchProfileScore = pitchProfileScore();
    context.modulationProfileScore = modulationProfileScore();
    context.analysisAveraging = parameterCache.raw (ParameterIndex::analysisAveraging);
    context.latencyCompensation = parameterCache.flag (ParameterIndex::latencyCompensation);
    context.precisionHarmonics = parameterCache.flag (ParameterIndex::precisionHarmonics);
    context.detectedLatencySamples = detectedLatencySamples();
    return context;
}

void BrivolanAudioProcessor::ingestAnalysisBlock (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured)
{
    const auto context = makeLiveAnalysisContext();

    if (! liveAnalysis.ingest (reference, measured, context))
        return;

    writeLinkExchange (reference);
    readLinkExchange();
    liveAnalysis.completeBlock (measured, context, partnerBlockRmsDb());

    ++publishRequestCount;
    refreshAndPublish (false);
}
