// What the live view publishes of real targets hosted through the real VST3 path, against each
// target's own figures measured here through a second instance of the same bundle (its impulse
// response, or a long windowed spectrum of the same two tones). Real targets run when
// BRIVOLAN_REAL_TARGETS names a folder of their VST3 bundles, with the fixture's latent limiter
// beside them (none of them is a lookahead limiter).
#include "FixtureTraceRoad.h"
#include "TargetTracedAndPlayedApart.h"

#include "analysis/FrequencyGrid.h"
#include "analysis/LevelCurveAnalysis.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/LiveViewChecks.h"
#include "test_utils/PublishedBlocks.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <iostream>
#include <optional>

namespace live_view_of_real_targets_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double probeAmplitude = 0.12589254117941673; // the generator's default -18 dBFS
constexpr float floorDb = -120.0f;

/** A real target's bundle in BRIVOLAN_REAL_TARGETS; none when that names no folder. */
std::optional<juce::File> realBundle (const char* name)
{
    return target_truth::realTargetBundle (name);
}

using Settings = target_truth::Settings;

/** A second instance of the bundle, its settings' parameters as plug-in A's. */
std::unique_ptr<juce::AudioPluginInstance> ownInstance (BrivolanAudioProcessor& processor, const juce::File& bundle, const Settings& settings)
{
    juce::String error;
    return target_truth::secondInstanceSetAsPluginA (processor, bundle, settings, error);
}

/** The instance's output for `input` fed to each of its inputs, as the live view hears it: its first channel, or the mean of its first two. */
std::vector<float> runThrough (juce::AudioPluginInstance& instance, const std::vector<float>& input)
{
    auto output = target_truth::playBlockByBlock (instance, input, input.size(), blockSize);

    if (output.size() > 1)
        for (size_t n = 0; n < output[0].size(); ++n)
            output[0][n] = (output[0][n] + output[1][n]) * 0.5f;

    return output.front();
}

/** The amplitude of the component at `hz` in x[from, from + length), under a Blackman-Harris window. */
double amplitudeAt (const std::vector<float>& x, size_t from, size_t length, double hz)
{
    double re = 0.0, im = 0.0, sum = 0.0;

    for (size_t n = 0; n < length; ++n)
    {
        const auto t = juce::MathConstants<double>::twoPi * (double) n / (double) (length - 1);
        const auto w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2.0 * t) - 0.01168 * std::cos (3.0 * t);
        const auto phase = juce::MathConstants<double>::twoPi * hz * (double) (from + n) / rate;
        re += w * x[from + n] * std::cos (phase);
        im -= w * x[from + n] * std::sin (phase);
        sum += w;
    }

    return 2.0 * std::hypot (re, im) / sum;
}

double toDb (double ratio)
{
    return 20.0 * std::log10 (std::max (ratio, 1.0e-9));
}

/** The generator's two tones, the second at f1 * 0.008571428 but never below 20 Hz; `amplitude` is the generator level's. */
std::vector<float> twoTones (double f1, double seconds, double amplitude = probeAmplitude)
{
    const auto f2 = std::max (f1 * 0.008571428, 20.0);
    std::vector<float> x ((size_t) (seconds * rate));

    for (size_t n = 0; n < x.size(); ++n)
    {
        const auto t = (double) n / rate;
        x[n] = (float) (0.5 * amplitude * (std::sin (juce::MathConstants<double>::twoPi * f1 * t) + std::sin (juce::MathConstants<double>::twoPi * f2 * t)));
    }

    return x;
}

/** The truth of one row: what the target's own response says each published figure is. */
struct Truth
{
    std::optional<double> pointDb; // the direct path at 1 kHz (a memoryless path: the first tone's gain); none without one
    double steadyDb = 0.0; // the first tone's level out over its level in, an echo added in
    std::optional<int> latency;
    double thdPercent = 0.0, imdPercent = 0.0, h2Db = floorDb;
    std::vector<std::pair<double, double>> productsDb; // frequency, level re the first tone
    std::vector<double> directDb; // the direct path's response at each grid point (none without one)
};

/** The direct path's impulse response (what comes out before 4096 samples, an echo after) and a steady sine. */
Truth impulseTruth (juce::AudioPluginInstance& instance)
{
    Truth truth;
    // The click half a second in: a delay starts by gliding to its time, which lets a first block's onset through.
    constexpr size_t lead = 24000;
    std::vector<float> click ((size_t) (1.5 * rate));
    click[lead] = 0.1f; // under a limiter's ceiling
    const auto out = runThrough (instance, click);
    const std::vector<float> h (out.begin() + lead, out.end());
    size_t peak = 0;

    for (size_t n = 0; n < 4096; ++n)
        if (std::abs (h[n]) > std::abs (h[peak]))
            peak = n;

    if (std::abs (h[peak]) > 1.0e-4)
    {
        truth.latency = (int) peak;
        double re = 0.0, im = 0.0;

        for (size_t n = 0; n < 4096; ++n)
        {
            re += h[n] * std::cos (juce::MathConstants<double>::twoPi * 1000.0 * (double) n / rate);
            im -= h[n] * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) n / rate);
        }

        truth.pointDb = toDb (std::hypot (re, im) / 0.1);

        for (int i = 0; i < curveSizes::frequencyGrid; ++i)
        {
            const auto hz = std::min (gridFrequencyHz (i), 0.475 * rate);
            re = im = 0.0;

            for (size_t n = 0; n < 4096; ++n)
            {
                re += h[n] * std::cos (juce::MathConstants<double>::twoPi * hz * (double) n / rate);
                im -= h[n] * std::sin (juce::MathConstants<double>::twoPi * hz * (double) n / rate);
            }

            truth.directDb.push_back (toDb (std::hypot (re, im) / 0.1));
        }
    }

    instance.reset();
    std::vector<float> sine ((size_t) (2.0 * rate));

    for (size_t n = 0; n < sine.size(); ++n)
        sine[n] = (float) (probeAmplitude * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) n / rate));

    const auto steady = runThrough (instance, sine);
    truth.steadyDb = toDb (amplitudeAt (steady, (size_t) rate, (size_t) rate, 1000.0) / probeAmplitude);
    return truth;
}

/** The two tones' harmonics of the first and their products, as a second of the output's spectrum reads them. */
Truth twoToneTruth (juce::AudioPluginInstance& instance, double f1, double amplitude = probeAmplitude)
{
    Truth truth;
    const auto f2 = std::max (f1 * 0.008571428, 20.0);
    const auto out = runThrough (instance, twoTones (f1, 2.0, amplitude));
    const auto level = [&] (double hz)
    { return amplitudeAt (out, (size_t) rate, (size_t) rate, hz); };
    const auto tone = level (f1);
    double harmonics = 0.0, products = 0.0;

    for (int k = 2; k * f1 < rate / 2.0; ++k)
        harmonics += juce::square (level (k * f1));

    truth.h2Db = toDb (level (2.0 * f1) / tone);

    for (int i = 0; i < 8; ++i)
    {
        const auto hz = f1 + (i % 2 == 0 ? -1 : 1) * (i / 2 + 1) * f2;
        const auto a = level (hz);
        products += a * a;
        truth.productsDb.push_back ({ hz, toDb (a / tone) });
    }

    truth.pointDb = truth.steadyDb = toDb (tone / (0.5 * amplitude));
    truth.thdPercent = 100.0 * std::sqrt (harmonics) / tone;
    truth.imdPercent = 100.0 * std::sqrt (products) / tone;
    return truth;
}

/** A steady sine's distortion through the path: THD and THD+N in per cent of the fundamental, and its gain. */
struct SineTruth
{
    double thdPercent = 0.0, thdPlusNoisePercent = 0.0, gainDb = 0.0;
};

/**
    Two seconds of a 1 kHz sine at `levelDbfs` through the instance; of its last second (a whole
    number of cycles), the fundamental and DC fitted out leave the residual (THD+N), and harmonics
    2..10 below half the rate are read at their exact bins (THD).
*/
SineTruth steadySineTruth (juce::AudioPluginInstance& instance, double levelDbfs)
{
    const auto amplitude = std::pow (10.0, levelDbfs / 20.0);
    std::vector<float> sine ((size_t) (2.0 * rate));

    for (size_t n = 0; n < sine.size(); ++n)
        sine[n] = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) n / rate));

    const auto out = runThrough (instance, sine);
    const auto from = (size_t) rate, length = (size_t) rate;

    const auto bin = [&] (double hz)
    {
        std::complex<double> sum;

        for (size_t n = 0; n < length; ++n)
            sum += (double) out[from + n] * std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * (double) (from + n) / rate);

        return sum * (2.0 / (double) length);
    };

    const auto fundamental = bin (1000.0);
    double mean = 0.0;

    for (size_t n = 0; n < length; ++n)
        mean += out[from + n];

    mean /= (double) length;
    double residual = 0.0;

    for (size_t n = 0; n < length; ++n)
    {
        const auto fitted = mean + std::real (fundamental * std::polar (1.0, juce::MathConstants<double>::twoPi * 1000.0 * (double) (from + n) / rate));
        residual += juce::square (out[from + n] - fitted);
    }

    double harmonics = 0.0;

    for (int h = 2; h <= curveSizes::harmonics && h * 1000.0 < rate / 2.0; ++h)
        harmonics += std::norm (bin (h * 1000.0));

    SineTruth truth;
    const auto fundamentalAmplitude = std::abs (fundamental);
    truth.thdPlusNoisePercent = 100.0 * std::sqrt (residual / (double) length * 2.0) / fundamentalAmplitude;
    truth.thdPercent = 100.0 * std::sqrt (harmonics) / fundamentalAmplitude;
    truth.gainDb = toDb (fundamentalAmplitude / amplitude);
    return truth;
}

/** The level (dBFS) a 1 kHz probe at the generator's default level plays `seconds` after it started: Sine, Level Sweep or Step (4 s periods). */
double probeLevelDbfs (int type, double seconds)
{
    const auto position = std::fmod (std::max (seconds, 0.0), 4.0) / 4.0;

    if (type == 2)
        return -78.0 + 60.0 * position;

    if (type == 7)
        return position < 0.25 ? -54.0 : position < 0.5 ? -18.0
                                     : position < 0.75  ? -36.0
                                                        : -54.0;

    return -18.0;
}

/**
    The target's transfer as a pair of the live view's frames reads it under noise, at each grid
    point (dB): its impulse response (the mean of its first two output channels, as the live view
    takes the output) weighted by how much two 2048-sample Hann frames lined up on it overlap at
    each lag, which is what their cross spectrum over their reference's power holds on average.
    What comes out later than a frame is no frame's transfer: a reverb's tail beyond it, an echo.
    From a fresh instance of its own, so that no other test signal rings on in it.
*/
std::vector<double> transferAsFramesReadIt (juce::AudioPluginInstance& fresh)
{
    constexpr size_t lead = 24000, frame = 2048;
    std::vector<float> click (lead + frame);
    click[lead] = 0.1f;
    fresh.prepareToPlay (rate, blockSize);
    const auto out = target_truth::playBlockByBlock (fresh, click, click.size(), blockSize);

    std::vector<double> hann (frame), weighted (frame);

    for (size_t n = 0; n < frame; ++n)
        hann[n] = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) n / (double) frame);

    double overlapAtZero = 0.0;

    for (const auto w : hann)
        overlapAtZero += w * w;

    for (size_t lag = 0; lag < frame; ++lag)
    {
        double overlap = 0.0;

        for (size_t n = 0; n + lag < frame; ++n)
            overlap += hann[n] * hann[n + lag];

        const auto mono = out.size() > 1 ? 0.5 * (out[0][lead + lag] + out[1][lead + lag]) : (double) out[0][lead + lag];
        weighted[lag] = mono / 0.1 * overlap / overlapAtZero;
    }

    std::vector<double> db;

    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
    {
        const auto hz = std::min (gridFrequencyHz (i), 0.475 * rate);
        double re = 0.0, im = 0.0;

        for (size_t n = 0; n < frame; ++n)
        {
            re += weighted[n] * std::cos (juce::MathConstants<double>::twoPi * hz * (double) n / rate);
            im -= weighted[n] * std::sin (juce::MathConstants<double>::twoPi * hz * (double) n / rate);
        }

        db.push_back (toDb (std::hypot (re, im)));
    }

    return db;
}

/** Each figure as the live view published it over the measured probe: the last shown, and its spread. */
/** The response points a publish shows against the truth at each grid point: how many, the largest error (dB) and where. */
struct PointsAgainstTruth
{
    int shown = 0;
    double worstError = 0.0, worstHz = 0.0;
};

/** Compares each point shown with `truthDb`, noting each one more than `toleranceDb` off. */
PointsAgainstTruth comparePoints (const TraceReportSnapshot& record, const std::vector<double>& truthDb, double toleranceDb, const juce::String& at, const std::function<void (const juce::String&)>& note)
{
    PointsAgainstTruth result;

    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
    {
        if (! std::isfinite (record.magnitudeDb[i]))
            continue;

        ++result.shown;
        const auto error = record.magnitudeDb[i] - truthDb[(size_t) i];

        if (std::abs (error) > std::abs (result.worstError))
            result = { result.shown, error, record.frequencyHz[i] };

        if (std::abs (error) > toleranceDb)
            note (juce::String (record.magnitudeDb[i], 2) + " dB at " + juce::String (record.frequencyHz[i], 1) + " Hz, " + juce::String (error, 2) + " dB off" + at);
    }

    return result;
}

struct Shown
{
    int publishes = 0, shown = 0;
    double first = NAN, last = NAN, low = INFINITY, high = -INFINITY, firstAtSeconds = -1.0;

    void take (double value, double seconds)
    {
        ++publishes;

        if (! std::isfinite (value))
            return;

        if (shown++ == 0)
        {
            first = value;
            firstAtSeconds = seconds;
        }

        last = value;
        low = std::min (low, value);
        high = std::max (high, value);
    }

    juce::String text (int decimals = 2) const
    {
        if (shown == 0)
            return "withheld";

        return juce::String (last, decimals) + " (" + juce::String (low, decimals) + ".." + juce::String (high, decimals) + ", from " + juce::String (firstAtSeconds, 2) + " s, " + juce::String (shown) + "/" + juce::String (publishes) + ")";
    }
};

enum class Figures
{
    pointAndLatency,
    sweptResponse, // the 1 kHz point and the latency, and every point of the response
    distortion,
    latency,
    noiseResponse // the latency, and every point of the response against the transfer as frames read it
};

struct Row
{
    const char* name;
    const char* bundle; // in BRIVOLAN_REAL_TARGETS; nullptr: the fixture's latent build
    Settings settings;
    int beforeType; // the probe played for 6 s before (0: silence); -1: none, the probe from the target's first block
    int type;
    double frequencyHz, seconds;
    Figures figures;
    bool shownByEnd = false; // what the probe measures of this path is shown by the end of its stage
    bool held = true; // false: a fault still open, reported and not asserted
    bool thdShown = true; // false: THD reads not measured (tones too close for the harmonics' products to be told apart)
};
} // namespace

TEST (LiveViewOfRealTargets, EveryPublishedFigureIsTheTargetsOwnOrWithheld)
{
    // Tolerances: a 1 kHz point within 0.5 dB of the direct path's own response, none where the
    // path has no direct sound; under a log sweep every point within 1 dB of the direct path's
    // own response (the impulse response's first 4096 samples, the echo left out); a latency
    // exactly the impulse response's peak, or none; THD and IMD within 10 % of the spectrum's, or
    // "not measured" (never 0 once the tones have played a second); a harmonic or product shown
    // only within 3 dB of its own level; every family's figures shown exactly while its state
    // reads "measured", and a saturator's steady products "measured" by the end. The last of each stage's
    // figures must have been shown where the probe measures it. Under noise, every point within
    // 3 dB of the transfer as the frames read it (transferAsFramesReadIt): what few frames of noise
    // leave of chance error where 90 % of a bin's output is the probe's, and a reverb's ripple
    // between a point's two bins (1.8 dB at most in 30 runs of reverbs after tones and sweeps);
    // none where the last probe's tail or the reverb's own rings on; and a linear path's every
    // point from 40 Hz up by the end, its bass boost ringing longest.
    const Settings wetOnly { { "Dry/Wet", "1" }, { "Time", "500" } };
    constexpr double sweptToleranceDb = 1.0, noiseToleranceDb = 3.0;
    const Row rows[] {
        // The echo overlaps the tones from 160 ms on: a point before it is the direct path's, none after.
        { "ZamDelay dry and wet", "ZamDelay", {}, -1, 1, 1000.0, 4.0, Figures::pointAndLatency },
        { "ZamDelay dry and wet", "ZamDelay", {}, -1, 8, 1000.0, 4.0, Figures::pointAndLatency },
        { "ZamDelay dry and wet", "ZamDelay", {}, 3, 2, 1000.0, 6.0, Figures::pointAndLatency },
        // A sweep's passage reads the direct path, from its very start (whose echo comes back
        // within a bin of the slowest points) and after the echo of the tones before.
        { "ZamDelay dry and wet", "ZamDelay", {}, -1, 3, 1000.0, 5.0, Figures::sweptResponse, true },
        { "ZamDelay dry and wet", "ZamDelay", {}, 8, 3, 1000.0, 5.0, Figures::sweptResponse, true },
        // No direct path. From the target's first block its glide to the delay time lets the onset
        // through; the echo that follows steps the tone's output up from silence, and no point is
        // read of it, nor after silence or a sweep.
        { "ZamDelay wet only", "ZamDelay", wetOnly, -1, 1, 1000.0, 4.0, Figures::pointAndLatency },
        { "ZamDelay wet only", "ZamDelay", wetOnly, -1, 8, 1000.0, 4.0, Figures::pointAndLatency },
        { "ZamDelay wet only", "ZamDelay", wetOnly, 0, 1, 1000.0, 4.0, Figures::pointAndLatency },
        { "ZamDelay wet only", "ZamDelay", wetOnly, 0, 8, 1000.0, 4.0, Figures::pointAndLatency },
        { "ZamDelay wet only", "ZamDelay", wetOnly, 3, 2, 1000.0, 6.0, Figures::pointAndLatency },
        // Products 60 Hz apart are resolved in the hop's frame; 20 Hz apart in the long frame
        // only, which reads no THD: each harmonic of the first tone has its own products 20 Hz away.
        { "ZamAutoSat", "ZamAutoSat", {}, -1, 8, 7000.0, 4.0, Figures::distortion, true },
        { "ZamAutoSat", "ZamAutoSat", {}, -1, 8, 1000.0, 4.0, Figures::distortion, true, true, false },
        // A fuzz's steady products, measured within a 3 s stage. A quantiser's (mono in, stereo
        // out) are reported, not held: faults still open (at 7 kHz its steady products read
        // "withheld: echo" throughout; at 1 kHz a product 66 dB down reads 7 dB high).
        { "SoulForce", "SoulForce", {}, -1, 8, 7000.0, 3.0, Figures::distortion, true },
        { "SoulForce", "SoulForce", {}, -1, 8, 1000.0, 3.0, Figures::distortion, true, true, false },
        { "MaBitcrush", "MaBitcrush", {}, -1, 8, 7000.0, 3.0, Figures::distortion, true, false },
        { "MaBitcrush", "MaBitcrush", {}, -1, 8, 1000.0, 3.0, Figures::distortion, true, false, false },
        { "fixture's latent limiter", nullptr, { { "Model", "Limiter" } }, -1, 6, 1000.0, 10.0, Figures::latency, true },
        { "fixture's latent limiter", nullptr, { { "Model", "Limiter" } }, -1, 3, 1000.0, 8.0, Figures::latency, true },
        // Noise after a tone or a sweep through reverbs whose tail rings on at what played before
        // for seconds, and through the delay, whose echo of it comes out 160 ms on.
        { "MVerb", "MVerb", {}, 1, 5, 1000.0, 3.0, Figures::noiseResponse },
        { "MVerb", "MVerb", {}, 1, 4, 1000.0, 3.0, Figures::noiseResponse },
        { "MVerb", "MVerb", {}, 3, 5, 1000.0, 3.0, Figures::noiseResponse },
        { "MVerb", "MVerb", {}, 8, 5, 1000.0, 3.0, Figures::noiseResponse },
        { "Dragonfly early reflections", "DragonflyEarlyReflections", {}, 1, 5, 1000.0, 3.0, Figures::noiseResponse },
        { "ZamDelay dry and wet", "ZamDelay", {}, 1, 5, 1000.0, 3.0, Figures::noiseResponse },
        { "ZamPhono", "ZamPhono", {}, -1, 4, 1000.0, 3.0, Figures::noiseResponse, true },
    };

    if (! realBundle ("ZamDelay").has_value())
        GTEST_SKIP() << "BRIVOLAN_REAL_TARGETS names no folder of real targets";

    const char* const typeNames[] { "Off", "Sine", "Level Sweep", "Log Sweep", "White Noise", "Pink Noise", "Impulse", "Step", "Two-Tone" };

    for (const auto& row : rows)
    {
        const auto name = ::testing::Message() << row.name << ", " << typeNames[row.type] << " at " << row.frequencyHz << " Hz" << (row.beforeType >= 0 ? juce::String (" after ") + typeNames[row.beforeType] : juce::String());
        const auto bundle = row.bundle != nullptr ? *realBundle (row.bundle) : test_utils::fixtureBundle (test_utils::FixtureBuild::latent);

        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, blockSize);

        if (row.bundle != nullptr)
        {
            juce::String error;
            ASSERT_TRUE (processor.targets().loadTargetFromFile (bundle, error)) << name << ": " << error;

            for (const auto& [parameter, text] : row.settings)
                for (const auto& snapshot : processor.targets().getParameterSnapshots (96))
                    if (snapshot.name == parameter)
                    {
                        ASSERT_TRUE (processor.targets().setParameterFromText (snapshot.index, text)) << name;
                    }
        }
        else
        {
            ASSERT_TRUE (loadFixtureAsTarget (processor, row.settings, test_utils::FixtureBuild::latent)) << name;
        }

        for (const auto& setting : row.settings)
            for (const auto& snapshot : processor.targets().getParameterSnapshots (96))
                if (snapshot.name == setting.first)
                    std::cout << name << ": " << snapshot.name << " = " << snapshot.valueText << "\n";

        auto instance = ownInstance (processor, bundle, row.settings);
        ASSERT_NE (instance, nullptr) << name;
        const auto truth = row.figures == Figures::distortion ? twoToneTruth (*instance, row.frequencyHz) : impulseTruth (*instance);
        std::vector<double> framesReadDb;

        if (row.figures == Figures::noiseResponse)
        {
            auto fresh = ownInstance (processor, bundle, row.settings);
            ASSERT_NE (fresh, nullptr) << name;
            framesReadDb = transferAsFramesReadIt (*fresh);
        }

        setRawParameter (processor, "output_mode", 1.0f); // the probe feeds the target
        setRawParameter (processor, "generator_frequency", (float) row.frequencyHz);
        juce::AudioBuffer<float> buffer (2, blockSize);
        TraceReportSnapshot record;

        const auto play = [&] (double seconds, const std::function<void (double)>& afterPublish)
        {
            test_utils::playPublishing (processor, buffer, seconds, rate, [&] (double played)
                {
                    if (afterPublish == nullptr)
                        return;

                    processor.publishing().copyOut (record);
                    afterPublish (played); });
        };

        if (row.beforeType >= 0)
        {
            setRawParameter (processor, "generator_type", (float) row.beforeType);
            play (6.0, {});
        }

        setRawParameter (processor, "generator_type", (float) row.type);
        const auto point = nearestGridPoint (1000.0);
        Shown pointDb, latency, thd, imd, h2;

        struct Worst
        {
            double error = 0.0, hz = 0.0, seconds = 0.0;
            juce::String text() const { return juce::String (error, 2) + " dB at " + juce::String (hz, 1) + " Hz at " + juce::String (seconds, 2) + " s"; }
        } worstBelow100, worstAbove100, worstUnderNoise;
        auto publishesWithPoints = 0;
        juce::String fault;

        const auto note = [&] (const juce::String& what)
        {
            if (fault.isEmpty())
                fault = what;
        };

        play (row.seconds, [&] (double seconds)
            {
                const auto at = " at " + juce::String (seconds, 2) + " s";
                pointDb.take (record.magnitudeDb[point], seconds);

                if (const auto text = test_utils::stateAndValueDisagreement (record); text.isNotEmpty())
                    note (text + at);
                latency.take (record.latencyState == latencyMeasured ? record.latencySamples : NAN, seconds);

                if (record.latencyState == latencyMeasured && ! (truth.latency.has_value() && record.latencySamples == (float) *truth.latency))
                    note ("latency " + juce::String (record.latencySamples) + at);

                if (row.figures == Figures::noiseResponse)
                {
                    const auto compared = comparePoints (record, framesReadDb, noiseToleranceDb, at, note);

                    if (std::abs (compared.worstError) > std::abs (worstUnderNoise.error))
                        worstUnderNoise = { compared.worstError, compared.worstHz, seconds };

                    publishesWithPoints += compared.shown > 0 ? 1 : 0;
                    return;
                }

                if (std::isfinite (record.magnitudeDb[point]) && ! (truth.pointDb.has_value() && std::abs (record.magnitudeDb[point] - *truth.pointDb) <= 0.5))
                    note ("1 kHz point " + juce::String (record.magnitudeDb[point], 2) + " dB" + at);

                if (row.figures == Figures::sweptResponse)
                {
                    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
                    {
                        if (! std::isfinite (record.magnitudeDb[i]))
                            continue;

                        if (truth.directDb.empty())
                        {
                            note ("a point at " + juce::String (record.frequencyHz[i], 1) + " Hz" + at);
                            continue;
                        }

                        const auto error = record.magnitudeDb[i] - truth.directDb[(size_t) i];
                        auto& worst = record.frequencyHz[i] < 100.0f ? worstBelow100 : worstAbove100;

                        if (std::abs (error) > std::abs (worst.error))
                            worst = { error, record.frequencyHz[i], seconds };

                        if (std::abs (error) > sweptToleranceDb)
                            note (juce::String (error, 2) + " dB off at " + juce::String (record.frequencyHz[i], 1) + " Hz" + at);
                    }
                }

                if (row.figures != Figures::distortion)
                    return;

                thd.take (record.thdPercent, seconds);
                imd.take (record.imdPercent, seconds);
                h2.take (record.harmonicDisplayDb[1] > floorDb ? record.harmonicDisplayDb[1] : NAN, seconds);

                if ((seconds > 1.0 && record.thdPercent == 0.0f) || (std::isfinite (record.thdPercent) && std::abs (record.thdPercent - truth.thdPercent) > 0.1 * truth.thdPercent))
                    note ("THD " + juce::String (record.thdPercent, 3) + " %" + at);

                if ((seconds > 1.0 && record.imdPercent == 0.0f) || (std::isfinite (record.imdPercent) && std::abs (record.imdPercent - truth.imdPercent) > 0.1 * truth.imdPercent))
                    note ("IMD " + juce::String (record.imdPercent, 3) + " %" + at);

                if (record.harmonicDisplayDb[1] > floorDb && std::abs (record.harmonicDisplayDb[1] - truth.h2Db) > 3.0)
                    note ("H2 " + juce::String (record.harmonicDisplayDb[1], 1) + " dB" + at);

                for (int p = 0; p < curveSizes::imdProducts; ++p)
                    if (record.imdLevelDb[p] > floorDb && std::abs (record.imdLevelDb[p] - truth.productsDb[(size_t) p].second) > 3.0)
                        note ("product at " + juce::String (record.imdFrequencyHz[p], 0) + " Hz " + juce::String (record.imdLevelDb[p], 1) + " dB" + at); });

        // What the probe measures has been shown by the end.
        if (row.shownByEnd && (row.figures == Figures::pointAndLatency || row.figures == Figures::sweptResponse) && ! std::isfinite (record.magnitudeDb[point]))
            note ("no 1 kHz point by the end");

        if (row.shownByEnd && row.figures == Figures::distortion && ! ((std::isfinite (record.thdPercent) || ! row.thdShown) && std::isfinite (record.imdPercent)))
            note ("no THD or IMD by the end");

        // Steady products read "measured", not withheld as an echo.
        if (row.shownByEnd && row.figures == Figures::distortion && record.productsState != liveFigureMeasured)
            note (juce::String ("products ") + liveFigureReadingName (record.productsState) + " at the end");

        if (row.shownByEnd && row.figures == Figures::latency && record.latencyState != latencyMeasured)
            note ("no latency by the end");

        for (int i = 0; i < curveSizes::frequencyGrid && row.shownByEnd && row.figures == Figures::noiseResponse; ++i)
            if (record.frequencyHz[i] >= 40.0f && ! std::isfinite (record.magnitudeDb[i]))
                note ("no point at " + juce::String (record.frequencyHz[i], 1) + " Hz by the end");

        std::cout << name << ":\n  1 kHz point " << pointDb.text() << ", truth " << (truth.pointDb ? juce::String (*truth.pointDb, 2) : juce::String ("none"))
                  << " (steady sine " << juce::String (truth.steadyDb, 2) << ")\n  latency " << latency.text (0) << ", truth " << (truth.latency ? juce::String (*truth.latency) : juce::String ("none")) << "\n";

        if (row.figures == Figures::sweptResponse)
        {
            const auto shownAtEnd = std::count_if (std::begin (record.magnitudeDb), std::end (record.magnitudeDb), [] (float db)
                { return std::isfinite (db); });
            Worst last;

            for (int i = 0; i < (int) truth.directDb.size(); ++i)
                if (std::isfinite (record.magnitudeDb[i]) && std::abs (record.magnitudeDb[i] - truth.directDb[(size_t) i]) > std::abs (last.error))
                    last = { record.magnitudeDb[i] - truth.directDb[(size_t) i], record.frequencyHz[i], row.seconds };

            std::cout << "  every point: the largest error below 100 Hz " << worstBelow100.text() << ", above " << worstAbove100.text() << "; " << shownAtEnd << " points shown at the end, the largest error there " << last.text() << "\n";
        }

        if (row.figures == Figures::noiseResponse)
            std::cout << "  points shown in " << publishesWithPoints << " publishes, the largest error " << worstUnderNoise.text() << "; response " << liveFigureReadingName (record.responseState) << " at the end\n";

        if (row.figures == Figures::distortion)
        {
            std::cout << "  states at the end: distortion " << liveFigureReadingName (record.distortionState) << ", products " << liveFigureReadingName (record.productsState) << "\n";
            std::cout << "  THD % " << thd.text (3) << ", truth " << juce::String (truth.thdPercent, 3) << "\n  IMD % " << imd.text (3) << ", truth " << juce::String (truth.imdPercent, 3)
                      << "\n  H2 dB " << h2.text (1) << ", truth " << juce::String (truth.h2Db, 1) << "\n  products (shown / truth dB):";

            for (int p = 0; p < curveSizes::imdProducts; ++p)
                std::cout << " " << juce::String (truth.productsDb[(size_t) p].first, 0) << " Hz " << juce::String (record.imdLevelDb[p], 1) << "/" << juce::String (truth.productsDb[(size_t) p].second, 1);

            std::cout << "\n";
        }

        if (! fault.isEmpty())
            std::cout << "  first fault: " << fault << "\n";

        if (row.held)
        {
            EXPECT_TRUE (fault.isEmpty()) << name << ": " << fault;
        }
    }
}

TEST (LiveViewOfRealTargets, ALevelSweepsCurvePointsAreTheTargetsGainAtEachLevel)
{
    // A Level Sweep from a fresh instance, after a log sweep that places the latency: each
    // level-curve point published at any time, at three input levels, against the target's own
    // gain there, measured here with a steady 1 kHz sine through a second instance (its crest
    // out over its crest in, as the curve's followers read levels). A memoryless saturator, the
    // fixture's latent limiter below its ceiling, and a tube compressor when its instance is not
    // stuck (half of them are: a steady -3 dBFS out at any level and in silence), reported only:
    // a sweep rising 20 dB a second meets its release, which a steady sine does not.
    const struct
    {
        const char* name;
        const char* bundle; // in BRIVOLAN_REAL_TARGETS; nullptr: the fixture's latent build
        Settings settings;
        double toleranceDb; // the gain's change across a bin, and the followers' ripple
        bool held;
    } rows[] {
        { "ZamAutoSat", "ZamAutoSat", {}, 0.1, true },
        { "fixture's latent limiter", nullptr, { { "Model", "Limiter" } }, 0.1, true },
        { "ZamChild670", "ZamChild670", {}, 0.5, false },
    };

    if (! realBundle ("ZamAutoSat").has_value())
        GTEST_SKIP() << "BRIVOLAN_REAL_TARGETS names no folder of real targets";

    const int bins[] { 15, 39, 63 }; // -59.7, -39.2 and -20.3 dBFS

    for (const auto& row : rows)
    {
        const auto bundle = row.bundle != nullptr ? *realBundle (row.bundle) : test_utils::fixtureBundle (test_utils::FixtureBuild::latent);
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, blockSize);

        if (row.bundle != nullptr)
        {
            juce::String error;
            ASSERT_TRUE (processor.targets().loadTargetFromFile (bundle, error)) << row.name << ": " << error;
        }
        else
        {
            ASSERT_TRUE (loadFixtureAsTarget (processor, row.settings, test_utils::FixtureBuild::latent)) << row.name;
        }

        auto instance = ownInstance (processor, bundle, row.settings);
        ASSERT_NE (instance, nullptr) << row.name;
        instance->prepareToPlay (rate, blockSize);

        // The target's own gain at each bin's level: the crests of the last second of 2 s of sine.
        const auto silentOut = runThrough (*instance, std::vector<float> ((size_t) rate));

        if (std::any_of (silentOut.begin(), silentOut.end(), [] (float x)
                { return std::abs (x) > 0.1f; }))
        {
            std::cout << row.name << ": this instance is stuck (output in silence), not measured\n";
            continue;
        }

        double truthDb[3];

        for (int k = 0; k < 3; ++k)
        {
            const auto amplitude = std::pow (10.0, levelMaths::levelCurveInputDb (bins[k]) / 20.0);
            std::vector<float> sine ((size_t) (2.0 * rate));

            for (size_t n = 0; n < sine.size(); ++n)
                sine[n] = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) n / rate));

            const auto out = runThrough (*instance, sine);
            auto crest = 0.0f;

            for (auto n = (size_t) rate; n < sine.size(); ++n)
                crest = std::max (crest, std::abs (out[n]));

            truthDb[k] = toDb (crest / amplitude);
        }

        setRawParameter (processor, "output_mode", 1.0f); // the probe feeds the target
        setRawParameter (processor, "generator_sweep_seconds", 3.0f);
        juce::AudioBuffer<float> buffer (2, blockSize);
        TraceReportSnapshot record;
        double shownDb[3] { NAN, NAN, NAN }, worstDb[3] { 0.0, 0.0, 0.0 };

        for (const auto type : { 3, 2 })
        {
            setRawParameter (processor, "generator_type", (float) type);

            test_utils::playPublishing (processor, buffer, 4.0, rate, [&] (double)
                {
                    processor.publishing().copyOut (record);

                    for (int k = 0; k < 3; ++k)
                    {
                        if (! (record.levelCurveCoverage[bins[k]] >= levelCurveCoveredWeight))
                            continue;

                        shownDb[k] = record.levelCurveOutputDb[bins[k]] - record.levelCurveInputDb[bins[k]];

                        if (std::abs (shownDb[k] - truthDb[k]) > std::abs (worstDb[k]))
                            worstDb[k] = shownDb[k] - truthDb[k];
                    } });
        }

        for (int k = 0; k < 3; ++k)
        {
            std::cout << row.name << " at " << juce::String (levelMaths::levelCurveInputDb (bins[k]), 1) << " dBFS: shown " << juce::String (shownDb[k], 2) << " dB gain (worst "
                      << juce::String (worstDb[k], 2) << " dB off), steady sine " << juce::String (truthDb[k], 2) << " dB\n";

            if (row.held)
            {
                EXPECT_TRUE (std::isfinite (shownDb[k])) << row.name << " at bin " << bins[k] << ": no point";
                EXPECT_LE (std::abs (worstDb[k]), row.toleranceDb) << row.name << " at bin " << bins[k];
            }
        }
    }
}

TEST (LiveViewOfRealTargets, TheResponseShowsWithinASecondOfAProbeWhoseFramesHoldTheDirectPath)
{
    // A fresh instance, each row's probes in turn; a stage `idle` plays in the default set-up (Pass
    // Through: the target hears the host's silence while the reference is the sweep). Under each
    // stage that is not idle, the response shows within 1 s where the probe's frames hold the
    // direct path (a sweep's passage always; a tone only where no echo has been heard), and every
    // point shown is the direct path's own (the test's impulse response of a second instance,
    // its first 4096 samples): within 1 dB under a sweep, 0.5 dB at a tone's 1 kHz; a latency
    // exactly its peak, or none.
    struct Stage
    {
        int type; // -1: idle in the default set-up
        double seconds;
        bool showsWithinASecond;
    };

    struct Row
    {
        const char* name;
        const char* bundle;
        std::vector<Stage> stages;
    };

    const Row rows[] {
        // A flat EQ idle, then its sweep untouched, then tones and the sweep again.
        { "3BandEQ flat", "3BandEQ", { { -1, 2.0, false }, { 3, 4.0, true }, { 1, 2.0, true }, { 2, 2.0, true }, { 3, 3.0, true } } },
        // A saturator whose idle output is about -120 dBFS.
        { "ZamAutoSat", "ZamAutoSat", { { -1, 2.0, false }, { 3, 4.0, true }, { 1, 2.0, true } } },
        // The delay's echo (dry and wet) is heard under the Sine; the sweep that follows reads the
        // direct path from its passage, withheld for nothing.
        { "ZamDelay dry and wet", "ZamDelay", { { 1, 3.0, false }, { 3, 5.0, true }, { -1, 2.0, false }, { 3, 4.0, true } } },
    };

    if (! realBundle ("ZamDelay").has_value())
        GTEST_SKIP() << "BRIVOLAN_REAL_TARGETS names no folder of real targets";

    const char* const typeNames[] { "Off", "Sine", "Level Sweep", "Log Sweep", "White Noise", "Pink Noise", "Impulse", "Step", "Two-Tone" };

    for (const auto& row : rows)
    {
        const auto bundle = *realBundle (row.bundle);
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, blockSize);
        juce::String error;
        ASSERT_TRUE (processor.targets().loadTargetFromFile (bundle, error)) << row.name << ": " << error;
        auto instance = ownInstance (processor, bundle, {});
        ASSERT_NE (instance, nullptr) << row.name;
        const auto truth = impulseTruth (*instance);
        ASSERT_TRUE (truth.pointDb.has_value() && truth.latency.has_value()) << row.name;

        juce::AudioBuffer<float> buffer (2, blockSize);
        TraceReportSnapshot record;
        const auto point = nearestGridPoint (1000.0);
        juce::String fault;

        const auto note = [&fault] (const juce::String& what)
        {
            if (fault.isEmpty())
                fault = what;
        };

        for (const auto& stage : row.stages)
        {
            setRawParameter (processor, "output_mode", stage.type < 0 ? 0.0f : 1.0f);

            if (stage.type >= 0)
                setRawParameter (processor, "generator_type", (float) stage.type);

            const auto stageName = juce::String (stage.type < 0 ? "idle" : typeNames[stage.type]) + " at stage " + juce::String (&stage - row.stages.data() + 1);
            auto firstShown = -1.0;

            test_utils::playPublishing (processor, buffer, stage.seconds, rate, [&] (double seconds)
                {
                    processor.publishing().copyOut (record);
                    const auto at = " under " + stageName + " at " + juce::String (seconds, 2) + " s";

                    if (record.latencyState == latencyMeasured && record.latencySamples != (float) *truth.latency)
                        note ("latency " + juce::String (record.latencySamples) + at);

                    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
                    {
                        if (! std::isfinite (record.magnitudeDb[i]))
                            continue;

                        if (firstShown < 0.0)
                            firstShown = seconds;

                        const auto tone = stage.type == 1 || stage.type == 2;
                        const auto truthDb = tone ? *truth.pointDb : truth.directDb[(size_t) i];

                        if (tone && i != point)
                            note ("a tone's point at " + juce::String (record.frequencyHz[i], 1) + " Hz" + at);
                        else if (std::abs (record.magnitudeDb[i] - truthDb) > (tone ? 0.5 : 1.0))
                            note (juce::String (record.magnitudeDb[i] - truthDb, 2) + " dB off at " + juce::String (record.frequencyHz[i], 1) + " Hz" + at);
                    } });

            std::cout << row.name << ", " << stageName << ": the response first shown at " << firstShown << " s, state at the end " << liveFigureReadingNames[(size_t) record.responseState] << "\n";

            if (stage.showsWithinASecond && ! (firstShown >= 0.0 && firstShown <= 1.0))
                note ("the response first shown at " + juce::String (firstShown, 2) + " s under " + stageName);
        }

        EXPECT_TRUE (fault.isEmpty()) << row.name << ": " << fault;
    }
}

TEST (LiveViewOfRealTargets, TheHostsMusicThroughALinearTargetReadsNoDistortion)
{
    // Linear targets under the host's own signal (chords over a bass, a little noise): music is no
    // one tone, and a linear path has no distortion to read, so at every publish the distortion
    // family is not "measured", every family's figures show exactly while its state reads
    // "measured", and every point of the response shown lies within 3 dB of the transfer as the
    // frames read it (transferAsFramesReadIt; under a reverb, what its tail adds to a point's bins
    // shows none). A graphic EQ's band at +6 dB, its response near the band also printed against
    // the target's own impulse response; a reverb.
    const struct
    {
        const char* name;
        const char* bundle;
        Settings settings;
        double bandHz; // printed within a third of an octave of it; 0: none
    } rows[] {
        { "ZamGEQ31 +6 dB at 1257 Hz", "ZamGEQ31", { { "1257Hz", "6" } }, 1257.0 },
        { "MVerb", "MVerb", {}, 0.0 },
    };
    constexpr double toleranceDb = 3.0;

    if (! realBundle ("ZamGEQ31").has_value())
        GTEST_SKIP() << "BRIVOLAN_REAL_TARGETS names no folder of real targets";

    for (const auto& row : rows)
    {
        const auto bundle = *realBundle (row.bundle);
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, blockSize);
        juce::String error;
        ASSERT_TRUE (processor.targets().loadTargetFromFile (bundle, error)) << row.name << ": " << error;

        for (const auto& [parameter, text] : row.settings)
            for (const auto& snapshot : processor.targets().getParameterSnapshots (96))
                if (snapshot.name == parameter)
                {
                    ASSERT_TRUE (processor.targets().setParameterFromText (snapshot.index, text)) << row.name;
                }

        auto instance = ownInstance (processor, bundle, row.settings);
        auto fresh = ownInstance (processor, bundle, row.settings);
        ASSERT_TRUE (instance != nullptr && fresh != nullptr) << row.name;
        const auto truth = impulseTruth (*instance);
        ASSERT_EQ ((int) truth.directDb.size(), curveSizes::frequencyGrid) << row.name;
        const auto framesReadDb = transferAsFramesReadIt (*fresh);

        setRawParameter (processor, "output_mode", 0.0f); // the host's signal passes through the target
        setRawParameter (processor, "generator_type", 0.0f);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (11);
        TraceReportSnapshot record;
        juce::String fault;
        auto publishes = 0, publishesWithPoints = 0;
        double worstError = 0.0, worstHz = 0.0, worstFromFrames = 0.0;

        const auto note = [&fault] (const juce::String& what)
        {
            if (fault.isEmpty())
                fault = what;
        };

        for (juce::int64 played = 0; played < (juce::int64) (8.0 * rate); played += blockSize)
        {
            const auto published = processor.publishing().getPublishCount();
            test_utils::fillWithMusic (buffer, played, rate, random);
            processor.processBlock (buffer, midi);

            if (processor.publishing().getPublishCount() == published)
                continue;

            ++publishes;
            processor.publishing().copyOut (record);
            const auto at = " at " + juce::String ((double) (played + blockSize) / rate, 2) + " s";

            if (const auto text = test_utils::stateAndValueDisagreement (record); text.isNotEmpty())
                note (text + at);

            if (record.distortionState == liveFigureMeasured)
                note ("THD " + juce::String (record.thdPercent, 3) + " %, THD+N " + juce::String (record.thdPlusNoisePercent, 3) + " % measured" + at);

            const auto fromFrames = comparePoints (record, framesReadDb, toleranceDb, at, note);
            worstFromFrames = std::abs (fromFrames.worstError) > std::abs (worstFromFrames) ? fromFrames.worstError : worstFromFrames;

            for (int i = 0; i < curveSizes::frequencyGrid && row.bandHz > 0.0; ++i)
            {
                if (std::isfinite (record.magnitudeDb[i]) && std::abs (std::log2 (record.frequencyHz[i] / row.bandHz)) <= 1.0 / 3.0 && std::abs (record.magnitudeDb[i] - truth.directDb[(size_t) i]) > std::abs (worstError))
                {
                    worstError = record.magnitudeDb[i] - truth.directDb[(size_t) i];
                    worstHz = record.frequencyHz[i];
                }
            }

            publishesWithPoints += fromFrames.shown > 0 ? 1 : 0;
        }

        std::cout << row.name << " under music: " << publishes << " publishes, " << publishesWithPoints << " with points of the response, the largest error "
                  << juce::String (worstFromFrames, 2) << " dB; response " << liveFigureReadingName (record.responseState) << " at the end\n";

        if (row.bandHz > 0.0)
            std::cout << "  within a third of an octave of the band, the largest error from the impulse response " << juce::String (worstError, 2) << " dB at " << juce::String (worstHz, 1) << " Hz\n";

        EXPECT_GT (publishes, 0) << row.name;
        EXPECT_TRUE (fault.isEmpty()) << row.name << ": " << fault;
    }
}
TEST (LiveViewOfRealTargets, ATonesDistortionShownIsTheSteadyTonesAndALevelChangeRestartsIt)
{
    // A fresh instance, each row's probes in turn at 1 kHz. At every publish where the distortion
    // family reads "measured", THD and THD+N are the steady tone's at the level playing (as the
    // last two hops' frames hold it), measured here through a second instance: a second of a
    // steady sine at that level, its fundamental and DC fitted out (the residual is THD+N) and
    // harmonics 2..10 read at their exact bins (THD); within max (0.05 % abs, 20 % rel) for THD+N
    // and max (0.01 % abs, 20 % rel) for THD. A linear path's truth is its noise floor at any
    // level: what it shows is held to that bound (a delay's echo read as distortion is far above
    // it). Under a level sweep a shown figure is the truth at a level the last 0.2 s played. A
    // Sine stage ends with its distortion "measured" where the row says so, and the 1 kHz point
    // lies within 0.5 dB of a linear path's impulse response (a band's own) or of a nonlinear
    // one's steady-sine gain.
    struct Stage
    {
        int type;
        double seconds;
    };

    struct Row
    {
        const char* name;
        const char* bundle;
        Settings settings;
        std::vector<Stage> stages;
        bool linear; // the truth is the noise floor at any level
        double linearBoundPercent; // THD+N above the truth a linear path may show
        bool measuredBySineEnd;
    };

    const std::vector<std::vector<Stage>> toneOrders { { { 1, 3.0 } }, { { 2, 5.0 } }, { { 7, 5.0 } }, { { 2, 3.0 }, { 1, 3.0 } }, { { 7, 3.0 }, { 1, 3.0 } }, { { 3, 2.0 }, { 1, 3.0 } } };
    const Settings band { { "999Hz", "6" } };
    const Settings skirt { { "1257Hz", "6" } };
    std::vector<Row> rows;

    for (const auto& order : toneOrders)
    {
        rows.push_back ({ "ZamGEQ31 flat", "ZamGEQ31", {}, order, true, 0.05, true });
        rows.push_back ({ "ZamGEQ31 999 Hz band +6 dB", "ZamGEQ31", band, order, true, 0.05, true });
        rows.push_back ({ "ZamGEQ31 1257 Hz band +6 dB", "ZamGEQ31", skirt, order, true, 0.05, true });
        rows.push_back ({ "ZamAutoSat", "ZamAutoSat", {}, order, false, 0.0, true });
        rows.push_back ({ "SoulForce", "SoulForce", {}, order, false, 0.0, true });
        rows.push_back ({ "MaBitcrush", "MaBitcrush", {}, order, false, 0.0, true });
    }

    // The delay's dry path (and its echo): a tone after a sweep shows no echo as distortion.
    rows.push_back ({ "ZamDelay dry and wet", "ZamDelay", {}, { { 3, 2.0 }, { 1, 3.0 } }, true, 0.1, false });
    rows.push_back ({ "ZamDelay 500 ms, dry and wet", "ZamDelay", { { "Time", "500" } }, { { 3, 2.0 }, { 1, 3.0 } }, true, 0.1, false });

    if (! realBundle ("ZamGEQ31").has_value())
        GTEST_SKIP() << "BRIVOLAN_REAL_TARGETS names no folder of real targets";

    const char* const typeNames[] { "Off", "Sine", "Level Sweep", "Log Sweep", "White Noise", "Pink Noise", "Impulse", "Step", "Two-Tone" };

    for (const auto& row : rows)
    {
        auto name = juce::String (row.name) + ",";

        for (const auto& stage : row.stages)
            name << " " << typeNames[stage.type];

        const auto bundle = *realBundle (row.bundle);
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, blockSize);
        ASSERT_TRUE (target_truth::loadAsPluginA (processor, bundle, row.settings)) << name;
        auto instance = ownInstance (processor, bundle, row.settings);
        ASSERT_NE (instance, nullptr) << name;
        instance->prepareToPlay (rate, blockSize);
        const auto response = impulseTruth (*instance);
        // A linear path's truth at the probe's level; a nonlinear one's every 3 dB the probes play.
        std::vector<SineTruth> truths;

        for (auto db = row.linear ? -18.0 : -78.0; db <= -18.0; db += 3.0)
        {
            instance->reset();
            truths.push_back (steadySineTruth (*instance, db));
        }

        const auto truthAt = [&truths] (double db)
        {
            const auto position = juce::jlimit (0.0, (double) truths.size() - 1.0, (db + 78.0) / 3.0);
            const auto below = (size_t) std::floor (position);
            const auto above = std::min (below + 1, truths.size() - 1);
            const auto share = position - (double) below;
            SineTruth truth;
            truth.thdPercent = truths[below].thdPercent + share * (truths[above].thdPercent - truths[below].thdPercent);
            truth.thdPlusNoisePercent = truths[below].thdPlusNoisePercent + share * (truths[above].thdPlusNoisePercent - truths[below].thdPlusNoisePercent);
            return truth;
        };

        setRawParameter (processor, "output_mode", 1.0f); // the probe feeds the target
        setRawParameter (processor, "generator_frequency", 1000.0f);
        juce::AudioBuffer<float> buffer (2, blockSize);
        TraceReportSnapshot record;
        const auto point = nearestGridPoint (1000.0);
        juce::String fault;
        auto off = 0; // publishes showing what is not the steady tone's
        auto lastOff = -1.0;

        const auto note = [&fault] (const juce::String& what)
        {
            if (fault.isEmpty())
                fault = what;
        };

        for (const auto& stage : row.stages)
        {
            setRawParameter (processor, "generator_type", (float) stage.type);
            const auto stageName = juce::String (typeNames[stage.type]) + " at stage " + juce::String (&stage - row.stages.data() + 1);
            Shown thdPlusNoise, thd, pointDb;
            auto played = 0.0;

            test_utils::playPublishing (processor, buffer, stage.seconds, rate, [&] (double seconds)
                {
                    played = seconds;
                    processor.publishing().copyOut (record);
                    const auto at = " under " + stageName + " at " + juce::String (seconds, 3) + " s";

                    if (const auto text = test_utils::stateAndValueDisagreement (record); text.isNotEmpty())
                        note (text + at);

                    // A linear path's point is its impulse response's; a nonlinear one's, the steady sine's gain.
                    const auto pointTruth = row.linear ? response.pointDb : std::optional<double> (truths.back().gainDb);

                    pointDb.take (record.magnitudeDb[point], seconds);

                    if (stage.type == 1 && std::isfinite (record.magnitudeDb[point]) && ! (pointTruth.has_value() && std::abs (record.magnitudeDb[point] - *pointTruth) <= 0.5))
                        note ("1 kHz point " + juce::String (record.magnitudeDb[point], 2) + " dB" + at);

                    if (record.distortionState != liveFigureMeasured)
                        return;

                    thdPlusNoise.take (record.thdPlusNoisePercent, seconds);
                    thd.take (record.thdPercent, seconds);
                    const auto shown = juce::String (record.thdPlusNoisePercent, 4) + " % THD+N, " + juce::String (record.thdPercent, 4) + " % THD";

                    if (row.linear)
                    {
                        if (! (record.thdPlusNoisePercent <= truths.back().thdPlusNoisePercent + row.linearBoundPercent && record.thdPercent <= truths.back().thdPercent + 0.01))
                        {
                            note (shown + " measured" + at);
                            ++off;
                        }

                        return;
                    }

                    // The levels the frames may hold: those the probe played over the last two hops,
                    // or over the 0.2 s a level sweep's averaged reading spans (3 dB of its glide).
                    const auto matches = [&] (const SineTruth& truth)
                    {
                        return std::abs (record.thdPlusNoisePercent - truth.thdPlusNoisePercent) <= std::max (0.05, 0.2 * truth.thdPlusNoisePercent)
                               && std::abs (record.thdPercent - truth.thdPercent) <= std::max (0.01, 0.2 * truth.thdPercent);
                    };
                    const auto span = stage.type == 2 ? 0.2 : 2.0 * hopSizes::hop / rate;
                    auto matched = false;

                    for (auto back = 0.0; back <= span + 1.0e-9 && ! matched; back += span / 8.0)
                        matched = matches (truthAt (probeLevelDbfs (stage.type, seconds - back)));

                    if (! matched)
                    {
                        note (shown + " measured" + at);
                        lastOff = seconds;
                        ++off;
                    } });

            std::cout << name << ", " << stageName << ": THD+N % " << thdPlusNoise.text (4) << ", THD % " << thd.text (4) << "; truth at -18 dBFS THD+N "
                      << juce::String (truths.back().thdPlusNoisePercent, 4) << " %, THD " << juce::String (truths.back().thdPercent, 4) << " %; 1 kHz point dB " << pointDb.text()
                      << ", impulse response " << (response.pointDb ? juce::String (*response.pointDb, 2) : juce::String ("none")) << ", steady sine " << juce::String (truths.back().gainDb, 2) << "\n";

            if (stage.type == 1 && row.measuredBySineEnd && record.distortionState != liveFigureMeasured)
                note (juce::String ("distortion ") + liveFigureReadingName (record.distortionState) + " at the end of " + stageName + " (" + juce::String (played, 2) + " s)");

            // A linear path's point at the tone (the band's) is shown by then too.
            if (stage.type == 1 && row.linear && row.measuredBySineEnd && ! std::isfinite (record.magnitudeDb[point]))
                note ("no 1 kHz point at the end of " + stageName);
        }

        if (! fault.isEmpty())
            std::cout << "  first fault: " << fault << "; " << off << " publishes off the truth, the last at " << juce::String (lastOff, 2) << " s\n";

        EXPECT_TRUE (fault.isEmpty()) << name << ": " << fault;
    }
}
TEST (LiveViewOfRealTargets, ALevelChangeUnderTwoTonesRestartsTheProducts)
{
    // Two tones at -18 dBFS for 2 s, then the generator's level turned to -30 dBFS for 2 s, through
    // a memoryless saturator and a fuzz: at every publish where the products read "measured", IMD
    // lies within 10 % of the truth at a level the last two hops played (the test's own long
    // spectrum of the same two tones through a second instance at each level), whether the hop's
    // frame reads the products (7 kHz and 60 Hz) or the long span does (1 kHz and 20 Hz); and
    // both stages end with the products "measured".
    const struct
    {
        const char* bundle;
        double frequencyHz;
    } rows[] { { "ZamAutoSat", 7000.0 }, { "ZamAutoSat", 1000.0 }, { "SoulForce", 7000.0 }, { "SoulForce", 1000.0 } };

    if (! realBundle ("ZamAutoSat").has_value())
        GTEST_SKIP() << "BRIVOLAN_REAL_TARGETS names no folder of real targets";

    constexpr double levelsDb[] { -18.0, -30.0 };

    for (const auto& row : rows)
    {
        const auto name = juce::String (row.bundle) + ", Two-Tone at " + juce::String (row.frequencyHz, 0) + " Hz";
        const auto bundle = *realBundle (row.bundle);
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, blockSize);
        ASSERT_TRUE (target_truth::loadAsPluginA (processor, bundle, {})) << name;
        auto instance = ownInstance (processor, bundle, {});
        ASSERT_NE (instance, nullptr) << name;
        instance->prepareToPlay (rate, blockSize);
        Truth truths[2];

        for (int k = 0; k < 2; ++k)
        {
            instance->reset();
            truths[k] = twoToneTruth (*instance, row.frequencyHz, std::pow (10.0, levelsDb[k] / 20.0));
        }

        setRawParameter (processor, "output_mode", 1.0f); // the probe feeds the target
        setRawParameter (processor, "generator_frequency", (float) row.frequencyHz);
        setRawParameter (processor, "generator_type", 8.0f);
        juce::AudioBuffer<float> buffer (2, blockSize);
        TraceReportSnapshot record;
        juce::String fault;
        auto off = 0;

        for (int k = 0; k < 2; ++k)
        {
            setRawParameter (processor, "generator_level_db", (float) levelsDb[k]);
            Shown imd;

            test_utils::playPublishing (processor, buffer, 2.0, rate, [&] (double seconds)
                {
                    processor.publishing().copyOut (record);
                    const auto at = " at " + juce::String (levelsDb[k], 0) + " dBFS, " + juce::String (seconds, 3) + " s";

                    if (const auto text = test_utils::stateAndValueDisagreement (record); text.isNotEmpty() && fault.isEmpty())
                        fault = text + at;

                    if (record.productsState != liveFigureMeasured)
                        return;

                    imd.take (record.imdPercent, seconds);
                    const auto within = [&] (const Truth& truth)
                    { return std::abs (record.imdPercent - truth.imdPercent) <= 0.1 * truth.imdPercent; };
                    const auto earlier = k == 1 && seconds <= 2.0 * hopSizes::hop / rate ? &truths[0] : &truths[k];

                    if (! (within (truths[k]) || within (*earlier)))
                    {
                        ++off;

                        if (fault.isEmpty())
                            fault = "IMD " + juce::String (record.imdPercent, 3) + " %" + at;
                    } });

            std::cout << name << " at " << levelsDb[k] << " dBFS: IMD % " << imd.text (3) << ", truth " << juce::String (truths[k].imdPercent, 3) << ", products " << liveFigureReadingName (record.productsState) << " at the end\n";

            if (record.productsState != liveFigureMeasured && fault.isEmpty())
                fault = juce::String ("products ") + liveFigureReadingName (record.productsState) + " at the end of " + juce::String (levelsDb[k], 0) + " dBFS";
        }

        if (! fault.isEmpty())
            std::cout << "  first fault: " << fault << "; " << off << " publishes off the truth\n";

        EXPECT_TRUE (fault.isEmpty()) << name << ": " << fault;
    }
}
} // namespace live_view_of_real_targets_test
