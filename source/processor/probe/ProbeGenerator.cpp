/*
 * Produces one probe-signal sample per call from state kept between calls: a tone phase, sweep and
 * level positions, an impulse countdown, a random source and a pink-noise filter. nextSample
 * cleans its inputs, notes any change of type, then lets the chosen type read and advance that
 * state. Every tone type moves the one phase, and the log sweep and step types share one position.
 * The trace program drives the same phase, noise and pink state through the public accessors, and
 * startProgramNoise reseeds the source so a stretch replays the same noise.
 */
#include "processor/probe/ProbeGenerator.h"

#include <random>

namespace
{
constexpr double probeTwoPi = juce::MathConstants<double>::twoPi;

float decibelsToGain (double db) noexcept
{
    // At -18 dB this gives 10^-0.9, about 0.126; -100 dB and below, and NaN, give silence.
    return db > -100.0 ? (float) std::pow (10.0, db * 0.05) : 0.0f;
}

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace

float filterPinkNoise (PinkNoiseState& s, float w) noexcept
{
    s.b0 = 0.99886f * s.b0 + 0.0555179f * w;
    s.b1 = 0.99332f * s.b1 + 0.0750759f * w;
    s.b2 = 0.969f * s.b2 + 0.153852f * w;
    s.b3 = 0.8665f * s.b3 + 0.3104856f * w;
    s.b4 = 0.55f * s.b4 + 0.5329522f * w;
    s.b5 = -0.7616f * s.b5 - 0.016898f * w;
    const auto out = (s.b0 + s.b1 + s.b2 + s.b3 + s.b4 + s.b5 + s.b6 + 0.5362f * w) * 0.11f;
    // b6 enters the sum before it is overwritten, so each output mixes this sample's six sections
    // with the previous sample's direct term.
    s.b6 = 0.115926f * w;
    return out;
}

juce::int64 ProbeGenerator::randomSeed()
{
    // The framework's shared random source is not safe to draw from on two threads at once.
    std::random_device device;
    return (juce::int64) (((juce::uint64) device() << 32) ^ device());
}

ProbeGenerator::ProbeGenerator (juce::int64 seed, juce::int64 programSeed)
    : noise (seed), programNoiseSeed (programSeed)
{
}

void ProbeGenerator::startProgramNoise (int stretch) noexcept
{
    // Stretches a prime apart: the source's own steps never line two of them up.
    noise.setSeed (programNoiseSeed + 1000003 * (juce::int64) (stretch + 1));
    // Stretch 0 seeds at programNoiseSeed + 1000003 and stretch 1 at + 2000006; clearing both pink
    // states keeps earlier noise out of the filters.
    pinkState = {};
    drawnPinkState = {};
}

void ProbeGenerator::reset() noexcept
{
    resetPhaseAndPositions();
    impulseCountdown = 0;
    // With the previous type set to Off, an impulse chosen next clicks on its first sample.
    typeBefore = generatorOff;
    pinkState = {};
    drawnPinkState = {};
}

void ProbeGenerator::resetPhaseAndPositions() noexcept
{
    phase = accumulatedPhase = 0.0;
    sweepPosition = levelSweepPosition = 0.0;
    // -1 matches no position, so the next log-sweep sample takes a fresh anchor.
    sweepPositionAfterStep = -1.0;
}

float ProbeGenerator::gainFor (float levelDb) noexcept
{
    // The level rarely changes between samples; the power is taken only when it does.
    if (levelDb != cachedLevelDb)
    {
        cachedLevelDb = levelDb;
        cachedGain = gainForLevel (levelDb);
    }

    return cachedGain;
}

float ProbeGenerator::gainForLevel (float levelDb) noexcept
{
    return decibelsToGain (levelDb);
}

double ProbeGenerator::limitFrequency (double frequencyHz, double sampleRate) noexcept
{
    const auto upper = 0.475 * sampleRate;

    // The negated test sends NaN, which fails every comparison, to 20 Hz as well.
    if (! (frequencyHz >= 20.0))
        return 20.0;

    return frequencyHz > upper ? upper : frequencyHz;
}

void ProbeGenerator::advancePhase (double frequencyHz, double sampleRate) noexcept
{
    const auto step = probeTwoPi * frequencyHz / sampleRate;
    phase += step;
    accumulatedPhase += step;

    // One subtraction is enough when the step is below 2 pi, as it is for frequencies under the
    // 0.475 x rate limit; accumulatedPhase is never wrapped.
    if (phase >= probeTwoPi)
        phase -= probeTwoPi;
}

void ProbeGenerator::advancePhaseWrapping (double frequencyHz, double sampleRate) noexcept
{
    advancePhase (frequencyHz, sampleRate);

    if (phase >= probeTwoPi)
        phase = std::fmod (phase, probeTwoPi);
}

void ProbeGenerator::advancePosition (double& position, double periodSeconds, double sampleRate) noexcept
{
    // The step is one over the period's length in samples, at least one sample. For example, 4 s
    // at 48 kHz adds 1/192000, so the position runs from 0 to 1 once per period.
    position += 1.0 / std::max (periodSeconds * sampleRate, 1.0);

    if (position >= 1.0)
        position -= 1.0;
}

double ProbeGenerator::logSweepFrequency (double periodSeconds, double sampleRate) noexcept
{
    // 20 x 1000^position. A power on every sample was the generator's largest cost; between
    // exact anchors each sample's frequency is the last one times the step's ratio instead,
    // which stays within rounding of the power over an anchor interval.
    constexpr int anchorInterval = 512;
    const auto step = 1.0 / std::max (periodSeconds * sampleRate, 1.0);
    // The ratio walk continues only if nothing else has moved sweepPosition since the last sweep
    // sample (the step type also advances it), the step is unchanged, and fewer than 512 samples
    // have passed.
    const auto continues = sweepPosition == sweepPositionAfterStep && step == sweepStep && samplesSinceSweepAnchor < anchorInterval;

    if (continues)
    {
        sweepFrequency *= sweepRatio;
        ++samplesSinceSweepAnchor;
    }
    else
    {
        sweepStep = step;
        sweepRatio = std::pow (1000.0, step);
        // Position 0 gives 20 Hz, position 1 gives 20 kHz, and position 0.5 gives about 632 Hz.
        sweepFrequency = 20.0 * std::pow (1000.0, sweepPosition);
        samplesSinceSweepAnchor = 0;
    }

    const auto frequency = sweepFrequency;
    const auto before = sweepPosition;
    advancePosition (sweepPosition, periodSeconds, sampleRate);

    // A wrap back to the start of the period takes a fresh anchor.
    sweepPositionAfterStep = sweepPosition > before ? sweepPosition : -1.0;
    return frequency;
}

float ProbeGenerator::stepLevelOffsetDb() const noexcept
{
    if (sweepPosition < 0.25)
        return -36.0f;
    if (sweepPosition < 0.5)
        return 0.0f;
    if (sweepPosition < 0.75)
        return -18.0f;
    return -36.0f;
}

float ProbeGenerator::nextSample (const GeneratorInputs& in) noexcept
{
    // A damaged setting must never reach the target as NaN or infinity.
    const auto rate = in.sampleRate;
    const auto f = limitFrequency (finiteOr (in.frequencyHz, defaultGeneratorFrequencyHz), rate);
    const auto period = std::max ((double) finiteOr (in.periodSeconds, defaultGeneratorSweepSeconds), 0.25);
    const auto g = gainFor (finiteOr (in.levelDb, defaultGeneratorLevelDb));

    // Only a change of type arms the impulse. Coming from Off, the first click is immediate;
    // coming from another probe, it waits clicksLeadSeconds, which is 12000 samples at 48 kHz.
    if (in.type != typeBefore)
    {
        if (in.type == generatorImpulse)
            impulseCountdown = typeBefore == generatorOff ? 0 : (int) (clicksLeadSeconds * rate);

        typeBefore = in.type;
    }

    switch (in.type)
    {
        case generatorSine:
        {
            // The phase is read before it advances, so a tone starts at sin 0 = 0.
            const auto out = g * (float) std::sin (phase);
            advancePhase (f, rate);
            return out;
        }

        case generatorLevelSweep:
        {
            // The level rises from -60 dB at position 0 to 0 dB at position 1, on top of the set
            // level; halfway is -30 dB.
            const auto offsetDb = levelSweepPosition * 60.0 - 60.0;
            const auto out = (float) std::sin (phase) * decibelsToGain (offsetDb) * g;
            advancePhase (f, rate);
            advancePosition (levelSweepPosition, period, rate);
            return out;
        }

        case generatorLogSweep:
        {
            const auto sweepFrequencyHz = limitFrequency (logSweepFrequency (period, rate), rate);
            const auto out = g * (float) std::sin (phase);
            advancePhase (sweepFrequencyHz, rate);
            return out;
        }

        case generatorWhiteNoise:
            return g * nextWhite();

        case generatorPinkNoise:
            return g * filterPinkNoise (pinkState, nextWhite());

        case generatorImpulse:
            if (impulseCountdown > 0)
            {
                --impulseCountdown;
                return 0.0f;
            }
            // After a click, the next period x rate samples are silent, so clicks fall period x
            // rate + 1 samples apart.
            impulseCountdown = (int) (period * rate);
            return g;

        case generatorStep:
        {
            // The position moves before its quarter is read; the quarters play -36, 0, -18 and -36
            // dB under the set level.
            advancePosition (sweepPosition, period, rate);
            const auto out = (float) std::sin (phase) * g * decibelsToGain (stepLevelOffsetDb());
            advancePhase (f, rate);
            return out;
        }

        case generatorTwoTone:
        {
            const auto f2 = limitFrequency (f * 0.008571428, rate);
            // The second phase is the unwrapped main phase scaled by f2/f, so the two tones keep a
            // fixed phase relation without their own accumulator.
            const auto secondPhase = std::fmod (f2 / std::max (f, 1.0) * accumulatedPhase, probeTwoPi);
            const auto out = 0.5f * g * (float) (std::sin (phase) + std::sin (secondPhase));
            advancePhase (f, rate);
            return out;
        }

        case generatorOff:
        default:
            return 0.0f;
    }
}
