#pragma once

/** The mirrored probe instance's response at one setting: sixteen tones and two level probes. */
struct ProbeResponse
{
    static constexpr int toneCount = 16;

    float toneFrequencies[toneCount] {}; // Hz
    float toneLevelsDb[toneCount] {};
    float tonePhasesDeg[toneCount] {};
    float lowBandMeanDb = -120.0f; // tones 1..5, 31.5..250 Hz
    float lowMidBandMeanDb = -120.0f; // tones 6..9, 400..1600 Hz
    float highMidBandMeanDb = -120.0f; // tones 10..13, 2500..8000 Hz
    float highBandMeanDb = -120.0f; // tones 14..16, 10000..16000 Hz
    float levelDependencyDb = 0.0f; // 0 for a level-independent device
    float residuePercent = 0.0f; // of the 250 Hz tone
    float latencyMs = 0.0f;
    float costPercent = 0.0f; // mean per block, percent of the block's duration
    bool valid = false;
};
