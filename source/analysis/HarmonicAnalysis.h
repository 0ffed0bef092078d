#pragma once

#include "analysis/CurveSizes.h"
#include "analysis/HopAnalysis.h"
#include "analysis/TraceReportSnapshot.h"

#include <array>
#include <complex>
#include <vector>

/** The probe in force as the tone analysers read it; generator types are numbered as the processor numbers them. */
struct ToneProbe
{
    static constexpr int sine = 1, levelSweep = 2, logSweep = 3, step = 7, twoTone = 8;

    double sampleRate = 44100.0;
    int generatorType = 0;
    float frequencyHz = 1000.0f;
    bool precisionHarmonics = false; // search the fundamental's peak within +-2 bins
    float averaging = 0.86f; // weight of the old spectrum, 0..1
    float referencePeak = 0.0f; // largest reference sample of the frame, 0 when not known
    // The probe has a tone of its own whose series is read: a steady tone, or the host's signal,
    // which no probe kind describes. A sweep's passage, noise and clicks read their distortion
    // over frequency (a log sweep's curves) or none.
    bool measuresSeries = true;
    // The frame holds one level of the tone through the path: its onset, a level step and the
    // path's delay have passed. Only such frames go into the series' averages.
    bool steadyFrame = true;
    // The tone's level has held for a frame's span, yet the path's gain at it moved: something
    // the tone did not play came out (an echo, the last probe's tail).
    bool outputMovedAlone = false;
};

namespace harmonicDetail
{
template <size_t size>
constexpr std::array<float, size> filled (float value) noexcept
{
    std::array<float, size> values {};
    for (auto& v : values)
        v = value;
    return values;
}

template <size_t rows, size_t size>
constexpr std::array<std::array<float, size>, rows> filledRows (float value) noexcept
{
    std::array<std::array<float, size>, rows> values {};
    for (auto& row : values)
        row = filled<size> (value);
    return values;
}
} // namespace harmonicDetail

/** The tone analysers' figures; levels in dB re the fundamental (or tone 1) unless said otherwise. */
struct HarmonicReadings
{
    static constexpr int sweepHarmonics = 7;
    using GridCurve = std::array<float, curveSizes::frequencyGrid>;

    std::array<float, curveSizes::harmonics> harmonicLevelsDb = harmonicDetail::filled<curveSizes::harmonics> (-120.0f); // -120..+12; harmonic 1 tends to 0
    std::array<float, curveSizes::harmonics> harmonicFrequenciesHz = harmonicDetail::filled<curveSizes::harmonics> (0.0f);
    float thdReadingPercent = 0.0f;
    float thdPlusNoiseReadingPercent = 0.0f;

    // Per grid point, gathered while a log sweep plays
    GridCurve sweepThdPercent = harmonicDetail::filled<curveSizes::frequencyGrid> (0.0f);
    GridCurve sweepFundamentalDb = harmonicDetail::filled<curveSizes::frequencyGrid> (-120.0f); // dBFS, -120..+24
    std::array<GridCurve, sweepHarmonics> sweepHarmonicDb = harmonicDetail::filledRows<sweepHarmonics, curveSizes::frequencyGrid> (-120.0f); // harmonics 1..7
    std::array<GridCurve, sweepHarmonics> sweepAliasDb = harmonicDetail::filledRows<sweepHarmonics, curveSizes::frequencyGrid> (-120.0f); // folded harmonics 1..7

    float imdReadingPercent = 0.0f;
    std::array<float, curveSizes::imdProducts> imdProductHz = harmonicDetail::filled<curveSizes::imdProducts> (0.0f);
    std::array<float, curveSizes::imdProducts> imdProductDb = harmonicDetail::filled<curveSizes::imdProducts> (-120.0f); // -120..+12
    int imdResolvedProducts = 0; // of the last two-tone reading; 0 when the tones lie too close to tell products apart
    int seriesState = liveFigureNotMeasured; // LiveFigureReading of the harmonics, THD and THD+N as shown
    int productsState = liveFigureNotMeasured; // ... of the products and IMD as shown

    float residualReadingPercent = 0.0f;
    float residualReadingDb = -120.0f; // dBFS
    std::array<float, curveSizes::residualComponents> residualPeakHz = harmonicDetail::filled<curveSizes::residualComponents> (0.0f); // strongest first, 0 when empty
    std::array<float, curveSizes::residualComponents> residualPeakDb = harmonicDetail::filled<curveSizes::residualComponents> (-120.0f); // -120..+12
};

/**
    The steady tones a probe plays, in Hz within 20 Hz .. 0.475 x rate: the frequency of Sine,
    Level Sweep and Step, and the Two-Tone's pair (60 Hz below a 7 kHz first tone, never below
    20 Hz). Returns how many there are: none for any other probe.
*/
int probeToneFrequencies (const ToneProbe& probe, double (&hz)[2]) noexcept;

/** Fractional bin of the Hann-windowed tone whose largest bin is near `bin`, from the ratio of the two largest bins. */
double interpolatedToneBin (const float* power, int bin) noexcept;

/** Power of a tone at the fractional bin `position`: every bin within 3 bins of it (within 1..frame/2), its whole Hann lobe. */
double toneLobePower (const float* power, double position) noexcept;

/** Power of a tone at the fractional bin `position` from its nearest bin alone and the Hann lobe's shape: for tones too close for toneLobePower. */
double toneBinPower (const float* power, double position) noexcept;

/** Where a harmonic at `harmonicHz` lands after sampling at `sampleRate`: folded into 0..rate/2. */
double aliasFrequencyHz (double harmonicHz, double sampleRate) noexcept;

/**
    The power spectra the tone analysers read: the measured one, and what the path's linear
    response does not explain: each measured frame less the reference frame carried through
    the path's complex gain at the probe. Distortion read from the latter leaves a linear
    path clean even where the window's lobe of a tone covers its neighbours. The frames need
    no alignment, since a steady tone's delay is only a phase that the complex gain takes up.
    Sized at construction; nothing allocates afterwards.
*/
/** Where a frame's reference lies: its power, its mean-square frequency and the bins between its 0.5 % tails. */
struct SweepStretch
{
    double power = 0.0; // of one side of the spectrum
    double centreBin = 0.0;
    int firstBin = 0, lastBin = 0;
};

class ToneSpectra
{
public:
    ToneSpectra();

    void reset() noexcept;

    /**
        Moves both spectra toward one frame's by 1 - probe.averaging (an averaging of 0 takes
        the frame alone); `reference` and `measured` are bins 0..frame/2 of the windowed
        frames of the same samples.
    */
    void takeFrame (const std::complex<float>* reference, const std::complex<float>* measured, const ToneProbe&) noexcept;

    const float* measured() const noexcept { return measuredPower.data(); }
    const float* unexplained() const noexcept { return unexplainedPower.data(); }

    /** The last frame alone: a sweep's tone moves on between frames, so its readings cannot be averaged over them. */
    const float* frameReference() const noexcept { return frameReferencePower.data(); }
    const float* frameUnexplained() const noexcept { return frameUnexplainedPower.data(); }
    /** Power of the last frame that the path's linear response explains: its fundamental, however far it moved within the frame. */
    double frameExplained() const noexcept { return frameExplainedPower; }
    /** The path's gain at the fundamental in the last frame, and the frame's largest reference sample (0 when not known). */
    double frameGain() const noexcept { return frameGainMagnitude; }
    /**
        Share of the last frame's measured power that the path's linear response explains (0 when
        it holds none); 1 when the frame held no reference, from which nothing is explained.
    */
    double frameExplainedShare() const noexcept
    {
        if (! frameHeldReference)
            return 1.0;

        const auto framePower = frameMeasuredPower();
        return framePower > 0.0 ? juce::jmin (1.0, frameExplainedPower / framePower) : 0.0;
    }
    float frameReferencePeak() const noexcept { return referencePeak; }
    /** Whether the last frame held a reference to explain the output by. */
    bool frameHadReference() const noexcept { return frameHeldReference; }
    /** measureSweepStretch of the last frame, measured once however often a hop asks. */
    const SweepStretch& frameSweepStretch() const noexcept;

private:
    void removeExplainedPart (int lo, int hi, const std::complex<float>* reference, const std::complex<float>* measured, float averaging) noexcept;
    /** Of one side of the last frame's measured spectrum, as frameExplainedPower; summed once, when first asked. */
    double frameMeasuredPower() const noexcept;

    std::vector<float> measuredPower; // bins 0..frame/2
    std::vector<float> unexplainedPower;
    std::vector<float> frameReferencePower, frameUnexplainedPower;
    std::vector<float> frameMeasuredBinPower; // the last frame's, unaveraged
    double frameExplainedPower = 0.0;
    mutable double frameMeasuredPowerSum = 0.0;
    mutable bool frameMeasuredPowerKnown = true;
    bool frameHeldReference = false;
    double frameGainMagnitude = 0.0;
    float referencePeak = 0.0f;
    mutable SweepStretch sweepStretch;
    mutable bool sweepStretchKnown = false; // of the frame in frameReferencePower
};

/** The fundamental as the tone analysers find it in the measured spectrum. */
struct ToneFundamental
{
    double bin = 1.0; // fractional
    double hz = 0.0;
    double power = 0.0; // of its lobe in the measured spectrum
    double amplitude = 1.0e-6;
    bool present = false; // at -120 dBFS or above

    /** Its level against a full-scale sine, -120..+24 dBFS. */
    float levelDbfs() const noexcept;
};

/** One reading of the harmonic series, before any smoothing. */
struct HarmonicSeriesFigures
{
    ToneFundamental fundamental;
    std::array<float, curveSizes::harmonics> levelsDb {}; // harmonic 1 at 0, the rest -120..+12
    std::array<float, curveSizes::harmonics> frequenciesHz {};
    float thdPercent = 0.0f;
    float thdPlusNoisePercent = 0.0f;
};

/**
    One frame's reading of a log sweep's distortion, before any smoothing. The frame holds a
    stretch of the sweep, not one frequency: the fundamental is the power the linear response
    explains, and harmonic h is read over h times the stretch the reference covers, so a fast
    passage reads its whole level rather than the part that fell within one window lobe.
*/
struct SweepPointFigures
{
    double hz = 0.0; // the reference's centre in this frame
    float fundamentalDbfs = -120.0f;
    float thdPercent = 0.0f;
    std::array<float, curveSizes::harmonics> levelsDb {}; // harmonic 1 at 0, the rest -120..+12
    std::array<float, HarmonicReadings::sweepHarmonics> aliasDb {}; // harmonics 1..7 folded from above Nyquist; -120 where nothing folds
    bool present = false; // the frame holds one stretch of the sweep (not its start or its return)
};

/**
    What a frame's output holds besides the tones and their harmonics (and the products near
    them): its power, its power-weighted mean bin and its strongest line. A path's own noise
    holds the first two still and has no line; an echo or the last probe's tail that is not the
    tone's moves them, or stands as a line.
*/
struct StrangerOutput
{
    double power = 0.0; // of one side of the spectrum
    double centreBin = 0.0;
    double strongestLobePower = 0.0; // within 2 bins of its strongest bin
};

/** The last frame's StrangerOutput for a first tone at the fractional bin `toneBin` (and a second at `secondToneBin`, 0 for none). */
StrangerOutput measureStrangerOutput (const ToneSpectra&, double toneBin, double secondToneBin) noexcept;

/** One reading of the two-tone products, before any smoothing. */
struct TwoToneFigures
{
    std::array<float, curveSizes::imdProducts> productHz {};
    std::array<float, curveSizes::imdProducts> productDb {}; // re tone 1, -120..+12; -120 where unresolved
    std::array<bool, curveSizes::imdProducts> productResolved {}; // clear of both tones' and its neighbours' window lobes
    int resolvedProducts = 0; // 0: the tones lie too close for the frame to tell any product apart
    float imdPercent = 0.0f; // of the resolved products
};

/** One reading of the residual spectrum, before any smoothing. */
struct ResidualFigures
{
    ToneFundamental fundamental;
    float percent = 0.0f; // re the fundamental
    float levelDbfs = -120.0f; // of the summed residual power
    int slotsFilled = 0; // slots 0..slotsFilled-1 hold a bin, strongest first
    std::array<float, curveSizes::residualComponents> slotHz {};
    std::array<float, curveSizes::residualComponents> slotDb {}; // re the fundamental, -120..+12
};

/**
    The harmonic series of the fundamental: the probe's frequency under "Sine", "Level Sweep"
    and "Two-Tone", else `peakHz`. Harmonic h is looked up at h x the fundamental's
    interpolated bin, not at multiples of its rounded bin.
*/
HarmonicSeriesFigures measureHarmonicSeries (const ToneSpectra&, float peakHz, const ToneProbe&) noexcept;

/** Where the reference of the last frame taken lies; a power below -120 dBFS leaves the rest 0. */
SweepStretch measureSweepStretch (const ToneSpectra&) noexcept;

/** The sweep's distortion in the last frame taken. */
SweepPointFigures measureSweepPoint (const ToneSpectra&, const ToneProbe&) noexcept;

/** The eight products of the two-tone probe and their total. */
TwoToneFigures measureTwoToneImd (const ToneSpectra&, const ToneProbe&) noexcept;

/**
    The products of a two-tone pair too close for the hop's frame, read from the long frame's
    spectra (`longProbe` at its own rate), each against the first tone as if the long frame's
    decimation at `sampleRate` had lowered neither.
*/
TwoToneFigures measureLongFrameImd (const ToneSpectra& longSpectra, const ToneProbe& longProbe, double sampleRate) noexcept;

/**
    Whether a two-tone pair's products are read from the long frame: the hop's frame cannot tell
    them apart (a 1 kHz tone's 20 Hz partner lies under a bin away), and the long frame's bins
    can, with the products up to the fourth order inside its band.
*/
bool readsProductsFromLongFrame (const ToneProbe&) noexcept;

/** Everything above the harmonics' neighbourhood and its six strongest bins. */
ResidualFigures measureResidualSpectrum (const ToneSpectra&, float peakHz, const ToneProbe&) noexcept;

/** A harmonic's level re the fundamental as a percentage of it: 0 at -100 dB or lower, at most 100. */
float harmonicAmplitudePercent (float levelDb) noexcept;

/**
    The tone analysers of the hop: each reading of the figures above, smoothed, and the
    distortion curves a log sweep gathers.

    Called by the hop (audio thread, or the thread of an offline render, under
    the processor's lock); the snapshot builder reads the figures under the same lock.
    Sized at construction; nothing allocates afterwards.
*/
class HarmonicAnalysis
{
public:
    HarmonicAnalysis() = default;

    /** Back to the initial figures and an empty average. */
    void reset() noexcept;

    /** A new probe: the averaged tone spectra start afresh; the readings move on by their own rules. */
    void forgetSpectra() noexcept;

    /**
        A steady tone's level or path moved: its averages start again from the next steady frame,
        so that what a louder level left unexplained is not read against a quieter one. Nothing
        is shown until the series holds again (publish()).
    */
    void restartAverages() noexcept;

    /** Adds one hop's frames to the averages; `reference` and `measured` are bins 0..frame/2 of the windowed frames of the same samples. */
    void takeFrame (const std::complex<float>* reference, const std::complex<float>* measured, const ToneProbe& probe) noexcept { spectra.takeFrame (reference, measured, probe); }

    /**
        Whether this hop wants the long frame too: a log sweep plays and the frame taken lies
        low enough that the long frame may be the one that reads it, or a two-tone pair plays
        whose products only the long frame tells apart.
    */
    bool wantsLongFrame (const ToneProbe&) const noexcept;

    /**
        The hop's span of hopSizes::longFrame samples, ending where takeFrame()'s frames end, as
        bins of its averaged frames; `probe` says their rate. A sweep's is read by the next
        analyseHarmonicSeries() only; a two-tone pair's joins an average once the hops' steady
        frames in a row have covered the span, and analyseTwoToneImd() reads that average.
    */
    void takeLongFrame (const std::complex<float>* reference, const std::complex<float>* measured, const ToneProbe&) noexcept;

    /** Harmonics 1..10, THD and THD+N, and during a log sweep the distortion curves; `peakHz` is the hop's strongest frequency. */
    void analyseHarmonicSeries (float peakHz, const ToneProbe&) noexcept;

    /** The eight products of the two-tone probe and their total. */
    void analyseTwoToneImd (const ToneProbe&) noexcept;

    /** Everything above the harmonics' neighbourhood and its six strongest bins. */
    void analyseResidualSpectrum (float peakHz, const ToneProbe&) noexcept;

    /** The figures of the analyser that does not run this hop fall by 0.12 toward their initial values. */
    void decayResidualOutputs() noexcept;
    void decayIntermodulationOutputs() noexcept;

    /**
        Ends the hop: the series (harmonics, THD, THD+N) and the two-tone products are shown
        once the probe in force has given seriesAgreeHops steady frames in a row that the path
        explains (an output the tone does not explain half of is what the probe before left in
        the target, or silence before a delay lets the tone out) and whose THD+N agreed within
        10 % (or 0.001 % of the tone), and only while they do: a level change, a path that
        moved or readings that moved on read not measured until the series holds again, since
        what was shown was the tone's at another level. The sweep curves and the residual are
        shown as read. The readings' states say which of these holds.
    */
    void publish (const ToneProbe&) noexcept;

    /** What is shown: the readings as publish() last let them through. */
    const HarmonicReadings& getReadings() const noexcept { return shown; }

    /**
        Steady frames in a row whose THD+N must agree before the series is shown: the averages,
        taking 14 % of each frame, move by 70 % of what they have left to go over 8 hops, so a
        reading still on its way from an onset does not agree. 8 hops are 85 ms at 48 kHz.
    */
    static constexpr int seriesAgreeHops = 8;

private:
    void gatherSweepPoints (const ToneProbe&) noexcept;
    void takeSweepPoint (const SweepPointFigures&) noexcept;
    void showSeriesNotMeasured() noexcept;
    void restartLongAverages() noexcept;
    void publishLongFrameProducts (bool strangerMoved) noexcept;
    void showOnlyMeasuredFigures() noexcept;
    /** Whether the frames hold output that is not the tone's: a line of its own, or one that moved over the last seriesAgreeHops frames taken. */
    bool strangerOutputInFrames (const ToneProbe&) const noexcept;
    void watchStrangerOutput (const HarmonicSeriesFigures&, const ToneProbe&) noexcept;

    HarmonicReadings readings; // as smoothed from every frame taken
    HarmonicReadings shown;
    std::array<float, seriesAgreeHops> recentThdPlusNoise {};
    int steadyHops = 0; // in a row, of the probe in force
    ToneSpectra spectra;
    ToneSpectra longSpectra;
    ToneProbe longProbe; // of the averaged frames
    bool longFrameTaken = false; // this hop
    int longSteadyHops = 0; // steady hops in a row while a two-tone pair is read from the long frame
    int longFramesAveraged = 0; // into longSpectra since they last started again
    bool longProductsRead = false; // the products have been read from them since
    bool longProductsShown = false; // since the probe in force began
    double lastLongReferencePower = 0.0; // of the last long frame of a two-tone pair
    std::complex<double> lastLongGain; // at its first tone
    std::array<StrangerOutput, seriesAgreeHops + 1> recentStrangers {}; // oldest first, of the frames taken in a row
    int strangersWatched = 0; // frames in a row, up to recentStrangers' size
    double strangerTonePower = 0.0; // the last frame's explained power, which the stranger is judged against
    static constexpr int productsAgreeHops = 4;
    std::array<float, productsAgreeHops> recentImd {};
    std::array<bool, curveSizes::frequencyGrid> sweepPointRead {}; // a point's first reading is taken as it is

    JUCE_DECLARE_NON_COPYABLE (HarmonicAnalysis)
};
