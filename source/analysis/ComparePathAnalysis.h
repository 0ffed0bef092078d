#pragma once

#include "analysis/CompareTraceResult.h"
#include "analysis/FrequencyGrid.h"
#include "analysis/HarmonicAnalysis.h"
#include "analysis/HopAnalysis.h"
#include "analysis/TransferAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <complex>
#include <vector>

/** What the compare paths read from the processor, filled once per block; generator types numbered as the processor numbers them. */
struct ComparePathSettings
{
    double sampleRate = 44100.0;
    int generatorType = 0; // in force: "Off" unless the sequence plays, hosted or as the linked generator
    float generatorFrequencyHz = 1000.0f; // in force
    bool phaseUnwrap = false;
    bool phaseNormalize = false;
    int magnitudeSmoothing = 0; // 0 "Off", 1 "1/24 Oct", 2 "1/12 Oct", 3 "1/6 Oct"
    bool precisionHarmonics = false;
};

/** What the caller knows of a path: its names, and the cost and latency of the plug-in it runs through. */
struct ComparePathSource
{
    juce::String label;
    juce::String pluginName;
    juce::String pluginMaker;
    float processMs = 0.0f;
    float peakMs = 0.0f;
    float cpuPercent = 0.0f; // of the block time
    int blockSize = 0;
    float latencyMs = 0.0f;
};

/** The curves a path gathers over the blocks of a log sweep, per grid point. */
struct ComparePathSweeps
{
    std::array<float, curveSizes::frequencyGrid> thdPercent {};
    std::array<float, curveSizes::frequencyGrid> fundamentalDb {}; // dBFS
};

/**
    The compare paths of plug-in B: B's output against the reference, and A's output less
    B's against the same reference. Each block fills a fresh CompareTraceResult from that
    block alone (its samples, and 2048-sample frames of its last samples with leading zeros
    when it is shorter): levels and gain, the dynamic level curve and its figures, the
    decimated waveform and envelope with their step times, the stereo spectra, the transfer
    curves and impulse, and the harmonic, two-tone or residual figures of the tone analysis.
    Only the sweep curves of each path carry over from block to block.

    Called by the audio callback (audio thread, under the processor's lock, which the
    callback holds by trying it); reset on the message thread under the same lock when
    plug-in B is loaded or unloaded. Sized at construction; nothing allocates afterwards.
*/
class ComparePathAnalysis
{
public:
    static constexpr int pluginBPath = 0, differencePath = 1, pathCount = 2;

    ComparePathAnalysis();

    /** Empties both paths' sweep curves. */
    void reset() noexcept;

    /**
        Measures one block of `path` into `result`, which starts from its defaults: an empty
        block or a rate of 0 leaves it there, valid false. `sweepTakenIn`: takeSweepBlock()
        has moved the sweep curves by this block already, so they are only copied.
    */
    void analyseComparePath (int path,
        const ComparePathSettings& settings,
        const ComparePathSource& source,
        const juce::AudioBuffer<float>& reference,
        const juce::AudioBuffer<float>& measured,
        CompareTraceResult& result,
        bool sweepTakenIn = false) noexcept;

    /**
        Moves `path`'s sweep curves by one block, as analyseComparePath() would, without the
        block's other figures: while a log sweep plays every block counts, though only some
        blocks are measured in full. Other blocks leave the curves as they are.
    */
    void takeSweepBlock (int path, const ComparePathSettings& settings, const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured) noexcept;

    const ComparePathSweeps& getSweeps (int path) const noexcept { return sweeps[(size_t) juce::jlimit (0, pathCount - 1, path)]; }

private:
    int takeSamples (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured, int n, int decimation, double rate, CompareTraceResult& result) noexcept;
    void takeFrames (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured, int n) noexcept;
    HarmonicSeriesFigures measureSeries (const ToneProbe& probe, float peakHz) noexcept;
    void gatherSweep (int path, const ComparePathSettings& settings, const HarmonicSeriesFigures& series) noexcept;
    void transformFrames (bool stereo) noexcept;
    float strongestAudibleHz (double rate) const noexcept;
    void readGridAt (double rate) noexcept;
    void measureTransfer (const ComparePathSettings& settings, CompareTraceResult& result) noexcept;
    void measureTones (int path, const ComparePathSettings& settings, bool gatherSweepCurves, CompareTraceResult& result) noexcept;
    void measureLevelCurve (CompareTraceResult& result) const noexcept;

    std::array<ComparePathSweeps, pathCount> sweeps;

    // The block's last samples, windowed in place by the transform.
    std::vector<float> referenceFrame, measuredFrame, leftFrame, rightFrame, silentFrame;
    std::vector<std::complex<float>> referenceBins, measuredBins, leftBins, rightBins, unusedBins;
    std::vector<float> referencePower, measuredPower, leftPower, rightPower, midPower, sidePower;
    std::vector<std::complex<float>> transfer; // H (k), bins 0..frame/2
    FramePairTransform transform;
    TransferImpulse impulse;
    ToneSpectra tones;

    std::array<float, curveSizes::history> referenceEnvelopeDb {};
    std::array<float, curveSizes::levelCurveBins> levelCurveInputs {}; // input level of each bin
    std::array<float, curveSizes::frequencyGrid> gridHz {}, readHz {}, rawPhase {}; // readHz: limited to 0.475 x readRate
    std::array<SpectrumBinPosition, curveSizes::frequencyGrid> readBins {}; // of readHz
    double readRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE (ComparePathAnalysis)
};

/**
    The level of the A/B difference re the louder of A and B, in dB, at least -120: levels
    of -100 dB or below count as silence.
*/
float relativeDifferenceDb (float levelADb, float levelBDb, float differenceDb) noexcept;
