#pragma once

#include <juce_core/juce_core.h>

#include <limits>

/** Generator types, in the order of the generator_type choices. */
enum GeneratorType : int
{
    generatorOff = 0,
    generatorSine = 1,
    generatorLevelSweep = 2,
    generatorLogSweep = 3,
    generatorWhiteNoise = 4,
    generatorPinkNoise = 5,
    generatorImpulse = 6,
    generatorStep = 7,
    generatorTwoTone = 8
};

constexpr int generatorTypeCount = 9;

/** A probe of fixed frequencies: a delay shows in its phase only modulo each tone's period. */
constexpr bool isSteadyToneGenerator (int type) noexcept
{
    return type == generatorSine || type == generatorLevelSweep || type == generatorTwoTone;
}

/** Analysis modes, in the order of the analysis_mode choices. */
enum AnalysisMode : int
{
    analysisStatic = 0,
    analysisDynamics = 1,
    analysisHarmonics = 2,
    analysisStereo = 3
};

/** Defaults of generator_frequency, generator_level_db and generator_sweep_seconds. */
constexpr float defaultGeneratorFrequencyHz = 1000.0f;
constexpr float defaultGeneratorLevelDb = -18.0f;
constexpr float defaultGeneratorSweepSeconds = 4.0f;

/** The generator and analysis settings in force. */
struct GeneratorSettings
{
    int analysisMode = analysisStatic;
    int generatorType = generatorOff;
    float frequencyHz = 1000.0f;
    float levelDb = -18.0f;
    float stepSeconds = 5.0f;
};

/** State of the pink-noise filter: six one-pole sections and the previous direct term. */
struct PinkNoiseState
{
    float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
};

/** One step of the pink-noise filter for a white sample in [-1, 1). */
float filterPinkNoise (PinkNoiseState& state, float white) noexcept;

/** Noise drawn at a rate of its own and read at another: the two drawn samples about the read position. */
struct DrawnNoiseState
{
    double previous = 0.0, next = 0.0;
    juce::int64 drawn = 0; // samples drawn since the stretch started
};

/** What the generator's samples are made of, taken afresh for every block. */
struct GeneratorInputs
{
    int type = generatorOff;
    float frequencyHz = 1000.0f;
    float periodSeconds = 5.0f; // sweep, step and impulse period
    float levelDb = -18.0f;
    double sampleRate = 44100.0;
};

/**
    The probe-signal generator. Per-sample work allocates nothing and takes no lock.

    The phase, the noise source and the pink-noise filter are shared with the full-trace
    program, which advances them through the same accessors.
*/
class ProbeGenerator
{
public:
    /** Where every noise stretch of a trace program starts unless told otherwise. */
    static constexpr juce::int64 defaultProgramNoiseSeed = 0x2F6B9C41D3A5;

    /**
        A generator whose noise source starts from `seed` (reproducible for tests) and whose
        trace programs' noise stretches start from `programSeed`.
    */
    explicit ProbeGenerator (juce::int64 seed = randomSeed(), juce::int64 programSeed = defaultProgramNoiseSeed);

    /** A seed of its own for each call; processors may be built on several threads at once. */
    static juce::int64 randomSeed();

    /** The next sample; a frequency, level or period that is not finite plays its parameter's default. */
    float nextSample (const GeneratorInputs& inputs) noexcept;

    /**
        Clicks chosen while another probe plays start after this much silence: what that probe
        left in the target (its output as late as the frames reach, and a frame's worth more)
        has come out before the first click, whose response would otherwise hold it.
    */
    static constexpr double clicksLeadSeconds = 0.25;

    /** Back to phase 0, both positions 0, impulse due at once and cleared pink-noise states; the noise source runs on. */
    void reset() noexcept;

    /** Phase and both positions to 0, as clearing a trace does. */
    void resetPhaseAndPositions() noexcept;

    void setNoiseSeed (juce::int64 seed) noexcept { noise.setSeed (seed); }

    void setProgramNoiseSeed (juce::int64 seed) noexcept { programNoiseSeed = seed; }

    /**
        Starts noise stretch `stretch` of a trace program afresh: the noise source from a seed of
        that stretch's own and cleared pink-noise states, so that the same program plays the same
        noise whatever played before it.
    */
    void startProgramNoise (int stretch) noexcept;

    double getPhase() const noexcept { return phase; }
    double getSweepPosition() const noexcept { return sweepPosition; }
    double getLevelSweepPosition() const noexcept { return levelSweepPosition; }

    /** Advances the shared phase by one sample at `frequencyHz`, wrapping once at 2 pi. */
    void advancePhase (double frequencyHz, double sampleRate) noexcept;

    /** As advancePhase, but brings the phase back into [0, 2 pi) however large the step. */
    void advancePhaseWrapping (double frequencyHz, double sampleRate) noexcept;

    /** A white sample in [-1, 1) from the shared noise source. */
    float nextWhite() noexcept { return 2.0f * noise.nextFloat() - 1.0f; }

    PinkNoiseState& pinkNoise() noexcept { return pinkState; }

    /** Where a trace program's pink noise drawn at a rate of its own stands. */
    DrawnNoiseState& drawnPinkNoise() noexcept { return drawnPinkState; }

    /** Gain of a level in dB: 0 at -100 dB and below. */
    static float gainForLevel (float levelDb) noexcept;

    /** Frequency limited to 20 Hz .. 0.475 x the rate; NaN gives 20 Hz. */
    static double limitFrequency (double frequencyHz, double sampleRate) noexcept;

private:
    void advancePosition (double& position, double periodSeconds, double sampleRate) noexcept;
    double logSweepFrequency (double periodSeconds, double sampleRate) noexcept;
    float gainFor (float levelDb) noexcept;
    float stepLevelOffsetDb() const noexcept;

    double phase = 0.0;
    double accumulatedPhase = 0.0; // unwrapped, for the second tone of Two-Tone
    double sweepPosition = 0.0;
    double levelSweepPosition = 0.0;
    int impulseCountdown = 0;
    int typeBefore = generatorOff; // of the last sample played
    juce::Random noise;
    juce::int64 programNoiseSeed;
    PinkNoiseState pinkState;
    DrawnNoiseState drawnPinkState;
    float cachedLevelDb = std::numeric_limits<float>::quiet_NaN(); // NaN never equals a level, so the first sample computes
    float cachedGain = 0.0f;

    // The log sweep's frequency at sweepPosition, moved by a per-sample ratio between exact anchors.
    double sweepFrequency = 20.0;
    double sweepRatio = 1.0, sweepStep = 0.0;
    double sweepPositionAfterStep = -1.0; // where the last sweep sample left the position; never a position
    int samplesSinceSweepAnchor = 0;
};
