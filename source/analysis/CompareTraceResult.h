#pragma once

#include "analysis/CurveSizes.h"

#include <juce_core/juce_core.h>

/**
    The result of one compare path ("Plugin B", or "Serial Diff": A minus B), measured from
    a single block. Curves lie on the shared frequency grid unless noted.
*/
struct CompareTraceResult
{
    bool valid = false; // a block with samples was measured at a positive rate
    juce::String label;
    juce::String pluginName;
    juce::String pluginMaker;

    float magnitudeDb[curveSizes::frequencyGrid] {}; // -48..+48, after smoothing
    float phaseDeg[curveSizes::frequencyGrid] {}; // -1080..+1080
    float groupDelayMs[curveSizes::frequencyGrid] {}; // -50..+50
    float leftSpectrumDb[curveSizes::frequencyGrid] {}; // -120..+24
    float rightSpectrumDb[curveSizes::frequencyGrid] {};
    float midSpectrumDb[curveSizes::frequencyGrid] {}; // (L + R) / 2
    float sideSpectrumDb[curveSizes::frequencyGrid] {}; // (L - R) / 2
    float impulseResponse[curveSizes::impulse] {}; // -1..+1, peak at index 256
    float levelCurveOutputDb[curveSizes::levelCurveBins] {};
    float levelCurveCoverage[curveSizes::levelCurveBins] {};
    float harmonicLevelDb[curveSizes::harmonics] {}; // re fundamental
    float harmonicDisplayDb[curveSizes::displayHarmonics] {}; // re fundamental
    float harmonicDisplayPercent[curveSizes::displayHarmonics] {}; // fundamental 100
    float sweepThdPercent[curveSizes::frequencyGrid] {};
    float sweepFundamentalDb[curveSizes::frequencyGrid] {};
    float measuredWaveform[curveSizes::history] {}; // decimated, -1..+1
    float measuredEnvelopeDb[curveSizes::history] {}; // decimated, -72..+6 dBFS
    float imdFrequencyHz[curveSizes::imdProducts] {};
    float imdLevelDb[curveSizes::imdProducts] { -120.0f, -120.0f, -120.0f, -120.0f, -120.0f, -120.0f, -120.0f, -120.0f };
    float residualFrequencyHz[curveSizes::residualComponents] {}; // 0 for an empty slot
    float residualLevelDb[curveSizes::residualComponents] { -120.0f, -120.0f, -120.0f, -120.0f, -120.0f, -120.0f };

    float measuredPeakDb = -120.0f;
    float measuredRmsDb = -120.0f;
    float gainDb = 0.0f; // measured RMS minus reference RMS
    float thdPercent = 0.0f; // NaN: none of the tone's harmonics told apart
    float thdPlusNoisePercent = 0.0f;
    float imdPercent = 0.0f; // NaN: none of the two tones' products told apart
    int imdResolvedProducts = 0; // products the frame tells apart from the tones; 0: none is read
    float residualPercent = 0.0f;
    float ratioLike = 1.0f; // 0.25..20
    float thresholdLikeDb = 0.0f;
    float gainOffsetDb = 0.0f;
    float attackMs = 0.0f;
    float releaseMs = 0.0f;
    float relativeDifferenceDb = -120.0f; // set on the "Serial Diff" result only
    float latencyMs = 0.0f;
    float processMs = 0.0f;
    float peakMs = 0.0f;
    float cpuPercent = 0.0f; // of the block time
    int blockSize = 0;
};
