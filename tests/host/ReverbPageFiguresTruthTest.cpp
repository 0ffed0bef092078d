// The reverb pages' figures against the target's own output, recorded apart: each target is
// traced as the runner traces it (plug-in A through the real VST3 path, at 48 kHz), and the
// program the trace played (its reference capture) is played again through a second instance of
// the same bundle, hosted here. Each truth is computed below from that second output with this
// file's own arithmetic, as the page states its figure: the late tail's stereo width and
// correlation after the direct sound, the tail spectra from every sample of their windows, the
// noise burst's tail times from the burst's last sample, the impulse train's tail peaks after each
// impulse's direct sound, and the late tail's level (or that it lies at the floor).
// The fixture's designs always run; real targets run when BRIVOLAN_REAL_TARGETS names a folder
// of their VST3 bundles.
#include "FixtureTraceRoad.h"
#include "TargetTracedAndPlayedApart.h"

#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <iostream>
#include <numeric>
#include <optional>
#include <tuple>

namespace reverb_page_figures_truth_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double impulseAt = 0.5, burstEnd = 8.68, tailRmsFrom = 1.0, tailRmsTo = 3.5;
constexpr double directSoundSeconds = 0.0005;
constexpr std::array<double, 4> trainImpulses { 26.5, 29.0, 31.5, 34.0 };
constexpr float floorDb = -120.0f;

// Tolerances: stereo figures, tail times (one 2 ms hop of the envelope, and its float rounding), level figures, octave means of a tail spectrum.
constexpr double stereoTolerance = 0.05, timeToleranceMs = 2.01, peakToleranceDb = 0.3, rmsToleranceDb = 0.15, spectrumToleranceDb = 3.0;

using Settings = target_truth::Settings;

struct Target
{
    const char* name;
    const char* bundle; // in BRIVOLAN_REAL_TARGETS; empty: the fixture
    Settings settings;
    test_utils::FixtureBuild build = test_utils::FixtureBuild::stereo; // the fixture's
};

/** The target's output, left and right (alike for a single output), on the program's time. */
struct Output
{
    std::vector<float> left, right;

    float mono (size_t i) const { return 0.5f * (left[i] + right[i]); }
    size_t size() const { return std::min (left.size(), right.size()); }
};

/** The program played through a second instance of the bundle, set as plug-in A is, its latency taken off. */
Output playApart (BrivolanAudioProcessor& processor, const juce::File& bundle, const Settings& settings, const std::vector<float>& program)
{
    juce::String error;
    auto instance = target_truth::secondInstanceSetAsPluginA (processor, bundle, settings, error);

    if (instance == nullptr)
    {
        ADD_FAILURE() << bundle.getFullPathName() << ": " << error;
        return {};
    }

    instance->prepareToPlay (rate, blockSize);
    const auto latency = (size_t) std::max (0, instance->getLatencySamples());
    const auto outputs = instance->getTotalNumOutputChannels();
    const auto played = target_truth::playBlockByBlock (*instance, program, program.size() + latency, blockSize);
    instance->releaseResources();

    Output output { played[0], played[outputs > 1 ? 1 : 0] };
    output.left.erase (output.left.begin(), output.left.begin() + (std::ptrdiff_t) latency);
    output.right.erase (output.right.begin(), output.right.begin() + (std::ptrdiff_t) latency);
    return output;
}

size_t sampleAt (double seconds)
{
    return (size_t) std::llround (seconds * rate);
}

double toDb (double magnitude)
{
    return std::max ((double) floorDb, 20.0 * std::log10 (std::max (magnitude, 1.0e-30)));
}

/** Correlation and side-over-mid of the tail: from the impulse's direct sound to 7 s after it. */
std::pair<double, double> tailStereo (const Output& out)
{
    double ll = 0.0, rr = 0.0, lr = 0.0, mid = 0.0, side = 0.0;

    for (auto i = sampleAt (impulseAt + directSoundSeconds); i < std::min (out.size(), sampleAt (7.5)); ++i)
    {
        const double l = out.left[i], r = out.right[i];
        ll += l * l, rr += r * r, lr += l * r;
        mid += 0.25 * (l + r) * (l + r), side += 0.25 * (l - r) * (l - r);
    }

    return { lr / std::sqrt (std::max (ll * rr, 1.0e-30)), std::sqrt (side / std::max (mid, 1.0e-30)) };
}

/** The tail window's spectrum at the page's 240 frequencies: Hann over every sample, re its top, smoothed over five points as drawn. */
std::vector<double> windowSpectrum (const Output& out, double fromSeconds, double toSeconds)
{
    const auto from = sampleAt (fromSeconds), length = std::min (out.size(), sampleAt (toSeconds)) - from;
    std::vector<double> levels (240);

    for (size_t k = 0; k < levels.size(); ++k)
    {
        const auto hz = 20.0 * std::pow (1000.0, (double) k / 239.0);
        const auto step = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / rate);
        std::complex<double> phasor (1.0, 0.0), sum;

        for (size_t j = 0; j < length; ++j, phasor *= step)
            sum += (double) out.mono (from + j) * (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) j / (double) (length - 1))) * phasor;

        levels[k] = std::max (-120.0, 20.0 * std::log10 (std::max (std::abs (sum), 1.0e-9)));
    }

    const auto top = *std::max_element (levels.begin(), levels.end());
    constexpr double weights[] { 0.1, 0.23, 0.34, 0.23, 0.1 };
    std::vector<double> smoothed (levels.size());

    for (int i = 0; i < (int) levels.size(); ++i)
    {
        double sum = 0.0, weight = 0.0;

        for (int j = -2; j <= 2; ++j)
            if (i + j >= 0 && i + j < (int) levels.size())
                sum += weights[j + 2] * (levels[(size_t) (i + j)] - top), weight += weights[j + 2];

        smoothed[(size_t) i] = sum / weight;
    }

    return smoothed;
}

/** The mean of each octave's 24 points (the tenth takes the last 24), 20 Hz to 20 kHz. */
std::array<double, 10> octaveMeans (const std::vector<double>& levels)
{
    std::array<double, 10> means {};

    for (size_t octave = 0; octave < means.size() && levels.size() >= 240; ++octave)
    {
        const auto first = std::min (octave * 24, levels.size() - 24);
        means[octave] = std::accumulate (levels.begin() + (std::ptrdiff_t) first, levels.begin() + (std::ptrdiff_t) first + 24, 0.0) / 24.0;
    }

    return means;
}

/** The burst's tail after its last sample: each 10 ms window's centre (ms after the burst) and level (dBFS, down to the -120 dBFS floor), every 2 ms. */
std::vector<std::pair<double, double>> burstTailEnvelope (const Output& out)
{
    const auto window = sampleAt (0.01), hop = sampleAt (0.002), from = sampleAt (burstEnd);
    double weights = 0.0;

    for (size_t k = 0; k < window; ++k)
        weights += std::pow (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) k / (double) (window - 1)), 2.0);

    std::vector<std::pair<double, double>> envelope; // centre ms after the burst, level dB

    for (auto start = from; start + window <= std::min (out.size(), sampleAt (burstEnd + 4.0)); start += hop)
    {
        double energy = 0.0;

        for (size_t k = 0; k < window; ++k)
        {
            const auto w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) k / (double) (window - 1));
            energy += std::pow ((double) out.mono (start + k) * w, 2.0);
        }

        envelope.emplace_back ((double) (start - from + window / 2) / rate * 1000.0, std::max ((double) floorDb, 10.0 * std::log10 (std::max (energy / weights, 1.0e-30))));
    }

    return envelope;
}

/** The largest point of the burst's tail, first of equals: its time and level. */
std::pair<double, double> burstTailPeak (const std::vector<std::pair<double, double>>& envelope)
{
    return *std::max_element (envelope.begin(), envelope.end(), [] (const auto& a, const auto& b)
        { return a.second < b.second; });
}

/** The milliseconds after the burst's last sample at which its 10 ms level first falls `dropDb` under the largest that follows. */
std::optional<double> burstTailTimeMs (const std::vector<std::pair<double, double>>& envelope, double dropDb)
{
    const auto peak = std::max_element (envelope.begin(), envelope.end(), [] (const auto& a, const auto& b)
        { return a.second < b.second; });

    for (auto point = peak; point != envelope.end(); ++point)
        if (point->second <= peak->second - dropDb)
            return point->first;

    return std::nullopt;
}

double rmsDbfs (const Output& out, double fromSeconds, double toSeconds)
{
    double energy = 0.0;
    const auto from = sampleAt (fromSeconds), to = std::min (out.size(), sampleAt (toSeconds));

    for (auto i = from; i < to; ++i)
        energy += (double) out.mono (i) * out.mono (i);

    return toDb (std::sqrt (energy / (double) std::max<size_t> (1, to - from)));
}

/**
    The first strong response after the impulse, in ms: where the response after the direct sound
    first comes within 20 dB of its largest sample, or the direct sound itself where that loud and
    followed within 2 ms. None for a silent response.
*/
std::optional<double> firstStrongResponseMs (const Output& out)
{
    const auto impulse = sampleAt (impulseAt), directEnd = impulse + sampleAt (directSoundSeconds), end = std::min (out.size(), sampleAt (8.0));
    auto fieldPeak = 0.0f;

    for (auto i = directEnd; i < end; ++i)
        fieldPeak = std::max (fieldPeak, std::abs (out.mono (i)));

    if (! (fieldPeak > 0.0f))
        return std::nullopt;

    const auto strong = [&] (size_t from, size_t to)
    {
        for (auto i = from; i < to; ++i)
            if (std::abs (out.mono (i)) >= fieldPeak * 0.1f)
                return i;

        return to;
    };

    const auto onset = strong (directEnd, end), direct = strong (impulse, directEnd);
    const auto at = direct < directEnd && onset - directEnd <= sampleAt (0.002) ? direct : onset;
    return (double) (at - impulse) / rate * 1000.0;
}

/** The largest sample of each train impulse's tail, from its direct sound's end to 2 s after it, in dBFS. */
std::vector<double> trainTailPeaks (const Output& out)
{
    std::vector<double> peaks;

    for (const auto seconds : trainImpulses)
    {
        auto peak = 0.0f;

        for (auto i = sampleAt (seconds + directSoundSeconds); i < std::min (out.size(), sampleAt (seconds + 2.0)); ++i)
            peak = std::max (peak, std::abs (out.mono (i)));

        peaks.push_back (toDb (peak));
    }

    return peaks;
}

std::optional<double> numberOf (const juce::var& value)
{
    return value.isVoid() ? std::nullopt : std::optional<double> ((double) value);
}

juce::String cardDetail (const juce::var& report, const char* tag)
{
    if (const auto* cards = report["summary_cards"].getArray())
        for (const auto& card : *cards)
            if (card["tag"].toString() == tag)
                return card["detail"].toString();

    return {};
}

class ReverbPageFiguresTruth : public ::testing::TestWithParam<Target>
{
};
} // namespace

TEST_P (ReverbPageFiguresTruth, EachFigureIsTheTargetsOwnRecordedApart)
{
    const auto& target = GetParam();
    const auto bundle = target_truth::realTargetOrFixture (target.bundle, target.build);

    if (! bundle)
        GTEST_SKIP() << "BRIVOLAN_REAL_TARGETS names no folder of real targets";

    BrivolanAudioProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    ASSERT_TRUE (target_truth::loadAsPluginA (processor, *bundle, target.settings));

    target_truth::TraceCapture trace;
    const auto report = target_truth::traceAsGenerator (processor, traceFocusReverb, &trace)->reportJson;
    const auto apart = playApart (processor, *bundle, target.settings, trace.reference);
    ASSERT_GE (apart.size(), sampleAt (36.0)) << target.name;
    const auto measured = report["measured_behavior"];
    const auto name = juce::String (target.name);

    // The second instance plays what plug-in A played: the impulse's second after it agrees.
    auto largestDifference = 0.0f;

    for (auto i = sampleAt (impulseAt); i < std::min (trace.measured.size(), sampleAt (impulseAt + 1.0)); ++i)
        largestDifference = std::max (largestDifference, std::abs (trace.measured[i] - apart.mono (i)));

    std::cout << target.name << ": plug-in A and the instance apart differ by at most " << largestDifference << " over the impulse's first second" << std::endl;

    // Page 6: the late tail's correlation and width, and the stretch its chart draws.
    const auto [correlation, width] = tailStereo (apart);
    const auto stereo = measured["stereo"];
    std::cout << "| " << target.name << " | stereo correlation | " << juce::String (correlation, 3) << " | " << juce::String ((double) stereo["late_tail_correlation"], 3) << " |\n"
              << "| " << target.name << " | stereo width | " << juce::String (width, 3) << " | " << juce::String ((double) stereo["late_tail_width_like"], 3) << " |" << std::endl;
    EXPECT_NEAR ((double) stereo["late_tail_correlation"], correlation, stereoTolerance) << name;
    EXPECT_NEAR ((double) stereo["late_tail_width_like"], width, stereoTolerance) << name;
    const auto stereoTimes = test_utils::numbersOf (stereo["time_sec"]);
    ASSERT_FALSE (stereoTimes.empty()) << name;
    EXPECT_GE (stereoTimes.front(), impulseAt + directSoundSeconds - 1.0e-6) << name << ": the chart draws the direct sound";

    // Page 3: each tail spectrum, octave by octave.
    const auto impulse = measured["impulse"];

    for (const auto& [window, from, to] : { std::tuple { "early", 0.52, 0.62 }, std::tuple { "mid", 0.62, 1.1 }, std::tuple { "late", 1.1, 2.5 } })
    {
        const auto key = juce::Identifier (juce::String (window) + "_relative_db");

        // A window that held only silence has no spectrum to be relative to.
        if (impulse[key].isVoid())
        {
            EXPECT_LE (rmsDbfs (apart, from, to), floorDb) << name << ": the " << window << " window is not silent";
            continue;
        }

        const auto truth = octaveMeans (windowSpectrum (apart, from, to));
        const auto figure = octaveMeans (test_utils::numbersOf (impulse[key]));
        auto worst = 0.0;
        size_t worstOctave = 0;

        for (size_t octave = 0; octave < truth.size(); ++octave)
            if (std::abs (figure[octave] - truth[octave]) > worst)
                worst = std::abs (figure[octave] - truth[octave]), worstOctave = octave;

        std::cout << "| " << target.name << " | " << window << " spectrum, octave " << worstOctave << " (of 20 Hz..20 kHz) | " << juce::String (truth[worstOctave], 1) << " dB | " << juce::String (figure[worstOctave], 1) << " dB |" << std::endl;
        EXPECT_LE (worst, spectrumToleranceDb) << name << ": the " << window << " spectrum's octave " << worstOctave;
    }

    // Page 1 and its card: the first strong response.
    if (const auto truth = firstStrongResponseMs (apart))
    {
        EXPECT_NEAR ((double) impulse["pre_delay_like_ms"], *truth, 0.05) << name;
        std::cout << "| " << target.name << " | pre-delay | " << juce::String (*truth, 2) << " ms | " << juce::String ((double) impulse["pre_delay_like_ms"], 2) << " ms |" << std::endl;
    }

    // Page 4: the noise burst's tail times from the burst's end, and its level.
    const auto burst = measured["short_noise_burst"];
    const auto tailEnvelope = burstTailEnvelope (apart);

    for (const auto& [key, drop] : { std::pair { "decay_20db_ms", 20.0 }, std::pair { "decay_40db_ms", 40.0 } })
    {
        const auto truth = burstTailTimeMs (tailEnvelope, drop);
        const auto figure = numberOf (burst[key]);
        std::cout << "| " << target.name << " | noise burst " << key << " | " << (truth ? juce::String (*truth, 1) : juce::String ("none")) << " | " << (figure ? juce::String (*figure, 1) : juce::String ("none")) << " |" << std::endl;
        ASSERT_EQ (truth.has_value(), figure.has_value()) << name << " " << key;

        if (truth)
        {
            EXPECT_NEAR (*figure, *truth, timeToleranceMs) << name << " " << key;
        }
    }

    EXPECT_NEAR ((double) burst["tail_rms_dbfs"], rmsDbfs (apart, burstEnd, 12.0), rmsToleranceDb) << name;

    // Where the drawn tail peaks (the page names a late peak by it) and how far below it the tail starts.
    const auto drawnTimes = test_utils::numbersOf (burst["curve_time_sec"]);
    const auto drawnLevels = test_utils::numbersOf (burst["tail_envelope_db"]);
    ASSERT_FALSE (drawnLevels.empty()) << name;
    const auto drawnPeak = (size_t) std::distance (drawnLevels.begin(), std::max_element (drawnLevels.begin(), drawnLevels.end()));
    const auto [peakMs, peakDb] = burstTailPeak (tailEnvelope);
    EXPECT_NEAR (drawnTimes[drawnPeak] * 1000.0, peakMs, timeToleranceMs) << name << ": the tail's peak";
    EXPECT_NEAR (drawnLevels.front(), tailEnvelope.front().second - peakDb, rmsToleranceDb) << name << ": the tail's start below its peak";

    // Page 7: the train's tail peaks after each direct sound, and their span.
    const auto peaks = trainTailPeaks (apart);
    const auto figures = test_utils::numbersOf (measured["impulse_train"]["tail_peak_dbfs"]);
    ASSERT_EQ (figures.size(), peaks.size()) << name;

    for (size_t e = 0; e < peaks.size(); ++e)
        EXPECT_NEAR (figures[e], peaks[e], peakToleranceDb) << name << " impulse " << e;

    const auto span = *std::max_element (peaks.begin(), peaks.end()) - *std::min_element (peaks.begin(), peaks.end());
    std::cout << "| " << target.name << " | train tail peak span | " << juce::String (span, 2) << " dB | " << juce::String ((double) measured["impulse_train"]["tail_peak_span_db"], 2) << " dB |" << std::endl;
    EXPECT_NEAR ((double) measured["impulse_train"]["tail_peak_span_db"], span, peakToleranceDb) << name;

    // The late-tail card: the level 0.5 to 3 s after the impulse, or that none rose above the floor.
    const auto lateTail = rmsDbfs (apart, tailRmsFrom, tailRmsTo);
    const auto card = cardDetail (report, "reverb_late_tail_level");
    std::cout << "| " << target.name << " | late tail | " << juce::String (lateTail, 1) << " dBFS | " << card << " |" << std::endl;

    if (lateTail <= floorDb)
        EXPECT_FALSE (card.contains ("-120.0")) << name << ": " << card;
    else
        EXPECT_EQ (card, "Late tail RMS measured around " + juce::String (lateTail, 1) + " dBFS.") << name;
}

INSTANTIATE_TEST_SUITE_P (Targets,
    ReverbPageFiguresTruth,
    ::testing::Values (
        // A wide tail under a dry impulse as loud as the reverb's start, its stereo figures near 0 and 1.
        Target { "FixtureWideTailUnderDryImpulse", "", { { "Model", "Reverb" }, { "Reverb RT60", "1200" }, { "Reverb Wet Level", "-20" }, { "Reverb Dry Level", "0" }, { "Reverb Stereo Spread", "On" } } },
        Target { "FixtureWideTailLatent", "", { { "Model", "Reverb" }, { "Reverb RT60", "1200" }, { "Reverb Wet Level", "-20" }, { "Reverb Dry Level", "0" }, { "Reverb Stereo Spread", "On" } }, test_utils::FixtureBuild::latent },
        // One channel processed, given to both outputs: no width, whatever the spread.
        Target { "FixtureMonoToStereo", "", { { "Model", "Reverb" }, { "Reverb RT60", "1200" }, { "Reverb Wet Level", "-20" }, { "Reverb Dry Level", "0" }, { "Reverb Stereo Spread", "On" } }, test_utils::FixtureBuild::monoToStereo },
        // An echo train under its dry path, as a feedback delay's at its mix.
        Target { "FixtureEchoTrainUnderDryPath", "", { { "Model", "Reverb" }, { "Reverb RT60", "2885" }, { "Reverb Echo Period", "500" }, { "Reverb Dry Level", "0" } } },
        Target { "MVerb", "MVerb", {} },
        Target { "DragonflyEarlyReflections", "DragonflyEarlyReflections", {} },
        Target { "ZamDelay", "ZamDelay", {} },
        Target { "ZamDelayFeedback", "ZamDelay", { { "Time", "300" }, { "Feedback", "0.5" } } }),
    [] (const ::testing::TestParamInfo<Target>& target)
    { return std::string (target.param.name); });
} // namespace reverb_page_figures_truth_test
