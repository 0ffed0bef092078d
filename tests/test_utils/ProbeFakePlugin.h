/*
 * A fake plug-in whose output is a known function of its own parameters: a fixed gain, an optional
 * gain read from one parameter, and an optional peaking biquad read from up to four others. The
 * spec helpers give each parameter display text built from the same value mappings the render
 * uses, so a parameter's shown text matches what it does to the signal. threeBandEq and
 * bandOneBell are meant to be used together, since band 1's Gain, Freq, Q and On sit at indices
 * 0..3. The state is the raw parameter values in order, and public counters record renders, block
 * sizes, restores and prepare or release calls that land during a render.
 */
#pragma once

#include "test_utils/FakePluginInstance.h"

#include <cmath>

namespace test_utils
{
/** What a ProbeFakePlugin does to its main input; every index refers to its own parameters. */
struct ProbeFakeBehaviour
{
    float gainDb = 0.0f; // always applied
    int gainParameter = -1; // adds dbFromValue of this parameter
    int bellGainParameter = -1, bellFrequencyParameter = -1, bellQParameter = -1; // a peaking band
    int bellEnableParameter = -1; // the band acts only while this reads >= 0.5
    int latencySamples = 0;
    bool exposesState = true; // false: getStateInformation gives nothing
    int poisonParameter = -1; // the output turns NaN while this parameter leaves poisonSafeValue
    float poisonSafeValue = 0.5f;
    std::function<bool (int renderedBlock)> nanBlock; // NaN output on the blocks it picks
    double renderSpinSeconds = 0.0; // each render takes at least this long, to catch unserialised hand-overs
};

/** -12..+12 dB over 0..1: a control whose texts read "x.x dB". */
inline float dbFromValue (float v) { return -12.0f + 24.0f * v; }
// Maps 0..1 logarithmically onto 20 Hz..20 kHz; the default 0.566 gives 20 * 1000^0.566, about 998
// Hz.
inline float frequencyFromValue (float v) { return 20.0f * std::pow (1000.0f, v); }
// Runs from 0.1 at 0 through 1 at 0.5 to 10 at 1; the default 0.42 gives about 0.69.
inline float qFromValue (float v) { return 0.1f * std::pow (100.0f, v); }

inline FakeParameterSpec displayedParameter (const juce::String& name, const juce::String& label, float value, std::function<juce::String (float)> display)
{
    FakeParameterSpec spec;
    spec.name = name;
    spec.label = label;
    spec.value = value;
    spec.display = std::move (display);
    return spec;
}

inline FakeParameterSpec dbParameter (const juce::String& name, float value = 0.5f)
{
    return displayedParameter (name, "dB", value, [] (float v)
        { return juce::String (dbFromValue (v), 1) + " dB"; });
}

inline FakeParameterSpec frequencyParameter (const juce::String& name, float value = 0.566f)
{
    return displayedParameter (name, "Hz", value, [] (float v)
        { return juce::String (frequencyFromValue (v), 1) + " Hz"; });
}

inline FakeParameterSpec qParameter (const juce::String& name, float value = 0.42f)
{
    return displayedParameter (name, "", value, [] (float v)
        { return juce::String (qFromValue (v), 2); });
}

// The On text starts at 0.5, the same threshold makeBell applies to bellEnableParameter.
inline FakeParameterSpec switchParameter (const juce::String& name, float value = 1.0f)
{
    auto spec = displayedParameter (name, "", value, [] (float v)
        { return juce::String (v >= 0.5f ? "On" : "Off"); });
    spec.numSteps = 2;
    spec.isBoolean = true;
    return spec;
}

/** Three bands of Gain, Freq, Q and On (parameters 0..11), the switches at `switchValue`. */
inline std::vector<FakeParameterSpec> threeBandEq (float gainValue = 0.5f, float switchValue = 1.0f)
{
    std::vector<FakeParameterSpec> specs;

    // Parameter index is (band - 1) * 4 plus 0 for Gain, 1 for Freq, 2 for Q and 3 for On, so band
    // 2's Gain is index 4.
    for (int band = 1; band <= 3; ++band)
    {
        const auto prefix = "Band " + juce::String (band) + " ";
        specs.push_back (dbParameter (prefix + "Gain", gainValue));
        specs.push_back (frequencyParameter (prefix + "Freq"));
        specs.push_back (qParameter (prefix + "Q"));
        specs.push_back (switchParameter (prefix + "On", switchValue));
    }

    return specs;
}

/** A peaking band driven by band 1 of threeBandEq, behind its switch. */
inline ProbeFakeBehaviour bandOneBell()
{
    // gainDb and gainParameter keep their defaults, so only the bell shapes the output.
    ProbeFakeBehaviour behaviour;
    behaviour.bellGainParameter = 0;
    behaviour.bellFrequencyParameter = 1;
    behaviour.bellQParameter = 2;
    behaviour.bellEnableParameter = 3;
    return behaviour;
}

/**
    The tests' fake plug-in with a known response for the parameter probe: a gain and a
    peaking band driven by its parameters, a reported latency, and its parameter values as
    its state.
*/
class ProbeFakePlugin : public FakePluginInstance
{
public:
    ProbeFakePlugin (std::vector<FakeParameterSpec> specs, ProbeFakeBehaviour behaviourToUse, const BusesProperties& buses = stereoBuses())
        : FakePluginInstance ("Probe Fake", "Tests", std::move (specs), makeQuietLog(), false, buses), behaviour (std::move (behaviourToUse))
    {
        // The latency is set once here; changing behaviour later would not update it.
        setLatencySamples (behaviour.latencySamples);
    }

    int renderedBlocks = 0;
    int largestRenderedBlock = 0;
    int stateRestores = 0;
    // Read by the tests for reports of prepare or release arriving from another thread while
    // processBlock has rendering set.
    std::atomic<int> overlaps { 0 }; // prepared or released while a render was under way

    juce::MemoryBlock currentState()
    {
        juce::MemoryBlock block;
        getStateInformation (block);
        return block;
    }

    void releaseResources() override
    {
        overlaps += rendering ? 1 : 0;
        FakePluginInstance::releaseResources();
    }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override
    {
        overlaps += rendering ? 1 : 0;
        FakePluginInstance::prepareToPlay (sampleRate, samplesPerBlock);
        rate = sampleRate;
        // Clears the biquad memory so samples from a previous preparation do not leak into the
        // next render.
        reset();
    }

    void reset() override
    {
        for (auto& s : bellState)
            s = {};
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        rendering = true;
        // Busy-waits instead of sleeping, so a render holds the rendering flag for at least
        // renderSpinSeconds of wall time and widens the window that overlaps counts.
        const auto until = juce::Time::getHighResolutionTicks() + juce::Time::secondsToHighResolutionTicks (behaviour.renderSpinSeconds);
        while (juce::Time::getHighResolutionTicks() < until)
        {
        }

        renderResponse (buffer);
        rendering = false;
    }

    // Callable directly, which skips the spin and leaves rendering unset.
    void renderResponse (juce::AudioBuffer<float>& buffer)
    {
        const auto n = buffer.getNumSamples();
        largestRenderedBlock = juce::jmax (largestRenderedBlock, n);
        // Decided before renderedBlocks is incremented, so nanBlock receives this block's
        // zero-based index; the poison parameter counts as moved once it differs from the safe
        // value by more than 1e-4.
        const auto poisoned = (behaviour.nanBlock != nullptr && behaviour.nanBlock (renderedBlocks))
                              || (behaviour.poisonParameter >= 0 && std::abs (valueOf (behaviour.poisonParameter) - behaviour.poisonSafeValue) > 1.0e-4f);
        ++renderedBlocks;

        auto gainDb = behaviour.gainDb;
        if (behaviour.gainParameter >= 0)
            gainDb += dbFromValue (valueOf (behaviour.gainParameter));

        // For example, gainDb of 6 gives a linear gain of about 1.995.
        const auto gain = std::pow (10.0f, gainDb / 20.0f);
        // Rebuilt on each block from the current values, so parameter changes take effect at block
        // boundaries.
        const auto bell = makeBell();
        const auto inputs = getMainBusNumInputChannels();

        // With no main input channels the buffer is left as it came.
        for (int channel = 0; channel < getMainBusNumOutputChannels() && inputs > 0; ++channel)
        {
            auto* out = buffer.getWritePointer (channel);
            const auto* in = buffer.getReadPointer (juce::jmin (channel, inputs - 1));
            // Each channel keeps its own filter memory; channels from 7 upward share the last
            // slot.
            auto& s = bellState[(size_t) juce::jmin (channel, 7)];

            for (int i = 0; i < n; ++i)
            {
                auto x = (double) in[i];

                // Transposed direct form II: the output uses z1, then both delays are updated from
                // the input and that output.
                if (bell.active)
                {
                    const auto y = bell.b0 * x + s.z1;
                    s.z1 = bell.b1 * x - bell.a1 * y + s.z2;
                    s.z2 = bell.b2 * x - bell.a2 * y;
                    x = y;
                }

                // A poisoned block is NaN on every sample of every written channel; otherwise the
                // gain is applied after the bell.
                out[i] = poisoned ? std::numeric_limits<float>::quiet_NaN() : (float) (x * gain);
            }
        }
    }

    void getStateInformation (juce::MemoryBlock& destination) override
    {
        // Emptied first, so a plug-in with exposesState false hands back a zero-size block.
        destination.reset();

        if (! behaviour.exposesState)
            return;

        // Four bytes per parameter in parameter order, so threeBandEq's 12 parameters give 48
        // bytes.
        for (auto* parameter : getParameters())
        {
            const auto value = parameter->getValue();
            destination.append (&value, sizeof (value));
        }
    }

    void setStateInformation (const void* data, int size) override
    {
        // Counted even when the data is empty or too short to set anything.
        ++stateRestores;
        const auto* values = static_cast<const float*> (data);
        const auto& parameters = getParameters();

        // Only whole floats that fit are read; a 10-byte block sets parameters 0 and 1 and leaves
        // the rest unchanged.
        for (int i = 0; i < parameters.size() && (i + 1) * (int) sizeof (float) <= size; ++i)
            parameters[i]->setValue (values[i]);
    }

private:
    struct Biquad
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        bool active = false;
    };

    struct BiquadState
    {
        double z1 = 0, z2 = 0;
    };

    static std::shared_ptr<FakePluginLog> makeQuietLog()
    {
        auto log = std::make_shared<FakePluginLog>();
        log->spinWhileRendering = false;
        return log;
    }

    float valueOf (int index) const { return getParameters()[index]->getValue(); }

    Biquad makeBell() const
    {
        Biquad bell;

        // Returns the inactive pass-through (b0 = 1, the rest 0) when no gain parameter is set or
        // the switch reads below 0.5.
        if (behaviour.bellGainParameter < 0 || (behaviour.bellEnableParameter >= 0 && valueOf (behaviour.bellEnableParameter) < 0.5f))
            return bell;

        // The cookbook's peaking band.
        const auto a = std::pow (10.0, dbFromValue (valueOf (behaviour.bellGainParameter)) / 40.0);
        // Without a frequency or Q parameter the band sits at 1 kHz with Q 1.
        const auto f0 = behaviour.bellFrequencyParameter >= 0 ? frequencyFromValue (valueOf (behaviour.bellFrequencyParameter)) : 1000.0f;
        const auto q = behaviour.bellQParameter >= 0 ? qFromValue (valueOf (behaviour.bellQParameter)) : 1.0f;
        const auto w0 = juce::MathConstants<double>::twoPi * f0 / rate;
        const auto alpha = std::sin (w0) / (2.0 * q);
        // A is 10^(dB/40), so +6 dB gives A of about 1.413; every coefficient is divided by a0 so
        // the recursion needs no leading term.
        const auto a0 = 1.0 + alpha / a;
        bell.b0 = (1.0 + alpha * a) / a0;
        bell.b1 = -2.0 * std::cos (w0) / a0;
        bell.b2 = (1.0 - alpha * a) / a0;
        // In a peaking band the feedback and feedforward middle terms are equal.
        bell.a1 = bell.b1;
        bell.a2 = (1.0 - alpha / a) / a0;
        bell.active = true;
        return bell;
    }

    ProbeFakeBehaviour behaviour;
    std::atomic<bool> rendering { false };
    // Holds 44.1 kHz until prepareToPlay supplies the host's rate.
    double rate = 44100.0;
    std::array<BiquadState, 8> bellState {};
};
} // namespace test_utils
