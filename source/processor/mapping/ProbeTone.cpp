#include "processor/mapping/ProbeTone.h"

#include <juce_core/juce_core.h>

#include <cmath>

int probeBlockLength (int hostBlockSize) noexcept
{
    return hostBlockSize <= 0 ? 512 : juce::jlimit (256, 1024, hostBlockSize);
}

int probeWarmUpBlocks (int latencySamples, int blockLength) noexcept
{
    const auto covering = (juce::int64) juce::jmax (0, latencySamples) / juce::jmax (1, blockLength) + 4;
    return (int) juce::jlimit<juce::int64> (4, 12, covering);
}

double probeToneFrequency (double requestedHz, double sampleRate) noexcept
{
    return requestedHz < 20.0 ? 20.0 : juce::jmin (requestedHz, 0.475 * sampleRate);
}

double probeToneAmplitude (double levelDb) noexcept
{
    return levelDb > -100.0 ? std::pow (10.0, levelDb * 0.05) : 0.0;
}

ProbeToneReading analyseProbeTone (const std::vector<float>& capture, double frequencyHz, double sampleRate)
{
    ProbeToneReading reading;

    if (capture.empty() || ! (sampleRate > 0.0))
        return reading;

    // Normal equations of x[k] ~ a sin (w k) + b cos (w k).
    const auto w = juce::MathConstants<double>::twoPi * frequencyHz / sampleRate;
    double ss = 0.0, sc = 0.0, cc = 0.0, sx = 0.0, cx = 0.0, xx = 0.0;

    // The sine and cosine turn by one step per sample, and are taken afresh every 256 samples so rounding cannot drift.
    const auto stepSin = std::sin (w), stepCos = std::cos (w);
    double s = 0.0, c = 1.0;

    for (size_t k = 0; k < capture.size(); ++k)
    {
        if (k % 256 == 0)
        {
            s = std::sin (w * (double) k);
            c = std::cos (w * (double) k);
        }

        const auto x = (double) capture[k];
        ss += s * s;
        sc += s * c;
        cc += c * c;
        sx += s * x;
        cx += c * x;
        xx += x * x;

        const auto turned = s * stepCos + c * stepSin;
        c = c * stepCos - s * stepSin;
        s = turned;
    }

    const auto determinant = ss * cc - sc * sc;
    double a = 0.0, b = 0.0;

    if (std::abs (determinant) > 1.0e-12 * juce::jmax (1.0, ss * cc))
    {
        a = (sx * cc - cx * sc) / determinant;
        b = (cx * ss - sx * sc) / determinant;
    }

    const auto n = (double) capture.size();
    const auto fundamental = std::sqrt (a * a + b * b) / std::sqrt (2.0);
    // What the fit leaves: sum (x - a s - b c)^2 = xx - a sx - b cx at the least-squares solution.
    const auto residue = std::sqrt (juce::jmax (0.0, (xx - a * sx - b * cx) / n));
    auto phase = std::atan2 (b, a) * 180.0 / juce::MathConstants<double>::pi;

    if (phase > 180.0)
        phase -= 360.0;
    if (phase < -180.0)
        phase += 360.0;

    reading.levelDb = (float) juce::jmax (-120.0, 20.0 * std::log10 (juce::jmax (fundamental, 1.0e-9)));
    reading.residuePercent = (float) (residue / juce::jmax (fundamental, 1.0e-6) * 100.0);
    reading.phaseDeg = (float) phase;
    reading.valid = std::isfinite (reading.levelDb) && std::isfinite (reading.residuePercent) && std::isfinite (reading.phaseDeg);

    // A NaN level reads as the floor through jmax; a capture holding NaN is no measurement.
    if (! std::isfinite (xx) || ! std::isfinite (fundamental))
        reading = { -120.0f, 0.0f, 0.0f, 0.0f, false };

    return reading;
}
