#pragma once

#include "analysis/ComplexTransform.h"

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <memory>
#include <vector>

/** Sizes of the live spectra: 2048-point frames, one hop every 512 samples. */
namespace hopSizes
{
constexpr int fftOrder = 11;
constexpr int frame = 1 << fftOrder;
constexpr int bins = frame / 2 + 1; // bin k at k x rate / frame Hz
constexpr int lastBin = bins - 1;
constexpr int hop = 512;
/** Lags searched either side of zero for the inter-channel delay. */
constexpr int maxStereoLag = 64;

/**
    How far the measured frames may be lined up off the latency and still average with frames
    lined up right: a Hann frame pair this far apart overlaps to within 0.06 dB. Beyond it a
    sweep's passage or a click is taken again from the frames lined up anew.
*/
constexpr int forgivenShift = 64;

/**
    The span a log sweep's lowest passage is read from: at 20 Hz a 2048-sample frame holds
    less than a cycle and cannot tell harmonic 2 from the fundamental's lobe. The span is read
    as a frame of every `longDecimation` samples averaged: bins as narrow as a transform of the
    whole span would give, for the cost of the hop's own transform. The passage and its first
    seven harmonics lie far below where the averaging takes anything away.
*/
constexpr int longDecimation = 4;
constexpr int longFrame = frame * longDecimation;

static_assert (frame == 2048 && bins == 1025);
static_assert (frame % hop == 0);
} // namespace hopSizes

/**
    Forward transforms of two real frames through one complex transform, each frame
    multiplied by a normalised Hann window first. Everything is sized at construction.
*/
class FramePairTransform
{
public:
    FramePairTransform();

    /** Windows `frameA` and `frameB` (hopSizes::frame samples each) in place and writes bins 0..frame/2 of each. */
    void transform (float* frameA, float* frameB, std::complex<float>* binsA, std::complex<float>* binsB) noexcept;

private:
    ComplexTransform fft { hopSizes::fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) hopSizes::frame, juce::dsp::WindowingFunction<float>::hann, true };
};

/** Copies the `frameSize` samples of a ring that end `back` samples before its newest into `frame`, oldest first. */
void copyRingTail (const float* ring, int ringSize, int writeIndex, int back, float* frame, int frameSize) noexcept;

/** The bin with the largest value within +-2 bins of `bin` (limited to lo..hi); ties keep `bin`, else the lowest. */
int refinePeakBin (const float* power, int bin, int lo, int hi) noexcept;

/** The bin of a tone at `frequencyHz`: rounded, limited to 1..frame/2, refined on `power` when asked. */
int toneBin (float frequencyHz, double sampleRate, const float* power, bool refine) noexcept;

/** Power of a tone at `bin`: the sum over the bin and its two neighbours (within 1..frame/2). */
double toneBandPower (const float* power, int bin) noexcept;

/**
    Lag of `right` behind `left` in samples, -maxLag..maxLag, by the normalised cross-correlation
    over the overlapping pairs of the first n samples. Lags that reach the best correlation
    (within rounding) go to the one nearest zero.
*/
int findStereoDelayLag (const float* left, const float* right, int n, int maxLag) noexcept;

/**
    findStereoDelayLag, with the same lag and tie rule, by transform: the correlations of all lags
    come from one forward and one inverse transform of the zero-padded block; only the lags that a
    bound on the transform's rounding leaves within reach of the best are then summed exactly.
    Sized at construction for blocks of up to hopSizes::frame samples; find() allocates nothing.
*/
class StereoLagSearch
{
public:
    StereoLagSearch();

    int find (const float* left, const float* right, int n, int maxLag) noexcept;

private:
    static constexpr int minOrder = 7; // 128 points: the shortest block plus the longest lag
    static constexpr int maxOrder = hopSizes::fftOrder + 1; // a whole frame plus the longest lag

    std::vector<std::unique_ptr<ComplexTransform>> transforms; // by order, from minOrder
    std::vector<std::complex<float>> packed, spectrum, cross, correlation;
    std::vector<double> leftEnergy, rightEnergy, approximate, bound;
};

/**
    Which frames of a tone may go into its transfer while its level changes (a step, a level
    sweep). A tone cannot place a delay, so the frames are not lined up by one: a frame whose
    reference level changed within the path's delay of it divides the new level into the old
    one (a step through 480 samples read up to 18 dB low for a quarter second; through a delay
    beyond the frame, the level the delay left behind). The delay shows only in how the
    measured level follows the reference's: the first measured change after a reference change
    gives it in hops. A frame is steady once the reference level has held over it and that
    delay, and not while a change still waits for its answer. A steady tone's frames are all
    steady once its start has come through.
*/
class ToneLevelHold
{
public:
    ToneLevelHold() noexcept { reset(); }

    void reset() noexcept;

    /** One hop: the reference and measured frames' power within a bin of the tones. Returns whether the frame is steady. */
    bool take (float referencePower, float measuredPower) noexcept;

    /** The path's delay in whole hops, as the last answered level change showed it. */
    int delayHops() const noexcept { return lagHops; }

private:
    static constexpr int historyHops = 64;
    static constexpr int answerHorizonHops = 48; // a change unanswered this long (a limiter's ceiling) shows no delay
    static constexpr float changeDb = 0.5f;
    static constexpr float silentDb = -200.0f;

    float referenceDb[historyHops] {};
    int newest = 0;
    float lastMeasuredDb = silentDb;
    int awaitedHops = -1; // hops since the reference change that waits for its answer; -1: none waits
    int lagHops = 0;
};

/**
    Whether a tone's path held still over the last frame's span: its complex gain at the tones
    (the measured tone bins on the reference's) within 0.2 % of what it was a frame's span of hops
    before. What joins the output without the probe's level moving (an echo coming out, the echo
    of the probe before ending, a compressor still settling) moves it while the frames hold the
    change: read as distortion, a change of 2 % within a frame is a THD+N of about 0.3 %. A path
    whose frames are not lined up by its delay holds still too: a steady tone's delay is a turn.
*/
class ToneGainHold
{
public:
    ToneGainHold() noexcept { reset(); }

    void reset() noexcept;

    /** One hop's gain at the tones (0 when the reference holds none); returns whether it held. */
    bool take (std::complex<float> gain) noexcept;

private:
    static constexpr int frameHops = hopSizes::frame / hopSizes::hop;
    static constexpr float movedShare = 0.002f;

    std::complex<float> gains[frameHops] {};
    int newest = 0;
    int taken = 0; // hops since the reset, up to frameHops
};

/**
    Whether a steady tone's output has made a step since the tone's level last jumped: its gain at
    the tone held over a frame's span, then moved by more than a tenth of itself and held again
    within two frames' span, while the tone's level moved by no more than half a dB from hop to hop
    (a level sweep's glide included). That is an echo from beyond the frames: it starts (and the
    echo of the probe before ends) at one instant, so the frames take the whole change within their
    own span. A compressor's or limiter's gain settles smoothly and slows as it settles, so once
    held it does not jump, and under a level sweep it moves on every hop once it acts; a level
    jump (a step, a level sweep's wrap) starts the watch afresh, as a compressor answers it. An
    output that held silent and then comes (an echo with no direct path, after an onset let
    through) steps too.
*/
class ToneStepWatch
{
public:
    ToneStepWatch() noexcept { reset(); }

    void reset() noexcept;

    /** One hop's gain at the tone and the reference's power there; returns whether a step has been seen since the reset. */
    bool take (std::complex<float> gain, float referencePower) noexcept;

private:
    static constexpr int frameHops = hopSizes::frame / hopSizes::hop;
    static constexpr int stepHops = 2 * frameHops; // out of hold while the frames take a step in, and fill again after it
    static constexpr float heldShare = 0.02f;
    static constexpr float stepShare = 0.1f; // an echo 20 dB below the path
    static constexpr float silentGain = 1.0e-3f; // -60 dB: nothing of the tone came out
    static constexpr float levelJumpDb = 0.5f; // as ToneLevelHold's change

    std::complex<float> gains[frameHops] {};
    int newest = 0;
    int taken = 0; // hops since the level last jumped, up to frameHops
    float lastReferenceDb = -200.0f;
    bool everHeld = false;
    std::complex<float> heldGain; // where the gain last held
    int hopsOutOfHold = 0;
    bool stepped = false;
};
