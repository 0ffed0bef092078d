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
    The last samples of one path: the reference and the measured mono, left and right signals,
    so that frames hold whole 2048 samples whatever the block size, and a delayed path can be
    lined up with its reference.
*/
struct CompareSignalRing
{
    static constexpr int size = 2 * hopSizes::frame; // a frame and up to a frame's worth of delay

    std::vector<float> reference, measured, left, right; // right = left for a mono path
    int writeIndex = 0; // the oldest sample
    int filled = 0; // 0..size

    CompareSignalRing();
    void clear() noexcept;
    void take (const juce::AudioBuffer<float>& referenceBlock, const juce::AudioBuffer<float>& measuredBlock, int n) noexcept;

    /** The `count` samples ending `back` samples before the newest, at the end of `frame` (frame samples), after zeros. */
    void copyTail (const std::vector<float>& ring, int back, int count, float* frame, int frameSize) const noexcept;
};

/**
    The compare paths of plug-in B: B's output against the reference, and A's output less
    B's against the same reference. Each block fills a fresh CompareTraceResult: levels and
    gain, the dynamic level curve and its figures, the decimated waveform and envelope with
    their step times from the block's samples; the stereo spectra, the transfer curves and
    impulse from 2048-sample frames of the path's last samples (leading zeros only until that
    many have passed); the harmonic, two-tone or residual figures from frames lined up by the
    delay the frames' cross-correlation shows, so that a delayed linear path reads no
    distortion, and the gain of the block against the reference that went into it. The sweep
    curves and the last samples of each path carry over from block to block.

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
        block or a rate of 0 leaves it there, valid false. `blockTakenIn`: takeBlock() has
        taken this block in already (its samples and its step of the sweep curves).
    */
    void analyseComparePath (int path,
        const ComparePathSettings& settings,
        const ComparePathSource& source,
        const juce::AudioBuffer<float>& reference,
        const juce::AudioBuffer<float>& measured,
        CompareTraceResult& result,
        bool blockTakenIn = false) noexcept;

    /**
        Takes one block of `path` in: its samples join the path's last samples and, while a
        log sweep plays, the sweep curves move by it (lined up by the path's last measured
        delay), as analyseComparePath() would: every block counts, though only some blocks
        are measured in full.
    */
    void takeBlock (int path, const ComparePathSettings& settings, const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured) noexcept;

    /** The delay of `path`'s measured signal behind its reference found by the last measurement, in samples. */
    int getMeasuredDelaySamples (int path) const noexcept { return delays[(size_t) juce::jlimit (0, pathCount - 1, path)]; }

    const ComparePathSweeps& getSweeps (int path) const noexcept { return sweeps[(size_t) juce::jlimit (0, pathCount - 1, path)]; }

private:
    int takeSamples (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured, int n, int decimation, double rate, CompareTraceResult& result) noexcept;
    void takeFrames (int path, int delay) noexcept;
    HarmonicSeriesFigures measureSeries (const ToneProbe& probe, float peakHz) noexcept;
    void gatherSweep (int path, const ComparePathSettings& settings) noexcept;
    void transformFrames (bool stereo) noexcept;
    float strongestAudibleHz (double rate) const noexcept;
    void readGridAt (double rate) noexcept;
    void measureTransfer (const ComparePathSettings& settings, CompareTraceResult& result) noexcept;
    int findDelay() noexcept;
    void measureAlignedGain (int path, int delay, int n, CompareTraceResult& result) const noexcept;
    void measureTones (int path, const ComparePathSettings& settings, bool gatherSweepCurves, CompareTraceResult& result) noexcept;
    void measureLevelCurve (CompareTraceResult& result) const noexcept;

    std::array<ComparePathSweeps, pathCount> sweeps;
    std::array<CompareSignalRing, pathCount> rings;
    std::array<int, pathCount> delays {}; // measured, samples of the measured signal behind the reference

    // The path's last samples, windowed in place by the transform.
    std::vector<float> referenceFrame, measuredFrame, leftFrame, rightFrame, silentFrame;
    float referenceFramePeak = 0.0f; // of the last reference frame taken, before its window
    std::vector<std::complex<float>> referenceBins, measuredBins, leftBins, rightBins, unusedBins;
    std::vector<float> referencePower, measuredPower, leftPower, rightPower, midPower, sidePower;
    std::vector<std::complex<float>> transfer; // H (k), bins 0..frame/2
    std::vector<std::complex<float>> cross; // M (k) conj (R (k)), for the delay
    FramePairTransform transform;
    TransferImpulse impulse, correlation;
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
