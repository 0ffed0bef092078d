// An EQ's figures against the truth of the target itself. Each target is traced as the runner
// traces it (loaded as plug-in A through the real VST3 path, the EQ program rendered at 48 kHz);
// apart from that, a second instance made by JUCE's VST3 hosting with the same parameter values
// gives its impulse response, whose spectrum this test takes by its own FFT at 0.046 Hz spacing,
// or plays steady sines (a dynamic band, whose gain follows the level). The fixture's bands
// always run; real EQs run when BRIVOLAN_REAL_TARGETS names a folder of their VST3 bundles.
#include "FixtureTraceRoad.h"
#include "TargetTracedAndPlayedApart.h"

#include "FixtureModels.h"
#include "processor/BrivolanAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>

namespace eq_figures_truth_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double pi = juce::MathConstants<double>::pi;
constexpr double depthToleranceDb = 0.3;
constexpr double delayTolerance = 0.1; // of the true delay
constexpr double delayFloorMs = 1.5 * 1000.0 / rate; // where the true delay is near 0: a sample and a half

using Settings = target_truth::Settings;

struct EqTarget
{
    const char* name;
    const char* bundle; // in BRIVOLAN_REAL_TARGETS; empty: the fixture
    Settings settings;
    int focus = traceFocusEq;
    bool levelDependent = false; // a dynamic band: its truth is the steady sine's at the sweep's level
    std::function<std::complex<double> (double hz)> closedForm = nullptr; // else the recorded impulse response
    test_utils::FixtureBuild build = test_utils::FixtureBuild::stereo; // the fixture's layout
    bool probesResolve = true; // false: a band narrower than the noise's and the sweep's windows resolve
};

/**
    ZamPhono's default as its source sets it out: the RIAA playback curve (3180, 318 and 75 us)
    by the bilinear transform without pre-warping, 0 dB at 1 kHz, then a Butterworth low-pass
    (Q 0.707) at min (0.45 x rate, 21 kHz). A second instance of it that this test makes plays
    another curve until the host that traces it has set it up, so the truth is this closed form.
*/
std::complex<double> riaaPlayback (double hz)
{
    const auto s = [] (double f)
    {
        const auto z = std::polar (1.0, 2.0 * pi * f / rate);
        return 2.0 * rate * (1.0 - 1.0 / z) / (1.0 + 1.0 / z);
    };
    const auto riaa = [&s] (double f)
    { return (1.0 + s (f) * 318.0e-6) / ((1.0 + s (f) * 3180.0e-6) * (1.0 + s (f) * 75.0e-6)); };
    const auto corner = 2.0 * rate * std::tan (pi * std::min (0.45 * rate, 21000.0) / rate);
    const auto lowPass = corner * corner / (s (hz) * s (hz) + std::sqrt (2.0) * corner * s (hz) + corner * corner);
    return riaa (hz) / std::abs (riaa (1000.0)) * lowPass;
}

void PrintTo (const EqTarget& target, std::ostream* out)
{
    *out << target.name;
}

/** The report of a trace of the target at its settings. */
juce::var traceEq (const juce::File& bundle, const EqTarget& target)
{
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (rate, blockSize);

    if (! target_truth::loadAsPluginA (processor, bundle, target.settings))
        return {};

    return target_truth::traceAsGenerator (processor, target.focus)->reportJson;
}

/** A second instance of the bundle, made by JUCE's VST3 hosting alone, its parameters set from the same texts, prepared. */
std::unique_ptr<juce::AudioPluginInstance> ownInstance (const juce::File& bundle, const Settings& settings)
{
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat format;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found.getFirst(), rate, blockSize, error);

    if (instance == nullptr)
        return nullptr;

    instance->releaseResources();
    instance->setRateAndBufferSizeDetails (rate, blockSize);
    instance->prepareToPlay (rate, blockSize);

    // Each parameter named is moved away and back, as a user sets it, a block played after each
    // move so that the plug-in takes both: one that makes its filters on a change (ZamPhono)
    // makes them at the rate played.
    juce::AudioBuffer<float> silence (std::max (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;

    for (const auto& [name, text] : settings)
        for (auto* parameter : instance->getParameters())
            if (parameter->getName (256) == name)
            {
                const auto value = parameter->getValueForText (text);

                for (const auto move : { value < 0.5f ? 1.0f : 0.0f, value })
                {
                    parameter->setValueNotifyingHost (move);
                    silence.clear();
                    instance->processBlock (silence, midi);
                }
            }

    return instance;
}

/** The instance's first output channel for `input` fed to each of its inputs. */
std::vector<double> runThrough (juce::AudioPluginInstance& instance, const std::vector<double>& input)
{
    const auto output = target_truth::playBlockByBlock (instance, std::vector<float> (input.begin(), input.end()), input.size(), blockSize)[0];
    return std::vector<double> (output.begin(), output.begin() + (std::ptrdiff_t) input.size());
}

/** An in-place radix-2 FFT in double precision (size a power of two), e^(-j 2 pi k n / N). */
void fft (std::vector<std::complex<double>>& x)
{
    const auto n = x.size();

    for (size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;

        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;

        j ^= bit;

        if (i < j)
            std::swap (x[i], x[j]);
    }

    for (size_t length = 2; length <= n; length <<= 1)
    {
        const auto step = std::polar (1.0, -2.0 * pi / (double) length);

        for (size_t i = 0; i < n; i += length)
        {
            std::complex<double> w (1.0);

            for (size_t k = 0; k < length / 2; ++k, w *= step)
            {
                const auto a = x[i + k], b = x[i + k + length / 2] * w;
                x[i + k] = a + b;
                x[i + k + length / 2] = a - b;
            }
        }
    }
}

/**
    The target's true response: from its impulse response, 2^18 samples recorded after an
    impulse, moved back by its own peak's position as a trace aligns it (what comes before the
    peak at negative times) and kept for the 1.5 s that the program's impulse stretch holds after
    its impulse, zero-padded to 2^20 points; or a closed form. (A graphic EQ's 50 Hz band rings
    past that: over its whole 5.5 s response its delay at 20 Hz is 1.07 ms, 1.26 ms over 1.5 s.)
*/
class TrueResponse
{
public:
    static constexpr size_t heldAfterPeak = (size_t) (1.5 * rate);

    explicit TrueResponse (juce::AudioPluginInstance& instance)
    {
        constexpr size_t recorded = (size_t) 1 << 18;
        constexpr double impulse = 0.5;
        std::vector<double> input (recorded);
        input[0] = impulse;
        const auto output = runThrough (instance, input);
        size_t peak = 0;

        for (size_t i = 0; i < output.size(); ++i)
            if (std::abs (output[i]) > std::abs (output[peak]))
                peak = i;

        spectrum.assign (points, {});

        for (size_t i = 0; i < output.size() && i < peak + heldAfterPeak; ++i)
            spectrum[(i + points - peak) % points] = output[i] / impulse;

        fft (spectrum);
    }

    explicit TrueResponse (std::function<std::complex<double> (double)> form)
        : closedForm (std::move (form))
    {
    }

    std::complex<double> response (double hz) const { return spectrum.empty() ? closedForm (hz) : spectrum[(size_t) std::lround (hz / binHz)]; }

    double levelDbAt (double hz) const { return 20.0 * std::log10 (std::abs (response (hz))); }

    /** -d(phase)/d(omega) over one bin either side, in ms. */
    double groupDelayMsAt (double hz) const
    {
        const auto change = std::arg (response (hz + binHz) / response (hz - binHz));
        return -change / (2.0 * pi * 2.0 * binHz) * 1000.0;
    }

    /** The largest boost and the deepest cut (dB) between two frequencies, a bin apart. */
    std::pair<double, double> extremesDb (double lowHz, double highHz) const
    {
        auto highest = -1.0e9, lowest = 1.0e9;

        for (auto hz = lowHz; hz <= highHz; hz += binHz)
            highest = std::max (highest, levelDbAt (hz)), lowest = std::min (lowest, levelDbAt (hz));

        return { highest, lowest };
    }

private:
    static constexpr size_t points = (size_t) 1 << 20;
    static constexpr double binHz = rate / (double) points;
    std::vector<std::complex<double>> spectrum;
    std::function<std::complex<double> (double)> closedForm;
};

/** The gain (dB) of a steady sine of `amplitude` at `hz` through the instance, read over its last half second of two. */
double steadySineGainDb (juce::AudioPluginInstance& instance, double hz, double amplitude)
{
    const auto length = (size_t) (2.0 * rate), from = (size_t) (1.5 * rate);
    std::vector<double> input (length);

    for (size_t n = 0; n < length; ++n)
        input[n] = amplitude * std::sin (2.0 * pi * hz * (double) n / rate);

    const auto output = runThrough (instance, input);
    std::complex<double> in, out;

    for (auto n = from; n < length; ++n)
    {
        const auto turn = std::polar (1.0, -2.0 * pi * hz * (double) n / rate);
        in += input[n] * turn, out += output[n] * turn;
    }

    return 20.0 * std::log10 (std::abs (out) / std::abs (in));
}

double number (const juce::var& value) { return (double) value; }

/** A section's main boost or cut as the pages quote it: the larger extreme, and where it lies. */
std::pair<double, double> mainExtremeOf (const juce::var& section)
{
    const auto boost = number (section["max_boost_db"]), cut = number (section["max_cut_db"]);
    return std::abs (cut) > std::abs (boost) ? std::pair { cut, number (section["max_cut_freq_hz"]) } : std::pair { boost, number (section["max_boost_freq_hz"]) };
}

class EqFiguresTruth : public ::testing::TestWithParam<EqTarget>
{
};
} // namespace

TEST_P (EqFiguresTruth, PeakCutAndGroupDelayAreTheTargetsOwn)
{
    const auto& target = GetParam();
    const auto bundle = target_truth::realTargetOrFixture (target.bundle, target.build);

    if (! bundle)
        GTEST_SKIP() << "BRIVOLAN_REAL_TARGETS names no folder of real targets";

    const auto report = traceEq (*bundle, target);
    ASSERT_TRUE (report.isObject()) << target.name;
    auto instance = ownInstance (*bundle, target.settings);
    ASSERT_NE (instance, nullptr) << target.name;
    const auto tests = report["measured_behavior"];

    if (target.levelDependent)
    {
        // The sweep plays at -12 dBFS: its main boost is the steady sine's gain at that level
        // where it is largest, and its named frequency is where the sine has that gain.
        const auto [sweepDb, sweepHz] = mainExtremeOf (tests["sweep_magnitude_response"]);
        const auto amplitude = std::pow (10.0, -12.0 / 20.0);
        auto largest = -1.0e9;

        for (auto hz = sweepHz / 1.15; hz <= sweepHz * 1.15; hz *= std::pow (2.0, 1.0 / 192.0))
            largest = std::max (largest, steadySineGainDb (*instance, hz, amplitude));

        const auto atNamed = steadySineGainDb (*instance, sweepHz, amplitude);
        std::cout << "| " << target.name << " sweep | " << sweepDb << " dB at " << sweepHz << " Hz | steady sines " << largest << " dB, " << atNamed << " dB there |" << std::endl;
        EXPECT_NEAR (sweepDb, largest, depthToleranceDb) << target.name;
        EXPECT_NEAR (atNamed, largest, depthToleranceDb) << target.name << ": the named frequency";
        return;
    }

    const auto truth = target.closedForm != nullptr ? TrueResponse (target.closedForm) : TrueResponse (*instance);
    const auto impulse = tests["impulse"];
    const auto* frequencies = impulse["curve_frequency_hz"].getArray();
    const auto* delays = impulse["group_delay_curve_ms"].getArray();
    ASSERT_TRUE (frequencies != nullptr && delays != nullptr && frequencies->size() == 160 && delays->size() == 160) << target.name;

    // Group delay: every grid point within 10 % of the true delay there (1.5 samples near 0).
    auto worst = 0.0, worstHz = 0.0, worstTrue = 0.0, worstReported = 0.0;

    for (int i = 0; i < frequencies->size(); ++i)
    {
        const auto hz = number ((*frequencies)[i]), reported = number ((*delays)[i]);
        const auto trueMs = truth.groupDelayMsAt (hz);
        const auto excess = std::abs (reported - trueMs) / (delayTolerance * std::abs (trueMs) + delayFloorMs);

        if (excess > worst)
            worst = excess, worstHz = hz, worstTrue = trueMs, worstReported = reported;
    }

    std::cout << "| " << target.name << " group delay | worst at " << worstHz << " Hz: " << worstReported << " ms for " << worstTrue << " ms |" << std::endl;
    EXPECT_LE (worst, 1.0) << target.name << ": group delay at " << worstHz << " Hz is " << worstReported << " ms for " << worstTrue << " ms";

    // Each response page's main boost or cut: the true extreme over the grid's range, and the
    // frequency named is where the response has that depth. The noise and the sweep read the
    // same response through their own probes.
    // The sweep reaches 20 x 1000^(9.95 / 10) Hz at full level (it fades out over its last 50 ms).
    const auto lowHz = number ((*frequencies)[0]), highHz = number ((*frequencies)[159]);
    const auto sweepTopHz = std::min (highHz, 20.0 * std::pow (1000.0, 0.995));

    for (const auto* name : { "impulse", "pink_noise_average_spectral_change", "sweep_magnitude_response" })
    {
        if (! target.probesResolve && juce::String (name) != "impulse")
            continue;

        const auto [trueBoost, trueCut] = truth.extremesDb (lowHz, juce::String (name).startsWith ("sweep") ? sweepTopHz : highHz);
        const auto [db, hz] = mainExtremeOf (tests[name]);
        const auto trueExtreme = db < 0.0 ? trueCut : trueBoost;
        std::cout << "| " << target.name << " " << name << " | " << db << " dB at " << hz << " Hz | true " << trueExtreme << " dB; " << truth.levelDbAt (hz) << " dB there |" << std::endl;
        EXPECT_NEAR (db, trueExtreme, depthToleranceDb) << target.name << " " << name;
        EXPECT_NEAR (truth.levelDbAt (hz), trueExtreme, depthToleranceDb) << target.name << " " << name << ": the named frequency " << hz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Targets,
    EqFiguresTruth,
    ::testing::Values (EqTarget { "FixtureBell", "", { { "Model", "EQ" }, { "EQ Frequency", "1000" }, { "EQ Gain", "6" }, { "EQ Q", "10" } } },
        EqTarget { "FixtureCut", "", { { "Model", "EQ" }, { "EQ Frequency", "300" }, { "EQ Gain", "-9" }, { "EQ Q", "10" } } },
        EqTarget { "FixtureCutLatent", "", { { "Model", "EQ" }, { "EQ Frequency", "300" }, { "EQ Gain", "-9" }, { "EQ Q", "10" } }, traceFocusEq, false, nullptr, test_utils::FixtureBuild::latent },
        EqTarget { "FixtureBellMonoToStereo", "", { { "Model", "EQ" }, { "EQ Frequency", "1000" }, { "EQ Gain", "6" }, { "EQ Q", "10" } }, traceFocusEq, false, nullptr, test_utils::FixtureBuild::monoToStereo },
        EqTarget { "FixtureDynamicBoost", "", { { "Model", "Dynamic EQ" }, { "EQ Frequency", "3000" }, { "EQ Gain", "10" }, { "EQ Q", "10" } }, traceFocusDynamicEq, true },
        EqTarget { "ZamGEQ31", "ZamGEQ31", { { "1257Hz", "12" } } },
        // A third of an octave at 50 Hz is 12 Hz: the noise's 8192-sample windows smear it (-8.48 dB
        // for -12 dB), and its edges' 95 ms of delay move the sweep's windows apart (-14.4 dB).
        EqTarget { "ZamGEQ31LowBand", "ZamGEQ31", { { "50Hz", "-12" } }, traceFocusEq, false, nullptr, test_utils::FixtureBuild::stereo, false },
        EqTarget { "ThreeBandEQ", "3BandEQ", { { "Low", "-6" }, { "Mid", "3" }, { "High", "6" } } },
        EqTarget { "ZamPhono", "ZamPhono", {}, traceFocusEq, false, riaaPlayback }),
    [] (const ::testing::TestParamInfo<EqTarget>& target)
    { return std::string (target.param.name); });
} // namespace eq_figures_truth_test
