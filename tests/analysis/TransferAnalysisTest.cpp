#include "analysis/TransferAnalysis.h"
#include "analysis/LiveAnalysis.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <memory>

namespace transfer_analysis_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = juce::MathConstants<double>::twoPi;
using Complex = std::complex<double>;

/** The RBJ cookbook peaking filter, normalised so that a0 = 1. */
struct Biquad
{
    double b[3], a[3];

    static Biquad bell (double centreHz, double gainDb, double q)
    {
        const auto amplitude = std::pow (10.0, gainDb / 40.0);
        const auto w0 = twoPi * centreHz / rate;
        const auto alpha = std::sin (w0) / (2.0 * q);
        const auto a0 = 1.0 + alpha / amplitude;
        return { { (1.0 + alpha * amplitude) / a0, -2.0 * std::cos (w0) / a0, (1.0 - alpha * amplitude) / a0 },
            { 1.0, -2.0 * std::cos (w0) / a0, (1.0 - alpha / amplitude) / a0 } };
    }

    static Biquad unity() { return { { 1.0, 0.0, 0.0 }, { 1.0, 0.0, 0.0 } }; }

    /** sum of c[n] e^(-j w n), and the same weighted by n, for the group delay. */
    static std::pair<Complex, Complex> polynomial (const double (&c)[3], double w)
    {
        Complex sum, weighted;

        for (int n = 0; n < 3; ++n)
        {
            const auto term = c[n] * std::polar (1.0, -w * n);
            sum += term;
            weighted += (double) n * term;
        }

        return { sum, weighted };
    }

    Complex response (double hz) const
    {
        const auto w = twoPi * hz / rate;
        return polynomial (b, w).first / polynomial (a, w).first;
    }

    /** -d(phase)/d(w) in samples: Re (sum n c e^-jwn / sum c e^-jwn) of the numerator minus the denominator's. */
    double groupDelaySamples (double hz) const
    {
        const auto w = twoPi * hz / rate;
        const auto [numerator, numeratorWeighted] = polynomial (b, w);
        const auto [denominator, denominatorWeighted] = polynomial (a, w);
        return (numeratorWeighted / numerator).real() - (denominatorWeighted / denominator).real();
    }
};

/** Noise through a biquad and then a delay, produced block by block. */
struct FilteredNoise
{
    Biquad filter;
    int delay;
    juce::Random random { 5 };
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    std::vector<float> delayLine = std::vector<float> (4096, 0.0f);
    int writeIndex = 0;

    void next (juce::AudioBuffer<float>& reference, juce::AudioBuffer<float>& measured)
    {
        for (int i = 0; i < reference.getNumSamples(); ++i)
        {
            const auto x = (double) (random.nextFloat() * 2.0f - 1.0f) * 0.4;
            const auto y = filter.b[0] * x + filter.b[1] * x1 + filter.b[2] * x2 - filter.a[1] * y1 - filter.a[2] * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;

            delayLine[(size_t) writeIndex] = (float) y;
            const auto delayed = delayLine[(size_t) ((writeIndex - delay + 4096) % 4096)];
            writeIndex = (writeIndex + 1) % 4096;

            reference.setSample (0, i, (float) x);
            measured.setSample (0, i, delayed);
        }
    }
};

/** A 3 s log sweep from 20 Hz at -18 dBFS, and the same sweep at half its level `delay` samples later. */
struct SweepThroughHalfGain
{
    static constexpr double seconds = 3.0;

    int delay = 0;
    std::vector<double> line = std::vector<double> (4096, 0.0);
    double phase = 0.0, position = 0.0;
    int n = 0;

    void next (juce::AudioBuffer<float>& reference, juce::AudioBuffer<float>& measured)
    {
        const auto level = std::pow (10.0, -18.0 / 20.0);

        for (int i = 0; i < reference.getNumSamples(); ++i, ++n)
        {
            const auto x = level * std::sin (phase);
            phase = std::fmod (phase + twoPi * 20.0 * std::pow (1000.0, position) / rate, twoPi);
            position += 1.0 / (seconds * rate);
            line[(size_t) (n % 4096)] = x;
            reference.setSample (0, i, (float) x);
            measured.setSample (0, i, (float) (0.5 * line[(size_t) ((n - delay + 4096) % 4096)]));
        }
    }

    /** Where the sweep has come to. */
    double frequencyHz() const { return 20.0 * std::pow (1000.0, position); }
};

/** A live analysis and a transfer analysis wired as the processor wires them. */
struct TransferLoop
{
    std::unique_ptr<LiveAnalysis> live = std::make_unique<LiveAnalysis>();
    TransferAnalysis transfer;
    LiveAnalysisContext context;
    TransferAnalysisInputs inputs;
    TraceReportSnapshot snapshot;

    explicit TransferLoop (bool compensation)
    {
        context.sampleRate = inputs.sampleRate = rate;
        context.latencyCompensation = compensation;
        inputs.spectra = &live->getSpectra();
        inputs.phaseUnwrap = true;
        inputs.phaseNormalize = true;
    }

    /** One block in, then one build; returns the latency detected. */
    int block (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured)
    {
        context.detectedLatencySamples = transfer.getReadings().detectedLatencySamples;
        live->ingest (reference, measured, context);
        live->completeBlock (measured, context, -120.0f);
        snapshot = {};
        transfer.analyse (inputs, snapshot, true);
        return transfer.getReadings().detectedLatencySamples;
    }
};

/** Averaged spectra holding one exact transfer: a flat reference and cross (k) = response (k). */
std::unique_ptr<AveragedSpectra> spectraOf (const std::function<Complex (int bin)>& response)
{
    auto spectra = std::make_unique<AveragedSpectra>();

    for (auto* power : { &spectra->referencePower, &spectra->measuredPower, &spectra->referencePowerDenominator })
        power->assign ((size_t) hopSizes::bins, 1.0f);

    spectra->crossSpectrum.resize ((size_t) hopSizes::bins);

    for (int k = 0; k < hopSizes::bins; ++k)
    {
        const auto h = response (k);
        spectra->crossSpectrum[(size_t) k] = { (float) h.real(), (float) h.imag() };
        spectra->measuredPower[(size_t) k] = (float) std::norm (h);
    }

    return spectra;
}

Complex delayResponse (int bin, double delaySamples) { return std::polar (1.0, -twoPi * bin * delaySamples / hopSizes::frame); }

double degrees (double radians) { return radians * 180.0 / juce::MathConstants<double>::pi; }
} // namespace

//==============================================================================
TEST (TransferAnalysis, BellBehindATenSampleDelayReadsItsResponseAndTheDelayOnEveryHop)
{
    constexpr int delay = 10;
    const auto bell = Biquad::bell (1000.0, 6.0, 1.0);

    constexpr int never = 1000;

    struct Case
    {
        const char* name;
        Biquad filter;
        int compensatedFromHop;
    };
    const Case cases[] = {
        { "bell, compensated", bell, 0 },
        { "bell, uncompensated", bell, never },
        { "bell, compensated from hop 40", bell, 40 },
        { "pure delay, compensated", Biquad::unity(), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TransferLoop loop (false);
        FilteredNoise source { c.filter, delay };
        juce::AudioBuffer<float> reference (1, hopSizes::hop), measured (1, hopSizes::hop);

        // One hop per block: the latency is read back into the next hop's frames.
        for (int hop = 0; hop < 100; ++hop)
        {
            loop.context.latencyCompensation = hop >= c.compensatedFromHop;
            source.next (reference, measured);
            ASSERT_EQ (loop.block (reference, measured), delay) << "hop " << hop;
        }

        const auto& s = loop.snapshot;
        EXPECT_NEAR (loop.transfer.getReadings().latencyMs, delay * 1000.0 / rate, 1.0e-3);
        EXPECT_EQ (s.impulseResponse[256], 1.0f);

        // What is left of the delay in the measured frames shows in phase and group delay.
        const auto residual = c.compensatedFromHop == never ? delay : 0;
        int reference1k = 0;

        for (int i = 1; i < curveSizes::frequencyGrid; ++i)
            if (std::abs (s.frequencyHz[i] - 1000.0f) < std::abs (s.frequencyHz[reference1k] - 1000.0f))
                reference1k = i;

        const auto phaseOf = [&] (double hz)
        { return std::arg (c.filter.response (hz)) - twoPi * hz * residual / rate; };

        // The estimate is as fine as the analysis bins: the phase may be off by half a degree plus
        // what the true phase turns across one bin, the group delay (a difference over neighbouring
        // points, smoothed over three) by the true one's spread there plus what half a degree
        // across one bin makes.
        const auto binHz = rate / hopSizes::frame;
        const auto groupDelayMs = [&] (double hz)
        { return (c.filter.groupDelaySamples (hz) + residual) * 1000.0 / rate; };
        const auto flat = c.filter.b[0] == 1.0 && c.filter.b[1] == 0.0;

        for (int i = 2; i < curveSizes::frequencyGrid - 2; ++i)
        {
            const double hz = s.frequencyHz[i];

            if (hz < 50.0 || hz > 15000.0)
                continue;

            SCOPED_TRACE (hz);
            EXPECT_NEAR (s.magnitudeDb[i], 20.0 * std::log10 (std::abs (c.filter.response (hz))), flat ? 0.01 : 0.2);

            const auto expectedDegrees = degrees (phaseOf (hz) - phaseOf (s.frequencyHz[reference1k]));
            const auto binTurnDegrees = std::abs (groupDelayMs (hz)) * 1.0e-3 * 360.0 * binHz;

            if (std::abs (expectedDegrees) < 1080.0)
            {
                EXPECT_NEAR (s.phaseDeg[i], expectedDegrees, 0.5 + binTurnDegrees);
            }

            auto spread = 0.0;

            for (int j = i - 2; j <= i + 2; ++j)
                spread = std::max (spread, std::abs (groupDelayMs (s.frequencyHz[j]) - groupDelayMs (hz)));

            EXPECT_NEAR (s.groupDelayMs[i], groupDelayMs (hz), spread + 0.5 / 360.0 / binHz * 1000.0);
        }
    }
}

TEST (TransferAnalysis, LatencyIsTheResidualPeakPlusTheShiftOfTheAverages)
{
    struct Case
    {
        double residual; // delay left in the averaged transfer
        int shift; // measured frames started this much later
        int expected;
    };
    const Case cases[] = {
        { 10, 0, 10 },
        { -8, 0, -8 }, // a peak at 2040 lies in the second half of the transform
        { 0, 10, 10 },
        { 2, 10, 12 },
        { 0, -8, -8 },
        { 24, 1010, -1014 }, // beyond half the transform the lag wraps round
    };

    for (const auto& c : cases)
    {
        auto spectra = spectraOf ([&] (int k)
            { return delayResponse (k, c.residual); });
        spectra->measuredShiftSamples = c.shift;

        TransferAnalysis transfer;
        TransferAnalysisInputs inputs;
        inputs.sampleRate = rate;
        inputs.spectra = spectra.get();
        TraceReportSnapshot snapshot;
        transfer.analyse (inputs, snapshot, true);

        EXPECT_EQ (transfer.getReadings().detectedLatencySamples, c.expected) << c.residual << " + " << c.shift;
        EXPECT_NEAR (transfer.getReadings().latencyMs, 0.15 * c.expected * 1000.0 / rate, 1.0e-4) << "one build moves 0.15 of the way";
    }
}

TEST (TransferAnalysis, LatencyIsAFigureOnlyUnderAProbeThatPlacesItOnceItHoldsAndWithinReach)
{
    // Builds one hop apart (or eight, as a 4096-sample block brings them) of a transfer that
    // holds still, except where a case says. A figure needs a frame's worth of hops (4) of a
    // reading within a sample of itself; the measured power the transfer does not explain
    // (an echo the frames cannot hold) leaves a dry part's share, or nothing at all.
    struct Case
    {
        const char* name;
        double delay;
        double explainedPower; // of the measured power, the part the transfer explains
        bool placeable, held;
        float hopsPerBuild;
        std::vector<int> states; // after each build
        int latencySamples; // lined up by, at the end
    };

    const auto S = latencySettling, M = latencyMeasured, N = latencyUnmeasured, B = latencyBeyondReach;
    const std::vector<Case> cases {
        { "48 samples, one hop a build", 48.0, 1.0, true, false, 1.0f, { S, S, S, S, M, M }, 48 },
        { "48 samples, eight hops a build", 48.0, 1.0, true, false, 8.0f, { S, M, M }, 48 },
        { "a dry part beside an echo beyond reach", 0.0, 0.5, true, false, 8.0f, { S, M }, 0 },
        { "an echo beyond reach alone", 0.0, 0.05, true, false, 8.0f, { B, B }, 0 },
        { "a steady tone cannot place it", 48.0, 1.0, false, false, 8.0f, { N, N, N }, 0 },
        { "silent blocks bring nothing", 48.0, 1.0, true, true, 8.0f, { N, N }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto spectra = spectraOf ([&] (int k)
            { return delayResponse (k, c.delay); });

        for (auto& power : spectra->measuredPower)
            power = (float) (power / c.explainedPower);

        TransferAnalysis transfer;
        TransferAnalysisInputs inputs;
        inputs.sampleRate = rate;
        inputs.spectra = spectra.get();
        inputs.latencyPlaceable = c.placeable;
        inputs.latencyHeld = c.held;
        inputs.smoothingSteps = c.hopsPerBuild;

        for (size_t build = 0; build < c.states.size(); ++build)
        {
            TraceReportSnapshot snapshot;
            transfer.analyse (inputs, snapshot, true);
            const auto& readings = transfer.getReadings();
            ASSERT_EQ (readings.latencyState, c.states[build]) << "build " << build;

            if (readings.latencyState == latencyMeasured)
            {
                EXPECT_EQ (readings.detectedLatencySamples, (int) c.delay);
                EXPECT_FLOAT_EQ (readings.latencyMs, (float) (c.delay * 1000.0 / rate)) << "a figure starts where the reading stands";
            }

            // Beyond reach nothing of the response was measured either; beside a dry part the echo
            // the frames cannot hold leaves the curve unsettled, though the dry part's latency stands.
            EXPECT_EQ (std::isnan (snapshot.magnitudeDb[80]), c.explainedPower < 0.9);
        }

        EXPECT_EQ (transfer.getReadings().detectedLatencySamples, c.latencySamples);
    }
}

TEST (TransferAnalysis, ASteadyTonesPointShowsOnceItHoldsAndNotOnceItSettlesElsewhere)
{
    // Builds two hops apart of a steady tone's transfer at a gain per build (0: nothing comes
    // out). A point shows once it has held for a frame's worth of hops (4); once it settles
    // more than 1 dB from where it had (an echo joins a dry path), it shows no more.
    struct Case
    {
        const char* name;
        std::vector<double> gains;
        std::vector<bool> shown;
    };

    const std::vector<Case> cases {
        { "a path that holds", { 1.0, 1.0, 1.0, 1.0 }, { false, false, true, true } },
        { "nothing out, then an echo alone", { 0.0, 0.0, 0.5, 0.5, 0.5, 0.5 }, { false, false, false, false, true, true } },
        { "an echo joins the dry path", { 1.0, 1.0, 1.0, 1.5, 1.5, 1.5, 1.5 }, { false, false, true, false, false, false, false } },
        { "a wobble within a quarter of a dB", { 1.0, 1.0, 1.0, 1.02, 1.02, 1.0 }, { false, false, true, true, true, true } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TransferAnalysis transfer;

        for (size_t build = 0; build < c.gains.size(); ++build)
        {
            auto spectra = spectraOf ([&] (int)
                { return Complex (c.gains[build], 0.0); });
            spectra->reachOf = ProbeReach::tones;

            TransferAnalysisInputs inputs;
            inputs.sampleRate = rate;
            inputs.spectra = spectra.get();
            inputs.latencyPlaceable = false;
            inputs.smoothingSteps = 2.0f;
            TraceReportSnapshot snapshot;
            transfer.analyse (inputs, snapshot, true);

            EXPECT_EQ (std::isfinite (snapshot.magnitudeDb[80]), c.shown[build]) << "build " << build;

            if (c.shown[build])
            {
                EXPECT_NEAR (snapshot.magnitudeDb[80], 20.0 * std::log10 (c.gains[build]), 0.2) << "build " << build;
            }
        }
    }
}

TEST (TransferAnalysis, LogSweepBehindAGainAndDelayReadsTheDelayThroughoutTheSweep)
{
    // A 3 s sweep from 20 Hz to 20 kHz at -18 dB into -6 dB and 48 samples, averaged as by
    // default: a frame holds the sweep in a few bins, and the rest of the transfer is made of
    // what the frames' edges leave, which pulled the latency to 0 once the sweep's start had
    // faded from the averages.
    constexpr int delay = 48;

    TransferLoop loop (true);
    loop.context.analysisAveraging = 0.86f;
    SweepThroughHalfGain sweep { delay };
    juce::AudioBuffer<float> reference (1, hopSizes::hop), measured (1, hopSizes::hop);

    const auto settleBlocks = (int) (0.32 * rate / hopSizes::hop); // below about 40 Hz a frame holds less than two cycles
    const auto lastBlock = (int) (2.8 * rate / hopSizes::hop);

    for (int block = 0; block <= lastBlock; ++block)
    {
        sweep.next (reference, measured);
        const auto latency = loop.block (reference, measured);

        if (block < settleBlocks)
            continue;

        ASSERT_EQ (latency, delay) << "block " << block;

        // Over the band the sweep has passed, the magnitude is the gain's.
        const auto sweepHz = sweep.frequencyHz();

        for (int i = 0; i < curveSizes::frequencyGrid; ++i)
        {
            const auto hz = loop.snapshot.frequencyHz[i];

            if (hz >= 100.0f && hz <= std::min (10000.0, sweepHz))
            {
                ASSERT_NEAR (loop.snapshot.magnitudeDb[i], -6.02f, 0.5f) << hz << " Hz, block " << block;
            }
        }
    }

    EXPECT_NEAR (loop.transfer.getReadings().latencyMs, delay * 1000.0 / rate, 1.0e-3);
}

TEST (TransferAnalysis, FirstLogSweepReadsWhatItHasPassedAndNothingAhead)
{
    // The same sweep with the averages a log sweep gets (each bin learns from the frames that
    // hold the sweep's passage). Ahead of the sweep a bin holds only window leakage: its weights
    // fell below a float's resolution and the transfer read up to +26 dB there, and every
    // point of the grid showed some value from the first hop on.
    for (const auto delay : { 0, 48, 480 })
    {
        SCOPED_TRACE (delay);
        TransferLoop loop (true);
        loop.context.analysisAveraging = 0.86f;
        loop.context.generatorType = ToneProbe::logSweep;
        loop.context.referenceIsProbe = true;
        SweepThroughHalfGain sweep { delay };
        juce::AudioBuffer<float> reference (1, hopSizes::hop), measured (1, hopSizes::hop);
        constexpr double binHz = rate / hopSizes::frame;

        // The whole sweep, and its last passage through the frames.
        for (int block = 0; block * hopSizes::hop < (SweepThroughHalfGain::seconds + 0.1) * rate; ++block)
        {
            sweep.next (reference, measured);
            loop.block (reference, measured);

            // Without a delay every frame's measured bins are half its reference bins, and so is
            // the averaged transfer wherever the sweep has left more than the transform's
            // rounding, reached or not: the weights of bins ahead of it fell below a float's
            // resolution in the divisor alone.
            if (delay == 0)
            {
                const auto& spectra = loop.live->getSpectra();
                const auto& divisor = spectra.referencePowerDenominator;
                const auto aboveRounding = *std::max_element (divisor.begin(), divisor.end()) * 1.0e-9f;

                for (int k = 1; k < hopSizes::bins; ++k)
                {
                    if (divisor[(size_t) k] > aboveRounding)
                    {
                        ASSERT_NEAR (std::abs (spectra.crossSpectrum[(size_t) k] / spectra.referencePowerDenominator[(size_t) k]), 0.5f, 1.0e-4f) << "bin " << k << ", block " << block;
                    }
                }
            }

            const auto reachedHz = block * hopSizes::hop < SweepThroughHalfGain::seconds * rate ? sweep.frequencyHz() + 1.5 * binHz : 1.0e9;

            for (int i = 0; i < curveSizes::frequencyGrid; ++i)
            {
                const auto hz = loop.snapshot.frequencyHz[i];
                const auto magnitude = loop.snapshot.magnitudeDb[i];

                if (hz > reachedHz)
                {
                    ASSERT_TRUE (std::isnan (magnitude) && std::isnan (loop.snapshot.phaseDeg[i]) && std::isnan (loop.snapshot.groupDelayMs[i]))
                        << hz << " Hz, " << magnitude << " dB, the sweep at " << sweep.frequencyHz() << " Hz";
                }
                else if (std::isfinite (magnitude))
                {
                    ASSERT_LT (magnitude, -6.02f + 0.5f) << hz << " Hz, the sweep at " << sweep.frequencyHz() << " Hz";
                }
            }
        }

        // Played once, the sweep has reached every point, and each reads the gain.
        for (int i = 0; i < curveSizes::frequencyGrid; ++i)
        {
            EXPECT_NEAR (loop.snapshot.magnitudeDb[i], -6.02f, 0.5f) << loop.snapshot.frequencyHz[i] << " Hz";
        }

        EXPECT_EQ (loop.transfer.getReadings().detectedLatencySamples, delay);
    }
}

TEST (TransferAnalysis, NoiseShowsNoPointWhereTheLastProbesTailRingsOn)
{
    // Noise into -6.02 dB, and a 1 kHz tone ringing on with it as a reverb's tail of the sine
    // before rings on (about 25 dB above the noise in its bins, dying away over 2 s). The tone is a few
    // bins of the thousand: the transfer as a whole still explains all but a trace of the output,
    // and every point away from the tone reads the gain. Where the tone is, the frames of noise
    // measure nothing of the path until it has died away: every point shown is within 1 dB of the
    // gain.
    TransferLoop loop (true);
    loop.context.analysisAveraging = 0.86f;
    loop.context.generatorType = LiveAnalysisContext::whiteNoiseGenerator;
    loop.context.referenceIsProbe = true;
    juce::Random random (3);
    juce::AudioBuffer<float> reference (1, hopSizes::hop), measured (1, hopSizes::hop);
    const auto decay = std::pow (0.001, 1.0 / (2.0 * rate));
    auto tail = 0.03;
    auto n = 0;
    auto farPointShown = -1;

    for (int block = 0; block * hopSizes::hop < 2.0 * rate; ++block)
    {
        for (int i = 0; i < hopSizes::hop; ++i, ++n, tail *= decay)
        {
            const auto x = (random.nextFloat() * 2.0f - 1.0f) * 0.2f;
            reference.setSample (0, i, x);
            measured.setSample (0, i, 0.5f * x + (float) (tail * std::sin (twoPi * 1000.0 * n / rate)));
        }

        loop.block (reference, measured);

        for (int i = 0; i < curveSizes::frequencyGrid; ++i)
        {
            const auto hz = loop.snapshot.frequencyHz[i];
            const auto db = loop.snapshot.magnitudeDb[i];

            if (! std::isfinite (db))
                continue;

            ASSERT_NEAR (db, -6.02f, 1.0f) << hz << " Hz, block " << block;

            if (farPointShown < 0 && std::abs (hz - 4000.0f) < 200.0f)
                farPointShown = block;
        }
    }

    // Where the tone is not, the noise shows the path within 0.15 s.
    EXPECT_GE (farPointShown, 0);
    EXPECT_LE (farPointShown * hopSizes::hop, 0.15 * rate);
}

TEST (TransferAnalysis, PointsTheProbeHasNotReachedAreUnmeasuredOnEveryCurve)
{
    // +6.02 dB and 12 samples late, reached up to bin 42 (984 Hz); smoothed over 1/6 octave,
    // phases unwrapped and normalised. The measured points read as if the rest did not exist.
    auto spectra = spectraOf ([] (int k)
        { return delayResponse (k, 12.0) * 2.0; });
    spectra->probeReach.assign ((size_t) hopSizes::bins, 0.0f);
    std::fill (spectra->probeReach.begin(), spectra->probeReach.begin() + 43, 1.0f);

    TransferAnalysis transfer;
    TransferAnalysisInputs inputs;
    inputs.sampleRate = rate;
    inputs.spectra = spectra.get();
    inputs.phaseUnwrap = inputs.phaseNormalize = true;
    inputs.magnitudeSmoothing = 3;
    TraceReportSnapshot snapshot;
    transfer.analyse (inputs, snapshot, true);

    const auto binHz = rate / hopSizes::frame;
    int lastMeasured = -1;

    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
    {
        const auto hz = snapshot.frequencyHz[i];

        if (std::isfinite (snapshot.magnitudeDb[i]))
            lastMeasured = i;

        if (hz <= 42.0 * binHz)
        {
            EXPECT_NEAR (snapshot.magnitudeDb[i], 6.02f, 0.01f) << hz << " Hz";
            EXPECT_TRUE (std::isfinite (snapshot.phaseDeg[i])) << hz << " Hz";
        }
        else if (hz >= 43.0 * binHz)
        {
            EXPECT_TRUE (std::isnan (snapshot.magnitudeDb[i]) && std::isnan (snapshot.phaseDeg[i]) && std::isnan (snapshot.groupDelayMs[i])) << hz << " Hz";
        }
    }

    // Normalised at the measured point nearest 1 kHz (957 Hz, the last one: 998 Hz lies between
    // bins 42 and 43, and 43 is not reached); the group delay where both neighbours are measured.
    ASSERT_EQ (lastMeasured, 89);
    EXPECT_EQ (snapshot.phaseDeg[lastMeasured], 0.0f);
    EXPECT_NEAR (snapshot.groupDelayMs[lastMeasured - 2], 12.0 * 1000.0 / rate, 0.01);
    EXPECT_TRUE (std::isnan (snapshot.groupDelayMs[lastMeasured]));
    EXPECT_NEAR (meanMagnitudeInRange (snapshot, 500.0f, 20000.0f), 6.02f, 0.01f);
    EXPECT_NEAR (transfer.getReadings().curvePeakDb, 6.02f, 0.01f) << "the first measured points are taken as they are";
    EXPECT_NEAR (transfer.getReadings().curveMinimumDb, 6.02f, 0.01f);

    // Nothing reached: nothing shows, and the readings keep their values.
    std::fill (spectra->probeReach.begin(), spectra->probeReach.end(), 0.0f);
    const auto before = transfer.getReadings();
    TraceReportSnapshot unreached;
    transfer.analyse (inputs, unreached, true);

    EXPECT_TRUE (std::all_of (std::begin (unreached.magnitudeDb), std::end (unreached.magnitudeDb), [] (float m)
        { return std::isnan (m); }));
    EXPECT_EQ (transfer.getReadings().curvePeakDb, before.curvePeakDb);
    EXPECT_EQ (transfer.getReadings().curvePeakFrequencyHz, before.curvePeakFrequencyHz);
    EXPECT_EQ (transfer.getReadings().curveMinimumDb, before.curveMinimumDb);
    EXPECT_EQ (meanMagnitudeInRange (unreached, 20.0f, 20000.0f), 0.0f);
    EXPECT_FALSE (unreached.measuredFitActive);
}

TEST (TransferAnalysis, MagnitudeSmoothingChoices)
{
    // A ripple that alternates from point to point: only a window reaching the neighbours changes it.
    auto spectra = spectraOf ([] (int k)
        { return Complex (1.0 + 0.5 * std::sin (k * 0.7), 0.0); });

    const auto magnitudeWith = [&] (int choice, double sampleRate)
    {
        TransferAnalysis transfer;
        TransferAnalysisInputs inputs;
        inputs.sampleRate = sampleRate;
        inputs.spectra = spectra.get();
        inputs.magnitudeSmoothing = choice;
        auto snapshot = std::make_unique<TraceReportSnapshot>();
        transfer.analyse (inputs, *snapshot, true);
        return std::vector<float> (std::begin (snapshot->magnitudeDb), std::end (snapshot->magnitudeDb));
    };

    // Grid points lie 1/15.9 octave apart: a half-width of 1/48 or 1/24 octave holds only the point
    // itself, 1/12 octave also its two neighbours.
    struct Case
    {
        int choice;
        bool threePointMean;
    };
    const Case cases[] = { { 0, false }, { 1, false }, { 2, false }, { 3, true }, { 4, false }, { -1, false } };

    const auto raw = magnitudeWith (0, rate);

    for (const auto& c : cases)
    {
        const auto smoothed = magnitudeWith (c.choice, rate);

        for (size_t i = 1; i + 1 < raw.size(); ++i)
        {
            const auto expected = c.threePointMean ? (raw[i - 1] + raw[i] + raw[i + 1]) / 3.0f : raw[i];
            ASSERT_NEAR (smoothed[i], expected, 1.0e-4f) << "choice " << c.choice << " at " << i;
        }
    }

    // At 32 kHz the points from 153 on all sit at the 15.2 kHz limit and are averaged together.
    const auto limited = magnitudeWith (1, 32000.0);
    const auto limitedRaw = magnitudeWith (0, 32000.0);
    EXPECT_FLOAT_EQ (limited[159], limitedRaw[159]);
    EXPECT_FLOAT_EQ (limited[100], limitedRaw[100]);
}

TEST (TransferAnalysis, FitsTheBandOfAPeakAndNothingToAFlatResponse)
{
    const auto bell = Biquad::bell (1000.0, 6.0, 1.0);
    auto spectra = spectraOf ([&] (int k)
        { return bell.response (k * rate / hopSizes::frame); });

    TransferAnalysis transfer;
    TransferAnalysisInputs inputs;
    inputs.sampleRate = rate;
    inputs.spectra = spectra.get();
    TraceReportSnapshot snapshot;
    transfer.analyse (inputs, snapshot, true);

    // The RBJ bell reaches half its gain in dB where |H|^2 = 10^(0.3): at the roots of a quadratic in
    // f/f0 whose product is 1, so the half-gain span is f0 (r - 1/r) with r from the bandwidth.
    const auto halfGainLow = [&]
    {
        double lo = 100.0, hi = 1000.0;
        for (int i = 0; i < 60; ++i)
        {
            const auto mid = std::sqrt (lo * hi);
            (20.0 * std::log10 (std::abs (bell.response (mid))) < 3.0 ? lo : hi) = mid;
        }
        return lo;
    }();

    EXPECT_TRUE (snapshot.measuredFitActive);
    EXPECT_NEAR (snapshot.measuredFitGainDb, 6.0f, 0.05f);
    EXPECT_NEAR (std::log2 (snapshot.measuredFitCentreHz / 1000.0f), 0.0f, 0.032f) << "within half a grid step";
    EXPECT_NEAR (snapshot.measuredFitWidthOctaves, 2.0 * std::log2 (1000.0 / halfGainLow), 2 * 0.0627);
    EXPECT_TRUE (snapshot.eqModelPresent);
    EXPECT_TRUE (snapshot.eqModelIsMeasuredFit);
    EXPECT_NEAR (*std::max_element (std::begin (snapshot.eqModelCurveDb), std::end (snapshot.eqModelCurveDb)), 6.0f, 0.05f);
    EXPECT_NEAR (snapshot.peakFrequencyHz[0], snapshot.measuredFitCentreHz, 1.0e-3f);
    EXPECT_NEAR (snapshot.peakLevelDb[0], 6.0f, 0.05f);

    // Every point below 0.8 dB: nothing is fitted and the model stays as it was.
    auto flat = spectraOf ([] (int k)
        { return Complex (juce::Decibels::decibelsToGain (0.5 * std::sin (k * 0.01)), 0.0); });
    inputs.spectra = flat.get();
    TraceReportSnapshot flatSnapshot;
    transfer.analyse (inputs, flatSnapshot, true);
    EXPECT_FALSE (flatSnapshot.measuredFitActive);
    EXPECT_FALSE (flatSnapshot.eqModelPresent);
    EXPECT_EQ (flatSnapshot.measuredFitGainDb, 0.0f);
}

TEST (TransferAnalysis, WithoutAReferenceOnlyTheSpectraAndTheirReadingsMove)
{
    auto spectra = spectraOf ([] (int k)
        { return delayResponse (k, 12.0) * 4.0; });

    TransferAnalysis transfer;
    TransferAnalysisInputs inputs;
    inputs.sampleRate = rate;
    inputs.spectra = spectra.get();
    TraceReportSnapshot snapshot;
    transfer.analyse (inputs, snapshot, false);

    EXPECT_EQ (transfer.getReadings().detectedLatencySamples, 0);
    EXPECT_EQ (transfer.getReadings().latencyMs, 0.0f);
    EXPECT_FALSE (snapshot.measuredFitActive);
    EXPECT_EQ (snapshot.impulseResponse[256], 0.0f);
    EXPECT_FLOAT_EQ (snapshot.impulseTimeMs[0], (float) (-256 * 1000.0 / rate));
    EXPECT_FLOAT_EQ (snapshot.impulseTimeMs[511], (float) (255 * 1000.0 / rate));
    EXPECT_NEAR (snapshot.magnitudeDb[80], 12.04f, 0.01f) << "the transfer itself is still drawn";

    // The measured spectrum (a flat +12 dB) gives the peaks and the floor; the response's
    // readings keep their values, since there is no response to read them from: none yet.
    const auto& readings = transfer.getReadings();
    EXPECT_TRUE (std::isnan (readings.curvePeakDb));
    EXPECT_TRUE (std::isnan (readings.curveMinimumDb));
    EXPECT_TRUE (std::isnan (readings.curvePeakFrequencyHz));
    EXPECT_NEAR (readings.measuredFloorDb, -120.0f + 0.16f * (12.04f + 120.0f), 0.01f);
}

TEST (TransferAnalysis, PeaksAndDipsKeepOnePerFifthOfAnOctave)
{
    // On a gentle tilt (so that the flat stretches make no extremes), peaks of +2, +3 and +5 dB at
    // grid points 125, 127 and 145 (127 lies 0.125 octave above 125) and a dip of -4 dB at 137.
    const auto pointHz = [] (int i)
    { return gridFrequencyHz (i); };
    const auto tilt = [] (double hz)
    { return 0.2 * std::log2 (hz / 20.0); };
    const auto bump = [&] (double hz, int point, double db)
    { return db * std::exp (-0.5 * std::pow (std::log2 (hz / pointHz (point)) / 0.025, 2.0)); };

    auto spectra = spectraOf ([&] (int k)
        {
            const auto hz = std::max (k * rate / hopSizes::frame, 1.0);
            const auto db = tilt (hz) + bump (hz, 125, 2.0) + bump (hz, 127, 3.0) + bump (hz, 145, 5.0) - bump (hz, 137, 4.0);
            return Complex (juce::Decibels::decibelsToGain (db), 0.0); });

    TransferAnalysis transfer;
    TransferAnalysisInputs inputs;
    inputs.sampleRate = rate;
    inputs.spectra = spectra.get();
    auto snapshot = std::make_unique<TraceReportSnapshot>();
    transfer.analyse (inputs, *snapshot, true);

    EXPECT_NEAR (snapshot->peakFrequencyHz[0], pointHz (145), 1.0);
    EXPECT_NEAR (snapshot->peakLevelDb[0], 5.0 + tilt (pointHz (145)), 0.1);
    // The +3 dB peak comes after the +2 dB one, within 0.18 octave: the first one met keeps the place.
    EXPECT_NEAR (snapshot->peakFrequencyHz[1], pointHz (125), 1.0);
    EXPECT_NEAR (snapshot->peakLevelDb[1], 2.0 + tilt (pointHz (125)), 0.1);

    for (const auto hz : snapshot->peakFrequencyHz)
        EXPECT_GT (std::abs (hz - pointHz (127)), 1.0);

    EXPECT_NEAR (snapshot->dipFrequencyHz[0], pointHz (137), 1.0);
    EXPECT_NEAR (snapshot->dipLevelDb[0], -4.0 + tilt (pointHz (137)), 0.1);
}

TEST (TransferAnalysis, UnwrapAndMeanMagnitude)
{
    constexpr auto pi = juce::MathConstants<float>::pi;
    EXPECT_FLOAT_EQ (unwrapPhaseNear (0.0f, 3.0f * pi), pi);
    EXPECT_FLOAT_EQ (unwrapPhaseNear (10.0f, 0.5f), 0.5f + 4.0f * pi);
    EXPECT_FLOAT_EQ (unwrapPhaseNear (0.0f, -1.5f * pi), 0.5f * pi);
    EXPECT_NEAR (unwrapPhaseNear (0.0f, 1.0e7f), 0.0f, pi) << "a far-off angle does not hang";

    TraceReportSnapshot snapshot;
    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
    {
        snapshot.frequencyHz[i] = (float) gridFrequencyHz (i);
        snapshot.magnitudeDb[i] = (float) i;
    }

    EXPECT_FLOAT_EQ (meanMagnitudeInRange (snapshot, snapshot.frequencyHz[10], snapshot.frequencyHz[12]), 11.0f);
    EXPECT_EQ (meanMagnitudeInRange (snapshot, 1.0f, 10.0f), 0.0f);
}

TEST (TransferAnalysis, AWithholdForNoDirectAnswerEndsOnceASweepsPassageExplainsAllItsFramesMeasure)
{
    // A tone whose output stays silent for 0.3 s (a target muted a moment) is heard as coming
    // through no direct path; no control is known to turn (as for a linked recorder). Then a log
    // sweep and a tone through the path. Through a path of -6 dB alone the sweep's frames show
    // the direct path and nothing else: the sweep shows its points within 1 s, the tone after it
    // too, each within 0.25 dB of -6.02 dB. Through the same path with an echo at -6 dB 160 ms
    // later, the sweep's frames hold the echo of where it was: the withhold stands, under the tone too.
    struct Row
    {
        const char* name;
        int echoSamples; // 0: none
        bool shows;
    };

    const Row rows[] { { "-6 dB alone", 0, true }, { "-6 dB with an echo 160 ms later", 7680, false } };
    constexpr double level = 0.12589254117941673; // -18 dBFS

    for (const auto& row : rows)
    {
        TransferLoop loop (true);
        std::vector<double> line ((size_t) 16384, 0.0);
        juce::AudioBuffer<float> reference (1, hopSizes::hop), measured (1, hopSizes::hop);
        double phase = 0.0, sweepPosition = 0.0;
        int n = 0;

        // Plays `seconds` of a generator type; returns when the response first showed (-1: never).
        const auto play = [&] (int type, double seconds, bool muted, const juce::String& stage, juce::String& fault)
        {
            loop.context.generatorType = type;
            loop.context.referenceIsProbe = true;
            loop.inputs.latencyPlaceable = type == LiveAnalysisContext::logSweepGenerator;
            auto firstShown = -1.0;

            for (int block = 0; block < (int) (seconds * rate / hopSizes::hop); ++block)
            {
                for (int i = 0; i < hopSizes::hop; ++i, ++n)
                {
                    const auto hz = type == LiveAnalysisContext::logSweepGenerator ? 20.0 * std::pow (1000.0, sweepPosition) : 1000.0;
                    const auto x = level * std::sin (phase);
                    phase = std::fmod (phase + twoPi * hz / rate, twoPi);
                    sweepPosition = std::fmod (sweepPosition + 1.0 / (3.0 * rate), 1.0);
                    line[(size_t) (n % 16384)] = x;
                    const auto echo = row.echoSamples > 0 ? line[(size_t) ((n - row.echoSamples + 16384) % 16384)] : 0.0;
                    reference.setSample (0, i, (float) x);
                    measured.setSample (0, i, muted ? 0.0f : (float) (0.5 * x + 0.5 * echo));
                }

                loop.block (reference, measured);

                for (int i = 0; i < curveSizes::frequencyGrid; ++i)
                {
                    const auto db = loop.snapshot.magnitudeDb[i];

                    if (! std::isfinite (db))
                        continue;

                    if (firstShown < 0.0)
                        firstShown = (block + 1) * hopSizes::hop / rate;

                    if (std::abs (db + 6.02f) > 0.25f && fault.isEmpty())
                        fault = juce::String (db, 2) + " dB at " + juce::String (loop.snapshot.frequencyHz[i], 1) + " Hz under " + stage;
                }
            }

            return firstShown;
        };

        juce::String fault;
        play (LiveAnalysisContext::sineGenerator, 0.3, true, "the muted tone", fault);
        ASSERT_EQ (loop.transfer.getReadings().echoHeard, responseNoDirectPath) << row.name;

        const auto sweepShown = play (LiveAnalysisContext::logSweepGenerator, 3.0, false, "the sweep", fault);
        const auto toneShown = play (LiveAnalysisContext::sineGenerator, 1.5, false, "the tone after it", fault);
        EXPECT_TRUE (fault.isEmpty()) << row.name << ": " << fault;

        if (row.shows)
        {
            EXPECT_TRUE (sweepShown >= 0.0 && sweepShown <= 1.0) << row.name << ": the sweep first showed its response at " << sweepShown << " s";
            EXPECT_TRUE (toneShown >= 0.0 && toneShown <= 1.0) << row.name << ": the tone first showed its response at " << toneShown << " s";
        }
        else
        {
            EXPECT_LT (sweepShown, 0.0) << row.name;
            EXPECT_LT (toneShown, 0.0) << row.name;
        }
    }
}
} // namespace transfer_analysis_test
