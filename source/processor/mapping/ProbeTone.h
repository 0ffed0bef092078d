#pragma once

#include <array>
#include <vector>

/** One test tone played through the mirrored probe instance and measured at its output. */
struct ProbeToneReading
{
    float levelDb = -120.0f; // the tone's RMS at the output, dB re full scale, floor -120
    float residuePercent = 0.0f; // everything that is not the tone, in percent of the tone (RMS)
    float phaseDeg = 0.0f; // against a sine starting at the first captured sample, -180..180
    float costPercent = 0.0f; // mean render time per block, percent of the block's duration
    bool valid = false; // measured, and the three results are finite
};

/** The sixteen probe tones, Hz. */
inline constexpr std::array<float, 16> probeToneFrequenciesHz { 31.5f, 63.0f, 100.0f, 160.0f, 250.0f, 400.0f, 630.0f, 1000.0f, 1600.0f, 2500.0f, 4000.0f, 6300.0f, 8000.0f, 10000.0f, 12500.0f, 16000.0f };

/** Probe block length: the host's block size limited to 256..1024, 512 before the host gave one. */
int probeBlockLength (int hostBlockSize) noexcept;

/** Blocks played before the capture: enough to cover the reported latency, 4..12. */
int probeWarmUpBlocks (int latencySamples, int blockLength) noexcept;

/** Blocks captured after the warm-up. */
inline constexpr int probeCapturedBlocks = 3;

/** The frequency actually played: at least 20 Hz, at most 0.475 x the rate. */
double probeToneFrequency (double requestedHz, double sampleRate) noexcept;

/** Peak amplitude of a tone at `levelDb` dBFS; silence at or below -100 dBFS. */
double probeToneAmplitude (double levelDb) noexcept;

/**
    Level, residue and phase of a tone in a captured output. The tone's sine and cosine are
    fitted by least squares, so a capture need not hold whole periods of it.
*/
ProbeToneReading analyseProbeTone (const std::vector<float>& capture, double frequencyHz, double sampleRate);
