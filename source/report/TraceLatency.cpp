#include "report/TraceLatency.h"

#include "report/FullTraceSchedule.h"
#include "report/TraceCatalogue.h"
#include "report/TraceReportHelpers.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
constexpr float minimumLatencyTraceProgress = 0.98f;
constexpr double maxLagSeconds = 0.25;
constexpr double minimumCorrelation = 0.1;

/** Where a program plays the stretch its latency is read from: a segment, and seconds into it. */
struct LatencyStretch
{
    const char* segment;
    double offsetSeconds;
    double seconds;
    bool impulsePeaks; // the EQ impulse's own rule; cross-correlation otherwise
};

/**
    Nothing for the Reverb program: every stretch of it plays through the reverb, whose first
    response lies its pre-delay behind the impulse, so the capture cannot tell a latency from
    a pre-delay and only the target's own report can.
*/
std::optional<LatencyStretch> latencyStretchOf (int focus) noexcept
{
    switch (focus)
    {
        case traceFocusEq:
        case traceFocusDynamicEq: return LatencyStretch { "Impulse / ringing", 0.0, 2.0, true };
        case traceFocusReverb: return std::nullopt;
        case traceFocusLimiter: return LatencyStretch { "Hot pink pumping", 0.5, 0.7, false }; // the first burst
        case traceFocusSaturation: return LatencyStretch { "Pink-noise tone shift", 0.5, 1.5, false };
        default: return LatencyStretch { "Pink-noise pumping", 0.5, 0.5, false }; // the Comp programs
    }
}

/** Seconds from the program's start to the named segment; nothing when it does not play it. */
std::optional<double> segmentStartSeconds (int focus, const char* name)
{
    auto start = 0.0;

    for (const auto& segment : fullTraceTimetable (focus))
    {
        if (juce::String (segment.name) == name)
            return start;

        start += segment.seconds;
    }

    return std::nullopt;
}

std::optional<juce::int64> measureLatency (int focus, const TraceCapture& capture, double rate)
{
    const auto stretchOfFocus = latencyStretchOf (focus);

    if (! stretchOfFocus.has_value())
        return std::nullopt;

    const auto& stretch = *stretchOfFocus;
    const auto segmentStart = segmentStartSeconds (focus, stretch.segment);

    if (! segmentStart.has_value())
        return std::nullopt;

    const auto start = secondsToSamples (rate, *segmentStart + stretch.offsetSeconds);
    const auto length = secondsToSamples (rate, stretch.seconds);

    if (stretch.impulsePeaks)
    {
        const auto peaks = findImpulsePeaks (capture.reference, capture.measured, start, start + length);
        return peaks.measured - peaks.reference;
    }

    return findCrossCorrelationLag (capture.reference, capture.measured, start, length, secondsToSamples (rate, maxLagSeconds));
}

double energyOf (const std::vector<float>& values, juce::int64 start, juce::int64 length)
{
    double sum = 0.0;

    for (auto i = start; i < start + length; ++i)
        sum += (double) values[(size_t) i] * (double) values[(size_t) i];

    return sum;
}
} // namespace

ImpulsePeaks findImpulsePeaks (const std::vector<float>& reference, const std::vector<float>& measured, juce::int64 start, juce::int64 end)
{
    end = std::min ({ end, (juce::int64) reference.size(), (juce::int64) measured.size() });
    ImpulsePeaks peaks { start, start };
    auto referencePeak = 0.0f, measuredPeak = 0.0f;

    for (auto i = std::max<juce::int64> (start, 0); i < end; ++i)
    {
        if (std::abs (reference[(size_t) i]) > referencePeak)
        {
            referencePeak = std::abs (reference[(size_t) i]);
            peaks.reference = i;
        }

        if (std::abs (measured[(size_t) i]) > measuredPeak)
        {
            measuredPeak = std::abs (measured[(size_t) i]);
            peaks.measured = i;
        }
    }

    return peaks;
}

std::optional<juce::int64> findCrossCorrelationLag (const std::vector<float>& reference,
    const std::vector<float>& measured,
    juce::int64 start,
    juce::int64 length,
    juce::int64 maxLag)
{
    // The measured window spans every lag: measured[start - maxLag, start + length + maxLag).
    const auto span = length + 2 * maxLag;

    if (length < 1 || maxLag < 0 || start - maxLag < 0 || start + length > (juce::int64) reference.size()
        || start - maxLag + span > (juce::int64) measured.size())
        return std::nullopt;

    // Circular correlation through one real FFT size that holds the whole span without wrapping.
    const auto order = juce::jmax (1, (int) std::ceil (std::log2 ((double) span)));
    const auto size = (size_t) 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> referenceSpectrum (2 * size), measuredSpectrum (2 * size);

    // The reference window less its mean: an offset in the output (a target stuck at a level)
    // then adds nothing at any lag, where it would add the window's sum to each and could
    // outweigh the probe's own match.
    const auto mean = std::accumulate (reference.begin() + start, reference.begin() + start + length, 0.0) / (double) length;
    std::transform (reference.begin() + start, reference.begin() + start + length, referenceSpectrum.begin(), [mean] (float sample)
        { return (float) ((double) sample - mean); });
    const auto referenceEnergy = energyOf (referenceSpectrum, 0, length);

    if (! (referenceEnergy > 0.0))
        return std::nullopt;

    std::copy (measured.begin() + (start - maxLag), measured.begin() + (start - maxLag + span), measuredSpectrum.begin());
    fft.performRealOnlyForwardTransform (referenceSpectrum.data(), true);
    fft.performRealOnlyForwardTransform (measuredSpectrum.data(), true);

    for (size_t bin = 0; bin <= size / 2; ++bin)
    {
        const std::complex<float> r (referenceSpectrum[2 * bin], referenceSpectrum[2 * bin + 1]);
        const std::complex<float> m (measuredSpectrum[2 * bin], measuredSpectrum[2 * bin + 1]);
        const auto product = std::conj (r) * m;
        measuredSpectrum[2 * bin] = product.real();
        measuredSpectrum[2 * bin + 1] = product.imag();
    }

    fft.performRealOnlyInverseTransform (measuredSpectrum.data());

    // Index d of the result is the lag d - maxLag.
    juce::int64 best = 0;

    for (juce::int64 d = 1; d <= 2 * maxLag; ++d)
        if (std::abs (measuredSpectrum[(size_t) d]) > std::abs (measuredSpectrum[(size_t) best]))
            best = d;

    const auto lag = best - maxLag;
    const auto measuredEnergy = energyOf (measured, start + lag, length);
    const auto correlation = (double) std::abs (measuredSpectrum[(size_t) best]);

    if (! (measuredEnergy > 0.0) || correlation < minimumCorrelation * std::sqrt (referenceEnergy * measuredEnergy))
        return std::nullopt;

    return lag;
}

TraceLatency traceLatencyOf (int focus, const TraceCapture& capture, double sampleRate, float traceProgress)
{
    const auto rate = sampleRate > 1.0 ? sampleRate : 1.0;
    TraceLatency latency;
    latency.samples = capture.reportedLatencySamples;

    if (! capture.reference.empty() && ! capture.measured.empty() && traceProgress >= minimumLatencyTraceProgress)
    {
        if (const auto measured = measureLatency (focus, capture, rate))
        {
            latency.samples = *measured;
            latency.measured = true;
        }
    }

    latency.ms = (double) latency.samples * 1000.0 / rate;
    return latency;
}

void alignCaptureToLatency (TraceCapture& capture, juce::int64 latencySamples) noexcept
{
    for (auto* copy : { &capture.measured, &capture.measuredLeft, &capture.measuredRight })
    {
        const auto size = (juce::int64) copy->size();
        const auto shift = std::clamp<juce::int64> (latencySamples, -size, size);

        if (shift > 0)
        {
            std::move (copy->begin() + shift, copy->end(), copy->begin());
            std::fill (copy->end() - shift, copy->end(), 0.0f);
        }
        else if (shift < 0)
        {
            std::move_backward (copy->begin(), copy->end() + shift, copy->end());
            std::fill (copy->begin(), copy->begin() - shift, 0.0f);
        }
    }

    capture.alignedLatencySamples += latencySamples;
}

juce::int64 respondedEndOf (const TraceCapture& capture) noexcept
{
    return (juce::int64) capture.measured.size() - std::max<juce::int64> (0, capture.alignedLatencySamples);
}
